// The training room of the sample world headless: the hero's body beside the dummy strikes it
// down, the gold falls on the floor and the body picks it up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "engine/core/clock.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/movement.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/session/loop/game.h"
#include "game/session/shell/world_build.h"
#include "game/rules/world/room_cache.h"
#include "tests/common/sample_content.h"

namespace {

struct TrainingRoom : StartedWorldTest {
  static void frame() { worldFrame(0.03f); }
  static int32_t goldIn(const bag& b) {
    int32_t n = 0;
    for (int i = 0; i < b.count; i++)
      if (b.items[i].type && !std::strcmp(b.items[i].type->name, "oro")) n += b.items[i].quantity;
    return n;
  }
};

TEST_F(TrainingRoom, StrikesTakeTheDummysLifeAndItsGoldIsPickedUp) {
  // The test-only start puts the character beside the dummy, 16 px to its left.
  setenv("MORVAK_TEST_START", "9 7 0 216 480", 1);
  newGameWorld(&gameCore, 0);
  prota* p = players.seats[0].protaPtr;
  bicho* body = p->creature;
  ASSERT_NE(body, nullptr);
  ASSERT_NE(p->currentRoom, nullptr);
  EXPECT_EQ(p->currentRoom->x, 9);
  room* r = p->currentRoom;
  bicho* dummy = findRoomBichoByName(&r->bichos, "espantapajaros");
  ASSERT_NE(dummy, nullptr);
  EXPECT_FLOAT_EQ(dummy->x, 232.0f);
  EXPECT_EQ(dummy->facing, -1);
  const uint32_t dummyId = dummy->uniqueId;
  const int32_t experience = p->head.experience;
  const int32_t goldBefore = goldIn(p->items);
  body->facing = 1;
  frame();

  int strikes = 0;
  while (getRoomBicho(&r->bichos, dummyId, 0) && strikes < 20) {
    const float before = dummy->hp;
    // As the player's state message does: the attack begins with its wind-up.
    body->attackPhase = 1;
    body->attackPhaseTimer = 0;
    for (int f = 0; f < 60 && body->attackPhase != 0; f++) frame();
    strikes++;
    if (!getRoomBicho(&r->bichos, dummyId, 0)) break;
    // Unarmed, the character's weapon damage is 0 and the fist strikes with its type's damage.
    const int32_t weapon = int32_t(p->head.weaponDamage);
    const int32_t expected = weapon > 0 ? weapon : body->type->attackDamageSingle;
    ASSERT_GT(expected, 0);
    EXPECT_GE(before - dummy->hp, float(expected)) << "strike " << strikes;
  }
  ASSERT_EQ(getRoomBicho(&r->bichos, dummyId, 0), nullptr) << "the dummy outlived " << strikes << " strikes";
  EXPECT_GT(strikes, 1);
  EXPECT_GT(p->head.experience, experience);
  EXPECT_EQ(goldIn(r->items), 3);
  for (int i = 0; i < r->items.count; i++)
    if (!std::strcmp(r->items.items[i].type->name, "oro")) EXPECT_FLOAT_EQ(r->items.items[i].x, 232.0f);

  // The gold falls onto the floor; the seventh pad flag takes it into the bag.
  for (int f = 0; f < 60; f++) frame();
  body->pad[PAD_USE] = 1;
  frame();
  body->pad[PAD_USE] = 0;
  EXPECT_EQ(goldIn(r->items), 0);
  EXPECT_EQ(goldIn(p->items), goldBefore + 3);
}

TEST_F(TrainingRoom, AStartSettingThatNamesNoPlaceIsIgnored) {
  for (const char* bad : {"9 7", "16 7 0 100 480", "9 7 0 5000 480", "9 7 0 nan 480"}) {
    SCOPED_TRACE(bad);
    setenv("MORVAK_TEST_START", bad, 1);
    newGameWorld(&gameCore, 0);
    const prota* p = players.seats[0].protaPtr;
    ASSERT_NE(p->currentRoom, nullptr);
    EXPECT_EQ(p->currentRoom->x, 6) << "the character starts on its marker";
    unloadMap();
    gameCore.worldBuilt = 0;
  }
}

}  // namespace
