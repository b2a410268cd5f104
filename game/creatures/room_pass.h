// The room creature pass: every creature of the current room takes its AI step, then the kill
// pass. Least body until the AI step is built.
#pragma once

struct roomBichoList;
struct prota;

// The prota whose creature takes its step; null outside a creature's step.
extern prota* curProta;

void updateRoomBichos(roomBichoList* list);
