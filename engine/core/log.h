// t_log: a log held whole in memory and rewritten to its file on every line.
#pragma once

#include <cstdint>

struct t_log {
  char* buffer = nullptr;
  int capacity = 0;
  int length = 0;

  t_log() = default;
  ~t_log();
  t_log(const t_log&) = delete;
  t_log& operator=(const t_log&) = delete;

  // Appends the line with "\r\n" and rewrites the file (resolved in the per-user subfolder).
  void writeLine(const char* text, const char* fileName, const char* folder);
  // Formatted line.
  void writeLinef(const char* fileName, const char* folder, const char* format, ...)
      __attribute__((format(printf, 4, 5)));
};

// Process-wide logs: start-up ("log_initGame.txt"), parameters ("log_params.txt") and a third.
extern t_log logInitGame;
extern t_log logParams;
extern t_log logMisc;

// Lines about refused outside input ("dropped message: ..."): whoever sends the input decides
// how many there are, so each such log file has a text of its own that takes at most
// LOG_DROPPED_PER_SECOND lines a second, counts the rest ("n more dropped" before the next line
// it takes) and stops growing at LOG_DROPPED_FILE_MAX bytes until the next start.
constexpr int LOG_DROPPED_PER_SECOND = 4;
constexpr int LOG_DROPPED_FILE_MAX = 65536;
constexpr int LOG_DROPPED_FILES = 8;
void logDropped(const char* fileName, const char* folder, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The millisecond clock the limit counts by (a monotonic clock; tests set their own).
extern uint32_t (*logDroppedClock)();
// Forgets every dropped-line log text (tests; a new start).
void resetDroppedLogs();
// Stores a log's whole text as its file in the per-user subfolder. Core names no file code: the
// file layer defines this (engine/files/file.cpp).
int storeLogFile(const char* fileName, const char* folder, const void* text, int length);

// The per-user subfolder every game file lives in.
constexpr const char* USER_FOLDER = "morvak";
