// The humanoid body (least bodies: the set-up leaves the record as initBicho made it, damage
// is only logged).
#include "game/creatures/humanoid.h"

#include "game/creatures/step_calls.h"

void initHumanoidBicho(bicho*) {}

void damageBichoFloat(bicho* b, float amount, int32_t style, int32_t show, float extra) {
  recordStepCall(CALL_DAMAGE_FLOAT, b, amount, style, show, extra);
}
