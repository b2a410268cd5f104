// The multiplayer messages: the codec's field readers, the host's message handling over a
// hosted sample world with two bound seats (as a bound and as an unbound connection), the join
// request from real requests, and the client's handling in its joining and playing states.
#include <cstring>
#include <memory>

#include "engine/core/alloc.h"
#include "engine/core/utils.h"
#include "engine/files/file.h"
#include "engine/platform/clock.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/save_game.h"
#include "game/rules/characters/save_slots.h"
#include "game/session/menus/main_menu.h"
#include "game/session/multiplayer/mp_client.h"
#include "game/rules/stream/mp_common.h"
#include "game/rules/characters/mp_records.h"
#include "game/session/multiplayer/mp_server.h"
#include "game/rules/stream/chunk_tags.h"
#include "game/session/shell/config.h"
#include "game/session/loop/game.h"
#include "game/session/shell/game_view.h"
#include "game/session/loop/startup.h"
#include "game/session/shell/world_build.h"
#include "game/rules/stream/sync_buffer.h"
#include "game/rules/world/map_file.h"
#include "game/view/room/room_display.h"
#include "game/rules/world/world_map.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

fuzzBytes messageBytes() { return fuzzBytes(gMpCommon.data, gMpCommon.data + gMpCommon.length); }

void readyCodec() {
  if (!gMpCommon.data) initMpCommon(&gMpCommon);
}

// ---- the codec: the first byte picks the readers, the rest is the packet

fuzzOutcome codec(const uint8_t* data, size_t size) {
  if (size < 1) return FUZZ_REFUSED;
  readyCodec();
  mpCursor c = mpCursorOver(data + 1, int(size - 1));
  uint8_t plan = data[0];
  char narrow[16];
  wchar wide[16];
  uint8_t block[64];
  int32_t v;
  for (int i = 0; i < 8 && !c.failed && mpBytesLeft(c) > 0; i++, plan = uint8_t(plan >> 2 | plan << 6)) {
    switch (plan & 3) {
      case 0: mpGetNumber(c, &v); break;
      case 1: mpGetString(c, narrow, sizeof narrow); break;
      case 2: mpGetWString(c, wide, 16); break;
      case 3: getBuffer(c, block, sizeof block); break;
    }
  }
  return c.failed ? FUZZ_REFUSED : FUZZ_ACCEPTED;
}

void codecSeeds(std::vector<fuzzBytes>& out) {
  readyCodec();
  mpMsgBegin();
  gMpCommon.length = 0;
  mpPutNumber(-12);
  mpPutString("ann");
  mpPutWString(u"b\u00e9");
  mpPutBlock("abcd", 4);
  fuzzBytes b = messageBytes();
  b.insert(b.begin(), uint8_t(0xE4));  // number, string, wide string, block
  out.push_back(b);
}

// ---- the host: a hosted sample world with two client seats bound to their connections

constexpr netConnection BOUND = 0x101, OTHER = 0x202, UNBOUND = 0x303;

void seatClient(int32_t uniqueId, netConnection c) {
  player* seat = addPlayer(&players);
  const startPosition& at = partida.activeStarts[takeFreeStartPosition()];
  prota* p = createPlayer(findBichoType(&bichoTypes, "brom", 1), u"guest", at.roomX, at.roomY, at.roomZ, float(at.x),
                          float(at.y));
  bindPlayerProta(seat, p);
  seat->playerUniqueId = uniqueId;
  gMpServer.seatConnection[players.count - 1] = c;
}

void readyHost() {
  readyCodec();
  fuzzLoadSampleTypes();
  const bool sound = gameMode == 1 && gMpServer.running && players.count == 3 &&
                     players.seats[1].playerUniqueId == 5001 && players.seats[2].playerUniqueId == 5002 &&
                     gMpServer.seatConnection[1] == BOUND && gMpServer.seatConnection[2] == OTHER;
  if (sound) return;
  gameMode = 1;
  if (gameCore.worldBuilt) unloadMap();
  setPartidaMap("data/mapa.dat", MAP_ID_MAIN);
  partida.newCharacter = 1;
  partida.startLevel = 1;
  partida.playerLimit = 8;
  loadGameWorld(&gameCore);
  // A server without a peer: everything is handled, nothing goes out.
  gMpServer.running = 1;
  gMpServer.state = MP_SERVER_STATE_RUNNING;
  localUniqueId = 999;
  seatClient(5001, BOUND);
  seatClient(5002, OTHER);
}

fuzzOutcome hostMessage(const uint8_t* data, size_t size) {
  if (size < 1) return FUZZ_REFUSED;
  readyHost();
  gMpServer.packetConnection = (data[0] & 1) ? BOUND : UNBOUND;
  // The bound seat was accepted for a download, with its whole burst of pieces to ask for.
  gMpServer.downloads[0] = {BOUND, MP_PIECE_BURST, platformMilliseconds()};
  fuzzBytes packet(data, data + size);
  packet[0] = MP_PACKET_ID;
  const int dropped = gMpServer.droppedMessages;
  serverHandleMessage(packet.data(), int(packet.size()));
  gMpServer.packetConnection = 0;
  return gMpServer.droppedMessages == dropped ? FUZZ_ACCEPTED : FUZZ_REFUSED;
}

void putWithId(int id, int32_t uniqueId) {
  mpMsgBegin();
  mpPutByte(uint8_t(id));
  mpPutByte(MPID_PLAYER_ID);
  mpPutNumber(uniqueId);
}

fuzzBytes asBound(fuzzBytes b) {
  b[0] = 1;
  return b;
}

void hostSeeds(std::vector<fuzzBytes>& out) {
  readyHost();
  putWithId(MPID_RESYNC_REQUEST, 5001);
  out.push_back(asBound(messageBytes()));
  putWithId(MPID_SAVE_REQUEST, 5001);
  out.push_back(asBound(messageBytes()));
  putWithId(MPID_CHAT, 5001);
  gMpCommon.length = 3;
  mpPutByte(1);
  mpPutByte(MPID_PLAYER_ID);
  mpPutNumber(5001);
  mpPutNumber(2);
  mpPutNumber(0xFFFFFF);
  mpPutNumber(0);
  mpPutWString(u"hi");
  mpPutByte('.');
  out.push_back(asBound(messageBytes()));
  mpMsgBegin();
  mpPutByte(MPID_MAP_PIECE);
  mpPutNumber(100);
  out.push_back(asBound(messageBytes()));
  // The rest of what a client sends, as its senders write it: the seat's word messages, the
  // session and lobby requests, its input stream.
  for (int id : {MPID_ROOM_REQUEST, MPID_SAVE_ACK, MPID_SAVE_DISK_ERROR, MPID_PING_ACK, MPID_QUIT_REQUEST}) {
    putWithId(id, 5001);
    out.push_back(asBound(messageBytes()));
  }
  for (int id : {MPID_SESSION_REQUEST, MPID_LOBBY_REQUEST}) {
    mpMsgBegin();
    mpPutByte(uint8_t(id));
    out.push_back(messageBytes());
  }
  mpMsgBegin();
  mpPutByte(MPID_LOBBY_LEAVE);
  mpPutNumber(gMpServer.session);
  mpPutNumber(1);
  out.push_back(messageBytes());
}

// ---- the join request, from a real request with a real save

fuzzBytes realJoinRequest() {
  static fuzzBytes request;
  if (!request.empty()) return request;
  readyHost();
  players.seats[0].playerUniqueId = 7001;
  wcopy(players.seats[0].protaPtr->head.name, PROTA_NAME_MAX + 1, u"Fuzz");
  if (saveGame(0, 0, 0) != SAVE_DONE) return request;
  players.seats[0].playerUniqueId = 999;
  int size = 0, status = 0;
  uint8_t* image = readSaveImage("save/game_mp_0.sav", &size, &status);
  if (!image) return request;
  mpMsgBegin();
  mpPutByte(MPID_JOIN_REQUEST);
  mpPutNumber(versionNumber);
  mpPutByte(1);
  mpPutString("");
  mpPutNumber(7001);
  mpPutString("Fuzz");
  mpPutByte(MPID_SAVEGAME);
  mpPutNumber(size + CRC_FOOTER_SIZE);
  mpPutBytes(image, size + CRC_FOOTER_SIZE);
  mpPutByte('.');
  pfree2(image, 0);
  request = messageBytes();
  return request;
}

fuzzOutcome joinRequest(const uint8_t* data, size_t size) {
  if (size < 3) return FUZZ_REFUSED;
  readyHost();
  gMpServer.packetConnection = UNBOUND;
  fuzzBytes packet(data, data + size);
  packet[0] = MP_PACKET_ID;
  packet[2] = MPID_JOIN_REQUEST;
  const int before = players.count;
  serverHandleMessage(packet.data(), int(packet.size()));
  gMpServer.packetConnection = 0;
  const bool seated = players.count > before;
  // The next input finds the fixture as it was.
  while (players.count > 3) removeSessionPlayer(&players, players.count - 1);
  return seated ? FUZZ_ACCEPTED : FUZZ_REFUSED;
}

void joinSeeds(std::vector<fuzzBytes>& out) {
  fuzzBytes r = realJoinRequest();
  if (!r.empty()) out.push_back(r);
}

// ---- the client in states 8, 9, 10, 13, 14, 30 and 31

const int32_t CLIENT_STATES[] = {MP_CLIENT_STATE_JOIN_WAIT, MP_CLIENT_STATE_MAP_READY,  MP_CLIENT_STATE_PLAYING,
                                 MP_CLIENT_STATE_ASK_SAVE,  MP_CLIENT_STATE_SAVE_AND_LEAVE,
                                 MP_CLIENT_STATE_NEXT_PIECE, MP_CLIENT_STATE_PIECE_WAIT};
constexpr int CLIENT_STATE_COUNT = 7;
// The download a client in states 30 and 31 is in: 9,000 bytes, the first piece asked for.
constexpr int FUZZ_DOWNLOAD_SIZE = 9000;

fuzzOutcome clientMessage(const uint8_t* data, size_t size) {
  if (size < 1) return FUZZ_REFUSED;
  readyCodec();
  fuzzLoadSampleWorld();
  static bool viewReady = false;
  if (!viewReady) {
    initGameView(&theGameView);
    viewReady = true;
  }
  gameMode = 2;
  gMpClient.peer = nullptr;
  gMpClient.session = 777;
  const int32_t state = CLIENT_STATES[data[0] % CLIENT_STATE_COUNT];
  gMpClient.state = state;
  if (state == MP_CLIENT_STATE_NEXT_PIECE || state == MP_CLIENT_STATE_PIECE_WAIT) {
    gMpClient.download = static_cast<uint8_t*>(palloc(FUZZ_DOWNLOAD_SIZE, "buffer map", true));
    gMpClient.downloadTotal = FUZZ_DOWNLOAD_SIZE;
    gMpClient.downloadReceived = 0;
  }
  fuzzBytes packet(data, data + size);
  packet[0] = MP_PACKET_ID;
  // What an accept takes from the host for the game to come, put back for the next input and
  // the next entry of the same process.
  const int32_t keptMode = mp_mode;
  const t_mapLoadSettings keptSettings = mapLoadSettings;
  clientHandleMessage(packet.data(), int(packet.size()));
  mp_mode = keptMode;
  mapLoadSettings = keptSettings;
  const bool moved = gMpClient.state != state;
  freeMapDownload(&gMpClient);
  gameMode = 0;
  backToMenuRequest = 0;
  gMpClient.state = 0;
  return moved || packet.size() > 2 ? FUZZ_ACCEPTED : FUZZ_REFUSED;
}

void readySaveOwner();

void clientSeeds(std::vector<fuzzBytes>& out) {
  readyCodec();
  fuzzLoadSampleWorld();
  mpMapHeader h{};
  copyString(h.fileName, sizeof h.fileName, "data/mapa.dat");
  h.mapId = MAP_ID_MAIN;
  h.session = 777;
  {
    qv_file f;
    uint32_t sum = 0;
    if (f.openRead("data/mapa.dat")) {
      crcFileCheck(f.data(), f.size(), &sum);
      f.close();
    }
    h.checksum = int32_t(sum);
  }
  mpMsgBegin();
  mpPutByte(MPID_ACCEPT_NEW);
  mpPutMapHeader(h);
  fuzzBytes accept = messageBytes();
  accept[0] = 0;  // state 8
  out.push_back(accept);
  mpMsgBegin();
  mpPutByte(MPID_PING);
  mpPutNumber(777);
  fuzzBytes ping = messageBytes();
  ping[0] = 2;  // state 10
  out.push_back(ping);
  fuzzBytes bytes(4096, 0x41);
  mpMsgBegin();
  mpPutByte(MPID_MAP_PIECE);
  mpPutNumber(0);
  mpPutNumber(4096);
  mpPutBytes(bytes.data(), 4096);
  mpPutNumber(69);
  fuzzBytes piece = messageBytes();
  piece[0] = 6;  // state 31
  out.push_back(piece);
  mpMsgBegin();
  mpPutByte(MPID_LOBBY_LIST);
  mpPutNumber(777);
  mpPutNumber(1);
  mpPutByte(MPID_LOBBY_LINE);
  mpPutWString(u"Ann");
  mpPutNumber(1);
  mpPutNumber(0);
  mpPutWString(u"Char");
  mpPutByte(1);
  mpPutNumber(3);
  fuzzBytes lobby = messageBytes();
  lobby[0] = 2;
  out.push_back(lobby);
  // The rest of what a host sends, each in a state that takes it (the first byte picks it).
  auto add = [&](uint8_t stateIndex) {
    fuzzBytes b = messageBytes();
    b[0] = stateIndex;
    out.push_back(b);
  };
  for (int id : {MPID_REJECTED, MPID_SAVE_CORRUPTED, MPID_GAME_ENDED, MPID_REJOIN, MPID_SAVE_AND_EXIT, MPID_QUIT,
                 MPID_KICK}) {
    mpMsgBegin();
    mpPutByte(uint8_t(id));
    add(id == MPID_SAVE_CORRUPTED ? 0 : 2);
  }
  mpMsgBegin();
  mpPutByte(MPID_SESSION_ID);
  mpPutNumber(777);
  add(2);
  mpMsgBegin();
  mpPutByte(MPID_DISCONNECT);
  mpPutNumber(1);
  add(2);
  mpMsgBegin();
  mpPutByte(MPID_MATCH_RESULT);
  mpPutByte('W');
  add(2);
  mpMsgBegin();
  mpPutByte(MPID_LOBBY_INFO);
  mpPutNumber(777);
  mpPutNumber(3);
  add(2);
  mpMsgBegin();
  mpPutByte(MPID_CHAT);
  mpPutByte(1);
  mpPutByte(MPID_PLAYER_ID);
  mpPutNumber(5001);
  mpPutNumber(2);
  mpPutNumber(0xFFFFFF);
  mpPutNumber(0);
  mpPutWString(u"hi");
  mpPutByte('.');
  add(2);
  // A frame as the host's stream writes it: one room update of the start room, ended.
  const fuzzBytes frame = fuzzStreamBytes([](syncBuffer* b) {
    for (int v : {6, 7, 0, 1}) syncPutByte(b, uint8_t(v));
    syncPutByte(b, ROOM_UPDATE_END);
  });
  mpMsgBegin();
  mpPutByte(MPID_TURNO);
  mpPutNumber(int32_t(frame.size()));
  mpPutBytes(frame.data(), int(frame.size()));
  mpPutByte('.');
  add(2);
  // The host's save of this client's character, in the state that asked for it.
  readySaveOwner();
  const int keptMode = gameMode;
  gameMode = 2;
  if (saveGame(0, 0, 1) == SAVE_DONE && gameCore.keptSave) {
    mpMsgBegin();
    mpPutByte(MPID_SAVEGAME);
    mpPutNumber(gameCore.keptSaveSize);
    mpPutBytes(gameCore.keptSave, gameCore.keptSaveSize);
    mpPutByte('.');
    add(3);
    pfree2(gameCore.keptSave, 0);
    gameCore.keptSave = nullptr;
  }
  gameMode = keptMode;
}

// ---- the finished download: the bytes as served, checked and loaded without a fatal path.
// An odd first byte appends the checksum footer to the rest, and the accept names its sum,
// so that the fuzzer reaches the map reader.

fuzzOutcome downloadedMap(const uint8_t* data, size_t size) {
  if (size < 1) return FUZZ_REFUSED;
  readyCodec();
  fuzzLoadSampleWorld();
  fuzzBytes bytes(data + 1, data + size);
  int32_t sum = 1;
  if (data[0] & 1) {
    const uint32_t s = crcSum(bytes.data(), int(bytes.size()));
    sum = int32_t(s);
    const uint8_t tail[CRC_FOOTER_SIZE] = {0xA9, 0xC4, uint8_t(s), uint8_t(s >> 8), uint8_t(s >> 16), uint8_t(s >> 24)};
    bytes.insert(bytes.end(), tail, tail + CRC_FOOTER_SIZE);
  }
  // A packed download passes the client's limit as it arrives; bytes without the packed tail stand
  // for a map already unpacked (the sample map's twelve skins take 3 MB so), held to the unpacking's
  // own limit.
  const bool packed = bytes.size() > 4 && std::memcmp(bytes.data() + bytes.size() - 4, "QEF1", 4) == 0;
  const size_t limit = size_t(packed ? MP_DOWNLOAD_MAX : MP_DOWNLOAD_UNPACKED_MAX);
  if (bytes.empty() || bytes.size() > limit) return FUZZ_REFUSED;
  gameMode = 2;
  gMpClient.peer = nullptr;
  gMpClient.download = static_cast<uint8_t*>(palloc(int64_t(bytes.size()), "buffer map", false));
  std::memcpy(gMpClient.download, bytes.data(), bytes.size());
  gMpClient.downloadTotal = gMpClient.downloadReceived = int32_t(bytes.size());
  gMpClient.downloadChecksum = sum;
  gMpClient.downloadMapId = 0;
  const bool loaded = loadDownloadedMap();
  freeMapDownload(&gMpClient);
  gameMode = 0;
  gMpClient.state = 0;
  return loaded ? FUZZ_ACCEPTED : FUZZ_REFUSED;
}

void downloadSeeds(std::vector<fuzzBytes>& out) {
  // The sample custom map unpacked, without its footer: the entry appends it.
  fuzzBytes v = fuzzSeedFromFile((std::string(MORVAK_CONTENT_DIR) + "/maps/valley.dat").c_str(), true);
  if (!v.empty()) out.push_back(v);
}

// ---- a save the host sent: whether it may replace the slot's file

// The slot in use holds the sample world's first character, which this client plays.
void readySaveOwner() {
  fuzzLoadSampleWorld();
  // A character to save: the sample world's first, built once when no other entry built it.
  if (players.count < 1 || !players.seats[0].protaPtr) {
    gameMode = 0;
    gameCore.worldBuilt = 0;
    newGameWorld(&gameCore, 0);
  }
  players.seats[0].playerUniqueId = 4242;
  localUniqueId = 4242;
  const int slot = config.lastGame >= 0 && config.lastGame < SAVE_SLOT_COUNT ? config.lastGame : 0;
  config.lastGame = slot;
  if (players.seats[0].protaPtr)
    wcopy(mpSaveSlots.slots[slot].name, SAVE_NAME_SIZE, players.seats[0].protaPtr->head.name);
}

fuzzOutcome receivedSave(const uint8_t* data, size_t size) {
  readyCodec();
  readySaveOwner();
  return receivedSaveIsSound(data, int(size)) ? FUZZ_ACCEPTED : FUZZ_REFUSED;
}

void receivedSaveSeeds(std::vector<fuzzBytes>& out) {
  readySaveOwner();
  const int keptMode = gameMode;
  gameMode = 2;
  if (saveGame(0, 0, 1) == SAVE_DONE && gameCore.keptSave) {
    out.emplace_back(gameCore.keptSave, gameCore.keptSave + gameCore.keptSaveSize);
    pfree2(gameCore.keptSave, 0);
    gameCore.keptSave = nullptr;
  }
  gameMode = keptMode;
}

}  // namespace

FUZZ_PEER_ENTRY(mp_codec, codec, codecSeeds);
FUZZ_PEER_ENTRY(mp_host_messages, hostMessage, hostSeeds);
FUZZ_PEER_ENTRY(mp_join_request, joinRequest, joinSeeds);
FUZZ_PEER_ENTRY(mp_client_messages, clientMessage, clientSeeds);
FUZZ_PEER_ENTRY(mp_downloaded_map, downloadedMap, downloadSeeds);
FUZZ_PEER_ENTRY(mp_received_save, receivedSave, receivedSaveSeeds);
