// Dictionaries: the text form in both encodings, the binary twin and its damage checks, the
// fallback chain.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/alloc.h"
#include "engine/text/dictio.h"
#include "tests/common/test_support.h"
#include "tools/common/dictio_twin.h"

namespace {
// A null pointer becomes the text "<null>", because building a string from null is undefined; a
// missing key can then be compared and printed like any other.
std::u16string wide(const wchar* s) { return s ? std::u16string(s) : std::u16string(u"<null>"); }

// The text as the file holds it: one byte per character, or UTF-16 little-endian with its mark.
std::string encode(const std::u16string& text, bool utf16) {
  std::string out;
  if (!utf16) {
    // Only the low byte of each character is kept, so the byte form can carry nothing above 0xFF:
    // 0x00E9 becomes the single byte E9.
    for (char16_t c : text) out += char(c);
    return out;
  }
  out = "\xFF\xFE";
  for (char16_t c : text) {
    out += char(c & 0xFF);
    out += char(c >> 8);
  }
  return out;
}

// Least significant byte first, whatever the host's order: 2 gives 02 00 00 00.
std::string u32(uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; i++) s += char(v >> (8 * i));
  return s;
}

// One text as the twin stores it: the length in characters, not bytes, then the scrambled UTF-16
// without its mark. "one" gives the number 3 and six bytes.
std::string scrambled(const std::u16string& text) {
  std::string bytes = encode(text, true).substr(2);
  xorDescramble(bytes.data(), int(bytes.size()));
  return u32(uint32_t(text.size())) + bytes;
}

// A failed load is reported but the dictionary is still returned, since ASSERT macros cannot be
// used in a function that returns a value. The pointer owns the object; the tests call free()
// themselves for what it loaded.
std::unique_ptr<qv_dictio> load(const std::string& path, int binary) {
  auto d = std::make_unique<qv_dictio>();
  EXPECT_EQ(d->init(path.c_str(), binary), 1);
  return d;
}

// Four of these lines are stored. A first word starting with a digit gives a text without a key, a
// lone \r ends a line as \n does, and the last line is dropped because nothing ends it. Spaces
// before a text are skipped, those inside or after it stay.
const std::u16string EDGE_FILE =
    u"TITLE Hello world\r\n"
    u"\r\n"
    u";a comment line\r\n"
    u"OK  Yes\n"
    u"5abc text\n"
    u"LONE\n"
    u"ME;comment after a key\n"
    u"KEY  two  spaces inside \r"
    u"LAST never ended";
}  // namespace

class DictioEncoding : public testing::TestWithParam<bool> {};

TEST_P(DictioEncoding, EdgeFileGivesTheEntriesThatCarryText) {
  TempWorkDir dir;
  writeFileBytes("d.txt", encode(EDGE_FILE, GetParam()));
  auto d = load("d.txt", 0);
  ASSERT_EQ(d->count, 4u);
  struct Row {
    int line;
    std::u16string text, key;
  } rows[] = {
      {0, u"Hello world", u"TITLE"},
      {1, u"Yes", u"OK"},
      {2, u"text", u"<null>"},
      // The key-only line and the commented key stay in front of the next stored key.
      {3, u"two  spaces inside ", u"LONEMEKEY"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(wide(d->getText(r.line)), r.text) << r.line;
    EXPECT_EQ(wide(d->getKey(r.line)), r.key) << r.line;
  }
  EXPECT_EQ(wide(d->getText(4)), u"???");
  d->free();
}

TEST_P(DictioEncoding, TwinLoadsAsTheTextForm) {
  TempWorkDir dir;
  std::u16string last = GetParam() ? u"\x0416\x4E2D\x00E9 wide letters" : u"\x00E9\x00FC latin letters";
  // The leading newline ends the "LAST" line, which now counts as entry 4 and makes "W" entry 5.
  std::u16string text = EDGE_FILE + u"\nW " + last + u"\n";
  writeFileBytes("data_en.txt", encode(text, GetParam()));
  ASSERT_EQ(writeDictioTwin("data_en.txt", nullptr), 1);
  std::string twin = readFileBytes("data_en.bin");
  // Scrambled: the plain UTF-16 of a text is nowhere in the twin.
  EXPECT_EQ(twin.find(encode(u"Hello world", true).substr(2)), std::string::npos);

  auto fromText = load("data_en.txt", 0);
  // The same text name is passed for both forms; the flag alone selects the twin.
  auto fromTwin = load("data_en.txt", 1);
  ASSERT_EQ(fromTwin->count, fromText->count);
  for (uint32_t i = 0; i < fromText->count; i++) {
    EXPECT_EQ(wide(fromTwin->getText(int(i))), wide(fromText->getText(int(i))));
    EXPECT_EQ(wide(fromTwin->getKey(int(i))), wide(fromText->getKey(int(i))));
  }
  EXPECT_EQ(wide(fromTwin->getText(4)), u"never ended");
  EXPECT_EQ(wide(fromTwin->getText(5)), last);
  fromText->free();
  fromTwin->free();
}

INSTANTIATE_TEST_SUITE_P(Encodings, DictioEncoding, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Utf16" : "Bytes"; });

TEST(Dictio, OverlongKeyAndTextAreCut) {
  TempWorkDir dir;
  // The second line proves that the cut-off rest is consumed and does not spill into the next
  // entry.
  writeFileBytes("long.txt", std::string(300, 'K') + " " + std::string(5000, 't') + "\nNEXT ok\n");
  auto d = load("long.txt", 0);
  ASSERT_EQ(d->count, 2u);
  EXPECT_EQ(wlen(d->getKey(0)), DICTIO_KEY_MAX);
  EXPECT_EQ(wlen(d->getText(0)), DICTIO_TEXT_MAX);
  EXPECT_EQ(wide(d->getText(1)), u"ok");
  d->free();
}

TEST(Dictio, FallbackChainAndMissingLines) {
  TempWorkDir dir;
  std::string en, es;
  for (int i = 0; i < 10; i++) en += "L" + std::to_string(i) + " english " + std::to_string(i) + "\n";
  for (int i = 0; i < 7; i++) es += "L" + std::to_string(i) + " espanol " + std::to_string(i) + "\n";
  writeFileBytes("en.txt", en);
  writeFileBytes("es.txt", es);
  auto english = load("en.txt", 0);
  auto spanish = load("es.txt", 0);
  EXPECT_EQ(wide(spanish->getText(7)), u"???");
  // The link is a plain pointer: english stays owned here, must outlive its use through spanish,
  // and is freed separately.
  spanish->setNext(english.get());
  EXPECT_EQ(wide(spanish->getText(3)), u"espanol 3");
  EXPECT_EQ(wide(spanish->getText(7)), u"english 7");
  EXPECT_EQ(wide(spanish->getText(10)), u"???");
  EXPECT_EQ(wide(spanish->getText(-1)), u"???");
  // getChar goes down the chain until a line is long enough.
  EXPECT_EQ(spanish->getChar(1, 0), u'e');
  // "espanol 1" and "english 1" both have nine characters, so position 8 is the last and position
  // 9 runs off the whole chain.
  EXPECT_EQ(spanish->getChar(1, 8), u'1');
  EXPECT_EQ(spanish->getChar(8, 0), u'e');
  EXPECT_EQ(spanish->getChar(1, 9), 0);
  EXPECT_EQ(spanish->getChar(1, -1), 0);
  spanish->free();
  EXPECT_EQ(spanish->next, nullptr);
  english->free();
}

TEST(Dictio, MissingFileGivesZeroAndFreeReleasesEverything) {
  TempWorkDir dir;
  auto d = std::make_unique<qv_dictio>();
  EXPECT_EQ(d->init("absent.txt", 0), 0);
  EXPECT_EQ(d->init("absent.txt", 1), 0);
  writeFileBytes("a.txt", "A one\nB two\n");
  // Counted before the twin is written, so the writer must also give back all it allocates.
  int before = allocStats().count;
  ASSERT_EQ(writeDictioTwin("a.txt", nullptr), 1);
  ASSERT_EQ(d->init("a.txt", 0), 1);
  // A second init clears what the first loaded.
  ASSERT_EQ(d->init("a.txt", 1), 1);
  EXPECT_EQ(wide(d->getText(1)), u"two");
  d->free();
  EXPECT_EQ(allocStats().count, before);
}

TEST(Dictio, TooManyEntries) {
  TempWorkDir dir;
  std::string text;
  // Every line repeats the same key, and each still counts as an entry of its own.
  for (int i = 0; i < DICTIO_LINES_MAX; i++) text += "k x\n";
  writeFileBytes("full.txt", text);
  auto d = load("full.txt", 0);
  EXPECT_EQ(d->count, uint32_t(DICTIO_LINES_MAX));
  writeFileBytes("over.txt", text + "k x\n");
  EXPECT_APP_ERROR(d->init("over.txt", 0), "Too many lines in the dictio");
  d->free();
  // One line follows a count one above the limit, so the limit has to be checked before the
  // missing lines are noticed.
  writeFileBytes("over.bin", u32(DICTIO_LINES_MAX + 1) + scrambled(u"x"));
  EXPECT_APP_ERROR(d->loadBin("over.bin"), "Too many lines in the dictio");
  d->free();
}

TEST(Dictio, DamagedTwinsAreRefused) {
  TempWorkDir dir;
  // Two complete lines with the key section still to come: a key count, then a line index and a
  // text per key. With two lines the valid indexes are 0 and 1, so index 2 is already refused. The
  // huge length, 0x80000000 characters, is 2^32 bytes, which would wrap to 0 in 32 bits.
  std::string good = u32(2) + scrambled(u"one") + scrambled(u"two");
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty file", ""},
      {"count cut short", "\x02\x00"},
      {"line length past the end", u32(2) + scrambled(u"one") + u32(50) + "ab"},
      {"line missing", u32(3) + scrambled(u"one") + scrambled(u"two")},
      {"huge length", u32(1) + u32(0x80000000u)},
      {"key count cut short", good + "\x01"},
      {"key on the count", good + u32(1) + u32(2) + scrambled(u"K")},
      {"key far past the count", good + u32(1) + u32(0xFFFFFFFFu) + scrambled(u"K")},
      {"key length past the end", good + u32(1) + u32(0) + u32(9) + "ab"},
      {"fewer keys than counted", good + u32(2) + u32(0) + scrambled(u"K")},
  };
  auto d = std::make_unique<qv_dictio>();
  int before = allocStats().count;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFileBytes("bad.bin", c.bytes);
    EXPECT_APP_ERROR(d->loadBin("bad.bin"), "Dictio file is damaged: bad.bin");
    // Drops what was read before the refusal, as the same dictionary takes the next case and the
    // allocation count must come back level.
    d->free();
  }
  EXPECT_EQ(allocStats().count, before);
  writeFileBytes("good.bin", good + u32(1) + u32(1) + scrambled(u"SECOND"));
  ASSERT_EQ(d->loadBin("good.bin"), 1);
  EXPECT_EQ(wide(d->getText(1)), u"two");
  EXPECT_EQ(wide(d->getKey(1)), u"SECOND");
  EXPECT_EQ(d->getKey(0), nullptr);
  d->free();
}

TEST(DictioDeathTest, DamagedTwinEndsTheProgramWithStatus255) {
  TempWorkDir dir;
  writeFileBytes("cut.bin", u32(1) + u32(40));
  // The statement runs in a child process, so removing the throwing handler there leaves it in
  // place for the other tests.
  EXPECT_EXIT(
      {
        removeAppErrorThrow();
        qv_dictio* d = new qv_dictio();
        d->loadBin("cut.bin");
      },
      testing::ExitedWithCode(255), "Dictio file is damaged: cut.bin");
}
