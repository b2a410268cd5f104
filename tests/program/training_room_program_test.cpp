// The training room in the real program: the body walks from the start room to the dummy, strikes
// it down with Space and picks its gold up with Enter, as the view and world logs tell.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/common/test_support.h"
#include "tests/program/real_program.h"

#include <X11/keysym.h>

namespace {

std::vector<std::string> worldLines() { return logLines("log_world.txt"); }

std::string firstWorldLine(const char* start) {
  for (const std::string& l : worldLines())
    if (l.rfind(start, 0) == 0) return l;
  return {};
}

// How many of the pixels around (x, y) differ between the two pictures.
int changedAround(const Screenshot& a, const Screenshot& b, int x, int y) {
  int n = 0;
  for (int dy = -40; dy <= -4; dy += 4)
    for (int dx = -8; dx <= 8; dx += 4) {
      int px = x + dx, py = y + dy;
      if (px < 0 || py < 0 || px >= a.width || py >= a.height || px >= b.width || py >= b.height) continue;
      uint32_t p = a.at(px, py), q = b.at(px, py);
      int d = 0;
      for (int s = 0; s < 24; s += 8) d += std::abs(int((p >> s) & 255) - int((q >> s) & 255));
      if (d > 30) n++;
    }
  return n;
}

TEST(TrainingRoomOnScreen, TheBodyWalksToTheDummyStrikesItDownAndTakesItsGold) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  std::string arrived, deathLine, takeLine, afterLine;
  std::vector<std::string> strikes;
  Screenshot withDummy, without;
  int presses = 0;
  bool running = false;
  std::string waited;
  // Frames of 20 ms of the game's time: the waits are bounded by frames the program drew, and
  // each step waits for what the logs say it did.
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", "MORVAK_WORLD_LOG=1", "MORVAK_FRAME_MS=20"}, true, [&](const ShownWindow& shown) {
    newGameThroughMenus(shown);
    waitWhileShown(shown, [] { return !viewLines().empty(); }, 120);
    // The new game's opening first, as a player plays it.
    if (!playOpening(shown)) {
      waited = "the opening's lines and the lighter worn; last menu line: " + lastMenuLine();
      return;
    }
    settleViewLog();
    const bool there = walkToTheDummy(shown, &waited);
    waitFrames(shown, 25);
    settleViewLog();
    arrived = lastViewLine();
    withDummy = shown.take();
    if (!there) return;

    // Space, each press once the last strike is told (a swing is 30 frames), until the world
    // log tells the death.
    auto strikesTold = [] {
      int n = 0;
      for (const std::string& l : worldLines()) n += l.rfind("strike ", 0) == 0;
      return n;
    };
    while (presses < 10 && shown.running() && firstWorldLine("death ").empty()) {
      const int before = strikesTold();
      shown.pressKey(XK_space);
      presses++;
      waitFramesFor(shown, 60, [&] { return strikesTold() > before || !firstWorldLine("death ").empty(); });
      waitFrames(shown, 10);
    }
    waitFramesFor(shown, 250, [] { return !firstWorldLine("death ").empty(); });
    deathLine = firstWorldLine("death ");
    for (const std::string& l : worldLines())
      if (l.rfind("strike ", 0) == 0) strikes.push_back(l);
    // The gold falls and lies; the dummy is no longer drawn. Enter picks the gold up.
    auto goldLies = [] {
      for (const std::string& l : viewLines()) {
        int slot = 0, x = 0, y = 0;
        if (std::sscanf(l.c_str(), "item %d oro state 0 at %d %d", &slot, &x, &y) == 3) return true;
      }
      return false;
    };
    if (!waitFramesFor(shown, 500, [&] { return goldLies() && drawnOn(lastViewLine(), "creature", "espantapajaros").x == -1; }))
      waited = "the gold lying and the dummy gone; last view line: " + lastViewLine();
    settleViewLog();
    afterLine = lastViewLine();
    without = shown.take();
    for (int i = 0; i < 3 && firstWorldLine("take ").empty(); i++) {
      shown.pressKey(XK_Return);
      waitFramesFor(shown, 100, [] { return !firstWorldLine("take ").empty(); });
    }
    takeLine = firstWorldLine("take ");
    running = shown.running();
  });
  viewPlacement v{};
  ASSERT_TRUE(parseViewLine(arrived, v)) << "view log: '" << arrived << "' " << r.err;
  std::string road;
  for (const std::string& l : viewLines()) {
    viewPlacement w{};
    if (parseViewLine(l, w)) road += " (" + std::to_string(w.rx) + "," + std::to_string(w.ry) + ": " +
                                     std::to_string(w.bx) + "," + std::to_string(w.by) + ")";
  }
  ASSERT_TRUE(v.rx == 9 && v.ry == 7 && v.rz == 0) << "the body did not reach the training room: waited for " << waited
                                                    << "\n" << road;
  EXPECT_EQ(v.rx, 9);
  EXPECT_EQ(v.ry, 7);
  EXPECT_EQ(v.rz, 0);
  drawnPlace dummy = drawnOn(arrived, "creature", "espantapajaros");
  ASSERT_GE(dummy.x, 0) << "the view log draws no dummy: " << arrived;
  EXPECT_EQ(dummy.x, 232);
  EXPECT_EQ(dummy.y, 480);
  EXPECT_LT(v.bx, dummy.x) << "the body stands left of the dummy";

  ASSERT_FALSE(deathLine.empty()) << presses << " presses and no death in the world log";
  EXPECT_LE(presses, 10);
  ASSERT_GE(strikes.size(), 2u);
  int life = 30;
  for (const std::string& s : strikes) {
    const char* at = std::strstr(s.c_str(), " life ");
    ASSERT_NE(at, nullptr) << s;
    int now = std::atoi(at + 6);
    EXPECT_LT(now, life) << s;
    life = now;
  }
  EXPECT_NE(deathLine.find("espantapajaros"), std::string::npos) << deathLine;
  int quantity = 0, x = 0, y = 0;
  const char* loot = std::strstr(deathLine.c_str(), " loot oro ");
  ASSERT_NE(loot, nullptr) << deathLine;
  ASSERT_EQ(std::sscanf(loot, " loot oro %d at %d %d", &quantity, &x, &y), 3) << deathLine;
  EXPECT_EQ(quantity, 3);
  EXPECT_NEAR(x, 232, 8);

  // The dummy was drawn where the log put it, and there the background shows once it is gone.
  ASSERT_GT(withDummy.width, 0);
  ASSERT_GT(without.width, 0);
  EXPECT_GE(changedAround(withDummy, without, v.px(float(dummy.x)), v.py(float(dummy.y))), 6);
  EXPECT_EQ(drawnOn(afterLine, "creature", "espantapajaros").x, -1) << afterLine;

  // The gold lies where the view log puts it, a coin in its face's colour.
  int goldX = -1, goldY = -1;
  for (const std::string& l : viewLines()) {
    int slot = 0;
    if (std::sscanf(l.c_str(), "item %d oro state 0 at %d %d", &slot, &goldX, &goldY) == 3) break;
    goldX = -1;
  }
  ASSERT_GE(goldX, 0) << "the view log lists no gold lying";
  EXPECT_NEAR(goldX, x, 2);
  EXPECT_EQ(goldY % 16, 0) << "it lies on a tile";
  int golden = 0;
  std::string seen;
  for (int dy = -12; dy <= -2; dy += 2)
    for (int dx = -5; dx <= 5; dx++) {
      int px = v.px(float(goldX + dx)), py = v.py(float(goldY + dy));
      if (px < 0 || py < 0 || px >= without.width || py >= without.height) continue;
      uint32_t c = without.at(px, py);
      int red = int(c >> 16 & 255), green = int(c >> 8 & 255), blue = int(c & 255);
      if (red > blue + 80 && green > blue + 40 && red >= green) golden++;
      if (dx == 0) seen += " " + std::to_string(red) + "," + std::to_string(green) + "," + std::to_string(blue);
    }
  EXPECT_GE(golden, 4) << "around the gold:" << seen << "\n" << waited;

  EXPECT_EQ(takeLine.rfind("take oro 3", 0), 0u) << "world log: '" << takeLine << "'";
  EXPECT_TRUE(running) << r.err;
}

}  // namespace
