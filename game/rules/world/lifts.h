// Lifts: the definitions of the world map as the map file stores them, the simulated list of the
// loaded world that the room cache builds from them, their stream record, and the view's moving
// platforms (read, stepped and drawn in view/room/platforms.h).
#pragma once

#include <cstdint>

struct qv_file;
struct t_rooms;
struct worldMap;

constexpr int LIFT_DEF_MAX = 16;

// One lift of the map: its image kind (kind 4 is silent), its start in room pixels and its room.
struct liftDef {
  int32_t kind;
  int32_t x, y;
  int32_t roomX, roomY, roomZ;
};

constexpr int LIFT_MAX = 16;
// The farthest point of its room a map may hang a lift at, as for a creature's place.
constexpr int LIFT_PLACE_X_MAX = 1008;
constexpr int LIFT_PLACE_Y_MAX = 600;
constexpr int LIFT_WIDTH = 96;

// Seconds a lift waits at either end, and its speed in pixels per second.
constexpr float LIFT_WAIT = 4.0f;
constexpr float LIFT_SPEED = 100.0f;
constexpr int LIFT_KIND_SILENT = 4;
// Tag of the lifts in a player's stream (and of the view's frame message).
constexpr uint8_t STREAM_LIFTS = 30;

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
// Removes definition i of the map: the last one takes its slot.
void removeLiftDef(worldMap& map, int i);
// Appends the lift starting at (x, y) of room (roomX, roomY, roomZ), its bottom found down the
// shaft; ignored when the list is full.
void addLift(liftList* list, int32_t x, int32_t y, int32_t roomX, int32_t roomY, int32_t roomZ, int32_t kind);

// Every lift one step on, in list order, by gameDt; first in every world pass.
void updateLifts(liftList* list);
// The state machine: wait at the top, down, wait at the bottom, up.
void updateLift(lift* l);
// The lift of that id; fatal "lift does not exist" when none has it.
lift* getLift(liftList* list, int32_t id);
// The lift under (x, y) between left and right in the column of the room being simulated, or,
// with an id, that lift when it lies between left and right; its id, or 0. A zero left or right
// stands for x. Nothing is written back through x and y.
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
// Seconds a platform's stop sound stays blocked once it played: longer than a wait at an end, so
// it sounds once at each arrival.
constexpr float PLATFORM_STOP_BLOCK = 5.0f;
constexpr int PLATFORM_SOUND_RANGE = 300;
// The named sound fields of a platform: its moving loop and its stop.
constexpr int SOUND_FIELD_LIFT_MOVE = 27;
constexpr int SOUND_FIELD_LIFT_STOP = 28;

// The view's platforms, replaced by every tag-30 message, and their stop-sound blocks by id - 1.
struct platformDisplay {
  int32_t count;
  platform platforms[LIFT_MAX];
  float stopBlock[LIFT_MAX];
  float loggedSpeed[LIFT_MAX];  // the view log's last line of each id
  uint8_t logged[LIFT_MAX];
};

// The shown room's platforms (the room display's), which creatures stand on in the view pass;
// null while no view runs.
extern platformDisplay* shownPlatforms;

// The view's platforms, as findLiftAt and getLift on the world's lifts.
int32_t findPlatformAt(platformDisplay* list, float* x, float* y, int32_t left, int32_t right, int32_t id);
platform* getPlatform(platformDisplay* list, int32_t id);
// The platform of that id when it lies under a body's middle x, or null: the one the body rides,
// as findLiftAt finds a lift by its id.
platform* platformUnder(platformDisplay* list, float x, float y, int32_t id);

// The "LIFT" ... "lift" record: kind, room x, y, z, then x, y.
void exchangeLiftDef(liftDef& lift, qv_file& file);

// Tag 30 into the current stream: the lifts whose shaft passes through the current room, when
// force is set or one of them changed; 1 when written.
int writeRoomLiftsSync(t_rooms* cache, int force);
// One record of tag 30, its heights relative to the current room.
void writeLiftRecord(const lift* l);
