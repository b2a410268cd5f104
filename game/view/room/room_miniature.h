// The small picture of a room's piezas that the editor's overview draws.
#pragma once

#include "game/rules/world/world_map.h"

struct t_idb;

// Floors, walls and ladders of the 21 x 6 grid at scale s from (x, y), with the images of
// "image/editor_wall.idb" (images 0, 1 and 2); images null takes the shared database.
void drawRoomMiniature(const pieza* grid, float s, float x, float y, t_idb* images = nullptr);
