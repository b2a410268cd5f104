// Lift definitions of the world map, as the map file stores them.
#pragma once

#include <cstdint>

struct qv_file;

constexpr int LIFT_DEF_MAX = 16;

// One lift of the map: its image kind (kind 4 is silent), its start in room pixels and its room.
struct liftDef {
  int32_t kind;
  int32_t x, y;
  int32_t roomX, roomY, roomZ;
};

// The "LIFT" ... "lift" record: kind, room x, y, z, then x, y.
void exchangeLiftDef(liftDef& lift, qv_file& file);
