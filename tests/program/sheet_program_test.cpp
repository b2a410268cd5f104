// The real program under the X server: in a new game the character key opens the character
// sheet, and its picture shows a row marker (misc image 198, or 199 on the selected row) on each
// row the skill list gives a new character: skills 0..11 at level 1, 8..11 one row lower; a
// saved character that learned skill 12 shows its row after the second gap.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "game/rules/characters/prota.h"
#include "game/rules/characters/quest_types.h"
#include "game/rules/characters/save_game.h"
#include "game/session/menus/character_pages.h"
#include "game/session/shell/config.h"
#include "game/rules/creatures/bicho.h"
#include "game/session/shell/world_build.h"
#include "tests/common/sample_content.h"
#include "tests/common/test_support.h"
#include "tests/program/real_program.h"

// After the test framework: the X headers define macros that clash with its names.
#include <X11/keysym.h>

namespace {

constexpr uint32_t MARKER = 0x3060C0, MARKER_SELECTED = 0xE0C040;

int channel(uint32_t c, int shift) { return int((c >> shift) & 255); }
bool near(uint32_t got, uint32_t want, int tolerance) {
  for (int shift : {16, 8, 0})
    if (std::abs(channel(got, shift) - channel(want, shift)) > tolerance) return false;
  return true;
}


// The window pixel of a point of the in-game menu's view (1024 x 704 wide at least, under the
// 64 pixels of the top strip).
struct MenuView {
  int width, height;
  int px(float x) const {
    const float w = std::max(1024.0f, float(width) * 768 / float(height));
    return int(x * float(width) / w);
  }
  int py(float y) const { return 64 + int(y * float(height - 64) / 704); }
};

bool isMarker(uint32_t c) { return near(c, MARKER, 16) || near(c, MARKER_SELECTED, 16); }

// The sheet's skill rows, read from the picture: the markers (each with a clear rim, so that
// neighbours stay apart) are the runs of marker colour down the middle of their column; the first
// stands on row 3. The row each marker starts on.
std::vector<int> markerRows(const Screenshot& s) {
  std::vector<int> rows;
  if (s.width < 100) return rows;
  // The leftmost normal marker pixel among the sheet's rows (view y 40..400).
  const MenuView v{s.width, s.height};
  const float scale = float(v.py(1000) - v.py(0)) / 1000;  // window pixels per view unit
  const int top = v.py(40), bottom = std::min(s.height, v.py(400));
  int left = s.width;
  for (int y = top; y < bottom; y++)
    for (int x = 0; x < left; x++)
      if (near(s.at(x, y), MARKER, 16)) left = x;
  if (left >= s.width) return rows;
  const int x = left + int(13 * scale);
  std::vector<int> starts;
  for (int y = top; y < bottom; y++)
    if (isMarker(s.at(x, y)) && !isMarker(s.at(x, y - 1))) starts.push_back(y);
  if (starts.empty()) return rows;
  for (int start : starts) rows.push_back(3 + int(std::lround(float(start - starts[0]) / (10 * scale))));
  return rows;
}

struct SheetRun {
  bool running = false;
  std::string err, step, menuLines;
  Screenshot sheet;
};

// Starts the game through the menus as start says (a new game, or the continue of the last slot).
SheetRun openTheSheet(bool (*start)(const ShownWindow&)) {
  SheetRun run;
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1"}, true, [&](const ShownWindow& shown) {
    using clock = std::chrono::steady_clock;
    start(shown);
    auto deadline = clock::now() + std::chrono::seconds(40);
    while (clock::now() < deadline && shown.running() && lastViewLine().empty())
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    settleViewLog();  // the game running, its first frames drawn
    // The opening dialog takes the first keys of a new game: press the character key again every
    // few seconds until the sheet is the open page.
    auto until = clock::now() + std::chrono::seconds(40);
    while (clock::now() < until && shown.running() && lastMenuLine().find("menu pages 500 550 ") == std::string::npos) {
      shown.holdKey(XK_c, 200);  // binding 13 in English, the language the first run chose
      auto wait = clock::now() + std::chrono::seconds(3);
      while (clock::now() < wait && lastMenuLine().find("menu pages 500 550 ") == std::string::npos)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (lastMenuLine().find("menu pages 500 550 ") == std::string::npos) {
        shown.holdKey(XK_Return, 150);  // a dialog still open
        waitFrames(shown, 5, 10);
      }
    }
    run.step = lastMenuLine();
    for (const std::string& l : viewLines())
      if (l.rfind("menu ", 0) == 0) run.menuLines += l + "\n";
    // The picture once the markers stop changing.
    auto pictures = clock::now() + std::chrono::seconds(10);
    std::vector<int> before;
    do {
      run.sheet = shown.take();
      std::vector<int> now = markerRows(run.sheet);
      if (!now.empty() && now == before) break;
      before = now;
      waitFrames(shown, 3, 10);  // the next look a few frames on
    } while (clock::now() < pictures && shown.running());
    run.running = shown.running();
  });
  run.err = r.err;
  return run;
}

TEST(SheetOnScreen, TheCharacterKeyShowsTwelveRowMarkersAtTheSkillRows) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  SheetRun run = openTheSheet(newGameThroughMenus);
  ASSERT_TRUE(run.running) << run.err;
  ASSERT_NE(run.step.find("menu pages 500 550 "), std::string::npos) << run.menuLines;
  const std::vector<int> want = {3, 5, 7, 9, 11, 13, 15, 17, 20, 22, 24, 26};
  const std::vector<int> got = markerRows(run.sheet);
  std::string rows;
  for (int r : got) rows += std::to_string(r) + " ";
  EXPECT_EQ(got, want) << rows;
}

TEST(SheetOnScreen, ASavedCharacterWithSkill12ShowsAThirteenthMarkerAfterTheGap) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  linkSampleContent();
  {
    // The game's own save of a character that learned skill 12 (the reward of quest 2), in slot
    // 1, the configuration's last game.
    loadSampleTypes();
    initQuestTypes(&questTypes);
    initBichoPool(&bichoPool);
    setConfigDefaults(&config);
    gameMode = 0;
    gameCore.worldBuilt = 0;
    newGameWorld(&gameCore, 0);
    protas.records[0].head.skills[12] = 1;
    ASSERT_EQ(saveGame(1, 0, 0), SAVE_DONE);
    config.lastGame = 1;
    saveConfig(&config, 0);
    unloadMap();
    gameCore.worldBuilt = 0;
    freeBichoPool(&bichoPool);
    freeBichoImageSets();
  }
  SheetRun run = openTheSheet(continueThroughMenus);
  ASSERT_TRUE(run.running) << run.err;
  ASSERT_NE(run.step.find("menu pages 500 550 "), std::string::npos) << run.menuLines;
  const std::vector<int> want = {3, 5, 7, 9, 11, 13, 15, 17, 20, 22, 24, 26, 29};
  const std::vector<int> got = markerRows(run.sheet);
  std::string rows;
  for (int r : got) rows += std::to_string(r) + " ";
  EXPECT_EQ(got, want) << rows;
}

}  // namespace
