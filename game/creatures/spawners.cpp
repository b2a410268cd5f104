// Creature spawners (least body: calls are logged, nothing spawns yet).
#include "game/creatures/spawners.h"

#include "game/creatures/step_calls.h"

void spawnerStep(bicho* b) { recordStepCall(CALL_SPAWNER, b); }
