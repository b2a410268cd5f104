// The room's items in the real program, as a player meets them: the vault's chest, opened with
// Enter, lets its potions fall out; the view log tells where one lies and the picture there shows
// the bottle's liquid in the potion's red, and beside it the body finds its name on a plate.
#include <gtest/gtest.h>

#include <algorithm>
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

struct lyingAt {
  int slot = -1, x = -1, y = -1;
};

// The last place the view log put a potion down.
lyingAt potionLying() {
  lyingAt at;
  for (const std::string& l : viewLines()) {
    lyingAt now;
    if (std::sscanf(l.c_str(), "item %d pocion curacion de heridas state 0 at %d %d", &now.slot, &now.x, &now.y) == 3)
      at = now;
  }
  return at;
}

TEST(RoomItemsOnScreen, TheVaultChestsPotionLiesWhereTheViewLogSaysWithItsRedLiquid) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  Screenshot shot, besideShot;
  viewPlacement where{}, beside{};
  lyingAt potion;
  bool chestOpen = false, running = false;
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
    // The lever by the start room's ladder, the vault's wooden door, its chest.
    if (!walkTo(6, 104, 134)) return;
    pressUntilSaiOn(shown, XK_Return, "palanca", 3, 3000);
    if (!saiLogged("palanca", 1) || !walkTo(5, 961, 1000)) return;
    pressUntilSaiOn(shown, XK_space, "puerta", 10, 1000);
    if (!walkTo(5, 826, 854)) return;
    pressUntilSaiOn(shown, XK_Return, "cofre", 3, 3000);
    chestOpen = saiLogged("cofre", 1);
    if (!chestOpen) return;
    // The potions pop up and fall; a step back leaves them in sight.
    waitFor([] { return potionLying().x >= 0; }, 60);
    walkTo(5, 682, 730);
    settle();
    waitFrames(shown, 25);
    potion = potionLying();
    where = body();
    shot = shown.take();
    // Beside it the plate names it.
    if (walkTo(5, potion.x - 10, potion.x + 10)) {
      settle();
      beside = body();
      besideShot = shown.take();
    }
    running = shown.running();
  });
  ASSERT_EQ(opening, "");
  ASSERT_TRUE(chestOpen) << "the chest did not open: " << lastViewLine() << " " << r.err;
  ASSERT_GE(potion.x, 0) << "the view log lists no potion lying";
  ASSERT_EQ(where.rx, 5);
  EXPECT_EQ(potion.y % 16, 0) << "it lies on a tile";
  EXPECT_GT(std::abs(potion.x - where.bx), 24) << "the body stands clear of it";
  ASSERT_GT(shot.width, 0);
  // The liquid (image 76, drawn white and tinted 0xE02020) covers the bottle from 3 to 15 px above
  // its foot, 6 px either side: there the picture is that red times the light, so its green and
  // blue stay about a seventh of its red.
  int red = 0;
  std::string seen;
  for (int dy = -13; dy <= -5; dy += 4)
    for (int dx = -4; dx <= 4; dx += 4) {
      int px = where.px(float(potion.x + dx)), py = where.py(float(potion.y + dy));
      if (px < 0 || py < 0 || px >= shot.width || py >= shot.height) continue;
      uint32_t c = shot.at(px, py);
      int R = int(c >> 16 & 255), G = int(c >> 8 & 255), B = int(c & 255);
      seen += " " + std::to_string(R) + "," + std::to_string(G) + "," + std::to_string(B);
      if (R >= 40 && G * 7 <= R + 24 && B * 7 <= R + 24 && std::abs(G - B) <= 8) red++;
    }
  EXPECT_GE(red, 6) << "the liquid at the potion's place:" << seen;

  // The plate under the foot (kept above the room's last 6 px): its white top and bottom lines
  // run across it (a plain potion's plate is white), over a dark box.
  const int plateY = std::min(potion.y, 474);
  ASSERT_GT(besideShot.width, 0) << "the body did not reach the potion";
  auto whiteOnRow = [&](int roomY) {
    int best = 0;
    for (int dy = -1; dy <= 1; dy++) {
      int n = 0;
      for (int dx = -16; dx <= 16; dx++) {
        int px = beside.px(float(potion.x + dx)), py = beside.py(float(roomY)) + dy;
        if (px < 0 || py < 0 || px >= besideShot.width || py >= besideShot.height) continue;
        uint32_t c = besideShot.at(px, py);
        n += (c >> 16 & 255) > 200 && (c >> 8 & 255) > 200 && (c & 255) > 200;
      }
      best = std::max(best, n);
    }
    return best;
  };
  EXPECT_GE(whiteOnRow(plateY + 2), 20) << "no plate's top line under the potion";
  EXPECT_GE(whiteOnRow(plateY + 19), 20) << "no plate's bottom line under the potion";
  EXPECT_TRUE(running) << r.err;
}

}  // namespace
