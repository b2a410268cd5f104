// Section tags of the chunked binary files, the checksum footer of data files, and the
// error file.
#pragma once

#include <cstdint>

#include "engine/files/file.h"

// A section opens with its four-character tag in upper case and closes with it in lower
// case ("ROOM" ... "room"); readers ignore the case.
constexpr int CHUNK_TAG_SIZE = 4;

// The footer: 0xA9, 0xC4, then u32 little-endian 7 x (sum of every earlier byte).
constexpr uint8_t CRC_MARK_A = 0xA9, CRC_MARK_B = 0xC4;
constexpr int CRC_FOOTER_SIZE = 6;

// A tag's four bytes as one word of a little-endian buffer (spans and cursors look at a file's
// bytes on such hosts alone), for a reader that compares words.
constexpr uint32_t tagWord(const char (&tag)[5]) {
  return uint32_t(uint8_t(tag[0])) | uint32_t(uint8_t(tag[1])) << 8 | uint32_t(uint8_t(tag[2])) << 16 |
         uint32_t(uint8_t(tag[3])) << 24;
}

// 1 when the next four bytes are the tag (any case); else 0, or the fatal
// "Header %s no coincide" with the fatal flag.
int readChunkHeader(const char* tag, qv_file& file, int fatal);
void writeChunkTag(const char* tag, qv_file& file);
// 0 when the next four bytes are the tag (any case); else fatal "footer %s no coincide".
int readChunkFooter(const char* tag, qv_file& file);
// For exchange routines: reading checks the tag as readChunkHeader with the fatal flag, or as
// readChunkFooter; writing writes it. A map holds tens of thousands of tags: the one the writer
// wrote, in a memory file, is taken inline, and only any other goes the checked way.
void exchangeChunkHeaderChecked(const char* tag, qv_file& file);
void exchangeChunkFooterChecked(const char* tag, qv_file& file);
inline void exchangeChunkHeader(const char* tag, qv_file& file) {
  if (!file.skipIfNext(tag, CHUNK_TAG_SIZE)) exchangeChunkHeaderChecked(tag, file);
}
inline void exchangeChunkFooter(const char* tag, qv_file& file) {
  if (!file.skipIfNext(tag, CHUNK_TAG_SIZE)) exchangeChunkFooterChecked(tag, file);
}
// In a span, any tag but the one as written goes to the file's checked reader from where the
// span stands (another case is taken, anything else is the fatal error with its text).
[[gnu::always_inline]] inline void exchangeChunkHeader(const char* tag, qv_spanRead& span) {
  if (span.skipIfNext(tag, CHUNK_TAG_SIZE)) return;
  span.close();
  exchangeChunkHeaderChecked(tag, *span.file);
  span.cursor = span.file->cursor;
}
[[gnu::always_inline]] inline void exchangeChunkFooter(const char* tag, qv_spanRead& span) {
  if (span.skipIfNext(tag, CHUNK_TAG_SIZE)) return;
  span.close();
  exchangeChunkFooterChecked(tag, *span.file);
  span.cursor = span.file->cursor;
}

// Through a reader's cursor, the same: a tag not as written goes to the file's checked reader.
[[gnu::always_inline]] inline void exchangeChunkHeader(const char* tag, qv_cursorRead& in) {
  if (in.skipIfNext(tag, CHUNK_TAG_SIZE)) return;
  in.sync();
  exchangeChunkHeaderChecked(tag, in.file);
  in.resume();
}
[[gnu::always_inline]] inline void exchangeChunkFooter(const char* tag, qv_cursorRead& in) {
  if (in.skipIfNext(tag, CHUNK_TAG_SIZE)) return;
  in.sync();
  exchangeChunkFooterChecked(tag, in.file);
  in.resume();
}

// 7 x the byte sum, modulo 2^32.
uint32_t crcSum(const void* data, int length);
// Appends the footer to a file being written. A second footer on the same file is fatal.
void crcFileAppend(qv_file& file);
// 1 when the image ends with a footer that matches its bytes; the computed sum goes to
// outSum when the markers are there. Images shorter than the footer fail.
int crcFileCheck(const void* data, int length, uint32_t* outSum = nullptr);

void writeShorts(qv_file& file, const uint16_t* values, int n);
void readShorts(qv_file& file, uint16_t* values, int n);

// Replaces "error.txt" in the per-user folder with the text ("NULL" for none).
void writeErrorFile(const char* text);
