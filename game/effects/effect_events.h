// Effect-event records and their replay on the view side. Least body until the effects are
// built.
#pragma once

#include <cstdint>

struct syncBuffer;

struct effectReplayState {
  int32_t lastSerial;
};

// Reads chunk 4 after its id and spawns its effects; false when it could not be read.
bool playRegistroEffects(syncBuffer* b, effectReplayState& state);
