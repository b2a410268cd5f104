// Global resources: colour lists (valid, case of the tags, damage), the dictionaries per language
// with their English fallbacks, and the font kept or reloaded on a language change.
#include <cstring>
#include <filesystem>
#include <string>

#include "common/dictio_twin.h"
#include "common/idb_writer.h"
#include "engine/render/idb.h"
#include "game/session/shell/resources.h"
#include "tests/common/test_support.h"

namespace {

// Appends the value with its lowest byte first, whatever the byte order of the machine: 0x00FF00
// becomes 00 FF 00 00.
void put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; i++) s.push_back(char((v >> (8 * i)) & 0xFF));
}

// One colour-list block with the given count and a marker colour at (x, y) in slot 0.
void putBlock(std::string& s, uint32_t count, uint32_t color, int32_t x, int32_t y) {
  // All 32 slots are written whatever the count says, so a block takes 4 + 3 * 32 * 4 = 388 bytes.
  // A count of 40 therefore claims more slots than a block has.
  put32(s, count);
  for (int i = 0; i < 32; i++) put32(s, i == 0 ? color : 0);
  for (int i = 0; i < 32; i++) put32(s, uint32_t(i == 0 ? x : -1));
  for (int i = 0; i < 32; i++) put32(s, uint32_t(i == 0 ? y : -1));
}

// One variation of the file: the tags around the lists, the image named by the first list's entry,
// and that entry's colour count.
struct colorListCase {
  const char* name;
  std::string opener, closer;
  uint32_t imageIndex, blockCount;
  const char* error;  // null: loads
};

struct ColorLists : ::testing::Test {
  TempWorkDir dir;
  t_idb db = {};
  void SetUp() override {
    t_idbSource src;
    src.addTexture(8, 8, 4, std::vector<uint8_t>(8 * 8 * 4, 200));
    // Three images make 0 to 2 the valid indices, so an entry for image 3 is the first one out of
    // range.
    for (int i = 0; i < 3; i++) src.addImage(0, 0, 0, 8, 8);
    ASSERT_TRUE(writeIdbFile("three.idb", src, false));
  }
  void TearDown() override { db.free(true); }
  // A file with one entry in the first list and one in the second.
  std::string file(const colorListCase& c) {
    // The layout is the opening tag, then for each list an entry count followed by an image index
    // and a block, then the closing tag. The second list is the same in each case and names image
    // 0.
    std::string s = c.opener;
    put32(s, 1);
    put32(s, c.imageIndex);
    putBlock(s, c.blockCount, 0xFF00FF, 3, 4);
    put32(s, 1);
    put32(s, 0);
    putBlock(s, 1, 0x00FF00, 5, 6);
    return s + c.closer;
  }
};

TEST_F(ColorLists, LoadOrFailWithTheirTexts) {
  // The explicit length keeps the zero byte that ends the tag; a string built from the bare
  // literal would stop before it.
  const std::string open("CLST\0", 5), close("clst\0", 5);
  const colorListCase cases[] = {
      {"valid", open, close, 2, 1, nullptr},
      {"lower-case opener", std::string("clst\0", 5), close, 2, 1, nullptr},
      {"upper-case closer", open, open, 2, 1, nullptr},
      {"bad opener", std::string("CLSX\0", 5), close, 2, 1, "Color Lst file damaged"},
      {"bad closer", open, std::string("clsx\0", 5), 2, 1, "Color Lst file damaged"},
      {"index past the database", open, close, 3, 1, "Color Lst file damaged"},
      {"block count of 40", open, close, 2, 40, "Color Lst file damaged"},
  };
  for (const colorListCase& c : cases) {
    SCOPED_TRACE(c.name);
    writeFileBytes("colors.bin", file(c));
    if (!c.error) {
      loadIdbWithMask(&db, "three.idb", "mask/none.idb", "colors.bin");
      // Asserted rather than expected, since the lines below dereference it.
      ASSERT_NE(db.getImage(2)->colors[0], nullptr);
      EXPECT_EQ(db.getImage(2)->colors[0]->count, 1u);
      EXPECT_EQ(db.getImage(2)->colors[0]->colors[0], 0xFF00FFu);
      EXPECT_EQ(db.getImage(2)->colors[0]->x[0], 3);
      // The second list fills the second colour slot of its image, here image 0 with the marker at
      // (5, 6).
      EXPECT_EQ(db.getImage(0)->colors[1]->y[0], 6);
      // Image 1 is named by neither list, so it gets no colours.
      EXPECT_EQ(db.getImage(1)->colors[0], nullptr);
    } else {
      EXPECT_APP_ERROR(loadIdbWithMask(&db, "three.idb", "mask/none.idb", "colors.bin"), c.error);
    }
    // The same database object is loaded again in the next case, so it is emptied after a failed
    // load as well as after a good one.
    db.free(true);
  }
}

TEST_F(ColorLists, CountsLargerThanTheFileAreDamage) {
  std::string s("CLST\0", 5);
  // A million entries are claimed, but only four bytes follow, less than a single entry needs.
  put32(s, 1000000);
  put32(s, 0);
  writeFileBytes("short.bin", s);
  EXPECT_APP_ERROR(loadIdbWithMask(&db, "three.idb", "m", "short.bin"), "Color Lst file damaged");
  db.free(true);
  // One entry for the valid image 2, cut off where its block should begin. The length of 8 is
  // given because the bytes contain zeros.
  writeFileBytes("cut.bin", std::string("CLST\0", 5) + std::string("\1\0\0\0\2\0\0\0", 8));
  EXPECT_APP_ERROR(loadIdbWithMask(&db, "three.idb", "m", "cut.bin"), "Color Lst file damaged");
  db.free(true);
  // An absent file has its own message, distinct from the one for damage.
  EXPECT_APP_ERROR(loadIdbWithMask(&db, "three.idb", "m", "missing.bin"), "Color lists not loaded");
}

// Dictionaries written in their text form with their twins, as the game finds them.
void writeDictio(const std::string& name, const std::string& lines) {
  std::string path = "data/" + name;
  writeFileBytes(path, lines);
  // An assertion that fails here leaves only this helper; the caller goes on with its next
  // dictionary.
  ASSERT_EQ(writeDictioTwin(path.c_str(), nullptr), 1);
}

// Narrows each unit to one char, which is enough for the plain ASCII texts these tests write.
std::string text(const wchar* w) {
  std::string s;
  for (; *w; w++) s.push_back(char(*w));
  return s;
}

struct LanguageDictios : ::testing::Test {
  TempWorkDir dir;
  void SetUp() override {
    std::filesystem::create_directories("data");
    for (int kind = 0; kind < DICTIO_KIND_COUNT; kind++) {
      std::string k = DICTIO_KIND_NAMES[kind];
      // English has two entries and the other languages one, so index 1 is the entry that shows
      // whether a fallback took place. Each text carries its language and kind, so a lookup that
      // lands in the wrong dictionary is visible.
      writeDictio("dictio_" + k + "_en.txt", "A en-" + k + "-0\nB en-" + k + "-1\n");
      writeDictio("dictio_" + k + "_fr.txt", "A fr-" + k + "-0\n");
      writeDictio("dictio_" + k + "_un.txt", "A un-" + k + "-0\n");
      englishDictios[kind].init(("data/dictio_" + k + "_en.txt").c_str(), 1);
    }
  }
  void TearDown() override {
    // The language dictionaries can point to the English ones through their next field, so they
    // are freed before their targets.
    freeDictionaries();
    for (qv_dictio& d : englishDictios) d.free();
    languageIndex = 1;
  }
};

TEST_F(LanguageDictios, FrenchFallsBackToEnglishButNotForItemDescriptions) {
  languageIndex = 3;
  loadDictionaries(1);
  EXPECT_EQ(text(gameText(DICTIO_COMMON, 0)), "fr-common-0");
  EXPECT_EQ(text(gameText(DICTIO_COMMON, 1)), "en-common-1");
  EXPECT_EQ(text(gameText(DICTIO_ITEM_DESC, 0)), "fr-itemDesc-0");
  // A missing item description gives the placeholder, although the English file does have an entry
  // at index 1.
  EXPECT_EQ(text(gameText(DICTIO_ITEM_DESC, 1)), "???");
  freeDictionaries();
  // With 0 as the argument the English dictionaries are not used as a fallback, so the entry found
  // a moment ago is now missing.
  loadDictionaries(0);
  EXPECT_EQ(text(gameText(DICTIO_COMMON, 1)), "???");
}

TEST_F(LanguageDictios, NoLanguageGivesEnglishEverywhere) {
  languageIndex = -1;
  loadDictionaries(1);
  for (int kind = 0; kind < DICTIO_KIND_COUNT; kind++) {
    // Item descriptions have no English fallback, so the check below would not hold for them.
    if (kind == DICTIO_ITEM_DESC) continue;
    // The language's own dictionary is empty, which proves that the text comes from the English
    // one behind it.
    EXPECT_EQ(languageDictios[kind].count, 0u);
    EXPECT_EQ(text(gameText(dictioKind(kind), 1)), "en-" + std::string(DICTIO_KIND_NAMES[kind]) + "-1");
  }
}

TEST_F(LanguageDictios, TheUnLanguageTakesOnlyDialogsAndQuestsOfItsOwn) {
  languageIndex = 6;
  loadDictionaries(1);
  EXPECT_EQ(text(gameText(DICTIO_DIALOG, 0)), "un-dialog-0");
  EXPECT_EQ(text(gameText(DICTIO_QUEST, 0)), "un-quest-0");
  // A common dictionary for this language exists on disk, written by SetUp, so the English text
  // shows that the kind is passed over on purpose and not for want of a file.
  EXPECT_EQ(text(gameText(DICTIO_COMMON, 0)), "en-common-0");
  EXPECT_EQ(languageDictios[DICTIO_COMMON].next, &englishDictios[DICTIO_COMMON]);
}

struct FontSwitch : ::testing::Test {
  TempWorkDir dir;
  void SetUp() override {
    std::filesystem::create_directories("image");
    std::filesystem::create_directories("data");
    // The Latin font has two glyphs, the Cyrillic one three, so the loaded one shows.
    for (auto [name, glyphs] : {std::pair{"image/font_maiandra.idb", 2}, std::pair{"image/font_maiandra_russian.idb", 3}}) {
      t_idbSource src;
      src.addTexture(8, 8, 4, std::vector<uint8_t>(8 * 8 * 4, 255));
      for (int i = 0; i < glyphs; i++) src.addImage(0, 0, 0, 4, 8);
      ASSERT_TRUE(writeIdbFile(name, src, false));
    }
    // Each character list has as many characters as its font has glyphs: two here, three in the
    // Russian one.
    writeFileBytes("data/font_default.txt", " A");
    writeFileBytes("data/font_russian.txt", " AB");
  }
  void TearDown() override {
    mainFont.release();
    // The value -1 matches neither script the test loads, 0 or 2, so the released font is not
    // taken for a loaded one.
    mainFontScript = -1;
    languageIndex = 1;
  }
};

// Language 5 uses script 2, while languages 0 and 3 share script 0. The first two switches must
// therefore change the font and the third must leave it alone.
TEST_F(FontSwitch, ReloadsOnlyWhenTheScriptChanges) {
  languageIndex = 5;
  selectFontForLanguage();
  ASSERT_NE(mainFont.idb, nullptr);
  EXPECT_EQ(mainFont.idb->imgs.count, 3);
  EXPECT_EQ(mainFontScript, 2);
  languageIndex = 0;
  selectFontForLanguage();
  EXPECT_EQ(mainFontScript, 0);
  EXPECT_EQ(mainFont.idb->imgs.count, 2);
  EXPECT_FLOAT_EQ(mainFont.scaleX, 0.6f);
  t_idb* kept = mainFont.idb;
  // A colour set by hand serves as a second mark beside the pointer: both must survive the switch
  // from language 0 to 3.
  mainFont.setColor(0x123456);
  languageIndex = 3;
  selectFontForLanguage();
  EXPECT_EQ(mainFont.idb, kept);
  EXPECT_EQ(mainFont.color, 0x123456u);
  EXPECT_EQ(currentFont, &mainFont);
}

}  // namespace
