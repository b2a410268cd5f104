// Start-up of the game process.
#include "game/shell/startup.h"

#include "engine/core/log.h"

int gameMain(int argc, char** argv) {
  logInitGame.writeLinef("log_initGame.txt", USER_FOLDER, "starting Morvak version %d", GAME_VERSION);
  return 0;
}
