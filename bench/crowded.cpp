// Crowded rooms: eight loaded rooms of ledges and ladders, each full at the creature cap (512
// creatures in all), headless world passes of 30 ms. In every room two sides fight on the floor
// (rats of the wild against rats on the players' side) while guards on the ledges hunt the
// players' side down the ladders; the creatures are healed between passes so that the fight
// lasts. Beside it, in the same run, the one-room hunt of a single room at the cap is timed as
// the baseline, so that "ratio" says what the eight rooms cost over one.
// "frameShare" is the world pass as a share of a 16.7 ms frame (the goal is 0.03 or less in a
// Release build), the median of five runs of the same passes ("frameShareMin" and
// "frameShareMax" their spread; "ratio" and "oneRoomShare" are medians too); "coreLoopMs" is the
// median time of a fixed loop timed beside each run, which tells a slower processor from a dearer
// pass ("coreLoopMsMax" its slowest); "creatures" counts the creatures alive at the end,
// "hitsPerPass" the creatures that lost life in a pass, "searchesPerPass" the path searches; the
// label is a hash of the streams the first seat was sent and of where every creature ends, equal
// for equal passes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "bench/sample_world.h"
#include "engine/core/random.h"
#include "game/rules/base/game_state.h"
#include "game/rules/characters/players.h"
#include "game/rules/creatures/path_search.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/world_map.h"
#include "game/session/shell/world_build.h"

namespace {

constexpr int ROOMS = 8;
constexpr int GUARDS = 16;
constexpr int PASSES = 200;
constexpr int REPEATS = 5;
constexpr double FRAME_SECONDS = 1.0 / 60;

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The bench's ledge room over an emptied one.
void buildEmptiedLedgeRoom(int x, int y, int z) {
  for (int c = 0; c < ROOM_COLS; c++)
    for (int r = 0; r < ROOM_ROWS; r++) setPieza(theWorldMap, x, y, z, c, r, 0);
  buildLedgeRoom(x, y, z);
}

// Fills the room up to the cap: guards on the ledges, then rats of both sides on the floor.
void fillRoom(room* r) {
  const int32_t guard = findBichoType(&bichoTypes, "guardia", 1);
  const int32_t rat = findBichoType(&bichoTypes, "rata gris", 1);
  const int slot = roomSlotIndex(r);
  for (int i = 0; r->bichos.count < ROOM_BICHO_MAX; i++) {
    bicho* b;
    if (i < GUARDS) {
      const int k = i / 2;
      const int32_t px = i % 2 ? 6 * 48 + 24 + (k * 37) % 400 : (k % 2 ? 12 : 3) * 48 + 24 + (k * 29) % 240;
      b = addNewBicho(&r->bichos, px, i % 2 ? 160 : 320, guard);
    } else {
      const int k = i - GUARDS;
      const bool ours = k % 2 == 1;
      b = addNewBicho(&r->bichos, 120 + (k / 2) * 32 + (ours ? 12 : 0), 480, rat);
      if (b) {
        b->team = ours ? 0 : 1;
        b->facing = ours ? -1 : 1;
      }
    }
    if (!b) break;
    b->roomIndex = slot;
  }
}

// The eight rooms, the start room (with the player's body) among them.
void buildCrowdedWorld(int roomCount) {
  buildSampleWorld();
  room* start = &rooms.slots[0];
  const int sz = start->z;
  buildEmptiedLedgeRoom(start->x, start->y, sz);
  getRoom(&rooms, start->x, start->y, sz);
  for (int x = 0; rooms.count < roomCount && x < MAP_ROOMS_X; x++)
    for (int y = 0; rooms.count < roomCount && y < MAP_ROOMS_Y; y++) {
      if (isRoomLoaded(x, y, sz)) continue;
      buildEmptiedLedgeRoom(x, y, sz);
      getRoom(&rooms, x, y, sz);
    }
  for (int i = 0; i < rooms.count; i++) {
    rooms.slots[i].wideAwareness = 1;
    fillRoom(&rooms.slots[i]);
  }
}

int countCreatures() {
  int n = 0;
  for (int r = 0; r < rooms.count; r++)
    for (int i = 0; i < rooms.slots[r].bichos.count; i++) n += rooms.slots[r].bichos.bichos[i]->hp > 0;
  return n;
}

struct passFigures {
  double seconds = 0;
  int64_t hits = 0, searches = 0, passes = 0;
  int placed = 0;
  uint64_t hash = 1469598103934665603ull;  // of the streams written and where the creatures end
  uint64_t ends = 1469598103934665603ull;  // of where the creatures end alone
  static void mixInto(uint64_t& h, const void* bytes, size_t n) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 1099511628211ull;
  }
  void mix(const void* bytes, size_t n) { mixInto(hash, bytes, n); }
};

// PASSES world passes, timed on this thread's CPU clock; hits counted and healed outside it.
passFigures runPasses(int roomCount) {
  buildCrowdedWorld(roomCount);
  passFigures f;
  for (int r = 0; r < rooms.count; r++) f.placed += rooms.slots[r].bichos.count;
  std::vector<std::pair<const bicho*, float>> before;
  for (int p = 0; p < PASSES; p++) {
    before.clear();
    for (int r = 0; r < rooms.count; r++)
      for (int i = 0; i < rooms.slots[r].bichos.count; i++)
        before.push_back({rooms.slots[r].bichos.bichos[i], rooms.slots[r].bichos.bichos[i]->hp});
    pathStats = t_pathStats{};
    const double t0 = cpuSeconds();
    gameDt = 0.03f;
    updateWorld();
    f.seconds += cpuSeconds() - t0;
    f.searches += pathStats.searches;
    f.passes++;
    if (players.count) f.mix(players.seats[0].stream.data, size_t(players.seats[0].stream.cursor));
    // The view pass empties the stream the world wrote; untimed.
    updateInGameFrame(&gameCore);
    for (const auto& [b, hp] : before)
      for (int r = 0; r < rooms.count; r++)
        for (int i = 0; i < rooms.slots[r].bichos.count; i++)
          if (rooms.slots[r].bichos.bichos[i] == b && b->hp < hp) f.hits++;
    for (int r = 0; r < rooms.count; r++)
      for (int i = 0; i < rooms.slots[r].bichos.count; i++) {
        bicho* b = rooms.slots[r].bichos.bichos[i];
        if (b->hp > 0) b->hp = float(b->maxHp);
      }
  }
  for (int r = 0; r < rooms.count; r++)
    for (int i = 0; i < rooms.slots[r].bichos.count; i++) {
      const bicho* b = rooms.slots[r].bichos.bichos[i];
      const int32_t words[4] = {int32_t(b->uniqueId), b->state, int32_t(b->targetId), int32_t(b->team)};
      const float where[3] = {b->x, b->y, b->hp};
      f.mix(words, sizeof words);
      f.mix(where, sizeof where);
      passFigures::mixInto(f.ends, words, sizeof words);
      passFigures::mixInto(f.ends, where, sizeof where);
    }
  return f;
}

// The CPU milliseconds of a fixed loop over a table held in the first-level cache, with a branch
// on each entry: work that misses no cache, timed beside each run. On a virtual machine the
// processor at times runs such work about half as fast (a core shared with other work, it seems),
// and the passes and this loop slow down together; a pass that got dearer slows down alone.
double coreLoopMs() {
  static uint32_t table[4096];
  for (int i = 0; i < 4096; i++) table[i] = uint32_t(i) * 2654435761u;
  const double t0 = cpuSeconds();
  uint32_t sum = 0;
  for (int round = 0; round < 4000; round++)
    for (int i = 0; i < 4096; i++) sum += table[i] > 0x80000000u ? table[i] >> 3 : table[(i * 7) & 4095];
  benchmark::DoNotOptimize(sum);
  return (cpuSeconds() - t0) * 1000;
}

// The median of the runs' figures.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void BM_CrowdedRooms(benchmark::State& state) {
  passFigures crowded, single;
  int alive = 0, roomsLoaded = 0;
  bool same = true;
  std::vector<double> shares, singleShares, ratios, coreLoops;
  for (auto _ : state) {
    // The one room and the eight in turn, REPEATS times over: on a loaded machine a run may share
    // its core for part of its passes, and the median of the runs is the steadier figure. Every
    // run plays the same passes and must end in the same world (its streams carry the ticks gone
    // by, so the label is the first run's).
    const int32_t cursor = randomCursor;
    const uint32_t firstId = nextBichoId;
    const float startTime = gameTime;
    for (int rep = 0; rep < REPEATS; rep++) {
      // What the last run moved on: the random table's cursor, the creatures' ids and the clock.
      randomCursor = cursor;
      nextBichoId = firstId;
      gameTime = startTime;
      const passFigures s = runPasses(1);
      freeSampleWorld();
      const passFigures c = runPasses(ROOMS);
      if (rep == 0) {
        alive = countCreatures();
        roomsLoaded = rooms.count;
        single = s;
        crowded = c;
      } else {
        same = same && s.ends == single.ends && c.ends == crowded.ends && c.hits == crowded.hits &&
               c.searches == crowded.searches;
      }
      freeSampleWorld();
      const double share = c.passes ? c.seconds / double(c.passes) / FRAME_SECONDS : 0;
      const double singleShare = s.passes ? s.seconds / double(s.passes) / FRAME_SECONDS : 0;
      shares.push_back(share);
      singleShares.push_back(singleShare);
      ratios.push_back(singleShare > 0 ? share / singleShare : 0);
      coreLoops.push_back(coreLoopMs());
    }
  }
  if (roomsLoaded < ROOMS || crowded.placed < ROOMS * ROOM_BICHO_MAX)
    state.SkipWithError("the world is smaller than eight rooms at the creature cap");
  else if (crowded.hits == 0)
    state.SkipWithError("no hit landed: the creatures did not fight");
  else if (crowded.searches == 0)
    state.SkipWithError("no path search: the guards did not hunt");
  else if (!same)
    state.SkipWithError("the runs of the same passes ended in different worlds");
  const double passes = double(crowded.passes);
  state.counters["rooms"] = roomsLoaded;
  state.counters["placed"] = crowded.placed;
  state.counters["creatures"] = alive;
  state.counters["hitsPerPass"] = double(crowded.hits) / passes;
  state.counters["searchesPerPass"] = double(crowded.searches) / passes;
  state.counters["runs"] = double(shares.size());
  state.counters["frameShare"] = median(shares);
  state.counters["frameShareMin"] = shares.empty() ? 0 : *std::min_element(shares.begin(), shares.end());
  state.counters["frameShareMax"] = shares.empty() ? 0 : *std::max_element(shares.begin(), shares.end());
  state.counters["oneRoomShare"] = median(singleShares);
  state.counters["ratio"] = median(ratios);
  state.counters["coreLoopMs"] = median(coreLoops);
  state.counters["coreLoopMsMax"] = coreLoops.empty() ? 0 : *std::max_element(coreLoops.begin(), coreLoops.end());
  // The same passes give the same streams and the same world: a change that keeps the
  // decisions keeps this label.
  char label[64];
  std::snprintf(label, sizeof label, "world %016llx", static_cast<unsigned long long>(crowded.hash ^ single.hash));
  state.SetLabel(label);
}
BENCHMARK(BM_CrowdedRooms)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
