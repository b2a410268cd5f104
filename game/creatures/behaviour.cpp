// Creature behaviour (least body: calls are logged, creatures decide nothing yet).
#include "game/creatures/behaviour.h"

#include "game/creatures/bicho.h"
#include "game/creatures/step_calls.h"

void runCreatureAi(bicho* b) { recordStepCall(CALL_CREATURE_AI, b); }

bool canTarget(const bicho* b, const bicho* target) {
  return b && target && target != b && target->roomIndex == b->roomIndex;
}

void resetAi(bicho* b) {
  b->aiState = 0;
  b->pursuing = 0;
  b->targetId = 0;
}

void bounceOffZone(bicho*, const hitZone*) {}
