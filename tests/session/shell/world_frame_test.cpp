// The in-game frame on the sample world: the view pass reads the stream the world pass wrote for
// seat 0 (its room, the character's body where the world holds it), and rebuilding the world and
// moving the character between rooms leaves no block of an earlier world behind.
#include <gtest/gtest.h>

#include "engine/core/alloc.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/view/presentation/bicho_client.h"
#include "game/session/loop/game.h"
#include "game/session/shell/game_view.h"
#include "game/session/shell/world_build.h"
#include "game/rules/world/room_cache.h"
#include "game/view/room/room_display.h"
#include "game/rules/world/sample_world.h"
#include "tests/common/sample_content.h"
#include "tests/common/test_support.h"

namespace {

struct WorldFrame : SampleWorldTest {
  // One world pass and the reading half of the view pass (no window: nothing is drawn).
  static int frame() {
    updateWorld();
    return processFrameMessages(&theGameView);
  }
  static bicho* body() { return players.seats[0].protaPtr->creature; }

  // Moves the character's body into room (x, y, z) at the same place, as a walk over the
  // room's edge ends.
  static void moveToRoom(int x, int y, int z) {
    prota* p = players.seats[0].protaPtr;
    room* from = p->currentRoom;
    room* to = getRoom(&rooms, x, y, z);
    ASSERT_NE(to, nullptr);
    bicho* b = p->creature;
    ASSERT_TRUE(addBichoToRoom(&to->bichos, b, roomSlotIndex(to), 0));
    removeRoomBicho(&from->bichos, b->uniqueId);
    p->currentRoom = to;
  }
};

TEST_F(WorldFrame, TheViewShowsTheStartRoomWithTheBodyWhereTheWorldHoldsIt) {
  newGameWorld(&gameCore, 0);
  ASSERT_TRUE(playOpening());
  int x, y, z, col, row;
  ASSERT_TRUE(findLocation(SAMPLE_START_MARKER, &x, &y, &z, &col, &row, 0));
  for (int i = 0; i < 3; i++) {
    ASSERT_EQ(frame(), 1) << i;
    EXPECT_EQ(theRoomDisplay.x, x);
    EXPECT_EQ(theRoomDisplay.y, y);
    EXPECT_EQ(theRoomDisplay.z, z);
    EXPECT_EQ(theRoomDisplay.valid, 1u);
    ASSERT_NE(localReplica, nullptr) << i;
    EXPECT_EQ(localReplica->id, body()->uniqueId);
    EXPECT_FLOAT_EQ(localReplica->x, body()->x);
    EXPECT_FLOAT_EQ(localReplica->y, body()->y);
  }
  // The start marker's pieza: the body stands in its column, on its floor.
  EXPECT_EQ(int(body()->x) / 48, col);
  EXPECT_EQ((int(body()->y) - 16) / 80, row);
}

TEST_F(WorldFrame, TwoBuildsAndTwoRoomChangesThenAFrameLeaveTheBlocksOfOneWorld) {
  newGameWorld(&gameCore, 0);
  ASSERT_EQ(frame(), 1);
  ASSERT_EQ(frame(), 1);
  int blocks = allocStats().count;
  int sx = theRoomDisplay.x, sy = theRoomDisplay.y, sz = theRoomDisplay.z;

  moveToRoom(sx + 1, sy, sz);
  ASSERT_EQ(frame(), 1);
  EXPECT_EQ(theRoomDisplay.x, sx + 1);
  ASSERT_NE(localReplica, nullptr);
  EXPECT_EQ(localReplica->id, body()->uniqueId);
  moveToRoom(sx, sy, sz);
  ASSERT_EQ(frame(), 1);
  EXPECT_EQ(theRoomDisplay.x, sx);

  newGameWorld(&gameCore, 0);
  ASSERT_EQ(frame(), 1);
  ASSERT_EQ(frame(), 1);
  ASSERT_NE(localReplica, nullptr);
  EXPECT_EQ(localReplica->id, body()->uniqueId);
  EXPECT_EQ(allocStats().count, blocks);
}

}  // namespace
