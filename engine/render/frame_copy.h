// Copies of the window's pixels: a rectangle of the back buffer kept in a texture of its own and
// put back later at the same place, unchanged to the bit. A screen that draws the same picture
// frame after frame keeps it once and puts it back in place of drawing it again.
#pragma once

#include <cstdint>

struct t_frameCopy {
  uint32_t framebuffer, texture;
  int32_t width, height;  // the window size it was made for
};

// False without GL framebuffer objects (or without a window): callers draw as they would.
bool frameCopiesAvailable();
// Keeps the window's pixels of the rectangle (top-left origin, window pixels) in the copy,
// (re)making the copy at the window's size when it differs.
void takeFrameCopy(t_frameCopy& copy, int32_t x, int32_t y, int32_t w, int32_t h);
// Puts the kept pixels of the rectangle back at the same place of the window.
void putFrameCopy(const t_frameCopy& copy, int32_t x, int32_t y, int32_t w, int32_t h);
void freeFrameCopy(t_frameCopy& copy);
