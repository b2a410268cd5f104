// Room, sai and emitter effects: debris, doors and sais, dirt, scripted flourishes, and the
// particles the room's decorated images emit. The emitter spawners read the room display's first
// frame, so that a room shows already populated.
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

// Particles of the image markers (sprite emitters). The ember's layer -1 takes the manager's
// drawing pass: creatures 4, items 3, sais 5.
effectRecord* spawnFxEmber(t_effectManager* m, int32_t x, int32_t y, int32_t layer);
void spawnFxSteam(t_effectManager* m, int32_t x, int32_t y, int32_t ignored, uint32_t colour);
// A glint of the colour (white one time in four) on a room item; the fourth value is not used.
void spawnFxItemGlint(t_effectManager* m, int32_t x, int32_t y, uint32_t colour, float ignored);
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
