// Creature behaviour: the default and attack modes that choose what a creature does, and the
// targeting they share.
#pragma once

struct bicho;

// One tick of behaviour of a creature of a simulated room. Least body: no behaviour yet; each
// call is logged.
void runCreatureAi(bicho* b);
// Whether the creature may attack the target (range, sight, team). Least body: any other
// creature of its room.
bool canTarget(const bicho* b, const bicho* target);
// Back to the creature's default behaviour: whatever it was chasing or fleeing is forgotten.
// Least body: each call is logged.
void resetAi(bicho* b);
