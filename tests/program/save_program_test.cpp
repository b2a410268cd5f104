// The real program under the X server and its saves: a new game through the menus writes its
// slot's file, and Load on the slot of a game saved in the cellar continues it there, which the
// window then shows under the cellar's own light.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "game/rules/creatures/room_moves.h"
#include "tests/rules/characters/save_fixture.h"
#include "tests/common/test_support.h"
#include "tests/program/real_program.h"

// After the test framework: the X headers define macros that clash with its names.
#include <X11/keysym.h>

namespace fs = std::filesystem;

namespace {

// Goes through the menus as start says, waits for the game's first view line, then lets a few
// frames pass.
std::string startThroughMenus(const ShownWindow& shown, bool (*start)(const ShownWindow&)) {
  std::string line;
  start(shown);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  while (std::chrono::steady_clock::now() < deadline && shown.running()) {
    line = lastViewLine();
    if (!line.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  settleViewLog();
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
                        [&](const ShownWindow& shown) { line = startThroughMenus(shown, newGameThroughMenus); });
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

TEST(SavesOfTheProgram, LoadContinuesTheGameSavedInTheCellar) {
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
    p->story.slots[0][0] = -1;  // saved after the opening
    moveBichoToRoom(p->creature, 7, 8, 0);
    p->currentRoom = getRoom(&rooms, 7, 8, 0);
    p->creature->x = 500;
    p->creature->y = 400;
    ASSERT_EQ(saveGame(1, 0, 0), SAVE_DONE);
    config.lastGame = 1;
    config.tips = config.autosave = 0;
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
    line = startThroughMenus(shown, continueThroughMenus);
    shot = shown.take();
    line = lastViewLine();
  });
  viewPlacement v{};
  ASSERT_TRUE(parseViewLine(line, v)) << "view log: '" << line << "' " << r.err;
  EXPECT_EQ(v.rx, 7);
  EXPECT_EQ(v.ry, 8);
  EXPECT_EQ(v.rz, 0);
  EXPECT_NEAR(v.bx, 500, 8) << "the body where it was saved";
  EXPECT_GE(v.by, 400);
  EXPECT_LE(v.by, 496) << "on the cellar's floor row";
  ASSERT_GT(shot.width, 0);

  // The cellar is dark but around its glowing mushroom (300, 480), its lamp by the ladder
  // (540, 440) and the one over its chest (780, 420): its floor shows by the mushroom and under
  // the chest's lamp, and not at the room's west end; the start room's lamps would light the
  // floor at x 168.
  auto brightness = [&](float x, float y) {
    uint32_t c = shot.at(v.px(x), v.py(y));
    return int((c >> 16) & 255) + int((c >> 8) & 255) + int(c & 255);
  };
  int lit = 0;
  for (float x : {264.0f, 312.0f, 360.0f}) lit += brightness(x, 80 * 5 + 88) > 16;
  EXPECT_GE(lit, 2) << "the cellar's floor by its mushroom is not on screen";
  EXPECT_GT(brightness(850, 80 * 5 + 88), 16) << "the floor under the chest's lamp";
  for (float x : {120.0f, 168.0f})
    EXPECT_LE(brightness(x, 80 * 5 + 88), 6) << "the floor at x " << x << " lies beyond the cellar's light";
}

// The game was last saved where the message log says so: one line for each save, none while the
// hero stands in the room saved last. The test start's room saves first; then, walked into the
// first boss's room (its boss asleep until the bell), the hero stands and that room saves.
TEST(SavesOfTheProgram, TheMessageLogSaysEachTimeTheGameIsSavedOnTheWay) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  // The safe points on, as on a fresh installation (the runs' own configuration turns them off).
  t_config run;
  setConfigDefaults(&run);
  run.tips = 0;
  run.autosave = 1;
  ASSERT_TRUE(saveConfig(&run, 0));
  const std::string saved = "Your progress has been saved.";
  // The saved lines the message log shows in the last frame drawn.
  auto savedLines = [&] {
    int n = 0;
    for (const std::string& l : logLines("log_shown.txt")) n += l.rfind("text ", 0) == 0 && l.find(saved) != std::string::npos;
    return n;
  };
  int atStart = -1, atStartLater = -1, inBossRoom = -1, inBossRoomLater = -1;
  viewPlacement v{};
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", "MORVAK_SHOWN_LOG=1", "MORVAK_FRAME_MS=20", startInRoom(7, 9, 0, 900, 480)},
                        true, [&](const ShownWindow& shown) {
    newGameToFirstView(shown);
    // A tick of the safe points comes every 4 s of the game's time: 200 frames of 20 ms.
    waitFramesFor(shown, 400, [&] { return savedLines() > 0; });
    atStart = savedLines();
    waitFrames(shown, 450);
    atStartLater = savedLines();
    holdKeyUntil(shown, XK_Right, [&] { return parseViewLine(lastViewLine(), v) && v.rx == 8 && v.bx > 60; });
    waitFramesFor(shown, 400, [&] { return savedLines() > 1; });
    inBossRoom = savedLines();
    waitFrames(shown, 450);
    inBossRoomLater = savedLines();
    parseViewLine(lastViewLine(), v);
  });
  EXPECT_EQ(atStart, 1) << r.err;
  EXPECT_EQ(atStartLater, 1) << "the room saved last saves no more";
  EXPECT_EQ(v.rx, 8) << lastViewLine();
  EXPECT_EQ(inBossRoom, 2) << "the boss's room saved, its boss asleep";
  EXPECT_EQ(inBossRoomLater, 2);
}

}  // namespace
