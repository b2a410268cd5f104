// The menu stacks. Least body: the current stack and its wait-for-release flag; the menu bar.
#include "game/menus/menig.h"

#include <cmath>
#include <cstring>

#include "engine/core/clock.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "game/shell/resources.h"

// Keeps a menu stack of one page in a t_menig and draws the bar shared by menus and popups.
// Opening or closing a page only rewrites pageType and empties the text field. The bar drawing
// does not touch the stack.
t_menig* curMenig = nullptr;

void menigWaitForRelease() {
  if (curMenig) curMenig->waitRelease = 1;
}

void menigOpen(t_menig* m, int x, int y) {
  m->open = 1;
  m->x = x;
  m->y = y;
  m->pageType = 0;
  m->text[0] = 0;
}

void menigClosePage(t_menig* m) {
  m->pageType = 0;
  m->text[0] = 0;
}

void menigOpenPage(t_menig* m, int pageType) {
  m->pageType = pageType;
  m->text[0] = 0;
}

void menigUpdate(t_menig*) {}

void menigDraw(t_menig*) {}

// Resets the sprite before looking up the image, so drawMenuBar can reuse one sprite without
// carrying over scale, flip or alpha.
static bool barImage(t_sprite& s, int image) {
  std::memset(&s, 0, sizeof s);
  s.init();
  if (!miscImages || !miscImages->getImage(image)) return false;
  s.setImage(miscImages, image);
  return true;
}

void drawMenuBar(float x, float y, float width, float height, int highlighted, int dimmed, int tinted) {
  t_sprite s;
  if (!highlighted) {
    if (!barImage(s, 9)) return;
    s.setScaleXY(width / 120.0f, height >= 32 ? 2.5f : 1.3f);
    s.setAlpha(dimmed ? 1.0f - 128.0f / 255.0f : 0.0f);
    if (tinted) s.setColor(MENU_BAR_TINT);
    s.setPos(x, y);
    putSprite(s);
    return;
  }
  float opacity = 0.25f + 0.45f * std::cos(20.0f * engineClock.total);
  // setAlpha is given transparency, 0 being opaque: at the cosine's peak opacity is 0.70 and this
  // is 0.30.
  float transparency = 1.0f - opacity;
  if (barImage(s, 9)) {
    float line = float(s.image->bottom - s.image->top) * 0.5f;
    // The lines run a little past the bar's ends, centred on it.
    float length = float(s.image->right - s.image->left) * width / 100.0f;
    // With a 120-pixel image and width 200, length is 240 and left is x - 20.
    float left = x + (width - length) * 0.5f;
    s.setScaleXY(width / 100.0f, 0.5f);
    s.setAlpha(transparency);
    s.setPos(left, y);
    putSprite(s);
    s.setPos(left, y + height - line);
    putSprite(s);
  }
  int cap = height == 40 ? 10 : 8;
  if (barImage(s, cap)) {
    float capHeight = float(s.image->bottom - s.image->top);
    float capY = y + (height - capHeight) * 0.5f;
    s.setAlpha(transparency);
    s.setPos(x - 24, capY);
    putSprite(s);
    s.setFlipX(1);
    s.setPos(x + width, capY);
    putSprite(s);
  }
}
