// The rules alone, without the view, the session, GL, a window or sound: the sample world is
// built and its world pass runs, the cellar's creatures step, and seat 0's stream reaches the
// rules' own view link.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "engine/core/clock.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_text.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/quest_types.h"
#include "game/rules/characters/view_link.h"
#include "game/rules/characters/world_pass.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/sai_types.h"

namespace {

// Runs the world pass for 200 frames of 1/60 second, about 3.3 seconds of game time, and compares
// creatures before and after. The fixture fills the global type tables, the creature pool and the
// dictionaries, which must be in place before the world is built. The test then keeps pointers to
// seat 0's body and two cellar rats, one awake and one asleep, and reads their positions again
// after the last frame.
constexpr int FRAMES = 200;

struct RulesOnlyWorld : ::testing::Test {
  std::filesystem::path previous;

  void SetUp() override {
    // The working directory belongs to the whole process, so it is kept here and put back as the
    // last step of TearDown.
    previous = std::filesystem::current_path();
    std::filesystem::current_path(MORVAK_CONTENT_DIR);
    initItemTypes(&itemTypes);
    initSaiTypes(&saiTypes);
    initBichoTypes(&bichoTypes);
    // Has to follow initBichoTypes, so that what it keeps is the filled table.
    keepPristineBichoTypes();
    resolveItemTypeTargets(&itemTypes);
    initQuestTypes(&questTypes);
    initBichoPool(&bichoPool);
    languageIndex = 1;
    loadDictionaries(1);
    gameMode = 0;
  }
  void TearDown() override {
    // Clears the flag in case an exception left the test between raising and lowering it.
    inWorldPass = 0;
    unloadWorldBodies();
    unloadWorldItems();
    freeBichoPool(&bichoPool);
    freeBichoImageSets();
    freeDictionaries();
    std::filesystem::current_path(previous);
  }
};

bool isRat(const bicho* b) { return !std::strcmp(b->typeCopy.name, "rata de bodega"); }

TEST_F(RulesOnlyWorld, TheSampleWorldsPassStepsTheCellarAndWritesTheStream) {
  buildSinglePlayerWorld(u"Rules", 0);
  ASSERT_GT(players.count, 0);
  bicho* body = players.seats[0].protaPtr->creature;
  ASSERT_NE(body, nullptr);
  room* cellar = getRoom(&rooms, 7, 8, 0);
  ASSERT_NE(cellar, nullptr);
  const bicho* walker = nullptr;
  const bicho* sleeper = nullptr;
  for (int i = 0; i < cellar->bichos.count; i++) {
    const bicho* b = cellar->bichos.bichos[i];
    if (!isRat(b)) continue;
    (b->state == BICHO_ASLEEP ? sleeper : walker) = b;
  }
  ASSERT_NE(walker, nullptr) << "the cellar's awake rat";
  ASSERT_NE(sleeper, nullptr) << "the cellar's dormant rat";
  const float startX = body->x, startY = body->y;
  const float walkerX = walker->x, walkerY = walker->y;
  const float sleeperX = sleeper->x;

  for (int frame = 0; frame < FRAMES; frame++) {
    // The step is set before the game clock advances, and the flag is raised only around the pass
    // itself.
    engineClock.dt = 1.0f / 60;
    advanceGameClock();
    inWorldPass = 1;
    worldPass();
    inWorldPass = 0;
  }

  EXPECT_FLOAT_EQ(body->x, startX) << "the body stands where the build put it";
  EXPECT_FLOAT_EQ(body->y, startY);
  EXPECT_NE(walker->x, walkerX) << "the awake rat walks its floor";
  EXPECT_FLOAT_EQ(walker->y, walkerY);
  EXPECT_EQ(sleeper->state, BICHO_ASLEEP);
  EXPECT_FLOAT_EQ(sleeper->x, sleeperX);
  EXPECT_GT(viewLink->frameLength, 0u) << "seat 0's state stream is written without any view";
}

}  // namespace
