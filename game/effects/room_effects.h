// Room, sai and emitter effects. Least bodies until the effects are built: the emitter
// spawners record their calls in the effect manager's call log.
#pragma once

#include <cstdint>

struct t_effectManager;
struct effectRecord;

// The save sound and a ring of sparkles at (x, y).
void spawnFxSaveSparkle(t_effectManager* manager, float x, float y);
// Dirt thrown up at (x, y): brown clouds and bouncing clods of the style (surface) given.
void spawnFxDirt(t_effectManager* manager, float x, float y, int style);

// A dust cloud at (x, y) blown toward direction (+1 or -1).
void spawnFxDust(t_effectManager* m, int32_t x, int32_t y, int32_t direction);

// The room and sai effects the effect events replay; least bodies recording their calls in
// fxPendingCalls.
void spawnFxConfetti(t_effectManager* m, int32_t x, int32_t y, int32_t direction, int32_t speed);
// Styles 1 and 2 take a pieza column and row, 3 to 5 pixels.
void spawnFxDebris(t_effectManager* m, int32_t a, int32_t b, int32_t style);
void spawnFxSaiBreak(t_effectManager* m, int32_t col, int32_t row, int32_t style);
void spawnFxDecoRise(t_effectManager* m, int32_t x, int32_t y);
void spawnFxScriptFlash(t_effectManager* m, int32_t x, int32_t y, int32_t style);
void spawnFxMistLine(t_effectManager* m, int32_t startX, int32_t y, int32_t endX);
void spawnFxSaiCollapse(t_effectManager* m, float x, float y, int32_t saiImage);
void spawnFxSaiGlow(t_effectManager* m, int32_t x, int32_t y, int32_t saiImage, int32_t style);
void spawnFxStinger(t_effectManager* m, int32_t x, int32_t y);
void spawnFxDecoBurst(t_effectManager* m, int32_t x, int32_t y);
void spawnFxFountain(t_effectManager* m, int32_t x, int32_t y, uint32_t colourA, uint32_t colourB);
void spawnFxSmokeColumn(t_effectManager* m, int32_t x, int32_t y, int32_t ignored);

// Particles of the image markers (sprite emitters).
effectRecord* spawnFxEmber(t_effectManager* m, int32_t x, int32_t y, int32_t layer);
void spawnFxEmitterPuff(t_effectManager* m, float x, float y);
void spawnFxEmitterFlameYellow(t_effectManager* m, float x, float y);
void spawnFxEmitterFlameWhite(t_effectManager* m, float x, float y);
void spawnFxEmitterFlake(t_effectManager* m, float x, float y);
void spawnFxEmitterGlow(t_effectManager* m, int32_t x, int32_t y, uint32_t colour, float life);
void spawnFxFirefly(t_effectManager* m, int32_t x, int32_t y);
void spawnFxEmitterCloud(t_effectManager* m, int32_t x, int32_t y);
void spawnFxGlowOlive(t_effectManager* m, int32_t x, int32_t y);
void spawnFxMiscPair(t_effectManager* m, int32_t x, int32_t y);
void spawnFxFireSpark(t_effectManager* m, int32_t x, int32_t y);
void spawnFxEmitterSpark(t_effectManager* m, int32_t x, int32_t y);
void spawnFxEmitterMote(t_effectManager* m, int32_t x, int32_t y, float vx, float vy, float ax, float ay,
                        int32_t unused);
void spawnFxEmitterMoteSmall(t_effectManager* m, int32_t x, int32_t y, uint32_t colour);
void spawnFxImplode(t_effectManager* m, int32_t x, int32_t y, int32_t radius, int32_t unused);
