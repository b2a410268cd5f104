// Humanoid missiles and casting states (least bodies: calls are logged, nothing is done yet).
#include "game/creatures/humanoid_missiles.h"

#include "game/characters/item_types.h"
#include "game/creatures/bicho.h"
#include "game/creatures/step_calls.h"

void updateHumanoidCasting(bicho* b) { recordStepCall(CALL_CASTING_STATES, b, 0, b ? b->state : 0); }

void releaseHumanoidShot(bicho* b, int32_t shot, const itemType* missile) {
  recordStepCall(CALL_RELEASE_SHOT, b, 0, shot, missile ? missile->id : 0);
}
