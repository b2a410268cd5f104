// The room update writer.
#include "game/rules/world/room_sync.h"

#include <cstring>

#include "engine/core/error.h"
#include "game/rules/characters/item_stream.h"
#include "game/rules/creatures/bicho_sync.h"
#include "game/rules/creatures/fx_records.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/base/sound_registry.h"
#include "game/rules/stream/sync_buffer.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/stream/room_update.h"

// Writes one room's update into the current sync stream and keeps, for each cache slot, the pieza
// grid last sent. writeRoomUpdate runs the chunk writers in turn, the pieza writer among them, and
// takes back the head when none of them wrote. Writing a chunk leaves the last-sent grid alone;
// refreshSentPiezas replaces it once the streams of the pass are done, so that each stream is
// compared with the same grid.
void clearPiezaSync(roomPiezaSync& sync) { std::memset(&sync, 0, sizeof sync); }

// The count is taken against the reference, but change is judged against the last-sent grid. A
// pieza changed, sent and then put back gives 0 differences yet still a chunk, whose empty list
// undoes the old change in the view.
int writeChangedPiezaGrid(const pieza* working, const pieza* reference, roomPiezaSync& sync, bool fullSend) {
  int differences = 0;
  for (int i = 0; i < ROOM_PIEZAS; i++) differences += working[i] != reference[i];
  const pieza* last = sync.valid ? sync.lastSent : reference;
  bool changed = std::memcmp(working, last, sizeof(pieza) * ROOM_PIEZAS) != 0;
  if (!changed && !(fullSend && (differences > 0 || sync.differed))) return 0;
  syncBuffer* b = currentSyncBuffer;
  syncPutByte(b, CHUNK_PIEZAS);
  syncPutByte(b, uint8_t(differences));
  for (int col = 0; col < ROOM_COLS; col++)
    for (int row = 0; row < ROOM_ROWS; row++) {
      // Piezas lie column by column: column 2, row 1 is index 2 * ROOM_ROWS + 1.
      int i = col * ROOM_ROWS + row;
      if (working[i] == reference[i]) continue;
      syncPutByte(b, uint8_t(col));
      syncPutByte(b, uint8_t(row));
      syncPutInt(b, working[i]);
    }
  // Stays set when the grid returns to the map's, so a later full send still writes the empty
  // list.
  if (differences > 0) sync.differed = 1;
  return 1;
}

void refreshPiezaSync(roomPiezaSync& sync, const pieza* working) {
  std::memcpy(sync.lastSent, working, sizeof sync.lastSent);
  sync.valid = 1;
}

// One copy per cache slot; a slot that now holds another room starts again from its map grid.
static roomPiezaSync slotPiezaSync[ROOM_SLOT_MAX];
static int32_t slotRoom[ROOM_SLOT_MAX][3];

static roomPiezaSync& piezaSyncOf(room* r) {
  int slot = roomSlotIndex(r);
  if (slot < 0 || slot >= ROOM_SLOT_MAX) appError("room outside the room cache");
  int32_t* at = slotRoom[slot];
  // Slots start zeroed, so a first room at 0, 0, 0 matches at once and finds an already cleared
  // copy.
  if (at[0] != r->x || at[1] != r->y || at[2] != r->z) {
    clearPiezaSync(slotPiezaSync[slot]);
    at[0] = r->x;
    at[1] = r->y;
    at[2] = r->z;
  }
  return slotPiezaSync[slot];
}

int writeChangedPiezas(room* r) {
  refreshRoomLayers(r);
  if (!writeChangedPiezaGrid(r->terrain.piezas, r->refTerrain.piezas, piezaSyncOf(r), forceFullSync != 0))
    return 0;
  r->piezasSent = 1;
  return 1;
}

void refreshSentPiezas() {
  for (int i = 0; i < rooms.count; i++) {
    room* r = &rooms.slots[i];
    refreshPiezaSync(piezaSyncOf(r), r->terrain.piezas);
    r->terrainChanged = 0;
  }
}

int writeRoomUpdate(room* r) {
  syncBuffer* b = currentSyncBuffer;
  int start = b->cursor;
  syncPutByte(b, ROOM_UPDATE_ID);
  syncPutByte(b, uint8_t(r->x));
  syncPutByte(b, uint8_t(r->y));
  syncPutByte(b, uint8_t(r->z));
  syncPutByte(b, forceFullSync ? 1 : 0);
  int any = 0;
  // The creature writers read the room through the current-room pointers.
  roomBichoList* previous = currentRoomBichos;
  currentRoomBichos = &r->bichos;
  // The call stands on the right of |=, so each writer runs even when an earlier one has written.
  any |= writeRoomBichosSync(&r->bichos) != 0;
  currentRoomBichos = previous;
  any |= writeBagSync(&r->items) != 0;
  any |= sendSaiUpdates(&r->sais) != 0;
  any |= writeRegistro(&r->registro) != 0;
  any |= writeChangedPiezas(r);
  any |= writeSoundEvents(&r->sounds) != 0;
  if (!any) {
    // The head is already in the stream; moving the cursor back drops it.
    b->cursor = start;
    return 0;
  }
  syncPutByte(b, ROOM_UPDATE_END);
  return 1;
}
