// Knock-backs at a room's edge, through the whole frame of a single-player game: the world's
// pass, then the view's, which moves the player's own body and sends it back to the world. A
// blow throws the body against the edge; only the player's own movement takes it out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "engine/core/clock.h"
#include "engine/platform/input.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/session/loop/game.h"
#include "game/session/shell/config.h"
#include "game/session/shell/controls.h"
#include "game/session/shell/game_view.h"
#include "game/session/shell/world_build.h"
#include "game/rules/world/room_cache.h"
#include "tests/common/sample_content.h"

namespace {

constexpr int VK_LEFT = 37;

struct KnockBack : StartedWorldTest {
  void SetUp() override {
    StartedWorldTest::SetUp();
    setConfigDefaults(&config);
    configPadMap.setDefaults();
    resetInput(&gameControls);
    std::memset(&inputState, 0, sizeof inputState);
  }
  void TearDown() override {
    std::memset(&inputState, 0, sizeof inputState);
    resetInput(&gameControls);
    StartedWorldTest::TearDown();
  }
  // The world's pass, then the view's reading, controls and input message, as a frame runs them.
  static void frame() {
    worldFrame(0.04f);
    inViewPass = 1;
    processFrameMessages(&theGameView);
    updateViewControls(&theGameView);
    sendInputMessage(&theGameView);
    inViewPass = 0;
  }
  static prota* hero() { return players.seats[0].protaPtr; }
};

TEST_F(KnockBack, TheGuardsStrikeAtTheHuntingRoomsWestEdgeLeavesTheBodyInTheRoom) {
  setenv("MORVAK_TEST_START", "10 7 0 40 480", 1);
  newGameWorld(&gameCore, 0);
  prota* p = hero();
  bicho* body = p->creature;
  ASSERT_TRUE(p->currentRoom && p->currentRoom->x == 10);
  body->facing = 1;
  const float life = body->hp;
  int struckAt = -1;
  for (int f = 0; f < 500 && (struckAt < 0 || f < struckAt + 75); f++) {
    frame();
    ASSERT_EQ(p->currentRoom->x, 10) << "frame " << f << ", x " << body->x;
    if (struckAt < 0 && body->hp < life) struckAt = f;
  }
  ASSERT_GE(struckAt, 0) << "the guard never struck";
  EXPECT_LT(body->x, 40.0f) << "the blow threw the body back";

  // Left held walks the body out as ever.
  inputState.held[KEY_VK + VK_LEFT] = inputState.pressed[KEY_VK + VK_LEFT] = 1;
  for (int f = 0; f < 50 && p->currentRoom->x == 10; f++) frame();
  EXPECT_EQ(p->currentRoom->x, 9);
}

}  // namespace
