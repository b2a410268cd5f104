// One game window per test process, for tests that read back what a person would see (Xvfb).
#pragma once

#include <cstdint>

// Moves this process's windows to an X server of its own (once per process): where many tests
// run at once, windows on one shared server cover each other, and GL reads back nothing
// reliable from a covered window. False without a display.
bool useOwnXServer();
// Opens the window once (w x h, a view of the same size), turns GL on and clears to black.
// False without a display: the caller skips.
bool openTestWindow(int w, int h);
// Draws what is batched, turns GL off again.
void closeTestFrame();
// Colour 0xRRGGBB at view point (x, y), y growing downward.
uint32_t testPixel(int x, int y);
// Each channel within tolerance.
bool colorNear(uint32_t got, uint32_t want, int tolerance = 6);
