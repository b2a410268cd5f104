// World build and the in-game frame: building the single-player, host and client worlds around
// the rules' own build, the world pass with the pause key, and the view pass.
#pragma once

#include <cstdint>

#include "game/rules/base/game_state.h"
#include "game/rules/characters/world_pass.h"

struct prota;
struct t_gameCore;

void unloadMap();
// Single-player world with one fresh character; skipMap 0 loads "data/mapa.dat".
void newGameWorld(t_gameCore* game, int skipMap);
void loadGameWorld(t_gameCore* game);
// While a custom map is edited: a creature token for each creature type placed on the map that
// the character does not carry yet.
void giveEditingKit(prota* p);
// The menu's test start of a new single-player game: the first eight progress flags, every sai
// of kinds 1 and 2 used, the body in the room below the cellar on its floor, the lighter worn and
// a kit of weapons on the quick slots, potions and arrows.
constexpr int TEST_START_ROOM_X = 7, TEST_START_ROOM_Y = 9, TEST_START_ROOM_Z = 0;
constexpr float TEST_START_X = 400, TEST_START_Y = 480;
void prepareTestStart(prota* p);
void initClientWorld(t_gameCore* game);
// The world pass.
void updateWorld();
// The view pass.
void updateInGameFrame(t_gameCore* game);

// For developers: after a typed 'p', while both mouse buttons are held, one line "type id -
// charges" per item of the first character's bag that has charges; the count written.
constexpr int CHARGE_LINE_SIZE = 32;
int developerChargeLines(char16_t (*lines)[CHARGE_LINE_SIZE], int max);
