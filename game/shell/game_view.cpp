// The game view. Least body: the view's values that the controls read, set by the tests.
#include "game/shell/game_view.h"

uint32_t mapScreenOpen = 0;
uint32_t viewMenuOpen = 0;
uint32_t viewCanAct = 1;

void drawCursor() {}

#include "game/characters/player_input.h"

t_inputMessage viewInputMessage = {};
uint32_t viewPassCount = 0;

void initGameView() {
  viewInputMessage = {};
  viewPassCount = 0;
}
void freeGameView() {}
void processFrameMessages() {}
void setWorldView(int, int, int) {}
void updateViewControls() {}
void sendInputMessage() {
  viewInputMessage.builtInViewPass = ++viewPassCount;
  playerInputBuffer = viewInputMessage;
}
void drawGameView() {}
