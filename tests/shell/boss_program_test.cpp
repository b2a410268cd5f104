// The class-5 boss in the real program: started by the bell of boss room (8, 9, 0), Enter at the
// bell wakes it; once it has risen into the room its head shows where the view log draws it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "tests/common/test_support.h"
#include "tests/shell/real_program.h"

#include <X11/keysym.h>

namespace {

using clock_type = std::chrono::steady_clock;

// The head's yellow (0xC8C040), drawn unlit.
bool headColour(uint32_t c) {
  // The shift binds tighter than the mask, so c >> 16 & 255 is the red byte. 0xC8C040 splits into
  // 200, 192 and 64 and passes; white fails on its blue of 255.
  const int r = int(c >> 16 & 255), g = int(c >> 8 & 255), b = int(c & 255);
  return r > 150 && g > 150 && b < 110;
}

TEST(BossOnTheRealProgram, EnterAtTheBellWakesTheBossWhoseHeadShowsWhereTheViewLogDrawsIt) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  std::string before, after;
  Screenshot shot;
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", startInRoom(8, 9, 0, 120, 480)}, true, [&](const ShownWindow& shown) {
    // Polls every 20 ms and asks done() once more after the loop, so a condition met just at the
    // deadline or as the program ends still counts.
    auto waitFor = [&](const std::function<bool()>& done, int seconds) {
      auto until = clock_type::now() + std::chrono::seconds(seconds);
      while (clock_type::now() < until && shown.running() && !done())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      return done();
    };
    newGameThroughMenus(shown);
    auto deadline = clock_type::now() + std::chrono::seconds(30);
    while (clock_type::now() < deadline && shown.running() && viewLines().empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    // Asleep it waits out of the room (x 5000); Enter by the bell until it has come in and risen.
    auto risen = [] {
      const drawnPlace p = drawnOn(lastViewLine(), "creature", "jefe yelmo");
      return p.x >= 0 && p.x < 1008 && p.y > 0 && p.y < 400;
    };
    // Unlike risen, this ignores the height: the Enter presses stop as soon as the boss is in the
    // room, even while it is still rising.
    auto inRoom = [] {
      const drawnPlace p = drawnOn(lastViewLine(), "creature", "jefe yelmo");
      return p.x >= 0 && p.x < 1008;
    };
    for (int i = 0; i < 5 && shown.running() && !inRoom(); i++) {
      shown.pressKey(XK_Return);
      waitFor(inRoom, 4);
    }
    // The reason travels in before, which the assertions after the run print.
    if (!waitFor(risen, 25)) {
      before = "never risen: " + lastViewLine();
      return;
    }
    // Picture and log are not taken at the same instant, so the log is read on both sides of the
    // shot. A head that went from x 500 to 503 between the readings is tried again; 500 to 502 is
    // accepted. After 40 tries the last shot is judged as it is.
    for (int tries = 0; tries < 40 && shown.running(); tries++) {
      before = lastViewLine();
      shot = shown.take();
      after = lastViewLine();
      const drawnPlace a = drawnOn(before, "creature", "jefe yelmo"), b = drawnOn(after, "creature", "jefe yelmo");
      if (a.x >= 0 && b.x >= 0 && std::abs(a.x - b.x) <= 2 && std::abs(a.y - b.y) <= 2) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
  });
  viewPlacement v{};
  ASSERT_TRUE(parseViewLine(before, v)) << "view log: '" << before << "' " << r.err;
  EXPECT_EQ(v.rx, 8);
  EXPECT_EQ(v.ry, 9);
  const drawnPlace head = drawnOn(before, "creature", "jefe yelmo");
  ASSERT_GE(head.x, 0) << "the boss was never drawn: " << before;
  ASSERT_LT(head.x, 1008) << "the bell never woke it: " << before;
  ASSERT_LT(head.y, 400) << before;
  ASSERT_GT(shot.width, 0);
  int seen = 0;
  // Scans 28 x 20 room units around the logged head, turned into window pixels by the view's
  // placement. The bounds are tested before at() reads a pixel, since the box can reach past the
  // picture's edge.
  for (int y = v.py(float(head.y - 10)); y <= v.py(float(head.y + 10)); y++)
    for (int x = v.px(float(head.x - 14)); x <= v.px(float(head.x + 14)); x++)
      if (x >= 0 && y >= 0 && x < shot.width && y < shot.height && headColour(shot.at(x, y))) seen++;
  const int cx = v.px(float(head.x)), cy = v.py(float(head.y));
  // On failure the message ends with the colour at the head's centre in hex, or 0 when that point
  // lies outside the picture.
  EXPECT_GE(seen, 20) << "no head on screen at (" << head.x << ", " << head.y << "): " << std::hex
                      << (cx >= 0 && cy >= 0 && cx < shot.width && cy < shot.height ? shot.at(cx, cy) : 0u);
}

}  // namespace
