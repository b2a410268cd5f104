// syncBuffer: the state-sync stream of tagged little-endian values between the world pass,
// the view and the network messages, with its local (fatal) and peer (soft-failing) readers.
#pragma once

#include <cstdint>

#include "engine/text/wtext.h"

constexpr int SYNC_BUFFER_SIZE = 65536;

// Opening tag of kind k is 144 + k, closing tag 160 + k.
constexpr uint8_t SYNC_TAG_BYTE = 145, SYNC_END_BYTE = 161;
constexpr uint8_t SYNC_TAG_SHORT = 146, SYNC_END_SHORT = 162;
constexpr uint8_t SYNC_TAG_INT = 148, SYNC_END_INT = 164;
constexpr uint8_t SYNC_TAG_FLOAT = 149, SYNC_END_FLOAT = 165;
constexpr uint8_t SYNC_TAG_BYTES = 150, SYNC_END_BYTES = 166;
constexpr uint8_t SYNC_TAG_WSTRING = 151, SYNC_END_WSTRING = 167;

// The byte value that closes most records.
constexpr uint8_t SYNC_RECORD_END = 'E';

struct syncBuffer {
  uint8_t data[SYNC_BUFFER_SIZE];
  int32_t cursor;   // offset of the next byte to write or read
  // Peer mode holds what another machine sent: reads stay within `limit` (the received
  // length) and a bad value sets `failed` instead of stopping the program.
  int32_t limit;
  uint8_t peerMode;
  uint8_t failed;   // sticky until the next reset; every read then gives 0
};

// The buffer most recently reset; record writers and readers take it from here.
extern syncBuffer* currentSyncBuffer;
extern uint32_t syncResetCount;

// Back to the start in local mode: the stream the game writes and reads itself.
void resetSyncBuffer(syncBuffer* b);
// Resets the buffer in peer mode over a received message. A length outside 0..65536 is
// refused before anything is copied: false, and the buffer is left failed.
bool syncReceive(syncBuffer* b, const void* message, int length);
// Peer mode over bytes already in the buffer (length of them valid); same refusal.
bool syncReceiveInPlace(syncBuffer* b, int length);

// Bytes written since the reset (the length to send).
inline int syncLength(const syncBuffer* b) { return b->cursor; }
inline bool syncFailed(const syncBuffer* b) { return b->failed != 0; }

void syncPutByte(syncBuffer* b, uint8_t v);
// Values above 32767 become 32767; negative values keep their low 16 bits.
void syncPutShort(syncBuffer* b, int32_t v);
void syncPutInt(syncBuffer* b, uint32_t v);
void syncPutFloat(syncBuffer* b, float v);
void syncPutBytes(syncBuffer* b, const void* block, int n);
void syncPutWString(syncBuffer* b, const wchar* text);
// A plain byte without tags: the end marks that readers find by looking at the byte under
// the cursor.
void syncPutMark(syncBuffer* b, uint8_t v);

uint8_t syncGetByte(syncBuffer* b);
// The 16 bits zero-extended (0..65535); signed quantities take them as int16_t.
int32_t syncGetShort(syncBuffer* b);
uint32_t syncGetInt(syncBuffer* b);
float syncGetFloat(syncBuffer* b);
// Copies n bytes; a failed read zero-fills the destination.
void syncGetBytes(syncBuffer* b, void* dst, int n);
// Reads at most capacity - 1 units and terminates; a failed read leaves an empty text.
void syncGetWString(syncBuffer* b, wchar* dst, int capacity);
// Reads a byte value that must be 'E'; true when it was.
bool syncExpectEnd(syncBuffer* b);

// A value that arrived well framed but cannot be right (a count, an index or a coordinate
// outside its table): a local stream stops the program with the text; a peer's message is
// logged and the buffer marked failed, so the rest of it is dropped. Always false.
bool syncStreamError(syncBuffer* b, const char* text);

// Writes the whole data area to "dump.dat" in the per-user folder and stops with "DUMP ERROR".
[[noreturn]] void dumpSyncBuffer(syncBuffer* b);
