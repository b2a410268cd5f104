// Hit and impact effects of the view: bursts, lights, shards and puffs spawned into an effect
// pool. Least bodies until the effects are built: they only count their calls.
#pragma once

#include <cstdint>

struct t_effectManager;
struct effectRecord;

void spawnFxFireBurst(t_effectManager* manager, float x, float y);
// A timed light of that life, colour (0xRRGGBB) and radius.
void spawnFxLight(t_effectManager* manager, float x, float y, float seconds, uint32_t colour, float radius);
void spawnFxShard(t_effectManager* manager, float x, float y, float vx, float vy, float ax, float ay);
// One puff; the caller may adjust the record (a scratch one until the pool exists).
effectRecord* spawnFxPuff(t_effectManager* manager, float x, float y, uint32_t colour, float scaleX,
                          float scaleY, float delay, float startTransparency);
