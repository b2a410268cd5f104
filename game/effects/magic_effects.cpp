// Creature-bound and magic effects. Least bodies: nothing is spawned yet.
#include "game/effects/magic_effects.h"

#include "game/effects/effect_manager.h"

void spawnFxOrb(t_effectManager*, int32_t x, int32_t y, float delay) {
  logFxCall(FXC_ORB, float(x), float(y), delay);
}
