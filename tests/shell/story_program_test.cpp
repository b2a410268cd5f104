// The short story of the sample world in the real program: a new game plays its opening through
// as a player does (both lines, then the zippo from the bag page).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/common/test_support.h"
#include "tests/shell/real_program.h"

#include <X11/keysym.h>

namespace {

using clock_type = std::chrono::steady_clock;

bool logged(const std::string& text) {
  for (const std::string& l : viewLines())
    if (l.find(text) != std::string::npos) return true;
  return false;
}

TEST(StoryOnScreen, ANewGamePlaysTheOpeningAndTheBodyStandsOnTheStartMarker) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  bool running = false, played = false, first = false;
  viewPlacement v{};
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1"}, true, [&](const ShownWindow& shown) {
    // Enter until the game's first view line: the menu's new game.
    auto deadline = clock_type::now() + std::chrono::seconds(90);
    while (clock_type::now() < deadline && shown.running() && lastViewLine().empty()) {
      shown.pressKey(XK_Return);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    played = playOpening(shown);
    first = logged("dialog 4 line 177 ");
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    running = shown.running();
    parseViewLine(lastViewLine(), v);
  });
  ASSERT_TRUE(running) << r.err;
  EXPECT_TRUE(first) << "the first line showed";
  ASSERT_TRUE(played) << "last menu line: " << r.err;
  // On the start marker (column 4, row 5) of the start room, as before the opening.
  EXPECT_EQ(v.rx, 6);
  EXPECT_EQ(v.ry, 7);
  EXPECT_EQ(v.bx / 48, 4);
  EXPECT_EQ((v.by - 16) / 80, 5);
}

}  // namespace
