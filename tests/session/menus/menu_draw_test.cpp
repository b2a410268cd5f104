// Menu pages as a person sees them (their own X server), drawn from fixture databases in which
// every piece has a colour of its own: the grid's cells and cursor frame, the separators of a
// 20-pixel-row page.
#include <cstring>
#include <memory>
#include <vector>

#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "game/session/menus/menu_grid.h"
#include "game/session/menus/menu_page.h"
#include "game/session/shell/config.h"
#include "game/session/shell/resources.h"
#include "tests/common/test_support.h"
#include "tests/common/test_window.h"
#include "tools/common/idb_writer.h"

namespace {

// The colours differ in their strongest channel (red, green, blue), so the tolerance of 8 in
// expectColour cannot take one for another or for the black background.
constexpr int W = 512, H = 256;
constexpr uint32_t CURSOR = 0xE04080, SEPARATOR = 0x40E080, CELL = 0x3050C0;

// Paints a rectangle whose right and bottom edges are exclusive, so 0, 0, 46, 46 gives exactly 46
// x 46 pixels. The rectangle must lie inside the texture, because the indexes are not checked.
void fill(t_idbSource::texture& t, int x0, int y0, int x1, int y1, uint32_t rgb) {
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) {
      // Rows follow each other with no padding, four bytes a pixel in the order red, green, blue,
      // alpha. In the 256-wide texture pixel (0, 50) starts at byte 50 * 256 * 4 = 51200.
      uint8_t* p = &t.pixels[size_t((y * int(t.width) + x) * 4)];
      p[0] = uint8_t(rgb >> 16), p[1] = uint8_t(rgb >> 8), p[2] = uint8_t(rgb), p[3] = 255;
    }
}

// Misc image 135 a solid 46 x 46 square; window image 3 a 40 x 40 cell, 4 a 142 x 2 line.
struct MenuPictures : ::testing::Test {
  TempWorkDir dir;
  t_idb misc = {}, windows = {};
  t_idb *previousMisc = nullptr, *previousWindows = nullptr;
  void SetUp() override {
    if (!openTestWindow(W, H)) GTEST_SKIP() << "needs a display";
    t_idbSource::texture t;
    t.width = 256;
    t.height = 64;
    // Everything outside the three rectangles stays zero, and the filler images take their texel
    // at (250, 60) from there. A wrong image index therefore shows as a missing colour.
    t.pixels.assign(size_t(t.width * t.height * 4), 0);
    fill(t, 0, 0, 46, 46, CURSOR);
    fill(t, 0, 50, 142, 52, SEPARATOR);
    fill(t, 150, 0, 190, 40, CELL);
    t_idbSource m, w;
    m.addTexture(t.width, t.height, 4, t.pixels);
    w.addTexture(t.width, t.height, 4, t.pixels);
    // An image's index is its place in the order of the addImage calls, so fillers have to be
    // added up to 135 before the cursor frame.
    for (int i = 0; i < 140; i++) {
      if (i == 135) m.addImage(0, 0, 0, 46, 46);
      else m.addImage(0, 250, 60, 251, 61);  // a black texel
    }
    for (int i = 0; i < 20; i++) {
      if (i == 3) w.addImage(0, 150, 0, 190, 40);
      else if (i == 4) w.addImage(0, 0, 50, 142, 52);
      else w.addImage(0, 250, 60, 251, 61);
    }
    ASSERT_TRUE(writeIdbFile("misc.idb", m, false));
    ASSERT_TRUE(writeIdbFile("ventanas.idb", w, false));
    ASSERT_EQ(misc.open("misc.idb", false, false), 1);
    ASSERT_EQ(windows.open("ventanas.idb", false, false), 1);
    previousMisc = miscImages;
    previousWindows = ventanasImages;
    miscImages = &misc;
    ventanasImages = &windows;
    // A divided bag shifts the second half of the cells, which would move the grid away from the
    // coordinates worked out below.
    config.bagDivided2X = config.bagDivided2Y = 0;
  }
  void TearDown() override {
    // TearDown also runs after a skip in SetUp, when no window was opened and no globals were
    // replaced.
    if (IsSkipped()) return;
    closeTestFrame();
    // The globals go back to the earlier databases before these two are freed, so they do not
    // point at released images.
    miscImages = previousMisc;
    ventanasImages = previousWindows;
    misc.free(true);
    windows.free(true);
  }
  void expectColour(int x, int y, uint32_t want, const char* what) {
    uint32_t got = testPixel(x, y);
    EXPECT_TRUE(colorNear(got, want, 8)) << what << " at " << x << "," << y << ": " << std::hex << got << " want "
                                         << want;
  }
};

TEST_F(MenuPictures, TheGridsCursorFrameSitsAtItsCellLessThree) {
  auto page = std::make_unique<menuPage>();
  initMenuPage(page.get(), MENU_KIND_GRID, nullptr, 0, 16, 0, 0, 0xFFFFFF, 0xFFFF00, 0x808080, 0xA0A060, 6, 3);
  setMenuPagePos(page.get(), 100, 60);
  page->cursorColumn = 2;
  page->cursorRow = 1;
  drawMenuPage(page.get(), nullptr);
  flushSprites(-1);
  // The cursor cell starts at (180, 100): its frame covers 177..222 x 97..142.
  expectColour(178, 98, CURSOR, "cursor frame's corner");
  expectColour(221, 141, CURSOR, "cursor frame's far corner");
  // This point is two pixels outside the frame on both axes, in column 1 and row 0, so a frame
  // drawn too far up and left would cover it.
  expectColour(175, 95, CELL, "the cell left of it");
  expectColour(105, 65, CELL, "the first cell");
  // Six columns of 40 end at x = 340, and the point sampled is x = 345.
  expectColour(100 + 6 * 40 + 5, 65, 0, "right of the grid");
}

TEST_F(MenuPictures, ATwentyPixelRowPageDrawsSeparatorsBetweenItsRows) {
  auto page = std::make_unique<menuPage>();
  initMenuPage(page.get(), MENU_KIND_LIST, nullptr, 150, 20, 0, 0, 0xFFFFFF, 0xFFFF00, 0x808080, 0xA0A060, 0, 0);
  setMenuPagePos(page.get(), 50, 40);
  // The empty texts leave no letters that could colour the sampled pixels.
  for (int i = 0; i < 3; i++) addMenuItem(page.get(), i, u"", 0);
  drawMenuPage(page.get(), nullptr);
  flushSprites(-1);
  // Row 0 covers y 40 to 59, so the line is looked for on the row's last pixel line.
  expectColour(100, 40 + 19, SEPARATOR, "under row 0");
  expectColour(100, 60 + 19, SEPARATOR, "under row 1");
  expectColour(100, 80 + 19, 0, "none under the last row");
  expectColour(100, 40 + 10, 0, "inside row 0");
}

}  // namespace
