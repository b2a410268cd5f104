// The shell's drawing helpers as a person sees them (Xvfb): solid boxes, the view shade, the
// inset sprite and the value bar built from the small pieces of the misc database.
#include <cstring>
#include <vector>

#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "game/rules/base/game_utils.h"
#include "game/view/base/view_utils.h"
#include "game/session/shell/resources.h"
#include "tests/common/test_support.h"
#include "tests/common/test_window.h"
#include "tools/common/idb_writer.h"

namespace {

// The view shade test passes this same size to setView, so scrolling the view leaves one view unit
// per window pixel.
constexpr int W = 256, H = 192;

// Each test gets its own window. GoogleTest still runs TearDown after a skip in SetUp, so the
// frame is closed in both cases.
struct DrawHelpers : ::testing::Test {
  void SetUp() override {
    if (!openTestWindow(W, H)) GTEST_SKIP() << "needs a display";
  }
  void TearDown() override { closeTestFrame(); }
};

// The probes sit on both sides of every edge that matters. The outline is 2 pixels thick and lies
// inside its box: x 10 and width 60 cover 10 to 69, so 68 is green, while 12 is already empty.
TEST_F(DrawHelpers, SolidBoxesAreQuadsOfTheirColour) {
  drawBoxOutline(10, 10, 60, 40, 0x00FF00);
  drawFilledBox(100, 10, 50, 40, 0xFF0000, 0);
  // The last argument is transparency: 0.5 over black leaves half of 255, expected as 0x80 within
  // the tolerance of 2.
  drawFilledBox(160, 10, 50, 40, 0x0000FF, 0.5f);
  struct {
    int x, y;
    uint32_t want;
  } cases[] = {
      {11, 30, 0x00FF00}, {68, 30, 0x00FF00}, {40, 10, 0x00FF00}, {40, 11, 0x00FF00},
      {40, 48, 0x00FF00}, {40, 49, 0x00FF00}, {40, 12, 0},        {12, 30, 0},
      {40, 30, 0},        {40, 50, 0},        {100, 10, 0xFF0000}, {149, 49, 0xFF0000},
      {150, 30, 0},       {185, 30, 0x000080}, {185, 55, 0},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(colorNear(testPixel(c.x, c.y), c.want, 2))
        << c.x << "," << c.y << " " << std::hex << testPixel(c.x, c.y);
}

TEST_F(DrawHelpers, ViewShadeCoversTheScrolledView) {
  drawFilledBox(0, 0, W, H, 0xFFFFFF, 0);
  // Scrolled this far, a shade placed at the world's origin would miss the window completely, so
  // the corner probes show that it follows the view.
  setView(300, 200, W, H);
  drawViewShade(0.5f);
  for (auto [x, y] : {std::pair{0, 0}, {W - 1, 0}, {0, H - 1}, {W - 1, H - 1}, {128, 96}})
    EXPECT_TRUE(colorNear(testPixel(x, y), 0x808080, 2)) << x << "," << y;
  setView(0, 0, W, H);
}

TEST_F(DrawHelpers, InsetSpriteIsDrawnWithNarrowedMappingThenRestored) {
  TempWorkDir dir;
  t_idbSource src;
  // 4 x 2 pixels of 4 bytes make the 32 bytes, all 255: opaque white.
  src.addTexture(4, 2, 4, std::vector<uint8_t>(32, 255));
  src.addImage(0, 0, 0, 4, 2);
  ASSERT_TRUE(writeIdbFile("inset.idb", src, false));
  t_idb idb = {};
  ASSERT_EQ(idb.open("inset.idb", false, false), 1);
  t_sprite s;
  s.init();
  s.setImage(&idb, 0);
  s.setScale(10);
  s.setPos(20, 20);
  s.updateVertices();
  const float u0 = s.uLeft, u1 = s.uRight, v0 = s.vTop, v1 = s.vBottom;
  auto capture = std::make_unique<t_spriteCapture>();
  capture->count = 0;
  // While this pointer is set, drawn sprites are recorded in the list. It must be null again
  // before the last draw, which is checked on the screen.
  spriteCaptureList = capture.get();
  putSpriteInset(s, 1, 0);
  putSpriteInset(s, 0, 1);
  spriteCaptureList = nullptr;
  ASSERT_EQ(capture->count, 2);
  const t_sprite& a = capture->sprites[0];
  const t_sprite& b = capture->sprites[1];
  EXPECT_FLOAT_EQ(a.uLeft, u0 + 0.002f);
  EXPECT_FLOAT_EQ(a.uRight, u1 - 0.002f);
  EXPECT_FLOAT_EQ(a.vTop, v0);
  EXPECT_FLOAT_EQ(b.vTop, v0 + 0.002f);
  EXPECT_FLOAT_EQ(b.vBottom, v1 - 0.002f);
  EXPECT_FLOAT_EQ(b.uLeft, u0);
  // Compared exactly, not within float tolerance: a leftover of the inset would add up each time
  // the same sprite is drawn.
  EXPECT_EQ(s.uLeft, u0);
  EXPECT_EQ(s.vBottom, v1);
  // And it reaches the screen: 40 x 20 of white.
  putSpriteInset(s, 1, 1);
  EXPECT_EQ(testPixel(21, 21), 0xFFFFFFu);
  EXPECT_EQ(testPixel(58, 38), 0xFFFFFFu);
  EXPECT_EQ(testPixel(61, 30), 0u);
  // Pending sprites go out before the database that holds their texture is freed.
  flushSprites(-1);
  idb.free(true);
}

// The bar's pieces: 32 a 4-wide white frame, 33 a 13-wide blue end, 34 a 30-wide grey
// background tile, 35 the red fill, 36 a 2-wide yellow marker; all 8 high.
struct ValueBar : DrawHelpers {
  TempWorkDir dir;
  t_idb idb = {};
  // The global misc database is borrowed for the test and must be put back, because idb dies with
  // the fixture.
  t_idb* previous = nullptr;
  void SetUp() override {
    DrawHelpers::SetUp();
    // A skip in the base SetUp only returns from that function, so it has to be tested for here.
    if (IsSkipped()) return;
    const uint32_t colors[] = {0xFFFFFF, 0x0000FF, 0x404040, 0xFF0000, 0xFFFF00};
    const int widths[] = {4, 13, 30, 30, 2};
    std::vector<uint8_t> px(80 * 8 * 4, 0);
    int left[5], at = 0;
    for (int i = 0; i < 5; i++) {
      left[i] = at;
      for (int y = 0; y < 8; y++)
        for (int x = at; x < at + widths[i]; x++) {
          uint8_t* p = &px[size_t((y * 80 + x) * 4)];
          p[0] = uint8_t(colors[i] >> 16);
          p[1] = uint8_t(colors[i] >> 8);
          p[2] = uint8_t(colors[i]);
          p[3] = 255;
        }
      at += widths[i];
    }
    t_idbSource src;
    src.addTexture(80, 8, 4, px);
    // Placeholders take indices 0 to 31, so the five pieces land on 32 to 36.
    for (int i = 0; i < 32; i++) src.addImage(0, 0, 0, 1, 1);
    for (int i = 0; i < 5; i++) src.addImage(0, left[i], 0, left[i] + widths[i], 8);
    ASSERT_TRUE(writeIdbFile("misc.idb", src, false));
    ASSERT_EQ(idb.open("misc.idb", false, false), 1);
    // The pieces touch each other in the texture, and linear filtering would blend neighbouring
    // colours at their edges.
    idb.textures.list[0].linear = 0;
    previous = miscImages;
    miscImages = &idb;
  }
  void TearDown() override {
    // After a skip nothing was opened and previous is still null, so restoring it would wipe the
    // global.
    if (!IsSkipped()) {
      flushSprites(-1);
      miscImages = previous;
      idb.free(true);
    }
    DrawHelpers::TearDown();
  }
};

TEST_F(ValueBar, FillLimitAndSegmentsLandWhereTheValuesSay) {
  // Length 226: inner length 200 from x 33.
  drawValueBar(0, 20, 20, 226, 50, 100, -1, 0, 0);
  // The full 200 pixels now stand for the limit of 200: value 50 fills x 33 to 82, and the maximum
  // of 100 puts the yellow marker at 133.
  drawValueBar(0, 20, 60, 226, 50, 100, 200, 0, 0);  // the maximum is half the limit
  // Four segments of 50 pixels put markers at 83, 133 and 183. Without the background the blue
  // ends are missing too, but the white frame stays.
  drawValueBar(0, 20, 100, 226, 100, 100, -1, 4, 1);  // no background
  drawValueBar(0, 20, 140, 226, 50, 0, -1, 0, 0);     // maximum 0: nothing
  struct {
    int x, y;
    uint32_t want;
  } cases[] = {
      {22, 24, 0xFFFFFF},  {28, 24, 0x0000FF},  {34, 24, 0xFF0000},  {132, 24, 0xFF0000},
      {134, 24, 0x404040}, {232, 24, 0x404040}, {238, 24, 0x0000FF}, {244, 24, 0xFFFFFF},
      {247, 24, 0},        {100, 29, 0},
      {82, 64, 0xFF0000},  {84, 64, 0x404040},  {133, 64, 0xFFFF00}, {140, 64, 0x404040},
      {22, 104, 0xFFFFFF}, {28, 104, 0},        {60, 104, 0xFF0000}, {83, 104, 0xFFFF00},
      {133, 104, 0xFFFF00}, {183, 104, 0xFFFF00}, {232, 104, 0xFF0000}, {238, 104, 0},
      {22, 144, 0},        {100, 144, 0},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(colorNear(testPixel(c.x, c.y), c.want, 2))
        << c.x << "," << c.y << " " << std::hex << testPixel(c.x, c.y);
}

}  // namespace
