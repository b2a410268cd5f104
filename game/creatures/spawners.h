// Creature spawners (nests, hives, summoners) and loot drops.
#pragma once

#include <cstdint>

struct bicho;
struct itemType;

// One step of a creature whose type names a spawn type. Least body: nothing spawns; each call
// is logged.
void spawnerStep(bicho* b);
// The loot of a killed creature: one draw of rand() mod 1000 gone through the type's loot table
// once per loot share; at most one item falls, placed for the share it was chosen in.
void dropLoot(bicho* b);
// What the last dropLoot let fall (for the world log): its type, none when nothing fell.
struct lootDrop {
  const itemType* type;
  int32_t quantity;
  float x, y;
};
extern lootDrop lastLootDrop;
