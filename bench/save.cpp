// saveGame and loadGame side by side, as a share of a 16.7 ms frame, and the save the game's tick
// makes, with its packing and store off the frame: the sample character of a
// new game, and a heavy one (512 bag items, 1,500 lost items across seven loaded rooms, all 28
// story slots). The heavy save also reports what its packing and checksum take of it, measured
// in the same run on the same bytes, and the host's save of its seat what it takes of the frame
// beside the same save made whole on the frame.
#include <benchmark/benchmark.h>

#include <ctime>

#include <unistd.h>

#include <chrono>
#include <string>
#include <filesystem>
#include <vector>

#include "engine/core/alloc.h"
#include "engine/files/packed.h"
#include "bench/sample_world.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/quest_types.h"
#include "game/rules/characters/save_game.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/stream/chunk_tags.h"
#include "game/session/loop/game.h"
#include "game/session/shell/world_build.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/sai_types.h"

namespace {

constexpr double FRAME_SECONDS = 1.0 / 60.0;

void buildWorld(bool heavy) {
  buildSampleWorld();
  if (!heavy) return;
  prota* p = &protas.records[0];
  p->items.kind1Limit = 9999;
  item it;
  while (p->items.count < BAG_ITEM_MAX) {
    initItem(&it, findItemType(1010), 0, 0);
    if (!itemAdd(&p->items, &it, 0, 0, -1)) break;
  }
  for (auto& slot : p->story.slots) slot[0] = 3;
  const int at[7][3] = {{6, 7, 0}, {7, 7, 0}, {8, 7, 0}, {6, 8, 0}, {8, 8, 0}, {6, 6, 0}, {7, 6, 0}};
  for (int r = 0; r < 7; r++) {
    room* rm = getRoom(&rooms, at[r][0], at[r][1], at[r][2]);
    for (int i = 0; i < 1500 / 7 + 1 && rm->items.count < BAG_ITEM_MAX; i++) {
      initItem(&it, findItemType(1020), float(50 + (i * 37) % 900), 400);
      itemAdd(&rm->items, &it, it.x, 400, -1);
    }
  }
}

void freeWorld() {
  if (gameCore.keptSave) pfree2(gameCore.keptSave, 0);
  gameCore.keptSave = nullptr;
  freeSampleWorld();
}

// What one call takes of a frame, from the loop's own clock.
void frameShare(benchmark::State& state, std::chrono::steady_clock::time_point start) {
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["frameShare"] = state.iterations() ? seconds / double(state.iterations()) / FRAME_SECONDS : 0;
}

void BM_Save(benchmark::State& state) {
  buildWorld(state.range(0) != 0);
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(saveGame(0, 0, 1));
  frameShare(state, start);
  state.counters["packedBytes"] = gameCore.keptSaveSize;
  state.counters["bagItems"] = protas.records[0].items.count;
  if (state.range(0)) {
    // The same content unpacked, packed and summed again: the share of the save's time.
    int length = 0, error = 0;
    std::vector<uint8_t> packed(gameCore.keptSave, gameCore.keptSave + gameCore.keptSaveSize);
    uint8_t* content = unpackBuffer(packed.data(), int(packed.size()), &length, "bench", &error);
    auto t0 = std::chrono::steady_clock::now();
    const int rounds = 20;
    for (int i = 0; i < rounds; i++) {
      benchmark::DoNotOptimize(crcSum(content, length));
      int n = 0;
      uint8_t* again = packBuffer(content, length, &n);
      pfree2(again, 0);
    }
    double packSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / rounds;
    auto t1 = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; i++) saveGame(0, 0, 1);
    double saveSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count() / rounds;
    state.counters["packAndSumShare"] = packSeconds / saveSeconds;
    pfree2(content, 0);
  }
  freeWorld();
}
BENCHMARK(BM_Save)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The save as the game's tick makes it: the content on the frame thread, the packing, the
// checksum and the store on the worker. "frameMs" is what the call takes of the frame thread
// (below 1 ms for the heavy character), "frameCpuMs" the frame thread's own CPU time in it (on a
// loaded machine "frameMs" also holds the time the thread waited for a processor), "workerMs"
// the rest until the file is stored, "saved" how many saves reached their file (every one).
void BM_SaveOffTheFrame(benchmark::State& state) {
  buildWorld(state.range(0) != 0);
  const std::filesystem::path home = std::filesystem::current_path();
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("morvak_bench_save_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
  double frame = 0, worker = 0, frameCpu = 0;
  int saved = 0;
  auto threadCpu = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
  };
  for (auto _ : state) {
    const double c0 = threadCpu();
    auto t0 = std::chrono::steady_clock::now();
    int ticket = 0;
    int started = startBackgroundSave(0, 0, &ticket);
    auto t1 = std::chrono::steady_clock::now();
    frameCpu += threadCpu() - c0;
    finishBackgroundSave();
    auto t2 = std::chrono::steady_clock::now();
    saved += started == SAVE_PENDING && takeBackgroundSaveResult(ticket) == SAVE_DONE;
    frame += std::chrono::duration<double>(t1 - t0).count();
    worker += std::chrono::duration<double>(t2 - t1).count();
  }
  const double n = state.iterations() ? double(state.iterations()) : 1;
  state.counters["frameMs"] = 1000 * frame / n;
  state.counters["frameCpuMs"] = 1000 * frameCpu / n;
  state.counters["workerMs"] = 1000 * worker / n;
  state.counters["saved"] = saved;
  state.counters["bagItems"] = protas.records[0].items.count;
  std::filesystem::current_path(home);
  std::filesystem::remove_all(folder);
  freeWorld();
}
BENCHMARK(BM_SaveOffTheFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The host's save of its own seat, heavy character, multiplayer content: "frameMs" is what the
// seat's save now takes of the frame thread (the content; the rest on the worker), "onFrameMs"
// the same save packed and stored on the frame as before, measured in the same run, "ratio" the
// first over the second, "saved" how many of each reached their file (every one).
void BM_HostSeatSave(benchmark::State& state) {
  buildWorld(true);
  gameMode = 1;
  const std::filesystem::path home = std::filesystem::current_path();
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("morvak_bench_seat_save_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
  double frame = 0, onFrame = 0;
  int saved = 0, savedOnFrame = 0;
  for (auto _ : state) {
    int ticket = 0;
    auto t0 = std::chrono::steady_clock::now();
    const int started = startBackgroundSave(0, 0, &ticket);
    auto t1 = std::chrono::steady_clock::now();
    finishBackgroundSave();
    saved += started == SAVE_PENDING && takeBackgroundSaveResult(ticket) == SAVE_DONE;
    auto t2 = std::chrono::steady_clock::now();
    savedOnFrame += saveGame(1, 0, 0) == SAVE_DONE;
    auto t3 = std::chrono::steady_clock::now();
    frame += std::chrono::duration<double>(t1 - t0).count();
    onFrame += std::chrono::duration<double>(t3 - t2).count();
  }
  const double n = state.iterations() ? double(state.iterations()) : 1;
  state.counters["frameMs"] = 1000 * frame / n;
  state.counters["onFrameMs"] = 1000 * onFrame / n;
  state.counters["ratio"] = onFrame > 0 ? frame / onFrame : 0;
  state.counters["saved"] = saved;
  state.counters["savedOnFrame"] = savedOnFrame;
  state.counters["bagItems"] = protas.records[0].items.count;
  state.counters["bytes"] = double(std::filesystem::file_size("save/game_mp_0.sav"));
  std::filesystem::current_path(home);
  std::filesystem::remove_all(folder);
  gameMode = 0;
  freeWorld();
}
BENCHMARK(BM_HostSeatSave)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& state) {
  buildWorld(state.range(0) != 0);
  saveGame(0, 0, 1);
  std::vector<uint8_t> kept(gameCore.keptSave, gameCore.keptSave + gameCore.keptSaveSize);
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(loadGame(0, 0, kept.data(), int(kept.size())));
  frameShare(state, start);
  freeWorld();
}
BENCHMARK(BM_Load)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
