// World map cells, terrain layers, placements, locations and the water table.
#include <gtest/gtest.h>

#include <memory>

#include "game/rules/world/sai_types.h"
#include "game/rules/world/world_map.h"

namespace {

struct MapFixture : ::testing::Test {
  worldMap& map = theWorldMap;
  void SetUp() override {
    freeMapContents(map);
    clearWorldMap(map);
  }
  void TearDown() override {
    freeMapContents(map);
    clearWorldMap(map);
  }
  pieza& cell(int x, int y, int z, int col, int row) { return map.piezas[roomIndex(x, y, z)][col * ROOM_ROWS + row]; }
};

TEST_F(MapFixture, GetPiezaReachesNeighbourRoomsAndAnswersWallAtTheGridEdges) {
  cell(3, 4, 1, 7, 5) = 0x11;  // bottom row of the room above (3, 5, 1)
  cell(3, 6, 1, 7, 0) = 0x21;  // top row of the room below
  cell(3, 5, 1, 20, 2) = 0x31;
  struct Case {
    int x, y, z, col, row;
    pieza expected;
  } cases[] = {
      {3, 5, 1, 7, -1, 0x11}, {3, 5, 1, 7, 6, 0x21}, {3, 5, 1, 25, 2, 0x31},
      {0, 0, 0, 4, -1, PIEZA_WALL}, {0, 15, 0, 4, 6, PIEZA_WALL}, {-3, 5, 1, 7, -1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(getPieza(map, c.x, c.y, c.z, c.col, c.row), c.expected) << c.x << "," << c.y << " row " << c.row;
  // The pointer form gives the room's own edge row instead of a wall.
  EXPECT_EQ(getPiezaPtr(map, 2, 0, 0, 1, -1), &cell(2, 0, 0, 1, 0));
  EXPECT_EQ(getPiezaPtr(map, 2, 15, 0, 1, 7), &cell(2, 15, 0, 1, 5));
}

TEST_F(MapFixture, SetPiezaIgnoresWritesOutsideTheGrid) {
  setPieza(map, 16, 0, 0, 0, 0, 5);
  setPieza(map, 0, 0, 10, 0, 0, 5);
  setPieza(map, 0, 0, 0, 21, 0, 5);
  setPieza(map, 0, 0, 0, 0, 6, 5);
  setPieza(map, -1, 0, 0, 0, 0, 5);
  for (int i = 0; i < MAP_ROOM_COUNT; i++) ASSERT_TRUE(isRoomEmpty(map.piezas[i])) << i;
  orCellValue(map, 1, 2, 3, 4, 5, 0x10);
  addCellValue(map, 1, 2, 3, 4, 5, 2);
  andCellValue(map, 1, 2, 3, 4, 5, 0xF0);
  EXPECT_EQ(cell(1, 2, 3, 4, 5), 0x10u);
}

TEST_F(MapFixture, TerrainCompletesFloorsOverWallsOnlyInTheCopy) {
  cell(0, 1, 0, 4, 2) = PIEZA_OPEN;
  cell(0, 1, 0, 4, 3) = PIEZA_WALL;
  cell(0, 1, 0, 5, 5) = PIEZA_FLOOR | PIEZA_LADDER;
  auto t = std::make_unique<roomTerrain>();
  copyRoomFromMap(map, 0, 1, 0, *t);
  EXPECT_EQ(t->piezas[4 * ROOM_ROWS + 2] & 15, PIEZA_FLOOR);
  EXPECT_EQ(cell(0, 1, 0, 4, 2) & 15, PIEZA_OPEN);
  // The completed floor is solid on its bottom tile row (pieza row 2 covers tile rows 11..15).
  for (int tc = 12; tc <= 14; tc++) EXPECT_EQ(tileAt(*t, tc, 15), 1) << tc;
  EXPECT_EQ(tileAt(*t, 13, 14), 0);
  EXPECT_TRUE(isTileTop(*t, 12, 15));
  // The wall fills its 3 x 5 tiles.
  EXPECT_EQ(tileAt(*t, 14, 16), 1);
  EXPECT_EQ(tileAt(*t, 12, 20), 1);
  // A ladder on a floor at the bottom row: the middle column from one tile above its top, and
  // not at its floor row.
  EXPECT_EQ(t->ladder[16 * ROOM_TILE_ROWS + 25], 1);
  EXPECT_EQ(t->ladder[16 * ROOM_TILE_ROWS + 29], 1);
  EXPECT_EQ(t->ladder[16 * ROOM_TILE_ROWS + 30], 0);
  EXPECT_EQ(t->ladder[15 * ROOM_TILE_ROWS + 27], 0);
}

TEST_F(MapFixture, RegionsSplitAtWallsAndTheBottomTileRowStaysInsideTheArray) {
  // A wall column splits the room in two regions; kind 4 is never a region.
  for (int r = 0; r < ROOM_ROWS; r++) cell(0, 0, 0, 10, r) = PIEZA_WALL;
  cell(0, 0, 0, 15, 0) = PIEZA_OPEN_NO_REGION;
  auto t = std::make_unique<roomTerrain>();
  copyRoomFromMap(map, 0, 0, 0, *t);
  int left = t->regions[0], right = t->regions[11 * ROOM_ROWS];
  EXPECT_NE(left, 0);
  EXPECT_NE(right, 0);
  EXPECT_NE(left, right);
  EXPECT_EQ(t->regions[10 * ROOM_ROWS], 0);
  EXPECT_EQ(t->regions[15 * ROOM_ROWS], 0);
  EXPECT_EQ(t->regions[20 * ROOM_ROWS + 5], right);
  // The region layer: pixel lookups, the bottom tile row takes the next column's top region,
  // and the last column none.
  EXPECT_EQ(tileTypeAtPixel(*t, 0, 16), left);
  EXPECT_EQ(tileTypeAtPixel(*t, 1007, 495), right);
  EXPECT_EQ(t->tileType[0 * ROOM_TILE_ROWS + 30], t->regions[1 * ROOM_ROWS]);
  EXPECT_EQ(t->tileType[62 * ROOM_TILE_ROWS + 30], 0);
  for (auto [x, y] : {std::pair{1010, 100}, {-5, 100}, {100, 520}, {100, 15}})
    EXPECT_EQ(tileTypeAtPixel(*t, x, y), 0) << x << "," << y;
}

TEST_F(MapFixture, LadderBelowTheLastTileRowComesFromTheRoomBelow) {
  cell(0, 0, 0, 2, 0) = PIEZA_LADDER;  // top row of the room below (0, 0) is room (0, 1)
  std::swap(cell(0, 0, 0, 2, 0), cell(0, 1, 0, 2, 0));
  auto t = std::make_unique<roomTerrain>();
  copyRoomFromMap(map, 0, 0, 0, *t);
  EXPECT_EQ(ladderTileAt(*t, 7, 30), 16);
  EXPECT_EQ(ladderTileAt(*t, 6, 30), 0);
  EXPECT_EQ(ladderTileAt(*t, 7, 40), 16);
}

TEST_F(MapFixture, TileLineCheckStepsThroughTheSolidLayer) {
  auto t = std::make_unique<roomTerrain>();
  *t = roomTerrain{};
  currentTerrain = t.get();
  setSolidTile(*t, 1, 0, 0);
  EXPECT_EQ(tileLineCheck(0, 0, 10, 10), 0);  // short line: no tile is tested
  setSolidTile(*t, 1, 10, 5);
  EXPECT_EQ(tileLineCheck(0, 88, 400, 88), 1);
  EXPECT_EQ(tileLineCheck(0, 120, 400, 120), 0);
  EXPECT_EQ(firstSolidTileInRange(*t, 0, 5, 20, 5), 1);
  EXPECT_EQ(firstSolidTileInRange(*t, 20, 5, 11, 5), 0);  // reversed: only the end tile
  EXPECT_EQ(firstSolidTileInRange(*t, 10, 0, 10, 9), 1);
  setSolidTile(*t, 1, 70, 40);  // outside: dropped
  EXPECT_EQ(tileAt(*t, 62, 30), 0);
  currentTerrain = nullptr;
}

TEST_F(MapFixture, PlacementListsRefuseDuplicatesAndTheSixtyFifth) {
  bichoPlacementList& b = map.bichos[0];
  addBichoPlacement(b, 10, 20, 3, 1);
  addBichoPlacement(b, 10, 20, 3, 0);
  ASSERT_EQ(b.count, 1);
  EXPECT_EQ(b.items[0].homeX, 10);
  EXPECT_EQ(b.items[0].homeY, 20);
  for (int i = 1; i < 70; i++) addBichoPlacement(b, i, 0, 3, 0);
  EXPECT_EQ(b.count, PLACEMENT_MAX);
  removeBichoPlacement(b, 0);
  EXPECT_EQ(b.count, PLACEMENT_MAX - 1);
  EXPECT_EQ(b.items[0].x, 63);  // the last entry moved into the hole

  saiPlacementList& s = map.sais[roomIndex(2, 3, 4)];
  ASSERT_NE(addSaiPlacement(s, 1, 2, 7, 1), nullptr);
  EXPECT_EQ(addSaiPlacement(s, 1, 2, 7, 0), nullptr);
  ASSERT_NE(addSaiPlacement(s, 1, 2, 8, 0), nullptr);
  int x, y, z, col, row;
  ASSERT_EQ(findSaiPlacement(8, &x, &y, &z, &col, &row), 1);
  EXPECT_EQ((std::array{x, y, z, col, row}), (std::array{2, 3, 4, 1, 2}));
  EXPECT_EQ(findSaiPlacement(9, &x, &y, &z, &col, &row), 0);
  EXPECT_EQ(findPlacement(s, 1, 2)->type, 7);
}

TEST_F(MapFixture, LocationsComeOnlyFromTheFirstFourLevels) {
  cell(5, 6, 3, 7, 2) = withPiezaCode(PIEZA_FLOOR, LOCATION_STASH);
  cell(1, 1, 4, 1, 1) = withPiezaCode(PIEZA_FLOOR, 30);
  cell(1, 1, 0, 1, 1) = withPiezaCode(PIEZA_FLOOR, 252);  // no entry for codes above 249
  rebuildLocations(map);
  int x, y, z, col, row;
  ASSERT_EQ(findLocation(LOCATION_STASH, &x, &y, &z, &col, &row, 0), 1);
  EXPECT_EQ((std::array{x, y, z, col, row}), (std::array{5, 6, 3, 7, 2}));
  ASSERT_EQ(findLocation(30, &x, &y, &z, &col, &row, 0), 1);
  EXPECT_EQ((std::array{x, y, z}), (std::array{0, 0, 0}));
  map.locations.x[31] = -1;
  EXPECT_EQ(findLocation(31, &x, &y, &z, nullptr, nullptr, 0), 0);
  EXPECT_EQ(findLocation(252, &x, &y, &z, nullptr, nullptr, 0), 0);
}

TEST_F(MapFixture, WaterTableKeepsTheFirstEightInColumnOrder) {
  int n = 0;
  for (int c = 0; c < 3; c++)
    for (int r = 0; r < 3; r++, n++) cell(1, 1, 1, c * 5, r) = withPiezaWater(0, 1 + n % 7);
  uint32_t block[WATER_BLOCK_WORDS];
  getRoomWaterTable(map, 1, 1, 1, block);
  ASSERT_EQ(block[0], 8u);
  EXPECT_EQ(block[1 + 3 * 7], 10u);  // the eighth: column 10, row 1
  EXPECT_EQ(block[2 + 3 * 7], 1u);
}

TEST_F(MapFixture, LampsAreCountedOnLevelZeroAndUnknownTypesAreNoLamps) {
  saiTypes.count = 3;
  saiTypes.records[2].kind = 2;
  saiPlacementList& a = map.sais[roomIndex(1, 0, 0)];
  addSaiPlacement(a, 0, 0, 2, 1);
  addSaiPlacement(a, 1, 0, 2, 0);
  map.rooms[roomIndex(1, 0, 0)].lampGroup = 4;
  saiPlacementList& b = map.sais[roomIndex(2, 3, 0)];
  addSaiPlacement(b, 0, 0, 2, 2);
  addSaiPlacement(b, 1, 0, 999, 0);  // outside the table: not a lamp
  addSaiPlacement(b, 2, 0, -5, 0);
  addSaiPlacement(map.sais[roomIndex(2, 3, 1)], 0, 0, 2, 0);  // level 1 is not counted
  int count, lit;
  countMapLamps(map, &count, &lit, 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(lit, 2);
  EXPECT_EQ(map.lampMasks[0] & (1u << 1), 0u);
  EXPECT_NE(map.lampMasks[3] & (1u << 2), 0u);
  EXPECT_NE(map.lampMasks[9] & (1u << 9), 0u);  // no lamps: all lit
  countMapLamps(map, &count, &lit, 4);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(lit, 1);
  saiTypes.count = 0;
  saiTypes.records[2].kind = 0;
}

}  // namespace
