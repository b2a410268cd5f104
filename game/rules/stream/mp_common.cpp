// The shared multiplayer message buffer, the field codec, the multiplayer log and the laughs.
// Every packet read here is a peer's: a read never passes the packet's end, and a bad field
// only fails the read.
#include "game/rules/stream/mp_common.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/alloc.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/files/file.h"
#include "game/view/base/sound.h"

t_mpCommon gMpCommon;

void initMpCommon(t_mpCommon* common) {
  // Releasing first lets a record be initialised again without leaking its block; the global
  // starts zeroed, so its first call frees nothing.
  freeMpCommon(common);
  common->data = static_cast<uint8_t*>(palloc(MP_COMMON_FIRST_CAPACITY, "gMpCommon msg", true));
  common->capacity = MP_COMMON_FIRST_CAPACITY;
  common->length = 0;
}

void freeMpCommon(t_mpCommon* common) {
  // The log belongs to the global record, so releasing another one leaves it open.
  if (common == &gMpCommon) mpCloseLog();
  if (common->data) pfree2(common->data, 0);
  common->data = nullptr;
  common->length = common->capacity = 0;
}

// ---- building

// Room for n more bytes: a block of the needed size plus 1024 when the need reaches the
// capacity.
static void makeRoom(int n) {
  t_mpCommon& m = gMpCommon;
  int needed = m.length + (n > 1 ? n : 0);
  // The test is strict: with 990 of 1000 bytes used, 9 more stay in place, while 10 more move to a
  // block of 2024. A move frees the old block, so pointers into data do not outlive a put.
  if (m.data && needed < m.capacity) return;
  int capacity = needed + MP_COMMON_GROWTH;
  auto* block = static_cast<uint8_t*>(palloc(capacity, "gMpCommon msg", true));
  if (m.data) {
    std::memcpy(block, m.data, size_t(m.length));
    pfree2(m.data, 0);
  }
  m.data = block;
  m.capacity = capacity;
}

void mpMsgBegin() {
  t_mpCommon& m = gMpCommon;
  // All messages share this buffer: beginning one discards the last but keeps its grown block.
  m.length = 0;
  makeRoom(1);
  m.data[0] = MP_PACKET_ID;
  m.length = 1;
  m.mpSequence++;
  // The sequence runs 1 to 100 and then returns to 1, so it fits one byte and is never sent as 0.
  if (m.mpSequence < 1 || m.mpSequence > MP_SEQUENCE_MAX) m.mpSequence = 1;
  mpPutByte(uint8_t(m.mpSequence));
}

void mpPutByte(uint8_t byte) {
  makeRoom(1);
  gMpCommon.data[gMpCommon.length++] = byte;
}

void mpPutBytes(const void* bytes, int n) {
  // A null text arrives here with n = 0 and never reaches memcpy.
  if (n <= 0) return;
  makeRoom(n);
  std::memcpy(gMpCommon.data + gMpCommon.length, bytes, size_t(n));
  gMpCommon.length += n;
}

void mpPutNumber(int32_t value) {
  char text[32];
  // Numbers travel as decimal text: -45 becomes "[-45]". The longest, "[-2147483648]", takes 13
  // characters.
  int n = std::snprintf(text, sizeof text, "[%d]", int(value));
  mpPutBytes(text, n);
}

// Framed by bytes 1 and 2, with the length in bytes and no terminator: "ab" goes out as 1, "[2]",
// "ab", 2. Null is sent as an empty string.
void mpPutString(const char* text) {
  int n = text ? int(std::strlen(text)) : 0;
  mpPutByte(1);
  mpPutNumber(n);
  mpPutBytes(text, n);
  mpPutByte(2);
}

void mpBuildChat(int32_t senderId, const wchar* line, uint32_t colour, int beep, int scope) {
  mpMsgBegin();
  mpPutByte(MPID_CHAT);
  mpPutByte(uint8_t(scope));
  mpPutByte(MPID_PLAYER_ID);
  mpPutNumber(senderId);
  // The length goes out twice, here and again inside the field mpPutWString writes.
  mpPutNumber(wlen(line));
  mpPutNumber(int32_t(colour));
  mpPutNumber(beep);
  mpPutWString(line);
  mpPutByte('.');
}

void mpPutWString(const wchar* text) {
  int n = text ? wlen(text) : 0;
  mpPutByte(3);
  mpPutNumber(n);
  for (int i = 0; i < n; i++) {
    // Low byte first on any host, as mpGetWString joins them; the length sent counts units, not
    // bytes.
    mpPutByte(uint8_t(text[i]));
    mpPutByte(uint8_t(text[i] >> 8));
  }
  mpPutByte(4);
}

// Unlike the strings, a block has no marks around it; getBuffer reads this form.
void mpPutBlock(const void* bytes, int n) {
  mpPutNumber(n);
  mpPutBytes(bytes, n);
}

void mpPutMapHeader(const mpMapHeader& h) {
  mpPutByte(MPID_MAP_HEADER);
  // Types 0 to 3 travel as 1 to 4.
  mpPutByte(uint8_t(h.mapType + 1));
  mpPutString(h.fileName);
  mpPutNumber(h.checksum);
  mpPutNumber(h.size);
  mpPutNumber(h.mapId);
  mpPutNumber(h.mode);
  mpPutNumber(h.pvp);
  mpPutNumber(h.mapIndex);
  mpPutNumber(h.session);
}

// ---- reading

uint8_t mpGetByte(mpCursor& c) {
  if (c.failed || c.at >= c.end) {
    c.failed = true;
    return 0;
  }
  return *c.at++;
}

// The failed test matters when the expected byte is 0, which mpGetByte also returns past the end.
// A mismatch returns false without marking the cursor failed, so callers that need that mark it
// themselves.
bool mpExpectByte(mpCursor& c, uint8_t byte) { return mpGetByte(c) == byte && !c.failed; }

bool mpGetBytes(mpCursor& c, void* destination, int n) {
  // Checked before copying, so a read is whole or takes nothing.
  if (c.failed || n < 0 || n > mpBytesLeft(c)) {
    c.failed = true;
    return false;
  }
  if (n) std::memcpy(destination, c.at, size_t(n));
  c.at += n;
  return true;
}

bool mpGetNumber(mpCursor& c, int32_t* value) {
  *value = 0;
  if (c.failed || c.at >= c.end || *c.at != '[') {
    if (!c.failed) mpLog("ERROR: number not starting with [");
    c.failed = true;
    return false;
  }
  const uint8_t* p = c.at + 1;
  bool negative = false;
  if (p < c.end && *p == '-') {
    negative = true;
    p++;
  }
  int64_t v = 0;
  int digits = 0;
  while (p < c.end && *p >= '0' && *p <= '9') {
    // Stopping at the eleventh digit keeps v far below the 64-bit limit. Leading zeros count as
    // digits too.
    if (++digits > MP_NUMBER_DIGITS_MAX) break;
    v = v * 10 + (*p - '0');
    p++;
  }
  c.at = p;
  // The negative side reaches one further: -2147483648 is accepted, 2147483648 is refused.
  if (digits > MP_NUMBER_DIGITS_MAX || v > (negative ? 2147483648LL : 2147483647LL)) {
    mpLog("ERROR: number out of range");
    c.failed = true;
    return false;
  }
  if (p >= c.end || *p != ']') {
    mpLog("ERROR: number not finished with ]");
    c.failed = true;
    return false;
  }
  c.at = p + 1;
  *value = int32_t(negative ? -v : v);
  return true;
}

bool mpGetString(mpCursor& c, char* buffer, int capacity) {
  if (capacity > 0) buffer[0] = 0;
  int32_t n;
  // The length is checked before any byte is copied, and n must stay below capacity to leave room
  // for the terminator: a 128-byte buffer takes at most 127 bytes.
  if (!mpExpectByte(c, 1) || !mpGetNumber(c, &n) || n < 0 || n >= capacity || !mpGetBytes(c, buffer, n)) {
    c.failed = true;
    return false;
  }
  buffer[n] = 0;
  if (!mpExpectByte(c, 2)) {
    buffer[0] = 0;
    return false;
  }
  return true;
}

bool mpGetWString(mpCursor& c, wchar* buffer, int capacityUnits) {
  if (capacityUnits > 0) buffer[0] = 0;
  int32_t n;
  // Doubling in 64 bits keeps a huge n from overflowing, and this one test lets the loop below
  // read without checking each byte.
  if (!mpExpectByte(c, 3) || !mpGetNumber(c, &n) || n < 0 || n >= capacityUnits || 2 * int64_t(n) > mpBytesLeft(c)) {
    c.failed = true;
    return false;
  }
  for (int i = 0; i < n; i++) {
    uint8_t lo = *c.at++, hi = *c.at++;
    buffer[i] = wchar(lo | hi << 8);
  }
  buffer[n] = 0;
  if (!mpExpectByte(c, 4)) {
    buffer[0] = 0;
    return false;
  }
  return true;
}

int getBuffer(mpCursor& c, uint8_t* destination, int max) {
  int32_t n;
  if (!mpGetNumber(c, &n)) {
    mpLog("getBuffer int corrupted\n");
    return -1;
  }
  if (n < 0 || n > max || n > mpBytesLeft(c)) {
    mpLog("size too large in getBuffer (%d)\n", int(n));
    c.failed = true;
    return -1;
  }
  // This cannot fail after the checks above, so its result is not looked at. An empty block
  // returns 0, distinct from the -1 of a fault.
  mpGetBytes(c, destination, n);
  return n;
}

// ---- the log

namespace {
struct t_mpLog {
  char fileName[256];
  char* text;
  int length;
  // Bytes already handed to the file; with length, the bytes still in memory, it is held to
  // MP_LOG_FILE_MAX.
  int64_t fileBytes;
  int64_t linesLeftOut;
};
t_mpLog mpLogState;
}  // namespace

static void flushLog(bool truncate) {
  t_mpLog& l = mpLogState;
  // With truncate set, an empty flush still goes through, to clear what an earlier run left in the
  // file.
  if (l.length <= 0 && !truncate) return;
  int n = l.length;
  if (l.fileBytes + n > MP_LOG_FILE_MAX) n = int(MP_LOG_FILE_MAX - l.fileBytes);
  if (n < 0) n = 0;
  qv_fileHard::appendWholeFile(l.fileName, USER_FOLDER, l.text, n, truncate);
  l.fileBytes += n;
  l.length = 0;
}

void mpOpenLog(const char* fileName) {
  // Closing first flushes the previous log under its own name, before that name is overwritten.
  mpCloseLog();
  t_mpLog& l = mpLogState;
  std::snprintf(l.fileName, sizeof l.fileName, "%s", fileName);
  if (!l.text) l.text = static_cast<char*>(palloc(MP_LOG_MEMORY_MAX, "multiplayer log", false));
  l.length = 0;
  l.fileBytes = 0;
  l.linesLeftOut = 0;
  gMpCommon.logOpen = 1;
  flushLog(true);
}

void mpCloseLog() {
  t_mpLog& l = mpLogState;
  if (gMpCommon.logOpen) {
    flushLog(false);
    if (l.linesLeftOut) {
      char line[96];
      int n = std::snprintf(line, sizeof line, "\n[%lld lines left out: the log reached its size]\n",
                            static_cast<long long>(l.linesLeftOut));
      // Appended directly, because flushLog would cut this line at the size cap.
      qv_fileHard::appendWholeFile(l.fileName, USER_FOLDER, line, n, false);
    }
    gMpCommon.logOpen = 0;
  }
  if (l.text) pfree2(l.text, 0);
  l.text = nullptr;
  l.length = 0;
}

void mpLogLine(const char* text) {
  t_mpLog& l = mpLogState;
  if (!gMpCommon.logOpen || !text || !l.text) return;
  int n = int(std::strlen(text));
  // A line that would pass the cap is dropped whole and counted; a shorter one later may still
  // fit.
  if (l.fileBytes + l.length + n > MP_LOG_FILE_MAX) {
    l.linesLeftOut++;
    return;
  }
  // Flushing empties the buffer, so even a text cut to the buffer's full size fits below.
  if (l.length + n > MP_LOG_MEMORY_MAX) flushLog(false);
  if (n > MP_LOG_MEMORY_MAX) n = MP_LOG_MEMORY_MAX;
  std::memcpy(l.text + l.length, text, size_t(n));
  l.length += n;
}

void mpLog(const char* format, ...) {
  if (!gMpCommon.logOpen) return;
  char line[1024];
  va_list args;
  va_start(args, format);
  // Longer lines are cut to 1023 characters.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  mpLogLine(line);
}

int64_t mpLogFileBytes() { return mpLogState.fileBytes + mpLogState.length; }
int64_t mpLogLinesLeftOut() { return mpLogState.linesLeftOut; }

// ---- laughs

bool chatLineLaughs(const wchar* text) {
  if (!text) return false;
  char narrowText[MP_CHAT_BUFFER_UNITS + 1];
  narrow(narrowText, sizeof narrowText, text);
  // The first colon counts, and the rest must match whole: "Ana: xd" laughs, "Ana: xd!" does not.
  const char* colon = std::strchr(narrowText, ':');
  if (!colon) return false;
  // Two characters after the colon; a colon among the last two characters leaves no text.
  size_t rest = std::strlen(colon);
  const char* after = rest > 2 ? colon + 2 : "";
  return strcasecmp(after, "XD") == 0 || strcasecmp(after, "LOL") == 0;
}

void chatSoundEasterEgg(const wchar* text) {
  if (!chatLineLaughs(text)) return;
  // laught1.wav .. laught5.wav
  playSound(gameSound.named[125 + rnd(5)], 1.0f, 0, 0, 0);
}

int mpPort() {
  const char* text = std::getenv("MORVAK_MP_PORT");
  if (text && text[0]) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    // The whole text must be a number from 1 to 65535; "80x" stops strtol at the x and falls back
    // to MP_PORT.
    if (end && *end == 0 && v > 0 && v < 65536) return int(v);
  }
  return MP_PORT;
}
