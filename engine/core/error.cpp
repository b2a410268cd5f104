// appError and audioError: the fatal box and the audio diagnostics box.
#include "engine/core/error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Formats error text and shows it in a box. appError ends the process unless the hook throws,
// while audioError returns to its caller and does nothing while audioDiagnostics is 0.
int audioDiagnostics = 0;
static AppErrorHook errorHook = nullptr;
static AppErrorShutdown errorShutdown = nullptr;

void setAppErrorHook(AppErrorHook hook) { errorHook = hook; }
AppErrorHook appErrorHook() { return errorHook; }
void setAppErrorShutdown(AppErrorShutdown fn) { errorShutdown = fn; }

void appError(const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // A hook that throws leaves here, before the box and the exit.
  if (errorHook) errorHook(text);
  showErrorBox("App error", text, false);
  // _Exit runs no destructors or exit handlers and need not flush open streams, so they are
  // flushed first.
  std::fflush(nullptr);
  std::_Exit(-1 & 0xFF);
}

void audioError(const char* caption, const char* format, ...) {
  if (!audioDiagnostics) return;
  // Only %d, %f and %s are understood; everything else is copied as it stands.
  char text[1024];
  int n = 0;
  va_list args;
  va_start(args, format);
  // Stops at 1023 characters to leave room for the terminator. An unknown pair such as %u is
  // copied as text and takes no argument.
  for (const char* p = format; *p && n < 1023; p++) {
    char piece[64];
    const char* add = nullptr;
    if (p[0] == '%' && p[1] == 'd') {
      snprintf(piece, sizeof piece, "%d", va_arg(args, int));
      add = piece;
      p++;
    } else if (p[0] == '%' && p[1] == 'f') {
      snprintf(piece, sizeof piece, "%f", va_arg(args, double));
      add = piece;
      p++;
    } else if (p[0] == '%' && p[1] == 's') {
      add = va_arg(args, const char*);
      if (!add) add = "(null)";
      p++;
    } else {
      text[n++] = *p;
      continue;
    }
    while (*add && n < 1023) text[n++] = *add++;
  }
  va_end(args);
  text[n] = 0;
  showErrorBox(caption, text, true);
}
