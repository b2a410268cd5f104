// Panels in cells: their geometry, texts, close box and the Cyrillic mapping; and the frames of
// both styles as a person sees them (their own X server), drawn from a fixture window database.
#include <cstring>
#include <memory>
#include <vector>

#include "engine/platform/input.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "game/session/menus/ui_panel.h"
#include "game/session/shell/resources.h"
#include "tests/common/test_support.h"
#include "tests/common/test_window.h"
#include "tools/common/idb_writer.h"

namespace {

// Checks panels in two ways. The first tests call the geometry, text, mapping and click functions
// without a window and compare numbers, with Capture pointing the global sprite list at its own so
// that drawn sprites can be counted. The PanelFrames tests build a small picture database whose
// parts have colours of their own, put it in place of ventanasImages, draw a frame, flush the
// sprites and probe single pixels. Marks and colour ramps in those pictures show which texel
// landed where, and so whether a piece was mirrored, cut or stretched.
struct Capture {
  std::unique_ptr<t_spriteCapture> list = std::make_unique<t_spriteCapture>();
  Capture() {
    list->count = 0;
    spriteCaptureList = list.get();
  }
  // This body runs before list is destroyed, so the global lets go of the memory first. It becomes
  // null, not an earlier list, so two captures must not overlap.
  ~Capture() { spriteCaptureList = nullptr; }
};

TEST(UiPanel, CentredPanelAndCellCoordinates) {
  t_render saved = renderView;
  renderView.viewWidth = 1024;
  renderView.viewHeight = 768;
  t_uiPanel p;
  initUiPanel(&p);
  setUiPanelSize(&p, 30, 10);
  centerUiPanel(&p);
  // 30 cells of 10 pixels are 300 wide, and (1024 - 300) / 2 = 362 is where cell 0 starts. The
  // panel's own x lies 10 pixels further out, and y follows the same way from 334.
  EXPECT_EQ(p.x, 352);
  EXPECT_EQ(p.y, 324);
  EXPECT_EQ(uiPanelCellX(&p, 0), 362);
  EXPECT_EQ(uiPanelCellY(&p, 0), 334);
  EXPECT_EQ(p.width, 300);
  EXPECT_EQ(p.height, 100);
  int c = 3, r = 2, w = 4, h = 5;
  // Converts in place: positions add the origin, 362 + 3 * 10 = 392 and 334 + 2 * 10 = 354, while
  // sizes are only multiplied by 10.
  uiPanelCellToPixels(&p, &c, &r, &w, &h);
  EXPECT_EQ(c, 392);
  EXPECT_EQ(r, 354);
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 50);
  uiPanelCellToPixels(&p, nullptr, &r, nullptr, nullptr);  // null pointers are skipped
  renderView = saved;
}

TEST(UiPanel, NullTextDrawsNothing) {
  t_uiPanel p;
  initUiPanel(&p);
  setUiPanelSize(&p, 30, 10);
  Capture capture;
  drawUiPanelText(&p, nullptr, 1, 1, 28, 2, 0xFFFFFF);
  EXPECT_EQ(drawUiPanelWrappedText(&p, nullptr, 1, 1, 28, 4, 0xFFFFFF), 0);
  EXPECT_EQ(capture.list->count, 0);
}

TEST(UiPanel, CyrillicMappingOfWindowsLetters) {
  EXPECT_EQ(latinToCyrillic(191), 191);
  // 192 to 255 move up by 848 as one block, so 192 becomes 1040 (0x0410) and 255 becomes 1103
  // (0x044F); 191 lies just below the block and stays.
  EXPECT_EQ(latinToCyrillic(192), 0x0410);
  EXPECT_EQ(latinToCyrillic(255), 0x044F);
  EXPECT_EQ(latinToCyrillic('a'), 'a');
}

TEST(UiPanel, CloseBoxClickInsideItsSquareOnly) {
  t_inputState saved = inputState;
  t_uiPanel p;
  initUiPanel(&p);
  setUiPanelSize(&p, 30, 10);
  setUiPanelPos(&p, 100, 100);  // the box is centred on (410, 110)
  inputState.mouse = t_mouse{};
  // Set once for all the cases: the second and third hits need the press still there, so the check
  // must not use it up.
  inputState.mouse.leftPressed = 1;
  struct {
    int x, y, closeBox;
    bool hit;
  } cases[] = {
      {410, 110, 1, true}, {401, 101, 1, true}, {419, 119, 1, true},
      {400, 110, 1, false}, {420, 110, 1, false}, {410, 100, 1, false}, {410, 120, 1, false},
      {410, 110, 0, false},
  };
  for (const auto& c : cases) {
    p.closeBox = c.closeBox;
    inputState.mouse.x = c.x;
    inputState.mouse.y = c.y;
    EXPECT_EQ(uiPanelCloseClicked(&p), c.hit) << c.x << "," << c.y << " box " << c.closeBox;
  }
  inputState.mouse.leftPressed = 0;
  inputState.mouse.x = 410;
  inputState.mouse.y = 110;
  p.closeBox = 1;
  EXPECT_FALSE(uiPanelCloseClicked(&p)) << "no press, no click";
  inputState = saved;
}

// ---- frames on screen ----

constexpr int W = 512, H = 256;
constexpr uint32_t CORNER[2] = {0xC0A060, 0x60B0C0}, MARK = 0xFF2020;
// Green tells the styles apart, while red carries the position along the strip.
constexpr uint32_t STRIP_GREEN[2] = {0x40, 0xA0};
constexpr uint32_t TAB = 0x3050A0, TAB_END = 0x50A030, CLOSE = 0xC02020;

// Fills a box with an opaque colour; x1 and y1 are exclusive. The pixels must already be sized and
// the box must lie inside the texture.
void fill(t_idbSource::texture& t, int x0, int y0, int x1, int y1, uint32_t rgb) {
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) {
      uint8_t* p = &t.pixels[size_t((y * int(t.width) + x) * 4)];
      p[0] = uint8_t(rgb >> 16), p[1] = uint8_t(rgb >> 8), p[2] = uint8_t(rgb), p[3] = 255;
    }
}

// Images 1 and 17 corners with a mark at texels (1..2, 1..2), 2 and 18 strips whose red ramps
// along the length, 5 and 6 the title tab, 7 the close box; the rest 1 x 1 placeholders.
struct PanelFrames : ::testing::Test {
  TempWorkDir dir;
  t_idb windowsDb = {};
  t_idb* previous = nullptr;
  void SetUp() override {
    if (!openTestWindow(W, H)) GTEST_SKIP() << "needs a display";
    t_idbSource src;
    t_idbSource::texture t;
    t.width = 1024;
    t.height = 64;
    t.pixels.assign(size_t(t.width * t.height * 4), 0);
    for (int s = 0; s < 2; s++) {
      int y = 12 * s;
      // Red runs from 0 at x = 0 to 255 at x = 999, so a probed pixel's red tells which texel it
      // came from.
      for (int x = 0; x < 1000; x++) fill(t, x, y, x + 1, y + 10, uint32_t(x * 255 / 999) << 16 | STRIP_GREEN[s] << 8 | 0x20);
      fill(t, 1000, y, 1010, y + 10, CORNER[s]);
      // The mark sits off centre, which makes a mirrored corner differ from an unmirrored one.
      fill(t, 1001, y + 1, 1003, y + 3, MARK);
    }
    fill(t, 0, 24, 10, 59, TAB_END);
    fill(t, 12, 24, 70, 59, TAB);
    fill(t, 72, 24, 92, 44, CLOSE);
    src.addTexture(t.width, t.height, 4, t.pixels);
    // The panel code picks images by number, so each turn adds exactly one and the unused numbers
    // get a placeholder.
    for (int i = 0; i < 20; i++) {
      switch (i) {
        case 1: src.addImage(0, 1000, 0, 1010, 10); break;
        case 17: src.addImage(0, 1000, 12, 1010, 22); break;
        case 2: src.addImage(0, 0, 0, 1000, 10); break;
        case 18: src.addImage(0, 0, 12, 1000, 22); break;
        case 5: src.addImage(0, 0, 24, 10, 59); break;
        case 6: src.addImage(0, 12, 24, 70, 59); break;
        case 7: src.addImage(0, 72, 24, 92, 44); break;
        default: src.addImage(0, 1020, 60, 1021, 61);
      }
    }
    ASSERT_TRUE(writeIdbFile("ventanas.idb", src, false));
    ASSERT_EQ(windowsDb.open("ventanas.idb", false, false), 1);
    previous = ventanasImages;
    ventanasImages = &windowsDb;
  }
  void TearDown() override {
    // A skipped test never swapped the database in, and previous is still null, so there is
    // nothing to put back.
    if (IsSkipped()) return;
    closeTestFrame();
    // The global is put back before the database it pointed at is freed.
    ventanasImages = previous;
    windowsDb.free(true);
  }
  void expectColour(int x, int y, uint32_t want, const char* what, int tolerance = 8) {
    uint32_t got = testPixel(x, y);
    EXPECT_TRUE(colorNear(got, want, tolerance)) << what << " at " << x << "," << y << ": " << std::hex << got
                                                 << " want " << want;
  }
};

TEST_F(PanelFrames, BothStylesShowTheirCornersMirroredTheirCutEdgesAndTheBackground) {
  for (int style = 0; style < 2; style++) {
    SCOPED_TRACE(style);
    openTestWindow(W, H);  // a cleared picture for each style
    t_uiPanel p;
    initUiPanel(&p);
    setUiPanelSize(&p, 30, 10);
    setUiPanelPos(&p, 50, 50);  // frame 50..370 x 50..170, cells from (60, 60)
    drawUiPanelFrame(&p, style);
    flushSprites(-1);
    // Each corner's mark on its mirrored side.
    expectColour(51, 51, MARK, "top-left mark");
    expectColour(57, 57, CORNER[style], "top-left corner");
    expectColour(368, 51, MARK, "top-right mark");
    // An unmirrored corner would have its mark here, one pixel in from its left side at 360.
    expectColour(361, 51, CORNER[style], "top-right corner's other side");
    expectColour(368, 168, MARK, "bottom-right mark");
    expectColour(51, 168, MARK, "bottom-left mark");
    expectColour(51, 161, CORNER[style], "bottom-left corner's other side");
    // The top strip is cut at 304 px, not stretched: its texel k lies at x = 58 + k.
    for (int k : {10, 150, 290}) {
      // At k = 150 red is 150 * 255 / 999 = 38. A strip squeezed into 304 pixels would show about
      // texel 493 there, with red near 125.
      uint32_t want = uint32_t(k * 255 / 999) << 16 | STRIP_GREEN[style] << 8 | 0x20;
      expectColour(58 + k, 55, want, "top edge", 6);
      expectColour(58 + k, 165, want, "bottom edge", 6);
    }
    // The upright edges run down from y = 58, texel k at y = 58 + k.
    uint32_t leftWant = uint32_t(42 * 255 / 999) << 16 | STRIP_GREEN[style] << 8 | 0x20;
    // y = 100 is texel 100 - 58 = 42, with red 10, so both ramps start at the top.
    expectColour(55, 100, leftWant, "left edge", 6);
    expectColour(365, 100, leftWant, "right edge", 6);
    // The background: a dark shade at transparency 0.15 over black.
    expectColour(200, 110, style ? 0x001212 : 0x000012, "background", 3);
    expectColour(200, 20, 0, "outside the frame", 0);
  }
}

TEST_F(PanelFrames, TitleTabAsWideAsItsTextAndTheCloseBoxAtTheTopRight) {
  ASSERT_EQ(mainFont.init(MORVAK_CONTENT_DIR "/image/font_maiandra.idb"), 1);
  mainFont.loadCharTable(MORVAK_CONTENT_DIR "/data/font_default.txt");
  mainFont.reset();
  mainFont.setScale(0.6f, 0.6f);
  t_uiPanel p;
  initUiPanel(&p);
  setUiPanelSize(&p, 30, 10);
  setUiPanelPos(&p, 50, 100);  // cells from (60, 110)
  p.closeBox = 1;
  const wchar* title = u"Inventory of items";
  p.title = title;
  t_font f = mainFont;
  // Set on a copy, so mainFont stays as it was; the tab's width is the text at this spacing plus
  // 40.
  f.setSpacing(-1);
  int tab = int(f.textWidth(title) + 40);
  // Keeps the probes of the two 10 pixel ends and of the middle apart.
  ASSERT_GT(tab, 100);
  drawUiPanelFrame(&p, 0);
  flushSprites(-1);
  // The tab spans x 80 .. 80 + tab, y 66 .. 101, with its ends over it.
  expectColour(82, 70, TAB_END, "the tab's left end");
  expectColour(80 + tab - 2, 70, TAB_END, "the tab's right end");
  expectColour(92, 70, TAB, "the tab");
  expectColour(80 + tab + 2, 70, 0, "past the tab", 0);
  expectColour(78, 70, 0, "before the tab", 0);
  // The close box over the top-right corner: 350..370 x 100..120.
  expectColour(352, 102, CLOSE, "close box");
  expectColour(368, 101, CLOSE, "close box over the corner's mark");
  expectColour(352, 118, CLOSE, "close box below the frame line");
  mainFont.release();
}

}  // namespace
