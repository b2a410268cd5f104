// Process start-up, the frame loop and shutdown.
#pragma once

constexpr int GAME_VERSION = 15006;

// The entry function: start-up, frame loop, shutdown. Returns the process status.
int gameMain(int argc, char** argv);
