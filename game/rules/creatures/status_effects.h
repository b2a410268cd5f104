// Status effects of creatures: the 110 effect slots (putting an effect in, ageing them, counting
// them), healing, and the checks of whether an item or spell may be used on a creature and on
// which one.
#pragma once

#include <cstdint>

struct bicho;
struct itemType;

// Effect 52 keeps creatures on a slowing pieza.
constexpr int32_t EFFECT_SLOWED = 52;
// Timers at or above this never run down.
constexpr float EFFECT_PERMANENT = 999.0f;

// Starts or strengthens an effect. Kinds 1 and 5 share four slots each (poison 1..4, acid
// 5..8); a weaker or shorter application never weakens or shortens what runs.
void applyStatusEffect(bicho* b, int32_t kind, float duration, int32_t strength);
// One frame of ageing of the effect timers, and what the end of a slot does.
void updateStatusEffects(bicho* b);
// Active slots whose kind is harmful; 0 when none is active.
int32_t countHarmfulEffects(const bicho* b);
// Heals up to the maximum life, counts a player's healed points and shows the amount.
void healBicho(bicho* b, float amount);
// Whether an effect id may be laid on the creature at all.
bool canApplyEffect(const bicho* b, int32_t effectId);
// Whether the item (or spell) may be used on the target by the user (null: no user).
bool canUseItemOn(const bicho* target, const itemType* type, const bicho* user);
// Whether the target suits the item's target mode for the user, no farther than *bestDistance;
// on acceptance *bestDistance becomes its distance.
// Not const: the sight check keeps the creatures' light exposure of this frame.
bool isValidItemTarget(bicho* user, bicho* target, const itemType* type, int32_t* bestDistance);
// Sets the creature's attackTargetId to the target it would use the item on, 0 for none.
void pickTarget(bicho* b, const itemType* type);
// The team table's value for a's team (row) against b's team (column); 0 outside the table.
uint32_t teamRelation(const bicho* a, const bicho* b);
