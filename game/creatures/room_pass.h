// The room creature pass: every creature of the current room takes its AI step, then the kill
// pass. Least body until the AI step is built.
#pragma once

struct roomBichoList;

void updateRoomBichos(roomBichoList* list);
