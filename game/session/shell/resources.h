// The global resources of the game: loading the shared image databases with their colour lists,
// the fonts of the chosen script and the dictionaries of the chosen language with English
// fallbacks.
#pragma once

#include <cstdint>

#include "game/rules/base/game_text.h"
#include "game/rules/base/shared_images.h"
#include "game/view/base/fonts.h"

struct t_idb;

// Loading thread, once: every shared database, the colour lists, the fonts and the dictionaries.
void loadGlobalResources();
// Releases everything loadGlobalResources loaded (tests and shutdown).
void freeGlobalResources();
// Opens the database, then its colour lists from colorFile; the mask file is named only.
void loadIdbWithMask(t_idb* idb, const char* imageFile, const char* maskFile, const char* colorFile);
int openSharedIdb(t_idb* idb, const char* fileName, bool texturesOnly, bool keepPixels);
