// The multiplayer host. Least body: the result is kept so the match rules stop scoring.
#include "game/multiplayer/mp_server.h"

int32_t matchResultTeam = 0;

void sendMatchResult(int team) { matchResultTeam = team; }
