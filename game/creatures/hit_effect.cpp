// Effect application (least body: the status-effect slots only).
#include "game/creatures/hit_effect.h"

#include "game/creatures/bicho.h"
#include "game/creatures/status_effects.h"

void applyHitEffect(bicho* b, int32_t effect, int32_t p1, int32_t p2, int32_t, uint32_t) {
  if (b && effect >= 1 && effect < BICHO_EFFECT_SLOTS) applyStatusEffect(b, effect, float(p2), p1);
}
