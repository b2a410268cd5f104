// The viewport mapping and the drawing helpers.
#include "game/view/base/view_utils.h"

#include <cmath>
#include <cstring>

#include "engine/render/font.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "game/rules/base/game_utils.h"
#include "game/rules/base/shared_images.h"
#include "game/view/base/fonts.h"
#include "game/view/base/view_state.h"

// Maps logical screen coordinates to window pixels through fitViewport and draws the plain shapes
// and bars built on sprites. setScaledViewport passes the mapped rectangle on to setViewport, so
// fitViewport has to be current before either is used. Boxes, outlines and shades all end in
// putSolid, while drawValueBar layers tiled strips, end caps and division marks from miscImages in
// a fixed order.
int32_t logicalScreenHeight() { return LOGICAL_SCREEN_HEIGHT; }

t_viewportRect scaledViewportRect(float x, float y, float w, float h) {
  const t_fitViewport& f = fitViewport;
  t_viewportRect r;
  // The full width or height takes the fitted rectangle as it is, free of rounding.
  if (x == 0 && w == LOGICAL_SCREEN_WIDTH) {
    r.x = f.x;
    r.width = f.width;
  } else {
    // With a fitted rectangle 1440 wide at x 240, logical x 512 and width 256 become 960 and 360;
    // fractions are cut off.
    r.x = int32_t(float(f.width) * x / LOGICAL_SCREEN_WIDTH + float(f.x));
    r.width = int32_t(float(f.width) * w / LOGICAL_SCREEN_WIDTH);
  }
  if (y == 0 && h == LOGICAL_SCREEN_HEIGHT) {
    r.y = f.y;
    r.height = f.height;
  } else {
    r.y = int32_t(float(f.height) * y / LOGICAL_SCREEN_HEIGHT + float(f.y));
    r.height = int32_t(float(f.height) * h / LOGICAL_SCREEN_HEIGHT);
  }
  return r;
}

void setScaledViewport(float x, float y, float w, float h) {
  t_viewportRect r = scaledViewportRect(x, y, w, h);
  setViewport(r.x, r.y, r.width, r.height);
}

// A sprite without an image is a solid quad of its colour.
static void putSolid(float x, float y, float w, float h, uint32_t color, float transparency) {
  t_sprite s;
  std::memset(&s, 0, sizeof s);
  s.init();
  s.setPos(x, y);
  s.setSize(w, h);
  s.setColor(color);
  s.setAlpha(transparency);
  putSprite(s);
}

void drawBoxOutline(float x, float y, float w, float h, uint32_t color) {
  // The edges are 2 units thick and lie inside the given rectangle, hence the right and bottom
  // ones start 2 units before its end.
  putSolid(x, y, w, 2, color, 0);
  putSolid(x, y + h - 2, w, 2, color, 0);
  putSolid(x, y, 2, h, color, 0);
  putSolid(x + w - 2, y, 2, h, color, 0);
}

void drawFilledBox(float x, float y, float w, float h, uint32_t color, float transparency) {
  putSolid(x, y, w, h, color, transparency);
}

void drawViewShade(float transparency) {
  putSolid(renderView.viewX, renderView.viewY, renderView.viewWidth, renderView.viewHeight, 0,
           transparency);
}

void putSpriteInset(t_sprite& sprite, int insetX, int insetY) {
  sprite.updateVertices();
  float u0 = sprite.uLeft, u1 = sprite.uRight, v0 = sprite.vTop, v1 = sprite.vBottom;
  // Keeps neighbouring texels of a tiled strip from bleeding in at the seams.
  if (insetX) {
    sprite.uLeft += 0.002f;
    sprite.uRight -= 0.002f;
  }
  if (insetY) {
    sprite.vTop += 0.002f;
    sprite.vBottom -= 0.002f;
  }
  putSprite(sprite);
  // The sprite is the caller's own, so its texture edges go back; tileBarImage draws each piece of
  // a strip with the same sprite.
  sprite.uLeft = u0;
  sprite.uRight = u1;
  sprite.vTop = v0;
  sprite.vBottom = v1;
}

void resetFontState() { mainFont.reset(); }

// Image i of miscImages tiled in 30-unit steps over [x0, x0 + span), the last piece scaled.
static void tileBarImage(int image, float x0, float y, float span) {
  if (span <= 0) return;
  t_sprite s;
  std::memset(&s, 0, sizeof s);
  s.init();
  s.setImage(miscImages, image);
  for (float done = 0; done < span; done += 30) {
    // A span of 70 gives pieces of 30, 30 and 10, the last at a third of its width.
    float piece = span - done < 30 ? span - done : 30;
    s.setPos(x0 + done, y);
    s.setScaleX(piece / 30);
    putSpriteInset(s, 1, 0);
  }
}

static void putBarImage(int image, float x, float y, int mirrored, int centred) {
  t_sprite s;
  std::memset(&s, 0, sizeof s);
  s.init();
  s.setImage(miscImages, image);
  s.setPos(x, y);
  if (mirrored) {
    s.setFlipX(1);
    s.setAlignX(1);
  }
  if (centred) s.setAlignX(2);
  putSprite(s);
}

void drawValueBar(int colorKind, float x, float y, float length, float value, float maximum,
                  float limit, int segments, uint32_t flags) {
  // Both are divisors below; a limit of -1 means none and lets the maximum take up the whole bar.
  if (!miscImages || maximum == 0 || limit == 0) return;
  float L = length - 26;
  float s = limit != -1 ? maximum / limit : 1;
  if (!(flags & 1)) {
    tileBarImage(34, x + 13, y, L);
    putBarImage(33, x, y, 0, 0);
    putBarImage(33, x + length, y, 1, 0);
  }
  // With length 226, value 40, maximum 80 and limit 100, L is 200 and s 0.8: the fill is 80 units
  // long and the mark for the maximum stands 160 units in.
  tileBarImage(35 + colorKind, x + 13, y, std::trunc(value / maximum * L * s));
  if (limit != -1) putBarImage(36, x + 13 + L * s, y, 0, 1);
  // Marks stand only between segments, so 4 segments get 3 of them, at the quarters of L.
  for (int i = 1; segments > 1 && i < segments; i++)
    putBarImage(36, x + 13 + float(i) / float(segments) * L, y, 0, 1);
  putBarImage(32, x, y, 0, 0);
  putBarImage(32, x + length, y, 1, 0);
}
