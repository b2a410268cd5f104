// The humanoid step: one frame of every body-class-1 creature, player bodies and humanoid
// monsters alike (controls, equipment, movement, attack phases, sprites and strike zones).
#pragma once

struct bicho;

// One frame of a humanoid: stun and the effects that take the controls, the pad's pressed
// edges, equipment, the end of a busy state, armed, the movement (skipped when the player's view
// drove the body this frame), the attack phases, the body and weapon sprites, and the zones of
// body contact and weapon strikes in curHitZones.
void updateHumanoidBicho(bicho* b);
// The movement block for this frame: jump and climb bytes, walking, jump and climb speeds by
// type, worn items and status effects, and the stairs byte.
void fillHumanoidMoveBlock(bicho* b);
