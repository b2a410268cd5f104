// The host on loopback with a busy start room: 64 creatures (the sample world's rats around the
// players), 100 items lying, and seven joined client seats whose characters carry 100 items
// each; seven client connections in this process read every turno with the game's own frame
// reader. Over 600 ticks it reports the turno bytes per client and tick against a full send of
// the same seats at the same ticks (the baseline, measured in the same run), and the host's
// frame: the world pass and, apart, its networking, as shares of a 16.7 ms frame. Beside the
// ratio, what of it no delta can save: the full sends due (the join's, then one every two
// seconds), and the ticks that carry the match block, which goes whole whenever a word of it
// changed; what changed in it (the ticks whose pass changed a word of it, and of those the
// ticks where only seats' health words did); and the creature chunk's list of every creature's
// id and flag, which goes whole whenever one creature has a record.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/sample_world.h"
#include "engine/core/alloc.h"
#include "engine/core/clock.h"
#include "engine/platform/clock.h"
#include "engine/platform/net.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/mp_records.h"
#include "game/rules/characters/player_sync.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/quest_types.h"
#include "game/rules/characters/save_game.h"
#include "game/rules/characters/save_slots.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_sync.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/session/menus/main_menu.h"
#include "game/session/multiplayer/mp_client.h"
#include "game/rules/stream/mp_common.h"
#include "game/session/multiplayer/mp_server.h"
#include "game/rules/stream/chunk_tags.h"
#include "game/session/shell/config.h"
#include "game/session/loop/game.h"
#include "game/session/shell/game_view.h"
#include "game/session/loop/startup.h"
#include "game/rules/stream/sync_buffer.h"
#include "game/session/shell/world_build.h"
#include "game/rules/world/map_file.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/world_map.h"
#include "tests/common/free_port.h"

namespace {

namespace fs = std::filesystem;
using steady = std::chrono::steady_clock;

constexpr int CLIENTS = 7;
constexpr int TICKS = 600;
constexpr double FRAME_SECONDS = 1.0 / 60;

// A folder of its own beside the linked content: the saves go there, not into the build.
void enterWorkFolder() {
  fs::path dir = fs::temp_directory_path() / ("morvak_bench_mp_" + std::to_string(getpid()));
  fs::create_directories(dir);
  for (const char* d : {"data", "image", "mask", "sound"}) {
    fs::path from = fs::path(MORVAK_CONTENT_DIR) / d;
    if (fs::exists(from) && !fs::exists(dir / d)) fs::create_symlink(from, dir / d);
  }
  fs::current_path(dir);
}

void hostWorld() {
  gameMode = 1;
  setPartidaMap("data/mapa.dat", MAP_ID_MAIN);
  partida.newCharacter = 1;
  partida.startLevel = 1;
  partida.playerLimit = 8;
  loadGameWorld(&gameCore);
}

struct client {
  netPeer* peer;
  netConnection connection;
  bool up;
  bool accepted;
};

// The bytes the clients read, by kind: creatures, room items, character state, match block;
// and how many match blocks they read.
int64_t partBytes[4];
int64_t matchBlocksRead;
int64_t creatureChunksRead;
void countPart(int kind, int bytes) {
  switch (kind) {
    case 101:
      partBytes[0] += bytes;
      creatureChunksRead++;
      break;
    case 103: partBytes[1] += bytes; break;
    case 5: partBytes[2] += bytes; break;
    case '#':
      partBytes[3] += bytes;
      matchBlocksRead++;
      break;
    default: break;
  }
}

void serviceClients(std::vector<client>& clients, int64_t* turnoBytes) {
  for (client& c : clients) {
    netEvent e;
    while (netReceive(c.peer, &e)) {
      if (e.kind == NET_EVENT_CONNECTED) c.up = true;
      if (e.kind == NET_EVENT_PACKET && e.length >= 3) {
        if (e.data[2] == MPID_ACCEPT_NEW || e.data[2] == MPID_ACCEPT_EXISTING) c.accepted = true;
        if (e.data[2] == MPID_TURNO) {
          mpCursor cur = mpCursorOver(e.data + 3, e.length - 3);
          syncBuffer* frame = &theGameView.frame;
          int n = getBuffer(cur, frame->data, MP_STREAM_MAX);
          if (n > 0 && syncReceiveInPlace(frame, n)) {
            if (turnoBytes) *turnoBytes += n;
            // The client's reader: the game view's frame messages in peer mode.
            const uint32_t mode = gameMode;
            gameMode = 2;
            if (turnoBytes) streamPartHook = countPart;
            benchmark::DoNotOptimize(processFrameMessages(&theGameView));
            streamPartHook = nullptr;
            gameMode = mode;
          }
        }
      }
      netReleaseEvent(&e);
    }
  }
}

// The work folder and the types, once for every benchmark of the run.
void prepareOnce() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  enterWorkFolder();
  setConfigDefaults(&config);
  loadSampleTypes();
  initPartida(&partida);
  initMainMenu(&mainMenu);
  initMpCommon(&gMpCommon);
}

void HostedTurnos(benchmark::State& state) {
  prepareOnce();
  const int port = freeUdpPort();
  setenv("MORVAK_MP_PORT", std::to_string(port).c_str(), 1);

  // Seven characters with 100 items each, saved by the game's own saveGame.
  std::vector<std::vector<uint8_t>> saves;
  for (int i = 0; i < CLIENTS; i++) {
    hostWorld();
    prota* p = players.seats[0].protaPtr;
    players.seats[0].playerUniqueId = 6001 + i;
    wchar name[8];
    wformat(name, 8, u"B%d", i + 1);
    wcopy(p->head.name, PROTA_NAME_MAX + 1, name);
    for (int k = 0; k < 100; k++) giveItemByName(&p->items, k % 2 ? "espada 0" : "flecha", 0, 0, 1);
    saveGame(i, 0, 0);
    char file[64];
    saveSlotFileName(1, i, file, sizeof file);
    int size = 0, status = 0;
    uint8_t* image = readSaveImage(file, &size, &status);
    saves.emplace_back(image, image + (image ? size + CRC_FOOTER_SIZE : 0));
    if (image) pfree2(image, 0);
  }
  hostWorld();
  localUniqueId = 999;
  players.seats[0].playerUniqueId = 999;
  startServer(&gMpServer);
  gMpServer.state = MP_SERVER_STATE_RUNNING;

  std::vector<client> clients(CLIENTS);
  for (client& c : clients) {
    c.peer = netStartClient();
    c.connection = netConnect(c.peer, "127.0.0.1", port);
  }
  gameDt = 0.001f;
  auto until = steady::now() + std::chrono::seconds(10);
  auto allUp = [&] {
    for (const client& c : clients)
      if (!c.up) return false;
    return true;
  };
  while (!allUp() && steady::now() < until) {
    serverTick();
    serverFlush();
    serviceClients(clients, nullptr);
  }
  for (int i = 0; i < CLIENTS; i++) {
    mpMsgBegin();
    mpPutByte(MPID_JOIN_REQUEST);
    mpPutNumber(versionNumber);
    mpPutByte(1);
    mpPutString("");
    mpPutNumber(6001 + i);
    char name[8];
    std::snprintf(name, sizeof name, "B%d", i + 1);
    mpPutString(name);
    mpPutByte(MPID_SAVEGAME);
    mpPutNumber(int32_t(saves[size_t(i)].size()));
    mpPutBytes(saves[size_t(i)].data(), int(saves[size_t(i)].size()));
    mpPutByte('.');
    netSend(clients[size_t(i)].peer, clients[size_t(i)].connection, gMpCommon.data, gMpCommon.length);
    netFlush(clients[size_t(i)].peer);
  }
  auto allIn = [&] {
    for (const client& c : clients)
      if (!c.accepted) return false;
    return true;
  };
  until = steady::now() + std::chrono::seconds(10);
  while (!allIn() && steady::now() < until) {
    serverTick();
    serverFlush();
    serviceClients(clients, nullptr);
  }

  // The busy start room: rats among the players up to the room's 64 creatures, and 100 items
  // on its floor.
  room* start = roomOfPlayer(&players.seats[0]);
  const int32_t rat = findBichoType(&bichoTypes, "rata gris", 0);
  for (int i = 0; start && rat >= 0 && start->bichos.count < ROOM_BICHO_MAX; i++) {
    bicho* b = allocBicho(&bichoPool);
    if (!b) break;
    initBicho(b, rat, float(120 + (i * 13) % 760), 480);
    addBichoToRoom(&start->bichos, b, int32_t(start - rooms.slots), 0);
  }
  for (int i = 0; start && i < 100; i++) giveItemByName(&start->items, "espada 0", float(100 + 8 * i), 470, 1);

  int64_t deltaBytes = 0, fullBytes = 0, readBytes = 0, samples = 0, fullSendBytes = 0, fullSends = 0;
  std::memset(partBytes, 0, sizeof partBytes);
  matchBlocksRead = 0;
  creatureChunksRead = 0;
  // The block's words before and after each pass.
  static uint8_t blockBefore[MP_RECORDS_BLOCK_SIZE], blockAfter[MP_RECORDS_BLOCK_SIZE];
  int64_t blockChangeTicks = 0, blockHealthOnlyTicks = 0;
  double worldSeconds = 0, networkSeconds = 0;
  for (auto _ : state) {
    for (int tick = 0; tick < TICKS; tick++) {
      engineClock.dt = float(FRAME_SECONDS);
      advanceGameClock();
      std::memset(lastTurnoLength, 0, sizeof lastTurnoLength);
      const double netBefore = gMpServer.networkSeconds;
      packMpPlayerRecords(mpPlayerRecords, blockBefore);
      auto t0 = steady::now();
      inWorldPass = 1;
      updateWorld();
      serverFlush();
      inWorldPass = 0;
      auto t1 = steady::now();
      packMpPlayerRecords(mpPlayerRecords, blockAfter);
      bool changed = false, healthOnly = true;
      for (int at = 0; at < MP_RECORDS_BLOCK_SIZE; at += 4) {
        if (std::memcmp(blockBefore + at, blockAfter + at, 4) == 0) continue;
        changed = true;
        if (at >= MP_SEAT_MAX * MP_PLAYER_RECORD_SIZE || at % MP_PLAYER_RECORD_SIZE != 76) healthOnly = false;
      }
      blockChangeTicks += changed;
      blockHealthOnlyTicks += changed && healthOnly;
      const double net = gMpServer.networkSeconds - netBefore;
      networkSeconds += net;
      worldSeconds += std::chrono::duration<double>(t1 - t0).count() - net;
      processFrameMessages(&theGameView);
      for (int s = 1; s < players.count; s++) {
        deltaBytes += lastTurnoLength[s];
        // A stream opens with its full-send byte (tag, value, end tag).
        if (lastTurnoLength[s] > 0 && players.seats[s].stream.data[1] == 1) {
          fullSendBytes += lastTurnoLength[s];
          fullSends++;
        }
      }
      // The baseline: the same seats written whole at the same tick, not sent.
      netPeer* peer = gMpServer.peer;
      gMpServer.peer = nullptr;
      for (int s = 1; s < players.count; s++) {
        forceFullSync = 1;
        lastTurnoLength[s] = 0;
        writePlayerSync(&players.seats[s]);
        fullBytes += lastTurnoLength[s];
      }
      forceFullSync = 0;
      gMpServer.peer = peer;
      samples += players.count - 1;
      serviceClients(clients, &readBytes);
    }
  }
  // The share of each kind in what the clients read, in percent; the rest is heads, effects,
  // sais, sounds, piezas and queued texts.
  const double read = readBytes > 0 ? double(readBytes) : 1;
  state.counters["creatures%"] = 100.0 * double(partBytes[0]) / read;
  state.counters["items%"] = 100.0 * double(partBytes[1]) / read;
  state.counters["character%"] = 100.0 * double(partBytes[2]) / read;
  state.counters["matchBlock%"] = 100.0 * double(partBytes[3]) / read;
  state.counters["seats"] = players.count;
  state.counters["roomCreatures"] = start ? start->bichos.count : 0;
  state.counters["roomItems"] = start ? start->items.count : 0;
  state.counters["deltaBytesPerClientTick"] = samples ? double(deltaBytes) / double(samples) : 0;
  state.counters["fullBytesPerClientTick"] = samples ? double(fullBytes) / double(samples) : 0;
  state.counters["ratio%"] = fullBytes ? 100.0 * double(deltaBytes) / double(fullBytes) : 0;
  state.counters["readBytesPerClientTick"] = samples ? double(readBytes) / double(samples) : 0;
  // The full sends' part of the ratio, and the share of client ticks whose stream held the block.
  state.counters["fullSendsPerClient"] = CLIENTS ? double(fullSends) / CLIENTS : 0;
  state.counters["fullSendRatio%"] = fullBytes ? 100.0 * double(fullSendBytes) / double(fullBytes) : 0;
  state.counters["matchBlockTicks%"] = samples ? 100.0 * double(matchBlocksRead) / double(samples) : 0;
  state.counters["blockChangeTicks%"] = 100.0 * double(blockChangeTicks) / double(TICKS * state.iterations());
  state.counters["blockHealthOnly%"] = blockChangeTicks ? 100.0 * double(blockHealthOnlyTicks) / double(blockChangeTicks) : 0;
  // A chunk's list: its number and count (two bytes), then per creature its id and flag.
  const int listed = start ? start->bichos.count : 0;
  state.counters["creatureList%"] = 100.0 * double(creatureChunksRead * (6 + 9 * listed)) / read;
  const double ticks = double(TICKS) * double(state.iterations());
  state.counters["worldShare%"] = 100.0 * worldSeconds / ticks / FRAME_SECONDS;
  state.counters["networkShare%"] = 100.0 * networkSeconds / ticks / FRAME_SECONDS;
  for (client& c : clients) netDestroy(c.peer);
  stopServer(&gMpServer);
}
BENCHMARK(HostedTurnos)->Iterations(1)->Unit(benchmark::kMillisecond);

// A 1 MiB custom map from the host to the game's own client over loopback, one piece asked for
// at a time, both sides ticking at 60 frames a second. The baseline is the pieces themselves:
// a frame per piece is the least the one-piece-per-request download can take. "receivedBytes"
// is what reached the client; a download that does not finish within 60 s fails the run.
void CustomMapDownload(benchmark::State& state) {
  prepareOnce();
  const int port = freeUdpPort();
  setenv("MORVAK_MP_PORT", std::to_string(port).c_str(), 1);
  hostWorld();
  startServer(&gMpServer);
  gMpServer.state = MP_SERVER_STATE_RUNNING;
  // The served bytes: what the host read from its map file, here a full megabyte.
  if (gMpServer.servedMap) pfree2(gMpServer.servedMap, 0);
  gMpServer.servedMapSize = MP_DOWNLOAD_MAX;
  gMpServer.servedMap = static_cast<uint8_t*>(palloc(MP_DOWNLOAD_MAX, "bench served map", false));
  for (int i = 0; i < MP_DOWNLOAD_MAX; i++) gMpServer.servedMap[i] = uint8_t(i * 131 + (i >> 9));
  gameMode = 2;
  std::memset(&gMpClient, 0, sizeof gMpClient);
  clientConnectTo(&gMpClient, "127.0.0.1", 1);
  gameDt = float(FRAME_SECONDS);
  auto frame = [&] {
    serverTick();
    serverFlush();
    clientTick();
    clientFlush();
  };
  auto until = steady::now() + std::chrono::seconds(10);
  while (gMpClient.state != MP_CLIENT_STATE_CONNECTED_IDLE && steady::now() < until) frame();
  // The host serves pieces only to a connection it accepted into the game, and sends away one
  // that stays pending: the client's connection is taken as an accepted join takes it (off the
  // pending list, holding a download grant with its whole burst).
  netConnection seated = 0;
  for (mpPendingConnection& p : gMpServer.pending)
    if (p.connection) {
      seated = p.connection;
      p = {};
    }
  double seconds = 0;
  int64_t frames = 0, received = 0;
  bool finished = true;
  for (auto _ : state) {
    // The last piece ends a grant: each download is granted afresh.
    if (seated) gMpServer.downloads[0] = {seated, MP_PIECE_BURST, platformMilliseconds()};
    gMpClient.download = static_cast<uint8_t*>(palloc(MP_DOWNLOAD_MAX, "buffer map", false));
    gMpClient.downloadTotal = MP_DOWNLOAD_MAX;
    gMpClient.downloadReceived = 0;
    gMpClient.state = MP_CLIENT_STATE_NEXT_PIECE;
    const auto t0 = steady::now();
    auto next = t0;
    while ((gMpClient.state == MP_CLIENT_STATE_NEXT_PIECE || gMpClient.state == MP_CLIENT_STATE_PIECE_WAIT) &&
           steady::now() - t0 < std::chrono::seconds(60)) {
      frame();
      frames++;
      next += std::chrono::microseconds(16667);
      std::this_thread::sleep_until(next);
    }
    seconds += std::chrono::duration<double>(steady::now() - t0).count();
    // The last piece hands the whole download to the client's map reader, which frees it (these
    // bytes are no map, so it then shows its error); a refused piece leaves the download where
    // it stopped.
    const bool pieceStates = gMpClient.state == MP_CLIENT_STATE_NEXT_PIECE || gMpClient.state == MP_CLIENT_STATE_PIECE_WAIT;
    const bool whole = !pieceStates && !gMpClient.download;
    received += whole ? MP_DOWNLOAD_MAX : gMpClient.downloadReceived;
    finished = finished && whole;
    freeMapDownload(&gMpClient);
  }
  const double runs = double(state.iterations());
  const double pieces = double((MP_DOWNLOAD_MAX + MP_DOWNLOAD_PIECE_MAX - 1) / MP_DOWNLOAD_PIECE_MAX);
  state.counters["seconds"] = seconds / runs;
  state.counters["frames"] = double(frames) / runs;
  state.counters["pieces"] = pieces;
  state.counters["framesPerPiece"] = double(frames) / runs / pieces;
  state.counters["receivedBytes"] = double(received) / runs;
  if (!finished)
    state.SkipWithError(("the download did not finish: " + std::to_string(received / int64_t(runs)) + " of " +
                         std::to_string(MP_DOWNLOAD_MAX) + " bytes")
                            .c_str());
  clientDisconnect(&gMpClient);
  gameMode = 1;
  stopServer(&gMpServer);
}
BENCHMARK(CustomMapDownload)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
