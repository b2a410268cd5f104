// Water surfaces. Least body: a room shows no water yet; splashes are logged.
#include "game/world/water.h"

#include <cstring>

#include "game/world/room_display.h"
#include "game/world/world_map.h"

t_waterSplashCalls waterSplashCalls;

void buildWaterSurfaces(waterSurfaceSet& water, int, int, int) { std::memset(&water, 0, sizeof water); }

int32_t waterAtPixel(const roomDisplay* display, int32_t x, int32_t y) {
  if (!display) return 0;
  int32_t col = x / 48, row = (y - 1) / 80;
  if (x < 0 || y - 1 < 0 || col >= ROOM_COLS || row >= ROOM_ROWS) return 0;
  int32_t s = display->water.piezaSurface[col * ROOM_ROWS + row];
  return s <= WATER_SURFACE_MAX ? s : 0;
}

void addWaterSplash(waterSurface* surface, float x, int32_t direction, float amplitude, int32_t steps) {
  if (!surface || waterSplashCalls.count >= WATER_SPLASH_CALL_MAX) return;
  waterSplashCalls.calls[waterSplashCalls.count++] = waterSplashCall{surface, x, direction, amplitude, steps};
}
// Least body until the water is built: no surface to draw.
void drawWaterSurfaces(roomDisplay&) {}
