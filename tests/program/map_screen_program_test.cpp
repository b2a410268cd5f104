// The real program under the X server: in a new game M opens the world-map screen over the room
// picture, with its hint line, and M again brings the room back.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "tests/common/test_support.h"
#include "tests/program/real_program.h"

// After the test framework: the X headers define macros that clash with its names.
#include <X11/keysym.h>

namespace {

uint32_t pixelAt(const Screenshot& s, int x, int y) {
  return x < 0 || y < 0 || x >= s.width || y >= s.height ? 0xDEAD : s.at(x, y);
}
int channel(uint32_t c, int shift) { return int((c >> shift) & 255); }

// Pixels of the hint's colour 0x6B6EFE in the box right and below (20, 446), in view units.
int hintPixels(const Screenshot& s, const viewPlacement& v) {
  int n = 0;
  for (int y = v.py(440); y <= v.py(470); y++)
    for (int x = v.px(18); x <= v.px(220); x++) {
      uint32_t c = pixelAt(s, x, y);
      if (c == 0xDEAD) continue;
      if (std::abs(channel(c, 16) - 0x6B) < 24 && std::abs(channel(c, 8) - 0x6E) < 24 && std::abs(channel(c, 0) - 0xFE) < 24)
        n++;
    }
  return n;
}

bool grey(uint32_t c) {
  int r = channel(c, 16), g = channel(c, 8), b = channel(c, 0);
  return std::abs(r - g) <= 8 && std::abs(g - b) <= 8 && std::abs(r - b) <= 8 && r >= 0x70;
}
bool black(uint32_t c) { return channel(c, 16) < 16 && channel(c, 8) < 16 && channel(c, 0) < 16; }

struct Pictures {
  viewPlacement v{};
  Screenshot room, map, back;
  bool running = false;
  std::string err;
};

// A new game, then M, then M again, with a picture of each.
Pictures mapAndBack() {
  Pictures p;
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", "MORVAK_FRAME_MS=20"}, true, [&](const ShownWindow& shown) {
    newGameThroughMenus(shown);
    waitWhileShown(shown, [] { return !lastViewLine().empty(); }, 120);
    // The new game's opening first, as a player plays it.
    if (!playOpening(shown)) return;
    waitFrames(shown, 75);
    parseViewLine(lastViewLine(), p.v);
    p.room = shown.take();
    // A loaded machine draws few frames a second: each picture waits for what it should show,
    // and a key the game did not answer within 50 frames it drew is pressed again, as a person
    // would (never sooner: a second M would close the map again).
    auto pressUntil = [&](const std::function<bool(const Screenshot&)>& done, Screenshot& into) {
      for (int i = 0; i < 5 && shown.running(); i++) {
        shown.holdKey(XK_m, 150);  // held over two frames, so that the game sees it
        if (waitFramesFor(shown, 50, [&] {
              into = shown.take();
              return into.width > 0 && done(into);
            }, 120))
          return;
      }
    };
    pressUntil([&](const Screenshot& s) { return hintPixels(s, p.v) > 0; }, p.map);
    pressUntil([&](const Screenshot& s) { return hintPixels(s, p.v) == 0; }, p.back);
    p.running = shown.running();
  });
  p.err = r.err;
  return p;
}

TEST(MapScreenOnScreen, MOpensTheMapWithItsHintAndMAgainBringsTheRoomBack) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  Pictures p = mapAndBack();
  ASSERT_TRUE(p.running) << p.err;
  ASSERT_GT(p.room.width, 0);
  ASSERT_GT(p.map.width, 0);
  ASSERT_GT(p.back.width, 0);
  EXPECT_EQ(p.v.rx, 6);
  EXPECT_EQ(p.v.ry, 7);
  const viewPlacement& v = p.v;
  auto at = [&](const Screenshot& s, float x, float y) { return pixelAt(s, v.px(x), v.py(y)); };

  // The hint line, and the room picture gone: the ledge's lit floor is black under the map.
  EXPECT_GT(hintPixels(p.map, v), 4);
  EXPECT_EQ(hintPixels(p.room, v), 0);
  const float ledgeX = 10 * 48 + 24, ledgeY = 80 * 3 + 88;
  EXPECT_FALSE(black(at(p.room, ledgeX, ledgeY))) << std::hex << at(p.room, ledgeX, ledgeY);
  EXPECT_TRUE(black(at(p.map, ledgeX, ledgeY))) << std::hex << at(p.map, ledgeX, ledgeY);

  // M again: the room is back.
  EXPECT_EQ(hintPixels(p.back, v), 0);
  EXPECT_FALSE(black(at(p.back, ledgeX, ledgeY))) << std::hex << at(p.back, ledgeX, ledgeY);
}

// The start room's tile (6, 7) in its area's grey under the pulse, an arrow toward the middle
// room, and nothing where the middle room's tile would be: the character's frame update marks the
// room it stands in as visited, and the map draws only visited rooms.
TEST(MapScreenOnScreen, TheStartRoomsTileShowsWithAnArrowTowardTheMiddleRoom) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  Pictures p = mapAndBack();
  ASSERT_TRUE(p.running) << p.err;
  ASSERT_GT(p.map.width, 0);
  const viewPlacement& v = p.v;
  auto at = [&](const Screenshot& s, float x, float y) { return pixelAt(s, v.px(x), v.py(y)); };
  uint32_t tile = at(p.map, 400, 229);
  EXPECT_TRUE(grey(tile)) << std::hex << tile;
  int arrow = 0;
  for (int dy = -1; dy <= 1; dy++)
    for (int dx = -1; dx <= 1; dx++) {
      uint32_t c = at(p.map, 432.5f + float(dx), 229.5f + float(dy));
      arrow += channel(c, 16) > 0xE0 && channel(c, 8) > 0xE0 && channel(c, 0) > 0xE0;
    }
  EXPECT_GE(arrow, 3) << "no white arrow toward the middle room";
  EXPECT_TRUE(black(at(p.map, 450, 229))) << std::hex << at(p.map, 450, 229);
  // The hero's room framed in yellow, above, below and beside its tile. Its right side lies over
  // the arrow's lit edge, which makes it a paler yellow: yellow is red and green well above blue.
  auto yellow = [](uint32_t c) {
    return channel(c, 16) > 0x90 && channel(c, 8) > 0x70 && channel(c, 0) + 0x40 < channel(c, 16) &&
           channel(c, 0) + 0x30 < channel(c, 8);
  };
  int framed = 0;
  for (const auto& pt : {std::pair<float, float>{400, 214.5f}, {400, 243.5f}, {373.5f, 229}, {426.5f, 229}})
    framed += yellow(at(p.map, pt.first, pt.second));
  EXPECT_EQ(framed, 4) << "the hero's room is not framed";
}

}  // namespace
