// The real program under the X server, driven by keys as a person would: in a new game Escape
// shows the in-game menu's root page at its place, Enter walks into the bag and takes the shirt
// off, Escape closes the menu, and leaving the game with yes shows the title again.
// The view log's "menu" lines tell which pages are open, the selected id and the bag's states.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/test_support.h"
#include "tests/program/real_program.h"

// After the test framework: the X headers define macros that clash with its names.
#include <X11/keysym.h>

namespace {

constexpr uint32_t PANEL_CORNER = 0xC8A060;     // window image 1, the frames' corners

int channel(uint32_t c, int shift) { return int((c >> shift) & 255); }
bool near(uint32_t got, uint32_t want, int tolerance) {
  for (int shift : {16, 8, 0})
    if (std::abs(channel(got, shift) - channel(want, shift)) > tolerance) return false;
  return true;
}


// The window pixel of a point of the in-game menu's view (1024 x 704 wide at least, under the
// 64 pixels of the top strip, not slid).
struct MenuView {
  int width, height;
  int px(float x) const {
    const float w = std::max(1024.0f, float(width) * 768 / float(height));
    return int(x * float(width) / w);
  }
  int py(float y) const { return 64 + int(y * float(height - 64) / 704); }
};

// Four pixels of the root's top-left frame corner: its rows start at view (10, 40), the frame
// one cell outside them.
int cornerPixels(const Screenshot& s) {
  const MenuView v{s.width, s.height};
  int n = 0;
  for (int d = 4; d < 8; d++) {
    const int x = v.px(float(d)), y = v.py(30 + float(d));
    if (x < s.width && y < s.height && near(s.at(x, y), PANEL_CORNER, 24)) n++;
  }
  return n;
}

// The title runs again: the front end's log says so.
bool titleShown() {
  const std::string line = lastFrontLine();
  return line.find("front active 1 screen 0 ") != std::string::npos;
}

struct MenuRun {
  bool running = false;
  std::string err;
  std::vector<std::string> steps;  // the menu line each step reached, or what it waited for
  Screenshot root, closed;
  bool title = false;
};

MenuRun playTheMenu() {
  MenuRun run;
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1"}, true, [&](const ShownWindow& shown) {
    using clock = std::chrono::steady_clock;
    newGameThroughMenus(shown);
    auto deadline = clock::now() + std::chrono::seconds(90);
    while (clock::now() < deadline && shown.running() && lastViewLine().empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    settleViewLog();  // the game running, its first frames drawn
    // Presses the key until the last menu line holds the text: again every 5 s while the game
    // has not answered at all (a loaded machine may miss a tap; the opening dialog takes the
    // first keys of a new game), never once it answered.
    auto keyUntil = [&](unsigned long key, const std::string& want) {
      const std::string before = lastMenuLine();
      auto until = clock::now() + std::chrono::seconds(40);
      auto next = clock::now();
      while (clock::now() < until && shown.running()) {
        const std::string now = lastMenuLine();
        if (now.find(want) != std::string::npos) {
          run.steps.push_back(now);
          return true;
        }
        if (now != before) next = until;  // answered: wait for the rest, press no more
        if (clock::now() >= next) {
          shown.holdKey(key, 250);
          next = clock::now() + std::chrono::seconds(5);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      run.steps.push_back("waited for \"" + want + "\", last: " + lastMenuLine());
      return false;
    };
    auto pictureUntil = [&](const std::function<bool(const Screenshot&)>& done, Screenshot& into) {
      auto until = clock::now() + std::chrono::seconds(10);
      do {
        into = shown.take();
        if (into.width > 0 && done(into)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      } while (clock::now() < until && shown.running());
    };
    if (!keyUntil(XK_Escape, "menu pages 500 selected 0 ")) return;
    pictureUntil([](const Screenshot& s) { return cornerPixels(s) == 4; }, run.root);
    if (!keyUntil(XK_Return, "menu pages 500 540 selected")) return;
    if (!keyUntil(XK_Return, "menu pages 500 540 502 selected 21 ")) return;
    if (!keyUntil(XK_Return, "camiseta=117")) return;
    if (!keyUntil(XK_Escape, "menu pages selected -1 ")) return;
    pictureUntil([](const Screenshot& s) { return cornerPixels(s) == 0; }, run.closed);
    if (!keyUntil(XK_Escape, "menu pages 500 selected 0 ")) return;
    for (int i = 0; i < 12 && lastMenuLine().find(" selected 7 ") == std::string::npos; i++) {
      const std::string before = lastMenuLine();
      shown.holdKey(XK_Down, 250);
      auto until = clock::now() + std::chrono::seconds(5);
      while (clock::now() < until && lastMenuLine() == before) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    run.steps.push_back(lastMenuLine());
    shown.holdKey(XK_Return, 150);  // leave game: the question
    // The question shows in the view log's popups; Right and Enter again only while 60 frames
    // after them have not brought the title.
    waitWhileShown(shown, [] {
      std::string popup;
      for (const std::string& l : viewLines())
        if (l.rfind("popup ", 0) == 0) popup = l;
      return !popup.empty() && popup.rfind("popup 0", 0) != 0;
    }, 30);
    auto until = clock::now() + std::chrono::seconds(90);
    while (clock::now() < until && shown.running()) {
      run.title = titleShown();
      if (run.title) break;
      shown.holdKey(XK_Right, 150);  // the question stands on no: over to yes
      waitFrames(shown, 3, 10);
      shown.holdKey(XK_Return, 150);
      waitFramesFor(shown, 60, titleShown, 20);
    }
    run.running = shown.running();
  });
  run.err = r.err;
  return run;
}

TEST(MenuOnScreen, EscapeShowsTheRootEnterTakesTheShirtOffAndLeavingReturnsToTheTitle) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  MenuRun run = playTheMenu();
  std::string steps;
  for (const std::string& s : run.steps) steps += s + "\n";
  ASSERT_TRUE(run.running) << "the program ended or a step was not reached\n" << run.err << steps;
  ASSERT_GE(run.steps.size(), 6u) << steps;
  for (size_t i = 0; i < 5; i++) EXPECT_EQ(run.steps[i].rfind("waited", 0), std::string::npos) << steps;
  // The root's frame at its place for this window, and no frame there once the menu closed.
  ASSERT_GT(run.root.width, 0);
  const MenuView v{run.root.width, run.root.height};
  EXPECT_EQ(cornerPixels(run.root), 4) << std::hex << run.root.at(v.px(5), v.py(35));
  ASSERT_GT(run.closed.width, 0);
  EXPECT_EQ(cornerPixels(run.closed), 0);
  // Leave game was reached and yes showed the title.
  EXPECT_NE(run.steps.back().find(" selected 7 "), std::string::npos) << steps;
  EXPECT_TRUE(run.title) << steps << lastFrontLine();
}

}  // namespace
