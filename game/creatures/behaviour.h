// Creature behaviour: the default and attack modes that choose what a creature does, and the
// targeting they share.
#pragma once

struct bicho;
struct hitZone;

// One tick of behaviour of a creature of a simulated room. Least body: no behaviour yet; each
// call is logged.
void runCreatureAi(bicho* b);
// Whether the creature may attack the target (range, sight, team). Least body: any other
// creature of its room.
bool canTarget(const bicho* b, const bicho* target);
// The behaviour's sub-states and target back to 0. Least body: the AI state, the pursuit and
// the target.
void resetAi(bicho* b);
// How a moving sprite creature bounces off a zone that hits it. Least body: nothing.
void bounceOffZone(bicho* b, const hitZone* zone);
