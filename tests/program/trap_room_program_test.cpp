// The real program in the trap room: walking along the platform onto the plate, the poison dart
// strikes and a green aura turns around the body, seen in the picture taken when the view log
// replays the aura (event 64).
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

bool auraReplayed() {
  for (const std::string& l : viewLines())
    if (l.rfind("fx 64 ", 0) == 0) return true;
  return false;
}

// The poison aura's green (0x40D040): green above 150, red and blue below 120.
bool auraGreen(uint32_t c) {
  const int r = int((c >> 16) & 255), g = int((c >> 8) & 255), b = int(c & 255);
  return g > 150 && r < 120 && b < 120;
}

// Green pixels in the 80 x 100 box around the body's screen place.
int greenAround(const Screenshot& shot, const viewPlacement& v) {
  int n = 0;
  for (int y = v.py(float(v.by) - 76); y < v.py(float(v.by) + 24); y++)
    for (int x = v.px(float(v.bx) - 40); x < v.px(float(v.bx) + 40); x++)
      if (x >= 0 && y >= 0 && x < shot.width && y < shot.height && auraGreen(shot.at(x, y))) n++;
  return n;
}

TEST(TrapRoomOnScreen, ThePoisonDartTurnsAGreenAuraAroundTheBody) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  int before = -1, best = 0;
  bool replayed = false;
  std::string line;
  // On the platform, left of the plate at x 840.
  // Frames of 20 ms of the game's time: the waits below are stretches of it, not of the clock.
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", "MORVAK_FRAME_MS=20", startInRoom(14, 7, 0, 720, 400)}, true,
                        [&](const ShownWindow& shown) {
    newGameThroughMenus(shown);
    waitWhileShown(shown, [] { return !viewLines().empty(); }, 120);
    waitFrames(shown, 40);
    viewPlacement v{};
    if (!parseViewLine(lastViewLine(), v)) return;
    if (Screenshot first = shown.take(); first.width > 0) before = greenAround(first, v);
    shown.keyDown(XK_Right);
    waitWhileShown(shown, [&] { return auraReplayed() || !parseViewLine(lastViewLine(), v) || v.bx >= 836; }, 120);
    shown.keyUp(XK_Right);
    // The dart flies from the wall: 5 s of the game's time (250 frames) at most.
    const long stepped = shown.frames();
    waitWhileShown(shown, [&] { return (replayed = auraReplayed()) || shown.frames() >= stepped + 250; }, 120);
    replayed = auraReplayed();
    if (!replayed) return;
    // The pictures of the next 1.5 s of the game's time (75 frames), however few a second a
    // loaded machine draws.
    const long aura = shown.frames();
    const auto limit = clock_type::now() + std::chrono::seconds(120);
    while (shown.running() && shown.frames() < aura + 75 && clock_type::now() < limit && best < 30) {
      line = lastViewLine();
      if (!parseViewLine(line, v)) continue;
      Screenshot shot = shown.take();
      if (shot.width > 0) best = std::max(best, greenAround(shot, v));
    }
  });
  ASSERT_TRUE(replayed) << "no aura in the view log; " << lastViewLine() << "; " << r.err;
  viewPlacement v{};
  ASSERT_TRUE(parseViewLine(line, v)) << line;
  EXPECT_EQ(v.rx, 14);
  EXPECT_LT(before, 10) << "no green around the body before the dart";
  EXPECT_GE(best, 30) << line;
}

}  // namespace
