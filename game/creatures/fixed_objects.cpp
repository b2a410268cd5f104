// Fixed objects, sprite creatures and invisible creatures. The sprite creature's frame: the
// watch over its region, following a master, its movement pattern, the target pickers of the
// chasing patterns and its contact zone. Fixed objects are still least bodies.
#include "game/creatures/fixed_objects.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/random.h"
#include "engine/core/utils.h"
#include "game/creatures/behaviour.h"
#include "game/creatures/bicho.h"
#include "game/creatures/hit_zones.h"
#include "game/creatures/move_patterns.h"
#include "game/creatures/room_bichos.h"
#include "game/creatures/status_effects.h"
#include "game/creatures/step_calls.h"
#include "game/shell/game.h"
#include "game/shell/game_utils.h"
#include "game/world/room_cache.h"
#include "game/world/world_map.h"

namespace {

constexpr uint32_t MARK_ZONE = 0x00FFFF;

float wordFloat(uint32_t w) {
  float f;
  std::memcpy(&f, &w, sizeof f);
  return f;
}
uint32_t floatWord(float f) {
  uint32_t w;
  std::memcpy(&w, &f, sizeof w);
  return w;
}

int32_t pixelOf(float v) { return floatToIntClamped(v, -100000, 100000); }

int32_t regionAt(const bicho* b) {
  if (!b->roomTerrain) return 0;
  return tileTypeAtPixel(*b->roomTerrain, pixelOf(b->x), pixelOf(b->y));
}

void watchRegion(bicho* c) {
  if (c->typeCopy.intParam332 != 1 || secondPulse == 0) return;
  c->foeInRegion = 0;
  roomBichoList* list = currentRoomBichos;
  if (!list) return;
  const int32_t r = regionAt(c);
  for (int i = 0; i < list->count; i++) {
    bicho* o = list->bichos[i];
    if (!o || !teamRelation(c, o)) continue;
    const int32_t ro = o->roomTerrain ? tileTypeAtPixel(*o->roomTerrain, pixelOf(o->x), pixelOf(o->y)) : 0;
    if (ro == r) c->foeInRegion = 1;
  }
}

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
  if (c->state == BICHO_CASTING) return;
  if (m->x < c->x && c->facing == 1) {
    c->facing = -1;
    c->vx = -1;
  } else if (m->x > c->x && c->facing == -1) {
    c->facing = 1;
    c->vx = 1;
  }
}

// The hunted creature of the room, null when it is not there.
bicho* hunted(const bicho* c) {
  const uint32_t h = c->classWordsB[0];
  if (h == 0 || !currentRoomBichos) return nullptr;
  return getRoomBicho(currentRoomBichos, h, 0);
}

void anchorAtHunted(bicho* c, const bicho* h) {
  float x = h->x, y = h->y;
  bichoTypeHitBoxCentre(&h->typeCopy, &x, &y);
  c->anchorX = x;
  c->anchorY = y;
}

// The hunted creature stands between 60 px above the hunter and its own height.
bool withinGroundHeight(const bicho* c, const bicho* h) { return h && h->y >= c->y - 60 && h->y <= c->y; }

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

void wanderPoint(bicho* c) {
  c->anchorX = c->x;
  c->anchorY = c->y;
  const int32_t x = pixelOf(c->x), y = pixelOf(c->y);
  for (int i = 0; i < 20; i++) {
    float px = clampF(float(x - 48 + std::rand() % 96), 150, 850);
    float py = clampF(float(y - 80 + std::rand() % 160), 100, 400);
    if (c->masterId != 0) {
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

void contactZone(bicho* c) {
  const bichoType& t = c->typeCopy;
  if (!(t.attackKind == 2 || t.attackKind == 4) || c->contactPaused) return;
  if ((t.typeFlags >> 23) & 1) {
    if (!(c->vx <= -50 || c->vx >= 50 || c->vy >= 250)) return;
  }
  if (!c->sprite.image || !curHitZones) return;
  float x1, y1, x2, y2;
  spriteColorSpot(c->sprite, MARK_ZONE, &x1, &y1, 0);
  if (x1 == 0) return;
  spriteColorSpot(c->sprite, MARK_ZONE, &x2, &y2, 1);
  if (c->effectTimer[32] != 0 || c->effectTimer[40] != 0 || c->effectTimer[79] != 0) return;
  if (c->contactAttackId == 0) c->contactAttackId = uint32_t(nextHitZoneId(curHitZones));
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
  if (mt == 6 || mt == 7 || mt == 8) b->stateTimer = randomUpTo(2) + 2;
  if ((mt == 9 || mt == 10 || mt == 14) && rnd(2) != 0) b->vx = -b->vx;
}

void updateBodyClass2(bicho* b) { recordStepCall(CALL_BODY_CLASS, b, 0, 2); }

void updateBodyClass3(bicho* c) {
  recordStepCall(CALL_BODY_CLASS, c, 0, 3);
  const bichoType& t = c->typeCopy;
  watchRegion(c);
  followMaster(c);
  float vars[2] = {wordFloat(c->classWordsC[0]), wordFloat(c->classWordsC[1])};
  const float before0 = vars[0], before1 = vars[1];
  int32_t landed = 0;
  runMovePattern(&c->typeCopy, &c->state, &c->x, &c->y, &c->anchorX, &c->anchorY, &c->vx, &c->vy, &c->stateTimer,
                 vars, float(t.patternRate), c->roomTerrain, &c->sprite, 0, c->effectTimer, int32_t(c->foeInRegion),
                 &landed, nullptr);
  c->classWordsC[0] = floatWord(vars[0]);
  c->classWordsC[1] = floatWord(vars[1]);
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
  c->facing = c->vx < 0 ? -1 : 1;
  if (t.moveType == 19) c->contactPaused = c->stateTimer > t.speedParam4 ? 1 : 0;
  if (t.moveType == 20 && (c->x < 0 || c->y < 0 || c->x > 1000 || c->y > 500)) {
    c->x = 2000;
    c->hp = 0;
    c->lastSentState = -1;
  }
  contactZone(c);
}

void freezeBodyClass3(bicho* b) { b->vx = b->vy = 0; }
