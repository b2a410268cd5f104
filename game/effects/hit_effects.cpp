// Hit and impact effects. Least bodies: the calls are logged, nothing is spawned yet.
#include "game/effects/hit_effects.h"

t_fxSpawnCalls fxSpawnCalls;

static void logSpawn(int32_t kind, float x, float y, int32_t liquidKind, float value) {
  if (fxSpawnCalls.count >= FX_SPAWN_CALL_MAX) return;
  fxSpawnCalls.calls[fxSpawnCalls.count++] = fxSpawnCall{kind, x, y, liquidKind, value};
}

void spawnFxLiquidSplash(t_effectManager*, float x, float y, int32_t liquidKind, float scale) {
  logSpawn(FX_CALL_LIQUID_SPLASH, x, y, liquidKind, scale);
}

void spawnFxLiquidDrops(t_effectManager*, float x, float y, int32_t liquidKind, int32_t direction) {
  logSpawn(FX_CALL_LIQUID_DROPS, x, y, liquidKind, float(direction));
}
