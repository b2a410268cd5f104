// The game's texts: the chosen language, the language dictionaries with their English twins,
// the dictionaries without a language, and the text lookup.
#pragma once

#include <cstdint>

#include "engine/text/dictio.h"

// The game language index (0..19; -1 while no language has been chosen).
extern int32_t languageIndex;
constexpr int GAME_LANGUAGE_COUNT = 20;
// Language codes by index ("sp", "en", "po", "fr", ...).
extern const char* const LANGUAGE_CODES[GAME_LANGUAGE_COUNT];

// The kinds of language dictionaries, in their loading order.
enum dictioKind {
  DICTIO_COMMON,
  DICTIO_MENU,
  DICTIO_ITEM_NAMES,
  DICTIO_ITEM_DESC,
  DICTIO_ERROR,
  DICTIO_DIALOG,
  DICTIO_BONUS,
  DICTIO_BONUS_DESC,
  DICTIO_EFFECT_NAME,
  DICTIO_QUEST,
  DICTIO_QUEST_NAMES,
  DICTIO_LOGROS,
  DICTIO_CHALLENGES,
  DICTIO_PERGAMINO_CREDITS,
  DICTIO_KIND_COUNT
};
// The kind names as they appear in the file names ("common", "itemDesc", ...).
extern const char* const DICTIO_KIND_NAMES[DICTIO_KIND_COUNT];

// The dictionaries of the chosen language (each falling back to its English twin but itemDesc)
// and the English twins.
extern qv_dictio languageDictios[DICTIO_KIND_COUNT];
extern qv_dictio englishDictios[DICTIO_KIND_COUNT];
// The dictionaries without a language.
extern qv_dictio dictioChangelog, dictioPad, dictioEditor, dictioLocs;
// The decoration palette's shown names: entry n names decoration type n.
extern qv_dictio dictioDecos;
// Lines of the editor dictionary that the map editing game shows.
constexpr int EDITOR_LINE_MAP_SAVED = 92;      // followed by the map's file name
constexpr int EDITOR_LINE_LEAVE_UNSAVED = 93;  // the question before leaving with changes
constexpr int EDITOR_LINE_CREATURES_FULL = 94;  // a room holding as many creatures as it can
constexpr int EDITOR_LINE_NAME_TAKEN = 95;      // a new map's name that a map already has
// A text of the chosen language's dictionary of a kind (English where the language lacks it).
const wchar* gameText(dictioKind kind, int line);

// Loads the dictionaries of languageIndex; with the fallback switch on, links each to English.
void loadDictionaries(int fallbackSwitch);
void freeDictionaries();
