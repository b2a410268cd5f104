// The bosses of body classes 10 to 14 in the sample world's late boss wing, headless: the wing's
// rooms and how they join, then the class rules the fights hang on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/challenges.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/prota_update.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bosses.h"
#include "game/rules/creatures/bosses_10_to_14.h"
#include "game/rules/creatures/creature_services.h"
#include "game/rules/creatures/hit_pass.h"
#include "game/rules/creatures/hit_zones.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/creatures/spawners.h"
#include "game/rules/creatures/boss_animation_10_to_14.h"
#include "game/session/loop/game.h"
#include "game/session/shell/world_build.h"
#include "game/rules/base/game_utils.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/world_map.h"
#include "tests/common/sample_content.h"

namespace {

// At 25 frames to the second, timed checks add up this step and allow a frame or so of error,
// because a state can only change on a frame.
constexpr float FRAME_LENGTH = 0.04f;
// Indexed by body class minus 10, in the same order as the room table in startAtBoss.
const char* const LATE_BOSS_NAMES[5] = {"jefe esqueleto", "jefe guante", "jefe mancha", "jefe cloaca", "jefe golem"};

// Starts a real world for each fight and keeps three pointers into it: the room, the hero and the
// hero's creature. startIn sets them, and they are valid only until endGame or the next start.
struct LateBosses : StartedWorldTest {
  room* r = nullptr;
  bicho* body = nullptr;
  prota* hero = nullptr;

  void startIn(int rx, int ry, int x = 40) {
    std::string start = std::to_string(rx) + " " + std::to_string(ry) + " 0 " + std::to_string(x) + " 480";
    // The start place, given as room x, y and z and then the position, has to be in the
    // environment before newGameWorld builds the world and seats the hero.
    setenv("MORVAK_TEST_START", start.c_str(), 1);
    newGameWorld(&gameCore, 0);
    hero = players.seats[0].protaPtr;
    r = hero->currentRoom;
    body = hero->creature;
  }
  // A new game in the room of boss class k (10..14) by its entrance; the boss, asleep.
  bicho* startAtBoss(int k) {
    // Room column, room row and the hero's x. The first three rooms are entered from the left; the
    // last two are entered from the right, hence 800 and 900.
    static const int ROOMS[5][3] = {{13, 9, 40}, {14, 9, 40}, {15, 9, 40}, {15, 10, 800}, {14, 10, 900}};
    const int* w = ROOMS[k - 10];
    startIn(w[0], w[1], w[2]);
    EXPECT_EQ(r->x, w[0]);
    bicho* boss = findRoomBichoByName(&r->bichos, LATE_BOSS_NAMES[k - 10]);
    EXPECT_NE(boss, nullptr) << k;
    return boss;
  }
  // One frame on the game's own clock: the cycle timers and the second's pulse run.
  static void clockFrame(float dt) {
    // The step must be set before advanceGameClock, which works from it, and the pass flag is
    // raised only around updateWorld so that code called afterwards does not think it is inside
    // the pass.
    engineClock.dt = dt;
    advanceGameClock();
    engineClock.total += dt;
    inWorldPass = 1;
    inViewPass = 0;
    updateWorld();
    inWorldPass = 0;
  }
  // The bell, then frames until the boss has left its intro (cut short).
  void wake(bicho* boss) {
    // Creature code works on the current room, so the helpers set it just for the call and put
    // null back after it.
    setCurrentRoom(r);
    wakeBosses(&r->bichos);
    setCurrentRoom(nullptr);
    // States below 10 belong to the intro. Raising the timer to 9 in state 1 skips the long wait
    // there, and the limit of 200 frames, 8 seconds, keeps a boss that never wakes from hanging
    // the test; callers check the state afterwards.
    for (int f = 0; f < 200 && boss->state < 10; f++) {
      if (boss->state == 1) boss->stateTimer = std::fmax(boss->stateTimer, 9.0f);
      clockFrame(FRAME_LENGTH);
    }
  }
  // One step of the boss alone in its room, with the frame's clocks.
  // One step of the boss alone in its room; the frame's clocks advance unless the game's clock
  // already did (clocked).
  void step(bicho* boss, float dt = FRAME_LENGTH, bool clocked = false) {
    setCurrentRoom(r);
    // Both steps are set because the update runs outside updateWorld, where nobody else has
    // prepared them for this frame.
    gameDt = engineClock.dt = dt;
    if (!clocked) gameTime += dt;
    engineClock.total += dt;
    switch (boss->typeCopy.bodyClass) {
      case 10: updateBodyClass10(boss); break;
      case 11: updateBodyClass11(boss); break;
      case 12: updateBodyClass12(boss); break;
      case 13: updateBodyClass13(boss); break;
      case 14: updateBodyClass14(boss); break;
      default: break;
    }
    setCurrentRoom(nullptr);
  }
  // The corners are cut to whole numbers and the zone carries the id of the hero's creature. hits
  // is the number of strikes it has left, which bossHit uses up.
  hitZone* zoneOver(float x1, float y1, float x2, float y2, int32_t damage, int32_t hits, int32_t kind = 1) {
    return addHitZone(&r->hitZones, nextHitZoneId(&r->hitZones), int32_t(x1), int32_t(y1), int32_t(x2), int32_t(y2),
                      damage, kind, 0, 0, 0, 1.0f, hits, body->uniqueId, 2, 0, 0, 0, 0, 0);
  }
  // The zone reaches 9000 to each side, so it covers the boss wherever it stands. bossHit is
  // called directly, without the hit pass, so the damage lands at once and no frame goes by.
  void strike(bicho* boss, int32_t damage) {
    setCurrentRoom(r);
    hitZone* z = zoneOver(-9000, -9000, 9000, 9000, damage, 999);
    ASSERT_NE(z, nullptr);
    bossHit(boss, z);
    setCurrentRoom(nullptr);
  }
  int countNamed(const char* name) const {
    int n = 0;
    for (int i = 0; i < r->bichos.count; i++)
      if (!std::strcmp(r->bichos.bichos[i]->typeCopy.name, name)) n++;
    return n;
  }
  // Adds up quantities rather than records, so one stack of three arrows counts as 3, as do three
  // single ones.
  int32_t itemsNamed(const char* name) const {
    int32_t n = 0;
    for (int i = 0; i < r->items.count; i++) {
      const item& it = r->items.items[i];
      if (it.type && !std::strcmp(it.type->name, name)) n += it.quantity;
    }
    return n;
  }
  int zonesOfKind(int kind) const {
    int n = 0;
    for (int i = 0; i < r->hitZones.count; i++)
      if (r->hitZones.zones[i].kind == kind) n++;
    return n;
  }
  // Needed before another boss is started in the same test. Afterwards r, hero, body and the boss
  // pointer must not be used until a new start has set them.
  void endGame() {
    unloadMap();
    gameCore.worldBuilt = 0;
  }
};

constexpr float FRAME = FRAME_LENGTH;

// The class words are plain 32-bit integers, some of which hold the bits of a float. memcpy
// carries the bits over unchanged, where a cast would convert the number: 1.0f is stored as
// 0x3F800000, not as 1.
float wordFloat(uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}
uint32_t floatWord(float f) {
  uint32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}

// Indexes into the connections array of a room record.
constexpr int UP = 0, DOWN = 1, LEFT = 2, RIGHT = 3;

bool walled(int x, int y, int col, int row) { return piezaKind(getPieza(theWorldMap, x, y, 0, col, row)) == PIEZA_WALL; }

TEST_F(LateBosses, TheWingGoesOnAlongRowNineAndDownTheLadderEachRoomWithFloorBellAndTrack) {
  startIn(13, 9);
  ASSERT_EQ(r->x, 13);
  // The last number is the column of the bell, which stands near the entrance: column 2 when
  // entering from the left, 17 or 18 when entering from the right.
  struct { int x, y, bell; } rooms[5] = {{13, 9, 2}, {14, 9, 2}, {15, 9, 2}, {15, 10, 17}, {14, 10, 18}};
  const int bell = findSaiTypeIndex(&saiTypes, "campana del jefe");
  ASSERT_GE(bell, 0);
  for (auto& w : rooms) {
    const roomRecord& rec = theWorldMap.rooms[roomIndex(w.x, w.y, 0)];
    EXPECT_NE(rec.music, 0) << w.x << "," << w.y;
    EXPECT_EQ(theWorldMap.bichos[roomIndex(w.x, w.y, 0)].count, 1) << "its boss alone " << w.x << "," << w.y;
    // The two outer columns belong to the side walls and are left out. Row 5 is floor throughout,
    // except for column 19 of room (15, 9), where the ladder goes down.
    for (int c = 1; c < ROOM_COLS - 1; c++) {
      const bool hole = w.x == 15 && w.y == 9 && c == 19;
      EXPECT_EQ(piezaKind(getPieza(theWorldMap, w.x, w.y, 0, c, 5)), hole ? 0 : int(PIEZA_FLOOR))
          << w.x << "," << w.y << " col " << c;
    }
    int col = -1, row = -1;
    EXPECT_GE(findSaiPlacementInRoom(theWorldMap.sais[roomIndex(w.x, w.y, 0)], bell, &col, &row), 0);
    EXPECT_EQ(col, w.bell);
    EXPECT_EQ(row, 5);
  }
  // Along row 9 from the first wing's last room: open at floor height, walled above.
  for (int x = 12; x <= 14; x++) {
    EXPECT_TRUE(walled(x, 9, 20, 0) && walled(x, 9, 20, 2)) << x;
    EXPECT_FALSE(walled(x, 9, 20, 3) || walled(x, 9, 20, 4)) << x;
    // A passage is stored in both rooms, so each side is checked; a connection set in one room
    // only would let the hero through in one direction.
    EXPECT_EQ(theWorldMap.rooms[roomIndex(x, 9, 0)].connections[RIGHT], 1) << x;
    EXPECT_EQ(theWorldMap.rooms[roomIndex(x + 1, 9, 0)].connections[LEFT], 1) << x;
  }
  EXPECT_TRUE(walled(15, 9, 20, 4));
  // The ladder from (15, 9, 0)'s floor through the ceiling rows of (15, 10, 0).
  EXPECT_EQ(getPieza(theWorldMap, 15, 9, 0, 19, 5), uint32_t(PIEZA_LADDER));
  // Here the ladder bit is tested by itself because the piece may carry further bits, while the
  // one at floor level above has to be the bare ladder.
  for (int row = 0; row < 3; row++) EXPECT_TRUE(getPieza(theWorldMap, 15, 10, 0, 19, row) & PIEZA_LADDER);
  EXPECT_EQ(theWorldMap.rooms[roomIndex(15, 9, 0)].connections[DOWN], 1);
  EXPECT_EQ(theWorldMap.rooms[roomIndex(15, 10, 0)].connections[UP], 1);
  // (14, 10, 0) opens east into (15, 10, 0) at floor height.
  EXPECT_FALSE(walled(14, 10, 20, 3) || walled(14, 10, 20, 4));
  EXPECT_EQ(theWorldMap.rooms[roomIndex(14, 10, 0)].connections[RIGHT], 1);
  EXPECT_EQ(theWorldMap.rooms[roomIndex(15, 10, 0)].connections[LEFT], 1);
  EXPECT_TRUE(walled(15, 10, 20, 4));
}

// The edge cases the fights hang on, one room each, 40 ms frames on the game's clock.
TEST_F(LateBosses, EdgeCasesOfTheFights) {
  // The lambdas capture nothing, which lets them be stored as plain function pointers. That is why
  // the fixture is handed in as t.
  struct Case {
    const char* what;
    int bossClass;
    void (*run)(LateBosses& t, bicho* boss);
  } cases[] = {
      {"class 12 at full life never attacks", 12,
       [](LateBosses& t, bicho* boss) {
         ASSERT_EQ(boss->state, 10);
         // Twenty seconds are 500 frames, far longer than the boss waits once it is hurt. The
         // hero's life is filled up in each frame so that his death cannot end the fight early.
         for (float s = 0; s < 20; s += FRAME) {
           t.body->hp = 1e6f;
           clockFrame(FRAME);
           ASSERT_EQ(boss->state, 10) << s;
         }
         EXPECT_FLOAT_EQ(boss->stateTimer, -6) << "its timer runs only below 80 % life";
         boss->hp = float(boss->maxHp) * 0.7f;
         const float life = boss->hp;
         int poisons = 0;
         // The loop ends with the frame in which the boss leaves state 10, so the zone of kind 10
         // is counted in that frame alone. A second poison, or one laid earlier, would push the
         // sum above 1.
         for (float s = 0; s < 14 && boss->state == 10; s += FRAME) {
           clockFrame(FRAME);
           poisons += t.zonesOfKind(10);
         }
         EXPECT_NE(boss->state, 10) << "below 80 % it poisons the room";
         EXPECT_EQ(poisons, 1);
         clockFrame(FRAME);
         EXPECT_FLOAT_EQ(boss->hp, life) << "its own poison spares it";
       }},
      {"class 13 at 95 % or more summons nothing and ends each attack after one second", 13,
       [](LateBosses& t, bicho* boss) {
         const int before = t.r->bichos.count;
         int attacks = 0;
         for (float s = 0; s < 40 && attacks < 2; s += FRAME) {
           if (boss->state == 30) {
             float length = 0;
             // Measures how long state 30 lasts. The limit of 5 seconds ends the loop if the state
             // never changes, and the check for state 31 then fails.
             while (boss->state == 30 && length < 5) {
               clockFrame(FRAME);
               length += FRAME;
             }
             EXPECT_EQ(boss->state, 31);
             EXPECT_NEAR(length, 1.0f, FRAME + 0.001f) << "four ticks of its clock";
             attacks++;
           }
           clockFrame(FRAME);
         }
         EXPECT_EQ(attacks, 2);
         EXPECT_EQ(t.r->bichos.count, before) << "nothing summoned";
         EXPECT_EQ(boss->classWordsB[0], 0u) << "no wave counted";
       }},
      {"class 13 releases the arrows stuck in it as one flecha stack", 13,
       [](LateBosses& t, bicho* boss) {
         // Half life takes the boss out of the range where it summons nothing, and state 22 is
         // awaited because it hangs out of reach before that.
         boss->hp = float(boss->maxHp) * 0.5f;
         for (float s = 0; s < 20 && boss->state != 22; s += FRAME) clockFrame(FRAME);
         ASSERT_EQ(boss->state, 22);
         ASSERT_GE(boss->y, 0) << "down from the ceiling";
         // Three arrows strike it.
         setCurrentRoom(t.r);
         for (int a = 0; a < 3; a++) {
           hitZone* arrow = t.zoneOver(boss->x - 5, boss->y - 5, boss->x + 5, boss->y + 5, 1, 1, 6);
           ASSERT_NE(arrow, nullptr);
           arrow->projectileType = findItemTypeByName("flecha");
           bossHit(boss, arrow);
         }
         setCurrentRoom(nullptr);
         // While the arrows stick they exist only as this counter and not as items in the room. On
         // release the counter goes to zero and the number becomes the quantity of a single stack.
         EXPECT_EQ(boss->classWordsB[2], 3u) << "each arrow counted";
         EXPECT_EQ(t.itemsNamed("flecha"), 0);
         for (float s = 0; s < 1 && boss->classWordsB[2] != 0; s += FRAME) clockFrame(FRAME);
         EXPECT_EQ(boss->classWordsB[2], 0u);
         int stacks = 0;
         for (int i = 0; i < t.r->items.count; i++)
           if (t.r->items.items[i].type && !std::strcmp(t.r->items.items[i].type->name, "flecha")) {
             stacks++;
             EXPECT_EQ(t.r->items.items[i].quantity, 3);
           }
         EXPECT_EQ(stacks, 1);
       }},
      {"class 14 heals 100 a second while it charges or has no target", 14,
       [](LateBosses& t, bicho* boss) {
         // State 14 stands for charging and 18 for flying without a target. Starting 250 below the
         // maximum leaves room for the 200 expected, so the upper limit cannot hide part of the
         // healing.
         for (int state : {14, 18}) {
           boss->state = state;
           boss->stateTimer = 0;
           boss->classWordsC[0] = floatWord(0);
           boss->hp = float(boss->maxHp) - 250;
           // No character's creature to aim at: the boss alone steps, on the game's clock.
           const int32_t characters = protas.count;
           protas.count = 0;
           const float before = boss->hp;
           // The healing hangs on the pulse of the game's clock, so that clock is advanced here
           // and step is told not to add the time again. Stopping half a frame short of 2 gives 50
           // steps despite rounding; the tolerance of 25 is a quarter second of healing.
           for (float s = 0; s < 2 - FRAME / 2; s += FRAME) {
             engineClock.dt = FRAME;
             advanceGameClock();
             t.step(boss, gameDt, true);
           }
           protas.count = characters;
           EXPECT_NEAR(boss->hp - before, 200, 25) << state;
           EXPECT_EQ(boss->state, state);
         }
       }},
      {"class 10 fires its pair of bolts six times, then goes to 33", 10,
       [](LateBosses& t, bicho* boss) {
         // The attack is entered directly, with its counter in classBytes[4] at zero, instead of
         // waiting for the boss to choose it.
         boss->state = 42;
         boss->stateTimer = 0;
         boss->anchorX = 500;
         boss->anchorY = 300;
         boss->classBytes[4] = 0;
         int pairs = 0;
         int seen = t.itemsNamed("undead boss bolt");
         for (float s = 0; s < 20 && boss->state != 33; s += FRAME) {
           t.body->hp = 1e6f;
           clockFrame(FRAME);
           // Bolts are items in the room, so a shot shows as a rise in their number from one frame
           // to the next. The last number is stored in each frame, also when it falls, so bolts
           // that vanish do not hide the next pair.
           const int now = t.itemsNamed("undead boss bolt");
           if (now > seen) {
             EXPECT_EQ(now - seen, 2) << "a pair";
             pairs++;
           }
           seen = now;
         }
         EXPECT_EQ(boss->state, 33);
         EXPECT_EQ(pairs, 6);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bicho* boss = startAtBoss(c.bossClass);
    ASSERT_NE(boss, nullptr);
    boss->typeCopy.intParam156 = 0;
    wake(boss);
    ASSERT_GE(boss->state, 10);
    c.run(*this, boss);
    endGame();
  }
}

TEST_F(LateBosses, ClassTenKicksWithItsFootsEdgePlantsItsFeetAndGetsItsBoneBack) {
  bicho* boss = startAtBoss(10);
  ASSERT_NE(boss, nullptr);
  wake(boss);
  // A kick: one zone per striking leg between the two marks of its foot's edge.
  boss->state = 32;
  boss->stateTimer = 1.5f;
  boss->anchorX = 500;
  boss->anchorY = 300;
  boss->classBytes[2] = 1;
  // Zones from the waking frames are removed, leaving only those that the next step lays.
  clearHitZoneList(&r->hitZones);
  step(boss);
  bossPose pose;
  boss10Input in{};
  setCurrentRoom(r);
  // Builds again the pose that the step just used, to learn where the feet were. With dt at zero
  // the animation does not move on, and facing and lift must come from the boss's own fields or
  // the legs would stand elsewhere.
  makeBossPose(boss, &pose);
  setCurrentRoom(nullptr);
  pose.dt = 0;
  in.facing = boss->classBytes[2];
  in.lift = wordFloat(boss->classWordsC[0]);
  animateBossClass10(&pose, &in);
  int kicks = 0;
  for (int leg = 0; leg < 2; leg++) {
    float x1, y1, x2, y2;
    t_sprite& foot = pose.sprites[BOSS10_FOOT[leg]];
    ASSERT_TRUE(spriteColorSpot(foot, BOSS10_STRIKE_EDGE, &x1, &y1, 0) && spriteColorSpot(foot, BOSS10_STRIKE_EDGE, &x2, &y2, 1));
    for (int i = 0; i < r->hitZones.count; i++) {
      const hitZone& z = r->hitZones.zones[i];
      if (z.kind != 4 || z.damage != 150) continue;
      // The two marks can lie in either order, so the smaller and larger value are taken for each
      // side. One unit of slack covers the cut to whole numbers.
      if (std::abs(z.left - int32_t(std::fmin(x1, x2))) <= 1 && std::abs(z.right - int32_t(std::fmax(x1, x2))) <= 1 &&
          std::abs(z.top - int32_t(std::fmin(y1, y2))) <= 1 && std::abs(z.bottom - int32_t(std::fmax(y1, y2))) <= 1) {
        kicks++;
        EXPECT_EQ(z.direction, 1) << "facing right";
        EXPECT_EQ(z.hitsLeft, 999);
      }
    }
  }
  EXPECT_EQ(kicks, 2) << "both legs kick in state 32";

  // The walk: a planted foot keeps its ground point while the anchor walks on.
  boss->state = 12;
  boss->stateTimer = 0;
  // A stride is 120 long and its phase is (x + 1200) % 120, so 361 gives 1561 % 120 = 1, the very
  // start of a stride. The foot is planted while the phase is below 70.
  boss->anchorX = 120 * 3 + 1;
  boss->anchorY = 300;
  int planted = 0;
  float lastGround = -1;
  // Sixty frames at 120 a second cover 288, more than two strides, so the foot is seen both
  // planted and lifted. Ground points lie 120 apart, starting from 160.
  for (int f = 0; f < 60; f++) {
    const float x0 = boss->anchorX;
    step(boss);
    EXPECT_NEAR(boss->anchorX - x0, 120 * FRAME, 0.01f);
    setCurrentRoom(r);
    makeBossPose(boss, &pose);
    setCurrentRoom(nullptr);
    pose.dt = 0;
    boss10Input walk{};
    walk.facing = 1;
    animateBossClass10(&pose, &walk);
    const int ph = (int(boss->anchorX) + 1200) % 120;
    EXPECT_EQ(walk.planted[0] != 0, ph < 70) << ph;
    if (!walk.planted[0]) continue;
    float hx, hy;
    ASSERT_TRUE(spriteHotSpot(pose.sprites[BOSS10_FOOT[0]], 4, &hx, &hy));
    const float ground = boss10GroundX(0, boss->anchorX);
    EXPECT_EQ(std::fmod(ground - 160, 120.0f), 0.0f);
    EXPECT_NEAR(hx, ground, 1.0f);
    EXPECT_NEAR(hy, 400, 1.0f);
    if (lastGround == ground) planted++;
    lastGround = ground;
  }
  EXPECT_GT(planted, 20) << "frames the foot stood on one point while the body walked";

  // The bone of state 23 flies out and is back after 2 s; the anchor and the box stay.
  boss->state = 22;
  // At 0.99 the first step of 0.04 carries the timer past 1, and the second lets state 23 begin
  // its work.
  boss->stateTimer = 0.99f;
  boss->anchorX = 400;
  boss->anchorY = 150;
  step(boss);
  step(boss);
  ASSERT_EQ(boss->state, 23);
  const float boxLeft = float(boss->boxLeft);
  float t = 0, furthest = 0;
  while (boss->state == 23 && t < 5) {
    step(boss);
    t += FRAME;
    // classWordsC[2] holds how far out the bone is, as a share from 0 to 1, so its highest value
    // shows the turning point and its last value the return.
    furthest = std::fmax(furthest, wordFloat(boss->classWordsC[2]));
    EXPECT_FLOAT_EQ(boss->anchorX, 400);
  }
  EXPECT_EQ(boss->state, 10);
  EXPECT_NEAR(t, 2.0f, 2 * FRAME);
  EXPECT_NEAR(furthest, 1.0f, 0.05f) << "the offset peaks at one";
  EXPECT_NEAR(wordFloat(boss->classWordsC[2]), 0.0f, 0.1f) << "back";
  EXPECT_NEAR(float(boss->boxLeft), boxLeft, 1.0f);
}

TEST_F(LateBosses, ClassElevensGloveTakesTheStrikeFirstItsSwoopNeedsAFoeAndItsRaysEnd) {
  bicho* boss = startAtBoss(11);
  ASSERT_NE(boss, nullptr);
  wake(boss);
  boss->state = 18;
  boss->anchorX = 500;
  boss->anchorY = 200;
  boss->stateTimer = 0;
  step(boss);
  const float life = boss->hp;
  // A single strike over the whole glove falls on the palm's stand-in.
  setCurrentRoom(r);
  hitZone* one = zoneOver(0, 0, 1024, 768, 40, 1);
  bossHit(boss, one);
  EXPECT_FLOAT_EQ(boss->hp, life) << "the palm took it";
  EXPECT_EQ(one->hitsLeft, 0);
  // With a single hit the zone was used up by the palm. One with 999 hits still has strikes left
  // after it, so the same call also reaches the body.
  hitZone* many = zoneOver(0, 0, 1024, 768, 40, 999);
  bossHit(boss, many);
  EXPECT_LT(boss->hp, life) << "a strike of many hits reaches the body";
  setCurrentRoom(nullptr);

  // A swoop with nobody to follow ends at once.
  bossPose pose{};
  pose.state = 20;
  pose.stateTimer = 0.55f;
  pose.anchorX = 500;
  pose.anchorY = 350;
  pose.dt = FRAME;
  pose.imageSet = &bichoImageSets.sets[boss->typeCopy.imageSet];
  pose.partCount = 0;
  boss11Input in{};
  engineClock.dt = FRAME;
  animateBossClass11(&pose, &in);
  EXPECT_EQ(pose.state, 18);
  EXPECT_FLOAT_EQ(pose.stateTimer, -100);

  // The rays: chains that end at the room's edges or the floor line, and never run on.
  struct Ray {
    float angle;
    bool bounded;
  } rays[] = {{90, true}, {45, true}, {135, true}, {310, false}};
  // Angles 45, 90 and 135 point the rays at the edges or the floor, which end them. At 310 the
  // first finger's ray goes straight up and meets neither, so only the limit of 64 zones stops it.
  for (const Ray& ray : rays) {
    boss->state = 41;
    boss->stateTimer = 1;
    boss->anchorX = 500;
    boss->anchorY = 100;
    boss->classWordsC[0] = floatWord(ray.angle);
    setCurrentRoom(r);
    clearHitZoneList(&r->hitZones);
    const int n = boss11RayZones(boss);
    int straightUp = 0;
    for (int i = 0; i < r->hitZones.count; i++) {
      // Zones of a vertical ray share one left edge, so counting those equal to the first zone's
      // gives the length of the first finger's chain.
      if (r->hitZones.zones[i].left == r->hitZones.zones[0].left) straightUp++;
      const hitZone& z = r->hitZones.zones[i];
      EXPECT_GT(z.left, 118) << ray.angle;
      EXPECT_LT(z.right, 902) << ray.angle;
      EXPECT_LT(z.top, 420) << ray.angle;
    }
    setCurrentRoom(nullptr);
    if (ray.bounded) {
      EXPECT_GT(n, 4) << ray.angle;
      EXPECT_LT(n, 4 * 20) << ray.angle;
    } else {
      EXPECT_EQ(straightUp, 64) << "the first finger's ray goes straight up: it stops after 64 zones";
    }
  }
}

TEST_F(LateBosses, ClassTwelvesBoxShrinksWithItsLifeItSleepsAloneAndDropsItsLootAtTheFloor) {
  bicho* boss = startAtBoss(12);
  ASSERT_NE(boss, nullptr);
  wake(boss);
  ASSERT_EQ(boss->state, 10);
  struct Box {
    float share;
    int32_t maxHp;
    int32_t width;
  } boxes[] = {{1, 300, 90}, {0.5f, 300, 50}, {0.1f, 300, 18}, {0.5f, 0, 90}};
  const int32_t maxHp = boss->maxHp;
  for (const Box& b : boxes) {
    boss->maxHp = b.maxHp;
    boss->hp = 300 * b.share;
    step(boss);
    EXPECT_NEAR(boss->boxRight - boss->boxLeft, b.width, 1) << b.share << " of " << b.maxHp;
  }
  boss->maxHp = maxHp;
  boss->hp = float(maxHp);

  // With no character in its room it falls asleep again.
  const int32_t characters = protas.count;
  protas.count = 0;
  step(boss);
  protas.count = characters;
  EXPECT_EQ(boss->state, BICHO_BOSS_ASLEEP);
  wake(boss);
  ASSERT_EQ(boss->state, 10);

  // Struck to its floor: at once the unique loot, then its chance items, at (x, 200).
  boss->hp = 3;
  strike(boss, 50);
  ASSERT_EQ(boss->state, 90);
  // Id and place are noted before the death, because the creature leaves the room and its record
  // can then no longer be relied on.
  const uint32_t id = boss->uniqueId;
  const float x = boss->anchorX;
  for (float t = 0; t < 1 && getRoomBicho(&r->bichos, id, 0); t += FRAME) clockFrame(FRAME);
  EXPECT_EQ(getRoomBicho(&r->bichos, id, 0), nullptr);
  int unique = 0;
  for (int i = 0; i < r->items.count; i++) {
    const item& it = r->items.items[i];
    if (it.type && !std::strcmp(it.type->name, "boss loot unic")) {
      unique++;
      EXPECT_NEAR(it.x, x, 61);
    }
  }
  EXPECT_EQ(unique, 1) << "one per loot share";
  endGame();

  // Over many deaths every chance item falls now and then; an id the database lacks, never.
  boss = startAtBoss(12);
  wake(boss);
  std::vector<int32_t> ids = {9018, 3616, 3617, 3618, 3619, 3620, 3621};
  std::vector<int> fell(ids.size(), 0);
  // The bounds are about chance: over 40 deaths each item has to fall at least once, but not on
  // all of them. The items are emptied in each round so that an earlier drop is not counted twice.
  for (int death = 0; death < 40; death++) {
    r->items.count = 0;
    boss->state = 90;
    boss->hp = 1;
    step(boss);
    setCurrentRoom(r);
    // Asks for an id that the item database does not have. Such a drop must leave no item behind,
    // least of all one with a null type, which the loop below would catch.
    dropBossLoot(boss, 424242, 100);
    setCurrentRoom(nullptr);
    for (int i = 0; i < r->items.count; i++) {
      const item& it = r->items.items[i];
      ASSERT_NE(it.type, nullptr);
      for (size_t k = 0; k < ids.size(); k++)
        if (it.type->id == ids[k]) fell[k]++;
    }
  }
  for (size_t k = 0; k < ids.size(); k++) {
    EXPECT_GT(fell[k], 0) << ids[k];
    EXPECT_LT(fell[k], 40) << ids[k] << " falls by chance";
  }
}

TEST_F(LateBosses, ClassFourteensFireColumnsTakeFourConsecutiveIdsAndDrainTheCharge) {
  bicho* boss = startAtBoss(14);
  ASSERT_NE(boss, nullptr);
  wake(boss);
  const int32_t first = boss14FireColumnId(boss, 0);
  ASSERT_GT(first, 0);
  boss->state = 22;
  boss->stateTimer = 0;
  boss->anchorX = 500;
  boss->anchorY = 340;
  // classWordsC[0] holds the charge as float bits. At two a second, a charge of 4 is down to 2
  // after one second and ends state 22 after two.
  boss->classWordsC[0] = floatWord(4);
  boss->classWordsB[2] = body->uniqueId;
  setCurrentRoom(r);
  clearHitZoneList(&r->hitZones);
  setCurrentRoom(nullptr);
  step(boss);
  for (int k = 0; k < 4; k++) {
    hitZone* z = findHitZone(&r->hitZones, first + k);
    ASSERT_NE(z, nullptr) << k;
    EXPECT_EQ(boss14FireColumnId(boss, k), first + k);
    EXPECT_EQ(z->right - z->left, 25);
    // The four columns stand side by side, 25 wide, from 50 left of the anchor to 50 right of it:
    // with the anchor at 500 they begin at 450, 475, 500 and 525. Looking them up by first + k
    // only works while the ids follow one another.
    EXPECT_NEAR(float(z->left), boss->anchorX - 50 + 25 * float(k), 1.5f);
    EXPECT_EQ(z->bottom, 480);
    EXPECT_EQ(z->kind, 16);
  }
  // Starts at FRAME because one step is already done, so 25 steps, one second in all, have passed
  // at the check.
  for (float t = FRAME; t < 1 - FRAME / 2; t += FRAME) {
    body->hp = 1e6f;
    step(boss);
  }
  EXPECT_NEAR(wordFloat(boss->classWordsC[0]), 2, 0.01f) << "two a second";
  for (float t = 0; t < 2 && boss->state == 22; t += FRAME) step(boss);
  EXPECT_EQ(boss->state, 10) << "the charge spent";
}

TEST_F(LateBosses, AtTheLifeFloorTheyDieAfterTheirDyingTimeWithTheirCoinsAndChallengeEvents) {
  struct Case {
    int bossClass;
    int32_t coins, event;
    float dyingAtLeast;
  } cases[] = {{10, 800, 7, 5.5f}, {11, 1000, 4, 5.5f}, {12, 0, 0, 0}, {13, 0, 0, 0}, {14, 0, 0, 8.5f}};
  for (const Case& c : cases) {
    bicho* boss = startAtBoss(c.bossClass);
    ASSERT_NE(boss, nullptr);
    wake(boss);
    ASSERT_GE(boss->state, 10) << c.bossClass;
    boss->typeCopy.intParam156 = 0;
    // Reset for each boss, or the event of the one before would still be there for a class that
    // should raise none.
    retos.bossEvent = 0;
    boss->hp = 3;
    strike(boss, 50);
    // The strike takes 50 from 3, yet life stops at 1 and the boss goes to state 90. Bosses leave
    // through that dying state, not by their life reaching zero.
    EXPECT_FLOAT_EQ(boss->hp, 1.0f) << c.bossClass;
    EXPECT_EQ(boss->state, 90) << c.bossClass;
    EXPECT_EQ(retos.bossEvent, c.event) << c.bossClass;
    // Both values are read before the dying frames run, because the reward comes at the end and
    // may change what the next level needs. The share is a whole-number division by 7.
    const int32_t xp = protaExperience(hero), next = protaNextLevelExperience(hero);
    const uint32_t id = boss->uniqueId;
    float t = 0;
    // The loop ends when the id is gone from the room, so t is the dying time; 20 seconds is the
    // limit for a boss that stays.
    for (; t < 20 && getRoomBicho(&r->bichos, id, 0); t += FRAME) {
      body->hp = 1e6f;
      clockFrame(FRAME);
    }
    EXPECT_EQ(getRoomBicho(&r->bichos, id, 0), nullptr) << c.bossClass;
    EXPECT_GE(t, c.dyingAtLeast) << "the dying time of class " << c.bossClass;
    // Coins are expected in whole twenties: the division drops any remainder, which leaves 800 and
    // 1000 as they are.
    EXPECT_EQ(itemsNamed("coin"), c.coins / 20 * 20) << c.bossClass;
    EXPECT_EQ(protaExperience(hero) - xp, next / 7) << c.bossClass;
    endGame();
  }
}

}  // namespace
