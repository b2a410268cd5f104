// Sprites without a window: the quad's geometry, transparencies, the batch's draw calls, the
// capture list and the fade.
#include <cmath>

#include "common/idb_writer.h"
#include "engine/core/clock.h"
#include "engine/files/file.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "tests/common/test_support.h"

namespace {

// Checks sprite geometry, batching, capture, strips and fading through the fields and counters
// that drawing leaves behind. The fixture loads the same bytes into two databases and gives their
// textures different names, so changing from one to the other forces the batch to be drawn.
// putSprite gathers quads until the texture changes, a run is full or a flush comes;
// renderStats.drawCalls counts what was drawn and spriteBatchCount what still waits. The batch
// outlives a test, so the fixture flushes it before and after each one.
struct SpriteFixture : ::testing::Test {
  t_idb a = {}, b = {};
  void SetUp() override {
    setView(0, 0, 1024, 768);
    flushSprites(-1);
    t_idbSource src;
    src.addTexture(32, 32, 4, std::vector<uint8_t>(32 * 32 * 4, 255));
    src.addImage(0, 0, 0, 10, 10);
    // Twice as wide as high, so a quarter turn visibly changes the bounds in the rotation test.
    src.addImage(0, 0, 0, 20, 10);
    std::vector<uint8_t> bytes = writeIdbBytes(src, false);
    for (t_idb* db : {&a, &b}) {
      qv_file f;
      qv_bufferFile::openForRead(f, bytes.data(), int(bytes.size()));
      db->load(f, false, "sprites.idb", true);
      f.close();
    }
    // Without a window nothing is uploaded: give the two databases distinct texture names.
    a.textures.list[0].glName = 7;
    b.textures.list[0].glName = 8;
  }
  void TearDown() override {
    flushSprites(-1);
    // The names were made up and GL never created them, so they are cleared before the databases
    // are freed.
    a.textures.list[0].glName = b.textures.list[0].glName = 0;
    a.free(true);
    b.free(true);
  }
  t_sprite sprite(t_idb& db, int image) {
    t_sprite s;
    s.init();
    s.setImage(&db, image);
    return s;
  }
};

TEST_F(SpriteFixture, CentreAnchorsAndRotationPlaceTheCorners) {
  t_sprite s = sprite(a, 0);
  s.setAlign(2, 2);
  s.setPos(100, 50);
  s.updateVertices();
  // The image is 10 wide: 100 - 10 / 2 + 0.5 = 95.5, and the opposite corner lies 10 further on,
  // at 105.5.
  EXPECT_FLOAT_EQ(s.cornerX[0], 95.5f);
  EXPECT_FLOAT_EQ(s.cornerY[0], 45.5f);
  EXPECT_FLOAT_EQ(s.cornerX[2], 105.5f);

  t_sprite r = sprite(a, 1);
  r.setPos(0, 0);
  r.setAngle(90);
  r.updateVertices();
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  for (int i = 0; i < 4; i++) {
    minX = std::min(minX, r.cornerX[i]);
    maxX = std::max(maxX, r.cornerX[i]);
    minY = std::min(minY, r.cornerY[i]);
    maxY = std::max(maxY, r.cornerY[i]);
  }
  // Unturned, the quad spans 0 to 20 by 0 to 10 around its centre (10, 5). Turned by 90 degrees it
  // is 10 wide and 20 high around the same point: 5 to 15 by -5 to 15.
  EXPECT_NEAR(minX, 5, 1e-3);
  EXPECT_NEAR(maxX, 15, 1e-3);
  EXPECT_NEAR(minY, -5, 1e-3);
  EXPECT_NEAR(maxY, 15, 1e-3);
  // Device coordinates: the view's left edge is -1, its top +1.
  t_sprite d = sprite(a, 0);
  d.setPos(0, 0);
  d.updateVertices();
  EXPECT_FLOAT_EQ(d.devX[0], -1);
  EXPECT_FLOAT_EQ(d.devY[0], 1);
  // The view's 1024 pixels span 2 units, so 10 pixels are 20 / 1024.
  EXPECT_FLOAT_EQ(d.devX[1], -1 + 20.0f / 1024);
}

TEST_F(SpriteFixture, SnapAndFlipsAndAlpha) {
  t_sprite s = sprite(a, 0);
  s.setPixelSnap(1);
  s.setPos(10.7f, -3.6f);
  s.setFlipX(1);
  s.updateVertices();
  EXPECT_EQ(s.cornerX[0], 10);
  // Snapping cuts toward zero; rounding down would give -4.
  EXPECT_EQ(s.cornerY[0], -3);
  EXPECT_GT(s.uLeft, s.uRight);
  // The arguments are transparencies and opacity is one minus them. A corner given as -1 takes the
  // first corner's value, so corner 2 gets 0.5.
  s.setAlpha(0.5f, -1, -1, 1);
  EXPECT_FLOAT_EQ(s.opacity[0], 0.5f);
  EXPECT_FLOAT_EQ(s.opacity[2], 0.5f);
  EXPECT_FLOAT_EQ(s.opacity[3], 0);
  // Values are held between 0 and 1: -3 counts as 0 and gives opacity 1, 7 counts as 1 and gives
  // opacity 0.
  s.setAlpha(-3, 7);
  EXPECT_FLOAT_EQ(s.opacity[0], 1);
  EXPECT_FLOAT_EQ(s.opacity[1], 0);
}

TEST_F(SpriteFixture, SetImageOutOfRangeIsFatal) {
  t_sprite s;
  s.init();
  EXPECT_APP_ERROR(s.setImage(&a, 2), "image out of range in IDB");
  EXPECT_APP_ERROR(s.setImage(&a, -1), "image out of range in IDB");
}

TEST_F(SpriteFixture, BatchDrawsPerTextureAndInRunsOf256) {
  // The counter runs on across tests, so only differences are compared.
  int before = renderStats.drawCalls;
  t_sprite s = sprite(a, 0);
  for (int i = 0; i < 300; i++) putSprite(s);
  EXPECT_EQ(renderStats.drawCalls - before, 1);  // the first 256, when the 257th came
  EXPECT_EQ(spriteBatchCount(), 44);
  flushSprites(-2);
  EXPECT_EQ(renderStats.drawCalls - before, 2);

  before = renderStats.drawCalls;
  t_sprite t = sprite(b, 0);
  // The textures alternate, so each of the nine changes draws the quad before it; the tenth, from
  // b, stays pending.
  for (int i = 0; i < 10; i++) putSprite(i % 2 ? t : s);
  EXPECT_EQ(renderStats.drawCalls - before, 9);
  EXPECT_EQ(spriteBatchTexture(), 8);
  flushPendingSprites();

  // Invisible sprites add nothing; one corner barely visible is drawn.
  before = renderStats.drawCalls;
  s.setAlpha(1);
  putSprite(s);
  EXPECT_EQ(spriteBatchCount(), 0);
  s.setAlpha(1, 1, 0.99f, 1);
  putSprite(s);
  EXPECT_EQ(spriteBatchCount(), 1);
}

TEST_F(SpriteFixture, CaptureListTakesSpritesInsteadOfDrawingAndDropsPastItsCapacity) {
  static t_spriteCapture capture;
  // The list is static and keeps its count if the test runs again in the same process.
  capture.count = 0;
  spriteCaptureList = &capture;
  t_sprite s = sprite(a, 0);
  for (int i = 0; i < SPRITE_CAPTURE_MAX + 5; i++) {
    s.setPos(float(i), 0);
    putSprite(s);
  }
  spriteCaptureList = nullptr;
  EXPECT_EQ(capture.count, SPRITE_CAPTURE_MAX);
  EXPECT_EQ(spriteBatchCount(), 0);
  // The list holds copies with their corners worked out at the time of the put; moving s
  // afterwards does not change them.
  EXPECT_FLOAT_EQ(capture.sprites[3].cornerX[0], 3);
}

TEST_F(SpriteFixture, StripsNeedTwoTo255Segments) {
  t_sprite s = sprite(a, 1);
  s.setPos(100, 100);
  t_sprite out[4];
  for (int n : {1, 256}) {
    drawSpriteStrip(s, 0, 90, n, nullptr);
    EXPECT_EQ(spriteBatchCount(), 0) << n;
  }
  // With an output array the pieces are stored there and not batched, as the count of 4 at the end
  // shows. The array must have room for every segment.
  drawSpriteStrip(s, 0, 0, 4, out);
  // Unbent, the strip's pieces stack up the quad from its bottom edge.
  s.updateVertices();
  EXPECT_NEAR(out[0].devY[3], s.devY[3], 1e-5);
  EXPECT_NEAR(out[3].devY[0], s.devY[0], 1e-5);
  EXPECT_NEAR(out[1].devX[0], s.devX[0], 1e-5);
  drawSpriteStrip(s, 0, 40, 4, nullptr);
  EXPECT_EQ(spriteBatchCount(), 4);
}

TEST(Fade, MovesTowardItsTargetAtItsSpeedAndDrawsOnlyWhenNotClear) {
  setView(0, 0, 1024, 768);
  flushSprites(-1);
  t_fade f;
  f.init();
  // The step is set by hand: each draw moves the fade by 0.2, so four draws give 0.8 and the fifth
  // reaches 1.
  engineClock.dt = 0.05f;
  f.draw(0, 0, 0, 0);
  EXPECT_EQ(spriteBatchCount(), 0);
  f.toOpaque();
  for (int i = 0; i < 4; i++) f.draw(0, 0, 0, 0);
  EXPECT_NEAR(f.value, 0.8f, 1e-5);
  f.draw(0, 0, 0, 0);
  EXPECT_TRUE(f.isOpaque());
  f.draw(0, 0, 0, 0);
  EXPECT_TRUE(f.isOpaque());  // never past the target
  EXPECT_EQ(spriteBatchCount(), 6);  // every draw after the first put the overlay
  f.setSpeed(0);
  // A speed of 0 is raised to 0.1, since a fade that never moved would never reach its target.
  EXPECT_FLOAT_EQ(f.speed, 0.1f);
  flushSprites(-1);
}

}  // namespace
