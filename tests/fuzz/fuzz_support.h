// The fuzzing set's shared part: every reader of outside bytes has one entry here, run by its
// libFuzzer harness and, for the kept reproducers, by the normal test run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What a reader made of one input. A refusal (the reader's own damaged-file text, a dropped
// peer message) is as good an answer as acceptance: only a crash, a sanitizer report, a leak or
// a hang is a finding.
// A peer's message must never reach the fatal path, and inputs must not add up in memory:
// those two are findings of their own.
enum fuzzOutcome { FUZZ_ACCEPTED, FUZZ_REFUSED, FUZZ_FATAL_FROM_PEER, FUZZ_LEAK };

using fuzzBytes = std::vector<uint8_t>;
struct syncBuffer;

struct fuzzEntry {
  const char* name;
  // Reads one input; throws fuzzRefusal (through appError) or returns the outcome.
  fuzzOutcome (*run)(const uint8_t* data, size_t size);
  // A few inputs to start from: the generated sample content and crafted ones (may be null).
  void (*seeds)(std::vector<fuzzBytes>& out);
  // Bytes from another machine (soft-failing readers) rather than a data file.
  bool peer;
  // Builds what every input reads into (a game, a world), before the input's allocations are
  // counted: a refused input releases only what it took itself (may be null).
  void (*ready)();
};

// The entries linked into this program (one in a harness, all of them in the replay test).
const std::vector<fuzzEntry>& fuzzEntries();
const fuzzEntry* findFuzzEntry(const std::string& name);

struct fuzzRegistrar {
  fuzzRegistrar(const char* name, fuzzOutcome (*run)(const uint8_t*, size_t),
                void (*seeds)(std::vector<fuzzBytes>&), bool peer, void (*ready)() = nullptr);
};

#define FUZZ_ENTRY(name, run, seeds) static fuzzRegistrar fuzzRegistrar_##name(#name, run, seeds, false)
#define FUZZ_PEER_ENTRY(name, run, seeds) static fuzzRegistrar fuzzRegistrar_##name(#name, run, seeds, true)
#define FUZZ_ENTRY_READY(name, run, seeds, ready) \
  static fuzzRegistrar fuzzRegistrar_##name(#name, run, seeds, false, ready)
#define FUZZ_PEER_ENTRY_READY(name, run, seeds, ready) \
  static fuzzRegistrar fuzzRegistrar_##name(#name, run, seeds, true, ready)

// Once per process: a working folder of its own holding a copy of the sample content, the
// headless switches and the throwing fatal hook.
void fuzzPrepare();
// One input through an entry. For a data file the fatal path is a refusal, and what the reader
// had allocated when it stopped is released (the program would have ended there); for a peer's
// message it is a finding. The text of the last fatal error stays in fuzzLastError.
fuzzOutcome fuzzRun(const fuzzEntry& entry, const uint8_t* data, size_t size);
extern std::string fuzzLastError;

// Writes the input as a file of the working folder; with the checksum footer appended when
// the input's first byte is odd (the rest is the body), so that the fuzzer reaches past it.
void fuzzWriteFile(const char* path, const uint8_t* data, size_t size);
// The sample content's file (unpacked, without its checksum footer) as a seed of that form.
fuzzBytes fuzzSeedFromFile(const char* path, bool stripFooter);
// The file as it is in the working folder, or empty.
fuzzBytes fuzzFileBytes(const char* path);

// The type tables of the sample content, loaded once (readers of maps and streams name them).
void fuzzLoadSampleTypes();
// The sample world's map and the room display on the start room, loaded once.
void fuzzLoadSampleWorld();

// A stream as the world writes it, built by a writer function over a fresh buffer.
fuzzBytes fuzzStreamBytes(const std::function<void(syncBuffer*)>& write);
