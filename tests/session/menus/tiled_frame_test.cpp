// Tiled frames (whole tiles, nine pieces in their places) and scroll areas (the bar's input on a
// scripted clock, clipping and restoring the view).
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/clock.h"
#include "engine/platform/input.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "game/session/menus/tiled_frame.h"
#include "game/session/loop/game.h"
#include "tests/common/test_support.h"
#include "tools/common/idb_writer.h"

namespace {

// Nine pieces from image 0: corners 6 x 5 (top-left), 7 x 8 (bottom-right), edges and centre
// of 16 x 16; image i is a 1 x 1 texel of a texture of its own size list.
struct NinePieces : ::testing::Test {
  TempWorkDir dir;
  t_idb idb = {};
  void SetUp() override {
    renderView.screenWidth = 1024;
    renderView.screenHeight = 768;
    setView(0, 0, 1024, 768);
    // Image i is piece i, row by row: top-left, top, top-right, left, centre, right, bottom-left,
    // bottom, bottom-right. The top edge is 4 high and its corner 5, so the tests can tell which
    // of them sets the border.
    const int sizes[9][2] = {{6, 5}, {16, 4}, {7, 5}, {6, 16}, {16, 16}, {7, 16}, {6, 8}, {16, 8}, {7, 8}};
    t_idbSource src;
    src.addTexture(64, 64, 4, std::vector<uint8_t>(64 * 64 * 4, 255));
    for (const auto& s : sizes) src.addImage(0, 0, 0, s[0], s[1]);
    ASSERT_TRUE(writeIdbFile("frame.idb", src, false));
    ASSERT_EQ(idb.open("frame.idb", false, false), 1);
  }
  void TearDown() override { idb.free(true); }
};

TEST_F(NinePieces, InnerSizeRoundsUpToWholeTiles) {
  t_tiledFrame f;
  clearTiledFrame(&f);
  initTiledFrame(&f, &idb, 0, 3);
  // The tile size comes from the centre piece, image 4. The border sizes come from the corners:
  // topHeight is 5 as in image 0, not 4 as in the top edge.
  EXPECT_EQ(f.tileWidth, 16);
  EXPECT_EQ(f.tileHeight, 16);
  EXPECT_EQ(f.leftWidth, 6);
  EXPECT_EQ(f.topHeight, 5);
  EXPECT_EQ(f.rightWidth, 7);
  EXPECT_EQ(f.bottomHeight, 8);
  // The position is that of the outer corner; the inner area starts one left and one top border
  // further in, at 100 + 6 and 50 + 5.
  setTiledFramePos(&f, 100, 50);
  EXPECT_FLOAT_EQ(f.innerX, 106);
  EXPECT_FLOAT_EQ(f.innerY, 55);
  // Sizes round up to a multiple of 16: 100 becomes 7 tiles or 112, 20 becomes 2 tiles or 32, the
  // exact 96 stays, 1 takes a whole tile and 0 takes none.
  struct {
    int w, h, innerW, innerH;
  } cases[] = {{100, 20, 112, 32}, {96, 16, 96, 16}, {1, 1, 16, 16}, {0, 0, 0, 0}};
  for (const auto& c : cases) {
    setTiledFrameInnerSize(&f, c.w, c.h);
    EXPECT_EQ(f.innerWidth, c.innerW) << c.w;
    EXPECT_EQ(f.innerHeight, c.innerH) << c.h;
    // Both borders add 13: 6 + 7 across and 5 + 8 down.
    EXPECT_EQ(f.outerWidth, c.innerW + 13);
    EXPECT_EQ(f.outerHeight, c.innerH + 13);
  }
  // From the outer size: 125 - 13 = 112 stays, 120 - 13 = 107 rounds to 112.
  setTiledFrameOuterSize(&f, 120, 45);
  EXPECT_EQ(f.innerWidth, 112);
  EXPECT_EQ(f.innerHeight, 32);
  // The frame can end up larger than the outer size asked for, here 125 instead of 120, since the
  // rounding is done on the inner size. The height of 45 leaves exactly 32 and stays.
  EXPECT_EQ(f.outerWidth, 125);
  // Setting the inner corner works backwards: 20 - 6 = 14 and 30 - 5 = 25.
  setTiledFrameInnerPos(&f, 20, 30);
  EXPECT_FLOAT_EQ(f.outerX, 14);
  EXPECT_FLOAT_EQ(f.outerY, 25);
}

TEST_F(NinePieces, NinePiecesAtTheirPlaces) {
  t_tiledFrame f;
  clearTiledFrame(&f);
  initTiledFrame(&f, &idb, 0, 3);
  setTiledFramePos(&f, 100, 50);
  setTiledFrameInnerSize(&f, 32, 16);  // 2 x 1 tiles: inner 106..138 x 55..71
  auto capture = std::make_unique<t_spriteCapture>();
  capture->count = 0;
  spriteCaptureList = capture.get();
  drawTiledFrame(&f);
  spriteCaptureList = nullptr;
  // Listed in drawing order, which the loop below checks as well: corners, then top and bottom for
  // each tile column, then left and right for the tile row, then the centre.
  struct {
    int image;
    float x, y;
  } want[] = {
      {0, 100, 50}, {2, 138, 50}, {6, 100, 71}, {8, 138, 71},   // corners
      {1, 106, 50}, {7, 106, 71}, {1, 122, 50}, {7, 122, 71},   // top and bottom edges
      {3, 100, 55}, {5, 138, 55},                               // left and right edges
      {4, 106, 55}, {4, 122, 55},                               // centre
  };
  // ASSERT rather than EXPECT, because the loop uses the captured count to index want.
  ASSERT_EQ(capture->count, int(std::size(want)));
  for (int i = 0; i < capture->count; i++) {
    const t_sprite& s = capture->sprites[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(s.image, idb.getImage(want[i].image));
    EXPECT_FLOAT_EQ(s.x, want[i].x);
    EXPECT_FLOAT_EQ(s.y, want[i].y);
    // Inset against bleeding: the mapping was narrowed on both axes when it was put.
    EXPECT_FLOAT_EQ(s.uLeft, s.image->u0 + 0.002f);
    EXPECT_FLOAT_EQ(s.vTop, s.image->v0 + 0.002f);
  }
}

TEST(TiledFrame, MissingImagesMeasureZeroAndDrawNothing) {
  renderView.screenWidth = 1024;
  renderView.screenHeight = 768;
  setView(0, 0, 1024, 768);
  t_tiledFrame f;
  clearTiledFrame(&f);
  initTiledFrame(&f, nullptr, 0, 3);
  EXPECT_EQ(f.tileWidth, 0);
  // With a tile size of 0 there is nothing to round to, so the size is kept as given: 37 stays 37.
  setTiledFrameInnerSize(&f, 100, 37);
  EXPECT_EQ(f.innerWidth, 100);
  EXPECT_EQ(f.innerHeight, 37);
  auto capture = std::make_unique<t_spriteCapture>();
  capture->count = 0;
  spriteCaptureList = capture.get();
  drawTiledFrame(&f);
  spriteCaptureList = nullptr;
  EXPECT_EQ(capture->count, 0);
}

// ---- scroll areas ----

struct ScrollArea : ::testing::Test {
  t_render savedView;
  t_inputState savedInput;
  void SetUp() override {
    savedView = renderView;
    savedInput = inputState;
    inputState = t_inputState{};
    renderView.viewportX = 0;
    renderView.viewportY = 0;
    // The viewport has twice the size of the view, so one view unit is two viewport pixels and a
    // mix-up of the two shows in the numbers.
    renderView.viewportWidth = 2048;
    renderView.viewportHeight = 1536;
    renderView.viewX = renderView.viewY = 0;
    renderView.viewWidth = 1024;
    renderView.viewHeight = 768;
    initEngineClock();
  }
  void TearDown() override {
    renderView = savedView;
    inputState = savedInput;
  }
  // One frame of 30 ms on the engine clock and the game clock.
  void frame(t_scrollArea& a) {
    gameDt = 0.03f;
    updateEngineClock(0.03f, 0, 0);
    updateScrollArea(&a);
    inputState.mouse.leftPressed = 0;
    inputState.mouse.dy = 0;
  }
  // Sets pressed and held together, as in the first frame of a real click. The test itself clears
  // leftHeld to release.
  void press(int x, int y) {
    inputState.mouse.x = x;
    inputState.mouse.y = y;
    inputState.mouse.leftPressed = inputState.mouse.leftHeld = 1;
  }
};

TEST_F(ScrollArea, SetUpConvertsToViewportPixels) {
  t_scrollArea a;
  // Area at 100, 50 of 300 x 200, content of 300 x 1000, bar 16 wide, buttons 20 high, step 10.
  // The bar stands right of the area at 100 + 300, and the track is what the two buttons leave:
  // 200 - 2 * 20 = 160, from 50 + 20 on. The pixel rectangle is the area doubled.
  initScrollArea(&a, 100, 50, 300, 200, 300, 1000, 16, 20, 10);
  EXPECT_EQ(a.pixelRect[0], 200);
  EXPECT_EQ(a.pixelRect[1], 100);
  EXPECT_EQ(a.pixelRect[2], 600);
  EXPECT_EQ(a.pixelRect[3], 400);
  EXPECT_EQ(a.barX, 400);
  EXPECT_EQ(a.trackTop, 70);
  EXPECT_EQ(a.trackLength, 160);
  EXPECT_EQ(a.upButtonY, 50);
  EXPECT_EQ(a.downButtonY, 230);
}

TEST_F(ScrollArea, NoBarForAShortTrackOrShortContent) {
  // Two buttons of 20 leave a track of 0 at height 40 and of -10 at height 30. In the other two
  // rows the content fits into the 200 units shown.
  struct {
    const char* what;
    int height, content, button;
  } cases[] = {{"track of 0", 40, 1000, 20}, {"track below 0", 30, 1000, 20}, {"content as tall", 200, 200, 20},
               {"content shorter", 200, 50, 20}};
  for (const auto& c : cases) {
    t_scrollArea a;
    initScrollArea(&a, 0, 0, 300, c.height, 300, c.content, 16, c.button, 10);
    press(305, c.height - 5);  // on the down button
    // 40 frames are 1.2 s, well past the half second after which a held button repeats.
    for (int i = 0; i < 40; i++) frame(a);
    EXPECT_EQ(a.barNeeded, 0) << c.what;
    EXPECT_EQ(a.offset, 0) << c.what;
    EXPECT_EQ(a.thumbTop, a.trackTop) << c.what;
    // The thumb fills the track even where that length is zero or negative.
    EXPECT_EQ(a.thumbLength, a.trackLength) << c.what;
  }
}

TEST_F(ScrollArea, HeldDownButtonStepsOnceWaitsHalfASecondThenTenASecondToTheEnd) {
  t_scrollArea a;
  initScrollArea(&a, 0, 0, 300, 200, 300, 400, 16, 20, 10);  // offsets 0..200
  press(305, 190);
  std::vector<int> offsets;
  std::vector<bool> pulse;
  for (int i = 0; i < 120; i++) {
    frame(a);
    offsets.push_back(a.offset);
    // Records on which frames the engine clock's 0.1 s pulse falls, because the repeated steps
    // follow this pulse and not a timer started at the press.
    pulse.push_back(engineClock.phasePulse[10] == 0);
  }
  EXPECT_EQ(offsets[0], 10) << "one step at the press";
  // 0.5 s is the 17th frame of 30 ms; nothing more until then.
  EXPECT_EQ(offsets[16], 10);
  // After that exactly one step on each frame of the 0.1-s pulse, until the end.
  int pulses = 0;
  // The expected offset is built from the previous one, so a missing, doubled or off-beat step
  // fails on its own frame.
  for (size_t i = 17; i < offsets.size(); i++) {
    int want = offsets[i - 1] + (pulse[i] ? 10 : 0);
    if (want > 200) want = 200;
    EXPECT_EQ(offsets[i], want) << "frame " << i;
    // Pulses count only while there is room to scroll. From 10 to 200 takes 19 steps, so the
    // minimum of 15 shows that the repeat really ran.
    pulses += pulse[i] && offsets[i - 1] < 200;
  }
  EXPECT_GE(pulses, 15);
  EXPECT_EQ(offsets.back(), 200) << "clamped at the end";
  // Released: the drag ends and the offset stays.
  inputState.mouse.leftHeld = 0;
  frame(a);
  EXPECT_EQ(a.dragMode, SCROLL_DRAG_NONE);
  EXPECT_EQ(a.offset, 200);
  // The up button steps back.
  press(305, 5);
  frame(a);
  EXPECT_EQ(a.offset, 190);
}

TEST_F(ScrollArea, ThumbDragSetsTheOffsetInProportion) {
  t_scrollArea a;
  initScrollArea(&a, 0, 0, 300, 200, 300, 800, 16, 20, 10);
  // The thumb's size and place are worked out by the update, so one frame has to run before they
  // are checked or grabbed.
  frame(a);
  EXPECT_EQ(a.barNeeded, 1);
  EXPECT_EQ(a.thumbLength, 40);  // 200 / 800 of 160
  EXPECT_EQ(a.thumbTop, 20);
  // y = 30 lies on the thumb, which covers 20 to 60.
  press(305, 30);
  inputState.mouse.dy = 30;
  updateScrollArea(&a);
  EXPECT_EQ(a.dragMode, SCROLL_DRAG_THUMB);
  EXPECT_EQ(a.thumbTop, 50);
  // The thumb can travel 160 - 40 = 120 and the content 800 - 200 = 600, so 30 units of mouse
  // movement scroll by 150.
  EXPECT_EQ(a.offset, int(30.0f / 120.0f * 600.0f));
  inputState.mouse.leftPressed = 0;
  inputState.mouse.dy = 500;  // past the end of the track
  updateScrollArea(&a);
  // The thumb stops where its lower end meets the end of the track, 20 + 160 - 40 = 140, and the
  // offset is then the full 600.
  EXPECT_EQ(a.thumbTop, 140);
  EXPECT_EQ(a.offset, 600);
  inputState.mouse.leftHeld = 0;
  inputState.mouse.dy = 0;
  updateScrollArea(&a);
  EXPECT_EQ(a.dragMode, SCROLL_DRAG_NONE);
  // Once the drag is over the thumb still stands at 140, in agreement with the offset of 600.
  EXPECT_EQ(a.thumbTop, 140);
}

TEST_F(ScrollArea, EnsureVisibleBothWays) {
  t_scrollArea a;
  initScrollArea(&a, 0, 0, 300, 200, 300, 1000, 16, 20, 10);
  // Offset and bottom describe the visible part, here 300 to 500, and are set by hand because
  // beginScrollArea has not run.
  a.offset = 300;
  a.bottom = 500;
  scrollAreaEnsureVisible(&a, 350);
  EXPECT_EQ(a.offset, 300);
  // A position below the visible part becomes its new bottom, so the offset is 700 - 200 = 500.
  // One above it, like 120 further down, becomes the new top.
  scrollAreaEnsureVisible(&a, 700);
  EXPECT_EQ(a.offset, 500);
  EXPECT_EQ(a.bottom, 700);
  scrollAreaEnsureVisible(&a, 120);
  EXPECT_EQ(a.offset, 120);
  EXPECT_EQ(a.bottom, 320);
}

TEST_F(ScrollArea, BeginClipsToTheAreaAndEndRestores) {
  t_scrollArea a;
  initScrollArea(&a, 100, 50, 300, 200, 300, 1000, 16, 20, 10);
  a.offset = 120;
  // Changed after the set-up, so the clip must come from the rectangle stored by initScrollArea.
  // The uneven values show whether endScrollArea brings back exactly what was set before.
  setViewport(10, 20, 1024, 768);
  setView(5, 6, 1024, 768);
  beginScrollArea(&a);
  EXPECT_EQ(renderView.viewportX, 200);
  EXPECT_EQ(renderView.viewportWidth, 600);
  // The view starts at the scroll offset, so content drawn in its own coordinates appears
  // scrolled. Its visible end is 120 + 200 = 320, stored in bottom.
  EXPECT_FLOAT_EQ(renderView.viewY, 120);
  EXPECT_FLOAT_EQ(renderView.viewHeight, 200);
  EXPECT_EQ(a.bottom, 320);
  endScrollArea(&a);
  EXPECT_EQ(renderView.viewportX, 10);
  EXPECT_EQ(renderView.viewportY, 20);
  EXPECT_EQ(renderView.viewportWidth, 1024);
  EXPECT_FLOAT_EQ(renderView.viewX, 5);
  EXPECT_FLOAT_EQ(renderView.viewY, 6);
  EXPECT_FLOAT_EQ(renderView.viewWidth, 1024);
}

}  // namespace
