// Water surfaces of the displayed room: each run of water piezas along a row becomes a row of
// points that ripple with a swell and with splash waves running along it, drawn as a strip of
// quads whose top edge follows the points.
#pragma once

#include <cstdint>

struct roomDisplay;
struct t_idb;

constexpr int WATER_SURFACE_MAX = 8;
// A room's widest run has 262 points; more than this is fatal.
constexpr int WATER_POINT_MAX = 264;
constexpr int WATER_SPLASH_MAX = 159;
// Splashes of one direction closer than this (in points) and strong enough are one wave.
constexpr int WATER_SPLASH_NEAR = 16;
// A splash's wave reaches at most this many points behind its front.
constexpr int WATER_WAVE_LENGTH = 30;

struct waterSplash {
  int32_t index;      // the wave's front point
  int32_t direction;  // +1 right, -1 left
  float timer, period;
  float amplitude;
  int32_t steps;
};

// One run of water piezas along a row.
struct waterSurface {
  int32_t n;      // points
  int32_t image;  // in "image/editor_water.idb": the run's water level - 1
  float y0;       // the top line of the water
  float A, B;     // amplitude and speed scales
  float height;   // from the top line to the strip's bottom
  float x[WATER_POINT_MAX + 1];
  float base[WATER_POINT_MAX + 1];
  float disp[WATER_POINT_MAX + 1];  // up is positive
  int32_t splashCount;
  waterSplash splashes[WATER_SPLASH_MAX];
  int32_t loggedSplashes;  // the view log's last count
};

struct waterSurfaceSet {
  int32_t count;
  uint8_t piezaSurface[126];  // surface number + 1 of each pieza (column by column, as the grid), 0 none
  waterSurface surfaces[WATER_SURFACE_MAX];
};

// Clears the surface and lays its points from x0 to x1 in steps; more than 264 points is fatal
// "demasiados puntos de agua".
void initWater(waterSurface* surface, int32_t level, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t step,
               float A, float B);
// The surfaces of the display's terrain: one per run of water piezas, eight at most.
void buildWaterSurfaces(roomDisplay& display);
// The surface number + 1 of the pieza under (x, y): column x/48, row (y - 1)/80; 0 outside the
// room or without a surface.
int32_t waterAtPixel(const roomDisplay* display, int32_t x, int32_t y);
// Starts a wave at x running in direction (+1 or -1), its front steps - 1 points ahead; dropped
// when the surface is full or a like wave runs close by.
void addWaterSplash(waterSurface* surface, float x, int32_t direction, float amplitude, int32_t steps);
// One step of the waves and the swell, by gameDt at gameTime.
void updateWater(waterSurface* surface);
// The drawn place of point i.
void waterPoint(const waterSurface* surface, int32_t i, float* x, float* y);
// The strip: one quad of the image between each two neighbouring points down to the bottom line.
void drawWater(const waterSurface* surface, t_idb* database, int32_t image);
// Moves and draws every water surface of the display, once per drawn frame.
void drawWaterSurfaces(roomDisplay& display);
