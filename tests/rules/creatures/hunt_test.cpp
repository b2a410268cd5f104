// The guard of the sample world's hunting room, stepped headless with the whole world pass: it
// sees the body on the platform, goes under it to the ladder, climbs, comes back along the
// platform and strikes; a guard that cannot climb never gets there and ends lost.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/core/clock.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/behaviour.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/movement.h"
#include "game/rules/creatures/room_moves.h"
#include "game/session/loop/game.h"
#include "game/session/shell/world_build.h"
#include "game/rules/world/room_cache.h"
#include "tests/common/sample_content.h"

namespace {

// Plays a chase in room (10, 7, 0) by advancing the world one fixed step at a time and recording
// what the guard does. SetUp starts a game, plays the opening, moves the player's creature to
// (600, 320) and picks out the guard, so both pointers are valid before a test calls frame(). Each
// test folds what it sees after a frame into flags that stay set, and judges them after the loop,
// because the stages happen on different frames.
constexpr float FRAME = 0.04f;
constexpr int FRAMES = 500;  // 20 s

struct Hunt : SampleWorldTest {
  bicho* body = nullptr;
  bicho* guard = nullptr;
  room* hunt = nullptr;

  void SetUp() override {
    SampleWorldTest::SetUp();
    newGameWorld(&gameCore, 0);
    ASSERT_TRUE(playOpening());
    hunt = getRoom(&rooms, 10, 7, 0);
    ASSERT_NE(hunt, nullptr);
    prota* p = players.seats[0].protaPtr;
    body = p->creature;
    moveBichoToRoom(body, 10, 7, 0);
    p->currentRoom = hunt;
    body->x = 600;
    body->y = 320;
    for (int i = 0; i < hunt->bichos.count; i++)
      if (!std::strcmp(hunt->bichos.bichos[i]->typeCopy.name, "guardia")) guard = hunt->bichos.bichos[i];
    ASSERT_NE(guard, nullptr);
  }
  void TearDown() override {
    inWorldPass = inViewPass = 0;
    gameDt = engineClock.dt = 0;
    SampleWorldTest::TearDown();
  }
  // The clocks are advanced before updateWorld so that the pass sees the new time, and inWorldPass
  // is raised only around that call.
  void frame() {
    gameDt = engineClock.dt = FRAME;
    gameTime += gameDt;
    engineClock.total += FRAME;
    inWorldPass = 1;
    inViewPass = 0;
    updateWorld();
    inWorldPass = 0;
  }
};

TEST_F(Hunt, TheGuardClimbsToThePlatformAndStrikesBesideTheBody) {
  EXPECT_FLOAT_EQ(guard->x, 216);
  EXPECT_FLOAT_EQ(guard->y, 480);
  EXPECT_EQ(guard->facing, 1);
  bool alerted = false, passedUnder = false, climbed = false, onPlatform = false, struck = false;
  float climbX = 0;
  int f = 0;
  for (; f < FRAMES && !struck; f++) {
    frame();
    alerted |= guard->gestureCode == GESTURE_ALERTED;
    // Column 18 starts at 18 * 48 = 864, so this needs the guard still at floor height once it has
    // reached the ladder's column.
    passedUnder |= guard->x > 864 && guard->y == 480;
    if (guard->state == BICHO_ON_LADDER && !climbed) {
      climbed = true;
      climbX = guard->x;
    }
    onPlatform |= guard->y == 320 && guard->state != BICHO_ON_LADDER;
    // onPlatform is updated just above, so an attack pressed on the ladder or from the floor does
    // not count, however close in x.
    struck = onPlatform && guard->pad[PAD_ATTACK] && std::fabs(guard->x - body->x) < 60;
  }
  EXPECT_TRUE(alerted);
  EXPECT_TRUE(passedUnder) << "it goes along the floor under the platform";
  EXPECT_TRUE(climbed);
  EXPECT_EQ(int(climbX / 48), 18) << "the ladder at column 18";
  EXPECT_TRUE(onPlatform);
  EXPECT_TRUE(struck) << "the guard ended at (" << guard->x << ", " << guard->y << ") state " << guard->state
                      << " ai " << guard->aiState;
  EXPECT_FLOAT_EQ(body->x, 600);
}

TEST_F(Hunt, AGuardThatCannotClimbNeverReachesThePlatformAndEndsLost) {
  guard->typeCopy.intParam196 = 0;
  bool everOnPlatform = false, lost = false;
  for (int f = 0; f < FRAMES; f++) {
    frame();
    guard->typeCopy.intParam196 = 0;  // the body step takes its climbing from the type copy
    // 400 lies halfway between the floor at 480 and the platform at 320, so a partial climb past
    // the middle would also count.
    everOnPlatform |= guard->y < 400;
    lost |= guard->aiState == 2;
  }
  EXPECT_FALSE(everOnPlatform);
  EXPECT_TRUE(lost);
}

}  // namespace
