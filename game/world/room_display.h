// The room display: the view's copy of the room being shown. Least body until the room update
// stream and its display are built.
#pragma once

#include <cstdint>

#include "game/world/world_map.h"

struct t_roomDisplay {
  int32_t x, y, z;  // the room shown
  roomTerrain terrain;
};
extern t_roomDisplay roomDisplay;

// Builds the display of room (x, y, z).
void initRoomDisplay(t_roomDisplay* display, int x, int y, int z);
