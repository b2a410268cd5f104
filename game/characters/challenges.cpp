// The challenges. Least body: enabled, every challenge locked, no records loaded yet.
#include "game/characters/challenges.h"

#include <cstring>

t_retos retos;

void initRetos(t_retos* challenges) {
  std::memset(challenges, 0, sizeof *challenges);
  challenges->enabled = 1;
}

const int32_t gRetoScoreLst[RETO_COUNT + 1] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1};

int unlockReto(int32_t) { return 0; }
