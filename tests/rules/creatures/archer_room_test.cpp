// The archer's room of the sample world headless: the archer sees the body come in, shoots, and
// its arrow flies left along the floor into the body.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "engine/core/clock.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/session/loop/game.h"
#include "game/session/shell/world_build.h"
#include "game/rules/world/room_cache.h"
#include "tests/common/sample_content.h"

namespace {

// Each frame() call advances the world by 0.04 s. The test first waits for an arrow to appear,
// then follows it frame by frame until it is gone, comparing its position and the body's health
// with those of the frame before.
struct ArcherRoom : StartedWorldTest {
  static void frame() { worldFrame(0.04f); }
};

TEST_F(ArcherRoom, TheArcherShootsAndItsArrowFliesLeftIntoTheBody) {
  // Set before newGameWorld, which takes the start from it: the 11 is the room x checked below.
  setenv("MORVAK_TEST_START", "11 7 0 100 480", 1);
  newGameWorld(&gameCore, 0);
  prota* p = players.seats[0].protaPtr;
  bicho* body = p->creature;
  ASSERT_NE(body, nullptr);
  room* r = p->currentRoom;
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->x, 11);
  bicho* archer = findRoomBichoByName(&r->bichos, "arquero");
  ASSERT_NE(archer, nullptr);
  EXPECT_FLOAT_EQ(archer->x, 408.0f);
  const float life = body->hp;

  int shotAt = -1;
  float lastX = 0;
  // 38 frames of 0.04 s make 1.52 s, the limit named in the message below.
  for (int f = 0; f < 38 && shotAt < 0; f++) {
    frame();
    if (const item* a = flyingItem(r, "flecha")) {
      shotAt = f;
      lastX = a->x;
      EXPECT_LT(a->x, archer->x + 1);
      EXPECT_LT(a->vx, 0) << "the arrow flies left";
    }
  }
  ASSERT_GE(shotAt, 0) << "no arrow within 1.5 s";
  int flights = 0, drops = 0;
  for (int f = 0; f < 40; f++) {
    const float before = body->hp;
    frame();
    // Health is compared before the arrow is looked up, since the frame that lands the hit may
    // also remove the arrow and end the loop.
    if (body->hp < before) drops++;
    const item* a = flyingItem(r, "flecha");
    if (!a) break;
    EXPECT_LT(a->x, lastX) << "frame " << f;
    lastX = a->x;
    flights++;
  }
  EXPECT_GE(flights, 1);
  EXPECT_LT(body->hp, life);
  EXPECT_EQ(drops, 1) << "one arrow strikes once";
  EXPECT_EQ(archer->facing, -1);
}

}  // namespace
