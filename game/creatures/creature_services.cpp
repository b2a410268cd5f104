// Creature services (least bodies: calls are logged, nothing is done yet).
#include "game/creatures/creature_services.h"

#include "game/creatures/bicho.h"
#include "game/creatures/step_calls.h"

item* launchBichoSpell(bicho* b) {
  recordStepCall(CALL_LAUNCH_SPELL, b);
  return nullptr;
}

void updateBodyImage(bicho* b) { recordStepCall(CALL_BODY_IMAGE, b); }

void finishSaiUse(bicho* b) { recordStepCall(CALL_FINISH_SAI_USE, b, 0, b ? b->busyKind : 0); }

void castCurrentSpell(bicho*) {}

bicho* findCompanion(const bicho*) { return nullptr; }
bicho* findChargeTarget(const bicho*, int32_t) { return nullptr; }
