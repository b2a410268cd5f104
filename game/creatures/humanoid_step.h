// The humanoid step: one frame of every body-class-1 creature, player bodies and humanoid
// monsters alike (controls, equipment, movement, attack phases, sprites and strike zones).
#pragma once

struct bicho;

// Least body until the humanoid step is built: only the movement state machine runs, with the
// creature's pad and movement block and without the no-fall guard, so that bodies fall, land
// and stand. Each call is logged.
void updateHumanoidBicho(bicho* b);
