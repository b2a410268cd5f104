// The state-sync stream codec: every value framed by its kind's opening and closing tag so a
// reader out of step notices at the next value.
#include "game/rules/stream/sync_buffer.h"

#include <cstring>

#include "engine/core/error.h"
#include "engine/core/log.h"
#include "engine/files/file.h"

void (*streamPartHook)(int kind, int bytes) = nullptr;

syncBuffer* currentSyncBuffer = nullptr;
uint32_t syncResetCount = 0;

void resetSyncBuffer(syncBuffer* b) {
  b->cursor = 0;
  b->limit = SYNC_BUFFER_SIZE;
  b->peerMode = 0;
  b->failed = 0;
  currentSyncBuffer = b;
  syncResetCount++;
}

bool syncReceiveInPlace(syncBuffer* b, int length) {
  resetSyncBuffer(b);
  b->peerMode = 1;
  if (length < 0 || length > SYNC_BUFFER_SIZE) {
    b->limit = 0;
    b->failed = 1;
    return false;
  }
  b->limit = length;
  return true;
}

bool syncReceive(syncBuffer* b, const void* message, int length) {
  if (!syncReceiveInPlace(b, length)) return false;
  if (length > 0) std::memcpy(b->data, message, size_t(length));
  return true;
}

void dumpSyncBuffer(syncBuffer* b) {
  // The dump is a diagnostic: whether or not it could be written, the stream is lost.
  qv_fileHard::writeWholeFile("dump.dat", USER_FOLDER, b->data, SYNC_BUFFER_SIZE);
  appError("DUMP ERROR");
}

bool syncStreamError(syncBuffer* b, const char* text) {
  if (!b->peerMode) appError("%s", text);
  if (!b->failed) logDropped("log_stream.txt", USER_FOLDER, "dropped message: %s", text);
  b->failed = 1;
  return false;
}

// ---- the stops and faults of the inline writers and readers

const uint8_t syncCodec::noRecord[SYNC_BUFFER_SIZE + SYNC_SPARE_BYTES] = {};

void syncCodec::overflow() { appError("buffer de envio insuficiente"); }

void syncCodec::misdeclaredRecord() { appError("stream record read with a wrong size"); }

// Local streams stop with the dump; peer data only marks the buffer failed.
void syncCodec::readFault(syncBuffer* b) {
  if (!b->peerMode) dumpSyncBuffer(b);
  b->failed = 1;
}

// The payload may not run past the received length (peer) or the buffer (local).
const uint8_t* syncCodec::takeChecked(syncBuffer* b, uint8_t open, uint8_t close, int64_t payload) {
  if (b->failed) return nullptr;
  int64_t start = b->cursor;
  if (start < 0 || start + payload + 2 > b->limit || b->data[start] != open ||
      b->data[start + payload + 1] != close) {
    readFault(b);
    return nullptr;
  }
  b->cursor = int32_t(start + payload + 2);
  return b->data + start + 1;
}

void syncCodec::getWStringChecked(syncBuffer* b, wchar* dst, int capacity) {
  if (capacity > 0) dst[0] = 0;
  if (b->failed) return;
  int32_t start = b->cursor;
  if (start < 0 || start >= b->limit || b->data[start] != SYNC_TAG_WSTRING) {
    readFault(b);
    return;
  }
  b->cursor++;
  int L = int16_t(syncGetShort(b));
  if (b->failed) return;
  if (L < 0 || L + 1 > capacity) {
    readFault(b);
    return;
  }
  int64_t at = b->cursor;
  if (at + 2 * int64_t(L) + 1 > b->limit || b->data[at + 2 * L] != SYNC_END_WSTRING) {
    readFault(b);
    return;
  }
  for (int i = 0; i < L; i++) dst[i] = wchar(load16(b->data + at + 2 * i));
  dst[L] = 0;
  b->cursor = int32_t(at + 2 * L + 1);
}
