// Creature-bound and magic effects. Least bodies: nothing is spawned yet.
#include "game/effects/magic_effects.h"

#include "game/effects/effect_manager.h"

void spawnFxOrb(t_effectManager*, int32_t x, int32_t y, float delay) {
  logFxCall(FXC_ORB, float(x), float(y), delay);
}
void spawnFxGlowBlue(t_effectManager*, int32_t x, int32_t y) { logFxCall(FXC_GLOW_BLUE, float(x), float(y)); }
void spawnFxDrip(t_effectManager*, float x, float y, uint32_t colour) { logFxCall(FXC_DRIP, x, y, float(colour)); }
