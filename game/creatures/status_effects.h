// Status effects of creatures: putting an effect into its slot. Least body until the effects are
// built: refusals, the shared slots of kinds 1 and 5 and the sparkles are still to come.
#pragma once

#include <cstdint>

struct bicho;

// Effect 52 keeps creatures on a slowing pieza.
constexpr int32_t EFFECT_SLOWED = 52;

void applyStatusEffect(bicho* b, int32_t kind, float duration, int32_t strength);
// Heals up to the maximum life. Least body: no healing bonuses or effects yet.
void healBicho(bicho* b, float amount);
// Whether an effect id may be laid on the creature at all. Least body: always.
bool canApplyEffect(const bicho* b, int32_t effectId);
// One frame of ageing of the effect timers. Least body: nothing ages yet; the call is logged
// with the game delta it was given.
void updateStatusEffects(bicho* b);
