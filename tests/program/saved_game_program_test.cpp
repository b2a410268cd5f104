// A game played, left and continued in the real program, as a new player does: a new game, its
// opening with the lighter worn, the walk east to the training room, the dummy struck down and its
// gold taken (the coin counter shows it), Leave game through the in-game menu; then the program
// again and Load on the slot. The hero stands where it left, wearing the shirt and the lighter,
// with its gold, and no achievement is announced.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/common/test_support.h"
#include "tests/program/real_program.h"

#include <X11/keysym.h>

namespace fs = std::filesystem;

namespace {

int countWorldLines(const char* start) {
  int n = 0;
  for (const std::string& l : logLines("log_world.txt"))
    if (l.rfind(start, 0) == 0) n++;
  return n;
}

std::string firstWorldLine(const char* start) {
  for (const std::string& l : logLines("log_world.txt"))
    if (l.rfind(start, 0) == 0) return l;
  return {};
}

// The coin counter of the view log's last status part; -1 when no line shows it.
int coinsShown() {
  const std::string line = lastViewLine();
  const char* at = std::strstr(line.c_str(), " coins ");
  return at ? std::atoi(at + 7) : -1;
}

// The logs of a run, so that the next run's lines stand alone.
void removeLogs() {
  for (const auto& e : fs::recursive_directory_iterator(fs::current_path(), fs::directory_options::skip_permission_denied))
    if (e.is_regular_file() && (e.path().filename() == "log_view.txt" || e.path().filename() == "log_world.txt"))
      fs::remove(e.path());
}

struct FirstRun {
  std::vector<std::string> steps;  // what each step reached, or what it waited for
  bool lighterWorn = false, shirtWorn = false;
  int coins = -1;
  viewPlacement left{};
  bool title = false;
  void failed(const std::string& what) { steps.push_back("waited for " + what + ", last view line: " + lastViewLine()); }
};

// From the title to the title again through a game that took the dummy's gold.
void playToTheGoldAndLeave(const ShownWindow& shown, FirstRun& run) {
  if (!newGameThroughMenus(shown)) return run.failed("a new game");
  if (!waitFor(120, [] { return !viewLines().empty(); })) return run.failed("the game's first view line");
  if (!playOpening(shown)) return run.failed("the opening with the lighter worn");
  const std::string bag = lastMenuLine();
  run.lighterWorn = bag.find("zippo=106") != std::string::npos;
  run.shirtWorn = bag.find("camiseta=106") != std::string::npos;
  run.steps.push_back("opening: " + bag);

  std::string waited;
  if (!walkToTheDummy(shown, &waited)) return run.failed(waited);
  run.steps.push_back("training room: " + lastViewLine());

  // Space, each press once the last strike is told (a swing is 30 frames), until the world log
  // tells the death.
  for (int presses = 0; presses < 15 && firstWorldLine("death ").empty() && shown.running(); presses++) {
    const int before = countWorldLines("strike ");
    shown.pressKey(XK_space);
    waitFramesFor(shown, 60, [&] { return countWorldLines("strike ") > before || !firstWorldLine("death ").empty(); });
    waitFrames(shown, 10);
  }
  if (firstWorldLine("death ").empty()) return run.failed("the dummy's death");
  // The gold falls onto the floor; Enter takes it, and the counter shows it.
  waitFramesFor(shown, 500, [] {
    for (const std::string& l : viewLines()) {
      int slot = 0, x = 0, y = 0;
      if (std::sscanf(l.c_str(), "item %d oro state 0 at %d %d", &slot, &x, &y) == 3) return true;
    }
    return false;
  });
  for (int i = 0; i < 4 && firstWorldLine("take ").empty() && shown.running(); i++) {
    shown.pressKey(XK_Return);
    waitFramesFor(shown, 100, [] { return !firstWorldLine("take ").empty(); });
  }
  if (firstWorldLine("take ").empty()) return run.failed("the gold taken");
  waitFramesFor(shown, 250, [] { return coinsShown() > 0; });
  run.coins = coinsShown();
  settleViewLog();
  parseViewLine(lastViewLine(), run.left);

  // Escape, down to Leave game (7), Enter, and Yes on the question.
  auto menuSelects = [](const char* what) { return lastMenuLine().find(what) != std::string::npos; };
  for (int i = 0; i < 3 && !menuSelects("menu pages 500 selected") && shown.running(); i++) {
    shown.pressKey(XK_Escape);
    waitFor(30, [&] { return menuSelects("menu pages 500 selected"); });
  }
  if (!menuSelects("menu pages 500 selected")) return run.failed("the in-game menu");
  for (int i = 0; i < 12 && !menuSelects(" selected 7 ") && shown.running(); i++) {
    const std::string before = lastMenuLine();
    shown.holdKey(XK_Down, 150);
    waitFor(30, [&] { return lastMenuLine() != before; });
  }
  if (!menuSelects(" selected 7 ")) return run.failed("Leave game selected");
  const size_t linesBefore = viewLines().size();
  shown.holdKey(XK_Return, 150);
  auto questionShown = [&] {
    std::vector<std::string> lines = viewLines();
    for (size_t i = linesBefore; i < lines.size(); i++)
      if (lines[i].rfind("popup 1", 0) == 0) return true;
    return false;
  };
  if (!waitFor(60, questionShown)) return run.failed("the leave question");
  for (int i = 0; i < 4 && shown.running() && !run.title; i++) {
    shown.holdKey(XK_Right, 150);  // the question stands on no: over to yes
    shown.holdKey(XK_Return, 150);
    run.title = waitForFront(shown, {"active 1", "screen 0"}, 30000);
  }
  if (!run.title) {
    std::string popups;
    for (const std::string& l : viewLines())
      if (l.rfind("popup ", 0) == 0) popups += "\n  " + l;
    run.failed("the title after Yes (front: " + lastFrontLine() + "; menu: " + lastMenuLine() + ")" + popups);
  }
}

TEST(SavedGameOnScreen, LeftThroughTheMenuAndLoadedTheHeroComesBackWithItsGoldAndNoBanner) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  FirstRun run;
  // Frames of 20 ms of the game's time: the waits are bounded by frames the program drew.
  RunResult first = runGame({}, {"MORVAK_VIEW_LOG=1", "MORVAK_WORLD_LOG=1", "MORVAK_FRAME_MS=20"}, true,
                            [&](const ShownWindow& shown) { playToTheGoldAndLeave(shown, run); });
  std::string steps;
  for (const std::string& s : run.steps) steps += s + "\n";
  ASSERT_TRUE(run.title) << steps << first.err;
  EXPECT_TRUE(run.lighterWorn) << steps;
  EXPECT_TRUE(run.shirtWorn) << "wearing the lighter took the shirt off\n" << steps;
  EXPECT_EQ(run.coins, 3) << "the coin counter after taking the dummy's gold\n" << steps;
  ASSERT_EQ(run.left.rx, 9) << steps;

  removeLogs();
  std::string loaded, bag;
  std::vector<std::string> lines;
  RunResult second = runGame({}, {"MORVAK_VIEW_LOG=1"}, true, [&](const ShownWindow& shown) {
    if (!continueThroughMenus(shown)) return;
    if (!waitFor(120, [] { return coinsShown() >= 0; })) return;
    settleViewLog();
    waitFor(60, [] { return lastMenuLine().find(" bag ") != std::string::npos; });
    loaded = lastViewLine();
    bag = lastMenuLine();
    lines = viewLines();
  });
  viewPlacement v{};
  ASSERT_TRUE(parseViewLine(loaded, v)) << "view log: '" << loaded << "' " << second.err;
  EXPECT_EQ(v.rx, 9);
  EXPECT_EQ(v.ry, 7);
  EXPECT_EQ(v.rz, 0);
  EXPECT_NEAR(v.bx, run.left.bx, 8) << "the hero stands where it left the game";
  for (const char* worn : {"camiseta=106", "zippo=106"}) EXPECT_NE(bag.find(worn), std::string::npos) << worn << ": " << bag;
  EXPECT_NE(bag.find("oro="), std::string::npos) << bag;
  const char* at = std::strstr(loaded.c_str(), " coins ");
  ASSERT_NE(at, nullptr) << loaded;
  EXPECT_EQ(std::atoi(at + 7), 3) << "the gold came back";
  for (const std::string& l : lines) EXPECT_NE(l.rfind("banner ", 0), 0u) << "an achievement announced on load: " << l;
}

}  // namespace
