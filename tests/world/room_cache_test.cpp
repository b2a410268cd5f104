// The room cache: building, refresh, ages and eviction, navigation codes and the room triggers.
#include <gtest/gtest.h>

#include <cstring>

#include "game/world/room_cache.h"
#include "game/world/sai_types.h"
#include "game/world/world_map.h"
#include "tests/common/test_support.h"

namespace {

constexpr int LAMP_TYPE = 0;
constexpr int STARTS_ON_TYPE = 1;

struct RoomCacheFixture : ::testing::Test {
  worldMap& map = theWorldMap;
  void SetUp() override {
    freeMapContents(map);
    clearWorldMap(map);
    clearRooms(&rooms);
    std::memset(&saiTypes, 0, sizeof(saiTypes));
    saiTypes.count = 2;
    saiTypes.records[LAMP_TYPE].kind = SAI_LAMP;
    saiTypes.records[STARTS_ON_TYPE].kind = SAI_LEVER;
    saiTypes.records[STARTS_ON_TYPE].flags = SAI_FLAG_STARTS_ON;
  }
  void TearDown() override {
    freeRooms(&rooms);
    freeMapContents(map);
    clearWorldMap(map);
    std::memset(&saiTypes, 0, sizeof(saiTypes));
  }
  pieza& cell(int x, int y, int z, int col, int row) { return map.piezas[roomIndex(x, y, z)][col * ROOM_ROWS + row]; }
  roomRecord& record(int x, int y, int z) { return map.rooms[roomIndex(x, y, z)]; }
};

TEST_F(RoomCacheFixture, GetRoomLoadsOnceAndAgesTheOthers) {
  cell(1, 2, 3, 4, 5) = PIEZA_FLOOR;
  room* a = getRoom(&rooms, 1, 2, 3);
  room* b = getRoom(&rooms, 4, 4, 0);
  EXPECT_EQ(rooms.count, 2);
  EXPECT_EQ(rooms.lastLoaded, b);
  EXPECT_EQ(piezaKind(a->terrain.piezas[4 * ROOM_ROWS + 5]), PIEZA_FLOOR);
  EXPECT_EQ(a->age, 1);
  EXPECT_EQ(getRoom(&rooms, 1, 2, 3), a);
  EXPECT_EQ(rooms.count, 2);
  EXPECT_EQ(a->age, 0);
  EXPECT_EQ(b->age, 1);
  EXPECT_EQ(rooms.lastLoaded, b);
  EXPECT_TRUE(isRoomLoaded(4, 4, 0));
  EXPECT_FALSE(isRoomLoaded(4, 4, 1));
}

TEST_F(RoomCacheFixture, WithoutPlayersTheNinthRoomTakesTheOldestSlot) {
  room* first = getRoom(&rooms, 0, 0, 0);
  for (int i = 1; i < ROOM_CACHE_MAX; i++) getRoom(&rooms, i, 0, 0);
  getRoom(&rooms, 2, 0, 0);  // a hit makes room two young again
  room* ninth = getRoom(&rooms, 9, 0, 0);
  EXPECT_EQ(rooms.count, ROOM_CACHE_MAX);
  EXPECT_EQ(ninth, first);
  EXPECT_FALSE(isRoomLoaded(0, 0, 0));
  EXPECT_TRUE(isRoomLoaded(2, 0, 0));
  EXPECT_EQ(ninth->x, 9);
}

TEST_F(RoomCacheFixture, RefreshRebuildsTheCellsAndSaisFromTheMap) {
  addSaiPlacement(map.sais[roomIndex(2, 2, 0)], 3, 4, LAMP_TYPE, 0);
  addSaiPlacement(map.sais[roomIndex(2, 2, 0)], 5, 4, STARTS_ON_TYPE, 0);
  room* r = getRoom(&rooms, 2, 2, 0);
  ASSERT_EQ(r->sais.count, 2);
  EXPECT_EQ(r->sais.sais[0].x, 48 * 3 + 24);
  EXPECT_EQ(r->sais.sais[0].y, (5 * 4 + 5) * 16);
  EXPECT_EQ(r->sais.sais[1].state, 1);  // its type starts on
  r->terrain.piezas[0] = PIEZA_WALL;
  r->sais.sais[0].state = 1;
  map.sais[roomIndex(2, 2, 0)].items[0].state = 2;  // a lit lamp is stored as 2 and shown as 1
  getRoom(&rooms, 2, 2, 0);
  EXPECT_EQ(r->terrain.piezas[0], 0u);
  EXPECT_EQ(r->sais.count, 2);
  EXPECT_EQ(r->sais.sais[0].state, 1);
  EXPECT_EQ(r->silent, 1u);
}

TEST_F(RoomCacheFixture, NavigationCodesMarkLoneLadderEnds) {
  auto ladder = [](uint32_t kind) { return kind | PIEZA_LADDER; };
  // Column 1: a ladder from the top to the bottom on open ground. Column 2: one ladder piece
  // hanging in the middle. Column 3: a wall.
  for (int row = 0; row < ROOM_ROWS; row++) cell(0, 0, 0, 1, row) = ladder(PIEZA_OPEN);
  cell(0, 0, 0, 2, 2) = ladder(PIEZA_FLOOR);
  cell(0, 0, 0, 2, 5) = PIEZA_FLOOR;
  for (int row = 0; row < ROOM_ROWS; row++) cell(0, 0, 0, 3, row) = PIEZA_WALL;
  room* r = getRoom(&rooms, 0, 0, 0);
  auto nav = [&](int col, int row) { return r->navCodes[col * ROOM_ROWS + row]; };
  EXPECT_EQ(nav(0, 0), 1u);
  EXPECT_EQ(nav(1, 3), 1u);  // inside a whole ladder: a plain open pieza
  EXPECT_EQ(nav(2, 2), 4u);  // broken above and below
  EXPECT_EQ(nav(2, 5), 3u);
  EXPECT_EQ(nav(3, 0), 0u);
}

// One figure code in a room whose conditions are set by the case: the pieza before and after
// one trigger pass, and whether debris was shown.
TEST_F(RoomCacheFixture, TriggerTable) {
  struct Case {
    int code;
    bool r1, r2, lampOff;
    pieza before, after;
    int effects;
  } cases[] = {
      {24, 0, 0, 0, PIEZA_OPEN, PIEZA_LADDER, 1},  // no creature counted: the ladder appears
      {45, 0, 0, 1, PIEZA_LADDER, PIEZA_OPEN, 0},
      {45, 0, 0, 0, PIEZA_OPEN, PIEZA_LADDER, 1},
      {157, 0, 0, 1, PIEZA_OPEN, PIEZA_WALL, 0},
      {157, 0, 0, 0, PIEZA_WALL, PIEZA_FLOOR, 1},
      {54, 0, 1, 0, PIEZA_OPEN, 0x401, 1},
      {54, 0, 0, 0, 0x401, PIEZA_OPEN, 1},
      {183, 1, 0, 0, PIEZA_OPEN, 0x401, 1},
      {186, 0, 0, 1, 0x401, PIEZA_OPEN, 1},
      {154, 0, 0, 0, PIEZA_OPEN, PIEZA_WALL, 0},
      {154, 0, 1, 0, PIEZA_WALL, PIEZA_FLOOR, 1},
      {155, 0, 0, 0, PIEZA_OPEN, 1, 1},
      {155, 0, 1, 0, PIEZA_WALL, PIEZA_OPEN, 1},
      {180, 0, 0, 0, PIEZA_OPEN, 1, 0},
      {180, 1, 0, 0, PIEZA_FLOOR, PIEZA_OPEN, 1},
      {182, 0, 0, 0, PIEZA_FLOOR, PIEZA_OPEN, 1},
      {165, 0, 1, 0, PIEZA_OPEN, PIEZA_LADDER, 1},
      {165, 0, 0, 0, PIEZA_LADDER, PIEZA_OPEN, 0},
      {162, 1, 0, 0, PIEZA_WALL, PIEZA_FLOOR, 1},
      {179, 0, 0, 0, PIEZA_WALL, PIEZA_FLOOR, 1},
      {167, 1, 0, 0, PIEZA_WALL, PIEZA_OPEN, 1},
      {167, 1, 0, 0, PIEZA_PILLAR | 4, PIEZA_OPEN, 1},
      {167, 0, 0, 0, PIEZA_WALL, PIEZA_WALL, 0},
      {187, 1, 0, 0, PIEZA_FLOOR, PIEZA_WALL, 1},
      {187, 0, 0, 0, PIEZA_WALL, PIEZA_FLOOR, 1},
      {163, 0, 0, 0, PIEZA_LADDER, PIEZA_OPEN, 1},
      {163, 1, 0, 0, PIEZA_OPEN, PIEZA_LADDER, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "code " << c.code << " before " << c.before);
    clearRooms(&rooms);
    freeMapContents(map);
    clearWorldMap(map);
    addSaiPlacement(map.sais[roomIndex(0, 0, 0)], 0, 0, LAMP_TYPE, c.lampOff ? 0 : 1);
    room* r = getRoom(&rooms, 0, 0, 0);
    record(0, 0, 0).dialogTrigger = c.r1;
    record(0, 0, 0).leverTrigger = c.r2;
    r->terrain.piezas[7 * ROOM_ROWS + 3] = withPiezaCode(c.before, c.code);
    r->silent = 0;
    r->terrainChanged = 0;
    runRoomTriggers(r);
    EXPECT_EQ(r->terrain.piezas[7 * ROOM_ROWS + 3], withPiezaCode(c.after, c.code));
    ASSERT_EQ(r->registro.count, c.effects);
    EXPECT_EQ(r->terrainChanged, c.before != c.after ? 1u : 0u);
    if (c.effects) {
      bool kind2 = c.code == 54 || c.code == 155 || (c.code >= 180 && c.code <= 186);
      EXPECT_EQ(r->registro.codes[0], 35);
      EXPECT_EQ(r->registro.ints[0][0], 7);
      EXPECT_EQ(r->registro.ints[0][1], 3);
      EXPECT_EQ(r->registro.ints[0][2], kind2 ? 2 : 1);
    }
  }
}

TEST_F(RoomCacheFixture, ARefreshedRoomOpensItsDoorsWithoutEffectsOnTheFirstPass) {
  cell(0, 0, 0, 5, 2) = withPiezaCode(PIEZA_WALL, 154);
  record(0, 0, 0).leverTrigger = 1;
  room* r = getRoom(&rooms, 0, 0, 0);
  runRoomTriggers(r);
  EXPECT_EQ(piezaKind(r->terrain.piezas[5 * ROOM_ROWS + 2]), PIEZA_FLOOR);
  EXPECT_EQ(r->registro.count, 0);
  EXPECT_EQ(r->silent, 0u);
  getRoom(&rooms, 0, 0, 0);  // leave and come back: the map still holds the closed door
  EXPECT_EQ(piezaKind(r->terrain.piezas[5 * ROOM_ROWS + 2]), PIEZA_WALL);
  updateRoom(r);
  EXPECT_EQ(piezaKind(r->terrain.piezas[5 * ROOM_ROWS + 2]), PIEZA_FLOOR);
  EXPECT_EQ(r->registro.count, 0);
}

TEST_F(RoomCacheFixture, AllLampsLitNeedsPlacementsAndNoDarkLamp) {
  room* r = getRoom(&rooms, 0, 0, 0);
  EXPECT_EQ(allLampsLit(r), 0);
  addSaiPlacement(map.sais[roomIndex(0, 0, 0)], 1, 1, STARTS_ON_TYPE, 0);
  addSaiPlacement(map.sais[roomIndex(0, 0, 0)], 2, 1, LAMP_TYPE, 2);
  getRoom(&rooms, 0, 0, 0);
  EXPECT_EQ(allLampsLit(r), 1);
  addSaiPlacement(map.sais[roomIndex(0, 0, 0)], 3, 1, LAMP_TYPE, 0);
  EXPECT_EQ(allLampsLit(r), 0);
}

TEST_F(RoomCacheFixture, TheStepLeavesNoCurrentRoomBehind) {
  room* a = getRoom(&rooms, 0, 0, 0);
  getRoom(&rooms, 1, 0, 0);
  updateRooms(&rooms);
  EXPECT_EQ(curRoom, nullptr);
  EXPECT_EQ(currentRoomIndex, -1);
  EXPECT_EQ(curRegistro, nullptr);
  EXPECT_EQ(currentTerrain, nullptr);
  EXPECT_EQ(rooms.updating, nullptr);
  a->sounds.count = 3;
  clearRoomSoundEvents(&rooms);
  EXPECT_EQ(a->sounds.count, 0);
}

}  // namespace
