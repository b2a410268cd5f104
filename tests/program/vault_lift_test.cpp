// The vault's lift through the real frames, headless: the body walks onto it at the bottom of its
// shaft, rides it up with the world's body and the view's replica at one height, and steps off
// onto the shelf.
#include <cstring>
#include <vector>

#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/room_moves.h"
#include "game/view/presentation/bicho_client.h"
#include "game/session/shell/local_controls.h"
#include "game/rules/world/lifts.h"
#include "game/rules/world/room_cache.h"
#include "game/view/room/water.h"
#include "tests/common/test_support.h"
#include "tests/program/in_game.h"

namespace {

constexpr int VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39;
constexpr float FRAME = 0.04f;

struct VaultLift : InGameTest {
  void frame(const std::vector<t_windowMsg>& msgs = {}) { tick(FRAME, msgs); }
  void down(int vk) { frame({{MSG_KEYDOWN, vk, 0}}); }
  void up(int vk) { frame({{MSG_KEYUP, vk, 0}}); }
  static bicho* body() { return players.seats[0].protaPtr->creature; }
  static bichoClient* replica() { return localReplica; }
  // The body put at (x, y) of the vault, and the view following it there.
  void enterVault(float x, float y) {
    prota* p = players.seats[0].protaPtr;
    moveBichoToRoom(body(), 5, 7, 0);
    p->currentRoom = getRoom(&rooms, 5, 7, 0);
    body()->x = x;
    body()->y = y;
    frame();
    frame();
  }
};

TEST_F(VaultLift, TheBodyWalksOntoTheLiftRidesItUpAndStepsOffOntoTheShelf) {
  ASSERT_EQ(rooms.lifts.count, 1);
  const lift& l = rooms.lifts.lifts[0];
  EXPECT_FLOAT_EQ(l.top, 3520);
  EXPECT_FLOAT_EQ(l.bottom, 3760);
  EXPECT_FLOAT_EQ(l.x, 144);
  enterVault(264, 400);
  ASSERT_NE(replica(), nullptr);
  ASSERT_EQ(theRoomDisplay.x, 5);
  ASSERT_FLOAT_EQ(replica()->x, 264);
  ASSERT_FLOAT_EQ(replica()->y, 400) << "on the step at the lift's foot";

  for (int i = 0; i < 400 && l.state != 2; i++) frame();
  ASSERT_EQ(l.state, 2) << "the lift waits at the bottom";
  ASSERT_EQ(theRoomDisplay.platforms.count, 1);
  EXPECT_FLOAT_EQ(theRoomDisplay.platforms.platforms[0].y, 400);
  down(VK_LEFT);
  for (int i = 0; i < 60 && replica()->x > 190; i++) frame();
  up(VK_LEFT);
  frame();
  ASSERT_EQ(l.state, 2) << "still waiting";
  ASSERT_EQ(replica()->platform, 1) << "the replica stands on the platform at " << replica()->x;
  EXPECT_FLOAT_EQ(replica()->y, 400);

  // Up the shaft: the world's body, one pass behind the view, stands where the replica stood.
  // Only the first pass that moves differs: the pass that switched to rising still sent the
  // lift at rest.
  float lastReplicaY = replica()->y;
  int rising = 0;
  for (int i = 0; i < 400 && !(l.state == 0 && replica()->y == 160); i++) {
    frame();
    if (l.state == 3) {
      rising++;
      EXPECT_EQ(replica()->platform, 1);
      EXPECT_FLOAT_EQ(replica()->y, theRoomDisplay.platforms.platforms[0].y);
      if (rising > 2) EXPECT_FLOAT_EQ(body()->y, lastReplicaY) << "pass " << i;
      EXPECT_FLOAT_EQ(body()->y, l.absY - 3360) << "the body rides the lift";
    }
    lastReplicaY = replica()->y;
  }
  EXPECT_GT(rising, 40);
  ASSERT_EQ(l.state, 0);
  EXPECT_FLOAT_EQ(replica()->y, 160);
  frame();
  EXPECT_FLOAT_EQ(body()->y, 160);

  down(VK_RIGHT);
  for (int i = 0; i < 30 && replica()->x < 270; i++) frame();
  up(VK_RIGHT);
  frame();
  frame();
  EXPECT_GE(replica()->x, 270) << "on the shelf, beside the chest";
  EXPECT_EQ(replica()->platform, 0) << "off the platform";
  EXPECT_FLOAT_EQ(replica()->y, 160) << "on the shelf";
  EXPECT_FLOAT_EQ(body()->y, 160);
  EXPECT_EQ(body()->state, BICHO_IDLE);
}

TEST_F(VaultLift, TheLadderBesideTheLiftLeadsUpOntoTheStep) {
  enterVault(264, 480);
  ASSERT_FLOAT_EQ(replica()->y, 480);
  down(VK_UP);
  for (int i = 0; i < 100 && replica()->y > 400; i++) frame();
  up(VK_UP);
  for (int i = 0; i < 10; i++) frame();
  EXPECT_FLOAT_EQ(replica()->y, 400) << "state " << replica()->state;
  EXPECT_FLOAT_EQ(body()->y, 400);
}

TEST_F(VaultLift, WalkingThroughThePoolRipplesItsSurface) {
  enterVault(700, 480);
  ASSERT_EQ(theRoomDisplay.water.count, 1);
  const waterSurface& pool = theRoomDisplay.water.surfaces[0];
  EXPECT_EQ(pool.n, 34);
  EXPECT_EQ(pool.image, 2);
  down(VK_LEFT);
  int most = 0;
  for (int i = 0; i < 60 && replica()->x > 480; i++) {
    frame();
    most = pool.splashCount > most ? pool.splashCount : most;
  }
  up(VK_LEFT);
  EXPECT_GT(most, 0);
}

}  // namespace
