// Status effects of creatures. Least body: every kind takes its own slot, and a weaker or
// shorter application never shortens an effect.
#include "game/creatures/status_effects.h"

#include "game/creatures/bicho.h"
#include "game/creatures/step_calls.h"

void applyStatusEffect(bicho* b, int32_t kind, float duration, int32_t strength) {
  if (!b || kind < 0 || kind >= BICHO_EFFECT_SLOTS) return;
  if (b->protaId && kind == 40 && duration > 3.0f) duration = 3.0f;
  if (b->effectTimer[kind] == 0) {
    b->forceSync = 1;
    b->effectStrength[kind] = 0;
  }
  if (b->effectStrength[kind] != 0 && strength < b->effectStrength[kind]) return;
  b->effectStrength[kind] = strength;
  if (b->effectTimer[kind] < duration) {
    b->effectTimer[kind] = duration;
    b->effectDuration[kind] = duration;
  }
  countActiveEffects(b);
}

void healBicho(bicho* b, float amount) {
  b->hp += amount;
  if (b->hp > float(b->maxHp)) b->hp = float(b->maxHp);
}

void updateStatusEffects(bicho* b) { recordStepCall(CALL_STATUS_EFFECTS, b); }

bool canApplyEffect(const bicho*, int32_t) { return true; }
