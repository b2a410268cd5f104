// The sample cellar headless: the body walking right from the ladder's foot crosses the spikes,
// which rise behind it and strike for their damage; the plate by the right wall shoots.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "game/rules/characters/bag.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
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

// Plays the sample cellar through worldFrame at 0.03 s a frame and checks that its two traps hurt
// the player's body. The start variable is set before newGameWorld, since it decides whether the
// body begins short of the spikes or on the plate.
struct CellarWalk : StartedWorldTest {};

TEST_F(CellarWalk, TheSpikesStrikeTheBodyWalkingOverThem) {
  setenv("MORVAK_TEST_START", "7 8 0 520 480", 1);
  newGameWorld(&gameCore, 0);
  prota* p = players.seats[0].protaPtr;
  bicho* body = p->creature;
  ASSERT_NE(body, nullptr);
  ASSERT_EQ(p->currentRoom->y, 8);
  bicho* spikes = findRoomBichoByName(&p->currentRoom->bichos, "pinchos");
  ASSERT_NE(spikes, nullptr);
  // Ten frames let the body settle before its life is read as the baseline.
  for (int f = 0; f < 10; f++) worldFrame(0.03f);
  const float life = body->hp;
  body->pad[PAD_RIGHT] = 1;
  bool triggered = false, struck = false;
  float lowest = life;
  for (int f = 0; f < 120 && body->x < 700; f++) {
    worldFrame(0.03f);
    // The trigger timer and the striking phase pass within the walk, so both are latched as they
    // are seen, and the lowest life is kept in case some is regained. The cap of 120 frames is 3.6
    // s of walking.
    triggered = triggered || spikes->attackPhaseTimer > 0;
    struck = struck || spikes->attackPhase == 2;
    lowest = std::min(lowest, body->hp);
  }
  body->pad[PAD_RIGHT] = 0;
  EXPECT_TRUE(triggered) << "body at " << body->x << ", " << body->y;
  EXPECT_TRUE(struck);
  EXPECT_LE(lowest, life - 5) << "life " << life << " lowest " << lowest;
}

TEST_F(CellarWalk, ThePlateByTheRightWallShootsAnArrowOutOfIt) {
  // The body stands on the plate (888, 480).
  setenv("MORVAK_TEST_START", "7 8 0 880 480", 1);
  newGameWorld(&gameCore, 0);
  prota* p = players.seats[0].protaPtr;
  bicho* body = p->creature;
  ASSERT_NE(body, nullptr);
  room* cellar = p->currentRoom;
  const float life = body->hp;
  float arrowX = 0, arrowY = 0, arrowVx = 0;
  int32_t arrowSide = -1;
  for (int f = 0; f < 60 && arrowSide < 0; f++) {
    worldFrame(0.03f);
    for (int i = 0; i < cellar->items.count; i++) {
      const item& it = cellar->items.items[i];
      if (!it.type || std::strcmp(it.type->name, "flecha") != 0) continue;
      // The arrow's values are copied in the frame that first shows it, because later frames move
      // it and may remove it. arrowSide doubles as the found mark: -1 means none yet, and setting
      // it ends the outer loop.
      arrowX = it.x;
      arrowY = it.y;
      arrowVx = it.vx;
      arrowSide = it.side;
    }
  }
  ASSERT_GE(arrowSide, 0) << "no arrow; the body at " << body->x;
  EXPECT_LT(arrowVx, 0) << "out of the right wall, toward the room";
  EXPECT_GT(arrowX, 900);
  EXPECT_NEAR(arrowY, 450, 2);
  EXPECT_EQ(arrowSide, 3);
  for (int f = 0; f < 20; f++) worldFrame(0.03f);
  EXPECT_LT(body->hp, life) << "the arrow strikes the body on the plate";
}

}  // namespace
