// The player's controller. Least body: remembers which view pass's message was applied.
#include "game/characters/player_input.h"

t_inputMessage playerInputBuffer = {};
uint32_t appliedInputOfViewPass = 0;

void processPlayerInput(player*) { appliedInputOfViewPass = playerInputBuffer.builtInViewPass; }
