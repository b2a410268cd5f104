// A small creature world for tests: a fresh pool, a handful of types and settings that scale
// nothing, restored between tests.
#pragma once

#include <cstring>

#include "game/rules/characters/bag.h"
#include "game/rules/characters/players.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/session/loop/game.h"
#include "game/rules/world/room_cache.h"
#include "tests/common/test_support.h"

struct BichoWorld : ::testing::Test {
  void SetUp() override {
    std::memset(static_cast<void*>(&bichoTypes), 0, sizeof bichoTypes);
    bichoTypes.count = 8;
    for (int i = 0; i < bichoTypes.count; i++) {
      bichoType& t = bichoTypes.records[i];
      std::snprintf(t.name, sizeof t.name, "tipo%d", i);
      t.bodyClass = BODY_FIXED;
      t.hp = 100;
    }
    initBichoPool(&bichoPool);
    gameMode = 0;
    difficulty = 2;
    scalingPlayerCount = 1;
    currentRoomIndex = -1;
    currentRoomSais = nullptr;
    currentRoomSaiCount = 0;
    lostItems.count = 0;
    // Seats a previous test left behind give back their item lists before the list is zeroed.
    freePlayers(&players);
    clearPlayers(&players);
  }
  void TearDown() override {
    freePlayers(&players);
    clearPlayers(&players);
    freeBichoPool(&bichoPool);
  }

  static bichoType& type(int i) { return bichoTypes.records[i]; }
  // A live creature of type i, taken from the pool.
  static bicho* spawn(int typeIndex, float x = 100, float y = 200) {
    bicho* b = allocBicho(&bichoPool);
    initBicho(b, typeIndex, x, y);
    return b;
  }
};
