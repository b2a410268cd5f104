// Dialog sets: the stored chunk, the text lookup by language, the edits and the translation export.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/alloc.h"
#include "engine/files/file.h"
#include "game/session/shell/resources.h"
#include "game/rules/world/dialog_sets.h"
#include "game/rules/world/world_map.h"
#include "tests/common/test_support.h"

namespace {

// Puts dialog sets through storing, lookup, editing and export. A set has twelve dialogs, each
// with a flag and one paragraph per language slot. Tests fill them with put() and compare the
// texts, flags and the number of live allocations, because paragraphs are separate blocks that
// must be freed by hand. The current language and the world map's dialogs are globals, so the
// fixture restores the one and empties the other after each test.
constexpr int SPANISH = 0, ENGLISH = 1, FRENCH = 3;

// Widens byte by byte without decoding, so it suits plain ASCII text only.
std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

struct DialogSets : ::testing::Test {
  dialogSet set{};
  int savedLanguage = languageIndex;
  void SetUp() override { clearDialogSet(set); }
  void TearDown() override {
    freeDialogSet(set);
    freeDialogSet(theWorldMap.mapDialogs);
    clearDialogSet(theWorldMap.mapDialogs);
    // The export test opens this room's set for editing; the release runs after the other tests
    // too.
    theWorldMap.dialogs.release(roomIndex(6, 7, 0));
    languageIndex = savedLanguage;
  }
  // The widened string lives only until the call returns, so the tests rely on setDialogParagraph
  // taking its own copy.
  void put(dialogSet& s, int d, int slot, const std::string& text) {
    setDialogParagraph(s.dialogs[d], wide(text).c_str(), slot);
  }
};

// Only dialogs 0 and 5 are filled, and the file keeps no gaps, so 5 comes back as dialog 1 with
// its flag. The 600 letters are already cut to 511 when they are set, before anything is written.
TEST_F(DialogSets, WrittenAndReadBackTheGapsCloseAndLongParagraphsKeep511) {
  TempWorkDir dir;
  put(set, 0, ENGLISH, "first");
  set.dialogs[0].flag = 4;
  put(set, 5, SPANISH, std::string(600, 'a'));
  set.dialogs[5].flag = -2;
  EXPECT_EQ(wlen(dialogParagraph(set.dialogs[5], SPANISH)), DIALOG_PARAGRAPH_MAX);
  {
    qv_file f;
    ASSERT_TRUE(f.openWrite("dialogs.bin"));
    writeDialogs(set, f);
    f.close();
  }
  dialogSet back{};
  clearDialogSet(back);
  // Sits at an index the file does not fill, so the loop over dialogs 2 to 11 fails if reading
  // leaves old contents behind.
  put(back, 7, ENGLISH, "dropped by the read");
  {
    qv_file f;
    ASSERT_TRUE(f.openRead("dialogs.bin"));
    readDialogs(back, f);
    f.close();
  }
  EXPECT_EQ(std::u16string(dialogParagraph(back.dialogs[0], ENGLISH)), u"first");
  EXPECT_EQ(back.dialogs[0].flag, 4);
  ASSERT_NE(dialogParagraph(back.dialogs[1], SPANISH), nullptr);
  EXPECT_EQ(std::u16string(dialogParagraph(back.dialogs[1], SPANISH)), wide(std::string(511, 'a')));
  EXPECT_EQ(back.dialogs[1].flag, -2);
  for (int d = 2; d < DIALOG_SET_SIZE; d++) EXPECT_TRUE(isDialogEmpty(back.dialogs[d])) << d;
  freeDialogSet(back);
}

// The index is both input and output. From 3 the lookup passes the empty dialogs 3 and 4, finds
// the text in 5 and stores 5; when nothing is found, as from 6, it returns null and leaves the
// index as it was.
TEST_F(DialogSets, GetDialogTextPicksTheLanguageThenEnglishThenTheFirstText) {
  dialogSet spanishOnly{}, withFrench{}, englishOnly{}, gap{};
  put(spanishOnly, 0, SPANISH, "hola");
  put(withFrench, 0, SPANISH, "hola");
  // Spanish has the lower slot, so the cases without a usable language, which expect "hello",
  // prove that English is tried before the first text.
  put(withFrench, 0, ENGLISH, "hello");
  put(withFrench, 0, FRENCH, "salut");
  put(englishOnly, 0, ENGLISH, "hello");
  put(englishOnly, 0, 7, "other");
  put(gap, 5, ENGLISH, "five");
  struct Case {
    const char* what;
    dialogSet* s;
    int language, start;
    const char16_t* want;
    int wantIndex;
  } cases[] = {
      {"Spanish only in French", &spanishOnly, FRENCH, 0, u"hola", 0},
      {"French present", &withFrench, FRENCH, 0, u"salut", 0},
      {"English only in French", &englishOnly, FRENCH, 0, u"hello", 0},
      {"no language", &withFrench, -1, 0, u"hello", 0},
      {"language past the slots", &withFrench, 25, 0, u"hello", 0},
      {"from 3 over 3 and 4 empty", &gap, ENGLISH, 3, u"five", 5},
      {"past the last filled", &gap, ENGLISH, 6, nullptr, 6},
      {"index 12", &gap, ENGLISH, 12, nullptr, 12},
      {"index -1", &gap, ENGLISH, -1, nullptr, -1},
  };
  for (const Case& c : cases) {
    languageIndex = c.language;
    int i = c.start;
    const wchar* text = getDialogText(*c.s, &i);
    if (!c.want) {
      EXPECT_EQ(text, nullptr) << c.what;
    } else {
      ASSERT_NE(text, nullptr) << c.what;
      EXPECT_EQ(std::u16string(text), std::u16string(c.want)) << c.what;
    }
    EXPECT_EQ(i, c.wantIndex) << c.what;
  }
  EXPECT_EQ(getDialogText(gap, nullptr), nullptr);
  // These sets are local and unknown to TearDown.
  for (dialogSet* s : {&spanishOnly, &withFrench, &englishOnly, &gap}) freeDialogSet(*s);
}

TEST_F(DialogSets, InsertAndRemoveFreeWhatTheyDropAndIgnoreIndicesOutside) {
  for (int d = 0; d < DIALOG_SET_SIZE; d++) put(set, d, ENGLISH, "d" + std::to_string(d));
  int blocks = allocStats().count;
  insertDialog(set, 3);
  EXPECT_EQ(allocStats().count, blocks - 2);  // dialog 11's text and its slot table went
  EXPECT_TRUE(isDialogEmpty(set.dialogs[3]));
  EXPECT_EQ(std::u16string(dialogParagraph(set.dialogs[4], ENGLISH)), u"d3");
  EXPECT_EQ(std::u16string(dialogParagraph(set.dialogs[11], ENGLISH)), u"d10");

  // After the insert index 11 holds d10, so its text and slot table are the next two blocks to go.
  removeDialog(set, 11);
  EXPECT_EQ(allocStats().count, blocks - 4);
  EXPECT_TRUE(isDialogEmpty(set.dialogs[11]));
  removeDialog(set, 0);
  EXPECT_EQ(allocStats().count, blocks - 6);
  EXPECT_EQ(std::u16string(dialogParagraph(set.dialogs[0], ENGLISH)), u"d1");
  EXPECT_TRUE(isDialogEmpty(set.dialogs[2]));  // the inserted gap moved down

  dialogSet before;
  // A bytewise copy that shares its blocks with the set: it must not be freed as well. Comparing
  // it later also catches a pointer that was replaced by an equal text.
  std::memcpy(static_cast<void*>(&before), &set, sizeof set);
  for (int bad : {12, -1, 100, -100}) {
    insertDialog(set, bad);
    removeDialog(set, bad);
  }
  EXPECT_EQ(std::memcmp(&before, &set, sizeof set), 0);
  EXPECT_EQ(allocStats().count, blocks - 6);
}

// The export's bytes as UTF-16 little-endian.
std::string utf16le(const std::u16string& s) {
  std::string out;
  // Shifting puts the low byte first whatever the host's byte order: 'H' becomes 0x48, 0x00.
  for (char16_t c : s) out += char(c & 0xFF), out += char(c >> 8);
  return out;
}

// Works in a new directory each time and closes the file before reading it back. The export must
// return 1 even when there is no text to write.
std::string exported(int x, int y, int z) {
  TempWorkDir dir;
  {
    qv_file f;
    EXPECT_TRUE(f.openWrite("export.txt"));
    EXPECT_EQ(exportDialogTexts(f, x, y, z), 1);
    f.close();
  }
  return readFileBytes("export.txt");
}

TEST_F(DialogSets, ExportWritesOneLinePerTextAndAClosingEmptyLine) {
  dialogSet& room = theWorldMap.dialogs.edit(roomIndex(6, 7, 0));
  EXPECT_EQ(exported(6, 7, 0), "");
  EXPECT_EQ(exported(-1, 0, 0), "");

  // The fields of a line are x, y, z, flag, dialog, language slot and text, so flag 3 on dialog 2
  // in English gives 03-02-01. With x = -1 the map's own dialogs are exported and IN-TR-OD stands
  // in place of the coordinates.
  put(room, 2, ENGLISH, "Hi");
  room.dialogs[2].flag = 3;
  EXPECT_EQ(exported(6, 7, 0), utf16le(u">06-07-00-03-02-01-Hi\r\n\r\n"));

  put(theWorldMap.mapDialogs, 2, ENGLISH, "Hi");
  theWorldMap.mapDialogs.dialogs[2].flag = 3;
  EXPECT_EQ(exported(-1, 0, 0), utf16le(u">IN-TR-OD-03-02-01-Hi\r\n\r\n"));

  // Languages in slot order within a dialog, dialogs in order; a negative flag as "%02d".
  put(room, 2, SPANISH, "Hola");
  put(room, 0, FRENCH, "Salut");
  room.dialogs[0].flag = -5;
  EXPECT_EQ(exported(6, 7, 0), utf16le(u">06-07-00--5-00-03-Salut\r\n"
                                       u">06-07-00-03-02-00-Hola\r\n"
                                       u">06-07-00-03-02-01-Hi\r\n\r\n"));
}

}  // namespace
