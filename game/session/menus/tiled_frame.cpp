// Tiled frames (nine images, whole tiles) and scroll areas (a clipped page with its bar's input).
#include "game/session/menus/tiled_frame.h"

#include <cstring>

#include "engine/core/clock.h"
#include "engine/platform/input.h"
#include "engine/render/idb.h"
#include "engine/render/shown_log.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_utils.h"
#include "game/view/base/view_utils.h"

// Draws boxes out of nine images and runs the clipped, scrolled part of a long page. A frame must
// be measured by initTiledFrame first, because the position and size setters derive the inner box
// from the outer one, or the reverse, with those measures; drawTiledFrame then uses the stored
// results. For a scroll area, initScrollArea fixes the pixel rectangle, updateScrollArea turns the
// mouse into an offset, and the page is drawn between beginScrollArea and endScrollArea, which
// change and restore the global renderView.
void clearTiledFrame(t_tiledFrame* frame) { std::memset(frame, 0, sizeof *frame); }

static int imageWidth(t_idb* idb, int image) {
  t_img* img = idb ? idb->getImage(image) : nullptr;
  return img ? img->right - img->left : 0;
}
static int imageHeight(t_idb* idb, int image) {
  t_img* img = idb ? idb->getImage(image) : nullptr;
  return img ? img->bottom - img->top : 0;
}

// Four pieces set all the measures: the top-left corner, the top edge, the left edge and the
// bottom-right corner. The other images have to match them in size, or the pieces will not meet.
void initTiledFrame(t_tiledFrame* frame, t_idb* idb, int topImage, int sideImage) {
  frame->idb = idb;
  frame->topImage = topImage;
  frame->sideImage = sideImage;
  frame->topHeight = imageHeight(idb, topImage);
  frame->leftWidth = imageWidth(idb, topImage);
  frame->tileWidth = imageWidth(idb, topImage + 1);
  frame->tileHeight = imageHeight(idb, sideImage);
  frame->rightWidth = imageWidth(idb, sideImage + 5);
  frame->bottomHeight = imageHeight(idb, sideImage + 5);
}

void setTiledFramePos(t_tiledFrame* frame, float x, float y) {
  frame->outerX = x;
  frame->outerY = y;
  frame->innerX = x + float(frame->leftWidth);
  frame->innerY = y + float(frame->topHeight);
}

void setTiledFrameInnerPos(t_tiledFrame* frame, float x, float y) {
  frame->innerX = x;
  frame->innerY = y;
  frame->outerX = x - float(frame->leftWidth);
  frame->outerY = y - float(frame->topHeight);
}

// With a tile of 32, a size of 70 gives 3 tiles and 96, while 64 stays 64. A negative size, as
// when the borders exceed the outer size, gives 0.
static int roundUpToTile(int size, int tile) {
  if (tile <= 0) return size;
  int n = (size + tile - 1) / tile;
  return (n < 0 ? 0 : n) * tile;
}

void setTiledFrameInnerSize(t_tiledFrame* frame, int width, int height) {
  frame->innerWidth = roundUpToTile(width, frame->tileWidth);
  frame->innerHeight = roundUpToTile(height, frame->tileHeight);
  frame->outerWidth = frame->innerWidth + frame->leftWidth + frame->rightWidth;
  frame->outerHeight = frame->innerHeight + frame->topHeight + frame->bottomHeight;
}

// The outer size is a minimum: the inner setter rounds up and then writes the outer size again.
// With borders of 10 on each side and tiles of 32, a width of 100 leaves 80 inside, which becomes
// 96, so the frame ends 116 wide.
void setTiledFrameOuterSize(t_tiledFrame* frame, int width, int height) {
  frame->outerWidth = width;
  frame->outerHeight = height;
  setTiledFrameInnerSize(frame, width - frame->leftWidth - frame->rightWidth,
                         height - frame->topHeight - frame->bottomHeight);
}

static void putPiece(t_tiledFrame* frame, int image, float x, float y) {
  if (!frame->idb || !frame->idb->getImage(image)) return;
  t_sprite s;
  std::memset(&s, 0, sizeof s);
  s.init();
  s.setImage(frame->idb, image);
  s.setPos(x, y);
  putSpriteInset(s, 1, 1);
}

void drawTiledFrame(t_tiledFrame* frame) {
  // Without a tile size there is nothing to tile: the frame is not drawn.
  if (frame->tileWidth <= 0 || frame->tileHeight <= 0) return;
  shownFrame("tiled", frame->outerX, frame->outerY, float(frame->outerWidth), float(frame->outerHeight));
  int top = frame->topImage, side = frame->sideImage;
  float right = frame->innerX + float(frame->innerWidth), bottom = frame->innerY + float(frame->innerHeight);
  putPiece(frame, top, frame->outerX, frame->outerY);
  putPiece(frame, top + 2, right, frame->outerY);
  putPiece(frame, side + 3, frame->outerX, bottom);
  putPiece(frame, side + 5, right, bottom);
  // The inner size setter leaves whole tiles, so these divisions have no remainder and the edges
  // reach the corners exactly.
  int across = frame->innerWidth / frame->tileWidth, down = frame->innerHeight / frame->tileHeight;
  for (int i = 0; i < across; i++) {
    float x = frame->innerX + float(frame->tileWidth * i);
    putPiece(frame, top + 1, x, frame->outerY);
    putPiece(frame, side + 4, x, bottom);
  }
  for (int j = 0; j < down; j++) {
    float y = frame->innerY + float(frame->tileHeight * j);
    putPiece(frame, side, frame->outerX, y);
    putPiece(frame, side + 2, right, y);
  }
  for (int j = 0; j < down; j++)
    for (int i = 0; i < across; i++)
      putPiece(frame, side + 1, frame->innerX + float(frame->tileWidth * i), frame->innerY + float(frame->tileHeight * j));
}

// ---- scroll areas ----

static void keepViewportAndView(t_scrollArea* area) {
  area->savedViewport[0] = renderView.viewportX;
  area->savedViewport[1] = renderView.viewportY;
  area->savedViewport[2] = renderView.viewportWidth;
  area->savedViewport[3] = renderView.viewportHeight;
  area->savedView[0] = int32_t(renderView.viewX);
  area->savedView[1] = int32_t(renderView.viewY);
  area->savedView[2] = int32_t(renderView.viewWidth);
  area->savedView[3] = int32_t(renderView.viewHeight);
}

void initScrollArea(t_scrollArea* area, int x, int y, int width, int height, int contentWidth, int contentHeight,
                    int barWidth, int buttonHeight, int step) {
  std::memset(area, 0, sizeof *area);
  keepViewportAndView(area);
  float vw = renderView.viewWidth, vh = renderView.viewHeight;
  float pw = float(renderView.viewportWidth), ph = float(renderView.viewportHeight);
  // A view without a size would divide by zero; pixelRect then keeps the zeros of the memset.
  if (vw > 0 && vh > 0) {
    // Converts view units to window pixels with the view in force now. The rectangle is not
    // computed again later, so a changed viewport or view needs a new initScrollArea, which also
    // resets the offset.
    area->pixelRect[0] = int32_t((float(x) - renderView.viewX) * pw / vw) + renderView.viewportX;
    area->pixelRect[1] = int32_t((float(y) - renderView.viewY) * ph / vh) + renderView.viewportY;
    area->pixelRect[2] = int32_t(float(width) * pw / vw);
    area->pixelRect[3] = int32_t(float(height) * ph / vh);
  }
  area->contentWidth = contentWidth;
  area->contentHeight = contentHeight;
  area->width = width;
  area->height = height;
  area->bottom = height;
  area->barX = x + width;
  area->barWidth = barWidth;
  area->buttonHeight = buttonHeight;
  area->step = step;
  area->trackTop = y + buttonHeight;
  area->trackLength = height - 2 * buttonHeight;
  area->upButtonY = y;
  area->downButtonY = y - buttonHeight + height;
}

static int clampInt(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

void updateScrollArea(t_scrollArea* a) {
  // Content taller than the area also keeps range above 0 for the division below.
  a->barNeeded = a->contentHeight > a->height && a->trackLength > 0;
  if (!a->barNeeded) {
    a->thumbTop = a->trackTop;
    a->thumbLength = a->trackLength;
    a->dragMode = SCROLL_DRAG_NONE;
    return;
  }
  int range = a->contentHeight - a->height;
  // An area of 300 over content of 1200 with a track of 200 gives a thumb of 50, a travel of 150
  // and a range of 900; an offset of 450 then puts the thumb 75 below the track's top.
  a->thumbLength = int(float(a->height) / float(a->contentHeight) * float(a->trackLength));
  int travel = a->trackLength - a->thumbLength;
  // A dragged thumb keeps its own position: taken back from the whole-number offset, it could lose
  // small movements.
  if (a->dragMode != SCROLL_DRAG_THUMB) a->thumbTop = int(float(a->offset) / float(range) * float(travel)) + a->trackTop;
  const t_mouse& m = inputState.mouse;
  if (!m.leftHeld) a->dragMode = SCROLL_DRAG_NONE;
  if (m.leftPressed) {
    float mx = float(m.x), my = float(m.y);
    auto inside = [&](int top, int length) {
      return mx >= float(a->barX) && mx < float(a->barX + a->barWidth) && my >= float(top) && my < float(top + length);
    };
    // The part is picked only at the press, so a drag goes on when the pointer leaves the bar. A
    // press on the bare track picks nothing.
    int mode = inside(a->thumbTop, a->thumbLength)        ? SCROLL_DRAG_THUMB
               : inside(a->upButtonY, a->buttonHeight)   ? SCROLL_DRAG_UP
               : inside(a->downButtonY, a->buttonHeight) ? SCROLL_DRAG_DOWN
                                                         : SCROLL_DRAG_NONE;
    if (mode != SCROLL_DRAG_NONE) {
      a->dragMode = mode;
      // Zero makes the switch below step in this same frame.
      a->buttonTime = 0;
    }
  }
  switch (a->dragMode) {
    case SCROLL_DRAG_THUMB:
      a->thumbTop = clampInt(a->thumbTop + int(m.dy), a->trackTop, a->trackTop + travel);
      // The inverse of the thumb placement: 75 of 150 gives an offset of 450.
      a->offset = travel > 0 ? int(float(a->thumbTop - a->trackTop) / float(travel) * float(range)) : 0;
      break;
    case SCROLL_DRAG_UP:
    case SCROLL_DRAG_DOWN: {
      // One step at the press; after half a second ten a second, on the clock's 0.1-s pulse.
      bool stepNow = a->buttonTime == 0 || (a->buttonTime > 0.5f && engineClock.phasePulse[10] == 0);
      if (stepNow) a->offset += a->dragMode == SCROLL_DRAG_UP ? -a->step : a->step;
      // The last step may be shorter: from 890 with a step of 20 and a range of 900 it stops at
      // 900.
      a->offset = clampInt(a->offset, 0, range);
      a->buttonTime += gameDt;
      break;
    }
    default:
      break;
  }
}

void beginScrollArea(t_scrollArea* area) {
  // Saved anew, since the viewport and view may have changed since initScrollArea.
  keepViewportAndView(area);
  setViewport(area->pixelRect[0], area->pixelRect[1], area->pixelRect[2], area->pixelRect[3]);
  // The view starts at the offset, so the page draws in content coordinates: with an offset of
  // 450, a line at 500 shows 50 below the area's top.
  setView(0, float(area->offset), float(area->width), float(area->height));
  // updateScrollArea moves only the offset, so the bottom edge that scrollAreaEnsureVisible
  // compares with is brought up to date here.
  area->bottom = area->offset + area->height;
}

void endScrollArea(t_scrollArea* area) {
  setViewport(area->savedViewport[0], area->savedViewport[1], area->savedViewport[2], area->savedViewport[3]);
  setView(float(area->savedView[0]), float(area->savedView[1]), float(area->savedView[2]), float(area->savedView[3]));
}

// Scrolls just far enough to bring the content line y to the nearer edge. With a height of 300 and
// an offset of 0, y = 420 gives an offset of 120. The result is not clamped, so y has to lie
// within the content.
void scrollAreaEnsureVisible(t_scrollArea* area, int y) {
  if (y < area->offset) {
    area->offset = y;
    area->bottom = y + area->height;
  } else if (y > area->bottom) {
    area->offset = y - area->height;
    area->bottom = y;
  }
}
