// The sample cellar headless: the body walking right from the ladder's foot crosses the spikes,
// which rise behind it and strike for their damage.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "game/characters/players.h"
#include "game/characters/prota.h"
#include "game/creatures/bicho.h"
#include "game/creatures/movement.h"
#include "game/creatures/room_bichos.h"
#include "game/shell/game.h"
#include "game/shell/world_build.h"
#include "game/world/room_cache.h"
#include "tests/common/sample_content.h"

namespace {

// The body starts at x 520 in room (7, 8, 0) and walks right with the pad held down. Each frame
// notes whether the spikes' attack timer ran, whether their attack reached phase 2 and how low the
// body's life fell; these are judged after the walk, since they need not fall on the same frame.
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
  for (int f = 0; f < 10; f++) worldFrame(0.03f);
  const float life = body->hp;
  body->pad[PAD_RIGHT] = 1;
  bool triggered = false, struck = false;
  float lowest = life;
  // At most 120 steps of 0.03, or 3.6 seconds of game time, and less once the body reaches x 700.
  for (int f = 0; f < 120 && body->x < 700; f++) {
    worldFrame(0.03f);
    triggered = triggered || spikes->attackPhaseTimer > 0;
    struck = struck || spikes->attackPhase == 2;
    // The lowest life is kept so that life regained later cannot hide the strike.
    lowest = std::min(lowest, body->hp);
  }
  body->pad[PAD_RIGHT] = 0;
  EXPECT_TRUE(triggered) << "body at " << body->x << ", " << body->y;
  EXPECT_TRUE(struck);
  EXPECT_LE(lowest, life - 5) << "life " << life << " lowest " << lowest;
}

}  // namespace
