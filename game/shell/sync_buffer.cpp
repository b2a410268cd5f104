// The state-sync stream codec: every value framed by its kind's opening and closing tag so a
// reader out of step notices at the next value.
#include "game/shell/sync_buffer.h"

#include <cstring>

#include "engine/core/error.h"
#include "engine/core/log.h"
#include "engine/files/file.h"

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
  if (!b->failed) logMisc.writeLinef("log_stream.txt", USER_FOLDER, "dropped message: %s", text);
  b->failed = 1;
  return false;
}

// ---- writing

// The whole value must fit with room to spare: a value that would bring the cursor to the
// end of the buffer is refused, and nothing of it is stored.
static uint8_t* reserve(syncBuffer* b, int64_t bytes) {
  if (b->cursor < 0 || int64_t(b->cursor) + bytes >= SYNC_BUFFER_SIZE)
    appError("buffer de envio insuficiente");
  uint8_t* p = b->data + b->cursor;
  b->cursor += int32_t(bytes);
  return p;
}

static void storeU16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

static void storeU32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

void syncPutByte(syncBuffer* b, uint8_t v) {
  uint8_t* p = reserve(b, 3);
  p[0] = SYNC_TAG_BYTE;
  p[1] = v;
  p[2] = SYNC_END_BYTE;
}

void syncPutMark(syncBuffer* b, uint8_t v) { *reserve(b, 1) = v; }

static void putShortAt(uint8_t* p, int32_t v) {
  if (v > 32767) v = 32767;
  p[0] = SYNC_TAG_SHORT;
  storeU16(p + 1, uint16_t(uint32_t(v) & 0xFFFFu));
  p[3] = SYNC_END_SHORT;
}

void syncPutShort(syncBuffer* b, int32_t v) { putShortAt(reserve(b, 4), v); }

void syncPutInt(syncBuffer* b, uint32_t v) {
  uint8_t* p = reserve(b, 6);
  p[0] = SYNC_TAG_INT;
  storeU32(p + 1, v);
  p[5] = SYNC_END_INT;
}

void syncPutFloat(syncBuffer* b, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  uint8_t* p = reserve(b, 6);
  p[0] = SYNC_TAG_FLOAT;
  storeU32(p + 1, bits);
  p[5] = SYNC_END_FLOAT;
}

void syncPutBytes(syncBuffer* b, const void* block, int n) {
  if (n < 0) appError("buffer de envio insuficiente");
  uint8_t* p = reserve(b, int64_t(n) + 2);
  p[0] = SYNC_TAG_BYTES;
  if (n > 0) std::memcpy(p + 1, block, size_t(n));
  p[n + 1] = SYNC_END_BYTES;
}

void syncPutWString(syncBuffer* b, const wchar* text) {
  int n = text ? wlen(text) : 0;
  // Anything longer than a short can hold would not fit the buffer either.
  uint8_t* p = reserve(b, 2 * int64_t(n) + 6);
  p[0] = SYNC_TAG_WSTRING;
  putShortAt(p + 1, n);
  for (int i = 0; i < n; i++) storeU16(p + 5 + 2 * i, uint16_t(text[i]));
  p[5 + 2 * n] = SYNC_END_WSTRING;
}

// ---- reading

// Local streams stop with the dump; peer data only marks the buffer failed.
static void readFault(syncBuffer* b) {
  if (!b->peerMode) dumpSyncBuffer(b);
  b->failed = 1;
}

// The payload of one value framed by open/close, or null after a fault. The payload may
// not run past the received length (peer) or the buffer (local).
static const uint8_t* take(syncBuffer* b, uint8_t open, uint8_t close, int64_t payload) {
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

static uint16_t loadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
static uint32_t loadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint8_t syncGetByte(syncBuffer* b) {
  const uint8_t* p = take(b, SYNC_TAG_BYTE, SYNC_END_BYTE, 1);
  return p ? p[0] : 0;
}

int32_t syncGetShort(syncBuffer* b) {
  const uint8_t* p = take(b, SYNC_TAG_SHORT, SYNC_END_SHORT, 2);
  return p ? loadU16(p) : 0;
}

uint32_t syncGetInt(syncBuffer* b) {
  const uint8_t* p = take(b, SYNC_TAG_INT, SYNC_END_INT, 4);
  return p ? loadU32(p) : 0;
}

float syncGetFloat(syncBuffer* b) {
  const uint8_t* p = take(b, SYNC_TAG_FLOAT, SYNC_END_FLOAT, 4);
  uint32_t bits = p ? loadU32(p) : 0;
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

void syncGetBytes(syncBuffer* b, void* dst, int n) {
  const uint8_t* p = n >= 0 ? take(b, SYNC_TAG_BYTES, SYNC_END_BYTES, n) : nullptr;
  if (n < 0) readFault(b);
  if (n <= 0) return;
  if (p)
    std::memcpy(dst, p, size_t(n));
  else
    std::memset(dst, 0, size_t(n));
}

void syncGetWString(syncBuffer* b, wchar* dst, int capacity) {
  if (capacity > 0) dst[0] = 0;
  if (b->failed) return;
  int32_t start = b->cursor;
  if (start >= b->limit || b->data[start] != SYNC_TAG_WSTRING) {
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
  for (int i = 0; i < L; i++) dst[i] = wchar(loadU16(b->data + at + 2 * i));
  dst[L] = 0;
  b->cursor = int32_t(at + 2 * L + 1);
}

bool syncExpectEnd(syncBuffer* b) {
  uint8_t v = syncGetByte(b);
  if (b->failed) return false;
  if (v != SYNC_RECORD_END) {
    readFault(b);
    return false;
  }
  return true;
}
