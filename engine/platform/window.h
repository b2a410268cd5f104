// The one game window with its legacy OpenGL context, the window procedure, and the frame
// begin and end steps that the main loop runs around the game tick.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "engine/core/clock.h"
#include "engine/platform/input.h"

constexpr int WINDOW_NAME_SIZE = 64;

// Display modes: 0 resizable framed window, 1 full screen with a mode change, 2 borderless,
// 3 fixed framed window.
struct t_window {
  int32_t displayMode;
  char className[WINDOW_NAME_SIZE];
  char title[WINDOW_NAME_SIZE];
  int32_t x, y, width, height;  // wanted client size before creation, then the live one
  void* handle;
  void* glContext;
  int32_t desktopWidth, desktopHeight, desktopBits, desktopRefresh;
  t_timer timer;
  t_input input;
  int32_t destroyed;
};
extern t_window gameWindow;
extern std::atomic<int32_t> windowCreated;
extern int32_t windowQuit;

// Creates and shows the window, makes its GL context, starts the frame timer and opens the
// gamepad. width 0 = desktop size. sizes: (width, height) pairs ended by a width below 1,
// tried in order in mode 1; may be null.
void createGameWindow(int32_t width, int32_t height, int32_t mode, const char* title, const int32_t* sizes);
// The window procedure: the platform layer delivers every window message here.
int windowProc(const t_windowMsg& msg);
// Translates and dispatches the waiting platform events.
void pumpWindowMessages();

// Readies the video system and loads the GL library (which loads and binds the driver, the
// longest part of making the window) on a thread of its own, for a start-up that waits before
// it makes the window; the calls below that need them wait for it. A failure is left for
// those calls to meet and report as they would without it.
void prepareVideoInBackground();
// Waits for that thread, for callers of SDL outside the window's own (a message box).
void waitForVideoPreparation();
void getDesktopMode(int32_t* width, int32_t* height, int32_t* bits, int32_t* refresh);
void setDisplayMode(int32_t width, int32_t height, int32_t bits, int32_t refresh);
void restoreDisplayMode();

void frameBegin();
void frameEnd();
// Where the frame pacing puts the end of a frame that ends now, the frame before having been
// put at last (zero for the first): the due point, and whether the frame waits for it. A quick
// frame waits for the display's next period; one late by less than a period takes that point
// without a wait, so the next frame makes the time up; a later one starts afresh from now.
struct framePace {
  std::chrono::steady_clock::time_point due;
  bool wait;
};
framePace paceFrameAt(std::chrono::steady_clock::time_point last, std::chrono::steady_clock::time_point now,
                      std::chrono::nanoseconds period);
// Work that may run while a frame waits out the display's period (in slices of at most 1 ms),
// such as handing textures over while the program loads; null when there is none.
extern void (*betweenFramesWork)();
// Set by a frame whose picture would be the one already shown (it drew nothing): frameEnd then
// leaves that picture up, without the overlay and the swap, and still waits out the display's
// period. Cleared by every frameEnd.
extern bool frameKeepsShownPicture;
void presentNow();
void swapWindowBuffers();
void showSystemCursor(bool show);
