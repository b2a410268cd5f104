// Copies the generated sample content into the working folder, for tests that build the world
// behind the menu as the real program does, and loads the type tables a world build reads.
#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/clock.h"

#include "game/rules/characters/bag.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/item_use.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/view/presentation/bicho_client.h"
#include "game/session/shell/config.h"
#include "game/session/loop/game.h"
#include "game/session/shell/world_build.h"
#include "game/rules/world/room_cache.h"
#include "game/view/room/room_display.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/world_map.h"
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

// Plays the opening of a new single-player game as a player would, one frame at a time: each of
// its two lines acknowledged (acknowledge: as the closed dialog box does), then, once the body
// stands, the zippo used from the bag. Afterwards the body stands on the start marker and the
// opening is over; whether it is.
inline bool playOpeningWith(const std::function<void()>& frame, const std::function<void()>& acknowledge,
                            const std::function<void(item* lighter)>& use) {
  prota* p = players.count > 0 ? players.seats[0].protaPtr : nullptr;
  if (!p || !p->creature) return false;
  int32_t* slot = p->story.slots[0];
  for (int i = 0; i < 1000 && slot[0] != -1; i++) {
    bicho* b = p->creature;
    if (slot[0] == 1 || slot[0] == 2) acknowledge();
    if (slot[0] == 3 && (b->state == BICHO_IDLE || b->state == BICHO_WALKING)) {
      item* lighter = findItemByName(&p->items, "zippo");
      if (!lighter) return false;
      if (lighter->state != ITEM_WORN && b->state != BICHO_BUSY && i % 10 == 0) use(lighter);
    }
    frame();
  }
  // The body settles on the marker.
  for (int i = 0; i < 30; i++) frame();
  return slot[0] == -1;
}

// One world pass of dt seconds, as the game tick runs it, without the view.
inline void sampleWorldPass(float dt) {
  gameDt = engineClock.dt = dt;
  gameTime += gameDt;
  engineClock.total += gameDt;
  inWorldPass = 1;
  inViewPass = 0;
  updateWorld();
  inWorldPass = 0;
}

// A test that builds worlds from the sample content in a working folder of its own, and leaves
// nothing of them behind.
struct SampleWorldTest : ::testing::Test {
  TempWorkDir dir;
  t_config keptConfig;
  // The opening of the new game just built, played by world passes alone.
  static bool playOpening() {
    const bool done = playOpeningWith([] { sampleWorldPass(1.0f / 60); },
                                      [] { players.seats[0].protaPtr->story.acknowledge = 1; },
                                      [](item* lighter) { bichoUseItem(players.seats[0].protaPtr->creature, lighter); });
    inWorldPass = 0;
    gameDt = engineClock.dt = 0;
    return done;
  }
  void SetUp() override {
    copySampleContent();
    loadSampleTypes();
    initBichoPool(&bichoPool);
    gameMode = 0;
    gameCore.worldBuilt = 0;
    // No tips and no safe-point saves unless a test is about them.
    keptConfig = config;
    config.tips = config.autosave = 0;
  }
  void TearDown() override {
    if (gameCore.worldBuilt) unloadMap();
    gameCore.worldBuilt = 0;
    clearWorldMap(theWorldMap);
    freeBichoClientLists(theRoomDisplay.bichos);
    freeBichoPool(&bichoPool);
    freeBichoImageSets();
    config = keptConfig;
  }
};

// A sample world the test-only start setting places (MORVAK_TEST_START), stepped by world passes
// alone; the setting and the pass flags are cleared after each test.
struct StartedWorldTest : SampleWorldTest {
  void TearDown() override {
    inWorldPass = inViewPass = 0;
    gameDt = engineClock.dt = 0;
    unsetenv("MORVAK_TEST_START");
    SampleWorldTest::TearDown();
  }
  static void worldFrame(float dt) {
    gameDt = engineClock.dt = dt;
    gameTime += gameDt;
    engineClock.total += gameDt;
    inWorldPass = 1;
    inViewPass = 0;
    updateWorld();
    inWorldPass = 0;
  }
  // The first item of that type name flying in the room, or null.
  static const item* flyingItem(const room* r, const char* name) {
    for (int i = 0; i < r->items.count; i++) {
      const item& it = r->items.items[i];
      if (it.type && !std::strcmp(it.type->name, name) && it.state == ITEM_FLYING) return &it;
    }
    return nullptr;
  }
};
