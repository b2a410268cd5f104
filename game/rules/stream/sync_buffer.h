// syncBuffer: the state-sync stream of tagged little-endian values between the world pass,
// the view and the network messages, with its local (fatal) and peer (soft-failing) readers.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "engine/core/utils.h"
#include "engine/text/wtext.h"

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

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

// Texts of up to this many units (with their terminator) that a record reads into an array
// are copied as one fixed-size block.
constexpr int SYNC_SHORT_TEXT_UNITS = 16;
// Bytes past the data area that a record writer may scribble on (it stores each small value as
// one whole word, whose last bytes the next value overwrites) and a record reader may load
// (its tag window and a short text's fixed-size block reach past the record): at least the tag
// window of a record reader and twice SYNC_SHORT_TEXT_UNITS.
constexpr int SYNC_SPARE_BYTES = 48;

// On cache lines: the stream is copied whole into messages and frames.
struct alignas(64) syncBuffer {
  // The stream is the first SYNC_BUFFER_SIZE bytes; the rest is never sent or read.
  uint8_t data[SYNC_BUFFER_SIZE + SYNC_SPARE_BYTES];
  int32_t cursor;   // offset of the next byte to write or read
  // Peer mode holds what another machine sent: reads stay within `limit` (the received
  // length) and a bad value sets `failed` instead of stopping the program.
  int32_t limit;
  uint8_t peerMode;
  // Sticky until the next reset; every read then gives 0. A bool rather than a byte: a byte's
  // reads may see any store, a bool's only a bool's, so a loop of records can read it once.
  bool failed;
};

// Called (when set) by the frame reader after each part it read: a frame message by its id, a
// room-update chunk by 100 + its id, with the bytes the part took. The benchmarks split the
// streams by kind with it.
extern void (*streamPartHook)(int kind, int bytes);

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

// The value writers and readers run for every value of every seat's stream, so they are
// inline: one bound check per value with the tags folded into it; only the stops and the
// faults leave the line.
namespace syncCodec {
// The writer's stop: "buffer de envio insuficiente".
[[noreturn]] void overflow();
// The whole check of one framed value after the quick one failed: the payload, or null after
// the fault (a local stream stops with the dump, a peer's is marked failed).
const uint8_t* takeChecked(syncBuffer* b, uint8_t open, uint8_t close, int64_t payload);
void getWStringChecked(syncBuffer* b, wchar* dst, int capacity);
void readFault(syncBuffer* b);

constexpr bool LITTLE_HOST = std::endian::native == std::endian::little;

// The whole value must fit with room to spare: a value that would bring the cursor to the
// end of the buffer is refused, and nothing of it is stored. A negative cursor is refused too.
// The writers store the value first and move the cursor last, so the compiler may keep the
// cursor in a register from one value to the next.
inline uint32_t room(const syncBuffer* b, uint64_t bytes) {
  uint64_t at = uint32_t(b->cursor);
  if (at + bytes >= uint64_t(SYNC_BUFFER_SIZE)) [[unlikely]]
    overflow();
  return uint32_t(at);
}

inline void store16(uint8_t* p, uint16_t v) {
  if constexpr (LITTLE_HOST) {
    std::memcpy(p, &v, 2);
  } else {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
  }
}
inline void store32(uint8_t* p, uint32_t v) {
  if constexpr (LITTLE_HOST) {
    std::memcpy(p, &v, 4);
  } else {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
  }
}
inline uint16_t load16(const uint8_t* p) {
  if constexpr (LITTLE_HOST) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
  } else {
    return uint16_t(p[0] | p[1] << 8);
  }
}
inline uint32_t load32(const uint8_t* p) {
  if constexpr (LITTLE_HOST) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  } else {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  }
}

// Texts are mostly short (names, lines of a message): copied in a few fixed-size moves.
inline void putUnits(uint8_t* p, const wchar* text, int n) {
  if constexpr (LITTLE_HOST)
    copyShortBytes(p, text, 2 * size_t(n));
  else
    for (int i = 0; i < n; i++) store16(p + 2 * i, uint16_t(text[i]));
}
inline void getUnits(wchar* dst, const uint8_t* p, int n) {
  if constexpr (LITTLE_HOST)
    copyShortBytes(dst, p, 2 * size_t(n));
  else
    for (int i = 0; i < n; i++) dst[i] = wchar(load16(p + 2 * i));
}

// A short value: above 32767 becomes 32767, negative values keep their low 16 bits.
inline void shortAt(uint8_t* p, int32_t v) {
  if (v > 32767) v = 32767;
  p[0] = SYNC_TAG_SHORT;
  store16(p + 1, uint16_t(uint32_t(v) & 0xFFFFu));
  p[3] = SYNC_END_SHORT;
}

inline void word32(syncBuffer* b, uint8_t open, uint32_t v, uint8_t close) {
  uint32_t at = room(b, 6);
  uint8_t* p = b->data + at;
  p[0] = open;
  store32(p + 1, v);
  p[5] = close;
  b->cursor = int32_t(at + 6);
}

// The payload of one value framed by open/close: the bound (the received length for a peer,
// the buffer for a local stream), the stickiness and both tags in one test.
inline const uint8_t* take(syncBuffer* b, uint8_t open, uint8_t close, uint32_t payload) {
  uint64_t at = uint32_t(b->cursor);
  uint64_t end = at + payload + 2;
  if (end <= uint32_t(b->limit) && !b->failed && b->data[at] == open && b->data[end - 1] == close)
      [[likely]] {
    b->cursor = int32_t(end);
    return b->data + at + 1;
  }
  return takeChecked(b, open, close, payload);
}

inline void store64(uint8_t* p, uint64_t v) {
  if constexpr (LITTLE_HOST) {
    std::memcpy(p, &v, 8);
  } else {
    store32(p, uint32_t(v));
    store32(p + 4, uint32_t(v >> 32));
  }
}

inline uint64_t load64(const uint8_t* p) {
  if constexpr (LITTLE_HOST) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  } else {
    return uint64_t(load32(p)) | uint64_t(load32(p + 4)) << 32;
  }
}

// A value of up to four bytes lies with both its tags in one 8-byte word: one load and one
// compare check the frame, and the payload comes from the same word. The word may reach past
// the value (never past the received length); a value within eight bytes of the end takes the
// whole check instead. Nothing of a failed read is taken: 0.
template <uint32_t PAYLOAD>
inline uint32_t takeSmall(syncBuffer* b, uint8_t open, uint8_t close) {
  static_assert(PAYLOAD >= 1 && PAYLOAD <= 4);
  constexpr int CLOSE_SHIFT = 8 * (PAYLOAD + 1);
  constexpr uint64_t FRAME_MASK = 0xFFu | uint64_t(0xFF) << CLOSE_SHIFT;
  constexpr uint64_t VALUE_MASK = PAYLOAD == 4 ? 0xFFFFFFFFu : (uint64_t(1) << (8 * PAYLOAD)) - 1;
  uint64_t at = uint32_t(b->cursor);
  if (at + 8 <= uint32_t(b->limit) && !b->failed) [[likely]] {
    uint64_t word = load64(b->data + at);
    if ((word & FRAME_MASK) == (open | uint64_t(close) << CLOSE_SHIFT)) [[likely]] {
      b->cursor = int32_t(at + PAYLOAD + 2);
      return uint32_t((word >> 8) & VALUE_MASK);
    }
  }
  const uint8_t* p = takeChecked(b, open, close, PAYLOAD);
  if (!p) return 0;
  uint32_t v = 0;
  for (uint32_t i = 0; i < PAYLOAD; i++) v |= uint32_t(p[i]) << (8 * i);
  return v;
}
}  // namespace syncCodec

inline void syncPutByte(syncBuffer* b, uint8_t v) {
  uint32_t at = syncCodec::room(b, 3);
  uint8_t* p = b->data + at;
  p[0] = SYNC_TAG_BYTE;
  p[1] = v;
  p[2] = SYNC_END_BYTE;
  b->cursor = int32_t(at + 3);
}

// A plain byte without tags: the end marks that readers find by looking at the byte under
// the cursor.
inline void syncPutMark(syncBuffer* b, uint8_t v) {
  uint32_t at = syncCodec::room(b, 1);
  b->data[at] = v;
  b->cursor = int32_t(at + 1);
}

// Values above 32767 become 32767; negative values keep their low 16 bits.
inline void syncPutShort(syncBuffer* b, int32_t v) {
  uint32_t at = syncCodec::room(b, 4);
  syncCodec::shortAt(b->data + at, v);
  b->cursor = int32_t(at + 4);
}

inline void syncPutInt(syncBuffer* b, uint32_t v) { syncCodec::word32(b, SYNC_TAG_INT, v, SYNC_END_INT); }

inline void syncPutFloat(syncBuffer* b, float v) {
  syncCodec::word32(b, SYNC_TAG_FLOAT, std::bit_cast<uint32_t>(v), SYNC_END_FLOAT);
}

inline void syncPutBytes(syncBuffer* b, const void* block, int n) {
  if (n < 0) syncCodec::overflow();
  uint32_t at = syncCodec::room(b, uint64_t(n) + 2);
  uint8_t* p = b->data + at;
  p[0] = SYNC_TAG_BYTES;
  if (n > 0) std::memcpy(p + 1, block, size_t(n));
  p[n + 1] = SYNC_END_BYTES;
  b->cursor = int32_t(at + uint32_t(n) + 2);
}

inline void syncPutWString(syncBuffer* b, const wchar* text) {
  int n = 0;
  if (text)
    while (text[n]) n++;
  // Anything longer than a short can hold would not fit the buffer either.
  uint32_t at = syncCodec::room(b, 2 * uint64_t(n) + 6);
  uint8_t* p = b->data + at;
  p[0] = SYNC_TAG_WSTRING;
  syncCodec::shortAt(p + 1, n);
  syncCodec::putUnits(p + 5, text, n);
  p[5 + 2 * n] = SYNC_END_WSTRING;
  b->cursor = int32_t(at + 2 * uint32_t(n) + 6);
}

inline uint8_t syncGetByte(syncBuffer* b) { return uint8_t(syncCodec::takeSmall<1>(b, SYNC_TAG_BYTE, SYNC_END_BYTE)); }

// The 16 bits zero-extended (0..65535); signed quantities take them as int16_t.
inline int32_t syncGetShort(syncBuffer* b) { return int32_t(syncCodec::takeSmall<2>(b, SYNC_TAG_SHORT, SYNC_END_SHORT)); }

inline uint32_t syncGetInt(syncBuffer* b) { return syncCodec::takeSmall<4>(b, SYNC_TAG_INT, SYNC_END_INT); }

inline float syncGetFloat(syncBuffer* b) {
  return std::bit_cast<float>(syncCodec::takeSmall<4>(b, SYNC_TAG_FLOAT, SYNC_END_FLOAT));
}

// Copies n bytes; a failed read zero-fills the destination.
inline void syncGetBytes(syncBuffer* b, void* dst, int n) {
  if (n < 0) {
    syncCodec::readFault(b);
    return;
  }
  const uint8_t* p = syncCodec::take(b, SYNC_TAG_BYTES, SYNC_END_BYTES, uint32_t(n));
  if (n == 0) return;
  if (p)
    std::memcpy(dst, p, size_t(n));
  else
    std::memset(dst, 0, size_t(n));
}

// Reads at most capacity - 1 units and terminates; a failed read leaves an empty text.
inline void syncGetWString(syncBuffer* b, wchar* dst, int capacity) {
  // The tag, the length as a framed short, the units and the closing tag. The three head bytes
  // are compared in one masked word, and the tests are joined without short-circuits: one
  // branch for the common text. A text that ends within 8 bytes of the received length takes
  // the whole check.
  constexpr uint64_t HEAD_MASK = 0xFFFFu | uint64_t(0xFF) << 32;
  constexpr uint64_t HEAD = SYNC_TAG_WSTRING | SYNC_TAG_SHORT << 8 | uint64_t(SYNC_END_SHORT) << 32;
  uint64_t at = uint32_t(b->cursor);
  uint64_t limit = uint32_t(b->limit);
  if (at + 8 <= limit && !b->failed) [[likely]] {
    const uint8_t* p = b->data + at;
    uint64_t w = syncCodec::load64(p);
    uint32_t length = uint32_t(int32_t(int16_t(uint16_t(w >> 16))));
    uint64_t end = at + 6 + 2 * uint64_t(length);
    bool fits = ((w & HEAD_MASK) == HEAD) & (int64_t(length) < int64_t(capacity)) & (end <= limit);
    if (fits && b->data[end - 1] == SYNC_END_WSTRING) [[likely]] {
      syncCodec::getUnits(dst, p + 5, int(length));
      dst[length] = 0;
      b->cursor = int32_t(end);
      return;
    }
  }
  syncCodec::getWStringChecked(b, dst, capacity);
}

// ---- records: one bound check for a whole group of values ----
// The writers of the stream's common records (creatures, items, the bench's mixed groups) know
// the most their record can take. syncBeginRecord checks that once, with the same room to spare
// as a single value; the values then go in without a check of their own, and syncEndRecord
// moves the cursor past what was written. The bytes are exactly those of the single-value
// writers, so readers see no difference. A small value goes in as one store of a whole word
// (its tags, its payload and up to two bytes past it, which the next value overwrites or which
// lie past the cursor, at worst in the buffer's spare bytes).
struct syncRecordOut {
  // The next value's first byte, and its place in the stream: the cursor the record leaves
  // follows from the place, without a step back from the pointer.
  uint8_t* p;
  uint64_t at;
#ifndef NDEBUG
  const uint8_t* limit;  // the end of the reservation: a record that outgrows it is a bug
  void check(uint32_t n) const {
    if (p + n > limit) syncCodec::overflow();
  }
#else
  void check(uint32_t) const {}
#endif
  void byte(uint8_t v) {
    check(3);
    syncCodec::store32(p, SYNC_TAG_BYTE | uint32_t(v) << 8 | uint32_t(SYNC_END_BYTE) << 16);
    p += 3;
    at += 3;
  }
  // Above 32767 becomes 32767, negative values keep their low 16 bits, as syncPutShort.
  void shortValue(int32_t v) {
    check(4);
    if (v > 32767) v = 32767;
    syncCodec::store32(p, SYNC_TAG_SHORT | (uint32_t(v) & 0xFFFFu) << 8 | uint32_t(SYNC_END_SHORT) << 24);
    p += 4;
    at += 4;
  }
  void word(uint8_t open, uint32_t v, uint8_t close) {
    check(6);
    syncCodec::store64(p, open | uint64_t(v) << 8 | uint64_t(close) << 40);
    p += 6;
    at += 6;
  }
  void int32(uint32_t v) { word(SYNC_TAG_INT, v, SYNC_END_INT); }
  void float32(float v) { word(SYNC_TAG_FLOAT, std::bit_cast<uint32_t>(v), SYNC_END_FLOAT); }
  // n must be known to the reservation (a fixed-size block).
  void bytes(const void* block, uint32_t n) {
    check(n + 2);
    p[0] = SYNC_TAG_BYTES;
    std::memcpy(p + 1, block, n);
    p[n + 1] = SYNC_END_BYTES;
    p += n + 2;
    at += n + 2;
  }
  // A text of at most maxUnits units (the reservation counts 2 * maxUnits + 6 bytes); a longer
  // one is cut there.
  void wstring(const wchar* text, int maxUnits) {
    int n = 0;
    if (text)
      while (n < maxUnits && text[n]) n++;
    check(2 * uint32_t(n) + 6);
    // The tag and the length as a framed short in one word; the units overwrite its last bytes.
    syncCodec::store64(p, SYNC_TAG_WSTRING | SYNC_TAG_SHORT << 8 | uint64_t(uint32_t(n) & 0xFFFFu) << 16 |
                              uint64_t(SYNC_END_SHORT) << 32);
    syncCodec::putUnits(p + 5, text, n);
    p[5 + 2 * n] = SYNC_END_WSTRING;
    p += 2 * n + 6;
    at += 2 * uint32_t(n) + 6;
  }
};

// The bytes a text of up to maxUnits units takes in a record.
constexpr uint32_t syncWStringBytes(int maxUnits) { return 2 * uint32_t(maxUnits) + 6; }

inline syncRecordOut syncBeginRecord(syncBuffer* b, uint32_t maxBytes) {
  uint32_t at = syncCodec::room(b, maxBytes);
#ifndef NDEBUG
  return {b->data + at, at, b->data + at + maxBytes};
#else
  return {b->data + at, at};
#endif
}
inline void syncEndRecord(syncBuffer* b, const syncRecordOut& r) { b->cursor = int32_t(r.at); }

namespace syncCodec {
// What a record reader reads when its record is not all there: zeros, whose tags never match.
extern const uint8_t noRecord[SYNC_BUFFER_SIZE + SYNC_SPARE_BYTES];
// The stop of a record reader whose reads took other than the size it declared.
[[noreturn]] void misdeclaredRecord();
}  // namespace syncCodec

// The reading side of a record: syncBeginRead checks once that the whole record, with each of
// its texts at its least (syncWStringBytes(0)), lies within the received length (and that the
// buffer has not failed); each value then notes its tags, and syncEndRead compares them all and
// decides once: a record that was not whole or not well framed is the same fault as a bad
// single value (a local stream stops with the dump, a peer's is marked failed), and its values
// must not be used. A record that is not all there reads zeros rather than bytes past the
// received length.
//
// The tags of the record's first SYNC_TAG_WINDOW bytes (those before any text's units, whose
// places are fixed) go into a pattern and a mask; once the calls are inlined both are
// constants, and syncEndRead compares the window with a few vector operations instead of two
// compares per value. The window may reach past the record (into the buffer's spare bytes at
// worst): the mask keeps those bytes out. Tags past the window or after a text's units are
// compared one by one.
constexpr uint32_t SYNC_TAG_WINDOW = 48;

static_assert(SYNC_SPARE_BYTES >= int(SYNC_TAG_WINDOW) && SYNC_SPARE_BYTES >= 2 * SYNC_SHORT_TEXT_UNITS);

namespace syncCodec {
typedef uint8_t tagLane __attribute__((vector_size(16)));

// Nonzero when any byte of the lane is. With SSE2 its pairs of bytes are narrowed into eight
// with signed saturation, which keeps every nonzero pair nonzero, and taken as one word: one
// step fewer than joining the two halves.
inline uint64_t anyLane(tagLane lane) {
#if defined(__SSE2__) && defined(__x86_64__)
  __m128i v;
  std::memcpy(&v, &lane, 16);
  return uint64_t(_mm_cvtsi128_si64(_mm_packs_epi16(v, v)));
#else
  uint64_t halves[2];
  std::memcpy(halves, &lane, 16);
  return halves[0] | halves[1];
#endif
}
}  // namespace syncCodec

struct syncRecordIn {
  const uint8_t* p;  // the record's first byte
  uint32_t at;       // its place in the stream
  uint32_t off;      // where the next value starts, from p
  uint32_t bad;
  // Where the record ends with its texts so far and the least of those still to come, and the
  // received length it must stay within: a text whose units would take it past is a fault.
  uint64_t end, limit;
  // Set once a text's units are read: the places that follow depend on its length.
  bool pastText;
  // Each lane a member of its own: the compiler keeps them as constants only so.
  syncCodec::tagLane tags0, tags1, tags2, mask0, mask1, mask2;

  void tag(uint32_t at, uint8_t t) {
    if (!pastText && at < SYNC_TAG_WINDOW) {
      if (at < 16) {
        tags0[at] = t;
        mask0[at] = 0xFF;
      } else if (at < 32) {
        tags1[at - 16] = t;
        mask1[at - 16] = 0xFF;
      } else {
        tags2[at - 32] = t;
        mask2[at - 32] = 0xFF;
      }
    } else {
      bad |= uint32_t(p[at]) - t;
    }
  }
  uint8_t byte() {
    tag(off, SYNC_TAG_BYTE);
    uint8_t v = p[off + 1];
    tag(off + 2, SYNC_END_BYTE);
    off += 3;
    return v;
  }
  // The 16 bits zero-extended, as syncGetShort gives them.
  int32_t shortValue() {
    tag(off, SYNC_TAG_SHORT);
    int32_t v = syncCodec::load16(p + off + 1);
    tag(off + 3, SYNC_END_SHORT);
    off += 4;
    return v;
  }
  uint32_t word(uint8_t openTag, uint8_t closeTag) {
    tag(off, openTag);
    uint32_t v = syncCodec::load32(p + off + 1);
    tag(off + 5, closeTag);
    off += 6;
    return v;
  }
  uint32_t int32() { return word(SYNC_TAG_INT, SYNC_END_INT); }
  float float32() { return std::bit_cast<float>(word(SYNC_TAG_FLOAT, SYNC_END_FLOAT)); }
  void bytes(void* dst, uint32_t n) {
    tag(off, SYNC_TAG_BYTES);
    std::memcpy(dst, p + off + 1, n);
    tag(off + n + 1, SYNC_END_BYTES);
    off += n + 2;
  }
  // At most capacity - 1 units (capacity >= 1), terminated; a text that is too long for dst or
  // for what was received reads as empty and fails the record.
  void wstring(wchar* dst, int capacity) {
    const uint8_t* head = p + off;
    uint64_t units = textUnits(capacity);
    syncCodec::getUnits(dst, head + 5, int(units));
    dst[units] = 0;
  }
  // Into an array, whose size is the capacity. A short one takes the whole array's worth of
  // bytes in one copy, without a branch on the text's length; what lies past the terminator
  // is left unspecified.
  template <int N>
  void wstring(wchar (&dst)[N]) {
    if constexpr (N <= SYNC_SHORT_TEXT_UNITS && syncCodec::LITTLE_HOST) {
      const uint8_t* head = p + off;
      uint64_t units = textUnits(N);
      std::memcpy(dst, head + 5, 2 * N);
      dst[units] = 0;
    } else {
      wstring(dst, N);
    }
  }

 private:
  // The text's head noted, its length bounded by dst and by what was received, and its closing
  // tag compared: the units to take (0 after a fault).
  uint64_t textUnits(int capacity) {
    tag(off, SYNC_TAG_WSTRING);
    // The length as a framed short.
    tag(off + 1, SYNC_TAG_SHORT);
    tag(off + 4, SYNC_END_SHORT);
    // The length is taken unsigned: a negative one is then above 32767, more than any
    // destination or message can hold.
    uint64_t units = syncCodec::load16(p + off + 2);
    end += 2 * units;
    if (units >= uint64_t(uint32_t(capacity)) || end > limit) [[unlikely]] {
      bad |= 1;
      units = 0;
    }
    pastText = true;
    off += 6 + 2 * uint32_t(units);
    tag(off - 1, SYNC_END_WSTRING);
    return units;
  }
};

// bytes: the record's whole size (each text at its least), at most the buffer's.
inline syncRecordIn syncBeginRead(const syncBuffer* b, uint32_t bytes) {
  uint64_t at = uint32_t(b->cursor);
  uint64_t limit = uint32_t(b->limit);
  // Both tests taken, not one after the other: the failed flag is then read in every record,
  // and the compiler may read it once before a loop of records.
  bool whole = (at + bytes <= limit) & !b->failed;
  syncRecordIn r{};
  r.at = uint32_t(at);
  r.end = at + bytes;
  r.limit = limit;
  // A record that is not all there reads zeros, whose tags never match.
  if (whole) [[likely]]
    r.p = b->data + at;
  else
    r.p = syncCodec::noRecord;
  return r;
}
// True when the record was whole and well framed; the cursor is then past it.
inline bool syncEndRead(syncBuffer* b, const syncRecordIn& r) {
  syncCodec::tagLane lane0, lane1, lane2;
  std::memcpy(&lane0, r.p, 16);
  std::memcpy(&lane1, r.p + 16, 16);
  std::memcpy(&lane2, r.p + 32, 16);
  syncCodec::tagLane miss = ((lane0 & r.mask0) ^ r.tags0) | ((lane1 & r.mask1) ^ r.tags1) | ((lane2 & r.mask2) ^ r.tags2);
  if ((r.bad | syncCodec::anyLane(miss)) != 0) [[unlikely]] {
    syncCodec::readFault(b);
    return false;
  }
  // From the record's declared size and its texts' lengths rather than from what its reads
  // took: the next record's place then follows from the last text's length in one step. A
  // reader whose reads do not add up to the size it declared is a bug.
#ifndef NDEBUG
  if (r.end != uint64_t(r.at) + r.off) syncCodec::misdeclaredRecord();
#endif
  b->cursor = int32_t(r.end);
  return true;
}

// Reads a byte value that must be 'E'; true when it was.
inline bool syncExpectEnd(syncBuffer* b) {
  uint8_t v = syncGetByte(b);
  if (b->failed) return false;
  if (v != SYNC_RECORD_END) [[unlikely]] {
    syncCodec::readFault(b);
    return false;
  }
  return true;
}

// A value that arrived well framed but cannot be right (a count, an index or a coordinate
// outside its table): a local stream stops the program with the text; a peer's message is
// logged and the buffer marked failed, so the rest of it is dropped. Always false.
bool syncStreamError(syncBuffer* b, const char* text);

// Writes the whole data area to "dump.dat" in the per-user folder and stops with "DUMP ERROR".
[[noreturn]] void dumpSyncBuffer(syncBuffer* b);
