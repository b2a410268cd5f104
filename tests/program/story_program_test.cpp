// The short story of the sample world in the real program: a new game plays its opening through
// as a player does (both lines, then the zippo from the bag page); the hermit of story room B,
// used from a game saved by his side, gives his quest, and once its rats are counted his
// completion text and its gold.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "game/rules/characters/history.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/save_game.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/room_moves.h"
#include "game/session/shell/config.h"
#include "game/session/shell/world_build.h"
#include "game/rules/world/room_cache.h"
#include "tests/rules/characters/save_fixture.h"
#include "tests/common/test_support.h"
#include "tests/program/real_program.h"

#include <X11/keysym.h>

namespace {

using clock_type = std::chrono::steady_clock;

bool logged(const std::string& text) {
  for (const std::string& l : viewLines())
    if (l.find(text) != std::string::npos) return true;
  return false;
}

TEST(StoryOnScreen, ANewGamePlaysTheOpeningAndTheBodyStandsOnTheStartMarker) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  bool running = false, played = false, first = false;
  viewPlacement v{};
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1"}, true, [&](const ShownWindow& shown) {
    // A new game through the title, until the game's first view line.
    newGameThroughMenus(shown);
    auto deadline = clock_type::now() + std::chrono::seconds(90);
    while (clock_type::now() < deadline && shown.running() && lastViewLine().empty())
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    played = playOpening(shown);
    first = logged("dialog 4 line 177 ");
    settleViewLog();
    running = shown.running();
    parseViewLine(lastViewLine(), v);
  });
  ASSERT_TRUE(running) << r.err;
  EXPECT_TRUE(first) << "the first line showed";
  ASSERT_TRUE(played) << "last menu line: " << r.err;
  // On the start marker (column 4, row 5) of the start room, as before the opening.
  EXPECT_EQ(v.rx, 6);
  EXPECT_EQ(v.ry, 7);
  EXPECT_EQ(v.bx / 48, 4);
  EXPECT_EQ((v.by - 16) / 80, 5);
}

// The game's own save of the character at story room B's west edge, by the hermit, in slot 1,
// the configuration's last game: the opening done, and with rats the hermit's quest active with
// its three kills counted.
void saveByTheHermit(bool ratsCounted) {
  loadSampleTypes();
  initQuestTypes(&questTypes);
  initBichoPool(&bichoPool);
  setConfigDefaults(&config);
  gameMode = 0;
  gameCore.worldBuilt = 0;
  newGameWorld(&gameCore, 0);
  prota* p = &protas.records[0];
  p->story.slots[0][0] = -1;
  moveBichoToRoom(p->creature, 13, 6, 0);
  p->currentRoom = getRoom(&rooms, 13, 6, 0);
  p->creature->x = 72;
  p->creature->y = 480;
  if (ratsCounted) {
    ASSERT_EQ(startQuest(&p->story.log, 1), 1);
    const bichoType* rat = &bichoTypes.records[findBichoType(&bichoTypes, "rata de bodega", 1)];
    for (int i = 0; i < 3; i++) countQuestKill(&p->story.log, rat);
  }
  ASSERT_EQ(saveGame(1, 0, 0), SAVE_DONE);
  config.lastGame = 1;
  config.tips = config.autosave = 0;
  saveConfig(&config, 0);
  unloadMap();
  gameCore.worldBuilt = 0;
  freeBichoPool(&bichoPool);
  freeBichoImageSets();
  std::memset(static_cast<void*>(&questTypes), 0, sizeof questTypes);
}

// Continues the saved game from the front end, then Enter by the hermit until the dialog box
// shows the quest text; Return closes it. The quest dictionary's line shown, or -1.
int useTheHermit(const ShownWindow& shown) {
  continueThroughMenus(shown);
  auto deadline = clock_type::now() + std::chrono::seconds(60);
  while (clock_type::now() < deadline && shown.running() && lastViewLine().empty())
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  settleViewLog();  // the game running, its first frames drawn
  int line = -1;
  for (int i = 0; i < 8 && line < 0 && shown.running(); i++) {
    shown.holdKey(XK_Return, 150);
    auto until = clock_type::now() + std::chrono::seconds(4);
    while (clock_type::now() < until && line < 0) {
      for (const std::string& l : viewLines()) std::sscanf(l.c_str(), "dialog 4 line %d", &line);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  // Return until the box has closed: the acknowledgement. Return again only once the box
  // answered the last press, or 40 frames after it did not.
  auto lastDialog = [] {
    std::string last;
    for (const std::string& l : viewLines())
      if (l.rfind("dialog ", 0) == 0) last = l;
    return last;
  };
  for (int i = 0; i < 10 && shown.running(); i++) {
    const std::string last = lastDialog();
    if (last == "dialog 0") break;
    shown.holdKey(XK_Return, 150);
    waitFramesFor(shown, 40, [&] { return lastDialog() != last; }, 20);
  }
  return line;
}

// The gold lying in the room after the reward: "item <slot> oro state <s> at <x> <y>".
bool goldLies() {
  for (const std::string& l : viewLines()) {
    int slot, state, x, y;
    if (std::sscanf(l.c_str(), "item %d oro state %d at %d %d", &slot, &state, &x, &y) == 4) return true;
  }
  return false;
}

TEST(StoryOnScreen, TheHermitGivesHisQuestAndOnceItsRatsAreCountedHisGold) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  linkSampleContent();
  saveByTheHermit(false);
  int first = -1;
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1"}, true, [&](const ShownWindow& shown) { first = useTheHermit(shown); });
  EXPECT_EQ(first, 1) << "the quest's first text " << r.err;

  // The second run writes a view log of its own.
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(".", ec); it != std::filesystem::recursive_directory_iterator();
       it.increment(ec))
    if (it->path().filename() == "log_view.txt") std::filesystem::remove(it->path(), ec);
  saveByTheHermit(true);
  int second = -1;
  bool gold = false;
  r = runGame({}, {"MORVAK_VIEW_LOG=1"}, true, [&](const ShownWindow& shown) {
    second = useTheHermit(shown);
    auto until = clock_type::now() + std::chrono::seconds(10);
    while (clock_type::now() < until && shown.running() && !(gold = goldLies()))
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
  });
  EXPECT_EQ(second, 2) << "the completion text " << r.err;
  EXPECT_TRUE(gold) << "the 25 gold at the body's side";
}

}  // namespace
