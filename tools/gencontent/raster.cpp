// Canvases and FreeType text for the generator.
#include "raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <filesystem>

// Pixels off the canvas are dropped, which lets the drawing methods built on this pass coordinates
// past the edges. The old pixel is replaced, alpha included.
void GenCanvas::set(int x, int y, uint32_t rgb, uint8_t alpha) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
  p[0] = uint8_t(rgb >> 16);
  p[1] = uint8_t(rgb >> 8);
  p[2] = uint8_t(rgb);
  p[3] = alpha;
}

// Coverage 128 of white over opaque black gives 128 per channel. Alpha builds up: 128 over an
// alpha of 128 gives 128 + 63 = 191.
void GenCanvas::blend(int x, int y, uint32_t rgb, int coverage) {
  if (x < 0 || y < 0 || x >= width || y >= height || coverage <= 0) return;
  uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
  int c = coverage > 255 ? 255 : coverage;
  const int src[3] = {int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)};
  for (int i = 0; i < 3; i++) p[i] = uint8_t((src[i] * c + p[i] * (255 - c)) / 255);
  p[3] = uint8_t(c + p[3] * (255 - c) / 255);
}

// x1 and y1 are exclusive, so a rectangle with x1 <= x0 or y1 <= y0 draws nothing.
void GenCanvas::fill(int x0, int y0, int x1, int y1, uint32_t rgb, uint8_t alpha) {
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) set(x, y, rgb, alpha);
}

// The border of thickness t lies wholly inside the rectangle.
void GenCanvas::frame(int x0, int y0, int x1, int y1, uint32_t rgb, int t) {
  fill(x0, y0, x1, y0 + t, rgb);
  fill(x0, y1 - t, x1, y1, rgb);
  fill(x0, y0, x0 + t, y1, rgb);
  fill(x1 - t, y0, x1, y1, rgb);
}

// This copies without blending, so transparent source pixels also overwrite what was there.
void GenCanvas::paste(const GenCanvas& from, int x, int y) {
  for (int j = 0; j < from.height; j++)
    for (int i = 0; i < from.width; i++) {
      const uint8_t* p = &from.pixels[(size_t(j) * size_t(from.width) + size_t(i)) * 4];
      set(x + i, y + j, uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2], p[3]);
    }
}

const char* genFontPath() {
  static const char* const CANDIDATES[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                           "/usr/share/fonts/dejavu/DejaVuSans.ttf"};
  for (const char* c : CANDIDATES)
    if (std::filesystem::exists(c)) return c;
  std::fprintf(stderr, "gencontent: DejaVu Sans is missing (package fonts-dejavu-core)\n");
  std::exit(1);
}

GenFont::GenFont(const char* path, int pixelSize) {
  FT_Library lib;
  FT_Face f;
  if (FT_Init_FreeType(&lib) != 0 || FT_New_Face(lib, path, 0, &f) != 0 || FT_Set_Pixel_Sizes(f, 0, FT_UInt(pixelSize)) != 0) {
    std::fprintf(stderr, "gencontent: cannot open the font %s\n", path);
    std::exit(1);
  }
  library = lib;
  face = f;
  // Metrics are in 64ths of a pixel and the descender is normally negative: 928 and -224 give an
  // ascender of 14 and a line height of 1152 / 64 = 18.
  ascender = int(f->size->metrics.ascender >> 6);
  lineHeight = int((f->size->metrics.ascender - f->size->metrics.descender) >> 6);
}

GenFont::~GenFont() {
  // The face goes first, because closing the library also destroys the faces still open in it.
  FT_Done_Face(static_cast<FT_Face>(face));
  FT_Done_FreeType(static_cast<FT_Library>(library));
}

// Index 0 is FreeType's answer for a character the font lacks.
bool GenFont::hasGlyph(uint32_t code) const { return FT_Get_Char_Index(static_cast<FT_Face>(face), code) != 0; }

// A character that fails to load returns the glyph as default-constructed.
GenGlyph GenFont::glyph(uint32_t code) const {
  FT_Face f = static_cast<FT_Face>(face);
  GenGlyph g;
  if (FT_Load_Char(f, code, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return g;
  FT_GlyphSlot s = f->glyph;
  g.advance = int((s->advance.x + 32) >> 6);
  g.left = s->bitmap_left;
  // FreeType measures bitmap_top upwards from the baseline; this turns it into rows down from the
  // top of the line.
  g.top = ascender - s->bitmap_top;
  g.width = int(s->bitmap.width);
  g.height = int(s->bitmap.rows);
  // The coverage is copied because the face's single glyph slot is overwritten by the next load.
  // Source rows are stepped by pitch, which can differ from the width.
  g.coverage.resize(size_t(g.width) * size_t(g.height));
  for (int y = 0; y < g.height; y++)
    for (int x = 0; x < g.width; x++) g.coverage[size_t(y * g.width + x)] = s->bitmap.buffer[y * s->bitmap.pitch + x];
  return g;
}

// y is the top of the line, not the baseline, and each byte is taken as one character code.
void GenFont::draw(GenCanvas& canvas, const std::string& text, int x, int y, uint32_t rgb) const {
  for (unsigned char c : text) {
    GenGlyph g = glyph(c);
    for (int j = 0; j < g.height; j++)
      for (int i = 0; i < g.width; i++) canvas.blend(x + g.left + i, y + g.top + j, rgb, g.coverage[size_t(j * g.width + i)]);
    x += g.advance;
  }
}

// Adds the same rounded advances by which draw moves x, so the two agree.
int GenFont::textWidth(const std::string& text) const {
  int w = 0;
  for (unsigned char c : text) w += glyph(c).advance;
  return w;
}
