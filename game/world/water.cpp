// Water surfaces. Least body: a room shows no water yet.
#include "game/world/water.h"

#include <cstring>

void buildWaterSurfaces(waterSurfaceSet& water, int, int, int) { std::memset(&water, 0, sizeof water); }

// Least body until the water is built: no surface to draw.
void drawWaterSurfaces(roomDisplay&) {}
