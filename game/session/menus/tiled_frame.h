// tiledFrame: a stretchable box of nine images tiled in whole tiles; scrollArea: the clipped,
// scrolled part of a long menu page with the input of its vertical bar.
#pragma once

#include <cstdint>

struct t_idb;

struct t_tiledFrame {
  t_idb* idb;
  int32_t topImage;   // top-left corner, top edge, top-right corner
  int32_t sideImage;  // left edge, centre, right edge, bottom-left corner, bottom edge, bottom-right corner
  float outerX, outerY;
  int32_t outerWidth, outerHeight;
  float innerX, innerY;
  int32_t innerWidth, innerHeight;
  int32_t tileWidth, tileHeight;
  int32_t topHeight, leftWidth;
  int32_t rightWidth, bottomHeight;
};

void clearTiledFrame(t_tiledFrame* frame);
// Measures the pieces; a missing image measures 0.
void initTiledFrame(t_tiledFrame* frame, t_idb* idb, int topImage, int sideImage);
void setTiledFramePos(t_tiledFrame* frame, float x, float y);
void setTiledFrameInnerPos(t_tiledFrame* frame, float x, float y);
// Rounds up to whole tiles; a tile size of 0 keeps the size given.
void setTiledFrameInnerSize(t_tiledFrame* frame, int width, int height);
void setTiledFrameOuterSize(t_tiledFrame* frame, int width, int height);
void drawTiledFrame(t_tiledFrame* frame);

enum { SCROLL_DRAG_NONE, SCROLL_DRAG_THUMB, SCROLL_DRAG_UP, SCROLL_DRAG_DOWN };

struct t_scrollArea {
  int32_t savedViewport[4];
  int32_t savedView[4];
  int32_t pixelRect[4];
  int32_t contentWidth, contentHeight;
  int32_t width, height;
  int32_t offset;
  int32_t bottom;
  int32_t barNeeded;
  int32_t barX, barWidth;
  int32_t trackTop, trackLength;
  int32_t thumbTop, thumbLength;
  int32_t buttonHeight;
  int32_t step;
  float buttonTime;
  int32_t upButtonY, downButtonY;
  int32_t dragMode;
};

void initScrollArea(t_scrollArea* area, int x, int y, int width, int height, int contentWidth, int contentHeight,
                    int barWidth, int buttonHeight, int step);
// The bar's input of this frame.
void updateScrollArea(t_scrollArea* area);
void beginScrollArea(t_scrollArea* area);
void endScrollArea(t_scrollArea* area);
void scrollAreaEnsureVisible(t_scrollArea* area, int contentY);
