// What a person sees, under Xvfb: a tinted, scaled, rotated texture and generated text read back
// from the frame, and databases opened by another thread while the main loop uploads them.
#include <GL/gl.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "common/idb_writer.h"
#include "engine/core/alloc.h"
#include "engine/core/threads.h"
#include "engine/platform/window.h"
#include "engine/render/font.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "tests/common/test_support.h"
#include "tests/common/test_window.h"

namespace {

// Draws into a small real window and compares pixels read back from the frame with colours worked
// out by hand. The fixture opens the window for each test; a test then writes its databases to a
// temporary directory, opens them, draws, and flushes the sprite batch before it reads a pixel. In
// the deferred test a second thread opens databases while the main thread does the GL work by
// calling uploadPendingIdb and freePendingIdb. The final test needs no window and checks only that
// a GL call from another thread is refused.
constexpr int W = 256, H = 192;

// Without a display the skip in SetUp keeps the test body from running, but TearDown is still
// called, so closeTestFrame also runs when no window was opened.
struct WindowFixture : ::testing::Test {
  void SetUp() override {
    if (!openTestWindow(W, H)) GTEST_SKIP() << "needs a display";
  }
  void TearDown() override { closeTestFrame(); }
  static uint32_t pixel(int x, int y) { return testPixel(x, y); }
};

TEST_F(WindowFixture, TintedScaledRotatedTextureReadsBack) {
  TempWorkDir dir;
  // 2 x 2: white, red / green, blue.
  t_idbSource src;
  src.addTexture(2, 2, 4, {255, 255, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255});
  src.addImage(0, 0, 0, 2, 2);
  ASSERT_TRUE(writeIdbFile("quad.idb", src, false));
  t_idb idb = {};
  ASSERT_EQ(idb.open("quad.idb", false, false), 1);
  ASSERT_NE(idb.textures.list[0].glName, 0u);
  EXPECT_EQ(idb.textures.list[0].data, nullptr);  // released after upload
  t_sprite s;
  s.init();
  s.setImage(&idb, 0);
  // Turns off smoothing before the draw, so each enlarged texel is a flat 40 x 40 cell and its
  // middle has the pure colour.
  idb.textures.list[0].linear = 0;
  s.setScale(40);  // 80 x 80
  s.setAlign(2, 2);
  s.setPos(128, 96);
  s.setAngle(90);
  // The tint multiplies each channel: 255 becomes 128 and 0 stays 0, so white reads back as
  // 0x808080 and red as 0x800000.
  s.setColor(0x808080);
  putSprite(s);
  flushSprites(-1);
  // Turned a quarter to the left: the top-left white cell is now at the bottom left.
  auto near = [](uint32_t got, uint32_t want) {
    // Compares red, green and blue one by one and allows a difference of 6 in each, because
    // tinting and the frame's own precision round the values.
    for (int sh : {16, 8, 0})
      if (std::abs(int((got >> sh) & 255) - int((want >> sh) & 255)) > 6) return false;
    return true;
  };
  // The square is centred on (128, 96) and its cells are 40 wide, so the cell middles lie 20 away
  // from the centre: x at 108 and 148, y at 76 and 116.
  EXPECT_TRUE(near(pixel(108, 116), 0x808080)) << std::hex << pixel(108, 116);
  EXPECT_TRUE(near(pixel(108, 76), 0x800000)) << std::hex << pixel(108, 76);
  EXPECT_TRUE(near(pixel(148, 116), 0x008000)) << std::hex << pixel(148, 116);
  EXPECT_TRUE(near(pixel(148, 76), 0x000080)) << std::hex << pixel(148, 76);
  EXPECT_EQ(pixel(20, 20), 0u);
  idb.free(true);
}

TEST_F(WindowFixture, TextShowsInkWhereTheGlyphsAre) {
  TempWorkDir dir;
  // Glyphs 8 x 8: space empty, every other a filled block.
  t_idbSource src;
  // All zero, alpha included, so the left half, which the space uses, stays fully transparent.
  std::vector<uint8_t> px(16 * 8 * 4, 0);
  for (int y = 0; y < 8; y++)
    for (int x = 8; x < 16; x++)
      for (int c = 0; c < 4; c++) px[size_t((y * 16 + x) * 4 + c)] = 255;
  src.addTexture(16, 8, 4, px);
  src.addImage(0, 0, 0, 8, 8);
  // One image per character from 33 to 126, following image 0 for the space, so a character's
  // image is its code minus 32: A, code 65, is image 33.
  for (int c = 33; c < 127; c++) src.addImage(0, 8, 0, 16, 8);
  ASSERT_TRUE(writeIdbFile("font.idb", src, false));
  t_font font = {};
  ASSERT_EQ(font.init("font.idb"), 1);
  font.setScale(2, 2);
  font.setColor(0xFFFF00);
  font.drawText(u"A B", 10, 10);
  flushSprites(-1);
  // At scale 2 a glyph is 16 wide: A covers x from 10 to 26, the space 26 to 42 and B 42 to 58.
  // The samples are the middles, and 70 lies past the text.
  EXPECT_EQ(pixel(18, 18), 0xFFFF00u);   // A
  EXPECT_EQ(pixel(34, 18), 0u);          // space
  EXPECT_EQ(pixel(50, 18), 0xFFFF00u);   // B
  EXPECT_EQ(pixel(70, 18), 0u);
  font.release();
}

// The pointers refer to the test's own variables, which must therefore outlive the thread's work.
struct t_loaderJob {
  t_idb* dbs;
  int count;
  std::atomic<int>* done;
};

// Runs on the loader thread. The parameter is the thread's own block, not the test's local job, so
// it is freed here; the finished flag is set only after the last open has returned.
void loadDatabases(void* param) {
  auto* job = static_cast<t_loaderJob*>(param);
  for (int i = 0; i < job->count; i++) {
    char name[32];
    std::snprintf(name, sizeof name, "deferred%d.idb", i);
    job->dbs[i].open(name, false, false);
  }
  job->done->store(1, std::memory_order_release);
  pfree2(param, 0);
}

TEST_F(WindowFixture, LoadingThreadOpensWhileTheMainLoopUploads) {
  TempWorkDir dir;
  for (int i = 0; i < 5; i++) {
    t_idbSource src;
    src.addTexture(4, 4, 4, std::vector<uint8_t>(64, uint8_t(i * 40)));
    src.addImage(0, 0, 0, 4, 4);
    ASSERT_TRUE(writeIdbFile("deferred" + std::to_string(i) + ".idb", src, true));
  }
  t_idb dbs[5] = {};
  std::atomic<int> done{0};
  // The upload counter runs on, so the test compares it with its value at the start.
  int uploadsBefore = renderStats.textureUploads;
  idbDeferredMode.store(1, std::memory_order_release);
  t_loaderJob job{dbs, 5, &done};
  ASSERT_EQ(qv_threads::createThread(loadDatabases, &job, sizeof job), 1);
  // The main loop: every GL call runs here; checkGlThread would stop a call from the loader.
  for (int spins = 0; spins < 2000 && !(done.load(std::memory_order_acquire) && renderStats.textureUploads - uploadsBefore == 5); spins++) {
    // The loop ends when the loader is done and all five uploads are counted. Otherwise it stops
    // after 2000 turns of 2 ms, so a stuck loader makes the checks fail instead of hanging the
    // test.
    uploadPendingIdb();
    freePendingIdb();
    qv_threads::sleep(2);
  }
  uploadPendingIdb();
  EXPECT_EQ(renderStats.textureUploads - uploadsBefore, 5);
  for (auto& db : dbs) EXPECT_NE(db.textures.list[0].glName, 0u);
  int deletesBefore = renderStats.textureDeletes;
  for (auto& db : dbs) {
    db.free(true);
    // Deferred mode is still on, so free only hands the texture over; the GL delete happens in
    // this call.
    freePendingIdb();
  }
  idbDeferredMode.store(0, std::memory_order_release);
  EXPECT_EQ(renderStats.textureDeletes - deletesBefore, 5);
  EXPECT_EQ(openIdbCount(), 0);
}

TEST_F(WindowFixture, ChainedDatabaseUploadsWithItsPartnerAndGoesWithIt) {
  TempWorkDir dir;
  // Writes a database with one 4 x 4 texture and the given number of images, all of the given
  // width. The later calls use both to make partners that do not match.
  auto write = [](const char* name, int images, int width) {
    t_idbSource src;
    src.addTexture(4, 4, 4, std::vector<uint8_t>(64, 200));
    for (int i = 0; i < images; i++) src.addImage(0, 0, 0, width, 4);
    ASSERT_TRUE(writeIdbFile(name, src, false));
  };
  write("base.idb", 2, 4);
  write("light.idb", 2, 4);
  write("fewer.idb", 1, 4);
  write("shifted.idb", 2, 2);
  // Opened without GL, so the pixels wait for the chain's upload.
  enableGlRendering(false);
  t_idb base = {}, light = {}, fewer = {}, shifted = {};
  ASSERT_EQ(base.open("base.idb", false, false), 1);
  ASSERT_EQ(light.open("light.idb", false, false), 1);
  ASSERT_EQ(fewer.open("fewer.idb", false, false), 1);
  ASSERT_EQ(shifted.open("shifted.idb", false, false), 1);
  enableGlRendering(true);
  // One partner has too few images, the other has the right number but rectangles 2 wide instead
  // of 4. Both are refused, and base can still be uploaded afterwards with a partner that fits.
  for (t_idb* partner : {&fewer, &shifted}) {
    base.extra = partner;
    EXPECT_APP_ERROR(base.uploadTextures(false), "texture extra missmatch");
  }
  base.extra = &light;
  base.uploadTextures(false);
  ASSERT_NE(base.textures.list[0].glName, 0u);
  ASSERT_NE(light.textures.list[0].glName, 0u);
  // The base texture also keeps its partner's GL name, so both can be reached from the one
  // texture.
  EXPECT_EQ(base.textures.list[0].glExtraName, light.textures.list[0].glName);
  EXPECT_EQ(light.textures.list[0].data, nullptr);
  int opened = openIdbCount(), deletes = renderStats.textureDeletes;
  // Freeing base frees the chained light as well, hence two fewer open databases and two texture
  // deletes; light must not be freed again.
  base.free(true);
  EXPECT_EQ(openIdbCount(), opened - 2);
  EXPECT_EQ(renderStats.textureDeletes - deletes, 2);
  EXPECT_EQ(getIdbName(&light), nullptr);
  // These two were only linked for a moment and no longer belong to base's chain, so they need
  // their own release.
  fewer.free(true);
  shifted.free(true);
}

// Lines come before any sprite in a process of their own (each test runs alone): their colours
// must not depend on sprite set-up having run.
TEST_F(WindowFixture, LineDrawnBeforeAnySpriteHasItsColour) {
  // y = 50.5 is the middle of pixel row 50, so the line falls squarely on the row that is read.
  drawLine(nullptr, 10, 50.5f, 200, 50.5f, 0xFFFFFF, 0x00FF00, 0, 0);
  flushSprites(-1);
  // Read one pixel in from the end, where the blend from white to green has only just begun; the
  // tolerance of 40 leaves room for that.
  EXPECT_TRUE(colorNear(pixel(11, 50), 0xFFFFFF, 40)) << std::hex << pixel(11, 50);
  EXPECT_TRUE(colorNear(pixel(199, 50), 0x00FF00, 40)) << std::hex << pixel(199, 50);
  EXPECT_EQ(pixel(100, 80), 0u);
}

TEST(GlThread, GlCallOffTheMainThreadIsFatal) {
  enableGlRendering(true);
  std::string text;
  std::thread other([&] {
    // The error is caught inside the thread, since an exception that leaves a thread's function
    // ends the process.
    try {
      checkGlThread();
    } catch (const AppErrorException& e) {
      text = e.what();
    }
  });
  // The text may be read only after the join, which makes the other thread's write visible here.
  other.join();
  enableGlRendering(false);
  EXPECT_EQ(text, "GL call outside the main thread");
}

}  // namespace
