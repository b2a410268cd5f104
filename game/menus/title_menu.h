// The title screen's menu list and its commands.
#pragma once

// The exit command: ends the program after the current frame.
void requestQuit();
