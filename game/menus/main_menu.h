// mainMenu: the front-end object with the words the game tick reads and writes. Until the front
// end exists the menu is a plain placeholder page.
#pragma once

#include <cstdint>

#include "engine/text/wtext.h"
#include "game/menus/menig.h"

constexpr int MENU_NAME_SIZE = 16;
constexpr int MENU_ADDRESS_SIZE = 16;
constexpr int MENU_DETECTED_SERVER_MAX = 16;
// Page type of the pad set-up page.
constexpr int PAGE_PAD_SETUP = 553;

struct t_mainMenu {
  uint32_t active;            // the main menu runs
  int32_t startRequest;       // chosen save slot + 1, 0 = none
  int32_t continueRequest;
  int32_t gameKind;           // 2 = custom map
  int32_t customMapKind;      // 0 custom, 1 race, 2 arena, 3 conquest, 5 survival
  uint32_t customMapEditing;  // the custom-map editing switch
  int32_t difficulty;         // 0..3
  uint32_t testStart;
  wchar newGameName[MENU_NAME_SIZE];
  wchar serverAddress[MENU_ADDRESS_SIZE];
  int32_t mapChoice;          // remembered map choice of the chosen slot
  int32_t screen;             // 0 title, 1 options, 2 front-end flow, 4 keyboard layout, 5 confirm
  int32_t openPageType;       // type of the top page of its stack, 0 = none
  // Multiplayer choices of the game to host. Least bodies until the front end sets them.
  int32_t mp_pvp;             // players may hurt each other; 0 off
  int32_t arcadeMap;          // the host's default-level option: characters play at the map's level, unsaved; 0 off
  int32_t lootCopies;         // every player gets a copy of shared loot (keeps one loot share); 0 off
  // The words the menu actions set and the front end runs.
  int32_t flowState;          // the front-end flow state the actions request, 0 none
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
  // The lists the front end fills: the servers found on the local network and the maps of
  // the current map type. Empty until the front end detects and lists them.
  int32_t detectedServerCount;
  wchar detectedServers[MENU_DETECTED_SERVER_MAX][MENU_ADDRESS_SIZE];
  int32_t mapListCount;
  t_menig menu;               // the front end's stack (mode 0)
};
extern t_mainMenu mainMenu;

// Clears the menu.
void initMainMenu(t_mainMenu* menu);
// Resets the front-end state, stops all audio streams, selects the title screen and marks the
// menu active.
void startMainMenu(t_mainMenu* menu);
// One frame of the menu: the placeholder page.
void runMainMenu(t_mainMenu* menu);
// Saves the edited custom map under its file; least body until the front end's map lists
// exist: 0, nothing saved.
int saveCustomMap();
