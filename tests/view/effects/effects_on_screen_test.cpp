// Effects as a person sees them (real GL on an X server of its own): a frame of effect events
// replayed into the pool and drawn by layer, with the sample content's images and number font.
#include <cstring>
#include <memory>
#include <vector>

#include "engine/render/font.h"
#include "engine/render/idb.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/view/effects/effect_events.h"
#include "game/view/presentation/bicho_client.h"
#include "game/view/effects/effect_manager.h"
#include "game/rules/creatures/fx_records.h"
#include "game/session/loop/game.h"
#include "game/session/shell/resources.h"
#include "game/rules/stream/sync_buffer.h"
#include "game/view/room/lighting.h"
#include "game/view/room/room_display.h"
#include "tests/common/sample_content.h"
#include "tests/common/test_support.h"
#include "tests/common/test_window.h"

namespace {

constexpr int W = 256, H = 160;
// The points lie far apart in the 256 x 160 frame, so the pixel box of one effect does not take in
// another's.
constexpr float NUMBER_X = 64, NUMBER_Y = 80, HIT_X = 180, HIT_Y = 80;
constexpr uint32_t BURST = 0x00C0FF;
constexpr int T_BURST = 5;

// A test records effects in a Registro, writes it to the stream, reads it back into the room
// display's pool, updates and draws the pool, then judges the pixels of the closed frame. The
// global images, number font and creature type are replaced for the test.
struct EffectsOnScreen : ::testing::Test {
  TempWorkDir dir;
  t_idb fx{};
  // The member initialisers run before SetUp, so these copies hold the globals as they were before
  // the test's own images and font go in.
  t_idb* savedFx = fxImages;
  t_font savedNumbers = numberFont;
  bichoType savedType{};
  std::unique_ptr<syncBuffer> stream = std::make_unique<syncBuffer>();

  void SetUp() override {
    if (!openTestWindow(W, H)) GTEST_SKIP() << "needs a display";
    copySampleContent();
    ASSERT_EQ(fx.open("image/fx.idb", false, false), 1);
    fxImages = &fx;
    // The old font's contents live on in savedNumbers. Clearing the global first keeps init from
    // starting on top of them.
    std::memset(&numberFont, 0, sizeof numberFont);
    ASSERT_EQ(numberFont.init("image/font_maiandra_num_stroke.idb"), 1);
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
    // A skipped SetUp stopped before it replaced anything, so there is nothing to put back.
    if (HasFatalFailure() || IsSkipped()) return;
    closeTestFrame();
    clearEffectManager(&theRoomDisplay.effects);
    bichoTypes.records[T_BURST] = savedType;
    // The test's own font is released before the saved one is copied over it; the other order
    // would release the saved font.
    numberFont.release();
    numberFont = savedNumbers;
    fxImages = savedFx;
    fx.free(true);
  }
  // Counts matching pixels in a w x h box around the point, with the right and bottom edges left
  // out. A 12 x 12 box at (180, 80) covers x 174 to 185 and y 74 to 85, which is 144 pixels.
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
  // The second reset goes back to the start, so that the next read returns the first byte
  // writeRegistro put there.
  resetSyncBuffer(stream.get());
  ASSERT_EQ(syncGetByte(stream.get()), 4);
  ASSERT_TRUE(playRegistroEffects(&theRoomDisplay.effects));
  // One glyph for the number 7, two records for the burst and one for the ring.
  ASSERT_EQ(theRoomDisplay.effects.count, 1 + 2 + 1);
  updateEffects(&theRoomDisplay.effects);
  // Number glyphs lie on layer -1 and the ring on layer 0; a record on a layer missing from this
  // list would not show.
  for (int layer : {2, 0, -1}) drawEffects(&theRoomDisplay.effects, layer);
  closeTestFrame();
  int red = 0;
  for (int y = int(NUMBER_Y) - 12; y < int(NUMBER_Y) + 12; y++)
    for (int x = int(NUMBER_X) - 20; x < int(NUMBER_X) + 20; x++) {
      uint32_t p = testPixel(x, y);
      if ((p >> 16 & 0xFF) > 150 && (p >> 8 & 0xFF) < 80 && (p & 0xFF) < 80) red++;
    }
  EXPECT_GE(red, 8) << "the red 7 over its point";
  EXPECT_GE(pixelsNear(HIT_X, HIT_Y, 12, 12, BURST, 40), 3) << "the burst in its type's colour at the hit";
  // The control box is centred at x = 240 and ends at 245, still inside the 256 px frame.
  EXPECT_EQ(pixelsNear(HIT_X + 60, HIT_Y, 12, 12, BURST, 40), 0) << "and nowhere else";
}

// A crafted aura (code 64) and a crafted level-up (code 29) on replicas of the room display.
TEST_F(EffectsOnScreen, AnAuraRingsItsCreatureAndALevelUpRisesAboveIt) {
  constexpr uint32_t AURA = 0x40D040, AURA_ID = 21, RISE_ID = 22;
  constexpr float AX = 64, AY = 90, LX = 180, LY = 110;
  std::vector<bichoClient> replicas(2);
  std::memset(static_cast<void*>(replicas.data()), 0, sizeof(bichoClient) * replicas.size());
  replicas[0].id = AURA_ID, replicas[0].x = AX, replicas[0].y = AY;
  replicas[1].id = RISE_ID, replicas[1].x = LX, replicas[1].y = LY;
  // The room display borrows this local vector, so the pointer is taken back before the test
  // returns.
  theRoomDisplay.bichos.records = replicas.data();
  theRoomDisplay.bichos.count = 2;
  Registro reg{};
  recordFxBichoAura(&reg, AURA_ID, nullptr, AURA);
  recordFxLevelUp(&reg, RISE_ID);
  resetSyncBuffer(stream.get());
  ASSERT_EQ(writeRegistro(&reg), 1);
  resetSyncBuffer(stream.get());
  ASSERT_EQ(syncGetByte(stream.get()), 4);
  ASSERT_TRUE(playRegistroEffects(&theRoomDisplay.effects));
  // One record for the aura and 360 for the level-up.
  ASSERT_EQ(theRoomDisplay.effects.count, 1 + 360);
  // Eight steps make 0.16 s. The level-up's records start after staggered delays, so some need
  // this time before they show.
  for (int f = 0; f < 8; f++) updateEffects(&theRoomDisplay.effects);
  drawEffects(&theRoomDisplay.effects, 0);
  closeTestFrame();
  theRoomDisplay.bichos.records = nullptr;
  theRoomDisplay.bichos.count = 0;
  // Looser than pixelsNear: it accepts a strong green with weak red and blue, so blended shades of
  // the ring count as well.
  auto green = [](float cx, float cy, int w, int h) {
    int n = 0;
    for (int y = int(cy) - h / 2; y < int(cy) + h / 2; y++)
      for (int x = int(cx) - w / 2; x < int(cx) + w / 2; x++) {
        uint32_t p = testPixel(x, y);
        if ((p >> 8 & 0xFF) > 150 && (p >> 16 & 0xFF) < 120 && (p & 0xFF) < 120) n++;
      }
    return n;
  };
  EXPECT_GE(green(AX, AY, 40, 40), 20) << "the green ring around the creature";
  EXPECT_EQ(green(AX + 70, AY - 40, 30, 30), 0) << "and nowhere else";
  // The box is centred at y = 90 and covers 60 to 119, the space above the creature at 110. The
  // next check covers 140 to 159, the last rows of the frame.
  EXPECT_GE(pixelsNear(LX, LY - 20, 30, 60, 0xFFFF80, 60), 10) << "the column of sparks above it";
  EXPECT_EQ(pixelsNear(LX, LY + 40, 30, 20, 0xFFFF80, 60), 0) << "none below";
}

}  // namespace
