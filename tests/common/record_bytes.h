// Builders of little-endian record images for loader tests: a record whose every 32-bit
// field holds a value that tells it from every other field, and files with a checksum footer.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/rules/stream/chunk_tags.h"

struct RecordBytes {
  std::string bytes;
  explicit RecordBytes(int size) : bytes(size_t(size), '\0') {
    // Every word at offset o holds 100000 + o unless a field below overrides it.
    for (int o = 0; o + 4 <= size; o += 4) setI32(o, 100000 + o);
  }
  void setI32(int offset, int32_t v) { std::memcpy(&bytes[size_t(offset)], &v, 4); }
  void setF32(int offset, float v) { std::memcpy(&bytes[size_t(offset)], &v, 4); }
  // A float field: its own value, offset + 0.25.
  void floatAt(int offset) { setF32(offset, float(offset) + 0.25f); }
  // A text field: letters that tell it apart, ending in 0 within its size.
  void textAt(int offset, int size, const char* text) {
    std::memset(&bytes[size_t(offset)], 0, size_t(size));
    std::memcpy(&bytes[size_t(offset)], text, std::strlen(text));
  }
};

inline std::string u32Bytes(uint32_t v) {
  std::string s(4, '\0');
  std::memcpy(&s[0], &v, 4);
  return s;
}

inline std::string withFooter(const std::string& body) {
  uint32_t sum = crcSum(body.data(), int(body.size()));
  return body + std::string("\xA9\xC4", 2) + u32Bytes(sum);
}

inline int32_t i32At(const std::string& bytes, int offset) {
  int32_t v;
  std::memcpy(&v, &bytes[size_t(offset)], 4);
  return v;
}
