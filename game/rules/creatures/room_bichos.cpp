// The creature list of a loaded room and the killed-placements list.
#include "game/rules/creatures/room_bichos.h"

#include <cstring>
#include <strings.h>

#include "engine/core/error.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/base/game_utils.h"

// Keeps the creatures of a loaded room as a packed array of pointers: additions go at the end, and
// a removal closes the gap so the rest keep their order. New records come from bichoPool and
// freeRoomBicho gives them back, while removeRoomBicho only unlists a creature, which lets it be
// added to another room. Lookups by id go through findBichoSlot, which remembers where it last
// found an id. The killed-placements list is separate from the rooms and simply fills up to its
// cap until it is cleared.
t_killedPlacements killedPlacements;

void initRoomBichoList(roomBichoList* list, roomTerrain* roomGrid) {
  // Zeroed hints name slot 0, which does no harm: a lookup checks the count and the id before it
  // uses one.
  std::memset(static_cast<void*>(list), 0, sizeof *list);
  list->roomGrid = roomGrid;
}

void releaseRoomBichos(roomBichoList* list) {
  for (int i = 0; i < list->count; i++) releaseBicho(list->bichos[i]);
  list->count = 0;
  std::memset(list->slotHints, 0, sizeof list->slotHints);
}

bicho* addNewBicho(roomBichoList* list, int32_t x, int32_t y, int32_t typeIndex) {
  if (list->count >= ROOM_BICHO_MAX) return nullptr;
  bicho* b = allocBicho(&bichoPool);
  if (!b) return nullptr;
  list->bichos[list->count++] = b;
  initBicho(b, typeIndex, float(x), float(y));
  b->roomTerrain = list->roomGrid;
  return b;
}

int addBichoToRoom(roomBichoList* list, bicho* b, int32_t roomIndex, int evict) {
  if (list->count >= ROOM_BICHO_MAX) {
    if (!evict) return 0;
    // A full list holds at most 8 players' bodies, so a world creature is always there.
    for (int i = 0; i < list->count; i++) {
      if (list->bichos[i]->protaId == 0) {
        freeRoomBicho(list, list->bichos[i]->uniqueId);
        break;
      }
    }
    if (list->count >= ROOM_BICHO_MAX) return 0;
  }
  list->bichos[list->count++] = b;
  b->roomTerrain = list->roomGrid;
  b->roomIndex = roomIndex;
  return 1;
}

bicho** findBichoSlot(roomBichoList* list, uint32_t uniqueId, int fatal) {
  // Ids equal modulo 64, such as 5 and 69, share one hint and overwrite each other's; the id test
  // below turns that into a scan instead of a wrong match.
  uint8_t& hint = list->slotHints[uniqueId % ROOM_BICHO_MAX];
  if (hint < list->count && list->bichos[hint]->uniqueId == uniqueId) return &list->bichos[hint];
  for (int i = 0; i < list->count; i++)
    if (list->bichos[i]->uniqueId == uniqueId) {
      hint = uint8_t(i);
      return &list->bichos[i];
    }
  if (fatal) appError("ERROR: No se ha encontrado un bicho que tenía que ser encontrado");
  return nullptr;
}

bicho* getRoomBicho(roomBichoList* list, uint32_t uniqueId, int fatal) {
  bicho** slot = findBichoSlot(list, uniqueId, fatal);
  return slot ? *slot : nullptr;
}

int indexOfRoomBicho(const roomBichoList* list, const bicho* b) {
  for (int i = 0; i < list->count; i++)
    if (list->bichos[i] == b) return i;
  return 0;
}

bicho* findRoomBichoByName(roomBichoList* list, const char* typeName) {
  for (int i = 0; i < list->count; i++)
    if (strcasecmp(list->bichos[i]->typeCopy.name, typeName) == 0) return list->bichos[i];
  return nullptr;
}

bicho** findRoomBichoInRect(roomBichoList* list, float x1, float y1, float x2, float y2, bicho** prev) {
  // prev points into list->bichos, so the subtraction gives its index: after a match in slot 4 the
  // search resumes at 5.
  int from = prev ? int(prev - list->bichos) + 1 : 0;
  for (int i = from; i < list->count; i++) {
    const bicho* b = list->bichos[i];
    if (segmentsOverlap(x1, y1, x2, y2, b->x, b->y, b->x, b->y)) return &list->bichos[i];
  }
  return nullptr;
}

int countRoomBichosOfType(const roomBichoList* list, const bichoType* type) {
  return countSummonedBichos(list, type, 0);
}

int countSummonedBichos(const roomBichoList* list, const bichoType* type, uint32_t summonerId) {
  int n = 0;
  for (int i = 0; i < list->count; i++) {
    const bicho* b = list->bichos[i];
    // Types are compared by address, so the caller must pass the very entry the creature points
    // to, not a copy.
    if (b->type == type && (summonerId == 0 || b->summonerId == summonerId)) n++;
  }
  return n;
}

void removeRoomBicho(roomBichoList* list, uint32_t uniqueId) {
  bicho** slot = findBichoSlot(list, uniqueId, 1);
  int i = int(slot - list->bichos);
  // With 5 listed and i = 1, three pointers move down; for the last slot the size is 0 and nothing
  // moves.
  std::memmove(&list->bichos[i], &list->bichos[i + 1], sizeof(bicho*) * size_t(list->count - i - 1));
  list->count--;
  // The slots after i moved down: a hint may now point past its creature to a later one.
  std::memset(list->slotHints, 0, sizeof list->slotHints);
}

void freeRoomBicho(roomBichoList* list, uint32_t uniqueId) {
  // Fetched before the removal, because afterwards the list no longer leads to the record.
  bicho* b = getRoomBicho(list, uniqueId, 1);
  removeRoomBicho(list, uniqueId);
  freeBicho(&bichoPool, b);
}

void addKilledPlacement(const bicho* b) {
  if (!b->placement || killedPlacements.count >= KILLED_PLACEMENT_MAX) return;
  killedPlacements.records[killedPlacements.count++] = b->placement;
}

void clearKilledPlacements() { killedPlacements.count = 0; }
