// Creature behaviour (least body: calls are logged, creatures decide nothing yet).
#include "game/creatures/behaviour.h"

#include "game/creatures/step_calls.h"

void runCreatureAi(bicho* b) { recordStepCall(CALL_CREATURE_AI, b); }
