// Floating numbers, texts and banners: a text laid out with a font into glyph sprites that
// become effect records of their own on layer -1, over the room darkness.
#pragma once

#include <cstdint>

struct t_effectManager;

// Glyphs a number may take, a text's limit (a text of this many characters shows nothing).
constexpr int FX_NUMBER_GLYPHS = 8;
constexpr int FX_TEXT_GLYPHS = 32;

// A rising number (nothing for 0) in the style's colour and motion: ratio value / step below
// 1 sinks, 1 rises gently, above 1 jumps. It takes the first of seven places near (x, y) that no
// other number covers. A value longer than its eight glyphs shows the largest that fits.
void spawnFxFloatingNumber(t_effectManager* m, float x, float y, int32_t value, int32_t step, int32_t style,
                           float delay);
// A rising line of the common dictionary (nothing when it has 32 characters or more).
void spawnFxFloatingText(t_effectManager* m, int32_t line, float x, float y, uint32_t colour);
// The end-of-match banner: result 0 won, 1 lost, 2 other.
void spawnFxMatchBanner(t_effectManager* m, int32_t result);
// A small misc image (190) thrown up from (x, y).
void spawnFxMiscFloat190(t_effectManager* m, float x, float y);
