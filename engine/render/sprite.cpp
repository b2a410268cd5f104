// The sprite record, its batch and the drawing helpers around it.
#include "engine/render/sprite.h"

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <cstring>

#include "engine/core/alloc.h"
#include "engine/core/utils.h"
#include "engine/core/error.h"
#include "engine/render/idb.h"
#include "engine/core/clock.h"
#include "engine/render/view.h"

t_spriteCapture* spriteCaptureList = nullptr;

namespace {

struct t_batch {
  float* vertices;
  float* colors;
  float* mapping;
  int count;
  int texture;
  int linear;
};
t_batch batch = {nullptr, nullptr, nullptr, 0, -1, 1};

bool templateBuilt = false;
t_sprite spriteTemplate;
// Built at compile time: lines and colours are drawn before any sprite has been set up.
constexpr auto byteToUnit = [] {
  std::array<float, 256> t{};
  for (int i = 0; i < 256; i++) t[size_t(i)] = float(i) / 255.0f;
  return t;
}();

void allocBatch() {
  if (batch.vertices) return;
  batch.vertices = pallocArray<float>(SPRITE_BATCH_MAX * 4 * 3, "putSprite vertex list");
  batch.colors = pallocArray<float>(SPRITE_BATCH_MAX * 4 * 4, "putSprite color list");
  batch.mapping = pallocArray<float>(SPRITE_BATCH_MAX * 4 * 2, "putSprite mapping list");
}

bool anyDirty(const t_sprite& s) { return s.dirtyGeometry || s.dirtyImage || s.dirtyScale; }

bool invisible(const t_sprite& s) {
  return s.opacity[0] == 0 && s.opacity[1] == 0 && s.opacity[2] == 0 && s.opacity[3] == 0;
}

// A chain of followed sprites is short; the cap keeps a loop in it from hanging the frame.
constexpr int FOLLOW_CHAIN_MAX = 64;

t_img* chosenImage(const t_sprite& s) {
  const t_sprite* shown = &s;
  for (int i = 0; shown->follow && i < FOLLOW_CHAIN_MAX; i++) shown = shown->follow;
  if (shown != &s) return shown->curImage ? shown->curImage : (shown->frameImage ? shown->frameImage : shown->image);
  return s.frameImage ? s.frameImage : s.image;
}


void anchoredOrigin(const t_sprite& s, float w, float h, float& x0, float& y0) {
  x0 = s.x;
  y0 = s.y;
  if (s.alignX == 1) x0 -= w;
  else if (s.alignX == 2) x0 -= (w - 1) * 0.5f;
  if (s.alignY == 1) y0 -= h;
  else if (s.alignY == 2) y0 -= (h - 1) * 0.5f;
  if (s.snap) {
    x0 = std::trunc(x0);
    y0 = std::trunc(y0);
  }
}

void rotatePoint(float px, float py, float angleDeg, float& x, float& y) {
  double a = double(angleDeg) * 2 * SPRITE_PI / 360;
  float c = float(std::cos(a)), sn = float(std::sin(a));
  float dx = x - px, dy = y - py;
  x = px + dx * c + dy * sn;
  y = py - dx * sn + dy * c;
}

void toDevice(t_sprite& s) {
  float vw = renderView.viewWidth, vh = renderView.viewHeight;
  for (int i = 0; i < 4; i++) {
    s.devX[i] = s.cornerX[i] * 2 / vw - 1;
    s.devY[i] = 1 - s.cornerY[i] * 2 / vh;
  }
}

void bindBatchTexture() {
  if (batch.texture == -1) {
    glDisable(GL_TEXTURE_2D);
  } else {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, GLuint(batch.texture));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, batch.linear ? GL_LINEAR : GL_NEAREST);
  }
}

void drawArrays(const float* v, const float* c, const float* m, int quads) {
  renderStats.drawCalls++;
  if (!glRenderingEnabled()) return;
  checkGlThread();
  bindBatchTexture();
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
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

void spriteQuadSize(const t_sprite& s, float& w, float& h) {
  if (s.curImage) {
    w = float(s.curImage->right - s.curImage->left);
    h = float(s.curImage->bottom - s.curImage->top);
  } else {
    w = s.width;
    h = s.height;
  }
  w *= s.scaleX;
  h *= s.scaleY;
}

static void buildSpriteTemplate() {
  std::memset(&spriteTemplate, 0, sizeof spriteTemplate);
  spriteTemplate.width = spriteTemplate.height = 32;
  spriteTemplate.scaleX = spriteTemplate.scaleY = 1;
  spriteTemplate.animSpeed = 1;
  for (int i = 0; i < 4; i++)
    spriteTemplate.opacity[i] = spriteTemplate.colorR[i] = spriteTemplate.colorG[i] = spriteTemplate.colorB[i] = 1;
  spriteTemplate.dirtyGeometry = spriteTemplate.dirtyImage = spriteTemplate.dirtyScale = 1;
}

void t_sprite::init() {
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

void t_sprite::reset() {
  if (!templateBuilt) buildSpriteTemplate();
  *this = spriteTemplate;
}

void t_sprite::setImage(t_idb* database, int index) {
  t_img* img = database ? database->getImage(index) : nullptr;
  if (!img) {
    const char* name = getIdbName(database);
    if (name) appError("image %d out of range in IDB %s", index, name);
    appError("image out of range in IDB");
  }
  idb = database;
  image = img;
  anim = nullptr;
  frameImage = nullptr;
  animPlaying = 0;
  dirtyImage = dirtyGeometry = 1;
}

void t_sprite::setPos(float px, float py) {
  prevX = x;
  prevY = y;
  x = workX = px;
  y = workY = py;
  dirtyGeometry = 1;
}
void t_sprite::setScale(float s) { setScaleXY(s, s); }
void t_sprite::setScaleXY(float sx, float sy) {
  scaleX = sx;
  scaleY = sy;
  dirtyGeometry = dirtyScale = 1;
}
void t_sprite::setScaleX(float sx) { setScaleXY(sx, scaleY); }
void t_sprite::setScaleY(float sy) { setScaleXY(scaleX, sy); }
void t_sprite::setAngle(float d) {
  angle = d;
  dirtyGeometry = 1;
}
void t_sprite::setPivot(float px, float py) {
  pivotFlag = 1;
  pivotX = px;
  pivotY = py;
  dirtyGeometry = 1;
}
void t_sprite::setAlignX(int a) {
  alignX = a;
  dirtyGeometry = 1;
}
void t_sprite::setAlignY(int a) {
  alignY = a;
  dirtyGeometry = 1;
}
void t_sprite::setAlign(int ax, int ay) {
  alignX = ax;
  alignY = ay;
  dirtyGeometry = 1;
}
void t_sprite::setAlpha(float t0, float t1, float t2, float t3) {
  if (t1 == -1) t1 = t0;
  if (t2 == -1) t2 = t0;
  if (t3 == -1) t3 = t0;
  opacity[0] = 1 - clampF(t0, 0, 1);
  opacity[1] = 1 - clampF(t1, 0, 1);
  opacity[2] = 1 - clampF(t2, 0, 1);
  opacity[3] = 1 - clampF(t3, 0, 1);
  dirtyGeometry = 1;
}
void t_sprite::setColors(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3) {
  const uint32_t c[4] = {c0, c1, c2, c3};
  for (int i = 0; i < 4; i++) {
    colorR[i] = byteToUnit[(c[i] >> 16) & 255];
    colorG[i] = byteToUnit[(c[i] >> 8) & 255];
    colorB[i] = byteToUnit[c[i] & 255];
  }
  dirtyGeometry = 1;
}
void t_sprite::setColor(uint32_t rgb) { setColors(rgb, rgb, rgb, rgb); }
void t_sprite::setFlipX(int f) {
  flipX = f;
  dirtyGeometry = 1;
}
void t_sprite::setFlipY(int f) {
  flipY = f;
  dirtyGeometry = 1;
}
void t_sprite::setSize(float w, float h) {
  width = w;
  height = h;
  dirtyGeometry = 1;
}
void t_sprite::setPixelSnap(uint8_t s) {
  snap = s;
  dirtyGeometry = 1;
}
void t_sprite::setDepth(float z) {
  depth = z;
  dirtyGeometry = 1;
}

bool t_sprite::selectImage() {
  t_img* img = chosenImage(*this);
  bool changed = img != curImage;
  curImage = img;
  if (img) {
    uLeft = img->u0;
    uRight = img->u1;
    vTop = img->v0;
    vBottom = img->v1;
  } else {
    uLeft = vTop = 0;
    uRight = vBottom = 1;
  }
  if (flipX) std::swap(uLeft, uRight);
  if (flipY) std::swap(vTop, vBottom);
  return changed;
}

void t_sprite::updateVertices() {
  if (!anyDirty(*this) && !follow && !anim) return;
  selectImage();
  float w, h, x0, y0;
  spriteQuadSize(*this, w, h);
  anchoredOrigin(*this, w, h, x0, y0);
  cornerX[0] = x0;
  cornerY[0] = y0;
  cornerX[1] = x0 + w;
  cornerY[1] = y0;
  cornerX[2] = x0 + w;
  cornerY[2] = y0 + h;
  cornerX[3] = x0;
  cornerY[3] = y0 + h;
  for (float& z : cornerZ) z = depth;
  if (angle != 0) {
    float px = pivotFlag ? x0 + pivotX + 0.5f : x0 + w * 0.5f;
    float py = pivotFlag ? y0 + pivotY + 0.5f : y0 + h * 0.5f;
    // rotatePoint's own arithmetic, with the angle's sine and cosine taken once for the corners.
    double a = double(angle) * 2 * SPRITE_PI / 360;
    float c = float(std::cos(a)), sn = float(std::sin(a));
    for (int i = 0; i < 4; i++) {
      float dx = cornerX[i] - px, dy = cornerY[i] - py;
      cornerX[i] = px + dx * c + dy * sn;
      cornerY[i] = py - dx * sn + dy * c;
    }
  }
  toDevice(*this);
  dirtyGeometry = dirtyImage = dirtyScale = 0;
}

void t_sprite::playAnimation(t_limg* animation, float speed) {
  anim = animation;
  animSpeed = speed;
  animTime = 0;
  animFrame = 0;
  animPlaying = animation && animation->frameCount > 0;
  frameImage = animPlaying ? &animation->images->list[animation->frames[0].image] : nullptr;
  dirtyImage = 1;
}

void t_sprite::stopAnimation() {
  animPlaying = 0;
  anim = nullptr;
  frameImage = nullptr;
  dirtyImage = 1;
}

void t_sprite::updateAnimation(float dt) {
  if (!animPlaying || !anim || anim->frameCount == 0) return;
  animTime += dt * animSpeed * SPRITE_ANIM_FPS;
  int frame = int(animTime) % int(anim->frameCount);
  if (frame != animFrame || !frameImage) {
    animFrame = frame;
    frameImage = &anim->images->list[anim->frames[frame].image];
    dirtyImage = 1;
  }
}

void t_sprite::pointToScreen(float& px, float& py) {
  updateVertices();
  float w, h;
  spriteQuadSize(*this, w, h);
  float x1 = px * scaleX + scaleX * 0.5f, y1 = py * scaleY + scaleY * 0.5f;
  if (flipX) x1 = w - x1;
  if (flipY) y1 = h - y1;
  if (angle != 0) {
    float cx = pivotFlag ? pivotX : w * 0.5f, cy = pivotFlag ? pivotY : h * 0.5f;
    rotatePoint(cx, cy, angle, x1, y1);
  }
  x1 += x;
  y1 += y;
  if (alignX == 1) x1 -= w;
  else if (alignX == 2) x1 -= w * 0.5f;
  if (alignY == 1) y1 -= h;
  else if (alignY == 2) y1 -= h * 0.5f;
  px = x1;
  py = y1;
}

int t_sprite::findMaskColor(uint32_t color, int& outX, int& outY, int occurrence, bool doNotRecord) {
  outX = outY = 0;
  if (!idb || !maskIdb) return 0;
  updateVertices();
  if (!curImage) return 0;
  int64_t index = curImage - idb->imgs.list;
  if (index < 0 || index >= maskIdb->textures.count) return 0;
  t_texture& mask = maskIdb->textures.list[index];
  color &= 0xFFFFFF;
  int seen = 0;
  for (uint32_t i = 0; i < mask.colors.count && i < TEXTURE_COLOR_SLOTS; i++) {
    if (mask.colors.colors[i] != color) continue;
    if (seen++ < occurrence) continue;
    if (mask.colors.x[i] == -1) return 0;
    outX = mask.colors.x[i];
    outY = mask.colors.y[i];
    return 1;
  }
  // Markers already listed are skipped by the scan; matches beyond them are new.
  int found = 0;
  for (uint32_t px = 0; px < mask.width; px++)
    for (uint32_t py = 0; py < mask.height; py++) {
      if ((getTexturePixel(mask, int(px), int(py)) & 0xFFFFFF) != color) continue;
      if (found++ < occurrence) continue;
      addTextureColor(mask.colors, color, int(px), int(py), -1);
      outX = int(px);
      outY = int(py);
      return 1;
    }
  if (!doNotRecord) addTextureColor(mask.colors, color, -1, -1, -1);
  return 0;
}

int t_sprite::colorPointToScreen(uint32_t color, float& outX, float& outY, int occurrence, t_colorList* list) {
  outX = outY = 0;
  if (!idb) return 0;
  updateVertices();
  if (!curImage) return 0;
  int mx = 0, my = 0, found = 0;
  if (list) {
    int seen = 0;
    for (uint32_t i = 0; i < list->count && i < TEXTURE_COLOR_SLOTS; i++) {
      if (list->colors[i] != (color & 0xFFFFFF)) continue;
      if (seen++ < occurrence) continue;
      if (list->x[i] == -1) return 0;
      mx = list->x[i];
      my = list->y[i];
      found = 1;
      break;
    }
  } else {
    found = findMaskColor(color, mx, my, occurrence, false);
  }
  if (!found) return 0;
  float w, h;
  spriteQuadSize(*this, w, h);
  w = std::trunc(w);
  h = std::trunc(h);
  float x1 = float(mx) * scaleX + scaleX * 0.5f, y1 = float(my) * scaleY + scaleY * 0.5f;
  if (flipX) x1 = w - x1;
  if (flipY) y1 = h - y1;
  if (angle != 0) {
    float cx = pivotFlag ? pivotX : std::trunc(w * 0.5f), cy = pivotFlag ? pivotY : std::trunc(h * 0.5f);
    rotatePoint(cx, cy, angle, x1, y1);
  }
  x1 += x;
  y1 += y;
  if (alignX == 1) x1 -= w;
  else if (alignX == 2) x1 -= std::trunc(w * 0.5f);
  if (alignY == 1) y1 -= h;
  else if (alignY == 2) y1 -= std::trunc(h * 0.5f);
  outX = x1;
  outY = y1;
  return 1;
}

void putSprite(t_sprite& s) {
  if (spriteCaptureList) {
    s.updateVertices();
    if (spriteCaptureList->count < SPRITE_CAPTURE_MAX) spriteCaptureList->sprites[spriteCaptureList->count++] = s;
    return;
  }
  if (invisible(s)) return;
  s.updateVertices();
  allocBatch();
  int texture = spriteTexture(s);
  if (texture != batch.texture || batch.count >= SPRITE_BATCH_MAX) {
    flushSprites(texture);
    batch.linear = s.curImage && s.curImage->texture ? s.curImage->texture->linear : 1;
  }
  int q = batch.count;
  writeQuad(s, batch.vertices + q * 12, batch.colors + q * 16, batch.mapping + q * 8);
  batch.count++;
}

void drawSpriteNow(t_sprite& s) {
  flushPendingSprites();
  s.updateVertices();
  float v[12], c[16], m[8];
  writeQuad(s, v, c, m);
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

int spriteBatchCount() { return batch.count; }
int spriteBatchTexture() { return batch.texture; }

void freeSpriteBatch() {
  if (batch.vertices) {
    pfree2(batch.vertices, 0);
    pfree2(batch.colors, 0);
    pfree2(batch.mapping, 0);
  }
  batch = {nullptr, nullptr, nullptr, 0, -1, 1};
}

void splitSprite(t_img* out, const t_img* src, int x, int y, int w, int h) {
  if (!out || !src) appError("Image in splitSprite is null");
  if (!src->texture) appError("Image list in splitSprite is null");
  *out = *src;
  int pw = src->right - src->left, ph = src->bottom - src->top;
  float du = pw ? (src->u1 - src->u0) / float(pw) : 0;
  float dv = ph ? (src->v1 - src->v0) / float(ph) : 0;
  out->u0 = src->u0 + float(x) * du;
  out->v0 = src->v0 + float(y) * dv;
  out->u1 = src->u0 + float(x + w) * du;
  out->v1 = src->v0 + float(y + h) * dv;
  out->left = src->left + x;
  out->top = src->top + y;
  out->right = src->left + x + w;
  out->bottom = src->top + y + h;
  out->colors[0] = out->colors[1] = nullptr;
}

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
  float vStep = (s.vTop - s.vBottom) / float(segments);
  float prevL[2] = {}, prevR[2] = {};
  for (int i = 0; i <= segments; i++) {
    double a = double(startAngle + float(i) * (endAngle - startAngle) / float(segments)) * 2 * SPRITE_PI / 360;
    // Device y grows upward: the strip rises from the bottom edge.
    float c = float(std::cos(a)), sn = float(std::sin(a));
    float l[2] = {cx - halfW * c, cy + halfW * sn};
    float r[2] = {cx + halfW * c, cy - halfW * sn};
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
  if (!glRenderingEnabled()) return;
  checkGlThread();
  flushPendingSprites();
  float X1 = 2 * (x1 - r.viewX) / r.viewWidth - 1, Y1 = 1 - 2 * (y1 - r.viewY) / r.viewHeight;
  float X2 = 2 * (x2 - r.viewX) / r.viewWidth - 1, Y2 = 1 - 2 * (y2 - r.viewY) / r.viewHeight;
  glDisable(GL_TEXTURE_2D);
  glBegin(GL_LINES);
  glColor4f(byteToUnit[(color1 >> 16) & 255], byteToUnit[(color1 >> 8) & 255], byteToUnit[color1 & 255], 1 - t1);
  glVertex3f(X1, Y1, 0);
  glColor4f(byteToUnit[(color2 >> 16) & 255], byteToUnit[(color2 >> 8) & 255], byteToUnit[color2 & 255], 1 - t2);
  glVertex3f(X2, Y2, 0);
  glEnd();
}

void drawRectOutline(t_render* view, float x1, float y1, float x2, float y2, int color1, int color2, float t1, float t2) {
  drawLine(view, x1, y1, x2, y1, color1, color2, t1, t2);
  drawLine(view, x2, y1, x2, y2, color1, color2, t1, t2);
  drawLine(view, x2, y2, x1, y2, color1, color2, t1, t2);
  drawLine(view, x1, y2, x1, y1, color1, color2, t1, t2);
}

void t_fade::init() {
  value = target = 0;
  speed = 4;
  color = 0;
}
void t_fade::setSpeed(float s) { speed = s < 0.1f ? 0.1f : (s > 999.9f ? 999.9f : s); }
void t_fade::toOpaque() { target = 1; }
void t_fade::toClear() { target = 0; }
void t_fade::setOpaque() { value = target = 1; }
bool t_fade::isOpaque() const { return value == 1; }
bool t_fade::isClear() const { return value == 0; }

void t_fade::draw(float x, float y, float w, float h) {
  value = approachStep(value, target, speed * engineClock.dt);
  if (value == 0) return;
  t_sprite s;
  s.init();
  s.setSize(w == 0 ? renderView.viewWidth : w, h == 0 ? renderView.viewHeight : h);
  s.setColor(color);
  s.setAlpha(1 - value);
  s.setPos(x + renderView.viewX, y + renderView.viewY);
  putSprite(s);
}

void t_color::set(uint32_t rgb) {
  r = float((rgb >> 16) & 255) / 255.0f;
  g = float((rgb >> 8) & 255) / 255.0f;
  b = float(rgb & 255) / 255.0f;
}
void t_color::scale(float f) {
  r = clampF(r * f, 0, 1);
  g = clampF(g * f, 0, 1);
  b = clampF(b * f, 0, 1);
}
uint32_t t_color::toRgb() const {
  return (uint32_t(clampF(r, 0, 1) * 255.0f + 0.5f) << 16) | (uint32_t(clampF(g, 0, 1) * 255.0f + 0.5f) << 8) |
         uint32_t(clampF(b, 0, 1) * 255.0f + 0.5f);
}
