// The real program as a new player meets its menu keys, read through the shown log and the
// window's pictures: the options say which keys go back and a key without a name is refused
// with a line on its row; in the game the bag's hint names its sort and the back keys; F11
// pauses with the game still to be seen under the popup.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/test_support.h"
#include "tests/program/real_program.h"

// After the test framework: the X headers define macros that clash with its names.
#include <X11/keysym.h>

namespace {

// Whether the frame the shown log holds now draws a text that is exactly this one.
bool shownNow(const std::string& text) {
  for (const std::string& line : logLines("log_shown.txt")) {
    if (line.rfind("text ", 0) != 0) continue;
    // "text x y <text>"
    size_t at = line.find(' ', 5);
    if (at == std::string::npos) continue;
    at = line.find(' ', at + 1);
    if (at != std::string::npos && line.compare(at + 1, std::string::npos, text) == 0) return true;
  }
  return false;
}

bool waitShown(const ShownWindow& shown, const std::string& text, int seconds = 30) {
  return waitWhileShown(shown, [&] { return shownNow(text); }, seconds);
}

// The mean light of a rectangle of the picture (0 black).
double light(const Screenshot& s, int x0, int y0, int x1, int y1) {
  const Screenshot black{s.width, s.height, std::vector<uint32_t>(s.pixels.size(), 0)};
  return pictureChange(black, s, x0, y0, x1, y1);
}

struct KeysRun {
  std::vector<std::string> missing;  // texts that never showed, and steps never reached
  Screenshot beforePause, paused;
  std::string err;
};

KeysRun playTheKeys() {
  KeysRun run;
  writeFileBytes("config.cfg", "<config><screenMode>2</screenMode></config>");
  RunResult r = runGame({}, {"MORVAK_SHOWN_LOG=1", "MORVAK_VIEW_LOG=1"}, true, [&](const ShownWindow& shown) {
    auto need = [&](bool reached, const std::string& what) {
      if (!reached) run.missing.push_back(what + " (front: " + lastFrontLine() + ", menu: " + lastMenuLine() + ")");
      return reached;
    };
    auto mustShow = [&](const std::string& text) { return need(waitShown(shown, text), "\"" + text + "\""); };
    if (!need(passFirstRun(shown), "the first run")) return;
    // The title's options: the back keys, then a key binding that waits for a key.
    if (!need(stepFront(shown, XK_Right, {"title 8"}) && stepFront(shown, XK_Right, {"title 3"}), "title 3")) return;
    if (!need(stepFront(shown, XK_Return, {"screen 1", "pages 512 selected"}), "the options")) return;
    mustShow("Backspace: back one page     Esc: back to the title");
    if (!need(downToFront(shown, 180) && stepFront(shown, XK_Return, {"512 102"}), "the controls")) return;
    if (!need(stepFront(shown, XK_Return, {"512 102 531"}), "the key bindings")) return;
    if (!need(stepFront(shown, XK_Return, {"531 554"}), "a key binding's capture")) return;
    shown.pressKey(XK_Control_L);
    mustShow("Climb up: that key cannot be bound, press another (Esc: cancel)");
    if (!need(stepFront(shown, XK_Escape, {"pages 512 102 531 selected"}), "the capture cancelled")) return;
    // Back one page at a time, to the change log, which says what it is and which version.
    if (!need(stepFront(shown, XK_BackSpace, {"pages 512 102 selected"}), "back to the controls")) return;
    if (!need(stepFront(shown, XK_BackSpace, {"pages 512 selected 180"}), "back to the options")) return;
    mustShow("Change log");
    if (!need(downToFront(shown, 425), "the change log's row")) return;
    // The front end's log rests while the parchment shows: the parchment's own text tells.
    bool parchment = false;
    for (int i = 0; i < 3 && !parchment && shownNow("Change log"); i++) {
      shown.holdKey(XK_Return, 150);
      parchment = waitShown(shown, "Version 1.50.6", 30);
    }
    if (!need(parchment, "\"Version 1.50.6\" on the change log")) return;
    // Escape again only while the parchment still shows (a busy frame missed the key): once it
    // went, one more would leave the options.
    bool options = false;
    for (int i = 0; i < 3 && !options && shownNow("Version 1.50.6"); i++) {
      shown.holdKey(XK_Escape, 150);
      options = waitShown(shown, "Change log", 30);
    }
    if (!need(options, "the options after the change log")) return;
    if (!need(stepFront(shown, XK_Up, {"pages 512 selected 180"}) && stepFront(shown, XK_Return, {"512 102"}),
              "the controls again"))
      return;
    if (!need(stepFront(shown, XK_Escape, {"screen 0"}), "the title from the controls")) return;
    if (!need(stepFront(shown, XK_Left, {"title 8"}) && stepFront(shown, XK_Left, {"title 7"}), "title 7")) return;
    // The game: the bag's hint, then the pause.
    if (!need(newGameThroughMenus(shown), "a new game")) return;
    if (!need(passOpening(shown), "the opening")) return;
    if (!need(openBagEntryPage(shown, "zippo"), "the zippo's page")) return;
    mustShow("K/Y: Sort the bag");
    mustShow("Backspace: back one page     Esc: close the menu");
    for (int i = 0; i < 3 && lastMenuLine().find("menu pages selected -1 ") == std::string::npos; i++) {
      shown.holdKey(XK_Escape, 150);
      waitWhileShown(shown, [] { return lastMenuLine().find("menu pages selected -1 ") != std::string::npos; }, 10);
    }
    settleViewLog();
    waitFrames(shown, 20, 60);
    run.beforePause = shown.take();
    bool paused = false;
    for (int i = 0; i < 4 && !paused; i++) {
      shown.holdKey(XK_F11, 150);
      paused = waitShown(shown, "The game is paused", 15);
    }
    if (!need(paused, "the pause popup")) return;
    waitFrames(shown, 10, 60);
    run.paused = shown.take();
  });
  run.err = r.err;
  return run;
}

TEST(MenuKeysOnScreen, TheMenusSayTheirBackKeysRefuseUnnamedKeysAndPauseOverTheGame) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  const KeysRun run = playTheKeys();
  std::string missing;
  for (const std::string& m : run.missing) missing += m + "\n";
  EXPECT_TRUE(run.missing.empty()) << missing << run.err;
  ASSERT_GT(run.paused.width, 0) << missing;
  // The room and the status strip left of the popup: dimmed under the popup's shade, not black.
  const int w = run.paused.width, h = run.paused.height;
  const double before = light(run.beforePause, 0, 0, w / 4, h * 2 / 3);
  const double paused = light(run.paused, 0, 0, w / 4, h * 2 / 3);
  EXPECT_GT(before, 6) << "the game before the pause is black";
  EXPECT_GT(paused, before * 0.12) << "the paused game is not to be seen under its popup: " << paused << " against "
                                   << before << " before";
  writePpm(run.paused, std::string(MORVAK_CONTENT_DIR) + "/../menu_keys_paused.ppm");
}

}  // namespace
