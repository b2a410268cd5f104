// The room update of a loaded room reaches the room display: changed piezas and the rule of
// when they are sent again.
#include <cstring>
#include <memory>

#include "game/rules/creatures/bicho_sync.h"
#include "game/rules/stream/sync_buffer.h"
#include "game/rules/world/room_cache.h"
#include "game/view/room/room_display.h"
#include "game/rules/world/room_sync.h"
#include "tests/common/test_support.h"

TEST(RoomUpdate, DoorOpensThenClosesOnTheViewOfALoadedRoom) {
  constexpr int X = 4, Y = 2, Z = 0;
  clearWorldMap(theWorldMap);
  pieza* grid = theWorldMap.piezas[roomIndex(X, Y, Z)];
  for (int c = 0; c < ROOM_COLS; c++) grid[c * ROOM_ROWS + 5] = PIEZA_WALL;
  grid[6 * ROOM_ROWS + 3] = PIEZA_WALL;
  initRooms(&rooms);
  room* r = getRoom(&rooms, X, Y, Z);
  ASSERT_NE(r, nullptr);
  std::memset(&theRoomDisplay, 0, sizeof theRoomDisplay);
  initRoomDisplay(theRoomDisplay, X, Y, Z);
  forceFullSync = 0;
  auto stream = std::make_unique<syncBuffer>();

  auto send = [&]() {
    resetSyncBuffer(stream.get());
    int wrote = writeRoomUpdate(r);
    refreshSentPiezas();
    if (!wrote) return stream->cursor == 0 ? 0 : -1;
    stream->data[stream->cursor] = 0;
    resetSyncBuffer(stream.get());
    EXPECT_EQ(syncGetByte(stream.get()), ROOM_UPDATE_ID);
    EXPECT_EQ(downloadRoomDisplay(theRoomDisplay), 1);
    return 1;
  };
  EXPECT_EQ(send(), 0);  // nothing to say: no trace in the stream
  r->terrain.piezas[6 * ROOM_ROWS + 3] = PIEZA_OPEN;
  r->terrainChanged = 1;
  EXPECT_EQ(send(), 1);
  EXPECT_EQ(theRoomDisplay.terrain.piezas[6 * ROOM_ROWS + 3], PIEZA_OPEN);
  EXPECT_EQ(r->terrainChanged, 0u);
  EXPECT_EQ(send(), 0);
  r->terrain.piezas[6 * ROOM_ROWS + 3] = r->refTerrain.piezas[6 * ROOM_ROWS + 3];
  r->terrainChanged = 1;
  EXPECT_EQ(send(), 1);
  EXPECT_EQ(theRoomDisplay.terrain.piezas[6 * ROOM_ROWS + 3], PIEZA_WALL);
  forceFullSync = 1;
  EXPECT_EQ(send(), 1);  // a full send repeats the grid of a room that differed once
  forceFullSync = 0;
  freeRooms(&rooms);
  currentTerrain = nullptr;
  freeMapContents(theWorldMap);
}
