// The creature draw loop and the players' name tags. Least body until the draw loop is built.
#pragma once

struct roomDisplay;

// While the room update pass flag is set, updates the replicas without drawing; otherwise
// draws the replicas of one layer (0 or 2).
void drawRoomBichos(roomDisplay& display, int layer);
// The players' names above their creatures; multiplayer only.
void drawPlayerNameTags(roomDisplay& display);
