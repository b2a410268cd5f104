// Dictionaries: every content/data/dictio_*.txt is copied into the content folder with its twin.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/text/dictio.h"
#include "gencontent.h"
#include "tools/common/dictio_twin.h"

// Collects the dictionary texts of the source data folder, then writes each one's bytes to the
// output and hands that copy's path to writeDictioTwin; the first failure there ends the program
// with status 1.
static void genDictionaries(GenContext& ctx) {
  namespace fs = std::filesystem;
  fs::path folder = ctx.source("data");
  // Without this test the directory_iterator below would throw on a missing folder.
  if (!fs::is_directory(folder)) return;
  std::vector<fs::path> texts;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    // Searching back from position 0 can match only at the start: "dictio_a.txt" passes,
    // "my_dictio_a.txt" does not.
    if (entry.is_regular_file() && name.rfind("dictio_", 0) == 0 && entry.path().extension() == ".txt")
      texts.push_back(entry.path());
  }
  // Directory iteration has no specified order; sorting fixes the processing order.
  std::sort(texts.begin(), texts.end());
  for (const fs::path& text : texts) {
    std::ifstream in(text, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string relative = "data/" + text.filename().string();
    std::string content = bytes.str();
    genWriteFile(ctx, relative, content.data(), content.size());
    std::string out = ctx.out(relative);
    if (!writeDictioTwin(out.c_str(), nullptr)) {
      std::fprintf(stderr, "gencontent: cannot write the twin of %s\n", out.c_str());
      std::exit(1);
    }
  }
}

static GenStep step("20_dictio", genDictionaries);
