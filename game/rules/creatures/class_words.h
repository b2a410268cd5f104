// A creature record's class words carry floats and pairs of 16-bit halves by their bits: the
// bosses and fixed objects keep their own state in them, and the stream sends them as words.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/core/utils.h"

inline float wordFloat(uint32_t w) {
  float f;
  std::memcpy(&f, &w, sizeof f);
  return f;
}
inline uint32_t floatWord(float f) {
  uint32_t w;
  std::memcpy(&w, &f, sizeof w);
  return w;
}
// Half i of a word array: even halves are the low 16 bits of word i / 2.
inline int16_t half(const uint32_t* words, int i) {
  return int16_t(uint16_t(i & 1 ? words[i / 2] >> 16 : words[i / 2] & 0xFFFF));
}
inline void setHalf(uint32_t* words, int i, int32_t v) {
  const uint32_t h = uint32_t(uint16_t(int16_t(clampInt(v, -32768, 32767))));
  if (i & 1) words[i / 2] = (words[i / 2] & 0xFFFF) | (h << 16);
  else words[i / 2] = (words[i / 2] & 0xFFFF0000u) | h;
}
