// The cache of loaded rooms and the room simulation.
#pragma once

// 1 when room (x, y, z) is one of the loaded rooms.
int isRoomLoaded(int x, int y, int z);
