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
  uint32_t active;        // a group session exists
  uint32_t inLobby;       // in a group's lobby, its session running
  int32_t chosenGroup;    // index into the lobby's group table
  int32_t slot;           // the multiplayer slot a member joins a game with
};
extern t_groups gGroups;

// The player is in a group; in a group whose session runs.
bool inGroup();
bool groupSessionRunning();
// The menu actions of the groups pages. Least bodies until the screen is built: nothing.
void plaft_applyGroupSettings();
void plaft_editGroupSettings();
void plaft_joinGroup(int shown);
void plaft_showGroupList(int shown);
void plaft_startLobbyConnection();
void askGroupQuestion36();
void askGroupQuestion37();
void askGroupQuestion38();
void editGroupDescription();
// The groups list page's two actions (409, 410): the lobby's start button.
void groupsListAction(int id);
// Stores "grupoLocked" when it changes and saves the configuration.
void setGrupoLocked(int flag);

void initGroups(t_groups* groups);
void groupsTick(t_groups* groups);
