// The render view: which window rectangle is drawn into (viewport), which logical rectangle it
// shows (view), the 180-degree rotation and the brightness overlay.
#pragma once

#include <cstdint>

struct t_render {
  float viewX, viewY, viewWidth, viewHeight;
  int32_t viewportX, viewportY, viewportWidth, viewportHeight;  // top-left origin, pixels
  int32_t screenWidth, screenHeight;
  int32_t rotate;
  float offsetX, offsetY;  // -2 viewX / viewWidth and 2 viewY / viewHeight, for the sprite transform
  float brightness;        // -1..1, 0 = none
};
extern t_render renderView;

struct t_glRect {
  int32_t x, y, width, height;
};
// The GL viewport (bottom-left origin) for a viewport given with a top-left origin.
t_glRect glViewportFor(const t_render& r, int32_t x, int32_t y, int32_t w, int32_t h);

void setViewport(int32_t x, int32_t y, int32_t w, int32_t h);
void setView(float x, float y, float w, float h);
void setViewSize(float w, float h);
// Only the window's pixel rows top to bottom - 1 (counted from the top) are drawn until
// clipRowsOff: what a later opaque layer covers need not be filled first.
void clipRows(int32_t top, int32_t bottom);
void clipRowsOff();
// Holds all drawing to the window rectangle (top-left origin, pixels) until unlimitDrawing; the
// rows of clipRows are then taken inside it. No scissor is left on afterwards.
void limitDrawing(int32_t x, int32_t y, int32_t w, int32_t h);
void unlimitDrawing();
// Frame begin's clear of the colour and depth buffers waits for the frame's first drawing (or its
// swap), so that a frame that begins by putting a kept copy over the whole window is not cleared
// first for nothing: the software renderer would fill the whole window for it, alone.
void clearFrameSoon();
// Clears now when a clear waits (whatever the clip), before anything reads or draws.
void clearFrameNow();
// The same before the window's colours are read or overwritten in part by anything but drawing
// (a kept copy put back): a clear of the depth buffer alone goes on waiting for the drawing.
void clearColourNow();
// The whole window was just overwritten: only the depth buffer is left to clear, with the
// frame's first drawing (or its swap), so that copies put back meanwhile wait for no clear.
void frameOverwrittenWhole();
void saveView();
void restoreView();
void setBrightness(float value);
// Draws the brightness overlay over the whole window when the brightness is not 0.
void drawBrightnessOverlay();
