// Humanoid missiles and the casting states: arrows, wands and charged attacks leave the held
// weapon, and the casting states 112, 113 and 114 run their spells.
#pragma once

#include <cstdint>

struct bicho;
struct itemType;

// What the attack phases ask to release this frame.
enum : int32_t {
  SHOT_NONE = 0,
  SHOT_LINKED = 1,       // the held type's linked item (arrows, wand bolts)
  SHOT_CHARGED = 3,      // the held type's charged item, after a held attack
  SHOT_FIRE_COLUMN = 5,  // the fire column of a modifier-25 weapon
};

// One frame of the casting states. Least body: nothing is cast; each call is logged.
void updateHumanoidCasting(bicho* b);
// Releases the missile the frame asked for. Least body: nothing leaves; each call is logged
// with the shot kind and the missile's item type id.
void releaseHumanoidShot(bicho* b, int32_t shot, const itemType* missile);
