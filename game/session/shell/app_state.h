// The words of the running program that the front end and the sessions read: the version, the
// quit and crash words, the desktop and screen mode, the forum's address and the dubbings found.
#pragma once

#include <cstdint>

constexpr int GAME_VERSION = 15006;
constexpr int COMMAND_LINE_SIZE = 256;
constexpr int DUBBING_MAX = 16;
constexpr int DUBBING_NAME_SIZE = 64;
constexpr int FORUM_ADDRESS_SIZE = 256;
// Common dictionary lines of the failed-save message and of the pause popup.
constexpr int TEXT_SAVE_FAILED = 295;
constexpr int TEXT_GAME_PAUSED = 322;

extern const int32_t versionNumber;
// The frame loop ends after the current frame when this is non-zero (menu exit, crash).
extern uint32_t quitRequested;
extern uint32_t crashedFlag;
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

// The first dubbing folder not yet known: marks it known and gives its name; null when none.
const char* takeFreeSlot(t_dubbingList* list);
