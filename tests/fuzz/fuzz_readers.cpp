// The readers of the player's own folder and of replies from afar: the save slot list and a
// whole save from the disk, "retos.bin", a custom map in "maps/" as the lists and a load read
// it, a map's boss script and skins as the host's boss runs them and the view draws them, and
// the HTTP reply as the web requests take it.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/core/alloc.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/files/file.h"
#include "engine/files/packed.h"
#include "engine/http/http.h"
#include "game/rules/characters/challenges.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/save_game.h"
#include "game/rules/characters/save_slots.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/boss_script.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/session/menus/main_menu.h"
#include "game/view/presentation/boss_replicas.h"
#include "game/session/loop/game.h"
#include "game/session/shell/world_build.h"
#include "game/rules/world/map_file.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/world_map.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

// The sample's creature table back after a map, whose overrides change records before the
// count and the fields after the records.
void restorePristineTypes() {
  auto used = [](const t_bichoTypes& t) { return std::clamp(std::max(t.count, t.recordsRead), 0, BICHO_TYPE_MAX); };
  const int n = std::max(used(bichoTypes), used(bichoTypesPristine));
  std::memcpy(static_cast<void*>(bichoTypes.records), bichoTypesPristine.records, sizeof(bichoType) * size_t(n));
  auto* tail = reinterpret_cast<uint8_t*>(&bichoTypes.count);
  const auto* from = reinterpret_cast<const uint8_t*>(&bichoTypesPristine.count);
  std::memcpy(tail, from, size_t(reinterpret_cast<uint8_t*>(&bichoTypes + 1) - tail));
}

// Loads a fuzzed map as the game opens one to play; a refused map leaves nothing of it behind.
void loadFuzzedMap(worldMap& map, const char* path, const t_mapLoadSettings& settings) {
  const t_mapLoadSettings keptSettings = mapLoadSettings;
  mapLoadSettings = settings;
  try {
    loadMapFile(map, path);
  } catch (...) {
    mapLoadSettings = keptSettings;
    freeMapContents(map);
    idbBosses.free(true);
    idbFullBackgroundCustom.free(true);
    restorePristineTypes();
    throw;
  }
  mapLoadSettings = keptSettings;
  restorePristineTypes();
}

// A single-player game built once: saves load into its first character.
void readyGame() {
  fuzzLoadSampleTypes();
  if (gameCore.worldBuilt && players.count >= 1 && players.seats[0].protaPtr && gameMode == 0) return;
  gameMode = 0;
  gameCore.worldBuilt = 0;
  newGameWorld(&gameCore, 0);
}

// The game's own save of that character, packed as the disk holds it.
fuzzBytes ownSave() {
  readyGame();
  fuzzBytes packed;
  if (saveGame(0, 0, 1) != SAVE_DONE || !gameCore.keptSave) return packed;
  packed.assign(gameCore.keptSave, gameCore.keptSave + gameCore.keptSaveSize);
  pfree2(gameCore.keptSave, 0);
  gameCore.keptSave = nullptr;
  return packed;
}

void addUnpacked(std::vector<fuzzBytes>& out, const fuzzBytes& packed) {
  int length = 0, error = 0;
  uint8_t* content = unpackBuffer(const_cast<uint8_t*>(packed.data()), int(packed.size()), &length, "fuzz seed", &error);
  if (!content) return;
  out.emplace_back(content, content + length);
  pfree2(content, 0);
}

void writeRaw(const char* path, const uint8_t* data, size_t size) {
  if (FILE* f = std::fopen(path, "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}

// ---- the save slot list: every slot's header, read from whatever the disk holds. A slot that
// does not read is shown free; the list is never the fatal path.

void readyFolders() {
  fuzzPrepare();
  fs::create_directories("save");
  fs::create_directories("maps");
  // The map lists' log keeps its text for the process: made here, a refused input does not
  // take it along with its own blocks.
  static bool logged = false;
  if (!logged) logDropped("log_maps.txt", USER_FOLDER, "fuzzing the map lists");
  logged = true;
}

fuzzOutcome saveHeaders(const uint8_t* data, size_t size) {
  char name[64];
  saveSlotFileName(0, 0, name, sizeof name);
  writeRaw(name, data, size);
  static t_saveSlotList list;
  list.mode = 0;
  readSaveSlots(&list, 0);
  return list.slots[0].used ? FUZZ_ACCEPTED : FUZZ_REFUSED;
}

void saveHeaderSeeds(std::vector<fuzzBytes>& out) {
  const fuzzBytes packed = ownSave();
  if (packed.empty()) return;
  out.push_back(packed);
  addUnpacked(out, packed);
}

// ---- a whole save loaded from its slot's file into the built game

void readySaveGame() {
  readyFolders();
  readyGame();
}

fuzzOutcome saveFile(const uint8_t* data, size_t size) {
  char name[64];
  saveSlotFileName(0, 1, name, sizeof name);
  writeRaw(name, data, size);
  gameMode = 0;
  return loadGame(1, 0, nullptr, 0) ? FUZZ_ACCEPTED : FUZZ_REFUSED;
}

// ---- "retos.bin": the challenges' statuses

fuzzOutcome retosFile(const uint8_t* data, size_t size) {
  writeRaw("retos.bin", data, size);
  static t_retos challenges;
  initRetos(&challenges);
  return loadRetos(&challenges) ? FUZZ_ACCEPTED : FUZZ_REFUSED;
}

void retosSeeds(std::vector<fuzzBytes>& out) {
  fuzzPrepare();
  static t_retos challenges;
  initRetos(&challenges);
  for (int i = 0; i < RETO_COUNT; i++) challenges.status[i] = i % 3;
  if (saveRetos(&challenges)) out.push_back(fuzzFileBytes("retos.bin"));
  out.push_back(fuzzBytes{'R', 'E', 'T', 'O', 0xFF, 1});
}

// ---- a custom map in "maps/": listed for editing and for play (never fatal: the folder is
// the player's own), then loaded to play as the game does (its fatal rule holds there)

void readyCustomMap() {
  readyFolders();
  fuzzLoadSampleTypes();
  static bool menuReady = false;
  if (!menuReady) {
    initMainMenu(&mainMenu);
    menuReady = true;
  }
}

fuzzOutcome customMap(const uint8_t* data, size_t size) {
  fuzzWriteFile("maps/fuzz.dat", data, size);
  mp_mode = 0;
  bool listed = false;
  int32_t mapId = 0, mode = 0;
  // Each scan empties the folder's lists first: what it listed is looked at before the next.
  for (int editing = 1; editing >= 0; editing--) {
    try {
      scanCustomMaps(&mainMenu, editing, 0);
    } catch (const std::exception& e) {
      fuzzLastError = std::string("the map lists: ") + e.what();
      return FUZZ_FATAL_FROM_PEER;
    }
    for (auto& byMode : mainMenu.mapLists) {
      if (!listed && byMode[2].count > 0) {
        mapId = byMode[2].data[0].mapId;
        mode = byMode[2].data[0].mode;
        listed = true;
      }
      // Emptied before the load, whose refusal releases what this input took.
      clearMapList(&byMode[2]);
    }
  }
  if (!listed) return FUZZ_REFUSED;
  static std::unique_ptr<worldMap> map = [] {
    auto m = std::make_unique<worldMap>();
    std::memset(static_cast<void*>(m.get()), 0, sizeof(worldMap));
    clearWorldMap(*m);
    return m;
  }();
  // As the game opens a listed map to play: by the id the list read.
  loadFuzzedMap(*map, "maps/fuzz.dat", {mapId, mode, 0});
  return FUZZ_ACCEPTED;
}

void customMapSeeds(std::vector<fuzzBytes>& out) {
  // The shared maps of every mode: their sais are the conquest flags and the survival spawns.
  for (const char* name : {"/maps/valley.dat", "/maps/valley.map", "/data/map_conquest_1.dat", "/data/map_survival_1.dat",
                           "/data/map_arena_1.dat", "/data/map_racing_1.dat"}) {
    fuzzBytes v = fuzzSeedFromFile((std::string(MORVAK_CONTENT_DIR) + name).c_str(), true);
    if (!v.empty()) out.push_back(v);
  }
}

// ---- a map's boss script and skins, as the host's warden runs them and the view draws them

constexpr const char* WARDEN = "jefe guardian hueco";

room* wardenRoom() {
  readyGame();
  room* r = getRoom(&rooms, 13, 10, 0);
  if (r && findRoomBichoByName(&r->bichos, WARDEN)) return r;
  setenv("MORVAK_TEST_START", "13 10 0 860 480", 1);
  gameMode = 0;
  gameCore.worldBuilt = 0;
  newGameWorld(&gameCore, 0);
  unsetenv("MORVAK_TEST_START");
  r = getRoom(&rooms, 13, 10, 0);
  return r && findRoomBichoByName(&r->bichos, WARDEN) ? r : nullptr;
}

void readyWarden() {
  readyFolders();
  wardenRoom();
}

fuzzOutcome bossMap(const uint8_t* data, size_t size) {
  room* r = getRoom(&rooms, 13, 10, 0);
  if (!r) return FUZZ_REFUSED;
  fuzzWriteFile("data/fuzz_boss.dat", data, size);
  static std::unique_ptr<worldMap> map = [] {
    auto m = std::make_unique<worldMap>();
    std::memset(static_cast<void*>(m.get()), 0, sizeof(worldMap));
    clearWorldMap(*m);
    return m;
  }();
  // The host loads a shared map by the id its list read from the file's head.
  wchar name[MAP_NAME_SIZE], author[MAP_NAME_SIZE], description[MAP_DESCRIPTION_SIZE];
  int32_t v[7] = {};
  int32_t mapId = MAP_ID_MAIN;
  for (int forEdit = 0; forEdit < 2; forEdit++)
    if (readMapFileHeader("data/fuzz_boss.dat", name, author, description, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                          &v[6], forEdit, 0))
      mapId = v[3];
  loadFuzzedMap(*map, "data/fuzz_boss.dat", {mapId, 0, 0});
  bicho* boss = findRoomBichoByName(&r->bichos, WARDEN);
  if (!boss) return FUZZ_REFUSED;
  // What the room held before the script ran: the script's summons and spells go again.
  const int bichoCount = r->bichos.count, itemCount = r->items.count;
  uint32_t kept[ROOM_BICHO_MAX];
  for (int i = 0; i < bichoCount; i++) kept[i] = r->bichos.bichos[i]->uniqueId;
  const bicho saved = *boss;
  const float hp = boss->hp;
  for (int ai = 0; ai < BOSS_AI_COUNT; ai++) {
    boss->state = 10;
    boss->stateTimer = 0;
    boss->hp = hp;
    std::memset(boss->classWordsB, 0, sizeof boss->classWordsB);
    boss->classWordsB[4] = ai;
    boss->classBytes[1] = uint8_t(ai & 1);
    boss->classBytes[2] = uint8_t(ai >> 1);
    gameDt = engineClock.dt = 1.0f / 30;
    for (int f = 0; f < 40; f++) {
      engineClock.total += gameDt;
      setCurrentRoom(r);
      scriptedBossStep(boss);
      setCurrentRoom(nullptr);
    }
  }
  gameDt = engineClock.dt = 0;
  float cx = 0, cy = 0;
  for (int k = 0; k < BOSS_SKIN_MAX; k++)
    for (int flip = 0; flip < 4; flip++) bossSkinCentre(k, flip & 1, flip & 2, &cx, &cy);
  for (int i = r->bichos.count - 1; i >= 0; i--) {
    const uint32_t id = r->bichos.bichos[i]->uniqueId;
    bool old = false;
    for (int k = 0; k < bichoCount && !old; k++) old = kept[k] == id;
    if (!old) freeRoomBicho(&r->bichos, id);
  }
  r->items.count = itemCount;
  *boss = saved;
  return FUZZ_ACCEPTED;
}

void bossMapSeeds(std::vector<fuzzBytes>& out) {
  for (const std::string& name : {std::string("data/mapa.dat"), std::string(MORVAK_CONTENT_DIR) + "/maps/valley.dat"}) {
    fuzzBytes v = fuzzSeedFromFile(name.c_str(), true);
    if (!v.empty()) out.push_back(v);
  }
}

// ---- the HTTP reply: the fuzzer's bytes are what a server on the loopback answers

struct replyServer {
  int listener = -1;
  int port = 0;
  std::mutex lock;
  std::string reply;
  std::thread worker;
  bool start() {
    listener = socket(AF_INET, SOCK_STREAM, 0);
    if (listener < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 4) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&a), &n) != 0)
      return false;
    port = ntohs(a.sin_port);
    worker = std::thread([this] { serve(); });
    worker.detach();
    return true;
  }
  void serve() {
    while (true) {
      const int c = accept(listener, nullptr, nullptr);
      if (c < 0) continue;
      // The request up to its blank line, then the answer whole and the connection closed.
      std::string request;
      char buffer[2048];
      while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        const ssize_t got = recv(c, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        request.append(buffer, size_t(got));
      }
      std::string answer;
      {
        std::lock_guard<std::mutex> hold(lock);
        answer = reply;
      }
      size_t sent = 0;
      while (sent < answer.size()) {
        const ssize_t put = send(c, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
        if (put <= 0) break;
        sent += size_t(put);
      }
      shutdown(c, SHUT_RDWR);
      close(c);
    }
  }
};

replyServer* readyReplyServer() {
  static replyServer* server = [] {
    auto* s = new replyServer;
    if (!s->start()) {
      delete s;
      return static_cast<replyServer*>(nullptr);
    }
    return s;
  }();
  return server;
}

void readyReplyServerOnce() { readyReplyServer(); }

// The first byte picks the method and the reply limit; the rest is the server's answer.
fuzzOutcome httpReply(const uint8_t* data, size_t size) {
  if (size < 1) return FUZZ_REFUSED;
  replyServer* server = readyReplyServer();
  if (!server) return FUZZ_REFUSED;
  {
    std::lock_guard<std::mutex> hold(server->lock);
    server->reply.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  }
  static const int LIMITS[] = {HTTP_REPLY_MAX, 16, 200, HTTP_REPLY_LIMIT_MAX};
  const int limit = LIMITS[(data[0] >> 1) % 4];
  // A reply or none is the request's answer either way; a broken promise to the readers aborts.
  httpLock();
  {
    t_http http;
    if (http.init() && http.setUrl(("http://127.0.0.1:" + std::to_string(server->port) + "/lobby.php").c_str())) {
      http.setMethod((data[0] & 1) ? HTTP_POST : HTTP_GET);
      http.setReplyLimit(limit);
      http.addParam("nick", "fuzz");
      if (const char* reply = http.perform()) {
        // What a reader gets: at most the limit, terminated there.
        if (http.replyLength < 0 || http.replyLength > limit || reply[http.replyLength] != 0) std::abort();
      }
    }
  }
  httpUnlock();
  return FUZZ_ACCEPTED;
}

void httpSeeds(std::vector<fuzzBytes>& out) {
  auto add = [&](uint8_t how, const std::string& body, const std::string& head) {
    fuzzBytes b(1, how);
    const std::string answer = head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    b.insert(b.end(), answer.begin(), answer.end());
    out.push_back(b);
  };
  const std::string ok = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n";
  add(0, "<reply><result>OK</result><mynick>Annie</mynick></reply>", ok);
  add(1, "<reply><result>OK</result></reply>", ok);
  add(2, std::string(64, 'x'), ok);
  add(0, "moved", "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/\r\n");
  add(0, "gone", "HTTP/1.1 500 Internal Server Error\r\n");
  fuzzBytes chunked(1, 0);
  const std::string c = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n";
  chunked.insert(chunked.end(), c.begin(), c.end());
  out.push_back(chunked);
}

}  // namespace

FUZZ_PEER_ENTRY_READY(save_headers, saveHeaders, saveHeaderSeeds, readyFolders);
FUZZ_ENTRY_READY(save_file, saveFile, saveHeaderSeeds, readySaveGame);
FUZZ_ENTRY(retos, retosFile, retosSeeds);
FUZZ_ENTRY_READY(custom_map, customMap, customMapSeeds, readyCustomMap);
FUZZ_ENTRY_READY(boss_map, bossMap, bossMapSeeds, readyWarden);
FUZZ_PEER_ENTRY_READY(http_reply, httpReply, httpSeeds, readyReplyServerOnce);
