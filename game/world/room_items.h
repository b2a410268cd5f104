// The items of the displayed room as the room update carries them, and the flying-object
// physics that the world's item flight and the view's item step share. Reading chunk 3 is a
// least body until the item stream is built.
#pragma once

#include <cstdint>

struct syncBuffer;
struct itemType;

struct roomItemDisplay {
  int32_t count;
};

// Reads chunk 3 after its id; false when it could not be read.
bool readRoomItems(syncBuffer* b, roomItemDisplay& items);

// What one flight step met.
enum : int32_t {
  FLIGHT_BOUNCED = 1,   // a shrinking bouncer turned at a wall: the flight needs a new attack id
  FLIGHT_HIT = 2,       // met a wall with a hit box
  FLIGHT_WALL = 4,      // met a wall: the flight ends
};

// One step of a flying object over gameDt against the current terrain's solid tiles. Effects are
// spawned only while the view pass runs. The bits above.
int32_t moveFlying(float* x, float* y, float* vx, float* vy, const itemType* type, float* timer1,
                   float* timer2, int32_t* state, int32_t* hitW, int32_t* hitH, int32_t dir);
// The items of the display: their update in the update pass, their drawing otherwise.
void drawRoomItems(roomItemDisplay& items);
