// Effect application: every effect id an attack, potion, scroll, spell or item lays on a creature.
#pragma once

#include <cstdint>

struct bicho;

// Applies effect id to the creature (1..109 the status-effect slots, 200.. the actions), with
// its two values, sound and the unique id of the creature that caused it (0 none). Least body:
// ids 1..109 start their slot for p2 seconds at strength p1; the actions do nothing yet.
void applyHitEffect(bicho* b, int32_t effect, int32_t p1, int32_t p2, int32_t sound, uint32_t ownerId);
