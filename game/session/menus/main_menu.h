// mainMenu: the front-end object with the words the game tick reads and writes, its screens
// (title, options, the flow, the first run's choice, the confirmation) and the map lists.
#pragma once

#include <cstdint>

#include "engine/text/wtext.h"
#include "game/rules/base/game_words.h"
#include "game/view/effects/effect_manager.h"
#include "game/session/menus/menig.h"
#include "game/session/menus/title_menu.h"
#include "game/view/room/lighting.h"

constexpr int MENU_NAME_SIZE = 16;
constexpr int MENU_ADDRESS_SIZE = 16;
constexpr int MENU_DETECTED_SERVER_MAX = 64;  // as many as the web's published-games list holds
// Page type of the pad set-up page.
constexpr int PAGE_PAD_SETUP = 553;

// ---- map lists ----
// The game modes (mp_mode) and the map sources a list is kept for: 0 built-in, 1 "omaps/",
// 2 "maps/", and a fourth nothing fills.
constexpr int MAP_LIST_MODES = 6;
constexpr int MAP_LIST_SOURCES = 4;
constexpr int MAP_ENTRY_NAME_SIZE = 64;
constexpr int MAP_ENTRY_DESCRIPTION_SIZE = 256;
constexpr int MAP_ENTRY_FILE_SIZE = 256;
// The map id a map of "omaps/" carries to be offered in the modes other than the campaign.
constexpr int32_t OMAPS_OTHER_MODES_ID = 13579;
// The home map, started directly by its action and listed nowhere.
constexpr const char* HOME_MAP_FILE = "data/map_home.dat";
constexpr int32_t HOME_MAP_ID = 33516;

struct mapListEntry {
  wchar name[MAP_ENTRY_NAME_SIZE];  // empty for a map added by file name
  wchar author[MAP_ENTRY_NAME_SIZE];
  wchar description[MAP_ENTRY_DESCRIPTION_SIZE];
  char file[MAP_ENTRY_FILE_SIZE];
  int32_t mode;
  int32_t mapId;
  int32_t prerequisite;  // map id to complete first, 0 none
  int32_t players;
  int32_t levelMin, levelMax;
  int32_t arcade;
};

struct mapList {
  mapListEntry* data;
  int32_t count;
  int32_t capacity;
};
// ---- end of map lists ----

// The game words (gameKind, difficulty, mp_pvp, ...) are the base: the rules read them there.
struct t_mainMenu : t_gameWords {
  uint32_t active;            // the main menu runs
  int32_t startRequest;       // chosen save slot + 1, 0 = none
  int32_t continueRequest;
  wchar newGameName[MENU_NAME_SIZE];
  wchar serverAddress[MENU_ADDRESS_SIZE];
  int32_t mapChoice;          // remembered map choice of the chosen slot
  int32_t screen;             // 0 title, 1 options, 2 front-end flow, 4 keyboard layout, 5 confirm
  int32_t openPageType;       // type of the top page of its stack, 0 = none
  // The words the menu actions set and the front end runs.
  int32_t flowState;          // the front-end flow state the actions request, 0 none
  int32_t openInFlow;         // the flow state the front end opens in, 0 its first page
  int32_t chosenSlot;         // the save slot an action chose
  int32_t serverSource;       // 1 the local network, 3 the published games
  int32_t recentServer;       // index into the configuration's "ipList"
  int32_t newGameChoice;      // 0..3 of the new-game page
  int32_t playerMinimum;      // the partida's player minimum of the chosen game mode
  int32_t creditsRequest;     // text set asked of the scrolling-text screen, 0 none
  wchar publishedName[128];
  char serverPassword[16];
  wchar customMapName[32], customMapAuthor[32], customMapDescription[256];
  char customMapPath[256];    // "maps/<name>.dat" of a new custom map
  wchar dialogParagraph[512]; // the paragraph typed for the dialog row being edited
  int32_t customMapPlayers;   // the custom map's player number
  int32_t customMapMinLevel, customMapMaxLevel;
  // The lists the front end fills: the servers found (the published games' addresses, row by
  // row of page 470) and the maps of the current map type. Empty until the front end lists them.
  int32_t detectedServerCount;
  wchar detectedServers[MENU_DETECTED_SERVER_MAX][MENU_ADDRESS_SIZE];
  int32_t mapListCount;
  t_menig menu;               // the front end's stack (mode 0)
  mapList mapLists[MAP_LIST_MODES][MAP_LIST_SOURCES];  // by game mode, then source
  // The title screen: the intro timer (four times the game clock after the first second), its
  // value before this frame's growth, the game seconds since the title opened, its effects.
  float introTimer, introTimerBefore, screenTime;
  // The front end's own light map: the world's light pointer points at it while the front end
  // runs. It holds no light and shows what is drawn lit in full light.
  lightMap light;
  t_effectManager titleEffects;
  menuList titleList;
  int32_t titleListBuilt;     // the title's list was built on the screen's first frame
  int32_t titleChoice;        // the title's pending choice (credits, exit) waiting for the fade
  int32_t freeSlot;           // a single-player slot is free
  int32_t newGameFlow;        // the flow was entered to create a character
  // The request the flow leaves once the fade is opaque: 1 the load request, 2 the start
  // request of the chosen slot; 0 none.
  int32_t requestAfterFade;
  int32_t screenOpened;       // the options or first-run screen opened its stack
  wchar serverName[MENU_NAME_SIZE];    // the name typed for a recent server
  wchar addressText[MENU_ADDRESS_SIZE];  // the address typed for a recent server
  const char* pendingDubbing; // a dubbing folder not offered yet, null none
  int32_t editionBox;         // the first run's box picked by the keys: 0 none, 1 right, 2 left
};
extern t_mainMenu mainMenu;

// Clears the menu.
void initMainMenu(t_mainMenu* menu);
// Resets the front-end state, stops all audio streams, selects the title screen, points the
// world's light pointer at the front end's own light map and marks the menu active.
void startMainMenu(t_mainMenu* menu);
// One frame of the menu: the front end's light map, the music volume, the front end's controls,
// the screen's routine.
void runMainMenu(t_mainMenu* menu);
// Selects a screen and clears the flow state and the title's pending choice.
void setMainMenuPage(t_mainMenu* menu, int screen);
// A server address the front end stores: only digits and dots, exactly three dots, no empty
// group (first, last or between two dots). The groups' ranges are not checked.
bool validServerAddress(const wchar* address);
// The recent-server list takes a new entry only while it holds fewer than this many.
constexpr int RECENT_SERVERS_ADDED_MAX = 7;
// Saves the edited custom map under the partida's map name, with a backup named by the saved
// file's second and its play-only twin; 1 on success, 0 (and the message) on a failed write.
// It waits for the save worker.
int saveCustomMap();
// The same save off the frame: the images are written here, their packing and the three files
// stored on the save worker in its turn. SAVE_PENDING with the ticket for
// takeBackgroundSaveResult, or SAVE_FAILED at once (no map name); endBackgroundMapSave tells a
// failed one.
int startBackgroundMapSave(int* ticket);
void endBackgroundMapSave(int result);
// The edited map as it was when the editor first came on in this game or was last saved, to
// tell whether leaving loses changes: unsaved while the map's bytes differ from it, or while a
// map the editor changed was never saved under its name. Forgotten when a world is built.
void noteCustomMapSaved();
void noteCustomMapEditingStarts();
void forgetCustomMapDigest();
bool customMapUnsaved();

// ---- map lists ----
void clearMapList(mapList* list);
void addMapListEntry(mapList* list, const wchar* name, const wchar* author, const wchar* description,
                     int32_t players, int32_t levelMin, int32_t levelMax, const char* file, int32_t mode,
                     int32_t mapId, int32_t prerequisite, int32_t arcade);
// Refills the built-in lists of every mode.
void buildBuiltInMapLists(t_mainMenu* menu);
// The name of the built-in entry of that mode and index; common line 600 past the list.
const wchar* mapListEntryAt(t_mainMenu* menu, int index, int mode);
// The menu line naming a game mode (-2..5); common line 600 otherwise.
const wchar* mapTypeName(int mode);
// The first entry with the map id, modes 0..5 and sources 0..3 in that order; null when none.
mapListEntry* findMapListEntryById(t_mainMenu* menu, int32_t mapId);
// Lists the maps of one custom folder (source 0 "maps/", 1 "omaps/") that open for editing or
// for play, as editing asks.
void scanCustomMaps(t_mainMenu* menu, int editing, int source);
struct t_saveSlot;
// The list of maps page 465 offers: the chosen map source's, in the game mode.
const mapList& chosenMapList(const t_mainMenu* menu);
// The maps page 465 offers, in its order: the chosen list, and when hosting a co-operative game
// (not editing) the survival maps of the same source after it. Survival has no entry of its own
// on the game modes page and shares the co-operative settings; picking such a map makes the game
// a survival one. hostedMapEntry gives null past the end; its mode and ownIndex (the entry's
// place in its own list) may be asked.
int hostedMapCount(const t_mainMenu* menu);
const mapListEntry* hostedMapEntry(const t_mainMenu* menu, int index, int* mode = nullptr, int* ownIndex = nullptr);
// Whether the character of a save slot completed the map that the entry asks to be completed
// first: such a map's completion flag among the slot's per-map flags. A map outside the custom-map
// player table keeps no flag and an unused slot has completed nothing, so neither meets it.
bool slotMeetsPrerequisite(const t_saveSlot* slot, const mapListEntry& entry);
// The play-only twin of a custom map's path: "x.dat" gives "x.map", any other name gets ".map"
// appended. 0 when it does not fit.
int customMapTwinPath(char* out, int size, const char* path);
