// Lifts: the definitions of the world map as the map file stores them, and the simulated list
// of the loaded world that the room cache builds from them.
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

constexpr int LIFT_MAX = 16;
constexpr int LIFT_WIDTH = 96;

// One simulated lift; y values are absolute over the map column (y + room y * 480).
struct lift {
  int32_t state;  // 0 waiting at the top, 1 down, 2 waiting at the bottom, 3 up
  int32_t kind;
  int32_t id;     // list position + 1
  float x;
  float absY;     // the top edge creatures stand on
  float speed;    // pixels per second, positive downwards
  float waitTimer;
  float top, topRoomY;
  float bottom, bottomRoomY;
  int32_t roomX, roomZ;
  int32_t serial;  // handle of its looping sound
  uint32_t changed;
};

struct liftList {
  int32_t count;
  lift lifts[LIFT_MAX];
};

inline float toLiftY(float y, float roomY) { return y + roomY * 480.0f; }
inline float fromLiftY(float absY, float roomY) { return absY - roomY * 480.0f; }
void clearLiftList(liftList* list);
// Appends the lift starting at (x, y) of room (roomX, roomY, roomZ), its bottom found down the
// shaft; ignored when the list is full.
void addLift(liftList* list, int32_t x, int32_t y, int32_t roomX, int32_t roomY, int32_t roomZ, int32_t kind);

// The lift of that id; fatal "lift does not exist" when none has it.
lift* getLift(liftList* list, int32_t id);
// The lift under (x, y) between left and right in the column of the room being simulated, or,
// with an id, that lift when it lies between left and right; its id, or 0. Least body until
// lifts move: none is found (each call is logged for tests).
int32_t findLiftAt(liftList* list, float* x, float* y, int32_t left, int32_t right, int32_t id);

// A lift as the view knows it, in the displayed room's pixels.
struct platform {
  int32_t kind;
  int32_t id;
  float x, y;
  float speed;
  float minY, maxY;
  int32_t serial;
};
struct platformDisplay;
// The view's platforms, as findLiftAt and getLift on the world's lifts. Least bodies until the
// view reads its platforms: none is found.
int32_t findPlatformAt(platformDisplay* list, float* x, float* y, int32_t left, int32_t right, int32_t id);
platform* getPlatform(platformDisplay* list, int32_t id);

// The "LIFT" ... "lift" record: kind, room x, y, z, then x, y.
void exchangeLiftDef(liftDef& lift, qv_file& file);

// Tag 30 into the current stream: the lifts whose shaft passes through the current room, when
// force is set or one of them changed; 1 when written. Until the lifts are simulated no lift
// exists, so nothing is written.
int writeRoomLiftsSync(t_rooms* cache, int force);

struct platformDisplay;
// The view's moving platforms: drawn lit at their places.
void drawPlatforms(platformDisplay& platforms);
