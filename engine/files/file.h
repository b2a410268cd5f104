// qv_file: the one file object. Files are read whole into memory and written into a growing
// memory buffer stored whole at close; exchange operations read or write by the file's mode.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

constexpr int FILE_NAME_MAX = 1024;

struct qv_file {
  FILE* stream = nullptr;            // disk mode only
  char name[FILE_NAME_MAX] = {};     // the name given to openWrite, used at close
  int storeAtClose = 0;
  int readFlag = 0;                  // 1 opened for reading, 0 for writing
  int openFlag = 0;
  const char* folder = nullptr;      // per-user subfolder; null = names used as they are
  int ownerOnly = 0;                 // written owner-only (0600) from its first byte: it holds a secret
  uint8_t* start = nullptr;
  uint8_t* cursor = nullptr;
  uint8_t* end = nullptr;
  int capacity = 0;
  int ownsBuffer = 0;
  int memoryMode = 0;
  int damaged = 0;                   // set by an exchange that met an impossible value
  int crcAppended = 0;               // a checksum footer closes what was written

  qv_file() = default;
  // Still open at destruction is a fault of the caller (fatal; tests receive it as an exception).
  ~qv_file() noexcept(false);
  qv_file(const qv_file&) = delete;
  qv_file& operator=(const qv_file&) = delete;

  int openRead(const char* fileName);
  int openWrite(const char* fileName, int initialCapacity = 16384);
  int close();
  int checkPacked();
  int pack();
  // Unpacks a packed buffer read some other way; the packed buffer is released. Returns the
  // buffer unchanged when it is not packed, and null when it is damaged (the buffer is kept).
  static uint8_t* unencrypt(uint8_t* buffer, int* length);
  void setFolder(const char* subfolder) { folder = subfolder; }
  // Like the folder, kept for the next files this object opens.
  void setOwnerOnly(bool on) { ownerOnly = on ? 1 : 0; }

  int read(void* buffer, int n);
  int write(const void* buffer, int n);
  // The single values are inline: a map or a save is tens of thousands of them, and the file
  // is in memory. A value that lies whole in an open memory file (or fits its buffer) is copied
  // at once; anything else takes the checked path of read() and write().
  uint8_t readU8() {
    uint8_t v;
    return fastRead(&v, 1) ? v : readU8Checked();
  }
  uint16_t readU16() {
    uint16_t v;
    return fastRead(&v, 2) ? v : readU16Checked();
  }
  uint32_t readU32() {
    uint32_t v;
    return fastRead(&v, 4) ? v : readU32Checked();
  }
  float readF32() {
    float v;
    return fastRead(&v, 4) ? v : std::bit_cast<float>(readU32Checked());
  }
  int writeU8(uint8_t v) { return fastWrite(&v, 1) ? 1 : write(&v, 1); }
  int writeU16(uint16_t v) { return fastWrite(&v, 2) ? 2 : writeU16Checked(v); }
  int writeU32(uint32_t v) { return fastWrite(&v, 4) ? 4 : writeU32Checked(v); }
  int writeF32(float v) { return writeU32(std::bit_cast<uint32_t>(v)); }
  int writeTag(const char* tag);
  int readTag(const char* expected);
  int readString(char* buffer, int max);
  int writeString(const char* text, bool terminator);
  int readBom();
  int readU32Array(uint32_t* array, int n);
  int readWideBlock(void* buffer, int bytes);

  bool eof() const;
  int tell() const { return memoryMode && openFlag ? int(cursor - start) : tellChecked(); }
  int size() const;
  void seek(int n);
  void seekFromEnd(int n);
  void skip(int n);
  void rewind();
  const uint8_t* data() const { return start; }
  int bytesLeft() const { return int(end - cursor); }
  // Reading an open memory file: takes the next n bytes when they are these, else leaves the
  // cursor where it was.
  bool skipIfNext(const void* bytes, int n) {
    if (!(memoryMode && openFlag && readFlag) || end - cursor < n || std::memcmp(cursor, bytes, size_t(n)) != 0)
      return false;
    cursor += n;
    return true;
  }

  // Exchange: reads when the file was opened for reading, writes otherwise.
  bool reading() const { return readFlag != 0; }
  int exchangeU32s(void* array, int n);
  int exchangeF32s(float* array, int n);
  int exchangeU16s(void* array, int n);
  int exchangeBytes(void* block, int n);
  // Pointers into a table of count elements as indices (-1 for null). An index outside the
  // table fails the exchange (0) and marks the file damaged.
  int exchangePointers(void** pointers, const void* base, int elementSize, int n, int count);
  // Single values, for field-by-field exchange routines.
  void exchange(uint8_t& v) { reading() ? void(v = readU8()) : void(writeU8(v)); }
  void exchange(int8_t& v) { reading() ? void(v = int8_t(readU8())) : void(writeU8(uint8_t(v))); }
  void exchange(uint16_t& v) { reading() ? void(v = readU16()) : void(writeU16(v)); }
  void exchange(int16_t& v) { reading() ? void(v = int16_t(readU16())) : void(writeU16(uint16_t(v))); }
  void exchange(uint32_t& v) { reading() ? void(v = readU32()) : void(writeU32(v)); }
  void exchange(int32_t& v) { reading() ? void(v = int32_t(readU32())) : void(writeU32(uint32_t(v))); }
  void exchange(float& v) { reading() ? void(v = readF32()) : void(writeF32(v)); }

 private:
  static constexpr bool LITTLE_HOST = std::endian::native == std::endian::little;
  bool fastRead(void* v, int n) {
    if (!LITTLE_HOST || !(memoryMode && openFlag && readFlag) || end - cursor < n) return false;
    std::memcpy(v, cursor, size_t(n));
    cursor += n;
    return true;
  }
  bool fastWrite(const void* v, int n) {
    if (!LITTLE_HOST || !(memoryMode && openFlag && !readFlag) || start + capacity - cursor < n) return false;
    std::memcpy(cursor, v, size_t(n));
    cursor += n;
    if (cursor > end) end = cursor;
    return true;
  }
  int tellChecked() const;
  uint8_t readU8Checked();
  uint16_t readU16Checked();
  uint32_t readU32Checked();
  int writeU16Checked(uint16_t v);
  int writeU32Checked(uint32_t v);
};

// A reading file's bytes through a cursor of the reader's own: in an open memory file each value
// takes one comparison with the end, where the file's own reads check its mode as well. A value
// the bytes left cannot hold, and every value of a file not in memory, goes the file's way with
// the same result. The file's cursor stays behind: sync() brings it up before the file itself is
// called (resume() takes it back after), close() when the reader is done.
struct qv_cursorRead {
  qv_file& file;
  uint8_t* p;
  const uint8_t* end;
  explicit qv_cursorRead(qv_file& f)
      : file(f),
        p(std::endian::native == std::endian::little && f.memoryMode && f.openFlag && f.readFlag ? f.cursor : nullptr),
        end(p ? f.end : nullptr) {}
  bool reading() const { return true; }
  int64_t bytesLeft() const { return p ? end - p : file.bytesLeft(); }
  int tell() const { return p ? int(p - file.start) : file.tell(); }
  template <typename T>
  T get() {
    if (end - p >= int64_t(sizeof(T))) [[likely]] {
      T v;
      std::memcpy(&v, p, sizeof v);
      p += sizeof v;
      return v;
    }
    return getThroughFile<T>();
  }
  template <typename T>
  void exchange(T& v) {
    v = get<T>();
  }
  bool skipIfNext(const void* bytes, int n) {
    if (end - p < n || std::memcmp(p, bytes, size_t(n)) != 0) return false;
    p += n;
    return true;
  }
  // Bytes the caller knows are there.
  void skip(int64_t bytes) {
    if (p)
      p += bytes;
    else
      file.skip(int(bytes));
  }
  void sync() {
    if (p) file.cursor = p;
  }
  void resume() {
    if (p) p = file.cursor;
  }
  void close() { sync(); }

 private:
  // Out of line, so that the value of the common path stays in a register.
  template <typename T>
  [[gnu::noinline]] T getThroughFile() {
    T v{};
    sync();
    file.exchange(v);
    resume();
    return v;
  }
};

// Records of a known size read from an open memory file with one check for all of them: an
// exchange routine written for any file object (a template) takes its values from the span
// without a check each. qv_spanRead::open answers false when the bytes do not lie whole in the
// file (or the host is not little-endian), and the caller reads through the file as before;
// close moves the file past what the span took.
struct qv_spanRead {
  qv_file* file = nullptr;
  const uint8_t* cursor = nullptr;

  bool open(qv_file& f, int64_t bytes) {
    if (std::endian::native != std::endian::little || !f.reading() || !f.memoryMode || !f.openFlag || bytes < 0 ||
        f.end - f.cursor < bytes)
      return false;
    file = &f;
    cursor = f.cursor;
    return true;
  }
  void close() { file->cursor = const_cast<uint8_t*>(cursor); }
  // The same from a reader's cursor, which close(in) moves past what the span took.
  bool open(qv_cursorRead& in, int64_t bytes) {
    if (!in.p || bytes < 0 || in.end - in.p < bytes) return false;
    file = &in.file;
    cursor = in.p;
    return true;
  }
  void close(qv_cursorRead& in) { in.p = const_cast<uint8_t*>(cursor); }
  // close() for a span opened from the file itself, so that a reader written for either takes
  // span.close(from).
  void close(qv_file&) { close(); }
  bool reading() const { return true; }
  int tell() const { return int(cursor - file->start); }
  // Through a local and a typed store: a copy straight into v may alias anything, the cursor
  // with it, which would then be stored and loaded again around every value.
  template <typename T>
  void exchange(T& v) {
    T value;
    std::memcpy(&value, cursor, sizeof value);
    cursor += sizeof value;
    v = value;
  }
  int exchangeBytes(void* block, int n) {
    std::memcpy(block, cursor, size_t(n));
    cursor += n;
    return n;
  }
  int exchangeU32s(void* array, int n) { return exchangeBytes(array, n * 4) / 4; }
  // Takes the next n bytes when they are these (the span holds them: they were checked).
  bool skipIfNext(const void* bytes, int n) {
    if (std::memcmp(cursor, bytes, size_t(n)) != 0) return false;
    cursor += n;
    return true;
  }
};

// The same for writing: a record of a known size goes into an open memory file's buffer with
// one check for all of its values, the exchange routine written for any file object putting its
// values one after another. qv_spanWrite::open answers false when the buffer has no room for the
// bytes (or the host is not little-endian), and the caller writes through the file as before;
// close moves the file past what the span wrote. The bytes are the file's own writes, value for
// value.
struct qv_spanWrite {
  qv_file* file = nullptr;
  uint8_t* cursor = nullptr;

  bool open(qv_file& f, int64_t bytes) {
    if (std::endian::native != std::endian::little || f.reading() || !f.memoryMode || !f.openFlag || bytes < 0 ||
        f.start + f.capacity - f.cursor < bytes)
      return false;
    file = &f;
    cursor = f.cursor;
    return true;
  }
  void close() {
    file->cursor = cursor;
    if (file->cursor > file->end) file->end = file->cursor;
  }
  bool reading() const { return false; }
  template <typename T>
  void exchange(T& v) {
    std::memcpy(cursor, &v, sizeof v);
    cursor += sizeof v;
  }
  int exchangeBytes(const void* block, int n) {
    std::memcpy(cursor, block, size_t(n));
    cursor += n;
    return n;
  }
};

// Memory-buffer mode.
namespace qv_bufferFile {
int openForRead(qv_file& file, const void* buffer, int size);
int openForWrite(qv_file& file, void* buffer, int capacity);
}  // namespace qv_bufferFile

// Disk mode and the per-user folder.
namespace qv_fileHard {
// The disk-stream forms of the file operations; the qv_file operations pick them by mode.
int openRead(qv_file& file, const char* fileName);
int openWrite(qv_file& file, const char* fileName);
int close(qv_file& file);
int read(qv_file& file, void* buffer, int n);
int write(qv_file& file, const void* buffer, int n);
bool eof(const qv_file& file);
int tell(const qv_file& file);
void seek(qv_file& file, int n);
void seekFromEnd(qv_file& file, int n);
void skip(qv_file& file, int n);
void rewind(qv_file& file);

// The resolved name, copied into out (size bytes), or a new labelled copy when out is null.
char* getAppDataFilename(const char* fileName, const char* subfolder, char* out, int size);
uint8_t* readWholeFile(const char* fileName, int* outSize);
// Writes through a temporary file in the same folder renamed over the old one. A file that
// holds a secret is written ownerOnly: its temporary file is created 0600, so the file never
// has wider permissions, not even for a moment.
int writeWholeFile(const char* fileName, const char* subfolder, const void* data, int length, bool ownerOnly = false);
// Called (when set) with the temporary file's path once it is created, before any data goes
// in: tests look at the file there, while the write waits.
extern void (*writeWholeFileHook)(const char* tempPath);
// Appends to the file (made with its folders when missing; emptied first with truncate): a log
// that writes as it fills. True when every byte went.
int appendWholeFile(const char* fileName, const char* subfolder, const void* data, int length, bool truncate);
}  // namespace qv_fileHard

int deleteAppDataFile(const char* fileName);
int deleteUserFile(const char* fileName);
// The per-user base folder: $XDG_DATA_HOME, else ~/.local/share; built once.
const char* getProfileFolder();
// Forgets the base folder so that the next use builds it again.
void freeProfileFolder();
bool fileExists(const char* path);
