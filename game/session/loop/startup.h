// Process start-up, the frame loop and shutdown, with the crash guard around them.
#pragma once

#include <cstdint>

constexpr int GAME_VERSION = 15006;
constexpr int COMMAND_LINE_SIZE = 256;
constexpr int DUBBING_MAX = 16;
constexpr int DUBBING_NAME_SIZE = 64;
constexpr int FORUM_ADDRESS_SIZE = 256;

extern const int32_t versionNumber;
// The frame loop ends after the current frame when this is non-zero (menu exit, crash).
extern uint32_t quitRequested;
extern uint32_t crashedFlag;
// Set when the configuration's "debug" is non-zero: switches on the breadcrumb file.
extern uint32_t debugMode;
// The configuration's "debug" value as the early read found it.
extern int32_t earlyConfigDebug;
extern int32_t screenMode;

struct t_dubbingList {
  uint8_t known[DUBBING_MAX];  // 1 when the configuration's "voiceList" names the folder
  char names[DUBBING_MAX][DUBBING_NAME_SIZE];
  int32_t count;
};
extern t_dubbingList dubbingList;
extern int32_t desktopWidth, desktopHeight;
// The forum's web address named by the crash box; a build setting (MORVAK_FORUM_ADDRESS).
extern char forumAddress[FORUM_ADDRESS_SIZE];

// Reads "screenMode" (clamped to 0..5) and "debug" from "config.cfg" in the per-user folder;
// a missing or damaged file gives screen mode 0 and leaves debug off.
void readEarlyConfig();
// Fills dubbingList from the folder "voices/" (names without a dot, at most 16).
void searchDubbings(const char* folder);
// Early start-up: configuration switches, desktop size, dubbings, window, audio.
void initApp();
// The entry function: start-up, frame loop, shutdown. Returns the process status.
int gameMain(int argc, char** argv);
