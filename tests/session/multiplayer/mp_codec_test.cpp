// The message codec: the sequence byte, the number and string fields over a packet that ends,
// the buffer's growth, the laughs and the bounded multiplayer log.
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/alloc.h"
#include "game/rules/stream/mp_common.h"
#include "game/session/multiplayer/mp_chat.h"
#include "game/view/base/sound.h"
#include "tests/common/test_support.h"

namespace {

// Each test gets a freshly initialised gMpCommon, because the message functions build into that
// one global and would otherwise carry state from test to test.
struct Codec : ::testing::Test {
  void SetUp() override { initMpCommon(&gMpCommon); }
  void TearDown() override { freeMpCommon(&gMpCommon); }
};

// The cursor points into the string's own bytes, so the string must outlive it; callers pass a
// named string, not a temporary.
mpCursor over(const std::string& s) { return mpCursorOver(reinterpret_cast<const uint8_t*>(s.data()), int(s.size())); }

TEST_F(Codec, TheSequenceRunsOneToAHundred) {
  gMpCommon.mpSequence = 0;
  for (int i = 1; i <= 100; i++) mpMsgBegin();
  EXPECT_EQ(gMpCommon.data[0], MP_PACKET_ID);
  EXPECT_EQ(gMpCommon.data[1], 100);
  // The 101st message wraps to 1, so 0 is only the state before the first message.
  mpMsgBegin();
  EXPECT_EQ(gMpCommon.data[1], 1);
  // Beginning a message restarts the buffer: after 101 calls it holds just the packet id and the
  // sequence byte.
  EXPECT_EQ(gMpCommon.length, 2);
}

TEST_F(Codec, NumberFields) {
  struct row {
    const char* bytes;
    bool ok;
    int32_t value;
    // A failed read does not rewind. "[2147483648]" stops at 11, the bracket plus ten digits, with
    // the closing bracket not taken.
    int cursorAfter;  // bytes taken, success or failure
  } rows[] = {
      {"[0]", true, 0, 3},
      {"[]", true, 0, 2},
      {"[-]", true, 0, 3},
      {"[-12]", true, -12, 5},
      {"[2147483647]", true, 2147483647, 12},
      {"[-2147483648]", true, INT32_MIN, 13},
      {"12]", false, 0, 0},           // no '[': the cursor stays
      {"[12", false, 0, 3},           // no ']': fails after the digits
      {"[12x]", false, 0, 3},
      {"[2147483648]", false, 0, 11},  // beyond i32
      {"[12345678901]", false, 0, 11},  // eleven digits
      {"[", false, 0, 1},             // the packet ends
      {"", false, 0, 0},
  };
  for (const row& r : rows) {
    std::string s = r.bytes;
    mpCursor c = over(s);
    // No row expects -7, so a successful read that forgot to store its value would show.
    int32_t v = -7;
    EXPECT_EQ(mpGetNumber(c, &v), r.ok) << r.bytes;
    if (r.ok) EXPECT_EQ(v, r.value) << r.bytes;
    EXPECT_EQ(c.at - reinterpret_cast<const uint8_t*>(s.data()), r.cursorAfter) << r.bytes;
  }
}

TEST_F(Codec, StringsAreRefusedWhenTheyDoNotFitOrRunPastThePacket) {
  mpMsgBegin();
  mpPutString("abcdefghijklmno");   // 15
  mpPutString("abcdefghijklmnop");  // 16
  mpPutWString(u"h\u00e9");
  // Skips the two header bytes, so the cursor starts on the first field.
  std::string packet(reinterpret_cast<const char*>(gMpCommon.data) + 2, size_t(gMpCommon.length - 2));
  mpCursor c = over(packet);
  char buffer[16];
  ASSERT_TRUE(mpGetString(c, buffer, 16));
  EXPECT_STREQ(buffer, "abcdefghijklmno");
  EXPECT_FALSE(mpGetString(c, buffer, 16)) << "16 bytes do not fit a 16-byte buffer with its end";

  // The wide field takes 9 bytes: a lead byte, three for the bracketed length, two 2-byte
  // characters and an end byte.
  const std::string widePart = packet.substr(packet.size() - 9);
  mpCursor w = over(widePart);
  wchar wide[4];
  ASSERT_TRUE(mpGetWString(w, wide, 4));
  EXPECT_EQ(wcompare(wide, u"h\u00e9"), 0);

  // Fields cut short or lying about their length.
  for (std::string bad : {std::string("\x01[5]abc", 7), std::string("\x01[3]abc", 7), std::string("\x01[-1]\x02", 6)}) {
    // In turn: five bytes claimed with three left, three bytes with no end byte after them, and a
    // negative length.
    mpCursor r = over(bad);
    EXPECT_FALSE(mpGetString(r, buffer, 16));
  }
  std::string shortWide("\x03[4]ab\x04", 7);
  mpCursor r = over(shortWide);
  EXPECT_FALSE(mpGetWString(r, wide, 8));
  uint8_t block[8];
  std::string blockBytes = "[9]abcd";
  mpCursor b = over(blockBytes);
  EXPECT_EQ(getBuffer(b, block, 8), -1) << "a block running past the packet is no block";
  std::string good = "[4]abcd";
  mpCursor g = over(good);
  EXPECT_EQ(getBuffer(g, block, 8), 4);
  EXPECT_EQ(std::memcmp(block, "abcd", 4), 0);
  std::string big = "[9]abcdefghi";
  mpCursor t = over(big);
  EXPECT_EQ(getBuffer(t, block, 8), -1) << "a block above its maximum";
  // A real byte can also be 0, so the failed flag is what tells a refused read from data.
  EXPECT_EQ(mpGetByte(t), 0);
  EXPECT_TRUE(t.failed);
}

TEST_F(Codec, TwoThousandBytesGrowAFreshBufferOnce) {
  std::vector<uint8_t> bytes(2000, 0x5A);
  // No mpMsgBegin here, so the length counts the payload alone.
  gMpCommon.length = 0;
  mpPutBytes(bytes.data(), 2000);
  // 3024 is the 2000 bytes needed plus 1024 to spare, which is why ten more bytes cause no growth.
  EXPECT_EQ(gMpCommon.capacity, 3024);
  EXPECT_EQ(gMpCommon.length, 2000);
  mpPutBytes(bytes.data(), 10);
  EXPECT_EQ(gMpCommon.capacity, 3024);
}

int laughs = 0;
void countLaugh(int32_t kind, int32_t, int32_t, int32_t, int32_t, int32_t) {
  if (kind == SOUND_CALL_PLAY) laughs++;
}

TEST_F(Codec, ALaughNeedsTheBlankAfterTheColon) {
  struct row {
    const wchar* text;
    bool laughs;
  } rows[] = {{u"Ann: lol", true}, {u"Ann: XD", true},  {u"Ann: xd", true}, {u"Ann: LoL", true},
              {u"Ann:lol", false}, {u"Ann: xd!", false}, {u"Ann:", false},  {u"Ann: ", false},
              {u"lol", false},     {u"", false}};
  // The hook is global and must be cleared after the loop, or later tests would still call
  // countLaugh.
  soundCallHook = countLaugh;
  for (const row& r : rows) {
    EXPECT_EQ(chatLineLaughs(r.text), r.laughs) << int(r.text[0]);
    laughs = 0;
    chatSoundEasterEgg(r.text);
    EXPECT_EQ(laughs, r.laughs ? 1 : 0);
  }
  soundCallHook = nullptr;
}

TEST_F(Codec, TheLogKeepsToItsCap) {
  TempWorkDir dir;
  mpOpenLog("morvak_mp/save/log_server.txt");
  std::string line(1000, 'x');
  line += "\n";
  // 17408 lines of 1001 bytes come to 17425408 bytes, which must stay above the cap for lines to
  // be left out.
  for (int i = 0; i < 17 * 1024; i++) mpLogLine(line.c_str());
  EXPECT_LE(mpLogFileBytes(), MP_LOG_FILE_MAX);
  EXPECT_GT(mpLogLinesLeftOut(), 0);
  mpCloseLog();
  std::string text = readFileBytes("morvak_mp/save/log_server.txt");
  // Lines are 1001 bytes, so a full log ends within 2000 of the cap; the upper bound leaves room
  // for the note about omitted lines.
  EXPECT_GT(text.size(), size_t(MP_LOG_FILE_MAX - 2000));
  EXPECT_LT(text.size(), size_t(MP_LOG_FILE_MAX + 200));
  EXPECT_NE(text.find("lines left out"), std::string::npos);
  mpLog("after close %d", 1);  // a closed log takes nothing
}

TEST_F(Codec, ThePortComesFromTheSettingOnlyWhenItIsAPort) {
  unsetenv("MORVAK_MP_PORT");
  EXPECT_EQ(mpPort(), MP_PORT);
  // The setting is read again on each call, so a change takes effect at once.
  setenv("MORVAK_MP_PORT", "40123", 1);
  EXPECT_EQ(mpPort(), 40123);
  // 70000 is above 65535, the highest port, so the default is used.
  setenv("MORVAK_MP_PORT", "70000", 1);
  EXPECT_EQ(mpPort(), MP_PORT);
  // Leading digits are not enough: the whole text must be a number.
  setenv("MORVAK_MP_PORT", "12ab", 1);
  EXPECT_EQ(mpPort(), MP_PORT);
  unsetenv("MORVAK_MP_PORT");
}

}  // namespace
