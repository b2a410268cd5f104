// qv_file in memory mode over whole-file reads and writes.
#include "engine/files/file.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "engine/core/alloc.h"
#include "engine/core/error.h"

qv_file::~qv_file() {
  if (openFlag) appError("file destroyed when still opened: %s", name);
}

int qv_file::openRead(const char* fileName) {
  if (openFlag) appError("file already opened");
  char resolved[FILE_NAME_MAX];
  const char* path = fileName;
  if (folder) path = qv_fileHard::getAppDataFilename(fileName, folder, resolved, sizeof resolved);
  int n = 0;
  uint8_t* data = qv_fileHard::readWholeFile(path, &n);
  if (!data) return 0;
  qv_bufferFile::openForRead(*this, data, n);
  ownsBuffer = 1;
  std::snprintf(name, sizeof name, "%s", fileName);
  checkPacked();
  return 1;
}

int qv_file::openWrite(const char* fileName, int initialCapacity) {
  if (openFlag) appError("file already opened");
  if (initialCapacity < 1) return 0;
  const char* keepFolder = folder;
  qv_bufferFile::openForWrite(*this, nullptr, initialCapacity);
  folder = keepFolder;
  std::snprintf(name, sizeof name, "%s", fileName);
  storeAtClose = 1;
  return 1;
}

int qv_file::close() {
  if (!openFlag) appError("Attemting to access a non-opened file");
  int ok = 1;
  if (storeAtClose) ok = qv_fileHard::writeWholeFile(name, folder, start, int(end - start));
  if (ownsBuffer) pfree2(start, 0);
  start = cursor = end = nullptr;
  capacity = 0;
  ownsBuffer = storeAtClose = openFlag = readFlag = 0;
  return ok;
}

int qv_file::checkPacked() { return 1; }
int qv_file::pack() { return 1; }

static void checkOpen(const qv_file& f, bool forRead) {
  if (!f.openFlag) appError("Attemting to access a non-opened file");
  if (forRead && !f.readFlag) appError("Attemting to read in file opened for write");
  if (!forRead && f.readFlag) appError("Attemting to write in file opened for read");
}

int qv_file::read(void* buffer, int n) {
  checkOpen(*this, true);
  if (n <= 0) return 0;
  int left = int(end - cursor);
  if (n > left) n = left;
  std::memcpy(buffer, cursor, size_t(n));
  cursor += n;
  return n;
}

int qv_file::write(const void* buffer, int n) {
  checkOpen(*this, false);
  if (n <= 0) return 0;
  int offset = int(cursor - start);
  if (offset + n > capacity) {
    int64_t step = 262144;
    int64_t grow = ((int64_t(offset) + n - capacity + step - 1) / step) * step;
    int newCapacity = int(capacity + grow);
    auto* grown = static_cast<uint8_t*>(palloc(newCapacity, "new buffer for writeBuffer", true));
    std::memcpy(grown, start, size_t(end - start));
    int endOffset = int(end - start);
    if (ownsBuffer) pfree2(start, 0);
    start = grown;
    cursor = start + offset;
    end = start + endOffset;
    capacity = newCapacity;
    ownsBuffer = 1;
  }
  std::memcpy(cursor, buffer, size_t(n));
  cursor += n;
  if (cursor > end) end = cursor;
  return n;
}

uint8_t qv_file::readU8() {
  uint8_t b = 0;
  return read(&b, 1) == 1 ? b : 0;
}
uint16_t qv_file::readU16() {
  uint8_t b[2];
  return read(b, 2) == 2 ? uint16_t(b[0] | b[1] << 8) : 0;
}
uint32_t qv_file::readU32() {
  uint8_t b[4];
  return read(b, 4) == 4 ? uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24 : 0;
}
float qv_file::readF32() {
  uint32_t v = readU32();
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}
int qv_file::writeU8(uint8_t v) { return write(&v, 1); }
int qv_file::writeU16(uint16_t v) {
  uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
  return write(b, 2);
}
int qv_file::writeU32(uint32_t v) {
  uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  return write(b, 4);
}
int qv_file::writeF32(float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  return writeU32(u);
}
int qv_file::writeTag(const char* tag) { return write(tag, 4); }
int qv_file::readTag(const char* expected) {
  char got[4] = {};
  int n = read(got, 4);
  return n == 4 && std::memcmp(got, expected, 4) == 0;
}
int qv_file::readString(char* buffer, int max) {
  if (max <= 0) return 0;
  int n = 0;
  while (true) {
    if (cursor >= end) {
      buffer[n] = 0;
      return 0;
    }
    char c = char(*cursor++);
    if (c == 0) break;
    buffer[n++] = c;
    if (n == max - 1) break;
  }
  buffer[n] = 0;
  return 1;
}
int qv_file::writeString(const char* text, bool terminator) {
  int n = int(std::strlen(text));
  if (write(text, n) != n && n > 0) return 0;
  if (terminator && writeU8(0) != 1) return 0;
  return 1;
}
int qv_file::readBom() {
  if (bytesLeft() >= 2 && cursor[0] == 0xFF && cursor[1] == 0xFE) {
    cursor += 2;
    return 1;
  }
  cursor = start;
  return 0;
}
int qv_file::readU32Array(uint32_t* array, int n) {
  for (int i = 0; i < n; i++) array[i] = readU32();
  return n;
}
int qv_file::readWideBlock(void* buffer, int bytes) { return read(buffer, bytes); }

bool qv_file::eof() const { return cursor >= end; }
int qv_file::tell() const { return int(cursor - start); }
int qv_file::size() const { return int(end - start); }
void qv_file::seek(int n) { cursor = start + (n < 0 ? 0 : n > size() ? size() : n); }
void qv_file::seekFromEnd(int n) { seek(size() - n); }
void qv_file::skip(int n) { seek(tell() + n); }
void qv_file::rewind() { cursor = start; }

int qv_file::exchangeU32s(void* array, int n) {
  auto* a = static_cast<uint32_t*>(array);
  for (int i = 0; i < n; i++) exchange(a[i]);
  return n;
}
int qv_file::exchangeF32s(float* array, int n) {
  for (int i = 0; i < n; i++) exchange(array[i]);
  return n;
}
int qv_file::exchangeU16s(void* array, int n) {
  auto* a = static_cast<uint16_t*>(array);
  for (int i = 0; i < n; i++) exchange(a[i]);
  return n;
}
int qv_file::exchangeBytes(void* block, int n) { return reading() ? read(block, n) : write(block, n); }
int qv_file::exchangePointers(void** pointers, const void* base, int elementSize, int n, int count) {
  if (elementSize < 1) appError("exchange var size zero");
  for (int i = 0; i < n; i++) {
    if (reading()) {
      uint32_t v = readU32();
      if (v == 0xFFFFFFFFu) {
        pointers[i] = nullptr;
      } else if (v >= uint32_t(count)) {
        damaged = 1;
        return 0;
      } else {
        pointers[i] = (void*)(static_cast<const uint8_t*>(base) + size_t(v) * size_t(elementSize));
      }
    } else {
      uint32_t v = pointers[i] ? uint32_t((static_cast<const uint8_t*>(pointers[i]) -
                                           static_cast<const uint8_t*>(base)) / elementSize)
                               : 0xFFFFFFFFu;
      writeU32(v);
    }
  }
  return 1;
}
void qv_file::exchange(uint8_t& v) { reading() ? void(v = readU8()) : void(writeU8(v)); }
void qv_file::exchange(int8_t& v) { reading() ? void(v = int8_t(readU8())) : void(writeU8(uint8_t(v))); }
void qv_file::exchange(uint16_t& v) { reading() ? void(v = readU16()) : void(writeU16(v)); }
void qv_file::exchange(int16_t& v) { reading() ? void(v = int16_t(readU16())) : void(writeU16(uint16_t(v))); }
void qv_file::exchange(uint32_t& v) { reading() ? void(v = readU32()) : void(writeU32(v)); }
void qv_file::exchange(int32_t& v) { reading() ? void(v = int32_t(readU32())) : void(writeU32(uint32_t(v))); }
void qv_file::exchange(float& v) { reading() ? void(v = readF32()) : void(writeF32(v)); }

namespace qv_bufferFile {
int openForRead(qv_file& file, const void* buffer, int size) {
  if (!buffer || size < 0) return 0;
  const char* keepFolder = file.folder;
  file.~qv_file();
  new (&file) qv_file();
  file.folder = keepFolder;
  file.start = file.cursor = static_cast<uint8_t*>(const_cast<void*>(buffer));
  file.end = file.start + size;
  file.capacity = size;
  file.readFlag = file.openFlag = file.memoryMode = 1;
  return 1;
}
int openForWrite(qv_file& file, void* buffer, int capacity) {
  if (capacity < 1) return 0;
  if (file.openFlag) appError("file already opened");
  file.ownsBuffer = buffer == nullptr;
  if (!buffer) buffer = palloc(capacity, "qv_bufferFile::openForWrite - creando buffer", true);
  file.start = file.cursor = file.end = static_cast<uint8_t*>(buffer);
  file.capacity = capacity;
  file.readFlag = 0;
  file.openFlag = file.memoryMode = 1;
  file.storeAtClose = 0;
  file.crcAppended = 0;
  return 1;
}
}  // namespace qv_bufferFile

namespace qv_fileHard {
char* getAppDataFilename(const char* fileName, const char* subfolder, char* out, int size) {
  if (out && size == 0) appError("passing 0 bytes in getAppDataFilename");
  if (!out) {
    size = int(std::strlen(fileName)) + 1;
    out = static_cast<char*>(palloc(size, "qv_fileHard::getAppDataFilename 1", false));
  }
  std::snprintf(out, size_t(size), "%s", fileName);
  return out;
}

uint8_t* readWholeFile(const char* fileName, int* outSize) {
  FILE* f = std::fopen(fileName, "rb");
  if (!f) return nullptr;
  std::fseek(f, 0, SEEK_END);
  long n = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  if (n < 0 || n > 0x7FFFFFF0L) {
    std::fclose(f);
    return nullptr;
  }
  auto* data = static_cast<uint8_t*>(palloc(n > 0 ? n : 4, "disk file read buffer", false));
  if (n > 0 && std::fread(data, 1, size_t(n), f) != size_t(n)) {
    std::fclose(f);
    pfree2(data, 0);
    return nullptr;
  }
  std::fclose(f);
  *outSize = int(n);
  return data;
}

int writeWholeFile(const char* fileName, const char* subfolder, const void* data, int length) {
  char path[FILE_NAME_MAX];
  getAppDataFilename(fileName, subfolder, path, sizeof path);
  std::string temp = std::string(path) + ".tmp";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return 0;
  bool ok = length == 0 || std::fwrite(data, 1, size_t(length), f) == size_t(length);
  ok = std::fclose(f) == 0 && ok;
  if (ok) ok = std::rename(temp.c_str(), path) == 0;
  if (!ok) std::remove(temp.c_str());
  return ok;
}
}  // namespace qv_fileHard

int deleteAppDataFile(const char* fileName) {
  char path[FILE_NAME_MAX];
  qv_fileHard::getAppDataFilename(fileName, "morvak", path, sizeof path);
  return std::remove(path) == 0;
}
int deleteUserFile(const char* fileName) { return deleteAppDataFile(fileName); }
const char* getProfileFolder() { return "."; }
bool fileExists(const char* path) {
  struct stat st;
  return stat(path, &st) == 0;
}
