// Effect application: every effect an attack, potion, scroll, spell or item use lays on a
// creature, ids 1..109 the status effects, 200..271 the actions, with the effect's visual.
#pragma once

#include <cstdint>

struct bicho;
struct itemType;

constexpr int32_t EFFECT_ID_MAX = 271;

// Applies the effect (p1 usually its strength, p2 its seconds) on the creature, caused by the
// creature of unique id ownerId (0 none), then records the effect's visual.
void applyHitEffect(bicho* b, int32_t effectId, int32_t p1, int32_t p2, int32_t soundId, uint32_t ownerId);
// The item's effect on the user's attack target; with the check flag the user must be allowed
// to attack it (but for self and mode-7 items). 1 when applied.
int applyItemAttack(bicho* user, const itemType* type, int check);
// One target, or for use mode 8 every ally in the user's region (the answer is then 1).
int castItemAtTarget(bicho* user, const itemType* type, int check);
