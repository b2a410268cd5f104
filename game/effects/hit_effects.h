// Hit and impact effects: the spawners that turn a hit, an impact or a splash into effect
// records. Least bodies until the effect manager is built: each call is logged.
#pragma once

#include <cstdint>

struct t_effectManager;

constexpr int FX_SPAWN_CALL_MAX = 256;

// Liquid kinds 0..3 select the colour (dark, mud, blood, water).
void spawnFxLiquidSplash(t_effectManager* manager, float x, float y, int32_t liquidKind, float scale);
void spawnFxLiquidDrops(t_effectManager* manager, float x, float y, int32_t liquidKind, int32_t direction);

enum fxSpawnKind : int32_t { FX_CALL_LIQUID_SPLASH = 1, FX_CALL_LIQUID_DROPS };

// What the spawners were asked (value: the scale or the direction).
struct fxSpawnCall {
  int32_t kind;
  float x, y;
  int32_t liquidKind;
  float value;
};
struct t_fxSpawnCalls {
  int32_t count;
  fxSpawnCall calls[FX_SPAWN_CALL_MAX];
};
extern t_fxSpawnCalls fxSpawnCalls;
