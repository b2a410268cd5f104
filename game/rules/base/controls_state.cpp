// The control flags of this frame and the menus' repeat timer.
#include "game/rules/base/controls_state.h"

t_gameControls gameControls;
float menuRepeatTimer = 0;
