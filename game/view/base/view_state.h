// What the view's screens share about the window: the rectangle that shows the logical screen,
// the small-screen word, the mouse cursor's timer and drag, and the full-screen fade.
#pragma once

#include <cstdint>

struct t_fade;

// The window rectangle that shows the logical 1024 x 768 screen.
struct t_fitViewport {
  int32_t x, y, width, height;
};
extern t_fitViewport fitViewport;
extern uint32_t smallScreen;
extern float mouseShowTimer;
// The mouse movement since the last tick, while the left button is held (view units).
extern float mouseDragDelta[2];
// The full-screen fade of the menus and world changes.
extern t_fade screenFade;

// How long the cursor stays shown after the mouse last moved.
constexpr float MOUSE_SHOW_SECONDS = 4.0f;

// The window rectangle that shows the logical screen: the whole window, or with "fitRatio" the
// largest 4:3 rectangle centred in it (pushed to the left edge while the map editor runs).
void computeFitViewport(t_fitViewport* out);
