// The running program's words and the dubbing list's free slot.
#include "game/session/shell/app_state.h"

#ifndef MORVAK_FORUM_ADDRESS
#define MORVAK_FORUM_ADDRESS "https://forum.morvak.example"
#endif

// Defines the variables app_state.h declares and hands out the dubbing list's folders one per
// call, in list order.
const int32_t versionNumber = GAME_VERSION;
uint32_t quitRequested = 0;
uint32_t crashedFlag = 0;
int32_t earlyConfigDebug = 0;
int32_t screenMode = 0;
t_dubbingList dubbingList;
int32_t desktopWidth = 0, desktopHeight = 0;
char forumAddress[FORUM_ADDRESS_SIZE] = MORVAK_FORUM_ADDRESS;

const char* takeFreeSlot(t_dubbingList* list) {
  // A count above DUBBING_MAX is cut to 16 so the scan stays inside the arrays.
  int count = list->count < DUBBING_MAX ? list->count : DUBBING_MAX;
  for (int i = 0; i < count; i++) {
    if (list->known[i]) continue;
    list->known[i] = 1;
    return list->names[i];
  }
  return nullptr;
}
