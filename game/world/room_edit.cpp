// Room edits from inside the game. Least bodies: nothing is allowed yet, nothing changes.
#include "game/world/room_edit.h"

int applyRoomEdit(room*, int, int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
int placeBichoInRoom(room*, int, int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
int placeSaiInRoom(room*, int, int32_t, int32_t, int32_t, int32_t) { return 0; }
int placeFigureInRoom(room*, int, int32_t, int32_t, int32_t, int32_t) { return 0; }
void applyPreparedWallRect(room*) {}
