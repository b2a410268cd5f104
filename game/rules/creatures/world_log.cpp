// The world log of strikes, deaths and pick-ups.
#include "game/rules/creatures/world_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "engine/core/log.h"

namespace {
// Appends formatted lines to a file when the environment or setWorldLog asks for it; wanted is -1
// until that is decided.
t_log worldLog;
int wanted = -1;
}  // namespace

bool worldLogOn() {
  if (wanted < 0) wanted = std::getenv("MORVAK_WORLD_LOG") != nullptr;
  return wanted != 0;
}

void setWorldLog(bool on) { wanted = on; }

void worldLogf(const char* format, ...) {
  if (!worldLogOn()) return;
  // Text past 255 characters is cut off.
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  worldLog.writeLine(line, "log_world.txt", USER_FOLDER);
}
