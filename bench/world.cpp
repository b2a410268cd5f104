// World passes per second on the sample world, headless, with every creature slot of the loaded
// rooms in use; the counter "streamBytes" is what the first seat's stream carries per pass.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/sample_world.h"
#include "game/characters/item_types.h"
#include "game/characters/players.h"
#include "game/creatures/bicho.h"
#include "game/creatures/bicho_types.h"
#include "game/creatures/room_bichos.h"
#include "game/shell/game.h"
#include "game/shell/world_build.h"
#include "game/world/room_cache.h"
#include "game/world/sai_types.h"

namespace {

void buildFullWorld() {
  buildSampleWorld();
  int32_t rat = findBichoType(&bichoTypes, "rata gris", 1);
  for (int r = 0; r < rooms.count; r++) {
    room* rm = &rooms.slots[r];
    for (int i = 0; rm->bichos.count < ROOM_BICHO_MAX; i++) {
      bicho* b = addNewBicho(&rm->bichos, 100 + (i % 16) * 50, 100 + (i / 16) * 80, rat);
      if (!b) break;
      b->roomIndex = r;
    }
  }
}

void BM_WorldPass(benchmark::State& state) {
  buildFullWorld();
  int64_t bytes = 0;
  int64_t passes = 0;
  int creatures = 0;
  for (int r = 0; r < rooms.count; r++) creatures += rooms.slots[r].bichos.count;
  for (auto _ : state) {
    gameDt = 0.03f;
    updateWorld();
    bytes += players.count ? players.seats[0].stream.cursor : 0;
    passes++;
    // The view pass empties the stream the world wrote; nothing is drawn without a window.
    updateInGameFrame(&gameCore);
  }
  state.counters["passesPerSecond"] = benchmark::Counter(double(passes), benchmark::Counter::kIsRate);
  state.counters["streamBytes"] = passes ? double(bytes) / double(passes) : 0;
  state.counters["creatures"] = creatures;
  state.counters["rooms"] = rooms.count;
  freeSampleWorld();
}
BENCHMARK(BM_WorldPass)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
