// Start-up: the early configuration read, the dubbing folders, and the real program under the
// X server (window, logs, closing, the crash guard, no GL context).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "game/session/loop/startup.h"
#include "tests/common/test_support.h"
#include "tests/program/real_program.h"

// After the test framework: the X headers define macros that clash with its names.
#include <X11/Xlib.h>

namespace fs = std::filesystem;

TEST(EarlyConfig, ScreenModeAndDebug) {
  struct Case {
    const char* file;  // null: no file
    int screenMode;
    uint32_t debugMode;
  };
  const Case cases[] = {
      {nullptr, 0, 0},
      {"<config><screenMode>2</screenMode><debug>0</debug></config>", 2, 0},
      {"<config><screenMode>9</screenMode></config>", 5, 0},
      {"<config><screenMode>-1</screenMode><debug>3</debug></config>", 0, 1},
      {"<config><screenMode>2</scr", 0, 0},  // damaged: the defaults
  };
  for (const Case& c : cases) {
    TempWorkDir dir;
    if (c.file) writeFileBytes("config.cfg", c.file);
    debugMode = 0;
    screenMode = 77;
    readEarlyConfig();
    EXPECT_EQ(screenMode, c.screenMode) << (c.file ? c.file : "no file");
    EXPECT_EQ(debugMode, c.debugMode) << (c.file ? c.file : "no file");
  }
}

TEST(Dubbings, FoldersWithoutDotsUpToSixteen) {
  TempWorkDir dir;
  for (const char* d : {"voices/english", "voices/spanish", "voices/.svn", "voices/old.set"})
    fs::create_directories(d);
  writeFileBytes("voices/readme.txt", "x");
  searchDubbings("voices/");
  ASSERT_EQ(dubbingList.count, 2);
  std::vector<std::string> names{dubbingList.names[0], dubbingList.names[1]};
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"english", "spanish"}));

  for (int i = 0; i < 20; i++) fs::create_directories("voices/lang" + std::to_string(i));
  searchDubbings("voices/");
  EXPECT_EQ(dubbingList.count, 16);
  searchDubbings("missing/");
  EXPECT_EQ(dubbingList.count, 0);
}

namespace {
const char* CRASH_TEXT =
    "App error: Something went wrong and Morvak just crashed.\nPlease, remember what was the last thing you "
    "did before this issue and explain it in the forum of Morvak (";

struct RealProgram : testing::Test {
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
  }
};

// The loading thread builds the world behind the menu from the built-in map and the type
// tables it names, which must be there as they are beside the real program.
void withSampleMap() {
  for (const char* d : {"data", "image", "mask", "sound"})
    if (fs::exists(std::string(MORVAK_CONTENT_DIR) + "/" + d))
      fs::copy(std::string(MORVAK_CONTENT_DIR) + "/" + d, d, fs::copy_options::recursive);
}
}  // namespace

TEST_F(RealProgram, FramedWindowLogsAndCloseEndsWithZero) {
  TempWorkDir dir;
  withSampleMap();
  writeFileBytes("config.cfg", "<config><screenMode>2</screenMode></config>");
  RunResult r = runGame({"-x", "y"}, {}, true);
  EXPECT_TRUE(r.windowSeen);
  EXPECT_EQ(r.windowWidth, 1024);
  EXPECT_EQ(r.windowHeight, 768);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFileBytes("log_params.txt"), "-x y\r\n");
  std::string log = readFileBytes("log_initGame.txt");
  for (const char* line : {"starting Morvak version 15006\r\n", "reading config (screen mode)\r\n",
                           "window size: 1024x768\r\n", "Screen mode: 2\r\n", "initializing game\r\n",
                           "win size after shader: 1024x768\r\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\nin\n" << log;
  EXPECT_EQ(log.find("starting Morvak version 15006"), 0u);
}

TEST_F(RealProgram, NoConfigGivesBorderlessDesktopWindow) {
  TempWorkDir dir;
  withSampleMap();
  RunResult r = runGame({}, {}, true);
  EXPECT_TRUE(r.windowSeen);
  EXPECT_GT(r.desktopWidth, 0);
  EXPECT_EQ(r.windowWidth, r.desktopWidth);
  EXPECT_EQ(r.windowHeight, r.desktopHeight);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(readFileBytes("log_initGame.txt").find("Screen mode: 0\r\n"), std::string::npos);
}

TEST_F(RealProgram, CrashOnMainThreadShowsCrashBoxAndExits255) {
  for (const char* where : {"MORVAK_FORCE_CRASH=frame", "MORVAK_FORCE_CRASH=startup"}) {
    TempWorkDir dir;
    withSampleMap();
    std::string longArg(300, 'a');
    RunResult r = runGame({longArg}, {where}, false);
    EXPECT_EQ(r.status, 255) << where << ": " << r.err;
    EXPECT_NE(r.err.find(CRASH_TEXT), std::string::npos) << where << ": " << r.err;
    EXPECT_NE(r.err.find(") so we'll work to find it and fix it."), std::string::npos) << r.err;
    EXPECT_EQ(readFileBytes("log_params.txt"), std::string(255, 'a') + "\r\n");
  }
}

TEST_F(RealProgram, CrashOnOtherThreadKeepsTheDefaultAction) {
  TempWorkDir dir;
  withSampleMap();
  RunResult r = runGame({}, {"MORVAK_FORCE_CRASH=thread"}, false);
  EXPECT_EQ(r.signal, SIGSEGV) << r.err;
  EXPECT_EQ(r.err.find(CRASH_TEXT), std::string::npos);
  // Not a silent end: standard error says so, with the thread's calls.
  EXPECT_NE(r.err.find("Morvak: signal 11 outside the guarded loop\n"), std::string::npos) << r.err;
}

// SDL may make the context through EGL on X11: GLEW then finds no GLX display, which the game
// does not need, and the game starts as it does on GLX.
TEST_F(RealProgram, AContextMadeThroughEglStartsAsOneMadeThroughGlx) {
  TempWorkDir dir;
  withSampleMap();
  writeFileBytes("config.cfg", "<config><screenMode>2</screenMode></config>");
  RunResult r = runGame({}, {"SDL_VIDEO_X11_FORCE_EGL=1"}, true);
  EXPECT_TRUE(r.windowSeen) << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("GLEW was not initialized"), std::string::npos) << r.err;
}

TEST_F(RealProgram, NoGlContextShowsPixelFormatBoxAndExits1) {
  TempWorkDir dir;
  withSampleMap();
  RunResult r = runGame({}, {"SDL_VIDEODRIVER=dummy"}, false);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("Error: ChoosePixelFormat failed.\n"), std::string::npos) << r.err;
}
