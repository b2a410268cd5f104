// Fixed objects, sprite creatures and invisible creatures. The sprite creature's frame: the
// watch over its region, following a master, its movement pattern, the target pickers of the
// chasing patterns and its contact zone. The fixed object's frame: its trigger box and the
// three-phase cycle of armed, striking and recovering, with the shooter's and the springboard
// trigger's firing.
#include "game/rules/creatures/fixed_objects.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/random.h"
#include "engine/core/utils.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/behaviour.h"
#include "game/rules/creatures/class_words.h"
#include "game/rules/creatures/movement.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/hit_zones.h"
#include "game/rules/creatures/move_patterns.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/creatures/status_effects.h"
#include "game/rules/creatures/step_calls.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_utils.h"
#include "game/rules/creatures/fx_records.h"
#include "game/rules/base/sound_registry.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/world_map.h"

namespace {


// Clamping to ±100000 keeps a wild or overflowing position inside the int range, so the conversion
// stays defined.
int32_t pixelOf(float v) { return floatToIntClamped(v, -100000, 100000); }

// A creature without terrain counts as being in region 0.
int32_t regionAt(const bicho* b) {
  if (!b->roomTerrain) return 0;
  return tileTypeAtPixel(*b->roomTerrain, pixelOf(b->x), pixelOf(b->y));
}

// Recomputed only on frames where secondPulse is set; between pulses foeInRegion keeps its last
// value, which updateBodyClass3 hands to the movement pattern each frame. The flag is cleared
// first, so an absent room list also leaves it at 0.
void watchRegion(bicho* c) {
  if (c->typeCopy.intParam332 != 1 || secondPulse == 0) return;
  c->foeInRegion = 0;
  roomBichoList* list = currentRoomBichos;
  if (!list) return;
  const int32_t r = regionAt(c);
  for (int i = 0; i < list->count; i++) {
    bicho* o = list->bichos[i];
    if (!o || !teamRelation(c, o)) continue;
    // The same fallback as regionAt: without terrain the other creature is in region 0, and so
    // matches a watcher that has none either.
    const int32_t ro = o->roomTerrain ? tileTypeAtPixel(*o->roomTerrain, pixelOf(o->x), pixelOf(o->y)) : 0;
    if (ro == r) c->foeInRegion = 1;
  }
}

// Keeps the creature in a window around its master: 80 px to either side and 20 to 50 px above.
// With the master at (500, 300) facing 1 the window is x 420..580, y 250..280, and the anchor set
// from outside it is (480, 260), which lies within the window. Inside the window only the facing
// is corrected.
void followMaster(bicho* c) {
  if (c->masterId == 0 || c->typeCopy.intParam296 != 4 || !currentRoomBichos) return;
  bicho* m = getRoomBicho(currentRoomBichos, c->masterId, 0);
  if (!m) return;
  if (c->x < m->x - 80 || c->x > m->x + 80 || c->y < m->y - 50 || c->y > m->y - 20) {
    c->anchorX = m->x - 20 * float(m->facing);
    c->anchorY = m->y - 40;
    c->lastSentState = -1;
    return;
  }
  // A casting creature is not turned round in the middle of its cast.
  if (c->state == BICHO_CASTING) return;
  if (m->x < c->x && c->facing == 1) {
    c->facing = -1;
    // vx must change together with facing, because updateBodyClass3 derives facing from the sign
    // of vx at the end of the frame and would otherwise undo the turn.
    c->vx = -1;
  } else if (m->x > c->x && c->facing == -1) {
    c->facing = 1;
    c->vx = 1;
  }
}

// The hunted creature of the room, null when it is not there.
bicho* hunted(const bicho* c) {
  // classWordsB[0] holds the id of the hunted creature, with 0 for none. The id is looked up again
  // on each call, so a creature that has left the room gives null instead of a stale pointer.
  const uint32_t h = c->classWordsB[0];
  if (h == 0 || !currentRoomBichos) return nullptr;
  return getRoomBicho(currentRoomBichos, h, 0);
}

// Aims at the middle of the hit box instead of the creature's own position; x and y go in as that
// position and come back as the centre.
void anchorAtHunted(bicho* c, const bicho* h) {
  float x = h->x, y = h->y;
  bichoTypeHitBoxCentre(&h->typeCopy, &x, &y);
  c->anchorX = x;
  c->anchorY = y;
}

// The hunted creature stands between 60 px above the hunter and its own height.
bool withinGroundHeight(const bicho* c, const bicho* h) { return h && h->y >= c->y - 60 && h->y <= c->y; }

// Keeps the present prey while it is in the room and can be targeted, and searches for the nearest
// enemy otherwise. With ground set, the prey must also pass withinGroundHeight: a hunter at y 400
// accepts 340 to 400. Only the nearest enemy is tested for height, so when it fails the result is
// 0, meaning no prey.
void keepOrFindHunted(bicho* c, bool ground) {
  uint32_t h = c->classWordsB[0];
  if (h != 0) {
    bicho* o = hunted(c);
    if (!o || !canTarget(c, o) || (ground && !withinGroundHeight(c, o))) h = 0;
  }
  if (h == 0) {
    h = findNearestEnemy(c);
    if (ground && h != 0 && !withinGroundHeight(c, currentRoomBichos ? getRoomBicho(currentRoomBichos, h, 0) : nullptr))
      h = 0;
  }
  c->classWordsB[0] = h;
  c->lastSentState = -1;
}

// Tries up to 20 random points near the creature and takes the first for which tileLineCheck
// returns false. The anchor is set to the own position beforehand, so after 20 failures the
// creature simply stays where it is.
void wanderPoint(bicho* c) {
  c->anchorX = c->x;
  c->anchorY = c->y;
  const int32_t x = pixelOf(c->x), y = pixelOf(c->y);
  for (int i = 0; i < 20; i++) {
    // The offset runs from -48 to +47 px across and from -80 to +79 px down before clamping. At x
    // 100 the draws are 52..147, so each of them is clamped to 150 and the creature is drawn back
    // towards the middle.
    float px = clampF(float(x - 48 + std::rand() % 96), 150, 850);
    float py = clampF(float(y - 80 + std::rand() % 160), 100, 400);
    if (c->masterId != 0) {
      // A creature with a master may use nearly the whole room. The point is drawn anew, so the
      // first pair of random numbers is spent and discarded.
      px = clampF(float(x - 48 + std::rand() % 96), 0, 1000);
      py = clampF(float(y - 80 + std::rand() % 160), 0, 470);
    }
    if (!tileLineCheck(x, y, int(px), int(py))) {
      c->anchorX = float(int(px));
      c->anchorY = float(int(py));
      return;
    }
  }
}

// Adds the damage zone between the two contact markers of the current sprite image. It runs last
// in updateBodyClass3, after the position, the sprite vertices and contactPaused have been settled
// for the frame.
void contactZone(bicho* c) {
  const bichoType& t = c->typeCopy;
  if (!(t.attackKind == 2 || t.attackKind == 4) || c->contactPaused) return;
  if ((t.typeFlags >> 23) & 1) {
    // With this type flag the creature hurts only at speed: 50 or more sideways either way, or 250
    // or more downwards. Upward speed does not count, since y grows downwards.
    if (!(c->vx <= -50 || c->vx >= 50 || c->vy >= 250)) return;
  }
  if (!c->sprite.image || !curHitZones) return;
  float x[2], y[2];
  int found[2];
  spriteColorSpotPair(c->sprite, BICHO_CONTACT_MARKER, x, y, found);
  float x1 = x[0], y1 = y[0], x2 = x[1], y2 = y[1];
  if (x1 == 0) return;
  if (c->effectTimer[32] != 0 || c->effectTimer[40] != 0 || c->effectTimer[79] != 0) return;
  // The id is allocated once and kept, so the zones added on later frames carry the same one.
  if (c->contactAttackId == 0) c->contactAttackId = uint32_t(nextHitZoneId(curHitZones));
  // Widens the zone about its centre to match the drawn scale. Markers at 100 and 140 with scale
  // 1.5 give d = 20 and a zone of 90..150, 60 px instead of 40. A scale of 0 means unscaled.
  if (t.scale != 0) {
    const float d = (x2 - x1) * (t.scale - 1);
    x1 -= d / 2;
    x2 += d / 2;
  }
  uint32_t flags = ((t.behaviourFlags >> 16) & 1) ? 0u : 4u;
  if ((t.behaviourFlags >> 18) & 1) flags |= 0x400;
  if (t.intParam296 == 9) flags |= 0x2000000;
  addHitZone(curHitZones, int32_t(c->contactAttackId), pixelOf(x1), pixelOf(y1), pixelOf(x2), pixelOf(y2),
             t.attackDamageSingle, t.intParam256, 0, 0, 0, 1.0f, 999, c->uniqueId, ((t.typeFlags >> 19) & 1) ? 3 : 0,
             0, 0, c->region, t.intParam496, flags);
}

}  // namespace

// Must run after the movement pattern has used stateTimer for this frame. If a prey id is set but
// the creature cannot be found, neither branch applies and the old anchor stands.
void pickWanderPoint(bicho* c) {
  c->stateTimer -= gameDt;
  if (c->stateTimer >= 0) return;
  c->stateTimer = 2.0f;
  c->state = BICHO_WALKING;
  keepOrFindHunted(c, false);
  if (bicho* h = hunted(c))
    anchorAtHunted(c, h);
  else if (c->classWordsB[0] == 0)
    wanderPoint(c);
}

// Differs from pickWanderPoint in its shorter interval and in what happens without prey: the
// anchor becomes the own position, so there is nowhere to go.
void pickHomingTarget(bicho* c) {
  c->stateTimer -= gameDt;
  if (c->stateTimer >= 0) return;
  c->stateTimer = 1.0f;
  c->state = BICHO_WALKING;
  keepOrFindHunted(c, false);
  if (bicho* h = hunted(c)) {
    anchorAtHunted(c, h);
  } else if (c->classWordsB[0] == 0) {
    c->anchorX = c->x;
    c->anchorY = c->y;
  }
}

void pickGroundTarget(bicho* c) {
  c->stateTimer -= gameDt;
  if (c->stateTimer >= 0) return;
  c->stateTimer = 2.0f;
  c->state = BICHO_WALKING;
  keepOrFindHunted(c, true);
  if (bicho* h = hunted(c)) {
    anchorAtHunted(c, h);
  } else if (c->classWordsB[0] == 0) {
    // Without prey the hunter is put to rest: state 0 replaces the walking state set above, and vx
    // is cleared so that it does not drift on until the next pick.
    c->state = 0;
    c->anchorX = c->x;
    c->anchorY = c->y;
    c->vx = 0;
  }
}

void initBodyClass3(bicho* b) {
  b->vx = b->typeCopy.speedParam3;
  b->vy = b->typeCopy.speedParam4;
  const int32_t mt = b->typeCopy.moveType;
  // The random part spreads the first timer of creatures that appear together, so they do not act
  // in step.
  if (mt == 6 || mt == 7 || mt == 8) b->stateTimer = randomUpTo(2) + 2;
  if ((mt == 9 || mt == 10 || mt == 14) && rnd(2) != 0) b->vx = -b->vx;
}

namespace {

constexpr int32_t SPRINGBOARD_PAD_CODE = 164;
constexpr int32_t SPRINGBOARD_SOUND = 17;  // "fx_blow.wav"

// An id of 0 or less means no sound, which lets callers pass a type's sound field without testing
// it.
void queueAt(int32_t id, float x, float y, int range) {
  if (curSoundEvents && id > 0) queueSoundEvent(curSoundEvents, id, pixelOf(x), pixelOf(y), range);
}

// A creature the object may hit stands in its box at exactly its height.
bool fixedTriggered(bicho* c) {
  if (!currentRoomBichos) return false;
  const int32_t mt = c->typeCopy.moveType;
  // Half the width of the trigger box, by pattern: 8 px for 25, 16 px for 26 and 27, 40 px for the
  // others.
  const float w = mt == 25 ? 8.0f : (mt == 26 || mt == 27) ? 16.0f : 40.0f;
  const float h = mt == 25 || mt == 26 || mt == 27 ? 4.0f : 40.0f;
  bicho** slot = nullptr;
  // Passing the last slot back in continues the search behind it; starting from null each time
  // would find the same creature again, often the object itself.
  while ((slot = findRoomBichoInRect(currentRoomBichos, c->x - w, c->y - h, c->x + w, c->y + 2, slot))) {
    bicho* o = *slot;
    if (o != c && o->y == c->y && teamRelation(c, o)) return true;
  }
  return false;
}

// One triggered switch launches from each springboard pad in the room, not just from the one
// nearest to it.
void launchFromPads(bicho* c) {
  if (!c->roomTerrain || !currentRoomBichos) return;
  for (int col = 0; col < ROOM_COLS; col++)
    for (int row = 0; row < ROOM_ROWS; row++) {
      if (piezaCode(c->roomTerrain->piezas, col, row) != SPRINGBOARD_PAD_CODE) continue;
      // The middle of the pad's 48 px column and the lower edge of its 80 px row: column 3, row 2
      // gives (168, 240).
      const float px = float(48 * col + 24), py = float(80 * row + 80);
      recordFxFountain(curRegistro, int32_t(px), int32_t(py - 16), 0x759468, 0x406132);
      queueAt(SPRINGBOARD_SOUND, px, py - 16, 300);
      const int32_t r = tileTypeAtPixel(*c->roomTerrain, int32_t(px), int32_t(py));
      for (int i = 0; i < currentRoomBichos->count; i++) {
        bicho* o = currentRoomBichos->bichos[i];
        // Only creatures of the pad's region, less than 8 px from its middle and not below it, are
        // considered; springLaunch then decides by state whether one really goes up.
        if (o->region != r || !(o->x > px - 8 && o->x < px + 8) || o->y > py) continue;
        if (o->typeCopy.bodyClass != BODY_HUMANOID || !springLaunch(&o->state, &o->vy)) continue;
        o->lastSentState = -1;
        if (gameMode == 0 || o->protaId == 0) continue;
        player* p = playerOfBicho(o);
        if (!p) continue;
        // The player in seat 0 is marked directly, while another player's character gets a pending
        // trap event instead.
        if (p == &players.seats[0]) {
          markBichoPlayerChanged(o);
        } else if (prota* pr = protaOfBicho(o)) {
          pr->pendingTrapEvent = 1;
        }
      }
    }
  c->attackPhase = 1;
  // Phase 1 counts up to 2 s, so starting at 1.75 leaves a recovery of only 0.25 s.
  c->attackPhaseTimer = 1.75f;
}

// A shooter fires out of the wall behind it. Finding no wall it stays armed and tries again
// next frame; with no step to walk (speedParam3 truncating to 0) it never fires.
void fireShooter(bicho* c) {
  const bichoType& t = c->typeCopy;
  int32_t step = int32_t(t.speedParam3);
  if (step == 0) return;
  // step is both the direction of the wall search and the speed given to the shot, so reversing it
  // here turns both.
  if (((t.behaviourFlags >> 3) & 1) && c->facing == 1) step = -step;
  const int32_t cx = floatToIntClamped(c->x / 16, -1000, 1000);
  // The tile row above the one at the object's y: y 160 gives 10 - 1 = 9.
  const int32_t row = floatToIntClamped(c->y / 16, -1000, 1000) - 1;
  int32_t col = cx;
  while (col >= 0 && col <= 62 && !(c->roomTerrain && tileAt(*c->roomTerrain, col, row))) col -= step;
  if (col < 0 || col > 62) return;
  if (curRoomItems) {
    // The shot starts one step in front of the wall. From column 20 with step 1 and a wall at
    // column 17, the search passes 19 and 18, stops at 17, and the item appears at column 18, x
    // 288.
    item* it = spawnMovingItem(curRoomItems, t.weapon->name, (col + step) * 16, pixelOf(c->y + t.speedParam4), step,
                               c->uniqueId, 0);
    if (it) {
      it->hitValue = t.weapon->damage;
      it->side = 3;
      queueAt(t.intParam496, it->x, it->y, 0);
      if ((t.displayFlags >> 15) & 1) recordFxDust(curRegistro, pixelOf(it->x), pixelOf(it->y), step > 0 ? 1 : -1);
    }
  }
  // The timer is at or just below 0 here, so the recovery takes about the full 2 s. It begins even
  // when no item could be spawned.
  c->attackPhase = 1;
}

void strike(bicho* c) {
  const bichoType& t = c->typeCopy;
  c->attackPhase = 2;
  queueAt(t.intParam496, c->x, c->y, 0);
  c->attackPhaseTimer = 1.0f;
  // The armed phase draws the sprite 40 px lower; it is raised before the markers are read so that
  // the zone lies at the struck-out position.
  c->sprite.setPos(c->x, c->y);
  if (!c->sprite.image || !curHitZones) return;
  float x[2], y[2];
  int found[2];
  spriteColorSpotPair(c->sprite, BICHO_CONTACT_MARKER, x, y, found);
  float x1 = x[0], y1 = y[0], x2 = x[1], y2 = y[1];
  if (t.moveType == 21 || t.moveType == 22) {
    x1 -= 12;
    x2 += 12;
  }
  if (t.moveType == 23 || t.moveType == 24) y1 -= 30;
  if (c->bodyContactAttackId == 0) c->bodyContactAttackId = uint32_t(nextHitZoneId(curHitZones));
  addHitZone(curHitZones, int32_t(c->bodyContactAttackId), pixelOf(x1), pixelOf(y1), pixelOf(x2), pixelOf(y2),
             t.attackDamageSingle, t.intParam256, 0, 0, 0, 1.0f, 1, c->uniqueId, 0, c->facing, 0, c->region,
             t.intParam496, 0x400);
}

// Pattern 27 is tested first, so a springboard trigger launches even if its type has a weapon.
void fire(bicho* c) {
  if (c->typeCopy.moveType == 27)
    launchFromPads(c);
  else if (c->typeCopy.weapon)
    fireShooter(c);
  else
    strike(c);
}

}  // namespace

// In phase 0 a timer of exactly 0 means untriggered, and a nonzero one is the delay before firing.
// A strike goes on to phase 2 for 1 s and then to phase 1, while shooters and springboards go
// straight to phase 1. Phase 1 leads back to phase 0.
void updateBodyClass2(bicho* c) {
  recordStepCall(CALL_BODY_CLASS, c, 0, 2);
  const bichoType& t = c->typeCopy;
  const float dt = gameDt;
  t_sprite& s = c->sprite;
  s.reset();
  s.setPixelSnap(1);
  s.setAlign(2, 1);
  if (t.imageSet >= 0 && t.imageSet < bichoImageSets.count && bichoImageSets.sets[t.imageSet].getImage(t.imageIndex))
    s.setImage(&bichoImageSets.sets[t.imageSet], t.imageIndex);
  switch (c->attackPhase) {
    case 0:
      s.setPos(c->x, c->y + 40);
      if (c->attackPhaseTimer == 0) {
        if (!fixedTriggered(c)) break;
        queueAt(t.spawnSound, c->x, c->y, 0);
        c->attackPhaseTimer = t.moveType == 25 ? 0.001f : 0.3f;
        c->lastSentState = -1;
        break;
      }
      c->attackPhaseTimer -= dt;
      if (c->attackPhaseTimer > 0) break;
      fire(c);
      break;
    case 1:
      // The object sinks 20 px a second: 20 px down after 1 s and 40 px after 2 s, which is just
      // where phase 0 draws it, so rearming shows no jump.
      s.setPos(c->x, c->y + 20 * c->attackPhaseTimer);
      c->attackPhaseTimer += dt;
      if (c->attackPhaseTimer >= 2.0f) {
        if (fixedTriggered(c)) {
          // While someone still stands in the box the timer is held at 2, so the object rearms
          // only once the box is empty.
          c->attackPhaseTimer = 2.0f;
        } else {
          c->attackPhase = 0;
          c->attackPhaseTimer = 0;
        }
      }
      break;
    case 2:
      s.setPos(c->x, c->y);
      c->attackPhaseTimer -= dt;
      if (c->attackPhaseTimer <= 0) {
        c->attackPhase = 1;
        c->attackPhaseTimer = 0;
      }
      break;
    default: break;
  }
}

// The region watch and the master come first because the pattern reads foeInRegion and the anchor.
// The target pickers come after it, so a new anchor takes effect on the next frame.
void updateBodyClass3(bicho* c) {
  recordStepCall(CALL_BODY_CLASS, c, 0, 3);
  const bichoType& t = c->typeCopy;
  watchRegion(c);
  followMaster(c);
  // The two pattern variables are kept as raw words in classWordsC; they are unpacked for the
  // pattern and packed again afterwards, or its progress would be lost between frames.
  float vars[2] = {wordFloat(c->classWordsC[0]), wordFloat(c->classWordsC[1])};
  const float before0 = vars[0], before1 = vars[1];
  int32_t landed = 0;
  runMovePattern(&c->typeCopy, &c->state, &c->x, &c->y, &c->anchorX, &c->anchorY, &c->vx, &c->vy, &c->stateTimer,
                 vars, float(t.patternRate), c->roomTerrain, &c->sprite, 0, c->effectTimer, int32_t(c->foeInRegion),
                 &landed, nullptr);
  c->classWordsC[0] = floatWord(vars[0]);
  c->classWordsC[1] = floatWord(vars[1]);
  // The vertices must follow the new position before contactZone looks for the markers on the
  // sprite.
  if (c->sprite.image) c->sprite.updateVertices();
  if (landed) c->lastSentState = -1;
  if (t.moveType == 21 && (vars[0] != before0 || vars[1] != before1)) c->lastSentState = -1;
  switch (t.moveType) {
    case 11: checkBichoContacts(c); break;
    case 22: pickWanderPoint(c); break;
    case 28: pickHomingTarget(c); break;
    case 24: pickGroundTarget(c); break;
    case 23: throwWeaponOnce(c); break;
    case 27: acidSlugDepositor(c); break;
    default: break;
  }
  // A creature with vx 0 faces right, whichever way it faced before.
  c->facing = c->vx < 0 ? -1 : 1;
  // Set before contactZone runs, so that the pause already holds on this frame.
  if (t.moveType == 19) c->contactPaused = c->stateTimer > t.speedParam4 ? 1 : 0;
  // A creature of pattern 20 that leaves the 1000 by 500 area ends there: it loses its hp and is
  // moved far outside.
  if (t.moveType == 20 && (c->x < 0 || c->y < 0 || c->x > 1000 || c->y > 500)) {
    c->x = 2000;
    c->hp = 0;
    c->lastSentState = -1;
  }
  contactZone(c);
}

void freezeBodyClass3(bicho* b) { b->vx = b->vy = 0; }
