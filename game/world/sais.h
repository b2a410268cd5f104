// Sais: the saved map objects of a loaded room (chests, doors, levers, lamps ...). Least body:
// the record that creature set-up reads; building and updating them come with the sai code.
#pragma once

#include <cstdint>

constexpr int ROOM_SAI_MAX = 64;

struct sai {
  int32_t col, row;
  int32_t index;
  int32_t x, y;   // x centred on the pieza by the type's alignment, y the floor of the pieza
  int32_t state;  // 0 off, 1 on; some kinds use 2, -1 or a player or team id
  int32_t param;
  int32_t spare;
  int32_t serial;
  int32_t type;
  int32_t lastSentIndex, lastSentState;
  float timer;
};
