// The loading thread and its loading screen: everything the game needs is loaded on a second
// thread while the main thread draws the progress bar and uploads the textures it queues.
#pragma once

#include <atomic>
#include <cstdint>

struct t_gameCore;
struct t_idb;

// Finished loading steps are shown as loadProgress x 10 against this.
constexpr float LOADING_BAR_FULL = 680;
constexpr float LOADING_BAR_RATE = 8;

// "image/load.idb": the loading screen, kept until the first loaded frame.
extern t_idb loadScreenImages;
// Set by the main thread when the window closes while loading; checked between steps.
extern std::atomic<uint32_t> loadingStopRequested;
// 1 from the thread's start until its last instruction.
extern std::atomic<uint32_t> loadingThreadRunning;
// Called on the loading thread with each step's log line before the step runs (tests).
extern void (*loadingStepHook)(const char* step);

// Starts the loading thread (the game object pointer travels in its parameter block).
void startLoadingThread(t_gameCore* game);
void loadingThread(void* param);
void drawLoadingScreen(t_gameCore* game);
// Stops a loading thread that is still running and waits for it, serving the texture uploads and
// releases it queues meanwhile, so that it can reach its next check. Main thread, at shutdown.
void stopLoadingThread();
