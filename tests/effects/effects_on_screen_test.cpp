// Effects as a person sees them (real GL on an X server of its own): a frame of effect events
// replayed into the pool and drawn by layer, with the sample content's images and number font.
#include <cstring>
#include <memory>

#include "engine/render/font.h"
#include "engine/render/idb.h"
#include "game/creatures/bicho_types.h"
#include "game/effects/effect_events.h"
#include "game/effects/effect_manager.h"
#include "game/effects/fx_records.h"
#include "game/shell/game.h"
#include "game/shell/resources.h"
#include "game/shell/sync_buffer.h"
#include "game/world/lighting.h"
#include "game/world/room_display.h"
#include "tests/common/sample_content.h"
#include "tests/common/test_support.h"
#include "tests/common/test_window.h"

namespace {

constexpr int W = 256, H = 160;
// The two spots are 116 pixels apart on one row, so the box searched for the number (x 44 to 83)
// and the one for the burst (x 174 to 185) can't pick up each other's pixels.
constexpr float NUMBER_X = 64, NUMBER_Y = 80, HIT_X = 180, HIT_Y = 80;
// Red is the top byte, so this colour has none and can't be counted as part of the red number.
constexpr uint32_t BURST = 0x00C0FF;
constexpr int T_BURST = 5;

struct EffectsOnScreen : ::testing::Test {
  TempWorkDir dir;
  t_idb fx{};
  t_idb* savedFx = fxImages;
  t_font savedNumbers = numberFont;
  bichoType savedType{};
  std::unique_ptr<syncBuffer> stream = std::make_unique<syncBuffer>();

  void SetUp() override {
    if (!openTestWindow(W, H)) GTEST_SKIP() << "needs a display";
    copySampleContent();
    ASSERT_EQ(fx.open("image/fx.idb", false, false), 1);
    fxImages = &fx;
    std::memset(&numberFont, 0, sizeof numberFont);
    ASSERT_EQ(numberFont.init("image/font_maiandra_num_stroke.idb"), 1);
    // The type table is global, so the whole record is kept before two of its fields are changed,
    // and TearDown writes it back.
    savedType = bichoTypes.records[T_BURST];
    bichoTypes.records[T_BURST].intParam632 = 38;  // a small blob
    bichoTypes.records[T_BURST].intParam636 = int32_t(BURST);
    clearEffectManager(&theRoomDisplay.effects);
    roomLight = nullptr;
    theWorldMap.worldLoading = 0;
    gameDt = 0.02f;
    inWorldPass = 0;
  }
  void TearDown() override {
    if (HasFatalFailure() || IsSkipped()) return;
    closeTestFrame();
    clearEffectManager(&theRoomDisplay.effects);
    bichoTypes.records[T_BURST] = savedType;
    numberFont.release();
    numberFont = savedNumbers;
    // The global pointer leaves this fixture's image set before the set is freed.
    fxImages = savedFx;
    fx.free(true);
  }
  // Counts the pixels close to a colour in a box around a point. The box includes its left and top
  // edges but not its right and bottom ones: 12 by 12 around (180, 80) covers x 174 to 185 and y
  // 74 to 85, 144 pixels in all.
  static int pixelsNear(float cx, float cy, int w, int h, uint32_t colour, int tolerance) {
    int n = 0;
    for (int y = int(cy) - h / 2; y < int(cy) + h / 2; y++)
      for (int x = int(cx) - w / 2; x < int(cx) + w / 2; x++)
        if (colorNear(testPixel(x, y), colour, tolerance)) n++;
    return n;
  }
};

TEST_F(EffectsOnScreen, ANumberABurstAndARingShowWhereTheyHappen) {
  Registro reg{};
  recordFxFloatingNumber(&reg, NUMBER_X, NUMBER_Y, 7, 7, 1, 0);
  recordFxBichoTypeBurst(&reg, int32_t(HIT_X), int32_t(HIT_Y), 0, T_BURST, 1);
  recordFxRing(&reg, HIT_X, HIT_Y, 0, 0xFFFFFF, 1);
  resetSyncBuffer(stream.get());
  ASSERT_EQ(writeRegistro(&reg), 1);
  // The second reset takes the buffer back to its start, so what was just written is now read.
  resetSyncBuffer(stream.get());
  // This leading byte has to be taken off the buffer before the effects are played from it.
  ASSERT_EQ(syncGetByte(stream.get()), 4);
  ASSERT_TRUE(playRegistroEffects(&theRoomDisplay.effects));
  // Three recorded events give four pool entries, as one of them becomes two.
  ASSERT_EQ(theRoomDisplay.effects.count, 1 + 2 + 1);
  updateEffects(&theRoomDisplay.effects);
  for (int layer : {2, 0, -1}) drawEffects(&theRoomDisplay.effects, layer);
  // The frame is closed before any pixel is read back.
  closeTestFrame();
  int red = 0;
  for (int y = int(NUMBER_Y) - 12; y < int(NUMBER_Y) + 12; y++)
    for (int x = int(NUMBER_X) - 20; x < int(NUMBER_X) + 20; x++) {
      uint32_t p = testPixel(x, y);
      // Strong red with little green and blue. The limits let in the softened edges of the digit
      // but keep out white, whose green and blue are as high as its red.
      if ((p >> 16 & 0xFF) > 150 && (p >> 8 & 0xFF) < 80 && (p & 0xFF) < 80) red++;
    }
  EXPECT_GE(red, 8) << "the red 7 over its point";
  EXPECT_GE(pixelsNear(HIT_X, HIT_Y, 12, 12, BURST, 40), 3) << "the burst in its type's colour at the hit";
  // The control box is centred on x 240 and ends at 245, still inside the 256 pixel window, so a
  // zero here is a real reading.
  EXPECT_EQ(pixelsNear(HIT_X + 60, HIT_Y, 12, 12, BURST, 40), 0) << "and nowhere else";
}

}  // namespace
