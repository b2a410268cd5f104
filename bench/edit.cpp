// One apply-mode room edit (a wall raised or erased beside the builder) with its finish (border
// columns, terrain, sais, validation and the mine's dressing with its generators), in a mine room
// holding 64 creature and 64 sai placements, against one world pass of the same room. Each is
// reported as a share of a 16.7 ms frame ("frameShare"); the edit also reports its cost against
// the room's pass measured in the same run ("ratioToRoomPass"). The edit stays within a quarter
// of the frame (Release).
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/sample_world.h"
#include "game/session/loop/game.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/room_edit.h"
#include "game/rules/world/world_map.h"

namespace {

constexpr double FRAME_SECONDS = 1.0 / 60.0;
constexpr int X = 3, Y = 3, Z = 0;

room* mineRoom() {
  static room* r = nullptr;
  if (r) return r;
  buildSampleWorld();
  for (int c = 0; c < ROOM_COLS; c++)
    for (int row = 0; row < ROOM_ROWS; row++) {
      pieza p = row == 5 || c == 0 || c == 20 ? pieza(PIEZA_WALL) : row == 4 ? pieza(PIEZA_FLOOR) : 0u;
      if (row == 2 && c >= 4 && c <= 9) p = PIEZA_WALL;
      if (row == 3 && c >= 4 && c <= 9) p = PIEZA_FLOOR;
      setPieza(theWorldMap, X, Y, Z, c, row, p);
    }
  theWorldMap.rooms[roomIndex(X, Y, Z)].autodeco = 2;
  const int rat = findBichoType(&bichoTypes, "rata gris", 1);
  for (int i = 0; i < PLACEMENT_MAX; i++)
    addBichoPlacement(theWorldMap.bichos[roomIndex(X, Y, Z)], 60 + i * 14, 400, rat, i & 1);
  for (int i = 0; i < PLACEMENT_MAX; i++)
    addSaiPlacement(theWorldMap.sais[roomIndex(X, Y, Z)], 1 + i % 19, i / 19, 2 + i % 6, 0);
  r = getRoom(&rooms, X, Y, Z);
  return r;
}

void frameShare(benchmark::State& state) {
  state.counters["frameShare"] = benchmark::Counter(double(state.iterations()) * FRAME_SECONDS,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void roomPass(room* r) {
  gameDt = float(FRAME_SECONDS);
  updateRoom(r);
}

void BM_RoomPass(benchmark::State& state) {
  room* r = mineRoom();
  for (auto _ : state) roomPass(r);
  frameShare(state);
}
BENCHMARK(BM_RoomPass)->Unit(benchmark::kMicrosecond);

void BM_EditWallBeside(benchmark::State& state) {
  room* r = mineRoom();
  // The baseline of this run: the same room's pass.
  const int baselinePasses = 200;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < baselinePasses; i++) roomPass(r);
  const double passSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / baselinePasses;
  start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // The builder stands at column 14 of the floor row: the wall beside it comes and goes.
    benchmark::DoNotOptimize(applyRoomEdit(r, 1, 48 * 14 + 24, 400, 1, EDIT_WALL_BESIDE, 0));
  }
  const double editSeconds = state.iterations()
                                 ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                                       double(state.iterations())
                                 : 0;
  frameShare(state);
  state.counters["ratioToRoomPass"] = passSeconds > 0 ? editSeconds / passSeconds : 0;
}
BENCHMARK(BM_EditWallBeside)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
