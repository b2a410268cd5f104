// The game view. Least body: the view's values that the controls read, set by the tests.
#include "game/shell/game_view.h"

uint32_t mapScreenOpen = 0;
uint32_t viewMenuOpen = 0;
uint32_t viewCanAct = 1;

void drawCursor() {}
