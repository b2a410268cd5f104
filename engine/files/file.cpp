// qv_file in memory and disk modes, the per-user folder and whole-file reads and writes.
#include "engine/files/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/core/alloc.h"
#include "engine/core/error.h"
#include "engine/core/log.h"
#include "engine/files/packed.h"

namespace {
constexpr int GROWTH_STEP = 262144;
constexpr int PROFILE_FOLDER_SIZE = 256;
constexpr const char* PROBE_NAME = "fls.bin";

char* profileFolder = nullptr;
// Counts the base folders built: a name resolved under an earlier one may resolve elsewhere now.
uint32_t profileFolderSerial = 1;

void clearFile(qv_file& f) {
  const char* keepFolder = f.folder;
  const int keepOwnerOnly = f.ownerOnly;
  f.stream = nullptr;
  f.name[0] = 0;
  f.storeAtClose = f.readFlag = f.openFlag = 0;
  f.start = f.cursor = f.end = nullptr;
  f.capacity = 0;
  f.ownsBuffer = f.memoryMode = f.damaged = f.crcAppended = 0;
  f.folder = keepFolder;
  f.ownerOnly = keepOwnerOnly;
}

void checkOpen(const qv_file& f) {
  if (!f.openFlag) appError("Attemting to access a non-opened file");
}
void checkRead(const qv_file& f) {
  checkOpen(f);
  if (!f.readFlag) appError("Attemting to read in file opened for write");
}
void checkWrite(const qv_file& f) {
  checkOpen(f);
  if (f.readFlag) appError("Attemting to write in file opened for read");
}
void checkMemory(const qv_file& f) {
  if (!f.memoryMode) appError("using disk function for buffer file");
}
void checkDisk(const qv_file& f) {
  if (f.memoryMode) appError("using buffer function for disk file");
}

// Creates the folder holding path (and the folders above it) when missing.
void makeParentFolder(const char* path) {
  std::error_code ec;
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
}

// The program may keep its files beside itself when it can create one in the working folder.
bool workingFolderWritable() {
  FILE* probe = std::fopen(PROBE_NAME, "wb");
  if (!probe) return false;
  std::fclose(probe);
  std::remove(PROBE_NAME);
  return true;
}

// "base/subfolder/name", creating the folders it needs.
void userPath(char* out, int size, const char* fileName, const char* subfolder) {
  std::snprintf(out, size_t(size), "%s/%s/%s", getProfileFolder(), subfolder, fileName);
  makeParentFolder(out);
}

int memRead(qv_file& f, void* buffer, int n) {
  checkMemory(f);
  if (n <= 0) return 0;
  int left = int(f.end - f.cursor);
  if (n > left) n = left;
  if (n > 0) std::memcpy(buffer, f.cursor, size_t(n));
  f.cursor += n;
  return n;
}

int memWrite(qv_file& f, const void* buffer, int n) {
  checkMemory(f);
  if (n <= 0) return 0;
  int64_t offset = f.cursor - f.start;
  if (offset + n > f.capacity) {
    // The buffer at least doubles: a map or a save of megabytes is copied a few times while it
    // grows, not once per step.
    int64_t missing = offset + n - f.capacity;
    int64_t newCapacity = f.capacity + (missing + GROWTH_STEP - 1) / GROWTH_STEP * GROWTH_STEP;
    if (newCapacity < 2 * int64_t(f.capacity)) newCapacity = 2 * int64_t(f.capacity);
    if (newCapacity > 0x7FFFFFFF && offset + n <= 0x7FFFFFFF) newCapacity = 0x7FFFFFFF;
    if (newCapacity > 0x7FFFFFFF) appError("Cannot allocate pointer");
    auto* grown = static_cast<uint8_t*>(palloc(newCapacity, "new buffer for writeBuffer", true));
    int64_t endOffset = f.end - f.start;
    if (endOffset > 0) std::memcpy(grown, f.start, size_t(endOffset));
    if (f.ownsBuffer) pfree2(f.start, 36);
    f.start = grown;
    f.cursor = grown + offset;
    f.end = grown + endOffset;
    f.capacity = int(newCapacity);
    f.ownsBuffer = 1;
  }
  std::memcpy(f.cursor, buffer, size_t(n));
  f.cursor += n;
  if (f.cursor > f.end) f.end = f.cursor;
  return n;
}

long diskSize(const qv_file& f) {
  struct stat st;
  return fstat(fileno(f.stream), &st) == 0 ? long(st.st_size) : 0;
}
}  // namespace

qv_file::~qv_file() noexcept(false) {
  if (!openFlag) return;
  // While a fatal error unwinds (tests turn appError into an exception) an open file is
  // expected: release it quietly instead of raising a second error during the unwind.
  if (std::uncaught_exceptions() > 0) {
    if (ownsBuffer) pfree2(start, 0);
    if (stream) std::fclose(stream);
    return;
  }
  appError("file destroyed when still opened: %s", name);
}

int qv_file::openRead(const char* fileName) {
  if (openFlag) appError("file already opened");
  char resolved[FILE_NAME_MAX];
  const char* path = fileName;
  if (folder) path = qv_fileHard::getAppDataFilename(fileName, folder, resolved, sizeof resolved);
  int n = 0;
  uint8_t* data = qv_fileHard::readWholeFile(path, &n);
  if (!data) return 0;
  if (hasPackedTail(data, n)) {
    int error = 0, unpackedLength = 0;
    uint8_t* unpacked = unpackBuffer(data, n, &unpackedLength, nullptr, &error);
    pfree2(data, 31);
    if (!unpacked) appError("Decode error %d", error);
    data = unpacked;
    n = unpackedLength;
  }
  qv_bufferFile::openForRead(*this, data, n);
  ownsBuffer = 1;
  std::snprintf(name, sizeof name, "%s", fileName);
  return 1;
}

int qv_file::openWrite(const char* fileName, int initialCapacity) {
  if (openFlag) appError("file already opened");
  if (initialCapacity < 1) return 0;
  qv_bufferFile::openForWrite(*this, nullptr, initialCapacity);
  std::snprintf(name, sizeof name, "%s", fileName);
  storeAtClose = 1;
  return 1;
}

int qv_file::close() {
  checkOpen(*this);
  if (!memoryMode) return qv_fileHard::close(*this);
  int ok = 1;
  if (storeAtClose) ok = qv_fileHard::writeWholeFile(name, folder, start, int(end - start), ownerOnly != 0);
  if (ownsBuffer) pfree2(start, 30);
  clearFile(*this);
  return ok;
}

int qv_file::checkPacked() {
  checkOpen(*this);
  checkMemory(*this);
  int n = size();
  if (!hasPackedTail(start, n)) return 1;
  // Unpack a copy: the buffer may be the caller's, and a damaged one is left as it came.
  auto* copy = static_cast<uint8_t*>(palloc(n, "check compresion", false));
  std::memcpy(copy, start, size_t(n));
  int unpackedLength = 0;
  uint8_t* unpacked = unpackBuffer(copy, n, &unpackedLength, "check compresion", nullptr);
  pfree2(copy, 32);
  if (!unpacked) return 0;
  if (ownsBuffer) pfree2(start, 33);
  clearFile(*this);
  qv_bufferFile::openForRead(*this, unpacked, unpackedLength);
  ownsBuffer = 1;
  return 1;
}

int qv_file::pack() {
  checkWrite(*this);
  checkMemory(*this);
  // A zip block cannot say "0 bytes"; an empty file stays as it is.
  if (size() == 0) return 1;
  int packedLength = 0;
  uint8_t* packed = packBuffer(start, size(), &packedLength);
  if (ownsBuffer) pfree2(start, 37);
  start = cursor = packed;
  end = start + packedLength;
  capacity = packedLength;
  ownsBuffer = 1;
  return 1;
}

uint8_t* qv_file::unencrypt(uint8_t* buffer, int* length) {
  if (!hasPackedTail(buffer, *length)) return buffer;
  auto* copy = static_cast<uint8_t*>(palloc(*length, "qv_file::unencrypt", false));
  std::memcpy(copy, buffer, size_t(*length));
  int unpackedLength = 0;
  uint8_t* unpacked = unpackBuffer(copy, *length, &unpackedLength, "qv_file::unencrypt", nullptr);
  pfree2(copy, 34);
  if (!unpacked) return nullptr;
  pfree2(buffer, 31);
  *length = unpackedLength;
  return unpacked;
}

int qv_file::read(void* buffer, int n) {
  checkRead(*this);
  return memoryMode ? memRead(*this, buffer, n) : qv_fileHard::read(*this, buffer, n);
}

int qv_file::write(const void* buffer, int n) {
  checkWrite(*this);
  return memoryMode ? memWrite(*this, buffer, n) : qv_fileHard::write(*this, buffer, n);
}

// What the inline readers and writers leave here: a value cut by the end of the data, a disk
// file, a full buffer or a misuse (which read() and write() report).
uint8_t qv_file::readU8Checked() {
  uint8_t b = 0;
  return read(&b, 1) == 1 ? b : 0;
}
uint16_t qv_file::readU16Checked() {
  uint8_t b[2];
  return read(b, 2) == 2 ? uint16_t(b[0] | b[1] << 8) : 0;
}
uint32_t qv_file::readU32Checked() {
  uint8_t b[4];
  if (read(b, 4) != 4) return 0;
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}
int qv_file::writeU16Checked(uint16_t v) {
  uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
  return write(b, 2);
}
int qv_file::writeU32Checked(uint32_t v) {
  uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  return write(b, 4);
}
int qv_file::writeTag(const char* tag) { return write(tag, 4); }
int qv_file::readTag(const char* expected) {
  char got[4] = {};
  int n = read(got, 4);
  return n == 4 && std::memcmp(got, expected, 4) == 0;
}
int qv_file::readString(char* buffer, int max) {
  checkRead(*this);
  if (max <= 0) return 0;
  int n = 0;
  while (n < max - 1) {
    uint8_t c;
    if (read(&c, 1) != 1) {
      buffer[n] = 0;
      return 0;
    }
    if (c == 0) break;
    buffer[n++] = char(c);
  }
  buffer[n] = 0;
  return 1;
}
int qv_file::writeString(const char* text, bool terminator) {
  int n = int(std::strlen(text));
  if (n > 0 && write(text, n) != n) return 0;
  if (terminator && writeU8(0) != 1) return 0;
  return 1;
}
int qv_file::readBom() {
  checkRead(*this);
  rewind();
  uint8_t mark[2] = {};
  if (read(mark, 2) == 2 && mark[0] == 0xFF && mark[1] == 0xFE) return 1;
  rewind();
  return 0;
}
int qv_file::readU32Array(uint32_t* array, int n) {
  for (int i = 0; i < n; i++) array[i] = readU32();
  return n;
}
int qv_file::readWideBlock(void* buffer, int bytes) { return read(buffer, bytes); }

bool qv_file::eof() const {
  checkOpen(*this);
  return memoryMode ? cursor >= end : qv_fileHard::eof(*this);
}
int qv_file::tellChecked() const {
  checkOpen(*this);
  return memoryMode ? int(cursor - start) : qv_fileHard::tell(*this);
}
int qv_file::size() const {
  checkOpen(*this);
  return memoryMode ? int(end - start) : int(diskSize(*this));
}
// The cursor never leaves the data: positions are cut to 0 .. size.
static int clampPosition(int64_t at, int size) { return int(at < 0 ? 0 : at > size ? size : at); }
void qv_file::seek(int n) {
  checkOpen(*this);
  if (!memoryMode) return qv_fileHard::seek(*this, n);
  cursor = start + clampPosition(n, size());
}
void qv_file::seekFromEnd(int n) {
  checkOpen(*this);
  if (!memoryMode) return qv_fileHard::seekFromEnd(*this, n);
  seek(clampPosition(int64_t(size()) - n, size()));
}
void qv_file::skip(int n) {
  checkOpen(*this);
  if (!memoryMode) return qv_fileHard::skip(*this, n);
  seek(clampPosition(int64_t(tell()) + n, size()));
}
void qv_file::rewind() {
  checkOpen(*this);
  if (!memoryMode) return qv_fileHard::rewind(*this);
  cursor = start;
}

// Reading from memory, the whole values are copied at once on a little-endian machine; the one
// cut by the end of the data (its bytes consumed) and those past it are read one by one, as 0.
template <typename T>
static int readWholeValues(uint8_t*& cursor, const uint8_t* end, T* a, int n) {
  if constexpr (std::endian::native != std::endian::little) return 0;
  int whole = int((end - cursor) / int64_t(sizeof(T)));
  if (whole > n) whole = n;
  if (whole <= 0) return 0;
  std::memcpy(a, cursor, sizeof(T) * size_t(whole));
  cursor += sizeof(T) * size_t(whole);
  return whole;
}

// Writing, the array goes in one piece on a little-endian machine, as it lies in memory.
template <typename T>
static bool writeWholeValues(qv_file& f, const T* a, int n) {
  if constexpr (std::endian::native != std::endian::little) return false;
  if (n <= 0 || f.reading()) return false;
  f.write(a, int(sizeof(T)) * n);
  return true;
}

// An array of whole values: written in one piece, read from memory in one piece, the rest one by
// one.
template <typename T>
static int exchangeWholeValues(qv_file& f, T* a, int n) {
  if (writeWholeValues(f, a, n)) return n;
  int i = 0;
  if (n > 0 && f.reading() && f.memoryMode) {
    checkRead(f);
    i = readWholeValues(f.cursor, f.end, a, n);
  }
  for (; i < n; i++) f.exchange(a[i]);
  return n;
}

int qv_file::exchangeU32s(void* array, int n) { return exchangeWholeValues(*this, static_cast<uint32_t*>(array), n); }
int qv_file::exchangeF32s(float* array, int n) {
  if (writeWholeValues(*this, array, n)) return n;
  for (int i = 0; i < n; i++) exchange(array[i]);
  return n;
}
int qv_file::exchangeU16s(void* array, int n) { return exchangeWholeValues(*this, static_cast<uint16_t*>(array), n); }
int qv_file::exchangeBytes(void* block, int n) { return reading() ? read(block, n) : write(block, n); }

int qv_file::exchangePointers(void** pointers, const void* base, int elementSize, int n, int count) {
  if (elementSize < 1) appError("exchange var size zero");
  const auto* table = static_cast<const uint8_t*>(base);
  for (int i = 0; i < n; i++) {
    if (reading()) {
      uint32_t v = readU32();
      if (v == 0xFFFFFFFFu) {
        pointers[i] = nullptr;
      } else if (v >= uint32_t(count < 0 ? 0 : count)) {
        damaged = 1;
        return 0;
      } else {
        pointers[i] = const_cast<uint8_t*>(table + size_t(v) * size_t(elementSize));
      }
    } else {
      uint32_t v = 0xFFFFFFFFu;
      if (pointers[i]) {
        // A pointer outside the table cannot be stored as an index.
        const auto* p = static_cast<const uint8_t*>(pointers[i]);
        if (p < table || p >= table + int64_t(count) * elementSize) {
          damaged = 1;
          return 0;
        }
        v = uint32_t((p - table) / elementSize);
      }
      writeU32(v);
    }
  }
  return 1;
}
namespace qv_bufferFile {
int openForRead(qv_file& file, const void* buffer, int size) {
  if (file.openFlag) appError("file already opened");
  if (!buffer || size < 0) return 0;
  clearFile(file);
  file.start = file.cursor = static_cast<uint8_t*>(const_cast<void*>(buffer));
  file.end = file.start + size;
  file.capacity = size;
  file.readFlag = file.openFlag = file.memoryMode = 1;
  return 1;
}
int openForWrite(qv_file& file, void* buffer, int capacity) {
  if (file.openFlag) appError("file already opened");
  if (capacity < 1) return 0;
  clearFile(file);
  file.ownsBuffer = buffer == nullptr;
  if (!buffer) buffer = palloc(capacity, "qv_bufferFile::openForWrite - creando buffer", true);
  file.start = file.cursor = file.end = static_cast<uint8_t*>(buffer);
  file.capacity = capacity;
  file.openFlag = file.memoryMode = 1;
  return 1;
}
}  // namespace qv_bufferFile

namespace qv_fileHard {
char* getAppDataFilename(const char* fileName, const char* subfolder, char* out, int size) {
  if (out && size <= 0) appError("passing 0 bytes in getAppDataFilename");
  char resolved[FILE_NAME_MAX];
  const char* label = "qv_fileHard::getAppDataFilename 1";
  if (!subfolder || fileName[0] == '/' || workingFolderWritable()) {
    std::snprintf(resolved, sizeof resolved, "%s", fileName);
  } else {
    userPath(resolved, sizeof resolved, fileName, subfolder);
    label = "qv_fileHard::getAppDataFilename 2";
  }
  if (!out) {
    size = int(std::strlen(resolved)) + 1;
    out = static_cast<char*>(palloc(size, label, false));
  }
  std::snprintf(out, size_t(size), "%s", resolved);
  return out;
}

uint8_t* readWholeFile(const char* fileName, int* outSize) {
  FILE* f = std::fopen(fileName, "rb");
  if (!f) return nullptr;
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 0x7FFFFFF0L) {
    std::fclose(f);
    return nullptr;
  }
  long n = long(st.st_size);
  auto* data = static_cast<uint8_t*>(palloc(n > 0 ? n : 4, "disk file read buffer", false));
  if (n > 0 && std::fread(data, 1, size_t(n), f) != size_t(n)) {
    std::fclose(f);
    pfree2(data, 35);
    return nullptr;
  }
  std::fclose(f);
  *outSize = int(n);
  return data;
}

void (*writeWholeFileHook)(const char* tempPath) = nullptr;

// The data goes to a temporary file beside the target and is renamed over it once complete, so
// that a crash mid-write leaves the old file whole; a durable store is flushed to disk before
// the rename, so that a machine that stops keeps it whole too.
// Writes the file at an already resolved path through a temporary one renamed over it.
static int storeResolvedFile(const char* path, const void* data, int length, bool ownerOnly, bool durable) {
  makeParentFolder(path);
  std::string temp = std::string(path) + ".tmp";
  FILE* f = nullptr;
  if (ownerOnly) {
    // Whatever stands at the temporary name (a leftover, a link) goes first: the file is made
    // here, owner-only, and renamed with those permissions.
    unlink(temp.c_str());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      f = fdopen(fd, "wb");
      if (!f) ::close(fd);
    }
  } else {
    f = std::fopen(temp.c_str(), "wb");
  }
  if (!f) return 0;
  if (writeWholeFileHook) writeWholeFileHook(temp.c_str());
  bool ok = length <= 0 || std::fwrite(data, 1, size_t(length), f) == size_t(length);
  ok = std::fflush(f) == 0 && ok;
  if (durable) ok = fsync(fileno(f)) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (ok) ok = std::rename(temp.c_str(), path) == 0;
  if (!ok) std::remove(temp.c_str());
  return ok;
}

static int storeWholeFile(const char* fileName, const char* subfolder, const void* data, int length, bool ownerOnly,
                          bool durable) {
  char path[FILE_NAME_MAX];
  getAppDataFilename(fileName, subfolder, path, sizeof path);
  return storeResolvedFile(path, data, length, ownerOnly, durable);
}

int writeWholeFile(const char* fileName, const char* subfolder, const void* data, int length, bool ownerOnly) {
  return storeWholeFile(fileName, subfolder, data, length, ownerOnly, true);
}

int appendWholeFile(const char* fileName, const char* subfolder, const void* data, int length, bool truncate) {
  char path[FILE_NAME_MAX];
  getAppDataFilename(fileName, subfolder, path, sizeof path);
  makeParentFolder(path);
  FILE* f = std::fopen(path, truncate ? "wb" : "ab");
  if (!f) return 0;
  bool ok = length <= 0 || std::fwrite(data, 1, size_t(length), f) == size_t(length);
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

int openRead(qv_file& file, const char* fileName) {
  if (file.openFlag) appError("file already opened");
  char resolved[FILE_NAME_MAX];
  const char* path = fileName;
  if (file.folder) path = getAppDataFilename(fileName, file.folder, resolved, sizeof resolved);
  FILE* stream = std::fopen(path, "rb");
  if (!stream) return 0;
  clearFile(file);
  file.stream = stream;
  file.readFlag = file.openFlag = 1;
  std::snprintf(file.name, sizeof file.name, "%s", fileName);
  return 1;
}

int openWrite(qv_file& file, const char* fileName) {
  if (file.openFlag) appError("file already opened");
  FILE* stream = std::fopen(fileName, "wb");
  if (!stream && file.folder) {
    char resolved[FILE_NAME_MAX];
    userPath(resolved, sizeof resolved, fileName, file.folder);
    stream = std::fopen(resolved, "wb");
  }
  if (!stream) return 0;
  clearFile(file);
  file.stream = stream;
  file.openFlag = 1;
  std::snprintf(file.name, sizeof file.name, "%s", fileName);
  return 1;
}

int close(qv_file& file) {
  checkOpen(file);
  checkDisk(file);
  int ok = std::fclose(file.stream) == 0;
  clearFile(file);
  return ok;
}

int read(qv_file& file, void* buffer, int n) {
  checkRead(file);
  checkDisk(file);
  return n > 0 ? int(std::fread(buffer, 1, size_t(n), file.stream)) : 0;
}

int write(qv_file& file, const void* buffer, int n) {
  checkWrite(file);
  checkDisk(file);
  return n > 0 ? int(std::fwrite(buffer, 1, size_t(n), file.stream)) : 0;
}

bool eof(const qv_file& file) {
  checkOpen(file);
  checkDisk(file);
  return std::ftell(file.stream) >= diskSize(file);
}

int tell(const qv_file& file) {
  checkOpen(file);
  checkDisk(file);
  return int(std::ftell(file.stream));
}

void seek(qv_file& file, int n) {
  checkOpen(file);
  checkDisk(file);
  long size = diskSize(file);
  std::fseek(file.stream, n < 0 ? 0 : n > size && file.readFlag ? size : n, SEEK_SET);
}

void seekFromEnd(qv_file& file, int n) { seek(file, int(diskSize(file) - n)); }
void skip(qv_file& file, int n) { seek(file, tell(file) + n); }
void rewind(qv_file& file) { seek(file, 0); }
}  // namespace qv_fileHard

// A log is rewritten whole on every line: the rename keeps it whole if the program is killed,
// and a line is not worth waiting for the disk (dozens of them at start-up).
int storeLogFile(const char* fileName, const char* folder, const void* text, int length) {
  return qv_fileHard::storeWholeFile(fileName, folder, text, length, false, false);
}

// All of the bytes, through interruptions and short writes.
static bool writeAll(int fd, const char* bytes, int n) {
  while (n > 0) {
    ssize_t done = ::write(fd, bytes, size_t(n));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes += done;
    n -= int(done);
  }
  return true;
}

// The kept file may take the lines it lacks: it is this process's, resolved under the current
// base folder, and still the file at its path (not deleted, not replaced, not another working
// folder's).
static bool keptFileCurrent(const t_logFile& kept, int length) {
  if (kept.handle < 0 || kept.owner != int(getpid()) || kept.profile != profileFolderSerial) return false;
  if (kept.written > length) return false;
  struct stat st;
  return stat(kept.path, &st) == 0 && uint64_t(st.st_dev) == kept.device && uint64_t(st.st_ino) == kept.inode;
}

int storeLogLines(t_logFile& kept, const char* text, int length) {
  if (keptFileCurrent(kept, length)) {
    if (writeAll(kept.handle, text + kept.written, length - kept.written)) {
      kept.written = length;
      return 1;
    }
  }
  closeLogFile(kept);
  char path[FILE_NAME_MAX];
  qv_fileHard::getAppDataFilename(kept.name, kept.noFolder ? nullptr : kept.folder, path, sizeof path);
  if (!qv_fileHard::storeResolvedFile(path, text, length, false, false)) return 0;
  if (std::strlen(path) >= sizeof kept.path) return 1;
  int fd = ::open(path, O_WRONLY | O_APPEND | O_CLOEXEC);
  struct stat st;
  if (fd < 0) return 1;
  if (fstat(fd, &st) != 0) {
    ::close(fd);
    return 1;
  }
  kept.handle = fd;
  kept.written = length;
  kept.owner = int(getpid());
  kept.profile = profileFolderSerial;
  kept.device = uint64_t(st.st_dev);
  kept.inode = uint64_t(st.st_ino);
  std::snprintf(kept.path, sizeof kept.path, "%s", path);
  return 1;
}

void closeLogFile(t_logFile& kept) {
  // A forked child closes only its own copy of the descriptor.
  if (kept.handle >= 0) ::close(kept.handle);
  kept.handle = -1;
  kept.written = 0;
}

int deleteAppDataFile(const char* fileName) {
  char path[FILE_NAME_MAX];
  qv_fileHard::getAppDataFilename(fileName, USER_FOLDER, path, sizeof path);
  return std::remove(path) == 0;
}

// The same file as deleteAppDataFile: both resolve the name in the per-user subfolder.
int deleteUserFile(const char* fileName) { return deleteAppDataFile(fileName); }

const char* getProfileFolder() {
  if (profileFolder) return profileFolder;
  profileFolder = static_cast<char*>(palloc(PROFILE_FOLDER_SIZE, "appData", true));
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (xdg && xdg[0] == '/') std::snprintf(profileFolder, PROFILE_FOLDER_SIZE, "%s", xdg);
  else if (home && home[0]) std::snprintf(profileFolder, PROFILE_FOLDER_SIZE, "%s/.local/share", home);
  else std::snprintf(profileFolder, PROFILE_FOLDER_SIZE, "/tmp");
  return profileFolder;
}

void freeProfileFolder() {
  if (profileFolder) pfree2(profileFolder, 38);
  profileFolder = nullptr;
  profileFolderSerial++;
}

bool fileExists(const char* path) {
  struct stat st;
  return path && stat(path, &st) == 0;
}
