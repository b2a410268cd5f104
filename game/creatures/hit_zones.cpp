// Hit zones of a room. Least body: zones are stored and counted; the hit pass and the spent
// memory come with the hit pass.
#include "game/creatures/hit_zones.h"

#include <cstring>

// Keeps a room's hit zones in two fixed arrays, a live one and a deferred one. While deferring is
// set, new zones gather in the deferred array, and commitHitZones then puts them in place of the
// live ones. The relation table is not symmetric ([0][2] is 1, [2][0] is 0), so the order of the
// two teams matters.
const uint32_t teamRelations[TEAM_MAX][TEAM_MAX] = {
    {0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 1, 1, 1}, {1, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 0, 1, 0, 0, 0, 1, 1, 1, 1, 0},
    {1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0}, {1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0},
    {1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0}, {1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0},
    {1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0}, {0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 1, 0, 0},
    {1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0},
};

int32_t hitZoneCalls = 0;

void clearHitZoneList(hitZoneList* list) { std::memset(list, 0, sizeof *list); }

int32_t nextHitZoneId(hitZoneList* list) {
  // A cleared list has nextId 0, so its first id is 10; ids 1 to 9 are never handed out here.
  if (list->nextId < 10) list->nextId = 10;
  return list->nextId++;
}

hitZone* addHitZone(hitZoneList* list, int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                    int32_t damage, int32_t kind, int32_t effect, int32_t effectParam1,
                    int32_t effectParam2, float rehitInterval, int32_t hitsLeft, uint32_t ownerId,
                    int32_t source, int32_t direction, int32_t weaponSpecial, int32_t areaTile,
                    int32_t hitSound, uint32_t flags) {
  // Counted before the checks, so refused calls count too.
  hitZoneCalls++;
  if (!list || id == 0) return nullptr;
  hitZone* z;
  if (list->deferring) {
    if (list->deferredCount >= HIT_ZONE_DEFERRED_MAX) return nullptr;
    z = &list->deferred[list->deferredCount++];
  } else {
    if (list->count >= HIT_ZONE_MAX) return nullptr;
    z = &list->zones[list->count++];
  }
  // Slots are reused, so what an earlier zone left is wiped first.
  std::memset(z, 0, sizeof *z);
  z->id = id;
  // The corners may come in either order: x1 = 50 and x2 = 10 give left 10 and right 50.
  z->left = x1 < x2 ? x1 : x2;
  z->right = x1 < x2 ? x2 : x1;
  z->top = y1 < y2 ? y1 : y2;
  z->bottom = y1 < y2 ? y2 : y1;
  z->damage = damage;
  // Kind 18 is stored as kind 3, so readers of the zone never see 18 from here.
  z->kind = kind == 18 ? 3 : kind;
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
  z->side = 3;
  return z;
}

hitZone* findHitZone(hitZoneList*, int32_t) { return nullptr; }
void hitZoneImpactEffects(hitZone*, float, float, int32_t, uint32_t, int) {}
void commitHitZones(hitZoneList* list) {
  // The live zones are replaced, not added to: with nothing deferred the list ends up empty.
  list->count = list->deferredCount;
  std::memcpy(list->zones, list->deferred, size_t(list->deferredCount) * sizeof(hitZone));
  list->deferredCount = 0;
  list->deferring = 0;
}
void removeSpentHitZones(hitZoneList*) {}
void collectSpentHitZones(hitZoneList*) {}

int hitZoneIdSpent(const hitZoneList*, int32_t) { return 0; }
