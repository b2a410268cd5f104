// World passes on the sample world, headless: eight loaded rooms, 64 creatures in all with their
// AI, and in every room two sides that fight (rats of the wild against rats on the players'
// side), healed between passes so that the fight lasts. "hits" counts the creatures that lost
// life in a pass, over the run (the combat happened), "creatures" how many are alive at the end, "streamBytes" what the first seat's stream carries per pass, and
// "frameShare" a pass with its view pass over a 16.7 ms frame; "worldShare" the world pass alone,
// the figure bench_crowded reports for its eight rooms at the creature cap.
#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <vector>

#include "bench/sample_world.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/session/loop/game.h"
#include "game/session/shell/world_build.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/sai_types.h"

namespace {

constexpr int ROOMS = 8;
constexpr int CREATURES = 64;
constexpr double FRAME_SECONDS = 1.0 / 60;

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The start room and the rooms around it on its level, until eight are loaded, each given
// eight rats on its floor: four of the wild, four on the players' side, facing each other.
void buildFullWorld() {
  buildSampleWorld();
  const room* start = rooms.count ? &rooms.slots[0] : nullptr;
  const int sx = start ? start->x : 7, sy = start ? start->y : 7, sz = start ? start->z : 0;
  for (int d = 1; rooms.count < ROOMS && d < 4; d++)
    for (int x = sx - d; x <= sx + d && rooms.count < ROOMS; x++)
      for (int y = sy - d; y <= sy + d && rooms.count < ROOMS; y++)
        if (x >= 0 && y >= 0 && x < MAP_ROOMS_X && y < MAP_ROOMS_Y && !isRoomEmpty(theWorldMap.piezas[roomIndex(x, y, sz)]))
          getRoom(&rooms, x, y, sz);
  const int32_t rat = findBichoType(&bichoTypes, "rata gris", 1);
  const int perRoom = CREATURES / ROOMS;
  for (int r = 0; r < rooms.count; r++) {
    room* rm = &rooms.slots[r];
    for (int i = 0; i < perRoom; i++) {
      const bool ours = i % 2 == 1;
      bicho* b = addNewBicho(&rm->bichos, 400 + (i / 2) * 30 + (ours ? 12 : 0), 480, rat);
      if (!b) break;
      b->roomIndex = r;
      b->team = ours ? 0 : 1;
      b->facing = ours ? -1 : 1;
    }
  }
}

int countCreatures(bool alive) {
  int n = 0;
  for (int r = 0; r < rooms.count; r++)
    for (int i = 0; i < rooms.slots[r].bichos.count; i++) n += !alive || rooms.slots[r].bichos.bichos[i]->hp > 0;
  return n;
}

void BM_WorldPass(benchmark::State& state) {
  buildFullWorld();
  int64_t bytes = 0, passes = 0, hits = 0;
  const int placed = countCreatures(false);
  std::vector<std::pair<const bicho*, float>> before;
  double seconds = 0, worldSeconds = 0;
  for (auto _ : state) {
    // What each creature had before the pass, to count the hits it took (outside the timing).
    state.PauseTiming();
    before.clear();
    for (int r = 0; r < rooms.count; r++)
      for (int i = 0; i < rooms.slots[r].bichos.count; i++)
        before.push_back({rooms.slots[r].bichos.bichos[i], rooms.slots[r].bichos.bichos[i]->hp});
    state.ResumeTiming();
    double t0 = cpuSeconds();
    gameDt = 0.03f;
    updateWorld();
    worldSeconds += cpuSeconds() - t0;
    bytes += players.count ? players.seats[0].stream.cursor : 0;
    passes++;
    // The view pass empties the stream the world wrote; nothing is drawn without a window.
    updateInGameFrame(&gameCore);
    seconds += cpuSeconds() - t0;
    state.PauseTiming();
    for (const auto& [b, hp] : before)
      for (int r = 0; r < rooms.count; r++)
        for (int i = 0; i < rooms.slots[r].bichos.count; i++)
          if (rooms.slots[r].bichos.bichos[i] == b && b->hp < hp) hits++;
    // Healed between passes, so that the fight goes on for the whole run.
    for (int r = 0; r < rooms.count; r++)
      for (int i = 0; i < rooms.slots[r].bichos.count; i++) {
        bicho* b = rooms.slots[r].bichos.bichos[i];
        if (b->hp > 0) b->hp = float(b->maxHp);
      }
    state.ResumeTiming();
  }
  if (placed < CREATURES || rooms.count < ROOMS) state.SkipWithError("the world is smaller than eight rooms of 64 creatures");
  if (hits == 0) state.SkipWithError("no hit landed: the creatures did not fight");
  state.counters["rooms"] = rooms.count;
  state.counters["placed"] = placed;
  state.counters["creatures"] = countCreatures(true);
  state.counters["hits"] = double(hits);
  state.counters["streamBytes"] = passes ? double(bytes) / double(passes) : 0;
  state.counters["frameShare"] = passes ? seconds / double(passes) / FRAME_SECONDS : 0;
  state.counters["worldShare"] = passes ? worldSeconds / double(passes) / FRAME_SECONDS : 0;
  freeSampleWorld();
}
BENCHMARK(BM_WorldPass)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
