// The water and the lifts of a room display, headless: eight surfaces of 262 points, each with
// 159 splashes, and 16 moving platforms, stepped and drawn as a frame does (drawWaterSurfaces,
// updatePlatforms, drawPlatforms). Beside it, in the same run, the same room drawn whole without
// water or lifts. "frameShare" is the water and lifts' share of a 16.7 ms frame: below 2 % in a
// Release build; "ratio" is their time over the bare room drawing's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "game/session/loop/game.h"
#include "game/session/shell/game_view.h"
#include "game/session/shell/resources.h"
#include "game/rules/world/lifts.h"
#include "game/view/room/platforms.h"
#include "game/view/room/lighting.h"
#include "game/view/room/room_display.h"
#include "game/view/room/room_draw.h"
#include "game/view/room/water.h"

namespace {

constexpr double FRAME_SECONDS = 0.0167;
constexpr int IMAGES = 16;

struct images {
  t_texture texture{};
  t_img list[IMAGES]{};
  t_idb db{};
  images(int w, int h) {
    texture.width = texture.height = 1024;
    for (t_img& img : list) {
      img.texture = &texture;
      img.right = w;
      img.bottom = h;
      img.u1 = img.v1 = 0.1f;
    }
    db.imgs.list = list;
    db.imgs.count = IMAGES;
  }
};

struct benchRoom {
  images water{64, 32}, lifts{96, 16}, tiles{48, 16};
  std::unique_ptr<roomDisplay> display = std::make_unique<roomDisplay>();

  benchRoom() {
    renderView.viewWidth = renderView.screenWidth = renderView.viewportWidth = 1024;
    renderView.viewHeight = renderView.screenHeight = renderView.viewportHeight = 768;
    initStaticAlphas(&theGameView.light);
    roomLight = &theGameView.light;
    editorWaterImages = &water.db;
    liftsImages = &lifts.db;
    tilesImages = &tiles.db;
    std::memset(static_cast<void*>(display.get()), 0, sizeof(roomDisplay));
    display->valid = 1;
    display->staticDirty = 1;
    display->x = 20;
    display->y = 20;
    display->z = 3;
    // Water over every row, whole: eight runs of 21 piezas (rows 0 to 5, and two more surfaces
    // that the build would not make, set up the same way).
    for (int r = 0; r < ROOM_ROWS; r++)
      for (int c = 0; c < ROOM_COLS; c++) display->terrain.piezas[c * ROOM_ROWS + r] = withPiezaWater(PIEZA_OPEN, 1 + r);
    buildWaterSurfaces(*display);
    for (int i = ROOM_ROWS; i < WATER_SURFACE_MAX; i++) display->water.surfaces[i] = display->water.surfaces[i - ROOM_ROWS];
    display->water.count = WATER_SURFACE_MAX;
  }
  void fill() {
    for (int i = 0; i < WATER_SURFACE_MAX; i++) {
      waterSurface& s = display->water.surfaces[i];
      s.splashCount = WATER_SPLASH_MAX;
      for (int k = 0; k < WATER_SPLASH_MAX; k++)
        s.splashes[k] = waterSplash{(k * 7) % s.n, k % 2 ? 1 : -1, 0.01f, 0.02f, 2.0f, 4 + k % 30};
    }
    platformDisplay& p = display->platforms;
    p.count = LIFT_MAX;
    for (int i = 0; i < LIFT_MAX; i++)
      p.platforms[i] = platform{i % 5, i + 1, float(i * 60), 100.0f + float(i * 17), i % 2 ? 100.0f : -100.0f, 0, 400,
                                100 + i};
  }
};

benchRoom& room() {
  static benchRoom r;
  return r;
}

void BM_WaterAndLiftsBesideTheBareRoom(benchmark::State& state) {
  benchRoom& r = room();
  auto barePtr = std::make_unique<roomDisplay>();
  roomDisplay& bare = *barePtr;
  gameDt = float(FRAME_SECONDS);
  using clock = std::chrono::steady_clock;
  double spent = 0, bareSpent = 0;
  for (auto _ : state) {
    state.PauseTiming();
    r.fill();
    std::memcpy(static_cast<void*>(&bare), r.display.get(), sizeof bare);
    bare.water.count = 0;
    bare.platforms.count = 0;
    state.ResumeTiming();
    auto t0 = clock::now();
    gameTime += gameDt;
    updatePlatforms(&r.display->platforms);
    drawPlatforms(r.display->platforms);
    drawWaterSurfaces(*r.display);
    flushSprites(-2);
    auto t1 = clock::now();
    drawRoom(&bare);
    flushSprites(-2);
    auto t2 = clock::now();
    spent += std::chrono::duration<double>(t1 - t0).count();
    bareSpent += std::chrono::duration<double>(t2 - t1).count();
  }
  double n = double(state.iterations());
  state.counters["frameShare"] = n > 0 ? spent / n / FRAME_SECONDS : 0;
  state.counters["ratio"] = bareSpent > 0 ? spent / bareSpent : 0;
}
BENCHMARK(BM_WaterAndLiftsBesideTheBareRoom)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
