// Lift definitions of the world map, as the map file stores them.
#pragma once

#include <cstdint>

struct qv_file;
struct t_rooms;

constexpr int LIFT_DEF_MAX = 16;

// One lift of the map: its image kind (kind 4 is silent), its start in room pixels and its room.
struct liftDef {
  int32_t kind;
  int32_t x, y;
  int32_t roomX, roomY, roomZ;
};

// The "LIFT" ... "lift" record: kind, room x, y, z, then x, y.
void exchangeLiftDef(liftDef& lift, qv_file& file);

// Tag 30 into the current stream: the lifts whose shaft passes through the current room, when
// force is set or one of them changed; 1 when written. Until the lifts are simulated no lift
// exists, so nothing is written.
int writeRoomLiftsSync(t_rooms* cache, int force);
