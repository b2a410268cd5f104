// The real program at 1024 x 768, and on a whole 1280 x 1024 screen, as a new player meets it:
// the first run's questions, the title, every options page, the credits, the save slots, the
// difficulty, the bag with the lighter's actions, the in-game menu and its pages, and the
// hosting flow's deep stack. Each screen is kept as a picture (build/test/screens_*.ppm) and
// read through the program's shown log: no row reads "-", every window frame lies inside the
// screen, and the list rows do not overlap.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/test_support.h"
#include "tests/program/real_program.h"

// After the test framework: the X headers define macros that clash with its names.
#include <X11/keysym.h>

namespace {

using clock_type = std::chrono::steady_clock;

struct ShownText {
  int x, y;
  std::string text;
};
struct ShownFrameRect {
  std::string what;
  int x0, y0, x1, y1, width, height;
};
struct ShownRecord {
  std::vector<ShownText> texts;
  std::vector<ShownFrameRect> frames;
  bool holds(const std::string& text) const {
    return std::any_of(texts.begin(), texts.end(), [&](const ShownText& t) { return t.text == text; });
  }
};

ShownRecord readShown() {
  ShownRecord r;
  for (const std::string& line : logLines("log_shown.txt")) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "text") {
      ShownText t{};
      in >> t.x >> t.y;
      std::getline(in, t.text);
      if (!t.text.empty() && t.text[0] == ' ') t.text.erase(0, 1);
      r.texts.push_back(t);
    } else if (kind == "frame") {
      ShownFrameRect f{};
      std::string of;
      in >> f.what >> f.x0 >> f.y0 >> f.x1 >> f.y1 >> of >> f.width >> f.height;
      r.frames.push_back(f);
    }
  }
  return r;
}

// A row that says nothing: a dictionary line never written ("-"), alone or with its count.
bool blankRow(const std::string& text) {
  return text == "-" || text.rfind("- (", 0) == 0 || text.rfind("-:", 0) == 0 || text == "- -";
}

struct ScreenTour {
  std::string prefix = "screens_";  // of the pictures' names
  std::vector<std::string> faults;
  std::vector<std::string> visited;
  std::string steps;
};

// Waits for the shown log to hold the text, keeps the picture and checks what was shown.
void look(const ShownWindow& shown, ScreenTour& tour, const std::string& name, const std::string& mustShow,
          int statusBar = 0) {
  ShownRecord r;
  waitFor(30, [&] {
    r = readShown();
    return r.holds(mustShow) || !shown.running();
  });
  if (!r.holds(mustShow)) {
    tour.faults.push_back(name + ": \"" + mustShow + "\" never shown");
    return;
  }
  tour.visited.push_back(name);
  // The screen fades in: the picture is kept once two in a row barely differ.
  Screenshot picture = shown.take(), before;
  waitFor(8, [&] {
    before = picture;
    picture = shown.take();
    if (picture.width == 0 || before.width != picture.width) return true;
    const Screenshot black{picture.width, picture.height, std::vector<uint32_t>(picture.pixels.size(), 0)};
    const double light = pictureChange(black, picture, 0, 0, picture.width, picture.height);
    return light > 6 && pictureChange(before, picture, 0, 0, picture.width, picture.height) < 2.0;
  });
  writePpm(picture, std::string(MORVAK_CONTENT_DIR) + "/../" + tour.prefix + name + ".ppm");
  // What the settled screen shows (the first frames may still lay the page out).
  const ShownRecord settled = readShown();
  if (settled.holds(mustShow)) r = settled;
  // A lone "-" after a label ("Strength:") is a value of none, not a row.
  auto valueOfALabel = [&](const ShownText& t) {
    return std::any_of(r.texts.begin(), r.texts.end(), [&](const ShownText& o) {
      return o.x < t.x && std::abs(o.y - t.y) <= 2 && !o.text.empty() && o.text.back() == ':';
    });
  };
  for (const ShownText& t : r.texts)
    if (blankRow(t.text) && !(t.text == "-" && valueOfALabel(t))) tour.faults.push_back(name + ": a row reads \"" + t.text + "\" at " + std::to_string(t.x) + ", " + std::to_string(t.y));
  for (const ShownFrameRect& f : r.frames) {
    if (f.x0 < 0 || f.y0 < statusBar || f.x1 > f.width || f.y1 > f.height)
      tour.faults.push_back(name + ": a " + f.what + " frame at " + std::to_string(f.x0) + ", " + std::to_string(f.y0) +
                            " .. " + std::to_string(f.x1) + ", " + std::to_string(f.y1) + " leaves the " +
                            std::to_string(f.width) + " x " + std::to_string(f.height) + " screen");
  }
  // Texts that start in one column and lie closer than the smallest font's height overlap.
  for (size_t i = 0; i < r.texts.size(); i++)
    for (size_t j = i + 1; j < r.texts.size(); j++) {
      const ShownText &a = r.texts[i], &b = r.texts[j];
      if (a.x == b.x && a.y != b.y && std::abs(a.y - b.y) < 10 && a.text.size() > 1 && b.text.size() > 1)
        tour.faults.push_back(name + ": \"" + a.text + "\" and \"" + b.text + "\" overlap at x " + std::to_string(a.x));
    }
}

// The number after the word on the front line, -1 when it is not there.
int frontNumber(const std::string& word) {
  const std::string line = lastFrontLine();
  const size_t at = line.find(" " + word + " ");
  return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + word.size() + 2);
}

bool step(const ShownWindow& shown, ScreenTour& tour, unsigned long key, const std::vector<std::string>& words) {
  if (stepFront(shown, key, words)) return true;
  tour.steps += "stopped at: " + lastFrontLine() + "\n";
  return false;
}

// Taps the key until the view log's last menu line holds the text.
bool tapMenu(const ShownWindow& shown, ScreenTour& tour, unsigned long key, const std::string& want) {
  const auto until = clock_type::now() + std::chrono::seconds(30);
  const std::string before = lastMenuLine();
  auto next = clock_type::now();
  while (clock_type::now() < until && shown.running()) {
    const std::string now = lastMenuLine();
    if (now.find(want) != std::string::npos) return true;
    if (now != before) next = until;
    if (clock_type::now() >= next) {
      shown.holdKey(key, 150);
      next = clock_type::now() + std::chrono::seconds(4);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  tour.steps += "waited for \"" + want + "\", last: " + lastMenuLine() + "\n";
  return false;
}

// One options page from the options frame: down to its row, in, a look, and back out.
bool optionsPage(const ShownWindow& shown, ScreenTour& tour, int row, int page, const char* name, const char* text) {
  if (!downToFront(shown, row)) {
    tour.steps += std::string("no options row ") + std::to_string(row) + ": " + lastFrontLine() + "\n";
    return false;
  }
  if (!step(shown, tour, XK_Return, {"512 " + std::to_string(page)})) return false;
  look(shown, tour, name, text);
  if (page == 529 && frontNumber("selected") != 170) tour.faults.push_back(std::string(name) + ": not on English: " + lastFrontLine());
  return step(shown, tour, XK_BackSpace, {"pages 512 selected " + std::to_string(row)});
}

// The configuration's screen mode: 2 a 1024 x 768 window, 0 the whole 1280 x 1024 screen.
ScreenTour tourTheScreens(int screenMode, const char* prefix) {
  ScreenTour tour;
  tour.prefix = prefix;
  writeFileBytes("config.cfg", "<config><screenMode>" + std::to_string(screenMode) + "</screenMode></config>");
  RunResult r = runGame({}, {"MORVAK_SHOWN_LOG=1", "MORVAK_VIEW_LOG=1"}, true, [&](const ShownWindow& shown) {
    // The first run: the edition, then the language list, which stands on the language in use.
    if (!waitForFront(shown, {"pages 552"}, 60000)) return;
    look(shown, tour, "edition", "Choose an edition");
    if (!step(shown, tour, XK_Right, {"pages 552", "box 1"})) return;
    if (!step(shown, tour, XK_Return, {"pages 529"})) return;
    look(shown, tour, "languages", "Choose your language");
    if (frontNumber("selected") != 170) tour.faults.push_back("languages: not on English: " + lastFrontLine());
    if (!step(shown, tour, XK_Return, {"screen 0"})) return;
    look(shown, tour, "title", "Single player");
    // Every options page.
    if (!step(shown, tour, XK_Right, {"title 8"}) || !step(shown, tour, XK_Right, {"title 3"})) return;
    if (!step(shown, tour, XK_Return, {"screen 1", "pages 512 selected"})) return;
    look(shown, tour, "options", "Video");
    if (!optionsPage(shown, tour, 34, 513, "options_video", "Brightness")) return;
    if (!optionsPage(shown, tour, 38, 527, "options_sound", "Volume")) return;
    if (!optionsPage(shown, tour, 37, 514, "options_interface", "Tips")) return;
    if (!optionsPage(shown, tour, 168, 529, "options_language", "English")) return;
    if (!downToFront(shown, 180)) return;
    if (!step(shown, tour, XK_Return, {"512 102"})) return;
    look(shown, tour, "options_controls", "Key bindings");
    if (!step(shown, tour, XK_BackSpace, {"pages 512 selected 180"})) return;
    if (!step(shown, tour, XK_Escape, {"screen 0"})) return;
    // The credits: the parchment whole on the screen, rolling up by itself.
    if (!step(shown, tour, XK_Right, {"title 4"}) || !step(shown, tour, XK_Return, {"opaque 1"})) return;
    look(shown, tour, "credits", "Ada Brightwater");
    auto nameY = [] {
      for (const ShownText& t : readShown().texts)
        if (t.text == "Ada Brightwater") return t.y;
      return -1;
    };
    const int firstY = nameY();
    if (!waitFor(20, [&] { return nameY() >= 0 && nameY() < firstY - 20; }))
      tour.faults.push_back("credits: the names did not roll up by themselves from y " + std::to_string(firstY));
    if (!step(shown, tour, XK_Escape, {"screen 0", "opaque 0"})) return;
    // Single player: the slots, a new game and its difficulty.
    if (!step(shown, tour, XK_Left, {"title 3"}) || !step(shown, tour, XK_Left, {"title 8"}) ||
        !step(shown, tour, XK_Left, {"title 7"}))
      return;
    if (!step(shown, tour, XK_Return, {"screen 2", "state 41", "504"})) return;
    look(shown, tour, "slots", "Empty slot");
    if (!step(shown, tour, XK_Return, {"505", "selected 103"})) return;
    look(shown, tour, "slot_actions", "New game");
    if (!step(shown, tour, XK_Return, {"popup 2"})) return;
    typeText(shown, "brom");
    if (!step(shown, tour, XK_Return, {"528", "selected 151"})) return;
    look(shown, tour, "difficulty", "Easy");
    if (!step(shown, tour, XK_Return, {"active 0"})) return;
    // In the game: the bag with the lighter's actions, then the menu's root alone.
    if (!passOpening(shown)) {
      tour.steps += "the opening did not close\n";
      return;
    }
    if (!openBagEntryPage(shown, "zippo")) {
      tour.steps += "no zippo page: " + lastMenuLine() + "\n";
      return;
    }
    look(shown, tour, "bag_lighter", "Equip", 64);
    if (!tapMenu(shown, tour, XK_Escape, "menu pages selected -1 ")) return;
    if (!tapMenu(shown, tour, XK_Escape, "menu pages 500 selected")) return;
    look(shown, tour, "game_menu", "Bag", 64);
    // The root's pages: the character sheet, the options, the statistics and the challenges.
    const struct {
      int row, page;
      const char *name, *text;
    } pages[] = {{1, 550, "game_skills", "Skills"},
                 {4, 512, "game_options", "Video"},
                 {5, 551, "game_statistics", "Statistics"},
                 {8, 555, "game_challenges", "Challenges"}};
    for (const auto& p : pages) {
      const std::string on = "menu pages 500 selected " + std::to_string(p.row) + " ";
      if (!tapMenu(shown, tour, XK_Down, on)) return;
      if (!tapMenu(shown, tour, XK_Return, "menu pages 500 " + std::to_string(p.page) + " ")) return;
      look(shown, tour, p.name, p.text, 64);
      if (!tapMenu(shown, tour, XK_BackSpace, on)) return;
    }
  });
  tour.steps += r.err;
  return tour;
}

// The hosting flow's stack, the deepest of the front end: the guide, the game modes, the
// password, the slots with a new character, its actions, the map sources and the map list.
ScreenTour tourTheHostingFlow() {
  ScreenTour tour;
  writeFileBytes("config.cfg", "<config><screenMode>2</screenMode><languageGame>2</languageGame></config>");
  RunResult r = runGame({}, {"MORVAK_SHOWN_LOG=1"}, true, [&](const ShownWindow& shown) {
    if (!passFirstRun(shown) || !waitForFront(shown, {"screen 0"}, 10000)) return;
    if (!step(shown, tour, XK_Right, {"title 8"}) || !step(shown, tour, XK_Return, {"pages 461"})) return;
    look(shown, tour, "host_guide", "Host a game");
    if (!step(shown, tour, XK_Return, {"462", "selected 287"})) return;
    look(shown, tour, "host_modes", "Adventure");
    if (!step(shown, tour, XK_Return, {"476"})) return;
    if (!downToFront(shown, 344) || !step(shown, tour, XK_Return, {"504"})) return;
    if (!step(shown, tour, XK_Return, {"505", "selected 103"}) || !step(shown, tour, XK_Return, {"popup 2"})) return;
    typeText(shown, "ana");
    if (!step(shown, tour, XK_Return, {"505", "selected 100"})) return;
    look(shown, tour, "host_slot", "Load game");
    if (!step(shown, tour, XK_Return, {"464"})) return;
    look(shown, tour, "host_sources", "Built-in maps");
    if (!downToFront(shown, 230) || !step(shown, tour, XK_Return, {"465", "selected 900"})) return;
    look(shown, tour, "host_maps", "Host a game");
  });
  tour.steps += r.err;
  return tour;
}

TEST(ScreensOnScreen, TheHostingFlowsDeepPagesStayOnTheScreenAt1024By768) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  const ScreenTour tour = tourTheHostingFlow();
  std::string visited, faults;
  for (const std::string& v : tour.visited) visited += v + " ";
  for (const std::string& f : tour.faults) faults += f + "\n";
  EXPECT_EQ(tour.visited.size(), 5u) << "visited: " << visited << "\n" << tour.steps;
  EXPECT_TRUE(tour.faults.empty()) << faults;
}

void expectEveryScreen(int screenMode, const char* prefix) {
  const ScreenTour tour = tourTheScreens(screenMode, prefix);
  std::string visited;
  for (const std::string& v : tour.visited) visited += v + " ";
  std::string faults;
  for (const std::string& f : tour.faults) faults += f + "\n";
  EXPECT_EQ(tour.visited.size(), 19u) << "visited: " << visited << "\n" << tour.steps;
  EXPECT_TRUE(tour.faults.empty()) << faults;
}

TEST(ScreensOnScreen, EveryFirstScreenShowsWrittenRowsInsideTheScreenAt1024By768) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  expectEveryScreen(2, "screens_");
}

TEST(ScreensOnScreen, EveryFirstScreenShowsWrittenRowsInsideTheScreenAt1280By1024) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  expectEveryScreen(0, "screens1280_");
}

}  // namespace
