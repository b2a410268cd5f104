// gGroups: the groups screen, an overlay with its own menu stack (sliding, mode 2) and popups,
// where a player hosts a group (logs in to the web lobby, runs the host and waits in its lobby)
// or joins one (downloads the group list, picks a group and connects to its host as a member).
// Minimised, only an icon at the bottom right corner remains.
#pragma once

#include <cstdint>

#include "engine/render/font.h"
#include "game/session/menus/menig.h"
#include "game/session/menus/popups.h"
#include "game/session/multiplayer/group_lobby.h"
#include "game/session/shell/config.h"

constexpr int GROUP_STATUS_LINES = 16;
constexpr int GROUP_STATUS_SIZE = 128;
constexpr int GROUP_BANS_MAX = 128;
constexpr int GROUP_DESCRIPTION_UNITS = 80;
constexpr int GROUP_NICK_UNITS = 16;
constexpr int GROUP_IP_SIZE = 16;
// A failed group-list download starts again once this long passed since it started.
constexpr float GROUP_LIST_RETRY_SECONDS = 5.0f;
constexpr float GROUP_FADE_SPEED = 8.0f;

enum : int32_t {
  GRUPO_STATUS_SETTINGS = 2,
  GRUPO_STATUS_LOGIN = 4,
  GRUPO_STATUS_RELOGIN = 5,
  GRUPO_STATUS_DOWNLOAD = 6,
  GRUPO_STATUS_LOBBY_HOST = 7,
  GRUPO_STATUS_CONNECTING = 10,
  GRUPO_STATUS_LOBBY_CLIENT = 11,
  GRUPO_STATUS_FOUND = 12,
  GRUPO_STATUS_PICK = 13,
};

// The screen's popup actions.
enum : int32_t {
  GROUP_POPUP_SLOT_QUESTION = 1,
  GROUP_POPUP_HERO_NAME = 2,
  GROUP_POPUP_STOP_HOSTING = 36,
  GROUP_POPUP_LEAVE = 37,
  GROUP_POPUP_BAN = 38,
  GROUP_POPUP_KICK = 40,
  GROUP_POPUP_DESCRIPTION = 51,
};

// The bottom icon's kinds.
enum : int32_t { GROUP_ICON_NONE = 0, GROUP_ICON_CHAT = 1, GROUP_ICON_JOINED_MEMBER = 2, GROUP_ICON_JOINED = 3 };

struct t_groups {
  uint32_t open;                 // shown: 0 while minimised to its icon
  uint32_t cornerButtonOffered;  // active: a group session exists; 0 switches the screen off
  int32_t state;
  int32_t memberSide;  // 0 hosting, 1 joining
  int32_t forced;      // join even a group that does not match (never set by the menus)
  t_menig menu;
  t_popupManager popups;
  float downloadTimer;  // seconds since the web request started
  t_font font;          // the main font at scale 0.7, for the chat
  int32_t fontReady;
  // The group settings being edited (page 450): the flags, and the language when editing began.
  uint32_t settingsFlags[GRUPO_BOOL_COUNT];
  int32_t settingsLanguage;
  int32_t chosenGroup;  // index into the group table
  wchar chosenNick[GROUP_NICK_UNITS];
  char chosenIp[GROUP_IP_SIZE];
  uint32_t inLobby;    // states 5, 7 and 11
  uint32_t hosting;    // this machine's server runs for the group
  uint32_t cancel;     // Escape in the joining states
  uint32_t loginWaiting;  // a failed login starts again once the screen's popups are closed
  uint32_t loggedIn;      // the first login succeeded: the server runs and the lobby exists
  float fade;
  uint32_t closing;
  float lobbyClock;
  float joinedClock;
  float iconClock;
  int32_t kickTarget;
  wchar description[GROUP_DESCRIPTION_UNITS + 1];
  wchar descriptionEdit[GROUP_DESCRIPTION_UNITS + 1];
  int32_t bottomIcon;
  char status[GROUP_STATUS_LINES][GROUP_STATUS_SIZE];
  int32_t statusCount;
  t_groupChat chat;
  wchar chatInput[129];
  wchar* bans[GROUP_BANS_MAX];
  int32_t banCount;
  int32_t slot;  // the multiplayer slot a member joins a game with
  uint32_t hoverStart;  // the start button was hovered last frame
  uint32_t lastGameRunning;  // the game-running flag as last sent
};
extern t_groups gGroups;
// The common line of the screen's last message popup.
extern int32_t lastGroupsPopupLine;

// The player is in a group; in a group whose session runs.
bool inGroup();
bool groupSessionRunning();
// This machine plays as a client accepted by a host, or the game core wants a client game:
// joining a group is refused then.
bool groupJoinRefused();

// The menu actions of the groups pages.
void plaft_applyGroupSettings();
void plaft_editGroupSettings();
void plaft_joinGroup(int shown);
void plaft_showGroupList(int shown);
// Item 2500 + index of the list page.
void chooseGroup(int index);
void askGroupQuestion36();
void askGroupQuestion37();
void askGroupQuestion38();
void editGroupDescription();
// The lobby's start button (409, 410).
void groupsListAction(int id);
// A member's chosen character slot: the client game starts in it through the front end.
void startGroupMemberGame(int slot);
// The host's start button: the front end's hosting flow.
void startHostedGroupGame();
// Stores "grupoLocked" when it changes and saves the configuration.
void setGrupoLocked(int flag);

// A status line (the last 16 show in debug mode).
void addGroupStatus(const char* text);
// Adds a nick to the bans; false at 128.
bool addGroupBan(t_groups* groups, const wchar* nick);
bool groupBanned(const t_groups* groups, const wchar* nick);
// The host's kick reached this member.
void groupsKicked(t_groups* groups);
// Switches the screen off.
void closeGroupsScreen(t_groups* groups);

void initGroups(t_groups* groups);
void freeGroups(t_groups* groups);
void groupsTick(t_groups* groups);
// The screen's state machine and upkeep without drawing (groupsTick's middle; tests).
void groupsUpdate(t_groups* groups);
// Page 450 while state 2.
void drawGroupSettingsPage(t_groups* groups, menuPage* page);
