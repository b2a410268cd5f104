// The glove (boss class 11) in the real program: a game the game itself saved with the body by
// the bell of (14, 9, 0) is continued through the menus (single player, the last slot, Load); the boss sleeps unseen with no bar until
// Enter at the bell wakes it; after its intro it comes back into the room, drawn where the view
// log puts it, with its name on the boss bar.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "game/rules/creatures/room_moves.h"
#include "tests/rules/characters/save_fixture.h"
#include "tests/common/test_support.h"
#include "tests/program/real_program.h"

#include <X11/keysym.h>

namespace {

using clock_type = std::chrono::steady_clock;

// The glove's skin: tan, red well above blue.
bool gloveColour(uint32_t c) {
  const int r = int(c >> 16 & 255), g = int(c >> 8 & 255), b = int(c & 255);
  return r > 90 && r - b > 35 && g > b;
}
// The boss bar's name, in the HUD's yellow.
bool nameColour(uint32_t c) {
  const int r = int(c >> 16 & 255), g = int(c >> 8 & 255), b = int(c & 255);
  return r > 180 && g > 160 && b < 90;
}

// Yellow pixels where the boss bar writes its name: right-aligned 1024 px strip from y 62.
int barNamePixels(const Screenshot& s) {
  int n = 0;
  const int left = s.width - 1024;
  for (int y = 66; y < 110 && y < s.height; y++)
    for (int x = left + 500; x < left + 620 && x < s.width; x++)
      if (x >= 0 && nameColour(s.at(x, y))) n++;
  return n;
}

TEST(LateBossOnTheRealProgram, TheSaveContinuedThroughTheMenusWakesTheGloveAtTheBellWhichShowsWithItsBar) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  linkSampleContent();
  {
    // The game's own save of a body by the bell of the glove's room, in slot 1, the last game.
    loadSampleTypes();
    initQuestTypes(&questTypes);
    initBichoPool(&bichoPool);
    setConfigDefaults(&config);
    gameMode = 0;
    gameCore.worldBuilt = 0;
    newGameWorld(&gameCore, 0);
    prota* p = &protas.records[0];
    moveBichoToRoom(p->creature, 14, 9, 0);
    p->currentRoom = getRoom(&rooms, 14, 9, 0);
    p->creature->x = 120;
    p->creature->y = 480;
    p->story.slots[0][0] = -1;  // saved after the opening
    ASSERT_EQ(saveGame(1, 0, 0), SAVE_DONE);
    config.lastGame = 1;
    saveConfig(&config, 0);
    unloadMap();
    gameCore.worldBuilt = 0;
    freeBichoPool(&bichoPool);
    freeBichoImageSets();
  }
  std::string asleepLine, line;
  Screenshot asleep, shot;
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1"}, true, [&](const ShownWindow& shown) {
    auto waitFor = [&](const std::function<bool()>& done, int seconds) {
      auto until = clock_type::now() + std::chrono::seconds(seconds);
      while (clock_type::now() < until && shown.running() && !done())
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      return done();
    };
    if (!continueThroughMenus(shown)) return;
    waitFor([] { return !viewLines().empty(); }, 40);
    settleViewLog();
    asleepLine = lastViewLine();
    asleep = shown.take();
    // Enter by the bell until the bar shows; after the intro the glove flies back to (500, 200).
    for (int i = 0; i < 5 && shown.running() && barNamePixels(shown.take()) == 0; i++) {
      shown.pressKey(XK_Return);
      waitFor([&] { return barNamePixels(shown.take()) > 0; }, 3);
    }
    auto back = [] {
      const drawnPlace p = drawnOn(lastViewLine(), "creature", "jefe guante");
      return p.x > 300 && p.x < 700 && p.y > 100 && p.y < 400;
    };
    waitFor(back, 20);
    for (int tries = 0; tries < 40 && shown.running(); tries++) {
      const std::string before = lastViewLine();
      shot = shown.take();
      line = lastViewLine();
      const drawnPlace a = drawnOn(before, "creature", "jefe guante"), b = drawnOn(line, "creature", "jefe guante");
      if (a.x > 0 && b.x > 0 && std::abs(a.x - b.x) <= 2 && std::abs(a.y - b.y) <= 2) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
  });
  viewPlacement v{};
  ASSERT_TRUE(parseViewLine(asleepLine, v)) << "view log: '" << asleepLine << "' front: '" << lastFrontLine() << "' "
                                            << r.err;
  EXPECT_EQ(v.rx, 14);
  EXPECT_EQ(v.ry, 9);
  ASSERT_GT(asleep.width, 0);
  EXPECT_EQ(barNamePixels(asleep), 0) << "no bar while it sleeps";

  ASSERT_TRUE(parseViewLine(line, v)) << "view log: '" << line << "' " << r.err;
  const drawnPlace glove = drawnOn(line, "creature", "jefe guante");
  ASSERT_GT(glove.x, 300) << "the glove never came back into the room: " << line;
  ASSERT_LT(glove.x, 700) << line;
  ASSERT_GT(shot.width, 0);
  EXPECT_GT(barNamePixels(shot), 10) << "the boss bar's name";
  // The logged place is the body point moved down by half the box; the palm lies around it.
  int seen = 0;
  for (int y = v.py(float(glove.y - 70)); y <= v.py(float(glove.y + 20)); y++)
    for (int x = v.px(float(glove.x - 50)); x <= v.px(float(glove.x + 50)); x++)
      if (x >= 0 && y >= 0 && x < shot.width && y < shot.height && gloveColour(shot.at(x, y))) seen++;
  EXPECT_GE(seen, 200) << "no glove on screen at (" << glove.x << ", " << glove.y << ")";
}

}  // namespace
