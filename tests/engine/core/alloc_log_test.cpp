// The labelled allocator, its fatal texts, logs and worker threads.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/core/alloc.h"
#include "engine/core/error.h"
#include "engine/core/log.h"
#include "engine/core/threads.h"
#include "engine/files/file.h"
#include "engine/platform/clock.h"
#include "tests/common/test_support.h"

TEST(Alloc, FatalTexts) {
  EXPECT_APP_ERROR(palloc(0, "x", false), "Alocatando 0 bytes (x)");
  std::string label127(127, 'a'), label128(128, 'a');
  void* ok = palloc(8, label127.c_str(), true);
  EXPECT_STREQ(allocLabel(ok), ("[malloc] " + label127).substr(0, 127).c_str());
  EXPECT_EQ(allocSize(ok), 8u);
  pfree2(ok, 0);
  EXPECT_APP_ERROR(palloc(8, label128.c_str(), false), "Nombre de alloc demasiado largo");
}

TEST(Alloc, DoubleReleaseNamesTheCode) {
  void* a = palloc(16, "twice", false);
  pfree2(a, 0);
  EXPECT_APP_ERROR(pfree2(a, 7), "pfree2: Pointer with code 7 does not exist.");
  EXPECT_APP_ERROR(pfree2(a, 0), "pfree2: Pointer does not exist");
  pfree2(nullptr, 5);
}

TEST(Alloc, ZeroFillGuardBytesAndTotals) {
  t_allocStats before = allocStats();
  auto* p = static_cast<unsigned char*>(palloc(10, "guard", true));
  for (int i = 0; i < 10; i++) EXPECT_EQ(p[i], 0);
  for (int i = 10; i < 14; i++) EXPECT_EQ(p[i], 'E');
  t_allocStats during = allocStats();
  EXPECT_EQ(during.count, before.count + 1);
  EXPECT_GE(during.peak, during.total);
  pfree2(p, 0);
  EXPECT_EQ(allocStats().count, before.count);
}

// The total is the sum of the recorded blocks, taken at each allocation: a release shows only
// at the next allocation, and the peak keeps the highest total seen.
TEST(Alloc, TotalChangesAtAllocationsAndPeakKeepsTheHighest) {
  void* a = palloc(1000, "a", false);
  t_allocStats s1 = allocStats();
  void* b = palloc(500, "b", false);
  t_allocStats s2 = allocStats();
  EXPECT_EQ(s2.total, s1.total + 500);
  pfree2(a, 0);
  EXPECT_EQ(allocStats().total, s2.total);
  void* c = palloc(10, "c", false);
  t_allocStats s3 = allocStats();
  EXPECT_EQ(s3.total, s2.total - 1000 + 10);
  EXPECT_GE(s3.peak, s2.total);
  pfree2(b, 0);
  pfree2(c, 0);
}

TEST(AllocDeath, ZeroBytesExitsWith255) {
  EXPECT_EXIT(
      {
        removeAppErrorThrow();
        palloc(0, "x", false);
      },
      testing::ExitedWithCode(255), "App error: Alocatando 0 bytes \\(x\\)");
}

TEST(Log, WholeFileRewrittenWithCrLf) {
  TempWorkDir dir;
  t_log log;
  log.writeLine("a", "log_test.txt", USER_FOLDER);
  log.writeLine("b", "log_test.txt", USER_FOLDER);
  EXPECT_EQ(readFileBytes("log_test.txt"), "a\r\nb\r\n");
  for (int i = 0; i < 200; i++) log.writeLine("a longer line that makes the buffer grow", "log_test.txt", USER_FOLDER);
  EXPECT_EQ(log.length, int(readFileBytes("log_test.txt").size()));
}

static ino_t inodeOf(const char* path) {
  struct stat st {};
  return stat(path, &st) == 0 ? st.st_ino : 0;
}

// A line goes onto the end of the file the log wrote before: the file is not replaced, and
// whoever holds it open (a reader following the log) sees the new line.
TEST(Log, ALineGoesOnTheEndOfTheFileWrittenBefore) {
  TempWorkDir dir;
  t_log log;
  log.writeLine("first", "log_test.txt", USER_FOLDER);
  ino_t before = inodeOf("log_test.txt");
  std::ifstream reader("log_test.txt", std::ios::binary);
  log.writeLine("second", "log_test.txt", USER_FOLDER);
  EXPECT_EQ(inodeOf("log_test.txt"), before);
  std::string seen((std::istreambuf_iterator<char>(reader)), std::istreambuf_iterator<char>());
  EXPECT_EQ(seen, "first\r\nsecond\r\n");
}

// One log writing to two files: each holds the log's whole text as of its own last line.
TEST(Log, EachFileOfALogHoldsTheWholeTextAsOfItsLastLine) {
  TempWorkDir dir;
  t_log log;
  log.writeLine("a", "log_one.txt", USER_FOLDER);
  log.writeLine("b", "log_two.txt", USER_FOLDER);
  log.writeLine("c", "log_one.txt", USER_FOLDER);
  EXPECT_EQ(readFileBytes("log_one.txt"), "a\r\nb\r\nc\r\n");
  EXPECT_EQ(readFileBytes("log_two.txt"), "a\r\nb\r\n");
  log.writeLine("d", "log_two.txt", USER_FOLDER);
  EXPECT_EQ(readFileBytes("log_two.txt"), "a\r\nb\r\nc\r\nd\r\n");
  EXPECT_EQ(readFileBytes("log_one.txt"), "a\r\nb\r\nc\r\n");
}

// Whatever became of the file since the last line, the next one leaves the whole text where
// the name resolves now.
TEST(Log, TheNextLineWritesTheWholeTextWhereverTheFileWentMeanwhile) {
  const char* const WHOLE = "one\r\ntwo\r\n";
  {
    SCOPED_TRACE("deleted");
    TempWorkDir dir;
    t_log log;
    log.writeLine("one", "log_test.txt", USER_FOLDER);
    std::filesystem::remove("log_test.txt");
    log.writeLine("two", "log_test.txt", USER_FOLDER);
    EXPECT_EQ(readFileBytes("log_test.txt"), WHOLE);
  }
  {
    SCOPED_TRACE("replaced by another file");
    TempWorkDir dir;
    t_log log;
    log.writeLine("one", "log_test.txt", USER_FOLDER);
    writeFileBytes("other.txt", "someone else's\r\n");
    std::filesystem::rename("other.txt", "log_test.txt");
    log.writeLine("two", "log_test.txt", USER_FOLDER);
    EXPECT_EQ(readFileBytes("log_test.txt"), WHOLE);
  }
  {
    SCOPED_TRACE("another working folder");
    TempWorkDir first;
    t_log log;
    log.writeLine("one", "log_test.txt", USER_FOLDER);
    TempWorkDir second;
    log.writeLine("two", "log_test.txt", USER_FOLDER);
    EXPECT_EQ(readFileBytes("log_test.txt"), WHOLE);
    EXPECT_EQ(readFileBytes(first.path + "/log_test.txt"), "one\r\n");
  }
  {
    SCOPED_TRACE("another per-user folder");
    TempWorkDir dir;
    // The probe cannot be created where a folder of its name stands: the per-user folder holds
    // the files.
    std::filesystem::create_directory("fls.bin");
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    std::string keepXdg = oldXdg ? oldXdg : "";
    setenv("XDG_DATA_HOME", (dir.path + "/a").c_str(), 1);
    freeProfileFolder();
    t_log log;
    log.writeLine("one", "log_test.txt", USER_FOLDER);
    setenv("XDG_DATA_HOME", (dir.path + "/b").c_str(), 1);
    freeProfileFolder();
    log.writeLine("two", "log_test.txt", USER_FOLDER);
    EXPECT_EQ(readFileBytes(dir.path + "/b/morvak/log_test.txt"), WHOLE);
    EXPECT_EQ(readFileBytes(dir.path + "/a/morvak/log_test.txt"), "one\r\n");
    if (oldXdg)
      setenv("XDG_DATA_HOME", keepXdg.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
    freeProfileFolder();
  }
}

// A forked child's copy of the log writes its own text; the parent's next line leaves the
// parent's text, without the child's lines in it.
TEST(Log, AForkedChildsLinesStayOutOfTheParentsFile) {
  TempWorkDir dir;
  t_log log;
  log.writeLine("parent", "log_test.txt", USER_FOLDER);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    log.writeLine("child", "log_test.txt", USER_FOLDER);
    _exit(readFileBytes("log_test.txt") == "parent\r\nchild\r\n" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's file holds its whole text";
  log.writeLine("parent again", "log_test.txt", USER_FOLDER);
  EXPECT_EQ(readFileBytes("log_test.txt"), "parent\r\nparent again\r\n");
}

static std::atomic<int> threadSum{0};
static void addOne(void* p) {
  threadSum += *static_cast<int*>(p);
  pfree2(p, 0);
}
static void addHundred(void* p) {
  threadSum += 100 * *static_cast<int*>(p);
  pfree2(p, 0);
}

TEST(Threads, EachThreadRunsItsOwnFunctionAndCopy) {
  threadSum = 0;
  int one = 1, two = 2;
  ASSERT_EQ(qv_threads::createThread(addOne, &one, sizeof one), 1);
  ASSERT_EQ(qv_threads::createThread(addHundred, &two, sizeof two), 1);
  one = 50;  // the threads hold their own copies
  for (int i = 0; i < 500 && threadSum != 201; i++) platformSleep(2);
  EXPECT_EQ(threadSum, 201);
  char big[8];
  EXPECT_APP_ERROR(qv_threads::createThread(addOne, big, 0), "Tamaño de parámetro erróneo al crear un thread");
  EXPECT_APP_ERROR(qv_threads::createThread(addOne, big, 65536), "Tamaño de parámetro erróneo al crear un thread");
}

// A run that stopped half way gives back exactly what it had taken since its mark.
TEST(Alloc, ReleaseSinceAMarkFreesOnlyTheLaterBlocks) {
  void* before = palloc(16, "before the mark", true);
  int count = allocStats().count;
  uint64_t mark = allocSerial();
  void* a = palloc(32, "after 1", true);
  palloc(64, "after 2", true);
  pfree2(a, 0);
  palloc(8, "after 3", true);
  EXPECT_EQ(allocReleaseSince(mark), 2);
  EXPECT_EQ(allocStats().count, count);
  EXPECT_STREQ(allocLabel(before), "[malloc] before the mark");
  pfree2(before, 0);
}

// A chain takes a block for many arrays, each aligned and apart, a new block when one is full
// and its own for an array larger than a block, and gives every block back at once.
TEST(Alloc, AChainCarvesFromFewBlocksAndReleasesThemTogether) {
  const int count = allocStats().count;
  void* chain = nullptr;
  auto* first = carveChainArray<uint8_t>(chain, 5, "carved", true);
  auto* second = carveChainArray<uint8_t>(chain, 100, "carved", false);
  EXPECT_EQ(allocStats().count, count + 1) << "one block for both";
  EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(second) % 16, 0u);
  EXPECT_GE(second - first, 5);
  for (int i = 0; i < 5; i++) EXPECT_EQ(first[i], 0);
  std::memset(second, 0xAB, 100);
  EXPECT_EQ(first[4], 0) << "arrays apart";
  for (int i = 0; i < 16; i++) carveChain(chain, 100000, "carved", false);
  EXPECT_EQ(allocStats().count, count + 2) << "a full block is followed by another";
  auto* large = carveChainArray<uint8_t>(chain, 3 << 20, "carved", true);
  EXPECT_EQ(large[(3 << 20) - 1], 0);
  EXPECT_EQ(allocStats().count, count + 3);
  EXPECT_EQ(second[99], 0xAB) << "the earlier blocks stay";
  releaseChain(chain);
  EXPECT_EQ(chain, nullptr);
  EXPECT_EQ(allocStats().count, count);
  releaseChain(chain);
  EXPECT_APP_ERROR(carveChain(chain, 0, "none", false), "Alocatando 0 bytes (none)");
}
