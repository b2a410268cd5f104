// Effect events. Least body: no writer sends chunk 4 yet, so one that arrives cannot be read
// in step and is refused.
#include "game/effects/effect_events.h"

#include "game/shell/sync_buffer.h"

bool playRegistroEffects(t_effectManager*) {
  return syncStreamError(currentSyncBuffer, "effect events not readable");
}
