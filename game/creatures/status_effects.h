// Status effects of creatures: putting an effect into its slot. Least body until the effects are
// built: refusals, the shared slots of kinds 1 and 5 and the sparkles are still to come.
#pragma once

#include <cstdint>

struct bicho;

// Effect 52 keeps creatures on a slowing pieza.
constexpr int32_t EFFECT_SLOWED = 52;

void applyStatusEffect(bicho* b, int32_t kind, float duration, int32_t strength);
