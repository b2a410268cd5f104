// Copies the generated sample content into the working folder, for tests that build the world
// behind the menu as the real program does, and loads the type tables a world build reads.
#pragma once

#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "game/characters/item_types.h"
#include "game/creatures/bicho.h"
#include "game/creatures/bicho_types.h"
#include "game/presentation/bicho_client.h"
#include "game/shell/game.h"
#include "game/shell/world_build.h"
#include "game/world/room_display.h"
#include "game/world/sai_types.h"
#include "game/world/world_map.h"
#include "tests/common/test_support.h"

inline void copySampleContent() {
  namespace fs = std::filesystem;
  for (const char* d : {"data", "image", "mask", "sound"})
    if (fs::exists(std::string(MORVAK_CONTENT_DIR) + "/" + d))
      fs::copy(std::string(MORVAK_CONTENT_DIR) + "/" + d, d,
               fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// The item, sai and creature types of the working folder, as the loading thread loads them
// before the first world: a map's placements and the first character name these types.
inline void loadSampleTypes() {
  freeBichoImageSets();
  initItemTypes(&itemTypes);
  initSaiTypes(&saiTypes);
  initBichoTypes(&bichoTypes);
  keepPristineBichoTypes();
  resolveItemTypeTargets(&itemTypes);
}

// A test that builds worlds from the sample content in a working folder of its own, and leaves
// nothing of them behind.
struct SampleWorldTest : ::testing::Test {
  TempWorkDir dir;
  void SetUp() override {
    copySampleContent();
    loadSampleTypes();
    initBichoPool(&bichoPool);
    gameMode = 0;
    gameCore.worldBuilt = 0;
  }
  void TearDown() override {
    if (gameCore.worldBuilt) unloadMap();
    gameCore.worldBuilt = 0;
    clearWorldMap(theWorldMap);
    freeBichoClientLists(theRoomDisplay.bichos);
    freeBichoPool(&bichoPool);
    freeBichoImageSets();
  }
};
