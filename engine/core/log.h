// t_log: a log held whole in memory and rewritten to its file on every line.
#pragma once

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

// Stores a log's whole text as its file in the per-user subfolder. Core names no file code: the
// file layer defines this (engine/files/file.cpp).
int storeLogFile(const char* fileName, const char* folder, const void* text, int length);

// The per-user subfolder every game file lives in.
constexpr const char* USER_FOLDER = "morvak";
