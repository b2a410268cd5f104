// Water surfaces of the displayed room. Least body until the water is built.
#pragma once

#include <cstdint>

constexpr int WATER_SURFACE_MAX = 8;

struct waterSurfaceSet {
  int32_t count;
  uint8_t piezaSurface[126];  // surface number + 1 of each pieza, 0 none
};

void buildWaterSurfaces(waterSurfaceSet& water, int x, int y, int z);

struct roomDisplay;
// Moves and draws every water surface of the display.
void drawWaterSurfaces(roomDisplay& display);
