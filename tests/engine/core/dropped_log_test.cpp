// The log of refused outside input: a few lines a second per file, a count of the rest, a cap
// on each file's size, and files that never mix their lines.
#include <string>

#include "engine/core/log.h"
#include "tests/common/test_support.h"

namespace {

uint32_t fakeNow = 0;
uint32_t fakeClock() { return fakeNow; }

struct DroppedLog : ::testing::Test {
  TempWorkDir dir;
  void SetUp() override {
    resetDroppedLogs();
    fakeNow = 5000;
    logDroppedClock = fakeClock;
  }
  void TearDown() override { resetDroppedLogs(); }
  static int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
  }
};

TEST_F(DroppedLog, AFewLinesASecondAndACountOfTheRest) {
  for (int i = 0; i < 100; i++) logDropped("log_a.txt", USER_FOLDER, "dropped message: %d", i);
  std::string text = readFileBytes("log_a.txt");
  EXPECT_EQ(countOf(text, "dropped message"), LOG_DROPPED_PER_SECOND);
  fakeNow += 999;
  logDropped("log_a.txt", USER_FOLDER, "still the same second");
  EXPECT_EQ(readFileBytes("log_a.txt"), text);
  fakeNow += 1;
  logDropped("log_a.txt", USER_FOLDER, "a new second");
  text = readFileBytes("log_a.txt");
  EXPECT_NE(text.find("97 more dropped\r\na new second\r\n"), std::string::npos) << text;
}

TEST_F(DroppedLog, FilesKeepTheirOwnLinesAndStopAtTheirCap) {
  logDropped("log_a.txt", USER_FOLDER, "for a");
  logDropped("log_b.txt", USER_FOLDER, "for b");
  EXPECT_EQ(readFileBytes("log_a.txt"), "for a\r\n");
  EXPECT_EQ(readFileBytes("log_b.txt"), "for b\r\n");
  std::string line(400, 'x');
  for (int second = 0; second < 100; second++, fakeNow += 1000)
    for (int i = 0; i < LOG_DROPPED_PER_SECOND; i++) logDropped("log_a.txt", USER_FOLDER, "%s", line.c_str());
  std::string full = readFileBytes("log_a.txt");
  EXPECT_LE(full.size(), size_t(LOG_DROPPED_FILE_MAX));
  EXPECT_GT(full.size(), size_t(LOG_DROPPED_FILE_MAX) - 500);
  // Full until the next start: nothing more is written, not even a count.
  fakeNow += 5000;
  logDropped("log_a.txt", USER_FOLDER, "later");
  EXPECT_EQ(readFileBytes("log_a.txt"), full);
  logDropped("log_b.txt", USER_FOLDER, "b goes on");
  EXPECT_EQ(readFileBytes("log_b.txt"), "for b\r\nb goes on\r\n");
}

}  // namespace
