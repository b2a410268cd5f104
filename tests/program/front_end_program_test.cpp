// The real program's front end under the X server, as a new user goes through it in one working
// folder: the first run's edition and language, the title with its bar and version, a new game
// named "ana" saved into the first slot, leaving it for the title and exiting with status 0; the
// restart that loads the slot; the credits' parchment scrolled by Down and left with Escape.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "game/rules/characters/quest_types.h"
#include "game/rules/characters/save_game.h"
#include "tests/common/sample_content.h"
#include "tests/common/test_support.h"
#include "tests/program/real_program.h"

// After the test framework: the X headers define macros that clash with its names.
#include <X11/keysym.h>

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

// The generator's colours: the bar, the entries unlit and lit, the parchment's body and the
// scripts' picture; the lit entry's ink; the empty slots' rows.
constexpr uint32_t BAR = 0x3A2A5A, ENTRY = 0x2A4A2A, ENTRY_LIT = 0x4A8A3A, PARCHMENT = 0xE8D8A8, PICTURE = 0x7A4A2A;
constexpr uint32_t LIT_INK = 0xFFE887, EMPTY_SLOT = 0x656CFF, EMPTY_SLOT_CHOSEN = 0xC8CCFF;

bool near(uint32_t got, uint32_t want, int tolerance = 12) {
  for (int sh : {16, 8, 0})
    if (std::abs(int((got >> sh) & 255) - int((want >> sh) & 255)) > tolerance) return false;
  return true;
}
uint32_t pixelAt(const Screenshot& s, int x, int y) {
  return x < 0 || y < 0 || x >= s.width || y >= s.height ? 0 : s.at(x, y);
}
template <typename F>
int countIn(const Screenshot& s, int x0, int y0, int x1, int y1, F test) {
  int n = 0;
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) n += test(pixelAt(s, x, y)) ? 1 : 0;
  return n;
}
// The bottom of the picture's run down column x, -1 when it is not there.
int pictureBottom(const Screenshot& s, int x) {
  int bottom = -1;
  for (int y = 0; y < s.height; y++)
    if (near(pixelAt(s, x, y), PICTURE, 10)) bottom = y;
  return bottom;
}

// A windowed 1024 x 768 configuration; languageGame 0 is a first run.
void writeConfig(int languageGame) {
  writeFileBytes("config.cfg", "<config><version>4</version><screenMode>2</screenMode><gamma>50</gamma>"
                               "<fitRatio>1</fitRatio><languageGame>" +
                                   std::to_string(languageGame) + "</languageGame></config>");
}


bool waitFor(const ShownWindow& shown, int seconds, const std::function<bool()>& done) {
  auto until = clock_type::now() + std::chrono::seconds(seconds);
  while (clock_type::now() < until && shown.running() && !done())
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return done();
}

// The picture once shown holds and the rows y0 to y1 are alike in two looks two frames apart
// (a fade has ended), at most seconds; the last look.
Screenshot stillPicture(const ShownWindow& shown, int seconds, int y0, int y1,
                        const std::function<bool(const Screenshot&)>& shows) {
  Screenshot shot = shown.take();
  waitFor(shown, seconds, [&] {
    waitFrames(shown, 2, 10);
    const Screenshot next = shown.take();
    const bool still = next.width == 1024 && shows(next) && shot.width == next.width &&
                       pictureChange(shot, next, 0, y0, 1024, y1) < 1.0;
    shot = next;
    return still;
  });
  return shot;
}

// The slot list once its rows show and hold still (the title's dark first second may still
// cover them).
Screenshot slotsShown(const ShownWindow& shown) {
  return stillPicture(shown, 30, 0, 768, [](const Screenshot& shot) {
    return countIn(shot, 0, 0, 1023, 767, [](uint32_t c) { return near(c, EMPTY_SLOT, 20); }) > 0;
  });
}

// The view log's last "popup <count> <text>" line, or empty.
std::string lastPopupLine() {
  std::string last;
  for (const std::string& l : viewLines())
    if (l.rfind("popup ", 0) == 0) last = l;
  return last;
}

struct FirstRun {
  Screenshot title, slots;
  std::string firstLine, inGameLine;
  bool backAtTitle = false;
  std::string err;
  int status = -1;
};

TEST(FrontEndOnScreen, AFirstRunANewGameThenTheRestartLoadsIt) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  writeConfig(0);
  FirstRun run;
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1"}, true, [&](const ShownWindow& shown) {
    if (!passFirstRun(shown)) return;
    // The title's first second of game time is dark, then it fades in: a loaded machine takes
    // longer over it. The bar and its entries once they show and hold still.
    waitForFront(shown, {"screen 0", "opaque 0"}, 60000);
    run.title = stillPicture(shown, 60, 640, 768, [](const Screenshot& title) {
      return near(title.at(512, 706), BAR) && near(title.at(20, 715), ENTRY_LIT);
    });
    if (!stepFront(shown, XK_Return, {"screen 2", "504"})) return;
    run.slots = slotsShown(shown);
    if (!stepFront(shown, XK_Return, {"505", "selected 103"})) return;
    if (!stepFront(shown, XK_Return, {"popup 2"})) return;
    waitFrames(shown, 2, 10);  // the popup drawn, its field taking keys
    typeText(shown, "ana");
    if (!stepFront(shown, XK_Return, {"528", "selected 151"})) return;
    if (!stepFront(shown, XK_Return, {"active 0"}, 30000)) return;
    waitFor(shown, 30, [] { return !lastViewLine().empty(); });
    run.firstLine = lastViewLine();
    settleViewLog();
    run.inGameLine = lastViewLine();
    // Escape, Leave game (the root's row 7) and Yes: the title again. Escape again only when
    // 60 frames have not opened the menu (a busy frame missed the key).
    auto menuOpen = [] { return lastMenuLine().find("menu pages 500 ") != std::string::npos; };
    waitFor(shown, 90, [&] {
      if (menuOpen()) return true;
      shown.holdKey(XK_Escape, 250);
      return waitFramesFor(shown, 60, menuOpen, 20);
    });
    for (int i = 0; i < 12 && lastMenuLine().find(" selected 7 ") == std::string::npos; i++) {
      const std::string before = lastMenuLine();
      shown.holdKey(XK_Down, 200);
      waitFor(shown, 3, [&] { return lastMenuLine() != before; });
    }
    shown.holdKey(XK_Return, 250);
    // The question shows in the view log's popups; Right and Enter again only while 60 frames
    // after them have not brought the title.
    waitWhileShown(shown, [] { return lastPopupLine().rfind("popup 0", 0) != 0 && !lastPopupLine().empty(); }, 30);
    auto atTitle = [] { return lastFrontLine().find("front active 1 screen 0 ") != std::string::npos; };
    run.backAtTitle = waitFor(shown, 90, [&] {
      if (atTitle()) return true;
      shown.holdKey(XK_Right, 200);  // the question stands on no: over to yes
      waitFrames(shown, 3, 10);
      shown.holdKey(XK_Return, 250);
      return waitFramesFor(shown, 60, atTitle, 20);
    });
    // Right four times, to Exit, and Enter, once the title fades in: the program ends by itself.
    waitForFront(shown, {"screen 0", "opaque 0"}, 30000);
    for (int i = 0; i < 6; i++) stepFront(shown, XK_Right, {"title 5"}, 3000);
    shown.holdKey(XK_Return, 250);
    waitFor(shown, 20, [] { return false; });
  });
  ASSERT_TRUE(r.windowSeen) << r.err;
  ASSERT_EQ(run.title.width, 1024) << r.err;
  // The title: the bar, the lit first entry and an unlit one, the lit entry's ink, the version's
  // dark letters left of x 1000 near y 660.
  EXPECT_TRUE(near(run.title.at(512, 706), BAR)) << std::hex << run.title.at(512, 706);
  EXPECT_TRUE(near(run.title.at(20, 715), ENTRY_LIT)) << std::hex << run.title.at(20, 715);
  EXPECT_TRUE(near(run.title.at(230, 715), ENTRY)) << std::hex << run.title.at(230, 715);
  EXPECT_GE(countIn(run.title, 60, 727, 160, 747, [](uint32_t c) { return near(c, LIT_INK, 40); }), 10);
  EXPECT_GE(countIn(run.title, 880, 650, 999, 690,
                    [](uint32_t c) { return ((c >> 16) & 255) < 0x30 && ((c >> 8) & 255) < 0x30 && (c & 255) < 0x30; }),
            10)
      << "the version text";
  // The new game: the start room, the save of "Ana" at level 1.
  viewPlacement v{};
  ASSERT_TRUE(parseViewLine(run.inGameLine, v)) << "view log: '" << run.inGameLine << "' " << lastFrontLine() << r.err;
  EXPECT_EQ(v.rx, 6);
  EXPECT_EQ(v.ry, 7);
  EXPECT_EQ(v.rz, 0);
  ASSERT_TRUE(fs::exists("save/game_0.sav"));
  EXPECT_NE(readFileBytes("save/game_0.sav").rfind("GSAV", 0), 0u) << "packed";
  EXPECT_TRUE(run.backAtTitle) << lastFrontLine();
  EXPECT_EQ(r.status, 0) << "Exit ends the program by itself " << r.err;
  {
    loadSampleTypes();
    initQuestTypes(&questTypes);
    saveHeader h;
    EXPECT_EQ(readSaveFileHeader("save/game_0.sav", 0, &h), SAVE_IMAGE_OK);
    EXPECT_STREQ(h.name, "Ana");
    EXPECT_EQ(h.level, 1);
    freeBichoImageSets();
  }

  // The restart: slot 1's row is no longer in the empty slots' colour; Load puts the body back.
  viewPlacement saved{};
  ASSERT_TRUE(parseViewLine(run.firstLine, saved));
  Screenshot slots;
  std::string line;
  std::filesystem::remove("log_view.txt");
  RunResult again = runGame({}, {"MORVAK_VIEW_LOG=1"}, true, [&](const ShownWindow& shown) {
    if (!passFirstRun(shown)) return;
    if (!waitForFront(shown, {"screen 0", "title 7"}, 10000)) return;
    if (!stepFront(shown, XK_Return, {"screen 2", "504"})) return;
    slots = slotsShown(shown);
    if (!stepFront(shown, XK_Return, {"505", "selected 100"})) return;
    if (!stepFront(shown, XK_Return, {"active 0"}, 30000)) return;
    waitFor(shown, 30, [] { return !lastViewLine().empty(); });
    settleViewLog();
    line = lastViewLine();
  });
  ASSERT_GT(run.slots.width, 0);
  ASSERT_GT(slots.width, 0) << again.err;
  // Nine empty rows at first, eight once slot 1 holds "Ana".
  // The chosen empty row is drawn lighter than the others; both read "Empty slot".
  auto emptyInk = [](uint32_t c) { return near(c, EMPTY_SLOT, 20) || near(c, EMPTY_SLOT_CHOSEN, 20); };
  const int firstEmpty = countIn(run.slots, 0, 0, 1023, 767, emptyInk), nowEmpty = countIn(slots, 0, 0, 1023, 767, emptyInk);
  ASSERT_GT(firstEmpty, 0);
  EXPECT_LT(nowEmpty, firstEmpty * 0.95) << "slot 1's row holds the name";
  EXPECT_GT(nowEmpty, firstEmpty * 0.8);
  ASSERT_TRUE(parseViewLine(line, v)) << "view log: '" << line << "' " << again.err;
  EXPECT_EQ(v.rx, 6);
  EXPECT_EQ(v.ry, 7);
  EXPECT_EQ(v.rz, 0);
  EXPECT_NEAR(v.bx, saved.bx, 8) << "the body where the save left it";
}

TEST(FrontEndOnScreen, TheCreditsScrollTheParchmentAndEscapeFadesBackToTheTitle) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  writeConfig(2);
  Screenshot parchment, scrolled, back;
  // Frames of 20 ms of the game's time: the scroll and the fades are stretches of it, counted in
  // frames, whatever the machine's speed.
  RunResult r = runGame({}, {"MORVAK_FRAME_MS=20"}, true, [&](const ShownWindow& shown) {
    if (!passFirstRun(shown)) return;
    if (!waitForFront(shown, {"screen 0"}, 10000)) return;
    waitFrames(shown, 75);
    for (int i = 0; i < 5 && lastFrontLine().find(" title 4 ") == std::string::npos; i++)
      stepFront(shown, XK_Right, {"title 4"}, 3000);
    shown.holdKey(XK_Return, 250);
    // The fade to black, then the parchment fading in over 5 s of the game's time.
    waitFor(shown, 180, [&] {
      parchment = shown.take();
      return parchment.width == 1024 && near(parchment.at(512, 384), PARCHMENT, 8) && pictureBottom(parchment, 512) >= 0;
    });
    // Down for 2 s of the game's time: 100 frames at 100 px a second.
    shown.keyDown(XK_Down);
    waitFrames(shown, 100);
    shown.keyUp(XK_Down);
    waitFrames(shown, 5);
    scrolled = shown.take();
    // Escape: the closing fade (5 s of the game's time), then the title. Escape again only
    // while half a second of the game's time leaves the still parchment as it was: a busy
    // frame missed the press.
    for (int i = 0; i < 3 && shown.running(); i++) {
      shown.holdKey(XK_Escape, 250);
      const long pressed = shown.frames();
      bool taken = false;
      waitFor(shown, 60, [&] {
        back = shown.take();
        taken = back.width == 1024 && pictureChange(scrolled, back, 0, 0, 1023, 767) > 8;
        return taken || shown.frames() >= pressed + 25;
      });
      if (!taken) continue;
      waitFor(shown, 180, [&] {
        back = shown.take();
        return back.width == 1024 && near(back.at(512, 706), BAR);
      });
      break;
    }
  });
  ASSERT_EQ(parchment.width, 1024) << r.err;
  EXPECT_GE(countIn(parchment, 412, 334, 612, 434, [](uint32_t c) { return near(c, PARCHMENT, 24); }), 5000)
      << std::hex << parchment.at(512, 384);
  const int before = pictureBottom(parchment, 512), after = pictureBottom(scrolled, 512);
  ASSERT_GE(before, 0) << "the script's picture";
  ASSERT_GE(after, 0);
  EXPECT_GE(before - after, 150);
  EXPECT_LE(before - after, 250);
  EXPECT_TRUE(near(back.at(512, 706), BAR)) << "the title again " << std::hex << back.at(512, 706);
}

// Multiplayer, Host a game, Arena, a new character in the first slot, Built-in maps and the first
// arena: the arena twin hosted on this machine, the hero on its first start marker (room (0, 0,
// 0), column 5 of the floor row).
TEST(FrontEndOnScreen, HostingTheFirstArenaPutsTheHeroOnItsFirstStartMarker) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  writeConfig(2);
  std::string line;
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1"}, true, [&](const ShownWindow& shown) {
    if (!passFirstRun(shown)) return;
    if (!waitForFront(shown, {"screen 0"}, 10000)) return;
    if (!stepFront(shown, XK_Right, {"title 8"})) return;
    if (!stepFront(shown, XK_Return, {"pages 461", "selected 224"})) return;
    if (!stepFront(shown, XK_Return, {"462"})) return;
    if (!downToFront(shown, 289)) return;
    if (!stepFront(shown, XK_Return, {"504"})) return;
    if (!stepFront(shown, XK_Return, {"popup 2"})) return;
    waitFrames(shown, 2, 10);  // the popup drawn, its field taking keys
    typeText(shown, "bo");
    if (!stepFront(shown, XK_Return, {"popup -1", "used 100000000"})) return;
    if (!stepFront(shown, XK_Return, {"505", "selected 100"})) return;
    if (!stepFront(shown, XK_Return, {"464", "selected 230"})) return;
    if (!stepFront(shown, XK_Return, {"465", "selected 900"})) return;
    if (!stepFront(shown, XK_Return, {"active 0"}, 30000)) return;
    waitFor(shown, 30, [] { return !lastViewLine().empty(); });
    settleViewLog();
    line = lastViewLine();
  });
  viewPlacement v{};
  ASSERT_TRUE(parseViewLine(line, v)) << "view log: '" << line << "' " << lastFrontLine() << r.err;
  EXPECT_EQ(v.rx, 0);
  EXPECT_EQ(v.ry, 0);
  EXPECT_EQ(v.rz, 0);
  EXPECT_NEAR(v.bx, 5 * 48 + 12, 8);
  EXPECT_TRUE(fs::exists("save/game_mp_0.sav"));
}

// The mouse in the flow: a click on the first slot's row opens its page, one beside the pages
// and their panels brings the title back.
TEST(FrontEndOnScreen, AClickOnASlotOpensItAndOneBesideThePagesBringsTheTitleBack) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  writeConfig(2);
  bool opened = false, back = false;
  RunResult r = runGame({}, {}, true, [&](const ShownWindow& shown) {
    if (!passFirstRun(shown)) return;
    if (!waitForFront(shown, {"screen 0"}, 10000)) return;
    if (!stepFront(shown, XK_Return, {"screen 2", "504"})) return;
    // Again only while the flow never answered: a loaded machine may miss a click's frames.
    for (int i = 0; i < 3 && !opened && shown.running(); i++) {
      shown.click(40, 48, 1);
      opened = waitForFront(shown, {"pages 504 505"}, 4000);
    }
    for (int i = 0; i < 3 && opened && !back && shown.running(); i++) {
      shown.click(1000, 600, 1);
      back = waitForFront(shown, {"screen 0"}, 4000);
    }
  });
  EXPECT_TRUE(opened) << lastFrontLine() << r.err;
  EXPECT_TRUE(back) << lastFrontLine() << r.err;
}

}  // namespace
