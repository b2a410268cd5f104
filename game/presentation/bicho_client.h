// The view-side replicas of the displayed room's creatures and the reader of their records.
// Least body until the replicas are built: the records are read whole and kept nowhere.
#pragma once

#include <cstdint>

struct syncBuffer;

constexpr int BICHO_CLIENT_MAX = 256;
constexpr int BICHO_EFFECT_SLOTS = 110;

struct bichoClient {
  uint32_t uniqueId;
  int32_t bodyClass;
  float effectTimers[BICHO_EFFECT_SLOTS];  // an effect is active while its timer is not 0
};

struct bichoClientList {
  bichoClient* records;  // "lista bichos client"
  bichoClient* temp;     // "lista bichos client temp"
  int32_t count;
};

// Reads chunk 1 after its id byte: the count, then per listed creature its id, its record
// flag and, when the flag is set, the record of its body class. A count, body class or type
// index out of its table is a stream error; false when the chunk could not be read.
bool downloadBichoList(syncBuffer* b, bichoClientList& list);
// Frees both arrays and clears their pointers.
void freeBichoClientLists(bichoClientList& list);
