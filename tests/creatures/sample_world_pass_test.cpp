// The sample world stepped headless with the cellar loaded: the character's body stands where
// it was put, the dormant rat sleeps, and every other cellar creature steps once a frame.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/clock.h"
#include "game/characters/players.h"
#include "game/characters/prota.h"
#include "game/creatures/bicho.h"
#include "game/creatures/step_calls.h"
#include "game/shell/game.h"
#include "game/shell/world_build.h"
#include "game/world/room_cache.h"
#include "tests/common/sample_content.h"

namespace {

// With the 0.03 s step set below, 200 frames move gameTime on by about 6 seconds. The same number
// is the step count expected of each creature that is awake, so the loop and the check stay in
// step.
constexpr int FRAMES = 200;

struct SampleWorldPass : SampleWorldTest {
  // The frame loop writes to globals that outlive the test. They go back to zero before the base
  // class takes the world down, so neither that nor a later test runs with a pass or a time step
  // left on.
  void TearDown() override {
    inWorldPass = inViewPass = 0;
    gameDt = engineClock.dt = 0;
    SampleWorldTest::TearDown();
  }
};

TEST_F(SampleWorldPass, TheCellarsCreaturesStepWhileTheBodyStandsOnItsMarker) {
  newGameWorld(&gameCore, 0);
  room* cellar = getRoom(&rooms, 7, 8, 0);
  ASSERT_NE(cellar, nullptr);
  bicho* body = players.seats[0].protaPtr->creature;
  ASSERT_NE(body, nullptr);
  // Taken before the first updateWorld, so any drift over the whole run shows up in the comparison
  // at the end.
  const float startX = body->x, startY = body->y;

  int rats = 0, bats = 0, spikes = 0, dormant = 0;
  for (int i = 0; i < cellar->bichos.count; i++) {
    const bicho* b = cellar->bichos.bichos[i];
    const char* name = b->typeCopy.name;
    if (!std::strcmp(name, "rata gris")) rats++;
    if (!std::strcmp(name, "murcielago")) bats++;
    if (!std::strcmp(name, "pinchos")) spikes++;
    if (b->state == BICHO_ASLEEP) dormant++;
  }
  EXPECT_EQ(rats, 2);
  EXPECT_EQ(bats, 1);
  EXPECT_EQ(spikes, 1);
  ASSERT_EQ(dormant, 1);

  // Cleared after the world is built: a call logged during building would push a creature's count
  // above FRAMES.
  clearStepCalls();
  for (int frame = 0; frame < FRAMES; frame++) {
    gameDt = engineClock.dt = 0.03f;
    gameTime += gameDt;
    inWorldPass = 1;
    inViewPass = 0;
    updateWorld();
    inWorldPass = 0;
  }
  // A dropped call would make the counts below too low, so this is checked before they are read.
  ASSERT_EQ(stepCalls.dropped, 0);

  EXPECT_FLOAT_EQ(body->x, startX);
  EXPECT_FLOAT_EQ(body->y, startY);
  EXPECT_EQ(body->state, BICHO_IDLE);
  // The humanoid step ran: the standing frame is on the body's sprite.
  EXPECT_EQ(body->weaponBoxFrame, 7);
  EXPECT_EQ(body->sprite.image, bichoImageSets.sets[body->typeCopy.imageSet].getImage(0));
  for (int i = 0; i < cellar->bichos.count; i++) {
    const bicho* b = cellar->bichos.bichos[i];
    // The character's body is in the same room list. It is skipped here because its own checks
    // stand above.
    if (b->protaId) continue;
    // Bit 16 of the placement's param marks the creature that has to sleep through every frame. A
    // creature with no placement falls to the other branch and must step.
    if (b->originPlacement && (b->originPlacement->param & 16)) {
      EXPECT_EQ(b->state, BICHO_ASLEEP) << b->typeCopy.name;
      EXPECT_EQ(countStepCalls(CALL_BODY_CLASS, b->uniqueId), 0) << b->typeCopy.name;
    } else {
      EXPECT_EQ(countStepCalls(CALL_BODY_CLASS, b->uniqueId), FRAMES) << b->typeCopy.name;
    }
  }
}

}  // namespace
