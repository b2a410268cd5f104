// The flying-object physics that the world's item flight and the view's item step share:
// walls, bounces, the flight life, the push out of a wall, and effects only in the view.
#include <cstring>

#include "engine/core/clock.h"
#include "game/characters/item.h"
#include "game/characters/item_types.h"
#include "game/effects/effect_manager.h"
#include "game/effects/hit_effects.h"
#include "game/world/room_display.h"
#include "game/shell/game.h"
#include "game/world/room_items.h"
#include "game/world/world_map.h"
#include "tests/common/test_support.h"

namespace {

// moveFlying() takes the object as loose variables and changes them through pointers. The fixture
// holds those variables, step() runs one tick on them, and the tests read them back. A tick is
// 0.04 seconds, so a speed of 200 moves the object 8 pixels.
struct Flight : ::testing::Test {
  static roomTerrain terrain;
  itemType type{};
  float x = 100, y = 200, vx = 0, vy = 0, timer1 = 0, timer2 = 0;
  int32_t state = ITEM_FLYING, hitW = 0, hitH = 0, dir = 1;
  void SetUp() override {
    // The terrain is static and shared by the tests, so the walls of the one before have to be
    // wiped.
    std::memset(&terrain, 0, sizeof terrain);
    currentTerrain = &terrain;
    gameDt = 0.04f;
    engineClock.dt = 0.04f;
    inViewPass = 0;
    curEffectManager = &theRoomDisplay.effects;
    clearEffectManager(curEffectManager);
  }
  void TearDown() override {
    currentTerrain = nullptr;
    inViewPass = 0;
    curEffectManager = nullptr;
  }
  static void wall(int col, int row) { setSolidTile(terrain, 1, col, row); }
  int32_t step() { return moveFlying(&x, &y, &vx, &vy, &type, &timer1, &timer2, &state, &hitW, &hitH, dir); }
};
roomTerrain Flight::terrain;

TEST_F(Flight, AWallStopsTheFlightAtItsColumn) {
  // Tiles are 16 pixels wide and high. The object at y 200 is in row 12, and 110 + 8 = 118 falls
  // in column 7, which covers x 112 to 127.
  wall(7, 12);
  x = 110;
  vx = 200;
  hitW = 20;
  EXPECT_EQ(step(), FLIGHT_HIT | FLIGHT_WALL);
  // The wall begins at 7 * 16 = 112, and one pixel to the left of it is 111.
  EXPECT_FLOAT_EQ(x, 111) << "moving right it is pushed out to the left of the wall";
  x = 110;
  hitW = 0;
  vy = 50;
  EXPECT_EQ(step(), FLIGHT_WALL) << "no hit box, no hit";
  EXPECT_FLOAT_EQ(x, 112) << "still moving vertically: left at the column";

  // Moving left into a wall pushes it out to the right.
  std::memset(&terrain, 0, sizeof terrain);
  // The object starts in column 6 (x 96 to 111) and moves to 92 in column 5. With both solid, the
  // first free place to the right is 7 * 16 = 112.
  wall(5, 12);
  wall(6, 12);
  x = 100, y = 200, vx = -200, vy = 0;
  step();
  EXPECT_FLOAT_EQ(x, 112);
}

TEST_F(Flight, ReturningBlocksBounceBackWithoutAWallFlag) {
  wall(7, 12);
  type.subtype = 40;
  x = 110;
  vx = 200;
  EXPECT_EQ(step(), 0);
  // The position is the one from before the step, not a place at the wall's edge.
  EXPECT_FLOAT_EQ(x, 110);
  EXPECT_FLOAT_EQ(y, 200);
  EXPECT_LT(vx, 0);
}

TEST_F(Flight, ShrinkingBouncersTurnAtAWallAndAskForANewAttack) {
  wall(7, 12);
  type.motionClass = 5;
  timer2 = 1.0f;
  x = 110;
  vx = 100;
  EXPECT_EQ(step(), FLIGHT_BOUNCED);
  EXPECT_FLOAT_EQ(vx, -100);
  EXPECT_FLOAT_EQ(x, 110);
  // Both sizes were 0 before the step, so the hit box of the new attack is set by the bounce.
  EXPECT_EQ(hitW, 30);
  EXPECT_EQ(hitH, 30);
}

TEST_F(Flight, TheFlightLifeEndsInState115) {
  // The life is shorter than the tick of 0.04, so it runs out within one step and is left at 0,
  // not at -0.01.
  timer2 = 0.03f;
  step();
  EXPECT_EQ(state, ITEM_GONE);
  EXPECT_EQ(timer2, 0);
  state = ITEM_FLYING;
  step();
  EXPECT_EQ(state, ITEM_FLYING) << "a life of 0 never runs out";
}

TEST_F(Flight, ItemsThatPassWallsNeverCollide) {
  wall(7, 12);
  type.passesWalls = 1;
  x = 110;
  vx = 200;
  hitW = 20;
  EXPECT_EQ(step(), 0);
  // The full 8 pixels are travelled, into the column of the wall.
  EXPECT_FLOAT_EQ(x, 118);
}

TEST_F(Flight, EffectsAreSpawnedOnlyInTheViewPass) {
  type.motionClass = 2;  // a hopping fire over a floor
  // The floor covers columns 0 to 19, which is x 0 to 319. The position 400 used further down is
  // therefore past its edge.
  for (int c = 0; c < 20; c++) wall(c, 14);
  vx = 1;
  // A large timer makes the hop due at once, and the hop sets it back to 0, so it is raised again
  // before each step.
  timer1 = 999;
  step();
  EXPECT_EQ(theRoomDisplay.effects.count, 0);
  EXPECT_EQ(timer1, 0) << "the hop is taken in both passes";
  EXPECT_FLOAT_EQ(x, 100 + 0.04f + 24);
  inViewPass = 1;
  timer1 = 999;
  step();
  ASSERT_EQ(theRoomDisplay.effects.count, 5) << "a fire burst";
  EXPECT_FLOAT_EQ(effectAt(&theRoomDisplay.effects, 0)->y, 200 + 30);
  // The burst is removed so that the single record counted below is the light.
  clearEffectManager(&theRoomDisplay.effects);
  // Over the edge of the floor the fire goes out.
  x = 400;
  timer1 = 999;
  step();
  EXPECT_EQ(state, ITEM_GONE);
  ASSERT_EQ(theRoomDisplay.effects.count, 1);
  const effectRecord& light = *effectAt(&theRoomDisplay.effects, 0);
  EXPECT_EQ(light.kind, FX_KIND_LIGHT);
  EXPECT_EQ(light.lightColor, 0xF85500u);
  EXPECT_FLOAT_EQ(light.life, 1.4f);
}

}  // namespace
