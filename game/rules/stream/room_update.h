// The room update of the state stream: its message id, its chunk ids and its end mark. The
// world writes it, the room display reads it.
#pragma once

#include <cstdint>

// Chunk ids of the room update.
enum : uint8_t {
  ROOM_UPDATE_ID = 2,
  CHUNK_BICHOS = 1,
  CHUNK_ROOM_ITEMS = 3,
  CHUNK_EFFECT_EVENTS = 4,
  CHUNK_SAIS = 14,
  CHUNK_SOUNDS = 15,
  CHUNK_PIEZAS = 16,
  ROOM_UPDATE_END = 99,
};
