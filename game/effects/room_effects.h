// Room, sai and emitter effects. Least body until the effect manager is built.
#pragma once

struct t_effectManager;

// The save sound and a ring of sparkles at (x, y).
void spawnFxSaveSparkle(t_effectManager* manager, float x, float y);
// Dirt thrown up at (x, y): brown clouds and bouncing clods of the style (surface) given.
void spawnFxDirt(t_effectManager* manager, float x, float y, int style);
