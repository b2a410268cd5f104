// The player's controller. Least body: remembers which view pass's message was applied.
#include "game/characters/player_input.h"

t_inputMessage viewInputMessage = {};
uint32_t viewPassCount = 0;
t_inputMessage playerInputBuffer = {};
uint32_t appliedInputOfViewPass = 0;

void resetPlayerInput() {
  viewInputMessage = {};
  viewPassCount = 0;
  playerInputBuffer = {};
  appliedInputOfViewPass = 0;
}

void handOverInputMessage() {
  viewInputMessage.builtInViewPass = ++viewPassCount;
  playerInputBuffer = viewInputMessage;
  viewInputMessage = {};
}

void processPlayerInput(player*) { appliedInputOfViewPass = playerInputBuffer.builtInViewPass; }
