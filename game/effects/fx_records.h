// Effect-event records of a room (Registro), replayed by the view. Least body: the recorders
// the creature code calls record nothing yet.
#pragma once

#include <cstdint>

struct Registro;

// The records of the room being built or simulated; null outside a room's step.
extern Registro* curRegistro;

// Dirt thrown up by a creature emerging from the ground.
void recordFxDirt(Registro* reg, int32_t x, int32_t y, int32_t value);
