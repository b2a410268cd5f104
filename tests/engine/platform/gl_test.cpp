// The render view against a real GL context under the X server: the GL viewport that a
// viewport set-up gives, and the brightness overlay read back by pixels.
#include <GL/glew.h>

#include <cstdlib>

#include "engine/platform/window.h"
#include "engine/render/view.h"
#include "tests/common/test_support.h"
#include "tests/common/test_window.h"

namespace {
// Runs the view functions in a real 1024x768 window and checks what GL then reports. The suite
// opens one window for its tests, and each test starts by putting the shared renderView back to
// defaults with the window's size and a full-size view. The tests then set a viewport, a
// brightness or a saved view and read the outcome back from GL and from renderView. Without a
// display each test is skipped.
struct GlWindow : testing::Test {
  static void SetUpTestSuite() {
    if (!useOwnXServer()) return;
    createGameWindow(1024, 768, 0, "Morvak", nullptr);
  }
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
    // renderView is global, so a rotation or brightness set by one test would otherwise reach the
    // next.
    renderView = t_render{};
    renderView.screenWidth = gameWindow.width;
    renderView.screenHeight = gameWindow.height;
    setView(0, 0, 1024, 768);
  }
};
}  // namespace

TEST_F(GlWindow, ViewportWithAndWithoutRotation) {
  ASSERT_EQ(gameWindow.width, 1024);
  ASSERT_EQ(gameWindow.height, 768);
  struct Case {
    int rotate;
    int x, y, w, h;
    GLint gl[4];
  };
  // GL counts y from the bottom: unrotated, y 0 with height 50 gives 768 - 0 - 50 = 718. Rotated,
  // x is mirrored instead and y is kept: 1024 - 10 - 200 = 814.
  const Case cases[] = {
      {0, 0, 0, 100, 50, {0, 718, 100, 50}},
      {1, 0, 0, 100, 50, {924, 0, 100, 50}},
      {1, 10, 20, 200, 100, {814, 20, 200, 100}},
  };
  for (const Case& c : cases) {
    renderView.rotate = c.rotate;
    setViewport(c.x, c.y, c.w, c.h);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[0], c.gl[0]);
    EXPECT_EQ(vp[1], c.gl[1]);
    EXPECT_EQ(vp[2], c.gl[2]);
    EXPECT_EQ(vp[3], c.gl[3]);
    EXPECT_EQ(renderView.viewportX, c.x);  // stored as given
  }
}

TEST_F(GlWindow, BrightnessOverlayOnGreyFrame) {
  struct Case {
    float brightness;
    int expected;
  };
  // Brightening adds grey x dst: 0.5 + 0.5 x 0.5; darkening multiplies by 1 + b.
  const Case cases[] = {{0.5f, 191}, {-0.5f, 64}, {0.0f, 128}, {3.0f, 255}};
  for (const Case& c : cases) {
    setViewport(0, 0, 1024, 768);
    glClearColor(128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    setBrightness(c.brightness);
    drawBrightnessOverlay();
    glFinish();
    unsigned char px[4 * 3];
    // The centre and two opposite corners, so an overlay that covers only part of the frame fails.
    const int points[3][2] = {{1, 1}, {512, 384}, {1022, 766}};
    for (int i = 0; i < 3; i++)
      glReadPixels(points[i][0], points[i][1], 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px + 4 * i);
    for (int i = 0; i < 3; i++) {
      // The tolerance of 2 absorbs rounding to 8 bits: 128 + 64 is 192 where 191 is expected.
      EXPECT_NEAR(px[4 * i], c.expected, 2) << "brightness " << c.brightness << " point " << i;
      EXPECT_NEAR(px[4 * i + 2], c.expected, 2);
    }
  }
  EXPECT_EQ(renderView.brightness, 1.0f);  // 3 was clamped
}

TEST_F(GlWindow, SaveAndRestoreView) {
  setView(10, 20, 300, 200);
  setViewport(5, 6, 70, 80);
  saveView();
  setView(0, 0, 1024, 768);
  setViewport(0, 0, 1024, 768);
  restoreView();
  EXPECT_EQ(renderView.viewX, 10);
  EXPECT_EQ(renderView.viewHeight, 200);
  EXPECT_EQ(renderView.viewportWidth, 70);
  EXPECT_FLOAT_EQ(renderView.offsetX, -2.0f * 10 / 300);
  EXPECT_FLOAT_EQ(renderView.offsetY, 2.0f * 20 / 200);
  GLint vp[4];
  glGetIntegerv(GL_VIEWPORT, vp);
  // Read from GL rather than from renderView: restoreView has to issue the viewport again, giving
  // 682, not merely copy the fields back.
  EXPECT_EQ(vp[1], 768 - 6 - 80);
}
