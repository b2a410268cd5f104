// Creature spawners (nests, hives, summoners) and loot drops.
#pragma once

#include <cstdint>

struct bicho;
struct itemType;

// One step of a creature whose type names a spawn type: its timer, its condition, and the spawns
// that join the simulated room's creature list.
void spawnerStep(bicho* b);
// How spawn k of a spawner sets off: facing, aim (x, none when null), the burst's fan, the
// random throw and the four diagonals of bouncing sprites.
void launchSpawn(const bicho* spawner, bicho* s, int32_t k, const float* aimX);
// Bosses' drops into the simulated room's items, each thrown up: 20 coins from x - 60 in steps
// of 6 px sharing the amount; one "boss loot unic" per loot share; and, when rnd(100) is at
// most the chance, one item of the type per loot share.
constexpr int BOSS_COINS = 20;
void dropCoins(float x, float y, int32_t amount);
void dropBossUniqueLoot(float x, float y);
void dropBossLoot(bicho* b, int32_t itemTypeId, int32_t chancePercent);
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
