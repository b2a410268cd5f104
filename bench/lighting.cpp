// The room drawing with its lighting, headless: a room with 256 lit decorations over every
// layer (their lamps give 32 dynamic lights of radius 500) and 64 creature replicas, drawn with
// the lighting on and again with it off; and the light cycle of 32 static and 32 dynamic lights
// of radius 500 (kinds 0, 1 and 2) in a frame whose static lights changed beside one where they
// did not. Each reports its share of a 16.7 ms frame ("frameShare"); lighting on stays within a
// quarter of the frame in a Release build.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "engine/render/idb.h"
#include "bench/sprite_count.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/view/presentation/bicho_client.h"
#include "game/session/loop/game.h"
#include "game/session/shell/game_view.h"
#include "game/session/shell/resources.h"
#include "game/rules/world/decorations.h"
#include "game/view/room/lighting.h"
#include "game/view/room/room_display.h"
#include "game/view/room/room_draw.h"

namespace {

constexpr double FRAME_SECONDS = 0.0167;
constexpr int DECOS = 256, REPLICAS = 64, IMAGES = 16;

struct images {
  t_texture texture{};
  t_img list[IMAGES]{};
  t_idb db{};
  images() {
    texture.width = texture.height = 256;
    for (t_img& img : list) {
      img.texture = &texture;
      img.right = 24;
      img.bottom = 40;
      img.u1 = img.v1 = 0.1f;
    }
    db.imgs.list = list;
    db.imgs.count = IMAGES;
  }
};

struct benchRoom {
  images decoImages, tileImages, bodyImages;
  decoType types[8]{};
  decoList decos{};
  std::unique_ptr<roomDisplay> display = std::make_unique<roomDisplay>();
  std::unique_ptr<bichoClient[]> replicas = std::make_unique<bichoClient[]>(REPLICAS);
  bichoType body{};

  benchRoom() {
    renderView.viewWidth = renderView.screenWidth = renderView.viewportWidth = 1024;
    renderView.viewHeight = renderView.screenHeight = renderView.viewportHeight = 768;
    initStaticAlphas(&theGameView.light);
    roomLight = &theGameView.light;
    ::decoImages = &decoImages.db;
    tilesImages = &tileImages.db;
    bichoImageSets.sets[0] = bodyImages.db;
    std::memset(display.get(), 0, sizeof(roomDisplay));
    display->valid = 1;
    display->staticDirty = 1;
    display->x = 20;
    display->y = 20;
    display->z = 3;
    std::memset(display->terrain.tileType, 1, sizeof display->terrain.tileType);
    for (int c = 0; c < ROOM_COLS; c++) display->terrain.piezas[c * ROOM_ROWS + 5] = PIEZA_FLOOR;
    for (int t = 0; t < 8; t++) {
      types[t].layer = uint32_t(t % 6);
      types[t].shadowKind = 1;
      types[t].alignX = 2;
      types[t].lighting = uint32_t(t % 4);
      types[t].lightKind = t == 7 ? 6 : 0;
    }
    decoTypes.types = types;
    decoTypes.count = 8;
    for (int i = 0; i < DECOS; i++)
      addDeco(decos, 20 + (i * 37) % 980, 100 + (i * 53) % 380, 0, uint16_t(i < 32 ? 7 : i % 7), 0);
    display->decos = &decos;
    body.bodyClass = 2;
    body.scale = 1;
    std::memset(static_cast<void*>(replicas.get()), 0, sizeof(bichoClient) * REPLICAS);
    for (int i = 0; i < REPLICAS; i++) {
      replicas[i].type = &body;
      replicas[i].x = float(16 + i * 15);
      replicas[i].y = 480;
    }
    display->bichos.records = replicas.get();
    display->bichos.count = REPLICAS;
    litSpritesOn = 1;
  }
};

benchRoom& room() {
  static benchRoom r;
  return r;
}

void frameShare(benchmark::State& state) {
  state.counters["frameShare"] = benchmark::Counter(double(state.iterations()) * FRAME_SECONDS,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void drawFrames(benchmark::State& state, uint32_t lighting) {
  benchRoom& r = room();
  gameDt = FRAME_SECONDS;
  for (auto _ : state) {
    lightingOn = lighting;
    drawRoom(r.display.get());
    flushSprites(-2);
  }
  frameShare(state);
  countSprites(state, [&] { drawRoom(r.display.get()); });
}

void BM_DrawRoomLit(benchmark::State& state) { drawFrames(state, 1); }
BENCHMARK(BM_DrawRoomLit)->Unit(benchmark::kMillisecond);

void BM_DrawRoomUnlit(benchmark::State& state) { drawFrames(state, 0); }
BENCHMARK(BM_DrawRoomUnlit)->Unit(benchmark::kMillisecond);

// The light cycle alone with 64 lights; changed: the static lights move every frame, so the
// static grid is rebuilt each time.
void lightCycle(benchmark::State& state, bool changed) {
  benchRoom& r = room();
  lightMap* lm = roomLight;
  currentTerrain = &r.display->terrain;
  lightingOn = 1;
  int frame = 0;
  for (auto _ : state) {
    beginLightFrame(lm);
    float shift = changed ? float(frame++ % 2) : 0;
    for (int i = 0; i < 32; i++) {
      addLight(lm, 30 + float(i) * 30 + shift, 200 + float(i % 5) * 50, i % 3, 500, 500, 0xFFC060, 1, 0);
      addLight(lm, 40 + float(i) * 30, 150 + float(i % 7) * 40, i % 3, 500, 500, 0xDDDDFF, 0, 1);
    }
    updateLights(lm);
    buildLightMap(lm, &r.display->terrain);
    fadeLightMap(lm);
    drawStaticAlphaLayer(lm);
    flushSprites(-2);
  }
  frameShare(state);
  state.counters["lights"] = 64;
  // The light layer's sprites a cycle draws.
  countSprites(state, [&] { drawStaticAlphaLayer(lm); });
  currentTerrain = nullptr;
}

void BM_LightCycleStaticUnchanged(benchmark::State& state) { lightCycle(state, false); }
BENCHMARK(BM_LightCycleStaticUnchanged)->Unit(benchmark::kMillisecond);

void BM_LightCycleStaticChanged(benchmark::State& state) { lightCycle(state, true); }
BENCHMARK(BM_LightCycleStaticChanged)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
