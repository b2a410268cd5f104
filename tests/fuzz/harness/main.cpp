// One libFuzzer harness: the entry named by MORVAK_FUZZ_ENTRY. With MORVAK_FUZZ_SEEDS set to a
// folder, the harness writes its entry's seed inputs there and ends instead.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/fuzz_support.h"

// Ties libFuzzer to the one entry named at build time. LLVMFuzzerInitialize runs before the first
// input and sets this pointer, which LLVMFuzzerTestOneInput then uses unchecked.
static const fuzzEntry* entry = nullptr;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  entry = findFuzzEntry(MORVAK_FUZZ_ENTRY);
  if (!entry) {
    std::fprintf(stderr, "no fuzzing entry %s\n", MORVAK_FUZZ_ENTRY);
    std::exit(2);
  }
  fuzzPrepare();
  // The folder must exist and be an absolute path, because fuzzPrepare has already changed the
  // current directory.
  if (const char* folder = std::getenv("MORVAK_FUZZ_SEEDS")) {
    std::vector<fuzzBytes> seeds;
    if (entry->seeds) entry->seeds(seeds);
    for (size_t i = 0; i < seeds.size(); i++) {
      std::string path = std::string(folder) + "/seed_" + std::to_string(i);
      if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(seeds[i].data(), 1, seeds[i].size(), f);
        std::fclose(f);
      }
    }
    std::printf("%zu seeds\n", seeds.size());
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  switch (fuzzRun(*entry, data, size)) {
    case FUZZ_FATAL_FROM_PEER:
      std::fprintf(stderr, "a peer's message reached the fatal path: %s\n", fuzzLastError.c_str());
      // Aborting makes libFuzzer report a crash and keep the input.
      std::abort();
    // The input reported is the one that crossed the limit; earlier ones may have kept the blocks.
    case FUZZ_LEAK:
      std::fprintf(stderr, "the allocation table is filling up: an input keeps what it allocated\n");
      std::abort();
    default: return 0;
  }
}
