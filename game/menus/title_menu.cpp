// Title screen commands. The screen itself comes with the front end.
#include "game/menus/title_menu.h"

#include "game/shell/startup.h"

void requestQuit() { quitRequested = 1; }
