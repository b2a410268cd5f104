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
#include "game/creatures/bicho.h"
#include "game/creatures/bicho_types.h"
#include "game/creatures/move_patterns.h"
#include "game/effects/fx_records.h"
#include "game/shell/game.h"
#include "game/shell/sound.h"
#include "game/world/room_cache.h"
#include "game/world/world_map.h"

namespace {

// One sprite creature's pattern values, as the world keeps them.
struct Mover {
  int32_t state = 0, landed = 0;
  float x = 0, y = 0, anchorX = 0, anchorY = 0, vx = 0, vy = 0, stateTimer = 0;
  float vars[2] = {0, 0};
  float effects[BICHO_EFFECT_SLOTS] = {};
  t_sprite sprite;
  Mover(float px, float py, int32_t s = 0) : state(s), x(px), y(py) {}
};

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
    type.hitBoxX = -8;
    type.hitBoxWidth = 16;
    type.hitBoxY = -16;
    type.hitBoxHeight = 16;
    type.imageSet = -1;
    clearRegistro(&reg);
    sounds.count = 0;
    curRegistro = &reg;
    curSoundEvents = &sounds;
    gameDt = engineClock.dt = 1.0f / 60;
    gameTime = 0;
    inWorldPass = 1;
    inViewPass = 0;
    difficulty = 2;
    savedSoundCount = gameSound.soundCount;
    gameSound.soundCount = 16;
  }
  void TearDown() override {
    gameSound.soundCount = savedSoundCount;
    curRegistro = nullptr;
    curSoundEvents = nullptr;
    gameDt = engineClock.dt = 0;
    inWorldPass = inViewPass = 0;
  }
  void solidRect(int c0, int r0, int c1, int r1) {
    for (int c = c0; c <= c1; c++)
      for (int r = r0; r <= r1; r++) setSolidTile(terrain, 1, c, r);
  }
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
  EXPECT_FLOAT_EQ(m.vy, -60);
  EXPECT_FLOAT_EQ(m.anchorY, -1);
  EXPECT_FLOAT_EQ(std::fabs(m.vx), 80);
  EXPECT_FLOAT_EQ(m.anchorX, m.vx > 0 ? 1 : -1);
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
  Mover m(990, 100, BICHO_WALKING);
  m.anchorX = 1;
  m.anchorY = 1;
  m.vx = 80;
  m.vy = 60;
  m.stateTimer = 15;
  int frames = 0;
  bool turned = false;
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
  EXPECT_FLOAT_EQ(m.vx, 40);
  // Its sprite still follows the clock: the bob of a flying bat moves with game time.
  gameTime = 0.05f;
  step(m);
  const float y1 = m.sprite.y;
  gameTime = 0.1f;
  step(m);
  EXPECT_NE(m.sprite.y, y1);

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
    Mover m(500, 499);
    m.vy = 300;
    step(m);
    EXPECT_EQ(m.state, BICHO_GONE) << mt;
  }
  // Far below the room a sinker and a faller keep moving without an undefined conversion.
  for (int32_t mt : {15, 23}) {
    type.moveType = mt;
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
      m.vx = 60;
      m.effects[48] = held ? 1.0f : 0.0f;
      float maxX = 0;
      for (int i = 0; i < 120; i++) {
        step(m);
        maxX = std::max(maxX, m.x);
      }
      EXPECT_LE(maxX, 256) << mt << " " << held;
      if (held) {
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
  const int expected = std::rand();
  std::srand(77);
  step(m);
  EXPECT_EQ(m.state, 0);
  EXPECT_EQ(std::rand(), expected);
  // Open the way to the right: it picks that pieza.
  for (int c = 16; c <= 19; c++) setSolidTile(terrain, 0, c, 12);
  step(m);
  EXPECT_EQ(m.state, BICHO_WALKING);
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
    seedRnd(123);
    for (int i = 0; i < 5; i++) step(m, 1);
    EXPECT_EQ(std::rand(), expected) << c.moveType;
    EXPECT_EQ(randomCursor, 123) << c.moveType;
    EXPECT_EQ(reg.count, 0) << c.moveType;
    EXPECT_EQ(sounds.count, 0) << c.moveType;
  }
  // A bat in flight moves on the view exactly as in the world.
  bat();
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
  m.vy = 450;
  int bursts = 0;
  for (int i = 0; i < 60 && m.state != BICHO_GONE; i++) {
    const int before = reg.count;
    step(m);
    if (reg.count > before) bursts++;
  }
  EXPECT_EQ(bursts, 1);
  EXPECT_EQ(reg.count, 4);
  EXPECT_EQ(reg.codes[0], 22);
}

TEST_F(MovePatterns, AsleepNothingMovesAndTheCasterCountsDown) {
  type.moveType = 9;
  Mover m(300, 200, BICHO_ASLEEP);
  m.vx = 10;
  step(m);
  EXPECT_FLOAT_EQ(m.x, 300);
  type.moveType = 4;
  Mover c(300, 200, BICHO_CASTING);
  c.stateTimer = 1;
  step(c);
  EXPECT_NEAR(c.stateTimer, 1 - gameDt, 1e-6);
}

}  // namespace
