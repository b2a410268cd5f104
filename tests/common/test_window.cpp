// The shared test window and the read-back of its pixels.
#include "tests/common/test_window.h"

#include <GL/gl.h>

#include <cstdlib>

#include "engine/platform/window.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/render/view.h"
#include "tests/common/private_x_server.h"

namespace {
// The first openTestWindow of the process creates the window and later calls reuse it, setting the
// view and clearing again. A test opens, draws, reads pixels and then closes the frame, which
// leaves the window itself open.
bool windowOpen = false;
privateXServer ownServer;
int windowHeight = 0;
}  // namespace

bool useOwnXServer() {
  if (!std::getenv("DISPLAY")) return false;
  // A server already started keeps its pid, so later calls change nothing; if none starts, DISPLAY
  // stays as it was and the windows go there.
  if (ownServer.pid < 0 && ownServer.start()) setenv("DISPLAY", ownServer.display.c_str(), 1);
  return true;
}

bool openTestWindow(int w, int h) {
  if (!useOwnXServer()) return false;
  if (!windowOpen) {
    createGameWindow(w, h, 0, "test window", nullptr);
    windowOpen = true;
  }
  windowHeight = h;
  enableGlRendering(true);
  renderView.screenWidth = w;
  renderView.screenHeight = h;
  setViewport(0, 0, w, h);
  setView(0, 0, float(w), float(h));
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  return true;
}

void closeTestFrame() {
  if (!windowOpen) return;
  flushSprites(-1);
  enableGlRendering(false);
}

uint32_t testPixel(int x, int y) {
  flushPendingSprites();
  clearFrameNow();
  uint8_t p[4] = {};
  // GL counts rows from the bottom: in a window 480 high, y 0 reads row 479.
  glReadPixels(x, windowHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

bool colorNear(uint32_t got, uint32_t want, int tolerance) {
  // The channels are subtracted as signed ints, because an unsigned difference below zero would
  // wrap to a huge value.
  for (int sh : {16, 8, 0})
    if (std::abs(int((got >> sh) & 255) - int((want >> sh) & 255)) > tolerance) return false;
  return true;
}
