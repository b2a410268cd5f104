// Creature behaviour: the attack modes (patrol, chasers, static attacker, pouncer, spell turret,
// thief), the default modes (patrols, chatting, wanderer, turners, sleeper), the sight test and
// the searches for enemies and items, and three behaviours of sprite creatures.
#include "game/rules/creatures/behaviour.h"

#include <bit>
#include <cmath>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/clock.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/creature_services.h"
#include "game/rules/creatures/hit_zones.h"
#include "game/rules/creatures/movement.h"
#include "game/rules/creatures/path_search.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/creatures/fx_records.h"
#include "game/rules/characters/mp_records.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_utils.h"
#include "game/rules/base/sound_registry.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/world_map.h"

namespace {

constexpr uint32_t IDLE_RINGS_MARK = 0xBBFF88;
constexpr int32_t SIGHT_STEPS_MAX = 64;
constexpr int32_t LEVER_SAI_KIND = SAI_LEVER;
constexpr int32_t SLUG_UP_CODE = 177;
constexpr int32_t SLUG_DOWN_CODE = 178;
constexpr const char* SLUG_TYPE_NAME = "babosa acida saltarina depo";

enum : int32_t { IDLE_START = 0, IDLE_WALKING = 1, IDLE_TALKING = 2, IDLE_LISTENING = 3, IDLE_ASLEEP = 4,
                 IDLE_WAKING_SLEEPER = 5, IDLE_PAUSE = 6 };
enum : int32_t { AI_IDLE = 0, AI_CHASING = 1, AI_LOST = 2, AI_ALERTED = 3 };
enum : int32_t { THIEF_SEEK = 3, THIEF_PICK = 4, THIEF_CROUCH = 5, THIEF_ALARMED = 50, THIEF_CAST = 51,
                 THIEF_VANISH = 52 };

bool effectOn(const bicho* b, int e) { return b->effectTimer[e] != 0.0f; }
bool canTargetFound(bicho* v, bicho* t);
bicho* nearestEnemy(bicho* b);

// The attack behaviour's room lookup of its target (or the enemy search's answer, the creature
// that lookup gives), for the checks that follow the behaviour: while the target id is the one
// looked up, the lookup would give the same creature again, as nothing the chaser or the static
// attacker does after it adds to the room's list, takes from it or renames a creature.
struct targetLookup {
  const bicho* viewer;
  uint32_t id;
  bicho* found;
};
targetLookup targetMemo{};
bool heldByEffect(const bicho* b) {
  return effectOn(b, EFFECT_WEB) || effectOn(b, EFFECT_PANIC) || effectOn(b, EFFECT_CHARGE);
}

void press(bicho* b, int flag) { b->pad[flag] = 1; }
void pressToward(bicho* b, int32_t d) {
  if (d == 1) press(b, PAD_RIGHT);
  else if (d == -1) press(b, PAD_LEFT);
}
// Presses toward the other side for this tick; a facing of 0 counts as right.
void turn(bicho* b) { press(b, b->facing == -1 ? PAD_RIGHT : PAD_LEFT); }

// A float position as a tile or pixel index, kept far from the limits of an int.
int32_t toIndex(float v) {
  if (!(v > -1.0e6f && v < 1.0e6f)) return v > 0 ? 1000000 : -1000000;
  return int32_t(v);
}

// The loaded room the creature belongs to; the room being simulated when its index names none.
room* roomOf(const bicho* b) {
  if (b->roomIndex >= 0 && b->roomIndex < rooms.count) return &rooms.slots[b->roomIndex];
  return curRoom;
}
roomBichoList* listOf(const bicho* b) {
  room* r = roomOf(b);
  return r ? &r->bichos : currentRoomBichos;
}
bicho* roomBicho(const bicho* b, uint32_t id) {
  roomBichoList* list = listOf(b);
  return id && list ? getRoomBicho(list, id, 0) : nullptr;
}
bool wideSight(const bicho* b) {
  const room* r = roomOf(b);
  return r && r->wideAwareness;
}
bool solidAt(const bicho* b, int32_t col, int32_t row) { return b->roomTerrain && tileAt(*b->roomTerrain, col, row); }

// The creatures that come after this one in its room's list.
template <typename F>
void forEachAfter(bicho* b, F f) {
  roomBichoList* list = listOf(b);
  if (!list) return;
  int i = indexOfRoomBicho(list, b);
  if (i >= list->count || list->bichos[i] != b) return;
  for (int k = i + 1; k < list->count; k++) f(list->bichos[k]);
}

// The distance between two creatures: the float hypotenuse, worked out in double as the C
// library does it for finite sides, without the call the enemy search pays for each candidate.
float distance(const bicho* a, const bicho* b) {
  const float dx = b->x - a->x, dy = b->y - a->y;
  if (!std::isfinite(dx) || !std::isfinite(dy)) return std::hypot(dx, dy);
  return float(std::sqrt(double(dx) * double(dx) + double(dy) * double(dy)));
}

// ---- default behaviours ----

// Steps 3 to 5 of the Go Back patrol from direction d; the look-around stops instead of turning
// at an edge.
void patrolWalk(bicho* b, int32_t d, bool stopsAtEdges) {
  if (b->idleState == IDLE_WALKING) {
    b->aiTimer -= gameDt;
    if (b->aiTimer <= 0) {
      b->aiTimer = 2.0f;
      bool reversed = false;
      forEachAfter(b, [&](const bicho* o) {
        if (!reversed && o->y == b->y && std::fabs(o->x - b->x) < 24 && o->facing == b->facing) {
          d = -d;
          reversed = true;
        }
      });
    }
  }
  const int32_t c = toIndex(b->x / 16), r = toIndex(b->y / 16);
  if (solidAt(b, c + d, r - 1)) d = -d;
  if (!solidAt(b, c + d, r)) {
    if (stopsAtEdges) {
      b->idleState = IDLE_START;
      b->aiTimer = 0;
      b->idleCounter = 0;
    } else {
      d = -d;
    }
  }
  if (c > 61) d = -1;
  if (c < 2 || d == 1) press(b, PAD_RIGHT);
  else if (d == -1) press(b, PAD_LEFT);
}

void goBackPatrol(bicho* b) {
  clearControls(b->pad);
  int32_t d = b->facing;
  if (b->idleState == IDLE_START) {
    d = std::rand() % 2 == 0 ? 1 : -1;
    b->idleState = IDLE_WALKING;
  }
  patrolWalk(b, d, false);
}

void lookAroundPatrol(bicho* b) {
  clearControls(b->pad);
  const int32_t d = b->facing;
  if (b->idleState == IDLE_START) {
    b->aiTimer += gameDt;
    if (b->aiTimer > 1.0f) {
      b->aiTimer = 0;
      b->idleCounter++;
      if (b->idleCounter >= 4) b->idleState = IDLE_WALKING;
      else turn(b);
    }
    return;
  }
  if (b->idleState == IDLE_WALKING) patrolWalk(b, d, true);
}

bool subStatesMatch(int32_t mine, int32_t theirs) {
  switch (mine) {
    case IDLE_WALKING: return theirs == IDLE_WALKING;
    case IDLE_TALKING: return theirs == IDLE_LISTENING;
    case IDLE_LISTENING: return theirs == IDLE_TALKING;
    default: return true;
  }
}

void chattingPatrol(bicho* b) {
  lookAroundPatrol(b);
  if (b->chatCooldown != 0) {
    b->chatCooldown -= gameDt;
    if (b->chatCooldown < 0) b->chatCooldown = 0;
    return;
  }
  bicho* partner = nullptr;
  bicho* sleeper = nullptr;
  if (roomBichoList* list = listOf(b)) {
    const float spot = b->x + 30.0f * float(b->facing);
    for (int i = 0; i < list->count && !partner && !sleeper; i++) {
      bicho* o = list->bichos[i];
      if (o == b || o->y != b->y || std::fabs(o->x - spot) >= 5) continue;
      if (o->type == b->type && o->facing == -b->facing && subStatesMatch(b->idleState, o->idleState)) partner = o;
      else if (o->typeCopy.aiDefaultMode == 9 && o->gestureCode == GESTURE_ASLEEP) sleeper = o;
    }
  }
  if (b->idleState == IDLE_WALKING && partner && partner->idleState == IDLE_WALKING) {
    if (std::rand() % 4 == 0) {
      b->idleState = IDLE_TALKING;
      partner->idleState = IDLE_LISTENING;
      b->aiTimer = randomUpTo(2.0f) + 2.0f;
      partner->aiTimer = 0;
    } else {
      b->chatCooldown = 2.0f;
    }
  }
  if (b->idleState == IDLE_WALKING && sleeper) {
    sleeper->aiTimer = 0.5f;
    b->idleState = IDLE_WAKING_SLEEPER;
    b->aiTimer = 0.8f;
    if (sleeper->facing == b->facing) press(sleeper, b->facing == 1 ? PAD_LEFT : PAD_RIGHT);
  }
  if (b->idleState == IDLE_WAKING_SLEEPER) {
    b->gestureCode = GESTURE_TALKING;
    b->aiTimer -= gameDt;
    if (b->aiTimer < 0) {
      b->aiTimer = 0;
      b->idleState = IDLE_WALKING;
    }
  }
  if (b->idleState == IDLE_TALKING) {
    if (!partner || partner->idleState != IDLE_LISTENING) {
      b->idleState = IDLE_START;
    } else {
      b->aiTimer -= gameDt;
      if (b->aiTimer >= 0) {
        b->gestureCode = GESTURE_TALKING;
      } else if (std::rand() % 6 != 0) {
        b->idleState = IDLE_LISTENING;
        partner->idleState = IDLE_TALKING;
        b->aiTimer = partner->aiTimer = randomUpTo(2.0f) + 2.0f;
      } else {
        b->idleState = partner->idleState = IDLE_WALKING;
        b->chatCooldown = partner->chatCooldown = 5.0f;
      }
    }
  }
  if (b->idleState == IDLE_LISTENING && !partner) b->idleState = IDLE_WALKING;
}

void wanderer(bicho* b) {
  clearControls(b->pad);
  b->aiTimer -= gameDt;
  int32_t d = b->facing;
  if (b->aiTimer <= 0) {
    b->aiTimer = randomUpTo(3.0f) + 2.0f;
    d = b->facing == -1 ? 1 : -1;
  }
  pressToward(b, d);
}

void quickTurner(bicho* b) {
  clearControls(b->pad);
  b->aiTimer += gameDt;
  if (b->aiTimer > 1.0f) {
    b->idleCounter++;
    b->aiTimer = 0;
    turn(b);
  }
}

void slowTurner(bicho* b) {
  clearControls(b->pad);
  b->aiTimer -= gameDt;
  if (b->aiTimer <= 0) {
    b->aiTimer = randomUpTo(4.0f) + 4.0f;
    b->idleCounter++;
    turn(b);
  }
}

void sleeper(bicho* b) {
  clearControls(b->pad);
  if (b->idleState == IDLE_START) {
    b->aiTimer += gameDt;
    if (b->aiTimer > 4.0f) {
      b->aiTimer = 0;
      if (std::rand() % 6 == 0) {
        b->idleState = IDLE_ASLEEP;
        b->aiTimer = 100.0f;
      } else {
        turn(b);
      }
    }
  }
  if (b->hitFlag) {
    b->idleCounter = 0;
    b->aiTimer = 3.2f;
    b->idleState = IDLE_START;
  }
  if (b->idleState == IDLE_ASLEEP) {
    const float t = b->aiTimer;
    if (t < 98.5f || (t > 98.5f && t < 99.0f) || (t > 99.7f && t < 100.0f)) b->gestureCode = GESTURE_ASLEEP;
    if (t < 0.5f) b->gestureCode = GESTURE_WAKING;
    // After two seconds of nodding the sleep proper lasts 10 to 30 s.
    if (t > 50.0f && t < 98.0f) b->aiTimer = randomUpTo(20.0f) + 10.0f;
    b->aiTimer -= gameDt;
    if (b->aiTimer < 0) {
      b->aiTimer = 3.2f;
      b->idleCounter = 0;
      b->idleState = IDLE_START;
    }
  }
}

// ---- the spell turret ----

void turretCast(bicho* b, int32_t typeId) {
  b->aiState++;
  b->aiTimer = 0;
  // A database without the spell skips that cast: the cycle still goes on.
  itemType* spell = findItemType(typeId);
  if (!spell) return;
  b->castSpellType = spell;
  b->stateTimer = spell->castTime;
  b->state = BICHO_CASTING;
  b->attackTargetId = b->uniqueId;
}

void spellTurret(bicho* b) {
  clearControls(b->pad);
  const float delay = difficulty <= 0 ? 1.5f : difficulty == 1 ? 1.0f : 0.5f;
  const bool casting = b->state == BICHO_CASTING;
  switch (b->aiState) {
    case 0:
      if (!casting) {
        b->aiTimer += gameDt;
        b->facing = b->x <= 500 ? 1 : -1;
        if (b->aiTimer > delay) turretCast(b, TURRET_CAST_1);
      }
      break;
    case 1:
      if (!casting) {
        b->aiTimer += gameDt;
        if (b->aiTimer > 0.5f) turretCast(b, TURRET_CAST_2);
      }
      break;
    case 2:
      if (b->hp > 0.8f * float(b->maxHp) || !effectOn(b, EFFECT_REGENERATING)) {
        b->aiState = 3;
      } else if (!casting) {
        b->aiTimer += gameDt;
        if (b->aiTimer > delay) turretCast(b, TURRET_CAST_3);
      }
      break;
    default: break;
  }
  b->aiState %= 3;
}

// ---- attack behaviours ----

bool boxesOverlap(const int32_t a[4], float bl, float bt, float br, float bb) {
  return segmentsOverlap(float(a[0]), float(a[1]), float(a[2]), float(a[3]), bl, bt, br, bb) != 0;
}

// The melee test of the chasers: the attack box narrowed by 2 px against the target's box.
bool strikeReaches(const bicho* b, const bicho* t, bool keepDistance) {
  const int32_t f = b->facing;
  const int32_t* w = b->weaponBoxWorld;
  int32_t box[4] = {w[0] + 2, w[1] + 2, w[2] - 2, w[3] - 2};
  float tl, tt, tr, tb;
  if (keepDistance) {
    tl = float(t->boxLeft + 2), tt = float(t->boxTop + 2), tr = float(t->boxRight - 2), tb = float(t->boxBottom - 2);
  } else {
    tl = float(t->boxLeft + 2 * f), tt = float(t->boxTop), tr = float(t->boxRight - 2 * f), tb = float(t->boxBottom);
  }
  if (!boxesOverlap(box, tl, tt, tr, tb)) return false;
  if (!(b->typeCopy.displayFlags & DISPLAY_DEEP_STRIKE)) return true;
  int32_t deeper[4] = {box[0] - 10 * f, box[1], box[2] - 10 * f, box[3]};
  return boxesOverlap(deeper, tl, tt, tr, tb);
}

bool targetTooFar(const bicho* b, const bicho* t) {
  if (!wideSight(b) && std::fabs(t->x - b->x) > 400 && !(b->typeCopy.displayFlags & DISPLAY_SEES_FAR)) return true;
  return effectOn(b, EFFECT_SHORT_SIGHT) && distance(b, t) > 40;
}

void chaser(bicho* b, bool keepDistance) {
  if (heldByEffect(b)) return;
  clearControls(b->pad);
  switch (b->aiState) {
    case AI_IDLE:
      b->engaged = 0;
      b->pursuing = 0;
      runMovementAi(b);
      if (b->state != BICHO_BUSY) {
        bicho* found = nearestEnemy(b);
        b->targetId = found ? found->uniqueId : 0;
        targetMemo = {b, b->targetId, b->targetId ? found : nullptr};
      }
      if (b->targetId) {
        b->aiState = AI_ALERTED;
        b->aiTimer = 0;
        if (keepDistance || b->state != BICHO_ON_LADDER) b->pathMove = MOVE_NONE;
        b->lostSightCount = 0;
      }
      turnToHitSide(b);
      return;
    case AI_ALERTED:
      b->gestureCode = GESTURE_ALERTED;
      b->engaged = 1;
      b->aiTimer += gameDt;
      if (b->aiTimer > 0.5f) {
        b->aiState = AI_CHASING;
        b->aiTimer = 0;
      }
      return;
    case AI_LOST:
      b->gestureCode = GESTURE_CONFUSED;
      b->engaged = 0;
      b->aiTimer += gameDt;
      if (b->aiTimer > 1.0f) b->aiState = AI_IDLE;
      b->pursuing = 0;
      return;
    case AI_CHASING: break;
    default: return;
  }
  b->engaged = 1;
  b->pursuing = 1;
  b->aiTimer += gameDt;
  if (b->state == BICHO_FALLING_OFF || b->state == BICHO_IN_AIR) return;
  // The creature the search names is the one the room lookup of its id would give.
  bicho* t = nullptr;
  if (!keepDistance) {
    t = nearestEnemy(b);
    if (t && t->uniqueId) b->targetId = t->uniqueId;
    else t = nullptr;
  }
  if (!t) t = roomBicho(b, b->targetId);
  targetMemo = {b, b->targetId, t};
  if (t && b->attackPhase == 0 && b->state != BICHO_CASTING && (keepDistance || b->state != BICHO_ON_LADDER) &&
      strikeReaches(b, t, keepDistance)) {
    if (!keepDistance) b->attackCooldown = b->typeCopy.rangedDelay;
    press(b, PAD_ATTACK);
    return;
  }
  if (keepDistance && t) {
    const float reach = float(b->typeCopy.intParam236);
    if (b->x > t->x - reach && b->x < t->x + reach) return;
  }

  if (b->state != BICHO_ON_LADDER) {
    const bool moved = b->x / 48.0f != float(b->pieceCol) || b->y / 80.0f != float(b->pieceRow);
    if (b->aiTimer > 1.0f || (b->pathMove != MOVE_NONE && moved)) {
      b->aiTimer = 0;
      if (b->pathMove == MOVE_NONE && !canTargetId(b, b->targetId)) {
        b->lostSightCount++;
        if (b->lostSightCount > 3) {
          b->aiState = AI_LOST;
          return;
        }
      } else {
        b->lostSightCount = 0;
      }
      b->pathMove = pathToBicho(b, b->targetId);
    }
  }

  if (b->pathMove == MOVE_NONE) {
    if (t && targetTooFar(b, t)) t = nullptr;
    if (!t) {
      b->targetId = 0;
      b->aiTimer = 0;
      b->aiState = AI_LOST;
      return;
    }
    const int32_t r = toIndex(b->y / 16);
    const int32_t above = toIndex(b->y / 16 - 1);
    const int32_t leftCol = toIndex(b->x / 16 - 1), rightCol = toIndex(b->x / 16 + 1);
    if (t->x + 12 < b->x && solidAt(b, leftCol, r) && !solidAt(b, leftCol, above)) press(b, PAD_LEFT);
    if (t->x - 12 > b->x && solidAt(b, rightCol, r) && !solidAt(b, rightCol, above)) press(b, PAD_RIGHT);
    turnToHitSide(b);
    return;
  }
  pressForMove(b, b->pathMove);
  if (!keepDistance && (b->pathMove == MOVE_CLIMB_UP || b->pathMove == MOVE_CLIMB_DOWN)) turnToHitSide(b);
}

bool shootsOnSight(const bicho* b) {
  const int32_t kind = b->typeCopy.weaponKind;
  if (kind == 6 || kind == 11) return true;
  const itemType* w = b->typeCopy.weapon;
  return w && (w->subtype == 6 || w->subtype == 11);
}

void staticAttacker(bicho* b) {
  if (heldByEffect(b)) return;
  clearControls(b->pad);
  switch (b->aiState) {
    case AI_IDLE:
      b->engaged = 0;
      runMovementAi(b);
      if (b->state != BICHO_BUSY && b->state != BICHO_ON_LADDER) {
        bicho* found = nearestEnemy(b);
        b->targetId = found ? found->uniqueId : 0;
        targetMemo = {b, b->targetId, b->targetId ? found : nullptr};
      }
      if (b->targetId) {
        b->aiState = AI_ALERTED;
        b->aiTimer = 0;
        b->pathMove = MOVE_NONE;
        b->lostSightCount = 0;
      }
      turnToHitSide(b);
      break;
    case AI_ALERTED:
      b->engaged = 1;
      b->aiTimer = 0;
      b->aiState = AI_CHASING;
      break;
    case AI_CHASING: {
      b->engaged = 1;
      bicho* found = nearestEnemy(b);
      if (found && found->uniqueId) {
        b->targetId = found->uniqueId;
        targetMemo = {b, b->targetId, found};
      }
      b->aiTimer -= gameDt;
      if (b->aiTimer < 0 && b->state != BICHO_CASTING && b->attackPhase == 0) {
        bicho* t = targetMemo.viewer == b ? targetMemo.found : roomBicho(b, b->targetId);
        targetMemo = {b, b->targetId, t};
        if (canTargetFound(b, t)) {
          if (shootsOnSight(b) ||
              boxesOverlap(b->weaponBoxWorld, float(t->boxLeft), float(t->boxTop), float(t->boxRight),
                           float(t->boxBottom))) {
            press(b, PAD_ATTACK);
            b->aiTimer = b->typeCopy.rangedDelay;
          }
        } else {
          b->aiState = AI_LOST;
          b->aiTimer = 0;
        }
      }
      break;
    }
    case AI_LOST:
      b->engaged = 0;
      b->aiState = AI_IDLE;
      break;
    default: break;
  }
}

void pouncer(bicho* b) {
  runMovementAi(b);
  b->targetId = findNearestEnemy(b);
  const bicho* t = roomBicho(b, b->targetId);
  if (!t) return;
  const bool ahead = (b->facing == 1 && t->x > b->x && t->x < b->x + 100) ||
                     (b->facing == -1 && t->x < b->x && t->x > b->x - 100);
  if (!ahead) return;
  clearControls(b->pad);
  press(b, PAD_JUMP);
  pressToward(b, b->facing);
}

void thief(bicho* b) {
  if (!curRoom) return;
  clearControls(b->pad);
  if (b->aiState == 0) {
    b->aiTimer = 0;
    press(b, std::rand() % 2 ? PAD_LEFT : PAD_RIGHT);
    b->aiState = 1;
    b->aiTimer = randomUpTo(0.25f);
  }
  if (b->aiState >= 1 && b->aiState <= 49) {
    if (uint32_t n = findNearestEnemy(b)) {
      b->targetId = n;
      b->aiTimer = randomUpTo(0.5f);
      b->aiState = THIEF_ALARMED;
    }
  }
  if (b->aiState == 1 || b->aiState == 2) {
    b->aiTimer += gameDt;
    if (b->aiTimer > 1.0f) {
      b->aiTimer = randomUpTo(0.25f);
      if (b->aiState == 1) press(b, b->facing == 1 ? PAD_LEFT : PAD_RIGHT);
      b->aiState++;
    }
    return;
  }
  if (b->aiState == THIEF_SEEK) {
    const item* it = b->carriedItem.type ? nullptr : nearestFloorItem(b);
    b->pursuing = 1;
    if (!it) {
      // Nothing to take, or the hands are full already.
      b->aiState = THIEF_CAST;
      b->aiTimer = 0;
    } else if (it->x > b->x + 16) {
      press(b, PAD_RIGHT);
    } else if (it->x < b->x - 16) {
      press(b, PAD_LEFT);
    } else {
      b->aiState = THIEF_PICK;
      b->aiTimer = randomUpTo(0.1f);
    }
  }
  if (b->aiState == THIEF_PICK) {
    b->aiTimer += gameDt;
    if (b->aiTimer > 0.5f) {
      b->aiTimer = randomUpTo(0.1f);
      item* it = nearestFloorItem(b);
      if (it && it->x >= b->x - 16 && it->x <= b->x + 16 && !b->carriedItem.type) {
        b->aiState = THIEF_CROUCH;
        // Copied before the removal moves the bag's items.
        b->carriedItem = *it;
        removeItemFromBag(curRoomItems, it, 0);
        return;
      }
      b->aiState = THIEF_SEEK;
    }
  }
  if (b->aiState == THIEF_CROUCH) {
    if (b->aiTimer < 0.5f) press(b, PAD_DOWN);
    b->aiTimer += gameDt;
    if (b->aiTimer > 1.0f) {
      b->aiState = THIEF_CAST;
      b->aiTimer = 0;
    }
  }
  if (b->aiState == THIEF_ALARMED) {
    b->gestureCode = GESTURE_ALERTED;
    b->engaged = 1;
    b->aiTimer += gameDt;
    if (b->aiTimer > 0.5f) b->aiState = THIEF_CAST;
  }
  if (b->aiState == THIEF_CAST) {
    if (itemType* spell = findItemType(THIEF_VANISH_CAST)) {
      b->castSpellType = spell;
      b->stateTimer = spell->castTime;
      b->aiState = THIEF_VANISH;
      b->aiTimer = 0;
      b->state = BICHO_CASTING;
      b->attackTargetId = b->uniqueId;
    }
  } else if (b->aiState == THIEF_VANISH && b->state != BICHO_CASTING) {
    if (curRegistro)
      for (int k = 0; k <= 30; k += 10) recordFxPuff(curRegistro, b->x, b->y - float(k), 0xFFFFFF, 1.0f, 1.0f, 0.0f);
    if (b->typeCopy.spawnSound && curSoundEvents)
      queueSoundEvent(curSoundEvents, b->typeCopy.spawnSound, toIndex(b->x), toIndex(b->y - 10), 0);
    b->state = BICHO_GONE;
  }
}

void survivalMargins(bicho* b) {
  if (mp_mode != MP_MODE_SURVIVAL) return;
  const bool narrow = b->typeCopy.behaviourFlags & BEHAVIOUR_NARROW_MARGINS;
  const float low = narrow ? 32.0f : 48.0f, high = narrow ? 970.0f : 940.0f;
  if (b->x < low) {
    clearControls(b->pad);
    b->pursuing = 1;
    press(b, PAD_RIGHT);
  } else if (b->x > high) {
    clearControls(b->pad);
    press(b, PAD_LEFT);
    b->pursuing = 1;
  }
}

bool firstProtaInCutscene() { return protas.count > 0 && protas.records[0].cutscene != 0; }

}  // namespace

bool teamsHostile(int32_t side, int32_t team) {
  if (side < 0 || side >= TEAM_MAX || team < 0 || team >= TEAM_MAX) return false;
  return teamRelations[side][team] != 0;
}

void resetAi(bicho* b) {
  b->idleState = 0;
  b->aiState = 0;
  b->engaged = 0;
  b->pursuing = 0;
  b->targetId = 0;
}

void runCreatureAi(bicho* b) {
  targetMemo = {};
  switch (b->typeCopy.aiAttackMode) {
    case 1: goBackPatrol(b); break;
    case 2: chaser(b, false); break;
    case 5: staticAttacker(b); break;
    case 10: pouncer(b); break;
    case 11: chaser(b, true); break;
    case 12: spellTurret(b); break;
    case 13: thief(b); break;
    default:
      if (b->typeCopy.aiDefaultMode != 0) runMovementAi(b);
      break;
  }
  survivalMargins(b);
  const uint32_t id = b->targetId;
  const bicho* t = targetMemo.viewer == b && targetMemo.id == id ? targetMemo.found : roomBicho(b, id);
  targetMemo = {};
  if (t) {
    if (t->state == BICHO_FALLEN) b->targetId = 0;
    else if (firstProtaInCutscene() && b->team == 0) b->targetId = 0;
  }
  if ((b->typeCopy.intParam240 & BEHAVIOUR_STOP_AND_GO) && int64_t(std::floor(double(engineClock.total) * 3)) % 10 < 5)
    clearControls(b->pad);
  if (secondPulse != 0) {
    // The same lookup again, unless the target was dropped just now.
    if (b->targetId != id) t = nullptr;
    if (t) {
      const bool turnedInvisible = effectOn(t, EFFECT_INVISIBLE);
      if (b->protaId == 0 && t->team == b->team && !effectOn(b, EFFECT_TURNCOAT)) resetAi(b);
      if (turnedInvisible) resetAi(b);
    }
  }
}

void runMovementAi(bicho* b) {
  if (b->state == BICHO_BUSY) return;
  if (idleChatPause(b)) return;
  if (b->followId) {
    followPath(b, b->followId);
    return;
  }
  switch (b->typeCopy.aiDefaultMode) {
    case 1: goBackPatrol(b); break;
    case 3: lookAroundPatrol(b); break;
    case 4: chattingPatrol(b); break;
    case 6: wanderer(b); break;
    case 7: quickTurner(b); break;
    case 8: slowTurner(b); break;
    case 9: sleeper(b); break;
    case 12: spellTurret(b); break;
    default: break;  // the seeker, the static one and unknown modes stand
  }
}

int idleChatPause(bicho* b) {
  if (b->idleState != IDLE_PAUSE) {
    b->idleTimer += gameDt;
    if (b->idleTimer > 4.0f) {
      b->idleTimer = 0;
      if (std::rand() % 20 == 0) {
        b->savedIdleState = b->idleState;
        b->idleState = IDLE_PAUSE;
      }
    }
    if (b->idleState != IDLE_PAUSE) return 0;
  }
  b->idleTimer += gameDt;
  const float t = b->idleTimer;
  if (t > 0.5f && t < 10.0f) {
    float x = 0, y = 0;
    if (spriteColorSpot(b->sprite, IDLE_RINGS_MARK, &x, &y, 0) && x != 0 && curRegistro)
      recordFxIdleRings(curRegistro, x, y);
    b->idleTimer = 10.0f;
    return 1;
  }
  if (t <= 10.5f) return 1;
  b->idleState = b->savedIdleState;
  b->idleTimer = 0;
  return 0;
}

int turnToHitSide(bicho* b) {
  if (!b->hitFlag || effectOn(b, EFFECT_STUNNED)) return 0;
  clearControls(b->pad);
  if (b->hitFromSide == 1 && b->facing == -1) press(b, PAD_RIGHT);
  if (b->hitFromSide == -1 && b->facing == 1) press(b, PAD_LEFT);
  b->hitAttackerId = 0;
  b->hitFromSide = 0;
  b->hitFlag = 0;
  return 1;
}

namespace {

bool viewerInBounds(const bicho* v) { return v->x >= 16 && v->x <= 1000 && v->y >= 16 && v->y <= 500; }

// Whether canTarget(v, t) may leave a mark on t: the hit box it fills in, or the light it
// measures (kept for the rest of the pass). A call that leaves none can be skipped when its
// answer no longer matters, and may run its tests in any order.
bool sightLeavesMark(const bicho* v, const bicho* t) {
  return t->typeCopy.hitBoxHeight == 0 || ((v->typeCopy.typeFlags & TYPE_NEEDS_LIGHT) && t->lightExposure < 0);
}

// The tests of the sight test on what the target is, before the hit box it fills in.
bool targetable(bicho* v, bicho* t) {
  if (t->state == BICHO_FALLEN || t->state == BICHO_ASLEEP) return false;
  if ((effectOn(t, EFFECT_INVISIBLE) || t->typeCopy.invisible) && t != v &&
      !(effectOn(v, EFFECT_SEES_INVISIBLE) || v->typeCopy.seesInvisible))
    return false;
  if (!effectOn(v, EFFECT_SEES_IN_DARK) && (v->typeCopy.typeFlags & TYPE_NEEDS_LIGHT) &&
      !(t->typeCopy.displayFlags & (DISPLAY_SEEN_IN_DARK_14 | DISPLAY_SEEN_IN_DARK_22)) && lightExposure(t) < 20)
    return false;
  if ((t->typeCopy.behaviourFlags & BEHAVIOUR_PLAYERS_TARGET_ONLY) && v->protaId == 0) return false;
  const int32_t r0 = t->typeCopy.resistances[0];
  if ((r0 == -2000 || r0 == -1000) && t->type != &bichoTypes.records[IMMUNE_TYPE_EXCEPTION]) return false;
  if (t->typeCopy.monsterKind == MONSTER_KIND_UNTARGETABLE) return false;
  return true;
}

// Where a creature's line of sight starts and ends: a quarter of its hit box height over its
// position, and half of it more when it stands on its position.
float eyeY(const bicho* c) {
  const int32_t h = c->typeCopy.hitBoxHeight;
  float ey = c->y - float(h / 4);
  if (c->typeCopy.alignY == 1) ey -= float(h / 2);
  return ey;
}

// A line of sight's steps: (dx, dy) halved until neither is above 16 px, n the steps it then
// takes; false past the most steps a line may take.
bool sightSteps(float& dx, float& dy, int32_t& n) {
  n = 1;
  while (std::fabs(dx) > 16 || std::fabs(dy) > 16) {
    if (n >= SIGHT_STEPS_MAX) return false;
    dx /= 2;
    dy /= 2;
    n *= 2;
  }
  return true;
}

// The tests of the sight test on where the two stand: the eye points, the sight cone, the line
// of sight and the reach. t's hit box height is set.
bool inSight(bicho* v, bicho* t) {
  const float vey = eyeY(v);
  float dx = t->x - v->x, dy = eyeY(t) - vey;
  if (!std::isfinite(dx) || !std::isfinite(dy)) return false;
  if (std::fabs(dx) < 16 && std::fabs(dy) < 16) return true;
  if (v->typeCopy.patternMode == 1 && (std::fabs(dy) > std::fabs(dx) || float(v->facing) * dx < 0)) return false;

  // The line of sight, in at most 64 steps of 16 px or less.
  int32_t n;
  if (!sightSteps(dx, dy, n)) return false;
  float px = v->x, py = vey;
  const roomTerrain* terrain = v->roomTerrain;
  for (int32_t i = 0; i < n; i++) {
    px += dx;
    py += dy;
    if (!(px >= 16 && px <= 992)) return false;
    if (!terrain) continue;
    // tileAt(trunc(px / 16), trunc(py / 16)) with its clamping worked out here: px / 16 lies
    // within 1..62, a column of the room, and py is finite.
    const float r = py / 16;
    const int32_t row = r < 0 ? 0 : r >= float(ROOM_TILE_ROWS - 1) ? ROOM_TILE_ROWS - 1 : int32_t(r);
    if (terrain->solid[int32_t(px / 16) * ROOM_TILE_ROWS + row]) return false;
  }
  if (v->protaId == 0 && !wideSight(v) && std::fabs(t->x - v->x) > 400 &&
      !(v->typeCopy.displayFlags & DISPLAY_SEES_FAR))
    return false;
  if (effectOn(v, EFFECT_SHORT_SIGHT) && distance(v, t) > 40) return false;
  return true;
}

// The first solid tile row under an eye, with the columns over which it runs unbroken. A line of
// sight from the eye to a point below the row, with steps less than a tile high, has a step that
// lands in the row; within the row's columns that step finds a solid tile and the line is
// blocked, whatever it met before (the test never passes a blocked line).
struct sightBand {
  bool found = false;
  float top = 0, bottom = 0, left = 0, right = 0;
};

sightBand bandUnder(const bicho* v, float ex, float ey) {
  sightBand band;
  const roomTerrain* terrain = v->roomTerrain;
  if (!terrain || !(ex >= 16 && ex <= 992) || !(ey >= 0 && ey < float(16 * ROOM_TILE_ROWS))) return band;
  auto solidAt = [terrain](int32_t col, int32_t row) { return terrain->solid[col * ROOM_TILE_ROWS + row] != 0; };
  const int32_t col = int32_t(ex / 16);
  for (int32_t row = int32_t(ey / 16) + 1; row < ROOM_TILE_ROWS; row++) {
    if (!solidAt(col, row)) continue;
    int32_t left = col, right = col;
    while (left > 0 && solidAt(left - 1, row)) left--;
    while (right < ROOM_TILE_COLS - 1 && solidAt(right + 1, row)) right++;
    band.found = true;
    band.top = float(16 * row);
    band.bottom = float(16 * (row + 1));
    band.left = float(16 * left);
    band.right = float(16 * (right + 1));
    break;
  }
  return band;
}

// Whether the line of sight from the eye (ex, ey) above the band to (tx, ty) is blocked by it:
// the point lies a pixel or more below the band, the line's steps are a hundredth of a pixel or
// more short of a tile in height, and the line crosses the band a pixel clear of its ends (the
// steps add up their offsets, far less than a pixel off the line). False when it cannot tell.
bool blockedByBand(const sightBand& band, float ex, float ey, float tx, float ty) {
  if (!band.found || !(ty >= band.bottom + 1)) return false;
  float dx = tx - ex, dy = ty - ey;
  if (!std::isfinite(dx) || !std::isfinite(dy)) return false;
  int32_t n;
  if (!sightSteps(dx, dy, n)) return false;
  if (!(dy <= 15.99f)) return false;
  const double slope = (double(tx) - double(ex)) / (double(ty) - double(ey));
  const double xTop = double(ex) + (double(band.top) - double(ey)) * slope;
  const double xBottom = double(ex) + (double(band.bottom) - double(ey)) * slope;
  const double lo = xTop < xBottom ? xTop : xBottom, hi = xTop < xBottom ? xBottom : xTop;
  return lo >= double(band.left) + 1 && hi <= double(band.right) - 1;
}

// The sight test past its first steps: the viewer within bounds and the target listed in its room.
// A test that leaves no mark asks where the two stand first: in a crowded room most lines of
// sight are blocked, and that answer needs the fewest of the target's fields.
bool canTargetListed(bicho* v, bicho* t) {
  if (!sightLeavesMark(v, t)) return inSight(v, t) && targetable(v, t);
  if (!targetable(v, t)) return false;
  if (t->typeCopy.hitBoxHeight == 0) t->typeCopy.hitBoxHeight = 16;
  return inSight(v, t);
}

}  // namespace

bool canTarget(bicho* v, bicho* t) {
  if (!v || !t || !viewerInBounds(v)) return false;
  roomBichoList* list = listOf(v);
  if (!list || getRoomBicho(list, t->uniqueId, 0) != t) return false;
  return canTargetListed(v, t);
}

namespace {

// canTarget on a creature just found by id in the viewer's room: the first listed with its id,
// so the test need not look it up again.
bool canTargetFound(bicho* v, bicho* t) { return t && viewerInBounds(v) && canTargetListed(v, t); }

}  // namespace

int canTargetId(bicho* viewer, uint32_t id, int32_t) {
  if (!viewer || !id) return 0;
  return canTargetFound(viewer, roomBicho(viewer, id)) ? 1 : 0;
}

namespace {

// The nearest creature of the teams in the mask that b can target, within range: among equal
// distances the lower team, then the first in the list. The sight test is costly, so the
// candidates are tried nearest first and the first seen wins; a test that leaves a mark on its
// target (sightLeavesMark) is run for every candidate, as it was when each was tried in turn.
// A creature seen is the first in the list with its id, so the id names it.
bicho* nearestVisible(bicho* b, uint32_t teamMask, float range) {
  roomBichoList* list = listOf(b);
  if (!list || !viewerInBounds(b)) return nullptr;
  // The ids in list order, gathered by the loop over the candidates (they lie beside the team
  // it reads): a creature is listed (canTarget's lookup finds it) when it is the first with its
  // id.
  uint32_t ids[ROOM_BICHO_MAX];
  auto listed = [&](int i) {
    // Ids are as good as unique: a count of the earlier matches (a loop without an early exit,
    // which the compiler runs several ids at a time) settles almost every call.
    const uint32_t id = ids[i];
    uint32_t matches = 0;
    for (int j = 0; j < i; j++) matches += ids[j] == id;
    if (matches == 0) return true;
    int j = 0;
    while (ids[j] != id) j++;
    return list->bichos[j] == list->bichos[i];
  };
  // The candidates in list order with their offsets; the distances are then worked out in a
  // loop of their own. The candidates order as the keys (distance, team, slot): such a distance,
  // within range, is finite and not negative, so its bits order as the floats do.
  uint64_t key[ROOM_BICHO_MAX];
  int8_t seen[ROOM_BICHO_MAX];  // -1 untried, else the answer
  uint32_t teamSlot[ROOM_BICHO_MAX];  // the key's low word: team << 8 | slot
  float offX[ROOM_BICHO_MAX], offY[ROOM_BICHO_MAX], dist[ROOM_BICHO_MAX];
  int m = 0;
  // The band under the viewer's eye, looked for when a candidate's eye lies a row below it.
  const roomTerrain* terrain = b->roomTerrain;
  const float bey = eyeY(b);
  const float bandFrom = bey + 17;
  sightBand band;
  bool bandLooked = false;
  // With the mask held to the teams there are, a team out of range finds no bit set in it.
  teamMask &= (1u << TEAM_MAX) - 1;
  for (int i = 0; i < list->count; i++) {
    bicho* o = list->bichos[i];
    ids[i] = o->uniqueId;
    const uint32_t team = uint32_t(o->team);
    if (o == b || team >= 32 || !(teamMask >> team & 1) || o->state == BICHO_FALLEN) continue;
    const int8_t answer = sightLeavesMark(b, o) ? int8_t(listed(i) && canTargetListed(b, o)) : int8_t(-1);
    if (answer == 0) continue;
    // An untried test that the band under the viewer's eye answers: it would fail, and leaves no
    // mark. Below a ledge most foes of a viewer on it are so hidden.
    // An eye is not below its position when the hit box height is positive (an untried test
    // says it is not 0), so a candidate standing above bandFrom needs no eye worked out.
    if (answer == -1 && terrain && !(o->y < bandFrom && o->typeCopy.hitBoxHeight > 0)) {
      const float tey = eyeY(o);
      if (tey >= bandFrom) {
        if (!bandLooked) {
          band = bandUnder(b, b->x, bey);
          bandLooked = true;
        }
        if (blockedByBand(band, b->x, bey, o->x, tey)) continue;
      }
    }
    teamSlot[m] = team << 8 | uint32_t(i);
    seen[m] = answer;
    offX[m] = o->x - b->x;
    offY[m] = o->y - b->y;
    m++;
  }
  // Whether every offset is finite: an offset times 0 is 0 then, and not a number otherwise.
  bool finite = true;
  {
    int k = 0;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    __m128 sum = zero;
    for (; k + 4 <= m; k += 4)
      sum = _mm_add_ps(sum, _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(offX + k), zero), _mm_mul_ps(_mm_loadu_ps(offY + k), zero)));
    finite = _mm_movemask_ps(_mm_cmpeq_ps(sum, zero)) == 0xF;
#endif
    for (; k < m; k++) finite = finite && std::isfinite(offX[k]) && std::isfinite(offY[k]);
  }
  // An untried test leaves no mark, so it may come before the lookup that it needs.
  auto seenAt = [&](int k) {
    const int slot = int(teamSlot[k] & 0xFF);
    return seen[k] == 1 || (seen[k] == -1 && canTargetListed(b, list->bichos[slot]) && listed(slot));
  };
  if (!finite) {
    // Each distance as the lone test works it out, and the keys of those within range.
    int n = 0;
    for (int k = 0; k < m; k++) {
      dist[k] = distance(b, list->bichos[teamSlot[k] & 0xFF]);
      key[n] = uint64_t(std::bit_cast<uint32_t>(dist[k])) << 32 | teamSlot[k];
      teamSlot[n] = teamSlot[k];
      seen[n] = seen[k];
      n += dist[k] < range;
    }
    // The nearest left is picked afresh each time, in one pass over the keys without a branch.
    while (n > 0) {
      int k = 0;
      for (int j = 1; j < n; j++) k = key[j] < key[k] ? j : k;
      if (seenAt(k)) return list->bichos[teamSlot[k] & 0xFF];
      n--;
      key[k] = key[n];
      teamSlot[k] = teamSlot[n];
      seen[k] = seen[n];
    }
    return nullptr;
  }
  // The squares of the distances. A distance is the square's root rounded to a float, which the
  // square orders; but squares a little apart may round to one distance, which the team and then
  // the slot order. So the nearest left is picked afresh each time as the least key among those
  // whose square lies within a millionth of the least square: a square farther than that has a
  // larger distance (for distances that are normal floats; below them every key is worked out).
  // A viewer mostly sees the first picked, and the other distances are never rounded.
  double square[ROOM_BICHO_MAX];
  for (int k = 0; k < m; k++) square[k] = double(offX[k]) * double(offX[k]) + double(offY[k]) * double(offY[k]);
  int n = m;
  while (n > 0) {
    int least = 0;
    for (int j = 1; j < n; j++) least = square[j] < square[least] ? j : least;
    const double near = square[least] >= 0x1p-250 ? square[least] * (1 + 0x1p-20) : HUGE_VAL;
    int k = least;
    uint64_t best = UINT64_MAX;
    float nearest = 0;
    for (int j = 0; j < n; j++) {
      if (!(square[j] <= near)) continue;
      const float d = float(std::sqrt(square[j]));
      const uint64_t kj = uint64_t(std::bit_cast<uint32_t>(d)) << 32 | teamSlot[j];
      if (kj < best) {
        best = kj;
        k = j;
        nearest = d;
      }
    }
    // Those left are as far or farther: none is within range.
    if (!(nearest < range)) return nullptr;
    if (seenAt(k)) return list->bichos[teamSlot[k] & 0xFF];
    n--;
    square[k] = square[n];
    teamSlot[k] = teamSlot[n];
    seen[k] = seen[n];
  }
  return nullptr;
}

}  // namespace

uint32_t nearestVisibleOfTeam(bicho* b, int32_t team) {
  if (team < 0 || team >= TEAM_MAX) return 0;
  const bicho* o = nearestVisible(b, 1u << team, 9999.0f);
  return o ? o->uniqueId : 0;
}

namespace {

// The creature findNearestEnemy names, null when none.
bicho* nearestEnemy(bicho* b) {
  if (b->gestureCode == GESTURE_ASLEEP) return nullptr;
  const float range = (b->idleState == IDLE_TALKING || b->idleState == IDLE_LISTENING) ? 150.0f : 9999.0f;
  const bool turncoat = effectOn(b, EFFECT_TURNCOAT);
  uint32_t mask = 0;
  for (int32_t team = 0; team < TEAM_MAX; team++)
    if (team != 2 && (teamsHostile(b->team, team) || turncoat)) mask |= 1u << team;
  return mask ? nearestVisible(b, mask, range) : nullptr;
}

}  // namespace

uint32_t findNearestEnemy(bicho* b) {
  const bicho* o = nearestEnemy(b);
  return o ? o->uniqueId : 0;
}

item* nearestFloorItem(bicho* b) {
  bag* items = curRoomItems;
  if (!items) return nullptr;
  item* best = nullptr;
  int64_t bestDistance = 0;
  for (int i = 0; i < items->count; i++) {
    item& it = items->items[i];
    if (it.state != ITEM_LYING || it.y != b->y) continue;
    const double gap = std::fabs(double(it.x) - double(b->x));
    const int64_t d = gap < 1.0e12 ? int64_t(gap) : int64_t(1.0e12);
    if (!best || d <= bestDistance) {
      best = &it;
      bestDistance = d;
    }
  }
  return best;
}

void bounceOffZone(bicho* b, const hitZone* zone) {
  if (!b || !zone || b->typeCopy.bodyClass != BODY_SPRITE) return;
  switch (b->typeCopy.moveType) {
    case 0: b->vx = zone->direction == 1 ? 1.0f : -1.0f; break;
    case 3:
    case 5:
    case 10:
      if (zone->direction == 1 ? b->vx > 0 : b->vx < 0) b->vx = -b->vx;
      break;
    default: break;
  }
  b->lastSentState = -1;
}

void throwWeaponOnce(bicho* b) {
  if (b->anchorX == 0) return;
  const itemType* weapon = b->typeCopy.weapon;
  if (weapon && curRoomItems) {
    item* it = spawnMovingItem(curRoomItems, weapon->name, toIndex(b->x + 10), toIndex(b->y - 60), -1, b->uniqueId, 0);
    if (it) it->vy = -std::fabs(it->vx * 0.75f);
  }
  b->anchorX = 0;
}

void acidSlugDepositor(bicho* b) {
  const float oldVy = b->vy;
  b->vy = 0;
  roomBichoList* list = listOf(b);
  room* r = roomOf(b);
  if (list && b->roomTerrain)
    for (int i = 0; i < list->count; i++) {
      const bicho* o = list->bichos[i];
      if (o->state == BICHO_FALLING_OFF || o->state == BICHO_IN_AIR) continue;
      const int code = piezaCode(b->roomTerrain->piezas, toIndex(o->x / 48), toIndex((o->y + 64) / 80 - 1));
      if (code == SLUG_UP_CODE) b->vy = -100;
      else if (code == SLUG_DOWN_CODE) b->vy = 100;
    }
  if (b->vy != oldVy) {
    b->lastSentState = -1;
    if (curSoundEvents) queueSoundEvent(curSoundEvents, b->typeCopy.spawnSound, 0, 0, 0);
  }
  if (b->state == 20 || b->state == 22) b->state = b->x < 90 ? 22 : 20;
  roomRecord* record = r ? &theWorldMap.rooms[roomIndex(r->x, r->y, r->z)] : nullptr;
  if (b->state == 22) {
    b->stateTimer += gameDt;
    if (b->stateTimer >= 5.0f) {
      b->stateTimer = 0;
      b->state = 0;
      if (record) record->leverTrigger = 0;
      if (r)
        for (int i = 0; i < r->sais.count; i++) {
          sai& s = r->sais.sais[i];
          if (s.type < 0 || s.type >= saiTypes.count || saiTypes.records[s.type].kind != LEVER_SAI_KIND) continue;
          s.state = 0;
          if (saiPlacement* p = findPlacement(theWorldMap.sais[roomIndex(r->x, r->y, r->z)], s.col, s.row)) p->state = 0;
        }
    }
  }
  if (b->state == 0 && record && record->leverTrigger) b->state = 10;
  if (b->state == 10) {
    b->stateTimer += gameDt;
    if (cycle250ms == 0 && list) {
      const int32_t typeIndex = findBichoType(&bichoTypes, SLUG_TYPE_NAME, 1);
      if (bicho* slug = addNewBicho(list, toIndex(b->x), toIndex(b->y + 25), typeIndex)) {
        slug->roomIndex = b->roomIndex;
        slug->state = BICHO_IN_AIR;
        slug->vx = 0;
        slug->facing = 0;
        slug->team = 3;
      }
    }
    if (b->stateTimer > 10.0f) {
      b->state = 20;
      b->stateTimer = 0;
    }
  }
}
