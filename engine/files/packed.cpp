// Zip blocks over zlib, the key scramble and the packed tail.
#include "engine/files/packed.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>

#include "engine/core/alloc.h"
#include "engine/core/error.h"
#include "engine/core/random.h"

namespace {
constexpr char TAIL[4] = {'Q', 'E', 'F', '1'};
// Deflate cannot expand by more than this; a declared size beyond it cannot be real.
constexpr int64_t INFLATE_RATIO_MAX = 1032;

void putU32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
uint32_t getU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint8_t* fail(int* error, int code) {
  if (error) *error = code;
  return nullptr;
}
}  // namespace

uint8_t* zipBlob(const void* data, int length, int* outLength) {
  if (!data || length < 1) appError("encode error 200");
  // zlib's bound covers incompressible input, which grows a little.
  uLong bound = compressBound(uLong(length));
  if (bound > uLong(0x7FFFFFFF - ZIP_FRAME_BYTES)) appError("encode error 200");
  int capacity = int(bound) + ZIP_FRAME_BYTES;
  auto* out = static_cast<uint8_t*>(palloc(capacity, "zip: buffer comprimido", true));
  out[0] = 'd';
  putU32(out + 1, uint32_t(length));
  out[5] = 'e';
  out[10] = 'f';
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    pfree2(out, 58);
    appError("encode error 201");
  }
  z.next_in = static_cast<Bytef*>(const_cast<void*>(data));
  z.avail_in = uInt(length);
  z.next_out = out + 11;
  z.avail_out = uInt(capacity - ZIP_FRAME_BYTES);
  int ret = deflate(&z, Z_FINISH);
  uLong produced = z.total_out;
  bool inputLeft = z.avail_in != 0;
  deflateEnd(&z);
  if (ret != Z_STREAM_END) {
    pfree2(out, 58);
    appError(inputLeft ? "encode error 202" : "encode error 203");
  }
  putU32(out + 6, uint32_t(produced));
  out[11 + produced] = 'g';
  *outLength = int(produced) + ZIP_FRAME_BYTES;
  return out;
}

uint8_t* unzipBlob(const uint8_t* block, int blockLength, int* outLength, const char* label, int* error) {
  if (!block || blockLength < 11) return fail(error, 103);
  if (block[0] != 'd') return fail(error, 100);
  uint32_t size = getU32(block + 1);
  if (size < 1) return fail(error, 200);
  if (block[5] != 'e') return fail(error, 101);
  uint32_t streamSize = getU32(block + 6);
  if (streamSize < 1) return fail(error, 201);
  if (block[10] != 'f') return fail(error, 102);
  if (int64_t(streamSize) > int64_t(blockLength) - ZIP_FRAME_BYTES || block[11 + streamSize] != 'g')
    return fail(error, 103);
  if (int64_t(size) > int64_t(streamSize) * INFLATE_RATIO_MAX + 64 || size > 0x7FFFFFF0u)
    return fail(error, 205);

  char outLabel[128];
  if (label) std::snprintf(outLabel, sizeof outLabel, "unzip: buffer de salida (%s)", label);
  else std::snprintf(outLabel, sizeof outLabel, "unzip: buffer de salida");
  // One byte of spare room shows a stream that would produce more than its declared size.
  // Inflate fills every byte it reports; a shorter stream is refused below.
  auto* out = static_cast<uint8_t*>(palloc(int64_t(size) + 1, outLabel, false));
  z_stream z{};
  if (inflateInit(&z) != Z_OK) {
    pfree2(out, 60);
    return fail(error, 202);
  }
  z.next_in = const_cast<Bytef*>(block + 11);
  z.avail_in = streamSize;
  z.next_out = out;
  z.avail_out = size + 1;
  int ret;
  do ret = inflate(&z, Z_NO_FLUSH);
  while (ret == Z_OK && z.avail_in > 0 && z.avail_out > 0);
  int code = 0;
  if (ret == Z_STREAM_END) {
    if (z.avail_in != 0) code = 203;
    else if (z.total_out != size) code = 205;
  } else if (ret == Z_MEM_ERROR) {
    code = 202;
  } else {
    code = z.avail_out == 0 ? 205 : 204;
  }
  inflateEnd(&z);
  if (code) {
    pfree2(out, 60);
    return fail(error, code);
  }
  *outLength = int(size);
  return out;
}

uint8_t* scrambleBytes(const void* data, int length, int* outLength, int extra) {
  auto* out = static_cast<uint8_t*>(palloc(int64_t(length) + 4 + extra, "encrypted randNumber buffer", true));
  uint8_t key[4];
  for (uint8_t& k : key) k = uint8_t(rnd(255));
  const auto* in = static_cast<const uint8_t*>(data);
  uint8_t s = 0;
  for (int i = 0; i < length; i++) {
    s = uint8_t(s + key[i & 3]);
    out[i] = uint8_t(in[i] + s);
  }
  std::memcpy(out + length, key, 4);
  *outLength = length + 4;
  return out;
}

int unscrambleBytes(uint8_t* buffer, int length, int* outLength) {
  if (!buffer || length < 4) return 0;
  const int n = length - 4;
  const uint8_t key[4] = {buffer[n], buffer[n + 1], buffer[n + 2], buffer[n + 3]};
  // The running sum grows by the key's sum every four bytes, so the sums of sixteen bytes are
  // those of the sixteen before plus four key sums: no byte waits for the one before it, and
  // the compiler does each sixteen in a few vector steps.
  uint8_t sums[16];
  uint8_t s = 0;
  for (int j = 0; j < 16; j++) sums[j] = s = uint8_t(s + key[j & 3]);
  const uint8_t step = uint8_t(4 * (key[0] + key[1] + key[2] + key[3]));
  int i = 0;
  for (; i + 16 <= n; i += 16)
    for (int j = 0; j < 16; j++) {
      buffer[i + j] = uint8_t(buffer[i + j] - sums[j]);
      sums[j] = uint8_t(sums[j] + step);
    }
  for (int j = 0; i + j < n; j++) buffer[i + j] = uint8_t(buffer[i + j] - sums[j]);
  *outLength = n;
  return 1;
}

uint8_t* packBuffer(const void* data, int length, int* outLength) {
  int zipLength = 0;
  uint8_t* zip = zipBlob(data, length, &zipLength);
  int scrambledLength = 0;
  uint8_t* packed = scrambleBytes(zip, zipLength, &scrambledLength, 4);
  pfree2(zip, 59);
  std::memcpy(packed + scrambledLength, TAIL, 4);
  *outLength = scrambledLength + 4;
  return packed;
}

bool hasPackedTail(const uint8_t* data, int length) {
  return data && length > 4 && std::memcmp(data + length - 4, TAIL, 4) == 0;
}

uint8_t* unpackBuffer(uint8_t* data, int length, int* outLength, const char* label, int* error) {
  if (!hasPackedTail(data, length) || length < PACKED_MIN_BYTES) return fail(error, 103);
  int blockLength = 0;
  if (!unscrambleBytes(data, length - 4, &blockLength)) return fail(error, 103);
  return unzipBlob(data, blockLength, outLength, label, error);
}
