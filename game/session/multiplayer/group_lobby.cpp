// The group lobby: lines, the own description, the groups chat, the upkeep, page 451 and the
// calls between the groups screen and the multiplayer host and client.
#include "game/session/multiplayer/group_lobby.h"

#include <cmath>
#include <cstring>

#include "engine/core/error.h"
#include "engine/core/utils.h"
#include "engine/platform/input.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/save_slots.h"
#include "game/session/menus/main_menu.h"
#include "game/session/menus/menig.h"
#include "game/session/menus/ui_panel.h"
#include "game/session/multiplayer/groups.h"
#include "game/session/multiplayer/mp_client.h"
#include "game/rules/stream/mp_common.h"
#include "game/rules/characters/mp_records.h"
#include "game/session/multiplayer/mp_server.h"
#include "game/session/multiplayer/web_lobby.h"
#include "game/session/shell/config.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_utils.h"
#include "game/view/base/view_utils.h"
#include "game/session/shell/resources.h"
#include "game/view/base/sound.h"
#include "game/rules/world/world_map.h"

// Keeps the group's list of players, the player's own description and the group chat, and runs the
// lobby page with its way into a game. The host's list starts with its own line, while a member
// replaces its copy with each list it adopts. lobbyUpkeep compares the own description with the
// listed one and sends through plaft_tick, which passes on the whole list from a host and one
// entry from a member. Hosting or joining clears the list first, then fills the own line and opens
// page 451. The page draws from this shared state and handles its clicks in the same pass.
t_lobbyLines lobbyLines;
// The own line is kept apart from the list, so the upkeep can tell what changed since it was last
// listed. While its id is 0 the upkeep does not report it.
lobbyLine ownLobbyLine;

// Handed out in the order in which speakers first appear in the chat.
const uint32_t groupSpeakerColours[GROUP_SPEAKERS] = {0x60B2FF, 0xFDC7A4, 0xFF950C, 0xD2FDA4,
                                                      0xA4FDEB, 0xA4ACFD, 0xCAA4FD, 0xFDE415};

// Sounds of the lobby.
constexpr int SOUND_GROUP_JOINED = 33;  // "menu_group_joined"
constexpr int SOUND_CHAT = 124;         // "mp_chat.wav"
constexpr int SOUND_MENU_HOVER = 31;    // "menu_moveOption"
constexpr int SOUND_MENU_CLICK = 32;    // "menu_optionSelected"

static void playNamed(int index) {
  // An index outside the sound table plays nothing.
  if (index >= 0 && index < SOUND_FIELD_MAX) playSound(gameSound.named[index], 1.0f, 0, 0, 0);
}

// ---- lines ----

void clearLobbyRecord(t_lobbyLines* list) {
  // This also sets the id counter back to 0, so new ids start again at 1.
  std::memset(list, 0, sizeof *list);
  std::memset(&ownLobbyLine, 0, sizeof ownLobbyLine);
  // -1 stands for no known level, as in getOwnLevel.
  ownLobbyLine.level = -1;
}

// Counts up before returning, so the first id is 1 and 0 stays free to mean no id yet.
int32_t lobbyLineId() { return ++lobbyLines.lobbyLineId; }

// The pointer leads into the list itself: removing an earlier line shifts the entries, and it then
// shows another player's line. Returns null for an unknown id.
lobbyLine* findLobbyLine(t_lobbyLines* list, int32_t id) {
  for (int i = 0; i < list->count && i < LOBBY_LINE_MAX; i++)
    if (list->lines[i].id == id) return &list->lines[i];
  return nullptr;
}

// A member who has just joined receives players who were there before, and these should not be
// announced as newcomers.
static bool joinedQuietly() { return gGroups.memberSide && gGroups.joinedClock < LOBBY_JOINED_QUIET; }

static void announceJoin(const t_lobbyLines* list) {
  // With fewer than two lines there is nobody else to announce.
  if (list->count < 2 || joinedQuietly()) return;
  playNamed(SOUND_GROUP_JOINED);
  gGroups.bottomIcon = GROUP_ICON_JOINED_MEMBER;
}

// A known id is updated in place, and only a new id needs a free line, so a full list still
// accepts updates. Either way the timer goes back to 0, which keeps the line from ageing out in
// lobbyUpkeep. Null texts are stored as empty ones.
bool addLobbyLine(t_lobbyLines* list, const wchar* nick, const wchar* characterName, int32_t id, int32_t statusTextId,
                  int32_t level, int announce) {
  lobbyLine* line = findLobbyLine(list, id);
  const bool appended = line == nullptr;
  if (appended) {
    if (list->count >= LOBBY_LINE_MAX) return false;
    line = &list->lines[list->count++];
    std::memset(line, 0, sizeof *line);
    line->id = id;
  }
  wcopy(line->nick, LOBBY_TEXT_UNITS, nick ? nick : u"");
  wcopy(line->characterName, LOBBY_TEXT_UNITS, characterName ? characterName : u"");
  line->statusTextId = statusTextId;
  line->level = level;
  line->timer = 0;
  if (appended && announce) announceJoin(list);
  return true;
}

// Refuses index 0, which on the host is its own line. Later lines move up by one, so their indices
// change but their ids do not.
bool removeLobbyLineAt(t_lobbyLines* list, int index) {
  if (index < 1 || index >= list->count) return false;
  for (int i = index; i + 1 < list->count; i++) list->lines[i] = list->lines[i + 1];
  list->count--;
  // The slot left over at the end is cleared, so no stale copy of the last line remains.
  std::memset(&list->lines[list->count], 0, sizeof list->lines[0]);
  return true;
}

// Removes by id, which stays valid when lines shift. Returns false for an unknown id and for the
// host's own line.
bool removeLobbyLine(t_lobbyLines* list, int32_t id) {
  for (int i = 0; i < list->count; i++)
    if (list->lines[i].id == id) {
      if (i == 0) {
        // Only a member's copy has no own line first; the host's own line never goes.
        if (gGroups.hosting) return false;
        for (int k = 0; k + 1 < list->count; k++) list->lines[k] = list->lines[k + 1];
        list->count--;
        std::memset(&list->lines[list->count], 0, sizeof list->lines[0]);
        return true;
      }
      return removeLobbyLineAt(list, i);
    }
  return false;
}

void adoptLobbyList(const t_lobbyLines& received) {
  bool appended = false;
  // New ids must be looked for before the list is overwritten, as afterwards each received line
  // would be found.
  for (int i = 0; i < received.count; i++) appended = appended || !findLobbyLine(&lobbyLines, received.lines[i].id);
  // The received list brings its sender's id counter along; the local one is kept instead.
  const int32_t nextId = lobbyLines.lobbyLineId;
  lobbyLines = received;
  lobbyLines.lobbyLineId = nextId;
  if (appended) announceJoin(&lobbyLines);
}

// ---- the own description ----

static bool inMenus() { return mainMenu.active != 0; }

static prota* localProta() { return players.count > 0 ? players.seats[0].protaPtr : nullptr; }

static const mpPlayerRecord* ownRecord() {
  // In mode 1 the own record is the first seat. Otherwise the seat is found by comparing names
  // with the last used save slot.
  if (gameMode == 1) return mpPlayerRecords.seatCount > 0 ? &mpPlayerRecords.seats[0] : nullptr;
  const int slot = config.lastGame;
  if (slot < 0 || slot >= SAVE_SLOT_COUNT) return nullptr;
  const wchar* name = mpSaveSlots.slots[slot].name;
  for (int i = 0; i < mpPlayerRecords.seatCount && i < MP_SEAT_MAX; i++) {
    wchar recordName[MP_NAME_UNITS + 1];
    for (int k = 0; k < MP_NAME_UNITS; k++) recordName[k] = mpPlayerRecords.seats[i].name[k];
    // The record's name may fill all its units without an end mark, so it is compared through a
    // terminated copy.
    recordName[MP_NAME_UNITS] = 0;
    // An empty slot name matches no record, not even one with an empty name.
    if (name[0] && wcompare(recordName, name) == 0) return &mpPlayerRecords.seats[i];
  }
  return nullptr;
}

// Returns -1 in the menus or without a record, and 0 in mode 0 without a character. The lobby page
// shows a level only when it is above 0.
int32_t getOwnLevel() {
  if (inMenus()) return -1;
  if (gameMode == 0) {
    const prota* p = localProta();
    return p ? protaLevel(p) : 0;
  }
  const mpPlayerRecord* r = ownRecord();
  return r ? r->level : -1;
}

// The buffer must hold LOBBY_TEXT_UNITS. It is emptied first, so every early return leaves a valid
// empty text.
void getOwnName(wchar* buffer) {
  buffer[0] = 0;
  if (inMenus()) return;
  if (gameMode == 0) {
    const prota* p = localProta();
    if (p) wcopy(buffer, LOBBY_TEXT_UNITS, p->head.name);
    return;
  }
  const mpPlayerRecord* r = ownRecord();
  if (!r) return;
  int n = 0;
  for (; n < MP_NAME_UNITS && n < LOBBY_TEXT_UNITS - 1 && r->name[n]; n++) buffer[n] = r->name[n];
  buffer[n] = 0;
}

// Picks the status text from the context alone, without reading globals. The first match wins: the
// menus, then in mode 0 an equipped class before the room, otherwise map editing before the
// multiplayer mode.
int32_t ownClassTextFor(const ownDescriptionContext& c) {
  if (c.inMenus) return 676;
  if (c.gameMode == 0) {
    // Class 5 is out of sequence: 5 gives 696, while 6 to 11 give 690 to 695.
    if (c.equippedClass >= 5 && c.equippedClass <= 11) return c.equippedClass == 5 ? 696 : 690 + (c.equippedClass - 6);
    // This one room gets the text of kind 17, whatever its own kind is.
    if (c.roomX == 7 && c.roomY == 1 && c.roomZ == 1) return 688;
    switch (c.roomKind) {
      case 2: return 678;
      case 4: return c.roomZ == 2 ? 689 : 679;
      case 6: return 680;
      case 8: return 681;
      case 10: return 682;
      case 11: return 683;
      case 12: return 684;
      case 14: return 685;
      case 15: return 686;
      case 16: return 687;
      case 17: return 688;
      default: return 677;
    }
  }
  if (c.hostEditing) return 698;
  switch (c.mpMode) {
    case 0:
      if (c.mapType == 1) return 697;
      if (c.mapType != 0) return 713;
      // Indices 0 to 6 give 699 to 705; any other falls back to the general text 713.
      return c.mapIndex >= 0 && c.mapIndex <= 6 ? 699 + c.mapIndex : 713;
    case 1: return 707;
    case 2: return 706;
    case 3:
      if (c.mapType != 0) return 708;
      // Indices 0 to 2 give 709 to 711, any other 708.
      return c.mapIndex >= 0 && c.mapIndex <= 2 ? 709 + c.mapIndex : 708;
    case 4: return 712;
    default: return c.mpMode > 4 ? 714 : 713;
  }
}

// Gathers the current state into a context and leaves the choice to ownClassTextFor. Character and
// room are looked up only in mode 0 outside the menus.
int32_t getOwnClassText() {
  ownDescriptionContext c{};
  c.inMenus = inMenus();
  c.gameMode = int32_t(gameMode);
  c.hostEditing = gameMode == 1 && mainMenu.customMapEditing;
  c.mpMode = mp_mode;
  c.mapType = mainMenu.gameKind;
  c.mapIndex = webLobby.publishMapIndex;
  if (!c.inMenus && gameMode == 0) {
    const player* seat = players.count > 0 ? &players.seats[0] : nullptr;
    const prota* p = localProta();
    if (p)
      for (int i = 0; i < p->items.count && i < BAG_ITEM_MAX; i++) {
        const item& it = p->items.items[i];
        if (!it.type || it.state != ITEM_STATE_EQUIPPED || it.type->kind == 119) continue;
        // The class is in the low four bits: a word of 0x27 gives 7, and so text 691. The first
        // equipped item with a class from 5 to 11 decides.
        const int cls = it.type->classWord & 15;
        if (cls >= 5 && cls <= 11) {
          c.equippedClass = cls;
          break;
        }
      }
    if (seat) {
      c.roomX = seat->roomX;
      c.roomY = seat->roomY;
      c.roomZ = seat->roomZ;
      // The position is checked before it is used as an index; outside the map roomKind keeps its
      // initial value.
      if (c.roomX >= 0 && c.roomX < MAP_ROOMS_X && c.roomY >= 0 && c.roomY < MAP_ROOMS_Y && c.roomZ >= 0 &&
          c.roomZ < MAP_LEVELS)
        c.roomKind = theWorldMap.rooms[roomIndex(c.roomX, c.roomY, c.roomZ)].kind;
    }
  }
  return ownClassTextFor(c);
}

// Leaves id and timer alone, so the own line can be refreshed without losing its place in the
// list.
void fillLobbyDescription(lobbyLine* line) {
  line->statusTextId = getOwnClassText();
  line->level = getOwnLevel();
  wcopy(line->nick, LOBBY_TEXT_UNITS, plaft_lobbyData());
  getOwnName(line->characterName);
}

// ---- the chat ----

static float fontTextWidth(const wchar* text) {
  // Without the font a character counts as 8 px, so lines can still be broken.
  if (!gGroups.fontReady) return float(wlen(text)) * 8.0f;
  return gGroups.font.textWidth(text);
}
// Line breaking measures through this pointer, so another measure can be put in its place.
float (*groupChatTextWidth)(const wchar* text) = fontTextWidth;

void clearGroupChat(t_groupChat* chat) { std::memset(chat, 0, sizeof *chat); }

// The speaker is the text before the first colon. Names take the slots from the front without
// gaps, so the first empty slot means the name is new. Once the slots are used up, further
// speakers share the other colour.
static uint32_t speakerColour(t_groupChat* chat, const wchar* text) {
  int colon = -1;
  for (int i = 0; text[i]; i++)
    if (text[i] == ':') {
      colon = i;
      break;
    }
  // No colon, or one at the very start, means there is no speaker name.
  if (colon <= 0) return GROUP_CHAT_OTHER_COLOUR;
  wchar speaker[GROUP_SPEAKER_UNITS];
  // Longer names are cut, so two names that agree up to the cut share a slot and a colour.
  const int n = colon < GROUP_SPEAKER_UNITS - 1 ? colon : GROUP_SPEAKER_UNITS - 1;
  for (int i = 0; i < n; i++) speaker[i] = text[i];
  speaker[n] = 0;
  // A slot is the speaker's only when the whole name matches: "Al" is not "Alice".
  for (int s = 0; s < GROUP_SPEAKERS; s++) {
    if (!chat->speakers[s][0]) {
      wcopy(chat->speakers[s], GROUP_SPEAKER_UNITS, speaker);
      return groupSpeakerColours[s];
    }
    if (wcompare(chat->speakers[s], speaker) == 0) return groupSpeakerColours[s];
  }
  return GROUP_CHAT_OTHER_COLOUR;
}

// The length must be below GROUP_CHAT_UNITS to leave room for the end mark. When the log is full
// the oldest line drops out and the others move up with their colours.
static void appendChatLine(t_groupChat* chat, const wchar* text, int length, uint32_t colour) {
  if (chat->count >= GROUP_CHAT_LINES) {
    for (int i = 0; i + 1 < GROUP_CHAT_LINES; i++) {
      std::memcpy(chat->lines[i], chat->lines[i + 1], sizeof chat->lines[i]);
      chat->colours[i] = chat->colours[i + 1];
    }
    chat->count = GROUP_CHAT_LINES - 1;
  }
  wchar* line = chat->lines[chat->count];
  for (int i = 0; i < length; i++) line[i] = text[i];
  line[length] = 0;
  chat->colours[chat->count] = colour;
  chat->count++;
}

void addChatMessage(t_groups* groups, const wchar* text) {
  if (!text) return;
  groups->bottomIcon = GROUP_ICON_CHAT;
  playNamed(SOUND_CHAT);
  t_groupChat* chat = &groups->chat;
  // The colour is chosen once from the whole message, as only its first line carries the name. An
  // empty text still sets the icon and plays the sound but adds no line.
  const uint32_t colour = speakerColour(chat, text);
  // Lines break at 400 pixels or 63 characters, whichever comes first.
  const int total = wlen(text);
  int start = 0;
  while (start < total) {
    int end = start;
    wchar probe[GROUP_CHAT_UNITS];
    while (end < total && end - start < GROUP_CHAT_UNITS - 1) {
      const int n = end - start + 1;
      for (int i = 0; i < n; i++) probe[i] = text[start + i];
      probe[n] = 0;
      // The test is skipped for the first character, so each line takes at least one and the loop
      // ends even if that character is too wide. 130 narrow characters break into 63, 63 and 4.
      if (end > start && groupChatTextWidth(probe) > GROUP_CHAT_WIDTH) break;
      end++;
    }
    appendChatLine(chat, text + start, end - start, colour);
    start = end;
  }
}

// The colour passed in is ignored; the speaker's name decides.
void addChatMessage(const wchar* text, uint32_t) { addChatMessage(&gGroups, text); }

// ---- the session ----

const wchar* plaft_lobbyData() { return webLobby.nick; }

void plaft_noop() {}

void plaft_tick() {
  if (gGroups.hosting)
    sendLobbyList();
  else if (gameCore.clientWanted && gMpClient.connected)
    sendLobbyEntry();
}

// Only starts the connection; plaft_pollLobbyConnection has to be called afterwards to learn the
// outcome. It is an error to call this while a client is already wanted.
void plaft_startLobbyConnection() {
  if (gameCore.clientWanted) appError("needsMpClient in plaft_startLobbyConnection");
  if (gMpClient.connected && gMpClient.accepted && gMpClient.state >= MP_CLIENT_STATE_JOIN_WAIT)
    appError("gMpClient.connected in plaft_startLobbyConnection");
  char line[GROUP_STATUS_SIZE];
  char nick[GROUP_NICK_UNITS * 3];
  narrow(nick, sizeof nick, gGroups.chosenNick);
  std::snprintf(line, sizeof line, "Connecting to group of %s (%s)...", nick, gGroups.chosenIp);
  addGroupStatus(line);
  gameCore.clientWanted = 1;
  clientConnectTo(&gMpClient, gGroups.chosenIp, 1);
}

// Returns 0 while still waiting, 1 when connected and 2 when the attempt has ended without a
// connection.
int plaft_pollLobbyConnection() {
  if (gMpClient.state == MP_CLIENT_STATE_IDLE) {
    // Without this the next plaft_startLobbyConnection would stop with an error.
    gameCore.clientWanted = 0;
    return 2;
  }
  // The state alone is not enough: the session number must have arrived too, since later messages
  // such as the leave message carry it.
  if (gMpClient.state == MP_CLIENT_STATE_CONNECTED_IDLE && gMpClient.session != 0) {
    addGroupStatus("Connected.");
    return 1;
  }
  return 0;
}

void plaft_leaveLobby() {
  if (gMpClient.connected) {
    mpMsgBegin();
    mpPutByte(MPID_LOBBY_LEAVE);
    mpPutNumber(gMpClient.session);
    mpPutNumber(ownLobbyLine.id);
    clientSend();
    // The leave message is flushed out before the client stops being wanted below.
    clientFlush();
  }
  gameCore.clientWanted = 0;
}

void openLobbyMenu(t_groups* groups, int apply) {
  clearGroupChat(&groups->chat);
  closeAllMenuPages(&groups->menu);
  groups->menu.mode = MENIG_GROUPS;
  menigPushPage(&groups->menu, 451);
  menigRebuildPages(&groups->menu);
  // Set again after the page calls, so the mode holds whatever they did to it.
  groups->menu.mode = MENIG_GROUPS;
  // With apply set, the flags chosen on the screen are also stored in the configuration and saved.
  if (apply) {
    std::memcpy(config.grupoBool, groups->settingsFlags, sizeof config.grupoBool);
    saveConfig(&config, 0);
  }
}

void joinLobbyAsMember(t_groups* groups) {
  if (groups->hosting) appError("Master Lobby is asking for an ID");
  // Must come before the own line is filled, because it wipes that line as well.
  clearLobbyRecord(&lobbyLines);
  fillLobbyDescription(&ownLobbyLine);
  openLobbyMenu(groups, 0);
  groups->state = GRUPO_STATUS_LOBBY_CLIENT;
  // Starts the quiet time in which joinedQuietly holds back the join sound.
  groups->joinedClock = 0;
  groups->lobbyClock = 0;
  // Asks the host to take this player in. The own line has no id at this point, so the upkeep
  // sends nothing about it until one is set.
  mpMsgBegin();
  mpPutByte(MPID_LOBBY_REQUEST);
  clientSend();
  groups->bottomIcon = GROUP_ICON_JOINED;
  playNamed(SOUND_GROUP_JOINED);
}

void hostLobby(t_groups* groups) {
  startServer(&gMpServer);
  groups->hosting = 1;
  clearLobbyRecord(&lobbyLines);
  fillLobbyDescription(&ownLobbyLine);
  // Taken after the list was cleared, which reset the counter, so the host gets id 1. Its line
  // goes in first, at the index removeLobbyLineAt refuses to remove.
  ownLobbyLine.id = lobbyLineId();
  if (!addLobbyLine(&lobbyLines, ownLobbyLine.nick, ownLobbyLine.characterName, ownLobbyLine.id,
                    ownLobbyLine.statusTextId, ownLobbyLine.level, 0))
    appError("No space to insert you in the lobby list");
  openLobbyMenu(groups, 0);
  groups->state = GRUPO_STATUS_LOBBY_HOST;
  groups->lobbyClock = 0;
}

// Keeps the lobby up to date in three steps: it reports the own line when it changed, passes on
// whether and where the hosted game runs, and on the host drops members that have gone silent.
void lobbyUpkeep(t_groups* groups) {
  // A text id of 0 means the description has not been filled yet.
  if (ownLobbyLine.statusTextId == 0) {
    ownLobbyLine.statusTextId = getOwnClassText();
    ownLobbyLine.level = getOwnLevel();
    getOwnName(ownLobbyLine.characterName);
  }
  const bool lobby = groups->state == GRUPO_STATUS_RELOGIN || groups->state == GRUPO_STATUS_LOBBY_HOST ||
                     groups->state == GRUPO_STATUS_LOBBY_CLIENT;
  if (secondPulse > 0 && lobby && ownLobbyLine.id != 0) {
    lobbyLine* listed = findLobbyLine(&lobbyLines, ownLobbyLine.id);
    // The own id is missing from the list, so the entry is sent again without waiting for a
    // change.
    if (!listed) {
      plaft_tick();
    } else {
      fillLobbyDescription(&ownLobbyLine);
      const bool changed = listed->statusTextId != ownLobbyLine.statusTextId || listed->level != ownLobbyLine.level ||
                           wcompare(listed->nick, ownLobbyLine.nick) != 0 ||
                           wcompare(listed->characterName, ownLobbyLine.characterName) != 0;
      // An unchanged line is repeated after LOBBY_REFRESH_SECONDS as well, because the host
      // removes lines whose timer is not reset in time.
      if (changed || groups->lobbyClock >= LOBBY_REFRESH_SECONDS) {
        wcopy(listed->nick, LOBBY_TEXT_UNITS, ownLobbyLine.nick);
        wcopy(listed->characterName, LOBBY_TEXT_UNITS, ownLobbyLine.characterName);
        listed->statusTextId = ownLobbyLine.statusTextId;
        listed->level = ownLobbyLine.level;
        groups->lobbyClock = 0;
        plaft_tick();
      }
    }
  }
  if (groups->hosting) {
    // The members learn whether the game runs and which map it plays: the save-slot page bars
    // the characters that may not join that map.
    const uint8_t running = gameCore.hostWanted ? 1 : 0;
    // Reported as 0 while no game runs, so a change of map in the menus does not trigger a send.
    const int32_t mapId = running ? partida.mapId : 0;
    if (running != lobbyLines.flag || mapId != lobbyLines.value) {
      lobbyLines.flag = running;
      lobbyLines.value = mapId;
      plaft_tick();
    }
  }
  if (groups->state == GRUPO_STATUS_LOBBY_HOST || groups->state == GRUPO_STATUS_LOBBY_CLIENT) {
    groups->lobbyClock += gameDt;
    groups->joinedClock += gameDt;
    if (groups->hosting) {
      bool removed = false;
      // Runs backwards because a removal shifts the later lines, and stops at 1 because the host's
      // own line does not age.
      for (int i = lobbyLines.count - 1; i >= 1; i--) {
        lobbyLines.lines[i].timer += gameDt;
        // The removal stands left of the ||, so it is carried out even when an earlier line has
        // already set the flag.
        if (lobbyLines.lines[i].timer >= LOBBY_LINE_AGE_MAX) removed = removeLobbyLineAt(&lobbyLines, i) || removed;
      }
      // However many lines went, the list is sent once.
      if (removed) sendLobbyList();
    }
  }
}

void sendGroupChat(const wchar* typed) {
  if (!typed || !typed[0]) return;
  wchar line[MP_CHAT_UNITS_MAX + 1];
  // The nick and colon in front are what speakerColour later reads to choose the colour.
  wformat(line, MP_CHAT_UNITS_MAX + 1, u"%s: %s", plaft_lobbyData(), typed);
  if (gGroups.hosting) {
    // The host adds its line to its own log directly; a member only sends it.
    addChatMessage(&gGroups, line);
    serverSendColouredChat(line, 2, 0);
  } else if (gMpClient.connected && gMpClient.session != 0) {
    clientSendColouredChat(line, 2, 0);
  }
}

void openGroupChatInput(t_groups* groups) {
  groups->menu.mode = MENIG_GROUPS;
  // Emptied before the page opens, so no earlier input shows up in it.
  groups->menu.text[0] = 0;
  menigPushPage(&groups->menu, 452);
  groups->menu.mode = MENIG_GROUPS;
}

// Returns true when it used up the key, and false for other keys or when page 452 is not on top.
bool groupChatInput(t_groups* groups) {
  t_menig& m = groups->menu;
  if (m.pageType != 452 || !m.topPage) return false;
  if (inputState.pressed[KEY_ENTER]) {
    // Enter on an empty line closes the page without sending anything.
    if (m.text[0]) sendGroupChat(m.text);
    m.text[0] = 0;
    popMenuPage(&m);
    return true;
  }
  if (inputState.pressed[KEY_ESCAPE]) {
    m.text[0] = 0;
    popMenuPage(&m);
    return true;
  }
  return false;
}

// A member can go on only when the host reports a running game and the member is in the menus;
// otherwise a popup tells why not. A host must be in the menus too, and then starts the game and
// closes the groups screen.
void lobbyStartButton(t_groups* groups) {
  playNamed(SOUND_MENU_CLICK);
  if (groups->memberSide) {
    if (!lobbyLines.flag) {
      showPopup(&groups->popups, gameText(DICTIO_COMMON, 719), 0, POPUP_OK, 0);
      return;
    }
    if (!inMenus()) {
      showPopup(&groups->popups, gameText(DICTIO_COMMON, 720), 0, POPUP_OK, 0);
      return;
    }
    // The member joins through the front end from the multiplayer save slots.
    gameMode = 2;
    wcopy(mainMenu.serverAddress, MENU_ADDRESS_SIZE, u"");
    widen(mainMenu.serverAddress, MENU_ADDRESS_SIZE, groups->chosenIp);
    groups->menu.mode = MENIG_GROUPS;
    menigPushPage(&groups->menu, 504);
    menigRebuildPages(&groups->menu);
    groups->menu.mode = MENIG_GROUPS;
    return;
  }
  if (!inMenus()) {
    showPopup(&groups->popups, gameText(DICTIO_COMMON, 720), 0, POPUP_OK, 0);
    return;
  }
  startHostedGroupGame();
  groups->closing = 1;
}

// ---- page 451 ----

static const int LINE_PORTRAITS[7] = {36, 38, 42, 43, 44, 45, 46};
// Used from the eighth line on, when the seven portraits above are used up.
constexpr int OTHER_PORTRAIT = 26;
constexpr int KICK_IMAGE = 221;
constexpr float LOBBY_PANEL_X = 40, LOBBY_PANEL_Y = 40;

// Draws nothing when the database or the image is missing. A width or height of 0 keeps the
// image's own size.
static void putImage(t_idb* idb, int image, float x, float y, float w, float h, float transparency) {
  if (!idb || !idb->getImage(image)) return;
  t_sprite s;
  std::memset(&s, 0, sizeof s);
  s.init();
  s.setImage(idb, image);
  s.setPos(x, y);
  if (w > 0 && h > 0) s.setSize(w, h);
  s.setAlpha(transparency);
  putSprite(s);
}

// The right and lower borders lie outside: x = 485 with w = 235 covers 485 to 719, so adjoining
// areas do not both react.
static bool mouseIn(float x, float y, float w, float h) {
  const t_mouse& m = inputState.mouse;
  return float(m.x) >= x && float(m.y) >= y && float(m.x) < x + w && float(m.y) < y + h;
}

// While a popup is open the page underneath ignores clicks.
static bool clickedIn(float x, float y, float w, float h) {
  return inputState.mouse.leftPressed && mouseIn(x, y, w, h) && topPopupAction(&gGroups.popups) < 0;
}

void drawLobbyPage(t_groups* groups, menuPage* page) {
  // The page's clicks are in the menus' view, where the stack drew it.
  setMenuViewport(&groups->menu, 1);
  mapMouseToView(inputState);
  // A reference to the shared main font, not a copy, so it has to be reset when the page is done.
  t_font& f = mainFont;
  f.reset();
  // Set before initUiPanel, whose font copy takes over this scale for the title.
  f.setScale(0.7f, 0.7f);
  t_uiPanel panel;
  initUiPanel(&panel);
  // 70 by 68 cells at (40, 40) give an inner area from 50 to 750 across and 50 to 730 down.
  setUiPanelSize(&panel, 70, 68);
  setUiPanelPos(&panel, int(LOBBY_PANEL_X), int(LOBBY_PANEL_Y));
  drawUiPanelFrame(&panel, 1);
  drawUiPanelTitle(&panel, gameText(DICTIO_COMMON, 668));
  const float left = float(panel.innerX), top = float(panel.innerY);
  if (debugMode) {
    f.setColor(0xFFFF00);
    f.drawText(groups->chosenNick, left, top - 18);
  }
  // The chat log at the top left.
  t_font& chatFont = groups->fontReady ? groups->font : mainFont;
  // Log lines are at most 400 px wide unless a single character exceeds that, which leaves a 20 px
  // gap before the player lines at left + 420.
  for (int i = 0; i < groups->chat.count; i++) {
    chatFont.setColor(groups->chat.colours[i]);
    chatFont.drawText(groups->chat.lines[i], left, top + float(i) * 20);
  }
  // The lines, 60 pixels apart, right of the chat.
  const float linesX = left + 420;
  for (int i = 0; i < lobbyLines.count; i++) {
    const lobbyLine& l = lobbyLines.lines[i];
    const float y = top + float(i) * 60;
    drawFilledBox(linesX, y, 50, 50, 0x000000, 0);
    putImage(portraitsImages, i < 7 ? LINE_PORTRAITS[i] : OTHER_PORTRAIT, linesX, y, 50, 50, 0);
    wchar text[128];
    // Without a name or a level above 0, as for a player in the menus, only the nick is shown.
    if (l.characterName[0] && l.level > 0) {
      wformat(text, 128, u"%s - %s (%s %d)", l.nick, l.characterName, gameText(DICTIO_COMMON, 43), int(l.level));
      f.setColor(0xFEAD00);
    } else {
      wcopy(text, 128, l.nick);
      f.setColor(0xFFFFFF);
    }
    f.drawText(text, linesX + 60, y + 4);
    f.setColor(0x8080FF);
    f.drawText(gameText(DICTIO_COMMON, l.statusTextId), linesX + 60, y + 26);
    // The host can remove any line but its own, which is at index 0.
    if (groups->hosting && i > 0) {
      const float kx = linesX + 220, ky = y + 4;
      putImage(miscImages, KICK_IMAGE, kx, ky, 20, 20, 0);
      if (clickedIn(kx, ky, 20, 20)) {
        // Stored as an id and not as an index, since lines may shift while the question is open.
        // The click only asks; nothing is removed here.
        groups->kickTarget = l.id;
        wchar question[256];
        char nick[LOBBY_TEXT_UNITS * 3];
        narrow(nick, sizeof nick, l.nick);
        // %S takes the narrowed nick, while %s takes the wide texts.
        wformat(question, 256, u"%s %S %s", gameText(DICTIO_COMMON, 745), nick, gameText(DICTIO_COMMON, 746));
        showPopup(&groups->popups, question, GROUP_POPUP_KICK, POPUP_YES, POPUP_FLAG_OWN_TEXT);
      }
    }
  }
  // The chat input row below the log: a click opens the input page.
  const float inputY = top + 20 * GROUP_CHAT_LINES + 10;
  drawFilledBox(left, inputY, 400, 20, 0x202040, 0.3f);
  // The page check keeps a second click from pushing another input page on top of the first.
  if (clickedIn(left, inputY, 400, 20) && groups->menu.pageType != 452) openGroupChatInput(groups);
  if (groups->hosting) {
    const float dx = 485, dy = 675;
    // Without a description a red prompt blinks in its place, shown for the first 0.6 of each
    // second.
    if (groups->description[0]) {
      f.setColor(0x8080FF);
      f.drawText(groups->description, dx, dy);
    } else if (std::fmod(gameTime, 1.0f) < 0.6f) {
      f.setColor(0xFF0000);
      f.drawText(gameText(DICTIO_COMMON, 832), dx, dy);
    }
    if (clickedIn(dx, dy, 235, 20)) editGroupDescription();
    const bool locked = config.grupoLocked != 0;
    f.setColor(0xFFFFFF);
    f.drawText(gameText(DICTIO_COMMON, locked ? 735 : 733), left, 700);
    const wchar* toggle = gameText(DICTIO_COMMON, locked ? 736 : 734);
    const float tx = left + 200;
    const bool over = mouseIn(tx, 700, 150, 20);
    f.setColor(over ? 0xFFFF00 : 0xFEAD00);
    f.drawText(toggle, tx, 700);
    // The click sets the opposite of the present state, matching the label drawn beside it.
    if (clickedIn(tx, 700, 150, 20)) setGrupoLocked(locked ? 0 : 1);
  }
  // The start button.
  const float bx = 345, by = groups->memberSide ? 625 : 605;
  // A member's button is dimmed until the host reports a running game. It still takes clicks, and
  // lobbyStartButton then answers with a popup.
  const bool enabled = !groups->memberSide || lobbyLines.flag;
  const bool over = mouseIn(bx, by, 200, 40);
  // The sound plays only when the mouse enters the button; hoverStart remembers the last frame.
  if (over && !groups->hoverStart) playNamed(SOUND_MENU_HOVER);
  groups->hoverStart = over;
  putImage(menuImages, over && enabled ? 10 : 9, bx, by, 0, 0, enabled ? 0 : 0.5f);
  f.setAlignX(2);
  f.setColor(0xFFFFFF);
  f.setAlpha(enabled ? 0 : 0.5f);
  f.drawText(gameText(DICTIO_MENU, groups->memberSide ? 409 : 410), bx + 100, by + 10);
  f.reset();
  if (clickedIn(bx, by, 200, 40)) lobbyStartButton(groups);
  (void)page;
  // The main font is shared, so its settings are put back for whatever is drawn next.
  resetMainFont();
}
