// The sprite batch and every drawing call: 256 quads per texture, drawn at once, immediate
// drawing, strips, lines and the fade's quad. The only part of the sprites that calls GL.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/alloc.h"
#include "engine/core/clock.h"
#include "engine/core/error.h"
#include "engine/core/utils.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_geometry.h"
#include "engine/render/texture.h"
#include "engine/render/view.h"

// Collects sprite quads that share a texture and sends them to OpenGL in one call when the texture
// changes, when 256 are waiting or when a flush is asked for. putSprite settles the corners, marks
// the window blocks they touch and copies the quad in. Immediate sprites and lines flush what is
// waiting first, so that things appear in the order they were drawn. The fade, and strips not
// written to an output array, go through putSprite. All of this shares one batch and one grid of
// drawn blocks, and the grid is marked when a quad is put, before it is sent.
t_spriteCapture* spriteCaptureList = nullptr;
uint64_t spritesPut = 0;

namespace {

// The three arrays are allocated and freed together, so vertices alone tells whether they exist.
// texture and linear hold for every quad waiting; texture -1 means untextured.
struct t_batch {
  float* vertices;
  float* colors;
  float* mapping;
  int count;
  int texture;
  int linear;
};
t_batch batch = {nullptr, nullptr, nullptr, 0, -1, 1};

void allocBatch() {
  if (batch.vertices) return;
  batch.vertices = pallocArray<float>(SPRITE_BATCH_MAX * 4 * 3, "putSprite vertex list");
  batch.colors = pallocArray<float>(SPRITE_BATCH_MAX * 4 * 4, "putSprite color list");
  batch.mapping = pallocArray<float>(SPRITE_BATCH_MAX * 4 * 2, "putSprite mapping list");
}

// The drawn blocks of the window since the last clear (see forgetDrawnPixels); a window
// larger than the grid, or a vertex that is not a number, counts as drawn everywhere.
constexpr int DRAWN_BLOCK = 16;
// 256 blocks of 16 pixels cover a window of up to 4096 pixels each way.
constexpr int DRAWN_COLS = 256, DRAWN_ROWS = 256;
uint8_t drawnBlocks[DRAWN_ROWS][DRAWN_COLS];
bool drawnEverywhere = false;

// The window's blocks under a box of device coordinates (the vertices as sent to GL) in the
// current viewport; false when the box lies off the window.
bool blocksUnder(const float* xs, const float* ys, int n, int& c0, int& r0, int& c1, int& r1, bool& anywhere) {
  // A false result has two meanings, told apart by anywhere: false when there is nothing to mark,
  // true when the blocks cannot be worked out and the whole window must count as drawn.
  anywhere = false;
  const int w = renderView.screenWidth, h = renderView.screenHeight;
  if (w <= 0 || h <= 0) return false;
  if (w > DRAWN_COLS * DRAWN_BLOCK || h > DRAWN_ROWS * DRAWN_BLOCK) {
    anywhere = true;
    return false;
  }
  const t_render& r = renderView;
  const t_glRect g = glViewportFor(r, r.viewportX, r.viewportY, r.viewportWidth, r.viewportHeight);
  float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  for (int i = 0; i < n; i++) {
    // A rotated view is turned by half a turn, which negates both coordinates.
    float x = r.rotate ? -xs[i] : xs[i], y = r.rotate ? -ys[i] : ys[i];
    // Caught before the conversions to int below, which are undefined for such values.
    if (!std::isfinite(x) || !std::isfinite(y)) {
      anywhere = true;
      return false;
    }
    // Maps -1..1 onto the viewport's pixels: in one 800 wide starting at 0, x = 0 gives pixel 400.
    const float px = float(g.x) + (x + 1) * 0.5f * float(g.width), py = float(g.y) + (y + 1) * 0.5f * float(g.height);
    if (i == 0 || px < x0) x0 = px;
    if (i == 0 || px > x1) x1 = px;
    if (i == 0 || py < y0) y0 = py;
    if (i == 0 || py > y1) y1 = py;
  }
  if (x1 < -1 || y1 < -1 || x0 > float(w) + 1 || y0 > float(h) + 1) return false;
  // One spare pixel on each side, then clamped to the window so that the block indices stay inside
  // the grid. A box at exactly pixel 400 becomes 399..401 and touches blocks 24 and 25.
  const int px0 = std::max(0, int(std::floor(x0)) - 1), px1 = std::min(w - 1, int(std::ceil(x1)) + 1);
  const int py0 = std::max(0, int(std::floor(y0)) - 1), py1 = std::min(h - 1, int(std::ceil(y1)) + 1);
  c0 = px0 / DRAWN_BLOCK;
  c1 = px1 / DRAWN_BLOCK;
  r0 = py0 / DRAWN_BLOCK;
  r1 = py1 / DRAWN_BLOCK;
  return true;
}

void markDrawn(const float* xs, const float* ys, int n) {
  int c0, r0, c1, r1;
  bool anywhere;
  if (!blocksUnder(xs, ys, n, c0, r0, c1, r1, anywhere)) {
    if (anywhere) drawnEverywhere = true;
    return;
  }
  for (int row = r0; row <= r1; row++)
    for (int c = c0; c <= c1; c++) drawnBlocks[row][c] = 1;
}

// The quad's four vertices as writeQuad sends them.
void markQuad(const t_sprite& s) {
  const float xs[4] = {s.devX[0] + renderView.offsetX, s.devX[1] + renderView.offsetX, s.devX[2] + renderView.offsetX,
                       s.devX[3] + renderView.offsetX};
  const float ys[4] = {s.devY[0] + renderView.offsetY, s.devY[1] + renderView.offsetY, s.devY[2] + renderView.offsetY,
                       s.devY[3] + renderView.offsetY};
  markDrawn(xs, ys, 4);
}

// One corner above zero is enough to have the quad drawn, as colours are blended between the
// corners.
bool invisible(const t_sprite& s) {
  return s.opacity[0] == 0 && s.opacity[1] == 0 && s.opacity[2] == 0 && s.opacity[3] == 0;
}

void bindBatchTexture() {
  if (batch.texture == -1) {
    glDisable(GL_TEXTURE_2D);
  } else {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, GLuint(batch.texture));
    // The filter is stored in the texture object, so it is set at every bind, in case an earlier
    // draw left another one there.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, batch.linear ? GL_LINEAR : GL_NEAREST);
  }
}

void drawArrays(const float* v, const float* c, const float* m, int quads) {
  // Counted before the rendering check, so the statistics also grow when nothing is sent to GL.
  renderStats.drawCalls++;
  if (!glRenderingEnabled()) return;
  checkGlThread();
  clearFrameNow();
  bindBatchTexture();
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  // GL only keeps these pointers and reads the arrays during glDrawArrays, so they need to live no
  // longer than this call; drawSpriteNow passes arrays from its stack.
  glVertexPointer(3, GL_FLOAT, 0, v);
  glColorPointer(4, GL_FLOAT, 0, c);
  glTexCoordPointer(2, GL_FLOAT, 0, m);
  glDrawArrays(GL_QUADS, 0, quads * 4);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

// Writes the quad's four vertices (device position plus view offset, colour, mapping).
void writeQuad(const t_sprite& s, float* v, float* c, float* m) {
  const float u[4] = {s.uLeft, s.uRight, s.uRight, s.uLeft};
  const float t[4] = {s.vTop, s.vTop, s.vBottom, s.vBottom};
  for (int i = 0; i < 4; i++) {
    v[i * 3 + 0] = s.devX[i] + renderView.offsetX;
    v[i * 3 + 1] = s.devY[i] + renderView.offsetY;
    v[i * 3 + 2] = s.cornerZ[i];
    c[i * 4 + 0] = s.colorR[i];
    c[i * 4 + 1] = s.colorG[i];
    c[i * 4 + 2] = s.colorB[i];
    c[i * 4 + 3] = s.opacity[i];
    m[i * 2 + 0] = u[i];
    m[i * 2 + 1] = t[i];
  }
}

int spriteTexture(const t_sprite& s) {
  return s.curImage && s.curImage->texture ? int(s.curImage->texture->glName) : -1;
}

}  // namespace

void t_sprite::init() {
  // The first sprite builds the template, which needs a view; without one the view becomes the
  // whole window. Later calls only copy the template over every field.
  if (!templateBuilt) {
    if (renderView.viewWidth <= 0 || renderView.viewHeight <= 0) {
      if (renderView.screenWidth <= 0 || renderView.screenHeight <= 0) appError("viewport not declared");
      setView(0, 0, float(renderView.screenWidth), float(renderView.screenHeight));
    }
    buildSpriteTemplate();
    templateBuilt = true;
  }
  *this = spriteTemplate;
}

void putSprite(t_sprite& s) {
  // Comes before the invisibility test, so fully transparent sprites are captured too. The corners
  // are settled first, so the copy holds finished vertices.
  if (spriteCaptureList) {
    s.updateVertices();
    if (spriteCaptureList->count < SPRITE_CAPTURE_MAX) spriteCaptureList->sprites[spriteCaptureList->count++] = s;
    return;
  }
  if (invisible(s)) return;
  spritesPut++;
  s.updateVertices();
  markQuad(s);
  allocBatch();
  int texture = spriteTexture(s);
  if (texture != batch.texture || batch.count >= SPRITE_BATCH_MAX) {
    // The waiting quads must go out with their own texture and filter, so flushSprites draws
    // before it stores the new texture, and linear is replaced only afterwards.
    flushSprites(texture);
    batch.linear = s.curImage && s.curImage->texture ? s.curImage->texture->linear : 1;
  }
  int q = batch.count;
  // A quad takes 4 vertices of 3, 4 and 2 floats: quad 2 starts at float 24, 32 and 16 of the
  // three arrays.
  writeQuad(s, batch.vertices + q * 12, batch.colors + q * 16, batch.mapping + q * 8);
  batch.count++;
}

void drawSpriteNow(t_sprite& s) {
  flushPendingSprites();
  s.updateVertices();
  markQuad(s);
  float v[12], c[16], m[8];
  writeQuad(s, v, c, m);
  // drawArrays takes texture and filter from the batch, so they are lent to this quad and then put
  // back; the next putSprite compares its texture with the batch's.
  int keepTexture = batch.texture, keepLinear = batch.linear;
  batch.texture = spriteTexture(s);
  batch.linear = s.curImage && s.curImage->texture ? s.curImage->texture->linear : 1;
  drawArrays(v, c, m, 1);
  batch.texture = keepTexture;
  batch.linear = keepLinear;
}

void flushSprites(int texture) {
  if (batch.count > 0) drawArrays(batch.vertices, batch.colors, batch.mapping, batch.count);
  if (texture != -2) batch.texture = texture;
  batch.count = 0;
}

void flushPendingSprites() {
  if (batch.count > 0) flushSprites(-2);
}

void markWindowDrawn() { drawnEverywhere = true; }

void forgetDrawnPixels() {
  std::memset(drawnBlocks, 0, sizeof drawnBlocks);
  // Quads still in the batch are drawn after the clear, wherever they lie.
  drawnEverywhere = batch.count > 0;
}

bool drawnUnder(t_sprite& s) {
  if (drawnEverywhere) return true;
  s.updateVertices();
  const float xs[4] = {s.devX[0] + renderView.offsetX, s.devX[1] + renderView.offsetX, s.devX[2] + renderView.offsetX,
                       s.devX[3] + renderView.offsetX};
  const float ys[4] = {s.devY[0] + renderView.offsetY, s.devY[1] + renderView.offsetY, s.devY[2] + renderView.offsetY,
                       s.devY[3] + renderView.offsetY};
  int c0, r0, c1, r1;
  bool anywhere;
  // Off the window gives false; a box that cannot be placed gives true, the cautious answer.
  if (!blocksUnder(xs, ys, 4, c0, r0, c1, r1, anywhere)) return anywhere;
  for (int row = r0; row <= r1; row++)
    for (int c = c0; c <= c1; c++)
      if (drawnBlocks[row][c]) return true;
  return false;
}

int spriteBatchCount() { return batch.count; }
int spriteBatchTexture() { return batch.texture; }

void freeSpriteBatch() {
  if (batch.vertices) {
    pfree2(batch.vertices, 0);
    pfree2(batch.colors, 0);
    pfree2(batch.mapping, 0);
  }
  // Quads still waiting are dropped, not drawn. With vertices null again, the next putSprite
  // allocates new arrays.
  batch = {nullptr, nullptr, nullptr, 0, -1, 1};
}

// Bends the sprite into a chain of quads that starts at the middle of its bottom edge. Each pass
// places one cross edge at its angle, joins it to the previous one and moves the centre on by one
// segment length. Angle 0 goes straight up, 90 to the right.
void drawSpriteStrip(t_sprite& s, float startAngle, float endAngle, int segments, t_sprite* out) {
  if (segments < 2 || segments > 255) return;
  s.updateVertices();
  float k = renderView.viewHeight / renderView.viewWidth;
  // Device coordinates with y scaled so that rotations keep their shape.
  auto dx = [&](int i) { return s.devX[i]; };
  auto dy = [&](int i) { return s.devY[i] * k; };
  float halfW = std::sqrt((dx(2) - dx(3)) * (dx(2) - dx(3)) + (dy(2) - dy(3)) * (dy(2) - dy(3))) * 0.5f;
  float quadH = std::sqrt((dx(0) - dx(3)) * (dx(0) - dx(3)) + (dy(0) - dy(3)) * (dy(0) - dy(3)));
  float segLen = quadH / float(segments);
  float cx = (dx(2) + dx(3)) * 0.5f, cy = (dy(2) + dy(3)) * 0.5f;
  // Texture rows are shared out from the bottom: with vBottom 1, vTop 0 and 4 segments the step is
  // -0.25, and the first segment shows 1 to 0.75.
  float vStep = (s.vTop - s.vBottom) / float(segments);
  float prevL[2] = {}, prevR[2] = {};
  for (int i = 0; i <= segments; i++) {
    double a = double(startAngle + float(i) * (endAngle - startAngle) / float(segments)) * 2 * SPRITE_PI / 360;
    // Device y grows upward: the strip rises from the bottom edge.
    float c = float(std::cos(a)), sn = float(std::sin(a));
    float l[2] = {cx - halfW * c, cy + halfW * sn};
    float r[2] = {cx + halfW * c, cy - halfW * sn};
    // The first pass only lays the starting edge; segment i - 1 lies between edges i - 1 and i.
    if (i > 0) {
      t_sprite q = s;
      q.devX[0] = l[0];
      q.devY[0] = l[1] / k;
      q.devX[1] = r[0];
      q.devY[1] = r[1] / k;
      q.devX[2] = prevR[0];
      q.devY[2] = prevR[1] / k;
      q.devX[3] = prevL[0];
      q.devY[3] = prevL[1] / k;
      q.vBottom = s.vBottom + vStep * float(i - 1);
      q.vTop = s.vBottom + vStep * float(i);
      // The corners are already final device positions, so nothing is left marked for
      // recalculation.
      q.dirtyGeometry = q.dirtyImage = q.dirtyScale = 0;
      q.follow = nullptr;
      q.anim = nullptr;
      if (out) out[i - 1] = q;
      else putSprite(q);
    }
    prevL[0] = l[0];
    prevL[1] = l[1];
    prevR[0] = r[0];
    prevR[1] = r[1];
    // Dividing by segments + 1 makes each step head between the angles of the two edges it joins.
    // From 0 to 90 in 4 segments the edges stand at 0, 22.5, 45, 67.5 and 90 and the steps at 18,
    // 36, 54 and 72.
    double b = double(startAngle + float(i + 1) * (endAngle - startAngle) / float(segments + 1)) * 2 * SPRITE_PI / 360;
    cx += segLen * float(std::sin(b));
    cy += segLen * float(std::cos(b));
  }
}

void drawLine(t_render* view, float x1, float y1, float x2, float y2, int color1, int color2, float t1, float t2) {
  t_render& r = view ? *view : renderView;
  if (color2 == -1) color2 = color1;
  if (t2 == -1) t2 = t1;
  renderStats.drawCalls++;
  // The view's left and top edges become -1 and 1; y is flipped because device y grows upward.
  float X1 = 2 * (x1 - r.viewX) / r.viewWidth - 1, Y1 = 1 - 2 * (y1 - r.viewY) / r.viewHeight;
  float X2 = 2 * (x2 - r.viewX) / r.viewWidth - 1, Y2 = 1 - 2 * (y2 - r.viewY) / r.viewHeight;
  const float xs[2] = {X1, X2}, ys[2] = {Y1, Y2};
  markDrawn(xs, ys, 2);
  if (!glRenderingEnabled()) return;
  checkGlThread();
  // The waiting quads were put earlier, so they must be drawn before the line to stay beneath it.
  flushPendingSprites();
  clearFrameNow();
  glDisable(GL_TEXTURE_2D);
  glBegin(GL_LINES);
  glColor4f(byteToUnit[(color1 >> 16) & 255], byteToUnit[(color1 >> 8) & 255], byteToUnit[color1 & 255], 1 - t1);
  glVertex3f(X1, Y1, 0);
  glColor4f(byteToUnit[(color2 >> 16) & 255], byteToUnit[(color2 >> 8) & 255], byteToUnit[color2 & 255], 1 - t2);
  glVertex3f(X2, Y2, 0);
  glEnd();
}

// The sides run round from (x1, y1), each going from color1 to color2, so two different colours
// meet at every corner.
void drawRectOutline(t_render* view, float x1, float y1, float x2, float y2, int color1, int color2, float t1, float t2) {
  drawLine(view, x1, y1, x2, y1, color1, color2, t1, t2);
  drawLine(view, x2, y1, x2, y2, color1, color2, t1, t2);
  drawLine(view, x2, y2, x1, y2, color1, color2, t1, t2);
  drawLine(view, x1, y2, x1, y1, color1, color2, t1, t2);
}

void t_fade::draw(float x, float y, float w, float h) {
  // The fade advances here, once per call, so drawing it twice in a frame doubles its pace.
  value = approachStep(value, target, speed * engineClock.dt);
  if (value == 0) return;
  t_sprite s;
  s.init();
  s.setSize(w == 0 ? renderView.viewWidth : w, h == 0 ? renderView.viewHeight : h);
  s.setColor(color);
  // setAlpha takes transparency: a value of 0.25 gives 0.75.
  s.setAlpha(1 - value);
  s.setPos(x + renderView.viewX, y + renderView.viewY);
  putSprite(s);
}

