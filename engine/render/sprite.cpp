// The sprite record, its batch and the drawing helpers around it.
#include "engine/render/sprite.h"

#include <cstring>

t_spriteCapture* spriteCaptureList = nullptr;

void t_sprite::init() {
  std::memset(this, 0, sizeof(*this));
  scaleX = scaleY = 1;
  width = height = 32;
  animSpeed = 1;
  for (int i = 0; i < 4; i++) opacity[i] = colorR[i] = colorG[i] = colorB[i] = 1;
  dirtyGeometry = dirtyImage = dirtyScale = 1;
}
void t_sprite::setImage(t_idb*, int) {}
void t_sprite::setPos(float px, float py) { prevX = x; prevY = y; x = px; y = py; dirtyGeometry = 1; }
void t_sprite::setScale(float s) { setScaleXY(s, s); }
void t_sprite::setScaleXY(float sx, float sy) { scaleX = sx; scaleY = sy; dirtyGeometry = dirtyScale = 1; }
void t_sprite::setScaleX(float sx) { setScaleXY(sx, scaleY); }
void t_sprite::setScaleY(float sy) { setScaleXY(scaleX, sy); }
void t_sprite::setAngle(float d) { angle = d; dirtyGeometry = 1; }
void t_sprite::setPivot(float px, float py) { pivotFlag = 1; pivotX = px; pivotY = py; dirtyGeometry = 1; }
void t_sprite::setAlignX(int a) { alignX = a; dirtyGeometry = 1; }
void t_sprite::setAlignY(int a) { alignY = a; dirtyGeometry = 1; }
void t_sprite::setAlign(int ax, int ay) { alignX = ax; alignY = ay; dirtyGeometry = 1; }
void t_sprite::setAlpha(float, float, float, float) {}
void t_sprite::setColors(uint32_t, uint32_t, uint32_t, uint32_t) {}
void t_sprite::setColor(uint32_t) {}
void t_sprite::setFlipX(int f) { flipX = f; dirtyGeometry = 1; }
void t_sprite::setFlipY(int f) { flipY = f; dirtyGeometry = 1; }
void t_sprite::setSize(float w, float h) { width = w; height = h; dirtyGeometry = 1; }
void t_sprite::setPixelSnap(uint8_t s) { snap = s; dirtyGeometry = 1; }
void t_sprite::setDepth(float z) { depth = z; dirtyGeometry = 1; }
void t_sprite::updateVertices() {}
bool t_sprite::selectImage() { return false; }
void t_sprite::playAnimation(t_limg*, float) {}
void t_sprite::stopAnimation() {}
void t_sprite::updateAnimation(float) {}
void t_sprite::pointToScreen(float&, float&) {}
int t_sprite::findMaskColor(uint32_t, int& ox, int& oy, int, bool) { ox = oy = 0; return 0; }
int t_sprite::colorPointToScreen(uint32_t, float& ox, float& oy, int, t_colorList*) { ox = oy = 0; return 0; }

void putSprite(t_sprite&) {}
void drawSpriteNow(t_sprite&) {}
void flushSprites(int) {}
void flushPendingSprites() {}
int spriteBatchCount() { return 0; }
int spriteBatchTexture() { return -1; }
void splitSprite(t_img*, const t_img*, int, int, int, int) {}
void drawSpriteStrip(t_sprite&, float, float, int, t_sprite*) {}
void drawLine(t_render*, float, float, float, float, int, int, float, float) {}
void drawRectOutline(t_render*, float, float, float, float, int, int, float, float) {}
void freeSpriteBatch() {}

void t_fade::init() { value = target = 0; speed = 4; color = 0; }
void t_fade::setSpeed(float s) { speed = s < 0.1f ? 0.1f : (s > 999.9f ? 999.9f : s); }
void t_fade::toOpaque() { target = 1; }
void t_fade::toClear() { target = 0; }
void t_fade::setOpaque() { value = target = 1; }
bool t_fade::isOpaque() const { return value == 1; }
bool t_fade::isClear() const { return value == 0; }
void t_fade::draw(float, float, float, float) {}

void t_color::set(uint32_t rgb) {
  r = float((rgb >> 16) & 255) / 255.0f;
  g = float((rgb >> 8) & 255) / 255.0f;
  b = float(rgb & 255) / 255.0f;
}
void t_color::scale(float f) {
  auto c = [](float v) { return v < 0 ? 0.0f : (v > 1 ? 1.0f : v); };
  r = c(r * f); g = c(g * f); b = c(b * f);
}
uint32_t t_color::toRgb() const {
  return (uint32_t(r * 255.0f) << 16) | (uint32_t(g * 255.0f) << 8) | uint32_t(b * 255.0f);
}
