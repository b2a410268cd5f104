// The binary twin writer, shared by the content generator and the dictiotwin tool.
#include "tools/common/dictio_twin.h"

#include <cstdio>
#include <memory>

#include "engine/files/file.h"
#include "engine/text/dictio.h"

// Turns a loaded dictionary into little-endian 32-bit numbers and scrambled strings, and stores
// the result as a file. writeDictioTwin loads the text, dictioTwinBytes lays out lines and then
// keys, and putScrambled writes each string.
static void putU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; i++) out.push_back(uint8_t(v >> (8 * i)));
}

// The length goes out unscrambled and counts characters, not bytes: three characters take 4 + 6
// bytes. Each string is scrambled separately.
static void putScrambled(std::vector<uint8_t>& out, const wchar* text) {
  int length = wlen(text);
  putU32(out, uint32_t(length));
  std::vector<uint8_t> bytes;
  for (int i = 0; i < length; i++) {
    bytes.push_back(uint8_t(text[i]));
    bytes.push_back(uint8_t(text[i] >> 8));
  }
  xorDescramble(bytes.data(), int(bytes.size()));
  out.insert(out.end(), bytes.begin(), bytes.end());
}

std::vector<uint8_t> dictioTwinBytes(const qv_dictio& dictio) {
  std::vector<uint8_t> out;
  putU32(out, dictio.count);
  for (uint32_t i = 0; i < dictio.count; i++) putScrambled(out, dictio.lines[i]);
  uint32_t keyCount = 0;
  for (uint32_t i = 0; i < dictio.count; i++) keyCount += dictio.keys[i] != nullptr;
  // Without keys the output ends after the lines, with not even a zero key count.
  if (keyCount == 0) return out;
  putU32(out, keyCount);
  for (uint32_t i = 0; i < dictio.count; i++) {
    if (!dictio.keys[i]) continue;
    putU32(out, i);
    putScrambled(out, dictio.keys[i]);
  }
  return out;
}

int writeDictioTwin(const char* textPath, const char* twinPath) {
  auto dictio = std::make_unique<qv_dictio>();
  if (!dictio->init(textPath, 0)) return 0;
  std::vector<uint8_t> bytes = dictioTwinBytes(*dictio);
  dictio->free();
  // Declared outside the branch because twinPath may point into it until the write.
  char name[FILE_NAME_MAX];
  if (!twinPath) {
    dictioTwinName(textPath, name, sizeof name);
    twinPath = name;
  }
  return qv_fileHard::writeWholeFile(twinPath, nullptr, bytes.data(), int(bytes.size()));
}
