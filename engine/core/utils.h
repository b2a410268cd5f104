// Engine utilities: growable lists and the other small helpers of the engine.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/text/wtext.h"

// Grows *block (capacity *capacity entries) when index >= capacity; see the algorithm in
// utils.cpp. Keeps the contents and the block's label.
void checkListGrow(void** block, int index, int* capacity, int step);

template <typename T>
void checkList(T** block, int index, int* capacity, int step) {
  checkListGrow(reinterpret_cast<void**>(block), index, capacity, step);
}

// Convenience used by byte buffers: returns the (possibly new) block.
inline char* checkList(char* block, int index, int* capacity, int step) {
  checkList(&block, index, capacity, step);
  return block;
}

// Values and geometry. The frame-dependent ones read the engine clock's dt.
float approach(float value, float target, float speed, float tolerance);
float approachClamped(float value, float target, float speed, float maxStep);
float approachStep(float value, float target, float step);
float clampF(float x, float min, float max);
int clampInt(int x, int min, int max);
// A float from a file or a peer as an integer: clamped into min..max first (NaN gives min),
// since converting a value the integer cannot hold is undefined.
int32_t floatToIntClamped(float x, int32_t min, int32_t max);
int minInt(int a, int b);
float distance2d(float x1, float y1, float x2, float y2);
float degToRad(float angle);
float radToDeg(float angle);
void swapF32(float& a, float& b);
void swapU32(uint32_t& a, uint32_t& b);
// Closed ranges: touching edges overlap; each rectangle's corners may come in any order.
// Whether two rectangles, each given by two corners in any order, overlap (edges included).
// Inline: the hit pass asks it for every zone and creature of a room.
inline bool rectsOverlap(float ax1, float ay1, float ax2, float ay2, float bx1, float by1, float bx2, float by2) {
  if (ax1 > ax2) { const float t = ax1; ax1 = ax2; ax2 = t; }
  if (ay1 > ay2) { const float t = ay1; ay1 = ay2; ay2 = t; }
  if (bx1 > bx2) { const float t = bx1; bx1 = bx2; bx2 = t; }
  if (by1 > by2) { const float t = by1; by1 = by2; by2 = t; }
  return ax1 <= bx2 && bx1 <= ax2 && ay1 <= by2 && by1 <= ay2;
}
// Divides both by the larger magnitude; 0 (unchanged) when both are 0.
int normalizeMax(float& x, float& y);
float vectorAngle(float x, float y);
float mapRange(float outStart, float inStart, float outEnd, float inEnd, float x);
float inverseLerp(float ignoredA, float a, float ignoredB, float b, float x);
int countNonZeroEntries(const void* array, int count, int entrySize);
void removeArrayItem(int index, int count, void* array, int entrySize);

// Strings. Every destination comes with its size and is always terminated.
const char* copyString(char* dst, int size, const char* src);
const char* copyStringN(char* dst, int size, const char* src);
const wchar* copyWString(wchar* dst, int size, const wchar* src);
char* cloneString(const char* text, const char* label = nullptr);
wchar* cloneWString(const wchar* text, const char* label = nullptr);
int wstrLen(const wchar* text);
// Each byte widened to one wide character; a null destination gets a new block (size ignored).
wchar* char2wchar(wchar* dst, int size, const char* text);
// The low byte of each wide character.
char* wchar2char(char* dst, int size, const wchar* text);
// Letters, digits, '@', '.' and '_' stay; every other byte becomes %XX. A text that does not fit
// whole is cut before an escape, never inside one.
char* urlEncode(char* dst, int size, const char* text);
// The file name after the last '/' (one at position 0 does not count) and the folder up to and
// including it; 0 for a null path.
int splitPath(const char* path, char* fileName, char* folder, int fileNameSize, int folderSize);

// The shortened number: "1099", "1.1k", "12k" (drawNumberK in engine/render/font.h draws it).
int numberKText(wchar* dst, int size, int n);

// Colours (0xRRGGBB); t_color itself lives with the sprites (engine/render/sprite.h).
uint32_t randomColorBetween(uint32_t a, uint32_t b);
uint32_t scaleColor(uint32_t rgb, float factor);

// Copies a short run of bytes (a text's units, mostly a name or a line) in fixed-size moves
// that may overlap: 16 bytes a step, the last step ending at the last byte. A variable-size
// memcpy would be a call, or for a bounded size an inline string instruction whose start-up
// costs more than such a copy. GCC cannot always see that only the branch of the length runs,
// and would warn about the others.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
inline void copyShortBytes(void* to, const void* from, size_t n) {
  auto* d = static_cast<uint8_t*>(to);
  const auto* s = static_cast<const uint8_t*>(from);
  if (n >= 16) {
    for (size_t i = 0; i + 16 < n; i += 16) __builtin_memcpy(d + i, s + i, 16);
    __builtin_memcpy(d + n - 16, s + n - 16, 16);
  } else if (n >= 8) {
    __builtin_memcpy(d, s, 8);
    __builtin_memcpy(d + n - 8, s + n - 8, 8);
  } else if (n >= 4) {
    __builtin_memcpy(d, s, 4);
    __builtin_memcpy(d + n - 4, s + n - 4, 4);
  } else if (n >= 2) {
    __builtin_memcpy(d, s, 2);
    __builtin_memcpy(d + n - 2, s + n - 2, 2);
  } else if (n == 1) {
    *d = *s;
  }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Copies n bytes into memory that is not read again soon (a large table a loader fills) without
// first bringing its lines into the cache, where the processor can; elsewhere as memcpy. A run
// of such copies ends with streamedCopiesDone before anything, on any thread, reads them. Inline:
// a loader copies a few hundred bytes at a time, of a size it knows.
#if defined(__SSE2__)
inline void copyStreamed(void* to, const void* from, size_t n) {
  auto* d = static_cast<unsigned char*>(to);
  const auto* s = static_cast<const unsigned char*>(from);
  if (reinterpret_cast<uintptr_t>(d) % 4 != 0) {
    __builtin_memcpy(d, s, n);
    return;
  }
  // Words up to a 16-byte boundary (one wide word where it stands 8 bytes short of one), blocks
  // of 16 four at a time, then the last words and bytes.
  auto word = [&] {
    int v;
    __builtin_memcpy(&v, s, 4);
    _mm_stream_si32(reinterpret_cast<int*>(d), v);
    d += 4;
    s += 4;
    n -= 4;
  };
#if defined(__x86_64__)
  auto wide = [&] {
    long long v;
    __builtin_memcpy(&v, s, 8);
    _mm_stream_si64(reinterpret_cast<long long*>(d), v);
    d += 8;
    s += 8;
    n -= 8;
  };
  if (n >= 8 && reinterpret_cast<uintptr_t>(d) % 16 == 8) wide();
#endif
  while (n >= 4 && reinterpret_cast<uintptr_t>(d) % 16 != 0) word();
  auto block = [&](size_t at) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(d + at), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at)));
  };
  for (; n >= 64; n -= 64, d += 64, s += 64) {
    block(0);
    block(16);
    block(32);
    block(48);
  }
  for (; n >= 16; n -= 16, d += 16, s += 16) block(0);
#if defined(__x86_64__)
  if (n >= 8) wide();
#endif
  while (n >= 4) word();
  if (n) __builtin_memcpy(d, s, n);
}
inline void streamedCopiesDone() { _mm_sfence(); }
#else
inline void copyStreamed(void* to, const void* from, size_t n) { __builtin_memcpy(to, from, n); }
inline void streamedCopiesDone() {}
#endif
