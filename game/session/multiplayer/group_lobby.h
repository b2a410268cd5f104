// The group lobby: the lines of who is present (kept by the hosting machine, copied by the
// members), this machine's own line and description, the groups chat log, the per-frame lobby
// upkeep, the lobby page (451) and the calls that tie the groups screen to the host and client.
#pragma once

#include <cstdint>

#include "engine/text/wtext.h"

struct t_groups;
struct t_font;
struct menuPage;

constexpr int LOBBY_LINE_MAX = 8;
constexpr int LOBBY_TEXT_UNITS = 16;
// A member's line that is not refreshed for this long leaves the host's list; members refresh
// theirs at least this often.
constexpr float LOBBY_LINE_AGE_MAX = 30.0f;
constexpr float LOBBY_REFRESH_SECONDS = 10.0f;
// A member that joined less than this long ago plays no joined sound for the lines it receives.
constexpr float LOBBY_JOINED_QUIET = 5.0f;

struct lobbyLine {
  wchar nick[LOBBY_TEXT_UNITS];
  wchar characterName[LOBBY_TEXT_UNITS];
  int32_t statusTextId;  // common text of what the player is doing
  int32_t level;         // -1 unknown
  int32_t id;
  float timer;  // seconds since the line was last refreshed
};

struct t_lobbyLines {
  int32_t lobbyLineId;  // the last line id handed out
  int32_t count;
  lobbyLine lines[LOBBY_LINE_MAX];
  uint8_t flag;   // the host's game runs
  int32_t value;  // the map id of the host's running game, 0 while none runs
};
extern t_lobbyLines lobbyLines;
// This machine's own line: on the host the line it took for itself, on a member its id from the
// host's lobby info.
extern lobbyLine ownLobbyLine;

// Clears the lines, the id counter and the own line.
void clearLobbyRecord(t_lobbyLines* list);
// The next line id the host hands out (the first is 1).
int32_t lobbyLineId();
// Updates the line with that id or appends one; false when 8 are in use. An appended line with
// announce, once two or more are listed, plays the joined sound and sets the bottom icon.
bool addLobbyLine(t_lobbyLines* list, const wchar* nick, const wchar* characterName, int32_t id, int32_t statusTextId,
                  int32_t level, int announce);
// A member takes the host's list whole; a line new to it announces a join.
void adoptLobbyList(const t_lobbyLines& received);
lobbyLine* findLobbyLine(t_lobbyLines* list, int32_t id);
// Removes the line with that id; by index only 1..count-1 (the host's own line 0 stays).
bool removeLobbyLine(t_lobbyLines* list, int32_t id);
bool removeLobbyLineAt(t_lobbyLines* list, int index);

// ---- the own description ----
int32_t getOwnLevel();
// At most 15 characters and the end mark into buffer (16 units).
void getOwnName(wchar* buffer);
int32_t getOwnClassText();
// What the class text is chosen by, so that each case can be named apart.
struct ownDescriptionContext {
  int32_t inMenus;
  int32_t gameMode;         // 0 single player, 1 host, 2 client
  int32_t equippedClass;    // weapon class of the first equipped item that names one; 0 none
  int32_t roomX, roomY, roomZ;
  int32_t roomKind;
  int32_t hostEditing;      // the host edits a custom map
  int32_t mpMode, mapType, mapIndex;
};
int32_t ownClassTextFor(const ownDescriptionContext& c);
void fillLobbyDescription(lobbyLine* line);

// ---- the groups chat ----
constexpr int GROUP_CHAT_LINES = 20;
constexpr int GROUP_CHAT_UNITS = 64;
constexpr int GROUP_SPEAKERS = 8;
constexpr int GROUP_SPEAKER_UNITS = 16;
constexpr float GROUP_CHAT_WIDTH = 400.0f;
constexpr uint32_t GROUP_CHAT_OTHER_COLOUR = 0xFFFF00;
extern const uint32_t groupSpeakerColours[GROUP_SPEAKERS];
struct t_groupChat {
  wchar lines[GROUP_CHAT_LINES][GROUP_CHAT_UNITS];
  uint32_t colours[GROUP_CHAT_LINES];
  int32_t count;
  wchar speakers[GROUP_SPEAKERS][GROUP_SPEAKER_UNITS];
};
void clearGroupChat(t_groupChat* chat);
// A chat line of the group (from the host or a member): the colour a peer sent is not used, the
// speaker's slot decides it.
void addChatMessage(const wchar* text, uint32_t colour);
void addChatMessage(t_groups* groups, const wchar* text);
// The width of a text in the chat font; tests may measure without a font.
extern float (*groupChatTextWidth)(const wchar* text);

// ---- the lobby's session ----
// The own line's upkeep, once per frame while the screen is active.
void lobbyUpkeep(t_groups* groups);
// Sends the own state: the list on the host, the own entry on a member.
void plaft_tick();
void plaft_noop();
// Connects to the chosen group (its nick and address copied when it was chosen).
void plaft_startLobbyConnection();
// 2 the connection failed, 1 connected with a session id, 0 still connecting.
int plaft_pollLobbyConnection();
void plaft_leaveLobby();
const wchar* plaft_lobbyData();
// After the connection: the lobby is joined as a member (state 11).
void joinLobbyAsMember(t_groups* groups);
// After a successful first login: the lobby is made with the own line (state 7).
void hostLobby(t_groups* groups);
// Clears the chat, resets the screen's stack and opens page 451; with apply the edited group
// flags go into the configuration.
void openLobbyMenu(t_groups* groups, int apply);
// The group chat send of a typed text.
void sendGroupChat(const wchar* typed);
// The chat input page (452): opened from the lobby, Enter sends its text, Escape closes it;
// true when it took the frame's keys.
void openGroupChatInput(t_groups* groups);
bool groupChatInput(t_groups* groups);
// The lobby's start button (409 on a member, 410 on the host).
void lobbyStartButton(t_groups* groups);
// Page 451, every frame while it is on top.
void drawLobbyPage(t_groups* groups, menuPage* page);
