// The nest room of the sample world headless: the rats' nest grows a rat beside it every five
// seconds, each scaling in, until three live, and struck down it leaves coins.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/rules/characters/bag.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/session/loop/game.h"
#include "game/session/shell/world_build.h"
#include "game/rules/world/room_cache.h"
#include "tests/common/sample_content.h"

namespace {

constexpr float FRAME = 0.05f;
// The middle of the 48 px wide column 13: 48 * 13 + 24 = 648.
constexpr float NEST_X = 48 * 13 + 24;

struct NestRoom : StartedWorldTest {
  // Matches by type name and keeps the order of the room's list; the growth test counts on that
  // order when it takes back() as the newest rat.
  static std::vector<bicho*> rats(room* r) {
    std::vector<bicho*> out;
    for (int i = 0; i < r->bichos.count; i++)
      if (!std::strcmp(r->bichos.bichos[i]->typeCopy.name, "rata gris")) out.push_back(r->bichos.bichos[i]);
    return out;
  }
};

TEST_F(NestRoom, TheNestGrowsARatEveryFiveSecondsUntilThreeLive) {
  // The character stands by the room's left wall, out of the rats' way for a while.
  setenv("MORVAK_TEST_START", "13 7 0 72 480", 1);
  newGameWorld(&gameCore, 0);
  prota* p = players.seats[0].protaPtr;
  ASSERT_NE(p->currentRoom, nullptr);
  room* r = p->currentRoom;
  ASSERT_EQ(r->x, 13);
  bicho* nest = findRoomBichoByName(&r->bichos, "nido de ratas");
  ASSERT_NE(nest, nullptr);
  EXPECT_FLOAT_EQ(nest->x, NEST_X);
  EXPECT_TRUE(rats(r).empty());

  std::vector<float> bornAt;
  size_t known = 0;
  // 16 s is 320 frames, enough for births near 5, 10 and 15 s but short of a fourth at 20 s.
  for (float t = 0; t < 16.0f; t += FRAME) {
    worldFrame(FRAME);
    std::vector<bicho*> now = rats(r);
    // A birth shows as a higher count than the frame before, so each rat is checked in the very
    // frame it appears, before it can wander off.
    if (now.size() > known) {
      bicho* born = now.back();
      bornAt.push_back(t);
      EXPECT_GE(born->x, NEST_X - 16);
      EXPECT_LT(born->x, NEST_X + 16);
      EXPECT_GT(born->effectTimer[79], 0.9f) << "it scales in";
    }
    known = now.size();
  }
  ASSERT_EQ(bornAt.size(), 3u);
  EXPECT_NEAR(bornAt[0], 5.0f, 0.2f);
  EXPECT_NEAR(bornAt[1], 10.0f, 0.2f);
  EXPECT_NEAR(bornAt[2], 15.0f, 0.2f);
  // Another 200 frames are 10 s, two more growth periods, so a fourth rat would have had time to
  // appear.
  for (int f = 0; f < 200; f++) worldFrame(FRAME);
  EXPECT_EQ(rats(r).size(), 3u) << "no fourth while three live";
}

TEST_F(NestRoom, StruckDownTheNestLeavesCoins) {
  setenv("MORVAK_TEST_START", "13 7 0 616 480", 1);
  newGameWorld(&gameCore, 0);
  prota* p = players.seats[0].protaPtr;
  room* r = p->currentRoom;
  bicho* body = p->creature;
  bicho* nest = findRoomBichoByName(&r->bichos, "nido de ratas");
  ASSERT_NE(nest, nullptr);
  // The id outlives the creature: the loop and the final check look the nest up by it instead of
  // reading a pointer that may have gone stale.
  const uint32_t nestId = nest->uniqueId;
  body->facing = 1;
  worldFrame(FRAME);
  for (int strikes = 0; strikes < 60 && getRoomBicho(&r->bichos, nestId, 0); strikes++) {
    // Each strike starts again from 32 px left of the nest, facing it, wherever the last one left
    // the body.
    body->x = 616;
    body->facing = 1;
    // The attack is started by setting its phase directly, without a key press; the inner loop
    // then runs frames until the phase is back at 0, at most 60.
    body->attackPhase = 1;
    body->attackPhaseTimer = 0;
    for (int f = 0; f < 60 && body->attackPhase != 0; f++) worldFrame(0.03f);
  }
  ASSERT_EQ(getRoomBicho(&r->bichos, nestId, 0), nullptr) << "struck down";
  // Quantities are summed, so one pile of seven counts the same as seven single coins.
  int32_t coins = 0;
  for (int i = 0; i < r->items.count; i++)
    if (r->items.items[i].type && !std::strcmp(r->items.items[i].type->name, "coin")) coins += r->items.items[i].quantity;
  EXPECT_GE(coins, 5);
  EXPECT_LE(coins, 10);
}

}  // namespace
