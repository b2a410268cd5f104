// The render view and engine clock as the sprite layer reads them. They belong to the window
// layer; until its headers are in the tree this holds a private copy of their shape.
#pragma once

#if __has_include("engine/render/view.h")
#include "engine/render/view.h"
#define MORVAK_HAVE_VIEW 1
#else
#include <cstdint>
struct t_render {
  float viewX, viewY, viewWidth, viewHeight;
  int32_t viewportX, viewportY, viewportWidth, viewportHeight;
  int32_t screenWidth, screenHeight;
  int32_t rotate;
  float offsetX, offsetY;
  float brightness;
};
extern t_render renderView;
#endif

#if __has_include("engine/core/clock.h")
#include "engine/core/clock.h"
#define MORVAK_HAVE_CLOCK 1
#else
struct t_clock {
  float dt;
  float total;
};
extern t_clock engineClock;
#endif

// Sets the view rectangle the way the window layer does (flush, store, offsets).
void spriteSetView(float x, float y, float w, float h);
