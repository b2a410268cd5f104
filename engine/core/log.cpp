// Log lines appended in memory and to the log's file, which holds the whole text.
#include "engine/core/log.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/core/alloc.h"
#include "engine/core/lock.h"
#include "engine/core/utils.h"

t_log logInitGame;
t_log logParams;
t_log logMisc;

static t_spinLock logLock;

t_log::~t_log() {
  for (t_logFile& f : files) closeLogFile(f);
  if (buffer) pfree2(buffer, 60);
  buffer = nullptr;
}

// The entry of the log's file, taken when the file is new to the log; null when the name does
// not fit one or all are taken (the whole text is then stored on every line).
static t_logFile* keptFile(t_log& log, const char* fileName, const char* folder) {
  if (std::strlen(fileName) >= sizeof log.files[0].name) return nullptr;
  if (folder && std::strlen(folder) >= sizeof log.files[0].folder) return nullptr;
  for (t_logFile& f : log.files) {
    if (!f.name[0]) {
      std::strcpy(f.name, fileName);
      f.noFolder = folder == nullptr;
      std::strcpy(f.folder, folder ? folder : "");
      return &f;
    }
    if (std::strcmp(f.name, fileName) == 0 && f.noFolder == (folder == nullptr) &&
        std::strcmp(f.folder, folder ? folder : "") == 0)
      return &f;
  }
  return nullptr;
}

void t_log::writeLine(const char* text, const char* fileName, const char* folder) {
  t_spinGuard guard(logLock, 10);
  if (!buffer) {
    capacity = 1024;
    buffer = static_cast<char*>(palloc(1024, "buffer log", true));
    length = 0;
  }
  int n = int(std::strlen(text));
  if (length + n + 2 >= capacity) {
    // Grows to the needed size + 1024 bytes.
    buffer = static_cast<char*>(checkList(buffer, length + n + 2, &capacity, 1024));
  }
  std::memcpy(buffer + length, text, size_t(n));
  buffer[length + n] = '\r';
  buffer[length + n + 1] = '\n';
  buffer[length + n + 2] = 0;
  length += n + 2;
  if (t_logFile* kept = keptFile(*this, fileName, folder))
    storeLogLines(*kept, buffer, length);
  else
    storeLogFile(fileName, folder, buffer, length);
}

void t_log::writeLinef(const char* fileName, const char* folder, const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  writeLine(text, fileName, folder);
}

namespace {

struct t_droppedLog {
  char fileName[64];
  char* text;  // LOG_DROPPED_FILE_MAX bytes once used
  int length;
  uint32_t windowStart;  // start of the current second (ms)
  int linesInWindow;
  int unlogged;  // lines left out since the last one taken
  bool full;
};

t_droppedLog droppedLogs[LOG_DROPPED_FILES];

uint32_t steadyMs() {
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

t_droppedLog* droppedLogFor(const char* fileName) {
  for (t_droppedLog& l : droppedLogs)
    if (l.fileName[0] && std::strcmp(l.fileName, fileName) == 0) return &l;
  for (t_droppedLog& l : droppedLogs)
    if (!l.fileName[0]) {
      std::snprintf(l.fileName, sizeof l.fileName, "%s", fileName);
      return &l;
    }
  return nullptr;
}

// Appends one line when it fits whole; the first that does not closes the file for the run.
bool appendDropped(t_droppedLog& l, const char* line) {
  int n = int(std::strlen(line));
  if (l.length + n + 2 > LOG_DROPPED_FILE_MAX) {
    l.full = true;
    return false;
  }
  if (!l.text) l.text = static_cast<char*>(palloc(LOG_DROPPED_FILE_MAX, "buffer log dropped", false));
  std::memcpy(l.text + l.length, line, size_t(n));
  l.text[l.length + n] = '\r';
  l.text[l.length + n + 1] = '\n';
  l.length += n + 2;
  return true;
}

}  // namespace

uint32_t (*logDroppedClock)() = steadyMs;

void resetDroppedLogs() {
  t_spinGuard guard(logLock, 10);
  for (t_droppedLog& l : droppedLogs) {
    if (l.text) pfree2(l.text, 61);
    l = {};
  }
}

void logDropped(const char* fileName, const char* folder, const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  t_spinGuard guard(logLock, 10);
  t_droppedLog* l = droppedLogFor(fileName);
  if (!l || l->full) return;
  uint32_t now = logDroppedClock();
  if (l->linesInWindow == 0 || now - l->windowStart >= 1000) {
    l->windowStart = now;
    l->linesInWindow = 0;
  }
  if (l->linesInWindow >= LOG_DROPPED_PER_SECOND) {
    l->unlogged++;
    return;
  }
  l->linesInWindow++;
  if (l->unlogged > 0) {
    char more[64];
    std::snprintf(more, sizeof more, "%d more dropped", l->unlogged);
    if (!appendDropped(*l, more)) return;
    l->unlogged = 0;
  }
  if (!appendDropped(*l, line)) return;
  storeLogFile(fileName, folder, l->text, l->length);
}
