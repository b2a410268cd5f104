// The qefpack tool: what it packs the file object reads, and what it unpacks is the original.
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "engine/files/file.h"
#include "tests/common/test_support.h"

namespace {
// Runs the built qefpack program through the shell and compares its files with what the file
// object reads. The tool's error text is discarded, and its wait status becomes the exit code, or
// -1 if it did not exit normally.
int runTool(const std::string& args) {
  std::string cmd = std::string(MORVAK_BINARY_DIR) + "/tools/qefpack " + args + " 2>/dev/null";
  int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace

TEST(QefPack, PacksAndUnpacksFiles) {
  TempWorkDir dir;
  std::string original = "room data, room data, room data\n";
  writeFileBytes("plain.bin", original);
  ASSERT_EQ(runTool("pack plain.bin packed.bin"), 0);
  std::string packed = readFileBytes("packed.bin");
  EXPECT_EQ(packed.substr(packed.size() - 4), "QEF1");
  qv_file f;
  ASSERT_EQ(f.openRead("packed.bin"), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.data()), size_t(f.size())), original);
  f.close();
  ASSERT_EQ(runTool("unpack packed.bin again.bin"), 0);
  EXPECT_EQ(readFileBytes("again.bin"), original);

  // One flipped bit leaves the tail in place, so decoding is what fails; plain.bin fails without
  // any tail. Neither may leave an output file.
  packed[0] = char(packed[0] ^ 1);
  writeFileBytes("bad.bin", packed);
  EXPECT_EQ(runTool("unpack bad.bin out.bin"), 1);
  EXPECT_EQ(runTool("unpack plain.bin out.bin"), 1);
  EXPECT_FALSE(fileExists("out.bin"));
  EXPECT_EQ(runTool("squeeze plain.bin out.bin"), 2);
}
