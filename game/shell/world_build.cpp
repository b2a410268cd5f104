// World build and the in-game frame. Least bodies: no world is built and the passes do nothing.
#include "game/shell/world_build.h"

uint32_t worldBuiltForEditing = 0;

void unloadMap() {}
void newGameWorld(t_gameCore* game, int skipMap) {}
void loadGameWorld(t_gameCore* game) {}
void initClientWorld(t_gameCore* game) {}
void updateWorld() {}
void updateInGameFrame(t_gameCore* game) {}
