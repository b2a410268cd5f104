// Water surfaces: built from the display's water piezas, rippled by splashes that stay on their
// points, and drawn as a strip whose texture runs along the image.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "game/session/loop/game.h"
#include "game/view/room/room_display.h"
#include "game/view/room/water.h"
#include "game/rules/world/world_map.h"
#include "tests/common/test_support.h"

namespace {

// Exercises the water of the global room display: tests write water piezas straight into its
// terrain, build surfaces from them, add splashes and step the waves by hand. Every test starts
// with empty piezas, no surfaces and game time 0. Surfaces must be built before splashes are
// added, because a splash is placed on a surface's points. The clock is global too, so tests set
// gameTime before updateWater, and swell() has to read that same time. The last test turns the
// points into sprites and reads them from a capture list.
struct WaterFixture : ::testing::Test {
  roomDisplay& d = theRoomDisplay;
  void SetUp() override {
    std::memset(&d.terrain.piezas, 0, sizeof d.terrain.piezas);
    std::memset(&d.water, 0, sizeof d.water);
    gameDt = 0.01f;
    gameTime = 0;
  }
  void TearDown() override {
    // The display is global and outlives the fixture, so water left here would still be in it for
    // the next test.
    std::memset(&d.water, 0, sizeof d.water);
    std::memset(&d.terrain.piezas, 0, sizeof d.terrain.piezas);
    gameDt = gameTime = 0;
  }
  // Piezas are stored column by column, six to a column: column 3, row 5 is index 3 * 6 + 5 = 23.
  void water(int col, int row, int level) { d.terrain.piezas[col * ROOM_ROWS + row] = withPiezaWater(PIEZA_FLOOR, level); }
  waterSurface* surface(int i) { return &d.water.surfaces[i]; }
  // The swell a point gets on top of its clamped waves.
  static float swell(int i) {
    // Each product lies in -1..1, so the swell stays within -2..2; point 0 at time 0 gets 1 + 1 =
    // 2.
    return std::cos(0.5f * float(i)) * std::cos(3 * gameTime) + std::cos(float(i) / 3) * std::cos(2 * gameTime);
  }
};

TEST_F(WaterFixture, EachRunOfWaterPiezasIsASurfaceOfItsOwn) {
  for (int c = 0; c < ROOM_COLS; c++) water(c, 2, 7);
  buildWaterSurfaces(d);
  ASSERT_EQ(d.water.count, 1);
  const waterSurface* s = surface(0);
  // Points lie 4 pixels apart. Each pieza brings 12 and the overhang at the ends 10 more: 21 * 12
  // + 10 = 262. Starting at -20, the last one lies at -20 + 261 * 4 = 1024.
  EXPECT_EQ(s->n, 262);
  EXPECT_FLOAT_EQ(s->x[0], -20);
  EXPECT_FLOAT_EQ(s->x[261], 1024);
  // Levels count from 1 and images from 0, so level 7 draws with image 6.
  EXPECT_EQ(s->image, 6);
  EXPECT_FLOAT_EQ(s->y0, 80 * 2 + 64);
  EXPECT_FLOAT_EQ(s->height, 32);
  EXPECT_FLOAT_EQ(s->A, 3);
  EXPECT_FLOAT_EQ(s->B, 1);

  // Two runs split by one dry pieza.
  std::memset(&d.terrain.piezas, 0, sizeof d.terrain.piezas);
  water(3, 5, 3);
  water(4, 5, 3);
  water(6, 5, 2);
  // Only the piezas were cleared, not the water: a build replaces the earlier surfaces, so the
  // count is 2 and not 3.
  buildWaterSurfaces(d);
  ASSERT_EQ(d.water.count, 2);
  EXPECT_EQ(surface(0)->n, 12 * 2 + 10);
  EXPECT_EQ(surface(1)->n, 12 + 10);
  EXPECT_EQ(surface(1)->image, 1);
  // The answer is the surface's number counted from 1, which leaves 0 for no water. A pixel
  // belongs to row (y - 1) / 80, so 401 to 480 is row 5 and 400 is still row 4.
  EXPECT_EQ(waterAtPixel(&d, 3 * 48, 480), 1);
  EXPECT_EQ(waterAtPixel(&d, 4 * 48 + 47, 401), 1);
  EXPECT_EQ(waterAtPixel(&d, 5 * 48 + 10, 480), 0) << "the dry pieza";
  EXPECT_EQ(waterAtPixel(&d, 6 * 48, 480), 2);
  EXPECT_EQ(waterAtPixel(&d, 6 * 48, 481), 0) << "row 6 lies outside the room";
  EXPECT_EQ(waterAtPixel(&d, 6 * 48, 400), 0) << "row 4";
  EXPECT_EQ(waterAtPixel(&d, 21 * 48, 480), 0);

  // Nine runs: the ninth has no surface.
  std::memset(&d.terrain.piezas, 0, sizeof d.terrain.piezas);
  for (int k = 0; k < 9; k++) water(2 * k, 5, 1);
  buildWaterSurfaces(d);
  EXPECT_EQ(d.water.count, WATER_SURFACE_MAX);
  // Column 14 holds the eighth run (k = 7). Column 16 holds the ninth, which has water in its
  // pieza but reads as dry because no surface was made for it.
  EXPECT_EQ(waterAtPixel(&d, 14 * 48, 480), 8);
  EXPECT_EQ(waterAtPixel(&d, 16 * 48, 480), 0);

  waterSurface big;
  // A width w at spacing 4 gives w / 4 + 1 points: 4 * 264 would need 265 and is refused, while 4
  // * 263 gives 264, the most that fit.
  EXPECT_APP_ERROR(initWater(&big, 1, 0, 0, 4 * 264, 32, 4, 3, 1), "demasiados puntos de agua");
  initWater(&big, 1, 0, 0, 4 * 263, 32, 4, 3, 1);
  EXPECT_EQ(big.n, 264);
}

TEST_F(WaterFixture, ASplashAtAnEndTurnsThereAndNoWaveLeavesThePoints) {
  water(0, 5, 3);
  water(1, 5, 3);
  buildWaterSurfaces(d);
  for (float dt : {0.01f, 0.04f}) {
    SCOPED_TRACE(dt);
    waterSurface* s = surface(0);
    // Drops the waves of the previous time step, so that splashes[0] and splashes[1] are the two
    // made below.
    s->splashCount = 0;
    gameDt = dt;
    // The 34 points span -20 to 112, so both splashes start beyond an end and head further
    // outwards.
    addWaterSplash(s, -100, -1, 2.0f, 4);
    ASSERT_EQ(s->splashCount, 1);
    EXPECT_EQ(s->splashes[0].index, 0) << "the front is turned where it is made";
    EXPECT_EQ(s->splashes[0].direction, 1);
    addWaterSplash(s, 2000, 1, 2.0f, 4);
    ASSERT_EQ(s->splashCount, 2);
    EXPECT_EQ(s->splashes[1].index, s->n - 1);
    EXPECT_EQ(s->splashes[1].direction, -1);
    int last = 0;
    for (int frame = 0; frame < 20; frame++) {
      gameTime += dt;
      updateWater(s);
      ASSERT_GE(s->splashCount, 1);
      for (int k = 0; k < s->splashCount; k++) {
        ASSERT_GE(s->splashes[k].index, 0);
        ASSERT_LT(s->splashes[k].index, s->n);
      }
      last = s->splashes[0].index;
    }
    EXPECT_GT(last, 0) << "it runs right";
    EXPECT_EQ(s->splashes[0].direction, 1);
  }
}

TEST_F(WaterFixture, ALikeSplashCloseByIsOneWaveAndAStrongerOneIsAnother) {
  for (int c = 2; c < 12; c++) water(c, 5, 3);
  buildWaterSurfaces(d);
  waterSurface* s = surface(0);
  // Nothing calls updateWater in this test, so each front stays on the point where it was made and
  // the distances below are exact.
  const float x0 = s->x[40] - 1;  // the first point right of it is 40
  addWaterSplash(s, x0, 1, 1.0f, 1);
  ASSERT_EQ(s->splashCount, 1);
  EXPECT_EQ(s->splashes[0].index, 40);
  EXPECT_FLOAT_EQ(s->splashes[0].period, 0.02f);
  addWaterSplash(s, x0, 1, 1.0f, 1);
  EXPECT_EQ(s->splashCount, 1) << "equal and at the same place";
  addWaterSplash(s, s->x[55] - 1, 1, 1.0f, 1);
  EXPECT_EQ(s->splashCount, 1) << "15 points away";
  addWaterSplash(s, x0, -1, 1.0f, 1);
  EXPECT_EQ(s->splashCount, 2) << "the other way";
  addWaterSplash(s, x0, 1, 3.0f, 1);
  EXPECT_EQ(s->splashCount, 3) << "three times as strong";
  // One point more than the 15 that still merged: 56 - 40 = 16 makes a wave of its own.
  addWaterSplash(s, s->x[56] - 1, 1, 0.5f, 1);
  EXPECT_EQ(s->splashCount, 4) << "16 points away";
  // Differs from the first splash in the last argument alone, which does not make it another wave.
  addWaterSplash(s, x0, 1, 1.0f, 4);
  EXPECT_EQ(s->splashCount, 4);
  // A full surface takes no more.
  s->splashCount = WATER_SPLASH_MAX;
  addWaterSplash(s, s->x[200] - 1, 1, 9.0f, 1);
  EXPECT_EQ(s->splashCount, WATER_SPLASH_MAX);
}

TEST_F(WaterFixture, AWaveFadesAndGoesAndTheWatersHeightStaysInItsBounds) {
  for (int c = 0; c < ROOM_COLS; c++) water(c, 5, 3);
  buildWaterSurfaces(d);
  waterSurface* s = surface(0);
  gameDt = 0.04f;
  addWaterSplash(s, 500, 1, 1.0f, 4);
  float before = s->splashes[0].amplitude;
  int frames = 0;
  // The frame limit turns a wave that never fades into a failed check below instead of an endless
  // loop.
  while (s->splashCount > 0 && frames < 200) {
    gameTime += gameDt;
    updateWater(s);
    frames++;
    if (s->splashCount > 0) {
      EXPECT_LT(s->splashes[0].amplitude, before);
      before = s->splashes[0].amplitude;
    }
  }
  EXPECT_EQ(s->splashCount, 0) << "gone once its amplitude fell below a tenth";
  EXPECT_GT(frames, 10);
  // Many strong waves on one place, and the still water: clamped before the swell.
  for (int k = 0; k < WATER_SPLASH_MAX; k++) {
    waterSplash& w = s->splashes[k];
    // Written straight into the array, because addWaterSplash would merge waves this alike and
    // this close: they share points 100 to 104 and alternate in direction.
    w = waterSplash{100 + k % 5, k % 2 ? 1 : -1, 0, 0.02f, 50.0f, 30};
  }
  s->splashCount = WATER_SPLASH_MAX;
  float highest = 0, lowest = 0;
  for (int frame = 0; frame < 5; frame++) {
    gameTime += gameDt;
    updateWater(s);
    for (int i = 0; i < s->n; i++) {
      // The swell is added after the clamp, so disp itself may lie anywhere from -22 to 62.
      // Subtracting the swell of the same gameTime leaves the clamped sum.
      float wave = s->disp[i] - swell(i);
      ASSERT_GE(wave, -20.001f) << i;
      ASSERT_LE(wave, 60.001f) << i;
      highest = std::max(highest, wave);
      lowest = std::min(lowest, wave);
    }
  }
  // Both limits must actually be reached; the range checks above would also pass for still water.
  EXPECT_NEAR(highest, 60, 1e-3);
  EXPECT_NEAR(lowest, -20, 1e-3);
  float x, y;
  waterPoint(s, 7, &x, &y);
  EXPECT_FLOAT_EQ(x, s->x[7]);
  // Screen y grows downwards, so a positive displacement raises the point.
  EXPECT_FLOAT_EQ(y, s->y0 - s->disp[7]);
}

TEST_F(WaterFixture, TheStripFollowsThePointsAndItsTextureRunsAlongTheImage) {
  water(4, 3, 2);
  water(5, 3, 2);
  buildWaterSurfaces(d);
  waterSurface* s = surface(0);
  gameTime = 0.3f;
  addWaterSplash(s, 250, 1, 2.0f, 4);
  updateWater(s);
  // An image in the middle of a shared texture: u from 0.25 to 0.75.
  t_img images[2] = {};
  images[1].u0 = 0.25f;
  images[1].u1 = 0.75f;
  images[1].v0 = 0.5f;
  images[1].v1 = 1.0f;
  images[1].right = 64;
  images[1].bottom = 32;
  t_idb db{};
  db.imgs.list = images;
  db.imgs.count = 2;
  // The view and the capture list are globals. The list is unhooked before the capture is
  // destroyed, or later sprites would be written to freed memory.
  t_render saved = renderView;
  setView(0, 0, 1024, 768);
  auto capture = std::make_unique<t_spriteCapture>();
  spriteCaptureList = capture.get();
  drawWater(s, &db, 1);
  drawWater(s, &db, 2);  // no such image: nothing
  spriteCaptureList = nullptr;
  renderView = saved;
  ASSERT_EQ(capture->count, s->n - 1);
  for (int i = 0; i < s->n - 1; i++) {
    SCOPED_TRACE(i);
    const t_sprite& q = capture->sprites[i];
    float x0, y0, x1, y1;
    waterPoint(s, i, &x0, &y0);
    waterPoint(s, i + 1, &x1, &y1);
    // Corners run top left, top right, bottom right, bottom left. The top two follow the waves,
    // while the bottom edge stays level at y0 plus the height of 32.
    EXPECT_FLOAT_EQ(q.cornerX[0], x0);
    EXPECT_FLOAT_EQ(q.cornerY[0], y0);
    EXPECT_FLOAT_EQ(q.cornerX[1], x1);
    EXPECT_FLOAT_EQ(q.cornerY[1], y1);
    EXPECT_FLOAT_EQ(q.cornerX[2], x1);
    EXPECT_FLOAT_EQ(q.cornerY[2], s->y0 + 32);
    EXPECT_FLOAT_EQ(q.cornerX[3], x0);
    EXPECT_FLOAT_EQ(q.cornerY[3], s->y0 + 32);
    // The image is spread over 100 segments and then starts again. The right edge is f + 0.01
    // rather than the next segment's f, which would fall back to 0 at i = 99. Segment 0 runs from
    // u 0.25 to 0.255.
    const float f = float(i % 100) * 0.01f;
    EXPECT_NEAR(q.uLeft, 0.25f + 0.5f * f, 1e-5);
    EXPECT_NEAR(q.uRight, 0.25f + 0.5f * (f + 0.01f), 1e-5);
    EXPECT_GE(q.uLeft, 0.25f);
    EXPECT_LE(q.uRight, 0.75f + 1e-6f) << "never past its own image";
    EXPECT_FLOAT_EQ(q.vTop, 0.5f);
    EXPECT_FLOAT_EQ(q.vBottom, 1.0f);
    // Device y runs from 1 at the top of the 768-pixel view to -1 at its bottom.
    EXPECT_NEAR(q.devY[0], 1 - y0 * 2 / 768, 1e-5);
  }
}

}  // namespace
