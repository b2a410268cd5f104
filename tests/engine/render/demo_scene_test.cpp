// The demo scene read back from the frame (Xvfb): gradient sky, bricks, the sun's disc, the lamp's
// animation frames and a half-transparent band.
#include "common/demo_scene.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "tests/common/test_support.h"
#include "tests/common/test_window.h"

namespace {

struct DemoScene : ::testing::Test {
  TempWorkDir dir;
  t_idb idb = {};
  void SetUp() override {
    if (!openTestWindow(DEMO_SCENE_WIDTH, DEMO_SCENE_HEIGHT)) GTEST_SKIP() << "needs a display";
    ASSERT_TRUE(writeDemoSceneIdb("demo.idb"));
    ASSERT_EQ(idb.open("demo.idb", false, false), 1);
    idb.textures.list[0].linear = 0;  // texel-exact edges for the read-back
  }
  void TearDown() override {
    if (IsSkipped()) return;
    closeTestFrame();
    idb.free(true);
  }
};

// Sky colour at height y (pixel centre), from the gradient's two ends.
uint32_t sky(int y) {
  float t = (float(y) + 0.5f) / DEMO_SCENE_HEIGHT;
  auto mix = [t](int a, int b) { return uint32_t(float(a) + (float(b) - float(a)) * t + 0.5f); };
  return mix(0, 0x80) << 16 | mix(0, 0xC0) << 8 | mix(0x60, 0xFF);
}

TEST_F(DemoScene, ShowsEachPieceWhereItIsDrawn) {
  drawDemoScene(idb, 0);
  struct {
    int x, y;
    uint32_t want;
  } cases[] = {
      {5, 20, sky(20)},       {120, 150, sky(150)},   // gradient, top and low
      {9, 169, 0xB02010},     {100, 169, 0xB02010},   // brick faces
      {9, 176, 0x808080},     {9, 161, 0x808080},     // mortar lines
      {216, 40, 0xFFE020},    {194, 19, sky(19)},     // the sun, and its transparent corner
      {47, 140, 0xFFFFFF},                            // the lamp, lit
      {120, 96, sky(96) >> 1 & 0x7F7F7F},             // the band halves the sky
  };
  for (const auto& c : cases)
    EXPECT_TRUE(colorNear(testPixel(c.x, c.y), c.want, 4))
        << c.x << "," << c.y << " " << std::hex << testPixel(c.x, c.y) << " want " << c.want;
}

TEST_F(DemoScene, TheLampBlinksWithTime) {
  drawDemoScene(idb, 0.15f);
  EXPECT_TRUE(colorNear(testPixel(47, 140), 0x004000, 4)) << std::hex << testPixel(47, 140);
  drawDemoScene(idb, 0.25f);
  EXPECT_TRUE(colorNear(testPixel(47, 140), 0xFFFFFF, 4)) << std::hex << testPixel(47, 140);
}

}  // namespace
