// Room edits made from inside the game while a custom map is built: whether a change is allowed
// at a pieza (test mode, apply 0) and the change itself (apply 1). Least bodies until the edit
// rules are built: test mode refuses, apply mode changes nothing.
#pragma once

#include <cstdint>

struct room;

// x, y are the builder's feet in room pixels, facing -1 or 1; param is the sai type of kind 8.
int applyRoomEdit(room* r, int apply, int32_t x, int32_t y, int32_t facing, int32_t kind, int32_t param);
int placeBichoInRoom(room* r, int apply, int32_t x, int32_t y, int32_t facing, int32_t bichoType, int32_t skipIndex);
int placeSaiInRoom(room* r, int apply, int32_t col, int32_t row, int32_t saiType, int32_t skipIndex);
int placeFigureInRoom(room* r, int apply, int32_t col, int32_t row, int32_t facing, int32_t code);
// Raises the wall rectangle a builder prepared, cell by cell.
void applyPreparedWallRect(room* r);
