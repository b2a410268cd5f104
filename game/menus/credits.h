// The scrolling-text screen (credits and change log). Least body until it is built.
#pragma once

#include <cstdint>

struct t_credits {
  uint32_t running;  // a text set is on screen
};
extern t_credits creditsScreen;

// 1 while the screen runs (drawn and scrolled this frame), 0 when it is closed.
int updateCredits(t_credits* screen);
