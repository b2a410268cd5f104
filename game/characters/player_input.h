// The local player's controller on the world side: the input message of the view applied to
// the player's character. Least body until the controller is built.
#pragma once

#include <cstdint>

#include "game/shell/game_view.h"

struct player;

// The first player's input buffer: the message the last view pass built, for the next world
// pass.
extern t_inputMessage playerInputBuffer;
// The view pass whose message the last world pass applied (0 none).
extern uint32_t appliedInputOfViewPass;

void processPlayerInput(player* p);
