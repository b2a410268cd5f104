// The path search on hand-written walk grids and on the sample rooms, and the presses that
// follow a move.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/session/shell/world_build.h"
#include "tests/common/sample_content.h"
#include "tests/rules/creatures/hunt_fixture.h"

namespace {

struct PathSearch : HuntRoom {};

// The cells of the cheapest way into (tc, tr), retraced by the moves that last entered them.
std::vector<std::pair<int, int>> wayInto(int tc, int tr) {
  std::vector<std::pair<int, int>> way;
  int c = tc, r = tr;
  for (int guard = 0; guard < ROOM_PIEZAS && pathCost[c * ROOM_ROWS + r] != 0; guard++) {
    way.push_back({c, r});
    int d = pathDir[c * ROOM_ROWS + r];
    if (d == 0) break;
    static const int DC[10] = {0, -1, 1, 0, 0, 0, -1, 1, -2, 2}, DR[10] = {0, 0, 0, 1, -1, 1, -1, -1, -1, -1};
    c -= DC[d];
    r -= DR[d];
  }
  return way;
}

bool wayHolds(const std::vector<std::pair<int, int>>& way, int c, int r) {
  for (auto& p : way)
    if (p.first == c && p.second == r) return true;
  return false;
}

TEST_F(PathSearch, FirstMovesOnFixtureGrids) {
  // Two floors: row 4 with a hole at column 5 above row 5; a ledge at columns 15..17 of row 3;
  // a ladder at column 2 (a floor in row 3, a ladder in the air in row 4, a ladder on a floor in
  // row 5); a walled pocket at column 19 of row 4.
  const std::initializer_list<const char*> grid = {
      "111111111111111111111",
      "111111111111111111111",
      "111111111111111111111",
      "113111111111111333101",
      "332331333333333333030",
      "334333333333333333000",
  };
  struct Case {
    const char* what;
    float x, y;
    int32_t state;
    int jump, climb;
    float tx, ty;
    int32_t expected;
  } cases[] = {
      {"open piece at 48k + 29 starts left of it", 48 * 5 + 29, 400, BICHO_IDLE, 0, 0, 500, 480, MOVE_RIGHT},
      {"open piece at 48k + 30 starts right of it", 48 * 5 + 30, 400, BICHO_IDLE, 0, 0, 500, 480, MOVE_LEFT},
      {"in the air it starts from its own piece", 48 * 5 + 30, 400, BICHO_IN_AIR, 0, 0, 500, 480, MOVE_DROP},
      {"a target in its own piece", 110, 400, BICHO_IDLE, 1, 1, 120, 400, MOVE_NONE},
      {"a walled pocket is out of reach", 110, 400, BICHO_IDLE, 1, 1, 48 * 19 + 24, 400, MOVE_NONE},
      {"a ledge needs a jump", 48 * 14 + 24, 400, BICHO_IDLE, 0, 0, 48 * 15 + 24, 320, MOVE_NONE},
      {"with a jump it is reached", 48 * 14 + 24, 400, BICHO_IDLE, 1, 0, 48 * 15 + 24, 320, MOVE_JUMP_RIGHT},
      {"the long jump is cheaper", 48 * 13 + 24, 400, BICHO_IDLE, 1, 0, 48 * 15 + 24, 320, MOVE_LONG_JUMP_RIGHT},
      {"up a ladder only when it can climb", 48 * 2 + 24, 480, BICHO_IDLE, 0, 0, 48 * 2 + 24, 320, MOVE_NONE},
      {"climbing up", 48 * 2 + 24, 480, BICHO_IDLE, 0, 1, 48 * 2 + 24, 320, MOVE_CLIMB_UP},
      {"down from a floor over a ladder", 48 * 2 + 24, 320, BICHO_IDLE, 0, 1, 48 * 2 + 24, 480, MOVE_CLIMB_DOWN},
  };
  // Each case on the grid given: a hunter placed as it says asks for its first move.
  auto firstMoves = [&](const auto& onGrid, const auto& list) {
    for (const Case& k : list) {
      bicho* b = add(HUNTER_TYPE, k.x, k.y);
      setWalkGrid(onGrid);
      b->state = k.state;
      b->typeCopy.intParam192 = k.jump;
      b->typeCopy.intParam196 = k.climb;
      EXPECT_EQ(findPiecePath(b, k.tx, k.ty), k.expected) << k.what;
      freeRoomBicho(&r->bichos, b->uniqueId);
    }
  };
  firstMoves(grid, cases);

  // The grid mirrored: the ledge at columns 3..5, reached by the jumps to the left.
  std::vector<std::string> mirrored;
  for (const std::string row : grid) mirrored.emplace_back(row.rbegin(), row.rend());
  const std::initializer_list<const char*> mirroredGrid = {mirrored[0].c_str(), mirrored[1].c_str(),
                                                           mirrored[2].c_str(), mirrored[3].c_str(),
                                                           mirrored[4].c_str(), mirrored[5].c_str()};
  const Case leftward[] = {
      {"a ledge on the left needs a jump", 48 * 6 + 24, 400, BICHO_IDLE, 0, 0, 48 * 5 + 24, 320, MOVE_NONE},
      {"with a jump it is reached on the left", 48 * 6 + 24, 400, BICHO_IDLE, 1, 0, 48 * 5 + 24, 320, MOVE_JUMP_LEFT},
      {"the long jump on the left is cheaper", 48 * 7 + 24, 400, BICHO_IDLE, 1, 0, 48 * 5 + 24, 320,
       MOVE_LONG_JUMP_LEFT},
  };
  firstMoves(mirroredGrid, leftward);
}

TEST_F(PathSearch, ClimbingDownOnlyFromAnOpenLadderOrAFloor) {
  // Column 10 holds a ladder cell over another; row 4 is blocked around it.
  struct Case {
    char upper;
    int32_t expected;
  } cases[] = {{'2', MOVE_CLIMB_DOWN}, {'3', MOVE_CLIMB_DOWN}, {'4', MOVE_NONE}};
  for (const Case& k : cases) {
    std::string row4 = "000000000040000000000";
    row4[10] = k.upper;
    bicho* b = add(HUNTER_TYPE, 48 * 10 + 24, 400);
    setWalkGrid({"111111111111111111111", "111111111111111111111", "111111111111111111111",
                 "000000000000000000000", row4.c_str(), "000000000040000000000"});
    b->typeCopy.intParam196 = 1;
    EXPECT_EQ(findPiecePath(b, 48 * 10 + 24, 480), k.expected) << "from a cell " << k.upper;
    freeRoomBicho(&r->bichos, b->uniqueId);
  }
}

TEST_F(PathSearch, AStartOutsideTheGridPutsTheCreatureOnTheTarget) {
  // Standing in the open piece of column 0 near its left edge: the floor beside it lies outside.
  bicho* b = add(HUNTER_TYPE, 10, 400);
  setWalkGrid({"111111111111111111111", "111111111111111111111", "111111111111111111111",
               "111111111111111111111", "133333333333333333333", "333333333333333333333"});
  EXPECT_EQ(findPiecePath(b, 500, 480), MOVE_NONE);
  EXPECT_FLOAT_EQ(b->x, 500);
  EXPECT_FLOAT_EQ(b->y, 480);
  // A position that is not finite is outside, too, and reads no cell.
  b->x = NAN;
  EXPECT_EQ(findPiecePath(b, 300, 480), MOVE_NONE);
  EXPECT_FLOAT_EQ(b->x, 300);
}

TEST_F(PathSearch, ClimbingUpFromTheTopRowOfAnyGridStaysInside) {
  // Ladder values in row 0 come from no room, but the search must not read above it.
  bicho* b = add(HUNTER_TYPE, 48 * 10 + 24, 80 * 5 + 40);
  setWalkGrid({"444444444444444444444", "444444444444444444444", "444444444444444444444",
               "444444444444444444444", "444444444444444444444", "444444444444444444444"});
  b->typeCopy.intParam192 = b->typeCopy.intParam196 = 1;
  EXPECT_EQ(findPiecePath(b, 48 * 3 + 24, 56), MOVE_LEFT);
  EXPECT_GT(pathStats.rounds, 0);
}

TEST_F(PathSearch, ALadderOutOfTheTopOfTheRoomIsNeverClimbed) {
  // A ladder through the whole column: its run is not closed above, so the grid keeps floors and
  // air there and no way climbs it.
  for (int row = 0; row < ROOM_ROWS; row++) piece(10, row, PIEZA_LADDER | (row == 5 ? PIEZA_FLOOR : 0));
  piece(9, 2, PIEZA_FLOOR);
  open();
  EXPECT_EQ(r->navCodes[10 * ROOM_ROWS + 5], NAV_FLOOR);
  EXPECT_EQ(r->navCodes[10 * ROOM_ROWS + 4], NAV_AIR);
  bicho* b = add(HUNTER_TYPE, 48 * 10 + 24, 480);
  b->typeCopy.intParam196 = 1;
  EXPECT_EQ(findPiecePath(b, 48 * 9 + 24, 240), MOVE_NONE);
}

TEST_F(PathSearch, PathToBichoGatesRangeSightAndLight) {
  open();
  bicho* b = add(HUNTER_TYPE, 100, 480);
  bicho* t = add(PREY_TYPE, 300, 480);
  EXPECT_EQ(pathToBicho(b, t->uniqueId), MOVE_RIGHT);
  EXPECT_EQ(pathToBicho(b, 999999), MOVE_NONE) << "no such creature";
  t->x = 500;
  EXPECT_EQ(pathToBicho(b, t->uniqueId), MOVE_RIGHT) << "400 px away";
  t->x = 501.5f;
  EXPECT_EQ(pathToBicho(b, t->uniqueId), MOVE_NONE) << "more than 400 px away";
  b->typeCopy.displayFlags = DISPLAY_SEES_FAR;
  EXPECT_EQ(pathToBicho(b, t->uniqueId), MOVE_RIGHT);
  b->typeCopy.displayFlags = 0;
  b->typeCopy.typeFlags = TYPE_NEEDS_LIGHT;
  t->x = 300;
  t->lightExposure = 29;
  EXPECT_EQ(pathToBicho(b, t->uniqueId), MOVE_NONE) << "too dark";
  t->lightExposure = 30;
  EXPECT_EQ(pathToBicho(b, t->uniqueId), MOVE_RIGHT);
  b->effectTimer[EFFECT_SHORT_SIGHT] = 1;
  EXPECT_EQ(pathToBicho(b, t->uniqueId), MOVE_NONE) << "effect 52 beyond 40 px";
  b->effectTimer[EFFECT_SHORT_SIGHT] = 0;
  b->x = 15;
  EXPECT_EQ(pathToBicho(b, t->uniqueId), MOVE_NONE) << "too near the edge";
}

TEST_F(PathSearch, FollowPathPressesForEachMove) {
  const float ms[] = {8, 19, 20, 24, 28, 29, 40, 45, 46};
  struct Case {
    int32_t move;
    const char* presses[9];
  } cases[] = {
      {1, {"L", "L", "L", "L", "L", "L", "L", "L", "L"}},
      {14, {"L", "L", "L", "L", "L", "L", "L", "L", "L"}},
      {2, {"R", "R", "R", "R", "R", "R", "R", "R", "R"}},
      {15, {"R", "R", "R", "R", "R", "R", "R", "R", "R"}},
      {3, {"R", "R", "R", "L", "L", "L", "L", "L", "L"}},
      {4, {"R", "R", "U", "U", "U", "L", "L", "L", "L"}},
      {5, {"R", "R", "D", "D", "D", "L", "L", "L", "L"}},
      {6, {"R", "R", "LJ", "LJ", "LJ", "LJ", "L", "L", "L"}},
      {7, {"R", "RJ", "RJ", "RJ", "RJ", "L", "L", "L", "L"}},
      {8, {"L", "L", "L", "L", "L", "L", "L", "L", "L"}},
      {9, {"R", "R", "R", "R", "R", "R", "R", "R", "RJ"}},
  };
  open();
  bicho* b = add(HUNTER_TYPE, 0, 480);
  for (const Case& k : cases)
    for (int i = 0; i < 9; i++) {
      b->x = 48 * 6 + ms[i];
      clearControls(b->pad);
      pressForMove(b, k.move);
      EXPECT_EQ(presses(b), k.presses[i]) << "move " << k.move << " at m = " << ms[i];
    }
  // followPath on a ladder keeps its move without planning again.
  b->state = BICHO_ON_LADDER;
  b->pathMove = MOVE_CLIMB_UP;
  b->x = 48 * 6 + 24;
  b->aiTimer = 5;
  followPath(b, 12345);
  EXPECT_EQ(presses(b), "U");
  EXPECT_EQ(b->pathMove, MOVE_CLIMB_UP);
  EXPECT_EQ(b->pursuing, 1u);
}

TEST_F(PathSearch, WithoutAWayFollowersStepApartAndTurnEveryOneToThreeSeconds) {
  open();
  bicho* first = add(HUNTER_TYPE, 300, 480);
  bicho* second = add(HUNTER_TYPE, 303, 480);
  followPath(first, 999999);
  followPath(second, 999999);
  EXPECT_TRUE(pressed(first, PAD_RIGHT)) << "the one earlier in the list steps away to the right";
  EXPECT_EQ(second->pathMove, MOVE_NONE);

  // Alone, it turns at once and then every 1 to 3 s.
  freeRoomBicho(&r->bichos, second->uniqueId);
  bicho* alone = first;
  alone->facing = 1;
  alone->classWordsC[0] = 0;
  std::vector<float> turns;
  for (int frame = 0; frame < 500; frame++) {
    followPath(alone, 999999);
    if (pressed(alone, PAD_LEFT)) turns.push_back(float(frame) * FRAME);
  }
  ASSERT_GE(turns.size(), 7u);
  EXPECT_FLOAT_EQ(turns[0], 0);
  for (size_t i = 1; i < turns.size(); i++) {
    EXPECT_GE(turns[i] - turns[i - 1], 1.0f - 0.001f);
    EXPECT_LE(turns[i] - turns[i - 1], 3.0f + FRAME);
  }
}

struct SamplePaths : SampleWorldTest {};

TEST_F(SamplePaths, TheStartRoomsLedgeAndTheHuntingRoomsPlatform) {
  newGameWorld(&gameCore, 0);
  struct Case {
    int rx;
    int col, row, tcol, trow;
    int32_t expected;
    int passCol, passRow;
  } cases[] = {
      {6, 16, 5, 10, 3, MOVE_LEFT, 7, 4},
      {10, 4, 5, 12, 3, MOVE_RIGHT, 18, 4},
  };
  for (const Case& k : cases) {
    room* rm = getRoom(&rooms, k.rx, 7, 0);
    ASSERT_NE(rm, nullptr);
    setCurrentRoom(rm);
    bicho* b = addNewBicho(&rm->bichos, 48 * k.col + 24, 80 * k.row + 80, findBichoType(&bichoTypes, "guardia", 1));
    ASSERT_NE(b, nullptr);
    b->roomIndex = roomSlotIndex(rm);
    EXPECT_EQ(findPiecePath(b, 48.0f * float(k.tcol) + 24, 80.0f * float(k.trow) + 80), k.expected) << k.rx;
    EXPECT_TRUE(wayHolds(wayInto(k.tcol, k.trow), k.passCol, k.passRow)) << k.rx;
    freeRoomBicho(&rm->bichos, b->uniqueId);
    setCurrentRoom(nullptr);
  }
}

}  // namespace
