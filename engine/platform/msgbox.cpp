// Message boxes through SDL, or standard error in headless runs.
#include "engine/platform/msgbox.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>

#include "engine/core/error.h"
#include "engine/platform/window.h"

void platformMessageBox(const char* title, const char* text, MsgBoxIcon icon) {
  if (std::getenv("MORVAK_HEADLESS")) {
    std::fprintf(stderr, "%s: %s\n", title, text);
    std::fflush(stderr);
    return;
  }
  // SDL is not to be entered from two threads: a box shown during the start-up's wait waits for
  // the video system's preparation first.
  waitForVideoPreparation();
  Uint32 flags = icon == MSGBOX_INFO ? SDL_MESSAGEBOX_INFORMATION
                 : icon == MSGBOX_STOP ? SDL_MESSAGEBOX_ERROR
                                       : SDL_MESSAGEBOX_WARNING;
  if (SDL_ShowSimpleMessageBox(flags, title, text, nullptr) != 0) {
    std::fprintf(stderr, "%s: %s\n", title, text);
    std::fflush(stderr);
  }
}

void showErrorBox(const char* title, const char* text, bool stop) {
  platformMessageBox(title, text, stop ? MSGBOX_STOP : MSGBOX_EXCLAMATION);
}
