// gencontent <content sources> <output folder>: writes the whole sample content.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "gencontent.h"

namespace {
// The list is built on the first call, so GenStep objects constructed during static initialisation
// in other source files can register in whatever order those files are initialised.
std::vector<std::pair<std::string, GenStepFn>>& steps() {
  static std::vector<std::pair<std::string, GenStepFn>> list;
  return list;
}
}  // namespace

GenStep::GenStep(const char* name, GenStepFn fn) { steps().emplace_back(name, fn); }

std::string GenContext::out(const std::string& relative) const {
  std::filesystem::path p = std::filesystem::path(outputDir) / relative;
  std::filesystem::create_directories(p.parent_path());
  return p.string();
}

std::string GenContext::source(const std::string& relative) const {
  return (std::filesystem::path(sourceDir) / relative).string();
}

// A failed open leaves the stream in a failed state, so the one test after the write catches that
// as well.
void genWriteFile(const GenContext& ctx, const std::string& relative, const void* data, size_t size) {
  std::string path = ctx.out(relative);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(static_cast<const char*>(data), std::streamsize(size));
  if (!f) {
    std::fprintf(stderr, "gencontent: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

void genWriteFile(const GenContext& ctx, const std::string& relative, const std::vector<unsigned char>& bytes) {
  genWriteFile(ctx, relative, bytes.data(), bytes.size());
}

// For example, "abc" with size 6 gives three letters and three zeros; "abcdef" with size 4 keeps
// "abc" and one zero.
void GenBytes::text(const char* s, size_t size) {
  size_t n = 0;
  for (; s[n] && n + 1 < size; n++) u8(static_cast<unsigned char>(s[n]));
  for (; n < size; n++) u8(0);
}

// Each byte is xored in before the multiplication, so the order of the letters counts too.
GenRandom::GenRandom(const std::string& seedName) : state(1469598103934665603ull) {
  for (unsigned char c : seedName) state = (state ^ c) * 1099511628211ull;
}

// The upper half is returned because the low bits of a generator modulo 2^64 repeat after short
// periods.
unsigned GenRandom::next() {
  state = state * 6364136223846793005ull + 1442695040888963407ull;
  return static_cast<unsigned>(state >> 32);
}

// A float holds 24 bits exactly, so the largest result is 16777215 / 16777216 and never rounds up
// to 1.
float GenRandom::unit() { return float(next() >> 8) / float(1u << 24); }

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gencontent <content sources> <output folder>\n");
    return 2;
  }
  GenContext ctx{argv[1], argv[2]};
  std::filesystem::create_directories(ctx.outputDir);
  auto& list = steps();
  // Names compare as text, so a step named "100_x" would run before "61_valley".
  std::sort(list.begin(), list.end());
  for (auto& [name, fn] : list) {
    std::printf("gencontent: %s\n", name.c_str());
    fn(ctx);
  }
  return 0;
}
