// The sprite record: its geometry, images, animation and marker lookups, the fade's state and
// the colour record. Nothing here draws: the batch and GL are in sprite_batch.cpp.
#include "engine/render/sprite.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "engine/core/error.h"
#include "engine/core/utils.h"
#include "engine/render/idb.h"
#include "engine/render/sprite_geometry.h"
#include "engine/render/texture.h"
#include "engine/render/view.h"

bool templateBuilt = false;
t_sprite spriteTemplate;

namespace {

bool anyDirty(const t_sprite& s) { return s.dirtyGeometry || s.dirtyImage || s.dirtyScale; }

// A chain of followed sprites is short; the cap keeps a loop in it from hanging the frame.
constexpr int FOLLOW_CHAIN_MAX = 64;

// Walks to the end of the follow chain and takes the image that sprite last selected, or its frame
// or own image if it has selected none. A sprite that follows nobody shows its animation frame
// before its own image.
t_img* chosenImage(const t_sprite& s) {
  const t_sprite* shown = &s;
  for (int i = 0; shown->follow && i < FOLLOW_CHAIN_MAX; i++) shown = shown->follow;
  if (shown != &s) return shown->curImage ? shown->curImage : (shown->frameImage ? shown->frameImage : shown->image);
  return s.frameImage ? s.frameImage : s.image;
}


// Finds the quad's top-left corner from the position: alignment 1 puts the right or bottom edge
// there, 2 the middle. With x 100, width 32 and alignment 2, x0 is 84.5, and snapping cuts it to
// 84.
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

// With y growing downwards a positive angle turns counter-clockwise on the screen: at 90 degrees a
// point to the right of the pivot moves above it.
void rotatePoint(float px, float py, float angleDeg, float& x, float& y) {
  double a = double(angleDeg) * 2 * SPRITE_PI / 360;
  float c = float(std::cos(a)), sn = float(std::sin(a));
  float dx = x - px, dy = y - py;
  x = px + dx * c + dy * sn;
  y = py - dx * sn + dy * c;
}

// Maps view coordinates to the range -1 to 1 with y turned over. In a view 320 wide, x 0 gives -1
// and 320 gives 1; y 0 gives 1, the top.
void toDevice(t_sprite& s) {
  float vw = renderView.viewWidth, vh = renderView.viewHeight;
  for (int i = 0; i < 4; i++) {
    s.devX[i] = s.cornerX[i] * 2 / vw - 1;
    s.devY[i] = 1 - s.cornerY[i] * 2 / vh;
  }
}

}  // namespace

// Depends on curImage, so selectImage has to run before it. Without an image the width and height
// set by hand count; the scale applies in both cases.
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

namespace {
// The template's contents are made: they are the same however often they are made again.
bool templateMade = false;
}  // namespace

// The state of a fresh sprite: 32 x 32, unscaled, opaque white. The dirty flags are set so that
// the first updateVertices computes everything.
void buildSpriteTemplate() {
  templateMade = true;
  std::memset(&spriteTemplate, 0, sizeof spriteTemplate);
  spriteTemplate.width = spriteTemplate.height = 32;
  spriteTemplate.scaleX = spriteTemplate.scaleY = 1;
  spriteTemplate.animSpeed = 1;
  for (int i = 0; i < 4; i++)
    spriteTemplate.opacity[i] = spriteTemplate.colorR[i] = spriteTemplate.colorG[i] = spriteTemplate.colorB[i] = 1;
  spriteTemplate.dirtyGeometry = spriteTemplate.dirtyImage = spriteTemplate.dirtyScale = 1;
}

// Without a view declared (the world pass measures its sprites) the template is made once; the
// view's declaration still waits for the first init.
void t_sprite::reset() {
  if (!templateMade) buildSpriteTemplate();
  *this = spriteTemplate;
}

// A missing image is an error, not an empty sprite. The animation is dropped as well, because its
// frame would be shown before the new image.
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

// The position before this call is kept in prevX and prevY, so a second call with the same point
// makes both positions equal.
void t_sprite::setPos(float px, float py) {
  prevX = x;
  prevY = y;
  x = workX = px;
  y = workY = py;
  dirtyGeometry = 1;
}
// Like the other setters, the scale setters only store values and mark the sprite dirty; the
// corners are computed in updateVertices.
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
// The pivot is measured in pixels from the quad's top-left corner. Once set it stays in force
// until reset; without it the sprite turns about its middle.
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
// The arguments are transparencies, stored as opacities: 0.25 gives 0.75. A value of -1 for
// corners 1 to 3 means the same as corner 0.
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
// Colours are 0xRRGGBB, one for each corner in the order of updateVertices: top left, top right,
// bottom right, bottom left.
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

// Settles the image and its texture coordinates, and tells whether the image differs from the last
// one selected. Without an image the coordinates span the whole texture.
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
  // A flip swaps texture coordinates and leaves the corners in place; pointToScreen and
  // markOnScreen therefore mirror their points themselves.
  if (flipX) std::swap(uLeft, uRight);
  if (flipY) std::swap(vTop, vBottom);
  return changed;
}

void t_sprite::updateVertices() {
  // Followers and animated sprites are computed every time, since the image of a followed sprite
  // can change without marking this one dirty.
  if (!anyDirty(*this) && !follow && !anim) return;
  // Has to come first: the size below is read from curImage.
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
    // A set pivot names a pixel, and the turn is about its centre: pivot 16 lies 16.5 from the
    // left edge.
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

// With a null or empty animation nothing plays and the sprite falls back to its own image. The
// first frame is chosen at once, so it shows before any updateAnimation.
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
  // animTime counts frames: at speed 1 it grows by SPRITE_ANIM_FPS for each unit of dt. The
  // remainder makes the animation loop: at 7.3 with 5 frames, frame 2 is shown.
  animTime += dt * animSpeed * SPRITE_ANIM_FPS;
  int frame = int(animTime) % int(anim->frameCount);
  if (frame != animFrame || !frameImage) {
    animFrame = frame;
    frameImage = &anim->images->list[anim->frames[frame].image];
    dirtyImage = 1;
  }
}

// Turns an image pixel into a view position, in place. The steps follow the drawing: scale, flip,
// turn, then move by position and alignment.
void t_sprite::pointToScreen(float& px, float& py) {
  updateVertices();
  float w, h;
  spriteQuadSize(*this, w, h);
  // Aims at the pixel's centre: at scale 2, pixel 3 covers 6 to 8 and gives 7.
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

// Finds the pixel of the given colour in the mask texture that has the same index as the current
// image; occurrence 0 is the first. The recorded list is asked first, and only then are the pixels
// scanned. doNotRecord affects misses only: a pixel found by the scan is recorded in either case.
int t_sprite::findMaskColor(uint32_t color, int& outX, int& outY, int occurrence, bool doNotRecord) {
  outX = outY = 0;
  if (!idb || !maskIdb) return 0;
  updateVertices();
  if (!curImage) return 0;
  // The index comes from the image's place in the list of `idb`; one that has no mask texture
  // gives 0.
  int64_t index = curImage - idb->imgs.list;
  if (index < 0 || index >= maskIdb->textures.count) return 0;
  t_texture& mask = maskIdb->textures.list[index];
  color &= 0xFFFFFF;
  int seen = 0;
  for (uint32_t i = 0; i < mask.colors.count && i < TEXTURE_COLOR_SLOTS; i++) {
    if (mask.colors.colors[i] != color) continue;
    if (seen++ < occurrence) continue;
    // An earlier scan recorded that there is no such pixel, which saves scanning the whole mask
    // again.
    if (mask.colors.x[i] == -1) return 0;
    outX = mask.colors.x[i];
    outY = mask.colors.y[i];
    return 1;
  }
  // Markers already listed are skipped by the scan; matches beyond them are new.
  int found = 0;
  // Columns are the outer loop, so matches are numbered from left to right and, within a column,
  // from top to bottom. Changing the order would renumber the occurrences.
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

namespace {

// A mark's pixel (mx, my) of the current image on the screen, for a quad of w x h (truncated).
void markOnScreen(const t_sprite& s, int mx, int my, float w, float h, float& outX, float& outY) {
  float x1 = float(mx) * s.scaleX + s.scaleX * 0.5f, y1 = float(my) * s.scaleY + s.scaleY * 0.5f;
  if (s.flipX) x1 = w - x1;
  if (s.flipY) y1 = h - y1;
  if (s.angle != 0) {
    float cx = s.pivotFlag ? s.pivotX : std::trunc(w * 0.5f), cy = s.pivotFlag ? s.pivotY : std::trunc(h * 0.5f);
    rotatePoint(cx, cy, s.angle, x1, y1);
  }
  x1 += s.x;
  y1 += s.y;
  if (s.alignX == 1) x1 -= w;
  else if (s.alignX == 2) x1 -= std::trunc(w * 0.5f);
  if (s.alignY == 1) y1 -= h;
  else if (s.alignY == 2) y1 -= std::trunc(h * 0.5f);
  outX = x1;
  outY = y1;
}

// Markers are placed with whole quad sizes, and markOnScreen cuts the halves too: a width of 33
// has its middle at 16.
void truncatedQuadSize(const t_sprite& s, float& w, float& h) {
  spriteQuadSize(s, w, h);
  w = std::trunc(w);
  h = std::trunc(h);
}

}  // namespace

// With a list, only that list is searched and nothing is scanned or recorded; without one,
// findMaskColor does the search. On failure it returns 0 with both outputs at 0.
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
  truncatedQuadSize(*this, w, h);
  markOnScreen(*this, mx, my, w, h, outX, outY);
  return 1;
}

// Does the work of colorPointToScreen for occurrences 0 to count - 1 in one pass over the list.
// Places without a position are not written, so the caller must clear `found` beforehand. The list
// must not be null.
void t_sprite::colorPointsToScreen(uint32_t color, int count, const t_colorList* list, float* outX, float* outY,
                                   int* found) {
  if (!idb) return;
  updateVertices();
  if (!curImage) return;
  int seen = 0;
  float w = 0, h = 0;
  bool sized = false;
  for (uint32_t i = 0; seen < count && i < list->count && i < TEXTURE_COLOR_SLOTS; i++) {
    if (list->colors[i] != (color & 0xFFFFFF)) continue;
    const int k = seen++;
    // The entry still uses up its number k, so later occurrences keep theirs.
    if (list->x[i] == -1) continue;
    if (!sized) truncatedQuadSize(*this, w, h);
    sized = true;
    found[k] = 1;
    markOnScreen(*this, list->x[i], list->y[i], w, h, outX[k], outY[k]);
  }
}

// Cuts a rectangle, given in pixels from the source's corner, out of an image on the same texture.
// `out` must not be `src`, which is still read after `out` is written.
void splitSprite(t_img* out, const t_img* src, int x, int y, int w, int h) {
  if (!out || !src) appError("Image in splitSprite is null");
  if (!src->texture) appError("Image list in splitSprite is null");
  *out = *src;
  int pw = src->right - src->left, ph = src->bottom - src->top;
  // Texture distance per pixel: a source 64 wide with u from 0 to 0.5 has 1/128, so x 16 and w 32
  // give u from 0.125 to 0.375. An empty source gives 0 and avoids the division.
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
  // The lists are owned by the source image; sharing the pointers would have them freed twice.
  out->colors[0] = out->colors[1] = nullptr;
}

void t_fade::init() {
  value = target = 0;
  speed = 4;
  color = 0;
}
// Keeps the speed between 0.1 and 999.9, so it cannot be zero or negative.
void t_fade::setSpeed(float s) { speed = s < 0.1f ? 0.1f : (s > 999.9f ? 999.9f : s); }
void t_fade::toOpaque() { target = 1; }
void t_fade::toClear() { target = 0; }
// Sets value and target together, so no transition is left to run; toOpaque and toClear change
// only the target.
void t_fade::setOpaque() { value = target = 1; }
// An exact comparison: the fade counts as opaque only when its value is 1 itself, not merely close
// to it.
bool t_fade::isOpaque() const { return value == 1; }
bool t_fade::isClear() const { return value == 0; }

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
// Adding 0.5 rounds to the nearest byte, so 0.5 gives 128 and a colour stored by set comes back
// unchanged.
uint32_t t_color::toRgb() const {
  return (uint32_t(clampF(r, 0, 1) * 255.0f + 0.5f) << 16) | (uint32_t(clampF(g, 0, 1) * 255.0f + 0.5f) << 8) |
         uint32_t(clampF(b, 0, 1) * 255.0f + 0.5f);
}
