// t_log: a log held whole in memory; after every line its file holds the whole text.
#pragma once

#include <cstdint>

// The file of a log, kept open from one line to the next so that a line is appended to it
// rather than the whole text written again (and the name resolved again) each time. The file
// layer fills it in (storeLogLines).
struct t_logFile {
  char name[64] = {};  // the file name the log was given, "" while the entry is free
  char folder[32] = {};
  bool noFolder = false;  // the name is used as it is
  int handle = -1;        // open for appending; -1: none, the next line stores the whole text
  int written = 0;        // bytes of the log's text the file holds
  int owner = 0;          // the process that opened it: a forked child writes its own
  uint32_t profile = 0;   // the per-user base folder it was resolved under
  uint64_t device = 0, inode = 0;
  char path[1024] = {};   // where it was resolved to
};
constexpr int LOG_KEPT_FILES = 8;

struct t_log {
  char* buffer = nullptr;
  int capacity = 0;
  int length = 0;
  // One log may write to several files (each then holds the whole text as of its last line).
  t_logFile files[LOG_KEPT_FILES];

  t_log() = default;
  ~t_log();
  t_log(const t_log&) = delete;
  t_log& operator=(const t_log&) = delete;

  // Appends the line with "\r\n"; the file (resolved in the per-user subfolder) then holds the
  // whole text, each line ended by CR LF.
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
// Brings a log's file up to its whole text (length bytes): what the file lacks is appended to
// the file kept open from the last line, as long as that file is still the one at its place, in
// this process and under the same per-user folder; otherwise the whole text is stored afresh
// (the name resolved, with the folder probe) and that file is kept open. 0 when it could not be
// written. Defined by the file layer.
int storeLogLines(t_logFile& kept, const char* text, int length);
void closeLogFile(t_logFile& kept);

// The per-user subfolder every game file lives in.
constexpr const char* USER_FOLDER = "morvak";
