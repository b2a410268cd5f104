// The sample world's sais in the real program, as a player goes: the lever by the start room's
// ladder opens the foot of its left wall; through it, in the vault, Space breaks the wooden door,
// Enter opens the chest (its two potions fall out) and lights the lamp. The view log tells each
// sai's state, the world log the chest's drop, and pictures show the lever and the door.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/test_support.h"
#include "tests/program/real_program.h"

#include <X11/keysym.h>

namespace {

using clock_type = std::chrono::steady_clock;

std::string worldLine(const char* start) {
  for (const std::string& l : logLines("log_world.txt"))
    if (l.rfind(start, 0) == 0) return l;
  return {};
}

int difference(uint32_t p, uint32_t q) {
  int d = 0;
  for (int s = 0; s < 24; s += 8) d += std::abs(int((p >> s) & 255) - int((q >> s) & 255));
  return d;
}

// Pixels of the room rectangle that are mostly red or mostly green on the picture.
void knobs(const Screenshot& shot, const viewPlacement& v, int x0, int y0, int x1, int y1, int* red, int* green) {
  *red = *green = 0;
  for (int y = y0; y <= y1; y += 2)
    for (int x = x0; x <= x1; x += 2) {
      int px = v.px(float(x)), py = v.py(float(y));
      if (px < 0 || py < 0 || px >= shot.width || py >= shot.height) continue;
      uint32_t c = shot.at(px, py);
      int r = int(c >> 16 & 255), g = int(c >> 8 & 255), b = int(c & 255);
      if (r > 2 * g + 20 && r > 2 * b + 20) (*red)++;
      if (g > 2 * r + 20 && g > 2 * b + 20) (*green)++;
    }
}

// The mean brightness (0..255) of the room rectangle on the picture.
double brightness(const Screenshot& shot, const viewPlacement& v, int x0, int y0, int x1, int y1) {
  double sum = 0;
  int n = 0;
  for (int y = y0; y <= y1; y += 2)
    for (int x = x0; x <= x1; x += 2) {
      int px = v.px(float(x)), py = v.py(float(y));
      if (px < 0 || py < 0 || px >= shot.width || py >= shot.height) continue;
      uint32_t c = shot.at(px, py);
      sum += double((c >> 16 & 255) + (c >> 8 & 255) + (c & 255)) / 3;
      n++;
    }
  return n ? sum / n : 0;
}

TEST(SaisOnScreen, TheLeverOpensTheWayIntoTheVaultWhereTheDoorChestAndLampAreUsed) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  Screenshot before, after, lampDark, lampLitShot;
  viewPlacement atLever{}, pastDoor{}, darkAt{}, litAt{};
  bool leverOn = false, doorOpen = false, chestOpen = false, lampLit = false, running = false;
  std::string drop, atDoor;
  std::string opening;  // what the opening stopped at, when it did
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", "MORVAK_WORLD_LOG=1"}, true, [&](const ShownWindow& shown) {
    auto waitFor = [&](const std::function<bool()>& done, int seconds) {
      auto until = clock_type::now() + std::chrono::seconds(seconds);
      while (clock_type::now() < until && shown.running() && !done())
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
      return done();
    };
    auto body = viewPlace;
    auto settle = settleViewLog;
    auto walkTo = [&](int rx, int lo, int hi) { return walkBodyTo(shown, rx, lo, hi); };
    newGameThroughMenus(shown);
    waitWhileShown(shown, [] { return !viewLines().empty(); }, 120);
    // The new game's opening first, as a player plays it.
    if (!playOpening(shown)) {
      opening = openingStoppedAt();
      return;
    }
    settle();
    before = shown.take();
    // The lever stands at x 120: Enter within 20 px of it.
    if (!walkTo(6, 104, 134)) return;
    atLever = body();
    pressUntilSaiOn(shown, XK_Return, "palanca", 3, 3000);
    leverOn = saiLogged("palanca", 1);
    if (!leverOn) return;
    // A step aside, so that the body hides nothing of the lever.
    walkTo(6, 180, 240);
    settle();
    after = shown.take();

    // West through the opened foot of the wall into the vault, up to its wooden door (x 912 to 960).
    const bool reached = walkTo(5, 961, 1000);
    atDoor = lastViewLine();
    if (!reached) return;
    pressUntilSaiOn(shown, XK_space, "puerta", 10, 1000);
    doorOpen = saiLogged("puerta", 1);
    if (!walkTo(5, 826, 854)) return;
    pastDoor = body();
    pressUntilSaiOn(shown, XK_Return, "cofre", 3, 3000);
    chestOpen = saiLogged("cofre", 1);
    waitFor([] { return !worldLine("sai cofre drops").empty(); }, 60);
    drop = worldLine("sai cofre drops");
    // The lamp's part of the room before and after it is lit, seen from the chest.
    settle();
    darkAt = body();
    lampDark = shown.take();
    if (!walkTo(5, 682, 710)) return;
    pressUntilSaiOn(shown, XK_Return, "lampara", 3, 3000);
    lampLit = saiLogged("lampara", 1);
    if (lampLit && walkTo(5, darkAt.bx - 6, darkAt.bx + 6)) {
      settle();
      waitFrames(shown, 30);  // the room's light eases in over a quarter of a second
      litAt = body();
      lampLitShot = shown.take();
    }
    running = shown.running();
  });
  ASSERT_EQ(opening, "");
  ASSERT_EQ(atLever.rx, 6) << "the body did not reach the lever: " << lastViewLine() << " " << r.err;
  ASSERT_TRUE(leverOn) << "no lever line in the view log";
  // The lever's picture: its red knob up before, its green knob down after (room x 96 to 144).
  int red = 0, green = 0;
  knobs(before, atLever, 96, 416, 144, 478, &red, &green);
  EXPECT_GT(red, 0) << "the lever up before the pull";
  EXPECT_EQ(green, 0);
  knobs(after, atLever, 96, 416, 144, 478, &red, &green);
  EXPECT_GT(green, 0) << "the lever down once pulled";
  EXPECT_EQ(red, 0);
  // The foot of the left wall at room point (24, 440) no longer shows the dark wall.
  ASSERT_GT(before.width, 0);
  ASSERT_GT(after.width, 0);
  EXPECT_GT(difference(before.at(atLever.px(24), atLever.py(440)), after.at(atLever.px(24), atLever.py(440))), 30);

  EXPECT_TRUE(doorOpen) << "the wooden door did not break; at the door: " << atDoor;
  EXPECT_EQ(pastDoor.rx, 5);
  EXPECT_LT(pastDoor.bx, 912) << "the body walked through the door's place";
  EXPECT_TRUE(chestOpen);
  int quantity = 0;
  ASSERT_EQ(std::sscanf(drop.c_str(), "sai cofre drops pocion curacion de heridas %d", &quantity), 1)
      << "world log: '" << drop << "'";
  EXPECT_EQ(quantity, 2);
  EXPECT_TRUE(lampLit);
  // The lit lamp (x 696, its light 20 px over the floor) lights the room around it: above and
  // left of it, out of the reach of what the body carries, the picture is clearly brighter.
  ASSERT_EQ(litAt.rx, 5) << "the body did not come back to the chest: " << lastViewLine();
  const double dark = brightness(lampDark, darkAt, 600, 300, 690, 380);
  const double lit = brightness(lampLitShot, litAt, 600, 300, 690, 380);
  EXPECT_GT(lit - dark, 10) << "unlit " << dark << ", lit " << lit;
  EXPECT_TRUE(running) << r.err;
}

}  // namespace
