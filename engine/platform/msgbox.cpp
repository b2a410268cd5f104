// Message boxes through SDL, or standard error in headless runs.
#include "engine/platform/msgbox.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>

void platformMessageBox(const char* title, const char* text, MsgBoxIcon icon) {
  if (std::getenv("MORVAK_HEADLESS")) {
    std::fprintf(stderr, "%s: %s\n", title, text);
    std::fflush(stderr);
    return;
  }
  Uint32 flags = icon == MSGBOX_INFO ? SDL_MESSAGEBOX_INFORMATION
                 : icon == MSGBOX_STOP ? SDL_MESSAGEBOX_ERROR
                                       : SDL_MESSAGEBOX_WARNING;
  if (SDL_ShowSimpleMessageBox(flags, title, text, nullptr) != 0) {
    std::fprintf(stderr, "%s: %s\n", title, text);
    std::fflush(stderr);
  }
}
