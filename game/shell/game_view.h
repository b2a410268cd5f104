// The game view: the view side of the in-game frame. Least body until the view is built: the
// values of the view that the controls read.
#pragma once

#include <cstdint>

// 1 while the world-map screen is open.
extern uint32_t mapScreenOpen;
// 1 while the view's in-game menu stack has an open page that is not closing.
extern uint32_t viewMenuOpen;
// The local controller's can-act value: 1 while the character can act and no cutscene runs.
extern uint32_t viewCanAct;

// Draws the mouse cursor while mouseShowTimer is above 0.
void drawCursor();
