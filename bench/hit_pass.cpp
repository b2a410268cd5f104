// The hit pass with its kill pass on a crowded room: 64 creatures (32 a side, overlapping) and
// 256 zones each update (240 one-hit strikes under fresh attack ids, 16 area zones of 999 hits),
// life topped up, one creature dying and added again every update. Beside it, in the same run,
// the same room's creature pass as the baseline. "hitShare" and "creatureShare" are each pass's
// CPU time as a share of a 16.7 ms frame, "together" their sum (below 0.05 in a Release build),
// "ratio" the hit pass's time over the creature pass's.
#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>

#include "engine/core/clock.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/hit_pass.h"
#include "game/rules/creatures/hit_zones.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/creatures/room_pass.h"
#include "game/rules/creatures/step_calls.h"
#include "game/session/loop/game.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/world_map.h"

namespace {

constexpr int RX = 3, RY = 3, RZ = 0;
constexpr int SIDE = 32, CREATURES = 2 * SIDE;
constexpr int STRIKES = 240, AREAS = 16;
constexpr double FRAME_SECONDS = 1.0 / 60.0;

struct benchRoom {
  room* r = nullptr;
  int dying = 0;
  double struck = 0;  // creatures found hurt at the start of an update, summed

  benchRoom() {
    freeMapContents(theWorldMap);
    clearWorldMap(theWorldMap);
    std::memset(&theWorldMap.locations, 0xFF, sizeof theWorldMap.locations);
    for (int c = 0; c < ROOM_COLS; c++) setPieza(theWorldMap, RX, RY, RZ, c, 5, PIEZA_FLOOR);
    clearRooms(&rooms);
    std::memset(static_cast<void*>(&bichoTypes), 0, sizeof bichoTypes);
    bichoTypes.count = 2;
    for (int i = 0; i < 2; i++) {
      bichoType& t = bichoTypes.records[i];
      std::snprintf(t.name, sizeof t.name, "lado%d", i);
      t.bodyClass = BODY_SPRITE;
      t.hp = t.hpSingle = t.hpMulti = 1000;
      t.scale = 1.0f;
      t.alignY = 2;
    }
    std::memset(&itemTypes, 0, sizeof itemTypes);
    initBichoPool(&bichoPool);
    killedPlacements.count = 0;
    gameMode = 0;
    clearProtas(&protas);
    gameDt = engineClock.dt = 1.0f / 60.0f;
    inWorldPass = 1;
    r = getRoom(&rooms, RX, RY, RZ);
    setCurrentRoom(r);
    for (int i = 0; i < CREATURES; i++) add(i);
  }
  bicho* add(int i) {
    const int side = i < SIDE ? 0 : 1;
    bicho* b = addNewBicho(&r->bichos, 200 + (i % SIDE) * 16, 400, side);
    if (!b) return nullptr;
    b->team = side;
    b->roomIndex = currentRoomIndex;
    computeBichoHitBox(b);  // as the creature pass of its first update would
    return b;
  }
  // The zones of one update: strikes of the second side over the first, areas over both.
  void makeZones() {
    hitZoneList& z = r->hitZones;
    int32_t next = z.nextId;
    clearHitZoneList(&z);
    z.nextId = next;
    bicho* owners[CREATURES];
    int n = 0;
    for (int i = 0; i < r->bichos.count; i++)
      if (r->bichos.bichos[i]->team == 1) owners[n++] = r->bichos.bichos[i];
    for (int i = 0; i < STRIKES && n > 0; i++) {
      bicho* owner = owners[i % n];
      int32_t x = 200 + (i % SIDE) * 16;
      addHitZone(&z, nextHitZoneId(&z), x, 360, x + 40, 400, 5, 1, 0, 0, 0, 0.4f, 1, owner->uniqueId, 0,
                 i % 2 ? 1 : -1, 0, 0, 0, 0x800);
    }
    for (int i = 0; i < AREAS; i++)
      addHitZone(&z, nextHitZoneId(&z), 100 + 40 * i, 300, 400 + 40 * i, 420, 2, 7, 0, 0, 0, 0.4f, AREA_HITS, 0, 2, 0,
                 0, 0, 0, 0);
  }
  void hitUpdate() {
    roomBichoList& list = r->bichos;
    for (int i = 0; i < list.count; i++) {
      bicho* b = list.bichos[i];
      if (b->hp < float(b->maxHp)) struck++;
      b->hp = float(b->maxHp);
      b->takenAttackCount = 0;
    }
    makeZones();
    // One creature of the first side dies this update and a fresh one takes its place.
    int first = 0;
    while (first < list.count && list.bichos[first]->team != 0) first++;
    if (first < list.count) list.bichos[first]->hp = 0;
    applyHitZones(&r->hitZones, &list);
    add(dying % SIDE);
    dying++;
    clearRegistro(&r->registro);
  }
  void creatureUpdate() {
    clearStepCalls();
    updateRoomBichos(&r->bichos);
  }
};

benchRoom& theRoom() {
  static benchRoom b;
  return b;
}

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_HitPassBesideTheCreaturePass(benchmark::State& state) {
  benchRoom& b = theRoom();
  // The creature pass of the same room, measured in this run as the baseline.
  constexpr int BASELINE_RUNS = 300;
  double t0 = cpuSeconds();
  for (int i = 0; i < BASELINE_RUNS; i++) b.creatureUpdate();
  double creature = (cpuSeconds() - t0) / BASELINE_RUNS;
  b.struck = 0;
  double t1 = cpuSeconds();
  for (auto _ : state) b.hitUpdate();
  double hit = (cpuSeconds() - t1) / double(state.iterations());
  state.counters["creatures"] = double(b.r->bichos.count);
  state.counters["struckPerUpdate"] = b.struck / double(state.iterations());
  state.counters["hitShare"] = hit / FRAME_SECONDS;
  state.counters["creatureShare"] = creature / FRAME_SECONDS;
  state.counters["together"] = (hit + creature) / FRAME_SECONDS;
  state.counters["ratio"] = creature > 0 ? hit / creature : 0;
}
BENCHMARK(BM_HitPassBesideTheCreaturePass);

}  // namespace

BENCHMARK_MAIN();
