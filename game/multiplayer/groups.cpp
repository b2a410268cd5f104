// The groups screen. Least body: initialised closed in state 2; its tick does nothing yet.
#include "game/multiplayer/groups.h"

#include "game/multiplayer/web_lobby.h"
#include "game/shell/config.h"


t_groups gGroups;

void initGroups(t_groups* groups) {
  closeAllPopups(&groups->popups);
  groups->open = groups->cornerButtonOffered = 0;
  groups->state = 2;
  groups->active = groups->inLobby = 0;
  groups->chosenGroup = groups->slot = 0;
  initPopupManager(&groups->popups, 1);
}

// The web requests' results are adopted first, every frame, whether the screen is on or not.
void groupsTick(t_groups* groups) { pollWebResults(webLobby); }

bool inGroup() { return gGroups.active != 0; }
bool groupSessionRunning() { return gGroups.active != 0 && gGroups.inLobby != 0; }

void plaft_applyGroupSettings() {}
void plaft_editGroupSettings() {}
void plaft_joinGroup(int) {}
void plaft_showGroupList(int) {}
void plaft_startLobbyConnection() {}
void askGroupQuestion36() {}
void askGroupQuestion37() {}
void askGroupQuestion38() {}
void editGroupDescription() {}
void groupsListAction(int) {}

void setGrupoLocked(int flag) {
  const uint32_t locked = flag ? 1 : 0;
  if (config.grupoLocked == locked) return;
  config.grupoLocked = locked;
  saveConfig(&config, 0);
}
