// The global resources of the game: image databases, fonts and the dictionaries of the chosen
// language with their English fallbacks.
#pragma once

#include <cstdint>

// The game language index (0..19; -1 while no language has been chosen).
extern int32_t languageIndex;

// Loads the dictionaries of languageIndex; with the fallback switch on, links each to English.
void loadDictionaries(int fallbackSwitch);
void freeDictionaries();
// Loads the main font of the current language's script when the script changed.
void selectFontForLanguage();
