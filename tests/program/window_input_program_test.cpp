// The real program under the X server, steered by the mouse as a person would: over the in-game
// menu's root page a move selects the row under the mouse and a click opens that row's page.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/test_support.h"
#include "tests/program/real_program.h"

// After the test framework: the X headers define macros that clash with its names.
#include <X11/keysym.h>

namespace {

std::string lastMenuLine() {
  std::vector<std::string> lines = viewLines();
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (it->rfind("menu ", 0) == 0) return *it;
  return std::string();
}

bool waitForMenu(const ShownWindow& shown, const std::string& want, int seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until && shown.running()) {
    if (lastMenuLine().find(want) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

TEST(WindowInputOnScreen, AMouseMoveSelectsTheRootRowUnderItAndAClickOpensItsPage) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  std::vector<std::string> steps;
  bool opened = false, moved = false;
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", "MORVAK_SHOWN_LOG=1"}, true, [&](const ShownWindow& shown) {
    using clock = std::chrono::steady_clock;
    newGameThroughMenus(shown);
    auto deadline = clock::now() + std::chrono::seconds(90);
    while (clock::now() < deadline && shown.running() && lastViewLine().empty())
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    settleViewLog();  // the game running, its first frames drawn
    for (int i = 0; i < 8 && shown.running() && !waitForMenu(shown, "menu pages 500 selected 0 ", 4); i++)
      shown.holdKey(XK_Escape, 250);
    steps.push_back(lastMenuLine());
    // Down the root's rows from the first row (the bag), over its word where the shown log says
    // the page wrote it, until the selection leaves it, then back up onto it: a click there
    // opens the bag's page, 540. A row takes the mouse only as wide as the page's longest text.
    int x = -1, y = -1;
    waitWhileShown(shown, [&] {
      for (const std::string& line : logLines("log_shown.txt")) {
        int tx, ty, used = 0;
        if (std::sscanf(line.c_str(), "text %d %d %n", &tx, &ty, &used) == 2 && used > 0 &&
            line.substr(size_t(used)) == "Bag")
          x = tx + 8, y = ty;
      }
      return x >= 0;
    }, 20);
    ASSERT_GE(x, 0) << "the shown log never held the root page's bag row\n" << steps.back();
    const Screenshot s = shown.take();
    for (; y < s.height * 7 / 8 && shown.running() && !moved; y += 12) {
      shown.mouseMove(x, y);
      waitFrames(shown, 2, 10);  // the frames that saw the pointer there
      const std::string line = lastMenuLine();
      moved = line.rfind("menu pages 500 selected ", 0) == 0 && line.find(" selected 0 ") == std::string::npos &&
              line.find(" selected -1 ") == std::string::npos;
      if (moved) steps.push_back(line);
    }
    for (y -= 12; moved && y > 0 && shown.running(); y -= 6) {
      shown.mouseMove(x, y);
      if (waitForMenu(shown, "menu pages 500 selected 0 ", 1)) break;
    }
    steps.push_back(lastMenuLine());
    // Again only while the menu never answered: a loaded machine may miss a click's frames.
    for (int i = 0; i < 3 && moved && !opened && shown.running(); i++) {
      shown.click(x, y, 1);
      opened = waitForMenu(shown, "menu pages 500 540 ", 6);
    }
    if (!opened) steps.push_back("last: " + lastMenuLine());
  });
  std::string all;
  for (const std::string& s : steps) all += s + "\n";
  EXPECT_TRUE(moved) << all << r.err;
  EXPECT_TRUE(opened) << all << r.err;
}

}  // namespace
