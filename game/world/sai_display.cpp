// Sais of the room display. Least body: no writer sends chunk 14 yet, so one that arrives
// cannot be read in step and is refused.
#include "game/world/sai_display.h"

#include "game/shell/sync_buffer.h"

bool readRoomSais(syncBuffer* b, saiDisplayList&) { return syncStreamError(b, "room sais not readable"); }

// Least bodies until the sai display is built: nothing moves or is drawn.
void updateSaiDisplay(saiDisplayList&) {}
void drawSais(saiDisplayList&, int) {}
