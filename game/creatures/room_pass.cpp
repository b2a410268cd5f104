// The room creature pass. Least body: creatures stand still.
#include "game/creatures/room_pass.h"

prota* curProta = nullptr;

void updateRoomBichos(roomBichoList*) {}
