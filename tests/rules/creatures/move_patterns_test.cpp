// Movement patterns of sprite creatures on small terrain fixtures, in the world pass and in the
// view pass: the bat's rest, take-off, flight and landing, holds, walkers at ledges, the
// wanderer walled in, fallers leaving the room, and the view pass leaving the generators alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/clock.h"
#include "engine/core/random.h"
#include "engine/render/sprite.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/move_patterns.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/session/editors/editor.h"
#include "game/rules/creatures/fx_records.h"
#include "game/session/loop/game.h"
#include "game/view/base/sound.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/world_map.h"

namespace {

// One sprite creature's pattern values, as the world keeps them.
struct Mover {
  int32_t state = 0, landed = 0;
  // The anchor pair means something different in each pattern: the bat keeps its direction there
  // as 1 or -1, the wanderer its goal in pixels, and the wall crawler its heading and its drawn
  // angle in degrees.
  float x = 0, y = 0, anchorX = 0, anchorY = 0, vx = 0, vy = 0, stateTimer = 0;
  float vars[2] = {0, 0};
  float effects[BICHO_EFFECT_SLOTS] = {};
  t_sprite sprite;
  // Takes just a position and a state; the rest starts at 0, so a test has to set the speeds,
  // timer and anchor its pattern needs.
  Mover(float px, float py, int32_t s = 0) : state(s), x(px), y(py) {}
};

// Runs a pattern on plain values, mostly without a creature or room behind them: a test shapes the
// terrain and the type, calls step() once per frame and compares the Mover. The record and the
// sound queue are attached so that side effects can be counted.
struct MovePatterns : ::testing::Test {
  roomTerrain terrain;
  bichoType type;
  Registro reg;
  soundEventQueue sounds;
  int savedSoundCount = 0;

  void SetUp() override {
    std::memset(&terrain, 0, sizeof terrain);
    std::memset(&type, 0, sizeof type);
    type.scale = 1.0f;
    // The box spans 8 px to either side of x and 16 px up from y, so y is the feet: a body
    // standing on tile row 20 has y 320.
    type.hitBoxX = -8;
    type.hitBoxWidth = 16;
    type.hitBoxY = -16;
    type.hitBoxHeight = 16;
    type.imageSet = -1;
    clearRegistro(&reg);
    sounds.count = 0;
    curRegistro = &reg;
    curSoundEvents = &sounds;
    // Both clocks run at 60 frames a second, so a speed of 60 moves a body 1 px per step and 120
    // steps are two seconds.
    gameDt = engineClock.dt = 1.0f / 60;
    gameTime = 0;
    // Tests run as the world's pass unless they switch these flags themselves; TearDown clears
    // both.
    inWorldPass = 1;
    inViewPass = 0;
    difficulty = 2;
    savedSoundCount = gameSound.soundCount;
    // The sound ids used in these tests, 5, 7 and 9, lie below this count; the former count is
    // restored afterwards.
    gameSound.soundCount = 16;
  }
  void TearDown() override {
    gameSound.soundCount = savedSoundCount;
    curRegistro = nullptr;
    curSoundEvents = nullptr;
    gameDt = engineClock.dt = 0;
    inWorldPass = inViewPass = 0;
  }
  // Both ends are included. Tiles are 16 px wide and high, so column c starts at x 16 * c and row
  // r at y 16 * r.
  void solidRect(int c0, int r0, int c1, int r1) {
    for (int c = c0; c <= c1; c++)
      for (int r = r0; r <= r1; r++) setSolidTile(terrain, 1, c, r);
  }
  // One frame of the pattern. The Mover's fields go in by address, so the results of one step are
  // the input of the next.
  void step(Mover& m, int32_t foe = 0, int32_t phase = 0) {
    runMovePattern(&type, &m.state, &m.x, &m.y, &m.anchorX, &m.anchorY, &m.vx, &m.vy, &m.stateTimer, m.vars,
                   float(type.patternRate), &terrain, &m.sprite, phase, m.effects, foe, &m.landed, nullptr);
  }
  void bat() {
    type.moveType = 7;
    type.speedParam3 = 80;
    type.speedParam4 = 60;
    type.spawnSound = 5;
  }
};

TEST_F(MovePatterns, ABatRestsUntilAFoeSharesItsRegionThenTakesOff) {
  bat();
  Mover m(200, 300);
  m.stateTimer = 0.01f;
  // Ten seconds of rest, far longer than the timer's upper limit of 3, so it runs out and starts
  // anew several times without a take-off.
  for (int i = 0; i < 600; i++) {
    step(m);
    ASSERT_EQ(m.state, 0);
    ASSERT_GE(m.stateTimer, -gameDt);
    ASSERT_LE(m.stateTimer, 3.0f);
  }
  EXPECT_EQ(reg.count, 0);
  EXPECT_EQ(sounds.count, 0);
  // With a foe it leaves when the timer runs out.
  m.stateTimer = 0.001f;
  step(m, 1);
  ASSERT_EQ(m.state, BICHO_WALKING);
  // Up is negative y. The vertical speed comes from speedParam4 and the horizontal from
  // speedParam3, and the anchor holds the sign of each; left or right is random, so only the size
  // of vx is fixed.
  EXPECT_FLOAT_EQ(m.vy, -60);
  EXPECT_FLOAT_EQ(m.anchorY, -1);
  EXPECT_FLOAT_EQ(std::fabs(m.vx), 80);
  EXPECT_FLOAT_EQ(m.anchorX, m.vx > 0 ? 1 : -1);
  // Taking off lifts the bat by 8 px, from 300 to 292, clear of where it rested.
  EXPECT_FLOAT_EQ(m.y, 292);
  EXPECT_GE(m.stateTimer, 10);
  EXPECT_LT(m.stateTimer, 20);
  ASSERT_EQ(reg.count, 1);
  EXPECT_EQ(reg.codes[0], 28);
  ASSERT_EQ(sounds.count, 1);
  EXPECT_EQ(sounds.events[0].soundId, 5);
}

TEST_F(MovePatterns, AFlyingBatTurnsAtTheRoomBoundsAndLandsOnTwoSolidTiles) {
  bat();
  solidRect(0, 20, 62, 30);  // a thick floor from y 320
  // It starts 2 px short of the turning point at x 992, so the turn comes early in the flight.
  Mover m(990, 100, BICHO_WALKING);
  m.anchorX = 1;
  m.anchorY = 1;
  m.vx = 80;
  m.vy = 60;
  m.stateTimer = 15;
  int frames = 0;
  bool turned = false;
  // The limit of 2000 frames keeps a bat that fails to land from hanging the test; the state check
  // after the loop then reports it.
  while (m.state == BICHO_WALKING && frames++ < 2000) {
    step(m);
    if (m.anchorX < 0) turned = true;
    ASSERT_LE(m.x, 1010) << "it turns at x 992 and brakes";
  }
  EXPECT_TRUE(turned);
  ASSERT_EQ(m.state, 0);
  // It lands once its box bottom reaches the floor's tile row 20 and stands on its top.
  EXPECT_FLOAT_EQ(m.y, 320);
  EXPECT_FLOAT_EQ(m.anchorX, 0);
  EXPECT_FLOAT_EQ(m.anchorY, 0);
  EXPECT_GE(m.stateTimer, 2);
  EXPECT_LT(m.stateTimer, 4);
}

TEST_F(MovePatterns, EffectFortyHoldsAFlyingBatButNotAJumper) {
  bat();
  type.frameCount = 2;
  Mover m(500, 200, BICHO_WALKING);
  m.anchorX = 1;
  m.anchorY = -1;
  m.vx = 40;
  m.vy = -30;
  m.stateTimer = 15;
  m.effects[40] = 1;
  for (int i = 0; i < 10; i++) step(m);
  EXPECT_FLOAT_EQ(m.x, 500);
  EXPECT_FLOAT_EQ(m.y, 200);
  // The hold stops the motion but keeps the speed, so the flight has its course left when the
  // effect ends.
  EXPECT_FLOAT_EQ(m.vx, 40);
  // Its sprite still follows the clock: the bob of a flying bat moves with game time.
  gameTime = 0.05f;
  step(m);
  const float y1 = m.sprite.y;
  gameTime = 0.1f;
  step(m);
  EXPECT_NE(m.sprite.y, y1);

  // The same effect on moveType 9: it moves sideways and gathers downward speed all the same.
  type.moveType = 9;
  Mover j(500, 100);
  j.vx = 30;
  j.effects[40] = 1;
  step(j);
  EXPECT_GT(j.x, 500);
  EXPECT_GT(j.vy, 0);
}

TEST_F(MovePatterns, FallersBelowTheRoomAreGoneAndFarPositionsStayDefined) {
  for (int32_t mt : {9, 14, 25}) {
    type.moveType = mt;
    // At speed 300 one frame adds 5 px, which takes the body from 499 past the bottom of the room
    // in a single step.
    Mover m(500, 499);
    m.vy = 300;
    step(m);
    EXPECT_EQ(m.state, BICHO_GONE) << mt;
  }
  // Far below the room a sinker and a faller keep moving without an undefined conversion.
  for (int32_t mt : {15, 23}) {
    type.moveType = mt;
    // 3e10 does not fit a 32-bit int, and in C++ converting such a float to int is undefined, so a
    // position has to be limited before it is turned into an integer.
    Mover m(1e9f, 3e10f);
    m.vy = 100;
    step(m);
    EXPECT_TRUE(std::isfinite(m.y)) << mt;
  }
}

TEST_F(MovePatterns, TheDirectionalWalkerTakesADirectionAndATimer) {
  type.moveType = 0;
  type.patternMode = 1;
  Mover m(600, 300);
  step(m);
  EXPECT_FLOAT_EQ(m.vx, -1);
  EXPECT_LE(m.stateTimer, 4);
  EXPECT_GE(m.stateTimer, -gameDt);
  // A wall four columns right sends it left, one four columns left sends it right.
  solidRect(600 / 16 + 4, 300 / 16 - 1, 600 / 16 + 4, 300 / 16 - 1);
  m.vx = 1;
  step(m);
  EXPECT_FLOAT_EQ(m.vx, -1);
  // The first wall must go, so that the turn to the right can come only from the tile in column
  // 33.
  std::memset(&terrain, 0, sizeof terrain);
  solidRect(600 / 16 - 4, 300 / 16 - 1, 600 / 16 - 4, 300 / 16 - 1);
  step(m);
  EXPECT_FLOAT_EQ(m.vx, 1);
}

TEST_F(MovePatterns, LedgeWalkersTurnAtTheEndAndStandUnderEffectFortyEight) {
  // A ledge from column 5 to 15 (x 80..255) at row 20 (y 320).
  solidRect(5, 20, 15, 20);
  for (int32_t mt : {5, 10}) {
    for (bool held : {false, true}) {
      type.moveType = mt;
      type.patternRate = 3;
      Mover m(240, 320);
      // Two seconds at 60 would carry the walker from 240 to 360, well past the ledge's end at
      // 256, so staying within 256 shows that it turned or stood.
      m.vx = 60;
      m.effects[48] = held ? 1.0f : 0.0f;
      float maxX = 0;
      for (int i = 0; i < 120; i++) {
        step(m);
        maxX = std::max(maxX, m.x);
      }
      EXPECT_LE(maxX, 256) << mt << " " << held;
      if (held) {
        // The held walker stays in place with its speed untouched, so vx alone does not tell
        // whether it moves.
        EXPECT_FLOAT_EQ(m.vx, 60) << mt;
      } else {
        EXPECT_LT(m.x, 240) << mt << ": it turned and walked back";
      }
    }
  }
}

TEST_F(MovePatterns, TheBouncingMoverReversesVerticallyOnlyAtSolidTiles) {
  type.moveType = 3;
  Mover m(500, 200);
  m.vx = 0;
  m.vy = 60;
  // Ten frames at speed 60 cover 10 px, from 200 to about 210.
  for (int i = 0; i < 10; i++) step(m);
  EXPECT_FLOAT_EQ(m.vy, 60) << "open air keeps its course";
  EXPECT_GT(m.y, 205);
  solidRect(0, 15, 62, 15);  // a floor at y 240
  for (int i = 0; i < 120; i++) {
    step(m);
    ASSERT_LT(m.y, 240);
  }
  EXPECT_LT(m.vy, 0);
}

TEST_F(MovePatterns, AWalledInWandererWaitsWithoutDrawing) {
  type.moveType = 8;
  solidRect(0, 0, 62, 30);
  // Free the middle tile of the pieza (5, 2) only.
  setSolidTile(terrain, 0, 16, 12);
  Mover m(5 * 48 + 32, 2 * 80 + 48);
  m.anchorX = m.x;
  m.anchorY = m.y;
  std::srand(77);
  // The first value after seeding is noted and the seed set again. If the step drew even once, the
  // later rand() would return the second value instead.
  const int expected = std::rand();
  std::srand(77);
  step(m);
  EXPECT_EQ(m.state, 0);
  EXPECT_EQ(std::rand(), expected);
  // Open the way to the right: it picks that pieza.
  for (int c = 16; c <= 19; c++) setSolidTile(terrain, 0, c, 12);
  step(m);
  EXPECT_EQ(m.state, BICHO_WALKING);
  // The goal lies from x 304 up to but not including 336, which is the middle or right column of
  // pieza 6.
  EXPECT_GE(m.anchorX, 6 * 48 + 16);
  EXPECT_LT(m.anchorX, 6 * 48 + 48);
}

TEST_F(MovePatterns, TheViewPassMovesButNeverDrawsRandomNumbers) {
  inWorldPass = 0;
  inViewPass = 1;
  struct Case {
    int32_t moveType, state;
    float stateTimer;
  };
  // The states and timers are ones at which a pattern is due to choose anew. A bat at rest with
  // its timer run out and a foe near, for example, takes off in the world pass, with random
  // values, a record entry and a sound.
  const Case cases[] = {{7, 0, -1}, {6, 0, -1}, {0, 0, 0}, {2, 0, 0}, {21, 0, 0}, {26, 0, -1}, {29, 0, 0}, {8, 0, 0}};
  for (const Case& c : cases) {
    type.moveType = c.moveType;
    type.patternMode = 1;
    type.runSpeed = 2;
    type.speedParam3 = 80;
    type.speedParam4 = 60;
    Mover m(300, 200, c.state);
    m.stateTimer = c.stateTimer;
    m.anchorX = 300;
    m.anchorY = 200;
    if (c.moveType == 29) m.anchorX = m.anchorY = 0;
    std::srand(5);
    const int expected = std::rand();
    std::srand(5);
    // There are two generators to watch: the C library's rand() and the game's own, whose cursor
    // still has to read 123 after the steps.
    seedRnd(123);
    for (int i = 0; i < 5; i++) step(m, 1);
    EXPECT_EQ(std::rand(), expected) << c.moveType;
    EXPECT_EQ(randomCursor, 123) << c.moveType;
    EXPECT_EQ(reg.count, 0) << c.moveType;
    EXPECT_EQ(sounds.count, 0) << c.moveType;
  }
  // A bat in flight moves on the view exactly as in the world.
  bat();
  // Two bats with equal values, one stepped as the world and one as the view. They are compared
  // after every frame, so the first difference is reported with its frame number.
  Mover w(400, 200, BICHO_WALKING), v(400, 200, BICHO_WALKING);
  for (Mover* m : {&w, &v}) {
    m->anchorX = 1;
    m->anchorY = -1;
    m->vx = 80;
    m->vy = -60;
    m->stateTimer = 15;
  }
  for (int i = 0; i < 120; i++) {
    inWorldPass = 1;
    step(w);
    inWorldPass = 0;
    // The view's bat gets another phase, 3 instead of 0, and its path must not depend on it.
    step(v, 0, 3);
    ASSERT_FLOAT_EQ(v.x, w.x) << i;
    ASSERT_FLOAT_EQ(v.y, w.y) << i;
  }
}

TEST_F(MovePatterns, TheBursterBurstsOnce) {
  type.moveType = 25;
  type.spawnSound = 9;
  solidRect(0, 20, 62, 30);
  Mover m(500, 300);
  // At 450 the body falls 7.5 px per frame, so it reaches the floor 20 px below within a few
  // frames and the loop has ample room to show a second burst.
  m.vy = 450;
  int bursts = 0;
  for (int i = 0; i < 60 && m.state != BICHO_GONE; i++) {
    const int before = reg.count;
    step(m);
    // Frames that add entries are counted, not the entries: the one burst writes four of them in a
    // single step.
    if (reg.count > before) bursts++;
  }
  EXPECT_EQ(bursts, 1);
  EXPECT_EQ(reg.count, 4);
  EXPECT_EQ(reg.codes[0], 22);
}

TEST_F(MovePatterns, AsleepNothingMovesAndTheCasterCountsDown) {
  type.moveType = 9;
  Mover m(300, 200, BICHO_ASLEEP);
  // Without the sleeping state this speed would move a body of moveType 9 in the first step.
  m.vx = 10;
  step(m);
  EXPECT_FLOAT_EQ(m.x, 300);
  type.moveType = 4;
  Mover c(300, 200, BICHO_CASTING);
  c.stateTimer = 1;
  step(c);
  EXPECT_NEAR(c.stateTimer, 1 - gameDt, 1e-6);
}

// The wall crawler (moveType 11) and the hopper (moveType 13).
struct Crawlers : MovePatterns {
  void SetUp() override {
    MovePatterns::SetUp();
    type.moveType = 11;
    // The first is the crawling speed, the second the speed of its lunge at a foe on the floor.
    type.speedParam3 = 60;
    type.speedParam4 = 120;
  }
  // Calls the crawler's own function, so these tests do not depend on how runMovePattern chooses
  // by moveType.
  void crawl(Mover& m) {
    moveWallCrawler(&type, &m.state, &m.x, &m.y, &m.anchorX, &m.anchorY, &m.vx, &m.vy, &m.stateTimer, m.vars,
                    &terrain, &m.sprite, 0, m.effects, 0);
  }
  void hop(Mover& m) {
    moveHopper(&type, &m.state, &m.x, &m.y, &m.anchorX, &m.anchorY, &m.vx, &m.vy, &m.stateTimer, m.vars, &terrain,
               &m.sprite, 0, m.effects);
  }
};

TEST_F(Crawlers, AWallAheadTurnsItUpAndItsAngleFollowsAtThreeHundredSixtyDegreesASecond) {
  solidRect(0, 20, 62, 21);  // a floor at y 320
  solidRect(6, 0, 6, 19);    // a wall whose face is at x 96
  Mover m(60, 320, BICHO_WALKING);
  m.vx = 60;
  int frames = 0;
  while (m.anchorX == 0 && frames++ < 200) crawl(m);
  // The heading jumps to 90 at once, which means up the wall, while the drawn angle in anchorY
  // follows over several frames. The body stops 1 px before the wall's face at 96.
  ASSERT_FLOAT_EQ(m.anchorX, 90);
  EXPECT_FLOAT_EQ(m.x, 95);
  EXPECT_FLOAT_EQ(m.y, 319);
  EXPECT_FLOAT_EQ(m.vx, 0);
  EXPECT_FLOAT_EQ(m.vy, -60);
  EXPECT_NEAR(m.anchorY, 6, 1e-3);  // one frame of the turn
  // At 6 degrees a frame the angle stands at 7 * 6 = 42 after these six steps and at 48 after the
  // next one.
  for (int i = 0; i < 6; i++) crawl(m);
  EXPECT_LT(m.anchorY, 45);
  crawl(m);  // 0.133 s after the turn
  EXPECT_GT(m.anchorY, 45);
  // Sixty more frames would add 360 degrees if the turn did not stop at the heading.
  for (int i = 0; i < 60; i++) crawl(m);
  EXPECT_FLOAT_EQ(m.anchorY, 90) << "it never turns past its heading";
  EXPECT_FLOAT_EQ(m.x, 95) << "it climbs the wall's face";
  EXPECT_LT(m.y, 300);
}

TEST_F(Crawlers, ALedgesEndTurnsItDownTheSideAtTheNextMultipleOfFortyEight) {
  solidRect(0, 20, 10, 21);  // a ledge to x 175
  Mover m(150, 320, BICHO_WALKING);
  m.vx = 60;
  int frames = 0;
  while (m.anchorX == 0 && frames++ < 200) crawl(m);
  // Heading 270 is down the side. The ledge ends at x 175 and the next multiple of 48 is 4 * 48 =
  // 192, so the crawler climbs down there.
  EXPECT_FLOAT_EQ(m.anchorX, 270);
  EXPECT_FLOAT_EQ(m.x, 192);
  EXPECT_FLOAT_EQ(m.vy, 60);
  EXPECT_FLOAT_EQ(m.vx, 0);
  // Standing on a multiple of 48 it stays there.
  Mover n(144, 200, BICHO_WALKING);
  // Heading and angle agree, so no turn is under way. At x 144, which is 3 * 48, the crawler is
  // already on the right face of column 8 and must not be moved on to 192.
  n.anchorX = n.anchorY = 270;
  solidRect(8, 10, 8, 15);
  n.vy = 60;
  crawl(n);
  EXPECT_FLOAT_EQ(n.x, 144);
}

TEST_F(Crawlers, AFirstStepClimbsToTheCeilingOrToTheTopRowOfAnOpenColumn) {
  std::srand(3);
  Mover open(200, 300);
  crawl(open);
  EXPECT_EQ(open.state, BICHO_WALKING);
  EXPECT_FLOAT_EQ(open.y, 8) << "it stops at the top row";
  solidRect(0, 0, 62, 4);  // a ceiling ending at row 4
  Mover under(200, 300);
  crawl(under);
  // The ceiling fills rows 0 to 4, so the crawler hangs at the middle of row 5: 80 + 8 = 88.
  EXPECT_FLOAT_EQ(under.y, 16 * 5 + 8);
  // The climb puts it at x 191, and one frame of crawling at speed 60 then adds 1 px to either
  // side, because the first direction is random.
  EXPECT_NEAR(under.x, 16 * 12 - 1, 1.01f) << "it crawls on in the same frame";
  EXPECT_FLOAT_EQ(under.anchorX, 180);
  EXPECT_FLOAT_EQ(std::fabs(under.vx), 60);
  // On the view the first direction is the record's.
  inWorldPass = 0;
  Mover view(200, 300);
  view.vx = 0;
  crawl(view);
  EXPECT_EQ(view.state, BICHO_WALKING);
  // A vx of 0 stays 0 on the view, where the direction is taken over and not drawn.
  EXPECT_FLOAT_EQ(view.vx, 0);
}

TEST_F(Crawlers, FromTheCeilingItDropsOntoAFoeBelowAndCrawlsOnWhereItLands) {
  solidRect(0, 0, 62, 4);    // ceiling, its face at y 80
  solidRect(0, 20, 62, 21);  // floor at y 320
  initBichoPool(&bichoPool);
  bichoType& ct = bichoTypes.records[0];
  std::memset(&ct, 0, sizeof ct);
  // Record 0 has to be filled before the creatures are made, since initBicho gets type index 0.
  ct = type;
  roomBichoList list{};
  bicho* crawler = allocBicho(&bichoPool);
  initBicho(crawler, 0, 300, 88);
  crawler->typeCopy = type;
  crawler->team = 1;
  crawler->state = BICHO_WALKING;
  crawler->anchorX = crawler->anchorY = 180;
  bicho* foe = allocBicho(&bichoPool);
  initBicho(foe, 0, 330, 320);
  foe->team = 0;
  list.count = 2;
  list.bichos[0] = crawler;
  list.bichos[1] = foe;
  // checkBichoContacts gets just one creature and finds the other through this global list.
  currentRoomBichos = &list;
  checkBichoContacts(crawler);
  EXPECT_EQ(crawler->state, BICHO_WALKING) << "30 px to the side it stays";
  foe->x = 315;
  checkBichoContacts(crawler);
  ASSERT_EQ(crawler->state, BICHO_FALLING_OFF);
  // The fall goes on in a Mover because crawl() works on one; position and state are carried over,
  // and the speed starts at 0.
  Mover m(crawler->x, crawler->y, crawler->state);
  m.anchorX = m.anchorY = 180;
  int frames = 0;
  while (m.state == BICHO_FALLING_OFF && frames++ < 300) {
    crawl(m);
    // The falling speed is capped at 240, or 4 px per frame, well under the height of a tile.
    ASSERT_LE(m.vy, 240);
  }
  EXPECT_EQ(m.state, BICHO_WALKING);
  EXPECT_FLOAT_EQ(m.anchorX, 0);
  EXPECT_FLOAT_EQ(m.y, 320);
  // On the floor a foe 50 px ahead makes it lunge; 100 px away nothing.
  crawler->state = BICHO_WALKING;
  crawler->anchorX = 0;
  crawler->x = 300;
  crawler->y = 320;
  crawler->vx = -60;
  crawler->lastSentState = 5;
  foe->x = 400;
  checkBichoContacts(crawler);
  EXPECT_FLOAT_EQ(crawler->vx, -60);
  foe->x = 350;
  checkBichoContacts(crawler);
  // The lunge reverses the crawler: it was going left at 60 and now goes right, toward the foe, at
  // speedParam4. lastSentState was set to 5 beforehand so that its reset to -1 can be seen.
  EXPECT_FLOAT_EQ(crawler->vx, 120);
  EXPECT_EQ(crawler->lastSentState, -1);
  // The list is local to this test, so the global must let go of it before the test returns.
  currentRoomBichos = nullptr;
  freeBichoPool(&bichoPool);
}

TEST_F(Crawlers, OfTwoCrawlersGoingOneWayTheEarlierInThePoolTurnsAndHeadOnTheyPass) {
  initBichoPool(&bichoPool);
  std::memset(&bichoTypes.records[0], 0, sizeof(bichoType));
  bichoTypes.records[0] = type;
  roomBichoList list{};
  bicho* a = allocBicho(&bichoPool);
  initBicho(a, 0, 300, 320);
  bicho* b = allocBicho(&bichoPool);
  initBicho(b, 0, 305, 320);
  // Which of the two gives way depends on their order in the pool, so the test first makes sure of
  // it. The list holds them the other way round, which shows that list order plays no part.
  ASSERT_LT(a, b);
  for (bicho* c : {a, b}) {
    c->typeCopy = type;
    c->team = 1;
    c->state = BICHO_WALKING;
  }
  list.count = 2;
  list.bichos[0] = b;
  list.bichos[1] = a;
  currentRoomBichos = &list;
  struct Case {
    float avx, bvx;
    bool aTurns;
  };
  // The crawlers are 5 px apart. The earlier one turns when the other goes the same way or stands,
  // and keeps its course when the other comes toward it.
  for (const Case& c : {Case{60, 60, true}, Case{60, 0, true}, Case{60, -60, false}}) {
    a->vx = c.avx;
    b->vx = c.bvx;
    checkBichoContacts(b);
    EXPECT_FLOAT_EQ(b->vx, c.bvx) << "the later one never reacts";
    checkBichoContacts(a);
    EXPECT_FLOAT_EQ(a->vx, c.aTurns ? -c.avx : c.avx) << c.bvx;
  }
  b->x = 310;
  a->vx = b->vx = 60;
  checkBichoContacts(a);
  EXPECT_FLOAT_EQ(a->vx, 60) << "10 px apart they are not within 10 px";
  currentRoomBichos = nullptr;
  freeBichoPool(&bichoPool);
}

TEST_F(Crawlers, AnUpsideDownHopperSnapsToTheCeilingAndJumpsDownward) {
  type.moveType = 13;
  // Bit 13 of the display flags is what hangs the hopper from the ceiling, turning its sprite and
  // its jumps over.
  type.displayFlags = 1u << 13;
  type.speedParam3 = 40;
  type.speedParam4 = 150;
  type.hitBoxWidth = 16;
  type.hitBoxHeight = 16;
  solidRect(0, 0, 62, 5);  // ceiling, its face at y 96
  Mover m(300, 200);
  m.vx = -1;
  hop(m);
  EXPECT_EQ(m.state, BICHO_BUSY);
  EXPECT_FLOAT_EQ(m.y, 96);
  // The -1 set before gives only the direction; the size comes from speedParam3.
  EXPECT_FLOAT_EQ(m.vx, -40);
  EXPECT_GE(m.stateTimer, 1 - gameDt);
  EXPECT_LE(m.stateTimer, 2);
  // The counter runs through both loops: up to 400 frames for the jump to begin, and 800 in all
  // until it is back on the ceiling.
  int frames = 0;
  while (m.state != BICHO_IN_AIR && frames++ < 400) hop(m);
  ASSERT_EQ(m.state, BICHO_IN_AIR);
  EXPECT_GT(m.vy, 0) << "it jumps downward";
  EXPECT_EQ(m.sprite.flipY, 1);
  while (m.state == BICHO_IN_AIR && frames++ < 800) hop(m);
  EXPECT_EQ(m.state, 0) << "it falls back up onto the ceiling";
  EXPECT_FLOAT_EQ(m.y, 96);
}

TEST_F(Crawlers, AHopperJumpingIntoAWallStepsBackAndReverses) {
  type.moveType = 13;
  type.speedParam3 = 60;
  type.speedParam4 = 100;
  type.hitBoxWidth = 16;
  type.hitBoxHeight = 16;
  solidRect(0, 20, 62, 21);  // floor at y 320
  solidRect(20, 0, 20, 19);  // wall from x 320
  // With a half width of 8 the right side is at 319, 1 px before the wall. One frame at speed 60
  // would bring it to the wall at 320, so x goes back to 311 and vx changes sign.
  Mover m(311, 300, BICHO_IN_AIR);
  m.vx = 60;
  m.vy = -50;
  hop(m);
  EXPECT_FLOAT_EQ(m.x, 311);
  EXPECT_FLOAT_EQ(m.vx, -60);
  // Landing queues its sound in the world pass.
  type.spawnSound = 7;
  Mover l(200, 318, BICHO_IN_AIR);
  // One frame at 200 adds about 3.3 px, which would put the feet near 321; landing sets them on
  // the floor's top at 320 and starts a rest of 2 seconds.
  l.vy = 200;
  hop(l);
  EXPECT_EQ(l.state, 0);
  EXPECT_FLOAT_EQ(l.y, 320);
  EXPECT_FLOAT_EQ(l.stateTimer, 2);
  ASSERT_EQ(sounds.count, 1);
  EXPECT_EQ(sounds.events[0].soundId, 7);
}

}  // namespace

namespace {

// The figure pattern starts each creature at a random point of its figure, except while the
// map editor shows the room's creatures as placed (its creature mode makes them again every
// frame): a random start there would make the figure jump from frame to frame.
TEST_F(MovePatterns, TheFigureStartsWithoutARandomTimerInTheEditorsCreatureMode) {
  type.moveType = 2;
  type.patternRate = 1;
  struct Case {
    uint32_t editorOn;
    int32_t mode;
    bool random;
  } cases[] = {{0, EDITOR_MONSTERS, true}, {1, EDITOR_TILES, true}, {1, EDITOR_MONSTERS, false}};
  // The editor's state is global, so a whole copy is kept and put back at the end.
  const t_editor kept = gEditor;
  for (const Case& c : cases) {
    gEditor.running = c.editorOn;
    gEditor.tools.mode = c.mode;
    bool anyRandom = false;
    // A single random start could by chance fall next to 0 and look like none, so up to eight
    // seeds are tried until one shows it.
    for (int seed = 1; seed <= 8 && !anyRandom; seed++) {
      seedRnd(seed);
      Mover m(400, 300);
      step(m);
      // A timer that begins at 0 reads exactly one frame after one step; anything else means a
      // random start was added.
      anyRandom = std::fabs(m.stateTimer - gameDt) > 1e-4f;
    }
    EXPECT_EQ(anyRandom, c.random) << "editor " << c.editorOn << " mode " << c.mode;
  }
  gEditor = kept;
}

}  // namespace
