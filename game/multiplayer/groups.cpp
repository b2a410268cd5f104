// The groups screen. Least body: initialised closed in state 2; its tick does nothing yet.
#include "game/multiplayer/groups.h"


t_groups gGroups;

void initGroups(t_groups* groups) {
  closeAllPopups(&groups->popups);
  groups->open = groups->cornerButtonOffered = 0;
  groups->state = 2;
  initPopupManager(&groups->popups, 1);
}

void groupsTick(t_groups* groups) {}
