// The game's texts: the language dictionaries with their English twins and the text lookup.
#include "game/rules/base/game_text.h"

#include <cstdio>

#include "engine/core/log.h"
#include "engine/files/file.h"
#include "game/rules/base/game_state.h"

// Starts at 0, so "sp" applies until another index is stored.
int32_t languageIndex = 0;

const char* const LANGUAGE_CODES[GAME_LANGUAGE_COUNT] = {"sp", "en", "po", "fr", "ge", "ru", "un", "ch", "it", "tw",
                                                         "pt", "br", "kr", "cz", "hu", "jp", "ca", "eu", "gr", "nl"};

// Must stay in the order of dictioKind, because loadDictionaries uses one kind number to index
// both this table and languageDictios.
const char* const DICTIO_KIND_NAMES[DICTIO_KIND_COUNT] = {
    "common", "menu", "itemNames", "itemDesc", "error", "dialog", "bonus",
    "bonusDesc", "effectName", "quest", "questNames", "logros", "challenges", "pergamino_credits"};

qv_dictio languageDictios[DICTIO_KIND_COUNT];
qv_dictio englishDictios[DICTIO_KIND_COUNT];
qv_dictio dictioChangelog, dictioPad, dictioEditor, dictioLocs;
qv_dictio dictioDecos;

namespace {

constexpr int LANGUAGE_UN = 6;
constexpr const char* LOG_FILE = "log_initGame.txt";

// A missing file is logged and nothing more, so the kinds after it still load.
void loadDictio(qv_dictio& dictio, const char* name) {
  if (!dictio.init(name, 1)) logInitGame.writeLinef(LOG_FILE, USER_FOLDER, "dictionary %s not found", name);
}

}  // namespace

const wchar* gameText(dictioKind kind, int line) { return languageDictios[kind].getText(line); }

// Can run again after a language change, since each dictionary is freed before it is filled. An
// index outside 0..19 loads no file, but the fallback links are still made. The English twins are
// linked here, not loaded.
void loadDictionaries(int fallbackSwitch) {
  for (int kind = 0; kind < DICTIO_KIND_COUNT; kind++) {
    qv_dictio& d = languageDictios[kind];
    d.free();
    if (languageIndex >= 0 && languageIndex < GAME_LANGUAGE_COUNT) {
      // The "un" language keeps only its dialogs and quests; everything else is English.
      const char* code = LANGUAGE_CODES[languageIndex];
      if (languageIndex == LANGUAGE_UN && kind != DICTIO_DIALOG && kind != DICTIO_QUEST) code = "en";
      char name[96];
      std::snprintf(name, sizeof name, "data/dictio_%s_%s.txt", DICTIO_KIND_NAMES[kind], code);
      loadDictio(d, name);
      // Counts a missing file too, so a valid language adds 14 steps in total.
      loadProgress++;
    }
    if (fallbackSwitch && kind != DICTIO_ITEM_DESC) d.setNext(&englishDictios[kind]);
  }
}

// Leaves the English twins and the dictionaries without a language as they are.
void freeDictionaries() {
  for (qv_dictio& d : languageDictios) d.free();
}
