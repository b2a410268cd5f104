// The scrolling-text screen. Least body: nothing is drawn; it runs while its word is set.
#include "game/menus/credits.h"

t_credits creditsScreen;

int updateCredits(t_credits* screen) { return screen->running ? 1 : 0; }
