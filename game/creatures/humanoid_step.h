// The humanoid step: one frame of every body-class-1 creature, player bodies and humanoid
// monsters alike (controls, equipment, movement, attack phases, sprites and strike zones).
#pragma once

struct bicho;

// One frame of a humanoid. So far: the set-up of the frame, the pad's pressed edges, the
// movement block and the movement state machine (skipped when the player's view drove the body
// this frame). Each call is logged while the rest of the step is still to come.
void updateHumanoidBicho(bicho* b);
// The movement block for this frame: jump and climb bytes, walking, jump and climb speeds by
// type, worn items and status effects, and the stairs byte.
void fillHumanoidMoveBlock(bicho* b);
