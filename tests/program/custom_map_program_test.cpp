// The real program under the X server: the menus open the sample custom map for editing;
// walking right into the mine room shows that room as its dressing made it: the mine's rock
// behind, the torches burning beside the door, the supports at the ends of the floor run there.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "tests/common/test_support.h"
#include "tests/program/real_program.h"

// After the test framework: the X headers define macros that clash with its names.
#include <X11/keysym.h>

namespace {

uint32_t pixelAt(const Screenshot& s, int x, int y) {
  return x < 0 || y < 0 || x >= s.width || y >= s.height ? 0 : s.at(x, y);
}

// Pixels in the room box (x0, y0) .. (x1, y1) that pass the test.
template <typename F>
int countIn(const Screenshot& s, const viewPlacement& v, int x0, int y0, int x1, int y1, F test) {
  int n = 0;
  for (int y = v.py(float(y0)); y <= v.py(float(y1)); y++)
    for (int x = v.px(float(x0)); x <= v.px(float(x1)); x++) n += test(pixelAt(s, x, y)) ? 1 : 0;
  return n;
}

// The torches light orange: rock under them keeps little blue (a sky would keep some), and the
// pale supports stand out brighter and yellower than the rock.
float ratio(uint32_t c, int shift) { return float((c >> shift) & 255) / std::max(1.0f, float((c >> 16) & 255)); }
bool litRock(uint32_t c) {
  return ((c >> 16) & 255) >= 20 && ratio(c, 0) < 0.25f && ratio(c, 8) > 0.4f && ratio(c, 8) < 0.65f;
}
bool litSupport(uint32_t c) { return ((c >> 16) & 255) >= 90 && ratio(c, 8) >= 0.62f; }
bool fire(uint32_t c) {
  const int r = int((c >> 16) & 255), g = int((c >> 8) & 255), b = int(c & 255);
  return r > 150 && g > 40 && g < r && b < g / 2 + 30;
}

// The picture beside the build, to look at when a check fails.
void keepShot(const Screenshot& s) {
  std::ofstream out(std::string(MORVAK_CONTENT_DIR) + "/../custom_map_mine.ppm", std::ios::binary);
  out << "P6\n" << s.width << " " << s.height << "\n255\n";
  for (uint32_t px : s.pixels) out.put(char(px >> 16)).put(char(px >> 8)).put(char(px));
}

TEST(CustomMapOnScreen, TheMineRoomIsDressedAndLitByItsTorches) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  Screenshot shot;
  std::string line;
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1"}, true, [&](const ShownWindow& shown) {
    editCustomMapThroughMenus(shown);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(50);
    while (std::chrono::steady_clock::now() < deadline && shown.running() && lastViewLine().empty())
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
    shown.keyDown(XK_Right);
    while (std::chrono::steady_clock::now() < deadline && shown.running()) {
      viewPlacement v{};
      if (parseViewLine(lastViewLine(), v) && v.rx == 7 && v.bx >= 300) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    shown.keyUp(XK_Right);
    settleViewLog();  // the body come to a stop
    shot = shown.take();
    line = lastViewLine();
  });
  viewPlacement v{};
  ASSERT_TRUE(parseViewLine(line, v)) << "view log: '" << line << "' " << r.err;
  ASSERT_EQ(v.rx, 7) << line;
  ASSERT_GT(shot.width, 0);
  // The door stands in column 17 of row 4 (x 816 to 864, its floor at y 400); its two torches
  // at x 816 and 856 and the torch holder's at 793, their flames near the top of each torch.
  keepShot(shot);
  for (int x : {816, 856}) EXPECT_GE(countIn(shot, v, x - 8, 376, x + 8, 392, fire), 3) << "no flame at x " << x;
  // The end of the floor run left of the door holds its supports (about x 772 to 796, y 390 to
  // 414), and the mine's rock shows behind, lit, where the map's own piezas had the open sky.
  EXPECT_GE(countIn(shot, v, 740, 396, 800, 414, litSupport), 6) << "no support left of the door";
  EXPECT_GE(countIn(shot, v, 720, 320, 800, 380, litRock), 200) << "no mine rock left of the door";
}

}  // namespace
