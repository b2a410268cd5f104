// The real program under the X server, as a person edits a custom map: 'e' shows the editor's
// palette band and help panel; F1, '2' and a click raise a wall; F7, the chest's palette cell
// and a click place a chest; F6, a decoration's cell and a click place that decoration. The
// window points come from the view log's view rectangle.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "tests/common/test_support.h"
#include "tests/shell/real_program.h"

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

struct EditRun {
  bool editorOn = false;
  EditorScreen screen{};
  Screenshot before, band, wall, chest, deco;
  std::string log;
};

// Starts the custom map with editing on and waits for its room.
bool startEditing(const ShownWindow& shown) {
  const auto deadline = clock_type::now() + std::chrono::seconds(50);
  while (clock_type::now() < deadline && shown.running() && lastViewLine().empty()) {
    shown.pressKey('e');
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  }
  return !lastViewLine().empty();
}

// The editor's room view is the screen's 1008 x 496 rectangle, as wide as the room (the game's own
// leaves the strip above the room and the panel below it to the HUD).
bool editorShown(const viewPlacement& v) { return std::abs(v.vw * 496 - v.vh * 1008) <= 2 * 1008; }

EditRun editTheStartRoom() {
  EditRun run;
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1"}, true, [&](const ShownWindow& shown) {
    if (!startEditing(shown)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // 'e' again only when the view never changed: a second one would turn the editor off.
    for (int i = 0; i < 3 && shown.running() && !run.editorOn; i++) {
      shown.type("e");
      run.editorOn = waitForView(shown, editorShown, 8);
    }
    if (!run.editorOn) return;
    settleViewLog();
    parseViewLine(lastViewLine(), run.screen.v);
    const EditorScreen& e = run.screen;
    // The mouse off the room and the band: no cursor over what the pictures look at.
    auto park = [&] {
      shown.mouseMove(e.px(600), e.py(740));
      std::this_thread::sleep_for(std::chrono::milliseconds(600));
    };
    park();
    run.band = shown.take();
    // A wall at cell (10, 3).
    shown.holdKey(XK_F1, 150);
    shown.type("2");
    shown.click(e.rx(10 * 48 + 24), e.ry(3 * 80 + 56), 1);
    park();
    run.wall = shown.take();
    // The chest: its palette cell is the first (x 10..38 of the band), the room cell (12, 3).
    shown.holdKey(XK_F7, 150);
    shown.click(e.px(24), e.py(510 + 14), 1);
    shown.click(e.rx(12 * 48 + 24), e.ry(3 * 80 + 56), 1);
    park();
    run.chest = shown.take();
    // Decoration type 3 (the bush): cells fitted to 24 units, type 3's at x 65..93 of the band.
    shown.holdKey(XK_F6, 150);
    shown.click(e.px(79), e.py(510 + 12), 1);
    shown.click(e.rx(432), e.ry(232), 1);
    park();
    run.deco = shown.take();
  });
  for (const std::string& l : viewLines()) run.log += l.substr(0, 160) + "\n";
  run.log += r.err;
  return run;
}

TEST(EditorOnScreen, EShowsThePaletteAndTheClicksPaintAWallPlaceAChestAndADecoration) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  EditRun run = editTheStartRoom();
  ASSERT_TRUE(run.editorOn) << run.log;
  const EditorScreen& e = run.screen;
  ASSERT_GT(run.band.width, 0);
  keepShot(run.band, "editor_band");
  keepShot(run.wall, "editor_wall");
  keepShot(run.chest, "editor_chest");
  keepShot(run.deco, "editor_deco");
  // The band's first two cells show their pictures (each its own colour) where the band is
  // otherwise empty; the help panel's first line is white ink at the window's right edge.
  const Screenshot& b = run.band;
  const uint32_t cell0 = pixelAt(b, e.px(24), e.py(532)), cell1 = pixelAt(b, e.px(52), e.py(532));
  const uint32_t empty = pixelAt(b, e.px(500), e.py(532));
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
  int changed = 0, total = 0;
  for (int y = e.ry(3 * 80 + 24); y <= e.ry(3 * 80 + 88); y++)
    for (int x = e.rx(10 * 48 + 6); x <= e.rx(10 * 48 + 42); x++) {
      const uint32_t was = pixelAt(b, x, y), now = pixelAt(run.wall, x, y);
      changed += std::abs(red(was) - red(now)) + std::abs(green(was) - green(now)) + std::abs(blue(was) - blue(now)) > 12;
      total++;
    }
  EXPECT_GE(changed * 3, total) << changed << " of " << total << " pixels changed in cell (10, 3)";
  // The chest's brown wood in cell (12, 3), standing on the floor of row 4.
  auto wood = [](uint32_t c) { return red(c) >= 15 && red(c) > green(c) && green(c) > blue(c) && red(c) >= 2 * blue(c); };
  EXPECT_GE(countIn(run.chest, e, 12 * 48 + 4, 3 * 80 + 40, 12 * 48 + 44, 3 * 80 + 94, wood), 40);
  EXPECT_LT(countIn(run.wall, e, 12 * 48 + 4, 3 * 80 + 40, 12 * 48 + 44, 3 * 80 + 94, wood), 10);
  // The bush's green just above its point (432, 232).
  auto leaves = [](uint32_t c) { return green(c) >= 5 && green(c) >= 2 * red(c) && 2 * green(c) >= 3 * blue(c); };
  EXPECT_GE(countIn(run.deco, e, 420, 214, 444, 230, leaves), 20);
  EXPECT_LT(countIn(run.chest, e, 420, 214, 444, 230, leaves), 5);
}

}  // namespace
