// Sais: the saved map objects of a loaded room (chests, doors, levers, lamps ...). Least body:
// the record, the list and the steps the room cache runs; activation and the per-kind update
// come with the sai code.
#pragma once

#include <cstdint>

constexpr int ROOM_SAI_MAX = 64;

struct saiType;
struct bicho;

struct sai {
  int32_t col, row;
  int32_t index;
  int32_t x, y;   // x centred on the pieza by the type's alignment, y the floor of the pieza
  int32_t state;  // 0 off, 1 on; some kinds use 2, -1 or a player or team id
  int32_t param;
  int32_t spare;
  int32_t serial;
  int32_t type;
  int32_t lastSentIndex, lastSentState;
  float timer;
};

// The sais of one loaded room.
struct saiList {
  int32_t count;
  int32_t prevCount;
  sai sais[ROOM_SAI_MAX];
};

// The sai at (col, row) of type index typeIndex, placed by the type's alignment.
void initSai(sai* s, int32_t typeIndex, int32_t col, int32_t row);
void clearSaiList(saiList* list);
// 1 when a linked lever (kind 19) with that link is on.
int findActiveLink(const saiList* list, int32_t link);
// Frees the start statues (kind 27) claimed by that creature id, in the map's placements and in
// the loaded rooms.
void clearKind27SaiOwner(uint32_t creatureId);
// One simulation step of the current room's sais.
void updateSais(saiList* list);
// Uses every sai of the current room linked to that value (a creature's death, a boss's fall).
// Least body until sai links are built: nothing happens.
void useLinkedSais(int32_t link);

// The first sai within 20 px across and 10 px up or down of the point (both exclusive), or null.
sai* findSaiNear(saiList* list, float x, float y);
// The creature uses the sai: 1 when used, 0 when no room is current or a requirement failed.
// Least body until sai activation is built: 0.
int activateSai(sai* s, bicho* user);
// activateSai, then the user's quest counters and consumed items. Least body: activateSai.
int useSai(sai* s, bicho* user);
