// The archer's room in the real program: the archer sees the body across its floor and shoots,
// and its arrow shows on screen on the stretch of flight the view log gives for it, flying from
// the bow toward the body.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "tests/common/test_support.h"
#include "tests/program/real_program.h"

#include <X11/keysym.h>

namespace {

using clock_type = std::chrono::steady_clock;

// The sample arrow's picture (weapon picture 3) has red fletching, dimmed by the room's light:
// nothing else in the archer's room is as red.
bool arrowColour(uint32_t c) {
  const int r = int((c >> 16) & 255), g = int((c >> 8) & 255), b = int(c & 255);
  return r >= 50 && g * 2 < r && b * 2 < r;
}

TEST(ArcherOnScreen, TheArchersArrowShowsWhereTheViewLogSaysItFlies) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  std::string before, after;
  Screenshot shot;
  // The body stands on the archer's floor left of it, where it faces, within its sight.
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", startInRoom(11, 7, 0, 150, 480)}, true, [&](const ShownWindow& shown) {
    auto waitFor = [&](const std::function<bool()>& done, int seconds) {
      auto until = clock_type::now() + std::chrono::seconds(seconds);
      while (clock_type::now() < until && shown.running() && !done())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return done();
    };
    newGameThroughMenus(shown);
    auto deadline = clock_type::now() + std::chrono::seconds(40);
    while (clock_type::now() < deadline && shown.running() && viewLines().empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    // A picture taken while the log shows the arrow between the archer and the body.
    for (int tries = 0; tries < 40 && shown.running(); tries++) {
      if (!waitFor([&] { return drawnOn(lastViewLine(), "item", "flecha").x >= 0; }, 10)) return;
      before = lastViewLine();
      shot = shown.take();
      after = lastViewLine();
      const drawnPlace a = drawnOn(before, "item", "flecha"), b = drawnOn(after, "item", "flecha");
      const drawnPlace archer = drawnOn(before, "creature", "arquero");
      viewPlacement v{};
      if (a.x >= 0 && b.x >= 0 && parseViewLine(before, v) && a.x < archer.x - 40 && b.x > v.bx + 40) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  viewPlacement v{};
  ASSERT_TRUE(parseViewLine(before, v)) << "view log: '" << before << "' " << r.err;
  EXPECT_EQ(v.rx, 11) << before;
  const drawnPlace archer = drawnOn(before, "creature", "arquero");
  const drawnPlace a = drawnOn(before, "item", "flecha"), b = drawnOn(after, "item", "flecha");
  ASSERT_GE(archer.x, 0) << before;
  ASSERT_GE(a.x, 0) << before;
  ASSERT_GE(b.x, 0) << after;
  EXPECT_LT(a.x, archer.x) << "the arrow leaves the bow";
  EXPECT_LE(b.x, a.x) << "and flies toward the body";
  ASSERT_GT(shot.width, 0);
  const int left = v.px(float(std::min(a.x, b.x) - 24)), right = v.px(float(std::max(a.x, b.x) + 24));
  const int top = v.py(float(std::min(a.y, b.y) - 24)), bottom = v.py(float(std::max(a.y, b.y) + 24));
  int seen = 0;
  for (int y = top; y <= bottom; y++)
    for (int x = left; x <= right; x++)
      if (x >= 0 && y >= 0 && x < shot.width && y < shot.height && arrowColour(shot.at(x, y))) seen++;
  EXPECT_GE(seen, 12) << "no arrow on screen near (" << a.x << ", " << a.y << ") .. (" << b.x << ", " << b.y << ")";
}

}  // namespace
