// The engine's layers include one way: core names nothing of render, files or platform, and
// nothing of the engine names the game.
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/common/test_support.h"

namespace {
// Every include line of the files below folder (relative to the source tree) that names one of
// the given prefixes, as "file: line".
std::string upwardIncludes(const std::string& folder, std::initializer_list<const char*> prefixes) {
  std::string found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(MORVAK_SOURCE_DIR) + "/" + folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("#include", 0) != 0) continue;
      for (const char* prefix : prefixes)
        if (line.find(std::string("\"") + prefix) != std::string::npos)
          found += entry.path().filename().string() + ": " + line + "\n";
    }
  }
  return found;
}
}  // namespace

TEST(Layering, CoreIncludesNothingAboveIt) {
  EXPECT_EQ(upwardIncludes("engine/core", {"engine/render/", "engine/files/", "engine/platform/", "game/"}), "");
  EXPECT_EQ(upwardIncludes("engine", {"game/"}), "");
}
