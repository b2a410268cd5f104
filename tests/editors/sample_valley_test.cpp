// The sample custom map "maps/valley.dat" as the editor's text files see it: its dialogs export
// as translation lines and import back, and its report counts its creatures and chests.
#include <filesystem>
#include <string>

#include "game/characters/save_slots.h"
#include "game/editors/map_texts.h"
#include "game/shell/resources.h"
#include "game/world/map_file.h"
#include "game/world/world_map.h"
#include "tests/common/sample_content.h"

namespace {

namespace fs = std::filesystem;

// Writes each UTF-16 unit as two bytes, low byte first, with no byte order mark: u"B" becomes 42
// 00. The result holds zero bytes, so it has to stay a std::string with its length and can't pass
// through a C string.
std::string le(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    out += char(c & 0xFF);
    out += char(c >> 8);
  }
  return out;
}

struct SampleValley : SampleWorldTest {
  // Read when the fixture is constructed, before SetUp switches the mode, so TearDown can put the
  // earlier value back.
  uint32_t keptGameMode = gameMode;
  void SetUp() override {
    SampleWorldTest::SetUp();
    fs::create_directories("maps");
    // The export and the report are written beside the map, so the tests work on a copy. copy_file
    // without options fails if the target exists, so each test needs a working directory that has
    // no such file yet.
    fs::copy_file(std::string(MORVAK_CONTENT_DIR) + "/maps/valley.dat", "maps/valley.dat");
    languageDictios[DICTIO_ITEM_NAMES].init("data/dictio_itemNames_en.txt", 0);
    // The map is emptied before the load, so the dialogs and counts checked below come from the
    // valley alone.
    freeMapContents(theWorldMap);
    clearWorldMap(theWorldMap);
    mapLoadSettings.expectedMapId = 0;
    ASSERT_EQ(loadMapFile(theWorldMap, "maps/valley.dat"), 1);
    // The export, import and report calls take no path. Their files are named after this one with
    // a suffix, as in maps/valley.dat_dialogs.txt.
    std::snprintf(partida.mapName, sizeof partida.mapName, "maps/valley.dat");
    // A custom map is played and edited in multiplayer.
    gameMode = 1;
  }
  void TearDown() override {
    gameMode = keptGameMode;
    std::memset(partida.mapName, 0, sizeof partida.mapName);
    languageDictios[DICTIO_ITEM_NAMES].free();
    freeMapContents(theWorldMap);
    SampleWorldTest::TearDown();
  }
};

TEST_F(SampleValley, ItsDialogsExportAsTranslationLinesAndReadBack) {
  ASSERT_EQ(exportMapDialogs(), 1);
  const std::string text = readFileBytes("maps/valley.dat_dialogs.txt");
  // rfind with position 0 can match only at the very start, which makes this a prefix test.
  EXPECT_EQ(text.rfind(le(u">IN-TR-OD-00-00-00-Bienvenido al valle."), 0), 0u) << "Spanish, slot 0, comes first";
  EXPECT_NE(text.find(le(u"\r\n>IN-TR-OD-00-00-01-Welcome to the valley.")), std::string::npos);
  // The key starts with the room, 06-07-00, the same one roomIndex(6, 7, 0) looks up below. Then
  // come the flag, 03, and at the end the language slot, 01 for English.
  EXPECT_NE(text.find(le(u"\r\n\r\n>06-07-00-03-00-01-The path east")), std::string::npos) << "the start room's, flag 3";

  // A translator's edit of the English line comes back into the map.
  std::string edited = text;
  const std::string from = le(u"Welcome to the valley. The rats below keep its chests.");
  // The search text is in the file's own byte form, so the replacement keeps the two-byte units
  // aligned. If the line were missing, replace would throw on the npos position and the test would
  // fail.
  edited.replace(edited.find(from), from.size(), le(u"Edited"));
  writeFileBytes("maps/valley.dat_dialogs.txt", edited);
  ASSERT_EQ(importMapDialogs(), 1);
  EXPECT_EQ(std::u16string(theWorldMap.mapDialogs.dialogs[0].paragraphs[1]), u"Edited");
  // Slot 0 was not edited and must come back word for word, which shows that the import puts each
  // line in its own slot.
  EXPECT_EQ(std::u16string(theWorldMap.mapDialogs.dialogs[0].paragraphs[0]), u"Bienvenido al valle. Las ratas guardan sus cofres.");
  EXPECT_EQ(theWorldMap.dialogs[roomIndex(6, 7, 0)].dialogs[0].flag, 3);
}

TEST_F(SampleValley, ItsReportCountsTheStoreRoom) {
  ASSERT_EQ(writeMapReport(), 1);
  const std::string report = readFileBytes("maps/valley.dat_report.txt");
  EXPECT_EQ(report.rfind(" Map report\r\n---------\r\n\r\n-- MONSTERS", 0), 0u);
  // The level headings run from high to low, and each level lists its creatures with their number.
  EXPECT_NE(report.find("\r\nLevel 2:\r\n > 1 x murcielago\r\n\r\nLevel 1:\r\n > 3 x rata gris\r\n"), std::string::npos)
      << report;
  // If the heading is absent, find gives npos and substr throws, so a missing section can't pass
  // as one without potions.
  const std::string chests = report.substr(report.find("-- ITEMS IN CHESTS"));
  EXPECT_EQ(chests.find("Healing potion"), std::string::npos) << "potions (subtype 26) are left out: " << report;
  EXPECT_NE(chests.find(" > 50 x Token\r\n"), std::string::npos) << "the coin chest (item 9101)";
  const std::string loot = report.substr(report.find("-- ITEMS DROPPED BY MONSTER"));
  EXPECT_NE(loot.find(" > 0.25 x Rusty sword\r\n"), std::string::npos) << "the bat's own loot on this map: " << loot;
}

}  // namespace
