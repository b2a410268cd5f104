// The real program under the X server: in a new game Escape shows the in-game menu's root page
// at the left, framed, the view log names its pages and the bag; Escape again takes it away.
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/test_support.h"
#include "tests/shell/real_program.h"

// After the test framework: the X headers define macros that clash with its names.
#include <X11/keysym.h>

namespace {

int channel(uint32_t c, int shift) { return int((c >> shift) & 255); }

// Pixels of the panel corners' colour (0xC8A060) where the root page lies: the left part of
// the window below the top strip.
int cornerPixels(const Screenshot& s) {
  int n = 0;
  for (int y = 64; y < 400 && y < s.height; y++)
    for (int x = 0; x < 260 && x < s.width; x++) {
      uint32_t c = s.at(x, y);
      if (std::abs(channel(c, 16) - 0xC8) < 12 && std::abs(channel(c, 8) - 0xA0) < 12 && std::abs(channel(c, 0) - 0x60) < 12)
        n++;
    }
  return n;
}

std::string lastMenuLine() {
  std::string last;
  for (const std::string& line : viewLines())
    if (line.rfind("menu ", 0) == 0) last = line;
  return last;
}

TEST(MenuOnScreen, EscapeShowsTheRootPageAndEscapeAgainTakesItAway) {
  Screenshot before, open, closed;
  std::string openLine, closedLine;
  bool running = false;
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1"}, true, [&](const ShownWindow& shown) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < deadline && shown.running() && lastViewLine().empty()) {
      shown.pressKey(XK_Return);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    before = shown.take();
    // A loaded machine draws few frames a second: each step waits for what it should show.
    auto waitFor = [&](const std::function<bool()>& done) {
      auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (std::chrono::steady_clock::now() < until && shown.running() && !done())
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    };
    shown.pressKey(XK_Escape);
    waitFor([&] { return lastMenuLine().rfind("menu pages 500 ", 0) == 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    open = shown.take();
    openLine = lastMenuLine();
    shown.pressKey(XK_Escape);
    waitFor([&] { return lastMenuLine().rfind("menu pages selected", 0) == 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    closed = shown.take();
    closedLine = lastMenuLine();
    running = shown.running();
  });
  ASSERT_TRUE(running) << r.err;
  ASSERT_GT(open.width, 0);
  EXPECT_EQ(openLine.rfind("menu pages 500 selected ", 0), 0u) << openLine;
  EXPECT_NE(openLine.find("camiseta=106"), std::string::npos) << openLine;
  EXPECT_GT(cornerPixels(open), cornerPixels(before) + 40);
  EXPECT_EQ(closedLine.rfind("menu pages selected -1", 0), 0u) << closedLine;
  EXPECT_LT(cornerPixels(closed), cornerPixels(before) + 10);
}

}  // namespace
