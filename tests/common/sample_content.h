// Copies the generated sample content into the working folder, for tests that build the world
// behind the menu as the real program does.
#pragma once

#include <filesystem>
#include <string>

inline void copySampleContent() {
  namespace fs = std::filesystem;
  for (const char* d : {"data", "image", "mask", "sound"})
    if (fs::exists(std::string(MORVAK_CONTENT_DIR) + "/" + d))
      fs::copy(std::string(MORVAK_CONTENT_DIR) + "/" + d, d,
               fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}
