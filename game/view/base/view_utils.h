// Drawing helpers every screen shares: the logical screen mapped through the fitted viewport,
// solid boxes and shades, inset sprites, the font reset and the value bars.
#pragma once

#include <cstdint>

struct t_sprite;

int32_t logicalScreenHeight();

// The window rectangle showing a logical 1024 x 768 rectangle through fitViewport.
struct t_viewportRect {
  int32_t x, y, width, height;
};
t_viewportRect scaledViewportRect(float x, float y, float w, float h);
void setScaledViewport(float x, float y, float w, float h);

void drawBoxOutline(float x, float y, float w, float h, uint32_t color);
void drawFilledBox(float x, float y, float w, float h, uint32_t color, float transparency);
void drawViewShade(float transparency);
void putSpriteInset(t_sprite& sprite, int insetX, int insetY);
void resetFontState();
void drawValueBar(int colorKind, float x, float y, float length, float value, float maximum,
                  float limit, int segments, uint32_t flags);
