// Hit zones of a room: making zones, the deferred part, the spent-id memory and the impact
// effects with their secondary zones.
#include "game/rules/creatures/hit_zones.h"

#include <cstring>

#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/creatures/spell_impact.h"
#include "game/rules/creatures/fx_records.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_utils.h"
#include "game/rules/world/room_cache.h"
// The table is not symmetric, so the order of the two indices matters: [0][2] is 1 while [2][0] is
// 0. Rows 2 and 7 are all zero, and so is the diagonal.
const uint32_t teamRelations[TEAM_MAX][TEAM_MAX] = {
    {0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 1, 1, 1}, {1, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 0, 1, 0, 0, 0, 1, 1, 1, 1, 0},
    {1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0}, {1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0},
    {1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0}, {1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0},
    {1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0}, {0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 1, 0, 0},
    {1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0},
};

namespace {

// Effect 55 keeps a creature from striking in melee; under 82 it strikes as side 4.
constexpr int EFFECT_DISARMED = 55;
constexpr int EFFECT_FRENZY = 82;
constexpr float SPENT_MEMORY_SECONDS = 1.0f;

// Any non-zero timer counts as running, a negative one included.
bool effectRunning(const bicho* b, int effect) { return b->effectTimer[effect] != 0.0f; }

bool meleeKind(int32_t kind) { return (kind >= 1 && kind <= 6) || kind == 17; }

bool isSpent(const hitZoneList* list, int32_t id) {
  for (int i = 0; i < list->spentCount; i++)
    if (list->spentIds[i] == id) return true;
  return false;
}

}  // namespace

// Counts calls to addHitZone, including those that add nothing.
int32_t hitZoneCalls = 0;

void clearHitZoneList(hitZoneList* list) { std::memset(list, 0, sizeof *list); }

// Ids start at 10 even on a freshly zeroed list, so 0, which addHitZone refuses, is not handed
// out.
int32_t nextHitZoneId(hitZoneList* list) {
  if (list->nextId < 10) list->nextId = 10;
  return list->nextId++;
}

// Returns the stored zone so the caller can adjust it, or null when the list is null, the id is 0,
// the owner may not strike or the target array is full. The pointer leads into the list's own
// arrays, and a later commit or removal can put another zone in that slot. Ids are not checked for
// duplicates.
hitZone* addHitZone(hitZoneList* list, int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                    int32_t damage, int32_t kind, int32_t effect, int32_t effectParam1,
                    int32_t effectParam2, float rehitInterval, int32_t hitsLeft, uint32_t ownerId,
                    int32_t source, int32_t direction, int32_t weaponSpecial, int32_t areaTile,
                    int32_t hitSound, uint32_t flags) {
  hitZoneCalls++;
  if (!list || id == 0) return nullptr;
  // Kinds index the resistances and come from data fields that maps may override.
  if (kind == 18) kind = 3;
  if (kind < 0 || kind > HIT_KIND_MAX) kind = 0;
  // The kind is settled before this point, so a zone passed as 18 is tested as melee kind 3 and is
  // refused when its owner is disarmed.
  bicho* owner = ownerId && currentRoomBichos ? getRoomBicho(currentRoomBichos, ownerId, 0) : nullptr;
  if (owner && effectRunning(owner, EFFECT_DISARMED) && meleeKind(kind)) return nullptr;
  hitZone* z;
  // While the list is deferring, new zones wait in a separate array. findHitZone and the spent-id
  // functions do not see them until commitHitZones.
  if (list->deferring) {
    if (list->deferredCount >= HIT_ZONE_DEFERRED_MAX) return nullptr;
    z = &list->deferred[list->deferredCount++];
  } else {
    if (list->count >= HIT_ZONE_MAX) return nullptr;
    z = &list->zones[list->count++];
  }
  std::memset(z, 0, sizeof *z);
  z->id = id;
  // Corners may come in either order: x1 = 50 and x2 = 20 give left 20 and right 50.
  z->left = x1 < x2 ? x1 : x2;
  z->right = x1 < x2 ? x2 : x1;
  z->top = y1 < y2 ? y1 : y2;
  z->bottom = y1 < y2 ? y2 : y1;
  z->damage = damage;
  z->kind = kind;
  z->effect = effect;
  z->effectParam1 = effectParam1;
  z->effectParam2 = effectParam2;
  z->rehitInterval = rehitInterval;
  z->hitsLeft = hitsLeft;
  z->ownerId = ownerId;
  z->source = source;
  z->direction = direction;
  z->weaponSpecial = weaponSpecial;
  z->areaTile = areaTile;
  z->hitSound = hitSound;
  z->flags = flags;
  // Side 3 stays for a zone without an owner id and for one whose owner is not found in the
  // current room.
  z->side = 3;
  if (owner) z->side = effectRunning(owner, EFFECT_FRENZY) ? 4 : owner->team;
  return z;
}

// Searches live zones only and returns the first match.
hitZone* findHitZone(hitZoneList* list, int32_t id) {
  if (!list) return nullptr;
  for (int i = 0; i < list->count; i++)
    if (list->zones[i].id == id) return &list->zones[i];
  return nullptr;
}

bool hitZoneOverlapsRect(const hitZone* zone, int32_t left, int32_t top, int32_t right,
                         int32_t bottom) {
  return segmentsOverlap(float(zone->left), float(zone->top), float(zone->right), float(zone->bottom),
                         float(left), float(top), float(right), float(bottom)) != 0;
}

void hitZoneImpactEffects(hitZone* zone, float x, float y, int32_t, uint32_t bichoId, int sparks) {
  if (!zone) return;
  Registro* reg = curRegistro;
  if (zone->source == 0) {
    switch (zone->kind) {
      case 9: recordFxImpactViolet(reg, x, y); break;
      case 7: recordFxImpactFire(reg, x, y); break;
      case 8: recordFxImpactIce(reg, x, y); break;
      case 14:
        recordFxImpactFlash(reg, x, y);
        recordFxLight(reg, x, y, 1.0f, 16777215.0f, 100.0f);
        break;
      default: break;
    }
  }
  if (sparks && zone->source == 2) {
    switch (zone->kind) {
      case 9: recordFxSparkViolet(reg, x, y); break;
      case 7: recordFxSparkRed(reg, x, y); break;
      case 8: recordFxSparkBlue(reg, x, y); break;
      default: break;
    }
  }
  // Source 1 ends here, so the flag effects below never run for it.
  if (zone->source == 1) {
    recordFxExplosion(reg, x, y);
    spawnFireballArea(x, y, bichoId);
    return;
  }
  // A copy: the zone may be a caller's local record or one of the list the secondaries go to.
  const hitZone z = *zone;
  int32_t px = int32_t(x), py = int32_t(y);
  // A stun wave excludes the two effects below, whereas burst and shockwave can both come from one
  // impact.
  if (z.flags & HIT_FLAG_STUN_WAVE) {
    recordFxRing(reg, x, y, 0.0f, 0xF5FFC9, 0.0f);
    recordFxRing(reg, x, y, 0.0f, 0xF5FFC9, 1.5f);
    recordFxRing(reg, x, y, 0.0f, 0xF5FFC9, 3.0f);
    recordFxScreenShake(reg, 3.0f, 0.0f);
    if (curHitZones) {
      hitZone* s = addHitZone(curHitZones, nextHitZoneId(curHitZones), px - 100, py - 100, px + 100,
                              py + 100, 0, 3, 44, 0, 5, 0.1f, AREA_HITS, bichoId, 2, 0, 0, z.areaTile, 0, 0);
      // The zone is added under bichoId, which may have given it that creature's side, so side 3
      // is forced afterwards. The pointer is null if the list is full or that creature is
      // disarmed, since kind 3 is melee.
      if (s) s->side = 3;
    }
    return;
  }
  if (z.flags & HIT_FLAG_BURST) {
    recordFxRing(reg, x, y, 0.0f, 0xFFFFFF, 2.0f);
    if (curHitZones) {
      // Two zones cover the same square with different kinds. A disarmed owner loses the kind 3
      // one but still gets the kind 9 one.
      addHitZone(curHitZones, nextHitZoneId(curHitZones), px - 60, py - 60, px + 60, py + 60, 30, 3, 0, 0, 0,
                 0.25f, AREA_HITS, z.ownerId, 2, 0, 0, z.areaTile, 0, 8);
      addHitZone(curHitZones, nextHitZoneId(curHitZones), px - 60, py - 60, px + 60, py + 60, 30, 9, 0, 0, 0,
                 0.25f, AREA_HITS, z.ownerId, 2, 0, 0, z.areaTile, 0, 8);
    }
  }
  if (z.flags & HIT_FLAG_SHOCKWAVE) {
    recordFxRing(reg, x, y, 0.0f, 0xFFFFFF, 4.3f);
    recordFxRing(reg, x, y, 0.1f, 0xFFFFFF, 4.0f);
    recordFxRing(reg, x, y, 0.2f, 0xFFFFFF, 3.7f);
    if (curHitZones)
      addHitZone(curHitZones, nextHitZoneId(curHitZones), px - 90, py - 60, px + 90, py + 60, z.damage / 2, 3,
                 0, 0, 0, 0.25f, AREA_HITS, z.ownerId, 2, 0, 0, z.areaTile, 0, 0);
  }
}

// The deferred zones replace the live ones entirely, so a live zone that was not added again while
// deferring disappears. With nothing deferred, the list ends up empty. Spent ids and the id
// counter are kept.
void commitHitZones(hitZoneList* list) {
  list->count = list->deferredCount;
  std::memcpy(list->zones, list->deferred, size_t(list->deferredCount) * sizeof(hitZone));
  list->deferredCount = 0;
  list->deferring = 0;
}

void removeSpentHitZones(hitZoneList* list) {
  for (int i = 0; i < list->count;) {
    if (isSpent(list, list->zones[i].id)) {
      // The last zone fills the gap and the index stays put so that it is tested too: with A
      // spent, A B C becomes C B and C is checked next. Zone order is not preserved.
      list->zones[i] = list->zones[list->count - 1];
      list->count--;
    } else {
      i++;
    }
  }
}

// Records the ids of used-up zones, then ages the memory by one gameDt. The zones themselves stay
// until removeSpentHitZones.
void collectSpentHitZones(hitZoneList* list) {
  for (int i = 0; i < list->count; i++) {
    const hitZone& z = list->zones[i];
    // Only exactly zero hits left counts as used up. An id already remembered does not get its
    // timer restarted, and when the memory is full the zone is simply considered again on the next
    // call.
    if (z.hitsLeft != 0 || isSpent(list, z.id) || list->spentCount >= HIT_ZONE_SPENT_MAX) continue;
    list->spentIds[list->spentCount] = z.id;
    list->spentTimers[list->spentCount] = SPENT_MEMORY_SECONDS;
    list->spentCount++;
  }
  for (int i = 0; i < list->spentCount;) {
    list->spentTimers[i] -= gameDt;
    // An id recorded above is aged in the same call. With a gameDt of 0.25 its timer reads 0.75,
    // 0.5, 0.25, 0, and it is dropped on the fifth call, once below zero.
    if (list->spentTimers[i] < 0.0f) {
      list->spentCount--;
      list->spentIds[i] = list->spentIds[list->spentCount];
      list->spentTimers[i] = list->spentTimers[list->spentCount];
    } else {
      i++;
    }
  }
}

int hitZoneIdSpent(const hitZoneList* list, int32_t id) { return list && isSpent(list, id) ? 1 : 0; }
