// The state-sync stream: golden bytes, capacity, and both readers' failures.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/log.h"
#include "engine/files/file.h"
#include "game/rules/stream/sync_buffer.h"
#include "tests/common/test_support.h"

namespace {
// 64 KB each: on the heap, not the test's stack.
std::unique_ptr<syncBuffer> newBuffer() {
  auto b = std::make_unique<syncBuffer>();
  resetSyncBuffer(b.get());
  return b;
}

std::vector<uint8_t> written(const syncBuffer& b) { return {b.data, b.data + b.cursor}; }

// Fills a buffer up to exactly `cursor` bytes with raw blocks.
void fillTo(syncBuffer* b, int cursor) {
  static uint8_t junk[4096];
  while (b->cursor < cursor) {
    int n = cursor - b->cursor - 2;
    if (n > 4000) n = 4000;
    syncPutBytes(b, junk, n);
  }
}
}  // namespace

TEST(SyncStream, GoldenBytesPerKind) {
  auto b = newBuffer();
  struct Case {
    void (*put)(syncBuffer*);
    std::vector<uint8_t> bytes;
  } cases[] = {
      {[](syncBuffer* s) { syncPutByte(s, 0x7F); }, {0x91, 0x7F, 0xA1}},
      {[](syncBuffer* s) { syncPutShort(s, 0x1234); }, {0x92, 0x34, 0x12, 0xA2}},
      {[](syncBuffer* s) { syncPutShort(s, 40000); }, {0x92, 0xFF, 0x7F, 0xA2}},
      {[](syncBuffer* s) { syncPutShort(s, -2); }, {0x92, 0xFE, 0xFF, 0xA2}},
      {[](syncBuffer* s) { syncPutInt(s, 0x01020304); }, {0x94, 4, 3, 2, 1, 0xA4}},
      {[](syncBuffer* s) { syncPutFloat(s, 1.0f); }, {0x95, 0, 0, 0x80, 0x3F, 0xA5}},
      {[](syncBuffer* s) { syncPutBytes(s, "xy", 2); }, {0x96, 'x', 'y', 0xA6}},
      {[](syncBuffer* s) { syncPutBytes(s, nullptr, 0); }, {0x96, 0xA6}},
      {[](syncBuffer* s) { syncPutWString(s, u""); }, {0x97, 0x92, 0, 0, 0xA2, 0xA7}},
      {[](syncBuffer* s) { syncPutWString(s, u"A\u00e9"); },
       {0x97, 0x92, 2, 0, 0xA2, 'A', 0, 0xE9, 0, 0xA7}},
  };
  for (const Case& c : cases) {
    resetSyncBuffer(b.get());
    c.put(b.get());
    EXPECT_EQ(written(*b), c.bytes);
  }
}

TEST(SyncStream, ValuesReadBackAsWritten) {
  auto b = newBuffer();
  uint32_t nanBits = 0x7FC01234;
  float nan;
  std::memcpy(&nan, &nanBits, 4);
  syncPutByte(b.get(), 200);
  syncPutShort(b.get(), -2);
  syncPutShort(b.get(), 40000);
  syncPutInt(b.get(), 0xDEADBEEF);
  syncPutFloat(b.get(), nan);
  syncPutFloat(b.get(), -0.5f);
  syncPutBytes(b.get(), "raw", 3);
  syncPutBytes(b.get(), nullptr, 0);
  syncPutWString(b.get(), u"");
  syncPutWString(b.get(), u"Morvak \u20ac");
  syncPutByte(b.get(), 'E');
  int length = syncLength(b.get());

  resetSyncBuffer(b.get());
  EXPECT_EQ(currentSyncBuffer, b.get());
  EXPECT_EQ(syncGetByte(b.get()), 200);
  EXPECT_EQ(syncGetShort(b.get()), 65534);
  EXPECT_EQ(syncGetShort(b.get()), 32767);
  EXPECT_EQ(syncGetInt(b.get()), 0xDEADBEEFu);
  float f = syncGetFloat(b.get());
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  EXPECT_EQ(bits, nanBits);
  EXPECT_EQ(syncGetFloat(b.get()), -0.5f);
  char raw[4] = {};
  syncGetBytes(b.get(), raw, 3);
  EXPECT_STREQ(raw, "raw");
  syncGetBytes(b.get(), nullptr, 0);
  wchar text[16] = {u'x', u'x'};
  syncGetWString(b.get(), text, 16);
  EXPECT_EQ(text[0], 0);
  syncGetWString(b.get(), text, 16);
  EXPECT_EQ(wcompare(text, u"Morvak \u20ac"), 0);
  EXPECT_TRUE(syncExpectEnd(b.get()));
  EXPECT_EQ(b->cursor, length);
  EXPECT_FALSE(syncFailed(b.get()));
}

TEST(SyncStream, ResetCountsAndNamesTheCurrentBuffer) {
  auto a = newBuffer();
  auto b = newBuffer();
  uint32_t before = syncResetCount;
  resetSyncBuffer(a.get());
  resetSyncBuffer(b.get());
  EXPECT_EQ(syncResetCount, before + 2);
  EXPECT_EQ(currentSyncBuffer, b.get());
}

TEST(SyncStream, CapacityEndsOneByteShortOfTheBuffer) {
  auto b = newBuffer();
  fillTo(b.get(), 65530);
  ASSERT_EQ(b->cursor, 65530);
  syncPutByte(b.get(), 1);
  EXPECT_EQ(b->cursor, 65533);
  std::vector<uint8_t> before(b->data, b->data + SYNC_BUFFER_SIZE);
  EXPECT_APP_ERROR(syncPutInt(b.get(), 5), "buffer de envio insuficiente");
  EXPECT_EQ(b->cursor, 65533);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), b->data));
  // Exactly reaching the end is refused too; one byte less fits.
  EXPECT_APP_ERROR(syncPutBytes(b.get(), "abc", 1), "buffer de envio insuficiente");
  syncPutBytes(b.get(), nullptr, 0);
  EXPECT_EQ(b->cursor, 65535);
  resetSyncBuffer(b.get());
  fillTo(b.get(), 65520);
  wchar longText[8] = u"1234567";
  EXPECT_APP_ERROR(syncPutWString(b.get(), longText), "buffer de envio insuficiente");
  EXPECT_EQ(b->cursor, 65520);
}

TEST(SyncStream, LocalMismatchDumpsAndStops) {
  TempWorkDir dir;
  char dumpPath[FILE_NAME_MAX];
  qv_fileHard::getAppDataFilename("dump.dat", USER_FOLDER, dumpPath, sizeof dumpPath);
  auto b = newBuffer();
  struct Case {
    const char* what;
    void (*write)(syncBuffer*);
    void (*read)(syncBuffer*);
  } cases[] = {
      {"int read as short", [](syncBuffer* s) { syncPutInt(s, 7); },
       [](syncBuffer* s) { syncGetShort(s); }},
      {"record end 99", [](syncBuffer* s) { syncPutByte(s, 99); },
       [](syncBuffer* s) { syncExpectEnd(s); }},
      {"closing tag wrong", [](syncBuffer* s) { syncPutBytes(s, "abcd", 4); },
       [](syncBuffer* s) { char d[3]; syncGetBytes(s, d, 3); }},
      {"string too long for destination", [](syncBuffer* s) { syncPutWString(s, u"four"); },
       [](syncBuffer* s) { wchar d[4]; syncGetWString(s, d, 4); }},
      {"past the end of the buffer", [](syncBuffer* s) { s->data[SYNC_BUFFER_SIZE - 1] = SYNC_TAG_BYTE; },
       [](syncBuffer* s) { s->cursor = SYNC_BUFFER_SIZE - 1; syncGetByte(s); }},
  };
  for (const Case& c : cases) {
    std::remove(dumpPath);
    resetSyncBuffer(b.get());
    c.write(b.get());
    resetSyncBuffer(b.get());
    SCOPED_TRACE(c.what);
    EXPECT_APP_ERROR(c.read(b.get()), "DUMP ERROR");
    std::string dump = readFileBytes(dumpPath);
    ASSERT_EQ(dump.size(), size_t(SYNC_BUFFER_SIZE)) << c.what;
    EXPECT_EQ(std::memcmp(dump.data(), b->data, SYNC_BUFFER_SIZE), 0) << c.what;
  }
}

TEST(SyncStreamDeath, LocalMismatchExitsWith255) {
  TempWorkDir dir;
  EXPECT_EXIT(
      {
        removeAppErrorThrow();
        auto b = newBuffer();
        syncPutInt(b.get(), 1);
        resetSyncBuffer(b.get());
        syncGetShort(b.get());
      },
      testing::ExitedWithCode(255), "App error: DUMP ERROR");
}

// What another machine sent: only the received bytes count, and a failure sticks.
TEST(SyncStreamPeer, ReadsPastTheReceivedLengthFailAndStick) {
  TempWorkDir dir;
  auto msg = newBuffer();
  syncPutByte(msg.get(), 3);
  syncPutShort(msg.get(), 500);
  int length = syncLength(msg.get());
  // Well-formed values after the received length: a reader that ignored it would succeed.
  for (int i = 0; i < 2000; i++) syncPutInt(msg.get(), 0x11111111);

  auto b = newBuffer();
  ASSERT_TRUE(syncReceive(b.get(), msg->data, SYNC_BUFFER_SIZE));  // whole area in place
  ASSERT_TRUE(syncReceiveInPlace(b.get(), length));
  EXPECT_EQ(syncGetByte(b.get()), 3);
  EXPECT_EQ(syncGetShort(b.get()), 500);
  EXPECT_FALSE(syncFailed(b.get()));
  EXPECT_EQ(syncGetInt(b.get()), 0u);
  EXPECT_TRUE(syncFailed(b.get()));
  b->cursor = 0;  // even well-formed bytes give nothing until a reset
  EXPECT_EQ(syncGetByte(b.get()), 0);
  EXPECT_FALSE(syncExpectEnd(b.get()));
  EXPECT_TRUE(syncFailed(b.get()));
  resetSyncBuffer(b.get());
  EXPECT_FALSE(syncFailed(b.get()));
  EXPECT_EQ(syncGetByte(b.get()), 3);
  EXPECT_FALSE(fileExists("dump.dat"));
}

TEST(SyncStreamPeer, BadValuesFailWithoutStopping) {
  TempWorkDir dir;
  auto msg = newBuffer();
  struct Case {
    const char* what;
    void (*write)(syncBuffer*);
    void (*read)(syncBuffer*);
  } cases[] = {
      {"wrong tag", [](syncBuffer* s) { syncPutInt(s, 7); },
       [](syncBuffer* s) { EXPECT_EQ(syncGetShort(s), 0); }},
      {"record end", [](syncBuffer* s) { syncPutByte(s, 99); },
       [](syncBuffer* s) { EXPECT_FALSE(syncExpectEnd(s)); }},
      {"negative string length",
       [](syncBuffer* s) {
         const uint8_t v[] = {0x97, 0x92, 0xFF, 0xFF, 0xA2, 0xA7};
         std::memcpy(s->data, v, 6);
         s->cursor = 6;
       },
       [](syncBuffer* s) { wchar d[8] = {u'x'}; syncGetWString(s, d, 8); EXPECT_EQ(d[0], 0); }},
      {"string too long", [](syncBuffer* s) { syncPutWString(s, u"eight ch"); },
       [](syncBuffer* s) { wchar d[8] = {u'x'}; syncGetWString(s, d, 8); EXPECT_EQ(d[0], 0); }},
      {"string cut by the length",
       [](syncBuffer* s) { syncPutWString(s, u"abc"); s->cursor -= 3; },
       [](syncBuffer* s) { wchar d[8]; syncGetWString(s, d, 8); }},
      {"raw block cut by the length",
       [](syncBuffer* s) { syncPutBytes(s, "abcd", 4); s->cursor -= 1; },
       [](syncBuffer* s) {
         char d[4] = {1, 1, 1, 1};
         syncGetBytes(s, d, 4);
         EXPECT_EQ(std::memcmp(d, "\0\0\0\0", 4), 0);
       }},
      {"nothing received", [](syncBuffer* s) {}, [](syncBuffer* s) { syncGetByte(s); }},
  };
  for (const Case& c : cases) {
    resetSyncBuffer(msg.get());
    std::memset(msg->data, 0, SYNC_BUFFER_SIZE);
    c.write(msg.get());
    int length = msg->cursor;
    // The rest of the area holds well-formed values of every kind.
    for (int i = 0; i < 100; i++) {
      syncPutWString(msg.get(), u"abc");
      syncPutBytes(msg.get(), "abcd", 4);
      syncPutByte(msg.get(), 'E');
    }
    auto b = newBuffer();
    ASSERT_TRUE(syncReceive(b.get(), msg->data, msg->cursor)) << c.what;
    ASSERT_TRUE(syncReceiveInPlace(b.get(), length)) << c.what;
    c.read(b.get());
    EXPECT_TRUE(syncFailed(b.get())) << c.what;
    EXPECT_EQ(syncGetByte(b.get()), 0) << c.what;
  }
  EXPECT_FALSE(fileExists("dump.dat"));
}

TEST(SyncStreamPeer, OversizedMessagesAreRefusedBeforeCopying) {
  std::vector<uint8_t> big(SYNC_BUFFER_SIZE + 1, 0x91);
  auto b = newBuffer();
  b->data[0] = 0x55;
  EXPECT_FALSE(syncReceive(b.get(), big.data(), int(big.size())));
  EXPECT_EQ(b->data[0], 0x55);
  EXPECT_TRUE(syncFailed(b.get()));
  EXPECT_EQ(syncGetByte(b.get()), 0);
  EXPECT_FALSE(syncReceive(b.get(), big.data(), -1));
  EXPECT_TRUE(syncReceive(b.get(), big.data(), SYNC_BUFFER_SIZE));
}

// Every kind at the end of the buffer: the value that leaves one byte free fits and reads back
// (locally, and from a peer whose message ends right behind it); the one that would bring the
// cursor to the end is refused with nothing of it stored; a peer's copy cut by one byte fails.
TEST(SyncStream, EveryKindAtTheEdgeOfTheBuffer) {
  TempWorkDir dir;
  struct Case {
    const char* what;
    int bytes;
    void (*put)(syncBuffer*);
    bool (*readBack)(syncBuffer*);
  } cases[] = {
      {"byte", 3, [](syncBuffer* s) { syncPutByte(s, 0xAB); }, [](syncBuffer* s) { return syncGetByte(s) == 0xAB; }},
      {"short", 4, [](syncBuffer* s) { syncPutShort(s, -300); },
       [](syncBuffer* s) { return int16_t(syncGetShort(s)) == -300; }},
      {"int", 6, [](syncBuffer* s) { syncPutInt(s, 0xCAFEF00D); },
       [](syncBuffer* s) { return syncGetInt(s) == 0xCAFEF00Du; }},
      {"float", 6, [](syncBuffer* s) { syncPutFloat(s, -1.25f); }, [](syncBuffer* s) { return syncGetFloat(s) == -1.25f; }},
      {"bytes", 7, [](syncBuffer* s) { syncPutBytes(s, "abcde", 5); },
       [](syncBuffer* s) {
         char d[6] = {};
         syncGetBytes(s, d, 5);
         return std::strcmp(d, "abcde") == 0;
       }},
      {"short text", 12, [](syncBuffer* s) { syncPutWString(s, u"sai"); },
       [](syncBuffer* s) {
         wchar d[8];
         syncGetWString(s, d, 8);
         return wcompare(d, u"sai") == 0;
       }},
      {"long text", 50, [](syncBuffer* s) { syncPutWString(s, u"a reto of twenty units"); },
       [](syncBuffer* s) {
         wchar d[64];
         syncGetWString(s, d, 64);
         return wcompare(d, u"a reto of twenty units") == 0;
       }},
  };
  auto b = newBuffer();
  auto peer = newBuffer();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int start = SYNC_BUFFER_SIZE - 1 - c.bytes;
    resetSyncBuffer(b.get());
    fillTo(b.get(), start);
    ASSERT_EQ(b->cursor, start);
    c.put(b.get());
    ASSERT_EQ(b->cursor, SYNC_BUFFER_SIZE - 1);

    // Read back locally, and from a peer whose message ends with the value.
    b->cursor = start;
    EXPECT_TRUE(c.readBack(b.get()));
    EXPECT_EQ(b->cursor, SYNC_BUFFER_SIZE - 1);
    ASSERT_TRUE(syncReceive(peer.get(), b->data, SYNC_BUFFER_SIZE - 1));
    peer->cursor = start;
    EXPECT_TRUE(c.readBack(peer.get()));
    EXPECT_FALSE(syncFailed(peer.get()));
    ASSERT_TRUE(syncReceiveInPlace(peer.get(), SYNC_BUFFER_SIZE - 2));
    peer->cursor = start;
    EXPECT_FALSE(c.readBack(peer.get()));
    EXPECT_TRUE(syncFailed(peer.get()));

    // One byte later the value would end the buffer: refused, and nothing of it is stored.
    resetSyncBuffer(b.get());
    fillTo(b.get(), start + 1);
    std::memset(b->data + start + 1, 0x5A, size_t(SYNC_BUFFER_SIZE - start - 1));
    std::vector<uint8_t> before(b->data, b->data + SYNC_BUFFER_SIZE);
    EXPECT_APP_ERROR(c.put(b.get()), "buffer de envio insuficiente");
    EXPECT_EQ(b->cursor, start + 1);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), b->data));
  }
}

// A record writes exactly the bytes of its values written one by one, and both readers take
// either form back.
TEST(SyncRecord, SameBytesAsSingleValuesAndReadBackBothWays) {
  auto single = newBuffer();
  syncPutByte(single.get(), 200);
  syncPutShort(single.get(), -2);
  syncPutShort(single.get(), 40000);
  syncPutInt(single.get(), 0xDEADBEEF);
  syncPutFloat(single.get(), -0.5f);
  syncPutBytes(single.get(), "raw", 3);
  syncPutWString(single.get(), u"Morvak");
  syncPutWString(single.get(), u"");

  auto record = newBuffer();
  syncPutByte(record.get(), 200);  // a value before the record: the record starts at the cursor
  resetSyncBuffer(record.get());
  syncRecordOut w = syncBeginRecord(record.get(), 3 + 4 + 4 + 6 + 6 + 5 + 2 * syncWStringBytes(8));
  w.byte(200);
  w.shortValue(-2);
  w.shortValue(40000);
  w.int32(0xDEADBEEF);
  w.float32(-0.5f);
  w.bytes("raw", 3);
  w.wstring(u"Morvak", 8);
  w.wstring(nullptr, 8);
  syncEndRecord(record.get(), w);
  EXPECT_EQ(written(*record), written(*single));

  for (syncBuffer* b : {single.get(), record.get()}) {
    int length = syncLength(b);
    resetSyncBuffer(b);
    syncRecordIn r = syncBeginRead(b, 3 + 4 + 4 + 6 + 6 + 5);
    EXPECT_EQ(r.byte(), 200);
    EXPECT_EQ(r.shortValue(), 65534);
    EXPECT_EQ(r.shortValue(), 32767);
    EXPECT_EQ(r.int32(), 0xDEADBEEFu);
    EXPECT_EQ(r.float32(), -0.5f);
    char raw[4] = {};
    r.bytes(raw, 3);
    EXPECT_STREQ(raw, "raw");
    ASSERT_TRUE(syncEndRead(b, r));
    wchar text[8];
    syncGetWString(b, text, 8);
    EXPECT_EQ(wcompare(text, u"Morvak"), 0);
    syncGetWString(b, text, 8);
    EXPECT_EQ(text[0], 0);
    EXPECT_EQ(b->cursor, length);
    EXPECT_FALSE(syncFailed(b));

    // The same with the texts read as part of the record, from a peer whose message ends there.
    ASSERT_TRUE(syncReceiveInPlace(b, length));
    r = syncBeginRead(b, 3 + 4 + 4 + 6 + 6 + 5 + 2 * syncWStringBytes(0));
    EXPECT_EQ(r.byte(), 200);
    EXPECT_EQ(r.shortValue(), 65534);
    EXPECT_EQ(r.shortValue(), 32767);
    EXPECT_EQ(r.int32(), 0xDEADBEEFu);
    EXPECT_EQ(r.float32(), -0.5f);
    r.bytes(raw, 3);
    wchar first[7], second[2] = {u'x', u'x'};
    r.wstring(first, 7);
    r.wstring(second, 2);
    ASSERT_TRUE(syncEndRead(b, r));
    EXPECT_STREQ(raw, "raw");
    EXPECT_EQ(wcompare(first, u"Morvak"), 0);
    EXPECT_EQ(second[0], 0);
    EXPECT_EQ(b->cursor, length);
  }
}

// A text inside a record is framed, bounded by what was received and by its destination like a
// single text; any fault fails the whole record without a read past the received length.
TEST(SyncRecord, TextsFailTheirRecord) {
  TempWorkDir dir;
  // byte 7 at 0..2; text "abc" at 3..14 (tag 3, short 4..7 with its length at 5, units 8..13,
  // close 14); int at 15..20.
  constexpr int RECORD = 21;
  constexpr uint32_t LEAST = 3 + syncWStringBytes(0) + 6;
  struct Case {
    const char* what;
    int capacity;
    int cut;        // bytes taken off the received length
    int at = -1;    // a byte of the record overwritten with `value`
    uint8_t value = 0;
  } cases[] = {
      {"whole", 4, 0},
      {"one unit too long for its destination", 3, 0},
      {"cut by one byte", 4, 1},
      {"its length runs past what was received", 64, 0, 5, 40},
      {"a negative length", 64, 0, 6, 0xFF},
      {"text tag wrong", 4, 0, 3},
      {"length's tag wrong", 4, 0, 4},
      {"length's closing tag wrong", 4, 0, 7},
      {"text's closing tag wrong", 4, 0, 14},
      {"the next value's tag wrong", 4, 0, 15},
      {"the last closing tag wrong", 4, 0, RECORD - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool whole = c.capacity == 4 && c.cut == 0 && c.at < 0;
    auto msg = newBuffer();
    syncPutByte(msg.get(), 7);
    syncPutWString(msg.get(), u"abc");
    syncPutInt(msg.get(), 0x01020304);
    ASSERT_EQ(msg->cursor, RECORD);
    // Well-formed texts behind the received length: a reader that ignored it would succeed.
    for (int i = 0; i < 20; i++) syncPutWString(msg.get(), u"abc");
    if (c.at >= 0) msg->data[c.at] = c.value;
    auto b = newBuffer();
    std::memcpy(b->data, msg->data, SYNC_BUFFER_SIZE);
    ASSERT_TRUE(syncReceiveInPlace(b.get(), RECORD - c.cut));
    syncRecordIn r = syncBeginRead(b.get(), LEAST);
    uint8_t first = r.byte();
    wchar text[64] = {u'?'};
    r.wstring(text, c.capacity);
    uint32_t v = r.int32();
    // Whatever the text claimed, nothing past the received bytes was read.
    if (r.p == b->data) EXPECT_LE(r.off, uint32_t(RECORD - c.cut));
    EXPECT_EQ(syncEndRead(b.get(), r), whole);
    EXPECT_EQ(syncFailed(b.get()), !whole);
    if (whole) {
      EXPECT_EQ(first, 7);
      EXPECT_EQ(wcompare(text, u"abc"), 0);
      EXPECT_EQ(v, 0x01020304u);
      EXPECT_EQ(b->cursor, RECORD);
    } else {
      EXPECT_EQ(b->cursor, 0);
    }
  }
  // Locally the same fault stops the program with the dump.
  auto local = newBuffer();
  syncPutByte(local.get(), 7);
  syncPutWString(local.get(), u"abc");
  resetSyncBuffer(local.get());
  syncRecordIn r = syncBeginRead(local.get(), 3 + syncWStringBytes(0));
  r.byte();
  wchar text[3];
  r.wstring(text, 3);
  EXPECT_APP_ERROR(syncEndRead(local.get(), r), "DUMP ERROR");
}

// A record that would bring the cursor to the end of the buffer is refused before anything of
// it is stored, as a single value of that size would be; a text is cut at the record's limit.
TEST(SyncRecord, WriterReservesOnceWithTheSameRoomToSpare) {
  auto b = newBuffer();
  fillTo(b.get(), 65520);
  std::vector<uint8_t> before(b->data, b->data + SYNC_BUFFER_SIZE);
  EXPECT_APP_ERROR(syncBeginRecord(b.get(), 16), "buffer de envio insuficiente");
  EXPECT_EQ(b->cursor, 65520);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), b->data));
  syncRecordOut w = syncBeginRecord(b.get(), 15);
  w.int32(1);
  w.wstring(u"toolong", 1);  // 1 unit: 8 bytes
  syncEndRecord(b.get(), w);
  EXPECT_EQ(b->cursor, 65520 + 6 + 8);
  b->cursor = 65520 + 6;
  b->limit = 65520 + 14;
  wchar text[4];
  syncGetWString(b.get(), text, 4);
  EXPECT_EQ(wcompare(text, u"t"), 0);
}

// A record read from a peer that is cut by the received length or framed wrongly anywhere
// fails as a whole: nothing past the received length is read, the cursor stays before it, and
// the failure sticks. Locally the same stops the program with the dump.
TEST(SyncRecord, ReaderFailsWholeRecords) {
  TempWorkDir dir;
  struct Case {
    const char* what;
    int cut;       // bytes taken off the received length
    int badByte;   // a byte of the record overwritten with 0, or -1
  } cases[] = {
      {"cut by one byte", 1, -1},
      {"nothing of it received", 3 + 6 + 6, -1},
      {"first tag wrong", 0, 0},
      {"a closing tag in the middle wrong", 0, 8},
      {"last closing tag wrong", 0, 3 + 6 + 6 - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto msg = newBuffer();
    syncPutByte(msg.get(), 7);
    syncPutInt(msg.get(), 0x01020304);
    syncPutFloat(msg.get(), 2.0f);
    // Well-formed values behind the received length: a reader that ignored it would succeed.
    for (int i = 0; i < 10; i++) syncPutInt(msg.get(), 9);
    if (c.badByte >= 0) msg->data[c.badByte] = 0;
    auto b = newBuffer();
    ASSERT_TRUE(syncReceive(b.get(), msg->data, 3 + 6 + 6 - c.cut));
    syncRecordIn r = syncBeginRead(b.get(), 3 + 6 + 6);
    r.byte();
    r.int32();
    r.float32();
    EXPECT_FALSE(syncEndRead(b.get(), r));
    EXPECT_TRUE(syncFailed(b.get()));
    EXPECT_EQ(b->cursor, 0);
    EXPECT_EQ(syncGetByte(b.get()), 0);
    // Local: the dump and the stop; a cut record is one that runs past the buffer's end.
    resetSyncBuffer(msg.get());
    if (c.cut) msg->cursor = SYNC_BUFFER_SIZE - (3 + 6 + 6 - c.cut);
    syncRecordIn local = syncBeginRead(msg.get(), 3 + 6 + 6);
    local.byte();
    local.int32();
    local.float32();
    EXPECT_APP_ERROR(syncEndRead(msg.get(), local), "DUMP ERROR");
  }
  EXPECT_TRUE(fileExists("dump.dat"));
}

#ifndef NDEBUG
// The cursor after a record follows from the size its reader declared: a reader whose reads
// take less (or more) would skip (or reread) bytes, so a debug build stops it.
TEST(SyncRecord, AReaderThatDeclaresAnotherSizeStops) {
  auto b = newBuffer();
  syncPutByte(b.get(), 7);
  syncPutWString(b.get(), u"ab");
  syncPutInt(b.get(), 9);
  for (uint32_t declared : {3 + syncWStringBytes(0), 3 + syncWStringBytes(0) + 6 + 3}) {
    SCOPED_TRACE(declared);
    resetSyncBuffer(b.get());
    syncRecordIn r = syncBeginRead(b.get(), declared);
    r.byte();
    wchar text[4];
    r.wstring(text);
    r.int32();
    EXPECT_APP_ERROR(syncEndRead(b.get(), r), "stream record read with a wrong size");
  }
}
#endif

// A record reader and the single-value readers agree on every record, whole, cut or with bytes
// changed anywhere: the same verdict, and when whole the same values and the same cursor.
TEST(SyncRecord, AgreesWithSingleValuesOnDamagedRecords) {
  struct Values {
    bool ok;
    uint32_t byte, shortValue, word, floatBits, last;
    uint8_t block[5];
    wchar first[8], second[16];
    int cursor;
    bool operator==(const Values& o) const {
      return ok == o.ok && (!ok || (byte == o.byte && shortValue == o.shortValue && word == o.word &&
                                    floatBits == o.floatBits && last == o.last &&
                                    std::memcmp(block, o.block, 5) == 0 && wcompare(first, o.first) == 0 &&
                                    wcompare(second, o.second) == 0 && cursor == o.cursor));
    }
  };
  auto viaRecord = [](syncBuffer* b) {
    Values v{};
    syncRecordIn r = syncBeginRead(b, 3 + 4 + 6 + 6 + 7 + 2 * syncWStringBytes(0) + 6);
    v.byte = r.byte();
    v.shortValue = uint32_t(r.shortValue());
    v.word = r.int32();
    v.floatBits = std::bit_cast<uint32_t>(r.float32());
    r.bytes(v.block, 5);
    r.wstring(v.first, 8);
    r.wstring(v.second);
    v.last = r.int32();
    v.ok = syncEndRead(b, r);
    v.cursor = b->cursor;
    return v;
  };
  auto viaValues = [](syncBuffer* b) {
    Values v{};
    v.byte = syncGetByte(b);
    v.shortValue = uint32_t(syncGetShort(b));
    v.word = syncGetInt(b);
    v.floatBits = std::bit_cast<uint32_t>(syncGetFloat(b));
    syncGetBytes(b, v.block, 5);
    syncGetWString(b, v.first, 8);
    syncGetWString(b, v.second, 16);
    v.last = syncGetInt(b);
    v.ok = !syncFailed(b);
    v.cursor = b->cursor;
    return v;
  };
  const wchar* texts[] = {u"", u"a", u"abcdefg", u"abcdefgh", u"0123456789abcde", u"0123456789abcdef"};
  auto src = newBuffer();
  auto b = newBuffer();
  uint32_t seed = 1;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
  int whole = 0, refused = 0;
  for (int i = 0; i < 3000; i++) {
    resetSyncBuffer(src.get());
    // Near the start, and ending close to the end of the buffer.
    int start = i % 3 == 0 ? int(next() % 64) : SYNC_BUFFER_SIZE - 220 + int(next() % 110);
    src->cursor = start;
    syncPutByte(src.get(), uint8_t(next()));
    syncPutShort(src.get(), int(next() % 70000) - 30000);
    syncPutInt(src.get(), next());
    syncPutFloat(src.get(), float(next() % 1000));
    syncPutBytes(src.get(), "abcde", 5);
    syncPutWString(src.get(), texts[next() % 6]);
    syncPutWString(src.get(), texts[next() % 6]);
    syncPutInt(src.get(), next());
    int end = src->cursor;
    for (int m = int(next() % 3); m > 0; m--) src->data[start + int(next() % uint32_t(end - start))] = uint8_t(next());
    int limit = next() % 4 == 0 ? end - int(next() % 8) : end;
    Values got[2];
    for (int form = 0; form < 2; form++) {
      std::memcpy(b->data, src->data, sizeof b->data);
      ASSERT_TRUE(syncReceiveInPlace(b.get(), limit));
      b->cursor = start;
      got[form] = form == 0 ? viaRecord(b.get()) : viaValues(b.get());
    }
    ASSERT_TRUE(got[0] == got[1]) << "case " << i << ": record " << got[0].ok << ", values " << got[1].ok;
    (got[1].ok ? whole : refused)++;
  }
  // Both kinds of case were met.
  EXPECT_GT(whole, 300);
  EXPECT_GT(refused, 300);
}
