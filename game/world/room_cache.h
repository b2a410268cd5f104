// The cache of loaded rooms and the room simulation.
#pragma once

#include <cstdint>

struct sai;
struct roomBichoList;

// 1 when room (x, y, z) is one of the loaded rooms.
int isRoomLoaded(int x, int y, int z);

// The room being built or simulated: its index in the cache (-1 outside a room's step), its
// sais and its creature list. Set before a room's step and cleared after it.
extern int32_t currentRoomIndex;
extern sai* currentRoomSais;
extern int32_t currentRoomSaiCount;
extern roomBichoList* currentRoomBichos;
