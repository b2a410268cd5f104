// Hit and impact effects. Least bodies: nothing is spawned yet.
#include "game/effects/hit_effects.h"

#include "game/effects/effect_manager.h"

effectRecord* spawnFxPuff(t_effectManager*, float x, float y, uint32_t colour, float scaleX, float scaleY,
                          float delay, float startTransparency) {
  logFxCall(FXC_PUFF, x, y, float(colour), scaleX, scaleY, delay, startTransparency);
  return scratchEffect();
}
