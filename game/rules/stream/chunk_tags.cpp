// Chunk tags, the checksum footer and the error file.
#include "game/rules/stream/chunk_tags.h"

#include <cstring>

#include "engine/core/error.h"
#include "engine/core/log.h"
#include "engine/files/file.h"

static bool sameTag(const char* a, const char* b) {
  if (std::memcmp(a, b, CHUNK_TAG_SIZE) == 0) return true;
  for (int i = 0; i < CHUNK_TAG_SIZE; i++) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = char(x - 32);
    if (y >= 'a' && y <= 'z') y = char(y - 32);
    if (x != y) return false;
  }
  return true;
}

// Four bytes of the file, through the inline reader of a word; a short file gives zero bytes,
// which match no tag.
static void readTagBytes(qv_file& file, char* got) {
  static_assert(CHUNK_TAG_SIZE == 4);
  const uint32_t word = file.readU32();
  for (int i = 0; i < CHUNK_TAG_SIZE; i++) got[i] = char(word >> (8 * i));
}

int readChunkHeader(const char* tag, qv_file& file, int fatal) {
  char got[CHUNK_TAG_SIZE];
  readTagBytes(file, got);
  if (sameTag(got, tag)) return 1;
  if (fatal) appError("Header %.4s no coincide", tag);
  return 0;
}

void writeChunkTag(const char* tag, qv_file& file) {
  uint32_t word = 0;
  for (int i = 0; i < CHUNK_TAG_SIZE; i++) word |= uint32_t(uint8_t(tag[i])) << (8 * i);
  file.writeU32(word);
}

int readChunkFooter(const char* tag, qv_file& file) {
  char got[CHUNK_TAG_SIZE];
  readTagBytes(file, got);
  if (!sameTag(got, tag)) appError("footer %.4s no coincide", tag);
  return 0;
}

void exchangeChunkHeaderChecked(const char* tag, qv_file& file) {
  if (file.reading())
    readChunkHeader(tag, file, 1);
  else
    writeChunkTag(tag, file);
}

void exchangeChunkFooterChecked(const char* tag, qv_file& file) {
  if (file.reading())
    readChunkFooter(tag, file);
  else
    writeChunkTag(tag, file);
}

// The byte sum, eight bytes a step: the bytes of each word are added in four 16-bit lanes,
// which cannot overflow within a block of 128 words. Blocks of a fixed length, whose loops the
// compiler unrolls, then the last bytes one by one.
template <int WORDS>
static uint32_t sumBlock(const uint8_t* p) {
  static_assert(WORDS <= 128);
  constexpr uint64_t LOW_BYTES = 0x00FF00FF00FF00FFull;
  uint64_t lanes = 0;
  for (int w = 0; w < WORDS; w++) {
    uint64_t v;
    std::memcpy(&v, p + 8 * w, 8);
    lanes += (v & LOW_BYTES) + ((v >> 8) & LOW_BYTES);
  }
  return uint32_t((lanes & 0xFFFF) + ((lanes >> 16) & 0xFFFF) + ((lanes >> 32) & 0xFFFF) + (lanes >> 48));
}

uint32_t crcSum(const void* data, int length) {
  const auto* p = static_cast<const uint8_t*>(data);
  if (length <= 0) return 0;
  uint32_t sum = 0;
  int i = 0;
  for (; length - i >= 8 * 128; i += 8 * 128) sum += sumBlock<128>(p + i);
  for (; length - i >= 8 * 8; i += 8 * 8) sum += sumBlock<8>(p + i);
  for (; i < length; i++) sum += p[i];
  return sum * 7u;
}

void crcFileAppend(qv_file& file) {
  // Remembered on the file rather than guessed from the last bytes: saved data may well end
  // with 0xA9 0xC4 and four more bytes.
  if (file.crcAppended) appError("Este archivo ya tiene el CRC calculado");
  uint32_t sum = crcSum(file.data(), file.size());
  file.seek(file.size());
  file.writeU8(CRC_MARK_A);
  file.writeU8(CRC_MARK_B);
  file.writeU32(sum);
  file.crcAppended = 1;
}

int crcFileCheck(const void* data, int length, uint32_t* outSum) {
  const auto* p = static_cast<const uint8_t*>(data);
  if (!p || length < CRC_FOOTER_SIZE) return 0;
  const uint8_t* footer = p + length - CRC_FOOTER_SIZE;
  if (footer[0] != CRC_MARK_A || footer[1] != CRC_MARK_B) return 0;
  uint32_t sum = crcSum(p, length - CRC_FOOTER_SIZE);
  if (outSum) *outSum = sum;
  uint32_t stored = uint32_t(footer[2]) | uint32_t(footer[3]) << 8 | uint32_t(footer[4]) << 16 |
                    uint32_t(footer[5]) << 24;
  return stored == sum;
}

void writeShorts(qv_file& file, const uint16_t* values, int n) {
  for (int i = 0; i < n; i++) file.writeU16(values[i]);
}

void readShorts(qv_file& file, uint16_t* values, int n) {
  for (int i = 0; i < n; i++) values[i] = file.readU16();
}

void writeErrorFile(const char* text) {
  if (!text) text = "NULL";
  qv_fileHard::writeWholeFile("error.txt", USER_FOLDER, text, int(std::strlen(text)));
}
