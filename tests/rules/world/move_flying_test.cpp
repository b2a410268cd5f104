// The flying-object physics that the world's item flight and the view's item step share:
// walls, bounces, the flight life, the push out of a wall, and effects only in the view.
#include <cstring>

#include "engine/core/clock.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/view/effects/effect_manager.h"
#include "game/view/effects/hit_effects.h"
#include "game/view/room/room_display.h"
#include "game/session/loop/game.h"
#include "game/view/room/room_draw.h"
#include "game/view/room/room_items.h"
#include "game/rules/world/world_map.h"
#include "tests/common/test_support.h"

namespace {

// The fixture keeps one flying object as loose variables because moveFlying takes pointers to
// them, and step() runs one frame of 0.04 s. Tiles are 16 pixels wide and high, so the starting
// point (100, 200) lies in tile column 6, row 12, which is why the blocking walls stand in row 12.
struct Flight : ::testing::Test {
  // Shared by all tests of the fixture, so SetUp has to zero it, or one test's walls would stand
  // in the next.
  static roomTerrain terrain;
  itemType type{};
  float x = 100, y = 200, vx = 0, vy = 0, timer1 = 0, timer2 = 0;
  int32_t state = ITEM_FLYING, hitW = 0, hitH = 0, dir = 1;
  void SetUp() override {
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

// A speed of 200 moves 8 pixels in a frame: 110 becomes 118, inside column 7, which spans 112 to
// 127. The push ends at 111, the last pixel before the wall.
TEST_F(Flight, AWallStopsTheFlightAtItsColumn) {
  wall(7, 12);
  x = 110;
  vx = 200;
  hitW = 20;
  EXPECT_EQ(step(), FLIGHT_HIT | FLIGHT_WALL);
  EXPECT_FLOAT_EQ(x, 111) << "moving right it is pushed out to the left of the wall";
  x = 110;
  hitW = 0;
  vy = 50;
  EXPECT_EQ(step(), FLIGHT_WALL) << "no hit box, no hit";
  EXPECT_FLOAT_EQ(x, 112) << "still moving vertically: left at the column";

  // Moving left into a wall pushes it out to the right.
  std::memset(&terrain, 0, sizeof terrain);
  // The step goes from 100 to 92, in column 5. Column 6 is solid too, so the push has to pass both
  // and ends at 112.
  wall(5, 12);
  wall(6, 12);
  x = 100, y = 200, vx = -200, vy = 0;
  step();
  EXPECT_FLOAT_EQ(x, 112);
}

// The step is taken back to 110 and 0 is returned, so the reversed speed is the caller's one sign
// of the wall.
TEST_F(Flight, ReturningBlocksBounceBackWithoutAWallFlag) {
  wall(7, 12);
  type.subtype = 40;
  x = 110;
  vx = 200;
  EXPECT_EQ(step(), 0);
  EXPECT_FLOAT_EQ(x, 110);
  EXPECT_FLOAT_EQ(y, 200);
  EXPECT_LT(vx, 0);
}

// 110 + 100 * 0.04 = 114 lies in column 7. The hit box starts at 0 by 0, and the bounce itself
// sets it to 30 by 30.
TEST_F(Flight, ShrinkingBouncersTurnAtAWallAndAskForANewAttack) {
  wall(7, 12);
  type.motionClass = 5;
  timer2 = 1.0f;
  x = 110;
  vx = 100;
  EXPECT_EQ(step(), FLIGHT_BOUNCED);
  EXPECT_FLOAT_EQ(vx, -100);
  EXPECT_FLOAT_EQ(x, 110);
  EXPECT_EQ(hitW, 30);
  EXPECT_EQ(hitH, 30);
}

TEST_F(Flight, TheFlightLifeEndsInState115) {
  // Less than one frame of 0.04 s, so the first step uses it up. The rest is clamped to 0, which
  // from then on means no limit.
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
  EXPECT_FLOAT_EQ(x, 118);
}

TEST_F(Flight, EffectsAreSpawnedOnlyInTheViewPass) {
  type.motionClass = 2;  // a hopping fire over a floor
  for (int c = 0; c < 20; c++) wall(c, 14);
  vx = 1;
  // Large enough to make the hop due at once. The hop sets the timer back to 0, so it is raised
  // again before each later step.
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
  clearEffectManager(&theRoomDisplay.effects);
  // Over the edge of the floor the fire goes out.
  x = 400;
  // x = 400 is tile column 25, while the floor ends with column 19 at pixel 319.
  timer1 = 999;
  step();
  EXPECT_EQ(state, ITEM_GONE);
  ASSERT_EQ(theRoomDisplay.effects.count, 1);
  const effectRecord& light = *effectAt(&theRoomDisplay.effects, 0);
  EXPECT_EQ(light.kind, FX_KIND_LIGHT);
  EXPECT_EQ(light.lightColor, 0xF85500u);
  EXPECT_FLOAT_EQ(light.life, 1.4f);
}

// ---- the view's item step ----

struct RoomItemStep : Flight {
  roomItem r{};
  void SetUp() override {
    Flight::SetUp();
    r = {};
    r.used = 1;
    // The record points at the fixture's type, so a later change to type takes effect on the next
    // step.
    r.type = &type;
    r.x = 100;
    r.y = 200;
    r.dir = 1;
  }
};

TEST_F(RoomItemStep, AFlyingItemMovesOnAndAFlightEndingAtAWallFreesTheRecord) {
  r.state = ITEM_FLYING;
  r.vx = -200;
  stepRoomItem(r);
  EXPECT_FLOAT_EQ(r.x, 92);
  EXPECT_EQ(r.used, 1u);
  // The item at 92 is already within column 5 (80 to 95), so the next step ends the flight.
  wall(5, 12);
  stepRoomItem(r);
  EXPECT_EQ(r.used, 0u);
  // Drawing passes and unused records do nothing.
  roomItemList list{};
  list.records[0] = r;
  list.records[0].used = 0;
  list.records[1] = r;
  list.records[1].used = 1;
  list.records[1].x = 300;
  list.records[1].y = 100;
  list.count = 2;
  roomUpdatePass = 1;
  drawRoomItems(list);
  roomUpdatePass = 0;
  EXPECT_FLOAT_EQ(list.records[0].x, r.x);
  EXPECT_FLOAT_EQ(list.records[1].x, 292);
}

TEST_F(RoomItemStep, AFallingItemLandsOnASolidTileAtItsRowAndAFixedOneStays) {
  // Tile row 15 starts at y = 240, and column 6 covers x = 100. The fall from 230 has to stop
  // exactly on that edge.
  wall(6, 15);
  r.state = ITEM_LYING;
  r.y = 230;
  // The limit makes a missed landing fail the checks below instead of looping for ever.
  int frames = 0;
  while (r.state != ITEM_LANDED && frames < 50) stepRoomItem(r), frames++;
  EXPECT_EQ(r.state, ITEM_LANDED);
  EXPECT_FLOAT_EQ(r.y, 240);
  stepRoomItem(r);
  EXPECT_EQ(r.state, ITEM_LYING) << "a landed item lies";
  // Walls do not hold an item that passes them.
  type.passesWalls = 1;
  stepRoomItem(r);
  EXPECT_EQ(r.state, ITEM_FALLING);
  r.state = ITEM_FIXED;
  r.y = 10;
  stepRoomItem(r);
  EXPECT_FLOAT_EQ(r.y, 10);
}

}  // namespace
