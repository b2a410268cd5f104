// A room of the cache for behaviour and path tests: floor along the bottom row, creatures of two
// sides (a hunter's type and a prey's type) and 40 ms frames; walk grids written by hand.
#pragma once

#include <cstring>
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/save_slots.h"
#include "game/rules/creatures/behaviour.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/movement.h"
#include "game/rules/creatures/path_search.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/characters/mp_records.h"
#include "game/session/loop/game.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/world_map.h"
#include "tests/common/test_support.h"

constexpr float FRAME = 0.04f;

enum { HUNTER_TYPE, PREY_TYPE, HUNT_TYPE_COUNT };

struct HuntRoom : ::testing::Test {
  static constexpr int RX = 4, RY = 4, RZ = 0;
  room* r = nullptr;

  void SetUp() override {
    freeMapContents(theWorldMap);
    clearWorldMap(theWorldMap);
    std::memset(&theWorldMap.locations, 0xFF, sizeof theWorldMap.locations);
    for (int c = 0; c < ROOM_COLS; c++) piece(c, 5, PIEZA_FLOOR);
    clearRooms(&rooms);
    std::memset(static_cast<void*>(&bichoTypes), 0, sizeof bichoTypes);
    bichoTypes.count = HUNT_TYPE_COUNT;
    const char* names[] = {"cazador", "presa"};
    for (int i = 0; i < HUNT_TYPE_COUNT; i++) {
      bichoType& t = bichoTypes.records[i];
      std::snprintf(t.name, sizeof t.name, "%s", names[i]);
      t.bodyClass = BODY_HUMANOID;
      t.hp = 40;
      t.scale = 1.0f;
      t.hitBoxHeight = 48;
      t.alignY = 1;
    }
    bichoTypes.records[HUNTER_TYPE].team = 0;  // enemies: team 1
    bichoTypes.records[PREY_TYPE].team = 1;    // the players' side: team 0
    std::memset(&itemTypes, 0, sizeof itemTypes);
    std::memset(&saiTypes, 0, sizeof saiTypes);
    initBichoPool(&bichoPool);
    gameMode = 0;
    mp_mode = 0;
    wideSight = 0;
    difficulty = 2;
    players = t_players{};
    clearProtas(&protas);
    gameDt = engineClock.dt = FRAME;
    engineClock.total = 100.5f;
    secondPulse = secondParity = 0;
    cycle250ms = 0.1f;
    inWorldPass = 1;
    pathStats = t_pathStats{};
    std::srand(7);
  }
  void TearDown() override {
    clearProtas(&protas);
    setCurrentRoom(nullptr);
    freeRooms(&rooms);
    freeBichoPool(&bichoPool);
    freeMapContents(theWorldMap);
    clearWorldMap(theWorldMap);
    gameDt = engineClock.dt = 0;
    engineClock.total = 0;
    secondPulse = secondParity = 0;
    cycle250ms = 0;
    inWorldPass = 0;
    mp_mode = 0;
  }

  static void piece(int col, int row, pieza p) { setPieza(theWorldMap, RX, RY, RZ, col, row, p); }
  // The room, built from the pieces set so far.
  room* open() {
    if (!r) r = getRoom(&rooms, RX, RY, RZ);
    setCurrentRoom(r);
    return r;
  }
  bicho* add(int type, float x, float y, int32_t facing = 1) {
    open();
    bicho* b = addNewBicho(&r->bichos, int32_t(x), int32_t(y), type);
    b->x = x;
    b->y = y;
    b->roomIndex = roomSlotIndex(r);
    b->facing = facing;
    b->lightExposure = 100;
    return b;
  }
  // The hit box the room pass would give a creature standing at its position.
  static void boxAt(bicho* b) {
    b->boxLeft = int32_t(b->x) - 10;
    b->boxRight = int32_t(b->x) + 10;
    b->boxTop = int32_t(b->y) - 48;
    b->boxBottom = int32_t(b->y);
  }
  // One behaviour tick without the body's movement, with what the AI step refreshes first.
  static void tick(bicho* b) {
    b->gestureCode = 0;
    b->pieceCol = int32_t(b->x / 48.0f);
    b->pieceRow = int32_t(b->y / 80.0f);
    runCreatureAi(b);
  }
  static bool pressed(const bicho* b, int flag) { return b->pad[flag] != 0; }
  // The pad as a word of the letters L R U D A J.
  static std::string presses(const bicho* b) {
    std::string s;
    const char* letters = "LRUDAJ";
    for (int i = 0; i < 6; i++)
      if (b->pad[i]) s += letters[i];
    return s;
  }
};

// A walk grid from six rows of 21 digits, top row first.
inline void setWalkGrid(std::initializer_list<const char*> rows) {
  int row = 0;
  for (const char* line : rows) {
    for (int c = 0; c < ROOM_COLS; c++) curNavCodes[c * ROOM_ROWS + row] = uint32_t(line[c] - '0');
    row++;
  }
}
