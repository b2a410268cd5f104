// Movement physics on small rooms built from piezas: falls, landings, ceilings, bounces, stairs,
// ladders, unsticking, and the humanoid movement state machine driven by scripted pads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "engine/core/clock.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/movement.h"
#include "game/session/loop/game.h"
#include "game/rules/world/lifts.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/world_map.h"
#include "tests/common/test_support.h"

namespace {

constexpr pieza STAIRS_RIGHT = 32;          // stair level 1
constexpr pieza STAIRS_LEFT = 32 | 0x800;   // stair level 1, bit 11

// A humanoid-sized type: a box 20 wide and 48 high over the feet.
bichoType humanoidType(const char* name = "brom") {
  bichoType t;
  std::memset(&t, 0, sizeof t);
  std::snprintf(t.name, sizeof t.name, "%s", name);
  t.hitBoxX = -10;
  t.hitBoxWidth = 20;
  t.hitBoxY = -48;
  t.hitBoxHeight = 48;
  t.scale = 1.0f;
  return t;
}

// A body as the humanoid step hands it to the state machine.
struct Body {
  int32_t state = 0, attackPhase = 0, facing = 1, resend = 0, marker = 0;
  humanoidMoveParams params{1, 1, 1, 150.0f, 85.0f, 400.0f, 100.0f};
  uint32_t pad[BICHO_PAD_FLAGS] = {};
  uint32_t pressed[BICHO_PAD_FLAGS] = {};
  float animTime = 0, vx = 0, vy = 0, x = 0, y = 0;
  Body(float px, float py, int32_t s = 0) : state(s), x(px), y(py) {}
};

struct Movement : ::testing::Test {
  roomTerrain terrain;
  bichoType type = humanoidType();

  void SetUp() override {
    freeMapContents(theWorldMap);
    clearWorldMap(theWorldMap);
    std::memset(&terrain, 0, sizeof terrain);
    gameDt = engineClock.dt = 0.05f;
    inViewPass = 0;
    inWorldPass = 1;
    editModeWorld = 0;
  }
  void TearDown() override {
    clearWorldMap(theWorldMap);
    gameDt = engineClock.dt = 0;
    inViewPass = inWorldPass = 0;
  }
  void set(int col, int row, pieza p) { setPieza(theWorldMap, 0, 0, 0, col, row, p); }
  void build() { copyRoomFromMap(theWorldMap, 0, 0, 0, terrain); }
  int32_t boxBottom(float x, float y) {
    int32_t l, t, r, b;
    bichoTypeHitBox(&type, int32_t(x), int32_t(y), &l, &t, &r, &b);
    return b;
  }

  // A room with a floor, a ledge with an edge, a ladder up to a second ledge and stairs that go
  // down to the left.
  void buildFixtureRoom() {
    for (int c = 1; c < ROOM_COLS - 1; c++) set(c, 5, PIEZA_FLOOR);
    for (int r = 0; r < ROOM_ROWS; r++) {
      set(0, r, PIEZA_WALL);
      set(20, r, PIEZA_WALL);
    }
    for (int c = 2; c <= 6; c++) set(c, 3, PIEZA_FLOOR);
    for (int c = 9; c <= 11; c++) set(c, 3, PIEZA_FLOOR);
    set(10, 4, PIEZA_LADDER);
    set(10, 5, PIEZA_FLOOR | PIEZA_LADDER);
    for (int c = 13; c <= 16; c++) set(c, 4, STAIRS_LEFT);
    build();
  }
  void step(Body& b, int noFall = 0) {
    updateHumanoidMovement(&b.state, &b.attackPhase, &b.params, b.pad, b.pressed, &b.animTime, &b.facing, &b.vx,
                           &b.vy, &type, &b.resend, &b.x, &b.y, &terrain, &b.marker, noFall, nullptr);
    std::memset(b.pressed, 0, sizeof b.pressed);
  }
  // Steps until the state leaves the given one (at most n frames); the frames taken.
  int stepWhile(Body& b, int32_t state, int n = 400) {
    int i = 0;
    while (b.state == state && i < n) {
      step(b);
      i++;
    }
    return i;
  }
};

TEST_F(Movement, FallsAreCappedLandOnTheTileRowAndStopAtCeilings) {
  // In the open: 0.05 s at 300 px/s would be 15 px, one step takes 14; gravity stops at 400.
  build();
  float x = 504, y = 200, vx = 0, vy = 300;
  int32_t side = 0;
  EXPECT_EQ(fallStep(&type, &x, &y, &vx, &vy, &terrain, &side, 0, nullptr), 103);
  EXPECT_FLOAT_EQ(y, 214);
  EXPECT_FLOAT_EQ(vy, 350);
  vy = 390;
  fallStep(&type, &x, &y, &vx, &vy, &terrain, &side, 0, nullptr);
  EXPECT_FLOAT_EQ(vy, 400);

  // A floor pieza in row 1 puts solid tiles on the row whose top is y 160.
  set(10, 1, PIEZA_FLOOR);
  build();
  x = 504, y = 155, vy = 300;
  EXPECT_EQ(fallStep(&type, &x, &y, &vx, &vy, &terrain, &side, 0, nullptr), 0);
  EXPECT_EQ(boxBottom(x, y), 159);
  EXPECT_FLOAT_EQ(vy, 0);

  // A wall in row 1 is a ceiling for a body rising under it.
  set(10, 1, PIEZA_WALL);
  build();
  x = 504, y = 230, vy = -300;
  EXPECT_EQ(fallStep(&type, &x, &y, &vx, &vy, &terrain, &side, 0, nullptr), 103);
  EXPECT_FLOAT_EQ(y, 230);
  EXPECT_FLOAT_EQ(vy, -250);
}

TEST_F(Movement, FallWithBounceBouncesSoftLandingsAndRefusesHardOnes) {
  set(10, 5, PIEZA_FLOOR);
  build();
  struct Case {
    float vy;
    int32_t result;
    float vyAfter;
  } cases[] = {{200, 1, -120}, {40, 1, 0}, {300, 0, 0}};
  for (const Case& c : cases) {
    float x = 504, y = 479, vx = 33, vy = c.vy;
    int32_t marker = 0;
    EXPECT_EQ(fallWithBounce(&type, &x, &y, &vx, &vy, &terrain, &marker), c.result) << c.vy;
    EXPECT_FLOAT_EQ(vy, c.vyAfter) << c.vy;
    EXPECT_FLOAT_EQ(y, 480) << c.vy;
    EXPECT_FLOAT_EQ(vx, 0) << c.vy;
  }
}

TEST_F(Movement, ClampAimAngleKeepsTheAimWithin45DegreesOfTheFacing) {
  struct Case {
    float dx, dy;
    int32_t facing;
    float angle;
  } cases[] = {{100, -200, 1, 45}, {-10, 0, 1, 0},    {-100, -100, -1, 135},
               {0.05f, 100, 1, -45}, {0.2f, 100, 1, -45}, {0.05f, -100, 1, 45}};
  for (const Case& c : cases)
    EXPECT_NEAR(clampAimAngle(c.dx, c.dy, c.facing), c.angle, 1e-3) << c.dx << " " << c.dy << " " << c.facing;
}

TEST_F(Movement, StairsCatchAFallAndAreWalkedInTheirDirection) {
  set(5, 3, STAIRS_RIGHT);
  build();
  float x = 250, y = 300, vx = 0, vy = 0;
  int32_t side = 0;
  EXPECT_EQ(fallStep(&type, &x, &y, &vx, &vy, &terrain, &side, 1, nullptr), 120);
  EXPECT_FLOAT_EQ(y, 317);
  EXPECT_EQ(side, 1);
  set(5, 3, STAIRS_LEFT);
  build();
  y = 300;
  EXPECT_EQ(fallStep(&type, &x, &y, &vx, &vy, &terrain, &side, 1, nullptr), 120);
  EXPECT_FLOAT_EQ(y, 327);
  EXPECT_EQ(side, -1);
  // Without followStairs the same fall goes on.
  y = 300;
  EXPECT_EQ(fallStep(&type, &x, &y, &vx, &vy, &terrain, &side, 0, nullptr), 103);

  gameDt = 0.1f;
  set(5, 3, STAIRS_RIGHT);
  build();
  x = 250, y = 317;
  EXPECT_EQ(walkStairs(&type, &x, &y, &terrain, 1), 120);
  EXPECT_NEAR(x, 264.4f, 1e-4);
  EXPECT_NEAR(y, 321.8f, 1e-4);
  // Off the stairs the step is taken back to the whole pixel it started from.
  set(5, 3, 0);
  build();
  x = 250.7f, y = 317;
  EXPECT_EQ(walkStairs(&type, &x, &y, &terrain, 1), 103);
  EXPECT_FLOAT_EQ(x, 250);
}

TEST_F(Movement, ABodyBuriedInWallsMovesToTheNearestOpenPieza) {
  for (int c = 0; c < ROOM_COLS; c++)
    for (int r = 0; r < ROOM_ROWS; r++) set(c, r, c == 6 && r == 3 ? 0 : PIEZA_WALL);
  build();
  Body b(250, 300);
  step(b);
  EXPECT_FLOAT_EQ(b.x, 312);
  EXPECT_FLOAT_EQ(b.y, 303);
}

TEST_F(Movement, WalkingTurnsAndStopsWithTheKeys) {
  buildFixtureRoom();
  Body b(100, 480);
  b.pad[PAD_RIGHT] = 1;
  step(b);
  EXPECT_EQ(b.state, BICHO_WALKING);
  EXPECT_EQ(b.facing, 1);
  EXPECT_FLOAT_EQ(b.x, 107.5f);
  EXPECT_EQ(b.resend, 0);
  b.pad[PAD_RIGHT] = 0;
  b.pad[PAD_LEFT] = 1;
  step(b);
  EXPECT_EQ(b.facing, -1);
  EXPECT_EQ(b.resend, -1);
  EXPECT_FLOAT_EQ(b.x, 100);
  b.pad[PAD_LEFT] = 0;
  step(b);
  EXPECT_EQ(b.state, BICHO_IDLE);
  EXPECT_FLOAT_EQ(b.y, 480);
}

TEST_F(Movement, OffAnEdgeABodyFallsUnlessItMayNot) {
  buildFixtureRoom();
  Body b(360, 320);
  b.vx = 50;
  step(b);
  EXPECT_EQ(b.state, BICHO_FALLING_OFF);
  EXPECT_FLOAT_EQ(b.vx, 0);
  EXPECT_FLOAT_EQ(b.vy, 0);
  EXPECT_FLOAT_EQ(b.y, 320) << "the frame that finds no floor ends there";
  stepWhile(b, BICHO_FALLING_OFF);
  EXPECT_EQ(b.state, BICHO_IDLE);
  EXPECT_FLOAT_EQ(b.y, 480);

  Body guarded(360.6f, 320.3f, BICHO_WALKING);
  guarded.vx = 150;
  step(guarded, 1);
  EXPECT_EQ(guarded.state, BICHO_IDLE);
  EXPECT_FLOAT_EQ(guarded.x, 360);
  EXPECT_FLOAT_EQ(guarded.y, 320);
  EXPECT_FLOAT_EQ(guarded.vx, 0);
}

TEST_F(Movement, JumpsRiseAndLandAndCrouchingNeedsTheKey) {
  buildFixtureRoom();
  Body b(100, 480);
  b.pressed[PAD_JUMP] = 1;
  step(b);
  EXPECT_EQ(b.state, BICHO_IN_AIR);
  EXPECT_FLOAT_EQ(b.vx, 0);
  EXPECT_FLOAT_EQ(b.y, 460);
  EXPECT_FLOAT_EQ(b.vy, -350);
  stepWhile(b, BICHO_IN_AIR);
  EXPECT_EQ(b.state, BICHO_IDLE);
  EXPECT_FLOAT_EQ(b.y, 480);

  // From walking the jump carries the jump speed forward.
  Body w(100, 480, BICHO_WALKING);
  w.pad[PAD_RIGHT] = 1;
  w.pressed[PAD_JUMP] = 1;
  step(w);
  EXPECT_EQ(w.state, BICHO_IN_AIR);
  EXPECT_FLOAT_EQ(w.vx, 85);

  Body c(100, 480);
  c.pressed[PAD_DOWN] = 1;
  c.pad[PAD_DOWN] = 1;
  step(c);
  EXPECT_EQ(c.state, BICHO_CROUCHING);
  step(c);
  EXPECT_EQ(c.state, BICHO_CROUCHING);
  c.pad[PAD_DOWN] = 0;
  step(c);
  EXPECT_EQ(c.state, BICHO_IDLE);
}

TEST_F(Movement, LaddersAreClimbedUpAndOffTheTopAndBackDown) {
  buildFixtureRoom();
  Body b(500, 480);
  b.pressed[PAD_UP] = 1;
  step(b);
  EXPECT_EQ(b.state, BICHO_ON_LADDER);
  EXPECT_FLOAT_EQ(b.x, 504);
  b.pad[PAD_UP] = 1;
  int frames = stepWhile(b, BICHO_ON_LADDER);
  EXPECT_LT(frames, 400);
  EXPECT_EQ(b.state, BICHO_IDLE);
  EXPECT_FLOAT_EQ(b.y, 320) << "off the top onto the floor of the pieza it leads into";
  b.pad[PAD_UP] = 0;
  step(b);
  EXPECT_EQ(b.state, BICHO_IDLE) << "the ledge holds it";

  b.pressed[PAD_DOWN] = 1;
  step(b);
  EXPECT_EQ(b.state, BICHO_ON_LADDER);
  EXPECT_FLOAT_EQ(b.y, 336);
  b.pad[PAD_DOWN] = 1;
  stepWhile(b, BICHO_ON_LADDER);
  EXPECT_EQ(b.state, BICHO_IDLE);
  EXPECT_FLOAT_EQ(b.y, 480);
}

TEST_F(Movement, LandingOnLeftStairsTurnsTheBodyAndItWalksThemLeft) {
  buildFixtureRoom();
  Body b(760, 380, BICHO_IN_AIR);
  b.vy = 50;
  b.pad[PAD_UP] = 1;
  step(b);
  EXPECT_EQ(b.state, BICHO_ON_STAIRS);
  EXPECT_EQ(b.facing, -1);
  EXPECT_FLOAT_EQ(b.y, 397);
  float before = b.x;
  b.pad[PAD_UP] = 0;
  for (int i = 0; i < 3; i++) {
    step(b);
    EXPECT_EQ(b.state, BICHO_ON_STAIRS) << i;
    EXPECT_LT(b.x, before) << i;
    before = b.x;
  }
}

TEST_F(Movement, AsleepNothingMovesAndViewSteeringWaitsForTheFall) {
  buildFixtureRoom();
  Body asleep(360, 200, BICHO_ASLEEP);
  asleep.pad[PAD_RIGHT] = 1;
  asleep.pressed[PAD_JUMP] = 1;
  step(asleep);
  EXPECT_EQ(asleep.state, BICHO_ASLEEP);
  EXPECT_FLOAT_EQ(asleep.x, 360);
  EXPECT_FLOAT_EQ(asleep.y, 200);

  inViewPass = 1;
  inWorldPass = 0;
  Body rising(300, 200, BICHO_IN_AIR);
  rising.vx = 50;
  rising.vy = 5;
  rising.pad[PAD_LEFT] = 1;
  step(rising);
  EXPECT_FLOAT_EQ(rising.x, 302.5f) << "at most 10 px/s down the step speed stays";
  EXPECT_EQ(rising.facing, 1);
  EXPECT_EQ(rising.resend, 0);

  Body falling(300, 200, BICHO_IN_AIR);
  falling.vx = 50;
  falling.vy = 50;
  falling.pad[PAD_LEFT] = 1;
  step(falling);
  EXPECT_FLOAT_EQ(falling.x, 301.25f) << "a rightward speed is halved for the step";
  EXPECT_FLOAT_EQ(falling.vx, 50) << "the stored speed stays";
  EXPECT_EQ(falling.facing, -1);
  EXPECT_EQ(falling.resend, -1);
}

TEST_F(Movement, BodiesFarOutsideTheRoomReadOnlyItsCells) {
  buildFixtureRoom();
  // On the heap, so that a read past the cells is caught.
  roomTerrain* cells = new roomTerrain(terrain);
  const float far[][2] = {{-500, -500}, {2000, 2000}, {500, -3000}, {500, 9000}, {-1e9f, 1e9f}, {NAN, 300}};
  for (const auto& p : far)
    for (int32_t s : {0, 101, 102, 103, 104, 105, 118, 120}) {
      Body b(p[0], p[1], s);
      b.vy = 300;
      b.vx = -40;
      for (int f : {PAD_LEFT, PAD_UP, PAD_JUMP}) b.pad[f] = b.pressed[f] = 1;
      updateHumanoidMovement(&b.state, &b.attackPhase, &b.params, b.pad, b.pressed, &b.animTime, &b.facing, &b.vx,
                             &b.vy, &type, &b.resend, &b.x, &b.y, cells, &b.marker, 0, nullptr);
    }
  delete cells;
}

// A marker that names no lift or platform, or one the body no longer stands over (it walked off
// onto the floor), is dropped in either pass, and the body keeps its own height: it climbs the
// ladder it stands at rather than being held at the platform's.
TEST_F(Movement, AStaleLiftOrPlatformMarkerIsDropped) {
  buildFixtureRoom();
  // One lift, id 1, 60 px above the floor at columns 17-18, as the world and the view hold it.
  std::unique_ptr<room> r(new room{});
  room* previous = curRoom;
  curRoom = r.get();
  const liftList keptLifts = rooms.lifts;
  clearLiftList(&rooms.lifts);
  rooms.lifts.count = 1;
  rooms.lifts.lifts[0] = lift{};
  rooms.lifts.lifts[0].id = 1;
  rooms.lifts.lifts[0].x = 17 * 48;
  rooms.lifts.lifts[0].absY = 420;
  platformDisplay shown{};
  shown.count = 1;
  shown.platforms[0] = platform{0, 1, 17 * 48, 420, 0, 100, 420, 0};
  platformDisplay* keptShown = shownPlatforms;
  shownPlatforms = &shown;
  const struct { int32_t marker; const char* what; } cases[] = {{5, "no lift or platform has the id"},
                                                                {1, "the lift is away from the body"}};
  for (uint32_t view : {0u, 1u})
    for (const auto& c : cases) {
      inViewPass = view;
      inWorldPass = !view;
      Body b(100, 480);
      b.marker = c.marker;
      step(b);
      EXPECT_EQ(b.marker, 0) << view << " " << c.what;
      EXPECT_EQ(b.state, BICHO_IDLE) << view << " " << c.what;
      EXPECT_FLOAT_EQ(b.y, 480) << view << " " << c.what;
      // At the ladder's foot with the marker still kept: a second up the ladder, not held at
      // the lift's height.
      Body l(504, 480, BICHO_ON_LADDER);
      l.marker = c.marker;
      l.pad[PAD_UP] = 1;
      for (int i = 0; i < 20; i++) step(l);
      EXPECT_LT(l.y, 400) << view << " " << c.what;
    }
  // Over the lift the body rides it.
  for (uint32_t view : {0u, 1u}) {
    inViewPass = view;
    inWorldPass = !view;
    Body b(17 * 48 + 40, 430);
    b.marker = 1;
    step(b);
    EXPECT_EQ(b.marker, 1) << view;
    EXPECT_FLOAT_EQ(b.y, 420) << view;
  }
  shownPlatforms = keptShown;
  rooms.lifts = keptLifts;
  curRoom = previous;
}

TEST_F(Movement, SpringLaunchActsOnlyInTheAir) {
  for (int32_t s : {0, 101, 102, 103, 104, 120}) {
    int32_t state = s;
    float vy = 20;
    bool launched = springLaunch(&state, &vy);
    EXPECT_EQ(launched, s == 102 || s == 103) << s;
    EXPECT_EQ(state, launched ? 103 : s) << s;
    EXPECT_FLOAT_EQ(vy, launched ? -600.0f : 20.0f) << s;
  }
}

TEST_F(Movement, HumanoidBodyFramesFollowStateTimeAndTheHeldItem) {
  std::memset(&itemTypes, 0, sizeof itemTypes);
  itemTypes.count = 4;
  itemTypes.records[1].classWord = 3;
  itemTypes.records[2].classWord = 4;
  itemTypes.records[3].subtype = 5;
  bichoType brom = humanoidType("brom");
  bichoType slow = humanoidType("serpiente");
  struct Case {
    const bichoType* type;
    int32_t state, phase, item;
    float animTime;
    int32_t y, frame;
  } cases[] = {
      {&brom, 101, 0, -1, 0.25f, 0, 4},  {&brom, 101, 0, 1, 0.25f, 0, 25}, {&slow, 101, 0, -1, 1.6f, 0, 4},
      {&brom, 104, 0, -1, 0, 100, 13},   {&brom, 104, 0, -1, 0, 108, 14},  {&brom, 0, 1, 2, 0, 0, 19},
      {&brom, 0, 1, 3, 0, 0, 7},         {&brom, 0, 1, -1, 0, 0, 6},       {&brom, 0, 2, 1, 0, 0, 7},
      {&brom, 0, 0, 1, 0, 0, 21},        {&brom, 105, 0, -1, 0, 0, 10},    {&brom, 116, 0, -1, 0, 0, 9},
      {&brom, 104, 0, -1, 0, -8, 16},    // above the room the frame stays within the ladder's four
  };
  for (const Case& c : cases)
    EXPECT_EQ(humanoidBodyFrame(c.type, c.state, c.phase, c.item, c.animTime, c.y, 0), c.frame)
        << c.type->name << " state " << c.state << " phase " << c.phase << " item " << c.item;
  std::memset(&itemTypes, 0, sizeof itemTypes);
}

}  // namespace
