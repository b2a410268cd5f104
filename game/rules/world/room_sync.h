// The room update writer beside the room cache: the head, the chunks of the room's creatures,
// items, sais, changed piezas, effect events and sounds, and the end mark.
#pragma once

#include <cstdint>

#include "game/rules/world/world_map.h"

// What the view was last sent of one room's pieza grid.
//
// The changed-pieza rule, for the writer here and the sync pass that refreshes the copies:
// chunk 16 always lists every pieza of the working grid that differs from the reference grid
// (the room as built from the map), possibly none; the view restores its grid from the map
// and applies the list, so it ends with exactly the working grid. The chunk is written when
// the working grid differs from the last-sent grid, and on a full send whenever the room
// differs from the map or has ever been sent a difference. After every seat's stream of a
// pass, the sync pass copies the working grid into the last-sent grid and clears the room's
// terrainChanged.
struct roomPiezaSync {
  pieza lastSent[ROOM_PIEZAS];
  uint32_t valid;       // lastSent holds a grid (else the reference grid stands for it)
  uint32_t differed;    // a difference from the map was sent since the room was built
};

// Writes chunk 16 into the current stream by the rule above; 1 when written.
int writeChangedPiezaGrid(const pieza* working, const pieza* reference, roomPiezaSync& sync, bool fullSend);
// The sync pass's refresh of one room's copy.
void refreshPiezaSync(roomPiezaSync& sync, const pieza* working);
void clearPiezaSync(roomPiezaSync& sync);

struct room;

// The room update of one room into the current stream: byte 2, the room, the full-send flag,
// the chunks and the end mark 99. 1 when any chunk was written; else the stream is left as it
// was before the call, 0.
int writeRoomUpdate(room* r);
// Chunk 16 of the room by the rule above; 1 when written.
int writeChangedPiezas(room* r);
// The sync pass, after every seat's stream: each loaded room's grid becomes its last-sent grid
// and its terrainChanged is cleared.
void refreshSentPiezas();
