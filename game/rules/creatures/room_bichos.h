// The creature list of a loaded room: at most 64 creatures in the fixed order of the AI, hit,
// kill and stream passes, with the ids last sent per slot, and the killed-placements list.
#pragma once

#include <cstdint>

struct bicho;
struct bichoType;
struct bichoPlacement;
struct roomTerrain;

constexpr int ROOM_BICHO_MAX = 64;
constexpr int KILLED_PLACEMENT_MAX = 2044;

struct roomBichoList {
  int32_t count;
  bicho* bichos[ROOM_BICHO_MAX];
  uint32_t lastSentIds[ROOM_BICHO_MAX];  // written only by the refresh after a send
  int32_t lastSentCount;                 // the count that went with lastSentIds
  // The slot whose record the stream's creature budget serves first: records left out of a
  // pass go out first in the next.
  int32_t syncScanStart;
  roomTerrain* roomGrid;                 // every creature added takes it as its room grid
  // Where a lookup by id last found its creature, by id modulo the cap: a lookup tries that slot
  // before it scans. A hint is only trusted when the slot is listed and holds that id; ids are
  // unique, and a removal forgets every hint, so a trusted hint is the first match.
  uint8_t slotHints[ROOM_BICHO_MAX];
};

// Placements of creatures killed in rooms that do not respawn them.
struct t_killedPlacements {
  int32_t count;
  const bichoPlacement* records[KILLED_PLACEMENT_MAX];
};
extern t_killedPlacements killedPlacements;

void initRoomBichoList(roomBichoList* list, roomTerrain* roomGrid);
// Releases every listed creature (a player's body stays in use) and empties the list.
void releaseRoomBichos(roomBichoList* list);
// A new creature of that type appended at (x, y); null when the list or the pool is full.
// The caller sets its room index.
bicho* addNewBicho(roomBichoList* list, int32_t x, int32_t y, int32_t typeIndex);
// Appends an existing creature. A full list refuses it (0) unless evict is set, which frees
// the first creature that belongs to no player to make room.
int addBichoToRoom(roomBichoList* list, bicho* b, int32_t roomIndex, int evict);
// Lookups take the first match from slot 0; a missing creature is null, or fatal when asked.
// The slot of the last lookup of an id is tried first (see slotHints).
bicho** findBichoSlot(roomBichoList* list, uint32_t uniqueId, int fatal);
bicho* getRoomBicho(roomBichoList* list, uint32_t uniqueId, int fatal);
// 0 for a creature that is not listed (the same value as the first slot).
int indexOfRoomBicho(const roomBichoList* list, const bicho* b);
bicho* findRoomBichoByName(roomBichoList* list, const char* typeName);
// The first slot after prev (from the first slot when null) whose creature stands in the
// rectangle; pass the slot back to go on. Null when none.
bicho** findRoomBichoInRect(roomBichoList* list, float x1, float y1, float x2, float y2, bicho** prev);
int countRoomBichosOfType(const roomBichoList* list, const bichoType* type);
// Only those summoned by that creature when summonerId is not 0.
int countSummonedBichos(const roomBichoList* list, const bichoType* type, uint32_t summonerId);
// Takes the creature out keeping the order of the others (fatal when absent); a pass that
// removes slot i looks at slot i again.
void removeRoomBicho(roomBichoList* list, uint32_t uniqueId);
// The same, and the record goes back to the pool.
void freeRoomBicho(roomBichoList* list, uint32_t uniqueId);
void addKilledPlacement(const bicho* b);
void clearKilledPlacements();
