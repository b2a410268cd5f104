// Window pixel copies through a framebuffer object and blits. The copy holds its rows in the
// order the window does (its rectangle is blitted upside down both ways, which cancels out), in
// the window's byte order: the software renderer then copies rows in memory, where a copy that
// turned the rows or changed the byte order would be drawn pixel by pixel as a texture.
#include "engine/render/frame_copy.h"

#include <GL/glew.h>

#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/render/view.h"

namespace {
// Runs a blit with the scissor off (a blit obeys it) and both framebuffers bound back to the
// window's afterwards.
template <class F>
void blitting(F blit) {
  flushPendingSprites();
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  if (scissor) glDisable(GL_SCISSOR_TEST);
  blit();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  if (scissor) glEnable(GL_SCISSOR_TEST);
}

bool inside(const t_frameCopy& c, int32_t& x, int32_t& y, int32_t& w, int32_t& h) {
  if (x < 0) w += x, x = 0;
  if (y < 0) h += y, y = 0;
  if (x + w > c.width) w = c.width - x;
  if (y + h > c.height) h = c.height - y;
  return w > 0 && h > 0;
}
}  // namespace

bool frameCopiesAvailable() {
  return glRenderingEnabled() && (GLEW_VERSION_3_0 || GLEW_ARB_framebuffer_object) && glBlitFramebuffer &&
         glGenFramebuffers;
}

void freeFrameCopy(t_frameCopy& copy) {
  if (copy.framebuffer && glRenderingEnabled()) {
    checkGlThread();
    GLuint fb = copy.framebuffer, tex = copy.texture;
    glDeleteFramebuffers(1, &fb);
    glDeleteTextures(1, &tex);
  }
  copy = {};
}

void takeFrameCopy(t_frameCopy& copy, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!frameCopiesAvailable()) return;
  checkGlThread();
  const int32_t W = renderView.screenWidth, H = renderView.screenHeight;
  if (copy.framebuffer && (copy.width != W || copy.height != H)) freeFrameCopy(copy);
  if (!copy.framebuffer) {
    flushPendingSprites();
    GLuint tex = 0, fb = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Unsized, with the window's byte order: the driver keeps it as the window keeps its pixels.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, W, H, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &fb);
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    copy = {fb, tex, W, H};
    if (!complete) {
      freeFrameCopy(copy);
      return;
    }
  }
  if (!inside(copy, x, y, w, h)) return;
  clearColourNow();
  blitting([&] {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copy.framebuffer);
    // The window's rows [H - y - h, H - y) counted from its bottom into the copy's rows
    // [y, y + h), upside down.
    glBlitFramebuffer(x, H - y - h, x + w, H - y, x, y + h, x + w, y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  });
}

void putFrameCopy(const t_frameCopy& copy, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!copy.framebuffer || !frameCopiesAvailable()) return;
  checkGlThread();
  const int32_t H = copy.height;
  if (!inside(copy, x, y, w, h)) return;
  const bool whole = x == 0 && y == 0 && w == copy.width && h == copy.height && copy.width == renderView.screenWidth &&
                     copy.height == renderView.screenHeight;
  if (!whole) clearColourNow();
  blitting([&] {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, copy.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(x, y, x + w, y + h, x, H - y, x + w, H - y - h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  });
  markWindowDrawn();
  // Nothing of the colour clear would show; the depth is cleared with the drawing that follows
  // (the software renderer would otherwise finish a clear alone before each later copy).
  if (whole) frameOverwrittenWhole();
}
