// The editor's room miniature as it appears on screen (Xvfb).
#include <vector>

#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "game/view/room/room_miniature.h"
#include "tests/common/test_support.h"
#include "tests/common/test_window.h"
#include "tools/common/idb_writer.h"

namespace {

constexpr int W = 256, H = 192;

void fill(std::vector<uint8_t>& px, int texWidth, int x0, int x1, int y0, int y1, uint32_t rgb) {
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) {
      uint8_t* p = &px[size_t((y * texWidth + x) * 4)];
      p[0] = uint8_t(rgb >> 16);
      p[1] = uint8_t(rgb >> 8);
      p[2] = uint8_t(rgb);
      p[3] = 255;
    }
}

TEST(RoomMiniature, FloorsWallsLaddersAndTheRepeatedBottomRowAtTheirPlaces) {
  if (!openTestWindow(W, H)) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  // Image 0 a red 48 x 40 floor, image 1 a green 24 x 40 wall, image 2 a blue 48 x 16 ladder.
  std::vector<uint8_t> px(120 * 40 * 4, 0);
  fill(px, 120, 0, 48, 0, 40, 0xFF0000);
  fill(px, 120, 48, 72, 0, 40, 0x00FF00);
  fill(px, 120, 72, 120, 0, 16, 0x0000FF);
  t_idbSource src;
  src.addTexture(120, 40, 4, px);
  src.addImage(0, 0, 0, 48, 40);
  src.addImage(0, 48, 0, 72, 40);
  src.addImage(0, 72, 0, 120, 16);
  ASSERT_TRUE(writeIdbFile("editor_wall.idb", src, false));
  t_idb walls = {};
  ASSERT_EQ(walls.open("editor_wall.idb", false, false), 1);
  walls.textures.list[0].linear = 0;

  pieza grid[ROOM_PIEZAS] = {};
  auto at = [&](int c, int r) -> pieza& { return grid[c * ROOM_ROWS + r]; };
  at(0, 0) = PIEZA_FLOOR;
  at(2, 1) = PIEZA_WALL;
  at(4, 2) = PIEZA_PILLAR;
  at(6, 3) = PIEZA_LADDER;
  at(8, 5) = PIEZA_FLOOR | 0x1000;  // other bits draw nothing
  at(10, 4) = 0xFFFF0000u;  // code, background and surface bits draw nothing
  // Scale 1/4: a pieza is 12 x 20, rows start 4 lower.
  drawRoomMiniature(grid, 0.25f, 0, 0, &walls);
  struct {
    int x, y;
    uint32_t want;
  } cases[] = {
      {0, 4, 0xFF0000},   {11, 13, 0xFF0000}, {12, 8, 0},        {5, 3, 0},       {5, 14, 0},
      {25, 25, 0x00FF00}, {29, 25, 0x00FF00}, {31, 25, 0},       // the wall is half a pieza
      {50, 45, 0x00FF00}, {58, 45, 0xFF0000},                     // pillar: floor and wall
      {78, 60, 0x0000FF}, {78, 63, 0x0000FF}, {78, 64, 0},       {78, 59, 0},     // ladder 4 higher
      {100, 105, 0xFF0000}, {100, 117, 0xFF0000}, {100, 119, 0},                 // bottom row twice
      {125, 90, 0},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(colorNear(testPixel(c.x, c.y), c.want, 2))
        << c.x << "," << c.y << " " << std::hex << testPixel(c.x, c.y);
  closeTestFrame();
  walls.free(true);
}

}  // namespace
