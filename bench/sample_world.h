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
