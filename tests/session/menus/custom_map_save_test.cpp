// Saving an edited custom map: the map, its backup and its play-only twin, each written whole
// through a temporary file. The saved map reloads as it was saved, and a write that fails leaves
// the old map as it was, no temporary file behind and the message on screen.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/alloc.h"
#include "engine/files/file.h"
#include "engine/files/packed.h"
#include "game/rules/characters/save_slots.h"
#include "game/session/menus/main_menu.h"
#include "game/session/menus/popups.h"
#include "game/session/shell/resources.h"
#include "game/rules/world/map_file.h"
#include "game/rules/world/world_map.h"
#include "tests/common/sample_content.h"

namespace {

namespace fs = std::filesystem;

// What a packed map file holds once unpacked: the map's chunks and the checksum footer.
std::string unpacked(const std::string& path) { return unpackedFileBytes(path); }

std::vector<std::string> filesIn(const char* folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct CustomMapSave : SampleWorldTest {
  void SetUp() override {
    SampleWorldTest::SetUp();
    initMainMenu(&mainMenu);
    closeAllPopups(&popupManager);
    fs::create_directories("maps");
    mapLoadSettings = {0, 0, 0};
    ASSERT_EQ(loadMapFile(theWorldMap, MORVAK_CONTENT_DIR "/maps/valley.dat"), 1);
    std::snprintf(partida.mapName, sizeof partida.mapName, "maps/valley.dat");
  }
  void TearDown() override {
    qv_fileHard::writeWholeFileHook = nullptr;
    closeAllPopups(&popupManager);
    partida.mapName[0] = 0;
    freeMapContents(theWorldMap);
    SampleWorldTest::TearDown();
  }
};

TEST_F(CustomMapSave, TheMapItsBackupAndItsTwinReloadAsSaved) {
  // An edit, so that the save holds something of its own.
  theWorldMap.piezas[roomIndex(6, 7, 0)][10 * ROOM_ROWS + 3] = PIEZA_WALL;
  ASSERT_EQ(saveCustomMap(), 1);
  struct stat info;
  ASSERT_EQ(stat("maps/valley.dat", &info), 0);
  const std::string backup = "valley.dat." + std::to_string(int32_t(uint32_t(info.st_mtime))) + ".copisegu";
  EXPECT_EQ(filesIn("maps"), (std::vector<std::string>{"valley.dat", backup, "valley.map"}));
  const std::string map = readFileBytes("maps/valley.dat");
  EXPECT_EQ(readFileBytes("maps/" + backup), map) << "the backup holds the map's bytes";

  // Loaded and saved again, the map holds the same bytes (the packing's key is new each time).
  const std::string saved = unpacked("maps/valley.dat");
  ASSERT_FALSE(saved.empty());
  freeMapContents(theWorldMap);
  clearWorldMap(theWorldMap);
  ASSERT_EQ(loadMapFile(theWorldMap, "maps/valley.dat"), 1);
  EXPECT_EQ(theWorldMap.piezas[roomIndex(6, 7, 0)][10 * ROOM_ROWS + 3], PIEZA_WALL);
  ASSERT_EQ(saveCustomMap(), 1);
  EXPECT_TRUE(unpacked("maps/valley.dat") == saved);

  // The twin differs in the play-only flag and in the checksum at the end alone.
  const std::string twin = unpacked("maps/valley.map");
  ASSERT_EQ(twin.size(), saved.size());
  std::vector<size_t> differ;
  for (size_t i = 0; i < twin.size(); i++)
    if (twin[i] != saved[i]) differ.push_back(i);
  ASSERT_FALSE(differ.empty());
  size_t body = 0;
  for (size_t i : differ) body += i < twin.size() - 8;
  EXPECT_EQ(body, 1u) << "one byte of the body, the flag";
  EXPECT_EQ(popupManager.count, 0);
}

// The temporary file is swapped for a folder while the write goes on: the rename fails.
void failTheRename(const char* tempPath) {
  fs::remove(tempPath);
  fs::create_directory(tempPath);
}

TEST_F(CustomMapSave, AWriteThatFailsKeepsTheOldMapLeavesNoTemporaryFileAndSaysSo) {
  ASSERT_EQ(saveCustomMap(), 1);
  const std::string before = readFileBytes("maps/valley.dat");
  const std::vector<std::string> filesBefore = filesIn("maps");
  theWorldMap.piezas[roomIndex(6, 7, 0)][10 * ROOM_ROWS + 3] = PIEZA_WALL;
  qv_fileHard::writeWholeFileHook = failTheRename;
  EXPECT_EQ(saveCustomMap(), 0);
  qv_fileHard::writeWholeFileHook = nullptr;
  EXPECT_EQ(readFileBytes("maps/valley.dat"), before);
  EXPECT_EQ(filesIn("maps"), filesBefore) << "no temporary file is left";
  ASSERT_EQ(popupManager.count, 1);
  char text[512];
  narrow(text, sizeof text, popupManager.records[0].text);
  char expected[512];
  narrow(expected, sizeof expected, gameText(DICTIO_COMMON, 499));
  EXPECT_STREQ(text, expected);
}

TEST_F(CustomMapSave, ATemporaryFileLeftByACrashIsNeverListed) {
  ASSERT_EQ(saveCustomMap(), 1);
  fs::copy_file("maps/valley.dat", "maps/valley.dat.tmp");
  fs::copy_file("maps/valley.dat", "maps/other.tmp");
  scanCustomMaps(&mainMenu, 1, 0);
  const mapList& list = mainMenu.mapLists[0][2];
  ASSERT_EQ(list.count, 1);
  EXPECT_STREQ(list.data[0].file, "maps/valley.dat");
}

}  // namespace
