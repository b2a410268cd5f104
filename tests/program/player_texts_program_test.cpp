// The real program, read as a player reads it through its shown log: the hermit's quest taken
// and its three rats killed, with the quest panel's and the message log's lines word for word
// and the statistics page after; and in the vault, the chest, the lamp's achievement with its
// banner and its page, and the broken door once the room is entered again.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/test_support.h"
#include "tests/program/real_program.h"

#include <X11/keysym.h>

namespace {

using clock_type = std::chrono::steady_clock;

struct ShownText {
  int x, y;
  std::string text;
};

// The texts of the last frame the shown log holds.
std::vector<ShownText> shownTexts() {
  std::vector<ShownText> texts;
  for (const std::string& line : logLines("log_shown.txt")) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind != "text") continue;
    ShownText t{};
    in >> t.x >> t.y;
    std::getline(in, t.text);
    if (!t.text.empty() && t.text[0] == ' ') t.text.erase(0, 1);
    texts.push_back(t);
  }
  return texts;
}

bool holds(const std::vector<ShownText>& texts, const std::string& text) {
  return std::any_of(texts.begin(), texts.end(), [&](const ShownText& t) { return t.text == text; });
}

// The first n texts right of the label on its row, left to right: a row's number or count.
std::vector<std::string> rowAfter(const std::vector<ShownText>& texts, const std::string& label, size_t n = 3) {
  std::vector<ShownText> row;
  for (const ShownText& l : texts) {
    if (l.text != label) continue;
    for (const ShownText& t : texts)
      if (std::abs(t.y - l.y) <= 2 && t.x > l.x) row.push_back(t);
    break;
  }
  std::sort(row.begin(), row.end(), [](const ShownText& a, const ShownText& b) { return a.x < b.x; });
  std::vector<std::string> out;
  for (const ShownText& t : row)
    if (out.size() < n) out.push_back(t.text);
  return out;
}

// Every text the shown log held at any look while done was polled: lines that come and go
// between looks are kept.
struct ShownWatch {
  std::set<std::string> seen;
  std::vector<ShownText> last;
  void look() {
    last = shownTexts();
    for (const ShownText& t : last) seen.insert(t.text);
  }
};

// The life the status bar shows on a view line, or -1.
int lifeOn(const std::string& line) {
  const size_t at = line.find(" status life ");
  int life = -1;
  if (at != std::string::npos) std::sscanf(line.c_str() + at, " status life %d", &life);
  return life;
}

std::string lastDialogLine() {
  std::string last;
  for (const std::string& l : viewLines())
    if (l.rfind("dialog ", 0) == 0) last = l;
  return last;
}

// Return until the dialog box has closed (again only once the box answered the last press, or
// 40 frames after it did not).
void closeDialog(const ShownWindow& shown, ShownWatch& watch) {
  for (int i = 0; i < 12 && shown.running(); i++) {
    watch.look();
    const std::string last = lastDialogLine();
    if (last.empty() || last == "dialog 0") return;
    shown.holdKey(XK_Return, 150);
    waitFramesFor(shown, 40, [&] { return lastDialogLine() != last; }, 20);
  }
}

// Where the last view line draws the creatures of that type name.
std::vector<int> creaturesAt(const char* name) {
  std::vector<int> xs;
  const std::string line = lastViewLineWith(name), key = std::string(" creature ") + name + " ";
  for (size_t i = line.find(key); i != std::string::npos; i = line.find(key, i + 1)) {
    int x = 0, y = 0;
    if (std::sscanf(line.c_str() + i + key.size(), "%d %d", &x, &y) == 2) xs.push_back(x);
  }
  return xs;
}

// The in-game menu's line holds the words; presses the key again only once the line answered
// the last press, or after four seconds.
bool menuTo(const ShownWindow& shown, unsigned long key, const std::string& want, int seconds = 40) {
  const auto until = clock_type::now() + std::chrono::seconds(seconds);
  std::string before = "\x01";
  auto next = clock_type::now();
  while (clock_type::now() < until && shown.running()) {
    const std::string now = lastMenuLine();
    if (now.find(want) != std::string::npos) return true;
    if (now != before || clock_type::now() >= next) {
      before = now;
      shown.holdKey(key, 120);
      next = clock_type::now() + std::chrono::seconds(4);
      waitFramesFor(shown, 30, [&] { return lastMenuLine() != now; }, 5);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return false;
}

// From the room: the in-game menu, Down to the root's statistics row and into its page; the
// shown log's texts once the page shows its head.
bool openStatistics(const ShownWindow& shown, ShownWatch& watch) {
  if (!menuTo(shown, XK_Escape, "menu pages 500 selected")) return false;
  if (!menuTo(shown, XK_Down, "menu pages 500 selected 5 ")) return false;
  if (!menuTo(shown, XK_Return, "menu pages 500 551 ")) return false;
  return waitWhileShown(shown, [&] {
    watch.look();
    return holds(watch.last, "Deaths") && holds(watch.last, "Life healed");
  }, 60);
}

TEST(PlayerTextsOnScreen, TheHermitsQuestReadsAsTheRatsFallAndTheStatisticsAfter) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  ShownWatch watch;
  std::vector<std::string> takenRow, doneRow, statsDeaths, statsKills, statsHealed;
  std::string steps, page;
  bool statistics = false, questsKey = false;
  int lifeAfterFight = -1, lowestLife = -1;
  bool thiefCame = false;
  std::string trail;
  // By the hermit in story room B, x 72; frames of 20 ms of the game's time.
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", "MORVAK_SHOWN_LOG=1", "MORVAK_FRAME_MS=20", startInRoom(13, 6, 0, 72, 480)},
                        true, [&](const ShownWindow& shown) {
    newGameThroughMenus(shown);
    waitWhileShown(shown, [] { return !viewLines().empty(); }, 120);
    waitFrames(shown, 25);
    // Enter by the hermit until the dialog box shows his quest's text; Return closes it.
    for (int i = 0; i < 6 && shown.running() && lastDialogLine().rfind("dialog 4", 0) != 0; i++) {
      shown.holdKey(XK_Return, 150);
      waitFramesFor(shown, 60, [] { return lastDialogLine().rfind("dialog 4", 0) == 0; }, 30);
    }
    if (lastDialogLine().rfind("dialog 4", 0) != 0) {
      steps = "the hermit never spoke: " + lastViewLine();
      return;
    }
    closeDialog(shown, watch);
    waitWhileShown(shown, [&] {
      watch.look();
      return holds(watch.last, "The rats in the cellar");
    }, 60);
    takenRow = rowAfter(watch.last, "Kill cellar rat");
    // The Quests key opens the quest list over the menu's root; Escape closes it again.
    questsKey = menuTo(shown, XK_q, "menu pages 500 507 ", 20);
    if (questsKey) menuTo(shown, XK_Escape, "menu pages selected -1 ", 20);
    // The three rats: walk to the nearest, face it and strike until the panel counts it.
    auto count = [&] {
      watch.look();
      const std::vector<std::string> row = rowAfter(watch.last, "Kill cellar rat");
      return row.empty() ? -1 : std::atoi(row[0].c_str());
    };
    std::vector<int> dead;
    int lastTarget = -1, sameTarget = 0;
    const auto until = clock_type::now() + std::chrono::seconds(400);
    while (clock_type::now() < until && shown.running() && count() < 3) {
      closeDialog(shown, watch);
      // A thief that comes for the rats' loot lying about is fought first.
      std::vector<int> rats = creaturesAt("thief");
      if (rats.empty()) rats = creaturesAt("rata de bodega");
      // A rat struck where it lies still is a dead one (living rats walk): passed over.
      rats.erase(std::remove_if(rats.begin(), rats.end(), [&](int x) {
        return std::any_of(dead.begin(), dead.end(), [&](int d) { return std::abs(d - x) <= 6; });
      }), rats.end());
      viewPlacement at{};
      if (rats.empty() || !parseViewLine(lastViewLine(), at)) {
        waitFrames(shown, 10);
        continue;
      }
      int target = rats[0];
      for (int x : rats)
        if (std::abs(x - at.bx) < std::abs(target - at.bx)) target = x;
      const unsigned long toward = target > at.bx ? XK_Right : XK_Left;
      if (std::abs(target - at.bx) > 34) {
        holdKeyUntil(shown, toward, [&] {
          viewPlacement now{};
          if (!parseViewLine(lastViewLine(), now)) return false;
          std::vector<int> seen = creaturesAt("thief");
          if (seen.empty()) seen = creaturesAt("rata de bodega");
          return std::any_of(seen.begin(), seen.end(), [&](int x) { return std::abs(x - now.bx) <= 30; }) ||
                 lastDialogLine().rfind("dialog 0", 0) != 0;
        }, 20);
        continue;
      }
      // Turned toward it by a tap, then the blow.
      shown.holdKey(toward, 40);
      shown.pressKey(XK_space);
      waitFrames(shown, 16);
      if (target == lastTarget) {
        if (++sameTarget >= 5) dead.push_back(target), sameTarget = 0;
      } else {
        lastTarget = target, sameTarget = 0;
      }
      const int life = lifeOn(lastViewLine());
      trail += std::to_string(shown.frames()) + ":" + std::to_string(life) + "/" + std::to_string(count()) + "@" +
               std::to_string(at.bx) + "->" + std::to_string(target) + " ";
      if (life >= 0 && (lowestLife < 0 || life < lowestLife)) lowestLife = life;
      if (!creaturesAt("thief").empty()) thiefCame = true;
    }
    watch.look();
    doneRow = rowAfter(watch.last, "Kill cellar rat");
    lifeAfterFight = lifeOn(lastViewLine());
    closeDialog(shown, watch);
    statistics = openStatistics(shown, watch);
    statsDeaths = rowAfter(watch.last, "Deaths", 1);
    statsKills = rowAfter(watch.last, "Kills", 1);
    statsHealed = rowAfter(watch.last, "Life healed", 1);
    for (const ShownText& t : watch.last) page += std::to_string(t.x) + " " + std::to_string(t.y) + " " + t.text + "\n";
  });
  ASSERT_EQ(steps, "") << r.err;
  // The quest panel: the quest's name, the kill goal by the rat's shown name, its count.
  EXPECT_TRUE(watch.seen.count("The rats in the cellar")) << "the quest's name in the panel";
  EXPECT_EQ(takenRow, (std::vector<std::string>{"0", "/", "3"})) << "the goal's row when the quest was taken";
  EXPECT_EQ(doneRow, (std::vector<std::string>{"3", "/", "3"})) << "the goal's row once the rats fell";
  EXPECT_TRUE(questsKey) << "Q opened no quest list: " << lastMenuLine();
  // The message log: the quest's line, and no line naming a challenge or a key name.
  EXPECT_TRUE(watch.seen.count("A new quest has begun!"));
  for (const std::string& t : watch.seen) {
    EXPECT_EQ(t.find("challenge"), std::string::npos) << t;
    EXPECT_EQ(t.find("rata de bodega"), std::string::npos) << t;
    EXPECT_EQ(t.find("Friend of"), std::string::npos) << t;
  }
  ASSERT_TRUE(statistics) << "the statistics page never showed: " << lastMenuLine();
  EXPECT_EQ(statsDeaths, (std::vector<std::string>{"0"})) << "life after the fight " << lifeAfterFight << ", lowest " << lowestLife << (thiefCame ? ", a thief came" : "") << "\n" << trail << "\n" << page;
  ASSERT_FALSE(statsKills.empty());
  EXPECT_GE(std::atoi(statsKills[0].c_str()), 3);
  EXPECT_EQ(statsHealed, (std::vector<std::string>{"0"})) << "nothing healed, no chest counted";
  EXPECT_FALSE(watch.seen.count("Chests opened")) << "no chest counter";
}

TEST(PlayerTextsOnScreen, TheVaultsLampShowsItsAchievementAndTheBrokenDoorStaysBroken) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  ShownWatch watch;
  std::string steps, doorAfter, bannerSeen;
  std::vector<std::string> healed;
  bool achievementListed = false, statistics = false, backThrough = false;
  viewPlacement brokenAt{}, againAt{};
  // In the vault east of its wooden door (x 912 to 960); frames of 20 ms of the game's time.
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", "MORVAK_SHOWN_LOG=1", "MORVAK_FRAME_MS=20", startInRoom(5, 7, 0, 980, 480)},
                        true, [&](const ShownWindow& shown) {
    newGameThroughMenus(shown);
    waitWhileShown(shown, [] { return !viewLines().empty(); }, 120);
    waitFrames(shown, 25);
    shown.holdKey(XK_Left, 40);  // facing the door
    pressUntilSaiOn(shown, XK_space, "puerta", 10, 1000);
    if (!saiLogged("puerta", 1)) {
      steps = "the door never broke: " + lastViewLine();
      return;
    }
    if (!walkBodyTo(shown, 5, 826, 854) || !pressUntilSaiOn(shown, XK_Return, "cofre", 3, 3000)) {
      steps = "the chest never opened: " + lastViewLine();
      return;
    }
    if (!walkBodyTo(shown, 5, 682, 710) || !pressUntilSaiOn(shown, XK_Return, "lampara", 3, 3000)) {
      steps = "the lamp never lit: " + lastViewLine();
      return;
    }
    // The achievement's banner: its title and its line on the plate.
    waitWhileShown(shown, [&] {
      watch.look();
      return watch.seen.count("A quarter of light") && watch.seen.count("A quarter of the lamps of the map are lit.");
    }, 120);
    // Its row on the achievements page of its group: the menu's root, its achievements row, the
    // first group.
    if (menuTo(shown, XK_Escape, "menu pages 500 selected") && menuTo(shown, XK_Down, "menu pages 500 selected 6 ") &&
        menuTo(shown, XK_Return, "menu pages 500 525 ") && menuTo(shown, XK_Return, "menu pages 500 525 526 "))
      achievementListed = waitWhileShown(shown, [&] {
        watch.look();
        return holds(watch.last, "A quarter of light");
      }, 30);
    // The statistics: the opened chest healed nothing.
    menuTo(shown, XK_BackSpace, "menu pages 500 525 selected");
    menuTo(shown, XK_BackSpace, "menu pages 500 selected");
    if (menuTo(shown, XK_Up, "menu pages 500 selected 5 ") && menuTo(shown, XK_Return, "menu pages 500 551 "))
      statistics = waitWhileShown(shown, [&] {
        watch.look();
        return holds(watch.last, "Life healed");
      }, 30);
    healed = rowAfter(watch.last, "Life healed", 1);
    menuTo(shown, XK_Escape, "menu pages selected -1 ");
    // Back by the broken door, then out west into the plate room and in again.
    if (!walkBodyTo(shown, 5, 840, 880)) return;
    settleViewLog();
    brokenAt = viewPlace();
    if (!walkBodyTo(shown, 4, 940, 1000)) {
      steps = "never reached the plate room: " + lastViewLine();
      return;
    }
    const size_t out = viewLines().size();
    // East again into the vault (the walk helper goes west between rooms).
    holdKeyUntil(shown, XK_Right, [] {
      viewPlacement now{};
      return parseViewLine(lastViewLine(), now) && now.rx == 5 && now.bx >= 20;
    }, 60);
    if (!walkBodyTo(shown, 5, 840, 880)) return;
    settleViewLog();
    againAt = viewPlace();
    const std::vector<std::string> lines = viewLines();
    for (size_t i = out; i < lines.size(); i++)
      if (lines[i].rfind("sai ", 0) == 0 && lines[i].find(" puerta state ") != std::string::npos) doorAfter = lines[i];
    // Through the door's place to the east wall: the broken door lets the body by.
    backThrough = walkBodyTo(shown, 5, 965, 990);
  });
  ASSERT_EQ(steps, "") << r.err;
  EXPECT_TRUE(watch.seen.count("A quarter of light")) << "the banner's title";
  EXPECT_TRUE(watch.seen.count("A quarter of the lamps of the map are lit.")) << "the banner's line";
  EXPECT_TRUE(achievementListed) << "the achievements page: " << lastMenuLine();
  EXPECT_FALSE(watch.seen.count("No achievements yet"));
  ASSERT_TRUE(statistics) << lastMenuLine();
  EXPECT_EQ(healed, (std::vector<std::string>{"0"})) << "the chest counted on the statistics page";
  // Entered again, the door is as it was left: broken in the view log, and passable.
  EXPECT_NE(doorAfter.find(" puerta state 1"), std::string::npos) << "after re-entry: " << doorAfter;
  ASSERT_EQ(brokenAt.rx, 5);
  ASSERT_EQ(againAt.rx, 5);
  EXPECT_TRUE(backThrough) << "the broken door's place lets nobody by: " << lastViewLine();
}

}  // namespace
