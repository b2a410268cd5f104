// The hunt: a wide-sight room of ledges and ladders with 63 chasing guards on its floor and
// ledges and one body of the players' side on the floor by the far wall, 300 headless room steps
// of 40 ms; beside it, in the same run, the same room whose creatures have attack mode 0.
// "huntShare" and "idleShare" are the average room step as a share of a 16.7-ms frame (the hunt
// must stay below 0.25 in a Release build), "ratio" the one over the other; "searchesPerPass"
// and "roundsPerSearch" count the path searches of the hunting room and their mean loop rounds.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/sample_world.h"
#include "engine/core/clock.h"
#include "game/rules/creatures/path_search.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/world_map.h"

namespace {

constexpr int FRAMES = 300;
constexpr float FRAME_DT = 0.04f;
constexpr double FRAME_BUDGET = 1.0 / 60.0;
constexpr int CHASERS = 63;

room* populate(int x, int y, int z, int32_t attackMode) {
  buildLedgeRoom(x, y, z);
  room* r = getRoom(&rooms, x, y, z);
  const int32_t guard = findBichoType(&bichoTypes, "guardia", 1);
  const int32_t brom = findBichoType(&bichoTypes, "brom", 1);
  // A wide-sight room: every guard sees the body from wherever it stands.
  theWorldMap.rooms[roomIndex(x, y, z)].flags = 2;
  for (int i = 0; i < CHASERS; i++) {
    // A third on the floor, a third on the lower ledges, a third on the top ledge.
    const int k = i / 3;
    int32_t px = 60 + (k * 67) % 840, py = 480;
    if (i % 3 == 1) px = (k % 2 ? 12 : 3) * 48 + 24 + (k * 29) % 240, py = 320;
    if (i % 3 == 2) px = 6 * 48 + 24 + (k * 37) % 400, py = 160;
    bicho* b = addNewBicho(&r->bichos, px, py, guard);
    if (!b) break;
    b->roomIndex = roomSlotIndex(r);
    b->typeCopy.aiAttackMode = attackMode;
  }
  if (bicho* body = addNewBicho(&r->bichos, 900, 480, brom)) {
    body->roomIndex = roomSlotIndex(r);
    body->typeCopy.aiAttackMode = body->typeCopy.aiDefaultMode = 0;
  }
  return r;
}

double timedStep(room* r) {
  const auto start = std::chrono::steady_clock::now();
  updateRoom(r);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Hunt(benchmark::State& state) {
  buildSampleWorld();
  room* hunting = populate(3, 3, 0, 2);
  room* idle = populate(4, 3, 0, 0);
  double huntSeconds = 0, idleSeconds = 0;
  int64_t searches = 0, rounds = 0;
  for (auto _ : state) {
    for (int f = 0; f < FRAMES; f++) {
      gameDt = engineClock.dt = FRAME_DT;
      engineClock.total += FRAME_DT;
      inWorldPass = 1;
      pathStats = t_pathStats{};
      huntSeconds += timedStep(hunting);
      searches += pathStats.searches;
      rounds += pathStats.rounds;
      idleSeconds += timedStep(idle);
      inWorldPass = 0;
    }
  }
  const double passes = double(state.iterations()) * FRAMES;
  const double huntShare = huntSeconds / passes / FRAME_BUDGET, idleShare = idleSeconds / passes / FRAME_BUDGET;
  state.counters["huntShare"] = huntShare;
  state.counters["idleShare"] = idleShare;
  state.counters["ratio"] = idleShare > 0 ? huntShare / idleShare : 0;
  state.counters["searchesPerPass"] = double(searches) / passes;
  state.counters["roundsPerSearch"] = searches ? double(rounds) / double(searches) : 0;
  freeSampleWorld();
}
BENCHMARK(BM_Hunt)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
