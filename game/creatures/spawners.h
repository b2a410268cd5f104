// Creature spawners (nests, hives, summoners) and loot drops.
#pragma once

struct bicho;

// One step of a creature whose type names a spawn type. Least body: nothing spawns; each call
// is logged.
void spawnerStep(bicho* b);
