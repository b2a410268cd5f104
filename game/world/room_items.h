// The items lying in the displayed room, as the room update carries them. Least body until the
// item stream is built.
#pragma once

#include <cstdint>

struct syncBuffer;

struct roomItemDisplay {
  int32_t count;
};

// Reads chunk 3 after its id; false when it could not be read.
bool readRoomItems(syncBuffer* b, roomItemDisplay& items);

// The items of the display: their update in the update pass, their drawing otherwise.
void drawRoomItems(roomItemDisplay& items);
