// Process start-up, the frame loop and shutdown, with the crash guard around them.
#pragma once

#include <cstdint>

#include "game/rules/base/game_state.h"
#include "game/session/shell/app_state.h"

// Reads "screenMode" (clamped to 0..5) and "debug" from "config.cfg" in the per-user folder;
// a missing or damaged file gives screen mode 0 and leaves debug off.
void readEarlyConfig();
// Fills dubbingList from the folder "voices/" (names without a dot, at most 16).
void searchDubbings(const char* folder);
// Early start-up: configuration switches, desktop size, dubbings, window, audio.
void initApp();
// Called by every title frame: the first writes "title shown after N ms" (from the start of
// gameMain) to the start-up log, the measure of a start.
void noteTitleShown();
// The entry function: start-up, frame loop, shutdown. Returns the process status.
int gameMain(int argc, char** argv);
