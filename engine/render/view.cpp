// Viewport and view set-up and the brightness overlay of frame end.
#include "engine/render/view.h"

#include <GL/glew.h>

#include "engine/core/utils.h"
#include "engine/platform/input.h"
#include "engine/render/sprite.h"

namespace {
struct t_savedView {
  float x, y, w, h;
  int32_t vx, vy, vw, vh;
};
t_savedView savedView;
// The window rectangle drawing is held to (top-left origin), when set; the rows of clipRows are
// taken inside it.
struct t_limit {
  bool on;
  int32_t x, y, w, h;
};
t_limit limit;

void applyScissor(int32_t x, int32_t y, int32_t w, int32_t h) {
  const t_glRect g = glViewportFor(renderView, x, y, w, h);
  glScissor(g.x, g.y, g.width, g.height);
  glEnable(GL_SCISSOR_TEST);
}
}  // namespace

t_glRect glViewportFor(const t_render& r, int32_t x, int32_t y, int32_t w, int32_t h) {
  t_glRect g{x, r.screenHeight - y - h, w, h};
  if (r.rotate) {
    g.x = r.screenWidth - x - w;
    g.y = r.screenHeight - g.y - h;
  }
  return g;
}

// The batch is flushed before the viewport or view changes, so queued quads are drawn with the
// set-up they were put under.
void setViewport(int32_t x, int32_t y, int32_t w, int32_t h) {
  flushPendingSprites();
  renderView.viewportX = x;
  renderView.viewportY = y;
  renderView.viewportWidth = w;
  renderView.viewportHeight = h;
  t_glRect g = glViewportFor(renderView, x, y, w, h);
  glViewport(g.x, g.y, g.width, g.height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  if (renderView.rotate) glRotatef(180.0f, 0, 0, 1);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_BLEND);
  mapMouseToView(inputState);
}

void setView(float x, float y, float w, float h) {
  flushPendingSprites();
  renderView.viewX = x;
  renderView.viewY = y;
  renderView.viewWidth = w;
  renderView.viewHeight = h;
  mapMouseToView(inputState);
  renderView.offsetX = w != 0 ? -2.0f * x / w : 0;
  renderView.offsetY = h != 0 ? 2.0f * y / h : 0;
}

void setViewSize(float w, float h) { setView(0, 0, w, h); }

void clipRows(int32_t top, int32_t bottom) {
  flushPendingSprites();
  if (top < 0) top = 0;
  if (bottom > renderView.screenHeight) bottom = renderView.screenHeight;
  int32_t x = 0, w = renderView.screenWidth;
  if (limit.on) {
    x = limit.x;
    w = limit.w;
    if (top < limit.y) top = limit.y;
    if (bottom > limit.y + limit.h) bottom = limit.y + limit.h;
  }
  if (bottom < top) bottom = top;
  applyScissor(x, top, w, bottom - top);
}

void clipRowsOff() {
  flushPendingSprites();
  if (limit.on) applyScissor(limit.x, limit.y, limit.w, limit.h);
  else glDisable(GL_SCISSOR_TEST);
}

void limitDrawing(int32_t x, int32_t y, int32_t w, int32_t h) {
  flushPendingSprites();
  limit = {true, x, y, w < 0 ? 0 : w, h < 0 ? 0 : h};
  applyScissor(limit.x, limit.y, limit.w, limit.h);
}

void unlimitDrawing() {
  flushPendingSprites();
  limit.on = false;
  glDisable(GL_SCISSOR_TEST);
}

namespace {
// The buffers whose frame-begin clear still waits.
GLbitfield clearWaiting = 0;

void clearNow(GLbitfield buffers) {
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  if (scissor) glDisable(GL_SCISSOR_TEST);
  glClear(buffers);
  if (scissor) glEnable(GL_SCISSOR_TEST);
}
}  // namespace

void clearFrameSoon() { clearWaiting = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT; }

void clearFrameNow() {
  if (!clearWaiting) return;
  const GLbitfield buffers = clearWaiting;
  clearWaiting = 0;
  clearNow(buffers);
}

void clearColourNow() {
  if (!(clearWaiting & GL_COLOR_BUFFER_BIT)) return;
  clearFrameNow();
}

void frameOverwrittenWhole() { clearWaiting &= ~GLbitfield(GL_COLOR_BUFFER_BIT); }

void saveView() {
  const t_render& r = renderView;
  savedView = {r.viewX, r.viewY, r.viewWidth, r.viewHeight,
               r.viewportX, r.viewportY, r.viewportWidth, r.viewportHeight};
}

void restoreView() {
  t_savedView s = savedView;
  setView(s.x, s.y, s.w, s.h);
  setViewport(s.vx, s.vy, s.vw, s.vh);
}

void setBrightness(float value) {
  renderView.brightness = clampF(value, -1, 1);
}

void drawBrightnessOverlay() {
  float b = renderView.brightness;
  if (b == 0) return;
  // A quad without image over the whole view, drawn at once in the blend mode set here.
  setViewport(0, 0, renderView.screenWidth, renderView.screenHeight);
  // Brightening adds dst * grey; darkening multiplies by grey.
  float grey;
  if (b > 0) {
    glBlendFunc(GL_DST_COLOR, GL_ONE);
    grey = b;
  } else {
    glBlendFunc(GL_ZERO, GL_SRC_COLOR);
    grey = 1 + b;
  }
  t_sprite shade;
  shade.init();
  shade.setSize(renderView.viewWidth, renderView.viewHeight);
  shade.setPos(0, 0);
  int g = int(grey * 255);
  shade.setColor(g << 16 | g << 8 | g);
  drawSpriteNow(shade);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}
