// The real program under the X server in the vault, as a player would go: through the pool,
// whose surface ripples, up the ladder onto the step beside the lift; and from the step onto the
// platform when it waits there, up with it, and off onto the shelf. Each game starts from a save
// in the vault.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "game/creatures/room_moves.h"
#include "tests/characters/save_fixture.h"
#include "tests/common/test_support.h"
#include "tests/shell/real_program.h"

// After the test framework: the X headers define macros that clash with its names.
#include <X11/keysym.h>

namespace fs = std::filesystem;

namespace {

using clock_type = std::chrono::steady_clock;

struct bodyLine {
  bool ok = false;
  int rx = 0, x = 0, y = 0, state = 0, platform = 0;
  viewPlacement v{};
};

bodyLine lastBody() {
  bodyLine b;
  std::string line = lastViewLine();
  viewPlacement& v = b.v;
  if (!parseViewLine(line, v)) return b;
  b.ok = true;
  b.rx = v.rx;
  b.x = v.bx;
  b.y = v.by;
  if (const char* s = std::strstr(line.c_str(), " state ")) std::sscanf(s, " state %d", &b.state);
  if (const char* p = std::strstr(line.c_str(), " platform ")) std::sscanf(p, " platform %d", &b.platform);
  return b;
}

// The most splashes any "water <surface> splashes <n>" line gave, and whether the platform's
// last line is "platform 1 y 400 speed 0": it waits at the foot of its shaft now (a line comes
// with every change of its speed).
int mostSplashes() {
  int most = 0;
  for (const std::string& line : viewLines()) {
    int surface = 0, n = 0;
    if (std::sscanf(line.c_str(), "water %d splashes %d", &surface, &n) == 2 && n > most) most = n;
  }
  return most;
}

bool platformWaitsAtTheFoot() {
  std::vector<std::string> lines = viewLines();
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (it->rfind("platform ", 0) == 0) return *it == "platform 1 y 400 speed 0";
  return false;
}

// Of the room points given, how many show a colour of that kind on the picture.
template <typename F>
int pointsShowing(const Screenshot& shot, const viewPlacement& v, const std::vector<std::pair<float, float>>& points,
                  F kind) {
  int n = 0;
  for (auto [x, y] : points) {
    int px = v.px(x), py = v.py(y);
    if (px < 0 || py < 0 || px >= shot.width || py >= shot.height) continue;
    uint32_t c = shot.at(px, py);
    n += kind(int(c >> 16 & 255), int(c >> 8 & 255), int(c & 255)) ? 1 : 0;
  }
  return n;
}

template <typename F>
bool within(int seconds, F done, const ShownWindow& shown) {
  auto deadline = clock_type::now() + std::chrono::seconds(seconds);
  while (clock_type::now() < deadline && shown.running()) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

// The game's own save of a body at (x, y) in the vault, in slot 1, the configuration's last game.
void saveInTheVault(float x, float y) {
  loadSampleTypes();
  initQuestTypes(&questTypes);
  initBichoPool(&bichoPool);
  setConfigDefaults(&config);
  gameMode = 0;
  gameCore.worldBuilt = 0;
  newGameWorld(&gameCore, 0);
  prota* p = &protas.records[0];
  p->story.slots[0][0] = -1;  // saved after the opening
  moveBichoToRoom(p->creature, 5, 7, 0);
  p->currentRoom = getRoom(&rooms, 5, 7, 0);
  p->creature->x = x;
  p->creature->y = y;
  ASSERT_EQ(saveGame(1, 0, 0), SAVE_DONE);
  config.lastGame = 1;
  config.tips = config.autosave = 0;
  saveConfig(&config, 0);
  unloadMap();
  gameCore.worldBuilt = 0;
  freeBichoPool(&bichoPool);
  freeBichoImageSets();
}

// The menus continue the saved game; the body's first line in the vault, standing.
bodyLine continueTheGame(const ShownWindow& shown) {
  continueThroughMenus(shown);
  auto deadline = clock_type::now() + std::chrono::seconds(40);
  while (clock_type::now() < deadline && shown.running() && !lastBody().ok)
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  within(5, [] { return lastBody().ok && lastBody().rx == 5 && lastBody().state == 0; }, shown);
  return lastBody();
}

// What the player sees of the pool's water (blue under its lamp) and of the platform's planks.
bool blue(int r, int, int b) { return b > 60 && b > r + 20; }
bool wood(int r, int g, int b) { return r > 40 && r > g + 8 && g > b; }

TEST(VaultOnScreen, ThroughThePoolAndUpTheLadderOntoTheStep) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  linkSampleContent();
  saveInTheVault(700, 480);  // right of the pool
  bodyLine start, atLadder, onStep;
  Screenshot poolShot;
  int splashes = 0;
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1"}, true, [&](const ShownWindow& shown) {
    start = continueTheGame(shown);
    if (start.rx != 5) return;
    // Left through the pool to the ladder in column 5: long steps, then short ones.
    for (int i = 0; i < 80 && shown.running() && lastBody().x > 300; i++) shown.holdKey(XK_Left, 150);
    for (int i = 0; i < 40 && shown.running(); i++) {
      bodyLine b = lastBody();
      if (b.x >= 256 && b.x <= 272) break;
      shown.holdKey(b.x > 272 ? XK_Left : XK_Right, 40);
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    splashes = mostSplashes();
    poolShot = shown.take();
    atLadder = lastBody();
    for (int i = 0; i < 40 && shown.running() && lastBody().y > 400; i++) shown.holdKey(XK_Up, 150);
    within(5, [] { return lastBody().state == 0; }, shown);
    onStep = lastBody();
  });
  ASSERT_TRUE(start.ok) << r.err;
  ASSERT_EQ(start.rx, 5) << "the saved game starts in the vault";
  EXPECT_GT(splashes, 0) << "walking through the pool ripples it";
  EXPECT_GE(atLadder.x, 256);
  EXPECT_LE(atLadder.x, 272);
  EXPECT_EQ(onStep.y, 400) << "up the ladder onto the step";
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_GT(poolShot.width, 0);
  EXPECT_GE(pointsShowing(poolShot, atLadder.v, {{540, 482}, {570, 486}, {600, 490}}, blue), 2)
      << "the pool's water";
  EXPECT_EQ(pointsShowing(poolShot, atLadder.v, {{540, 440}, {600, 440}}, blue), 0) << "above the water";
}

TEST(VaultOnScreen, OntoThePlatformAtItsFootUpWithItAndOffOntoTheShelf) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  linkSampleContent();
  saveInTheVault(264, 400);  // on the step at the lift's foot
  bodyLine start, boarded, top, shelf;
  Screenshot boardShot, topShot;
  int highest = 1000, lowest = 0;
  bool waited = false;
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1"}, true, [&](const ShownWindow& shown) {
    start = continueTheGame(shown);
    if (start.rx != 5) return;
    // The lift comes down its shaft and waits at its foot: Left until the body stands on it.
    // A loaded machine runs the game slower than the clock, so the waits are long.
    waited = within(30, [] { return platformWaitsAtTheFoot(); }, shown);
    auto until = clock_type::now() + std::chrono::seconds(8);
    while (clock_type::now() < until && shown.running() && lastBody().platform == 0) shown.holdKey(XK_Left, 60);
    boarded = lastBody();
    boardShot = shown.take();
    // Up with the platform to the shelf's height.
    within(30, [&] {
      bodyLine b = lastBody();
      if (b.platform != 0) {
        highest = std::min(highest, b.y);
        lowest = std::max(lowest, b.y);
      }
      return b.y == 160 && b.state == 0;
    }, shown);
    top = lastBody();
    topShot = shown.take();
    for (int i = 0; i < 20 && shown.running() && lastBody().x < 270; i++) shown.holdKey(XK_Right, 100);
    within(5, [] { return lastBody().state == 0; }, shown);
    shelf = lastBody();
  });
  ASSERT_TRUE(start.ok) << r.err;
  ASSERT_EQ(start.rx, 5) << "the saved game starts in the vault";
  EXPECT_EQ(start.y, 400) << "on the step";
  EXPECT_TRUE(waited) << "the platform waits at the foot of its shaft";
  EXPECT_EQ(boarded.platform, 1) << "on the platform at x " << boarded.x;
  EXPECT_EQ(lowest, 400);
  EXPECT_EQ(highest, 160);
  EXPECT_EQ(top.y, 160);
  EXPECT_GE(shelf.x, 270);
  EXPECT_EQ(shelf.y, 160) << "on the shelf";
  EXPECT_EQ(shelf.platform, 0);
  EXPECT_EQ(r.status, 0) << r.err;
  // The planks stand where the view log says the platform does: at the shaft's foot, then at
  // its top.
  const std::vector<std::pair<float, float>> footPlanks = {{160, 401}, {190, 401}, {230, 401}};
  const std::vector<std::pair<float, float>> topPlanks = {{160, 161}, {190, 161}, {230, 161}};
  ASSERT_GT(boardShot.width, 0);
  EXPECT_GE(pointsShowing(boardShot, boarded.v, footPlanks, wood), 2) << "the platform at the shaft's foot";
  ASSERT_GT(topShot.width, 0);
  EXPECT_GE(pointsShowing(topShot, top.v, topPlanks, wood), 2) << "the platform at the shaft's top";
  EXPECT_EQ(pointsShowing(topShot, top.v, footPlanks, wood), 0) << "nothing left at the foot";
}

}  // namespace
