// The humanoid body (least body: the set-up leaves the record as initBicho made it).
#include "game/creatures/humanoid.h"

void initHumanoidBicho(bicho*) {}
