// The map editor's frames on the sample custom map "maps/valley.dat", side by side with one world
// pass of the edited room (16 creatures in it), each as a share of a 16.7 ms frame ("frameShare"): a painting frame
// with the button held in water mode (the room copied, its water block made from its piezas,
// into the simulation and the view), and a decoration-mode frame over a room holding 256
// decorations (the stacking pass and the hover test). Each editor frame also reports its cost
// against the room's pass measured in the same run ("ratioToRoomPass"). Each editor frame stays
// within a tenth of the frame (Release).
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/sample_world.h"
#include "engine/platform/input.h"
#include "engine/render/view.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/session/editors/editor.h"
#include "game/session/loop/game.h"
#include "game/rules/world/decorations.h"
#include "game/rules/world/map_file.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/world_map.h"

namespace {

constexpr double FRAME_SECONDS = 1.0 / 60.0;
constexpr int X = 6, Y = 7, Z = 0;
constexpr int ROOM_CREATURES = 16;

void roomPass(room* r);
room* editedValleyRoom() {
  static room* r = nullptr;
  if (r) return r;
  buildSampleWorld();
  clearRooms(&rooms);
  freeMapContents(theWorldMap);
  clearWorldMap(theWorldMap);
  mapLoadSettings = {0, 0, 0};
  if (!loadMapFile(theWorldMap, "maps/valley.dat")) return nullptr;
  // The types' hit points of the mode, as the world build gives them after its map.
  computeBichoTypeHitBoxes(&bichoTypes);
  r = getRoom(&rooms, X, Y, Z);
  if (!r) return nullptr;
  // The room's pass is the baseline: with creatures walking and thinking in it, not empty.
  const int32_t rat = findBichoType(&bichoTypes, "rata gris", 1);
  for (int i = 0; i < ROOM_CREATURES; i++) {
    bicho* b = addNewBicho(&r->bichos, float(100 + (i % 8) * 100), float(150 + (i / 8) * 160), rat);
    if (!b) break;
    b->roomIndex = int(r - rooms.slots);
  }
  editedRoom = {X, Y, Z};
  gEditor.running = 1;
  fitViewport = {0, 0, 1024, 768};
  renderView.screenWidth = 1024;
  renderView.screenHeight = 768;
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

double passSeconds(room* r) {
  const int passes = 200;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < passes; i++) roomPass(r);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / passes;
}

// One editor frame with the mouse at screen (x, y), the left button held.
void editorFrame(float x, float y, bool held) {
  inputState.rawMouse.x = int32_t(x);
  inputState.rawMouse.y = int32_t(y);
  inputState.rawMouse.leftHeld = held;
  inputState.rawMouse.leftPressed = 0;
  inputState.pressed[KEY_CHAR] = 0;
  editorTick(&gEditor);
}

template <typename F>
void timeAgainstThePass(benchmark::State& state, room* r, F frame) {
  const double pass = passSeconds(r);
  if (r->bichos.count == 0) return state.SkipWithError("the baseline's room is empty");
  state.counters["creatures"] = r->bichos.count;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) frame();
  const double seconds = state.iterations() ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                                                  double(state.iterations())
                                            : 0;
  frameShare(state);
  state.counters["ratioToRoomPass"] = pass > 0 ? seconds / pass : 0;
}

void BM_RoomPass(benchmark::State& state) {
  room* r = editedValleyRoom();
  if (!r) return state.SkipWithError("maps/valley.dat did not load");
  for (auto _ : state) roomPass(r);
  frameShare(state);
  state.counters["creatures"] = r->bichos.count;
}
BENCHMARK(BM_RoomPass)->Unit(benchmark::kMicrosecond);

void BM_PaintingWaterFrame(benchmark::State& state) {
  room* r = editedValleyRoom();
  if (!r) return state.SkipWithError("maps/valley.dat did not load");
  initEditorTools(&gEditor.tools);
  gEditor.tools.mode = EDITOR_WATER;
  gEditor.tools.flagValue = 3u << 12;
  // The button held over cell (10, 3) of the room view (the room view starts 8 pixels in, its
  // rows 16 below the top), painting two water kinds in turn so that every frame changes the
  // cell; "painted" counts the frames after which the cell held the kind just painted.
  const int col = 10, row = 3;
  static int painted;
  static uint32_t kind;
  painted = 0;
  kind = 2;
  timeAgainstThePass(state, r, [] {
    kind = kind == 2 ? 3 : 2;
    gEditor.tools.flagValue = kind << 12;
    editorFrame(8 + col * 48 + 24, 16 + row * 80 + 40, true);
    painted += (getPieza(theWorldMap, X, Y, Z, col, row) & 0xF000u) == kind << 12;
  });
  if (painted == 0) state.SkipWithError("no cell was painted: the mouse is not over the room");
  state.counters["painted"] = painted;
  state.counters["frames"] = double(state.iterations());
}
BENCHMARK(BM_PaintingWaterFrame)->Unit(benchmark::kMicrosecond);

void BM_DecorationFrameOf256(benchmark::State& state) {
  room* r = editedValleyRoom();
  if (!r) return state.SkipWithError("maps/valley.dat did not load");
  initEditorTools(&gEditor.tools);
  gEditor.tools.mode = EDITOR_DECO;
  gEditor.tools.insertMove = 1;
  decoList& list = theWorldMap.decos[roomIndex(X, Y, Z)];
  freeDecoList(list);
  // Columns of the two 14-unit blocks, so that the stacking pass finds pairs everywhere.
  for (int i = 0; i < DECOMAX; i++) addDeco(list, 40 + 32 * (i % 30), 100 + 14 * (i / 30), 0, uint16_t(10 + i % 2), 0);
  timeAgainstThePass(state, r, [] { editorFrame(500, 300, false); });
  state.counters["decorations"] = list.count;
}
BENCHMARK(BM_DecorationFrameOf256)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
