// Engine utilities: growable lists, values and geometry, strings, number texts and colours.
#include "engine/core/utils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "engine/core/alloc.h"
#include "engine/core/clock.h"
#include "engine/core/error.h"
#include "engine/core/random.h"

// The list must already be allocated once it has to grow: entry size and label are both read from
// the existing block.
void checkListGrow(void** block, int index, int* capacity, int step) {
  if (index < *capacity) return;
  if (!*block) appError("check List: lista nula");
  uint32_t bytes = allocSize(*block);
  // The entry size is worked out from the block, so *capacity must match what was allocated: 800
  // bytes for 100 entries gives 8.
  int entrySize = *capacity > 0 ? int(bytes / uint32_t(*capacity)) : 1;
  // Without a step the list grows by about half: capacity 10 and index 10 give 10 + 5 + 1 = 16.
  // With step 8 the same call gives 18.
  int newCapacity = step > 0 ? index + step : index + *capacity / 2 + 1;
  const char* label = allocLabel(*block);
  char ownLabel[ALLOC_LABEL_SIZE];
  // The recorded label carries the 9-character prefix "[malloc] ".
  std::strncpy(ownLabel, label && std::strlen(label) >= 9 ? label + 9 : "checkList", sizeof ownLabel - 1);
  ownLabel[sizeof ownLabel - 1] = 0;
  void* grown = palloc(int64_t(newCapacity) * entrySize, ownLabel, true);
  std::memcpy(grown, *block, bytes);
  // Pointers into the old block end here; callers must reach entries through *block again after a
  // grow.
  pfree2(*block, 64);
  *block = grown;
  *capacity = newCapacity;
}

namespace {
constexpr float PI = 3.1415927f;
}

// Covers a share dt * speed of the remaining gap, so the movement slows near the target: from 0 to
// 100 with speed 5 and dt 0.1 it gives 50, then 75. The tolerance test ends the approach and also
// catches an overshoot from a long frame.
float approach(float value, float target, float speed, float tolerance) {
  if (value == target) return target;
  float result = value + engineClock.dt * (target - value) * speed;
  if (value < target) return result > target - tolerance ? target : result;
  return result < target + tolerance ? target : result;
}

// Here maxStep limits the rate before dt is applied, so it is a distance per unit of dt, not per
// call. Zero freezes the value.
float approachClamped(float value, float target, float speed, float maxStep) {
  if (maxStep == 0) return value;
  float step = clampF((target - value) * speed, -maxStep, maxStep);
  float result = value + engineClock.dt * step;
  if (value < target && result > target - 0.01f) return target;
  if (value > target && result < target + 0.01f) return target;
  return result;
}

// Moves by a fixed amount per call, without dt, and stops exactly on the target.
float approachStep(float value, float target, float step) {
  if (value < target) return value + step > target ? target : value + step;
  if (value > target) return value - step < target ? target : value - step;
  return value;
}

float clampF(float x, float min, float max) { return x < min ? min : x > max ? max : x; }
int clampInt(int x, int min, int max) { return x < min ? min : x > max ? max : x; }
int32_t floatToIntClamped(float x, int32_t min, int32_t max) {
  // Written as a negation because each comparison with NaN is false, which sends NaN here too.
  if (!(x >= float(min))) return min;
  // With max 2147483647, float(max) rounds up to 2147483648; >= therefore stops that value before
  // the cast, which could not hold it.
  if (x >= float(max)) return max;
  return int32_t(x);
}
int minInt(int a, int b) { return a < b ? a : b; }
float distance2d(float x1, float y1, float x2, float y2) { return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1)); }
float degToRad(float angle) { return angle * PI / 180.0f; }
float radToDeg(float angle) { return angle * 180.0f / PI; }
void swapF32(float& a, float& b) { std::swap(a, b); }
void swapU32(uint32_t& a, uint32_t& b) { std::swap(a, b); }

// Scales by the larger component, not by the length: (3, -4) becomes (0.75, -1).
int normalizeMax(float& x, float& y) {
  float m = std::max(std::fabs(x), std::fabs(y));
  if (m == 0) return 0;
  x /= m;
  y /= m;
  return 1;
}

float vectorAngle(float x, float y) {
  // Near-vertical vectors skip the division by x and give a quarter or three quarters of a turn.
  if (x >= -0.1f && x < 0.1f) return y > 0 ? 1.5707964f : 4.712389f;
  float a = std::atan(y / x);
  // atan covers only the right half plane, so PI is added for the left. Results run from -PI/2 to
  // 3*PI/2: (1, -1) gives about -0.785, not 5.498.
  return x < 0 ? a + PI : a;
}

// The arguments pair up as starts, then ends: mapRange(0, 10, 100, 20, 15) gives 50. The result is
// not clamped, and inStart must differ from inEnd.
float mapRange(float outStart, float inStart, float outEnd, float inEnd, float x) {
  return (x - inStart) / (inEnd - inStart) * (outEnd - outStart) + outStart;
}
float inverseLerp(float, float a, float, float b, float x) { return (x - a) / (b - a); }

int countNonZeroEntries(const void* array, int count, int entrySize) {
  const auto* p = static_cast<const uint8_t*>(array);
  int n = 0;
  for (int i = 0; i < count; i++) {
    const uint8_t* e = p + size_t(i) * size_t(entrySize);
    for (int k = 0; k < entrySize; k++)
      if (e[k]) {
        n++;
        break;
      }
  }
  return n;
}

// Closes the gap and zeroes the freed last entry: with 4 entries, removing index 1 moves two down
// and clears the fourth. The caller lowers its own count.
void removeArrayItem(int index, int count, void* array, int entrySize) {
  if (index < 0 || index >= count) return;
  auto* p = static_cast<uint8_t*>(array);
  size_t es = size_t(entrySize);
  std::memmove(p + size_t(index) * es, p + size_t(index + 1) * es, size_t(count - index - 1) * es);
  std::memset(p + size_t(count - 1) * es, 0, es);
}

const char* copyString(char* dst, int size, const char* src) {
  if (!dst || size <= 0) return dst;
  std::snprintf(dst, size_t(size), "%s", src ? src : "");
  return dst;
}
const char* copyStringN(char* dst, int size, const char* src) { return copyString(dst, size, src); }
const wchar* copyWString(wchar* dst, int size, const wchar* src) {
  wcopy(dst, size, src);
  return dst;
}

// Null and empty texts both give nullptr, so callers must accept a null result. Otherwise the
// caller owns the new block.
char* cloneString(const char* text, const char* label) {
  if (!text || !text[0]) return nullptr;
  size_t n = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(palloc(int64_t(n), label ? label : "clon", false));
  std::memcpy(copy, text, n);
  return copy;
}

wchar* cloneWString(const wchar* text, const char* label) {
  if (!text || !text[0]) return nullptr;
  int n = wlen(text);
  auto* copy = static_cast<wchar*>(palloc(int64_t(n) * 2 + 2, label ? label : "clon", false));
  std::memcpy(copy, text, size_t(n) * 2 + 2);
  return copy;
}

int wstrLen(const wchar* text) { return wlen(text); }

wchar* char2wchar(wchar* dst, int size, const char* text) {
  if (!dst) {
    // The size passed in is replaced by the text's length plus its terminator, so nothing is cut;
    // the caller owns this block.
    size = int(text ? std::strlen(text) : 0) + 1;
    dst = static_cast<wchar*>(palloc(int64_t(size) * 2, "char2wchar", false));
  }
  widen(dst, size, text);
  return dst;
}

char* wchar2char(char* dst, int size, const wchar* text) {
  narrow(dst, size, text);
  return dst;
}

char* urlEncode(char* dst, int size, const char* text) {
  if (!dst || size <= 0) return dst;
  static const char HEX[] = "0123456789ABCDEF";
  int n = 0;
  for (const auto* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; p++) {
    unsigned c = *p;
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '@' || c == '.' || c == '_';
    int need = plain ? 1 : 3;
    // One byte stays reserved for the terminator: "a b" fits size 5 as "a%20", while size 4 leaves
    // only "a".
    if (n + need > size - 1) break;
    if (plain) {
      dst[n++] = char(c);
    } else {
      dst[n++] = '%';
      dst[n++] = HEX[c >> 4];
      dst[n++] = HEX[c & 15];
    }
  }
  dst[n] = 0;
  return dst;
}

int splitPath(const char* path, char* fileName, char* folder, int fileNameSize, int folderSize) {
  if (!path) return 0;
  const char* slash = std::strrchr(path, '/');
  // A slash at position 0 is ignored, so "/c.txt" is all file name with an empty folder, while
  // "a/b/c.txt" splits into "c.txt" and "a/b/".
  if (slash == path) slash = nullptr;
  if (!slash) {
    if (fileName) copyString(fileName, fileNameSize, path);
    if (folder && folderSize > 0) folder[0] = 0;
    return 1;
  }
  if (fileName) copyString(fileName, fileNameSize, slash + 1);
  if (folder && folderSize > 0) {
    int length = std::min(int(slash - path) + 1, folderSize - 1);
    std::memcpy(folder, path, size_t(length));
    folder[length] = 0;
  }
  return 1;
}

int numberKText(wchar* dst, int size, int n) {
  if (n < 1100) return wformat(dst, size, u"%d", n);
  if (n >= 9999) return wformat(dst, size, u"%dk", n / 1000);
  // The tenth is truncated, not rounded: 2990 gives "2.9k".
  return wformat(dst, size, u"%d.%dk", n / 1000, (n / 100) % 10);
}

uint32_t randomColorBetween(uint32_t a, uint32_t b) {
  // One t from 0 to 0.99 serves all three channels, drawn from the C library's generator, so
  // randomCursor does not move.
  float t = randomFloat(1.0f);
  uint32_t out = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    int lo = int((a >> shift) & 255), hi = int((b >> shift) & 255);
    // Ordering each channel on its own means the result need not lie on the line from a to b:
    // 0xFF0000 and 0x0000FF with t 0 give black.
    if (lo > hi) std::swap(lo, hi);
    out |= uint32_t(int(float(lo) + float(hi - lo) * t)) << shift;
  }
  return out;
}

uint32_t scaleColor(uint32_t rgb, float factor) {
  uint32_t out = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    // Clamping before the shift keeps a bright channel from spilling into its neighbour: 0x804020
    // by 2.5 gives 0xFFA050, as 320 is cut to 255.
    float v = clampF(float((rgb >> shift) & 255) * factor, 0, 255);
    out |= uint32_t(v) << shift;
  }
  return out;
}

