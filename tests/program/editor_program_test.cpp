// The real program under the X server, as a person edits the sample custom map "maps/valley.dat"
// (chosen in the front end's list of custom maps with editing on): 'e' shows the editor's palette
// band and help panel; F1, '2' and a click raise a wall; F7, the chest's palette cell and a click
// place a chest; F6, a decoration's cell and a click place that decoration; 'e', Escape, the
// custom map page and Save write the map, its backup and its twin. Started again on the saved
// map, the editor shows all three. The window points come from the view log's view rectangle.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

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

using clock_type = std::chrono::steady_clock;

uint32_t pixelAt(const Screenshot& s, int x, int y) {
  return x < 0 || y < 0 || x >= s.width || y >= s.height ? 0 : s.at(x, y);
}
int red(uint32_t c) { return int((c >> 16) & 255); }
int green(uint32_t c) { return int((c >> 8) & 255); }
int blue(uint32_t c) { return int(c & 255); }

// The screen the editor lays out (1024 x 768 units) on the window: its room view is the screen's
// rectangle (8, 0) 1008 x 496, which the view log's viewport gives in window pixels.
struct EditorScreen {
  viewPlacement v;
  int px(float x) const { return v.vx + int((x - 8) * float(v.vw) / 1008); }
  int py(float y) const { return v.vy + int(y * float(v.vh) / 496); }
  // Room point (x, y).
  int rx(float x) const { return v.vx + int(x * float(v.vw) / 1008); }
  int ry(float y) const { return v.vy + int(y * float(v.vh) / 496); }
};

// Pixels of the room box (x0, y0) .. (x1, y1) that pass the test.
template <typename F>
int countIn(const Screenshot& s, const EditorScreen& e, int x0, int y0, int x1, int y1, F test) {
  int n = 0;
  for (int y = e.ry(float(y0)); y <= e.ry(float(y1)); y++)
    for (int x = e.rx(float(x0)); x <= e.rx(float(x1)); x++) n += test(pixelAt(s, x, y)) ? 1 : 0;
  return n;
}

void keepShot(const Screenshot& s, const char* name) {
  std::ofstream out(std::string(MORVAK_CONTENT_DIR) + "/../" + name + ".ppm", std::ios::binary);
  out << "P6\n" << s.width << " " << s.height << "\n255\n";
  for (uint32_t px : s.pixels) out.put(char(px >> 16)).put(char(px >> 8)).put(char(px));
}

// Waits until the view log's last line passes the test; whether it did.
template <typename F>
bool waitForView(const ShownWindow& shown, F test, int seconds) {
  const auto until = clock_type::now() + std::chrono::seconds(seconds);
  while (clock_type::now() < until && shown.running()) {
    viewPlacement v{};
    if (parseViewLine(lastViewLine(), v) && test(v)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// The editor's room view is the screen's 1008 x 496 rectangle, as wide as the room (the game's own
// leaves the strip above the room and the panel below it to the HUD).
bool editorShown(const viewPlacement& v) { return std::abs(v.vw * 496 - v.vh * 1008) <= 2 * 1008; }

struct EditRun {
  bool started = false, editorOn = false, saved = false;
  EditorScreen screen{};
  Screenshot band, wall, chest, deco, reopened;
  std::string log;
};

// With paint set: the wall, the chest and the bush, then the save through the custom map page;
// else only a picture of the room once the editor shows.
EditRun editTheValley(bool paint) {
  EditRun run;
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1"}, true, [&](const ShownWindow& shown) {
    // A new character each run: a second of the same name is refused.
    run.started = editTheValleyThroughMenus(shown, paint ? "brom" : "mira");
    if (!run.started) return;
    // The game running, its view log still: then it takes the editor's key.
    waitWhileShown(shown, [] { return !lastViewLine().empty(); }, 60);
    settleViewLog();
    // 'e' again only when the editor never came on: a second one would turn it off. A loaded
    // machine may take long over the first frames of the game, so each key gets its while.
    for (int i = 0; i < 3 && shown.running() && !run.editorOn; i++) {
      const size_t from = viewLines().size();
      shown.type("e");
      run.editorOn = waitForView(shown, editorShown, 20);
      if (run.editorOn) break;
      const std::vector<std::string> lines = viewLines();
      bool cameOn = false;
      for (size_t k = from; k < lines.size(); k++) cameOn = cameOn || lines[k].rfind("editor on 1", 0) == 0;
      if (cameOn) break;
    }
    if (!run.editorOn) return;
    settleViewLog();
    parseViewLine(lastViewLine(), run.screen.v);
    const EditorScreen& e = run.screen;
    // The mouse off the room and the band: no cursor over what the pictures look at.
    auto park = [&] {
      shown.mouseMove(e.px(600), e.py(740));
      waitFrames(shown, 3, 20);  // drawn without the cursor over the room
    };
    // Held longer than a tap: a loaded machine's slow frame must find the button and the F key
    // down.
    auto click = [&](int x, int y) {
      shown.mouseMove(x, y);
      waitFrames(shown, 2, 20);
      shown.mouseDown(1);
      waitFrames(shown, 3, 20);
      shown.mouseUp(1);
      waitFrames(shown, 2, 20);
    };
    auto fKey = [&](unsigned long key) { shown.holdKey(key, 400); };
    park();
    if (!paint) {
      run.reopened = shown.take();
      return;
    }
    run.band = shown.take();
    // A wall at cell (10, 3).
    fKey(XK_F1);
    shown.type("2");
    click(e.rx(10 * 48 + 24), e.ry(3 * 80 + 56));
    park();
    run.wall = shown.take();
    // The chest: its palette cell is the first (x 10..38 of the band), the room cell (12, 3).
    fKey(XK_F7);
    click(e.px(24), e.py(510 + 14));
    click(e.rx(12 * 48 + 24), e.ry(3 * 80 + 56));
    park();
    run.chest = shown.take();
    // Decoration type 3 (the bush): cells fitted to 24 units, type 3's at x 65..93 of the band.
    fKey(XK_F6);
    click(e.px(79), e.py(510 + 12));
    click(e.rx(434), e.ry(234));  // inside the unit, against the mapping's rounding
    park();
    run.deco = shown.take();
    // The editor off, then Escape, the custom map page (318) and its Save (319).
    shown.type("e");
    if (!waitForView(shown, [](const viewPlacement& v) { return !editorShown(v); }, 8)) return;
    if (!menuKeyUntil(shown, XK_Escape, "menu pages 500 ")) return;
    menuDownTo(shown, 318);
    if (!menuKeyUntil(shown, XK_Return, "menu pages 500 466 selected 319 ")) return;
    run.saved = menuKeyUntil(shown, XK_Return, "menu pages 500 selected");
    waitFrames(shown, 5, 20);  // frames past the one that saved
  });
  for (const std::string& l : viewLines()) run.log += l.substr(0, 160) + "\n";
  run.log += "exit status " + std::to_string(r.status) + " signal " + std::to_string(r.signal) + "\n";
  run.log += r.err;
  return run;
}

auto wood = [](uint32_t c) { return red(c) >= 15 && red(c) > green(c) && green(c) > blue(c) && red(c) >= 2 * blue(c); };
auto leaves = [](uint32_t c) { return green(c) >= 5 && green(c) >= 2 * red(c) && 2 * green(c) >= 3 * blue(c); };

// The cell (10, 3) holds more wall-coloured pixels than the open air beside it did before.
int pixelsChanged(const Screenshot& before, const Screenshot& after, const EditorScreen& e, int col, int row) {
  int changed = 0;
  for (int y = e.ry(float(row * 80 + 24)); y <= e.ry(float(row * 80 + 88)); y++)
    for (int x = e.rx(float(col * 48 + 6)); x <= e.rx(float(col * 48 + 42)); x++) {
      const uint32_t was = pixelAt(before, x, y), now = pixelAt(after, x, y);
      changed += std::abs(red(was) - red(now)) + std::abs(green(was) - green(now)) + std::abs(blue(was) - blue(now)) > 12;
    }
  return changed;
}
int cellPixels(const EditorScreen& e) {
  return (e.ry(3 * 80 + 88) - e.ry(3 * 80 + 24) + 1) * (e.rx(10 * 48 + 42) - e.rx(10 * 48 + 6) + 1);
}

TEST(EditorOnScreen, ThePaletteShowsTheClicksPaintAWallPlaceAChestAndABushAndSaveReopensThem) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  std::filesystem::create_directories("maps");
  for (const char* f : {"maps/valley.dat", "maps/valley.map"})
    std::filesystem::copy_file(std::string(MORVAK_CONTENT_DIR) + "/" + f, f);
  EditRun run = editTheValley(true);
  ASSERT_TRUE(run.started) << run.log;
  ASSERT_TRUE(run.editorOn) << run.log;
  const EditorScreen& e = run.screen;
  ASSERT_GT(run.band.width, 0);
  keepShot(run.band, "editor_band");
  keepShot(run.deco, "editor_deco");
  // The band's first two cells show their pictures (the floor's rock strip at the foot of the
  // first, the wall's bricks in the second) where the band is otherwise empty; the help panel's
  // first line is white ink at the window's right edge.
  const Screenshot& b = run.band;
  const uint32_t cell0 = pixelAt(b, e.px(24), e.py(546)), cell1 = pixelAt(b, e.px(52), e.py(546));
  const uint32_t empty = pixelAt(b, e.px(500), e.py(546));
  EXPECT_NE(cell0, cell1);
  EXPECT_NE(cell0, empty);
  EXPECT_GE(red(cell0) + green(cell0) + blue(cell0), 200) << std::hex << cell0;
  int ink = 0;
  for (int y = 0; y < b.height / 40; y++)
    for (int x = b.width - 300; x < b.width; x++) {
      const uint32_t c = pixelAt(b, x, y);
      ink += red(c) > 200 && green(c) > 200 && blue(c) > 200;
    }
  EXPECT_GE(ink, 30) << "no help text at the right edge";
  // The wall: the cell's pixels changed from what the band's picture showed there.
  const int changed = pixelsChanged(b, run.wall, e, 10, 3);
  EXPECT_GE(changed * 3, cellPixels(e)) << changed << " pixels changed in cell (10, 3)";
  // The chest's brown wood in cell (12, 3), standing on the floor of row 4.
  EXPECT_GE(countIn(run.chest, e, 12 * 48 + 4, 3 * 80 + 40, 12 * 48 + 44, 3 * 80 + 94, wood), 40);
  EXPECT_LT(countIn(run.wall, e, 12 * 48 + 4, 3 * 80 + 40, 12 * 48 + 44, 3 * 80 + 94, wood), 10);
  // The bush's green just above its point (432, 232).
  EXPECT_GE(countIn(run.deco, e, 420, 214, 444, 230, leaves), 20);
  EXPECT_LT(countIn(run.chest, e, 420, 214, 444, 230, leaves), 5);

  // Saved: the map, one backup and the twin; the backup holds the map's bytes.
  ASSERT_TRUE(run.saved) << run.log;
  std::vector<std::string> backups;
  for (const auto& f : std::filesystem::directory_iterator("maps"))
    if (f.path().extension() == ".copisegu") backups.push_back(f.path().string());
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(readFileBytes(backups[0]), readFileBytes("maps/valley.dat"));
  EXPECT_TRUE(std::filesystem::exists("maps/valley.map"));
  // The map reloads with the wall, the chest's placement and the bush.
  loadSampleTypes();
  mapLoadSettings = {0, 0, 0};
  // The decoration types the map's list may name: the program takes them from its database.
  const int keptDecoTypes = decoTypeNum;
  decoTypeNum = DECO_TYPE_TABLE_MAX;
  ASSERT_EQ(loadMapFile(theWorldMap, "maps/valley.dat"), 1);
  decoTypeNum = keptDecoTypes;
  const int start = roomIndex(6, 7, 0);
  EXPECT_EQ(theWorldMap.piezas[start][10 * ROOM_ROWS + 3] & 15, 2u);
  const saiPlacement* chest = findPlacement(theWorldMap.sais[start], 12, 3);
  ASSERT_NE(chest, nullptr);
  EXPECT_EQ(chest->type, findSaiTypeIndex(&saiTypes, "cofre"));
  bool bush = false;
  std::string listed;
  const decoList& decos = theWorldMap.decos[start];
  for (int i = 0; i < decos.count; i++) {
    const decoItem& d = decos.items[i];
    bush = bush || (d.type == 3 && d.x == 432 && d.y == 232);
    listed += " " + std::to_string(d.type) + "@" + std::to_string(int(d.x)) + "," + std::to_string(int(d.y));
  }
  EXPECT_TRUE(bush) << listed;
  freeMapContents(theWorldMap);
  clearWorldMap(theWorldMap);

  // Started again on the saved map: all three show.
  EditRun again = editTheValley(false);
  ASSERT_TRUE(again.editorOn) << again.log;
  keepShot(again.reopened, "editor_reopened");
  const EditorScreen& e2 = again.screen;
  EXPECT_GE(pixelsChanged(b, again.reopened, e2, 10, 3) * 3, cellPixels(e2)) << "no wall at (10, 3)";
  EXPECT_GE(countIn(again.reopened, e2, 12 * 48 + 4, 3 * 80 + 40, 12 * 48 + 44, 3 * 80 + 94, wood), 40);
  EXPECT_GE(countIn(again.reopened, e2, 420, 214, 444, 230, leaves), 20);
}

}  // namespace
