// Creature-bound and magic effects. Least bodies until the effects are built: they record
// their calls in the effect manager's call log.
#pragma once

#include <cstdint>

struct t_effectManager;

// A rising orb at (x, y) after delay seconds.
void spawnFxOrb(t_effectManager* m, int32_t x, int32_t y, float delay);
// A blue glow rising from (x, y).
void spawnFxGlowBlue(t_effectManager* m, int32_t x, int32_t y);
// A drop of that colour falling from (x, y).
void spawnFxDrip(t_effectManager* m, float x, float y, uint32_t colour);
