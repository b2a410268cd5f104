// Creature services: a monster's use of its item or spell, how lit a creature is, and the body
// image of player bodies.
#pragma once

#include <cstdint>

struct bicho;
struct item;

// The creature's cast or item use of this frame: the projectile item made, or none. Least body:
// nothing is cast; each call is logged.
item* launchBichoSpell(bicho* b);
// The body image and colour from the type and, for a player body, from its worn clothes. Least
// body: nothing changes; each call is logged.
void updateBodyImage(bicho* b);
// The end of a timed sai use (busy state with a non-zero busyKind and no item in use). Least
// body: nothing is finished; each call is logged with the busy kind.
void finishSaiUse(bicho* b);
// Uses the creature's castSpellType at once (a death that uses its item). Least body until
// casting is built: nothing is cast.
void castCurrentSpell(bicho* b);
// How lit the creature is, 0..100: 100 when it carries a light; else the strongest of the
// creatures carrying a light or casting, the decoration lights and the lit sais of its room in
// its own region. Computed on the first call of a frame (the creature pass marks it -1) and
// kept in the creature's lightExposure.
int32_t lightExposure(bicho* b);
// The first creature of the room whose type is a companion (type special 4); null when none.
// Least body until the creature services are built: none.
bicho* findCompanion(const bicho* b);
// The first creature within reach px in the creature's facing that a charge would stop at;
// null when none. Least body: none.
bicho* findChargeTarget(const bicho* b, int32_t reach);
