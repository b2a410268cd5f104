// The room creature pass. Least body: creatures stand still.
#include "game/creatures/room_pass.h"

void updateRoomBichos(roomBichoList*) {}
