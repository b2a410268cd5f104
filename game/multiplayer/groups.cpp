// The groups screen. Least body: initialised closed in state 2; its tick does nothing yet.
#include "game/multiplayer/groups.h"

#include "game/multiplayer/web_lobby.h"


t_groups gGroups;

void initGroups(t_groups* groups) {
  closeAllPopups(&groups->popups);
  groups->open = groups->cornerButtonOffered = 0;
  groups->state = 2;
  initPopupManager(&groups->popups, 1);
}

// The web requests' results are adopted first, every frame, whether the screen is on or not.
void groupsTick(t_groups* groups) { pollWebResults(webLobby); }
