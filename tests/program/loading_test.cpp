// The loading thread: its order, the loaded flag after the last step, stopping between steps,
// and the real program's loading screen, its close during loading and the menu that follows.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/idb_writer.h"
#include "engine/core/clock.h"
#include "engine/core/threads.h"
#include "engine/platform/window.h"
#include "engine/render/idb.h"
#include "game/session/menus/main_menu.h"
#include "game/rules/stream/mp_common.h"
#include "game/session/loop/game.h"
#include "game/session/loop/loading.h"
#include "tests/common/sample_content.h"
#include "game/session/shell/world_build.h"
#include "game/session/shell/resources.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "tests/common/test_support.h"
#include "tests/program/real_program.h"

namespace {
struct StepSeen {
  std::string line;
  uint32_t loaded;
  int deferred;
};
std::vector<StepSeen> seen;
const char* stopAt = nullptr;

void recordStep(const char* line) {
  seen.push_back({line, gameCore.loaded.load(), idbDeferredMode.load()});
  if (stopAt && std::strcmp(stopAt, line) == 0) loadingStopRequested = 1;
}

// The loading thread reads the sample content from the working folder.
void linkSampleContent() {
  for (const char* folder : {"data", "image", "sound", "voices"}) {
    std::string from = std::string(MORVAK_CONTENT_DIR) + "/" + folder;
    if (std::filesystem::exists(from) && !std::filesystem::exists(folder)) std::filesystem::create_directory_symlink(from, folder);
  }
}

// Runs the loading thread to its end as the main thread would, serving its texture hand-over.
void runLoading() {
  linkSampleContent();
  seen.clear();
  gameCore.loaded = 0;
  gameCore.firstLoadedFrame = 0;
  loadProgress = 0;
  loadingStepHook = recordStep;
  startLoadingThread(&gameCore);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (loadingThreadRunning && std::chrono::steady_clock::now() < deadline) {
    uploadPendingIdb();
    freePendingIdb();
    qv_threads::sleep(1);
  }
  loadingStepHook = nullptr;
  stopAt = nullptr;
  ASSERT_EQ(loadingThreadRunning.load(), 0u) << "the loading thread did not end";
}

// Undoes what a whole load made, so that a later load in the same process starts afresh.
void unloadEverything() {
  if (gameCore.worldBuilt) unloadMap();
  gameCore.worldBuilt = 0;
  freeBichoPool(&bichoPool);
  freeBichoImageSets();
  freeGlobalResources();
  freeMpCommon(&gMpCommon);
}

const char* const LOADING_ORDER[] = {
    "loading config",      "initializing global",  "getting time",        "initializing challenges",
    "initializing partida", "loading sound",       "loading itemTypes",   "loading saiTypes",
    "loading bichoTypes",  "loading questTypes",   "initializing mainmenu", "loading more sounds",
    "loading saved games", "reseting game",        "starting mainmenu",   "detecting Hamachi",
    "initializing groups", "initializing gMpCommon",
};
}  // namespace

TEST(LoadingThread, StepsInOrderAndLoadedOnlyAfterTheLast) {
  TempWorkDir dir;
  copySampleContent();
  runLoading();
  ASSERT_EQ(seen.size(), std::size(LOADING_ORDER));
  for (size_t i = 0; i < seen.size(); i++) {
    EXPECT_EQ(seen[i].line, LOADING_ORDER[i]);
    EXPECT_EQ(seen[i].loaded, 0u) << "loaded before " << seen[i].line;
    EXPECT_EQ(seen[i].deferred, 1) << "immediate mode during " << seen[i].line;
  }
  EXPECT_EQ(gameCore.loaded.load(), 1u);
  EXPECT_EQ(gameCore.firstLoadedFrame.load(), 1u);
  EXPECT_EQ(idbDeferredMode.load(), 0);
  EXPECT_GE(loadProgress.load(), 6);
  EXPECT_EQ(mainMenu.active, 1u);
  EXPECT_NE(gMpCommon.data, nullptr);
  // Every step is in the start-up log, in order, before the last line.
  std::string log = readFileBytes("log_initGame.txt");
  size_t at = 0;
  for (const char* line : LOADING_ORDER) {
    at = log.find(std::string(line) + "\r\n", at);
    EXPECT_NE(at, std::string::npos) << line;
  }
  EXPECT_NE(log.find("game loaded\r\n", at), std::string::npos);
  unloadEverything();
}

TEST(LoadingThread, StopRequestEndsBetweenSteps) {
  TempWorkDir dir;
  stopAt = "loading saiTypes";
  runLoading();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().line, "loading saiTypes");
  EXPECT_EQ(gameCore.loaded.load(), 0u);
  EXPECT_EQ(idbDeferredMode.load(), 0);
  // The log is the process's whole start-up log: look at this run's lines only.
  std::string log = readFileBytes("log_initGame.txt");
  log = log.substr(log.rfind("loading config"));
  EXPECT_NE(log.find("loading stopped\r\n"), std::string::npos);
  EXPECT_EQ(log.find("game loaded"), std::string::npos);
  loadingStopRequested = 0;
  stopLoadingThread();  // nothing running: returns at once
  unloadEverything();
}

// A loading screen that would be drawn as the one shown keeps that one up (no fill, no swap);
// a bar that moves, or a picture kept long, is drawn again.
TEST(LoadingThread, AStillLoadingScreenKeepsThePictureShownAndAMovingBarIsDrawn) {
  const int progressBefore = loadProgress.load();
  loadProgress.store(0);
  // The bar eases by the frame's time: with no clock running, a step set below is all it moves
  // (a test run before in this process may have left the clock's last step).
  const float dtBefore = engineClock.dt;
  engineClock.dt = 0;
  gameCore.loadingScreenDrawn = 0;
  gameCore.displayedProgress = 0;
  auto frame = [] {
    frameKeepsShownPicture = false;
    drawLoadingScreen(&gameCore);
    return frameKeepsShownPicture;
  };
  EXPECT_FALSE(frame()) << "the first loading screen is drawn";
  EXPECT_TRUE(frame()) << "the same bar again";
  gameCore.displayedProgress = 10;  // the bar eased a step (no game clock runs here)
  EXPECT_FALSE(frame()) << "the bar moved";
  int kept = 0;
  while (frame() && kept < 100) kept++;
  EXPECT_EQ(kept, 15) << "drawn again after this many frames kept";
  frameKeepsShownPicture = false;
  loadProgress.store(progressBefore);
  engineClock.dt = dtBefore;
}

namespace {
// A 1024 x 768 window at the middle brightness, so that the colours read back as they are drawn.
void writeWindowedConfig() {
  writeFileBytes("config.cfg",
                 "<config><version>4</version><screenMode>2</screenMode><gamma>50</gamma>"
                 "<fitRatio>1</fitRatio><languageGame>2</languageGame></config>");
}

bool near(uint32_t got, uint32_t want, int tolerance = 6) {
  for (int sh : {16, 8, 0})
    if (std::abs(int((got >> sh) & 255) - int((want >> sh) & 255)) > tolerance) return false;
  return true;
}

// The colours the sample pictures give the title's bar and its lit entry, and the loading
// picture's frame.
constexpr uint32_t TITLE_BAR = 0x3A2A5A, TITLE_ENTRY_LIT = 0x4A8A3A, LOADING_FRAME = 0xC8A060;

// What a screenshot of the 1024 x 768 window shows.
enum { SHOT_OTHER, SHOT_LOADING, SHOT_MENU };
struct Seen {
  int kind;
  int barFill;  // red pixels along the bar's middle row
};
Seen lookAt(const Screenshot& s) {
  if (s.width != 1024 || s.height != 768) return {SHOT_OTHER, 0};
  // The title: the bar along the bottom in the colour of its picture.
  if (near(s.at(512, 706), TITLE_BAR, 12)) return {SHOT_MENU, 0};
  // The loading picture is centred at (486, 334) on black, its gold frame's left side at x 327,
  // the bar at (512, 434). The title fading in from black is dark at (20, 20) as well, but has
  // no gold frame there and is not black where its bar comes.
  if (s.at(20, 20) != 0 || s.at(486, 334) == 0 || s.at(512, 706) != 0 || !near(s.at(327, 334), LOADING_FRAME, 24))
    return {SHOT_OTHER, 0};
  int red = 0;
  for (int x = 380; x < 650; x++) {
    uint32_t p = s.at(x, 434);
    red += (p >> 16) > 200 && (p >> 8 & 255) < 80 && (p & 255) < 80;
  }
  return {SHOT_LOADING, red};
}

struct RealLoading : testing::Test {
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
  }
};
}  // namespace

TEST_F(RealLoading, LoadingBarGrowsThenTheTitleShows) {
  TempWorkDir dir;
  copySampleContent();
  writeWindowedConfig();
  std::vector<Seen> shots;
  Screenshot menu;
  RunResult r = runGame({}, {"MORVAK_LOADING_PAUSE_MS=150"}, true, [&](const ShownWindow& shown) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    while (std::chrono::steady_clock::now() < deadline) {
      Screenshot s = shown.take();
      Seen seen = lookAt(s);
      if (seen.kind != SHOT_OTHER) shots.push_back(seen);
      if (seen.kind == SHOT_MENU) {
        // A picture taken while a frame is being copied to the window can be half the old
        // one; the page is still, so look at it again a few frames on.
        waitFrames(shown, 3, 20);
        Screenshot settled = shown.take();
        menu = lookAt(settled).kind == SHOT_MENU ? settled : s;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
  });
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_FALSE(shots.empty());
  ASSERT_EQ(shots.back().kind, SHOT_MENU) << "the menu never showed";
  // Every picture before the menu is the loading screen, its bar never shrinking and growing on the way.
  int first = -1, last = -1;
  for (size_t i = 0; i + 1 < shots.size(); i++) {
    ASSERT_EQ(shots[i].kind, SHOT_LOADING) << i;
    if (first < 0) first = shots[i].barFill;
    EXPECT_GE(shots[i].barFill, last - 1) << "the bar shrank at picture " << i;
    last = shots[i].barFill;
  }
  ASSERT_GE(shots.size(), 3u) << "too few pictures of the loading screen";
  EXPECT_GT(last, first + 4) << "the bar did not grow";
  // The title: its first entry lit on the bar.
  EXPECT_TRUE(near(menu.at(20, 715), TITLE_ENTRY_LIT, 12)) << std::hex << menu.at(20, 715);
}

TEST_F(RealLoading, ClosingWhileLoadingStopsTheThreadAndEndsWithZero) {
  TempWorkDir dir;
  copySampleContent();
  writeWindowedConfig();
  bool loadingShown = false;
  // Held at this step with a creature image set queued for the main thread to upload; once the
  // window closes, the thread queues one more and releases both, which only a main thread that
  // keeps serving its uploads lets through.
  RunResult r = runGame({}, {"MORVAK_HOLD_LOADING=loading itemTypes"}, true, [&](const ShownWindow& shown) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    while (!loadingShown && std::chrono::steady_clock::now() < deadline) {
      loadingShown = lookAt(shown.take()).kind == SHOT_LOADING;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The hold is reached soon after the loading screen shows.
    deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (readFileBytes("log_initGame.txt").find("loading itemTypes") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    waitFrames(shown, 2, 10);  // the loading screen drawn while held
  });
  EXPECT_TRUE(loadingShown);
  EXPECT_EQ(r.status, 0) << r.err;
  std::string log = readFileBytes("log_initGame.txt");
  size_t held = log.find("loading itemTypes\r\n");
  ASSERT_NE(held, std::string::npos) << log;
  EXPECT_NE(log.find("loading stopped\r\n", held), std::string::npos) << log;
  EXPECT_NE(log.find("loading thread joined\r\n", held), std::string::npos) << log;
  EXPECT_EQ(log.find("loading saiTypes"), std::string::npos) << log;
  EXPECT_EQ(log.find("game loaded"), std::string::npos) << log;
}
