// What a frame showed, for tests that read the screen as a person would: the texts drawn and the
// frames of the windows, in window pixels. Collected only while switched on (the program does
// so with MORVAK_SHOWN_LOG); the shell writes the frame's record when it differs from the last.
#pragma once

#include <string>

#include "engine/text/wtext.h"

extern bool shownLogOn;

// A text drawn at (x, y) of the current view.
void shownText(const wchar* text, float x, float y);
// A window frame drawn over this rectangle of the current view (its outer edge).
void shownFrame(const char* what, float x, float y, float w, float h);
// The record of the frame so far ("frame <what> x0 y0 x1 y1 of W H" lines, then "text x y <text>"
// lines, UTF-8), and a new frame begun. Empty while the log is off.
std::string takeShownFrame();
