// The multiplayer client: connecting, the session id, the join with the slot's save, the map
// by its name, the turnos into the game view, chat and pings. What the host sends is a peer's:
// a bad message is dropped with its log line.
#include "game/session/multiplayer/mp_client.h"

#include <cstdio>
#include <cmath>
#include <cstring>

#include "engine/core/alloc.h"
#include "engine/core/error.h"
#include "engine/core/utils.h"
#include "engine/files/file.h"
#include "engine/files/packed.h"
#include "game/rules/characters/save_game.h"
#include "game/rules/characters/save_slots.h"
#include "game/view/effects/floating_texts.h"
#include "game/session/menus/main_menu.h"
#include "game/session/menus/popups.h"
#include "game/session/multiplayer/group_lobby.h"
#include "game/session/multiplayer/groups.h"
#include "game/rules/stream/mp_common.h"
#include "game/session/multiplayer/mp_chat.h"
#include "game/rules/characters/mp_records.h"
#include "game/session/multiplayer/mp_server.h"
#include "game/rules/stream/chunk_tags.h"
#include "game/session/shell/config.h"
#include "game/rules/base/game_state.h"
#include "game/session/shell/app_state.h"
#include "game/session/shell/game_view.h"
#include "game/session/shell/resources.h"
#include "game/view/base/sound.h"
#include "game/rules/stream/sync_buffer.h"
#include "game/session/shell/world_build.h"
#include "game/rules/world/dialog_sets.h"
#include "game/rules/world/map_file.h"
#include "game/view/room/room_display.h"
#include "game/rules/world/world_map.h"

t_mpClient gMpClient;
int32_t clientLastSentId = 0;
int32_t clientSentIds = 0;
int32_t matchBannerShown = -1;

static const uint32_t SYSTEM_COLOUR = 0xAE2FFF;
static const uint32_t ERROR_COLOUR = 0xFF0000;

static void messageLine(int textId, uint32_t colour = SYSTEM_COLOUR) {
  wrapTextLines(&theGameView, gameText(DICTIO_COMMON, textId), colour);
}

static void popupOf(dictioKind kind, int textId, int action, int button) {
  showPopup(&popupManager, gameText(kind, textId), action, button, 0);
}

void clientConnectTo(t_mpClient* client, const char* address, int automatic) {
  copyString(client->address, MP_ADDRESS_SIZE, address ? address : "");
  client->connected = 0;
  client->accepted = 0;
  client->joinWord = 0;
  client->connectTries = client->answerTries = 0;
  client->reconnecting = 0;
  client->automatic = automatic ? 1 : 0;
  if (!automatic) {
    closeAllPopups(&popupManager);
    popupOf(DICTIO_MENU, 251, MP_POPUP_CONNECTING, POPUP_CANCEL);
  }
  client->state = MP_CLIENT_STATE_START;
}

void freeMapDownload(t_mpClient* client) {
  if (client->download) pfree2(client->download, 0);
  client->download = nullptr;
  client->downloadTotal = client->downloadReceived = 0;
}

void clientDisconnect(t_mpClient* client) {
  freeMapDownload(client);
  if (!client->connected) return;
  if (client->peer) netDestroy(client->peer);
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
  if (!netSend(c.peer, c.connection, gMpCommon.data, gMpCommon.length) && gMpCommon.length > NET_PACKET_MAX)
    mpLog("ERROR: message of %d bytes not sent\n", int(gMpCommon.length));
  c.messagesSent++;
}

void clientSendId(int id) {
  clientLastSentId = id;
  clientSentIds++;
  mpMsgBegin();
  mpPutByte(uint8_t(id));
  mpPutByte(MPID_PLAYER_ID);
  mpPutNumber(localUniqueId);
  clientSend();
}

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
  wchar line[MP_CHAT_UNITS_MAX + 1];
  wcopy(line, MP_CHAT_UNITS_MAX + 1, text ? text : u"");
  mpBuildChat(localUniqueId, line, colour, beep, scope);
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
  c.state = MP_CLIENT_STATE_JOIN_WAIT;
  messageLine(449);
  char fileName[64];
  saveSlotFileName(1, slot, fileName, sizeof fileName);
  int size = 0, status = 0;
  uint8_t* image = readSaveImage(fileName, &size, &status);
  if (!image) {
    mpLog(" Error: save not found.\n");
    closeAllPopups(&popupManager);
    // No seat was asked for: the answer leaves at once.
    popupOf(DICTIO_MENU, 271, MP_POPUP_ERROR, POPUP_OK);
    c.state = MP_CLIENT_STATE_ERROR_LEAVE;
    return;
  }
  // The image goes with its checksum footer: the host tests it.
  const int length = size + CRC_FOOTER_SIZE;
  char name[MP_NAME_SIZE];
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

// ---- reading what a peer sent without any fatal path

namespace {
struct mapRefused {};
[[noreturn]] void refuseMap(const char*) { throw mapRefused{}; }

// A packed buffer of a peer's: a new unpacked block of at most max bytes, or null. The packed
// layer's own caps hold (the stream's inflation ratio, a block inside the buffer).
uint8_t* unpackFromPeer(const uint8_t* bytes, int size, int max, int* outLength) {
  if (!hasPackedTail(bytes, size) || size < PACKED_MIN_BYTES) return nullptr;
  uint8_t* copy = static_cast<uint8_t*>(palloc(size, "peer's packed bytes", false));
  std::memcpy(copy, bytes, size_t(size));
  int blockLength = 0;
  uint8_t* out = nullptr;
  // The declared size is looked at before anything is inflated.
  if (unscrambleBytes(copy, size - 4, &blockLength) && blockLength >= ZIP_FRAME_BYTES && copy[0] == 'd') {
    const uint32_t declared = uint32_t(copy[1]) | uint32_t(copy[2]) << 8 | uint32_t(copy[3]) << 16 |
                              uint32_t(copy[4]) << 24;
    int error = 0;
    if (declared >= 1 && declared <= uint32_t(max)) out = unzipBlob(copy, blockLength, outLength, "peer's bytes", &error);
  }
  pfree2(copy, 0);
  return out;
}
}  // namespace

bool loadMapNonFatal(qv_file& file, int32_t mapId) {
  const AppErrorHook previous = appErrorHook();
  setAppErrorHook(refuseMap);
  const uint64_t mark = allocSerial();
  const int32_t keptExpectedId = mapLoadSettings.expectedMapId;
  bool ok = true;
  try {
    if (readMapFileId(file) != mapId) {
      ok = false;
    } else {
      // The load releases the map it replaces. The map's mode byte must be the host's mode.
      mapLoadSettings.expectedMapId = mapId;
      mapLoadSettings.gameModeByte = mp_mode;
      loadMap(theWorldMap, file);
    }
  } catch (const mapRefused&) {
    ok = false;
    // What the refused load holds goes, as the next load would release it.
    freeMapContents(theWorldMap);
    idbBosses.free(true);
    idbFullBackgroundCustom.free(true);
    allocReleaseSince(mark);
    clearWorldMap(theWorldMap);
  }
  setAppErrorHook(previous);
  mapLoadSettings.expectedMapId = keptExpectedId;
  return ok;
}

// The header's values as a game can reach them: a play time that is a number and at most
// 100,000 hours, a level up to the highest cap (25, single player's), at most every room of the
// map visited, a map-flag count the header holds. A sound file with values past these comes
// from no game and is not stored over the player's own.
static bool receivedHeaderSound(const saveHeader& h) {
  constexpr float PLAY_TIME_MAX = 100000.0f * 3600.0f;
  constexpr int32_t LEVEL_CAP = 25;
  if (!std::isfinite(h.playTime) || h.playTime < 0 || h.playTime > PLAY_TIME_MAX) return false;
  if (h.level < 0 || h.level > LEVEL_CAP || h.visitedRooms < 0 || h.visitedRooms > MAP_ROOM_COUNT) return false;
  if (h.difficulty < -1 || h.difficulty > 255) return false;
  return h.mapFlagCount >= 0 && h.mapFlagCount <= SAVE_MAP_FLAG_MAX;
}

bool receivedSaveIsSound(const uint8_t* bytes, int size) {
  int length = 0;
  uint8_t* image = unpackFromPeer(bytes, size, MP_DOWNLOAD_UNPACKED_MAX, &length);
  if (!image) return false;
  bool ok = length > CRC_FOOTER_SIZE && crcFileCheck(image, length);
  saveHeader h{};
  if (ok) ok = checkSaveImage(image, length - CRC_FOOTER_SIZE, 1, &h);
  pfree2(image, 0);
  if (!ok || !receivedHeaderSound(h)) return false;
  // Only this client's own character replaces the slot's file.
  const int slot = config.lastGame;
  if (slot < 0 || slot >= SAVE_SLOT_COUNT || h.uniqueId != localUniqueId) return false;
  char name[SAVE_HEADER_NAME_SIZE + 1];
  narrow(name, sizeof name, mpSaveSlots.slots[slot].name);
  return name[0] && std::strcmp(name, h.name) == 0;
}

// ---- the map

static const char* const BUILTIN_MAPS[] = {
    "data/mapa.dat",          "data/map_1.dat",         "data/map_2.dat",         "data/map_3.dat",
    "data/map_4.dat",         "data/map_5.dat",         "data/map_6.dat",         "data/map_7.dat",
    "data/map_arena_1.dat",   "data/map_arena_2.dat",   "data/map_conquest_1.dat", "data/map_conquest_2.dat",
    "data/map_conquest_3.dat", "data/map_racing_1.dat", "data/map_survival_1.dat",
};

bool isKnownMapName(const char* name) {
  for (const char* known : BUILTIN_MAPS)
    if (std::strcmp(name, known) == 0) return true;
  // A map of this installation's own "omaps/" folder: a plain file name there, nothing more.
  if (std::strncmp(name, "omaps/", 6) != 0) return false;
  const char* file = name + 6;
  if (!file[0] || std::strchr(file, '/') || std::strchr(file, '\\') || std::strstr(file, "..")) return false;
  return true;
}

// The intro of a newly loaded world: the map's own dialogs, when it has any.
static void startIntroDialog() {
  if (isDialogSetEmpty(theWorldMap.mapDialogs)) return;
  hudState& hud = theGameView.hud;
  hud.dialogLine = 0;
  hud.dialogSource = 0;
  hud.dialogState = 1;
  hud.dialogLineCopy = 0;
  introDialogFlag = 1;
  playMusic(-1, 0, 0, 0);
  playMusic(gameSound.named[155], 0, 0, 6);
}

bool loadMapFromServer(mpCursor& c) {
  t_mpClient& client = gMpClient;
  auto fail = [](const char* text, dictioKind kind, int popup, int action) {
    mpLog("%s", text);
    popupOf(kind, popup, action, POPUP_OK);
    return false;
  };
  if (!mpExpectByte(c, MPID_MAP_HEADER)) return fail(" Error loadMap 1\n", DICTIO_MENU, 272, 0);
  const int type = int(mpGetByte(c)) - 1;
  client.mapType = type;
  char name[MP_MAP_NAME_MAX + 1];
  if (c.failed || !mpGetString(c, name, sizeof name)) return fail(" Error loadMap 2\n", DICTIO_MENU, 272, 0);
  int32_t checksum, size, mapId;
  if (!mpGetNumber(c, &checksum)) return fail(" Error loadMap 3\n", DICTIO_MENU, 272, 0);
  if (!mpGetNumber(c, &size) || !mpGetNumber(c, &mapId)) return fail(" Error loadMap 7\n", DICTIO_MENU, 272, 0);
  int32_t mode, pvp, index;
  if (!mpGetNumber(c, &mode) || !mpGetNumber(c, &pvp) || !mpGetNumber(c, &index)) {
    mpLog(" ERROR: mp_mode or mp_pvp error");
    return false;
  }
  if (type < 0 || type > 3) return fail(" Error loadMap 10: undefined map type\n", DICTIO_MENU, 272, 0);
  copyString(partida.mapName, PARTIDA_MAP_NAME_SIZE, name);
  partida.mapId = mapId;
  mp_mode = mode;
  mainMenu.mp_pvp = pvp;
  mainMenu.mapChoice = index;
  if (type >= 2) {
    // A custom map comes in pieces into memory; its name never becomes a path here.
    freeMapDownload(&client);
    if (size < 1 || size > MP_DOWNLOAD_MAX) {
      client.state = MP_CLIENT_STATE_ERROR;
      return fail(" Error loadMap 11: wrong size of map\n", DICTIO_MENU, 272, MP_POPUP_ERROR);
    }
    client.download = static_cast<uint8_t*>(palloc(size, "buffer map", false));
    client.downloadTotal = size;
    client.downloadReceived = 0;
    client.downloadChecksum = checksum;
    client.downloadMapId = mapId;
    return true;
  }
  // Only a map of this installation is opened, never a path the host chose.
  qv_file file;
  if (!isKnownMapName(name) || !file.openRead(name)) {
    client.state = MP_CLIENT_STATE_ERROR;
    return fail(" Error loadMap 6: cannot open map\n", DICTIO_COMMON, 273, MP_POPUP_ERROR);
  }
  uint32_t stored = 0;
  if (!crcFileCheck(file.data(), file.size(), &stored)) {
    file.close();
    client.state = MP_CLIENT_STATE_ERROR;
    return fail(" Error loadMap 4\n", DICTIO_COMMON, 273, MP_POPUP_ERROR);
  }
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
  // So must its mode: the loader's check of it is the fatal one of a damaged file.
  const int32_t fileMode = readMapFileMode(file);
  if (fileMode >= 0 && fileMode != mode) {
    file.close();
    client.state = MP_CLIENT_STATE_ERROR;
    return fail(" Error loadMap 5: the game mode does not match\n", DICTIO_COMMON, 274, MP_POPUP_ERROR);
  }
  partida.mapChecksum = stored;
  // The load releases the map it replaces; clearing it first would lose its lists.
  // The map's mode byte must be the mode the host plays it in.
  mapLoadSettings.expectedMapId = mapId;
  mapLoadSettings.gameModeByte = mp_mode;
  loadMap(theWorldMap, file);
  file.close();
  mpLog(" map successfully loaded: %s\n", name);
  return true;
}

bool loadDownloadedMap() {
  t_mpClient& client = gMpClient;
  auto fail = [&](const char* text, dictioKind kind, int popup) {
    mpLog("%s", text);
    freeMapDownload(&client);
    closeAllPopups(&popupManager);
    popupOf(kind, popup, MP_POPUP_ERROR, POPUP_OK);
    client.state = MP_CLIENT_STATE_ERROR;
    return false;
  };
  const uint8_t* data = client.download;
  int length = client.downloadTotal;
  uint8_t* unpacked = nullptr;
  if (!data || length < 1) return fail(" Error loadMap 4\n", DICTIO_COMMON, 274);
  // The sum lies inside the packing, as the host's file keeps it.
  if (hasPackedTail(data, length)) {
    unpacked = unpackFromPeer(data, length, MP_DOWNLOAD_UNPACKED_MAX, &length);
    if (!unpacked) return fail(" Error loadMap 12: map is damaged\n", DICTIO_MENU, 272);
    data = unpacked;
  }
  uint32_t stored = 0;
  if (!crcFileCheck(data, length, &stored)) {
    if (unpacked) pfree2(unpacked, 0);
    return fail(" Error loadMap 4\n", DICTIO_COMMON, 274);
  }
  if (int32_t(stored) != client.downloadChecksum) {
    if (unpacked) pfree2(unpacked, 0);
    return fail(" Error loadMap 5: bad CRC\n", DICTIO_COMMON, 274);
  }
  qv_file file;
  qv_bufferFile::openForRead(file, data, length - CRC_FOOTER_SIZE);
  const bool loaded = loadMapNonFatal(file, client.downloadMapId);
  file.close();
  if (unpacked) pfree2(unpacked, 0);
  if (!loaded) return fail(" Error loadMap 12: map is damaged\n", DICTIO_MENU, 272);
  freeMapDownload(&client);
  partida.mapChecksum = stored;
  mpLog(" map successfully downloaded: %s\n", partida.mapName);
  client.state = MP_CLIENT_STATE_MAP_READY;
  closeAllPopups(&popupManager);
  startIntroDialog();
  return true;
}

// ---- the host's messages

static void showError(dictioKind kind, int textId) {
  closeAllPopups(&popupManager);
  popupOf(kind, textId, 0, POPUP_OK);
}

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
  if (scope == 1)
    wrapTextLines(&theGameView, text, uint32_t(colour) & 0xFFFFFF);
  else
    addChatMessage(text, uint32_t(colour) & 0xFFFFFF);
  if (beep == 1) playSound(gameSound.named[124], 1.0f, 0, 0, 0);
  chatSoundEasterEgg(text);
}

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
      freeMapDownload(&gMpClient);
      backToMenuRequest = 1;
      return;
    }
  if (reason == 5 || reason == 6) {
    mpLog(" server needs password.\n");
    freeMapDownload(&gMpClient);
    if (reason == 6) gMpClient.pendingNotice = 576;
    gMpClient.state = MP_CLIENT_STATE_PASSWORD;
    return;
  }
  mpLog(" confirmed by server.\n");
  freeMapDownload(&gMpClient);
  backToMenuRequest = 1;
}

bool checkServerSessionId(mpCursor& c) {
  int32_t session;
  if (!mpGetNumber(c, &session)) {
    mpLog("ERROR: serverSessionId corrupted\n");
    return false;
  }
  if (session == gMpClient.session) return true;
  gMpClient.state = MP_CLIENT_STATE_ERROR_LEAVE;
  if (!gMpClient.automatic) {
    closeAllPopups(&popupManager);
    popupOf(DICTIO_MENU, 272, MP_POPUP_ERROR, POPUP_OK);
  }
  return false;
}

void sendLobbyEntry() {
  mpMsgBegin();
  mpPutByte(MPID_LOBBY_ENTRY);
  mpPutNumber(gMpClient.session);
  mpPutNumber(ownLobbyLine.id);
  mpPutNumber(ownLobbyLine.statusTextId);
  mpPutWString(ownLobbyLine.nick);
  mpPutNumber(ownLobbyLine.level);
  mpPutWString(ownLobbyLine.characterName);
  clientSend();
}

void clientRequestQuit() {
  gMpClient.state = MP_CLIENT_STATE_QUITTING;
  gMpClient.timer = 0;
  gMpClient.tries = 0;
}

void clientRequestSaveAndExit() {
  mpLog("\nRequesting save and exit... ");
  gMpClient.timer = 0;
  gMpClient.tries = 0;
  gMpClient.state = MP_CLIENT_STATE_SAVE_AND_LEAVE;
}

void clientRequestSave() {
  gMpClient.timer = 0;
  gMpClient.tries = 0;
  gMpClient.state = MP_CLIENT_STATE_ASK_SAVE;
}

// The host's save being stored on the save worker (ticket 0: none), its slot, and the state it
// came in.
static struct {
  int ticket, slot, state;
} storingSave = {0, -1, 0};

// The host hears whether the save was stored; a save-and-exit goes on to its quit.
static void endStoredSave(int result) {
  t_mpClient& client = gMpClient;
  const int slot = storingSave.slot, state = storingSave.state;
  storingSave = {0, -1, 0};
  if (result != SAVE_DONE) {
    messageLine(463, ERROR_COLOUR);
    clientSendId(MPID_SAVE_DISK_ERROR);
    mpLog("Error: could not save to disk.\n");
    return;
  }
  readSaveSlotHeader(&mpSaveSlots, slot);
  messageLine(459);
  clientSendId(MPID_SAVE_ACK);
  mpLog(" sending ACK... ");
  // A state left meanwhile (the game ended, the connection went) stays as it is.
  if (client.state != MP_CLIENT_STATE_PLAYING && client.state != MP_CLIENT_STATE_ASK_SAVE &&
      client.state != MP_CLIENT_STATE_SAVE_AND_LEAVE)
    return;
  client.timer = 0;
  client.tries = 0;
  client.state = state == MP_CLIENT_STATE_SAVE_AND_LEAVE ? MP_CLIENT_STATE_QUITTING : MP_CLIENT_STATE_PLAYING;
}

// The host's save of this client's seat: written to the slot in use only when it is whole and
// this character's, the store off the frame; the host hears whether it was stored.
static void handleSave(mpCursor& c, int state) {
  t_mpClient& client = gMpClient;
  if (state != MP_CLIENT_STATE_PLAYING && state != MP_CLIENT_STATE_ASK_SAVE && state != MP_CLIENT_STATE_SAVE_AND_LEAVE)
    return mpLog(" [save game] ");
  mpLog("Request from server: save game... ");
  int32_t size;
  if (!mpGetNumber(c, &size)) return mpLog("ERROR: size corrupted\n");
  if (size < 5 || size > mpBytesLeft(c)) return mpLog("ERROR: size beyond the message, dropped\n");
  if (!receivedSaveIsSound(c.at, size)) {
    messageLine(462, ERROR_COLOUR);
    mpLog("Error: CRC missmatch.\n");
    // Asked for again; a host that keeps sending bad ones still gets at most five requests,
    // and a save-and-exit keeps its exit.
    if (state == MP_CLIENT_STATE_PLAYING) {
      client.state = MP_CLIENT_STATE_ASK_SAVE;
      client.timer = 0;
      client.tries = 0;
    }
    return;
  }
  // One at a time: the host hears of the one being stored, and sends again if it must.
  if (storingSave.ticket) return mpLog(" [save game] still storing the last one\n");
  const int slot = config.lastGame;
  int ticket = 0;
  const int result = startBackgroundStore(c.at, size, slot, &ticket);
  storingSave = {ticket, slot, state};
  if (result != SAVE_PENDING) endStoredSave(result);
}

static void takeStoredSave() {
  if (!storingSave.ticket) return;
  const int result = takeBackgroundSaveResult(storingSave.ticket);
  if (result != SAVE_PENDING) endStoredSave(result);
}

// One piece of the custom map: only the one asked for, whole, within the map and its packet.
static void handleMapPiece(mpCursor& c, int state) {
  t_mpClient& client = gMpClient;
  if (state != MP_CLIENT_STATE_PIECE_WAIT || !client.download) return mpLog(" [map piece] ");
  auto fail = [&](const char* text) {
    mpLog("%s", text);
    // The download stays where it was; answering the popup leaves.
    closeAllPopups(&popupManager);
    popupOf(DICTIO_MENU, 272, MP_POPUP_ERROR, POPUP_OK);
    client.state = MP_CLIENT_STATE_ERROR;
  };
  int32_t offset, size;
  if (!mpGetNumber(c, &offset) || !mpGetNumber(c, &size)) return fail(" Error loadMapPiece 1\n");
  if (offset != client.downloadReceived) return fail("Error loadMapPiece 2: MapPiece is not the expected one\n");
  if (size <= 0 || size > MP_DOWNLOAD_PIECE_MAX) return fail(" Error loadMapPiece 5: wrong size of piece\n");
  if (size > client.downloadTotal - client.downloadReceived)
    return fail("Error loadMapPiece 3: The piece went out of mother\n");
  if (size > mpBytesLeft(c)) return fail(" Error loadMapPiece 1\n");
  mpCursor after = c;
  after.at += size;
  int32_t footer;
  if (!mpGetNumber(after, &footer) || footer != 69) return fail(" Error loadMapPiece 4: footer is wrong\n");
  std::memcpy(client.download + client.downloadReceived, c.at, size_t(size));
  client.downloadReceived += size;
  if (client.downloadReceived < client.downloadTotal) {
    client.state = MP_CLIENT_STATE_NEXT_PIECE;
    return;
  }
  loadDownloadedMap();
}

// The lobby's lines from the host, taken whole or not at all.
static void handleLobbyList(mpCursor& c) {
  if (!checkServerSessionId(c)) return mpLog(" lobby list: session\n");
  t_lobbyLines list{};
  int32_t count;
  if (!mpGetNumber(c, &count) || count < 0 || count > LOBBY_LINE_MAX) return mpLog(" lobby list: dropped\n");
  for (int i = 0; i < count; i++) {
    lobbyLine& l = list.lines[i];
    if (!mpExpectByte(c, MPID_LOBBY_LINE) || !mpGetWString(c, l.nick, LOBBY_TEXT_UNITS) || !mpGetNumber(c, &l.id) ||
        !mpGetNumber(c, &l.statusTextId) || !mpGetWString(c, l.characterName, LOBBY_TEXT_UNITS))
      return mpLog(" lobby list: dropped\n");
  }
  list.count = count;
  list.flag = mpGetByte(c);
  if (c.failed || !mpGetNumber(c, &list.value)) return mpLog(" lobby list: dropped\n");
  for (int i = 0; i < count; i++) list.lines[i].level = -1;
  adoptLobbyList(list);
}

void clientHandleMessage(const uint8_t* data, int length) {
  t_mpClient& client = gMpClient;
  mpCursor c = mpCursorOver(data + 1, length - 1);
  mpGetByte(c);  // sequence, not checked
  const int id = mpGetByte(c);
  if (c.failed) return;
  const int state = client.state;
  switch (id) {
    case MPID_TURNO: {
      if (state != MP_CLIENT_STATE_MAP_READY && state != MP_CLIENT_STATE_PLAYING) return mpLog(" [turno] ");
      syncBuffer* frame = &theGameView.frame;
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
      if (state != MP_CLIENT_STATE_JOIN_WAIT)
        return mpLog(fresh ? " [accept as new char] " : " [accept as existing char] ");
      mpLog(fresh ? " Accepted as new character\n" : " Accepted as existing character\n");
      client.answerTries = 0;
      client.reconnecting = 0;
      mpLog("Attempt to load map... ");
      if (!loadMapFromServer(c)) {
        // Its own popup replaces the function's; answering it leaves.
        closeAllPopups(&popupManager);
        popupOf(DICTIO_MENU, 272, MP_POPUP_ERROR, POPUP_OK);
        client.state = MP_CLIENT_STATE_ERROR;
        return;
      }
      messageLine(fresh ? 453 : 454);
      client.state = client.mapType >= 2 ? MP_CLIENT_STATE_NEXT_PIECE : MP_CLIENT_STATE_MAP_READY;
      theGameView.frameLength = 0;
      int32_t session;
      if (!mpGetNumber(c, &session)) {
        mpLog(" ERROR: session Id corrupted");
      } else {
        client.session = session;
        mpLog("SessionId from server = %d\n\n", int(session));
      }
      if (client.mapType < 2) startIntroDialog();
      return;
    }
    case MPID_SESSION_ID: {
      int32_t session;
      if (!mpGetNumber(c, &session)) return;
      client.session = session;
      client.answerTries = 0;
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
    case MPID_SAVEGAME: return handleSave(c, state);
    case MPID_SAVE_CORRUPTED:
      if (state != MP_CLIENT_STATE_JOIN_WAIT) return mpLog(" [MPID_SAVE_CORRUPTED] ");
      mpLog(" Error: save was corrupted");
      closeAllPopups(&popupManager);
      popupOf(DICTIO_MENU, 272, MP_POPUP_ERROR, POPUP_OK);
      client.state = MP_CLIENT_STATE_ERROR_LEAVE;
      return;
    case MPID_CHAT: return handleChat(c);
    case MPID_PING: {
      if (state != MP_CLIENT_STATE_MAP_READY && state != MP_CLIENT_STATE_PLAYING) return mpLog(" [ping] ");
      int32_t session;
      if (!mpGetNumber(c, &session)) return mpLog("Ping received ... ERROR: serverSessionId corrupted\n");
      if (session != client.session) {
        mpLog("Ping received ... ERROR: session missmatch. Client: %d, Server: %d\n", int(client.session),
              int(session));
        closeAllPopups(&popupManager);
        popupOf(DICTIO_MENU, 272, MP_POPUP_ERROR, POPUP_OK);
        client.state = MP_CLIENT_STATE_ERROR_LEAVE;
        return;
      }
      clientSendId(MPID_PING_ACK);
      return;
    }
    case MPID_MAP_PIECE: return handleMapPiece(c, state);
    case MPID_GAME_ENDED:
      freeMapDownload(&client);
      closeAllPopups(&popupManager);
      // A notice with nothing to call off: its one button is OK.
      popupOf(DICTIO_MENU, 293, MP_POPUP_GAME_ENDED, POPUP_OK);
      client.state = MP_CLIENT_STATE_GAME_ENDED;
      return;
    case MPID_MATCH_RESULT: {
      const int result = mpGetByte(c);
      const int banner = result == 'W' ? 0 : result == 'L' ? 1 : result == 'C' ? 2 : -1;
      if (banner < 0) return mpLog(" match result: dropped\n");
      matchBannerShown = banner;
      spawnFxMatchBanner(&theRoomDisplay.effects, banner);
      playMusic(gameSound.named[163 + banner], 0, 0, 6);
      return;
    }
    case MPID_REJOIN:
      // The host rebuilt its world: the join goes again and seats this character anew.
      freeMapDownload(&client);
      client.state = MP_CLIENT_STATE_JOIN;
      client.answerTries = 0;
      closeAllPopups(&popupManager);
      showWaitPopup(&popupManager, gameText(DICTIO_MENU, 292), 0, 0);
      return;
    case MPID_SAVE_AND_EXIT: return clientRequestSaveAndExit();
    case MPID_QUIT: return clientRequestQuit();
    case MPID_LOBBY_INFO: {
      int32_t session, line;
      if (!mpGetNumber(c, &session) || session != client.session || !mpGetNumber(c, &line))
        return mpLog(" lobby info: dropped\n");
      ownLobbyLine.id = line;
      return;
    }
    case MPID_LOBBY_LIST: return handleLobbyList(c);
    case MPID_KICK:
      // Only a lobby member on the joining side goes back to the group list.
      mpLog(" kicked from the group.\n");
      return groupsKicked(&gGroups);
    default: return;
  }
}

// ---- the tick

// The connection is for a game: a join is asked for or under way (not a group lobby's alone).
static bool wantsGame() {
  const t_mpClient& c = gMpClient;
  return c.joinWord || c.reconnecting || (c.state >= MP_CLIENT_STATE_JOIN && c.state != MP_CLIENT_STATE_PASSWORD);
}

// The client gives up on the host: the text says why, and the game goes back to the menus.
static void giveUp(dictioKind kind, int textId, const char* why) {
  mpLog("%s", why);
  freeMapDownload(&gMpClient);
  showError(kind, textId);
  backToMenuRequest = 1;
}

// The host closed this connection: it left its game, or sent this client away before it was
// seated.
static void hostClosed() {
  t_mpClient& client = gMpClient;
  const int s = client.state;
  client.connection = 0;
  // Already on the way out, or where the connection is not needed (a password to type, the
  // menus' idle connection).
  if (backToMenuRequest || s == MP_CLIENT_STATE_GAME_ENDED || s == MP_CLIENT_STATE_PASSWORD ||
      s == MP_CLIENT_STATE_CONNECTED_IDLE || s == MP_CLIENT_STATE_IDLE)
    return;
  if (s == MP_CLIENT_STATE_CONNECT || s == MP_CLIENT_STATE_CONNECTING || s == MP_CLIENT_STATE_SESSION ||
      s == MP_CLIENT_STATE_JOIN || s == MP_CLIENT_STATE_JOIN_WAIT || s == MP_CLIENT_STATE_PREPARE) {
    // A connection for a group's lobby: the groups screen sees it end.
    if (!wantsGame()) {
      mpLog(" sent away by the host.\n");
      return clientDisconnect(&client);
    }
    return giveUp(DICTIO_COMMON, 478, " sent away by the host.\n");
  }
  // An error already shown: its answer now leaves at once, there being no host to quit.
  if (s == MP_CLIENT_STATE_ERROR || s == MP_CLIENT_STATE_ERROR_LEAVE) {
    client.state = MP_CLIENT_STATE_ERROR_LEAVE;
    return;
  }
  // The host left its game: as its game-ended message would have it.
  mpLog(" the host left the game.\n");
  freeMapDownload(&client);
  closeAllPopups(&popupManager);
  popupOf(DICTIO_MENU, 293, MP_POPUP_GAME_ENDED, POPUP_CANCEL);
  client.state = MP_CLIENT_STATE_GAME_ENDED;
}

// A connection attempt timed out or was lost: another one, or the client gives up (false when the
// peer is gone).
static bool connectAttemptFailed() {
  t_mpClient& client = gMpClient;
  client.connectTries++;
  const int tries = client.reconnecting ? MP_RECONNECT_TRIES
                    : client.keepTrying ? MP_CONNECT_TRIES_KEEP
                                        : MP_CONNECT_TRIES;
  if (client.connectTries < tries) {
    client.state = MP_CLIENT_STATE_PREPARE;
    return true;
  }
  if (!wantsGame()) {
    // A group's lobby: the groups screen sees the idle state.
    clientDisconnect(&client);
    return false;
  }
  // Told, then the game tick closes the peer.
  client.state = MP_CLIENT_STATE_IDLE;
  if (client.reconnecting)
    giveUp(DICTIO_COMMON, 452, " the host did not come back.\n");
  else
    giveUp(DICTIO_MENU, 272, " the host could not be reached.\n");
  return true;
}

static void receiveLoop() {
  t_mpClient& client = gMpClient;
  netEvent e;
  for (int n = 0; n < MP_EVENTS_PER_TICK && client.peer && netReceive(client.peer, &e); n++) {
    client.packetsReceived++;
    switch (e.kind) {
      case NET_EVENT_CONNECTED:
        client.connectTries = 0;
        client.answerTries = 0;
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
      case NET_EVENT_LOST: {
        const int s = client.state;
        // An attempt to connect that failed counts as one that timed out.
        if (s == MP_CLIENT_STATE_CONNECT || s == MP_CLIENT_STATE_CONNECTING) {
          mpLog("SYSTEM: connection lost");
          client.connection = 0;
          if (!connectAttemptFailed()) return;
          break;
        }
        messageLine(452);
        // A client that had joined connects again and joins on the new connection: the host
        // keeps the seat of a lost connection and takes the character back.
        if ((s >= MP_CLIENT_STATE_JOIN_WAIT && s <= MP_CLIENT_STATE_SAVE_AND_LEAVE) ||
            s == MP_CLIENT_STATE_NEXT_PIECE || s == MP_CLIENT_STATE_PIECE_WAIT) {
          client.joinWord = 1;
          client.reconnecting = 1;
          client.connectTries = 0;
        }
        freeMapDownload(&client);
        client.connection = 0;
        client.state = MP_CLIENT_STATE_PREPARE;
        mpLog("SYSTEM: connection lost");
        break;
      }
      case NET_EVENT_CLOSED:
        mpLog("SYSTEM: We have been disconnected.\n");
        hostClosed();
        break;
      case NET_EVENT_PACKET:
        if (e.length >= 1 && e.data[0] == MP_PACKET_ID) clientHandleMessage(e.data, e.length);
        break;
      default: break;
    }
    netReleaseEvent(&e);
    // A message may have ended the session (a disconnect): the peer is gone.
    if (!client.peer) break;
  }
}

// A popup of that action was answered this frame.
static bool answered(int action) { return popupAnswered(&popupManager, action); }

// The save and quit request cycles: a request every 5 s, at most five.
static void requestCycle(const char* logText, int textId, int messageId, int failText, const char* failLog) {
  t_mpClient& client = gMpClient;
  client.timer -= gameDt;
  if (client.timer >= 0) return;
  client.tries++;
  if (client.tries <= MP_REQUEST_TRIES) {
    client.timer = MP_REQUEST_INTERVAL;
    mpLog("%s", logText);
    messageLine(textId);
    clientSendId(messageId);
  } else {
    client.state = MP_CLIENT_STATE_PLAYING;
    messageLine(failText, ERROR_COLOUR);
    mpLog("%s", failLog);
  }
}

static void showPieceProgress() {
  t_mpClient& client = gMpClient;
  closeAllPopups(&popupManager);
  if (client.downloadReceived + MP_DOWNLOAD_PIECE_MAX >= client.downloadTotal) {
    showWaitPopup(&popupManager, gameText(DICTIO_COMMON, 502), MP_POPUP_WAITING, 0);
    return;
  }
  wchar text[256];
  const int percent = int(int64_t(client.downloadReceived) * 100 / client.downloadTotal);
  wformat(text, 256, u"%s (%d%%)", gameText(DICTIO_COMMON, 501), percent);
  showPopup(&popupManager, text, MP_POPUP_WAITING, POPUP_CANCEL, POPUP_FLAG_OWN_TEXT);
}

// The password prompt's answer: a typed password joins again on a new connection.
static bool passwordAnswered() {
  t_mpClient& client = gMpClient;
  if (popupAnsweredFirst(&popupManager, MP_POPUP_PASSWORD)) {
    narrow(partida.password, PARTIDA_PASSWORD_SIZE, client.password);
    if (!client.connected) {
      char address[MP_ADDRESS_SIZE];
      copyString(address, sizeof address, client.address);
      clientConnectTo(&client, address, 0);
    }
    gameCore.clientWanted = 1;
    client.joinWord = 1;
    return true;
  }
  if (popupAnsweredSecond(&popupManager, MP_POPUP_PASSWORD)) {
    backToMenuRequest = 1;
    return true;
  }
  return false;
}

void clientTick() {
  t_mpClient& client = gMpClient;
  client.frameWords = 1;
  takeStoredSave();
  if (answered(MP_POPUP_CONNECTING)) {
    backToMenuRequest = 1;
    mpLog(" Cancelled by user.\n");
  }
  if (passwordAnswered()) return;
  if ((client.state == MP_CLIENT_STATE_NEXT_PIECE || client.state == MP_CLIENT_STATE_PIECE_WAIT) &&
      answered(MP_POPUP_WAITING)) {
    backToMenuRequest = 1;
    freeMapDownload(&client);
    mpLog(" Cancelled by user.\n");
  }
  switch (client.state) {
    case MP_CLIENT_STATE_START: {
      client.packetsReceived = client.messagesSent = 0;
      client.timer = 0;
      client.tries = 0;
      client.connectTries = client.answerTries = 0;
      client.reconnecting = 0;
      if (client.peer) netDestroy(client.peer);
      client.peer = netStartClient();
      client.connection = 0;
      char logName[64];
      std::snprintf(logName, sizeof logName, "morvak_mp/save/log_%d.txt", int(config.lastGame));
      mpOpenLog(logName);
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
        if (!connectAttemptFailed()) return;
      }
      break;
    case MP_CLIENT_STATE_CONNECTED_IDLE:
      // A connection already open (a lobby's) joins a game.
      if (client.joinWord) {
        client.joinWord = 0;
        client.state = MP_CLIENT_STATE_JOIN;
      }
      break;
    case MP_CLIENT_STATE_JOIN: sendJoinRequest(); break;
    case MP_CLIENT_STATE_SESSION:
      // The session id is asked again, a few times.
      client.timer += gameDt;
      if (client.timer >= MP_CLIENT_TIMEOUT) {
        client.timer = 0;
        if (++client.answerTries >= MP_ANSWER_TRIES && !wantsGame()) {
          mpLog(" Timeout: no session id from the host.\n");
          clientDisconnect(&client);
          return;
        } else if (client.answerTries >= MP_ANSWER_TRIES) {
          client.state = MP_CLIENT_STATE_CONNECTED_IDLE;
          giveUp(DICTIO_MENU, 272, " Timeout: no session id from the host.\n");
        } else {
          mpLog(" Timeout\n");
          clientSendId(MPID_SESSION_REQUEST);
        }
      }
      break;
    case MP_CLIENT_STATE_JOIN_WAIT:
      client.timer += gameDt;
      if (client.timer >= MP_CLIENT_TIMEOUT) {
        mpLog(" Timeout\n");
        if (++client.answerTries >= MP_ANSWER_TRIES) {
          client.state = MP_CLIENT_STATE_CONNECTED_IDLE;
          giveUp(DICTIO_MENU, 272, " the host did not answer the join.\n");
        } else {
          client.state = MP_CLIENT_STATE_JOIN;
        }
      }
      break;
    case MP_CLIENT_STATE_ERROR:
      if (answered(MP_POPUP_ERROR)) {
        client.state = MP_CLIENT_STATE_QUITTING;
        client.timer = 0;
        client.tries = 0;
      }
      break;
    case MP_CLIENT_STATE_ERROR_LEAVE:
      if (answered(MP_POPUP_ERROR)) backToMenuRequest = 1;
      break;
    case MP_CLIENT_STATE_ASK_SAVE:
    case MP_CLIENT_STATE_SAVE_AND_LEAVE:
      requestCycle("Sending request to save... ", 464, MPID_SAVE_REQUEST, 465,
                   "Error: 5 attempts and the game was not saved\n");
      break;
    case MP_CLIENT_STATE_QUITTING:
      requestCycle("Sending request to quit... ", 476, MPID_QUIT_REQUEST, 477,
                   "Error: 5 attempts and the game was not quitted\n");
      break;
    case MP_CLIENT_STATE_PASSWORD:
      // The game tick closes this connection unless the groups screen still needs it; the
      // join goes again on a new one once a password is typed.
      gameCore.clientWanted = 0;
      removeClosedPopups(&popupManager);
      widen(client.password, MP_PASSWORD_UNITS, partida.password);
      showInputPopup(&popupManager, gameText(DICTIO_COMMON, 577), client.password, MP_PASSWORD_UNITS,
                     MP_POPUP_PASSWORD, 0);
      if (client.pendingNotice == 576) {
        client.pendingNotice = 0;
        popupOf(DICTIO_COMMON, 576, 0, POPUP_OK);
      }
      client.state = MP_CLIENT_STATE_CONNECTED_IDLE;
      break;
    case MP_CLIENT_STATE_NEXT_PIECE:
      mpMsgBegin();
      mpPutByte(MPID_MAP_PIECE);
      mpPutNumber(client.downloadReceived);
      clientSend();
      client.state = MP_CLIENT_STATE_PIECE_WAIT;
      showPieceProgress();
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
