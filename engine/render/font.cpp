// Fonts: character tables, glyph layout, fitted and wrapped text, numbers and times.
#include "engine/render/font.h"

#include <cstring>

int t_charTable::loadCharTable(const char*) { return 0; }
void t_charTable::release() { count = 0; glyphs = nullptr; }

int t_font::init(const char*) { std::memset(this, 0, sizeof(*this)); baseScaleX = baseScaleY = 1; reset(); return 0; }
void t_font::release() { table.release(); }
void t_font::reset() {
  alignX = alignY = 0; scaleX = scaleY = 1; alpha = 0; angle = 0; spacing = 0; color = 0xFFFFFF; option = 0;
}
void t_font::setAlpha(float t) { alpha = t < 0 ? 0 : (t > 1 ? 1 : t); }
int t_font::glyphOf(wchar) const { return -1; }
float t_font::lineHeight() const { return 0; }
float t_font::textWidth(const wchar*) { return 0; }
int t_font::drawText(const wchar*, float, float, t_sprite*, int*) { return 0; }
int t_font::drawNarrowText(const char*, float, float, t_sprite*) { return 0; }
int t_font::drawInt(int, float, float, t_sprite*) { return 0; }
int t_font::drawTime(float, float, float, const wchar*, t_sprite*) { return 0; }
int t_font::drawTextFit(const wchar*, float, float, float, t_sprite*) { return 0; }
int t_font::drawIntFit(int, float, float, float, t_sprite*) { return 0; }
int t_font::drawTextBox(const wchar*, float, float, float, float, float, bool, wchar*, int, int, t_sprite*, int*) { return 0; }
int t_font::drawTextBoxFit(const wchar*, float, float, float, float, float, bool, wchar*, int, int, t_sprite*, int*) { return 0; }
int t_font::measureTextBox(const wchar*, float) { return 0; }
int t_font::drawTextBoxSimple(const wchar*, float, wchar*, int, int) { return 0; }
void formatTime(wchar* out, int size, float, const wchar*) { if (size > 0) out[0] = 0; }
