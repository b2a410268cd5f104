// The fonts of the chosen script: the main font every screen draws with and the outlined digits.
#pragma once

#include <cstdint>

#include "engine/render/font.h"

// The font every screen draws with; scale 0.6 after each reset.
extern t_font mainFont;
// The font in use (the main font once loaded).
extern t_font* currentFont;
// "image/font_maiandra_num_stroke.idb": the outlined digits.
extern t_font numberFont;
// resetFontState and scale 0.6.
void resetMainFont();
// Loads the main font of the current language's script when the script changed.
void selectFontForLanguage();
// The script whose font is loaded: 0 Latin, 2 Cyrillic, 3..6 the Asian scripts; -1 before any.
extern int32_t mainFontScript;
int initSharedFont(t_font* font, const char* fileName);
