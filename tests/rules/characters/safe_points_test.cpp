// The safe points of the sample world's main path: in every room of it, once its foes are
// beaten, a hero standing on the floor where the path runs is saved within the script's 4 s.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/rules/base/config_record.h"
#include "game/rules/base/game_state.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/save_slots.h"
#include "game/rules/characters/story_scripts.h"
#include "game/rules/creatures/behaviour.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/session/loop/game.h"
#include "game/session/shell/world_build.h"
#include "game/rules/world/room_cache.h"
#include "tests/common/sample_content.h"

namespace {

struct SafePoints : StartedWorldTest {
  t_config savedConfig;
  void SetUp() override {
    StartedWorldTest::SetUp();
    savedConfig = config;
    config.autosave = 1;
    config.tips = 0;
  }
  void TearDown() override {
    config = savedConfig;
    saveGameRequest = 0;
    StartedWorldTest::TearDown();
  }
};

TEST_F(SafePoints, EveryRoomOfTheMainPathSavesOnceItsFoesAreBeaten) {
  // The main path from the start room east to the nest room, with story rooms A and B above the
  // wizard's, then down through the cellar into the boss wing's first room.
  const int path[][3] = {{7, 7, 0},  {8, 7, 0},  {9, 7, 0},  {10, 7, 0}, {11, 7, 0}, {12, 7, 0},
                         {12, 6, 0}, {13, 6, 0}, {13, 7, 0}, {7, 8, 0},  {7, 9, 0},  {8, 9, 0}};
  for (const auto& at : path) {
    for (int x = 72; x < 1000; x += 144) {
      char start[64];
      std::snprintf(start, sizeof start, "%d %d %d %d 480", at[0], at[1], at[2], x);
      SCOPED_TRACE(start);
      setenv("MORVAK_TEST_START", start, 1);
      newGameWorld(&gameCore, 0);
      setDifficultyOptions(1);
      prota* p = players.seats[0].protaPtr;
      bicho* body = p->creature;
      room* r = p->currentRoom;
      ASSERT_TRUE(r && r->x == at[0] && r->y == at[1]);
      // Beaten: every foe but the traps and a boss asleep until its bell.
      for (int i = r->bichos.count - 1; i >= 0; i--) {
        bicho* o = r->bichos.bichos[i];
        if (o != body && teamsHostile(body->team, o->team) && o->typeCopy.bodyClass != 2 &&
            o->state != BICHO_BOSS_ASLEEP)
          freeRoomBicho(&r->bichos, o->uniqueId);
      }
      p->homeRoom = nullptr;
      p->story.slots[STORY_SLOT_SAFE_POINTS][0] = 0;
      saveGameRequest = 0;
      for (int f = 0; f < 110 && !saveGameRequest; f++) worldFrame(0.04f);
      EXPECT_EQ(saveGameRequest, SAVE_REQUEST_TOLD) << "standing at x " << body->x;
      EXPECT_EQ(p->homeRoom, r);
    }
  }
}

}  // namespace
