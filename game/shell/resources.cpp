// The global resources. Least bodies until the resource loading is built: the language index is
// kept, loading the dictionaries and the font does nothing yet.
#include "game/shell/resources.h"

int32_t languageIndex = 0;

void loadDictionaries(int fallbackSwitch) {}
void freeDictionaries() {}
void selectFontForLanguage() {}
