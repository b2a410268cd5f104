// Water surfaces of the displayed room. Least body until the water is built: surfaces are
// never made and a splash is only logged.
#pragma once

#include <cstdint>

struct roomDisplay;

constexpr int WATER_SURFACE_MAX = 8;
constexpr int WATER_SPLASH_CALL_MAX = 256;

// One run of water piezas along a row.
struct waterSurface {
  int32_t n;
};

struct waterSurfaceSet {
  int32_t count;
  uint8_t piezaSurface[126];  // surface number + 1 of each pieza (column by column, as the grid), 0 none
  waterSurface surfaces[WATER_SURFACE_MAX];
};

void buildWaterSurfaces(waterSurfaceSet& water, int x, int y, int z);
// The surface number + 1 of the pieza under (x, y): column x/48, row (y - 1)/80; 0 outside the
// room or without a surface.
int32_t waterAtPixel(const roomDisplay* display, int32_t x, int32_t y);
// Starts a wave at x running in direction (+1 or -1).
void addWaterSplash(waterSurface* surface, float x, int32_t direction, float amplitude, int32_t steps);

// What addWaterSplash was asked, for the tests, until the waves are built.
struct waterSplashCall {
  waterSurface* surface;
  float x;
  int32_t direction;
  float amplitude;
  int32_t steps;
};
struct t_waterSplashCalls {
  int32_t count;
  waterSplashCall calls[WATER_SPLASH_CALL_MAX];
};
extern t_waterSplashCalls waterSplashCalls;

// Moves and draws every water surface of the display.
void drawWaterSurfaces(roomDisplay& display);
