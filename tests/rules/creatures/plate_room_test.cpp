// The plate room of the sample world headless: the body standing on the pressure plate for a
// few frames queues the room's notice, dialog line 100, once; the dialog box's closing command
// acknowledges it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/bicho.h"
#include "game/session/loop/game.h"
#include "game/session/shell/world_build.h"
#include "game/rules/characters/mp_records.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/world_map.h"
#include "tests/common/sample_content.h"

namespace {

struct PlateRoom : StartedWorldTest {};

TEST_F(PlateRoom, StandingOnThePlateQueuesTheRoomsNoticeOnce) {
  setenv("MORVAK_TEST_START", "4 7 0 504 480", 1);
  newGameWorld(&gameCore, 0);
  const player& seat = players.seats[0];
  ASSERT_NE(seat.protaPtr, nullptr);
  ASSERT_NE(seat.protaPtr->currentRoom, nullptr);
  EXPECT_EQ(seat.protaPtr->currentRoom->x, 4);
  const roomRecord& rec = theWorldMap.rooms[roomIndex(4, 7, 0)];
  EXPECT_EQ(rec.settings5[0], 100);
  EXPECT_EQ(piezaCodeOf(theWorldMap.piezas[roomIndex(4, 7, 0)][10 * ROOM_ROWS + 5]), 158);
  // The vault's west wall is open above its floor.
  EXPECT_EQ(theWorldMap.piezas[roomIndex(5, 7, 0)][0 * ROOM_ROWS + 3], 0u);
  playerMessageQueue& queue = players.seats[0].queue;
  queue.notice = 0;
  for (int f = 0; f < 40 && !queue.notice; f++) worldFrame(0.02f);
  EXPECT_EQ(queue.notice, 1);
  EXPECT_EQ(rec.dialogTrigger, 1);
  // Standing on, the plate stays quiet.
  queue.notice = 0;
  for (int f = 0; f < 40; f++) worldFrame(0.02f);
  EXPECT_EQ(queue.notice, 0);
}

}  // namespace
