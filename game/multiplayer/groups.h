// gGroups: the groups (lobby) screen. Least body until the screen is built: the words the game
// tick reads.
#pragma once

#include <cstdint>

#include "game/menus/popups.h"

struct t_groups {
  uint32_t open;                 // the groups screen is on screen
  uint32_t cornerButtonOffered;  // the corner button that opens it is offered
  int32_t state;
  t_popupManager popups;  // the screen's own questions
};
extern t_groups gGroups;

void initGroups(t_groups* groups);
void groupsTick(t_groups* groups);
