// roomDisplay: what the view draws of the current room, rebuilt from the room update of the
// state stream in every game mode, and the reader of that update.
#pragma once

#include <cstdint>

#include "game/view/effects/effect_manager.h"
#include "game/view/presentation/bicho_client.h"
#include "game/view/room/room_items.h"
#include "game/view/room/sai_display.h"
#include "game/view/room/water.h"
#include "game/rules/world/world_map.h"
#include "game/rules/stream/room_update.h"

struct syncBuffer;

struct roomDisplay {
  bichoClientList bichos;
  roomItemList items;
  saiDisplayList sais;
  platformDisplay platforms;
  waterSurfaceSet water;
  uint32_t valid;
  uint32_t firstFrame;  // cleared at the end of the first drawing
  int32_t x, y, z;
  uint32_t staticDirty;  // the static tile layers must be rebuilt
  // What the local player's effects let the view show, set every frame by the room drawing:
  // hidden creatures sensed (49), traps seen (50 or 74), invisible creatures seen (54), and 74.
  uint32_t senses;
  uint32_t trapReveal;
  uint32_t seesInvisible;
  uint32_t effect74;
  roomTerrain terrain;
  decoList* decos;  // the map's
  t_effectManager effects;  // cleared with the display
};

extern roomDisplay theRoomDisplay;

// A fresh display of room (x, y, z) from the map; the view's collision then uses its terrain.
void initRoomDisplay(roomDisplay& display, int x, int y, int z);
// Reads one room update after its id byte from the current stream. 1 when read to its end
// mark; 0 when a client must wait for a full send of a new room, or when a peer's message was
// dropped. A local stream that is truncated or holds an unknown chunk stops the program.
int downloadRoomDisplay(roomDisplay& display);
// Chunk 16 after its id: the display's piezas become the map's again, then the records apply.
bool readChangedPiezas(roomDisplay& display);
