// Sprite creature and trap replicas between records: the update pass moves a flying bat exactly
// as the world moves it a frame later, leaves the generators alone, and runs a spike trap's
// phase out to the armed state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/core/clock.h"
#include "engine/core/random.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/move_patterns.h"
#include "game/view/presentation/bicho_client.h"
#include "game/view/presentation/body_replicas.h"
#include "game/session/loop/game.h"
#include "game/view/room/room_display.h"
#include "game/view/room/room_draw.h"
#include "game/rules/world/world_map.h"

namespace {

struct BodyReplicas : ::testing::Test {
  bichoType type;
  std::unique_ptr<bichoClient> replica{new bichoClient};

  void SetUp() override {
    std::memset(&type, 0, sizeof type);
    type.scale = 1;
    type.imageSet = -1;
    type.hitBoxX = -8;
    type.hitBoxWidth = 16;
    type.hitBoxY = -16;
    type.hitBoxHeight = 16;
    std::memset(static_cast<void*>(replica.get()), 0, sizeof(bichoClient));
    replica->type = &type;
    std::memset(&theRoomDisplay.terrain, 0, sizeof theRoomDisplay.terrain);
    gameDt = engineClock.dt = 1.0f / 60;
  }
  void TearDown() override {
    roomUpdatePass = 0;
    inWorldPass = inViewPass = 0;
    gameDt = engineClock.dt = 0;
  }
  void viewUpdate(bichoClient* c) {
    inWorldPass = 0;
    inViewPass = 1;
    roomUpdatePass = 1;
    if (c->type->bodyClass == BODY_FIXED)
      drawBodyClass2(c);
    else
      drawBodyClass3(c);
    roomUpdatePass = 0;
    inViewPass = 0;
  }
};

TEST_F(BodyReplicas, ABatFliesOnBetweenRecordsAsTheWorldFliesIt) {
  type.bodyClass = BODY_SPRITE;
  type.moveType = 7;
  type.speedParam3 = 80;
  type.speedParam4 = 60;
  // A ceiling at row 5 and a floor at row 25: the bat turns between them.
  for (int c = 0; c < ROOM_TILE_COLS; c++) {
    setSolidTile(theRoomDisplay.terrain, 1, c, 5);
    setSolidTile(theRoomDisplay.terrain, 1, c, 25);
  }
  int32_t state = BICHO_WALKING;
  float x = 500, y = 200, ax = -1, ay = -1, vx = -80, vy = -60, timer = 15;
  float vars[2] = {0, 0};
  float effects[BICHO_EFFECT_SLOTS] = {};
  bichoClient* c = replica.get();
  // The record of world frame 0.
  c->state = state;
  c->x = x;
  c->y = y;
  c->anchorX = ax;
  c->anchorY = ay;
  c->vx = vx;
  c->vy = vy;
  c->stateTimer = timer;
  std::srand(9);
  const int expected = std::rand();
  std::srand(9);
  seedRnd(321);
  for (int n = 0; n < 120; n++) {
    inWorldPass = 1;
    runMovePattern(&type, &state, &x, &y, &ax, &ay, &vx, &vy, &timer, vars, 0, &theRoomDisplay.terrain, nullptr,
                   0, effects, 1, nullptr, nullptr);
    inWorldPass = 0;
    viewUpdate(c);
    ASSERT_FLOAT_EQ(c->x, x) << n;
    ASSERT_FLOAT_EQ(c->y, y) << n;
    ASSERT_EQ(c->state, state) << n;
  }
  EXPECT_EQ(std::rand(), expected);
  EXPECT_EQ(randomCursor, 321);
}

TEST_F(BodyReplicas, ASpikeTrapResetsToExactlyTwoSeconds) {
  type.bodyClass = BODY_FIXED;
  bichoClient* c = replica.get();
  struct Case {
    int32_t moveType, phase;
    float timer;
    int32_t phaseAfter;
    float timerAfter;
  };
  const Case cases[] = {
      {21, 1, 1.99f, 0, 2.0f},   // crosses 2.0: armed again, at exactly 2.0
      {24, 1, 1.0f, 1, 1.0f + 1.0f / 60},
      {22, 2, 0.01f, 2, 0.0f},   // released: runs down to 0 and stays there
      {25, 1, 1.99f, 1, 2.0f},   // the springboard caps at 2.0 and keeps its phase
      {26, 1, 1.0f, 1, 1.0f},    // machines wait for their record
  };
  for (const Case& k : cases) {
    type.moveType = k.moveType;
    c->aimKind = k.phase;
    c->aimTime = k.timer;
    viewUpdate(c);
    EXPECT_EQ(c->aimKind, k.phaseAfter) << k.moveType;
    EXPECT_FLOAT_EQ(c->aimTime, k.timerAfter) << k.moveType;
  }
}

}  // namespace
