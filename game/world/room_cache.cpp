// The cache of loaded rooms and the room simulation.
#include "game/world/room_cache.h"

// No room is loaded until the cache is built.
int isRoomLoaded(int, int, int) { return 0; }
