// The real program in story room B: the challenge altar used with Enter unlocks challenge 8, and
// standing in the room's middle then shows its countdown above the head, where the view log puts
// the body, and not before.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/common/test_support.h"
#include "tests/program/real_program.h"

#include <X11/keysym.h>

namespace {

using clock_type = std::chrono::steady_clock;

bool bright(uint32_t c) { return (c >> 16 & 255) > 190 && (c >> 8 & 255) > 190 && (c & 255) > 190; }

// Bright pixels of the countdown's box, 70 px above the feet the view line gives.
int countdownPixels(const Screenshot& shot, const std::string& line) {
  viewPlacement v{};
  if (shot.width <= 0 || !parseViewLine(line, v)) return -1;
  int n = 0;
  for (int y = v.py(float(v.by - 90)); y <= v.py(float(v.by - 50)); y++)
    for (int x = v.px(float(v.bx - 45)); x <= v.px(float(v.bx + 45)); x++)
      if (x >= 0 && y >= 0 && x < shot.width && y < shot.height && bright(shot.at(x, y))) n++;
  return n;
}

// The view log draws the altar on (its name holds spaces, which saiLogged's word does not).
bool altarOn() {
  for (const std::string& l : viewLines())
    if (l.find(" altar de retos state 1 ") != std::string::npos) return true;
  return false;
}

TEST(ChallengeOnScreen, TheAltarUnlocksTheMinuteWhoseCountdownShowsAboveTheHead) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  int before = -1, best = -1;
  bool unlocked = false, walked = false;
  std::string line;
  // Frames of 20 ms of the game's time: the waits below are stretches of it, not of the clock.
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", "MORVAK_FRAME_MS=20", startInRoom(13, 6, 0, 216, 480)}, true,
                        [&](const ShownWindow& shown) {
    newGameThroughMenus(shown);
    waitWhileShown(shown, [] { return !viewLines().empty(); }, 120);
    waitFrames(shown, 25);
    before = countdownPixels(shown.take(), lastViewLine());
    // Enter at the altar, before the room's rats come near, until the view log shows it on;
    // again only once 40 frames (0.8 s of the game's time) went by without it.
    const size_t fromAltar = viewLines().size();
    for (int i = 0; i < 4 && shown.running() && !altarOn(); i++) {
      shown.pressKey(XK_Return);
      const long pressed = shown.frames();
      waitWhileShown(shown, [&] { return altarOn() || shown.frames() >= pressed + 40; }, 60);
    }
    unlocked = altarOn();
    if (!unlocked) return;
    // The unlock notice: a line of the dialog box, which stops the world while it shows; Enter
    // completes and closes it (the altar, on, tells nothing more).
    auto dialogSince = [&](const char* start) {
      const std::vector<std::string> lines = viewLines();
      for (size_t i = fromAltar; i < lines.size(); i++)
        if (lines[i].rfind(start, 0) == 0) return i + 1;
      return size_t(0);
    };
    auto closed = [&] {
      const size_t shownAt = dialogSince("dialog 4 ");
      if (!shownAt) return false;
      const std::vector<std::string> lines = viewLines();
      std::string last;
      for (size_t i = shownAt; i < lines.size(); i++)
        if (lines[i].rfind("dialog ", 0) == 0) last = lines[i];
      return last == "dialog 0";
    };
    waitWhileShown(shown, [&] { return dialogSince("dialog 4 ") != 0; }, 60);
    for (int i = 0; i < 8 && shown.running() && !closed(); i++) {
      shown.pressKey(XK_Return);
      const long pressed = shown.frames();
      waitWhileShown(shown, [&] { return closed() || shown.frames() >= pressed + 25; }, 60);
    }
    // Right held until the view log puts the body past x 300 (the room's creatures keep the log
    // changing, so no waiting for it to settle).
    shown.keyDown(XK_Right);
    viewPlacement at{};
    waitWhileShown(shown, [&] { return parseViewLine(lastViewLine(), at) && at.bx >= 300; }, 120);
    shown.keyUp(XK_Right);
    waitFrames(shown, 15);
    walked = parseViewLine(lastViewLine(), at) && at.bx >= 250 && at.bx <= 750;
    if (!walked) return;
    // The pictures of 6 s of the game's time (300 frames).
    const long walkedAt = shown.frames();
    const auto limit = clock_type::now() + std::chrono::seconds(120);
    while (shown.frames() < walkedAt + 300 && clock_type::now() < limit && shown.running() && best < 40) {
      const std::string l = lastViewLine();
      const int n = countdownPixels(shown.take(), l);
      if (n > best) best = n, line = l;
    }
  });
  ASSERT_GE(before, 0) << "no view log: " << r.err;
  ASSERT_TRUE(unlocked) << "the altar never came on: " << lastViewLine();
  ASSERT_TRUE(walked) << lastViewLine();
  viewPlacement v{};
  ASSERT_TRUE(parseViewLine(line, v)) << line;
  EXPECT_EQ(v.rx, 13);
  EXPECT_GE(v.bx, 250);
  EXPECT_LE(v.bx, 750);
  EXPECT_GE(best, 25) << "no countdown above the body at (" << v.bx << ", " << v.by << ")";
  EXPECT_GE(best, before + 20) << "before the altar: " << before;
}

}  // namespace
