// The creature replicas. Least body: chunk 1 is read value by value in its record layouts so
// the room update stays in step; nothing of it is kept.
#include "game/presentation/bicho_client.h"

#include "engine/core/alloc.h"
#include "game/creatures/bicho_types.h"
#include "game/shell/sync_buffer.h"

namespace {
// Reads a room update's creature list and throws the values away, leaving the buffer positioned
// after it. downloadBichoList takes the count, then an id and flag per entry, and readRecord picks
// a layout by body class. How much is read depends on earlier values and on the local bichoTypes
// table, so the order and width of each read must match what was written. Failures travel back up
// as false.
constexpr int ROOM_BICHO_MAX = 64;

void skipFloats(syncBuffer* b, int n) {
  for (int i = 0; i < n; i++) syncGetFloat(b);
}

// n must not exceed 32, the size of block; the largest callers pass exactly 32.
void skipRaw(syncBuffer* b, int n) {
  uint8_t block[32];
  syncGetBytes(b, block, n);
}

// The count may equal BICHO_EFFECT_SLOTS, but a slot index must stay below it. An effect takes a
// slot byte, two floats and a short.
bool skipEffects(syncBuffer* b) {
  int n = syncGetByte(b);
  if (n > BICHO_EFFECT_SLOTS) return syncStreamError(b, "bad creature effect count");
  for (int i = 0; i < n; i++) {
    if (syncGetByte(b) >= BICHO_EFFECT_SLOTS) return syncStreamError(b, "bad creature effect slot");
    skipFloats(b, 2);
    syncGetShort(b);
  }
  return !syncFailed(b);
}

void skipBossBase(syncBuffer* b) {
  syncGetByte(b);      // state
  skipFloats(b, 4);    // timer, anchor x and y, life
  syncGetInt(b);       // maximum life
}

bool readHumanoid(syncBuffer* b, const bichoType& type) {
  syncGetByte(b);
  syncGetInt(b);
  int protaId = syncGetByte(b);
  int state = syncGetByte(b);
  syncGetByte(b);
  syncGetByte(b);
  skipFloats(b, 2);
  syncGetByte(b);
  // The int is read only after a non-zero protaId; reading it regardless would shift everything
  // behind it.
  if (protaId != 0) syncGetInt(b);
  if (syncGetShort(b) != 0) {
    syncGetByte(b);
    syncGetByte(b);
  }
  syncGetShort(b);
  syncGetShort(b);
  syncGetShort(b);
  int ai = syncGetByte(b);
  if (ai != 0) syncGetFloat(b);
  // The state read earlier decides the extra fields. State 101 takes two floats when the type's
  // bodyImage is 0 and one otherwise; unlisted states take none.
  switch (state) {
    case 101:
      if (type.bodyImage == 0) syncGetFloat(b);
      syncGetFloat(b);
      break;
    case 102:
    case 103:
      skipFloats(b, 2);
      break;
    case 104:
    case 109:
      syncGetFloat(b);
      break;
    case 112:
      syncGetFloat(b);
      syncGetInt(b);
      break;
    default:
      break;
  }
  // This condition comes from the type table, not the stream, so a differing table puts the reader
  // out of step.
  if (type.typeFlags & (1u << 18)) syncGetInt(b);
  int phase = syncGetByte(b);
  if (phase == 1) {
    skipFloats(b, 2);
    syncGetInt(b);
  } else if (phase == 2) {
    skipFloats(b, 2);
  }
  if (syncGetByte(b) == 8) {
    syncGetByte(b);
    syncGetByte(b);
  }
  syncGetByte(b);  // hurt
  syncGetInt(b);   // target
  syncGetByte(b);  // alerted
  return skipEffects(b);
}

bool readSpriteCreature(syncBuffer* b, const bichoType& type) {
  int state = syncGetByte(b);
  skipFloats(b, 5);
  if (state == 112) syncGetInt(b);
  if (type.typeFlags & (1u << 18)) syncGetInt(b);
  // Here the type's moveType selects the fields, not the state: 16 takes two floats, an int, a
  // short and a float.
  switch (type.moveType) {
    case 1:
    case 20:
      skipFloats(b, 3);
      break;
    case 2:
    case 8:
    case 11:
      skipFloats(b, 2);
      break;
    case 5:
      syncGetFloat(b);
      break;
    case 6:
    case 7:
    case 29:
      syncGetByte(b);
      syncGetByte(b);
      break;
    case 16:
    case 17:
    case 18:
      skipFloats(b, 2);
      syncGetInt(b);
      syncGetShort(b);
      syncGetFloat(b);
      break;
    case 21:
      syncGetByte(b);
      syncGetByte(b);
      skipFloats(b, 2);
      break;
    case 22:
    case 28:
    case 24:
      syncGetShort(b);
      syncGetShort(b);
      break;
    default:
      break;
  }
  syncGetByte(b);  // alerted
  if (!skipEffects(b)) return false;
  syncGetShort(b);  // spell
  return !syncFailed(b);
}

// The raw blocks add up to 120 bytes (three of 32, then 16 and 8), each small enough for skipRaw.
bool readBossRecord(syncBuffer* b) {
  skipBossBase(b);
  syncGetByte(b);  // foe count
  skipRaw(b, 32);
  skipRaw(b, 32);
  skipRaw(b, 32);
  skipRaw(b, 16);
  skipRaw(b, 8);
  return skipEffects(b);
}

bool readRecord(syncBuffer* b, uint32_t id) {
  int bodyClass = syncGetByte(b);
  uint32_t recordId = syncGetInt(b);
  int typeIndex = syncGetShort(b);
  // Checked before the header values are judged, and before typeIndex selects a type.
  if (syncFailed(b)) return false;
  if (bodyClass < 1 || bodyClass > 15) return syncStreamError(b, "bad creature body class");
  // The record repeats the id from the list entry, so a mismatch shows the reader has lost its
  // place.
  if (recordId != id) return syncStreamError(b, "creature record of another id");
  if (typeIndex >= BICHO_TYPE_MAX) return syncStreamError(b, "bad creature type index");
  const bichoType& type = bichoTypes.records[typeIndex];
  if (bodyClass != 1) syncGetByte(b);  // image set
  switch (bodyClass) {
    case 1:
      return readHumanoid(b, type);
    case 2:
      syncGetByte(b);
      skipFloats(b, 2);
      syncGetByte(b);
      syncGetFloat(b);
      break;
    case 3:
      return readSpriteCreature(b, type);
    case 4:
      syncGetByte(b);
      skipFloats(b, 2);
      break;
    // Classes 5 and 14 are a boss record with trailing floats, three and one.
    case 5:
      if (!readBossRecord(b)) return false;
      skipFloats(b, 3);
      break;
    case 6:
      skipBossBase(b);
      skipRaw(b, 32);
      skipRaw(b, 1);
      skipRaw(b, 12);
      return skipEffects(b);
    case 7:
      skipBossBase(b);
      skipRaw(b, 32);
      skipRaw(b, 1);
      skipRaw(b, 8);
      skipRaw(b, 32);
      return skipEffects(b);
    case 14:
      if (!readBossRecord(b)) return false;
      syncGetFloat(b);
      break;
    // Classes 8 to 13 and 15 arrive here, the range check above having excluded the rest.
    default:
      return readBossRecord(b);
  }
  return !syncFailed(b);
}
}  // namespace

bool downloadBichoList(syncBuffer* b, bichoClientList& list) {
  int n = syncGetByte(b);
  if (syncFailed(b)) return false;
  if (n > ROOM_BICHO_MAX) return syncStreamError(b, "bad creature count");
  for (int i = 0; i < n; i++) {
    uint32_t id = syncGetInt(b);
    int flag = syncGetByte(b);
    if (syncFailed(b)) return false;
    // A zero flag means no record follows the id, so the loop goes straight to the next entry.
    if (flag != 0 && !readRecord(b, id)) return false;
  }
  return !syncFailed(b);
}

void freeBichoClientLists(bichoClientList& list) {
  if (list.records) pfree2(list.records, 0);
  if (list.temp) pfree2(list.temp, 0);
  // Clearing both pointers makes a second call harmless.
  list.records = list.temp = nullptr;
}
