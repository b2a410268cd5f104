// Items of the room display. Least body: no writer sends chunk 3 yet, so one that arrives
// cannot be read in step and is refused.
#include "game/world/room_items.h"

#include "game/shell/sync_buffer.h"

bool readRoomItems(syncBuffer* b, roomItemDisplay&) { return syncStreamError(b, "room items not readable"); }

// Least body until the room items are drawn: nothing is shown.
void drawRoomItems(roomItemDisplay&) {}
