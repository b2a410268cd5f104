// Hit and impact effects of the view: splashes and chunks of a struck or dying creature, body
// parts, impacts, sparks, the five hit styles, explosions, lightning, trails, puffs, shards,
// lights, drops, liquid splashes and bursts. Each spawner calls spawnEffect once per record and
// keeps nothing; without a manager nothing is spawned.
#pragma once

#include <cstdint>

struct t_effectManager;
struct effectRecord;
struct t_sprite;

// The creature state whose body is frozen and shatters: its chunks turn to ice.
constexpr int32_t FX_FROZEN_STATE = 116;
// What a replayed drop count may be.
constexpr int32_t FX_DROPS_MAX = 64;
// Bounds of the loops over positions that may come from another machine.
constexpr int32_t FX_LIGHTNING_SEGMENTS_MAX = 64;
constexpr int32_t FX_TRAIL_STEPS_MAX = 512;

// Glow clouds and chunks of a creature struck hard or killed; state is the creature's state.
void spawnFxSplash(t_effectManager* m, float x, float y, int32_t chunkImage, uint32_t chunkColour,
                   uint32_t cloudColour, float scale, int32_t state);
void spawnFxChunks(t_effectManager* m, float x, float y, int32_t chunkImage, uint32_t colour, float scale,
                   int32_t state);
// The face and nine parts of a creature type falling apart (direction +1 or -1).
void spawnFxBodyParts(t_effectManager* m, float x, float y, int32_t typeIndex, int32_t direction);
// One bouncing piece showing a copy of the sprite.
effectRecord* spawnFxBodyPart(t_effectManager* m, float x, float y, const t_sprite& sprite, float angle);

void spawnFxImpactViolet(t_effectManager* m, float x, float y);
void spawnFxImpactFire(t_effectManager* m, float x, float y);
void spawnFxImpactIce(t_effectManager* m, float x, float y);
void spawnFxImpactFlash(t_effectManager* m, float x, float y);
void spawnFxFireBurst(t_effectManager* m, float x, float y);
// A ground blast whose flames stop at the walls of the terrain being shown.
void spawnFxExplosion(t_effectManager* m, float x, float y);
void spawnFxRingViolet(t_effectManager* m, float x, float y);
void spawnFxSparkViolet(t_effectManager* m, float x, float y);
void spawnFxSparkRed(t_effectManager* m, float x, float y);
void spawnFxSparkBlue(t_effectManager* m, float x, float y);

// One puff; the caller may adjust the record it returns (none without a manager).
effectRecord* spawnFxPuff(t_effectManager* m, float x, float y, uint32_t colour, float scaleX, float scaleY,
                          float delay, float startTransparency);
void spawnFxShard(t_effectManager* m, float x, float y, float vx, float vy, float ax, float ay);
void spawnFxRing(t_effectManager* m, float x, float y, float delay, uint32_t colour, float endScale);
void spawnFxBichoFlash(t_effectManager* m, float x, float y, uint32_t bichoId, uint32_t colour);
// A timed light of that life, colour (0xRRGGBB, held to 0..0xFFFFFF) and radius.
void spawnFxLight(t_effectManager* m, float x, float y, float seconds, float colour, float radius);
// count falling drops (at most FX_DROPS_MAX); a single one falls straight.
void spawnFxDrops(t_effectManager* m, float x, float y, int32_t count, float colour);

// The hit styles at a struck point, for a struck creature and a hit colour.
void spawnFxHitGlowSpin(t_effectManager* m, float x, float y, uint32_t bichoId, uint32_t colour);
void spawnFxHitStars(t_effectManager* m, float x, float y, uint32_t bichoId, uint32_t colour);
void spawnFxHitRings(t_effectManager* m, float x, float y, uint32_t bichoId, uint32_t colour);
void spawnFxHitGlows(t_effectManager* m, float x, float y, uint32_t bichoId, uint32_t colour);
void spawnFxHitSparks(t_effectManager* m, float x, float y, uint32_t bichoId, uint32_t colour);

// The liquid kind is the pieza's water value; the colour table has rows 0..3 (dark, mud,
// blood, water), and a kind outside is held to 0..3.
void spawnFxLiquidSplash(t_effectManager* m, float x, float y, int32_t liquidKind, float scale);
void spawnFxLiquidDrops(t_effectManager* m, float x, float y, int32_t liquidKind, int32_t direction);

void spawnFxBloodBurst(t_effectManager* m, float x, float y);
void spawnFxBurst61(t_effectManager* m, float x, float y);
// A burst of stone splinters with its sound and light.
void spawnFxStoneBurst(t_effectManager* m, float x, float y);
void spawnFxRedSpark(t_effectManager* m, float x, float y, float targetX, float targetY);
// count records flying out between the two angles (degrees); an empty range uses the first.
void spawnFxRadialBurst(t_effectManager* m, float x, float y, int32_t count, float angleFrom, float angleTo,
                        int32_t image, uint32_t colour, float scale, float speed, float ay);
void spawnFxLightningSegment(t_effectManager* m, float x1, float y1, float x2, float y2, uint32_t colour,
                             int32_t image);
void spawnFxLightningBolt(t_effectManager* m, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);
// Move the point (px, py) toward the target in 4-pixel steps, leaving a puff at each.
void spawnFxTrailBlue(t_effectManager* m, int32_t* px, int32_t* py, int32_t targetX, int32_t targetY, float fadeIn);
void spawnFxTrailYellow(t_effectManager* m, int32_t* px, int32_t* py, int32_t targetX, int32_t targetY,
                        float fadeIn);
void spawnFxTrail(t_effectManager* m, int32_t* px, int32_t* py, int32_t targetX, int32_t targetY, float fadeIn,
                  uint32_t colour);
void spawnFxAfterimage(t_effectManager* m, const t_sprite& sprite, float x, float y);
