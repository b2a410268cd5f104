// Sprites per second through putSprite and the batch, against the same quads drawn with one raw
// vertex-array call per 256, in one run (needs a display: Xvfb with Mesa's software renderer).
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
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

void BM_PutSpriteBatch(benchmark::State& state) {
  if (!openWindow()) {
    state.SkipWithError("needs a display");
    return;
  }
  std::vector<t_sprite> sprites(QUADS);
  for (int i = 0; i < QUADS; i++) {
    sprites[size_t(i)].init();
    sprites[size_t(i)].setSize(8, 8);
    sprites[size_t(i)].setColor(0x40C0FF);
  }
  for (auto _ : state) {
    for (int i = 0; i < QUADS; i++) {
      // Moving every sprite keeps the quad update in the measured work, as in a game frame.
      sprites[size_t(i)].setPos(float(i % 32) * 8, float(i / 32) * 8);
      putSprite(sprites[size_t(i)]);
    }
    flushSprites(-2);
    glFinish();
  }
  state.SetItemsProcessed(state.iterations() * QUADS);
}
BENCHMARK(BM_PutSpriteBatch);

void BM_RawVertexArrays(benchmark::State& state) {
  if (!openWindow()) {
    state.SkipWithError("needs a display");
    return;
  }
  std::vector<float> v(QUADS * 12), c(QUADS * 16, 1.0f), m(QUADS * 8, 0.0f);
  for (auto _ : state) {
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
  state.SetItemsProcessed(state.iterations() * QUADS);
}
BENCHMARK(BM_RawVertexArrays);

}  // namespace

BENCHMARK_MAIN();
