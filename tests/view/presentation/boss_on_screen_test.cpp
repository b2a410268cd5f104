// Class 5's boss read back from the frame (Xvfb): its front body, head and claws lie where the
// shared animation poses them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/render/idb.h"
#include "engine/render/texture.h"
#include "game/view/presentation/bicho_client.h"
#include "game/rules/creatures/boss_animation.h"
#include "game/view/presentation/boss_replicas.h"
#include "game/session/loop/game.h"
#include "game/view/room/lighting.h"
#include "game/view/room/room_display.h"
#include "game/view/room/room_draw.h"
#include "tests/common/sample_content.h"
#include "tests/common/test_window.h"

namespace {

// The window's size. The anchor (500, 220) used below lies near its middle, which leaves room
// around the boss for the arms.
constexpr int W = 1024, H = 512;

struct BossOnScreen : SampleWorldTest {
  std::unique_ptr<bichoClient[]> replicas = std::make_unique<bichoClient[]>(1);
  void SetUp() override {
    // Skipping leaves before the base set-up has run, so TearDown has nothing to undo and returns
    // at once in that case.
    if (!std::getenv("DISPLAY") || !openTestWindow(W, H)) GTEST_SKIP() << "needs a display";
    SampleWorldTest::SetUp();
  }
  void TearDown() override {
    if (IsSkipped()) return;
    closeTestFrame();
    // The display outlives this fixture's array, so its pointer goes before the array does.
    theRoomDisplay.bichos.records = nullptr;
    theRoomDisplay.bichos.count = 0;
    SampleWorldTest::TearDown();
  }
};

TEST_F(BossOnScreen, ClassFivesBodyHeadAndClawsAreDrawnWhereThePosePutsThem) {
  const bichoType* type = &bichoTypes.records[findBichoType(&bichoTypes, "jefe yelmo", 1)];
  bichoClient& c = replicas[0];
  std::memset(static_cast<void*>(&c), 0, sizeof c);
  c.inUse = 1;
  c.id = 77;
  c.type = const_cast<bichoType*>(type);
  c.state = 10;
  c.anchorX = 500;
  c.anchorY = 220;
  for (int i = 0; i < BOSS_ARMS; i++) {
    int16_t life = 2000;
    // Each arm's life is a 16-bit word, two bytes apart. The same 2000 goes into in.busy below, so
    // that both poses start from equal input.
    std::memcpy(c.poseSecond + 2 * i, &life, 2);
  }
  bindReplicaImageSet(&c, type->imageSet);
  ASSERT_NE(c.imageSet, nullptr);
  theRoomDisplay.bichos.records = replicas.get();
  theRoomDisplay.bichos.count = 1;
  roomLight = nullptr;
  roomUpdatePass = silhouettePass = 0;
  drawBodyClass5(&c);
  // The same pose, headless.
  bossPose pose{};
  pose.state = 10;
  pose.anchorX = 500;
  pose.anchorY = 220;
  pose.imageSet = c.imageSet;
  boss5Input in{};
  for (int i = 0; i < BOSS_ARMS; i++) in.busy[i] = 2000;
  animateBossClass5(&pose, &in);
  closeTestFrame();

  const uint32_t head = testPixel(int(pose.x), int(pose.y));
  EXPECT_TRUE(colorNear(head, 0xC8C040, 8)) << std::hex << head;
  // This point is 50 left of the anchor and 10 below it.
  const uint32_t body = testPixel(450, 230);
  EXPECT_TRUE(colorNear(body, 0x4E8A4A, 12)) << std::hex << body;
  // A claw that lies clear of the front body shows the claw's grey.
  int seen = 0;
  // Skips claws within 90 across and 60 up or down of the anchor, where the front body could cover
  // them, and stops at the first clear one. Hence seen ends at 1, or at 0 if all were skipped.
  for (int i = BOSS_ARMS - 1; i >= 0 && !seen; i--) {
    if (in.clawX[i] > 410 && in.clawX[i] < 590 && in.clawY[i] > 160 && in.clawY[i] < 280) continue;
    const uint32_t claw = testPixel(int(in.clawX[i]), int(in.clawY[i]));
    EXPECT_TRUE(colorNear(claw, 0xB0B0C0, 12)) << "arm " << i << " " << std::hex << claw;
    seen++;
  }
  EXPECT_EQ(seen, 1);
  // A point far from the boss stays black, so the colours above come from the drawing and not from
  // a filled frame.
  const uint32_t empty = testPixel(40, 40);
  EXPECT_TRUE(colorNear(empty, 0, 4)) << std::hex << empty;
}

}  // namespace
