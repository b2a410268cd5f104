// The global resources of the game: image databases, fonts and the dictionaries of the chosen
// language with their English fallbacks.
#pragma once

#include <cstdint>

#include "engine/render/font.h"

struct t_idb;

// The game language index (0..19; -1 while no language has been chosen).
extern int32_t languageIndex;

// Loads the dictionaries of languageIndex; with the fallback switch on, links each to English.
void loadDictionaries(int fallbackSwitch);
void freeDictionaries();
// Loads the main font of the current language's script when the script changed.
void selectFontForLanguage();

// "image/misc.idb": the value bars and other small pieces of art.
extern t_idb* miscImages;
// The font every screen draws with; scale 0.6 after each reset.
extern t_font mainFont;
// resetFontState and scale 0.6.
void resetMainFont();
