// The sais of the displayed room, as the room update carries them. Least body until the sai
// updates are built.
#pragma once

#include <cstdint>

struct syncBuffer;

struct saiDisplayList {
  int32_t count;
};

// Reads chunk 14 after its id; false when it could not be read.
bool readRoomSais(syncBuffer* b, saiDisplayList& sais);

// The view-side update of every sai (run in the update pass), and the drawing of one sai pass
// (-1 the silhouettes, 0 behind, 1 in front).
void updateSaiDisplay(saiDisplayList& sais);
void drawSais(saiDisplayList& sais, int pass);
