// The challenge scripts. Least body: no challenge is watched yet.
#include "game/characters/challenge_scripts.h"

void runChallengeScript(int32_t*, int) {}
