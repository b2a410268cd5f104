// The room display rebuilt from the room update: changed piezas end as the world's grid, a
// bad stream stops a local view and is dropped from a peer, a client waits for a full room.
#include <cstring>
#include <memory>

#include "game/session/multiplayer/mp_client.h"
#include "game/session/loop/game.h"
#include "game/rules/stream/sync_buffer.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/view/room/room_display.h"
#include "game/rules/world/room_sync.h"
#include "game/rules/world/world_map.h"
#include "tests/common/test_support.h"

namespace {
constexpr int RX = 2, RY = 3, RZ = 1;
constexpr pieza DOOR_CLOSED = PIEZA_WALL | 0x800, DOOR_OPEN = PIEZA_OPEN | 0x800;

// Plays both ends of a room update. The tests change working, update() writes it against reference
// and sent as the world would, and download() reads the same buffer back into theRoomDisplay. The
// two ends share only the stream and theWorldMap, so the map must stay as SetUp left it for the
// view to match.
struct RoomFixture : ::testing::Test {
  std::unique_ptr<syncBuffer> stream = std::make_unique<syncBuffer>();
  pieza working[ROOM_PIEZAS], reference[ROOM_PIEZAS];
  roomPiezaSync sent;

  void SetUp() override {
    clearWorldMap(theWorldMap);
    pieza* grid = theWorldMap.piezas[roomIndex(RX, RY, RZ)];
    // Piezas are stored column by column, so a cell is col * ROOM_ROWS + row. Row 5 becomes wall
    // under the doors of row 4, which is why an opened door is later expected to show as a floor.
    for (int c = 0; c < ROOM_COLS; c++) grid[c * ROOM_ROWS + 5] = PIEZA_WALL;
    grid[4 * ROOM_ROWS + 4] = DOOR_CLOSED;
    grid[9 * ROOM_ROWS + 4] = DOOR_CLOSED;
    // The world compares its working terrain with the room as built from the map.
    auto built = std::make_unique<roomTerrain>();
    copyRoomFromMap(theWorldMap, RX, RY, RZ, *built);
    // Both copies start equal, so the first update() finds no difference and writes no chunk.
    // Tests change working and leave reference as the map's state.
    std::memcpy(working, built->piezas, sizeof working);
    std::memcpy(reference, built->piezas, sizeof reference);
    clearPiezaSync(sent);
    std::memset(&theRoomDisplay, 0, sizeof theRoomDisplay);
    initRoomDisplay(theRoomDisplay, RX, RY, RZ);
    // Cleared after the init, so that a 1 seen later comes from the download under test.
    theRoomDisplay.staticDirty = 0;
    gameMode = 0;
    clientSentIds = 0;
  }
  void TearDown() override {
    gameMode = 0;
    // A download leaves this pointing at the display's terrain, so it is cleared before the next
    // test.
    currentTerrain = nullptr;
    freeMapContents(theWorldMap);
  }

  void head(int x = RX, int y = RY, int z = RZ, int full = 0) {
    syncPutByte(stream.get(), uint8_t(x));
    syncPutByte(stream.get(), uint8_t(y));
    syncPutByte(stream.get(), uint8_t(z));
    syncPutByte(stream.get(), uint8_t(full));
  }
  // One room update: head, the changed-pieza chunk by the writer's rule, end mark.
  int update(bool full = false) {
    // Starts the stream afresh, so the cursor afterwards is the length of this update alone.
    resetSyncBuffer(stream.get());
    head();
    int wrote = writeChangedPiezaGrid(working, reference, sent, full);
    syncPutByte(stream.get(), ROOM_UPDATE_END);
    // Must follow the write: the writer compares working with what was sent last, and refreshing
    // first would hide the change.
    refreshPiezaSync(sent, working);
    return wrote;
  }
  // Reads back what was written, as the local view or as a peer.
  int download(bool peer = false) {
    // The cursor marks the end of the written bytes, so the length is taken before the buffer is
    // rewound for reading.
    int length = stream->cursor;
    stream->data[length] = 0;
    if (peer)
      syncReceiveInPlace(stream.get(), length + 1);
    else
      resetSyncBuffer(stream.get());
    return downloadRoomDisplay(theRoomDisplay);
  }
  // Reads the record count, the sixth byte of the update, without using the stream up. Call it
  // only when update() returned 1; with no chunk the fifth byte is already the end mark and the
  // count would be meaningless.
  int recordsInChunk() {
    // Head (4 bytes of 3) and the chunk id come first.
    int written = stream->cursor;
    resetSyncBuffer(stream.get());
    for (int i = 0; i < 5; i++) syncGetByte(stream.get());
    int n = syncGetByte(stream.get());
    // Puts the cursor back at the end of the written bytes, because download() takes its length
    // from it.
    stream->cursor = written;
    return n;
  }
  pieza shown(int col, int row) { return theRoomDisplay.terrain.piezas[col * ROOM_ROWS + row]; }
};
}  // namespace

TEST_F(RoomFixture, SameRoomWithNoChunksLeavesTheDisplayAlone) {
  roomTerrain before = theRoomDisplay.terrain;
  resetSyncBuffer(stream.get());
  head();
  syncPutByte(stream.get(), ROOM_UPDATE_END);
  EXPECT_EQ(download(), 1);
  EXPECT_EQ(std::memcmp(&before, &theRoomDisplay.terrain, sizeof before), 0);
  EXPECT_EQ(theRoomDisplay.staticDirty, 0u);
}

TEST_F(RoomFixture, DoorsOpeningAndClosingReachTheView) {
  EXPECT_EQ(update(), 0);  // nothing differs from the map yet

  working[4 * ROOM_ROWS + 4] = DOOR_OPEN;
  ASSERT_EQ(update(), 1);
  EXPECT_EQ(recordsInChunk(), 1);
  update();
  // Each byte advances the cursor by 3, so four head bytes and the end mark give 5 * 3 = 15.
  EXPECT_EQ(stream->cursor, 15);  // unchanged since the last send: head and end mark only
  working[9 * ROOM_ROWS + 4] = DOOR_OPEN;
  ASSERT_EQ(update(), 1);
  // The chunk lists each cell that differs from the map, not just the newest change. The first
  // door's update was never downloaded, yet both doors reach the view from this one.
  EXPECT_EQ(recordsInChunk(), 2);
  EXPECT_EQ(download(), 1);
  EXPECT_EQ(shown(4, 4), DOOR_OPEN | PIEZA_FLOOR);  // open over the wall: a floor
  EXPECT_EQ(shown(9, 4), DOOR_OPEN | PIEZA_FLOOR);
  EXPECT_EQ(theRoomDisplay.staticDirty, 1u);

  // Both close again: the chunk still goes out, empty, and the view is the map again.
  working[4 * ROOM_ROWS + 4] = DOOR_CLOSED;
  working[9 * ROOM_ROWS + 4] = DOOR_CLOSED;
  // Working equals the map again but differs from the last send, so a chunk with no records must
  // go out; without it the view would keep the doors open.
  ASSERT_EQ(update(), 1);
  EXPECT_EQ(recordsInChunk(), 0);
  EXPECT_EQ(download(), 1);
  EXPECT_EQ(shown(4, 4), DOOR_CLOSED);
  EXPECT_EQ(shown(9, 4), DOOR_CLOSED);
  EXPECT_EQ(update(), 0);
  // A full send repeats the grid for a room that has differed once.
  EXPECT_EQ(update(true), 1);
}

TEST_F(RoomFixture, ViewCollisionUsesTheDownloadedGrid) {
  working[4 * ROOM_ROWS + 4] = DOOR_OPEN;
  update();
  download();
  EXPECT_EQ(currentTerrain, &theRoomDisplay.terrain);
  // Builds the expected terrain straight from working, so the stream's result is checked for both
  // the piezas and the solid data derived from them.
  auto expected = std::make_unique<roomTerrain>();
  std::memcpy(expected->piezas, working, sizeof working);
  buildRoomTerrain(*expected, RX, RY, RZ);
  EXPECT_EQ(std::memcmp(expected->piezas, theRoomDisplay.terrain.piezas, sizeof working), 0);
  EXPECT_EQ(std::memcmp(expected->solid, theRoomDisplay.terrain.solid, sizeof expected->solid), 0);
}

// Each stream is read twice, first as a local view, which must raise the named error, then as a
// peer, where the download returns 0, marks the stream failed and leaves the terrain as it was.
TEST_F(RoomFixture, BadStreamsStopALocalViewAndAreDroppedFromAPeer) {
  struct Case {
    const char* text;
    void (*build)(RoomFixture&);
  } cases[] = {
      {"bad end of room download", [](RoomFixture& f) { f.head(); }},
      {"unknown chunk in roomDisplay::download",
       [](RoomFixture& f) {
         f.head();
         syncPutByte(f.stream.get(), 77);
       }},
      {"bad room in room download", [](RoomFixture& f) { f.head(16, RY, RZ); }},
      {"bad room in room download", [](RoomFixture& f) { f.head(RX, RY, 10, 1); }},
      {"bad changed pieza count",
       [](RoomFixture& f) {
         f.head();
         syncPutByte(f.stream.get(), CHUNK_PIEZAS);
         syncPutByte(f.stream.get(), 127);
       }},
      {"bad changed pieza cell",
       [](RoomFixture& f) {
         f.head();
         syncPutByte(f.stream.get(), CHUNK_PIEZAS);
         syncPutByte(f.stream.get(), 1);
         // Column 21 is out of range while row 0 is good, so the column alone causes the refusal.
         // The next case does the reverse with column 0 and row 6, one past the last row.
         syncPutByte(f.stream.get(), 21);
         syncPutByte(f.stream.get(), 0);
         syncPutInt(f.stream.get(), 1);
         syncPutByte(f.stream.get(), ROOM_UPDATE_END);
       }},
      {"bad changed pieza cell",
       [](RoomFixture& f) {
         f.head();
         syncPutByte(f.stream.get(), CHUNK_PIEZAS);
         syncPutByte(f.stream.get(), 1);
         syncPutByte(f.stream.get(), 0);
         syncPutByte(f.stream.get(), 6);
         syncPutInt(f.stream.get(), 1);
         syncPutByte(f.stream.get(), ROOM_UPDATE_END);
       }},
  };
  for (const Case& c : cases) {
    resetSyncBuffer(stream.get());
    c.build(*this);
    int length = stream->cursor;
    EXPECT_APP_ERROR(download(false), c.text);
    // Copied after the local run, so the comparison below measures the peer's run alone.
    roomTerrain before = theRoomDisplay.terrain;
    // The second download() needs the written length in the cursor again.
    stream->cursor = length;
    EXPECT_EQ(download(true), 0) << c.text;
    EXPECT_TRUE(syncFailed(stream.get())) << c.text;
    EXPECT_EQ(std::memcmp(&before, &theRoomDisplay.terrain, sizeof before), 0) << c.text;
    EXPECT_EQ(theRoomDisplay.x, RX);
  }
}

TEST_F(RoomFixture, ClientWaitsForAFullSendOfANewRoom) {
  gameMode = 2;
  resetSyncBuffer(stream.get());
  // Names another room with the full byte at 0. The client keeps its old room and sends one
  // message, id 80.
  head(5, 5, 0, 0);
  syncPutByte(stream.get(), ROOM_UPDATE_END);
  EXPECT_EQ(download(true), 0);
  EXPECT_EQ(theRoomDisplay.x, RX);
  EXPECT_EQ(clientLastSentId, 80);
  EXPECT_EQ(clientSentIds, 1);

  resetSyncBuffer(stream.get());
  head(5, 5, 0, 1);
  syncPutByte(stream.get(), ROOM_UPDATE_END);
  EXPECT_EQ(download(true), 1);
  EXPECT_EQ(theRoomDisplay.x, 5);
  EXPECT_EQ(theRoomDisplay.valid, 1u);
  EXPECT_EQ(theRoomDisplay.staticDirty, 1u);
  // Still 1: accepting the full room sends nothing more.
  EXPECT_EQ(clientSentIds, 1);
}

TEST_F(RoomFixture, ChunksComeInAnyOrderAndAnyNumberOfTimes) {
  resetSyncBuffer(stream.get());
  head();
  syncPutByte(stream.get(), CHUNK_SOUNDS);
  // A count of 0 ends the chunk at once, so the next byte is read as a chunk id.
  syncPutByte(stream.get(), 0);
  syncPutByte(stream.get(), CHUNK_PIEZAS);
  syncPutByte(stream.get(), 1);
  // A record is column, row, then the pieza as an int: here column 3, row 2.
  syncPutByte(stream.get(), 3);
  syncPutByte(stream.get(), 2);
  syncPutInt(stream.get(), PIEZA_LADDER);
  syncPutByte(stream.get(), CHUNK_BICHOS);
  syncPutByte(stream.get(), 0);
  syncPutByte(stream.get(), CHUNK_SOUNDS);
  syncPutByte(stream.get(), 0);
  syncPutByte(stream.get(), ROOM_UPDATE_END);
  EXPECT_EQ(download(), 1);
  EXPECT_EQ(shown(3, 2), PIEZA_LADDER);
}

TEST_F(RoomFixture, CreatureChunkIsReadInStepAndBadClassesAreDropped) {
  // The replica reader checks the type index against the loaded types.
  bichoTypes.count = 4;
  bichoTypes.records[3].bodyClass = 4;
  // Writes two creatures, each an id and a byte telling whether a record follows. The body class
  // is the parameter, so the good and bad streams differ in that byte alone.
  auto creatures = [&](int bodyClass) {
    resetSyncBuffer(stream.get());
    head();
    syncPutByte(stream.get(), CHUNK_BICHOS);
    syncPutByte(stream.get(), 2);
    syncPutInt(stream.get(), 7001);  // listed without a record
    syncPutByte(stream.get(), 0);
    syncPutInt(stream.get(), 7002);
    syncPutByte(stream.get(), 1);
    syncPutByte(stream.get(), uint8_t(bodyClass));  // an invisible creature: head, state, x, y
    syncPutInt(stream.get(), 7002);
    // Type index 3 is the last one below the count of 4 set above.
    syncPutShort(stream.get(), 3);
    syncPutByte(stream.get(), 0);
    syncPutByte(stream.get(), 0);
    syncPutFloat(stream.get(), 10);
    syncPutFloat(stream.get(), 20);
    syncPutByte(stream.get(), ROOM_UPDATE_END);
  };
  creatures(4);
  // Success shows that the reader used exactly the bytes of both entries; one too many or too few
  // would make it miss the end mark.
  EXPECT_EQ(download(), 1);
  creatures(16);
  EXPECT_EQ(download(true), 0);
  EXPECT_TRUE(syncFailed(stream.get()));
  // The good download leaves creature lists in the display, which TearDown does not free.
  freeBichoClientLists(theRoomDisplay.bichos);
  bichoTypes.count = 0;
}
