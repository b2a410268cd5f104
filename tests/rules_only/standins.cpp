// The one service the rules ask of a layer above them that this program must give itself: the
// box of a fatal error, here a line on standard error. Every hook of the rules keeps its
// do-nothing default.
#include <cstdio>

#include "engine/core/error.h"

void showErrorBox(const char* title, const char* text, bool) { std::fprintf(stderr, "%s: %s\n", title, text); }
