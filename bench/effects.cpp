// The effect pool at its fullest: 1024 records as blood bursts, splashes, an explosion and
// floating numbers leave them, over the six room layers.
// - BM_FullPoolHeadless: one frame's update and the six layers' draws into the capture list;
//   "frameShare" is its CPU time over a 16.7 ms frame: below 0.05 in a Release build.
// - BM_FullPoolOnScreen (needs a display): the same with the batch flushed to GL, beside the
//   very sprites each pool frame drew put again as plain putSprite quads (the pool's records
//   move, so the quads of an earlier frame would cover other pixels), frame for frame in turn
//   after a warm-up, on the process's CPU clock so that the renderer's own threads count;
//   "ratio" is the pool's time over theirs: at most 1.3.
// - BM_SpawnsIntoAFullPool: 360 spawns (a level-up's count) into a full pool; "seconds" per
//   360 below 0.001.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/window.h"
#include "engine/render/font.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "game/view/effects/effect_manager.h"
#include "game/view/effects/floating_texts.h"
#include "game/view/effects/hit_effects.h"
#include "game/session/loop/game.h"
#include "game/session/shell/resources.h"
#include "game/view/room/lighting.h"
#include "game/view/room/room_display.h"

namespace {

constexpr float FRAME_SECONDS = 1.0f / 60.0f;
constexpr int LAYERS[] = {5, 4, 3, 2, 0, -1};

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The whole process's CPU time: the software renderer draws on threads of its own.
double processSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct benchPool {
  t_idb fx{};
  bool shown = false;
  bool loaded = false;
  std::unique_ptr<t_spriteCapture> capture = std::make_unique<t_spriteCapture>();
  std::vector<t_sprite> plain;  // the pool's sprites as plain quads
  t_effectManager* m = &theRoomDisplay.effects;

  benchPool() {
    shown = std::getenv("DISPLAY") != nullptr;
    if (shown) {
      createGameWindow(1024, 768, 0, "effects bench", nullptr);
      enableGlRendering(true);
    }
    renderView.screenWidth = 1024;
    renderView.screenHeight = 768;
    setViewport(0, 0, 1024, 768);
    setView(0, 0, 1024, 768);
    std::string content = MORVAK_CONTENT_DIR;
    loaded = fx.open((content + "/image/fx.idb").c_str(), false, !shown) == 1 &&
             numberFont.init((content + "/image/font_maiandra_num_stroke.idb").c_str()) == 1;
    if (!loaded) return;
    fxImages = &fx;
    roomLight = nullptr;
    inWorldPass = 0;
    fill();
    // The same sprites as plain quads: those the pool drew in one frame, as it drew them.
    step(true);
    for (int i = 0; i < capture->count; i++) plain.push_back(capture->sprites[i]);
  }
  // Blood bursts, splashes, an explosion and numbers until the pool is full, every record
  // living through the whole run, spread over the six layers. The life must be one a frame's
  // step changes: a record whose life still equals its whole life has not started and is not
  // drawn (at 1e6 a float does not change by 0.0167 s), and 1e4 s outlasts any run.
  void fill() {
    clearEffectManager(m);
    spawnFxExplosion(m, 500, 300);
    int k = 0;
    while (m->count < EFFECT_RECORD_MAX) {
      float x = float(100 + (k * 37) % 800), y = float(150 + (k * 53) % 400);
      switch (k % 4) {
        case 0: spawnFxBloodBurst(m, x, y); break;
        case 1: spawnFxSplash(m, x, y, 35, 0xD8B040, 0x806030, 1, 0); break;
        default: spawnFxFloatingNumber(m, x, y, 10 + k, 7, 1 + k % 6, 0); break;
      }
      k++;
    }
    for (int i = 0; i < m->count; i++) {
      effectRecord* e = effectAt(m, i);
      e->life = e->totalLife = 1e4f;
      e->delay = 0;
      if (e->kind == FX_KIND_CHUNK) e->fade = -1e4f;  // chunks stay opaque
      e->layer = LAYERS[i % 6];
    }
  }
  void step(bool toCapture) {
    gameDt = FRAME_SECONDS;
    if (toCapture) {
      capture->count = 0;
      spriteCaptureList = capture.get();
    }
    updateEffects(m);
    for (int layer : LAYERS) drawEffects(m, layer);
    spriteCaptureList = nullptr;
  }
  // The sprites the pool draws as it stands, without a step: the plain quads of this frame.
  void captureFrame() {
    capture->count = 0;
    spriteCaptureList = capture.get();
    for (int layer : LAYERS) drawEffects(m, layer);
    spriteCaptureList = nullptr;
    plain.assign(capture->sprites, capture->sprites + capture->count);
  }
  void onScreen() {
    step(false);
    flushPendingSprites();
    glFinish();
  }
  void plainQuads() {
    for (t_sprite& s : plain) putSprite(s);
    flushPendingSprites();
    glFinish();
  }
};

benchPool& pool() {
  static benchPool p;
  return p;
}

void BM_FullPoolHeadless(benchmark::State& state) {
  benchPool& p = pool();
  if (!p.loaded) {
    state.SkipWithError("needs the generated content");
    return;
  }
  double t0 = cpuSeconds();
  for (auto _ : state) p.step(true);
  double frame = (cpuSeconds() - t0) / double(state.iterations());
  // The sprites the last frame drew: every live record but the lights, or it measured nothing.
  if (p.capture->count == 0) return state.SkipWithError("no effect was drawn");
  state.counters["records"] = double(p.m->count);
  state.counters["drawn"] = double(p.capture->count);
  state.counters["frameShare"] = frame / (1.0 / 60.0);
}
BENCHMARK(BM_FullPoolHeadless);

void BM_FullPoolOnScreen(benchmark::State& state) {
  benchPool& p = pool();
  if (!p.loaded || !p.shown) {
    state.SkipWithError("needs a display and the generated content");
    return;
  }
  if (p.plain.empty()) return state.SkipWithError("no effect was drawn");
  for (int i = 0; i < 20; i++) {
    p.onScreen();
    p.captureFrame();
    p.plainQuads();
  }
  double plain = 0, effects = 0;
  for (auto _ : state) {
    const double t0 = processSeconds();
    p.onScreen();
    const double t1 = processSeconds();
    state.PauseTiming();
    p.captureFrame();
    const double t2 = processSeconds();
    p.plainQuads();
    plain += processSeconds() - t2;
    state.ResumeTiming();
    effects += t1 - t0;
  }
  plain /= double(state.iterations());
  effects /= double(state.iterations());
  p.step(true);
  state.counters["drawn"] = double(p.capture->count);
  state.counters["quads"] = double(p.plain.size());
  state.counters["plainSeconds"] = plain;
  state.counters["effectSeconds"] = effects;
  state.counters["ratio"] = plain > 0 ? effects / plain : 0;
}
BENCHMARK(BM_FullPoolOnScreen);

void BM_SpawnsIntoAFullPool(benchmark::State& state) {
  benchPool& p = pool();
  if (!p.loaded) {
    state.SkipWithError("needs the generated content");
    return;
  }
  p.fill();
  double t0 = cpuSeconds();
  for (auto _ : state)
    for (int i = 0; i < 360; i++) benchmark::DoNotOptimize(spawnEffect(p.m, 10, 10, FX_KIND_PARTICLE));
  state.counters["seconds"] = (cpuSeconds() - t0) / double(state.iterations());
  p.fill();
}
BENCHMARK(BM_SpawnsIntoAFullPool);

}  // namespace

BENCHMARK_MAIN();
