// The effect pool. Least body: spawning makes nothing and is counted.
#include "game/effects/effect_manager.h"

t_effectManager* curEffectManager = nullptr;
t_fxSpawnCalls fxSpawnCalls;

effectRecord* spawnEffect(t_effectManager*, float, float, int32_t, int32_t) {
  fxSpawnCalls.effect++;
  return nullptr;
}

void setFxScaleFromTo(effectRecord* effect, float s0, float s1) {
  if (!effect) return;
  effect->scaleXFrom = effect->scaleYFrom = s0;
  effect->scaleXTo = effect->scaleYTo = s1;
  effect->sprite.scaleX = effect->sprite.scaleY = s0;
}
