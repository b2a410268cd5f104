// The overlays as a person sees them (real GL on an X server of its own): a crafted jointed
// "brom" replica burning shows flames at its four limbs, and none without the effect.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/view/presentation/bicho_client.h"
#include "game/view/presentation/bicho_overlays.h"
#include "game/session/loop/game.h"
#include "game/session/shell/resources.h"
#include "game/view/room/lighting.h"
#include "game/view/room/room_display.h"
#include "tests/common/sample_content.h"
#include "tests/common/test_support.h"
#include "tests/common/test_window.h"

namespace {

constexpr int W = 256, H = 200;
// The points lie far enough apart that the boxes counted by fireNear() neither overlap nor leave
// the window.
constexpr float LIMBS[4][2] = {{50, 60}, {200, 60}, {50, 160}, {200, 160}};

// Red must be strong and lead blue by at least 60; green is ignored. 0xFF8000 passes with 255
// against 0, while white fails because the difference is 0.
bool fireColoured(uint32_t c) {
  const int r = int((c >> 16) & 255), b = int(c & 255);
  return r > 120 && r - b >= 60;
}

// Counts fire pixels in a box 32 wide and 48 high that reaches further up and right of the point
// than down and left. For the limb at (50, 60) it covers x 41 to 72 and y 30 to 77.
int fireNear(float x, float y) {
  int n = 0;
  for (int py = int(y) - 30; py < int(y) + 18; py++)
    for (int px = int(x) - 9; px < int(x) + 23; px++)
      if (px >= 0 && py >= 0 && px < W && py < H && fireColoured(testPixel(px, py))) n++;
  return n;
}

TEST(OverlaysOnScreen, ABurningJointedBodyFlamesAtItsFourLimbs) {
  if (!openTestWindow(W, H)) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  copySampleContent();
  t_idb fire{}, parts{};
  ASSERT_EQ(fire.open("image/ani_fire.idb", false, false), 1);
  ASSERT_EQ(parts.open("image/parts.idb", false, true), 1);
  t_idb* savedFire = fireImages;
  lightMap* savedLight = roomLight;
  // The global now points at a local object, so it has to be put back before the test ends. The
  // ASSERTs that could return early come before this swap.
  fireImages = &fire;
  roomLight = nullptr;
  bichoType brom{};
  brom.bodyClass = BODY_HUMANOID;
  brom.bodyImage = 2;
  brom.scale = 1;
  auto c = std::make_unique<bichoClient>();
  std::memset(static_cast<void*>(c.get()), 0, sizeof(bichoClient));
  c->type = &brom;
  c->x = 128;
  c->y = 120;
  // The torso off screen, so that only the limbs' flames fall in the window.
  c->layers[0].init();
  c->layers[0].setImage(&parts, 14);
  c->layers[0].setPos(-200, -200);
  // Layer numbers in the order of LIMBS: layer 2 goes to (50, 60), layer 8 to (200, 160).
  const int limbLayers[4] = {2, 4, 6, 8};
  for (int i = 0; i < 4; i++) {
    t_sprite& limb = c->layers[limbLayers[i]];
    limb.init();
    limb.setImage(&parts, 16);
    limb.setPos(LIMBS[i][0], LIMBS[i][1]);
  }
  c->effectTimer[72] = 5;
  c->effectDuration[72] = 5;
  c->effectPower[72] = 20;
  c->effectCount = 1;
  drawBichoOverlays(c.get());
  closeTestFrame();
  for (int i = 0; i < 4; i++) EXPECT_GE(fireNear(LIMBS[i][0], LIMBS[i][1]), 20) << "limb " << i;

  // The second pass draws the same body in a reopened window with only the effect's timer and
  // count cleared, so any fire pixel found now would not come from the effect.
  openTestWindow(W, H);
  c->effectTimer[72] = 0;
  c->effectCount = 0;
  drawBichoOverlays(c.get());
  closeTestFrame();
  int none = 0;
  for (int i = 0; i < 4; i++) none += fireNear(LIMBS[i][0], LIMBS[i][1]);
  EXPECT_EQ(none, 0);
  // The globals are restored before the local image sets are freed, so neither is left pointing at
  // released images.
  fireImages = savedFire;
  roomLight = savedLight;
  fire.free(true);
  parts.free(true);
}

}  // namespace
