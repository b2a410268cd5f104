// The view's moving platforms: read from the lifts' stream record, stepped between their ends
// with their sounds, and drawn lit.
#pragma once

#include "game/rules/world/lifts.h"

// Tag 30 after its id from the current stream: the list is replaced. A count above 16, an id
// outside 1..16 or a height or speed that is not finite is a stream error (a peer's message is
// dropped, a local stream stops); the list is then left as it was. False on any failure.
bool readPlatforms(platformDisplay* list);
bool readPlatform(platform* p);
// The view's own step: each platform goes on at its last speed between its ends, with its stop
// and moving sounds; right after the frame messages, so it stands where its lift will stand.
void updatePlatforms(platformDisplay* list);
void updatePlatform(platformDisplay* list, platform* p);

// The view's moving platforms: drawn lit at their places, then their emitter points.
void drawPlatforms(platformDisplay& platforms);
void drawPlatform(platform* p);
