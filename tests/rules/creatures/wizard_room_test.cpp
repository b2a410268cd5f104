// The wizard's room of the sample world headless: the wizard sees the body come in, takes its
// cast pose, and its fireball flies at the body and strikes it once; the wizard keeps its
// distance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/clock.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/session/loop/game.h"
#include "game/session/shell/world_build.h"
#include "game/rules/world/room_cache.h"
#include "tests/common/sample_content.h"

namespace {

struct WizardRoom : StartedWorldTest {
  static void frame() { worldFrame(0.04f); }
};

TEST_F(WizardRoom, TheWizardCastsAFireballThatFliesIntoTheBodyAndKeepsItsDistance) {
  setenv("MORVAK_TEST_START", "12 7 0 400 480", 1);
  newGameWorld(&gameCore, 0);
  prota* p = players.seats[0].protaPtr;
  bicho* body = p->creature;
  ASSERT_NE(body, nullptr);
  room* r = p->currentRoom;
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->x, 12);
  bicho* wizard = findRoomBichoByName(&r->bichos, "brujo");
  ASSERT_NE(wizard, nullptr);
  EXPECT_FLOAT_EQ(wizard->x, 696.0f);
  EXPECT_EQ(wizard->facing, -1);
  const float life = body->hp;

  int castAt = -1;
  for (int f = 0; f < 25 && castAt < 0; f++) {
    frame();
    if (wizard->state == BICHO_CASTING) castAt = f;
  }
  ASSERT_GE(castAt, 0) << "no cast within the first second";
  ASSERT_NE(wizard->castSpellType, nullptr);
  EXPECT_STREQ(wizard->castSpellType->name, "bola de fuego");
  EXPECT_EQ(wizard->targetId, body->uniqueId);

  // The cast takes 0.8 s; then the fireball flies toward the body frame after frame.
  const item* ball = nullptr;
  for (int f = 0; f < 30 && !ball; f++) {
    frame();
    ball = flyingItem(r, "proyectil bola de fuego");
  }
  ASSERT_NE(ball, nullptr) << "no fireball after the cast";
  float lastDistance = std::fabs(ball->x - body->x);
  int flights = 0, drops = 0;
  for (int f = 0; f < 60; f++) {
    const float before = body->hp;
    frame();
    if (body->hp < before) drops++;
    const item* b = flyingItem(r, "proyectil bola de fuego");
    if (!b) break;
    const float d = std::fabs(b->x - body->x);
    EXPECT_LT(d, lastDistance) << "frame " << f;
    lastDistance = d;
    flights++;
  }
  EXPECT_GE(flights, 5);
  EXPECT_LT(body->hp, life);
  EXPECT_EQ(drops, 1) << "one fireball strikes once";

  // Over the next seconds the wizard holds about 200 px off the body.
  for (int f = 0; f < 100; f++) frame();
  const float gap = std::fabs(wizard->x - body->x);
  EXPECT_GT(gap, 150.0f);
  EXPECT_LT(gap, 260.0f);
}

}  // namespace
