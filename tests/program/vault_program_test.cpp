// The real program under the X server in the vault, as a player would go: through the pool,
// whose surface ripples, up the ladder onto the step beside the lift; and from the step onto the
// platform when it waits there, up with it, and off onto the shelf. Each game starts from a save
// in the vault.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/rules/creatures/room_moves.h"
#include "tests/rules/characters/save_fixture.h"
#include "tests/common/test_support.h"
#include "tests/program/real_program.h"

// After the test framework: the X headers define macros that clash with its names.
#include <X11/keysym.h>

namespace fs = std::filesystem;

namespace {

struct bodyLine {
  bool ok = false;
  int rx = 0, x = 0, y = 0, state = 0, platform = 0;
  viewPlacement v{};
};

bodyLine bodyOn(const std::string& line) {
  bodyLine b;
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
bodyLine lastBody() { return bodyOn(lastViewLine()); }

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
  waitWhileShown(shown, [] { return lastBody().ok; }, 120);
  waitFramesFor(shown, 250, [] { return lastBody().ok && lastBody().rx == 5 && lastBody().state == 0; });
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
  std::string waited;
  // Frames of 20 ms of the game's time; each walk ends where the view log shows the body got.
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", "MORVAK_FRAME_MS=20"}, true, [&](const ShownWindow& shown) {
    start = continueTheGame(shown);
    if (start.rx != 5) return;
    // Left through the pool to the ladder in column 5: held, then short steps.
    if (!holdKeyUntil(shown, XK_Left, [] { return lastBody().x <= 300; }))
      waited += "\nwaited for the body left of x 300; last view line: " + lastViewLine();
    settleViewLog();
    for (int i = 0; i < 40 && shown.running(); i++) {
      bodyLine b = lastBody();
      if (b.x >= 256 && b.x <= 272) break;
      shown.holdKey(b.x > 272 ? XK_Left : XK_Right, 40);
      settleViewLog();
    }
    splashes = mostSplashes();
    poolShot = shown.take();
    atLadder = lastBody();
    if (!holdKeyUntil(shown, XK_Up, [] { return lastBody().y <= 400; }))
      waited += "\nwaited for the body up the ladder (y 400); last view line: " + lastViewLine();
    waitFramesFor(shown, 250, [] { return lastBody().state == 0; });
    settleViewLog();
    onStep = lastBody();
  });
  ASSERT_TRUE(start.ok) << r.err;
  ASSERT_EQ(start.rx, 5) << "the saved game starts in the vault";
  EXPECT_GT(splashes, 0) << "walking through the pool ripples it";
  EXPECT_GE(atLadder.x, 256);
  EXPECT_LE(atLadder.x, 272) << waited;
  EXPECT_EQ(onStep.y, 400) << "up the ladder onto the step" << waited;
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
  // Frames of 20 ms of the game's time: the waits are bounded by frames the program drew.
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", "MORVAK_FRAME_MS=20"}, true, [&](const ShownWindow& shown) {
    start = continueTheGame(shown);
    if (start.rx != 5) return;
    // The lift comes down its shaft and waits at its foot: Left until the body stands on it.
    waited = waitFramesFor(shown, 1500, [] { return platformWaitsAtTheFoot(); });
    const size_t mark = viewLines().size();
    holdKeyUntil(shown, XK_Left, [] { return lastBody().platform != 0; }, 60);
    boarded = lastBody();
    boardShot = shown.take();
    // Up with the platform to the shelf's height; every line since boarding counts.
    waitFramesFor(shown, 1500, [] { bodyLine b = lastBody(); return b.y == 160 && b.state == 0; });
    const std::vector<std::string> lines = viewLines();
    for (size_t i = mark; i < lines.size(); i++) {
      bodyLine b = bodyOn(lines[i]);
      if (b.ok && b.platform != 0) {
        highest = std::min(highest, b.y);
        lowest = std::max(lowest, b.y);
      }
    }
    settleViewLog();
    top = lastBody();
    topShot = shown.take();
    holdKeyUntil(shown, XK_Right, [] { return lastBody().x >= 270; }, 60);
    waitFramesFor(shown, 250, [] { return lastBody().state == 0; });
    settleViewLog();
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
