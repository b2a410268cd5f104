// t_font: wide text drawn as glyph sprites of one image database through a character table.
#pragma once

#include <cstdint>

#include "engine/text/wtext.h"

struct t_idb;
struct t_sprite;

constexpr int FONT_WRAP_MAX = 512;
constexpr int FONT_NARROW_MAX = 2048;
constexpr int FONT_TIME_MAX = 64;
// drawTextBoxFit gives up shrinking after this many steps of 0.9.
constexpr int FONT_FIT_STEPS_MAX = 64;

struct t_charTable {
  int count;
  uint16_t* glyphs;

  // 1, or 0 when the file cannot be read.
  int loadCharTable(const char* path);
  void release();
};

struct t_font {
  t_idb* idb;
  int alignX;          // 0 left, 1 right, 2 centre
  int alignY;          // 0 top, 1 bottom, 2 centre
  float scaleX, scaleY;
  float baseScaleX, baseScaleY;
  float alpha;         // transparency
  float angle;
  float spacing;
  uint32_t color;
  t_charTable table;
  uint8_t option;

  // 1, or 0 when the database cannot be opened.
  int init(const char* idbPath);
  int loadCharTable(const char* path) { return table.loadCharTable(path); }
  void release();
  void reset();
  void setScaleX(float s) { scaleX = s; }
  void setScaleY(float s) { scaleY = s; }
  void setScale(float sx, float sy) { scaleX = sx; scaleY = sy; }
  void setAlpha(float t);
  void setColor(uint32_t rgb) { color = rgb; }
  void setSpacing(float px) { spacing = px; }
  void setOption(uint8_t o) { option = o; }
  void setAlignX(int a) { alignX = a; }
  void setAlignY(int a) { alignY = a; }

  // Glyph image index of a character, or -1 when it has none.
  int glyphOf(wchar c) const;
  float lineHeight() const;
  float textWidth(const wchar* text);
  // Draws one line; with out the glyph sprites are only computed into it, and count (when given)
  // grows by the number of glyphs written there. Result: the advance for left alignment, its
  // negation for right, 0 for centre.
  int drawText(const wchar* text, float x, float y, t_sprite* out = nullptr, int* count = nullptr);
  int drawNarrowText(const char* text, float x, float y, t_sprite* out = nullptr);
  int drawInt(int n, float x, float y, t_sprite* out = nullptr);
  int drawTime(float seconds, float x, float y, const wchar* format, t_sprite* out = nullptr);
  int drawTextFit(const wchar* text, float x, float y, float maxWidth, t_sprite* out = nullptr);
  int drawIntFit(int n, float x, float y, float maxWidth, t_sprite* out = nullptr);
  // Word wrap into boxWidth; lines (maxLines x maxChars) receives the lines when given.
  int drawTextBox(const wchar* text, float x, float y, float boxWidth, float ignored, float lineHeight,
                  bool draw, wchar* lines, int maxLines, int maxChars, t_sprite* out = nullptr,
                  int* count = nullptr);
  int drawTextBoxFit(const wchar* text, float x, float y, float boxWidth, float ignored, float lineHeight,
                     bool draw, wchar* lines, int maxLines, int maxChars, t_sprite* out = nullptr,
                     int* count = nullptr);
  int measureTextBox(const wchar* text, float boxWidth);
  int drawTextBoxSimple(const wchar* text, float boxWidth, wchar* lines, int maxLines, int maxChars);
};

// The shortened number of numberKText ("1099", "1.1k", "12k") drawn with the font.
void drawNumberK(t_font* font, int n, float x, float y);

// Formats a time: %hh %h1 %h2 %mm %ss %d (tenths) %c (hundredths); at most 63 characters.
void formatTime(wchar* out, int size, float seconds, const wchar* format);
