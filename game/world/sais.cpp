// Sais of a loaded room. Least body: set-up and lookups; the per-kind update comes with the sai
// code.
#include "game/world/sais.h"

#include <cmath>
#include <cstring>

#include "game/world/room_cache.h"
#include "game/world/sai_types.h"
#include "game/world/world_map.h"

void initSai(sai* s, int32_t typeIndex, int32_t col, int32_t row) {
  std::memset(s, 0, sizeof(*s));
  s->col = col;
  s->row = row;
  s->type = typeIndex;
  // x is the middle of the 48 px column and y the floor line of the 80 px row: column 2, row 1
  // gives 120 and 160.
  s->x = 48 * col + 24;
  s->y = (5 * row + 5) * 16;
  s->lastSentIndex = -1;
  s->lastSentState = -1;
}

void clearSaiList(saiList* list) { std::memset(list, 0, sizeof(*list)); }

int findActiveLink(const saiList* list, int32_t link) {
  for (int i = 0; i < list->count; i++) {
    const sai& s = list->sais[i];
    // The type indexes saiTypes.records, so entries outside the table are skipped first.
    if (s.type < 0 || s.type >= saiTypes.count) continue;
    const saiType& t = saiTypes.records[s.type];
    if (t.kind == SAI_LINKED_LEVER && t.link == link && s.state == 1) return 1;
  }
  return 0;
}

void updateSais(saiList*) {}

static bool isStartStatue(int32_t type) {
  return type >= 0 && type < saiTypes.count && saiTypes.records[type].kind == SAI_START_STATUE;
}

void clearKind27SaiOwner(uint32_t creatureId) {
  // A param of 0 is the unclaimed value, so id 0 must not be looked up.
  if (!creatureId) return;
  for (int r = 0; r < MAP_ROOM_COUNT; r++) {
    saiPlacementList& list = theWorldMap.sais[r];
    for (int i = 0; i < list.count && list.items; i++)
      if (isStartStatue(list.items[i].type) && uint32_t(list.items[i].param) == creatureId) list.items[i].param = 0;
  }
  // Loaded rooms hold their own sais beside the map's placements. Both must be cleared, or the
  // claim would remain in one of them.
  for (int r = 0; r < rooms.count; r++) {
    saiList& sais = rooms.slots[r].sais;
    for (int i = 0; i < sais.count; i++)
      if (isStartStatue(sais.sais[i].type) && uint32_t(sais.sais[i].param) == creatureId) sais.sais[i].param = 0;
  }
}

void useLinkedSais(int32_t) {}

sai* findSaiNear(saiList* list, float x, float y) {
  if (!list) return nullptr;
  for (int i = 0; i < list->count && i < ROOM_SAI_MAX; i++) {
    sai& s = list->sais[i];
    // Both limits are exclusive: a sai exactly 20 px away is not found. With several in range, the
    // first in list order wins, not the nearest.
    if (std::fabs(float(s.x) - x) < 20.0f && std::fabs(float(s.y) - y) < 10.0f) return &s;
  }
  return nullptr;
}

int activateSai(sai*, bicho*) { return 0; }

int useSai(sai* s, bicho* user) { return activateSai(s, user); }
