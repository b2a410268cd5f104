// The multiplayer client: connecting, the session id, the join with the slot's save, the map
// by its name, the turnos into the game view, chat and pings. What the host sends is a peer's:
// a bad message is dropped with its log line.
#include "game/multiplayer/mp_client.h"

#include <cstdio>
#include <cstring>

#include "engine/core/alloc.h"
#include "engine/core/utils.h"
#include "engine/files/file.h"
#include "game/characters/save_game.h"
#include "game/characters/save_slots.h"
#include "game/menus/main_menu.h"
#include "game/menus/popups.h"
#include "game/multiplayer/group_lobby.h"
#include "game/multiplayer/mp_common.h"
#include "game/multiplayer/mp_records.h"
#include "game/multiplayer/mp_server.h"
#include "game/shell/chunk_tags.h"
#include "game/shell/config.h"
#include "game/shell/game.h"
#include "game/shell/game_view.h"
#include "game/shell/resources.h"
#include "game/shell/sound.h"
#include "game/shell/startup.h"
#include "game/shell/sync_buffer.h"
#include "game/shell/world_build.h"
#include "game/world/map_file.h"
#include "game/world/world_map.h"

// Runs the client's side of a multiplayer session as a state machine held in gMpClient.
// clientConnectTo only asks for a start; each clientTick then performs one state's step and
// afterwards lets receiveLoop pass packets to clientHandleMessage, which moves the state too. A
// normal session goes from connecting through the session id, the join with the save and the map
// load to playing. Outgoing messages share the single buffer in gMpCommon, so each must be begun,
// filled and sent before the next one starts.
t_mpClient gMpClient;
int32_t clientLastSentId = 0;
int32_t clientSentIds = 0;

static const uint32_t SYSTEM_COLOUR = 0xAE2FFF;

static void messageLine(int textId, uint32_t colour = SYSTEM_COLOUR) {
  wrapTextLines(&theGameView, gameText(DICTIO_COMMON, textId), colour);
}

static void popupOf(dictioKind kind, int textId, int action, int button) {
  showPopup(&popupManager, gameText(kind, textId), action, button, 0);
}

// No network work happens here: the peer is created when clientTick meets the START state. An
// automatic connection opens no popup and leaves those already open alone. joinWord starts at
// zero, so the client stops at CONNECTED_IDLE after the session id unless it is set in the
// meantime.
void clientConnectTo(t_mpClient* client, const char* address, int automatic) {
  copyString(client->address, MP_ADDRESS_SIZE, address ? address : "");
  client->connected = 0;
  client->accepted = 0;
  client->joinWord = 0;
  client->automatic = automatic ? 1 : 0;
  if (!automatic) {
    closeAllPopups(&popupManager);
    popupOf(DICTIO_MENU, 251, MP_POPUP_CONNECTING, POPUP_CANCEL);
  }
  client->state = MP_CLIENT_STATE_START;
}

void clientDisconnect(t_mpClient* client) {
  // connected is set by the START step, so this does nothing for a connection that has been
  // requested but not started, or on a second call.
  if (!client->connected) return;
  if (client->peer) netDestroy(client->peer);
  // Clearing the pointer is what tells receiveLoop to stop when a disconnect happens while it is
  // handling an event.
  client->peer = nullptr;
  client->connection = 0;
  client->state = MP_CLIENT_STATE_IDLE;
  client->connected = 0;
  client->accepted = 0;
  mpCloseLog();
}

void clientFlush() {
  if (gMpClient.peer) netFlush(gMpClient.peer);
}

// ---- sends

void clientSend() {
  t_mpClient& c = gMpClient;
  if (!c.peer) return;
  // Only an oversized message is logged as an error. messagesSent goes up for a failed send as
  // well, so it counts attempts.
  if (!netSend(c.peer, c.connection, gMpCommon.data, gMpCommon.length) && gMpCommon.length > NET_PACKET_MAX)
    mpLog("ERROR: message of %d bytes not sent\n", int(gMpCommon.length));
  c.messagesSent++;
}

void clientSendId(int id) {
  // Recorded before the send, so both counters also move when there is no peer and clientSend
  // returns at once.
  clientLastSentId = id;
  clientSentIds++;
  mpMsgBegin();
  mpPutByte(uint8_t(id));
  mpPutByte(MPID_PLAYER_ID);
  mpPutNumber(localUniqueId);
  clientSend();
}

// Anything outside the PLAYING state or with a length out of range is dropped silently. The byte
// count precedes the data and a '.' closes it; the receiving code in this file tests the same end
// mark on the turnos it gets.
void clientSendTurno(const uint8_t* message, int length) {
  if (gMpClient.state != MP_CLIENT_STATE_PLAYING || length < 0 || length > MP_STREAM_MAX) return;
  mpMsgBegin();
  mpPutByte(MPID_TURNO);
  mpPutByte(MPID_PLAYER_ID);
  mpPutNumber(localUniqueId);
  mpPutNumber(length);
  mpPutBytes(message, length);
  mpPutByte('.');
  clientSend();
}

void clientSendChat(const wchar* text, uint32_t colour, int beep, int scope) {
  // The text is cut to the limit first and its length taken from the cut copy, so the announced
  // length agrees with the string. handleChat drops a line where the two differ.
  wchar line[MP_CHAT_UNITS_MAX + 1];
  wcopy(line, MP_CHAT_UNITS_MAX + 1, text ? text : u"");
  mpMsgBegin();
  mpPutByte(MPID_CHAT);
  mpPutByte(uint8_t(scope));
  mpPutByte(MPID_PLAYER_ID);
  mpPutNumber(localUniqueId);
  mpPutNumber(wlen(line));
  mpPutNumber(int32_t(colour));
  mpPutNumber(beep);
  mpPutWString(line);
  mpPutByte('.');
  clientSend();
}

void clientSendColouredChat(const wchar* text, int scope, int which) {
  clientSendChat(text, which == 0 ? 0xFFFF00 : 0x8AFF00, 1, scope);
}

// ---- the join

static void sendJoinRequest() {
  t_mpClient& c = gMpClient;
  const int slot = config.lastGame;
  mpLog("Requesting char slot to server... (unique Id=%d)", int(localUniqueId));
  c.timer = 0;
  // Set before the save is read, so the failure path below can replace it with ERROR. If no answer
  // comes in time, clientTick goes back to JOIN and the whole request, save included, is sent
  // again.
  c.state = MP_CLIENT_STATE_JOIN_WAIT;
  messageLine(449);
  char fileName[64];
  saveSlotFileName(1, slot, fileName, sizeof fileName);
  int size = 0, status = 0;
  // The image belongs to this function and is freed once its bytes are in the message buffer.
  uint8_t* image = readSaveImage(fileName, &size, &status);
  if (!image) {
    mpLog(" Error: save not found.\n");
    closeAllPopups(&popupManager);
    popupOf(DICTIO_MENU, 271, 0, POPUP_OK);
    c.state = MP_CLIENT_STATE_ERROR;
    return;
  }
  // The image goes with its checksum footer: the host tests it.
  const int length = size + CRC_FOOTER_SIZE;
  char name[MP_NAME_SIZE];
  // An unusable slot number falls back to slot 0 so that the array is not read outside its bounds.
  narrow(name, sizeof name, mpSaveSlots.slots[slot >= 0 && slot < SAVE_SLOT_COUNT ? slot : 0].name);
  mpMsgBegin();
  mpPutByte(MPID_JOIN_REQUEST);
  mpPutNumber(versionNumber);
  mpPutByte(1);
  mpPutString(partida.password);
  mpPutNumber(localUniqueId);
  mpPutString(name);
  mpPutByte(MPID_SAVEGAME);
  mpPutNumber(length);
  mpPutBytes(image, length);
  mpPutByte('.');
  pfree2(image, 0);
  clientSend();
}

// ---- the map

static const char* const BUILTIN_MAPS[] = {
    "data/mapa.dat",          "data/map_1.dat",         "data/map_2.dat",         "data/map_3.dat",
    "data/map_4.dat",         "data/map_5.dat",         "data/map_6.dat",         "data/map_7.dat",
    "data/map_arena_1.dat",   "data/map_arena_2.dat",   "data/map_conquest_1.dat", "data/map_conquest_2.dat",
    "data/map_conquest_3.dat", "data/map_racing_1.dat", "data/map_survival_1.dat",
};

// Judges the name alone, not whether the file exists. "data/map_1.dat" is in the table and
// "omaps/foo.dat" passes the folder rule, while "omaps/", "omaps/a/b.dat" and "omaps/../x" are
// refused.
bool isKnownMapName(const char* name) {
  for (const char* known : BUILTIN_MAPS)
    if (std::strcmp(name, known) == 0) return true;
  // A map of this installation's own "omaps/" folder: a plain file name there, nothing more.
  if (std::strncmp(name, "omaps/", 6) != 0) return false;
  const char* file = name + 6;
  if (!file[0] || std::strchr(file, '/') || std::strchr(file, '\\') || std::strstr(file, "..")) return false;
  return true;
}

// Reads the map block of an accept message, in the order header, type, name, checksum, size, map
// id, mode, pvp and index, then opens the local file of that name. The cursor must end right after
// the block, because the caller reads the session id from the same message.
bool loadMapFromServer(mpCursor& c) {
  t_mpClient& client = gMpClient;
  auto fail = [](const char* text, dictioKind kind, int popup, int action) {
    mpLog("%s", text);
    popupOf(kind, popup, action, POPUP_OK);
    return false;
  };
  if (!mpExpectByte(c, MPID_MAP_HEADER)) return fail(" Error loadMap 1\n", DICTIO_MENU, 272, 0);
  // The type travels one higher than it is used: byte 1 means type 0. A zero byte becomes -1 and
  // is refused below together with types above 1.
  const int type = int(mpGetByte(c)) - 1;
  client.mapType = type;
  char name[MP_MAP_NAME_MAX + 1];
  if (c.failed || !mpGetString(c, name, sizeof name)) return fail(" Error loadMap 2\n", DICTIO_MENU, 272, 0);
  int32_t checksum, size, mapId;
  if (!mpGetNumber(c, &checksum)) return fail(" Error loadMap 3\n", DICTIO_MENU, 272, 0);
  // The size is read to move the cursor on to the map id; the local file is judged by its checksum
  // and id instead.
  if (!mpGetNumber(c, &size) || !mpGetNumber(c, &mapId)) return fail(" Error loadMap 7\n", DICTIO_MENU, 272, 0);
  int32_t mode, pvp, index;
  if (!mpGetNumber(c, &mode) || !mpGetNumber(c, &pvp) || !mpGetNumber(c, &index)) {
    mpLog(" ERROR: mp_mode or mp_pvp error");
    return false;
  }
  if (type != 0 && type != 1) return fail(" Error loadMap 10: undefined map type\n", DICTIO_MENU, 272, 0);
  // Up to here only client.mapType has changed, so a header that breaks off leaves the current
  // game settings as they were.
  copyString(partida.mapName, PARTIDA_MAP_NAME_SIZE, name);
  partida.mapId = mapId;
  mp_mode = mode;
  mainMenu.mp_pvp = pvp;
  mainMenu.mapChoice = index;
  // Only a map of this installation is opened, never a path the host chose.
  qv_file file;
  // The name test stands first so that short-circuiting keeps a refused name away from openRead.
  if (!isKnownMapName(name) || !file.openRead(name)) {
    client.state = MP_CLIENT_STATE_ERROR;
    return fail(" Error loadMap 6: cannot open map\n", DICTIO_COMMON, 273, MP_POPUP_ERROR);
  }
  uint32_t stored = 0;
  // The file is first checked against its own checksum, which comes back in stored. Only then is
  // it compared with the host's value, so a damaged file and a different map give different
  // messages.
  if (!crcFileCheck(file.data(), file.size(), &stored)) {
    file.close();
    client.state = MP_CLIENT_STATE_ERROR;
    return fail(" Error loadMap 4\n", DICTIO_COMMON, 273, MP_POPUP_ERROR);
  }
  // Numbers in messages are signed, so the stored value is cast to match: 0xFFFFFFFF here equals
  // -1 from the host.
  if (int32_t(stored) != checksum) {
    file.close();
    client.state = MP_CLIENT_STATE_ERROR;
    return fail(" Error loadMap 5: bad CRC\n", DICTIO_COMMON, 274, MP_POPUP_ERROR);
  }
  // The host's id must be the map's own: loading it under another is no map of this game.
  if (readMapFileId(file) != mapId) {
    file.close();
    client.state = MP_CLIENT_STATE_ERROR;
    return fail(" Error loadMap 5: the map id does not match\n", DICTIO_COMMON, 274, MP_POPUP_ERROR);
  }
  partida.mapChecksum = stored;
  // The old world is cleared only after the name, checksum and id tests have passed; a refused map
  // leaves it in place. The expected id must be set before loadMap runs.
  clearWorldMap(theWorldMap);
  mapLoadSettings.expectedMapId = mapId;
  loadMap(theWorldMap, file);
  file.close();
  mpLog(" map successfully loaded: %s\n", name);
  return true;
}

// ---- the host's messages

static void showError(dictioKind kind, int textId) {
  closeAllPopups(&popupManager);
  popupOf(kind, textId, 0, POPUP_OK);
}

// Reads scope, sender, length, colour, beep, text and the end mark, and drops the line at the
// first field that does not fit. The announced length must match the text that arrives: "hola" has
// to come with 4.
static void handleChat(mpCursor& c) {
  const int scope = mpGetByte(c);
  int32_t uniqueId, length, colour, beep;
  if (c.failed || !mpExpectByte(c, MPID_PLAYER_ID) || !mpGetNumber(c, &uniqueId)) return;
  if (!mpGetNumber(c, &length) || length < 1 || length > MP_CHAT_UNITS_MAX) return;
  if (!mpGetNumber(c, &colour) || !mpGetNumber(c, &beep)) return;
  wchar text[MP_CHAT_BUFFER_UNITS + 1];
  if (!mpGetWString(c, text, MP_CHAT_BUFFER_UNITS + 1) || !mpExpectByte(c, '.') || wlen(text) != length) {
    mpLog(" chat: dropped\n");
    return;
  }
  // Scope 1 writes into the game view and other scopes go to the group chat; both keep only the
  // lower 24 bits of the colour.
  if (scope == 1)
    wrapTextLines(&theGameView, text, uint32_t(colour) & 0xFFFFFF);
  else
    addChatMessage(text, uint32_t(colour) & 0xFFFFFF);
  if (beep == 1) playSound(gameSound.named[124], 1.0f, 0, 0, 0);
  chatSoundEasterEgg(text);
}

// The reasons fall into three groups. Those in the table show an error and return to the menu, 5
// and 6 wait in the PASSWORD state without leaving, and the rest are taken as the host's
// confirmation and return to the menu without a popup.
static void handleDisconnect(mpCursor& c) {
  const int reason = mpGetByte(c);
  messageLine(478);
  struct row {
    int reason;
    const char* log;
    int text;
  };
  static const row rows[] = {{2, " expulsed by server.\n", 568},
                             {3, " server is closed.\n", 574},
                             {4, " server is full.\n", 575},
                             {8, " version of server is older.\n", 597},
                             {9, " version of server is newer.\n", 598}};
  for (const row& r : rows)
    if (r.reason == reason) {
      mpLog("%s", r.log);
      showError(DICTIO_COMMON, r.text);
      backToMenuRequest = 1;
      return;
    }
  if (reason == 5 || reason == 6) {
    mpLog(" server needs password.\n");
    if (reason == 6) gMpClient.pendingNotice = 576;
    gMpClient.state = MP_CLIENT_STATE_PASSWORD;
    return;
  }
  mpLog(" confirmed by server.\n");
  backToMenuRequest = 1;
}

void clientHandleMessage(const uint8_t* data, int length) {
  t_mpClient& client = gMpClient;
  // The first byte is the packet id that receiveLoop has already tested, so length must be at
  // least 1. A message of exactly one byte leaves the cursor empty and is dropped by the failed
  // test below.
  mpCursor c = mpCursorOver(data + 1, length - 1);
  mpGetByte(c);  // sequence, not checked
  const int id = mpGetByte(c);
  if (c.failed) return;
  // A copy from before the message takes effect: the cases compare against the state it arrived
  // in, even after they have changed client.state.
  const int state = client.state;
  switch (id) {
    case MPID_TURNO: {
      if (state != MP_CLIENT_STATE_MAP_READY && state != MP_CLIENT_STATE_PLAYING) return mpLog(" [turno] ");
      syncBuffer* frame = &theGameView.frame;
      // The data is decoded straight into the live frame buffer. That is why each failure below
      // resets the first byte, as the buffer may already hold part of the bad message.
      const int n = getBuffer(c, frame->data, MP_STREAM_MAX);
      if (n <= 0) {
        frame->data[0] = 0;
        return mpLog("Turno received: ERROR turno corrupted.\n");
      }
      if (!mpExpectByte(c, '.')) {
        frame->data[0] = 0;
        return mpLog("Turno final point missmatch.\n");
      }
      if (!syncReceiveInPlace(frame, n)) {
        frame->data[0] = 0;
        return;
      }
      theGameView.frameLength = uint32_t(n);
      // Sent for each intact turno that arrives in MAP_READY, so the request repeats until a frame
      // has been processed and the state becomes PLAYING.
      if (state == MP_CLIENT_STATE_MAP_READY) clientSendId(MPID_ROOM_REQUEST);
      // The first whole frame starts the game on this side.
      if (processFrameMessages(&theGameView) && state == MP_CLIENT_STATE_MAP_READY) {
        closeAllPopups(&popupManager);
        client.state = MP_CLIENT_STATE_PLAYING;
      }
      return;
    }
    case MPID_ACCEPT_NEW:
    case MPID_ACCEPT_EXISTING: {
      const bool fresh = id == MPID_ACCEPT_NEW;
      // A join request can be repeated after a timeout, so a second accept may arrive. Outside
      // JOIN_WAIT it is only logged, which keeps the map from being loaded again over a running
      // game.
      if (state != MP_CLIENT_STATE_JOIN_WAIT)
        return mpLog(fresh ? " [accept as new char] " : " [accept as existing char] ");
      mpLog(fresh ? " Accepted as new character\n" : " Accepted as existing character\n");
      mpLog("Attempt to load map... ");
      if (!loadMapFromServer(c)) {
        closeAllPopups(&popupManager);
        popupOf(DICTIO_MENU, 272, 0, POPUP_OK);
        client.state = MP_CLIENT_STATE_ERROR;
        return;
      }
      messageLine(fresh ? 453 : 454);
      client.state = client.mapType >= 2 ? MP_CLIENT_STATE_NEXT_PIECE : MP_CLIENT_STATE_MAP_READY;
      theGameView.frameLength = 0;
      int32_t session;
      if (!mpGetNumber(c, &session)) return mpLog(" ERROR: session Id corrupted");
      client.session = session;
      mpLog("SessionId from server = %d\n\n", int(session));
      return;
    }
    case MPID_SESSION_ID: {
      int32_t session;
      if (!mpGetNumber(c, &session)) return;
      client.session = session;
      // The id is stored in any state, but the state advances only while the client is waiting for
      // it. joinWord is used up here, so one request leads to one join.
      if (state == MP_CLIENT_STATE_SESSION) {
        client.state = client.joinWord ? MP_CLIENT_STATE_JOIN : MP_CLIENT_STATE_CONNECTED_IDLE;
        client.joinWord = 0;
      }
      mpLog(" Session Id received.\n");
      return;
    }
    case MPID_REJECTED:
      showError(DICTIO_COMMON, 934);
      backToMenuRequest = 1;
      return;
    case MPID_DISCONNECT: return handleDisconnect(c);
    case MPID_SAVEGAME: return mpLog(" [save game] ");
    case MPID_SAVE_CORRUPTED:
      if (state != MP_CLIENT_STATE_JOIN_WAIT) return mpLog(" [MPID_SAVE_CORRUPTED] ");
      mpLog(" Error: save was corrupted");
      popupOf(DICTIO_MENU, 272, 0, POPUP_OK);
      client.state = MP_CLIENT_STATE_ERROR_LEAVE;
      return;
    case MPID_CHAT: return handleChat(c);
    case MPID_PING: {
      if (state != MP_CLIENT_STATE_MAP_READY && state != MP_CLIENT_STATE_PLAYING) return mpLog(" [ping] ");
      int32_t session;
      if (!mpGetNumber(c, &session)) return mpLog("Ping received ... ERROR: serverSessionId corrupted\n");
      // The ping must carry the id stored from the last accept or session message. On a mismatch
      // no acknowledgement goes out and the client moves to ERROR_LEAVE.
      if (session != client.session) {
        mpLog("Ping received ... ERROR: session missmatch. Client: %d, Server: %d\n", int(client.session),
              int(session));
        popupOf(DICTIO_MENU, 272, 0, POPUP_OK);
        client.state = MP_CLIENT_STATE_ERROR_LEAVE;
        return;
      }
      clientSendId(MPID_PING_ACK);
      return;
    }
    default: return;
  }
}

// ---- the tick

static void receiveLoop() {
  t_mpClient& client = gMpClient;
  netEvent e;
  // The cap keeps a flood of events from holding up the frame; what remains is handled in later
  // ticks.
  for (int n = 0; n < MP_EVENTS_PER_TICK && client.peer && netReceive(client.peer, &e); n++) {
    client.packetsReceived++;
    switch (e.kind) {
      case NET_EVENT_CONNECTED:
        // The link is up but nothing has been joined yet: the client asks for a session id, and
        // the answer decides between JOIN and CONNECTED_IDLE.
        clientSendId(MPID_SESSION_REQUEST);
        client.state = MP_CLIENT_STATE_SESSION;
        client.accepted = 1;
        client.timer = 0;
        mpLog(" Ok.\n");
        if (!client.automatic) {
          closeAllPopups(&popupManager);
          popupOf(DICTIO_COMMON, 448, MP_POPUP_WAITING, 0);
        }
        break;
      case NET_EVENT_LOST:
        messageLine(452);
        // A lost link goes back to PREPARE, so the next tick starts another attempt with the same
        // peer and address.
        client.state = MP_CLIENT_STATE_PREPARE;
        mpLog("SYSTEM: connection lost");
        break;
      case NET_EVENT_CLOSED: mpLog("SYSTEM: We have been disconnected.\n"); break;
      case NET_EVENT_PACKET:
        if (e.length >= 1 && e.data[0] == MP_PACKET_ID) clientHandleMessage(e.data, e.length);
        break;
      default: break;
    }
    // Released only after the switch, because clientHandleMessage reads the packet's bytes in
    // place.
    netReleaseEvent(&e);
    // A message may have ended the session (a disconnect): the peer is gone.
    if (!client.peer) break;
  }
}

// A popup of that action was answered this frame.
static bool answered(int action) { return popupAnswered(&popupManager, action); }

// The order within a tick is the cancel answer, one state step, then the received events. A state
// set by a message is therefore acted on in the next tick.
void clientTick() {
  t_mpClient& client = gMpClient;
  client.frameWords = 1;
  if (answered(MP_POPUP_CONNECTING)) {
    backToMenuRequest = 1;
    mpLog(" Cancelled by user.\n");
  }
  switch (client.state) {
    case MP_CLIENT_STATE_START: {
      client.packetsReceived = client.messagesSent = 0;
      client.timer = 0;
      client.tries = 0;
      // A restart may find a peer from an earlier session, which has to be destroyed before its
      // pointer is overwritten.
      if (client.peer) netDestroy(client.peer);
      client.peer = netStartClient();
      client.connection = 0;
      char logName[64];
      std::snprintf(logName, sizeof logName, "morvak_mp/save/log_%d.txt", int(config.lastGame));
      mpOpenLog(logName);
      // This says that a peer exists, which is what receiveLoop and clientDisconnect need to know;
      // accepted is set later, when the link is up.
      client.connected = 1;
      client.state = MP_CLIENT_STATE_PREPARE;
      break;
    }
    case MP_CLIENT_STATE_PREPARE:
      if (!client.automatic) {
        closeAllPopups(&popupManager);
        popupOf(DICTIO_MENU, 251, MP_POPUP_CONNECTING, POPUP_CANCEL);
      }
      client.state = MP_CLIENT_STATE_CONNECT;
      break;
    case MP_CLIENT_STATE_CONNECT:
      // After a lost link the old handle is still stored, so it is reset before a new connection
      // replaces it.
      if (client.connection) netReset(client.peer, client.connection);
      client.connection = netConnect(client.peer, client.address, mpPort());
      client.timer = 0;
      client.state = MP_CLIENT_STATE_CONNECTING;
      if (!client.automatic) messageLine(451);
      mpLog("Conecting with server: (%s)", client.address);
      break;
    case MP_CLIENT_STATE_CONNECTING:
      client.timer += gameDt;
      if (client.timer >= MP_CLIENT_TIMEOUT) {
        mpLog(" Timeout (more than 3 secs).\n");
        // One connection at most: the attempt that timed out is dropped before a new one.
        netReset(client.peer, client.connection);
        client.connection = 0;
        // With keepTrying the attempts go on through PREPARE and CONNECT without end; otherwise
        // the first timeout closes the peer and the log.
        if (client.keepTrying) {
          client.state = MP_CLIENT_STATE_PREPARE;
        } else {
          clientDisconnect(&client);
          return;
        }
      }
      break;
    case MP_CLIENT_STATE_JOIN: sendJoinRequest(); break;
    case MP_CLIENT_STATE_JOIN_WAIT:
      client.timer += gameDt;
      if (client.timer >= MP_CLIENT_TIMEOUT) {
        mpLog(" Timeout\n");
        client.state = MP_CLIENT_STATE_JOIN;
      }
      break;
    case MP_CLIENT_STATE_ERROR:
      if (answered(MP_POPUP_ERROR)) {
        client.state = MP_CLIENT_STATE_QUITTING;
        // A timer of zero drops below zero on the first step in QUITTING, so the first quit
        // request goes out without the 5 second wait.
        client.timer = 0;
        client.tries = 0;
      }
      break;
    case MP_CLIENT_STATE_ERROR_LEAVE:
      if (answered(MP_POPUP_ERROR)) backToMenuRequest = 1;
      break;
    case MP_CLIENT_STATE_QUITTING:
      client.timer -= gameDt;
      if (client.timer < 0) {
        client.tries++;
        // Requests go out at about 0, 5, 10, 15 and 20 seconds. When the timer runs out a sixth
        // time, at about 25, the client gives up and returns to PLAYING.
        if (client.tries <= 5) {
          client.timer = 5.0f;
          mpLog("Sending request to quit... ");
          messageLine(476);
          clientSendId(MPID_QUIT_REQUEST);
        } else {
          client.state = MP_CLIENT_STATE_PLAYING;
          messageLine(477, 0xFF0000);
          mpLog("Error: 5 attempts and the game was not quitted\n");
        }
      }
      break;
    case MP_CLIENT_STATE_GAME_ENDED:
      if (answered(MP_POPUP_GAME_ENDED)) {
        backToMenuRequest = 1;
        mpLog(" User disconected.\n");
      }
      break;
    default: break;
  }
  if (client.connected && client.peer) receiveLoop();
}
