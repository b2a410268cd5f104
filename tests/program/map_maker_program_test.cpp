// The real program under the X server, as a map maker makes a map of their own: from the front
// end a new custom map, then in the editor a start marker, a creature, walls and floors in the
// start room and, chosen on the world overview, in the room beside it, a chest holding a potion
// chosen on the content panel, and a lift down a shaft to its stop; the custom map page's Save.
// The saved map holds them all; opened for editing again and saved, it keeps its bytes. Hosted
// from Multiplayer's own maps, the hero begins on the new marker, opens the chest and takes the
// potion, rides the lift up and meets the rat. Window points come from the view log's view
// rectangle.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "engine/core/alloc.h"
#include "engine/files/packed.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/save_slots.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/session/menus/main_menu.h"
#include "game/rules/world/decorations.h"
#include "game/rules/world/lifts.h"
#include "game/rules/world/map_file.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/world_map.h"
#include "tests/common/free_port.h"
#include "tests/common/sample_content.h"
#include "tests/common/test_support.h"
#include "tests/program/map_editing.h"
#include "tests/program/real_program.h"

// After the test framework: the X headers define macros that clash with its names.
#include <X11/keysym.h>

namespace {

using clock_type = std::chrono::steady_clock;

// The editor's screen (1024 x 768 units) on the window: its room view is the screen's rectangle
// (8, 0) 1008 x 496, which the view log's viewport gives in window pixels.
struct EditorScreen {
  viewPlacement v;
  int px(float x) const { return v.vx + int((x - 8) * float(v.vw) / 1008); }
  int py(float y) const { return v.vy + int(y * float(v.vh) / 496); }
  int rx(float x) const { return v.vx + int(x * float(v.vw) / 1008); }
  int ry(float y) const { return v.vy + int(y * float(v.vh) / 496); }
};

bool editorShown(const viewPlacement& v) { return v.vw > 0 && std::abs(v.vw * 496 - v.vh * 1008) <= 2 * 1008; }

template <typename F>
bool waitForView(const ShownWindow& shown, F test, int seconds) {
  return waitFor(seconds, [&] {
    viewPlacement v{};
    return !shown.running() || (parseViewLine(lastViewLine(), v) && test(v));
  }) && shown.running();
}

std::string unpacked(const std::string& path) { return unpackedFileBytes(path); }

// The view log's last line of the editor's state, or empty.
std::string lastEditorLine() {
  const std::vector<std::string> lines = viewLines();
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (it->rfind("editor ", 0) == 0) return *it;
  return std::string();
}
// The number after " <field> " in an editor line, -1 when it has none.
int editorField(const std::string& line, const char* field) {
  const std::string key = std::string(" ") + field + " ";
  const size_t at = line.find(key);
  return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + key.size());
}

// The platform a view log's body line stands on, 0 none.
int platformOf(const std::string& line) {
  const size_t at = line.find(" platform ");
  return at == std::string::npos ? 0 : std::atoi(line.c_str() + at + 10);
}

// The last "platform" line of the view log past its first lines, or empty.
std::string lastPlatformLine(size_t from) {
  const std::vector<std::string> lines = viewLines();
  for (size_t i = lines.size(); i > from; i--)
    if (lines[i - 1].rfind("platform ", 0) == 0) return lines[i - 1];
  return std::string();
}

std::string firstWorldLine(const char* start) {
  for (const std::string& l : logLines("log_world.txt"))
    if (l.rfind(start, 0) == 0) return l;
  return std::string();
}

// Walks with the arrow key held until the body's x is past the near end of [lo, hi], then
// waits until it stands; taps back while it overshot. Whether it stands inside.
bool walkWithin(const ShownWindow& shown, int lo, int hi) {
  for (int tries = 0; tries < 8 && shown.running(); tries++) {
    viewPlacement v = viewPlace();
    if (v.bx >= lo && v.bx <= hi) return true;
    const bool right = v.bx < lo;
    const unsigned long key = right ? XK_Right : XK_Left;
    if (tries == 0 || std::abs(v.bx - (lo + hi) / 2) > 60) {
      shown.keyDown(key);
      waitFor(60, [&] {
        const int x = viewPlace().bx;
        return !shown.running() || (right ? x >= lo : x <= hi);
      });
      shown.keyUp(key);
    } else {
      shown.holdKey(key, 60);
    }
    // Standing: the same over three frames the program drew, not over a time one slow frame fills.
    settleViewLog();
  }
  const viewPlacement v = viewPlace();
  return v.bx >= lo && v.bx <= hi;
}

constexpr int START_X = 6, START_Y = 7;
constexpr int MARKER_COL = 5, CHEST_COL = 8, LIFT_COL = 10, RAT_X = 880;

// The editor on a new custom map, steered as in the test below: what it reports of each step.
struct EditorSteps {
  const ShownWindow& shown;
  EditorScreen e;
  bool until(const std::function<bool(const std::string&)>& test, int seconds = 10) const {
    return waitFor(seconds, [&] { return !shown.running() || test(lastEditorLine()); }) && shown.running();
  }
  static std::function<bool(const std::string&)> is(const char* field, int value) {
    return [=](const std::string& l) { return editorField(l, field) == value; };
  }
  bool click(int x, int y, int button = 1) const {
    static const int buttonBit[4] = {0, 1, 0, 2};
    shown.mouseMove(x, y);
    shown.mouseDown(button);
    const bool down = until([&](const std::string& l) { return (editorField(l, "held") & buttonBit[button]) != 0; });
    shown.mouseUp(button);
    return down && until([&](const std::string& l) { return (editorField(l, "held") & buttonBit[button]) == 0; });
  }
  bool onCell(int col, int row, int button = 1) const {
    return click(e.rx(float(col * 48 + 24)), e.ry(float(row * 80 + 56)), button);
  }
  bool hold(unsigned long key, const char* field, int value) const {
    shown.keyDown(key);
    const bool seen = until(is(field, value));
    shown.keyUp(key);
    return seen;
  }
  bool typed(const char* text, const char* field, int value) const {
    shown.type(text);
    return until(is(field, value));
  }
};

// A new custom map in the editing game with the editor on; whether it came.
bool newMapInTheEditor(const ShownWindow& shown, EditorScreen* e) {
  if (!editCustomMapThroughMenus(shown) || !waitFor(50, [] { return !lastViewLine().empty(); })) return false;
  bool on = false;
  // 'e' again only while the view never changed: a second one would turn the editor off.
  for (int i = 0; i < 3 && shown.running() && !on; i++) {
    shown.type("e");
    on = waitForView(shown, editorShown, 8);
  }
  if (!on) return false;
  settleViewLog();
  parseViewLine(lastViewLine(), e->v);
  return true;
}


TEST(MapMakerOnScreen, ANewMapGetsAMarkerACreatureRoomsAChestWithAPotionAndALiftAndIsHostedFromItsMarker) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  linkSampleContent();
  loadSampleTypes();
  const int rat = findBichoType(&bichoTypes, "rata gris", 1);
  ASSERT_GE(rat, 0);
  bool started = false, editorOn = false, saved = false;
  std::string log, stage;
  // Each run hosts its game on a port of its own: tests running beside it host theirs.
  auto ownPort = [] { return "MORVAK_MP_PORT=" + std::to_string(freeUdpPort()); };
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", ownPort()}, true, [&](const ShownWindow& shown) {
    started = editCustomMapThroughMenus(shown) && waitFor(50, [] { return !lastViewLine().empty(); });
    if (!started) return;
    // 'e' again only while the view never changed: a second one would turn the editor off.
    for (int i = 0; i < 3 && shown.running() && !editorOn; i++) {
      shown.type("e");
      editorOn = waitForView(shown, editorShown, 8);
    }
    if (!editorOn) return;
    settleViewLog();
    EditorScreen e;
    parseViewLine(lastViewLine(), e.v);
    // Each step waits for the editor's line in the view log to show what it did.
    auto until = [&](const std::function<bool(const std::string&)>& test, int seconds = 10) {
      return waitFor(seconds, [&] { return !shown.running() || test(lastEditorLine()); }) && shown.running();
    };
    auto is = [](const char* field, int value) {
      return [=](const std::string& l) { return editorField(l, field) == value; };
    };
    const int buttonBit[4] = {0, 1, 0, 2};
    auto click = [&](int x, int y, int button = 1) {
      shown.mouseMove(x, y);
      shown.mouseDown(button);
      const bool down = until([&](const std::string& l) { return (editorField(l, "held") & buttonBit[button]) != 0; });
      shown.mouseUp(button);
      return down && until([&](const std::string& l) { return (editorField(l, "held") & buttonBit[button]) == 0; });
    };
    auto onCell = [&](int col, int row, int button = 1) {
      return click(e.rx(float(col * 48 + 24)), e.ry(float(row * 80 + 56)), button);
    };
    auto band = [&](int x, int y, int index) { return click(e.px(float(x)), e.py(float(510 + y))) && until(is("index", index)); };
    // A key held until the editor's line shows its effect.
    auto hold = [&](unsigned long key, const char* field, int value) {
      shown.keyDown(key);
      const bool seen = until(is(field, value));
      shown.keyUp(key);
      return seen;
    };
    auto fKey = [&](unsigned long key, int mode) { return hold(key, "mode", mode); };
    auto typed = [&](const char* text, const char* field, int value) {
      shown.type(text);
      return until(is(field, value));
    };
    auto made = [&] {
      // The start marker: place 150, the palette's cell 149 (column 7, row 16 of cells 80 x 14).
      if (!fKey(XK_F4, 3) || !band(10 + 7 * 80 + 40, 16 * 14 + 7, 149) || !onCell(MARKER_COL, 4)) return "the marker";
      // The rat: cells of 60 x 10, 26 to a column.
      if (!fKey(XK_F2, 5) || !band(10 + rat / 26 * 60 + 30, rat % 26 * 10 + 5, rat) || !click(e.rx(RAT_X), e.ry(350)) ||
          !until(is("bichos", 1)))
        return "the rat";
      // Walls and a floor in the start room; the lift's shaft opened down through the rock.
      if (!fKey(XK_F1, 0) || !typed("2", "index", 1) || !onCell(14, 3) || !onCell(14, 2) || !typed("1", "index", 0) ||
          !onCell(13, 1))
        return "the start room's walls";
      for (int row : {4, 5})
        for (int col : {LIFT_COL, LIFT_COL + 1})
          if (!onCell(col, row, 3)) return "the shaft";
      // The room to the right chosen on the overview (three rooms across, the start room in the
      // middle), a wall and a floor there, then back.
      if (!hold(XK_F10, "overview", 1)) return "the overview";
      if (!click(e.rx(672 + 168), e.ry(240)) || !until(is("room", START_X + 1))) return "the room to the right";
      if (!typed("2", "index", 1) || !onCell(6, 3) || !typed("1", "index", 0) || !onCell(7, 2)) return "its walls";
      if (!hold(XK_F10, "overview", 1) || !click(e.rx(336 - 168), e.ry(240)) || !until(is("room", START_X))) return "the way back";
      // A chest (the sai palette's first cell) and its content: the first potion of the panel.
      if (!fKey(XK_F7, 6) || !band(24, 14, 0) || !onCell(CHEST_COL, 4) || !until(is("sais", 1))) return "the chest";
      if (!typed("n", "move", 1)) return "the move mode";
      shown.mouseMove(e.rx(float(CHEST_COL * 48 + 24)), e.ry(4 * 80 + 56));
      if (!until(is("selected", 0)) || !typed("c", "panel", 1)) return "the content panel";
      if (!click(e.px(100), e.py(48)) || !until(is("panel", 0))) return "the potion";
      // The shaft's stop: place 166 at its foot (cell 165: column 8, row 13).
      if (!fKey(XK_F4, 3) || !band(10 + 8 * 80 + 40, 13 * 14 + 7, 165) || !onCell(LIFT_COL, 5)) return "the stop";
      // A lift from row 2 down to its stop.
      if (!fKey(XK_F5, 8) || !band(34, 40, 0) || !onCell(LIFT_COL, 2) || !until(is("lifts", 1))) return "the lift";
      return "";
    };
    stage = made();
    if (!stage.empty()) return;
    // The editor off, then Escape, the custom map page (318) and its Save (319).
    shown.type("e");
    if (!waitForView(shown, [](const viewPlacement& v) { return !editorShown(v); }, 8)) return;
    if (!menuKeyUntil(shown, XK_Escape, "menu pages 500 ")) return;
    menuDownTo(shown, 318);
    if (!menuKeyUntil(shown, XK_Return, "menu pages 500 466 selected 319 ")) return;
    saved = menuKeyUntil(shown, XK_Return, "menu pages 500 selected") &&
            waitFor(10, [] { return std::filesystem::exists("maps/mine.dat"); });
  });
  for (const std::string& l : viewLines()) log += l.substr(0, 160) + "\n";
  log += r.err;
  ASSERT_TRUE(started) << log;
  ASSERT_TRUE(editorOn) << log;
  ASSERT_TRUE(stage.empty()) << "the editing stopped at " << stage << ": " << lastEditorLine() << "\n" << log;
  ASSERT_TRUE(saved) << log;

  // The saved map holds what was made.
  mapLoadSettings = {0, 0, 0};
  const int keptDecoTypes = decoTypeNum;
  decoTypeNum = DECO_TYPE_TABLE_MAX;
  ASSERT_EQ(loadMapFile(theWorldMap, "maps/mine.dat"), 1);
  const int start = roomIndex(START_X, START_Y, 0), right = roomIndex(START_X + 1, START_Y, 0);
  auto piece = [&](int room, int col, int row) { return theWorldMap.piezas[room][col * ROOM_ROWS + row]; };
  EXPECT_EQ(piezaCodeOf(piece(start, MARKER_COL, 4)), 150);
  EXPECT_EQ(piezaCodeOf(piece(start, 18, 4)), 0) << "the marker moved";
  {
    int lx, ly, lz, lc, lr;
    ASSERT_TRUE(findLocation(150, &lx, &ly, &lz, &lc, &lr, 0));
    EXPECT_EQ((std::vector<int>{lx, ly, lz, lc, lr}), (std::vector<int>{START_X, START_Y, 0, MARKER_COL, 4}));
  }
  EXPECT_EQ(piece(start, 14, 3) & 15, 2u);
  EXPECT_EQ(piece(start, 14, 2) & 15, 2u);
  EXPECT_EQ(piece(start, 13, 1) & 15, 1u);
  EXPECT_EQ(piece(right, 6, 3) & 15, 2u);
  EXPECT_EQ(piece(right, 7, 2) & 15, 1u);
  const bichoPlacementList& creatures = theWorldMap.bichos[start];
  bool ratPlaced = false;
  for (int i = 0; i < creatures.count; i++)
    ratPlaced = ratPlaced || (creatures.items[i].type == rat && creatures.items[i].x == RAT_X && creatures.items[i].y == 400);
  EXPECT_TRUE(ratPlaced);
  const saiPlacement* chest = findPlacement(theWorldMap.sais[start], CHEST_COL, 4);
  std::string listed;
  for (int room : {start, right})
    for (int i = 0; i < theWorldMap.sais[room].count; i++) {
      const saiPlacement& s = theWorldMap.sais[room].items[i];
      listed += " " + std::to_string(room == start) + ":" + std::to_string(s.type) + "@" + std::to_string(s.col) + "," +
                std::to_string(s.row);
    }
  ASSERT_NE(chest, nullptr) << listed;
  EXPECT_EQ(saiTypeKind(chest->type), SAI_CHEST);
  const itemType* potion = findItemType(chest->param);
  ASSERT_NE(potion, nullptr) << chest->param;
  EXPECT_EQ(potion->subtype, 26) << potion->name;
  const std::string potionName = potion->name;
  ASSERT_EQ(theWorldMap.liftCount, 1);
  EXPECT_EQ(theWorldMap.lifts[0].kind, 0);
  EXPECT_EQ(theWorldMap.lifts[0].x, LIFT_COL * 48);
  EXPECT_EQ(theWorldMap.lifts[0].roomX, START_X);
  EXPECT_EQ(piezaCodeOf(piece(start, LIFT_COL, 5)), 166) << "the lift's stop";
  EXPECT_EQ(piece(start, LIFT_COL, 5) & 15, 0u);

  freeMapContents(theWorldMap);
  clearWorldMap(theWorldMap);
  decoTypeNum = keptDecoTypes;

  // Opened for editing again and saved at once, it holds the same bytes.
  const std::string first = unpacked("maps/mine.dat");
  ASSERT_FALSE(first.empty());
  bool savedAgain = false;
  std::string againStage;
  RunResult again = runGame({}, {"MORVAK_VIEW_LOG=1", ownPort()}, true, [&](const ShownWindow& shown) {
    againStage = "the editing game";
    if (!editTheValleyThroughMenus(shown, "tova")) return;
    settleViewLog();
    againStage = "the menu";
    if (!menuKeyUntil(shown, XK_Escape, "menu pages 500 ")) return;
    menuDownTo(shown, 318);
    againStage = "the custom map page";
    if (!menuKeyUntil(shown, XK_Return, "menu pages 500 466 selected 319 ")) return;
    const std::string before = readFileBytes("maps/mine.dat");
    againStage = "the save";
    savedAgain = menuKeyUntil(shown, XK_Return, "menu pages 500 selected") &&
                 waitFor(10, [&] { return readFileBytes("maps/mine.dat") != before; });
  });
  ASSERT_TRUE(savedAgain) << "stopped at " << againStage << ": " << lastMenuLine() << " " << lastFrontLine()
                          << " status " << again.status << " signal " << again.signal << "\n"
                          << again.err;
  const std::string second = unpacked("maps/mine.dat");
  size_t at = 0;
  while (at < first.size() && at < second.size() && first[at] == second[at]) at++;
  EXPECT_TRUE(second == first) << "the second save differs from byte " << at << " of " << first.size() << " / "
                               << second.size();

  // Hosted from Multiplayer's own maps: the hero begins on the new marker, opens the chest and
  // takes its potion, rides the lift up and meets the rat.
  bool hosted = false, chestOpen = false, rode = false;
  std::string take, ride, hostStage;
  RunResult h = runGame({}, {"MORVAK_VIEW_LOG=1", "MORVAK_WORLD_LOG=1", ownPort()}, true, [&](const ShownWindow& shown) {
    hosted = hostThroughMenus(shown, "mira", 0, 231) && waitFor(120, [] { return viewPlace().rx == START_X; });
    if (!hosted) return;
    hostStage = "the walk to the chest";
    if (!walkWithin(shown, CHEST_COL * 48 + 8, CHEST_COL * 48 + 40)) return;
    hostStage = "the chest";
    chestOpen = pressUntilSaiOn(shown, XK_Return, "cofre", 3, 10000);
    for (int i = 0; i < 4 && chestOpen && firstWorldLine("take ").empty(); i++) {
      shown.pressKey(XK_Return);
      waitFor(10, [] { return !firstWorldLine("take ").empty(); });
    }
    take = firstWorldLine("take ");
    // At the shaft's edge until the lift stands at the floor, then onto it; it takes the hero up.
    hostStage = "the walk to the shaft";
    if (!walkWithin(shown, LIFT_COL * 48 - 40, LIFT_COL * 48 - 16)) return;
    const size_t seen = viewLines().size();
    hostStage = "the lift at the floor";
    if (!waitFor(120, [&] { return lastPlatformLine(seen).find(" y 400 speed 0") != std::string::npos; })) return;
    hostStage = "the step onto the lift";
    shown.keyDown(XK_Right);
    waitFor(30, [] { return viewPlace().bx >= LIFT_COL * 48 + 30; });
    shown.keyUp(XK_Right);
    hostStage = "the ride";
    rode = waitFor(120, [&] {
      ride = lastViewLine();
      viewPlacement v{};
      return parseViewLine(ride, v) && platformOf(ride) > 0 && v.by < 300;
    });
    // The rat comes for the hero as long as the game's time it takes (a loaded machine runs it
    // slower than the clock).
    hostStage = "the rat";
    waitFor(120, [] {
      viewPlacement w{};
      const std::string l = lastViewLine();
      const drawnPlace rat = drawnOn(l, "creature", "rata gris");
      return !parseViewLine(l, w) || (w.rx == START_X && rat.x >= 0 && std::abs(rat.x - w.bx) < 80);
    });
  });
  ASSERT_TRUE(hosted) << h.err;
  std::string line;
  for (const std::string& l : viewLines()) {
    viewPlacement first{};
    if (parseViewLine(l, first) && first.rx == START_X && first.ry == START_Y) {
      line = l;
      break;
    }
  }
  viewPlacement v{};
  ASSERT_TRUE(parseViewLine(line, v)) << line;
  EXPECT_EQ(v.rx, START_X) << line;
  EXPECT_NEAR(v.bx, MARKER_COL * 48 + 12, 24) << line;
  EXPECT_EQ(v.by, 400) << line;
  EXPECT_TRUE(chestOpen) << lastViewLine();
  char taken[64] = {};
  ASSERT_EQ(std::sscanf(take.c_str(), "take %63[^0-9]", taken), 1) << "world log: '" << take << "'";
  EXPECT_EQ(std::string(taken), potionName + " ") << take;
  EXPECT_TRUE(rode) << "no ride up on the lift (stopped at " << hostStage << "): " << ride << " " << lastViewLine();
  // The rat came within reach of the hero in the start room.
  int nearest = 10000;
  for (const std::string& l : viewLines()) {
    viewPlacement w{};
    const drawnPlace rat = drawnOn(l, "creature", "rata gris");
    if (parseViewLine(l, w) && w.rx == START_X && rat.x >= 0) nearest = std::min(nearest, std::abs(rat.x - w.bx));
  }
  EXPECT_LT(nearest, 80) << "the hero never met the rat";
}

}  // namespace

namespace {

// A room chosen on the world overview is the room the view shows: the hero is taken there, so
// what is painted next is painted in sight.
TEST(MapMakerOnScreen, ARoomChosenOnTheOverviewIsTheRoomShownAndPaintedInSight) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  linkSampleContent();
  std::string stage = "the editor";
  viewPlacement after{};
  std::string editorLine;
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", "MORVAK_MP_PORT=" + std::to_string(freeUdpPort())}, true,
                        [&](const ShownWindow& shown) {
    EditorSteps s{shown, {}};
    if (!newMapInTheEditor(shown, &s.e)) return;
    stage = "the overview";
    if (!s.hold(XK_F10, "overview", 1)) return;
    // Three rooms across, the start room in the middle: the right one.
    stage = "the room to the right";
    if (!s.click(s.e.rx(672 + 168), s.e.ry(240)) || !s.until(EditorSteps::is("room", START_X + 1))) return;
    stage = "the view of that room";
    if (!waitForView(shown, [](const viewPlacement& v) { return v.rx == START_X + 1 && editorShown(v); }, 60)) return;
    stage = "a wall there";
    if (!s.hold(XK_F1, "mode", 0) || !s.typed("2", "index", 1) || !s.onCell(6, 3)) return;
    settleViewLog();
    parseViewLine(lastViewLine(), after);
    editorLine = lastEditorLine();
    stage = "";
  });
  ASSERT_EQ(stage, "") << lastEditorLine() << "\n" << lastViewLine() << "\n" << r.err;
  EXPECT_EQ(after.rx, START_X + 1) << "the view stayed on another room";
  EXPECT_EQ(after.ry, START_Y);
  EXPECT_EQ(editorField(editorLine, "room"), after.rx) << editorLine;
}

}  // namespace

namespace {

// The custom map page's Save says where the map went; leaving the game with changes made
// since the last save asks first, and once saved it asks only whether to leave.
TEST(MapMakerOnScreen, SavingSaysSoAndLeavingWithUnsavedChangesAsks) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  linkSampleContent();
  std::string stage = "the editor", unsavedAsk, savedSays, plainAsk;
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", "MORVAK_MP_PORT=" + std::to_string(freeUdpPort())}, true,
                        [&](const ShownWindow& shown) {
    EditorSteps s{shown, {}};
    if (!newMapInTheEditor(shown, &s.e)) return;
    stage = "a wall";
    if (!s.hold(XK_F1, "mode", 0) || !s.typed("2", "index", 1) || !s.onCell(6, 3)) return;
    stage = "the editor off";
    shown.type("e");
    if (!waitForView(shown, [](const viewPlacement& v) { return !editorShown(v); }, 8)) return;
    // The question's answer "No" has the focus: Return keeps the game.
    auto leaveAsked = [&](std::string* asked) {
      if (!menuKeyUntil(shown, XK_Escape, "menu pages 500 ") || !menuDownTo(shown, 318) ||
          !menuKeyUntil(shown, XK_Return, "menu pages 500 466 ") || !menuDownTo(shown, 279))
        return false;
      shown.holdKey(XK_Return, 250);
      if (!waitFor(10, [] { return lastPopupLine().rfind("popup 1 ", 0) == 0; })) return false;
      *asked = lastPopupLine();
      return popupKeyUntil(shown, XK_Return, "popup 0 ");
    };
    stage = "the first leave";
    if (!leaveAsked(&unsavedAsk)) return;
    stage = "the save";
    // Save (319) is the page's first entry: up from Leave.
    for (int i = 0; i < 8 && shown.running() && lastMenuLine().find(" selected 319 ") == std::string::npos; i++)
      menuKeyUntil(shown, XK_Up, " selected 319 ");
    if (lastMenuLine().find("menu pages 500 466 selected 319 ") == std::string::npos) return;
    shown.holdKey(XK_Return, 250);
    if (!waitFor(20, [] { return lastPopupLine().rfind("popup 1 ", 0) == 0; })) return;
    savedSays = lastPopupLine();
    if (!popupKeyUntil(shown, XK_Return, "popup 0 ")) return;
    stage = "the leave after the save";
    if (!leaveAsked(&plainAsk)) return;
    stage = "";
  });
  ASSERT_EQ(stage, "") << lastMenuLine() << "\n" << lastPopupLine() << "\n" << r.err;
  EXPECT_NE(unsavedAsk.find("changes that are not saved"), std::string::npos) << unsavedAsk;
  EXPECT_EQ(savedSays, "popup 1 The map was saved as maps/mine.dat");
  EXPECT_EQ(plainAsk, "popup 1 Leave the game?");
  EXPECT_TRUE(std::filesystem::exists("maps/mine.dat"));
}

}  // namespace

namespace {

bool shownHolds(const std::string& text) {
  for (const std::string& line : logLines("log_shown.txt"))
    if (line.rfind("text ", 0) == 0 && line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0)
      return true;
  return false;
}

// Each palette cell under the mouse is named beside it: the tile cells say what they paint
// (the third is the ladder, the seventh only a slope's look), the sai cells their kind (the
// lamp is offered beside the chest).
TEST(MapMakerOnScreen, ThePaletteNamesTheCellUnderTheMouse) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  linkSampleContent();
  std::string stage = "the editor";
  std::vector<std::string> missing;
  Screenshot band;
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", "MORVAK_SHOWN_LOG=1", "MORVAK_MP_PORT=" + std::to_string(freeUdpPort())},
                        true, [&](const ShownWindow& shown) {
    EditorSteps s{shown, {}};
    if (!newMapInTheEditor(shown, &s.e)) return;
    stage = "the tiles";
    if (!s.hold(XK_F1, "mode", 0)) return;
    // Tile cells are 28 units wide from x 10 of the band, 44 high.
    const struct { int cell; const char* name; } tiles[] = {
        {0, "Floor"}, {2, "Ladder (paint again to remove)"}, {6, "Slope look, falling right (no effect on walking)"},
        {7, "Platform"}};
    for (const auto& t : tiles) {
      shown.mouseMove(s.e.px(float(10 + 28 * t.cell + 14)), s.e.py(510 + 22));
      if (!waitFor(10, [&] { return shownHolds(t.name); })) missing.push_back(t.name);
    }
    band = shown.take();
    stage = "the sais";
    if (!s.hold(XK_F7, "mode", 6)) return;
    shown.mouseMove(s.e.px(24), s.e.py(510 + 14));
    if (!waitFor(10, [] { return shownHolds("Chest"); })) missing.push_back("Chest");
    shown.mouseMove(s.e.px(10 + 2 * 28 + 14), s.e.py(510 + 14));
    if (!waitFor(10, [] { return shownHolds("Lamp"); })) missing.push_back("Lamp");
    stage = "";
  });
  ASSERT_EQ(stage, "") << lastEditorLine() << "\n" << r.err;
  writePpm(band, std::string(MORVAK_CONTENT_DIR) + "/../editor_tile_palette.ppm");
  EXPECT_TRUE(missing.empty()) << "not named: " << missing.front();
}

// The texts of the last frame with their window places ("text <x> <y> <text>" lines).
struct shownLabel {
  int x, y;
  std::string text;
};
std::vector<shownLabel> shownLabels() {
  std::vector<shownLabel> labels;
  for (const std::string& line : logLines("log_shown.txt")) {
    int x = 0, y = 0, at = 0;
    if (std::sscanf(line.c_str(), "text %d %d %n", &x, &y, &at) == 2 && at > 0) labels.push_back({x, y, line.substr(size_t(at))});
  }
  return labels;
}

// The decoration palette at 1024 x 768 names each piece under the mouse by what it is, never
// "Decoration <n>", and neighbouring cells show pictures that differ (the sample types are
// stones, bricks, crates, cobwebs ... in sizes and colours, not copies of one plate).
TEST(MapMakerOnScreen, TheDecorationPaletteNamesEachPieceAndNeighboursLookApart) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  linkSampleContent();
  std::string stage = "the editor";
  Screenshot band;
  EditorScreen screen;
  std::set<std::string> names;
  std::vector<std::pair<int, std::string>> firstRow;  // label x (window pixels), name
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", "MORVAK_SHOWN_LOG=1", "MORVAK_MP_PORT=" + std::to_string(freeUdpPort())},
                        true, [&](const ShownWindow& shown) {
    EditorSteps s{shown, {}};
    if (!newMapInTheEditor(shown, &s.e)) return;
    screen = s.e;
    stage = "the decorations";
    if (!s.hold(XK_F6, "mode", 4)) return;
    auto nextFrames = [&] {
      const long at = shown.frames();
      return waitFor(10, [&] { return !shown.running() || shown.frames() >= at + 2; }) && shown.running();
    };
    // Off the band: what is shown without a hovered cell.
    shown.mouseMove(s.e.px(500), s.e.py(200));
    if (!nextFrames()) return;
    std::set<std::string> baseline;
    for (const shownLabel& l : shownLabels()) baseline.insert(l.text);
    band = shown.take();
    // The name of the hovered cell: the one text not shown without it.
    auto hoveredName = [&](int x, int y, shownLabel* out) {
      shown.mouseMove(x, y);
      if (!nextFrames()) return false;
      for (const shownLabel& l : shownLabels())
        if (!baseline.count(l.text)) {
          *out = l;
          return true;
        }
      return false;
    };
    stage = "the first row";
    // Cells are at least 8 units wide: a step of 3 meets each. The name stands at its cell's left
    // (up to x 604).
    for (int u = 11; u < 600 && shown.running(); u += 3) {
      shownLabel l;
      if (!hoveredName(s.e.px(float(u)), s.e.py(510 + 12), &l)) continue;
      names.insert(l.text);
      if (firstRow.empty() || firstRow.back().first != l.x) firstRow.push_back({l.x, l.text});
    }
    stage = "the other rows";
    for (int row = 1; row * 28.8f + 24 < 258 && shown.running(); row++)
      for (int u = 14; u < 1010 && shown.running(); u += 24) {
        shownLabel l;
        if (hoveredName(s.e.px(float(u)), s.e.py(510 + row * 28.8f + 12), &l)) names.insert(l.text);
      }
    if (!shown.running()) return;
    stage = "";
  });
  ASSERT_EQ(stage, "") << lastEditorLine() << "\n" << r.err;
  writePpm(band, std::string(MORVAK_CONTENT_DIR) + "/../editor_deco_palette.ppm");
  std::string placeholders;
  for (const std::string& n : names) {
    int number = 0;
    if (std::sscanf(n.c_str(), "Decoration %d", &number) == 1) placeholders += " '" + n + "'";
  }
  EXPECT_GE(names.size(), 100u) << "names read under the mouse";
  EXPECT_EQ(placeholders, "");
  ASSERT_GE(firstRow.size(), 15u);
  // Each cell's picture sampled on a 6 x 6 grid of its own (cells differ in width); two
  // neighbours look apart when several samples differ clearly.
  const int top = screen.py(510 + 3), bottom = screen.py(510 + 26);
  auto sample = [&](int left, int right, int i, int j) {
    return band.at(left + (right - left) * (2 * i + 1) / 12, top + (bottom - top) * (2 * j + 1) / 12);
  };
  std::string alike;
  for (size_t k = 0; k + 2 < firstRow.size(); k++) {
    const int a0 = firstRow[k].first + 2, a1 = firstRow[k + 1].first - 2;
    const int b0 = firstRow[k + 1].first + 2, b1 = firstRow[k + 2].first - 2;
    int differing = 0;
    for (int i = 0; i < 6; i++)
      for (int j = 0; j < 6; j++) {
        const uint32_t p = sample(a0, a1, i, j), q = sample(b0, b1, i, j);
        int d = 0;
        for (int shift : {0, 8, 16}) d += std::abs(int((p >> shift) & 255) - int((q >> shift) & 255));
        if (d > 24) differing++;
      }
    if (differing < 3) alike += " '" + firstRow[k].second + "'/'" + firstRow[k + 1].second + "'";
  }
  EXPECT_EQ(alike, "") << "neighbours that look alike";
}

}  // namespace

namespace {

// The closing of a dialog the game may open as it starts (Return through its lines).
bool closeOpeningDialog(const ShownWindow& shown) {
  auto lastState = [] {
    int state = -1;
    for (const std::string& l : viewLines()) {
      int s = 0;
      if (std::sscanf(l.c_str(), "dialog %d", &s) == 1) state = s;
    }
    return state;
  };
  const long start = shown.frames();
  waitWhileShown(shown, [&] { return lastState() > 0 || shown.frames() >= start + 60; }, 120);
  for (int i = 0; i < 20 && shown.running() && lastState() > 0; i++) {
    shown.holdKey(XK_Return, 250);
    waitWhileShown(shown, [&] { return lastState() <= 0; }, 5);
  }
  return lastState() <= 0;
}

constexpr int LADDER_COL = 3, SHAFT_COL = 11, LAMP_COL = 6;

// The lift has just come down: a platform line of it moving, then one of it standing at the floor.
// It stands there for its wait, long enough to walk across its shaft.
bool liftJustDown(const ShownWindow& shown) {
  size_t seen = viewLines().size();
  if (!waitFor(120, [&] {
        const std::string p = lastPlatformLine(seen);
        return !shown.running() || (!p.empty() && p.find(" speed 0") == std::string::npos);
      }))
    return false;
  seen = viewLines().size();
  return waitFor(120, [&] { return !shown.running() || lastPlatformLine(seen).find(" y 400 speed 0") != std::string::npos; });
}

// Walks to [lo, hi] left of the lift's shaft as a player does: from the far side it waits at the
// shaft's edge for the lift to come down and crosses on it. A hero that fell down the shaft all
// the same (a slow machine's frames) comes back at its start place and tries again.
bool crossTheShaftTo(const ShownWindow& shown, int lo, int hi) {
  for (int tries = 0; tries < 3 && shown.running(); tries++) {
    if (viewPlace().bx > (SHAFT_COL + 2) * 48) {
      if (!walkWithin(shown, (SHAFT_COL + 2) * 48 + 16, (SHAFT_COL + 2) * 48 + 56) || !liftJustDown(shown)) return false;
    }
    if (walkWithin(shown, lo, hi) && viewPlace().ry == START_Y) return true;
    if (!waitFor(120, [&] { return !shown.running() || (viewPlace().ry == START_Y && viewPlace().by == 400); })) return false;
    settleViewLog();
  }
  return false;
}

// From a new map, by the editor's keys and mouse alone: a start marker, a lamp, a chest holding a
// potion and a lift in the start room; a ladder up from it into the room above, whose floor, its
// end of the ladder and two rats are placed there (reached on the overview); the room to the
// right walled. Saved under its typed name, which the map carries. Then a host runs
// it and a client joins on loopback: the client's hero takes the potion, rides the lift up,
// climbs the ladder into the room above and meets the rats.
TEST(MapMakerOnScreen, AMapMadeOnScreenIsHostedAndPlayedByAJoiningClient) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  linkSampleContent();
  loadSampleTypes();
  const int rat = findBichoType(&bichoTypes, "rata gris", 1);
  const int lamp = findSaiTypeIndex(&saiTypes, "lampara");
  ASSERT_GE(rat, 0);
  ASSERT_GE(lamp, 0);
  std::string stage = "the editor";
  RunResult made = runGame({}, {"MORVAK_VIEW_LOG=1", "MORVAK_MP_PORT=" + std::to_string(freeUdpPort())}, true,
                           [&](const ShownWindow& shown) {
    EditorSteps s{shown, {}};
    const EditorScreen& e = s.e;
    if (!newMapInTheEditor(shown, &s.e)) return;
    auto band = [&](int x, int y, int index) {
      return s.click(e.px(float(x)), e.py(float(510 + y))) && s.until(EditorSteps::is("index", index));
    };
    auto ratCell = [&] { return band(10 + rat / 26 * 60 + 30, rat % 26 * 10 + 5, rat); };
    stage = "the marker";
    if (!s.hold(XK_F4, "mode", 3) || !band(10 + 7 * 80 + 40, 16 * 14 + 7, 149) || !s.onCell(MARKER_COL, 4)) return;
    stage = "the lamp";
    if (!s.hold(XK_F7, "mode", 6) || !band(10 + lamp % 36 * 28 + 14, lamp / 36 * 28 + 14, lamp) || !s.onCell(LAMP_COL, 3) ||
        !s.until(EditorSteps::is("sais", 1)))
      return;
    stage = "the chest";
    if (!band(24, 14, 0) || !s.onCell(CHEST_COL, 4) || !s.until(EditorSteps::is("sais", 2))) return;
    if (!s.typed("n", "move", 1)) return;
    shown.mouseMove(e.rx(float(CHEST_COL * 48 + 24)), e.ry(4 * 80 + 56));
    if (!s.until([](const std::string& l) { return editorField(l, "selected") >= 0; }) || !s.typed("c", "panel", 1)) return;
    if (!s.click(e.px(100), e.py(48)) || !s.until(EditorSteps::is("panel", 0))) return;
    stage = "the shaft";
    // The lift comes down to the first solid piece: the shaft is dug through the floor and the
    // rock under it, with the lift's stop (place 166) at its foot, level with the floor.
    if (!s.hold(XK_F1, "mode", 0)) return;
    for (int row : {4, 5})
      for (int col : {SHAFT_COL, SHAFT_COL + 1})
        if (!s.onCell(col, row, 3)) return;
    if (!s.hold(XK_F4, "mode", 3) || !band(10 + 8 * 80 + 40, 13 * 14 + 7, 165) || !s.onCell(SHAFT_COL, 5)) return;
    stage = "the lift";
    if (!s.hold(XK_F5, "mode", 8) || !band(34, 40, 0) || !s.onCell(SHAFT_COL, 1) || !s.until(EditorSteps::is("lifts", 1)))
      return;
    stage = "the ladder";
    if (!s.hold(XK_F1, "mode", 0) || !s.typed("3", "index", 2)) return;
    // Up from the floor piece it starts on (a ladder on a floor) to the room's top.
    for (int row = 0; row <= 4; row++)
      if (!s.onCell(LADDER_COL, row)) return;
    stage = "the room above";
    if (!s.hold(XK_F10, "overview", 1) || !s.click(e.rx(336 + 168), e.ry(80)) ||
        !waitForView(shown, [](const viewPlacement& v) { return v.ry == START_Y - 1 && editorShown(v); }, 60))
      return;
    if (!s.hold(XK_F1, "mode", 0) || !s.typed("1", "index", 0)) return;
    for (int col = 1; col <= 8; col++)
      if (!s.onCell(col, 5)) return;
    if (!s.typed("3", "index", 2) || !s.onCell(LADDER_COL, 5)) return;
    // The two rats wait in the room above, where the walk ends: in the start room they would
    // hunt the hero down before it had done what it came for.
    stage = "the rats above";
    if (!s.hold(XK_F2, "mode", 5) || !ratCell() || !s.click(e.rx(300), e.ry(450)) || !s.until(EditorSteps::is("bichos", 1)) ||
        !s.click(e.rx(400), e.ry(450)) || !s.until(EditorSteps::is("bichos", 2)))
      return;
    stage = "the room to the right";
    if (!s.hold(XK_F10, "overview", 1) || !s.click(e.rx(336 + 168), e.ry(400)) ||
        !waitForView(shown, [](const viewPlacement& v) { return v.ry == START_Y && editorShown(v); }, 60))
      return;
    if (!s.hold(XK_F10, "overview", 1) || !s.click(e.rx(672 + 168), e.ry(240)) ||
        !waitForView(shown, [](const viewPlacement& v) { return v.rx == START_X + 1 && editorShown(v); }, 60))
      return;
    if (!s.hold(XK_F1, "mode", 0) || !s.typed("2", "index", 1) || !s.onCell(6, 3) || !s.onCell(6, 2)) return;
    stage = "the save";
    shown.type("e");
    if (!waitForView(shown, [](const viewPlacement& v) { return !editorShown(v); }, 8)) return;
    if (!menuKeyUntil(shown, XK_Escape, "menu pages 500 ") || !menuDownTo(shown, 318) ||
        !menuKeyUntil(shown, XK_Return, "menu pages 500 466 selected 319 "))
      return;
    shown.holdKey(XK_Return, 250);
    if (!waitFor(20, [] { return lastPopupLine().find("saved as maps/mine.dat") != std::string::npos; })) return;
    stage = "";
  });
  ASSERT_EQ(stage, "") << lastEditorLine() << "\n" << lastViewLine() << "\n" << lastMenuLine() << "\n" << made.err;

  // What the map holds, and the name the lists show.
  wchar title[MAP_NAME_SIZE], author[MAP_NAME_SIZE], description[MAP_DESCRIPTION_SIZE];
  int32_t players = 0, levelMin = 0, levelMax = 0, mapId = 0, prerequisite = 0, mode = 0, arcade = 0;
  ASSERT_TRUE(readMapFileHeader("maps/mine.dat", title, author, description, &players, &levelMin, &levelMax, &mapId,
                                &prerequisite, &mode, &arcade, 1, 0));
  EXPECT_EQ(std::u16string(title), u"mine");
  mapLoadSettings = {0, 0, 0};
  const int keptDecoTypes = decoTypeNum;
  decoTypeNum = DECO_TYPE_TABLE_MAX;
  ASSERT_EQ(loadMapFile(theWorldMap, "maps/mine.dat"), 1);
  const int a = roomIndex(START_X, START_Y, 0), above = roomIndex(START_X, START_Y - 1, 0);
  auto piece = [&](int room, int col, int row) { return theWorldMap.piezas[room][col * ROOM_ROWS + row]; };
  for (int row = 0; row <= 4; row++) EXPECT_NE(piece(a, LADDER_COL, row) & PIEZA_LADDER, 0u) << row;
  EXPECT_EQ(piece(above, LADDER_COL, 5) & 31, PIEZA_FLOOR | PIEZA_LADDER);
  EXPECT_EQ(theWorldMap.bichos[above].count, 2);
  ASSERT_EQ(theWorldMap.liftCount, 1);
  EXPECT_EQ(piezaCodeOf(piece(a, SHAFT_COL, 5)), 166) << "the lift's stop";
  ASSERT_NE(findPlacement(theWorldMap.sais[a], LAMP_COL, 3), nullptr);
  const saiPlacement* chest = findPlacement(theWorldMap.sais[a], CHEST_COL, 4);
  ASSERT_NE(chest, nullptr);
  const itemType* potion = findItemType(chest->param);
  ASSERT_NE(potion, nullptr);
  const std::string potionName = potion->name;
  freeMapContents(theWorldMap);
  clearWorldMap(theWorldMap);
  decoTypeNum = keptDecoTypes;

  // Hosted, and joined on loopback.
  std::filesystem::create_directories("host/maps");
  for (const char* f : {"maps/mine.dat", "maps/mine.map"}) std::filesystem::copy_file(f, std::string("host/") + f);
  const std::string port = "MORVAK_MP_PORT=" + std::to_string(freeUdpPort());
  ProgramSpec host{"host", {}, {port, "MORVAK_VIEW_LOG=1", "MORVAK_WORLD_LOG=1"}, {}};
  ProgramSpec client{"client", {}, {port, "MORVAK_VIEW_LOG=1"}, {}};
  std::string play = "hosting", take, ride;
  bool rode = false, climbed = false, metAbove = false;
  int ratsDrawn = 0;
  std::vector<RunResult> runs = runSideBySide({host, client}, [&](const std::vector<ShownWindow>& w) {
    const ShownWindow& h = w[0];
    const ShownWindow& c = w[1];
    {
      workingFolder in("host");
      if (!hostThroughMenus(h, "mira", 0, 231) || !waitFor(120, [] { return viewPlace().rx == START_X; })) return;
      closeOpeningDialog(h);
    }
    workingFolder in("client");
    play = "joining";
    if (!joinThroughMenus(c, "bea", "127.0.0.1") || !waitFor(120, [] { return viewPlace().rx == START_X; })) return;
    closeOpeningDialog(c);
    settleViewLog();
    play = "the chest";
    if (!crossTheShaftTo(c, CHEST_COL * 48 + 8, CHEST_COL * 48 + 40) || !pressUntilSaiOn(c, XK_Return, "cofre", 3, 10000)) return;
    auto taken = [] {
      workingFolder inHost("../host");
      return firstWorldLine("take ");
    };
    for (int i = 0; i < 4 && taken().empty(); i++) {
      c.pressKey(XK_Return);
      waitFor(10, [&] { return !taken().empty(); });
    }
    take = taken();
    play = "the lift";
    if (!walkWithin(c, SHAFT_COL * 48 - 40, SHAFT_COL * 48 - 16)) return;
    const size_t seen = viewLines().size();
    if (!waitFor(120, [&] { return lastPlatformLine(seen).find(" y 400 speed 0") != std::string::npos; })) return;
    c.keyDown(XK_Right);
    waitFor(30, [] { return viewPlace().bx >= SHAFT_COL * 48 + 30; });
    c.keyUp(XK_Right);
    rode = waitFor(120, [&] {
      ride = lastViewLine();
      viewPlacement v{};
      return parseViewLine(ride, v) && platformOf(ride) > 0 && v.by < 200;
    });
    play = "back down";
    if (!waitFor(120, [] { return viewPlace().by == 400 && platformOf(lastViewLine()) == 0; })) {
      // Still on the lift at its bottom: off it to the left.
    }
    play = "the ladder";
    if (!walkWithin(c, LADDER_COL * 48 + 12, LADDER_COL * 48 + 36)) return;
    climbed = holdKeyUntil(c, XK_Up, [] { return viewPlace().ry == START_Y - 1; }, 240);
    if (!climbed) return;
    play = "the rats above";
    // Both rats drawn in the room above, the nearer one come within reach of the hero.
    metAbove = waitFor(120, [&] {
      const std::string l = lastViewLine();
      viewPlacement v{};
      const drawnPlace r = drawnOn(l, "creature", "rata gris");
      size_t rats = 0;
      for (size_t at = l.find("creature rata gris"); at != std::string::npos; at = l.find("creature rata gris", at + 1)) rats++;
      if (parseViewLine(l, v) && v.ry == START_Y - 1) ratsDrawn = std::max(ratsDrawn, int(rats));
      return parseViewLine(l, v) && v.ry == START_Y - 1 && r.x >= 0 && std::abs(r.x - v.bx) < 100;
    });
    play = "";
  });
  std::string clientLog;
  {
    workingFolder in("client");
    for (const std::string& l : viewLines()) clientLog += l.substr(0, 160) + "\n";
  }
  // The client's view log kept beside the build when the play stopped short.
  if (!play.empty()) std::ofstream(std::string(MORVAK_CONTENT_DIR) + "/../map_maker_client_view.txt") << clientLog;
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(play, "") << runs[0].err << "\n" << runs[1].err << "\n" << clientLog.substr(clientLog.size() > 6000 ? clientLog.size() - 6000 : 0);
  char what[64] = {};
  EXPECT_EQ(std::sscanf(take.c_str(), "take %63[^0-9]", what), 1) << take;
  EXPECT_EQ(std::string(what), potionName + " ") << take;
  EXPECT_TRUE(rode) << ride;
  EXPECT_TRUE(climbed);
  EXPECT_TRUE(metAbove);
  EXPECT_EQ(ratsDrawn, 2) << "the rats of the room above";
}

}  // namespace
