// Log lines appended in memory; the whole text is written again on every line.
#include "engine/core/log.h"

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
  if (buffer) pfree2(buffer, 60);
  buffer = nullptr;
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
