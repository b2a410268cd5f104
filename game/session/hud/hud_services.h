// The HUD's values that the game shell reads: the chat line's state and the clicks of the
// status bar's corner buttons, which the HUD writes and the shell's frame takes.
#pragma once

#include <cstdint>

// 1 while the chat input line is open.
extern uint32_t chatOpen;
// The click words of the corner buttons of the HUD status bar, set in the frame in which the
// left button is pressed over them: the upper one pauses, the lower one goes back.
extern uint32_t hudPauseClick;
extern uint32_t hudBackClick;
