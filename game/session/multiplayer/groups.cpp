// The groups screen: its states, hosting and joining through the web lobby, the settings page,
// bans, its popups, the fade, the status lines and the bottom icon.
#include "game/session/multiplayer/groups.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/alloc.h"
#include "engine/core/log.h"
#include "engine/core/utils.h"
#include "engine/platform/input.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "game/rules/characters/save_game.h"
#include "game/rules/characters/save_slots.h"
#include "game/session/menus/front_end.h"
#include "game/session/menus/main_menu.h"
#include "game/session/menus/menu_actions.h"
#include "game/session/menus/ui_panel.h"
#include "game/session/multiplayer/mp_client.h"
#include "game/rules/stream/mp_common.h"
#include "game/session/multiplayer/mp_server.h"
#include "game/session/multiplayer/web_lobby.h"
#include "game/session/shell/controls.h"
#include "game/rules/base/game_state.h"
#include "game/view/base/view_state.h"
#include "game/rules/base/game_utils.h"
#include "game/view/base/view_utils.h"
#include "game/session/shell/resources.h"
#include "game/view/base/sound.h"

// Runs the groups screen as a state machine stepped once per frame by groupsTick. Hosting goes
// from a web login to the host's lobby; joining goes from a list download through the found groups
// and a connection to a member's lobby, and an empty list turns a joiner into a host. Web requests
// report through webLobby.lobbyResult, which the state's poll function reads and clears, so the
// state has to match the request in flight. cornerButtonOffered is the master switch: once it is
// cleared the per-frame work stops, while open only decides whether the screen is drawn and its
// popups are answered.
t_groups gGroups;

constexpr int CORNER_IMAGE = 216;
constexpr int CHAT_ICON_IMAGE = 207;
constexpr int BUSY_IMAGE = 217;
constexpr int JOINED_ICON_IMAGE = 218;

// Written by groupsPopup alone in this code; popups raised by a direct showPopup call, such as the
// one for a taken hero name, leave the previous number here.
int32_t lastGroupsPopupLine = 0;

static void groupsPopup(int line) {
  lastGroupsPopupLine = line;
  showPopup(&gGroups.popups, gameText(DICTIO_COMMON, line), 0, POPUP_OK, 0);
}

// ---- status lines and bans ----

void addGroupStatus(const char* text) {
  t_groups& g = gGroups;
  // When the log is full the lines move up one place and the oldest is lost. The count drops to
  // one below the limit, so the increment that follows fills the last place again.
  if (g.statusCount >= GROUP_STATUS_LINES) {
    std::memmove(g.status[0], g.status[1], sizeof g.status[0] * (GROUP_STATUS_LINES - 1));
    g.statusCount = GROUP_STATUS_LINES - 1;
  }
  copyString(g.status[g.statusCount++], GROUP_STATUS_SIZE, text);
}

static void clearGroupStatus(t_groups* groups) {
  std::memset(groups->status, 0, sizeof groups->status);
  groups->statusCount = 0;
}

bool groupBanned(const t_groups* groups, const wchar* nick) {
  for (int i = 0; i < groups->banCount; i++)
    if (groups->bans[i] && wcompare(groups->bans[i], nick) == 0) return true;
  return false;
}

// False means the nick was empty or the list is full; true also covers a nick already banned, so a
// repeated ban adds no second entry. The limit is tested first, so a full list gives false even
// for a nick it holds.
bool addGroupBan(t_groups* groups, const wchar* nick) {
  if (!nick || !nick[0] || groups->banCount >= GROUP_BANS_MAX) return false;
  if (groupBanned(groups, nick)) return true;
  // The length includes the end mark: a nick of 5 characters takes 6 units. The list owns this
  // copy until clearBans frees it.
  const int n = wlen(nick) + 1;
  wchar* copy = static_cast<wchar*>(palloc(int64_t(n) * int64_t(sizeof(wchar)), "group ban", true));
  wcopy(copy, n, nick);
  groups->bans[groups->banCount++] = copy;
  return true;
}

static void clearBans(t_groups* groups) {
  for (int i = 0; i < groups->banCount; i++)
    if (groups->bans[i]) pfree2(groups->bans[i], 0);
  std::memset(groups->bans, 0, sizeof groups->bans);
  groups->banCount = 0;
}

// ---- the object ----

void initGroups(t_groups* groups) {
  closeAllPopups(&groups->popups);
  // The ban strings have to be freed while their pointers still exist, as the memset below would
  // lose them.
  clearBans(groups);
  if (groups->fontReady) groups->font.table.glyphs = nullptr;  // the main font owns the table
  // This also clears fontReady, so groupsTick takes a new copy of the main font on its next pass.
  std::memset(static_cast<void*>(groups), 0, sizeof *groups);
  groups->state = GRUPO_STATUS_SETTINGS;
  groups->fade = 1;
  groups->menu.mode = MENIG_GROUPS;
  initPopupManager(&groups->popups, 1);
  clearLobbyRecord(&lobbyLines);
}

// The object is reset rather than destroyed, so it can be used again at once.
void freeGroups(t_groups* groups) { initGroups(groups); }

bool inGroup() { return gGroups.cornerButtonOffered != 0; }
bool groupSessionRunning() { return gGroups.cornerButtonOffered != 0 && gGroups.inLobby != 0; }

// A join is refused while a client game is wanted, or once an accepted connection has reached the
// join wait or a later state. The comparison with >= relies on the order of the client states.
bool groupJoinRefused() {
  return gameCore.clientWanted || (gMpClient.connected && gMpClient.accepted &&
                                   gMpClient.state >= MP_CLIENT_STATE_JOIN_WAIT);
}

// Common start for hosting, joining and the return to the list. It turns the screen on but leaves
// state, loggedIn, hosting, the bans and the popups alone, so the caller sets the state, and a
// joining caller sets memberSide again afterwards. With shown 0 the open flag keeps its value.
static void resetScreen(t_groups* groups, int shown) {
  clearGroupChat(&groups->chat);
  closeAllMenuPages(&groups->menu);
  groups->menu.mode = MENIG_GROUPS;
  groups->memberSide = groups->cancel = groups->forced = 0;
  groups->loginWaiting = 0;
  groups->cornerButtonOffered = 1;
  if (shown) {
    groups->open = 1;
    groups->closing = 0;
    groups->bottomIcon = GROUP_ICON_NONE;
  }
}

// The state keeps its old value here; clearing cornerButtonOffered is what stops the work. Code
// that calls into the state work therefore tests that flag again before going on.
void closeGroupsScreen(t_groups* groups) {
  groups->cornerButtonOffered = 0;
  groups->open = 0;
  groups->closing = 0;
  groups->inLobby = 0;
  groups->loginWaiting = 0;
  closeAllMenuPages(&groups->menu);
  closeAllPopups(&groups->popups);
}

// The description is put in webLobby before the request starts. The caller must set the state to
// LOGIN or RELOGIN itself, because only those states run pollLogin, which takes the result.
static void startLogin(t_groups* groups) {
  wcopy(webLobby.groupDescription, WEB_DESC_SIZE, groups->description);
  startLobbyLogin(&webLobby);
  groups->downloadTimer = 0;
  groups->loginWaiting = 0;
}

static void startDownload(t_groups* groups) {
  addGroupStatus("Downloading group database...");
  startListLobbyGroups(&webLobby);
  // The retry delay is counted from the start of a request, not from its failure.
  groups->downloadTimer = 0;
  groups->state = GRUPO_STATUS_DOWNLOAD;
}

// ---- hosting ----

void plaft_showGroupList(int shown) {
  t_groups* g = &gGroups;
  resetScreen(g, shown);
  startLogin(g);
  g->state = GRUPO_STATUS_LOGIN;
  // With loggedIn at 0, pollLogin treats the next success as a first login and calls hostLobby.
  g->loggedIn = 0;
  // The explanation is shown once per configuration: the flag is saved right after the popup is
  // raised.
  if (!config.explainBottomIcon) {
    groupsPopup(727);
    config.explainBottomIcon = 1;
    saveConfig(&config, 0);
  }
}

static void pollLogin(t_groups* g) {
  if (g->loginWaiting) {
    // A failed login starts again only once its popups are closed.
    if (g->popups.count == 0 && !webLobby.lobbyBusy.load(std::memory_order_acquire)) startLogin(g);
    return;
  }
  const int result = webLobby.lobbyResult.load(std::memory_order_acquire);
  if (result == 0) return;
  // The result is taken once. Left in place, it would be handled again next frame, and a later
  // list download would read it too, since both requests report through this field.
  webLobby.lobbyResult.store(0, std::memory_order_release);
  if (result == 1) {
    if (!g->loggedIn) {
      g->loggedIn = 1;
      hostLobby(g);
    } else {
      // A login again after changed settings keeps the server and the lobby.
      openLobbyMenu(g, 1);
      g->state = GRUPO_STATUS_LOBBY_HOST;
      plaft_tick();
    }
    return;
  }
  groupsPopup(732);
  // The state does not change on failure, so pollLogin keeps running and can start the next
  // attempt.
  g->loginWaiting = 1;
}

void plaft_editGroupSettings() {
  t_groups* g = &gGroups;
  // The page works on copies, so leaving it without applying keeps the configuration as it was.
  // plaft_applyGroupSettings compares the copies with the configuration to see whether anything
  // changed.
  std::memcpy(g->settingsFlags, config.grupoBool, sizeof g->settingsFlags);
  g->settingsLanguage = config.languageGroup;
  g->state = GRUPO_STATUS_SETTINGS;
  g->menu.mode = MENIG_GROUPS;
  menigPushPage(&g->menu, 450);
  menigRebuildPages(&g->menu);
  // The mode is written again after the page calls, so the menu ends in groups mode whatever those
  // calls did with it.
  g->menu.mode = MENIG_GROUPS;
}

void plaft_applyGroupSettings() {
  t_groups* g = &gGroups;
  int modes = 0, maps = 0;
  // Flags are numbered from 1 but stored from 0: numbers 31 to 39 read entries 30 to 38, and map
  // number 21 below reads entry 20. At least one mode and one map must stay on.
  for (int i = 31; i <= 39; i++) modes += g->settingsFlags[i - 1] ? 1 : 0;
  for (int i : {1, 2, 3, 4, 5, 6, 7, 21, 22}) maps += g->settingsFlags[i - 1] ? 1 : 0;
  if (modes == 0) return groupsPopup(721);
  if (maps == 0) return groupsPopup(722);
  if (gameCore.clientWanted) return groupsPopup(718);
  // Unchanged settings go straight back to the lobby without a web request. Otherwise the RELOGIN
  // state waits for a new login, and loggedIn makes pollLogin keep the existing lobby.
  const bool same = std::memcmp(g->settingsFlags, config.grupoBool, sizeof g->settingsFlags) == 0 &&
                    g->settingsLanguage == config.languageGroup;
  if (same) {
    openLobbyMenu(g, 1);
    g->state = GRUPO_STATUS_LOBBY_HOST;
    return;
  }
  std::memcpy(config.grupoBool, g->settingsFlags, sizeof config.grupoBool);
  saveConfig(&config, 0);
  startLogin(g);
  g->state = GRUPO_STATUS_RELOGIN;
}

static void stopHosting(t_groups* g) {
  startLobbyLeave(&webLobby);
  // The kick is flushed at once, because groupsUpdate no longer ticks the server after hosting is
  // cleared and the screen is closed below.
  if (gMpServer.running) {
    serverSendId(MPID_KICK, 0);
    serverFlush();
  }
  g->hosting = 0;
  g->loggedIn = 0;
  closeGroupsScreen(g);
}

void setGrupoLocked(int flag) {
  // Any nonzero flag becomes 1 before the comparison, so a call with 5 on a locked group counts as
  // no change and saves nothing.
  const uint32_t locked = flag ? 1 : 0;
  if (config.grupoLocked == locked) return;
  config.grupoLocked = locked;
  plaft_noop();
  saveConfig(&config, 0);
}

void startHostedGroupGame() {
  // The front end's hosting flow: the dungeon list with the group's entry, editing off.
  gameMode = 1;
  mainMenu.customMapEditing = 0;
  // From the title (the screen opened by its corner or key) the front end opens in that flow.
  if (mainMenu.screen != 2) {
    setMainMenuPage(&mainMenu, 2);
    mainMenu.openInFlow = 50;
  } else {
    mainMenu.flowState = 50;
  }
}

// ---- joining ----

void plaft_joinGroup(int shown) {
  t_groups* g = &gGroups;
  // Tested before resetScreen, so a refusal leaves the current chat, pages and state untouched.
  if (groupJoinRefused()) return groupsPopup(718);
  resetScreen(g, shown);
  g->memberSide = 1;
  g->menu.mode = MENIG_GROUPS;
  menigPushPage(&g->menu, 454);
  menigRebuildPages(&g->menu);
  g->menu.mode = MENIG_GROUPS;
  clearGroupStatus(g);
  startDownload(g);
}

void chooseGroup(int index) {
  t_groups* g = &gGroups;
  // The index must lie within both the downloaded count and the array's capacity.
  if (index < 0 || index >= lobbyGroups.count || index >= WEB_SESSION_MAX) return;
  if (groupJoinRefused()) return groupsPopup(718);
  const lobbyGroup& group = lobbyGroups.entries[index];
  if (!group.ip || group.locked || group.unavailable) return;
  g->chosenGroup = index;
  // Copies are kept because a later download may replace the list. banGroup uses the nick after
  // the lobby is left, and startGroupMemberGame uses the address. Both are filled in before the
  // connection starts.
  wcopy(g->chosenNick, GROUP_NICK_UNITS, group.nick ? group.nick : u"");
  copyString(g->chosenIp, GROUP_IP_SIZE, group.ip);
  g->state = GRUPO_STATUS_CONNECTING;
  plaft_startLobbyConnection();
}

// Counts what a player could join: with 5 entries, one locked and another banned, the result is 3.
// An entry without a nick cannot match a ban and still counts if it is not locked or unavailable.
static int countOpenGroups(const t_groups* g) {
  int n = 0;
  for (int i = 0; i < lobbyGroups.count; i++) {
    const lobbyGroup& group = lobbyGroups.entries[i];
    if (group.locked || group.unavailable) continue;
    if (group.nick && groupBanned(g, group.nick)) continue;
    n++;
  }
  return n;
}

static void pollDownload(t_groups* g) {
  // Escape only records the wish. A running request is left to finish, and the screen closes when
  // its result arrives or, after a failed download, when the retry falls due.
  if (inputState.pressed[KEY_ESCAPE] || gameControls.backKey) g->cancel = 1;
  const int result = webLobby.lobbyResult.load(std::memory_order_acquire);
  if (result == 0) {
    // A failed download waits for its retry without a request in flight.
    if (!webLobby.lobbyBusy.load(std::memory_order_acquire) && g->downloadTimer >= GROUP_LIST_RETRY_SECONDS &&
        g->loginWaiting) {
      if (g->cancel) {
        closeGroupsScreen(g);
        addGroupStatus("Cancelled by user.");
        return;
      }
      g->loginWaiting = 0;
      startDownload(g);
    }
    return;
  }
  // Cleared before the cancel test, so that a cancelled download leaves no result behind for the
  // next login or download to take as its own.
  webLobby.lobbyResult.store(0, std::memory_order_release);
  if (g->cancel) {
    closeGroupsScreen(g);
    addGroupStatus("Cancelled by user.");
    return;
  }
  if (result == 1) {
    // Bans take their groups off the list the page shows.
    for (int i = lobbyGroups.count - 1; i >= 0; i--) {
      lobbyGroup& group = lobbyGroups.entries[i];
      // Banned groups are flagged instead of removed, so the entries keep their places: with entry
      // 2 banned, chooseGroup still finds the next group at 3 and refuses 2.
      group.unavailable = group.locked || (group.nick && groupBanned(g, group.nick));
    }
    const int open = countOpenGroups(g);
    if (open == 0) {
      // Nobody to join: this player hosts a new, open group.
      g->memberSide = 0;
      setGrupoLocked(0);
      closeAllMenuPages(&g->menu);
      g->menu.mode = MENIG_GROUPS;
      startLogin(g);
      g->state = GRUPO_STATUS_LOGIN;
      g->loggedIn = 0;
      groupsPopup(806);
      return;
    }
    char line[GROUP_STATUS_SIZE];
    std::snprintf(line, sizeof line, "%d groups found.", open);
    addGroupStatus(line);
    g->state = GRUPO_STATUS_FOUND;
    return;
  }
  // The state stays DOWNLOAD so that this function goes on running. A failure 2 seconds after the
  // start waits about 3 more; one that took 7 seconds is retried on the next frame.
  addGroupStatus("Error downloading database.");
  g->loginWaiting = 1;  // the download starts again 5 s after the last one started
}

static void pollConnection(t_groups* g) {
  if (inputState.pressed[KEY_ESCAPE] || gameControls.backKey) g->cancel = 1;
  const int r = plaft_pollLobbyConnection();
  if (r == 1) {
    // A cancel made while connecting is honoured only now, by leaving the lobby that was just
    // reached.
    if (g->cancel) {
      plaft_leaveLobby();
      closeGroupsScreen(g);
      return;
    }
    joinLobbyAsMember(g);
    return;
  }
  if (r == 2) {
    if (!g->cancel) groupsPopup(833);
    // A failed connection leads back to a fresh list even when the player had cancelled. The wish
    // is dropped here so that it does not also close the new download.
    g->cancel = 0;
    closeAllMenuPages(&g->menu);
    g->menu.mode = MENIG_GROUPS;
    menigPushPage(&g->menu, 454);
    menigRebuildPages(&g->menu);
    g->menu.mode = MENIG_GROUPS;
    startDownload(g);
  }
}

static void leaveGroup(t_groups* g) {
  plaft_leaveLobby();
  closeGroupsScreen(g);
}

static void banGroup(t_groups* g) {
  // The ban is stored before the download starts, so pollDownload already finds it when the new
  // list arrives. resetScreen does not touch the bans.
  addGroupBan(g, g->chosenNick);
  plaft_leaveLobby();
  resetScreen(g, 1);
  g->memberSide = 1;
  g->menu.mode = MENIG_GROUPS;
  menigPushPage(&g->menu, 454);
  menigRebuildPages(&g->menu);
  g->menu.mode = MENIG_GROUPS;
  startDownload(g);
}

void groupsKicked(t_groups* g) {
  // Only a member's active group screen reacts to a kick; a host or a closed screen ignores it.
  if (!g->cornerButtonOffered || !g->memberSide) {
    mpLog(" kick outside a group: dropped\n");
    return;
  }
  // A kick in an unexpected state is reported in its own popup, then handled like any other.
  if (g->state != GRUPO_STATUS_LOBBY_CLIENT) {
    wchar text[256];
    wformat(text, 256,
            u"Kicked without being GRUPO_STATUS_LOBBY_CLIENT. Please inform that you found this issue and that the "
            u"value of Current Status is %d.",
            int(g->state));
    showPopup(&g->popups, text, 0, POPUP_OK, POPUP_FLAG_OWN_TEXT);
  }
  // While this is set, groupJoinRefused would turn down every group picked from the new list.
  gameCore.clientWanted = 0;
  resetScreen(g, 1);
  g->memberSide = 1;
  g->menu.mode = MENIG_GROUPS;
  menigPushPage(&g->menu, 454);
  menigRebuildPages(&g->menu);
  g->menu.mode = MENIG_GROUPS;
  startDownload(g);
  groupsPopup(717);
}

// ---- popups of the menus ----

void askGroupQuestion36() { showYesNoPopup(&gGroups.popups, gameText(DICTIO_COMMON, 671), GROUP_POPUP_STOP_HOSTING); }
void askGroupQuestion37() { showYesNoPopup(&gGroups.popups, gameText(DICTIO_COMMON, 716), GROUP_POPUP_LEAVE); }
void askGroupQuestion38() { showYesNoPopup(&gGroups.popups, gameText(DICTIO_COMMON, 741), GROUP_POPUP_BAN); }

void editGroupDescription() {
  // The popup edits a copy, and popupAnswers takes it over only once the input is confirmed. The
  // extra unit holds the end mark.
  wcopy(gGroups.descriptionEdit, GROUP_DESCRIPTION_UNITS + 1, gGroups.description);
  showInputPopup(&gGroups.popups, u"Set new description", gGroups.descriptionEdit, GROUP_DESCRIPTION_UNITS + 1,
                 GROUP_POPUP_DESCRIPTION, 0);
}

void groupsListAction(int) { lobbyStartButton(&gGroups); }

// A member's character slot: the client game starts in it through the front end.
void startGroupMemberGame(int slot) {
  gameMode = 2;
  widen(mainMenu.serverAddress, MENU_ADDRESS_SIZE, gGroups.chosenIp);
  // The request is the slot number plus one, so slot 0 is asked for as 1.
  mainMenu.startRequest = slot + 1;
  closeAllMenuPages(&gGroups.menu);
  gGroups.menu.mode = MENIG_GROUPS;
  menigPushPage(&gGroups.menu, 451);
  menigRebuildPages(&gGroups.menu);
  gGroups.menu.mode = MENIG_GROUPS;
  // The screen only fades out. cornerButtonOffered stays set, so the lobby's upkeep and the
  // client's ticks continue behind the game, and reopening the screen shows the lobby page.
  gGroups.closing = 1;
}

static bool multiplayerNameTaken(const wchar* name) {
  for (int i = 0; i < SAVE_SLOT_COUNT; i++)
    if (mpSaveSlots.slots[i].used && wcompare(mpSaveSlots.slots[i].name, name) == 0) return true;
  return false;
}

// Characters below 32 are refused, and at least one character must not be a space: " A" passes,
// while an empty name or one made of spaces fails.
static bool validHeroName(const wchar* name) {
  int letters = 0;
  for (int i = 0; name[i]; i++) {
    if (name[i] < 32) return false;
    if (name[i] != ' ') letters++;
  }
  return letters > 0;
}

// The slot of the new character whose save is on the worker, -1 none: the member's game starts
// once the save is stored.
static int newMemberSlot = -1;

// Used both for a save that finishes at once and for one that takeNewMemberSave collects later.
// The member's game starts only after SAVE_DONE.
static void endNewMemberSave(int slot, int result) {
  if (result != SAVE_DONE) {
    groupsPopup(295);
    return;
  }
  // The host seats the member by its saved character.
  readSaveSlots(&mpSaveSlots, 1);
  startGroupMemberGame(slot);
}

// Called from popupAnswers, so a pending save is collected only while the screen is open. The slot
// is cleared before the result is handled, which lets the player try again after a failure.
static void takeNewMemberSave() {
  if (newMemberSlot < 0) return;
  const int result = takeNewGameSave();
  if (result == SAVE_PENDING) return;
  const int slot = newMemberSlot;
  newMemberSlot = -1;
  endNewMemberSave(slot, result);
}

static void popupAnswers(t_groups* g) {
  takeNewMemberSave();
  t_popupManager* p = &g->popups;
  if (popupAnsweredFirst(p, GROUP_POPUP_DESCRIPTION)) {
    wcopy(g->description, GROUP_DESCRIPTION_UNITS + 1, g->descriptionEdit);
    wcopy(webLobby.groupDescription, WEB_DESC_SIZE, g->description);
    plaft_tick();
    // Only a host standing in its lobby logs in again; in other states the new text just waits in
    // webLobby for the next login.
    if (g->hosting && g->state == GRUPO_STATUS_LOBBY_HOST) {
      // The list of groups shows the new description once the login carries it.
      startLogin(g);
      g->state = GRUPO_STATUS_RELOGIN;
    }
  }
  popupAnswered(p, GROUP_POPUP_DESCRIPTION);
  if (popupAnsweredFirst(p, GROUP_POPUP_STOP_HOSTING)) stopHosting(g);
  if (popupAnsweredFirst(p, GROUP_POPUP_LEAVE)) leaveGroup(g);
  if (popupAnsweredFirst(p, GROUP_POPUP_BAN)) banGroup(g);
  if (popupAnsweredFirst(p, GROUP_POPUP_KICK)) kickLobbyLine(g->kickTarget);
  for (int a : {GROUP_POPUP_STOP_HOSTING, GROUP_POPUP_LEAVE, GROUP_POPUP_BAN, GROUP_POPUP_KICK}) popupAnswered(p, a);
  if (popupAnsweredFirst(p, GROUP_POPUP_SLOT_QUESTION)) startGroupMemberGame(g->slot);
  popupAnswered(p, GROUP_POPUP_SLOT_QUESTION);
  if (popupAnsweredFirst(p, GROUP_POPUP_HERO_NAME)) {
    if (multiplayerNameTaken(mainMenu.newGameName))
      showPopup(p, gameText(DICTIO_MENU, 188), 0, POPUP_OK, 0);
    else if (!validHeroName(mainMenu.newGameName))
      groupsPopup(295);
    else if (newMemberSlot < 0) {
      const int result = startNewGame(g->slot, mainMenu.newGameName);
      if (result == SAVE_PENDING) newMemberSlot = g->slot;
      else endNewMemberSave(g->slot, result);
    }
  }
  popupAnswered(p, GROUP_POPUP_HERO_NAME);
}

// ---- the frame ----

static void stateWork(t_groups* g) {
  // States without a case have no work of their own here.
  switch (g->state) {
    case GRUPO_STATUS_LOGIN:
    case GRUPO_STATUS_RELOGIN: pollLogin(g); break;
    case GRUPO_STATUS_DOWNLOAD: pollDownload(g); break;
    case GRUPO_STATUS_CONNECTING: pollConnection(g); break;
    case GRUPO_STATUS_PICK: {
      if (inputState.pressed[KEY_ESCAPE]) {
        closeGroupsScreen(g);
        break;
      }
      // The list's rows come after the page was built: the keys start on the first one.
      menuPage* list = findMenuPage(&g->menu, 454);
      if (list && list->selected < 0 && list->count > 0) list->selected = 0;
      break;
    }
    default: break;
  }
}

void groupsUpdate(t_groups* g) {
  // While the screen is off its flags are put back each frame, whoever turned it off.
  if (!g->cornerButtonOffered) {
    g->fade = 1;
    g->open = 0;
    g->closing = 0;
    g->inLobby = 0;
    return;
  }
  mainMenu.customMapEditing = 0;
  g->downloadTimer += gameDt;
  g->iconClock += gameDt;
  // Worked out before stateWork runs, so a state entered this frame shows in inLobby, and in
  // groupSessionRunning, from the next frame on.
  g->inLobby = g->state == GRUPO_STATUS_RELOGIN || g->state == GRUPO_STATUS_LOBBY_HOST ||
               g->state == GRUPO_STATUS_LOBBY_CLIENT;
  stateWork(g);
  // stateWork may just have closed the screen, for example after a cancel; the network and lobby
  // work below must then not run.
  if (!g->cornerButtonOffered) return;
  // The server, and the client below, are ticked here only while their frameWords is zero. Each
  // tick is followed by a flush so that what it queued goes out in the same frame.
  if (g->hosting && gMpServer.running && !gMpServer.frameWords) {
    serverTick();
    serverFlush();
  }
  if (gMpClient.state != MP_CLIENT_STATE_IDLE && !gMpClient.frameWords) {
    clientTick();
    clientFlush();
  }
  lobbyUpkeep(g);
  // A hidden screen still keeps the connection and the lobby alive above; only its popup answers
  // wait until it is shown.
  if (!g->open) return;
  popupAnswers(g);
}

static void putMiscImage(int image, float x, float y, float sx, float sy) {
  if (!miscImages || !miscImages->getImage(image)) return;
  t_sprite s;
  std::memset(&s, 0, sizeof s);
  s.init();
  s.setImage(miscImages, image);
  s.setAlign(2, 2);
  s.setPos(x, y);
  s.setScaleXY(sx, sy);
  putSprite(s);
}

// The position is in logical coordinates, so the caller must have set the logical view first, as
// groupsTick does.
static void drawCentreText(const wchar* text) {
  mainFont.reset();
  mainFont.setAlignX(2);
  mainFont.setScale(0.8f, 0.8f);
  mainFont.setColor(0xFFFFFF);
  mainFont.drawText(text, LOGICAL_SCREEN_WIDTH / 2.0f, LOGICAL_SCREEN_HEIGHT / 2.0f);
  mainFont.reset();
  resetMainFont();
}

// Draws in window pixels and leaves that view set, so anything in logical coordinates must be
// drawn before it or set its own view again.
static void drawCorner(t_groups* g) {
  const int w = renderView.screenWidth, h = renderView.screenHeight;
  setViewport(0, 0, w, h);
  setView(0, 0, float(w), float(h));
  const float cx = float(w) - 8, cy = float(h) - 8;
  // The corner button is the 16 x 16 square it answers in, whatever size its picture has.
  if (miscImages && miscImages->getImage(CORNER_IMAGE)) {
    t_sprite s;
    std::memset(&s, 0, sizeof s);
    s.init();
    s.setImage(miscImages, CORNER_IMAGE);
    s.setPos(float(w) - 16, float(h) - 16);
    s.setSize(16, 16);
    putSprite(s);
  }
  const float t = g->iconClock;
  // Width and height each swing between 1.0 and 1.4, a quarter turn apart, so the icon stretches
  // in one direction after the other. At t = 0 they are 1.4 and 1.2; a full swing takes about half
  // a second.
  const float pulseX = 1.2f + 0.2f * std::cos(12 * t), pulseY = 1.2f + 0.2f * std::sin(12 * t);
  switch (g->bottomIcon) {
    case GROUP_ICON_CHAT: putMiscImage(CHAT_ICON_IMAGE, cx - 24, cy - 8, pulseX, pulseY); break;
    case GROUP_ICON_JOINED_MEMBER: {
      wchar n[8];
      wformat(n, 8, u"%d", int(lobbyLines.count));
      mainFont.reset();
      mainFont.setAlignX(2);
      mainFont.setScale(0.6f * pulseX, 0.6f * pulseY);
      mainFont.setColor(0xFFFF00);
      mainFont.drawText(n, cx - 24, cy - 18);
      resetMainFont();
      break;
    }
    case GROUP_ICON_JOINED: {
      const float p = 1.0f + 0.2f * std::cos(12 * t);
      putMiscImage(JOINED_ICON_IMAGE, cx - 24, cy - 8, p, p);
      break;
    }
    default: break;
  }
  // The busy picture comes on top of any bottom icon and circles with a radius of 3 pixels, once
  // in about 1.6 seconds.
  if (g->state == GRUPO_STATUS_DOWNLOAD || g->state == GRUPO_STATUS_CONNECTING)
    putMiscImage(BUSY_IMAGE, cx - 24 + 3 * std::cos(4 * t), cy - 24 + 3 * std::sin(4 * t), 1, 1);
}

static bool cornerClicked() {
  const t_mouse& raw = inputState.rawMouse;
  const int w = renderView.screenWidth, h = renderView.screenHeight;
  // Uses the raw mouse because the button is placed in window pixels. In a 1920 x 1080 window it
  // answers for x 1904 to 1919 and y 1064 to 1079.
  return raw.leftPressed && raw.x >= w - 16 && raw.y >= h - 16 && raw.x < w && raw.y < h;
}

static void toggleShown(t_groups* g) {
  if (!g->open) {
    g->open = 1;
    g->fade = 0;
    g->closing = 0;
    g->bottomIcon = GROUP_ICON_NONE;
  } else {
    // A second press during a fade only reverses its direction, and the fade goes on from its
    // present value. open is cleared by groupsTick once a closing fade reaches zero.
    g->closing = !g->closing;
  }
}

// With MORVAK_VIEW_LOG set, a "groups" line whenever the screen's state, pages, lines or chat
// change: what the screen shows, for the tests of the real program.
static void logViewGroups(const t_groups* g) {
  static const bool wanted = std::getenv("MORVAK_VIEW_LOG") != nullptr;
  static char last[1024];
  static bool seen = false;
  // Nothing until the screen first opens: other tests wait for the log's first line of the game.
  seen = seen || g->cornerButtonOffered;
  if (!wanted || !seen) return;
  // snprintf returns the full length even when it cuts the text, so n can run past the buffer. The
  // limits on n in the loops and before the popup part keep the remaining size above zero at each
  // write.
  char line[1024];
  int n = std::snprintf(line, sizeof line, "groups active %d shown %d state %d member %d pages",
                        int(g->cornerButtonOffered), int(g->open), int(g->state), int(g->memberSide));
  for (int i = 0; i < g->menu.pageCount && n < 200; i++)
    n += std::snprintf(line + n, sizeof line - size_t(n), " %d", g->menu.pages[i].type);
  const t_menig& m = g->menu;
  n += std::snprintf(line + n, sizeof line - size_t(n), " selected %d lines %d",
                     m.topPage ? selectedMenuItemId(m.topPage) : -1, int(lobbyLines.count));
  for (int i = 0; i < lobbyLines.count && n < 400; i++) {
    char nick[LOBBY_TEXT_UNITS * 3];
    narrow(nick, sizeof nick, lobbyLines.lines[i].nick);
    n += std::snprintf(line + n, sizeof line - size_t(n), " %d:%s", int(lobbyLines.lines[i].id), nick);
  }
  n += std::snprintf(line + n, sizeof line - size_t(n), " running %d client %d groups %d chat %d",
                     int(lobbyLines.flag), int(gMpClient.state), int(lobbyGroups.count), int(g->chat.count));
  for (int i = 0; i < g->chat.count && n < 900; i++) {
    char text[GROUP_CHAT_UNITS * 3];
    narrow(text, sizeof text, g->chat.lines[i]);
    n += std::snprintf(line + n, sizeof line - size_t(n), " [%06X %s]", unsigned(g->chat.colours[i]), text);
  }
  // The screen's own top popup and what the field being typed holds (the chat's input line while
  // it is open, else that popup's): a test types into it a key at a time.
  if (n < 600) {
    t_popupManager* popups = const_cast<t_popupManager*>(&g->popups);
    char typed[MENIG_TEXT_FIELD_MAX * 3 + 1] = "";
    if (g->menu.pageType == 452) narrow(typed, sizeof typed, g->menu.text);
    // The lock is held while the top record and its input buffer are read, so both come from the
    // same popup.
    lockPopups(popups);
    const int top = popups->count - 1;
    const int action = top >= 0 && top < POPUP_RECORDS ? popups->records[top].action : -1;
    if (g->menu.pageType != 452 && top >= 0 && top < POPUP_RECORDS && popups->records[top].inputBuffer) {
      narrow(typed, sizeof typed, popups->records[top].inputBuffer);
      // Masked input reaches the log as stars, one for each narrow character, so its length is
      // visible but its text is not.
      if (popups->records[top].flags & POPUP_FLAG_MASKED)
        for (int i = 0; typed[i]; i++) typed[i] = '*';
    }
    unlockPopups(popups);
    n += std::snprintf(line + n, sizeof line - size_t(n), " popup %d typed %s", action, typed);
  }
  if (std::strcmp(line, last) == 0) return;
  std::memcpy(last, line, sizeof last);
  logMisc.writeLine(line, "log_view.txt", USER_FOLDER);
}

// MORVAK_TEST_GROUPS ("host" or "join") opens the groups screen on the first frame of the menus,
// as the menus' host and join rows would.
static void testStartGroups(t_groups* g) {
  static bool done = false;
  // There is one chance, on the first frame with active menus; it is used up even when the
  // variable is unset or a group is already active.
  if (done || !mainMenu.active) return;
  done = true;
  const char* start = std::getenv("MORVAK_TEST_GROUPS");
  if (!start || g->cornerButtonOffered) return;
  if (std::strcmp(start, "host") == 0) {
    setGrupoLocked(0);
    plaft_showGroupList(1);
  } else if (std::strcmp(start, "join") == 0) {
    plaft_joinGroup(1);
  }
}

void groupsTick(t_groups* g) {
  // The web requests' results are adopted first, every frame, whether the screen is on or not.
  pollWebResults(webLobby);
  testStartGroups(g);
  logViewGroups(g);
  if (!g->fontReady && mainFont.idb) {
    // The copy shares the main font's glyph table, which is why initGroups drops that pointer
    // instead of freeing it. It waits until the main font is loaded.
    g->font = mainFont;
    g->font.reset();
    g->font.setScale(0.7f, 0.7f);
    g->fontReady = 1;
  }
  g->menu.mode = MENIG_GROUPS;
  if (!g->cornerButtonOffered) {
    groupsUpdate(g);
    return;
  }
  if (g->popups.count == 0) {
    if (g->open && g->fade > 0.75f)
      inputReset(inputState);
    else
      inputSnapshot(inputState);
  }
  groupsUpdate(g);
  // The update may have closed the screen, and then neither the screen nor its corner button is
  // drawn.
  if (!g->cornerButtonOffered) return;
  const bool chatOnTop = g->menu.pageType == 452;
  // A click on the corner always toggles. The key does so only with no popup of either manager and
  // no chat input on top, because there it may be part of typed text.
  if (cornerClicked() || (gameControls.binding23Key && popupManager.count == 0 && g->popups.count == 0 && !chatOnTop))
    toggleShown(g);
  if (g->open) {
    // Taken again because the input may have been reset before the update, and the menu pages need
    // this frame's keys.
    inputSnapshot(inputState);
    // The screen's stack reads the menu keys of this frame's input.
    updateControls(&gameControls, 0);
    if (g->closing) {
      g->fade -= GROUP_FADE_SPEED * gameDt;
      if (g->fade <= 0) {
        g->fade = 0;
        g->open = 0;
        g->closing = 0;
      }
    } else {
      g->fade = std::fmin(1.0f, g->fade + GROUP_FADE_SPEED * gameDt);
    }
    if (g->open) {
      const int w = renderView.screenWidth, h = renderView.screenHeight;
      setViewport(0, 0, w, h);
      setView(0, 0, float(w), float(h));
      // The last argument falls from 1.0 at fade 0 through 0.625 at 0.5 to 0.25 when the screen is
      // fully shown.
      drawFilledBox(0, 0, float(w), float(h), 0x000000, (1 - g->fade) * 0.75f + 0.25f);
      g->menu.mode = MENIG_GROUPS;
      // The menu is updated only when no popup is open and the chat input did not take the keys,
      // so one key press is not used twice.
      if (g->popups.count == 0 && !groupChatInput(g)) menigUpdate(&g->menu);
      g->menu.mode = MENIG_GROUPS;
      menigDraw(&g->menu);
      if (g->menu.topPage && g->menu.pageType == 451) drawLobbyPage(g, g->menu.topPage);
      // Page 450 can still be on the stack while a login after changed settings runs; the state
      // test hides its extra texts then.
      if (menuPage* settings = findMenuPage(&g->menu, 450); settings && g->state == GRUPO_STATUS_SETTINGS)
        drawGroupSettingsPage(g, settings);
      // Back to logical coordinates for the centre texts, the status lines and the popups.
      setViewport(fitViewport.x, fitViewport.y, fitViewport.width, fitViewport.height);
      setView(0, 0, LOGICAL_SCREEN_WIDTH, LOGICAL_SCREEN_HEIGHT);
      if (g->state == GRUPO_STATUS_LOGIN || g->state == GRUPO_STATUS_RELOGIN)
        drawCentreText(gameText(DICTIO_COMMON, g->state == GRUPO_STATUS_LOGIN ? 673 : 674));
      if (g->state == GRUPO_STATUS_DOWNLOAD || g->state == GRUPO_STATUS_CONNECTING)
        drawCentreText(gameText(DICTIO_COMMON, g->cancel ? 725 : g->state == GRUPO_STATUS_CONNECTING ? 834 : 675));
      if (debugMode) {
        mainFont.reset();
        mainFont.setScale(0.6f, 0.6f);
        mainFont.setColor(0xFFFFFF);
        for (int i = 0; i < g->statusCount; i++) mainFont.drawNarrowText(g->status[i], 10, 10 + 20.0f * float(i));
        resetMainFont();
      }
      updatePopups(&g->popups);
    }
  } else {
    inputSnapshot(inputState);
  }
  drawCorner(g);
}

// ---- page 450 ----

void drawGroupSettingsPage(t_groups* groups, menuPage* page) {
  t_font& f = mainFont;
  f.reset();
  f.setScale(0.7f, 0.7f);
  const float x = page->x, y = page->y;
  f.setColor(0xFFFFFF);
  f.drawText(gameText(DICTIO_COMMON, 669), x, y - 30);
  const float rx = x + 420;
  f.drawText(gameText(DICTIO_COMMON, 664), rx, y);
  // "languageGroup" holds the language's index + 1: its row of the language list names it.
  const int line = languageMenuLine(int(config.languageGroup) - 1);
  f.drawText(line ? gameText(DICTIO_MENU, line) : gameText(DICTIO_COMMON, 600), rx, y + 22);
  // The lock setting belongs to the host, so a member's page leaves this row empty.
  if (!groups->memberSide) f.drawText(gameText(DICTIO_MENU, config.grupoLocked ? 416 : 415), rx, y + 44);
  f.drawText(gameText(DICTIO_COMMON, 739), rx, y + 88);
  if (groups->banCount == 0) {
    f.drawText(gameText(DICTIO_COMMON, 740), rx, y + 110);
  } else {
    f.setColor(0xFF0000);
    // At most 18 bans are shown, in two columns of nine. Index 11 falls in column 1, row 2: 160 to
    // the right and 40 below the first name.
    for (int i = 0; i < groups->banCount && i < 18; i++)
      f.drawText(groups->bans[i], rx + float(i / 9) * 160, y + 110 + float(i % 9) * 20);
  }
  resetMainFont();
}
