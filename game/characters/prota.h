// Player characters (protas). Least body: the id and avatar that the creature records read;
// the whole record and the character list come with the character code.
#pragma once

#include <cstdint>

struct bicho;

struct prota {
  uint32_t id;
  int32_t avatar;
  bicho* creature;  // the character's body in the world
};

// The player character with that id; null when none.
prota* findProtaById(uint32_t id);
