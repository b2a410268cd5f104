// The bosses of body classes 10 to 14 in the sample world's late boss wing, headless: the wing's
// rooms and how they join, then the class rules the fights hang on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/characters/players.h"
#include "game/characters/prota.h"
#include "game/creatures/bicho.h"
#include "game/shell/game.h"
#include "game/shell/world_build.h"
#include "game/world/room_cache.h"
#include "game/world/sai_types.h"
#include "game/world/world_map.h"
#include "tests/common/sample_content.h"

namespace {

// The fixture starts a new game in a chosen room of the wing and keeps pointers to the hero, its
// body and its room. The test then steps no frames: it reads the built world map, first room by
// room (music, boss, floor, bell), then passage by passage. A passage is checked twice, in the
// pieces that leave it open and in the connection flags of the rooms on both sides.
struct LateBosses : StartedWorldTest {
  room* r = nullptr;
  bicho* body = nullptr;
  prota* hero = nullptr;

  void startIn(int rx, int ry, int x = 40) {
    // For startIn(13, 9) this gives "13 9 0 40 480". It has to be set before newGameWorld builds
    // the world, and the pointers are taken only afterwards, from the new game's first seat.
    std::string start = std::to_string(rx) + " " + std::to_string(ry) + " 0 " + std::to_string(x) + " 480";
    setenv("MORVAK_TEST_START", start.c_str(), 1);
    newGameWorld(&gameCore, 0);
    hero = players.seats[0].protaPtr;
    r = hero->currentRoom;
    body = hero->creature;
  }
};

// Indexes into a room's connections.
constexpr int UP = 0, DOWN = 1, LEFT = 2, RIGHT = 3;

bool walled(int x, int y, int col, int row) { return piezaKind(getPieza(theWorldMap, x, y, 0, col, row)) == PIEZA_WALL; }

TEST_F(LateBosses, TheWingGoesOnAlongRowNineAndDownTheLadderEachRoomWithFloorBellAndTrack) {
  startIn(13, 9);
  ASSERT_EQ(r->x, 13);
  // Each entry is a room's x and y and the column where its bell must hang.
  struct { int x, y, bell; } rooms[5] = {{13, 9, 2}, {14, 9, 2}, {15, 9, 2}, {15, 10, 17}, {14, 10, 18}};
  const int bell = findSaiTypeIndex(&saiTypes, "campana del jefe");
  // The index serves every bell search below, so the test stops here if the name is unknown.
  ASSERT_GE(bell, 0);
  for (auto& w : rooms) {
    const roomRecord& rec = theWorldMap.rooms[roomIndex(w.x, w.y, 0)];
    EXPECT_NE(rec.music, 0) << w.x << "," << w.y;
    EXPECT_EQ(theWorldMap.bichos[roomIndex(w.x, w.y, 0)].count, 1) << "its boss alone " << w.x << "," << w.y;
    for (int c = 1; c < ROOM_COLS - 1; c++) {
      // The one gap in the floor row is where the ladder leaves (15, 9, 0). The piece there is
      // PIEZA_LADDER, yet its kind is expected to be 0: the kind does not report the ladder.
      const bool hole = w.x == 15 && w.y == 9 && c == 19;
      EXPECT_EQ(piezaKind(getPieza(theWorldMap, w.x, w.y, 0, c, 5)), hole ? 0 : int(PIEZA_FLOOR))
          << w.x << "," << w.y << " col " << c;
    }
    // Both start outside the grid, so values left unwritten fail the checks below.
    int col = -1, row = -1;
    EXPECT_GE(findSaiPlacementInRoom(theWorldMap.sais[roomIndex(w.x, w.y, 0)], bell, &col, &row), 0);
    EXPECT_EQ(col, w.bell);
    EXPECT_EQ(row, 5);
  }
  // Along row 9 from the first wing's last room: open at floor height, walled above.
  for (int x = 12; x <= 14; x++) {
    // Rows 3 and 4, right above floor row 5, form the opening; x 12 to 14 covers the three joins
    // from room 12 to room 15.
    EXPECT_TRUE(walled(x, 9, 20, 0) && walled(x, 9, 20, 2)) << x;
    EXPECT_FALSE(walled(x, 9, 20, 3) || walled(x, 9, 20, 4)) << x;
    EXPECT_EQ(theWorldMap.rooms[roomIndex(x, 9, 0)].connections[RIGHT], 1) << x;
    EXPECT_EQ(theWorldMap.rooms[roomIndex(x + 1, 9, 0)].connections[LEFT], 1) << x;
  }
  EXPECT_TRUE(walled(15, 9, 20, 4));
  // The ladder from (15, 9, 0)'s floor through the ceiling rows of (15, 10, 0).
  EXPECT_EQ(getPieza(theWorldMap, 15, 9, 0, 19, 5), uint32_t(PIEZA_LADDER));
  // Tested as a bit, so these pieces may carry other bits beside the ladder, unlike the floor
  // piece above, which must equal it exactly.
  for (int row = 0; row < 3; row++) EXPECT_TRUE(getPieza(theWorldMap, 15, 10, 0, 19, row) & PIEZA_LADDER);
  EXPECT_EQ(theWorldMap.rooms[roomIndex(15, 9, 0)].connections[DOWN], 1);
  EXPECT_EQ(theWorldMap.rooms[roomIndex(15, 10, 0)].connections[UP], 1);
  // (14, 10, 0) opens east into (15, 10, 0) at floor height.
  EXPECT_FALSE(walled(14, 10, 20, 3) || walled(14, 10, 20, 4));
  EXPECT_EQ(theWorldMap.rooms[roomIndex(14, 10, 0)].connections[RIGHT], 1);
  EXPECT_EQ(theWorldMap.rooms[roomIndex(15, 10, 0)].connections[LEFT], 1);
  EXPECT_TRUE(walled(15, 10, 20, 4));
}

}  // namespace
