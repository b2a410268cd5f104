// The real program in the fire room: the body walks onto the dart plate, the fire dart strikes
// and flames burn on its body and light the dark floor orange around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/common/test_support.h"
#include "tests/shell/real_program.h"

#include <X11/keysym.h>

namespace {

using clock_type = std::chrono::steady_clock;

bool fireColoured(uint32_t c) {
  const int r = int((c >> 16) & 255), b = int(c & 255);
  return r > 120 && r - b >= 60;
}

struct Measure {
  int fire = 0;    // fire-coloured pixels in the body's box
  long red = 0;    // red of the floor beside it
};

Measure measure(const Screenshot& shot, const viewPlacement& v) {
  Measure m;
  for (int y = v.py(float(v.by) - 56); y <= v.py(float(v.by) + 2); y++)
    for (int x = v.px(float(v.bx) - 20); x <= v.px(float(v.bx) + 20); x++)
      if (x >= 0 && y >= 0 && x < shot.width && y < shot.height && fireColoured(shot.at(x, y))) m.fire++;
  for (int y = v.py(float(v.by) + 2); y <= v.py(float(v.by) + 14); y++)
    for (int x = v.px(float(v.bx) - 90); x <= v.px(float(v.bx) - 40); x++)
      if (x >= 0 && y >= 0 && x < shot.width && y < shot.height) m.red += long((shot.at(x, y) >> 16) & 255);
  return m;
}

TEST(FireRoomOnScreen, TheDartSetsTheBodyBurningAndItLightsTheRoom) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  Measure before, after;
  std::string beforeLine, afterLine;
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", startInRoom(15, 7, 0, 480, 480)}, true, [&](const ShownWindow& shown) {
    auto deadline = clock_type::now() + std::chrono::seconds(40);
    while (clock_type::now() < deadline && shown.running() && viewLines().empty()) {
      shown.pressKey(XK_Return);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    viewPlacement v{};
    beforeLine = lastViewLine();
    if (!parseViewLine(beforeLine, v)) return;
    Screenshot first = shown.take();
    if (first.width <= 0) return;
    before = measure(first, v);
    // Onto the plate at x 600.
    shown.keyDown(XK_Right);
    auto walk = clock_type::now() + std::chrono::seconds(6);
    while (clock_type::now() < walk && parseViewLine(lastViewLine(), v) && v.bx < 600)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    shown.keyUp(XK_Right);
    // The flames burn for 5 s; the dart's own flares are gone after the first.
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    auto until = clock_type::now() + std::chrono::milliseconds(2000);
    while (clock_type::now() < until) {
      afterLine = lastViewLine();
      if (!parseViewLine(afterLine, v)) continue;
      Screenshot shot = shown.take();
      if (shot.width <= 0) continue;
      Measure m = measure(shot, v);
      if (m.fire > after.fire) after = m;
    }
  });
  viewPlacement v{};
  ASSERT_TRUE(parseViewLine(afterLine, v)) << "no view line; " << r.err;
  EXPECT_EQ(v.rx, 15);
  EXPECT_GE(after.fire - before.fire, 40) << beforeLine << " / " << afterLine;
  EXPECT_GT(after.red, before.red) << "the burning body lights the floor beside it";
}

}  // namespace
