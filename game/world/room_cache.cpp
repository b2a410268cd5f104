// The cache of loaded rooms and the room simulation.
#include "game/world/room_cache.h"

int32_t currentRoomIndex = -1;
sai* currentRoomSais = nullptr;
int32_t currentRoomSaiCount = 0;
roomBichoList* currentRoomBichos = nullptr;

// No room is loaded until the cache is built.
int isRoomLoaded(int, int, int) { return 0; }
