// Movement patterns of sprite creatures. Least body: the call is logged.
#include "game/creatures/move_patterns.h"

#include "game/creatures/step_calls.h"

void runMovePattern(const bichoType*, int32_t* state, float* x, float* y, float*, float*, float*, float*, float*,
                    float*, float, const roomTerrain*, t_sprite*, int32_t phase, float*, int32_t, int32_t*,
                    const roomRecord*) {
  recordStepCall(CALL_MOVE_PATTERN, nullptr, x ? *x : 0, state ? *state : 0, phase, y ? *y : 0);
}
