// The room creature pass and the creature AI step: every creature of the room being simulated
// takes its per-frame step in the order of the room's list, then gets the hit box the hit pass
// of the same frame uses.
#pragma once

#include <cstdint>

struct bicho;
struct prota;
struct roomBichoList;

// The character whose body takes the current AI step; null outside a step or for a creature
// of no player.
extern prota* currentProta;

// Effects the AI step reads by number.
enum : int {
  EFFECT_POISON_FIRST = 1, EFFECT_POISON_LAST = 4, EFFECT_ACID_FIRST = 5, EFFECT_ACID_LAST = 8,
  EFFECT_FIRE_SHIELD = 21, EFFECT_ICE_SHIELD = 22, EFFECT_STOP = 40, EFFECT_SLOW_41 = 41, EFFECT_SLOW_42 = 42,
  EFFECT_SLOW_POISON = 53, EFFECT_SHARED_SIGHT = 54, EFFECT_REGENERATION = 56, EFFECT_AURA_57 = 57,
  EFFECT_AURA_59 = 59, EFFECT_AURA_60 = 60, EFFECT_GOLD = 64, EFFECT_WEAK = 66, EFFECT_NO_AI = 67,
  EFFECT_SHOCKED = 71, EFFECT_BURNING = 72, EFFECT_ICE_COAT = 73, EFFECT_DRAIN = 88, EFFECT_AURA_94 = 94,
  EFFECT_STRONG = 103,
};

// The pass over a room's creature list. A creature that leaves the list during its step (moved
// to another room, or given up for a spawn) does not step again here, and the one after it
// still steps once.
void updateRoomBichos(roomBichoList* list);
// One AI step of a creature of the room being simulated.
void bichoAiStep(bicho* c);
// The hit box of the frame, from the position and the yellow marks of the sprite.
void computeBichoHitBox(bicho* b);
// The weapon rectangle: measured once relative to the creature, placed at it every step.
void computeWeaponBox(bicho* b);
