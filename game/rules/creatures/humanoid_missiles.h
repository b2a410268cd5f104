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
  SHOT_SPELL = 2,        // one missile of the spell being cast
  SHOT_CHARGED = 3,      // the held type's charged item, after a held attack
  SHOT_VOLLEY = 4,       // all the missiles of a volley left, at once
  SHOT_FIRE_COLUMN = 5,  // the fire column of a modifier-25 weapon
};

// One frame of the casting states 112 (casting), 114 (the volley) and 113 (the after-pose):
// a cast that goes off sets *shot to the spell missile to release (or none for the volley's
// closing cast). A state entered without a spell casts nothing and goes to its after-pose.
void updateHumanoidCasting(bicho* b, int32_t* shot);
// Releases what the frame asked for into the current room's items: arrows and wand bolts of
// the held weapon (missile: its linked type), the spell's missile or its whole volley, the
// charged shot, the fire column. A missile the room cannot take is left out.
void releaseHumanoidShot(bicho* b, int32_t shot, const itemType* missile);
