// qv_dictio: the text-form reader, the binary twin reader and the lookup through the fallbacks.
#include "engine/text/dictio.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/core/alloc.h"
#include "engine/core/error.h"
#include "engine/files/file.h"

const uint8_t dictioScrambleTable[DICTIO_SCRAMBLE_SIZE] = {0x5A, 0xC3, 0x17, 0x8E, 0x2B, 0xF0, 0x64, 0x9D,
                                                           0x31, 0xE6, 0x4F, 0xA8, 0x0D, 0x72, 0xBB, 0x56};

static const wchar MISSING_TEXT[] = u"???";

int xorDescramble(void* buffer, int bytes) {
  if (!buffer || bytes <= 0) return 0;
  auto* b = static_cast<uint8_t*>(buffer);
  for (int i = 0; i < bytes; i++) b[i] ^= dictioScrambleTable[i % DICTIO_SCRAMBLE_SIZE];
  return 1;
}

void dictioTwinName(const char* textPath, char* out, int size) {
  if (size <= 0) return;
  std::snprintf(out, size_t(size), "%s", textPath);
  int n = int(std::strlen(out));
  if (n >= 3) std::memcpy(out + n - 3, "bin", 3);
}

void qv_dictio::free() {
  if (allLines) {
    pfree2(allLines, 57);
  } else {
    // Last allocated first: the allocation table then finds each block at its end and has
    // nothing to move, where first-first costs the square of the line count.
    for (uint32_t i = count; i-- > 0;) {
      if (keys[i]) pfree2(keys[i], 57);
      if (lines[i]) pfree2(lines[i], 57);
    }
  }
  allLines = nullptr;
  // No entry at or past the count is set: the loaders raise the count with each line.
  std::memset(lines, 0, sizeof(lines[0]) * count);
  std::memset(keys, 0, sizeof(keys[0]) * count);
  count = 0;
  next = nullptr;
}

static wchar* copyWide(const wchar* text, int length, const char* label) {
  auto* copy = static_cast<wchar*>(palloc(int64_t(length + 1) * 2, label, false));
  std::memcpy(copy, text, size_t(length) * 2);
  copy[length] = 0;
  return copy;
}

static bool isLetter(wchar c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

namespace {
enum ReadState { STATE_KEY, STATE_GAP, STATE_TEXT, STATE_COMMENT };

// The reader's working key and text; characters past a capacity are dropped, so an over-long
// key or text is cut rather than overflowing.
struct TextReader {
  wchar key[DICTIO_KEY_MAX + 1];
  wchar text[DICTIO_TEXT_MAX + 1];
  int keyLength = 0;
  int textLength = 0;
  ReadState state = STATE_KEY;

  // False when the entry would be one too many.
  bool endLine(qv_dictio& d) {
    if (textLength > 0) {
      if (d.count >= uint32_t(DICTIO_LINES_MAX)) return false;
      d.lines[d.count] = copyWide(text, textLength, "lineLst (qv_dictio::init)");
      if (keyLength > 0 && isLetter(key[0])) d.keys[d.count] = copyWide(key, keyLength, "indexLst (qv_dictio::init)");
      d.count++;
      keyLength = textLength = 0;
    }
    state = STATE_KEY;
    return true;
  }

  bool put(qv_dictio& d, wchar c) {
    if (c == '\r' || c == '\n') return endLine(d);
    switch (state) {
      case STATE_KEY:
        if (c == ';') {
          state = STATE_COMMENT;
        } else if (c == ' ') {
          state = STATE_GAP;
        } else if (keyLength < DICTIO_KEY_MAX) {
          key[keyLength++] = c;
        }
        break;
      case STATE_GAP:
        if (c == ' ') break;
        state = STATE_TEXT;
        [[fallthrough]];
      case STATE_TEXT:
        if (textLength < DICTIO_TEXT_MAX) text[textLength++] = c;
        break;
      case STATE_COMMENT:
        break;
    }
    return true;
  }
};
}  // namespace

int qv_dictio::init(const char* path, int binary) {
  free();
  if (binary) {
    char twin[FILE_NAME_MAX];
    dictioTwinName(path, twin, sizeof twin);
    return loadBin(twin);
  }
  qv_file file;
  if (!file.openRead(path)) return 0;
  // The reader's buffers are large; keep them off the stack of the loading thread.
  // Its key and text are written before they are read: not cleared first.
  auto* reader = new (palloc(sizeof(TextReader), "qv_dictio::init - reader", false)) TextReader;
  bool utf16 = file.readBom();
  bool fits = true;
  while (fits && file.bytesLeft() >= (utf16 ? 2 : 1))
    fits = reader->put(*this, utf16 ? wchar(file.readU16()) : wchar(file.readU8()));
  pfree2(reader, 57);
  file.close();
  if (!fits) {
    free();
    appError("Too many lines in the dictio");
  }
  return 1;
}

int qv_dictio::loadBin(const char* path) {
  free();
  qv_file file;
  if (!file.openRead(path)) return 0;
  int fileSize = file.size();
  auto damaged = [&]() {
    // The file's buffer must be released before the fatal path ends the process or a test.
    file.close();
    free();
    appError("Dictio file is damaged: %s", path);
  };
  if (fileSize < 4) damaged();
  uint32_t n = file.readU32();
  if (n > uint32_t(DICTIO_LINES_MAX)) {
    file.close();
    appError("Too many lines in the dictio");
  }
  allLines = static_cast<wchar*>(palloc(fileSize, "dictio all lines", true));
  auto* block = reinterpret_cast<uint8_t*>(allLines);
  int used = 0;
  // Each string takes 4 + 2L bytes in the file and 2L + 2 in the block, so a string that fits in
  // the file also fits in the block.
  auto readString = [&]() -> wchar* {
    if (file.bytesLeft() < 4) damaged();
    uint32_t length = file.readU32();
    if (length > uint32_t(file.bytesLeft() / 2)) damaged();
    int bytes = int(length) * 2;
    wchar* s = reinterpret_cast<wchar*>(block + used);
    file.read(block + used, bytes);
    xorDescramble(block + used, bytes);
    used += bytes + 2;
    return s;
  };
  for (uint32_t i = 0; i < n; i++) {
    lines[i] = readString();
    count = i + 1;
  }
  if (file.bytesLeft() > 0) {
    if (file.bytesLeft() < 4) damaged();
    uint32_t k = file.readU32();
    for (uint32_t i = 0; i < k; i++) {
      if (file.bytesLeft() < 4) damaged();
      uint32_t line = file.readU32();
      if (line >= n) damaged();
      keys[line] = readString();
    }
  }
  file.close();
  return 1;
}

const wchar* qv_dictio::getText(int line) const {
  for (const qv_dictio* d = this; d; d = d->next) {
    if (line >= 0 && uint32_t(line) < d->count && d->lines[line] && d->lines[line][0]) return d->lines[line];
  }
  return MISSING_TEXT;
}

const wchar* qv_dictio::getKey(int line) const {
  if (line < 0 || uint32_t(line) >= count) return nullptr;
  return keys[line];
}

wchar qv_dictio::getChar(int line, int position) const {
  if (position < 0) return 0;
  for (const qv_dictio* d = this; d; d = d->next) {
    if (line >= 0 && uint32_t(line) < d->count && d->lines[line] && wlen(d->lines[line]) > position)
      return d->lines[line][position];
  }
  return 0;
}
