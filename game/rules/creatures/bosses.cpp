// The boss framework and the programmed bosses of body classes 5 to 9.
#include "game/rules/creatures/bosses.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/clock.h"
#include "engine/core/random.h"
#include "engine/core/utils.h"
#include "game/rules/characters/challenges.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/prota_update.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/class_words.h"
#include "game/rules/creatures/creature_services.h"
#include "game/rules/creatures/hit_pass.h"
#include "game/rules/creatures/hit_zones.h"
#include "game/rules/creatures/humanoid.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/creatures/spawners.h"
#include "game/rules/creatures/step_calls.h"
#include "game/rules/creatures/status_effects.h"
#include "game/rules/creatures/fx_records.h"
#include "game/rules/characters/mp_records.h"
#include "game/rules/creatures/boss_animation.h"
#include "game/rules/creatures/boss_framework.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_utils.h"
#include "game/rules/base/sound_registry.h"
#include "game/rules/world/room_cache.h"

using namespace bossFramework;

namespace {

// ---- class 5

constexpr int POINTER_LIFE = 2000;
// Where the pointers wait out of view: new ones, and the destroyed. Past the room's right edge,
// but within the 1024 px around the room that a view accepts in a creature's record.
constexpr float POINTER_PARK_X = 2000, POINTER_PARK_Y = 300, POINTER_START_Y = 400;

// Rebuilds the animation's input from what the creature carries between frames: the target as
// float bits in classWordsC 0 and 1, the arm clock in aiTimer, the launch flag in classBytes 1 and
// each pointer's life in classWordsA. Everything else starts at zero, and an arm counts as busy by
// the life its pointer has left.
void boss5InputOf(const bicho* b, boss5Input* in) {
  std::memset(static_cast<void*>(in), 0, sizeof *in);
  in->targetX = wordFloat(b->classWordsC[0]);
  in->targetY = wordFloat(b->classWordsC[1]);
  in->armClock = b->aiTimer;
  in->launch = b->classBytes[1];
  for (int i = 0; i < BOSS_ARMS; i++) in->busy[i] = half(b->classWordsA, i);
}

// Runs the class 5 animation on a pose made from the creature. With keep it writes the pose, the
// arm clock and the striking arm back; without it only the input is filled, so a hit can read the
// claw positions and leave the boss's own state as it was.
void boss5Animate(bicho* b, boss5Input* in, bool keep) {
  bossPose pose;
  makeBossPose(b, &pose);
  boss5InputOf(b, in);
  animateBossClass5(&pose, in);
  if (!keep) return;
  applyBossPose(b, &pose);
  b->aiTimer = in->armClock;
  b->classBytes[2] = uint8_t(in->strikingArm);
}

// A pointer lives while its half of classWordsA is above zero. The count lengthens state 31 and
// tells a hit whether the pointers are all intact.
int livingPointers(const bicho* b) {
  int n = 0;
  for (int i = 0; i < BOSS_ARMS; i++)
    if (half(b->classWordsA, i) > 0) n++;
  return n;
}

// Needs the claw positions that boss5Animate has just computed. The pointers are creatures of
// their own, found by the ids in classWordsB; one that is no longer in the room is skipped.
void placePointers(bicho* b, const boss5Input& in) {
  for (int i = 0; i < BOSS_ARMS; i++) {
    bicho* p = roomCreatureById(b->classWordsB[i]);
    if (!p) continue;
    if (half(b->classWordsA, i) > 0) {
      p->x = p->anchorX = in.clawX[i];
      p->y = p->anchorY = in.clawY[i];
    } else {
      p->x = p->anchorX = POINTER_PARK_X;
      p->y = p->anchorY = POINTER_PARK_Y;
      // A destroyed pointer is parked again on each frame, so nothing that moved it in between can
      // bring it back into view.
      p->region = 999;
    }
    p->sprite.setPos(p->x, p->y);
  }
}

// Both sides go through pix, so a leftover fraction of a pixel can't keep the boss from arriving.
bool atTarget(const bicho* b) {
  return pix(b->anchorX) == pix(wordFloat(b->classWordsC[0])) && pix(b->anchorY) == pix(wordFloat(b->classWordsC[1]));
}

// The target is kept as float bits in integer class words, so it must be read back with wordFloat,
// as boss5InputOf and atTarget do.
void setTarget5(bicho* b, float x, float y) {
  b->classWordsC[0] = floatWord(x);
  b->classWordsC[1] = floatWord(y);
}

// Lays two beams as chains of 6 px boxes, one every 30 px along the beam angle. Angle 0 points up
// and 180 down, since y grows downwards: at 180 the step is (0, 30), and the chain ends at y 500
// or after 64 boxes.
void beams(bicho* b, const boss5Input& in) {
  const float a = in.beamAngle;
  const float sx = std::sin(a * 3.14159265f / 180), sy = -std::cos(a * 3.14159265f / 180);
  for (int k = 0; k < 2; k++) {
    float x = in.beamX[k], y = in.beamY[k];
    // The beam's angles end it within the room; the count only bounds a beam gone astray.
    for (int step = 0; step < 64 && y < 500 && x > 0; step++) {
      // The boss owns its beams: a beam without an owner struck the boss itself, which burnt
      // itself down to its life floor while the player watched.
      bossZone(b, int32_t(b->contactAttackId), x - 3, y - 3, x + 3, y + 3, 100, 7, 72, 10, 15,
               0, 1, b->uniqueId, 0, b->region);
      x += 30 * sx;
      y += 30 * sy;
    }
  }
}

// Creatures it may hit whose feet lie just under its body die at once: only those under the
// body itself (within half the front body's width of the anchor), else a boss rising through
// the floor line would fell every creature of the room.
void crush(bicho* b, const boss5Input& in) {
  roomBichoList* list = currentRoomBichos;
  if (!list) return;
  // 160 stands for the body's width while the front body has no image; otherwise spriteQuadSize
  // replaces it.
  float w = 160, h;
  if (in.bodyFront.image) spriteQuadSize(in.bodyFront, w, h);
  for (int i = 0; i < list->count; i++) {
    bicho* c = list->bichos[i];
    if (c == b || !(c->hp > 0) || teamRelation(b, c) == 0 || c->facing != 1) continue;
    if (c->state == BICHO_ON_LADDER || c->state == BICHO_BUSY || std::fabs(c->x - b->anchorX) > w / 2) continue;
    // Measured from the sprite's y, not the anchor's: with the sprite at y 300, feet between 321
    // and 335 are caught, while 320 and 336 are not.
    const float below = c->y - b->sprite.y;
    if (below > 20 && below < 36) {
      // Ten more than full life, so the damage exceeds whatever life the creature has left.
      damageBicho(c, c->maxHp + 10, 9, 8, 0);
      if (c->typeCopy.bodyClass == BODY_HUMANOID) c->gestureCode = 9;
    }
  }
}

// Called on every frame of state 31, but it works only below half life, in the first 8 seconds and
// while secondParity is set. The limit counts the spirits already there: 4 at difficulty 0, 8 at 1
// and 12 at any other, so killed ones are replaced while the wave lasts.
void spiritWave(bicho* b) {
  if (!(b->hp < float(b->maxHp) / 2)) return;
  if (!(secondParity != 0) || !(b->stateTimer < 8)) return;
  const int limit = difficulty == 0 ? 4 : difficulty == 1 ? 8 : 12;
  if (countOfName("espiritu hielo") >= limit) return;
  if (bicho* s = summon("espiritu hielo", b->anchorX - 40, b->anchorY + 55)) s->vx = -30;
}

// Fires one missile for the strike that boss5Animate noted in classBytes 2, where arms count from
// 1 and 0 means no strike.
void strikeShot(bicho* b, const boss5Input& in) {
  const int arm = b->classBytes[2];
  if (arm < 1 || arm > BOSS_ARMS) return;
  // Cleared before the foe is looked up, so a strike with no foe in reach is used up and not fired
  // later.
  b->classBytes[2] = 0;
  const bicho* foe = b->foeCount ? roomCreatureById(b->foeIds[0]) : nullptr;
  if (!foe) return;
  const float x = in.clawX[arm - 1], y = in.clawY[arm - 1];
  // Aims at the middle of the foe's box, not at its feet: a box 60 high puts the aim 30 above the
  // foe's y.
  const float fy = foe->y - float(foe->boxBottom - foe->boxTop) / 2;
  float dx = foe->x - x, dy = fy - y;
  float len = std::sqrt(dx * dx + dy * dy);
  // A claw right on the aim point gives no direction, and the division below would be by almost
  // zero. Otherwise the speed is 200: an offset of (30, 40) has length 50 and gives (120, 160).
  if (len < 0.001f) return;
  bossMissile(b, "homing poison ene2", x, y, dx / len * 200, dy / len * 200);
}

}  // namespace

// Moves sleeping bosses to state 0, from which each class's update places the boss and starts its
// intro. Bosses already awake are left alone, so a second call does not restart a fight.
void wakeBosses(roomBichoList* list) {
  if (!list) return;
  for (int i = 0; i < list->count; i++) {
    bicho* c = list->bichos[i];
    if (c->typeCopy.moveType == MOVE_TYPE_BOSS && c->state == BICHO_BOSS_ASLEEP) {
      // The three writes belong together: the new state starts with a fresh timer, and
      // lastSentState is set to -1, a value none of the states here uses, so the change shows as
      // unsent.
      c->state = 0;
      c->stateTimer = 0;
      c->lastSentState = -1;
    }
  }
}

// Gives each pointer its full life before the fight, while the pointer creatures themselves are
// summoned only in state 0. The anchor at x 5000 keeps the sleeping boss far outside the room.
void initBodyClass5(bicho* b) {
  b->state = BICHO_BOSS_ASLEEP;
  for (int i = 0; i < BOSS_ARMS; i++) setHalf(b->classWordsA, i, POINTER_LIFE);
  setTarget5(b, 20, -20);
  b->anchorX = 5000;
  b->anchorY = 300;
}

// One frame of the boss. States 0 and 1 are the intro and return before any animation; 30 to 32
// are the approach, the fight with the pointers and the retreat to 10, which picks the next trip;
// 20 to 22 are the beam attack; 90 is dying. Past state 1 this code only compares stateTimer and
// never adds to it, so those waits depend on the time handed back with the pose.
void updateBodyClass5(bicho* b) {
  recordStepCall(CALL_BODY_CLASS, b, 0, 5);
  if (!frameworkAwake(b, false)) return;
  switch (b->state) {
    case 0:
      b->state = 1;
      b->stateTimer = 0;
      b->anchorX = b->x = 800;
      b->anchorY = b->y = 1000;
      for (int i = 0; i < BOSS_ARMS; i++) {
        bicho* p = summon("puntero boss", POINTER_PARK_X, POINTER_START_Y);
        // A failed summon leaves id 0, and the boss goes on with fewer pointer creatures while the
        // life in classWordsA still stands.
        b->classWordsB[i] = p ? p->uniqueId : 0;
      }
      b->lastSentState = -1;
      return;
    case 1:
      b->stateTimer += gameDt;
      if (b->stateTimer > 2.5f) {
        b->anchorX = 800;
        b->anchorY = 1000;
        // The first target falls at x 650 to 949 and y 200 to 399.
        setTarget5(b, float(std::rand() % 300 + 650), float(std::rand() % 200 + 200));
        b->state = 30;
        b->stateTimer = 0;
      }
      return;
    default: break;
  }
  boss5Input in;
  // Must come before boss5Animate, which copies this byte into the animation's launch input: 1
  // below half life, else 0.
  b->classBytes[1] = b->hp < float(b->maxHp) / 2 ? 1 : 0;
  boss5Animate(b, &in, true);
  setBox(b, b->x - 30, b->y - 30, b->x + 30, b->y + 30);
  b->sprite.setPos(b->x, b->y);
  // Follows the animation because the claw positions in the input are valid only after it has run.
  placePointers(b, in);
  if (b->state != 90) crush(b, in);
  switch (b->state) {
    case 10:
      // From the right of x 500 it is an even chance between the beam attack and another approach;
      // from 500 or further left it is always an approach, to x 550 to 699 and y 300 to 399.
      if (b->anchorX > 500 && std::rand() % 2 == 0) {
        b->state = 20;
        setTarget5(b, 450, 100);
        b->stateTimer = 1.0f;
      } else {
        b->state = 30;
        setTarget5(b, float(std::rand() % 150 + 550), float(std::rand() % 100 + 300));
        b->stateTimer = 0;
      }
      b->lastSentState = -1;
      break;
    case 20:
      if (atTarget(b)) {
        b->state = 21;
        // Set to 1 because state 21 waits until the timer has fallen to zero, unlike most states,
        // which wait for it to rise.
        b->stateTimer = 1.0f;
      }
      break;
    case 21:
      if (b->stateTimer <= 0) b->state = 22;
      break;
    case 22:
      // Lays fresh zones on every frame of this state, so the beams follow the angle as the
      // animation turns it.
      beams(b, in);
      if (b->stateTimer >= 3) {
        b->state = 10;
        b->stateTimer = 0;
      }
      break;
    case 30:
      if (atTarget(b)) {
        b->state = 31;
        b->stateTimer = 0;
      }
      break;
    case 31:
      spiritWave(b);
      // Reads the arm that boss5Animate stored earlier in this same frame.
      strikeShot(b, in);
      // Each living pointer adds a second to this phase: 8 s with none left, 10 s with two.
      if (b->stateTimer >= 8 + float(livingPointers(b))) {
        b->state = 32;
        b->stateTimer = 0;
      }
      break;
    case 32:
      if (b->stateTimer <= 0) {
        b->stateTimer = 0;
        b->state = 10;
      }
      break;
    case 90:
      // The death waits until the body has sunk below y 420, and the pointers then leave with it.
      if (b->anchorY > 420) {
        frameworkDeath(b, 200, 200, 1200, 200, 7);
        leaveWithBoss5(b);
      }
      break;
    default: break;
  }
}

// The pointers are separate creatures and would stay in the room after the boss, so each one still
// there is marked as gone.
void leaveWithBoss5(bicho* b) {
  for (int i = 0; i < BOSS_ARMS; i++) {
    bicho* p = roomCreatureById(b->classWordsB[i]);
    if (p) p->state = BICHO_GONE;
  }
}

// Tests one strike against the body first and then against each living pointer, so the same zone
// can hurt both. It has no effect during the intro, asleep or dying.
void hitBodyClass5(bicho* b, hitZone* z) {
  if (b->state < 10 || b->state == BICHO_BOSS_ASLEEP || b->state == 90) return;
  boss5Input in;
  // keep is false: the strike needs the claw positions, but must not store a new pose or spend a
  // noted arm strike.
  boss5Animate(b, &in, false);
  const bool floor = frameworkHit(b, z);
  int32_t proxyType = findBichoType(&bichoTypes, "boss yelmo serp", 0);
  // Counted before the loop below takes life from the pointers, so a strike that fells the boss
  // and a pointer together still counts as all intact.
  bool allIntact = livingPointers(b) == BOSS_ARMS;
  // An index of 0 can mean either the first record or the fallback for a name not found, so the
  // first record's name settles it. Without the type, the pointers take no damage.
  if (proxyType > 0 || std::strcmp(bichoTypes.records[0].name, "boss yelmo serp") == 0) {
    for (int i = 0; i < BOSS_ARMS; i++) {
      const int32_t life = half(b->classWordsA, i);
      if (life <= 0) continue;
      // A throwaway creature stands in for the claw so that the ordinary hit code can work out the
      // damage. It starts at 10000 life, and what it loses is taken from the pointer: 9850 left
      // means 150 taken, and a pointer with 100 life drops to 0.
      bicho proxy;
      std::memset(static_cast<void*>(&proxy), 0, sizeof proxy);
      const uint32_t keptId = nextBichoId;
      initBicho(&proxy, proxyType, 1000, 1000);
      nextBichoId = keptId;  // a proxy takes no creature id
      // Gives each arm's proxy an id of its own, from the top of the id range.
      proxy.uniqueId = 0xFFFFFF00u + uint32_t(i);
      proxy.hp = 10000;
      proxy.maxHp = 10000;
      setBox(&proxy, in.clawX[i] - 10, in.clawY[i] - 10, in.clawX[i] + 16, in.clawY[i] + 16);
      bichoHit(&proxy, z);
      const int32_t taken = pix(10000 - proxy.hp);
      // The zone missed this claw or did it no harm, so its stored life stays as it is.
      if (taken <= 0) continue;
      int32_t left = life - taken;
      if (left < 0) left = 0;
      setHalf(b->classWordsA, i, left);
      b->lastSentState = -1;
      if (left == 0) {
        b->forceSync = 1;
        const bichoType& t = proxy.typeCopy;
        // The two low bits of k pick the corners: 0 is (-16, -16), 1 is (16, -16), 2 is (-16, 16)
        // and 3 is (16, 16).
        for (int k = 0; k < 4; k++)
          recordFxSplash(curRegistro, in.clawX[i] + (k & 1 ? 16.0f : -16.0f), in.clawY[i] + (k & 2 ? 16.0f : -16.0f),
                         t.intParam632, t.intParam636, t.intParam640, 1.0f, 0);
      }
    }
  }
  if (floor) {
    b->state = 90;
    // The event is set only when the boss reached its floor with every pointer still alive.
    if (allIntact) retos.bossEvent = 9;
  }
}

// ---- class 6

namespace {

// The world's worm blocks, one per pool record, cleared by the set-up.
wormBlock worldWorms[BICHO_POOL_MAX];

// Finds the block by the creature's index in the pool. A creature that is not a pool record, such
// as a temporary on the stack, gets null, so callers must be ready for it.
wormBlock* wormOf(const bicho* b) {
  ptrdiff_t i = b - bichoPool.records;
  if (!bichoPool.records || i < 0 || i >= BICHO_POOL_MAX) return nullptr;
  return &worldWorms[i];
}

// Copies the creature's pose into its worm block, runs the class 6 animation on the block and
// copies the result back. The block lives on between frames, so whatever is not refreshed here
// carries over. The curl also travels through classWordsC 0, and the foe list is mirrored into
// classWordsB and classBytes 0.
void wormAnimate(bicho* b) {
  wormBlock* w = wormOf(b);
  wormBlock local;
  if (!w) w = &local;
  bossPose pose;
  makeBossPose(b, &pose);
  w->state = pose.state;
  w->anchorX = pose.anchorX;
  w->anchorY = pose.anchorY;
  w->stateTimer = pose.stateTimer;
  w->dt = pose.dt;
  w->imageSet = pose.imageSet;
  w->maskSet = pose.maskSet;
  w->linkedCount = pose.partCount;
  for (int i = 0; i < BOSS_PART_MAX; i++) {
    w->linkedX[i] = pose.partX[i];
    w->linkedY[i] = pose.partY[i];
    b->classWordsB[i] = b->foeIds[i];
  }
  b->classBytes[0] = b->foeCount;
  w->curl = wordFloat(b->classWordsC[0]);
  w->bigWorm = b->typeCopy.intParam344 != 0;
  animateBossClass6(w);
  b->state = w->state;
  b->anchorX = w->anchorX;
  b->anchorY = w->anchorY;
  b->stateTimer = w->stateTimer;
  b->x = w->headX;
  b->y = w->headY;
  b->classWordsC[0] = floatWord(w->curl);
}

// Zones made while the boss's team is set to 4, in single player only.
struct teamFour {
  // The constructor swaps the team and the destructor puts it back, so the change ends with the
  // enclosing scope on every way out. Outside single player the team is not touched.
  bicho* b;
  int32_t team;
  explicit teamFour(bicho* boss) : b(boss), team(boss->team) {
    if (singlePlayer()) b->team = 4;
  }
  ~teamFour() { b->team = team; }
};

// A damaging column from the worm's y down to 480, 80 px wide for the big worm and 40 for the
// small one.
void burrowZone(bicho* b, int32_t areaTile) {
  const bool big = b->typeCopy.intParam344 != 0;
  teamFour four(b);
  const float half = big ? 40.0f : 20.0f;
  bossZone(b, int32_t(b->contactAttackId), b->x - half, b->y, b->x + half, 480, big ? 60 : 30, 3, 0, 0, 0, 0.4f, 999,
           b->uniqueId, 0, areaTile);
}

// Looks for another worm of the same type less than 60 px from the column; the asking worm itself
// doesn't count.
bool wormNear(const bicho* b, float column) {
  roomBichoList* list = currentRoomBichos;
  if (!list) return false;
  for (int i = 0; i < list->count; i++) {
    const bicho* c = list->bichos[i];
    if (c != b && c->type == b->type && std::fabs(c->x - column) < 60) return true;
  }
  return false;
}

}  // namespace

// The big worm takes one of three fixed columns. A small one draws 260, 760 or a random column
// from 260 to 759, and draws again while another worm stands near, so that worms don't rise
// through each other.
float chooseWormColumn(bicho* b) {
  if (b->typeCopy.intParam344 != 0) {
    static const float COLUMNS[3] = {436, 566, 500};
    return COLUMNS[rnd(3)];
  }
  // At most 16 draws: with worms on every candidate the last one drawn stands.
  float column = 260;
  for (int draw = 0; draw < 16; draw++) {
    switch (rnd(3)) {
      case 0: column = 260; break;
      case 1: column = 760; break;
      default: column = float(260 + rnd(500)); break;
    }
    if (!wormNear(b, column)) break;
  }
  return column;
}

// In mp_mode 5 the worm starts awake at state 0; otherwise it sleeps until wakeBosses. The block
// is cleared because it belongs to the pool record and may still hold an earlier worm's data.
void initBodyClass6(bicho* b) {
  b->state = mp_mode == 5 ? 0 : BICHO_BOSS_ASLEEP;
  if (wormBlock* w = wormOf(b)) std::memset(static_cast<void*>(w), 0, sizeof *w);
}

// One frame of the worm. After the intro it rests in 10, then either rises at a column (20, 21),
// sweeps from side to side (22, 23) and sinks (24), or, for the big worm, rises to lay eggs (30 to
// 32), sinks (33, 34) and waits (35). Both ways lead back to 10, and 90 is dying.
void updateBodyClass6(bicho* b) {
  recordStepCall(CALL_BODY_CLASS, b, 0, 6);
  if (!frameworkAwake(b, true)) return;
  const bool big = b->typeCopy.intParam344 != 0;
  if (b->state == 0) {
    b->state = 1;
    b->anchorX = 5000;
    b->anchorY = 1300;
    b->stateTimer = 0;
    // Small worms start with a negative timer so that they don't all appear together: from -3 to
    // -33, so the 3.2 s wait becomes about 6.2 to 36.2 s.
    if (mp_mode != 5 && !big) b->stateTimer = -(3 + randomUpTo(30.0f));
    b->lastSentState = -1;
    return;
  }
  if (b->state == 1) {
    b->stateTimer += gameDt;
    if (b->stateTimer > 3.2f) {
      b->state = 10;
      b->stateTimer = 0;
      b->lastSentState = -1;
    }
    return;
  }
  wormAnimate(b);
  setBox(b, b->x - 30, b->y - 30, b->x + 30, b->y + 30);
  b->sprite.setPos(b->x, b->y);
  const float t0 = b->stateTimer;
  switch (b->state) {
    case 10:
      b->stateTimer += gameDt;
      if (b->stateTimer > 1) {
        // The big worm lays eggs two times in three while fewer than 4 "gusano worm" are about;
        // otherwise it attacks. Small worms always attack.
        b->state = big && rnd(3) != 0 && countOfName("gusano worm") < 4 ? 30 : 20;
        b->stateTimer = 0;
      }
      break;
    case 20:
      b->anchorX = chooseWormColumn(b);
      // Puts the anchor deep below the floor; state 21 then waits for the animation to bring it
      // up.
      b->anchorY = 1600;
      b->classBytes[3] = 0;
      b->state = 21;
      b->lastSentState = -1;
      break;
    case 21: {
      burrowZone(b, b->region);
      const float top = big ? 770.0f : 580.0f;
      if (b->anchorY <= top) {
        b->stateTimer = 0.7f;
        b->state = 22;
        const bicho* foe = b->foeCount ? roomCreatureById(b->foeIds[0]) : nullptr;
        // State 22 strikes to the right and 23 to the left. Above 1500 life the first sweep goes
        // towards the foe; below 1500 it starts on the other side. At exactly 1500, or with no
        // foe, it starts to the right.
        if (foe && ((b->x < foe->x && b->hp < 1500) || (b->x > foe->x && b->hp > 1500))) b->state = 23;
      }
      break;
    }
    case 22: case 23:
      if (b->stateTimer >= 0.8f && b->y < 368) {
        teamFour four(b);
        const bool right = b->state == 22;
        // The box reaches a little behind the worm and far in front of it: the big worm at x 500
        // covers 474 to 650 in state 22 and 350 to 526 in state 23.
        const float near = big ? 26.0f : 16.0f, far = big ? 150.0f : 75.0f;
        bossZone(b, int32_t(b->contactAttackId), right ? b->x - near : b->x - far, b->y - 20,
                 right ? b->x + far : b->x + near, b->y + 40, right ? (big ? 100 : 50) : (big ? 120 : 60), 3, 0, 0, 0,
                 0.4f, 999, b->uniqueId, 0, b->region);
      }
      if (b->stateTimer >= (b->hp < 400 ? 1.5f : 2.0f)) {
        b->state = b->state == 22 ? 23 : 22;
        b->stateTimer = 0;
        b->classBytes[3]++;
        b->lastSentState = -1;
        // The count was cleared in state 20, so the worm goes down after its sixth sweep. This
        // must follow the side swap above, which it overrides.
        if (b->classBytes[3] > 5) b->state = 24;
      }
      break;
    case 24:
      if (b->stateTimer >= 0.8f) burrowZone(b, b->region);
      if (b->y >= 500) {
        b->state = 10;
        b->stateTimer = 0;
      }
      break;
    case 30:
      b->anchorX = float(436 + rnd(130));
      b->anchorY = 1600;
      b->classBytes[3] = 0;
      b->state = 31;
      b->lastSentState = -1;
      break;
    case 31:
      burrowZone(b, 0);
      if (b->anchorY <= 1000) {
        b->state = 32;
        b->stateTimer = 0;
      }
      break;
    case 32:
      if (t0 >= 1) {
        // A round throws six eggs in a fan, one for each 100 px/s of sideways speed: the first at
        // -300 to -241, the last at 200 to 259. Rounds come a second apart, and after the third,
        // at most 18 eggs in all, the worm sinks.
        for (int k = 0; k < 6; k++) {
          bicho* egg = summon("egg gusano", b->x, b->y - 32);
          if (!egg) continue;
          egg->vx = float(rnd(60) + 100 * k - 300);
          egg->vy = -300 - float(rnd(200));
          egg->wakeTimer = randomUpTo(2.0f);
        }
        queueBossSound(b->typeCopy.spawnSound, b->x, b->y - 80);
        b->lastSentState = -1;
        b->stateTimer = 0;
        b->classBytes[3]++;
        if (b->classBytes[3] >= 3) b->state = 33;
      }
      break;
    case 33:
      b->state = 34;
      b->stateTimer = 0;
      break;
    case 34:
      // Once below y 500 the worm is under the floor and its column no longer hurts.
      if (b->y < 500) burrowZone(b, b->region);
      if (b->y >= 500) {
        b->state = 35;
        b->stateTimer = 0;
      }
      break;
    case 35:
      b->stateTimer += gameDt;
      if (b->stateTimer >= 10) {
        b->state = 10;
        b->stateTimer = 0;
      }
      break;
    case 90:
      if (b->stateTimer >= WORM_DYING_TIME) frameworkDeath(b, 500, 200, 200, 500, big ? 10 : 7);
      break;
    default: break;
  }
}

void hitBodyClass6(bicho* b, hitZone* z) {
  if (b->state < 10 || b->state == BICHO_BOSS_ASLEEP || b->state == 90 || b->state == 91) return;
  if (frameworkHit(b, z)) retos.bossEvent = 5;
}

// ---- class 7

namespace {

// The walker's animation state, one entry per pool record, kept from frame to frame and cleared by
// initBodyClass7.
boss7Input worldWalkers[BICHO_POOL_MAX];

boss7Input* walkerOf(const bicho* b) {
  ptrdiff_t i = b - bichoPool.records;
  if (!bichoPool.records || i < 0 || i >= BICHO_POOL_MAX) return nullptr;
  return &worldWalkers[i];
}

// The next stop lies at x 600 to 899 and y 140 to 239, stored in halves 2 and 3 of classWordsA,
// where the animation reads it as its destination.
void newFlight7(bicho* b) {
  setHalf(b->classWordsA, 2, rnd(300) + 600);
  setHalf(b->classWordsA, 3, rnd(100) + 140);
}

// With keep, the animation advances the stored walker and everything is written back. Without it,
// the work is done on a copy with a time step of 0, and only x and y reach the creature, so a hit
// finds the body's place without moving the boss on.
void walkerAnimate(bicho* b, bool keep) {
  boss7Input* kept = walkerOf(b);
  boss7Input local{};
  boss7Input* in = kept ? kept : &local;
  boss7Input copy = *in;
  if (!keep) in = &copy;
  bossPose pose;
  makeBossPose(b, &pose);
  if (!keep) pose.dt = 0;
  for (int i = 0; i < BOSS_PART_MAX; i++) b->classWordsB[i] = b->foeIds[i];
  b->classBytes[0] = b->foeCount;
  in->bodyAngle = wordFloat(b->classWordsC[0]);
  in->walkPhase = wordFloat(b->classWordsC[3]);
  in->stepX = half(b->classWordsA, 0);
  in->stepY = half(b->classWordsA, 1);
  in->destX = half(b->classWordsA, 2);
  in->destY = half(b->classWordsA, 3);
  animateBossClass7(&pose, in);
  if (!keep) {
    b->x = pose.x;
    b->y = pose.y;
    return;
  }
  applyBossPose(b, &pose);
  b->classWordsC[0] = floatWord(in->bodyAngle);
  b->classWordsC[3] = floatWord(in->walkPhase);
  b->classWordsC[4] = floatWord(in->clawBase);
  setHalf(b->classWordsA, 0, int32_t(in->stepX));
  setHalf(b->classWordsA, 1, int32_t(in->stepY));
  setHalf(b->classWordsA, 2, int32_t(in->destX));
  setHalf(b->classWordsA, 3, int32_t(in->destY));
}

bool at7(const bicho* b, float x, float y) { return pix(b->anchorX) == pix(x) && pix(b->anchorY) == pix(y); }

}  // namespace

void initBodyClass7(bicho* b) {
  b->state = BICHO_BOSS_ASLEEP;
  if (boss7Input* w = walkerOf(b)) std::memset(static_cast<void*>(w), 0, sizeof *w);
}

// One frame of the walker. State 9 chooses between a flight to a stop with a volley (10 to 13) and
// a pass across the room (20 to 22); both return to 9. State 90 is dying.
void updateBodyClass7(bicho* b) {
  recordStepCall(CALL_BODY_CLASS, b, 0, 7);
  if (!frameworkAwake(b, true)) return;
  if (b->state == 0) {
    b->anchorX = 1600;
    b->anchorY = -900;
    b->state = 10;
    newFlight7(b);
    b->stateTimer = 0;
    b->lastSentState = -1;
    return;
  }
  if (b->state < 9) return;
  // Taken before the animation, which moves the timer on; state 12 needs both values to see which
  // firing marks this frame crossed.
  const float before = b->stateTimer;
  walkerAnimate(b, true);
  setBox(b, b->x - 30, b->y - 30, b->x + 30, b->y + 30);
  b->sprite.setPos(b->x, b->y);
  switch (b->state) {
    case 9:
      b->stateTimer = 0;
      // A pass needs at least 3 flights chosen here since the last one, and then wins only half
      // the draws.
      if (rnd(2) == 1 && b->classBytes[2] >= 3) {
        b->state = 20;
        setHalf(b->classWordsA, 2, 1000);
        setHalf(b->classWordsA, 3, -600);
        b->classBytes[2] = 0;
      } else {
        b->state = 10;
        newFlight7(b);
        b->classBytes[2]++;
      }
      b->lastSentState = -1;
      break;
    case 10:
      if (at7(b, half(b->classWordsA, 2), half(b->classWordsA, 3))) {
        b->state = 11;
        b->stateTimer = 0;
      }
      break;
    case 11:
      if (b->stateTimer >= 1) {
        b->state = 12;
        b->stateTimer = 0;
      }
      break;
    case 12: {
      // Fires at each 0.3 s mark between the old and the new timer, so a slow frame loses no shot:
      // going from 0.55 to 0.95 fires for both 0.6 and 0.9. The state ends at 4 s, so the last
      // marks are reached only if a long frame jumps past them.
      for (int k = 1; k <= 15; k++) {
        const float m = 0.3f * float(k);
        if (before < m && b->stateTimer >= m) {
          // Turns the claw's angle into a flight direction: 0 becomes 180 degrees, straight left
          // at speed 200.
          const float a = (180 - wordFloat(b->classWordsC[4])) * 3.14159265f / 180;
          bossMissile(b, "homing firebolt ene2", b->x, b->y, std::cos(a) * 200, std::sin(a) * 200);
        }
      }
      if (b->stateTimer >= 4) {
        b->state = 13;
        b->stateTimer = 0;
      }
      break;
    }
    case 13:
      if (b->stateTimer >= 1) {
        b->state = 9;
        b->stateTimer = 0;
      }
      break;
    case 20:
      if (at7(b, 1000, -600)) {
        b->state = 21;
        b->stateTimer = 0;
        const bicho* foe = b->foeCount ? roomCreatureById(b->foeIds[0]) : nullptr;
        float y = foe ? foe->y : float(rnd(100) + 100);
        // The pass runs at the height of the first foe, but no lower than y 350; without a foe it
        // is between 100 and 199.
        b->anchorY = y > 350 ? 350 : y;
        b->anchorX = 1400;
        b->lastSentState = -1;
      }
      break;
    case 21:
      bossZone(b, int32_t(b->contactAttackId), b->x - 30, b->y - 30, b->x + 30, b->y + 30, 200, 0, 0, 0, 0, 1.0f, 1,
               b->uniqueId, -1, b->region, b->typeCopy.intParam496);
      if (b->anchorX < -600) b->state = 22;
      break;
    case 22:
      b->anchorX = 500;
      b->anchorY = -400;
      b->state = 9;
      b->lastSentState = -1;
      break;
    case 90:
      if (b->stateTimer >= 5) frameworkDeath(b, 500, 200, 300, 500, 7);
      break;
    default: break;
  }
}

void hitBodyClass7(bicho* b, hitZone* z) {
  if (b->state < 10 || b->state == BICHO_BOSS_ASLEEP || b->state == 90) return;
  // Recomputes x and y for the boxes below without advancing the boss.
  walkerAnimate(b, false);
  // During the pass the body is struck in a 90 by 90 box hanging below its y; in the other states
  // it is 60 by 60 around the centre.
  if (b->state == 21) setBox(b, b->x - 60, b->y, b->x + 30, b->y + 90);
  else setBox(b, b->x - 30, b->y - 30, b->x + 30, b->y + 30);
  frameworkHit(b, z);
}

// ---- class 8

namespace {

// The jaw angles live in classWordsC 0 to 3 and the sway in 4, all as float bits. Without keep the
// time step is 0 and the creature stays unchanged; only the input is filled.
void boss8Animate(bicho* b, boss8Input* in, bool keep) {
  bossPose pose;
  makeBossPose(b, &pose);
  std::memset(static_cast<void*>(in), 0, sizeof *in);
  for (int k = 0; k < 4; k++) in->jaw[k] = wordFloat(b->classWordsC[k]);
  in->sway = wordFloat(b->classWordsC[4]);
  if (!keep) pose.dt = 0;
  animateBossClass8(&pose, in);
  if (!keep) return;
  applyBossPose(b, &pose);
  for (int k = 0; k < 4; k++) b->classWordsC[k] = floatWord(in->jaw[k]);
  b->classWordsC[4] = floatWord(in->sway);
}

// Active only in the middle part of the sway, between 1.25 and 3.75. It lays zones at two heights,
// 30 and 110 above the anchor, so at y 450 and 370 for an anchor at 480. At each height there are
// two zones with attack ids of their own.
void breath(bicho* b, const boss8Input& in) {
  if (!(in.sway > 1.25f && in.sway < 3.75f)) return;
  const int32_t team = b->team;
  b->team = 4;
  const int32_t strength = difficulty == 2 ? 10 : difficulty == 3 ? 20 : 5;
  for (int o = 0; o <= 80; o += 80) {
    const float y = b->anchorY - 30 - float(o);
    bossZone(b, int32_t(b->contactAttackId), in.swayX - 10, y - 10, in.swayX + 10, y + 10, 64, 5, 1, strength, 30,
             0.4f, 999, b->uniqueId, 0, 0);
    bossZone(b, int32_t(b->secondAttackId), in.swayX - 10, y - 10, in.swayX + 10, y + 10, 0, 5, 243, -240, 30, 0.4f,
             999, b->uniqueId, 0, 0);
  }
  // The zones are made as team 4; the boss's own team must come back before any other code looks
  // at it.
  b->team = team;
}

bool tick8(const bicho* b) { return b->typeCopy.intParam156 <= 10 ? cycle250ms == 0 : cycle100ms == 0; }

// Adds the frame's time itself and moves to the next state once the limit is reached, so a state
// that calls it should not advance the timer as well.
void timed(bicho* b, float seconds, int32_t next) {
  b->stateTimer += gameDt;
  if (b->stateTimer >= seconds) {
    b->state = next;
    b->stateTimer = 0;
    b->lastSentState = -1;
  }
}

}  // namespace

void initBodyClass8(bicho* b) {
  b->state = BICHO_BOSS_ASLEEP;
  b->anchorX = 850;
  b->anchorY = 480;
  b->classWordsC[0] = floatWord(45);
  b->classWordsC[1] = floatWord(-45);
  b->classWordsC[2] = floatWord(-15);
  b->classWordsC[3] = floatWord(15);
}

// One frame of the class 8 boss. After a 6 s intro it goes through 7 and 8 to 9, where it picks a
// volley (10, 11), a swarm (20 to 22) or falling missiles (30 to 32); each ends back in 7. State
// 90 is dying.
void updateBodyClass8(bicho* b) {
  recordStepCall(CALL_BODY_CLASS, b, 0, 8);
  if (!frameworkAwake(b, true)) return;
  // Drawn once, as soon as there is a zone list, and ahead of breath, which gives this id to its
  // second pair of zones.
  if (!b->secondAttackId && curHitZones) b->secondAttackId = uint32_t(nextHitZoneId(curHitZones));
  switch (b->state) {
    case 0:
      b->state = 1;
      b->anchorX = 850;
      b->anchorY = 480;
      b->stateTimer = 0;
      b->lastSentState = -1;
      return;
    case 1: timed(b, 6, 7); return;
    default: break;
  }
  boss8Input in;
  boss8Animate(b, &in, true);
  setBox(b, b->x - 30, b->y - 200, b->x + 60, b->y + 20);
  b->sprite.setPos(b->x, b->y);
  if (b->state != 90) breath(b, in);
  switch (b->state) {
    case 7:
      b->state = 8;
      b->stateTimer = 0;
      break;
    case 8: timed(b, 2, 9); break;
    case 9:
      // Without a foe it stays here and looks again on the next frame.
      if (b->foeCount) {
        b->stateTimer = 0;
        switch (rnd(3)) {
          case 0: {
            roomBichoList* list = currentRoomBichos;
            // The swarm is chosen only while the room holds fewer than 10 creatures; a full room
            // turns this draw into the volley, which then comes up two times in three.
            b->state = list && list->count < 10 ? 20 : 10;
            break;
          }
          case 1: b->state = 30; break;
          default: b->state = 10; break;
        }
        b->lastSentState = -1;
      }
      break;
    case 10:
      if (b->stateTimer >= 2) {
        b->state = 11;
        b->stateTimer = 0;
        b->lastSentState = -1;
      }
      break;
    case 11:
      if (cycle250ms == 0 && b->foeCount) {
        // Head angle 0 becomes 180 degrees, so the shot leaves the mouth straight to the left at
        // speed 600.
        const float a = (180 - in.headAngle) * 3.14159265f / 180;
        bossMissile(b, "homing arcanebolt ene2", in.mouthX, in.mouthY, std::cos(a) * 600, std::sin(a) * 600);
      }
      b->stateTimer += engineClock.dt;
      if (b->stateTimer >= 1) {
        b->state = 7;
        b->stateTimer = 0;
        b->lastSentState = -1;
      }
      break;
    case 20:
      if (b->stateTimer >= 1) {
        b->state = 21;
        b->stateTimer = 0;
        b->lastSentState = -1;
      }
      break;
    case 21:
      if (tick8(b)) {
        if (bicho* w = summon("avispa amarilla", in.jawPointX - 90, in.jawPointY + 70)) {
          // Each wasp starts in state 101 with an anchor of its own, at x 400 to 599 and y 50 to
          // 249, so the swarm spreads out.
          w->state = 101;
          w->anchorX = float(400 + rnd(200));
          w->anchorY = float(50 + rnd(200));
        }
        queueBossSound(b->typeCopy.spawnSound, in.jawPointX, in.jawPointY - 80);
      }
      timed(b, 2, 22);
      break;
    case 22:
      if (b->stateTimer >= 1) {
        b->state = 7;
        b->stateTimer = 0;
        b->lastSentState = -1;
      }
      break;
    case 30: timed(b, 1, 31); break;
    case 31:
      // The first 3 seconds pass without missiles. After that they start at y 0, at x 100 to 899,
      // and fall at 450 with a sideways speed of -284 to 15, so nearly all drift left.
      if (b->stateTimer > 3 && tick8(b)) {
        float vx = float(15 - std::rand() % 300);
        bossMissile(b, "homing wisp", float(std::rand() % 800 + 100), 0, vx, 450);
      }
      timed(b, 10, 32);
      break;
    case 32: timed(b, 1, 7); break;
    case 90:
      b->stateTimer += gameDt;
      if (b->stateTimer >= 6) frameworkDeath(b, b->anchorX, 200, 450, b->anchorX - 100, 7);
      break;
    default: break;
  }
}

void hitBodyClass8(bicho* b, hitZone* z) {
  if (b->state < 7 || b->state == BICHO_BOSS_ASLEEP || b->state == 90) return;
  boss8Input in;
  boss8Animate(b, &in, false);
  frameworkHit(b, z);
}

// ---- class 9

namespace {

// The target and the speed level are whole numbers in classWordsB 0 to 2, unlike the two carried
// values, which are float bits in classWordsC.
void boss9Animate(bicho* b, bool keep) {
  bossPose pose;
  makeBossPose(b, &pose);
  boss9Input in{};
  in.carried[0] = wordFloat(b->classWordsC[0]);
  in.carried[1] = wordFloat(b->classWordsC[1]);
  in.targetX = int32_t(b->classWordsB[0]);
  in.targetY = int32_t(b->classWordsB[1]);
  in.speedLevel = int32_t(b->classWordsB[2]);
  if (!keep) pose.dt = 0;
  animateBossClass9(&pose, &in);
  if (!keep) return;
  applyBossPose(b, &pose);
  b->classWordsC[0] = floatWord(in.carried[0]);
  b->classWordsC[1] = floatWord(in.carried[1]);
}

// Picks x 300 to 699 and y 160 to 299.
void newTarget9(bicho* b) {
  b->classWordsB[0] = uint32_t(std::rand() % 400 + 300);
  b->classWordsB[1] = uint32_t(std::rand() % 140 + 160);
}

// On a second's pulse, gives effects to every creature in the room that teamRelation doesn't rule
// out, at any distance. More of them join as the boss's life falls: at 70% they are 88 and 86, at
// 30% they are 88, 89, 87 and 47. Effect 86 belongs only to the band from 60 to 80%.
void curse(bicho* b) {
  roomBichoList* list = currentRoomBichos;
  if (!list || !(secondPulse != 0)) return;
  const float share = b->maxHp > 0 ? b->hp / float(b->maxHp) : 1.0f;
  for (int i = 0; i < list->count; i++) {
    bicho* c = list->bichos[i];
    if (c == b || teamRelation(b, c) == 0) continue;
    struct given {
      int32_t effect;
      float seconds;
      int32_t strength;
      bool on;
    };
    const given effects[] = {{88, 1.2f, 4, true},
                             {86, 1.2f, 0, share >= 0.6f && share <= 0.8f},
                             {89, 1.2f, 0, share < 0.6f},
                             {87, 1.2f, 0, share < 0.5f},
                             {47, 1.2f, 0, share < 0.4f},
                             {90, 2.0f, 7100, share < 0.25f}};
    for (const given& e : effects) {
      if (!e.on) continue;
      applyStatusEffect(c, e.effect, e.seconds, e.strength);
      c->effectDuration[e.effect] = 0;
      c->forceSync = 1;
    }
  }
}

}  // namespace

void initBodyClass9(bicho* b) {
  b->state = BICHO_BOSS_ASLEEP;
  b->anchorX = 500;
  b->anchorY = 300;
}

// One frame of the class 9 boss. After a 6 s intro it picks a target (20), flies there (21) and
// stays cursing (22) before it picks the next. State 25 is a one second break that a hit can
// cause, and 90 is dying.
void updateBodyClass9(bicho* b) {
  recordStepCall(CALL_BODY_CLASS, b, 0, 9);
  if (!frameworkAwake(b, true)) return;
  switch (b->state) {
    case 0:
      b->state = 1;
      b->anchorX = 500;
      b->anchorY = 200;
      b->stateTimer = 0;
      b->lastSentState = -1;
      return;
    case 1:
      b->stateTimer += gameDt;
      if (b->stateTimer >= 6) {
        b->state = 20;
        b->stateTimer = 0;
        b->effectTimer[81] = 5000;
        b->lastSentState = -1;
      }
      return;
    default: break;
  }
  const float share = b->maxHp > 0 ? b->hp / float(b->maxHp) : 1.0f;
  // Must be set before boss9Animate, which reads it as the speed level: 80% life gives 0, 60%
  // gives 1, 40% gives 2 and 20% gives 3.
  b->classWordsB[2] = share < 0.25f ? 3 : share < 0.5f ? 2 : share < 0.75f ? 1 : 0;
  boss9Animate(b, true);
  setBox(b, b->x - 16, b->y - 16, b->x + 16, b->y + 16);
  b->sprite.setPos(b->x, b->y);
  switch (b->state) {
    case 20:
      newTarget9(b);
      b->stateTimer = 0;
      b->state = 21;
      b->lastSentState = -1;
      break;
    case 21: {
      float dx = float(int32_t(b->classWordsB[0])) - b->anchorX, dy = float(int32_t(b->classWordsB[1])) - b->anchorY;
      if (std::sqrt(dx * dx + dy * dy) < 1) {
        b->state = 22;
        b->stateTimer = 0;
        b->lastSentState = -1;
        // One arrival in five starts the 30 s stay at 4, leaving 26 s. Another one in five doesn't
        // stay but flies on to the mirrored x, such as 300 to 700, and draws again there.
        switch (std::rand() % 5) {
          case 0: b->stateTimer = 4; break;
          case 1:
            b->classWordsB[0] = uint32_t(1000 - int32_t(b->classWordsB[0]));
            b->state = 21;
            break;
          default: break;
        }
      }
      break;
    }
    case 22:
      curse(b);
      timed(b, 30, 20);
      break;
    case 25: timed(b, 1, 20); break;
    case 90:
      b->stateTimer += gameDt;
      if (b->stateTimer >= 9) frameworkDeath(b, b->anchorX, 200, 600, b->anchorX, 7);
      break;
    default: break;
  }
}

void hitBodyClass9(bicho* b, hitZone* z) {
  if (b->state < 10 || b->state == BICHO_BOSS_ASLEEP || b->state == 90) return;
  bool changed = false;
  // Reaching the life floor comes first; the change to state 25 below must not replace what that
  // hit has begun.
  if (frameworkHit(b, z, &changed)) return;
  if (changed) {
    // Cuts short the flight or the curse: after a second in state 25 the boss picks a new target.
    b->state = 25;
    b->stateTimer = 0;
  }
}
