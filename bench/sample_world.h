// The sample world built headless from the generated content, as the loading thread's types
// and the new-game world build make it, for the benchmarks that measure a running world.
#pragma once

#include <chrono>
#include <filesystem>

#include "game/rules/characters/item_types.h"
#include "game/rules/characters/quest_types.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/session/loop/game.h"
#include "game/session/shell/world_build.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/world_map.h"

// The type tables from the working folder, as the loading thread loads them, and an empty pool.
inline void loadSampleTypes() {
  initItemTypes(&itemTypes);
  initSaiTypes(&saiTypes);
  initBichoTypes(&bichoTypes);
  keepPristineBichoTypes();
  resolveItemTypeTargets(&itemTypes);
  initQuestTypes(&questTypes);
  initBichoPool(&bichoPool);
}

inline void buildSampleWorld() {
  std::filesystem::current_path(MORVAK_CONTENT_DIR);
  loadSampleTypes();
  gameMode = 0;
  newGameWorld(&gameCore, 0);
}

// What buildSampleWorld made, given back at a benchmark's end.
inline void freeSampleWorld() {
  unloadMap();
  gameCore.worldBuilt = 0;
  freeBichoPool(&bichoPool);
  freeBichoImageSets();
}

// The seconds one call of f takes.
template <typename F>
double timedSeconds(F f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Ledges at rows 3 and 1 joined by ladders, walls at both ends.
inline void buildLedgeRoom(int x, int y, int z) {
  worldMap& m = theWorldMap;
  for (int c = 0; c < ROOM_COLS; c++) setPieza(m, x, y, z, c, 5, PIEZA_FLOOR);
  for (int r = 0; r < ROOM_ROWS; r++) {
    setPieza(m, x, y, z, 0, r, PIEZA_WALL);
    setPieza(m, x, y, z, 20, r, PIEZA_WALL);
  }
  for (int c = 3; c <= 8; c++) setPieza(m, x, y, z, c, 3, PIEZA_FLOOR);
  for (int c = 12; c <= 17; c++) setPieza(m, x, y, z, c, 3, PIEZA_FLOOR);
  for (int c = 6; c <= 14; c++) setPieza(m, x, y, z, c, 1, PIEZA_FLOOR);
  for (int col : {8, 12}) {
    setPieza(m, x, y, z, col, 4, PIEZA_LADDER);
    setPieza(m, x, y, z, col, 5, PIEZA_FLOOR | PIEZA_LADDER);
  }
  for (int r = 2; r <= 4; r++) setPieza(m, x, y, z, 10, r, PIEZA_LADDER);
  setPieza(m, x, y, z, 10, 5, PIEZA_FLOOR | PIEZA_LADDER);
}
