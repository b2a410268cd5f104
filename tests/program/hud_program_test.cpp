// The real program under the X server: a new game shows the HUD's status bar across the top,
// with its background and portrait at their places and the life and experience fills ending
// where the view log's values put them, also after walking; F3 lights its category button.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "game/session/hud/hud_status_bar.h"
#include "game/session/loop/game.h"
#include "tests/common/test_support.h"
#include "tests/program/real_program.h"

// After the test framework: the X headers define macros that clash with its names.
#include <X11/keysym.h>

namespace {

using clock = std::chrono::steady_clock;

bool near(uint32_t a, uint32_t b, int tolerance) {
  for (int s : {16, 8, 0})
    if (std::abs(int((a >> s) & 255) - int((b >> s) & 255)) > tolerance) return false;
  return true;
}

// The status bar's part of a view line.
struct statusLine {
  int life = 0, maxLife = 0, xp = 0, nextXp = 0;
  float lifeEnd = 0, xpEnd = 0, width = 0;
  bool valid = false;
};
statusLine statusOf(const std::string& line) {
  statusLine s;
  const char* at = std::strstr(line.c_str(), " status ");
  if (at)
    s.valid = std::sscanf(at, " status life %d %d xp %d %d fill %f %f width %f", &s.life, &s.maxLife, &s.xp,
                          &s.nextXp, &s.lifeEnd, &s.xpEnd, &s.width) == 7;
  return s;
}

constexpr uint32_t LIFE = 0xD82020, XP = 0x30C040, BAR_BACK = 0x181818, STATUS_BACK = 0x2A3242, SKIN_26 = 0x90C080;

// The picture's status bar against its view line: the fills end where the values say.
struct statusProbe {
  const Screenshot& shot;
  statusLine s;
  float sx, sy;
  statusProbe(const Screenshot& picture, const statusLine& line) : shot(picture), s(line) {
    sx = float(shot.width) / s.width;
    float scale = sx;
    sy = float(int(64 * scale)) / 64;
  }
  uint32_t at(float x, float y) const {
    int px = int(x * sx), py = int(y * sy);
    return px < 0 || py < 0 || px >= shot.width || py >= shot.height ? 0xDEAD : shot.at(px, py);
  }
  // xpStart: where the experience fill begins (the fill end of an empty bar); a fill narrower
  // than the probe's step has no inside to look at.
  void expectFillEnds(const char* when, float xpStart = 0) const {
    SCOPED_TRACE(when);
    // Within a pixel either side of the end.
    const float oneLeft = 1.5f / sx, oneRight = 1.5f / sx;
    if (s.lifeEnd - oneLeft > 0 && s.life > 0) {
      EXPECT_TRUE(near(at(s.lifeEnd - oneLeft, 21), LIFE, 12)) << std::hex << at(s.lifeEnd - oneLeft, 21);
    }
    // Past the end the bar's back, or the white mark of the maximum where the life is full.
    const uint32_t past = at(s.lifeEnd + oneRight, 21);
    EXPECT_TRUE(near(past, BAR_BACK, 12) || (past & 0xFF) > 0xC0) << std::hex << past;
    if (s.xp > 0 && s.xpEnd - oneLeft > xpStart) {
      EXPECT_TRUE(near(at(s.xpEnd - oneLeft, 39), XP, 12)) << std::hex << at(s.xpEnd - oneLeft, 39);
    }
    EXPECT_TRUE(near(at(s.xpEnd + oneRight, 39), BAR_BACK, 12)) << std::hex << at(s.xpEnd + oneRight, 39);
  }
};

// A picture and the view line of the frame it shows, once the log stands still: taken again
// while the line changes around the picture (a fill eased on between them).
void shootSettled(const ShownWindow& shown, Screenshot& shot, std::string& line) {
  for (int i = 0; i < 10; i++) {
    settleViewLog();
    const std::string before = lastViewLine();
    shot = shown.take();
    line = lastViewLine();
    if (line == before) break;
  }
}

TEST(HudOnTheRealProgram, TheStatusBarShowsTheCharacterWithItsBarsWhereTheLogPutsThem) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  Screenshot first, picked, later;
  std::string firstLine, laterLine;
  bool running = false;
  // Frames of 20 ms of the game's time: the waits below are stretches of it, not of the clock.
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", "MORVAK_FRAME_MS=20"}, true, [&](const ShownWindow& shown) {
    newGameThroughMenus(shown);
    waitWhileShown(shown, [] { return statusOf(lastViewLine()).valid; }, 120);
    // The new game's opening first, as a player plays it.
    if (!playOpening(shown)) return;
    // The bars ease into place within a second (50 frames).
    waitFrames(shown, 100);
    shootSettled(shown, first, firstLine);
    // F3 opens the picker's category 2, which lights its button. A loaded machine draws few
    // frames a second: the key is held long enough for a frame to see it, and pressed again
    // (F3 only ever opens category 2) until the picture shows it.
    {
      statusLine now = statusOf(lastViewLine());
      gameMode = 0;
      statusBarLayout l;
      layoutStatusBar(now.width, 1, &l);
      auto until = clock::now() + std::chrono::seconds(60);
      do {
        shown.holdKey(XK_F3, 250);
        waitFrames(shown, 25);
        picked = shown.take();
      } while (clock::now() < until && shown.running() && picked.width > 0 &&
               !near(statusProbe(picked, now).at(float(l.r + 19 + 76 - 15), 50), 0x6A5A20, 10));
    }
    // Walking right for a while: the bars follow whatever the world sends.
    for (int i = 0; i < 10 && shown.running(); i++) shown.holdKey(XK_Right, 150);
    waitFrames(shown, 75);
    shootSettled(shown, later, laterLine);
    running = shown.running();
  });
  ASSERT_TRUE(running) << r.err;
  statusLine s = statusOf(firstLine);
  ASSERT_TRUE(s.valid) << "view log: '" << firstLine << "' " << r.err;
  ASSERT_GT(first.width, 0);
  statusProbe p(first, s);
  EXPECT_GT(s.maxLife, 0);
  EXPECT_EQ(s.nextXp > 0, true);

  // The background where no content lies, and portrait 26 beside the corner buttons.
  gameMode = 0;
  statusBarLayout l;
  layoutStatusBar(s.width, 1, &l);
  EXPECT_TRUE(near(p.at(130, 60), STATUS_BACK, 10)) << std::hex << p.at(130, 60);
  EXPECT_TRUE(near(p.at(float(l.p0 + 20), 7 + 38), SKIN_26, 10)) << std::hex << p.at(float(l.p0 + 20), 45);
  // The fill: the life over the maximum, so full life fills the bar; a life that still
  // regenerates leaves the eased fill a little behind.
  const float w = float(l.left - 36), full = float(s.maxLife) * w;
  float target = std::trunc(w * float(s.life));
  if (target > full) target = full;
  EXPECT_NEAR(s.lifeEnd, float(l.p2 + 32 + 13) + std::trunc(target / full * (w - 26)), 3);
  if (s.life >= s.maxLife) {
    EXPECT_NEAR(s.lifeEnd, float(l.p2 + 32 + 13) + (w - 26), 3) << "full life fills the bar";
  }
  p.expectFillEnds("the first picture");

  // The category buttons: F1's lit while the picker is closed, F3's once F3 opened category 2.
  auto buttonBack = [&](const Screenshot& shot, int k) {
    return statusProbe(shot, s).at(float(l.r + 19 + 38 * (k - 1) - 15), 50);
  };
  constexpr uint32_t BUTTON = 0x2A3242, BUTTON_LIT = 0x6A5A20;
  EXPECT_TRUE(near(buttonBack(first, 1), BUTTON_LIT, 10)) << std::hex << buttonBack(first, 1);
  EXPECT_TRUE(near(buttonBack(first, 3), BUTTON, 10)) << std::hex << buttonBack(first, 3);
  ASSERT_GT(picked.width, 0);
  EXPECT_TRUE(near(buttonBack(picked, 3), BUTTON_LIT, 10)) << std::hex << buttonBack(picked, 3);
  EXPECT_TRUE(near(buttonBack(picked, 1), BUTTON, 10)) << std::hex << buttonBack(picked, 1);

  statusLine l2 = statusOf(laterLine);
  ASSERT_TRUE(l2.valid) << laterLine;
  statusProbe(later, l2).expectFillEnds("after walking");
}


std::vector<std::string> worldLinesStarting(const char* start) {
  std::vector<std::string> out;
  for (const std::string& l : logLines("log_world.txt"))
    if (l.rfind(start, 0) == 0) out.push_back(l);
  return out;
}

// Started beside the training room's dummy: Space strikes it down and the experience fill grows;
// then Right into the hunting room, where the guard's strike lowers the logged life, and the
// fills end where the log puts them in every picture.
TEST(HudOnTheRealProgram, TheDummysDeathLengthensTheExperienceFillAndTheGuardsStrikeShortensTheLife) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  Screenshot start, killed, struck;
  std::string startLine, killedLine, struckLine, strikeOnBrom;
  bool died = false, running = false;
  int lifeBefore = -1, lowestAfter = -1;
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", "MORVAK_WORLD_LOG=1", "MORVAK_FRAME_MS=20", "MORVAK_TEST_START=9 7 0 216 480"},
                        true, [&](const ShownWindow& shown) {
    auto shoot = [&](Screenshot& shot, std::string& line) { shootSettled(shown, shot, line); };
    newGameThroughMenus(shown);
    waitWhileShown(shown, [] { return statusOf(lastViewLine()).valid; }, 120);
    waitFrames(shown, 75);
    shoot(start, startLine);
    for (int presses = 0; presses < 12 && shown.running() && worldLinesStarting("death ").empty(); presses++) {
      shown.pressKey(XK_space);
      // A swing's time (30 frames) before the next.
      waitFramesFor(shown, 30, [&] { return !worldLinesStarting("death ").empty(); });
    }
    died = !worldLinesStarting("death ").empty();
    // The experience fill eases toward its new length.
    waitFrames(shown, 100);
    shoot(killed, killedLine);
    // Right into the hunting room until the guard strikes the body: a walk of many frames,
    // bounded by them.
    auto strikeOn = [&] {
      for (const std::string& l : worldLinesStarting("strike "))
        if (l.find(" brom ") != std::string::npos) return l;
      return std::string();
    };
    shown.keyDown(XK_Right);
    waitFramesFor(shown, 3000, [&] { return !strikeOn().empty(); });
    shown.keyUp(XK_Right);
    strikeOnBrom = strikeOn();
    waitFrames(shown, 75);
    // The life the view logged before its first fall, and its lowest since: the character
    // regenerates, so the dip is looked for line by line (on a loaded machine the guard can come
    // to strike before the walk).
    std::vector<std::string> lines = viewLines();
    int shownLife = -1;
    for (const std::string& line : lines) {
      statusLine l = statusOf(line);
      if (!l.valid) continue;
      if (lifeBefore < 0 && shownLife >= 0 && l.life < shownLife) lifeBefore = shownLife;
      if (lifeBefore >= 0 && (lowestAfter < 0 || l.life < lowestAfter)) lowestAfter = l.life;
      shownLife = l.life;
    }
    // The picture of a shortened fill: taken while the life shown lies a blow below its maximum
    // (the body regenerates, and a body the blow does not throw back may walk on past the guard).
    // A point or two short of full ends the fill on the bar's end frame, where nothing past it
    // shows; so the picture is taken again until its own line is a blow short.
    auto shortened = [](const std::string& line) {
      const statusLine now = statusOf(line);
      return now.valid && now.life <= now.maxLife - 3;
    };
    for (int tries = 0; tries < 6 && shown.running(); tries++) {
      waitFramesFor(shown, 500, [&] { return shortened(lastViewLine()); });
      shoot(struck, struckLine);
      if (shortened(struckLine)) break;
    }
    running = shown.running();
  });
  ASSERT_TRUE(running) << r.err;
  statusLine a = statusOf(startLine), k = statusOf(killedLine), h = statusOf(struckLine);
  ASSERT_TRUE(a.valid && k.valid) << startLine << " / " << killedLine << " " << r.err;
  ASSERT_TRUE(died) << "the dummy never died";
  EXPECT_GT(k.xp, a.xp);
  EXPECT_GT(k.xpEnd, a.xpEnd) << killedLine;
  statusProbe(start, a).expectFillEnds("beside the dummy");
  statusProbe(killed, k).expectFillEnds("after the dummy's death", a.xpEnd);

  ASSERT_FALSE(strikeOnBrom.empty()) << "the guard never struck; last line: " << struckLine;
  ASSERT_TRUE(h.valid) << struckLine;
  ASSERT_GT(lifeBefore, 0) << "the logged life never fell; " << strikeOnBrom;
  EXPECT_LT(lowestAfter, lifeBefore) << strikeOnBrom;
  statusProbe(struck, h).expectFillEnds("after the guard's strike", a.xpEnd);
}

}  // namespace
