// The global resources of the game: the shared image databases with their colour lists, the
// fonts of the chosen script, and the dictionaries of the chosen language with English fallbacks.
#pragma once

#include <cstdint>

#include "engine/render/font.h"
#include "engine/text/dictio.h"

struct t_idb;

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
// A text of the chosen language's dictionary of a kind (English where the language lacks it).
const wchar* gameText(dictioKind kind, int line);

// Loads the dictionaries of languageIndex; with the fallback switch on, links each to English.
void loadDictionaries(int fallbackSwitch);
void freeDictionaries();
// Loads the main font of the current language's script when the script changed.
void selectFontForLanguage();
// The script whose font is loaded: 0 Latin, 2 Cyrillic, 3..6 the Asian scripts; -1 before any.
extern int32_t mainFontScript;

// The shared image databases, by their file names ("image/fx.idb" is fxImages, ...).
extern t_idb* backgroundImages;      // "image/background.idb"
extern t_idb* fullBackgroundImages;  // "image/fullBackground.idb"
extern t_idb* tilesImages;           // "image/tiles.idb"
extern t_idb* decoImages;            // "image/deco.idb"
extern t_idb* saisImages;            // "image/sais.idb"
extern t_idb* liftsImages;           // "image/lifts.idb"
extern t_idb* editorWallImages;      // "image/editor_wall.idb"
extern t_idb* editorWaterImages;     // "image/editor_water.idb"
extern t_idb* partsImages;           // "image/parts.idb"
extern t_idb* snakeImages;           // "image/b_snakes.idb"
extern t_idb* fireImages;            // "image/ani_fire.idb"
extern t_idb* ventanasImages;        // "image/ventanas.idb"
extern t_idb* retosImages;           // "image/retos.idb"
extern t_idb* miscImages;            // "image/misc.idb": the value bars and other small pieces
extern t_idb* fxImages;              // "image/fx.idb"
extern t_idb* facesImages;           // "image/caras.idb"
extern t_idb* iconsImages;           // "image/icons.idb"
extern t_idb* weaponImages;          // "image/weapons.idb"
extern t_idb* portraitsImages;       // "image/portraits.idb"
extern t_idb* marcadorImages;        // "image/marcador.idb"
extern t_idb* pergaminoImages;       // "image/pergamino.idb"
extern t_idb* tapaImages;            // "image/tapa.idb"
extern t_idb* menuImages;            // "image/menu.idb"
extern t_idb* bossesImages;          // "image/bosses.idb"
extern t_idb* fullBackgroundCustomImages;  // "image/fullBackgroundCustom.idb"
// The shared database opened from that file name, or null.
t_idb* sharedIdb(const char* fileName);

// The font every screen draws with; scale 0.6 after each reset.
extern t_font mainFont;
// The font in use (the main font once loaded).
extern t_font* currentFont;
// "image/font_maiandra_num_stroke.idb": the outlined digits.
extern t_font numberFont;
// resetFontState and scale 0.6.
void resetMainFont();

// Loading thread, once: every shared database, the colour lists, the fonts and the dictionaries.
void loadGlobalResources();
// Releases everything loadGlobalResources loaded (tests and shutdown).
void freeGlobalResources();
// Opens the database, then its colour lists from colorFile; the mask file is named only.
void loadIdbWithMask(t_idb* idb, const char* imageFile, const char* maskFile, const char* colorFile);
int openSharedIdb(t_idb* idb, const char* fileName, bool texturesOnly, bool keepPixels);
int initSharedFont(t_font* font, const char* fileName);
