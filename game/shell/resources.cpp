// The global resources. Least bodies until the resource loading is built: the language index is
// kept, loading the dictionaries and the font does nothing yet.
#include "game/shell/resources.h"

#include "game/shell/game_utils.h"

int32_t languageIndex = 0;

void loadDictionaries(int fallbackSwitch) {}
void freeDictionaries() {}
void selectFontForLanguage() {}

t_idb* miscImages = nullptr;
t_font mainFont = {};

void resetMainFont() {
  resetFontState();
  mainFont.setScale(0.6f, 0.6f);
}
