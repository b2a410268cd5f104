// Hit and impact effects. Least bodies: nothing is spawned, the calls are counted; a spawner
// that returns a record returns a scratch one.
#include "game/effects/hit_effects.h"

#include "game/effects/effect_manager.h"

// Stands in for the hit effect spawners by noting their calls instead of creating effects; the
// manager argument is ignored, so null is accepted. Bursts, lights, shards and puffs raise
// counters in fxSpawnCalls, and some also pass their arguments to the shared call log. Liquid
// effects go to a list of their own that keeps each call in order until it is full.
void spawnFxFireBurst(t_effectManager*, float, float) { fxSpawnCalls.fireBurst++; }
void spawnFxLight(t_effectManager*, float, float, float, uint32_t, float) { fxSpawnCalls.light++; }
void spawnFxShard(t_effectManager*, float x, float y, float vx, float vy, float ax, float ay) {
  fxSpawnCalls.shard++;
  logFxCall(FXC_SHARD, x, y, vx, vy, ax, ay);
}
void spawnFxStoneBurst(t_effectManager*, float x, float y) { logFxCall(FXC_STONE_BURST, x, y); }
// The returned record is shared and cleared on every scratchEffect call, so a caller must finish
// with it before the next spawn.
effectRecord* spawnFxPuff(t_effectManager*, float x, float y, uint32_t colour, float scaleX, float scaleY,
                          float delay, float startTransparency) {
  fxSpawnCalls.puff++;
  logFxCall(FXC_PUFF, x, y, float(colour), scaleX, scaleY, delay, startTransparency);
  return scratchEffect();
}

t_liquidFxCalls liquidFxCalls;

// Keeps the first 256 calls and drops later ones until count is lowered. The liquid kind is stored
// as passed.
static void logLiquid(int32_t kind, float x, float y, int32_t liquidKind, float value) {
  if (liquidFxCalls.count >= LIQUID_FX_CALL_MAX) return;
  liquidFxCalls.calls[liquidFxCalls.count++] = liquidFxCall{kind, x, y, liquidKind, value};
}

void spawnFxLiquidSplash(t_effectManager*, float x, float y, int32_t liquidKind, float scale) {
  logLiquid(LIQUID_FX_SPLASH, x, y, liquidKind, scale);
}

void spawnFxLiquidDrops(t_effectManager*, float x, float y, int32_t liquidKind, int32_t direction) {
  logLiquid(LIQUID_FX_DROPS, x, y, liquidKind, float(direction));
}
