// The main menu object. Until the front end is built, the menu shows a plain page (a title and
// four lines of text) so that the end of loading is visible; Enter starts a new game from it,
// L continues the last one, E opens the sample custom map for editing.
#include "game/menus/main_menu.h"

#include <cstring>

#include "engine/audio/audio.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "engine/render/font.h"
#include "engine/render/view.h"
#include "game/characters/save_slots.h"
#include "game/shell/game.h"
#include "game/shell/game_utils.h"
#include "game/shell/resources.h"
#include "game/shell/world_build.h"

t_mainMenu mainMenu;

// Colours of the placeholder page.
constexpr uint32_t MENU_BACKGROUND = 0x1C2A48;
constexpr uint32_t MENU_BAND = 0x3E5C8A;

void initMainMenu(t_mainMenu* menu) { std::memset(menu, 0, sizeof *menu); }

void startMainMenu(t_mainMenu* menu) {
  menu->startRequest = 0;
  menu->continueRequest = 0;
  menu->openPageType = 0;
  qbrAudio.stopAll();
  menu->screen = 0;
  menu->active = 1;
}

// The new game of the placeholder page goes into the first unused single-player slot (the
// first slot when all are used), as the slot page of the real menu would choose it.
static void postNewGame(t_mainMenu* menu) {
  int slot = 0;
  for (int i = 0; i < SAVE_SLOT_COUNT; i++)
    if (!spSaveSlots.slots[i].used) {
      slot = i;
      break;
    }
  if (menu->newGameName[0] == 0) wcopy(menu->newGameName, MENU_NAME_SIZE, u"Brom");
  menu->startRequest = slot + 1;
}

// What the front end's custom-map page posts to edit a map: a hosted game of kind 2 (custom
// map), custom-map kind 0, with the editing switch on; no hosted map is named, so the world
// build falls back to the kind's own file, "data/customMap.dat".
static void postCustomMapEditing(t_mainMenu* menu) {
  gameMode = 1;
  menu->gameKind = 2;
  menu->customMapKind = 0;
  menu->customMapEditing = 1;
  hostedGameKind = 2;
  hostedCustomMapKind = 0;
  partida.mapName[0] = 0;
  if (menu->newGameName[0] == 0) wcopy(menu->newGameName, MENU_NAME_SIZE, u"Brom");
  menu->startRequest = 1;
}

void runMainMenu(t_mainMenu* menu) {
  if (inputState.pressed[KEY_ENTER] && menu->startRequest == 0) postNewGame(menu);
  if (inputState.pressed[KEY_VK + 'E'] && menu->startRequest == 0) postCustomMapEditing(menu);
  // L continues the last-used slot, as the real menu's "continue" does.
  if (inputState.pressed[KEY_VK + 'L'] && menu->startRequest == 0) menu->continueRequest = 1;
  setView(0, 0, LOGICAL_SCREEN_WIDTH, LOGICAL_SCREEN_HEIGHT);
  drawFilledBox(0, 0, LOGICAL_SCREEN_WIDTH, LOGICAL_SCREEN_HEIGHT, MENU_BACKGROUND, 0);
  drawFilledBox(0, 300, LOGICAL_SCREEN_WIDTH, 180, MENU_BAND, 0);
  if (!mainFont.idb) return;
  mainFont.reset();
  mainFont.setAlignX(2);
  mainFont.setAlignY(2);
  mainFont.setColor(0xFFFFFF);
  mainFont.setScale(1.2f, 1.2f);
  mainFont.drawText(u"Morvak", LOGICAL_SCREEN_WIDTH / 2, 340);
  mainFont.setScale(0.6f, 0.6f);
  mainFont.drawText(u"The menus are on their way.", LOGICAL_SCREEN_WIDTH / 2, 390);
  mainFont.drawText(u"Press Enter to start a new game.", LOGICAL_SCREEN_WIDTH / 2, 410);
  mainFont.drawText(u"Press L to continue the last game.", LOGICAL_SCREEN_WIDTH / 2, 430);
  mainFont.drawText(u"Press E to edit the sample custom map.", LOGICAL_SCREEN_WIDTH / 2, 450);
  mainFont.reset();
}

int saveCustomMap() { return 0; }
