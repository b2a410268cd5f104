// The multiplayer host. Every packet is a peer's: a bad one is dropped with its log line, and a
// sender acts only for the seat its own connection holds.
#include "game/session/multiplayer/mp_server.h"

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "engine/core/alloc.h"
#include "engine/core/error.h"
#include "engine/core/utils.h"
#include "engine/core/log.h"
#include "engine/files/file.h"
#include "engine/platform/clock.h"
#include "engine/render/sprite.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/equipment.h"
#include "game/rules/characters/join_check.h"
#include "game/rules/characters/player_input.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/save_game.h"
#include "game/rules/characters/save_slots.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_sync.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/fx_records.h"
#include "game/session/menus/main_menu.h"
#include "game/session/menus/popups.h"
#include "game/view/effects/floating_texts.h"
#include "game/session/multiplayer/group_lobby.h"
#include "game/session/multiplayer/mp_chat.h"
#include "game/session/multiplayer/mp_client.h"
#include "game/view/room/room_display.h"
#include "game/rules/characters/mp_records.h"
#include "game/rules/stream/chunk_tags.h"
#include "game/session/shell/config.h"
#include "game/rules/base/game_state.h"
#include "game/view/base/view_state.h"
#include "game/session/shell/app_state.h"
#include "game/rules/base/game_utils.h"
#include "game/view/base/view_utils.h"
#include "game/session/shell/game_view.h"
#include "game/session/shell/resources.h"
#include "game/view/base/sound.h"
#include "game/session/shell/world_build.h"
#include "game/rules/world/room_cache.h"

// Runs the host side of a multiplayer session around one global state, gMpServer. Each tick
// serverTick samples the connections, advances the match countdown, reads a bounded number of
// network events, then clears out connections that waited too long. A connection starts in the
// pending list and leaves it by joining a game, taking a lobby line, closing or running out of
// time. Packets pass through serverHandleMessage, which ties the sender to a seat or lobby line by
// its connection, not just by the id it writes. Replies are built in the shared gMpCommon buffer,
// so a message must be begun, filled and sent before the next one is begun.
int32_t localUniqueId = 0;
t_mpServer gMpServer;
// Counted for every stream offered to sendTurno with a seat in range, before it is known whether a
// peer or connection exists, so seat 0 and streams that are held back count too.
uint32_t turnosSent[MP_TURNO_SEATS];
int32_t lastTurnoLength[MP_TURNO_SEATS];

static const uint32_t SYSTEM_COLOUR = 0xAE2FFF;

namespace {
// Adds the time of its scope to the host's networking time.
struct networkTimer {
  // The destructor adds the elapsed time, so every early return of the timed function is counted.
  // A timed scope inside another timed scope would count its span twice.
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  ~networkTimer() {
    gMpServer.networkSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
};
}  // namespace
static const uint32_t ERROR_COLOUR = 0xFF0000;

static void forgetPending(netConnection c);
static void pendConnection(netConnection c);
static void grantDownload(netConnection c);
static void dropDownload(netConnection c);
static bool hasLobbyBinding(netConnection c);
static int lobbyLineOf(netConnection connection);
static void freeKeptCharacters();

// ---- start and stop

void startServer(t_mpServer* server) {
  // A second start while running changes nothing, so seats, session id and log survive it. To get
  // a new session, stopServer has to run first.
  if (server->running) return;
  netPeer* peer = netStartHost(mpPort(), NET_HOST_CONNECTIONS_MAX);
  std::memset(server->seatConnection, 0, sizeof server->seatConnection);
  std::memset(server->lobby, 0, sizeof server->lobby);
  std::memset(server->rings, 0, sizeof server->rings);
  std::memset(server->congested, 0, sizeof server->congested);
  std::memset(server->pingOutstanding, 0, sizeof server->pingOutstanding);
  std::memset(server->pending, 0, sizeof server->pending);
  std::memset(server->seatLostSince, 0, sizeof server->seatLostSince);
  std::memset(server->downloads, 0, sizeof server->downloads);
  freeKeptCharacters();
  // A wait set before the start is kept. Only zero is replaced by the default, so zero cannot be
  // used to mean "expel at once".
  if (!server->ghostMs) server->ghostMs = MP_GHOST_MS;
  server->refusedConnections = 0;
  server->expelledGhosts = 0;
  server->droppedChats = 0;
  server->peer = peer;
  // The mask clears the top bit, so the session id is never negative. Lobby messages carry it
  // back, and checkSessionId refuses those that belong to an earlier start.
  server->session = int32_t(platformMilliseconds() & 0x7FFFFFFF);
  server->running = 1;
  server->pingTimer = 0;
  server->countdown = 0;
  server->packetsReceived = server->messagesSent = server->droppedMessages = 0;
  mpOpenLog("morvak_mp/save/log_server.txt");
  mpLog("Session Started\n");
  // Without a port the server still counts as running, but serverTick, serverSend and serverFlush
  // all return early on the null peer, so the game goes on with nobody able to connect.
  if (!peer) mpLog("ERROR: the port %d could not be taken\n", mpPort());
  server->state = MP_SERVER_STATE_STARTED;
}

// Tears down in an order that matters: the peer goes first, while its connection handles still
// mean something, and the tables that hold those handles are emptied afterwards. The served map is
// freed last and its size zeroed with it.
void stopServer(t_mpServer* server) {
  // What was sent last (the game's end) reaches every client before its connection closes.
  if (server->peer) netDestroyAfterSends(server->peer, 1000);
  std::memset(server->downloads, 0, sizeof server->downloads);
  std::memset(server->pending, 0, sizeof server->pending);
  freeKeptCharacters();
  server->peer = nullptr;
  server->running = 0;
  server->state = 0;
  std::memset(server->seatConnection, 0, sizeof server->seatConnection);
  mpCloseLog();
  if (server->servedMap) pfree2(server->servedMap, 0);
  server->servedMap = nullptr;
  server->servedMapSize = 0;
}

void loadServedMap(const char* fileName) {
  // The old map, pointer and size go before the new file is read. While the size is 0 every piece
  // request fails its range check, so a freed buffer is never served.
  if (gMpServer.servedMap) pfree2(gMpServer.servedMap, 0);
  gMpServer.servedMap = nullptr;
  gMpServer.servedMapSize = 0;
  int n = 0;
  uint8_t* bytes = qv_fileHard::readWholeFile(fileName, &n);
  if (!bytes) appError("Map does not exists");
  gMpServer.servedMap = bytes;
  gMpServer.servedMapSize = n;
}

// ---- sends

void serverSend(int target) {
  // The target picks the receiver: 0 is every connection, including those in the lobby or still
  // pending; a negative one is the sender of the packet being handled; a positive one is that
  // seat. Negative targets therefore only make sense inside serverHandleMessage, since
  // packetConnection is 0 outside it.
  t_mpServer& s = gMpServer;
  if (!s.peer) return;
  const uint8_t* data = gMpCommon.data;
  const int length = gMpCommon.length;
  // An oversized message is dropped whole, never cut, because the receiver parses it field by
  // field. It is counted apart in netOversizedSends.
  if (length > NET_PACKET_MAX) {
    mpLog("ERROR: message of %d bytes not sent\n", length);
    netOversizedSends++;
    return;
  }
  if (target == 0) {
    netBroadcast(s.peer, data, length);
  } else if (target < 0) {
    netSend(s.peer, s.packetConnection, data, length);
  } else if (target < players.count && target < PLAYER_MAX) {
    netSend(s.peer, s.seatConnection[target], data, length);
  }
  s.messagesSent++;
}

void serverSendId(int id, int target) {
  mpMsgBegin();
  mpPutByte(uint8_t(id));
  serverSend(target);
}

void serverFlush() {
  networkTimer timer;
  if (gMpServer.peer) netFlush(gMpServer.peer);
}

static void sendDisconnect(int reason, int target) {
  mpMsgBegin();
  mpPutByte(MPID_DISCONNECT);
  mpPutByte(uint8_t(reason));
  serverSend(target);
}

static void messageLine(const wchar* text, uint32_t colour) { wrapTextLines(&theGameView, text, colour); }

// A line about a seat that names its player as the players know it, by the character's name.
static void playerLine(int first, int seat, int second, uint32_t colour) {
  // A seat out of range or without a character still gives a line, with "?" for the name.
  const prota* p = seat >= 0 && seat < players.count ? players.seats[seat].protaPtr : nullptr;
  wchar line[256];
  wformat(line, 256, u"%s %s %s", gameText(DICTIO_COMMON, first), p ? p->head.name : u"?", gameText(DICTIO_COMMON, second));
  messageLine(line, colour);
}

// Effect 35 at the character's body in its room: the puff of a player coming or going.
static void recordSeatPuff(const player* seat) {
  bicho* body = bichoOfPlayer(seat);
  room* r = roomOfPlayer(seat);
  if (body && r) recordFxDebris(&r->registro, int32_t(body->x), int32_t(body->y), 5);
}

// Shows the line on the host only for scope 1; for other scopes the caller adds it to the chat
// itself, as handleChat does. The text is copied into a bounded buffer first, so an overlong line
// is cut to MP_CHAT_UNITS_MAX and a null one becomes empty.
void sendChat(const wchar* text, uint32_t colour, int beep, int scope) {
  wchar line[MP_CHAT_UNITS_MAX + 1];
  wcopy(line, MP_CHAT_UNITS_MAX + 1, text ? text : u"");
  if (scope == 1) messageLine(line, colour);
  if (beep == 1) playSound(gameSound.named[124], 1.0f, 0, 0, 0);
  mpBuildChat(localUniqueId, line, colour, beep, scope);
  serverSend(0);
}

void serverSendColouredChat(const wchar* text, int scope, int which) {
  chatSoundEasterEgg(text);
  sendChat(text, which == 0 ? 0x8AFF00 : 0xFFFF00, 1, scope);
}

// Sends only the description of the map: name, checksum, size and the game's settings. The bytes
// follow through MPID_MAP_PIECE requests, if the client asks for them. It answers the current
// packet, so it must be called while a join is being handled.
void sendAcceptAndMap(int id) {
  mpMapHeader h{};
  h.mapType = hostedGameKind == 2 ? 2 : 0;
  copyString(h.fileName, sizeof h.fileName, partida.mapName);
  h.checksum = int32_t(partida.mapChecksum);
  h.size = gMpServer.servedMapSize;
  h.mapId = partida.mapId;
  h.mode = mp_mode;
  h.pvp = mainMenu.mp_pvp;
  h.mapIndex = mainMenu.mapChoice;
  h.session = gMpServer.session;
  mpMsgBegin();
  mpPutByte(uint8_t(id));
  mpPutMapHeader(h);
  serverSend(-1);
}

void sendTurno(const uint8_t* stream, int length, int seat) {
  if (seat < 0 || seat >= MP_TURNO_SEATS) return;
  turnosSent[seat]++;
  lastTurnoLength[seat] = length;
  t_mpServer& s = gMpServer;
  // Seat 0 is the host's own and is never sent over the network, so its stream stops here after
  // being counted.
  if (!s.peer || seat < 1 || seat >= players.count) return;
  networkTimer timer;
  if (!netConnectionLive(s.peer, s.seatConnection[seat])) return;
  // The flag comes from the last sampleSeats. A stream dropped for a slow connection cannot simply
  // be skipped, since the following ones carry only changes, which is why a resync is asked for in
  // its place.
  if (s.congested[seat]) {
    // What this pass changed is not lost: the next stream the seat gets is a full one.
    players.seats[seat].resync = 1;
    return;
  }
  if (length < 0 || length > MP_STREAM_MAX) return;
  mpLog("Sending turno to player %d (%d).\n", seat, length);
  mpMsgBegin();
  mpPutByte(MPID_TURNO);
  mpPutBlock(stream, length);
  mpPutByte('.');
  serverSend(seat);
}

void sendSave(int seat, const uint8_t* bytes, int size) {
  if (seat < 1 || seat >= players.count) return;
  if (size > MP_SAVE_MAX || size < 1) {
    // The client's join would refuse it: it is not sent, and the seat stops waiting for it.
    mpLog("ERROR: save of %d bytes for player %d not sent\n", size, seat);
    playerLine(470, seat, 471, ERROR_COLOUR);
    // Back to idle here because no acknowledgement will ever come for a save that was not sent;
    // MPID_SAVE_ACK is what normally resets this state.
    players.seats[seat].saveState = SEAT_SAVE_IDLE;
    return;
  }
  mpLog("Sending SAVE to player %d...\n", seat);
  mpMsgBegin();
  mpPutByte(MPID_SAVEGAME);
  mpPutNumber(size);
  mpPutBytes(bytes, size);
  mpPutByte('.');
  serverSend(seat);
}

void showHostMatchBanner(int banner) {
  matchBannerShown = banner;
  spawnFxMatchBanner(&theRoomDisplay.effects, banner);
}

// The side a seat plays for: in survival the players without a team stand together (side 2) against the
// waves, which are team 1.
static int sideOfSeat(int seat) {
  const int team = players.seats[seat].team;
  return team == 0 && mp_mode == 5 ? 2 : team;
}

// Ends the match for everybody: the host shows its own banner, each seat with a side gets 'W' or
// 'L', and the countdown that leads to the next map begins. In mode 5 a player without a team
// counts as side 2, so a result of 1 sends that player 'L' and a result of 2 sends 'W'. In other
// modes such a player has side 0 and gets no result.
void sendMatchResult(int team) {
  matchResultTeam = team;
  // While a custom map is being edited the winning team is recorded, but the match goes on: no
  // banner, no message, no countdown.
  if (mainMenu.customMapEditing) return;
  partida.matchOver = 1;
  const int ownTeam = players.count > 0 ? sideOfSeat(0) : 0;
  if (ownTeam != 0) {
    showHostMatchBanner(ownTeam == team ? 0 : 1);
    playMusic(gameSound.named[ownTeam == team ? 163 : 164], 0, 0, 6);
  }
  gMpServer.countdown = 0;
  // From here serverTick does the rest. The countdown is zeroed before the state changes so that
  // each match end waits its full time.
  gMpServer.state = MP_SERVER_STATE_COUNTDOWN;
  for (int i = 1; i < players.count; i++) {
    if (sideOfSeat(i) == 0) continue;
    mpMsgBegin();
    mpPutByte(MPID_MATCH_RESULT);
    mpPutByte(sideOfSeat(i) == team ? 'W' : 'L');
    serverSend(i);
  }
}

// Goes seat by seat and not as a broadcast, so that connections which only wait or sit in the
// lobby are not told that a game of theirs ended. The connections stay open here; stopServer
// closes them after the last sends.
void sendGameEnded() {
  for (int i = 1; i < players.count; i++) serverSendId(MPID_GAME_ENDED, i);
  backToMenuRequest = 1;
}

// Takes a seat out of the game, for a player who quits (reason 0) or is expelled (other reasons).
// The steps depend on their order: the name, the puff and the farewell all need the seat and its
// connection, so they come before anything is shifted or removed. Seat 0, the host, is refused.
void removePlayer(int seatIndex, int reason) {
  if (seatIndex < 1 || seatIndex >= players.count) {
    mpLog("ERROR: player does not exist\n");
    return;
  }
  t_mpServer& s = gMpServer;
  player* seat = &players.seats[seatIndex];
  wchar line[256];
  const wchar* name = seat->protaPtr ? seat->protaPtr->head.name : u"";
  wformat(line, 256, u"%s %s %s", gameText(DICTIO_COMMON, reason == 0 ? 457 : 566), name,
          gameText(DICTIO_COMMON, reason == 0 ? 458 : 567));
  sendChat(line, SYSTEM_COLOUR, 0, 1);
  recordSeatPuff(seat);
  // The reason goes out one higher than it came in, so a quit is sent as 1 and an expulsion with
  // reason 1 as 2. It must be sent before the shift below, since serverSend looks the connection
  // up by seat.
  sendDisconnect(reason + 1, seatIndex);
  // A connection without a seat goes once it has its answer, unless a group member's lobby
  // still holds it.
  const netConnection gone = seatIndex < PLAYER_MAX ? s.seatConnection[seatIndex] : 0;
  dropDownload(gone);
  // The close waits for the queued sends, otherwise the disconnect message just written could be
  // lost with the connection.
  if (gone && s.peer && !hasLobbyBinding(gone)) netCloseAfterSends(s.peer, gone);
  // The connections shift down with the seats.
  for (int i = seatIndex; i + 1 < PLAYER_MAX; i++) {
    s.seatConnection[i] = s.seatConnection[i + 1];
    s.seatLostSince[i] = s.seatLostSince[i + 1];
    s.pingOutstanding[i] = s.pingOutstanding[i + 1];
    s.congested[i] = s.congested[i + 1];
    if (i >= 1 && i < MP_CLIENT_SEATS) s.rings[i - 1] = s.rings[i];
  }
  s.seatConnection[PLAYER_MAX - 1] = 0;
  s.seatLostSince[PLAYER_MAX - 1] = 0;
  s.pingOutstanding[PLAYER_MAX - 1] = 0;
  s.congested[PLAYER_MAX - 1] = 0;
  std::memset(&s.rings[MP_CLIENT_SEATS - 1], 0, sizeof s.rings[0]);
  // Comes last because it changes players.count and the seats themselves, which the sends above
  // still read.
  removeSessionPlayer(&players, seatIndex);
  forceFullSync = 1;
  mpLog(" done.\n");
}

// Always sends the complete list to every connection, so a client can replace what it shows and
// never has to apply single changes.
void sendLobbyList() {
  mpMsgBegin();
  mpPutByte(MPID_LOBBY_LIST);
  mpPutNumber(gMpServer.session);
  mpPutNumber(lobbyLines.count);
  for (int i = 0; i < lobbyLines.count && i < LOBBY_LINE_MAX; i++) {
    const lobbyLine& l = lobbyLines.lines[i];
    mpPutByte(MPID_LOBBY_LINE);
    mpPutWString(l.nick);
    mpPutNumber(l.id);
    mpPutNumber(l.statusTextId);
    mpPutWString(l.characterName);
  }
  mpPutByte(lobbyLines.flag);
  mpPutNumber(lobbyLines.value);
  serverSend(0);
}

// While the host leaves through a save: the tickets of the game's save and of the edited map's
// saved with it (0 once answered), and their answers.
static bool leavingThroughSave = false;
static int leavingSaveTicket = 0, leavingMapTicket = 0;
static int leavingSaveResult = SAVE_NOTHING, leavingMapResult = SAVE_NOTHING;

// The host leaves once both are stored; a failed one keeps it in the game with its popup.
static void endLeavingSave() {
  // Cleared before the results are looked at, so that after a failed save the player can ask to
  // leave again.
  leavingThroughSave = false;
  if (leavingSaveResult == SAVE_FAILED)
    showMessage(&popupManager, gameText(DICTIO_COMMON, 294), gameText(DICTIO_COMMON, 295));
  endBackgroundMapSave(leavingMapResult);
  if (leavingSaveResult != SAVE_FAILED && leavingMapResult != SAVE_FAILED) backToMenuRequest = 1;
}

void saveMpGameAndMap() {
  // Asked again while the saves are stored: the first ones' answers decide.
  if (leavingThroughSave) return;
  leavingThroughSave = true;
  leavingSaveResult = startBackgroundSave(config.lastGame, 0, &leavingSaveTicket);
  // A host editing its custom map leaves only once the map is saved with the game.
  leavingMapResult = mainMenu.customMapEditing ? startBackgroundMapSave(&leavingMapTicket) : SAVE_NOTHING;
  // Polled at once: if neither save left a pending ticket, the host leaves in this same call and
  // does not wait for another poll.
  pollMpGameSave();
}

void pollMpGameSave() {
  if (!leavingThroughSave) return;
  // The pairs hold pointers, so the loop writes to the static tickets and results. A ticket of 0
  // has been answered or was never given, and its stored result stands. The host leaves only when
  // neither result is pending, whichever save finishes first.
  for (auto [ticket, result] : {std::pair{&leavingSaveTicket, &leavingSaveResult},
                                std::pair{&leavingMapTicket, &leavingMapResult}}) {
    if (!*ticket) continue;
    *result = takeBackgroundSaveResult(*ticket);
    if (*result != SAVE_PENDING) *ticket = 0;
  }
  if (leavingSaveResult == SAVE_PENDING || leavingMapResult == SAVE_PENDING) return;
  endLeavingSave();
}

// ---- the tick

static void sampleSeats() {
  t_mpServer& s = gMpServer;
  for (int i = 1; i < players.count && i < PLAYER_MAX; i++) {
    netStats st{};
    netConnectionStats(s.peer, s.seatConnection[i], &st);
    netStatsRing& r = s.rings[i - 1];
    r.cursor = (r.cursor + 1) & (MP_STATS_SAMPLES - 1);
    r.waiting[r.cursor] = int32_t(st.bytesWaiting);
    r.sent[r.cursor] = int32_t(st.bytesSent);
    r.received[r.cursor] = int32_t(st.bytesReceived);
    s.congested[i] = st.bytesWaiting >= MP_CONGESTED_BYTES ? 1 : 0;
  }
}

static void unbindLobby(netConnection c) {
  for (mpLobbyBinding& b : gMpServer.lobby)
    if (b.connection == c) b = {};
}

// ---- connections that have not joined

static void forgetPending(netConnection c) {
  for (mpPendingConnection& p : gMpServer.pending)
    if (p.connection == c) p = {};
}

// Closes at once, with no farewell message. The caller must already have taken the connection off
// the pending list, or its handle would stay there after the close.
static void refuseConnection(netConnection c, const char* why) {
  t_mpServer& s = gMpServer;
  netCloseNow(s.peer, c);
  s.refusedConnections++;
  mpLog("SYSTEM: a connection was sent away (%s).\n", why);
}

// A free entry of the pending list; when none is free the connection that has waited longest is
// sent away for the newcomer, so that idle connections never keep a player out.
static mpPendingConnection* freePendingEntry() {
  mpPendingConnection* oldest = nullptr;
  for (mpPendingConnection& p : gMpServer.pending) {
    if (!p.connection) return &p;
    // The signed difference keeps the comparison right when the millisecond counter wraps. With
    // times 0xFFFFFFF0 and 0x10 the difference of the second to the first is 0x20, positive, so
    // the second is rightly seen as newer although its number is smaller.
    if (!oldest || int32_t(p.since - oldest->since) < 0) oldest = &p;
  }
  mpLog("SYSTEM: The server is full.\n");
  // The handle is copied before the entry is cleared. The entry then comes back empty and the
  // caller must fill it.
  const netConnection c = oldest->connection;
  *oldest = {};
  refuseConnection(c, "too many connections wait to join: the one that waited longest");
  return oldest;
}

// A connection that holds no seat and no lobby line has MP_PENDING_MS to join.
static void pendConnection(netConnection c) {
  if (!c || !gMpServer.peer) return;
  // Removed first so that a connection is never listed twice; its waiting time starts again from
  // now.
  forgetPending(c);
  mpPendingConnection* p = freePendingEntry();
  *p = {c, netConnectionAddress(gMpServer.peer, c), platformMilliseconds()};
}

// Lets go of all client seats while the connections stay open. Live ones without a lobby line go
// back to the pending list and have MP_PENDING_MS to join again; dead ones are just forgotten.
// Seat 0 is left alone.
void serverSeatsCleared() {
  t_mpServer& s = gMpServer;
  for (int i = 1; i < PLAYER_MAX; i++) {
    const netConnection c = s.seatConnection[i];
    s.seatConnection[i] = 0;
    s.seatLostSince[i] = 0;
    dropDownload(c);
    if (c && netConnectionLive(s.peer, c) && !hasLobbyBinding(c)) pendConnection(c);
  }
}

// ---- map downloads

static void grantDownload(netConnection c) {
  t_mpServer& s = gMpServer;
  mpDownloadGrant* free = nullptr;
  for (mpDownloadGrant& g : s.downloads) {
    // A connection already granted keeps its tokens as they are, so repeating the join request
    // does not refill its allowance.
    if (g.connection == c) return;
    if (!g.connection && !free) free = &g;
  }
  // With no entry free the client is still accepted, but takePieceToken finds no grant and its
  // piece requests are dropped.
  if (!free) return;
  *free = {c, MP_PIECE_BURST, platformMilliseconds()};
}

static void dropDownload(netConnection c) {
  if (!c) return;
  for (mpDownloadGrant& g : gMpServer.downloads)
    if (g.connection == c) g = {};
}

// Whether the sender may have a piece now: accepted into the game and within its rate.
static bool takePieceToken(netConnection c) {
  for (mpDownloadGrant& g : gMpServer.downloads) {
    if (!c || g.connection != c) continue;
    const uint32_t now = platformMilliseconds();
    // Tokens grow with the time since the last request, up to the burst. At a rate of 100 pieces
    // per second, for example, 10 ms would add one token. The fraction is kept, so frequent
    // requests lose nothing, and the unsigned subtraction survives the wrap of the clock.
    g.tokens = std::min(MP_PIECE_BURST, g.tokens + float(now - g.lastMs) * (MP_PIECES_PER_SECOND / 1000.0f));
    g.lastMs = now;
    if (g.tokens < 1.0f) return false;
    g.tokens -= 1.0f;
    return true;
  }
  return false;
}

// ---- characters of expelled lost seats

static void freeKeptCharacters() {
  for (mpKeptCharacter& k : gMpServer.kept) {
    if (k.image) pfree2(k.image, 0);
    k = {};
  }
}

static mpKeptCharacter* keptCharacterOf(int32_t uniqueId) {
  // An id of 0 marks a free entry, so it must never match; handleJoin refuses characters with that
  // id as well.
  for (mpKeptCharacter& k : gMpServer.kept)
    if (uniqueId && k.uniqueId == uniqueId) return &k;
  return nullptr;
}

// The seat's character as its save would have it, before the seat goes.
static void keepCharacter(int seat) {
  std::vector<uint8_t> image;
  const int32_t uniqueId = players.seats[seat].playerUniqueId;
  // Nothing is kept for a seat without an id or one whose save image cannot be made; the expulsion
  // goes on all the same.
  if (!uniqueId || seatSaveImage(seat, &image) != SAVE_DONE || image.empty()) return;
  // Chooses where to store in three steps: the entry this character already has, so it never has
  // two; else the first free one; else the oldest, whose character is then lost.
  mpKeptCharacter* k = keptCharacterOf(uniqueId);
  for (mpKeptCharacter& e : gMpServer.kept)
    if (!k && !e.uniqueId) k = &e;
  if (!k) {
    k = &gMpServer.kept[0];
    for (mpKeptCharacter& e : gMpServer.kept)
      if (int32_t(e.keptMs - k->keptMs) < 0) k = &e;
  }
  // A reused entry still owns its old image, so it is freed before the pointer is replaced.
  if (k->image) pfree2(k->image, 0);
  k->image = static_cast<uint8_t*>(palloc(int(image.size()), "kept character", false));
  std::memcpy(k->image, image.data(), image.size());
  k->size = int32_t(image.size());
  k->uniqueId = uniqueId;
  k->keptMs = platformMilliseconds();
  mpLog("The character of player %d was kept for its return (%d bytes).\n", seat, int(k->size));
}

// A seat whose connection is gone waits gMpServer.ghostMs for its character to come back; then it
// is expelled as the menus expel a player, its character kept first.
static void expelLostSeats() {
  t_mpServer& s = gMpServer;
  // Only seats of a game in play: a group's lobby has none.
  if (s.state == MP_SERVER_STATE_STARTED) return;
  // The lowest bit is forced on because a stored 0 means that the seat has its connection. Without
  // it a loss at clock value 0 would not be remembered. The price is at most one millisecond.
  const uint32_t now = platformMilliseconds() | 1;
  // Runs from the highest seat down because removePlayer shifts the later seats. If seat 2 went
  // first on the way up, the old seat 3 would become seat 2 and be passed over in this tick.
  for (int i = std::min(players.count, PLAYER_MAX) - 1; i >= 1; i--) {
    if (netConnectionLive(s.peer, s.seatConnection[i])) {
      s.seatLostSince[i] = 0;
      continue;
    }
    // The first tick that finds the connection gone only notes the time. A connection that comes
    // back through acceptExisting clears it, so a later loss gets the full wait again.
    if (!s.seatLostSince[i]) {
      s.seatLostSince[i] = now;
      mpLog("Player %d has no connection: its seat waits for it.\n", i);
      continue;
    }
    if (now - s.seatLostSince[i] < s.ghostMs) continue;
    mpLog("Player %d did not come back: expelled.\n", i);
    // Before removePlayer, since the image is made from the seat. When the same character joins
    // again, handleJoin loads it in place of the save the client sends.
    keepCharacter(i);
    s.expelledGhosts++;
    removePlayer(i, 1);
  }
}

static void takeNewConnection(netConnection c) {
  t_mpServer& s = gMpServer;
  const uint32_t address = netConnectionAddress(s.peer, c);
  int sameAddress = 0;
  mpPendingConnection* free = nullptr;
  for (mpPendingConnection& p : s.pending) {
    if (!p.connection) {
      if (!free) free = &p;
    } else if (p.address == address) {
      sameAddress++;
    }
  }
  mpLog("SYSTEM: A connection is incoming.\n");
  // Tested before an entry is freed, so an address that already holds its share is turned away
  // itself and does not push out somebody else's waiting connection. Only pending connections
  // count; players already seated from the same address do not.
  if (sameAddress >= MP_PENDING_PER_ADDRESS) {
    mpLog("SYSTEM: The server is full.\n");
    return refuseConnection(c, "its address holds too many");
  }
  if (!free) free = freePendingEntry();
  *free = {c, address, platformMilliseconds()};
  mpLog("SYSTEM: Another client has connected.\n");
}

static void sendIdleConnectionsAway() {
  const uint32_t now = platformMilliseconds();
  for (mpPendingConnection& p : gMpServer.pending)
    if (p.connection && now - p.since >= MP_PENDING_MS) {
      // Copied out because the entry is cleared first, as refuseConnection requires.
      const netConnection c = p.connection;
      p = {};
      refuseConnection(c, "it did not join in time");
    }
}

void serverTick() {
  t_mpServer& s = gMpServer;
  s.frameWords = 1;
  if (!s.running || !s.peer) return;
  networkTimer timer;
  s.pingTimer += gameDt;
  if (s.pingTimer >= MP_PING_SECONDS) {
    mpLog("Sending PING to everyone...\n");
    mpMsgBegin();
    mpPutByte(MPID_PING);
    mpPutNumber(s.session);
    serverSend(0);
    // Marks who owes an answer. The timer restarts with the ping, so when an answer arrives
    // pingTimer is the time since the ping went out.
    for (int i = 1; i < PLAYER_MAX; i++) s.pingOutstanding[i] = i < players.count;
    s.pingTimer = 0;
  }
  sampleSeats();
  if (s.state == MP_SERVER_STATE_COUNTDOWN) {
    s.countdown += gameDt;
    // The change of map takes several ticks: once the time is up the fade starts, and only when
    // the screen is opaque are the clients told to rejoin and the world is rebuilt. The state
    // changes in that same step, so it happens once.
    if (s.countdown >= MP_COUNTDOWN_SECONDS && screenFade.isClear()) screenFade.toOpaque();
    if (s.countdown >= MP_COUNTDOWN_SECONDS && screenFade.isOpaque()) {
      s.state = MP_SERVER_STATE_RUNNING;
      for (int i = 1; i < players.count; i++) serverSendId(MPID_REJOIN, i);
      rebuildWorldRequest = 1;
      screenFade.toClear();
      // Returns without reading events, because the world they would act on is about to be
      // rebuilt. They stay queued for the next tick.
      return;
    }
  }
  netEvent e;
  // A flooding peer cannot hold the host here: the rest waits for the next tick.
  for (int n = 0; n < MP_EVENTS_PER_TICK && netReceive(s.peer, &e); n++) {
    s.packetsReceived++;
    switch (e.kind) {
      case NET_EVENT_CONNECTED: takeNewConnection(e.connection); break;
      case NET_EVENT_CLOSED:
        mpLog("SYSTEM: Another client has disconnected.\n");
        // A closed or lost connection gives up its lobby line, its pending entry and its download,
        // but not its seat. expelLostSeats finds the seat without a live connection and starts its
        // wait there.
        unbindLobby(e.connection);
        forgetPending(e.connection);
        dropDownload(e.connection);
        break;
      case NET_EVENT_LOST:
        mpLog("SYSTEM: Another client has lost the connection.\n");
        unbindLobby(e.connection);
        forgetPending(e.connection);
        dropDownload(e.connection);
        break;
      case NET_EVENT_PACKET:
        // Set only while a packet is being handled. It is what replies with a negative target go
        // to and what readPlayerId compares the seat with, so it has to be cleared again right
        // after.
        s.packetConnection = e.connection;
        if (e.length >= 1 && e.data[0] == MP_PACKET_ID)
          serverHandleMessage(e.data, e.length);
        else
          mpLog("SYSTEM: Message with identifier %i has arrived.\n", e.length >= 1 ? int(e.data[0]) : -1);
        s.packetConnection = 0;
        break;
      default: break;
    }
    // Only after the handling, because the handlers read straight out of the packet; the save of a
    // join request, for one, is not copied.
    netReleaseEvent(&e);
  }
  // Both sweeps come after the events, so a join that arrived in this tick still counts before its
  // connection or seat runs out of time.
  sendIdleConnectionsAway();
  expelLostSeats();
}

// ---- the messages

static void dropped(const char* why) {
  // Counts every refused message. The text is null where readPlayerId has already logged the
  // reason.
  gMpServer.droppedMessages++;
  if (why) mpLog("%s", why);
}

// Reads the sender's id and returns its seat, or 0 on failure. Seat 0 is the host's and never a
// valid sender, so callers test for less than 1. The id alone is not enough: the packet must also
// have come over the connection bound to that seat.
int readPlayerId(mpCursor& c) {
  if (!mpExpectByte(c, MPID_PLAYER_ID)) {
    mpLog(" ... Error: MPID_PLAYER_ID not found\n");
    return 0;
  }
  int32_t id;
  if (!mpGetNumber(c, &id)) {
    mpLog("ERROR: playerUniqueId corrupted\n");
    return 0;
  }
  for (int i = 1; i < players.count && i < PLAYER_MAX; i++) {
    if (players.seats[i].playerUniqueId != id) continue;
    if (gMpServer.seatConnection[i] == 0 || gMpServer.seatConnection[i] != gMpServer.packetConnection) {
      mpLog(" ... Error: sender is not that player\n");
      return 0;
    }
    mpLog("(player %d) ... ", i);
    return i;
  }
  mpLog(" ... Error: player not found (%d)\n", int(id));
  return 0;
}

bool checkSessionId(mpCursor& c) {
  int32_t v;
  if (!mpGetNumber(c, &v)) {
    mpLog("ERROR: client SessionId corrupted\n");
    return false;
  }
  return v == gMpServer.session;
}

static int seatOfConnection(netConnection connection) {
  for (int i = 1; i < players.count && i < PLAYER_MAX; i++)
    if (connection && gMpServer.seatConnection[i] == connection) return i;
  return 0;
}

// A start position is held only while a character with a creature uses it. Once a player is
// removed the position can be given out again.
static bool freeStartPosition() {
  for (int i = 0; i < START_POSITION_MAX; i++) {
    bool held = false;
    for (int k = 0; k < protas.count; k++)
      if (protas.records[k].creature && protas.records[k].startIndex == i) held = true;
    if (!held) return true;
  }
  return false;
}

static bool sessionFull() {
  if (players.count >= PLAYER_MAX || !freeStartPosition() || partida.editTest) return true;
  // A limit of 0 means none besides PLAYER_MAX. The count includes the host, so a limit of 4 is
  // reached with three clients.
  return partida.playerLimit > 0 && players.count >= partida.playerLimit;
}

// 0 passes; else the reason to answer.
static int passwordCheck(const char* password) {
  // Without a password on the game, whatever the client sends passes. Otherwise the comparison
  // ignores case, and an empty attempt gets a reason of its own, different from that of a wrong
  // one.
  if (!partida.password[0]) return 0;
  if (!password[0]) {
    mpLog("client has no password, sending password request");
    return MP_REASON_NEEDS_PASSWORD;
  }
  if (strcasecmp(password, partida.password) != 0) {
    mpLog("incorrect password, sending password request");
    return MP_REASON_WRONG_PASSWORD;
  }
  return 0;
}

static void answerCorrupted() {
  gMpServer.droppedMessages++;
  serverSendId(MPID_SAVE_CORRUPTED, -1);
}

static void answerRejected() { serverSendId(MPID_REJECTED, -1); }

static void nameOfSeat(int seat, char* out, int size) {
  out[0] = 0;
  const prota* p = players.seats[seat].protaPtr;
  if (p) narrow(out, size, p->head.name);
}

// Gives a seat that already exists to the connection now asking, for a repeated request or a
// player coming back. The character stays as it is in the game; the save in the request is not
// loaded. The full resync is needed because the client starts without any earlier state.
static void acceptExisting(int seat) {
  char name[MP_NAME_SIZE];
  nameOfSeat(seat, name, sizeof name);
  mpLog("already existed, belongs to player %d (%s). Map = %s, SessionId = %d", seat, name, partida.mapName,
        int(gMpServer.session));
  gMpServer.seatConnection[seat] = gMpServer.packetConnection;
  gMpServer.seatLostSince[seat] = 0;
  gMpServer.pingOutstanding[seat] = 0;
  forgetPending(gMpServer.packetConnection);
  grantDownload(gMpServer.packetConnection);
  sendAcceptAndMap(MPID_ACCEPT_EXISTING);
  forceFullSync = 1;
  players.seats[seat].resync = 1;
}

// Gives the character the first avatar of the list that no other character in play has. With all
// seven taken it keeps the one it brought.
static void pickAvatar(prota* p) {
  static const int32_t avatars[] = {35, 36, 38, 39, 40, 41, 42};
  for (int32_t a : avatars) {
    bool taken = false;
    for (int k = 0; k < protas.count; k++)
      if (&protas.records[k] != p && protas.records[k].creature && protas.records[k].head.avatar == a) taken = true;
    if (!taken) {
      p->head.avatar = a;
      return;
    }
  }
}

// Handles a join in three stages. First the whole request is read and checked without changing
// anything. Then the cases that need no new seat are settled: the host's own character, one
// already seated, a closed or full game, the password. Only then is a seat made and filled, and
// every failure from there on must remove it again with removeSessionPlayer.
static void handleJoin(mpCursor& c) {
  t_mpServer& s = gMpServer;
  int32_t version;
  if (!mpGetNumber(c, &version)) {
    mpLog("ERROR: uniqueId corrupted");
    return answerCorrupted();
  }
  if (version != versionNumber) {
    mpLog("ERROR: version missmatch");
    // The versions must be equal. A host at 10 and a client at 12 gives the reason that the host
    // is older; the other way round, that it is newer.
    return sendDisconnect(versionNumber < version ? MP_REASON_HOST_OLDER : MP_REASON_HOST_NEWER, -1);
  }
  mpGetByte(c);
  char password[MP_PASSWORD_SIZE];
  if (c.failed || !mpGetString(c, password, sizeof password)) {
    mpLog(" Error: password was corrupted.\n");
    return answerCorrupted();
  }
  int32_t uniqueId;
  if (!mpGetNumber(c, &uniqueId)) {
    mpLog("ERROR: uniqueId corrupted");
    return answerCorrupted();
  }
  mpLog("Slot requested by character (unique Id=%d) ... ", int(uniqueId));
  if (uniqueId == 0) {
    mpLog(" ERROR, uniqueId = 0\n");
    return answerCorrupted();
  }
  char name[MP_NAME_SIZE];
  if (!mpGetString(c, name, sizeof name)) {
    mpLog(" Error: player name was corrupted.\n");
    return answerCorrupted();
  }
  if (!name[0]) {
    mpLog(" Error: player with no name.\n");
    return answerCorrupted();
  }
  if (!mpExpectByte(c, MPID_SAVEGAME)) {
    mpLog(" Error: MPID_SAVEGAME not found.\n");
    return answerCorrupted();
  }
  int32_t size;
  if (!mpGetNumber(c, &size)) {
    mpLog(" ERROR: bufferSize corrupted");
    return answerCorrupted();
  }
  // The size comes from the packet, so it is checked against the bytes that are left before the
  // cursor moves by it. The save pointer then looks into the packet itself and is valid only while
  // this message is handled.
  if (size < 1 || size > MP_SAVE_MAX || size > mpBytesLeft(c)) {
    mpLog(" Error: bufferSize not standard (%d bytes)\n", int(size));
    return answerCorrupted();
  }
  const uint8_t* save = c.at;
  c.at += size;
  if (!mpExpectByte(c, '.')) {
    mpLog(" Error: join request not closed.\n");
    return answerCorrupted();
  }
  // The size must exceed the footer, because the footer's size is taken off below when the save is
  // opened and loaded; nothing would be left otherwise.
  if (size <= CRC_FOOTER_SIZE || !crcFileCheck(save, size)) {
    mpLog("ERROR: CRC missmatch.\n");
    return answerCorrupted();
  }
  // The save must be the character the request names.
  {
    qv_file f;
    qv_bufferFile::openForRead(f, save, size - CRC_FOOTER_SIZE);
    saveHeader h{};
    bool ok = readSaveHeader(f, 1, &h);
    f.close();
    // The id is what finds a seat or a kept character again, so the save has to carry the same id
    // and name as the request.
    if (!ok || h.uniqueId != uniqueId || std::strcmp(h.name, name) != 0) {
      mpLog(" Error: save does not belong to that character.\n");
      return answerCorrupted();
    }
  }
  // A refused request leaves the connection pending: it is sent away as an idle one is.
  if (uniqueId == localUniqueId) {
    mpLog(" Error: that is the host's own character.\n");
    return answerRejected();
  }
  const int bound = seatOfConnection(s.packetConnection);
  // Looked for before the closed, full and new player checks, so that somebody whose seat is still
  // waiting gets back in even when the game takes no newcomers.
  for (int i = 1; i < players.count && i < PLAYER_MAX; i++) {
    if (players.seats[i].playerUniqueId != uniqueId) continue;
    // A repeated request after a lost answer: taken back as it is.
    if (s.seatConnection[i] == s.packetConnection) return acceptExisting(i);
    char seatName[MP_NAME_SIZE];
    nameOfSeat(i, seatName, sizeof seatName);
    // Another connection gets the seat only if it holds none itself, the seat's own connection is
    // dead, the password is right and the name matches. While the old connection still counts as
    // live the request is rejected, and the client has to ask again later.
    if (bound || netConnectionLive(s.peer, s.seatConnection[i]) || passwordCheck(password) != 0 ||
        std::strcmp(seatName, name) != 0) {
      mpLog(" Error: that character is seated from another connection.\n");
      return answerRejected();
    }
    return acceptExisting(i);
  }
  if (bound) {
    mpLog(" Error: this connection already holds a seat.\n");
    return answerRejected();
  }
  if (partida.closed) {
    mpLog("Session is closed, sending disconection");
    return sendDisconnect(MP_REASON_CLOSED, -1);
  }
  if (sessionFull()) {
    mpLog(" Session is full, sending disconection");
    return sendDisconnect(MP_REASON_FULL, -1);
  }
  if (int reason = passwordCheck(password)) return sendDisconnect(reason, -1);

  mpLog(" creating new player... ");
  player* seat = addPlayer(&players);
  if (!seat) return sendDisconnect(MP_REASON_FULL, -1);
  // addPlayer puts the new seat last, so its index is the count less one. The failure paths below
  // use that index to take it out again.
  const int seatIndex = players.count - 1;
  seat->playerUniqueId = uniqueId;
  // sessionFull has just made sure that a start position is free.
  const int start = takeFreeStartPosition();
  const startPosition& at = partida.activeStarts[start];
  wchar wideName[MP_NAME_SIZE];
  widen(wideName, MP_NAME_SIZE, name);
  int32_t brom = findBichoType(&bichoTypes, "brom", 1);
  prota* p = createPlayer(brom, wideName, at.roomX, at.roomY, at.roomZ, float(at.x), float(at.y));
  if (!p) {
    removeSessionPlayer(&players, seatIndex);
    return sendDisconnect(MP_REASON_FULL, -1);
  }
  p->startIndex = int8_t(start);
  bindPlayerProta(seat, p);
  mpLog(" loading prota... ");
  // An arcade map ignores the contents of the client's save and builds a character from the map's
  // start level. The skill points are five per level less one: a start level of 10 gives 49.
  if (mainMenu.arcadeMap) {
    p->items.kind1Limit = 100;
    giveItemByName(&p->items, "camiseta", 0, 0, 1);
    if (p->items.count && p->creature) equipItem(p->creature, &p->items.items[0]);
    wcopy(p->head.name, PROTA_NAME_MAX + 1, wideName);
    setProtaLevel(p, partida.startLevel);
    setSkillPoints(p, partida.startLevel * 5 - 1);
  } else {
    // A character whose lost seat was expelled comes back as the host kept it.
    mpKeptCharacter* kept = keptCharacterOf(uniqueId);
    // The kept image replaces the client's save from here on. It must be longer than its footer
    // for the same reason as the sent one, since both go through the same load.
    const bool fromKept = kept && kept->size > CRC_FOOTER_SIZE;
    if (fromKept) {
      mpLog(" taking the kept character... ");
      save = kept->image;
      size = kept->size;
    }
    if (!loadGame(-1, seatIndex, save, size - CRC_FOOTER_SIZE)) {
      mpLog(" Error: the save was refused.\n");
      removeSessionPlayer(&players, seatIndex);
      return answerCorrupted();
    }
    if (fromKept) {
      // Freed only once the load has worked. save points into this image until then, and after a
      // failed load the character is still kept for another attempt.
      pfree2(kept->image, 0);
      *kept = {};
      // The client's slot takes what the host kept.
      players.seats[seatIndex].saveState = SEAT_SAVE_NOW;
    }
  }
  // Read again from the seat, so that the check and all that follows work on the character the
  // seat holds after loading, not on the one made before it.
  p = players.seats[seatIndex].protaPtr;
  if (!p || checkCharacter(p) != JOIN_ACCEPTED) {
    mpLog(" Error: the character did not pass the check.\n");
    removeSessionPlayer(&players, seatIndex);
    return answerRejected();
  }
  computeProtaStats(p);
  pickAvatar(p);
  players.seats[seatIndex].playerUniqueId = uniqueId;
  // The connection is bound only now that nothing can fail any more. A request refused earlier
  // leaves it on the pending list with its time running; from here the seat's own rules apply.
  s.seatConnection[seatIndex] = s.packetConnection;
  s.seatLostSince[seatIndex] = 0;
  s.pingOutstanding[seatIndex] = 0;
  s.congested[seatIndex] = 0;
  forgetPending(s.packetConnection);
  grantDownload(s.packetConnection);
  // The ring may hold samples of an earlier player in this seat, which would show up in the graph.
  if (seatIndex >= 1 && seatIndex <= MP_CLIENT_SEATS) std::memset(&s.rings[seatIndex - 1], 0, sizeof s.rings[0]);
  mpPlayerRecord& record = mpPlayerRecords.seats[seatIndex];
  wcopy(record.name, MP_NAME_UNITS, p->head.name);
  record.protaId = p->id;
  record.lag = 0;
  if (mpPlayerRecords.seatCount < players.count) mpPlayerRecords.seatCount = players.count;
  mpLog("Map = %s, Session = %d.\n", partida.mapName, int(s.session));
  // The accept goes out before the chat line, which is broadcast and so reaches the new client
  // too.
  sendAcceptAndMap(MPID_ACCEPT_NEW);
  forceFullSync = 1;
  wchar line[256];
  wformat(line, 256, u"%s %s %s", gameText(DICTIO_COMMON, 474), p->head.name, gameText(DICTIO_COMMON, 475));
  sendChat(line, SYSTEM_COLOUR, 0, 1);
  recordSeatPuff(&players.seats[seatIndex]);
}

static void handleChat(mpCursor& c) {
  const int scope = mpGetByte(c);
  if (c.failed) return dropped(" chat: cut short\n");
  // Only a seated player's lines, or a group member's in the lobby, are relayed.
  if (scope == 1) {
    if (readPlayerId(c) < 1) {
      gMpServer.droppedChats++;
      return dropped(nullptr);
    }
  } else {
    // The id in a lobby line has to be present but is not used. What counts is whether the
    // connection holds a seat or a lobby line that has not been kicked.
    int32_t any;
    if (!mpExpectByte(c, MPID_PLAYER_ID) || !mpGetNumber(c, &any)) return dropped(" chat: no player id\n");
    if (!seatOfConnection(gMpServer.packetConnection) && lobbyLineOf(gMpServer.packetConnection) < 0) {
      gMpServer.droppedChats++;
      return dropped(" chat: the sender neither plays nor is in the lobby\n");
    }
  }
  int32_t length, colour, beep;
  if (!mpGetNumber(c, &length) || length < 1 || length > MP_CHAT_UNITS_MAX) return dropped(" chat: bad length\n");
  if (!mpGetNumber(c, &colour) || !mpGetNumber(c, &beep)) return dropped(" chat: corrupted\n");
  wchar text[MP_CHAT_BUFFER_UNITS + 1];
  if (!mpGetWString(c, text, MP_CHAT_BUFFER_UNITS + 1) || !mpExpectByte(c, '.')) return dropped(" chat: bad text\n");
  // The stated length must be that of the text up to its end: a line of "hola" has to say 4. One
  // with an end mark in its middle does not match and is dropped.
  if (wlen(text) != length) return dropped(" chat: length does not match its text\n");
  // A player's line goes on in one of the two colours a player's chat has.
  const uint32_t shown = uint32_t(colour) == 0x8AFF00 ? 0x8AFF00 : 0xFFFF00;
  beep = beep == 1 ? 1 : 0;
  // Only for lines outside the game; for scope 1 sendChat puts the line on the host's screen
  // itself.
  if (scope != 1) addChatMessage(text, shown);
  if (beep == 1) playSound(gameSound.named[124], 1.0f, 0, 0, 0);
  chatSoundEasterEgg(text);
  sendChat(text, shown, beep, scope);
}

static mpLobbyBinding* lobbyBindingOf(netConnection connection) {
  for (mpLobbyBinding& b : gMpServer.lobby)
    if (b.connection && b.connection == connection) return &b;
  return nullptr;
}

static bool hasLobbyBinding(netConnection c) { return c && lobbyBindingOf(c) != nullptr; }

static int lobbyLineOf(netConnection connection) {
  const mpLobbyBinding* b = lobbyBindingOf(connection);
  // Gives -1 for a connection without a line and for a kicked one. The ids in lobby messages are
  // compared with this result, so a kicked member's messages no longer match its old line.
  return b && !b->kicked ? b->lineId : -1;
}

void kickLobbyLine(int32_t lineId) {
  t_mpServer& s = gMpServer;
  for (mpLobbyBinding& b : s.lobby)
    if (b.connection && b.lineId == lineId && !b.kicked) {
      // The binding is marked and not cleared, because the connection stays open: a new lobby
      // request from it finds the mark and is dropped.
      b.kicked = 1;
      mpMsgBegin();
      mpPutByte(MPID_KICK);
      // Sent directly, because a lobby member has no seat that serverSend could address and is not
      // the sender of a packet being handled here.
      if (s.peer) netSend(s.peer, b.connection, gMpCommon.data, gMpCommon.length);
      s.messagesSent++;
      mpLog("Kicked lobby line %d\n", int(lineId));
    }
  removeLobbyLine(&lobbyLines, lineId);
  sendLobbyList();
  serverFlush();
}

void serverHandleMessage(const uint8_t* data, int length) {
  t_mpServer& s = gMpServer;
  // The first byte, which serverTick has checked, is left out. The cursor carries its own failure
  // flag, so the two reads below need only one test after them.
  mpCursor c = mpCursorOver(data + 1, length - 1);
  mpGetByte(c);  // sequence, not checked
  const int id = mpGetByte(c);
  if (c.failed) return dropped(" message cut short\n");
  switch (id) {
    case MPID_TURNO: {
      mpLog("incoming turno ");
      const int seat = readPlayerId(c);
      if (seat < 1) return dropped(nullptr);
      int32_t size;
      if (!mpGetNumber(c, &size)) return dropped("ERROR: size corrupted\n.");
      if (size < 0 || size > MP_STREAM_MAX || size > mpBytesLeft(c)) return dropped(" turno: bad size\n");
      const uint8_t* bytes = c.at;
      c.at += size;
      if (!mpExpectByte(c, '.')) return dropped("Turno final point missmatch.\n");
      player* p = &players.seats[seat];
      // Input is processed only after the stream has taken the bytes. A refused stream leaves this
      // turn without effect.
      if (!syncReceive(&p->stream, bytes, size)) return dropped(" turno: refused\n");
      processPlayerInput(p);
      return;
    }
    case MPID_JOIN_REQUEST: return handleJoin(c);
    case MPID_SESSION_REQUEST:
      mpMsgBegin();
      mpPutByte(MPID_SESSION_ID);
      mpPutNumber(s.session);
      serverSend(-1);
      return;
    case MPID_ROOM_REQUEST: {
      const int seat = readPlayerId(c);
      if (seat < 1) return dropped(nullptr);
      room* r = roomOfPlayer(&players.seats[seat]);
      if (!r) return dropped(" room request: no room\n");
      // The room stays as it is: its next full send carries every difference from the map.
      r->terrainChanged = 1;
      players.seats[seat].resync = 1;
      return;
    }
    case MPID_QUIT_REQUEST: {
      mpLog("Incoming disconection request ... ");
      const int seat = readPlayerId(c);
      if (seat < 1) return dropped(nullptr);
      removePlayer(seat, 0);
      return;
    }
    case MPID_SAVE_ACK: {
      mpLog("Incoming Save ACK... ");
      const int seat = readPlayerId(c);
      if (seat < 1) return dropped(nullptr);
      // The client has stored the save, which ends the wait that began with the request or with
      // the host's own wish to save.
      players.seats[seat].saveState = SEAT_SAVE_IDLE;
      mpLog("player %d saved\n", seat);
      return;
    }
    case MPID_SAVE_DISK_ERROR: {
      mpLog("Incoming Save Disk Error... ");
      const int seat = readPlayerId(c);
      if (seat < 1) return dropped(nullptr);
      playerLine(470, seat, 471, ERROR_COLOUR);
      return;
    }
    case MPID_SAVE_REQUEST: {
      mpLog("Incoming Save Request... ");
      const int seat = readPlayerId(c);
      if (seat < 1) return dropped(nullptr);
      mpLog("player %d asks to save\n", seat);
      players.seats[seat].saveState = SEAT_SAVE_NOW;
      return;
    }
    case MPID_CHAT: return handleChat(c);
    case MPID_MAP_PIECE: {
      mpLog("Map piece");
      // Taken before the offset is read, so a malformed request uses up a token as well.
      if (!takePieceToken(s.packetConnection)) return dropped(" map piece: not accepted for a download, or too fast\n");
      int32_t offset;
      if (!mpGetNumber(c, &offset)) return dropped("wrong INT position");
      if (offset < 0 || offset >= s.servedMapSize) return dropped("position of map requested was out of the map size");
      // The last piece is as long as what remains: with a map of 10000 bytes and pieces of 4096,
      // offset 8192 gives 1808. The check above guarantees at least one byte.
      const int n = std::min(MP_MAP_PIECE_MAX, s.servedMapSize - offset);
      mpMsgBegin();
      mpPutByte(MPID_MAP_PIECE);
      mpPutNumber(offset);
      mpPutNumber(n);
      mpPutBytes(s.servedMap + offset, n);
      mpPutNumber(69);
      serverSend(-1);
      // The last piece ends the download.
      if (offset + n >= s.servedMapSize) dropDownload(s.packetConnection);
      return;
    }
    case MPID_PING_ACK: {
      mpLog("Ping ACK ");
      const int seat = readPlayerId(c);
      if (seat < 1) return dropped(nullptr);
      // Only the first answer to a ping counts, and never more than the connection's own
      // round trip says.
      if (!s.pingOutstanding[seat]) return;
      s.pingOutstanding[seat] = 0;
      netStats st{};
      netConnectionStats(s.peer, s.seatConnection[seat], &st);
      // The smaller of two measures. With 0.2 s since the ping, a round trip of 0.05 s and a frame
      // of 0.016 s the lag is 0.066 s, so an answer that is held back does not raise it. The frame
      // is added because packets are read once per tick.
      float lag = std::min(s.pingTimer, st.roundTrip + gameDt);
      if (seat < MP_SEAT_MAX) mpPlayerRecords.seats[seat].lag = lag;
      mpLog("Lag = %f\n", double(lag));
      return;
    }
    case MPID_RESYNC_REQUEST: {
      const int seat = readPlayerId(c);
      if (seat < 1) return dropped(nullptr);
      players.seats[seat].resync = 1;
      return;
    }
    case MPID_LOBBY_REQUEST: {
      if (const mpLobbyBinding* b = lobbyBindingOf(s.packetConnection); b && b->kicked)
        return dropped(" lobby request: kicked\n");
      // The reply carries this id, and the member must send it back in its lobby entry and leave
      // messages, where it is compared with the one bound to the connection.
      const int32_t line = lobbyLineId();
      for (mpLobbyBinding& b : s.lobby)
        if (b.connection == s.packetConnection || b.connection == 0) {
          b.connection = s.packetConnection;
          b.lineId = line;
          b.kicked = 0;
          // A group member stays in the lobby as long as it likes.
          forgetPending(s.packetConnection);
          break;
        }
      mpMsgBegin();
      mpPutByte(MPID_LOBBY_INFO);
      mpPutNumber(s.session);
      mpPutNumber(line);
      serverSend(-1);
      return;
    }
    case MPID_LOBBY_ENTRY: {
      if (!checkSessionId(c)) return dropped(" lobby entry: session\n");
      lobbyLine l{};
      if (!mpGetNumber(c, &l.id) || !mpGetNumber(c, &l.statusTextId) ||
          !mpGetWString(c, l.nick, LOBBY_TEXT_UNITS) || !mpGetNumber(c, &l.level) ||
          !mpGetWString(c, l.characterName, LOBBY_TEXT_UNITS))
        return dropped(" lobby entry: corrupted\n");
      // A member can write only its own line. The whole list then goes out to everybody, the
      // sender included.
      if (lobbyLineOf(s.packetConnection) != l.id) return dropped(" lobby entry: not the sender's line\n");
      if (!addLobbyLine(&lobbyLines, l.nick, l.characterName, l.id, l.statusTextId, l.level, 1))
        return dropped(" lobby entry: the list is full\n");
      sendLobbyList();
      return;
    }
    case MPID_LOBBY_LEAVE: {
      if (!checkSessionId(c)) return dropped(" lobby leave: session\n");
      int32_t line;
      if (!mpGetNumber(c, &line)) return dropped(" lobby leave: corrupted\n");
      if (lobbyLineOf(s.packetConnection) != line) return dropped(" lobby leave: not the sender's line\n");
      // Only the line goes; the binding stays, so the member can enter again under the same id
      // without a new request.
      removeLobbyLine(&lobbyLines, line);
      sendLobbyList();
      return;
    }
    // Unknown ids are ignored without a log line and are not counted as dropped.
    default: return;
  }
}

// ---- the debug graph

static void drawRingRow(const int32_t* series, int cursor, bool difference, float x, float y, uint32_t colour,
                        uint32_t clipColour) {
  drawFilledBox(x, y, 200, 33, 0x101010, 0.3f);
  for (int gy = 0; gy < 33; gy += 8) drawFilledBox(x, y + float(gy), 200, 1, 0x303030, 0.3f);
  for (int col = 0; col < 200; col++) {
    // Column 0 is the newest sample and time runs back to the right. The mask also brings negative
    // values into range: cursor 3 and column 5 give -2, which becomes the last slot but one.
    const int at = (cursor - col) & (MP_STATS_SAMPLES - 1);
    int32_t v = series[at];
    // Running totals are turned into the amount of one tick. Results of 0 or less, as where the
    // series starts over, draw nothing.
    if (difference) v -= series[(at - 1) & (MP_STATS_SAMPLES - 1)];
    if (v <= 0) continue;
    // One pixel stands for 256 bytes, and any smaller amount still gets one. 5000 bytes give 19
    // pixels; 8192 give 32, which is cut to 31 and drawn in the clip colour.
    int h = v / 256;
    if (h == 0) h = 1;
    const bool clipped = h > 31;
    if (clipped) h = 31;
    drawFilledBox(x + float(col), y + 32 - float(h), 1, float(h), clipped ? clipColour : colour, 0);
  }
}

void drawNetStats(t_mpServer* server) {
  if (!server->running) return;
  for (int i = 1; i < players.count && i <= MP_CLIENT_SEATS; i++) {
    const netStatsRing& r = server->rings[i - 1];
    // Each seat takes 110 pixels: three rows of 33 and a gap of 11. Seat 1 begins at 110, which
    // leaves the top of the screen free.
    const float y = 110.0f * float(i);
    // The waiting bytes are a level and drawn as sampled, while the two rows below show
    // differences between samples.
    drawRingRow(r.waiting, r.cursor, false, 0, y, 0xFFFF00, 0x0FF000);
    drawRingRow(r.sent, r.cursor, true, 0, y + 33, 0xFFFFFF, 0xFF0000);
    drawRingRow(r.received, r.cursor, true, 0, y + 66, 0x00FFFF, 0xFF0000);
  }
}
