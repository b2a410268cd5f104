// Hit and impact effects. Least bodies: nothing is spawned, the calls are counted.
#include "game/effects/hit_effects.h"

#include "game/effects/effect_manager.h"

void spawnFxFireBurst(t_effectManager*, float, float) { fxSpawnCalls.fireBurst++; }
void spawnFxLight(t_effectManager*, float, float, float, uint32_t, float) { fxSpawnCalls.light++; }
void spawnFxShard(t_effectManager*, float, float, float, float, float, float) { fxSpawnCalls.shard++; }
effectRecord* spawnFxPuff(t_effectManager*, float, float, uint32_t, float, float, float, float) {
  fxSpawnCalls.puff++;
  return nullptr;
}
