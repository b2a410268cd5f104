// Hit and impact effects of the view: bursts, lights, shards and puffs spawned into an effect
// pool. Least bodies until the effects are built: they only count their calls.
#pragma once

#include <cstdint>

struct t_effectManager;
struct effectRecord;

void spawnFxFireBurst(t_effectManager* manager, float x, float y);
// A timed light of that life, colour (0xRRGGBB) and radius.
void spawnFxLight(t_effectManager* manager, float x, float y, float seconds, uint32_t colour, float radius);
// A burst of stone splinters with its sound and light.
void spawnFxStoneBurst(t_effectManager* manager, float x, float y);
void spawnFxShard(t_effectManager* manager, float x, float y, float vx, float vy, float ax, float ay);
// One puff; the caller may adjust the record (a scratch one until the pool exists).
effectRecord* spawnFxPuff(t_effectManager* manager, float x, float y, uint32_t colour, float scaleX,
                          float scaleY, float delay, float startTransparency);

// The liquid kind is the pieza's water value; the colour table has rows 0..3 (dark, mud,
// blood, water), and a larger kind is held to 3.
void spawnFxLiquidSplash(t_effectManager* manager, float x, float y, int32_t liquidKind, float scale);
void spawnFxLiquidDrops(t_effectManager* manager, float x, float y, int32_t liquidKind, int32_t direction);

// What the liquid spawners were asked, call by call (value: the scale or the direction).
constexpr int LIQUID_FX_CALL_MAX = 256;
enum liquidFxKind : int32_t { LIQUID_FX_SPLASH = 1, LIQUID_FX_DROPS };
struct liquidFxCall {
  int32_t kind;
  float x, y;
  int32_t liquidKind;
  float value;
};
struct t_liquidFxCalls {
  int32_t count;
  liquidFxCall calls[LIQUID_FX_CALL_MAX];
};
extern t_liquidFxCalls liquidFxCalls;
