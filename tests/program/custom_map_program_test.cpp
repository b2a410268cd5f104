// The real program under the X server: a custom map made from the new map's template with a
// mine room (style 2) right of its start room is opened for editing from the menus; walking right
// into the mine room shows that room as its dressing made it: the mine's rock behind, the torches
// burning beside the door, the supports at the ends of the floor run there.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "game/rules/creatures/bicho_types.h"
#include "game/rules/world/decorations.h"
#include "game/rules/world/map_file.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/world_map.h"
#include "tests/common/sample_content.h"
#include "tests/common/test_support.h"
#include "tests/program/map_editing.h"
#include "tests/program/real_program.h"

// After the test framework: the X headers define macros that clash with its names.
#include <X11/keysym.h>

namespace {

uint32_t pixelAt(const Screenshot& s, int x, int y) {
  return x < 0 || y < 0 || x >= s.width || y >= s.height ? 0 : s.at(x, y);
}

// Pixels in the room box (x0, y0) .. (x1, y1) that pass the test.
template <typename F>
int countIn(const Screenshot& s, const viewPlacement& v, int x0, int y0, int x1, int y1, F test) {
  int n = 0;
  for (int y = v.py(float(y0)); y <= v.py(float(y1)); y++)
    for (int x = v.px(float(x0)); x <= v.px(float(x1)); x++) n += test(pixelAt(s, x, y)) ? 1 : 0;
  return n;
}

// The torches light orange: rock under them keeps little blue (a sky would keep some), and the
// pale supports stand out brighter and yellower than the rock.
float ratio(uint32_t c, int shift) { return float((c >> shift) & 255) / std::max(1.0f, float((c >> 16) & 255)); }
bool litRock(uint32_t c) {
  return ((c >> 16) & 255) >= 20 && ratio(c, 0) < 0.25f && ratio(c, 8) > 0.4f && ratio(c, 8) < 0.65f;
}
bool litSupport(uint32_t c) { return ((c >> 16) & 255) >= 90 && ratio(c, 8) >= 0.62f; }
bool fire(uint32_t c) {
  const int r = int((c >> 16) & 255), g = int((c >> 8) & 255), b = int(c & 255);
  return r > 150 && g > 40 && g < r && b < g / 2 + 30;
}

// The picture beside the build, to look at when a check fails.
void keepShot(const Screenshot& s) {
  std::ofstream out(std::string(MORVAK_CONTENT_DIR) + "/../custom_map_mine.ppm", std::ios::binary);
  out << "P6\n" << s.width << " " << s.height << "\n255\n";
  for (uint32_t px : s.pixels) out.put(char(px >> 16)).put(char(px >> 8)).put(char(px));
}

constexpr int START_X = 6, MINE_X = 7, ROW_Y = 7;

// "maps/mine.dat": the new map's template with the mine room (style 2) right of its start room,
// the way between them open. The mine room holds what its dressing makes something of: a tunnel
// of floor piezas under a wall (the mine's shaft), a ladder, a door under a wall, lamps standing
// free, under the tunnel's floor and against a wall on each side, a torch holder, the codes that
// bring decorations, and a rat placed inside a wall (the validation drops it) beside one on the
// floor. Whether it was written.
bool writeMineMap() {
  linkSampleContent();
  loadSampleTypes();
  mapLoadSettings = {0, 0, 0};
  const int keptDecoTypes = decoTypeNum;
  decoTypeNum = DECO_TYPE_TABLE_MAX;
  bool ok = loadMapFile(theWorldMap, "data/customMap.dat") == 1;
  worldMap& m = theWorldMap;
  enum { LEFT = 2, RIGHT = 3 };
  const int mine = roomIndex(MINE_X, ROW_Y, 0);
  for (int r = 0; r < 4; r++) {
    setPieza(m, START_X, ROW_Y, 0, 20, r, 0);
    setPieza(m, MINE_X, ROW_Y, 0, 20, r, PIEZA_WALL);
  }
  for (int c = 0; c < ROOM_COLS; c++) {
    setPieza(m, MINE_X, ROW_Y, 0, c, 5, PIEZA_WALL);
    setPieza(m, MINE_X, ROW_Y, 0, c, 4, PIEZA_FLOOR);
  }
  m.rooms[roomIndex(START_X, ROW_Y, 0)].connections[RIGHT] = 1;
  m.rooms[mine].connections[LEFT] = 1;
  m.rooms[mine].autodeco = 2;
  for (int c = 4; c <= 9; c++) {
    setPieza(m, MINE_X, ROW_Y, 0, c, 2, PIEZA_WALL);
    setPieza(m, MINE_X, ROW_Y, 0, c, 3, PIEZA_FLOOR | (8u << 24));
  }
  for (int r = 2; r <= 4; r++) setPieza(m, MINE_X, ROW_Y, 0, 13, r, getPieza(m, MINE_X, ROW_Y, 0, 13, r) | PIEZA_LADDER);
  setPieza(m, MINE_X, ROW_Y, 0, 13, 1, PIEZA_FLOOR);
  setPieza(m, MINE_X, ROW_Y, 0, 17, 3, PIEZA_WALL);
  setPieza(m, MINE_X, ROW_Y, 0, 17, 4, 0x202);
  setPieza(m, MINE_X, ROW_Y, 0, 10, 1, PIEZA_WALL);
  setPieza(m, MINE_X, ROW_Y, 0, 15, 1, PIEZA_WALL);
  const int lamp = findSaiTypeIndex(&saiTypes, "lampara"), holder = findSaiTypeIndex(&saiTypes, "soporte de antorcha");
  const int rat = findBichoType(&bichoTypes, "rata gris", 1);
  ok = ok && lamp >= 0 && holder >= 0 && rat >= 0;
  if (ok) {
    saiPlacementList& sais = m.sais[mine];
    addSaiPlacement(sais, 2, 3, lamp, 0);   // standing free
    addSaiPlacement(sais, 6, 4, lamp, 0);   // under the tunnel's floor
    addSaiPlacement(sais, 11, 1, lamp, 0);  // against a wall on its left
    addSaiPlacement(sais, 14, 1, lamp, 0);  // against a wall on its right
    addSaiPlacement(sais, 16, 4, holder, 0);
    setPieza(m, MINE_X, ROW_Y, 0, 3, 4, withPiezaCode(PIEZA_FLOOR, 164));
    setPieza(m, MINE_X, ROW_Y, 0, 11, 4, withPiezaCode(PIEZA_FLOOR, 156));
    setPieza(m, MINE_X, ROW_Y, 0, 15, 4, withPiezaCode(PIEZA_FLOOR, 173));
    addBichoPlacement(m.bichos[mine], 48 * 10 + 24, 160, rat, 0);
    addBichoPlacement(m.bichos[mine], 48 * 1 + 24, 400, rat, 1);
    std::filesystem::create_directories("maps");
    ok = saveMapFile(m, "maps/mine.dat") != 0;
  }
  freeMapContents(theWorldMap);
  clearWorldMap(theWorldMap);
  decoTypeNum = keptDecoTypes;
  return ok;
}

TEST(CustomMapOnScreen, TheMineRoomIsDressedAndLitByItsTorches) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  ASSERT_TRUE(writeMineMap());
  Screenshot shot;
  std::string line;
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1"}, true, [&](const ShownWindow& shown) {
    if (!editTheValleyThroughMenus(shown, "brom")) return;
    shown.keyDown(XK_Right);
    waitFor(50, [&] {
      viewPlacement v{};
      return !shown.running() || (parseViewLine(lastViewLine(), v) && v.rx == MINE_X && v.bx >= 300);
    });
    shown.keyUp(XK_Right);
    settleViewLog();  // the body come to a stop
    shot = shown.take();
    line = lastViewLine();
  });
  viewPlacement v{};
  ASSERT_TRUE(parseViewLine(line, v)) << "view log: '" << line << "' " << r.err;
  ASSERT_EQ(v.rx, MINE_X) << line;
  ASSERT_GT(shot.width, 0);
  // The door stands in column 17 of row 4 (x 816 to 864, its floor at y 400); its two torches
  // at x 816 and 856 and the torch holder's at 793, their flames near the top of each torch.
  keepShot(shot);
  for (int x : {816, 856}) EXPECT_GE(countIn(shot, v, x - 8, 376, x + 8, 392, fire), 3) << "no flame at x " << x;
  // The end of the floor run left of the door holds its supports (about x 772 to 796, y 390 to
  // 414), and the mine's rock shows behind, lit, where the map's own piezas had the open sky.
  EXPECT_GE(countIn(shot, v, 740, 396, 800, 414, litSupport), 6) << "no support left of the door";
  EXPECT_GE(countIn(shot, v, 720, 320, 800, 380, litRock), 200) << "no mine rock left of the door";
}

}  // namespace

namespace {

// The texts of the program's last shown frame: the shown-text log's "text <x> <y> <text>" lines.
std::vector<std::string> shownTexts() {
  std::vector<std::string> texts;
  for (const std::string& line : logLines("log_shown.txt")) {
    int x = 0, y = 0, at = 0;
    if (std::sscanf(line.c_str(), "text %d %d %n", &x, &y, &at) == 2 && at > 0) texts.push_back(line.substr(size_t(at)));
  }
  return texts;
}
bool shownHolds(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The creature palette of a new map's editor, at 1024 x 768, names every type by its shown
// name and none by its key name.
TEST(CustomMapOnScreen, TheCreaturePaletteNamesEveryTypeByItsShownName) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  linkSampleContent();
  loadSampleTypes();
  std::vector<std::string> texts;
  std::string stage = "the editing game";
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", "MORVAK_SHOWN_LOG=1"}, true, [&](const ShownWindow& shown) {
    if (!editCustomMapThroughMenus(shown) || !waitFor(50, [] { return !lastViewLine().empty(); })) return;
    stage = "the editor";
    bool on = false;
    for (int i = 0; i < 3 && shown.running() && !on; i++) {
      shown.type("e");
      on = waitFor(8, [] { return shownHolds(shownTexts(), "F1 - tiles"); });
    }
    if (!on) return;
    stage = "the creature palette";
    bool palette = false;
    for (int i = 0; i < 3 && shown.running() && !palette; i++) {
      shown.holdKey(XK_F2, 250);
      palette = waitFor(8, [] { return shownHolds(shownTexts(), "grey rat"); });
    }
    if (!palette) return;
    texts = shownTexts();
    stage = "";
  });
  ASSERT_EQ(stage, "") << lastViewLine() << "\n" << r.err;
  std::string unnamed, keyNamed;
  for (int i = 0; i < bichoTypes.count; i++) {
    const bichoType& t = bichoTypes.records[i];
    if (!shownHolds(texts, t.name2)) unnamed += std::string(" '") + t.name2 + "'";
    // Key names that are English words or names stand as they are.
    const bool english = !std::strcmp(t.name, "thief") || !std::strcmp(t.name, "Harnakon") || !std::strcmp(t.name, "brom");
    if (!english && shownHolds(texts, t.name))
      keyNamed += std::string(" '") + t.name + "'";
  }
  EXPECT_EQ(unnamed, "") << "shown names missing from the palette";
  EXPECT_EQ(keyNamed, "") << "key names shown";
}

}  // namespace
