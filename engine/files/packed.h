// Packed data files: a zlib zip block ('d' size 'e' C 'f' stream 'g'), scrambled with four key
// bytes stored behind it, then the tail "QEF1". Readers unpack them transparently.
#pragma once

#include <cstdint>

constexpr int ZIP_FRAME_BYTES = 12;
// The smallest packed file: a zip block of a 1-byte stream, the key and the tail.
constexpr int PACKED_MIN_BYTES = ZIP_FRAME_BYTES + 1 + 4 + 4;

// A new zip block of the data (length at least 1) and its length; fatal "encode error %d".
uint8_t* zipBlob(const void* data, int length, int* outLength);
// The uncompressed data of a zip block of blockLength real bytes, or null with *error set to
// the decode error number (100..103, 200..205). Never reads outside the block.
uint8_t* unzipBlob(const uint8_t* block, int blockLength, int* outLength, const char* label,
                   int* error = nullptr);
// A new buffer (length + 4 + extra bytes) with the scrambled data and the 4 key bytes behind it.
uint8_t* scrambleBytes(const void* data, int length, int* outLength, int extra);
// Unscrambles the first length - 4 bytes in place; 0 when there is no key to take.
int unscrambleBytes(uint8_t* buffer, int length, int* outLength);
// zipBlob, scramble and the tail.
uint8_t* packBuffer(const void* data, int length, int* outLength);

// Whether the bytes end with the packed tail.
bool hasPackedTail(const uint8_t* data, int length);
// Unpacks a packed buffer (unscrambling it in place). A new buffer, or null with *error set:
// too short a file and a stream running past the block are 103 (the 'g' is not where it must be).
uint8_t* unpackBuffer(uint8_t* data, int length, int* outLength, const char* label, int* error);
