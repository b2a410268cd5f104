// The front end's map lists: the built-in entries by game mode, the lookups, the custom folders
// as listed for editing and for play, and the saving of an edited custom map with its backup
// and its play-only twin.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "game/rules/characters/save_slots.h"
#include "game/session/menus/main_menu.h"
#include "game/session/menus/popups.h"
#include "game/rules/characters/mp_records.h"
#include "game/session/shell/resources.h"
#include "game/rules/world/map_file.h"
#include "game/rules/world/world_map.h"
#include "tests/common/sample_content.h"

namespace {

namespace fs = std::filesystem;

std::string toUtf8(const wchar* w) {
  char b[1024];
  narrow(b, sizeof b, w);
  return b;
}

std::vector<std::string> filesIn(const char* folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct MapLists : SampleWorldTest {
  void SetUp() override {
    SampleWorldTest::SetUp();
    initMainMenu(&mainMenu);
    mp_mode = 0;
    closeAllPopups(&popupManager);
    fs::create_directories("maps");
    fs::create_directories("omaps");
  }
  void TearDown() override {
    closeAllPopups(&popupManager);
    mp_mode = 0;
    partida.mapName[0] = 0;
    SampleWorldTest::TearDown();
  }
  // The sample custom map, loaded as the editor holds it.
  static void loadValley() {
    mapLoadSettings = {0, 0, 0};
    ASSERT_EQ(loadMapFile(theWorldMap, MORVAK_CONTENT_DIR "/maps/valley.dat"), 1);
  }
  // Writes the loaded map under path with a map id and the play-only flag.
  static void writeMap(const char* path, int32_t mapId, int playOnly) {
    const int32_t keptId = theWorldMap.mapId;
    theWorldMap.mapId = mapId;
    theWorldMap.editLocked = playOnly;
    ASSERT_EQ(saveMapFile(theWorldMap, path), 1);
    theWorldMap.editLocked = 0;
    theWorldMap.mapId = keptId;
  }
  static std::vector<std::string> listed(int mode, int source) {
    std::vector<std::string> files;
    const mapList& list = mainMenu.mapLists[mode][source];
    for (int i = 0; i < list.count; i++) files.push_back(list.data[i].file);
    return files;
  }
};

TEST_F(MapLists, TheBuiltInEntriesStandInTheirModesWithTheirIds) {
  buildBuiltInMapLists(&mainMenu);
  struct { int mode; std::vector<int32_t> ids; } cases[] = {
      {0, {77182, 18274, 91726, 52628, 19283, 75116, 12345}}, {1, {17782}}, {2, {88172, 18265}},
      {3, {92827, 16263, 28873}}, {4, {}}, {5, {42563}}};
  for (const auto& c : cases) {
    const mapList& list = mainMenu.mapLists[c.mode][0];
    ASSERT_EQ(list.count, int(c.ids.size())) << "mode " << c.mode;
    for (int i = 0; i < list.count; i++) {
      EXPECT_EQ(list.data[i].mapId, c.ids[i]) << "mode " << c.mode << " entry " << i;
      EXPECT_EQ(list.data[i].mode, c.mode);
      EXPECT_EQ(toUtf8(list.data[i].author), "@morvak_brom");
    }
  }
  EXPECT_STREQ(mainMenu.mapLists[2][0].data[0].file, "data/map_arena_1.dat");
  EXPECT_EQ(mainMenu.mapLists[0][0].data[1].prerequisite, 77182);
  EXPECT_EQ(mainMenu.mapLists[0][0].data[6].levelMin, 13);
  // A rebuild does not add them twice.
  buildBuiltInMapLists(&mainMenu);
  EXPECT_EQ(mainMenu.mapLists[0][0].count, 7);
}

TEST_F(MapLists, LookupsOutsideTheListsGiveTheUnknownLineAndTheFirstMatchWins) {
  buildBuiltInMapLists(&mainMenu);
  const std::string unknown = toUtf8(gameText(DICTIO_COMMON, 600));
  EXPECT_EQ(toUtf8(mapListEntryAt(&mainMenu, 0, 6)), unknown);
  EXPECT_EQ(toUtf8(mapListEntryAt(&mainMenu, 2, 2)), unknown);
  EXPECT_EQ(toUtf8(mapListEntryAt(&mainMenu, -1, 0)), unknown);
  EXPECT_EQ(toUtf8(mapListEntryAt(&mainMenu, 1, 2)), toUtf8(gameText(DICTIO_COMMON, 485)));
  EXPECT_EQ(toUtf8(mapTypeName(6)), unknown);
  EXPECT_EQ(toUtf8(mapTypeName(-2)), toUtf8(gameText(DICTIO_MENU, 334)));
  EXPECT_EQ(toUtf8(mapTypeName(2)), toUtf8(gameText(DICTIO_MENU, 289)));
  // The same id in a later mode and in a later source of the same mode: the first in order.
  addMapListEntry(&mainMenu.mapLists[0][3], u"late source", u"", u"", 0, 0, 0, "a", 0, 4444, 0, 0);
  addMapListEntry(&mainMenu.mapLists[1][0], u"later mode", u"", u"", 0, 0, 0, "b", 1, 4444, 0, 0);
  addMapListEntry(&mainMenu.mapLists[0][2], u"first", u"", u"", 0, 0, 0, "c", 0, 4444, 0, 0);
  mapListEntry* e = findMapListEntryById(&mainMenu, 4444);
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->file, "c");
  EXPECT_EQ(findMapListEntryById(&mainMenu, 999999), nullptr);
  // A list grows past its first capacity.
  for (int i = 0; i < 50; i++) addMapListEntry(&mainMenu.mapLists[4][1], u"x", u"", u"", 0, 0, 0, "x", 4, i, 0, 0);
  EXPECT_EQ(mainMenu.mapLists[4][1].count, 50);
  EXPECT_EQ(mainMenu.mapLists[4][1].data[49].mapId, 49);
}

TEST_F(MapLists, EditingListsTheEditableMapAndPlayItsTwinNeverBackupsHiddenOrOverlongNames) {
  loadValley();
  writeMap("maps/a.dat", 0, 0);
  writeMap("maps/a.map", 0, 1);
  writeMap("maps/a.dat.1453200000.copisegu", 0, 0);
  writeMap("maps/.hidden", 0, 0);
  // A name that does not fit the entry's 256-byte path with its folder.
  const std::string longName = "maps/" + std::string(250, 'n') + ".dat";
  fs::copy("maps/a.dat", longName);
  scanCustomMaps(&mainMenu, 1, 0);
  EXPECT_EQ(listed(0, 2), std::vector<std::string>{"maps/a.dat"});
  EXPECT_EQ(toUtf8(mainMenu.mapLists[0][2].data[0].name), "Valley");
  scanCustomMaps(&mainMenu, 0, 0);
  EXPECT_EQ(listed(0, 2), std::vector<std::string>{"maps/a.map"});
  // The sample's own folder lists the valley both ways.
  fs::copy(MORVAK_CONTENT_DIR "/maps/valley.dat", "maps/valley.dat");
  fs::copy(MORVAK_CONTENT_DIR "/maps/valley.map", "maps/valley.map");
  scanCustomMaps(&mainMenu, 1, 0);
  EXPECT_EQ(listed(0, 2).size(), 2u);
}

// The player's own folder may hold anything: a file that ends like a packed map but does not
// unpack is left out of the list with a line in the log, and the other maps are still listed.
TEST_F(MapLists, AFileThatDoesNotUnpackIsLeftOutOfTheListWithALogLine) {
  loadValley();
  writeMap("maps/good.dat", 0, 0);
  std::string packed = readFileBytes("maps/good.dat");
  ASSERT_GT(packed.size(), 64u);
  packed[0] = char(packed[0] ^ 0x40);  // the packed tail stays, the stream no longer decodes
  writeFileBytes("maps/bad.dat", packed);
  scanCustomMaps(&mainMenu, 1, 0);
  EXPECT_EQ(listed(0, 2), std::vector<std::string>{"maps/good.dat"});
  EXPECT_NE(readFileBytes("log_maps.txt").find("maps/bad.dat does not unpack"), std::string::npos)
      << readFileBytes("log_maps.txt");
  // Loading that file to play keeps its fatal text.
  EXPECT_APP_ERROR(loadMapFile(theWorldMap, "maps/bad.dat"), "Decode error 100");
}

TEST_F(MapLists, OmapsOfferTheCampaignOnlyTheTablesMapsAndOtherModesOnlyTheirOwnId) {
  loadValley();
  const int32_t tableId = customMapPlayerId(0);
  ASSERT_NE(tableId, 0);
  writeMap("omaps/table.map", tableId, 1);
  writeMap("omaps/stranger.map", 1234, 1);
  writeMap("omaps/modes.map", OMAPS_OTHER_MODES_ID, 1);
  mp_mode = 0;
  scanCustomMaps(&mainMenu, 0, 1);
  EXPECT_EQ(listed(0, 1), std::vector<std::string>{"omaps/table.map"});
  mp_mode = 2;
  scanCustomMaps(&mainMenu, 0, 1);
  EXPECT_EQ(listed(0, 1), std::vector<std::string>{"omaps/modes.map"});
}

TEST_F(MapLists, SavingWritesTheMapItsBackupAndATwinThatRefusesEditing) {
  loadValley();
  std::snprintf(partida.mapName, sizeof partida.mapName, "maps/foo.dat");
  ASSERT_EQ(saveCustomMap(), 1);
  struct stat info;
  ASSERT_EQ(stat("maps/foo.dat", &info), 0);
  const std::string backup = "foo.dat." + std::to_string(int32_t(uint32_t(info.st_mtime))) + ".copisegu";
  EXPECT_EQ(filesIn("maps"), (std::vector<std::string>{"foo.dat", backup, "foo.map"}));
  wchar name[MAP_NAME_SIZE], author[MAP_NAME_SIZE], description[MAP_DESCRIPTION_SIZE];
  int32_t v[8];
  EXPECT_EQ(readMapFileHeader("maps/foo.map", name, author, description, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], 1, 0), 0)
      << "the twin is not opened for editing";
  EXPECT_EQ(readMapFileHeader("maps/foo.map", name, author, description, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], 0, 0), 1);
  EXPECT_EQ(readMapFileHeader("maps/foo.dat", name, author, description, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], 1, 0), 1);
  EXPECT_EQ(theWorldMap.editLocked, 0) << "the edited map stays editable";
  // A second save: its backup is named by its own second, so one within the same second
  // overwrites the first backup.
  ASSERT_EQ(saveCustomMap(), 1);
  ASSERT_EQ(stat("maps/foo.dat", &info), 0);
  const std::string second = "foo.dat." + std::to_string(int32_t(uint32_t(info.st_mtime))) + ".copisegu";
  EXPECT_TRUE(fs::exists("maps/" + second));
  EXPECT_EQ(filesIn("maps").size(), second == backup ? 3u : 4u);
  EXPECT_EQ(popupManager.count, 0);
}

TEST_F(MapLists, TheTwinsNameComesFromADatEndingOnly) {
  struct { const char* path; const char* twin; } cases[] = {
      {"x.dat", "x.map"}, {"maps/foo.dat", "maps/foo.map"}, {"maps/foo", "maps/foo.map"}, {"ab", "ab.map"},
      {"maps/a.dat.old", "maps/a.dat.old.map"}, {".dat", ".map"}};
  for (const auto& c : cases) {
    char out[64];
    ASSERT_EQ(customMapTwinPath(out, sizeof out, c.path), 1) << c.path;
    EXPECT_STREQ(out, c.twin) << c.path;
  }
  char small[8];
  EXPECT_EQ(customMapTwinPath(small, sizeof small, "maps/long.dat"), 0);
}

TEST_F(MapLists, AFailedWriteShowsTheMessageAnswersNoAndKeepsWhatWasWritten) {
  loadValley();
  // The twin's path is taken by a folder: the map and its backup are written, the twin fails.
  fs::create_directories("maps/bar.map");
  std::snprintf(partida.mapName, sizeof partida.mapName, "maps/bar.dat");
  EXPECT_EQ(saveCustomMap(), 0);
  EXPECT_TRUE(fs::exists("maps/bar.dat"));
  ASSERT_EQ(popupManager.count, 1);
  const t_popup& p = popupManager.records[0];
  EXPECT_EQ(toUtf8(p.text), toUtf8(gameText(DICTIO_COMMON, 499)));
  closeAllPopups(&popupManager);
  // The map's own path taken: nothing is written.
  fs::create_directories("maps/baz.dat");
  std::snprintf(partida.mapName, sizeof partida.mapName, "maps/baz.dat");
  EXPECT_EQ(saveCustomMap(), 0);
  EXPECT_FALSE(fs::exists("maps/baz.map"));
  EXPECT_EQ(popupManager.count, 1);
}

}  // namespace

namespace {

TEST(ServerAddress, FourGroupsOfDigitsPassAndEveryOtherShapeIsRefused) {
  struct { const char16_t* address; bool valid; } cases[] = {
      {u"10.0.0.1", true}, {u"999.0.0.1", true}, {u"1.2.3", false},   {u"1..2.3", false}, {u".1.2.3", false},
      {u"1.2.3.", false},  {u"1.2.3.a", false},  {u"1.2.3.4.5", false}, {u"", false},    {u"1.2.3.-4", false},
  };
  for (const auto& c : cases) EXPECT_EQ(validServerAddress(c.address), c.valid) << std::string(c.address, c.address + std::char_traits<char16_t>::length(c.address));
  EXPECT_FALSE(validServerAddress(nullptr));
}

}  // namespace
