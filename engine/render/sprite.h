// t_sprite: the drawing record of every visible thing, the 256-quad batch drawn per texture,
// immediate drawing, strips, marker lookups, lines, the screen fade and the capture list.
#pragma once

#include <cstdint>

struct t_idb;
struct t_img;
struct t_limg;
struct t_colorList;

constexpr int SPRITE_BATCH_MAX = 256;
constexpr int SPRITE_CAPTURE_MAX = 1024;
constexpr float SPRITE_ANIM_FPS = 10.0f;
// The rotation's own angle constant, not pi.
constexpr double SPRITE_PI = 3.1415979862213135;

struct t_sprite {
  float x, y;
  float workX, workY;
  float prevX, prevY;
  float depth;
  int alignX;           // 0 left, 1 right, 2 centre
  int alignY;           // 0 top, 1 bottom, 2 centre
  float cornerX[4], cornerY[4], cornerZ[4];   // top-left, top-right, bottom-right, bottom-left
  float scaleX, scaleY;
  float angle;          // degrees
  float opacity[4];
  int flipX, flipY;
  int pivotFlag;
  float pivotX, pivotY;
  float uLeft, uRight, vTop, vBottom;
  t_img* curImage;
  t_img* image;
  t_sprite* follow;
  // animation player
  t_limg* anim;
  float animSpeed;
  float animTime;
  int animFrame;
  t_img* frameImage;
  int animPlaying;
  float colorR[4], colorG[4], colorB[4];
  t_idb* idb;
  t_idb* maskIdb;
  float width, height;
  float devX[4], devY[4];
  uint8_t snap;
  uint8_t dirtyGeometry, dirtyImage, dirtyScale;

  void init();
  // The sprite as init makes it, without declaring a view: for sprites that are measured
  // (their marks and corners) without being drawn.
  void reset();
  void setImage(t_idb* database, int index);
  void setPos(float px, float py);
  void setScale(float s);
  void setScaleXY(float sx, float sy);
  void setScaleX(float sx);
  void setScaleY(float sy);
  void setAngle(float degrees);
  void setPivot(float px, float py);
  void setAlignX(int a);
  void setAlignY(int a);
  void setAlign(int ax, int ay);
  // Transparencies 0 opaque .. 1 invisible; -1 repeats t0.
  void setAlpha(float t0, float t1 = -1, float t2 = -1, float t3 = -1);
  void setColors(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3);
  void setColor(uint32_t rgb);
  void setFlipX(int flag);
  void setFlipY(int flag);
  void setSize(float w, float h);
  void setPixelSnap(uint8_t s);
  void setBlend(uint8_t s) { setPixelSnap(s); }
  void setDepth(float z);
  void updateVertices();
  bool selectImage();
  // Animation player: shows the frames of an animation, SPRITE_ANIM_FPS x speed per second.
  void playAnimation(t_limg* animation, float speed = 1.0f);
  void stopAnimation();
  void updateAnimation(float dt);
  void pointToScreen(float& px, float& py);
  int findMaskColor(uint32_t color, int& outX, int& outY, int occurrence, bool doNotRecord);
  int colorPointToScreen(uint32_t color, float& outX, float& outY, int occurrence, t_colorList* list);
  // colorPointToScreen on the list for the occurrences 0..count-1 of the colour at once, with
  // one scan of the list: found[k] its answer, (outX[k], outY[k]) its point. The caller zeroes
  // the three first: an occurrence not found is left as it was.
  void colorPointsToScreen(uint32_t color, int count, const t_colorList* list, float* outX, float* outY, int* found);
};

// The scaled size of the sprite's current image, or of its own size without one.
void spriteQuadSize(const t_sprite& s, float& w, float& h);

// Appends the quad to the batch (or to the capture list while one is set).
void putSprite(t_sprite& sprite);
void drawSpriteNow(t_sprite& sprite);
// Draws the batch and empties it; the texture becomes current (-2 keeps the current one).
void flushSprites(int texture);
void flushPendingSprites();
int spriteBatchCount();
int spriteBatchTexture();

void splitSprite(t_img* out, const t_img* source, int x, int y, int w, int h);
// segments 2..255; with out, the segment sprites are written there (segments elements).
void drawSpriteStrip(t_sprite& sprite, float startAngle, float endAngle, int segments, t_sprite* out);

// What was drawn since the screen was last cleared, kept in 16 x 16 blocks of the window:
// every quad put or drawn and every line marks the blocks its box touches (with a pixel to
// spare). drawnUnder tells whether any of the blocks of the quad's box was marked: a quad
// that is not lies on pixels that still hold the clear colour.
void forgetDrawnPixels();
bool drawnUnder(t_sprite& sprite);
// For pixels put there other than by a quad or a line (a kept copy of the window put back).
void markWindowDrawn();

struct t_render;
void drawLine(t_render* view, float x1, float y1, float x2, float y2, int color1, int color2,
              float t1, float t2);
void drawRectOutline(t_render* view, float x1, float y1, float x2, float y2, int color1, int color2,
                     float t1, float t2);

// While set, putSprite and the font drawing copy sprites here instead of drawing; past the
// capacity further sprites are dropped.
struct t_spriteCapture {
  int count;
  t_sprite sprites[SPRITE_CAPTURE_MAX];
};
extern t_spriteCapture* spriteCaptureList;
// The quads putSprite has put into the batch since the start (the captured and the invisible
// ones not counted): what a frame drew, for the benchmarks.
extern uint64_t spritesPut;

struct t_fade {
  float value;
  float target;
  float speed;
  uint32_t color;

  void init();
  void setSpeed(float s);
  void toOpaque();
  void toClear();
  void setOpaque();
  bool isOpaque() const;
  bool isClear() const;
  // w or h 0: the view's width or height.
  void draw(float x, float y, float w, float h);
};

struct t_color {
  float r, g, b;
  void set(uint32_t rgb);
  void scale(float factor);
  uint32_t toRgb() const;
};

// Releases the batch arrays (tests and shutdown).
void freeSpriteBatch();
