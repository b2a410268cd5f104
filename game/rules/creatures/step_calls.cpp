// The log of calls to the creature code's placeholder steps.
#include "game/rules/creatures/step_calls.h"

#include "game/rules/creatures/bicho.h"
#include "game/rules/base/game_state.h"

// Keeps a table of step calls in the order they came, to be searched by kind and creature.
// clearStepCalls resets only the two counters; old rows stay in memory, but the searches stop at
// count.
t_stepCalls stepCalls;
void (*stepCallHook)(const stepCall& call, bicho* b) = nullptr;

void clearStepCalls() {
  stepCalls.count = 0;
  stepCalls.dropped = 0;
}

void recordStepCall(int32_t kind, bicho* b, float value, int32_t a, int32_t b2, float extra) {
  stepCall c;
  c.kind = kind;
  c.bichoId = b ? b->uniqueId : 0;
  c.delta = gameDt;
  c.value = value;
  c.a = a;
  c.b = b2;
  c.extra = extra;
  // A call that finds the table full still reaches the hook, though countStepCalls and
  // lastStepCall will not see it.
  if (stepCalls.count < STEP_CALL_MAX)
    stepCalls.calls[stepCalls.count++] = c;
  else
    stepCalls.dropped++;
  if (stepCallHook) stepCallHook(c, b);
}

static bool matches(const stepCall& c, int32_t kind, uint32_t bichoId) {
  return c.kind == kind && (bichoId == 0 || c.bichoId == bichoId);
}

int countStepCalls(int32_t kind, uint32_t bichoId) {
  int n = 0;
  for (int i = 0; i < stepCalls.count; i++)
    if (matches(stepCalls.calls[i], kind, bichoId)) n++;
  return n;
}

const stepCall* lastStepCall(int32_t kind, uint32_t bichoId) {
  for (int i = stepCalls.count - 1; i >= 0; i--)
    if (matches(stepCalls.calls[i], kind, bichoId)) return &stepCalls.calls[i];
  return nullptr;
}
