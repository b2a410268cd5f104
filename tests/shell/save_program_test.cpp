// The real program under the X server and its saves: a new game from the placeholder menu writes
// its slot's file, and L on the menu continues a game saved in the cellar, which the window then
// shows.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/idb.h"
#include "engine/render/texture.h"
#include "game/creatures/room_moves.h"
#include "tests/characters/save_fixture.h"
#include "tests/common/test_support.h"
#include "tests/shell/real_program.h"

// After the test framework: the X headers define macros that clash with its names.
#include <X11/keysym.h>

namespace fs = std::filesystem;

namespace {

std::string lastViewLine() {
  std::string last;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(".", fs::directory_options::follow_directory_symlink, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec || it.depth() > 3) continue;
    if (it->path().filename() != "log_view.txt") continue;
    std::ifstream in(it->path());
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) last = line;
  }
  if (!last.empty() && last.back() == '\r') last.pop_back();
  return last;
}

struct viewPlacement {
  int rx, ry, rz, bx, by, vx, vy, vw, vh, cx, cy, cw, ch;
  int px(float x) const { return vx + int((x - float(cx)) * float(vw) / float(cw)); }
  int py(float y) const { return vy + int((y - float(cy)) * float(vh) / float(ch)); }
};

bool parse(const std::string& line, viewPlacement& v) {
  return std::sscanf(line.c_str(), "room %d %d %d body %d %d viewport %d %d %d %d camera %d %d %d %d", &v.rx, &v.ry,
                     &v.rz, &v.bx, &v.by, &v.vx, &v.vy, &v.vw, &v.vh, &v.cx, &v.cy, &v.cw, &v.ch) == 13;
}

bool near(uint32_t a, uint32_t b, int tolerance) {
  for (int s : {16, 8, 0})
    if (std::abs(int((a >> s) & 255) - int((b >> s) & 255)) > tolerance) return false;
  return true;
}

// Presses the key until the game's first view line appears, then lets a few frames pass.
std::string pressUntilInGame(const ShownWindow& shown, unsigned long key) {
  std::string line;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (std::chrono::steady_clock::now() < deadline && shown.running()) {
    shown.pressKey(key);
    line = lastViewLine();
    if (!line.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  return lastViewLine();
}

// The save slot headers as the test process reads them: the sample types of the linked content.
void loadTypesForSaves() {
  loadSampleTypes();
  initQuestTypes(&questTypes);
}

TEST(SavesOfTheProgram, ANewGameWritesTheFirstSlot) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  std::string line;
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1"}, true,
                        [&](const ShownWindow& shown) { line = pressUntilInGame(shown, XK_Return); });
  ASSERT_FALSE(line.empty()) << r.err;
  ASSERT_TRUE(fs::exists("save/game_0.sav")) << r.err;
  loadTypesForSaves();
  saveHeader h;
  ASSERT_EQ(readSaveFileHeader("save/game_0.sav", 0, &h), SAVE_IMAGE_OK);
  EXPECT_EQ(h.version, SAVE_VERSION);
  EXPECT_EQ(h.level, 1);
  EXPECT_STREQ(h.name, "Brom");
  freeBichoImageSets();
}

TEST(SavesOfTheProgram, LContinuesTheGameSavedInTheCellar) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  linkSampleContent();
  {
    // The game's own save of a body in the cellar, in slot 1, the configuration's last game.
    loadTypesForSaves();
    initBichoPool(&bichoPool);
    setConfigDefaults(&config);
    gameMode = 0;
    gameCore.worldBuilt = 0;
    newGameWorld(&gameCore, 0);
    prota* p = &protas.records[0];
    moveBichoToRoom(p->creature, 7, 8, 0);
    p->currentRoom = getRoom(&rooms, 7, 8, 0);
    p->creature->x = 500;
    p->creature->y = 400;
    ASSERT_EQ(saveGame(1, 0, 0), SAVE_DONE);
    config.lastGame = 1;
    saveConfig(&config, 0);
    unloadMap();
    gameCore.worldBuilt = 0;
    freeBichoPool(&bichoPool);
    freeBichoImageSets();
  }
  ASSERT_TRUE(fs::exists("save/game_1.sav"));
  std::string line;
  Screenshot shot;
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1"}, true, [&](const ShownWindow& shown) {
    line = pressUntilInGame(shown, XK_l);
    shot = shown.take();
    line = lastViewLine();
  });
  viewPlacement v{};
  ASSERT_TRUE(parse(line, v)) << "view log: '" << line << "' " << r.err;
  EXPECT_EQ(v.rx, 7);
  EXPECT_EQ(v.ry, 8);
  EXPECT_EQ(v.rz, 0);
  EXPECT_NEAR(v.bx, 500, 8) << "the body where it was saved";
  EXPECT_GE(v.by, 400);
  EXPECT_LE(v.by, 496) << "on the cellar's floor row";
  ASSERT_GT(shot.width, 0);

  // The cellar's floor row under the body's row shows the floor tile, away from the body, the
  // chest and the decoration.
  t_idb tiles = {};
  ASSERT_EQ(tiles.open(MORVAK_CONTENT_DIR "/image/tiles.idb", false, true), 1);
  t_img* floor = tiles.getImage(1);
  ASSERT_NE(floor, nullptr);
  uint32_t want = getTexturePixel(*floor->texture, floor->left + 24, floor->top + 8) & 0xFFFFFF;
  int matches = 0;
  for (int col : {2, 3, 17, 18}) {
    uint32_t got = shot.at(v.px(float(col * 48 + 24)), v.py(80 * 5 + 88));
    if (near(got, want, 24)) matches++;
  }
  EXPECT_GE(matches, 3) << "the cellar's floor is not on screen";
  tiles.free(true);
}

}  // namespace
