// Shared test support: appError as an exception, temporary folders.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

// Thrown in place of the process exit while the hook is installed.
struct AppErrorException : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Turns appError into AppErrorException for the current test (installed for every test).
void installAppErrorThrow();
void removeAppErrorThrow();

// Runs stmt and expects appError with exactly this text.
#define EXPECT_APP_ERROR(stmt, text)                                   \
  do {                                                                 \
    try {                                                              \
      stmt;                                                            \
      ADD_FAILURE() << "expected appError: " << (text);                \
    } catch (const AppErrorException& e) {                             \
      EXPECT_EQ(std::string(e.what()), std::string(text));             \
    }                                                                  \
  } while (0)

// A fresh empty folder under the build's temporary area, made the working folder for the
// test's scope (the per-user folder is the working folder when it is writable).
struct TempWorkDir {
  std::string path;
  std::string previous;
  TempWorkDir();
  ~TempWorkDir();
};

// Writes a whole file (bytes), for fixtures.
void writeFileBytes(const std::string& path, const std::string& bytes);
std::string readFileBytes(const std::string& path);
// What a packed file (a map, a save) holds once unpacked; empty when it is not there or does not unpack.
std::string unpackedFileBytes(const std::string& path);
