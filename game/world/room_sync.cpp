// The room update writer.
#include "game/world/room_sync.h"

#include <cstring>

#include "game/shell/sync_buffer.h"
#include "game/world/room_display.h"

void clearPiezaSync(roomPiezaSync& sync) { std::memset(&sync, 0, sizeof sync); }

int writeChangedPiezaGrid(const pieza* working, const pieza* reference, roomPiezaSync& sync, bool fullSend) {
  int differences = 0;
  for (int i = 0; i < ROOM_PIEZAS; i++) differences += working[i] != reference[i];
  // Until refreshPiezaSync has stored a grid, the reference stands in for the last one sent.
  const pieza* last = sync.valid ? sync.lastSent : reference;
  bool changed = std::memcmp(working, last, sizeof(pieza) * ROOM_PIEZAS) != 0;
  // A full send is written even without new changes if the grid differs now or ever differed in a
  // sent chunk. With no differences left, the chunk carries a count of 0.
  if (!changed && !(fullSend && (differences > 0 || sync.differed))) return 0;
  syncBuffer* b = currentSyncBuffer;
  syncPutByte(b, CHUNK_PIEZAS);
  syncPutByte(b, uint8_t(differences));
  for (int col = 0; col < ROOM_COLS; col++)
    for (int row = 0; row < ROOM_ROWS; row++) {
      int i = col * ROOM_ROWS + row;
      if (working[i] == reference[i]) continue;
      syncPutByte(b, uint8_t(col));
      syncPutByte(b, uint8_t(row));
      syncPutInt(b, working[i]);
    }
  if (differences > 0) sync.differed = 1;
  return 1;
}

// writeChangedPiezaGrid doesn't update lastSent; until this runs, the same change is written
// again.
void refreshPiezaSync(roomPiezaSync& sync, const pieza* working, const pieza*) {
  std::memcpy(sync.lastSent, working, sizeof sync.lastSent);
  sync.valid = 1;
}
