// The shared maths, conversions, viewport mapping, marker-point guard and breadcrumbs.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/log.h"
#include "engine/files/file.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "game/session/loop/game.h"
#include "game/rules/base/game_utils.h"
#include "game/view/base/view_utils.h"
#include "game/session/shell/app_state.h"
#include "game/session/loop/startup.h"
#include "tests/common/test_support.h"

// Checks the shared helpers against values worked out by hand, with the weight on limits: crossed
// bounds, zero lengths, positions off the board and indexes outside a list. The helpers are called
// directly, but several also read globals such as gameDt, fitViewport and debugMode. Tests that
// set these put a value back at the end, because later tests in the same program see them too. The
// breadcrumb test works on a real file in a temporary folder.
TEST(GameMaths, DistancesLimitsAndColours) {
  EXPECT_FLOAT_EQ(pointDistance(0, 0, 3, 4), 5);
  EXPECT_FLOAT_EQ(pointDistanceAlt(1, 1, -2, -3), 5);
  EXPECT_FLOAT_EQ(squaredDistance2d(1, 1, -2, -3), 25);
  EXPECT_EQ(limitInt(-5, 0, 10), 0);
  EXPECT_EQ(limitInt(15, 0, 10), 10);
  EXPECT_EQ(limitInt(5, 10, 0), 10);  // min wins when the bounds are crossed
  EXPECT_FLOAT_EQ(clampFloat(2.5f, 0, 1), 1);
  EXPECT_FLOAT_EQ(clampFloat(-1, 0, 1), 0);
  // Each channel saturates by itself with no carry into the next: 80+90 and FF+01 both stop at FF,
  // and 10+20 gives 30.
  EXPECT_EQ(addColorsSaturated(0x80FF10, 0x900120), 0xFFFF30u);
  float a = 1, b = 2;
  swapFloats(&a, &b);
  EXPECT_EQ(a, 2);
  int32_t i = 1, j = 2;
  swapInts(&i, &j);
  EXPECT_EQ(i, 2);
}

TEST(GameMaths, OverlapAnglesAndNormalising) {
  // Touching at a single point, here (10, 10), counts as overlap. The next case gives its ends in
  // reverse order and misses by half a unit.
  EXPECT_EQ(segmentsOverlap(0, 0, 10, 10, 10, 10, 20, 20), 1);
  EXPECT_EQ(segmentsOverlap(10, 10, 0, 0, 20, 20, 10.5f, 10.5f), 0);
  EXPECT_EQ(segmentsOverlap(0, 0, 10, 10, 5, 20, 6, 11), 0);
  EXPECT_EQ(segmentsOverlap(0, 10, 10, 0, 5, -5, 6, 5), 1);
  // A vector with a tiny x is treated as exactly vertical; the true angle here would be about
  // 0.017 radians more.
  EXPECT_FLOAT_EQ(angleOfVector(0.05f, -3), 3 * GAME_PI / 2);
  EXPECT_FLOAT_EQ(angleOfVector(-0.1f, 2), GAME_PI / 2);
  EXPECT_FLOAT_EQ(angleOfVector(-1, 0), GAME_PI);
  EXPECT_FLOAT_EQ(angleOfVector(1, 1), GAME_PI / 4);
  // Both parts are divided by the larger magnitude, 4, so the signs survive: -4 and 2 become -1
  // and 0.5.
  float x = -4, y = 2;
  EXPECT_EQ(normalizeByLargest(&x, &y), 1);
  EXPECT_FLOAT_EQ(x, -1);
  EXPECT_FLOAT_EQ(y, 0.5f);
  x = y = 0;
  EXPECT_EQ(normalizeByLargest(&x, &y), 0);
}

TEST(GameMaths, ApproachRandomAndPingPongNeverDivideByZero) {
  gameDt = 0.02f;
  // The target comes first and the current value second. A gap of 0.5 snaps to the target; from 0
  // the step is 10 * 5 * 0.02 = 1; at speed 1000 it would be 200, so it stops at 10.
  EXPECT_FLOAT_EQ(approachValue(10, 10.5f, 5), 10);
  EXPECT_FLOAT_EQ(approachValue(10, 0, 5), 1);
  EXPECT_FLOAT_EQ(approachValue(10, 0, 1000), 10);  // the step never overshoots
  gameDt = 0;

  // Results are whole hundredths, and a limit below 0.01 leaves no step to choose from, so the
  // answer is 0.
  EXPECT_EQ(randomUpTo(0.009f), 0);
  std::srand(7);
  for (int n = 0; n < 200; n++) {
    float r = randomUpTo(0.5f);
    EXPECT_GE(r, 0);
    EXPECT_LT(r, 0.5f);
    EXPECT_FLOAT_EQ(r * 100, std::round(r * 100));
  }

  int flag = 7;
  EXPECT_EQ(pingPong(1, 1, 0, &flag), 0);
  EXPECT_EQ(pingPong(1, 0.0001f, 1, nullptr), 0);
  // P = 1: rising from -1 to 1 over a second, then falling.
  EXPECT_FLOAT_EQ(pingPong(0.25f, 1, 1, &flag), -0.5f);
  EXPECT_EQ(flag, 0);
  EXPECT_FLOAT_EQ(pingPong(1.25f, 1, 1, &flag), 0.5f);
  EXPECT_EQ(flag, 1);
  // A full cycle lasts two seconds, so 2.5 falls at 0.5 on the rising half: -1 + 2 * 0.5 = 0.
  EXPECT_FLOAT_EQ(pingPong(2.5f, 1, 1, &flag), 0);
}

TEST(GameMaths, PiezaAndPixelConversions) {
  // Columns are 48 pixels wide, so x 47 is still column 0 and 48 starts column 1. Row 1 starts at
  // y 96. Positions off the board are held to columns 0..20 and rows 0..5.
  struct Case {
    int32_t x, y, column, row;
  } toPieza[] = {{2000, 10, 20, 0}, {-30, 600, 0, 5}, {47, 95, 0, 0}, {48, 96, 1, 1}, {1007, 495, 20, 5}};
  for (const Case& c : toPieza) {
    int32_t col = -1, row = -1;
    pixelToPieza(c.x, c.y, &col, &row);
    EXPECT_EQ(col, c.column) << c.x << "," << c.y;
    EXPECT_EQ(row, c.row) << c.x << "," << c.y;
  }
  int32_t x, y;
  piezaToPixel(0, 0, &x, &y);
  EXPECT_EQ(x, 24);
  EXPECT_EQ(y, 80);
  piezaToPixel(20, 5, &x, &y);
  EXPECT_EQ(x, 984);
  EXPECT_EQ(y, 480);
  EXPECT_EQ(logicalScreenHeight(), 768);
}

TEST(ScaledViewport, MapsLogicalRectanglesThroughTheFittedOne) {
  t_fitViewport saved = fitViewport;
  fitViewport = {240, 0, 1440, 1080};
  // The scale is 1440 / 1024 = 1.40625 on both axes and fractions are cut off. In the last case x
  // is 240 + 140.625, giving 380, and the width 421.875 becomes 421.
  struct Case {
    float x, y, w, h;
    t_viewportRect expect;
  } cases[] = {
      {0, 0, 1024, 768, {240, 0, 1440, 1080}},
      {512, 0, 512, 768, {960, 0, 720, 1080}},
      {0, 384, 1024, 384, {240, 540, 1440, 540}},
      {100, 100, 300, 200, {380, 140, 421, 281}},
  };
  for (const Case& c : cases) {
    t_viewportRect r = scaledViewportRect(c.x, c.y, c.w, c.h);
    EXPECT_EQ(r.x, c.expect.x);
    EXPECT_EQ(r.y, c.expect.y);
    EXPECT_EQ(r.width, c.expect.width);
    EXPECT_EQ(r.height, c.expect.height);
  }
  fitViewport = saved;
}

TEST(MarkerPoints, NOutsideTheListGivesNothing) {
  // Entries hold points everywhere, so a read past the 32 entries cannot look empty.
  t_colorList list;
  std::memset(&list, 0, sizeof list);
  list.count = TEXTURE_COLOR_SLOTS;
  for (int i = 0; i < TEXTURE_COLOR_SLOTS; i++) {
    list.x[i] = 100 + i;
    list.y[i] = 200 + i;
  }
  t_img img;
  std::memset(&img, 0, sizeof img);
  img.colors[1] = &list;
  t_sprite sprite;
  std::memset(&sprite, 0, sizeof sprite);
  sprite.image = sprite.curImage = &img;
  for (int n : {0, -1, 33, 1000}) {
    // Starting from 5 shows that a refused call sets both outputs to 0 instead of leaving them
    // alone.
    float x = 5, y = 5;
    EXPECT_EQ(spriteHotSpot(sprite, n, &x, &y), 0) << n;
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(spriteHotSpotPixel(sprite, n, &x, &y), 0) << n;
  }
  float x = 0, y = 0;
  // Points are numbered from the end of the list, at index 32 - n: n = 1 reads entry 31 (131, 231)
  // and n = 32 reads entry 0.
  EXPECT_EQ(spriteHotSpotPixel(sprite, 1, &x, &y), 1);
  EXPECT_EQ(x, 131);
  EXPECT_EQ(y, 231);
  EXPECT_EQ(spriteHotSpotPixel(sprite, 32, &x, &y), 1);
  EXPECT_EQ(x, 100);
  // An entry at (0, 0) means no point, so the call reports 0 even though n is in range.
  list.x[0] = list.y[0] = 0;
  EXPECT_EQ(spriteHotSpotPixel(sprite, 32, &x, &y), 0);
  img.colors[1] = nullptr;
  EXPECT_EQ(spriteHotSpotPixel(sprite, 1, &x, &y), 0);
}

TEST(Breadcrumbs, LastStepOnlyInDebugAndCut) {
  TempWorkDir dir;
  char path[FILE_NAME_MAX];
  qv_fileHard::getAppDataFilename("debug_lastStep.txt", USER_FOLDER, path, sizeof path);
  debugMode = 0;
  debugLastStep("loading map");
  EXPECT_FALSE(fileExists(path));
  debugMode = 1;
  debugLastStep("loading map");
  EXPECT_EQ(readFileBytes(path), "last step:loading map");
  debugLastStep(std::string(300, 'z').c_str());
  // The ten-character prefix plus 117 letters makes 127 characters, and each call replaces the
  // previous text.
  EXPECT_EQ(readFileBytes(path), "last step:" + std::string(117, 'z'));
  debugMode = 0;
}

TEST(Dubbings, TakeFreeSlotMarksTheFirstUnknown) {
  t_dubbingList list;
  std::memset(&list, 0, sizeof list);
  list.count = 3;
  std::strcpy(list.names[0], "english");
  std::strcpy(list.names[1], "spanish");
  std::strcpy(list.names[2], "french");
  // The first name is already known, so the search starts giving names at "spanish". Each call
  // marks what it returns, which is why repeating it moves on and finally yields null.
  list.known[0] = 1;
  EXPECT_STREQ(takeFreeSlot(&list), "spanish");
  EXPECT_STREQ(takeFreeSlot(&list), "french");
  EXPECT_EQ(takeFreeSlot(&list), nullptr);
  EXPECT_EQ(list.known[1] + list.known[2], 2);
}
