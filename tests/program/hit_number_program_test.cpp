// The real program: beside the training room's dummy, a strike with Space makes the dummy's lost
// life rise as a number over it, in the colour of a number over a creature of the player's foes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/common/test_support.h"
#include "tests/program/real_program.h"

#include <X11/keysym.h>

namespace {

using clock_type = std::chrono::steady_clock;

// The first replayed floating number of the view log (event 25: its place first), or none.
bool floatingNumber(float* x, float* y) {
  for (const std::string& l : viewLines())
    if (std::sscanf(l.c_str(), "fx 25 f %f %f", x, y) == 2) return true;
  return false;
}

// A number over a foe of the player's side is drawn in 0xF0F040.
bool numberColour(uint32_t c) {
  const int r = int((c >> 16) & 255), g = int((c >> 8) & 255), b = int(c & 255);
  return std::abs(r - 0xF0) <= 40 && std::abs(g - 0xF0) <= 40 && std::abs(b - 0x40) <= 40;
}

TEST(HitNumberOnScreen, AStrikeOnTheDummyRisesAsItsNumber) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  std::string line;
  int best = 0;
  float nx = 0, ny = 0;
  bool seen = false;
  // The body starts left of the dummy (232, 480), facing it, within reach of the fist.
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", startInRoom(9, 7, 0, 205, 480)}, true, [&](const ShownWindow& shown) {
    newGameThroughMenus(shown);
    auto deadline = clock_type::now() + std::chrono::seconds(50);
    while (clock_type::now() < deadline && shown.running() && viewLines().empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    settleViewLog();  // the game running, its first frames drawn
    for (int strike = 0; strike < 8 && !seen && shown.running(); strike++) {
      shown.pressKey(XK_space);
      auto until = clock_type::now() + std::chrono::milliseconds(1200);
      while (clock_type::now() < until && !(seen = floatingNumber(&nx, &ny)))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!seen) return;
    line = lastViewLine();
    viewPlacement v{};
    if (!parseViewLine(line, v)) return;
    // Pictures over the next second and a half (a loaded machine draws few frames), each
    // searched for the number's 40 x 24 box from its place up to 30 px higher, as it rises.
    auto until = clock_type::now() + std::chrono::milliseconds(1500);
    while (clock_type::now() < until && best < 20) {
      Screenshot shot = shown.take();
      if (shot.width <= 0) continue;
      for (float top = ny - 30; top <= ny; top += 2) {
        int n = 0;
        for (int y = v.py(top); y <= v.py(top + 24); y++)
          for (int x = v.px(nx - 20); x <= v.px(nx + 20); x++)
            if (x >= 0 && y >= 0 && x < shot.width && y < shot.height && numberColour(shot.at(x, y))) n++;
        best = std::max(best, n);
      }
    }
  });
  ASSERT_TRUE(seen) << "no floating number in the view log; " << r.err;
  viewPlacement v{};
  ASSERT_TRUE(parseViewLine(line, v)) << line;
  EXPECT_EQ(v.rx, 9);
  EXPECT_GE(best, 20) << "number at (" << nx << ", " << ny << "), " << line;
}

}  // namespace
