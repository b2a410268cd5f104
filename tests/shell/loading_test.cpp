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
#include "engine/core/threads.h"
#include "engine/render/idb.h"
#include "game/menus/main_menu.h"
#include "game/multiplayer/mp_common.h"
#include "game/shell/game.h"
#include "game/shell/loading.h"
#include "tests/common/sample_content.h"
#include "tests/common/test_support.h"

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
}
