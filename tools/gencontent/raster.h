// Drawing helpers of the generator: RGBA canvases and text rasterised with FreeType from a free
// font of the system, for the fonts and the lettering of the generated pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GenCanvas {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // R, G, B, A, rows top first
  GenCanvas(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h) * 4, 0) {}
  void set(int x, int y, uint32_t rgb, uint8_t alpha = 255);
  // Alpha-blends rgb at coverage 0..255 over the pixel.
  void blend(int x, int y, uint32_t rgb, int coverage);
  void fill(int x0, int y0, int x1, int y1, uint32_t rgb, uint8_t alpha = 255);
  void frame(int x0, int y0, int x1, int y1, uint32_t rgb, int thickness);
  // Copies another canvas to (x, y).
  void paste(const GenCanvas& from, int x, int y);
};

// A glyph of the system font: coverage bitmap placed in a cell of the line's height.
struct GenGlyph {
  int advance = 0;          // pixels
  int left = 0, top = 0;    // bitmap offset from the pen and from the line's top
  int width = 0, height = 0;
  std::vector<uint8_t> coverage;
};

struct GenFont {
  void* library = nullptr;
  void* face = nullptr;
  int ascender = 0, lineHeight = 0;
  // Opens the font file at a pixel size; stops the generator when it cannot.
  GenFont(const char* path, int pixelSize);
  ~GenFont();
  GenFont(const GenFont&) = delete;
  GenFont& operator=(const GenFont&) = delete;
  bool hasGlyph(uint32_t code) const;
  GenGlyph glyph(uint32_t code) const;
  // Draws an ASCII text with its top-left at (x, y).
  void draw(GenCanvas& canvas, const std::string& text, int x, int y, uint32_t rgb) const;
  int textWidth(const std::string& text) const;
};

// The system's free sans-serif font used for every generated letter.
const char* genFontPath();
