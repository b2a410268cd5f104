// Sprite creatures: one room of the sample's kinds headless, 21 bats in flight, 21 ledge walkers
// and 21 ground hunters around one body of the players' side (63 creatures and the body fill
// the room's 64 places), 300 world passes of 40 ms, each followed by the view's update pass over
// the room's 63 replicas; beside it, in the same run, the same room holding 63 invisible
// creatures. "worldShare" and "viewShare" are the average world pass of the room and view pass
// as shares of a 16.7-ms frame (together below 0.10 in a Release build), "invisibleShare" the
// invisible room's world pass and "ratio" the sprite room's world pass over it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench/sample_world.h"
#include "engine/core/clock.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/view/presentation/bicho_client.h"
#include "game/view/presentation/body_replicas.h"
#include "game/rules/world/room_cache.h"
#include "game/view/room/room_display.h"
#include "game/view/room/room_draw.h"
#include "game/rules/world/world_map.h"

namespace {

constexpr int FRAMES = 300;
constexpr float FRAME_DT = 0.04f;
constexpr double FRAME_BUDGET = 1.0 / 60.0;
constexpr int CREATURES = 63;

void buildFloorRoom(int x, int y, int z) {
  worldMap& m = theWorldMap;
  for (int c = 0; c < ROOM_COLS; c++) setPieza(m, x, y, z, c, 5, PIEZA_FLOOR);
  for (int r = 0; r < ROOM_ROWS; r++) {
    setPieza(m, x, y, z, 0, r, PIEZA_WALL);
    setPieza(m, x, y, z, 20, r, PIEZA_WALL);
  }
  for (int c = 4; c <= 16; c++) setPieza(m, x, y, z, c, 3, PIEZA_FLOOR);
}

room* populate(int x, int y, int z, bool visible) {
  buildFloorRoom(x, y, z);
  room* r = getRoom(&rooms, x, y, z);
  const int32_t bat = findBichoType(&bichoTypes, "murcielago", 1);
  const int32_t rat = findBichoType(&bichoTypes, "rata gris", 1);
  const int32_t none = findBichoType(&bichoTypes, "nada", 1);
  for (int i = 0; i < CREATURES; i++) {
    const int kind = i % 3, k = i / 3;
    const int32_t px = 80 + (k * 41) % 840, py = kind == 0 ? 120 + (k * 23) % 240 : (k % 2 ? 480 : 320);
    bicho* b = addNewBicho(&r->bichos, px, py, visible ? (kind == 0 ? bat : rat) : none);
    if (!b) break;
    b->roomIndex = roomSlotIndex(r);
    if (!visible) continue;
    if (kind == 0) {
      // In flight from the start.
      b->state = 101;
      b->vx = k % 2 ? 80.0f : -80.0f;
      b->vy = 60.0f;
      b->anchorX = b->vx > 0 ? 1.0f : -1.0f;
      b->anchorY = 1;
      b->stateTimer = 15;
    } else if (kind == 2) {
      b->typeCopy.moveType = 24;  // hunts the body along the ground
    }
  }
  if (bicho* body = addNewBicho(&r->bichos, 500, 480, findBichoType(&bichoTypes, "brom", 1))) {
    body->roomIndex = roomSlotIndex(r);
    body->team = 0;
    body->typeCopy.aiAttackMode = body->typeCopy.aiDefaultMode = 0;
  }
  return r;
}

// The view's replicas of the room's sprite creatures, as the stream's reader leaves them.
void makeReplicas(const room* r, std::vector<bichoClient>& records) {
  records.assign(ROOM_BICHO_MAX, bichoClient{});
  int n = 0;
  for (int i = 0; i < r->bichos.count; i++) {
    const bicho* b = r->bichos.bichos[i];
    if (b->typeCopy.bodyClass != BODY_SPRITE) continue;
    bichoClient& c = records[size_t(n++)];
    c.inUse = 1;
    c.id = b->uniqueId;
    c.type = const_cast<bichoType*>(&b->typeCopy);
    c.x = b->x;
    c.y = b->y;
    c.vx = b->vx;
    c.vy = b->vy;
    c.anchorX = b->anchorX;
    c.anchorY = b->anchorY;
    c.state = b->state;
    c.stateTimer = b->stateTimer;
  }
  theRoomDisplay.bichos.records = records.data();
  theRoomDisplay.bichos.count = n;
  std::memcpy(&theRoomDisplay.terrain, &r->terrain, sizeof theRoomDisplay.terrain);
}

void BM_SpriteCreatures(benchmark::State& state) {
  buildSampleWorld();
  room* sprites = populate(3, 3, 0, true);
  room* invisible = populate(4, 3, 0, false);
  std::vector<bichoClient> replicas;
  makeReplicas(sprites, replicas);
  double worldSeconds = 0, viewSeconds = 0, invisibleSeconds = 0;
  for (auto _ : state) {
    for (int f = 0; f < FRAMES; f++) {
      gameDt = engineClock.dt = FRAME_DT;
      engineClock.total += FRAME_DT;
      gameTime += FRAME_DT;
      inWorldPass = 1;
      worldSeconds += timedSeconds([&] { updateRoom(sprites); });
      invisibleSeconds += timedSeconds([&] { updateRoom(invisible); });
      inWorldPass = 0;
      inViewPass = 1;
      roomUpdatePass = 1;
      viewSeconds += timedSeconds([&] {
        for (int i = 0; i < theRoomDisplay.bichos.count; i++) drawBodyClass3(&theRoomDisplay.bichos.records[i]);
      });
      roomUpdatePass = 0;
      inViewPass = 0;
    }
  }
  const double passes = double(state.iterations()) * FRAMES;
  const double worldShare = worldSeconds / passes / FRAME_BUDGET, viewShare = viewSeconds / passes / FRAME_BUDGET;
  const double invisibleShare = invisibleSeconds / passes / FRAME_BUDGET;
  state.counters["worldShare"] = worldShare;
  state.counters["viewShare"] = viewShare;
  state.counters["totalShare"] = worldShare + viewShare;
  state.counters["invisibleShare"] = invisibleShare;
  state.counters["ratio"] = invisibleShare > 0 ? worldShare / invisibleShare : 0;
  theRoomDisplay.bichos.records = nullptr;
  theRoomDisplay.bichos.count = 0;
  freeSampleWorld();
}
BENCHMARK(BM_SpriteCreatures)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
