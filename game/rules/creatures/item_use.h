// Item use by creatures: the request that starts a use (at once or through the busy state), the
// effect of the use, the start of a sai interaction and the teleport to a map location.
#pragma once

#include <cstdint>

struct bicho;
struct item;

// A player's creature (or a humanoid using its bag) asks to use a bag item, in states 0 and 101
// only: equipping, a timed busy state (109) with the item in use, or the use at once. Outside its
// room's step the current-room pointers are on the creature's own room while it runs.
void bichoUseItem(bicho* b, item* it);
// The effect of using the item (the end of the busy state, or at once); the equipment is
// refreshed and the busy state cleared. An item that went meanwhile does nothing.
void useConsumable(bicho* b, item* it);
// The creature starts using the sai next to it: 1 when an interaction started (a busy state of
// kind 7 and the others, or a gesture), else 0.
int startSaiUse(bicho* b);
// The creature goes to the room of the map location and to its pieza (48 col + 24, 80 row + 80);
// an unknown location changes nothing.
void moveBichoToLocation(bicho* b, int32_t location);
