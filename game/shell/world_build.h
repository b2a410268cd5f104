// World build and the in-game frame: building the single-player, host and client worlds, the
// world pass and the view pass. Least bodies until the world build is built.
#pragma once

#include <cstdint>

struct t_gameCore;

// 1 when the current world was built for custom-map editing.
extern uint32_t worldBuiltForEditing;

void unloadMap();
// Single-player world with one fresh character; skipMap 0 loads "data/mapa.dat".
void newGameWorld(t_gameCore* game, int skipMap);
void loadGameWorld(t_gameCore* game);
void initClientWorld(t_gameCore* game);
// The world pass.
void updateWorld();
// The view pass.
void updateInGameFrame(t_gameCore* game);
