// The one fatal path of the program and the informative audio error box.
#pragma once

// Shows the "App error" box with the formatted text and ends the process with status 255 (-1).
[[noreturn]] void appError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Shows an audio diagnostic box when audio diagnostics are on; returns.
void audioError(const char* caption, const char* format, ...);
extern int audioDiagnostics;

// Tests replace the exit by a hook (which throws); when the hook returns, the process exits.
using AppErrorHook = void (*)(const char* text);
void setAppErrorHook(AppErrorHook hook);
AppErrorHook appErrorHook();

// The box of a fatal error ("App error", a warning) or of a diagnostic (a stop sign). Core names
// no platform code: the platform layer defines this (engine/platform/msgbox.cpp).
void showErrorBox(const char* title, const char* text, bool stop);

// Start-up registers the orderly shutdown that a fatal error runs before the box, if any.
using AppErrorShutdown = void (*)();
void setAppErrorShutdown(AppErrorShutdown fn);
