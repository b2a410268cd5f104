// The programmed bosses of body classes 10 to 14 on the boss framework: the skeleton knight, the
// glove, the blob, the sewer beast and the golem. Each step poses the boss through its class's
// animation (the view runs the same one), then runs its state machine.
#include "game/rules/creatures/bosses_10_to_14.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/clock.h"
#include "engine/core/random.h"
#include "engine/core/utils.h"
#include "game/rules/characters/bag.h"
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
#include "game/rules/creatures/movement.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/creatures/spawners.h"
#include "game/rules/creatures/status_effects.h"
#include "game/rules/creatures/step_calls.h"
#include "game/rules/creatures/fx_records.h"
#include "game/rules/creatures/boss_animation_10_to_14.h"
#include "game/rules/creatures/boss_framework.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_utils.h"
#include "game/rules/base/sound_registry.h"
#include "game/rules/world/room_cache.h"

using namespace bossFramework;

namespace {

// Gives null when the foe list is empty, so a caller must test the result before reading a
// position from it.
bicho* firstFoe(bicho* b) { return b->foeCount ? roomCreatureById(b->foeIds[0]) : nullptr; }


// Setting lastSentState to -1 makes the stored value differ from the state, so a change goes out
// even when a boss re-enters the state it was in. The timer may start below zero to lengthen a
// state or above zero to shorten it.
void enter(bicho* b, int32_t state, float timer = 0) {
  b->state = state;
  b->stateTimer = timer;
  b->lastSentState = -1;
}

// A state the animation does not time: its timer runs on the game delta here.
bool after(bicho* b, float seconds) {
  // The delta is added before the test, so call this at most once per step and only in states the
  // animation does not time, or time would count twice. States that read stateTimer without adding
  // to it leave the counting to the animation.
  b->stateTimer += gameDt;
  return b->stateTimer >= seconds;
}

// States 0 and 1, the waking and the wait before the entrance, lie below 10, so strikes do nothing
// until the boss has come in.
bool hittable(const bicho* b) { return b->state >= 10 && b->state != BICHO_BOSS_ASLEEP; }

}  // namespace

// ---- class 10: the skeleton knight

namespace {

// classBytes: 0, 1 the foot contacts, 2 the facing byte, 3 the walk flag, 4 the repeat counter;
// classWordsB: 0, 1 the target, 2 the throw direction; classWordsC: 0 the lift blend, 1 the throw
// speed, 2 the throw offset.
void fill10(const bicho* b, boss10Input* in) {
  // The fields not copied below, such as the striking flags, start at zero, so a leg strikes only
  // if this step's animation says so.
  std::memset(in, 0, sizeof *in);
  in->contact[0] = b->classBytes[0];
  in->contact[1] = b->classBytes[1];
  in->facing = b->classBytes[2];
  in->walking = b->classBytes[3];
  in->targetX = wordFloat(b->classWordsB[0]);
  in->targetY = wordFloat(b->classWordsB[1]);
  in->throwDir = wordFloat(b->classWordsB[2]);
  in->lift = wordFloat(b->classWordsC[0]);
  in->throwSpeed = wordFloat(b->classWordsC[1]);
  in->throwOffset = wordFloat(b->classWordsC[2]);
}

// The input record also carries results back. Contacts, facing, lift and the two throw values are
// stored again for the next step, while the walk flag, target and throw direction only go in. With
// keep false the time step is 0 and the boss itself stays unchanged; only pose and in are filled.
void boss10Animate(bicho* b, bossPose* pose, boss10Input* in, bool keep) {
  makeBossPose(b, pose);
  if (!keep) pose->dt = 0;
  fill10(b, in);
  animateBossClass10(pose, in);
  if (!keep) return;
  applyBossPose(b, pose);
  b->classBytes[0] = in->contact[0];
  b->classBytes[1] = in->contact[1];
  b->classBytes[2] = in->facing;
  b->classWordsC[0] = floatWord(in->lift);
  b->classWordsC[1] = floatWord(in->throwSpeed);
  b->classWordsC[2] = floatWord(in->throwOffset);
}

// The class words are integers, so coordinates go in through floatWord and must be read back
// through wordFloat.
void target10(bicho* b, float x, float y) {
  b->classWordsB[0] = floatWord(x);
  b->classWordsB[1] = floatWord(y);
}

// Both axes must lie within 2 whole pixels of the target: for a target x of 100, an anchor at 98
// to 102 has arrived.
bool arrived10(const bicho* b) {
  return std::abs(pix(b->anchorX) - pix(wordFloat(b->classWordsB[0]))) < 3 &&
         std::abs(pix(b->anchorY) - pix(wordFloat(b->classWordsB[1]))) < 3;
}

// The repeat counter survives only a move to state 20; a state that needs it across another change
// must use enter instead, as the bolt rounds of 42 and 43 do. The throw speed and offset are not
// reset here, so state 22 sets them after this call.
void go10(bicho* b, int32_t state) {
  if (state != 20) b->classBytes[4] = 0;
  b->classWordsC[0] = floatWord(0);  // every new state lifts or kicks from the rest pose
  enter(b, state);
}

// The kick of a striking leg: a zone between the two marks of its foot's edge.
void kick10(bicho* b, bossPose& pose, int leg) {
  // If the foot has no image or either mark of its edge is not found, this step places no zone for
  // that leg.
  t_sprite& foot = pose.sprites[BOSS10_FOOT[leg]];
  float x1, y1, x2, y2;
  if (!foot.image || !spriteColorSpot(foot, BOSS10_STRIKE_EDGE, &x1, &y1, 0) ||
      !spriteColorSpot(foot, BOSS10_STRIKE_EDGE, &x2, &y2, 1))
    return;
  bossZone(b, int32_t(b->contactAttackId), x1, y1, x2, y2, 150, 4, 0, 0, 0, 0.4f, 999, b->uniqueId, b->classBytes[2],
           b->region, b->typeCopy.intParam496);
}

// The behaviour states after the pose: transitions, targets, spawns and bolts.
void updateState10(bicho* b);

}  // namespace

void initBodyClass10(bicho* b) {
  b->state = BICHO_BOSS_ASLEEP;
  b->anchorX = 800;
  b->anchorY = 200;
  target10(b, 400, 300);
}

// States 0 and 1 return before the pose: the boss is parked far outside the room at 5000, 1300 and
// waits 3.2 s, then starts with the walk of state 20. From then on the pose comes first, because
// the box, the kick zones and the state logic all use the position and sprites it has just
// produced.
void updateBodyClass10(bicho* b) {
  recordStepCall(CALL_BODY_CLASS, b, 0, 10);
  if (!frameworkAwake(b, false)) return;
  if (b->state == 0) {
    enter(b, 1);
    b->anchorX = 5000;
    b->anchorY = 1300;
    return;
  }
  if (b->state == 1) {
    if (after(b, 3.2f)) go10(b, 20);
    return;
  }
  bossPose pose;
  boss10Input in;
  boss10Animate(b, &pose, &in, true);
  setBox(b, b->x - 30, b->y - 60, b->x + 30, b->y);
  b->sprite.setPos(b->x, b->y);
  // A dying knight may still move its legs, but they hurt nobody.
  if (b->state != 90)
    for (int leg = 0; leg < 2; leg++)
      if (in.striking[leg]) kick10(b, pose, leg);
  // The animation has already used the flag from the previous step. It is cleared here so that
  // walking lasts only while a state sets it again, and the old value is kept to notice a change.
  const uint8_t walked = b->classBytes[3];
  b->classBytes[3] = 0;
  updateState10(b);
  // The view walks by the flag too: a change goes out at once.
  if (b->classBytes[3] != walked) b->lastSentState = -1;
}

namespace {

// Movement itself happens in the animation; the states here only set a target and the walk flag,
// then test where the anchor has got to. From state 10 the boss goes to 11 (a crossing), 20 (the
// throw), 30 (raising skeletons) or 40 (bolts), and each of these paths leads back to 10.
void updateState10(bicho* b) {
  const bicho* foe = firstFoe(b);
  switch (b->state) {
    case 10: {
      b->stateTimer = 0;
      // A draw of 0, 1 or 2 picks the crossing, the skeletons or the bolts, one chance in ten
      // each, and 3 to 9 pick the walk of state 20. With 4 or more creatures in the room a draw of
      // 1 changes nothing, and the boss draws again on the next step.
      const int r = std::rand() % 10;
      if (r == 0) go10(b, 11);
      else if (r == 1) {
        if (currentRoomBichos && currentRoomBichos->count < 4) go10(b, 30);
      } else if (r == 2) go10(b, 40);
      else if (b->classBytes[4] < 2) {
        b->classBytes[4]++;
        go10(b, 20);
      }
      break;
    }
    case 11:
      target10(b, -200, 200);
      b->classBytes[3] = 1;
      if (arrived10(b)) {
        go10(b, 12);
        b->anchorY = 300;
        // The flag was set a few lines above in this same step; left on, the crossing of state 12
        // would begin as a walk towards the old target on the left.
        b->classBytes[3] = 0;
      }
      break;
    case 12:
      if (b->anchorX > 1200) go10(b, 10);
      break;
    // The boss takes the side away from its foe and enters it from outside the room. For a foe at
    // x 600 and a boss at 800 the target is -200, and state 21 then sends it to 100. For a foe at
    // 300 and a boss at 100 it goes to 1200 first and then to 800. Without a foe it takes the
    // right side.
    case 20: {
      float tx = b->anchorX < 800 ? 1200.0f : 800.0f;
      b->classBytes[2] = 1;
      if (foe && foe->x >= 501) {
        tx = b->anchorX > 100 ? -200.0f : 100.0f;
        b->classBytes[2] = 0;
      }
      target10(b, tx, 150);
      b->classBytes[3] = 1;
      enter(b, 21);
      break;
    }
    // Targets serve as the stages of the route: a negative x is the left turning point, anything
    // above 800 the right one, and 100 or 800 the place to throw from. A turn keeps state 21, so
    // the new target has to be sent by resetting lastSentState.
    case 21:
      b->classBytes[3] = 1;
      if (arrived10(b)) {
        const float tx = wordFloat(b->classWordsB[0]);
        if (tx < 0) {
          target10(b, 100, wordFloat(b->classWordsB[1]));
          b->lastSentState = -1;
        } else if (tx <= 800) {
          go10(b, 22);
        } else {
          target10(b, 800, wordFloat(b->classWordsB[1]));
          b->lastSentState = -1;
        }
      }
      break;
    case 22:
      if (after(b, 1)) {
        // The facing byte decides the sign, and the throw goes at least 100 px. With the anchor at
        // 100, facing 1 and the foe at 600, the distance is 500 - 200 = 300; with the foe at 300
        // it would be 0 and is raised to 100. Without a foe, -300 stands in for the distance.
        float dist = foe ? foe->x - b->anchorX : -300.0f;
        if (b->classBytes[2] == 1) dist = std::fmax(dist - 200, 100.0f);
        else dist = std::fmin(dist + 50, -100.0f);
        b->classWordsB[2] = floatWord(dist);
        go10(b, 23);
        // State 23 ends when the animation has brought this speed from 2 to below -2, so it must
        // be set on each entry, or the old value would end the throw at once.
        b->classWordsC[1] = floatWord(2);
        b->classWordsC[2] = floatWord(0);
      }
      break;
    case 23:
      if (wordFloat(b->classWordsC[1]) < -2) go10(b, 10);
      break;
    case 30:
      target10(b, 500, 280);
      b->classBytes[3] = 1;
      if (arrived10(b)) go10(b, 31);
      break;
    case 31:
      if (after(b, 1)) go10(b, 32);
      break;
    // One skeleton rises at each whole second from 3 to 9, seven in all. A mark counts when it
    // lies after t0 and not after t1: a step from 2.98 to 3.01 fires mark 3 once, and a long step
    // fires each mark it passes. The timer is advanced by hand because both ends of the step are
    // needed.
    case 32: {
      const float t0 = b->stateTimer;
      const float t1 = t0 + gameDt;
      b->stateTimer = t1;
      for (int s = 3; s <= 9; s++) {
        if (!(t0 < float(s) && t1 >= float(s))) continue;
        const float x = float(std::rand() % 800 + 100);
        // The skeleton joins the boss's team; the dark rise and the sound come even when the
        // summon gives nothing.
        if (bicho* sk = summon("esqueleto", x, 400)) sk->team = b->team;
        recordFxDarkRise(curRegistro, pix(x), 400);
        queueBossSound(b->typeCopy.spawnSound, x, 380);
      }
      if (t1 >= 10) go10(b, 33);
      break;
    }
    case 33:
      if (after(b, 1)) go10(b, 34);
      break;
    case 34:
      target10(b, b->classBytes[2] == 1 ? 1200.0f : -200.0f, -100);
      b->classBytes[3] = 1;
      if (b->stateTimer >= 18) go10(b, 10);
      break;
    case 40:
      target10(b, 1200, 300);
      b->classBytes[3] = 1;
      if (arrived10(b)) {
        go10(b, 41);
        b->anchorY = 300;
      }
      break;
    case 41:
      target10(b, 800, 280);
      b->classBytes[3] = 1;
      if (arrived10(b)) go10(b, 42);
      break;
    case 42:
      if (after(b, 1)) {
        // The round count has to outlive the change between 42 and 43, so these two states change
        // with enter; go10 would set it back to 0 and the rounds would not end.
        const uint8_t rounds = b->classBytes[4];
        enter(b, 43);
        b->classBytes[4] = rounds;
      }
      break;
    // The two bolts leave once, in the step that passes 0.18 s, from one point in opposite
    // directions. Their speed comes from the time at the end of that step: 0.19 s gives 38. The
    // sixth round makes the count 6 and goes on to state 33; earlier rounds return to 42 for
    // another second of waiting.
    case 43: {
      const float t0 = b->stateTimer, t1 = t0 + gameDt;
      b->stateTimer = t1;
      if (t0 < 0.18f && t1 >= 0.18f) {
        const float x = b->classBytes[2] == 1 ? b->anchorX + 116 : b->anchorX - 140;
        const float speed = t1 * 200;
        bossMissile(b, "undead boss bolt", x, 396, -speed, 0);
        bossMissile(b, "undead boss bolt", x, 396, speed, 0);
      }
      if (t1 >= 1) {
        const uint8_t rounds = uint8_t(b->classBytes[4] + 1);
        if (rounds >= 6) {
          go10(b, 33);
        } else {
          enter(b, 42);
          b->classBytes[4] = rounds;
        }
      }
      break;
    }
    case 90:
      if (b->stateTimer >= 6) {
        // The boss can die outside the room during a walk, so the place of its death is brought
        // back to 100 to 800.
        const float x = clampF(b->anchorX, 100, 800);
        frameworkDeath(b, x, 200, 800, x, 7);
        b->anchorY = 200;
      }
      break;
    default: break;
  }
}

}  // namespace

void hitBodyClass10(bicho* b, hitZone* z) {
  // A dying boss is skipped so that a further strike cannot start its death again.
  if (!hittable(b) || b->state == 90) return;
  if (frameworkHit(b, z)) retos.bossEvent = 7;
}

// ---- class 11: the glove

namespace {

constexpr float FINGER_ANGLES[4] = {40, 15, -15, -40};
// The rays stop at the sides and at y 420 but have no upper limit, so a steep upward ray ends only
// by this cap, after 64 steps of 22 px.
constexpr int RAY_ZONES_MAX = 64;

void fill11(const bicho* b, boss11Input* in) {
  std::memset(in, 0, sizeof *in);
  in->imageChoice = b->classBytes[0];
  in->flag = b->classBytes[1];
  in->bodyAngle = wordFloat(b->classWordsC[0]);
}

void boss11Animate(bicho* b, bossPose* pose, boss11Input* in, bool keep) {
  makeBossPose(b, pose);
  if (!keep) pose->dt = 0;
  fill11(b, in);
  animateBossClass11(pose, in);
  if (!keep) return;
  // The animation of this class can change the state by itself, without passing through enter. The
  // comparison must come before applyBossPose, which brings the new state into the boss.
  if (pose->state != b->state) b->lastSentState = -1;
  applyBossPose(b, pose);
  b->classWordsC[0] = floatWord(in->bodyAngle);
}

// The four rays from the finger points: 2 x 2 px zones every 22 px within the room's span.
void rays11(bicho* b, const boss11Input& in) {
  // Each ray's direction is its finger angle plus 180 minus the body angle. With the body at 90,
  // the first finger gives 40 + 180 - 90 = 130 degrees: about -14 px in x and +17 px in y per
  // step, so down and to the left.
  for (int k = 0; k < in.origins; k++) {
    float x = in.originX[k], y = in.originY[k];
    if (x <= 120) continue;
    const float a = (FINGER_ANGLES[k] + 180 - in.bodyAngle) * 3.14159265f / 180;
    const float dx = 22 * std::cos(a), dy = 22 * std::sin(a);
    for (int n = 0; n < RAY_ZONES_MAX && x > 120 && x < 900 && y < 420; n++) {
      bossZone(b, int32_t(b->contactAttackId), x - 1, y - 1, x + 1, y + 1, 150, 16, 0, 0, 0, 0.1f, 1, b->uniqueId, 0,
               b->region);
      x += dx;
      y += dy;
    }
  }
}

}  // namespace

// Places real zones in the room from the pose as it stands, with no time passing and the boss
// unchanged, and gives back how many were added; 0 when there is no zone list.
int boss11RayZones(bicho* b) {
  boss11Input in;
  bossPose pose;
  boss11Animate(b, &pose, &in, false);
  const int before = curHitZones ? curHitZones->count : 0;
  rays11(b, in);
  return (curHitZones ? curHitZones->count : 0) - before;
}

void initBodyClass11(bicho* b) {
  b->state = BICHO_BOSS_ASLEEP;
  b->anchorX = 500;
  b->anchorY = 200;
}

void updateBodyClass11(bicho* b) {
  recordStepCall(CALL_BODY_CLASS, b, 0, 11);
  if (!frameworkAwake(b, false)) return;
  if (b->state == 0) {
    enter(b, 1);
    b->anchorX = 1200;
    b->anchorY = -300;
    return;
  }
  if (b->state == 1) {
    if (after(b, 4.2f)) enter(b, 18);
    return;
  }
  // Must be read before the animation moves the anchor, as state 20 compares the two to know
  // whether the glove is coming down.
  const float yBefore = b->anchorY;
  bossPose pose;
  boss11Input in;
  boss11Animate(b, &pose, &in, true);
  setBox(b, b->x - 30, b->y - 30, b->x + 30, b->y + 30);
  b->sprite.setPos(b->x, b->y);
  switch (b->state) {
    // No line here leads from state 10 to 11; the animation does it. Once the glove has come down,
    // an attack other than the last is drawn. After 16 further draws the last result stands, even
    // if it is a repeat.
    case 11:
      if (b->stateTimer > 3.2f && b->anchorY > 180) {
        b->anchorY = 200;
        const int last = b->classBytes[0];
        int attack = std::rand() % 3;
        for (int tries = 0; tries < 16 && attack == last; tries++) attack = std::rand() % 3;
        b->classBytes[0] = uint8_t(attack);
        enter(b, 12);
      }
      break;
    case 12:
      // The stored attack 0, 1 or 2 becomes state 20, 30 or 40, which begins 0.6 s into its time.
      if (after(b, 3)) enter(b, (b->classBytes[0] + 2) * 10, 0.6f);
      break;
    case 18:
      if (after(b, 3)) enter(b, 10);
      break;
    // The glove hurts only while its anchor moves downward; rising or resting, it places no zone.
    case 20:
      if (b->anchorY > yBefore)
        bossZone(b, int32_t(b->contactAttackId), b->anchorX - 120, b->anchorY - 60, b->anchorX - 20, b->anchorY + 60,
                 150, 3, 0, 0, 0, 0.1f, 1, b->uniqueId, 0, b->region);
      if (b->stateTimer >= 5.5f) enter(b, 18);
      break;
    case 30:
      if (b->stateTimer >= 2) enter(b, 31);
      break;
    // The swing turns at 5 radians per second and hurts only in the half turn from 91 to 269
    // degrees. At 0.4 s it is at 114 degrees and places a zone; at 1 s it is at 286 and places
    // none.
    case 31: {
      const float deg = std::fmod(std::floor(5 * b->stateTimer * 180 / 3.14159265f), 360.0f);
      if (deg >= 91 && deg <= 269)
        bossZone(b, int32_t(b->contactAttackId), b->anchorX - 220, b->anchorY - 50, b->anchorX - 120, b->anchorY + 30,
                 150, 2, 0, 0, 0, 0.1f, 1, b->uniqueId, 0, b->region);
      break;
    }
    case 40:
      if (b->stateTimer >= 5) enter(b, 41);
      break;
    case 41: {
      const float angle = wordFloat(b->classWordsC[0]);
      // Between 46 and 134 degrees the old direction stays, so the flag does not flicker, and
      // resend the state, around a single limit.
      const uint8_t dir = angle < 46 ? 1 : angle > 134 ? 0 : b->classBytes[1];
      if (dir != b->classBytes[1]) {
        b->classBytes[1] = dir;
        b->lastSentState = -1;
      }
      rays11(b, in);
      // After 25 s the sweep still goes on until the body angle is below 90, so state 42 starts
      // from that side.
      if (b->stateTimer >= 25 && angle < 90) enter(b, 42);
      break;
    }
    case 42:
      if (b->stateTimer >= 3) enter(b, 18);
      break;
    case 90:
      if (after(b, 6)) {
        frameworkDeath(b, 512, 200, 1000, 512, 7);
        b->anchorY = 200;
      }
      break;
    default: break;
  }
}

// The strike is tried on two places: first a 100 px square around the glove, held by a temporary
// creature, then a 32 px square around the body, which is the boss itself. Both use the same zone,
// so whatever the glove spends of it is gone when the body is tested. A mark that is not found
// falls back to the pose's anchor or position.
void hitBodyClass11(bicho* b, hitZone* z) {
  if (!hittable(b) || b->state == 90) return;
  bossPose pose;
  boss11Input in;
  boss11Animate(b, &pose, &in, false);
  float gx = pose.anchorX, gy = pose.anchorY, bx = pose.x, by = pose.y;
  if (pose.sprites[0].image) {
    if (!spriteColorSpot(pose.sprites[0], BOSS11_GLOVE_MARK, &gx, &gy, 0)) gx = pose.anchorX, gy = pose.anchorY;
    if (!spriteColorSpot(pose.sprites[0], BOSS11_BODY_MARK, &bx, &by, 0)) bx = pose.x, by = pose.y;
  }
  const int32_t proxyType = findBichoType(&bichoTypes, "boss guante body", 0);
  // A result of 0 is taken only if record 0 really bears this name; otherwise the glove has no
  // type to stand for it and only the body is tested.
  if (proxyType > 0 || std::strcmp(bichoTypes.records[0].name, "boss guante body") == 0) {
    bicho proxy;
    std::memset(static_cast<void*>(&proxy), 0, sizeof proxy);
    const uint32_t keptId = nextBichoId;
    initBicho(&proxy, proxyType, 1000, 1000);
    nextBichoId = keptId;  // the proxy takes no creature id
    // Identity, region and team are copied from the boss so that the strike is judged as one
    // against it.
    proxy.uniqueId = b->uniqueId;
    proxy.x = b->x;
    proxy.y = b->y;
    proxy.region = b->region;
    proxy.team = b->team;
    setBox(&proxy, gx - 50, gy - 50, gx + 50, gy + 50);
    bichoHit(&proxy, z);
  }
  setBox(b, bx - 16, by - 16, bx + 16, by + 16);
  const bool dying = frameworkHit(b, z);
  // The narrow box was only for this test; the usual one is put back for whoever reads it before
  // the next step.
  setBox(b, b->x - 30, b->y - 30, b->x + 30, b->y + 30);
  if (dying) retos.bossEvent = 4;
}

// ---- class 12: the blob

namespace {

void boss12Animate(bicho* b, bool keep) {
  bossPose pose;
  makeBossPose(b, &pose);
  if (!keep) pose.dt = 0;
  boss12Input in{pix(b->hp), b->maxHp};
  animateBossClass12(&pose, &in);
  if (keep) applyBossPose(b, &pose);
}

void box12(bicho* b) {
  // The box narrows with life: at a full share it is 90 px wide, at half 5 + 40 * 0.5 = 25 px to
  // each side. The height stays at 60 px.
  const float half = 5 + 40 * boss12LifeShare(pix(b->hp), b->maxHp);
  setBox(b, b->x - half, b->y - 30, b->x + half, b->y + 30);
}

// The room-wide poison and what it leaves: every character's creature counts the blob as its
// last attacker.
void poison12(bicho* b) {
  resetProtaCreatureTimers();
  for (int i = 0; i < protas.count; i++) {
    bicho* c = protas.records[i].creature;
    if (!c) continue;
    c->lastAttacker = b;
    c->lastAttackerId = b->uniqueId;
  }
  bossZone(b, int32_t(b->contactAttackId), 0, 0, 1024, 768, 2, 10, 1, 10, 30, 0, 999, 0, 0, b->region);
}

void death12(bicho* b) {
  b->anchorY = 200;
  frameworkDeath(b, b->anchorX, 200, 0, b->anchorX, 7);
  dropBossUniqueLoot(b->x, 200);
  dropBossLoot(b, 9010, 25);
  dropBossLoot(b, 9010, 25);
  dropBossLoot(b, 9018, 75);
  dropBossLoot(b, 9011, 50);
  for (int32_t id = 3616; id <= 3621; id++) dropBossLoot(b, id, 20);
}

}  // namespace

void initBodyClass12(bicho* b) {
  b->state = BICHO_BOSS_ASLEEP;
  b->anchorX = b->x;
  b->anchorY = b->y;
}

// The blob stays where it was placed: the anchor is taken from its position at waking and again
// after the 3.2 s wait. Death is handled before the pose and before the test for an empty room, so
// it runs even if everyone has left.
void updateBodyClass12(bicho* b) {
  recordStepCall(CALL_BODY_CLASS, b, 0, 12);
  if (!frameworkAwake(b, true)) return;
  if (b->state == 0) {
    enter(b, 1);
    b->anchorX = b->x;
    b->anchorY = b->y;
    return;
  }
  if (b->state == 1) {
    if (after(b, 3.2f)) {
      // Starting at -6 delays the first poison beyond the later ones, whose wait starts from 0.
      enter(b, 10, -6);
      b->anchorX = b->x;
      b->anchorY = b->y;
    }
    return;
  }
  if (b->state == 90) {
    death12(b);
    return;
  }
  boss12Animate(b, true);
  box12(b);
  b->sprite.setPos(b->x, b->y);
  // With no character left the blob falls asleep again, before the switch, so no poison is
  // released into an empty room.
  if (countProtasInRoom(curRoom) == 0) {
    enter(b, BICHO_BOSS_ASLEEP);
    return;
  }
  switch (b->state) {
    case 10:
      if (b->stateTimer > 6) {
        poison12(b);
        enter(b, 12);
      }
      break;
    case 12: enter(b, 20, 1); break;
    // The timer starts at 1 and the animation counts it down, so this state ends at zero, unlike
    // those that count up.
    case 20:
      if (b->stateTimer <= 0) enter(b, 10);
      break;
    default: break;
  }
}

void hitBodyClass12(bicho* b, hitZone* z) {
  if (!hittable(b) || b->state == 90) return;
  boss12Animate(b, false);
  box12(b);
  bool changed = false;
  // A strike that starts the death or changes nothing ends here; only a wounded, living blob
  // throws out a "caca".
  if (frameworkHit(b, z, &changed)) return;
  if (!changed) return;
  if (bicho* c = summon("caca", b->anchorX, b->anchorY)) {
    c->state = BICHO_IN_AIR;
    c->vy = -300;
    // The sideways speed is 80 to 179, and half of the throws are turned to the left.
    c->vx = float(std::rand() % 100 + 80);
    c->facing = 1;
    if (std::rand() % 2 == 1) {
      c->facing = -1;
      c->vx = -c->vx;
    }
  }
  // Going to state 20 also drops the time gathered in state 10, so wounding the blob puts off its
  // next poison. This happens even when the summon gave nothing.
  enter(b, 20, 1);
}

// ---- class 13: the sewer beast

namespace {

void boss13Animate(bicho* b, bool keep) {
  bossPose pose;
  makeBossPose(b, &pose);
  boss13Input in{wordFloat(b->classWordsC[0]), wordFloat(b->classWordsC[1]), keep ? 1 : 0};
  if (!keep) pose.dt = 0;
  animateBossClass13(&pose, &in);
  if (keep) applyBossPose(b, &pose);
}

// A boss without a maximum life counts as full, which also avoids a division by zero.
float lifeShare(const bicho* b) { return b->maxHp > 0 ? b->hp / float(b->maxHp) : 1.0f; }

// One tick n of the attack clock: the arrows stuck in the beast fall, then the wave's creatures.
// True when the attack ends with this tick.
bool attackTick13(bicho* b, int n) {
  // Above 95 % of its life the beast sends nothing and the attack ends at tick 4, one second in.
  // Below that, k grows by one for each three attacks counted in classWordsB[0]: counts 1 and 2
  // give k = 1, counts 3 to 5 give k = 2.
  if (!(lifeShare(b) < 0.95f)) return n >= 4;
  const int k = int(b->classWordsB[0]) / 3 + 1;
  // The arrows fall as one item holding the whole count, which is then cleared so that later ticks
  // do not drop them again.
  if (b->classWordsB[2] > 0) {
    if (curRoomItems) {
      if (item* it = giveItemByName(curRoomItems, "flecha", b->x, b->y, int32_t(b->classWordsB[2])))
        it->state = ITEM_FALLING;
    }
    b->classWordsB[2] = 0;
  }
  switch (b->classWordsB[1]) {
    case 1:
      // Ratmen come one at a time on ticks 8, 16 and so on up to 8 * k, while fewer than 2 are
      // present. With k = 2 the attack lasts 16 ticks, or 4 s.
      if (n % 8 == 0 && n <= 8 * k && countOfName("ratman sewer boss") < 2)
        if (bicho* c = summon("ratman sewer boss", b->x, b->y)) c->facing = -1;
      return n >= 8 * k;
    case 2:
      // Up to four bats come on each eighth tick; the count is taken again before each one, so a
      // group stops short at 12. Their starting states run from 1 to 4.
      if (n % 8 == 0 && n <= 8 * k)
        for (int j = 0; j < 4 && countOfName("murcielago sewer") < 12; j++)
          if (bicho* c = summon("murcielago sewer", b->x - 30 + float(rnd(60)), b->y - 20 + float(rnd(40)))) {
            c->stateTimer = 0;
            c->state = 1 + j;
          }
      return n >= 8 * k;
    default:
      // Toads come on each tick up to 3 * k while fewer than 8 are present, so k = 2 gives at most
      // 6 in 1.5 s. Each jumps to a random side.
      if (n <= 3 * k && countOfName("sapo azul boss") < 8)
        if (bicho* c = summon("sapo azul boss", b->x - 30 + float(rnd(60)), b->y)) {
          c->state = BICHO_IN_AIR;
          c->facing = 1;
          c->vx = 100;
          if (std::rand() % 2 == 1) {
            c->facing = -1;
            c->vx = -100;
          }
        }
      return n >= 3 * k;
  }
}

}  // namespace

void initBodyClass13(bicho* b) {
  b->state = BICHO_BOSS_ASLEEP;
  b->anchorX = b->x;
  b->anchorY = -200;
}

void updateBodyClass13(bicho* b) {
  recordStepCall(CALL_BODY_CLASS, b, 0, 13);
  if (!frameworkAwake(b, false)) return;
  if (b->state == 0) {
    enter(b, 1);
    b->anchorX = b->x;
    b->anchorY = b->y;
    return;
  }
  if (b->state == 1) {
    if (after(b, 3.2f)) {
      enter(b, 10);
      b->anchorX = b->x;
      b->anchorY = -200;
    }
    return;
  }
  boss13Animate(b, true);
  setBox(b, b->x - 60, b->y - 50, b->x + 60, b->y + 30);
  b->sprite.setPos(b->x, b->y);
  switch (b->state) {
    case 10: enter(b, 20); break;
    case 20:
      b->classWordsC[0] = floatWord(b->x);
      // The beast moves straight up and down: from above the room it goes to y 300, from inside it
      // back to -200.
      b->classWordsC[1] = floatWord(b->y < 0 ? 300.0f : -200.0f);
      enter(b, 21);
      break;
    case 21:
      // The comparison is exact, so the animation has to end the move on the target values
      // themselves and not just near them.
      if (b->x == wordFloat(b->classWordsC[0]) && b->y == wordFloat(b->classWordsC[1])) enter(b, 22);
      break;
    case 22:
      // State 22 serves both ends of the move: inside the room an attack begins, above it the
      // beast waits 5 s before coming down again.
      if (b->y >= 0) {
        b->classWordsC[2] = floatWord(0);
        // The count rises before the attack runs and only below 95 % of life, so early attacks do
        // not make later ones longer.
        if (lifeShare(b) < 0.95f) b->classWordsB[0]++;
        b->classWordsB[1] = uint32_t(rnd(3) + 1);
        enter(b, 30);
      } else if (after(b, 5)) {
        enter(b, 20);
      }
      break;
    case 30: {
      // The clock runs at 4 ticks per second, and each whole number passed is one tick: from 1.9
      // to 2.1 only tick 2 runs. A long step runs several in order, and the break keeps ticks
      // after the end of the attack from sending more creatures.
      const float c0 = wordFloat(b->classWordsC[2]), c1 = c0 + 4 * gameDt;
      b->classWordsC[2] = floatWord(c1);
      for (int n = int(std::floor(c0)) + 1; n <= int(std::floor(c1)); n++)
        if (attackTick13(b, n)) {
          // The timer is carried over, as state 31 goes on with it until the animation has brought
          // it below -4.
          enter(b, 31, b->stateTimer);
          break;
        }
      break;
    }
    case 31:
      if (b->stateTimer < -4) enter(b, 20);
      break;
    case 90:
      // The dying beast has to reach y below 100 before state 91 settles its death on the next
      // step.
      if (b->y < 100) enter(b, 91);
      break;
    case 91:
      frameworkDeath(b, b->anchorX, 200, 0, b->anchorX, 7);
      b->anchorY = 200;
      break;
    default: break;
  }
}

void hitBodyClass13(bicho* b, hitZone* z) {
  if (!hittable(b) || b->state == 90 || b->state == 91) return;
  boss13Animate(b, false);
  setBox(b, b->x - 60, b->y - 50, b->x + 60, b->y + 30);
  bool changed = false;
  // Kept to tell whether the strike used up one of the zone's hits; either that or a change in the
  // boss is enough for an arrow to stick.
  const int32_t hitsBefore = z->hitsLeft;
  frameworkHit(b, z, &changed);
  // An arrow that struck stays in the beast until its next attack lets it fall.
  if (z->kind == 6 && z->projectileType && (changed || z->hitsLeft < hitsBefore)) b->classWordsB[2]++;
}

// ---- class 14: the golem

namespace {

constexpr float GOLEM_HEAL_PER_TICK = 25;

// Of the values the animation works on, only the charge is stored again; the target and the speed
// belong to the state machine.
void boss14Animate(bicho* b, bool keep) {
  bossPose pose;
  makeBossPose(b, &pose);
  if (!keep) pose.dt = 0;
  boss14Input in{wordFloat(b->classWordsB[0]), wordFloat(b->classWordsB[1]), b->vx, 0, wordFloat(b->classWordsC[0])};
  animateBossClass14(&pose, &in);
  if (!keep) return;
  applyBossPose(b, &pose);
  b->classWordsC[0] = floatWord(in.charge);
}

bool inRegion(const bicho* b, const bicho* c) { return c && c->hp > 0 && c->region == b->region; }

// The character's creature furthest right among those alive and standing in the boss's region.
bicho* rightmostTarget(const bicho* b) {
  bicho* best = nullptr;
  for (int i = 0; i < protas.count; i++) {
    bicho* c = protas.records[i].creature;
    if (!inRegion(b, c) || c->state == BICHO_FALLEN) continue;
    if (!best || c->x > best->x) best = c;
  }
  return best;
}

// The place to go to is held within 0 to 812, so a character at 900 gives 812. The id is kept as
// well, for the run of state 22. Without a target the state stays as it is and the caller decides.
bool chooseTarget14(bicho* b) {
  bicho* t = rightmostTarget(b);
  if (!t) return false;
  b->classWordsB[0] = floatWord(clampF(t->x, 0, 812));
  b->classWordsB[2] = t->uniqueId;
  enter(b, 20);
  return true;
}

// The creature chosen earlier stays the target while it is alive and in the region, even if it has
// fallen; after that the last fitting one in the list takes its place. Null ends the run.
bicho* runTarget14(const bicho* b) {
  bicho* stored = roomCreatureById(b->classWordsB[2]);
  if (inRegion(b, stored)) return stored;
  bicho* last = nullptr;
  for (int i = 0; i < protas.count; i++)
    if (inRegion(b, protas.records[i].creature)) last = protas.records[i].creature;
  return last;
}

void golemControl(bicho* b) {
  // Acts only on the quarter pulse and only with more than 10 golems present, and then presses
  // attack for one of them.
  if (cycle250ms != 0 || !currentRoomBichos) return;
  const int32_t t = findBichoType(&bichoTypes, "golem mp boss", 0);
  const int n = countOfName("golem mp boss");
  if (n <= 10 || t < 0) return;
  int pick = rnd(n);
  for (int i = 0; i < currentRoomBichos->count; i++) {
    bicho* c = currentRoomBichos->bichos[i];
    if (c->type != &bichoTypes.records[t]) continue;
    // The draw counts down only on golems of this type, so a pick of 2 means the third one in the
    // list.
    if (pick-- == 0) {
      c->pad[PAD_ATTACK] = 1;
      break;
    }
  }
}

}  // namespace

int32_t boss14FireColumnId(const bicho* b, int k) { return int32_t(b->classWordsA[0]) + k; }

void initBodyClass14(bicho* b) {
  b->state = BICHO_BOSS_ASLEEP;
  b->anchorX = 932;
  b->anchorY = 210;
}

void updateBodyClass14(bicho* b) {
  recordStepCall(CALL_BODY_CLASS, b, 0, 14);
  if (!frameworkAwake(b, true, 1100)) return;
  // Zero means that no ids were taken yet. They are taken once and kept, so each column uses the
  // same id from step to step; boss14FireColumnId relies on the four being in a row.
  if (b->classWordsA[0] == 0 && curHitZones) {
    // Four consecutive ids, one per fire column.
    b->classWordsA[0] = uint32_t(nextHitZoneId(curHitZones));
    for (int k = 1; k < 4; k++) nextHitZoneId(curHitZones);
  }
  // This boss has no entrance wait: once awake it goes straight to state 10.
  if (b->state < 10) {
    enter(b, 10);
    return;
  }
  golemControl(b);
  boss14Animate(b, true);
  setBox(b, b->x - 50, b->y - 50, b->x + 50, b->y + 50);
  b->sprite.setPos(b->x, b->y);
  const bool quarter = cycle250ms == 0, second = secondPulse != 0;
  switch (b->state) {
    case 10:
      b->classWordsB[0] = floatWord(932);
      b->classWordsB[1] = floatWord(210);
      enter(b, 12);
      break;
    case 12:
      // Only x is compared, so the golem counts as home within 2 px of 932 whatever its height.
      if (std::fabs(wordFloat(b->classWordsB[0]) - b->anchorX) < 2) enter(b, 14);
      break;
    case 14: {
      const float charge = wordFloat(b->classWordsC[0]);
      if (quarter) healBicho(b, GOLEM_HEAL_PER_TICK);
      if (second) {
        float x = 140;
        int32_t facing = 1;
        switch (rnd(3)) {
          case 0: break;
          case 1: x = 550, facing = rnd(2) != 0 ? -1 : 1; break;
          default: x = 860, facing = -1; break;
        }
        const float share = b->maxHp > 0 ? b->hp / float(b->maxHp) : 1.0f;
        // The more life is lost, the longer golems keep coming: at 60 % of life they come while
        // the charge is below 4, at full life not at all. The charge ends the state at 10.
        if (10 * (1 - share) > charge && countOfName("golem mp boss") < 40)
          if (bicho* g = summon("golem mp boss", x, 20)) g->facing = facing;
      }
      if (charge >= 10) enter(b, 16);
      break;
    }
    case 16:
      // The search for a target starts only after 2 s; if nobody stands in the region the boss
      // goes to 18 and heals.
      if (after(b, 2) && !chooseTarget14(b)) enter(b, 18);
      break;
    // State 18 heals and 19 waits at full life; a loss of life in 19 leads back to 18. A target is
    // looked for in each step, so the fight resumes before the healing is complete if someone
    // appears.
    case 18: case 19:
      if (b->hp < float(b->maxHp)) {
        if (b->state != 18) enter(b, 18);
        if (quarter) healBicho(b, GOLEM_HEAL_PER_TICK);
      } else if (b->state == 18) {
        enter(b, 19);
      }
      chooseTarget14(b);
      break;
    case 20:
      // The timer runs only while the boss is within 1 px of the target, so the second of waiting
      // starts on arrival.
      if (std::fabs(wordFloat(b->classWordsB[0]) - b->anchorX) < 1 && after(b, 1)) {
        enter(b, 22);
        b->vx = 0;
      }
      break;
    case 22: {
      const bicho* t = runTarget14(b);
      if (!t) {
        enter(b, 10);
        break;
      }
      // A band of 20 px to each side keeps the boss from swinging back and forth over its target:
      // from x 100 it runs for one at 130 but stands for one at 115. A message is forced only when
      // the speed changes.
      const float dir = t->x > b->x + 20 ? 100.0f : t->x < b->x - 20 ? -100.0f : 0.0f;
      if (dir != b->vx) {
        b->vx = dir;
        b->forceSync = 1;
        b->lastSentState = -1;
      }
      // The four columns are 25 px wide and side by side, from 50 px left of the anchor to 50 px
      // right of it, reaching from 50 px below it down to y 480.
      for (int k = 0; k < 4; k++)
        bossZone(b, boss14FireColumnId(b, k), b->anchorX - 50 + 25 * float(k), b->anchorY + 50,
                 b->anchorX - 25 + 25 * float(k), 480, 150, 16, 0, 0, 0, 0.2f, 999, b->uniqueId, 0, b->region);
      // The animation uses up the charge during the run; at zero the golem goes home to gather it
      // again.
      if (wordFloat(b->classWordsC[0]) <= 0) enter(b, 10);
      break;
    }
    case 90:
      if (after(b, 9)) {
        b->hp = 0;
        b->typeCopy.intParam632 = 0;
        b->x = b->anchorX;
        b->y = b->anchorY;
        b->lastSentState = -1;
        // In single player the first seat also gets a seventh of its next level's experience: 7000
        // would give 1000.
        if (singlePlayer() && players.count > 0 && players.seats[0].protaPtr) {
          prota* p = players.seats[0].protaPtr;
          addExperience(p, protaNextLevelExperience(p) / 7);
        }
      }
      break;
    default: break;
  }
}

void hitBodyClass14(bicho* b, hitZone* z) {
  if (!hittable(b) || b->state == 90) return;
  frameworkHit(b, z);
}
