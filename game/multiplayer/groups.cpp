// The groups screen. Least body: initialised closed in state 2; its tick does nothing yet.
#include "game/multiplayer/groups.h"

#include <cstring>

t_groups gGroups;

void initGroups(t_groups* groups) {
  std::memset(groups, 0, sizeof *groups);
  groups->state = 2;
}

void groupsTick(t_groups* groups) {}
