// Sprites per second through putSprite and the batch, against the same quads drawn with one raw
// vertex-array call per 256, in turn in the same run (needs a display: Xvfb with Mesa's
// software renderer).
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <vector>

#include "engine/platform/window.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/render/view.h"

namespace {

constexpr int QUADS = 256;

bool openWindow() {
  static bool open = false;
  if (open) return true;
  if (!std::getenv("DISPLAY")) return false;
  createGameWindow(256, 256, 0, "sprite bench", nullptr);
  enableGlRendering(true);
  renderView.screenWidth = renderView.screenHeight = 256;
  setViewport(0, 0, 256, 256);
  setView(0, 0, 256, 256);
  open = true;
  return true;
}

double processSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct spriteFrames {
  std::vector<t_sprite> sprites = std::vector<t_sprite>(QUADS);
  std::vector<float> v = std::vector<float>(QUADS * 12), c = std::vector<float>(QUADS * 16, 1.0f),
                     m = std::vector<float>(QUADS * 8, 0.0f);
  spriteFrames() {
    for (t_sprite& s : sprites) {
      s.init();
      s.setSize(8, 8);
      s.setColor(0x40C0FF);
    }
  }
  void batch() {
    for (int i = 0; i < QUADS; i++) {
      // Moving every sprite keeps the quad update in the measured work, as in a game frame.
      sprites[size_t(i)].setPos(float(i % 32) * 8, float(i / 32) * 8);
      putSprite(sprites[size_t(i)]);
    }
    flushSprites(-2);
    glFinish();
  }
  void raw() {
    for (int i = 0; i < QUADS; i++) {
      float x = float(i % 32) * 8 / 128 - 1, y = 1 - float(i / 32) * 8 / 128, d = 8.0f / 128;
      float q[12] = {x, y, 0, x + d, y, 0, x + d, y - d, 0, x, y - d, 0};
      for (int k = 0; k < 12; k++) v[size_t(i * 12 + k)] = q[k];
    }
    glDisable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, v.data());
    glColorPointer(4, GL_FLOAT, 0, c.data());
    glTexCoordPointer(2, GL_FLOAT, 0, m.data());
    glDrawArrays(GL_QUADS, 0, QUADS * 4);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glFinish();
  }
};

// The 256 quads through putSprite and the batch, and the same quads as one raw vertex-array
// call, frame for frame in turn after a warm-up, on the process's CPU clock (the software
// renderer draws on threads of its own): "ratio" is the batch's time over the raw call's.
void BM_PutSpriteBatch(benchmark::State& state) {
  if (!openWindow()) {
    state.SkipWithError("needs a display");
    return;
  }
  spriteFrames f;
  for (int i = 0; i < 20; i++) {
    f.batch();
    f.raw();
  }
  double batch = 0, raw = 0;
  for (auto _ : state) {
    const double t0 = processSeconds();
    f.batch();
    const double t1 = processSeconds();
    state.PauseTiming();
    const double t2 = processSeconds();
    f.raw();
    raw += processSeconds() - t2;
    state.ResumeTiming();
    batch += t1 - t0;
  }
  const double n = state.iterations() ? double(state.iterations()) : 1;
  state.SetItemsProcessed(state.iterations() * QUADS);
  state.counters["sprites"] = QUADS;
  state.counters["batchUs"] = 1e6 * batch / n;
  state.counters["rawUs"] = 1e6 * raw / n;
  state.counters["ratio"] = raw > 0 ? batch / raw : 0;
}
BENCHMARK(BM_PutSpriteBatch);

}  // namespace

BENCHMARK_MAIN();
