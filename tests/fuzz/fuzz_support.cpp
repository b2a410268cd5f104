// The entries' registry, the working folder, the refusal hook and the sample content loaders.
#include "tests/fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "engine/core/alloc.h"
#include "engine/core/error.h"
#include "engine/core/log.h"
#include "engine/files/file.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/quest_types.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/stream/chunk_tags.h"
#include "game/session/loop/game.h"
#include "game/rules/stream/sync_buffer.h"
#include "game/rules/world/map_file.h"
#include "game/view/room/room_display.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/world_map.h"
#include "game/session/shell/session_hooks.h"

namespace {

// Carries a fatal error out of game code as an exception, so that one bad input does not end the
// process. refusalHook throws it from inside the reader and fuzzRun catches it, giving a finding
// for a peer entry and a refusal for a data file. Entries reach fuzzRun through a registry filled
// during static initialization. The sample loaders and seed readers depend on fuzzPrepare, which
// moves the process into the folder their relative paths start from.
struct fuzzRefusal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Registrars are static objects of several source files whose construction order is not fixed, so
// the vector is built at the first call, whichever registrar makes it.
std::vector<fuzzEntry>& registry() {
  static std::vector<fuzzEntry> entries;
  return entries;
}

void refusalHook(const char* text) { throw fuzzRefusal(text); }

}  // namespace

fuzzRegistrar::fuzzRegistrar(const char* name, fuzzOutcome (*run)(const uint8_t*, size_t),
                             void (*seeds)(std::vector<fuzzBytes>&), bool peer, void (*ready)()) {
  registry().push_back({name, run, seeds, peer, ready});
}

const std::vector<fuzzEntry>& fuzzEntries() { return registry(); }

// The pointer leads into the registry's vector, and a later registration may move its elements:
// look entries up only after static initialization.
const fuzzEntry* findFuzzEntry(const std::string& name) {
  for (const fuzzEntry& e : registry())
    if (name == e.name) return &e;
  return nullptr;
}

void fuzzPrepare() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  installSessionHooks();
  setenv("MORVAK_HEADLESS", "1", 1);
  namespace fs = std::filesystem;
  // Memory-backed when the machine has it: file readers write every input first.
  fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  // The process id keeps harnesses running side by side apart; a folder left by an earlier process
  // with the same id is removed first.
  fs::path dir = base / ("morvak_fuzz_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const char* d : {"data", "image", "mask", "sound"}) {
    fs::path from = fs::path(MORVAK_CONTENT_DIR) / d;
    if (fs::exists(from)) fs::copy(from, dir / d, fs::copy_options::recursive);
  }
  fs::create_directories(dir / "data");
  fs::path config = fs::path(MORVAK_CONTENT_DIR) / "config_default.cfg";
  if (fs::exists(config)) fs::copy(config, dir / "config_default.cfg");
  fs::current_path(dir);
  // The folder goes when the process ends; a crash leaves it for the reproducer's reader.
  static struct remover {
    fs::path path;
    ~remover() {
      // The error_code overloads keep a failed removal from throwing out of a destructor, which
      // would terminate the process.
      std::error_code ec;
      fs::current_path("/", ec);
      fs::remove_all(path, ec);
    }
  } removeAtExit{dir};
  setAppErrorHook(refusalHook);
}

std::string fuzzLastError;

fuzzOutcome fuzzRun(const fuzzEntry& entry, const uint8_t* data, size_t size) {
  fuzzPrepare();
  // fuzzPrepare sets the hook on its first call only, so it is set again here in case an earlier
  // input's code replaced it.
  setAppErrorHook(refusalHook);
  if (entry.ready) entry.ready();
  uint64_t mark = allocSerial();
  fuzzOutcome outcome;
  try {
    outcome = entry.run(data, size);
  } catch (const fuzzRefusal& e) {
    fuzzLastError = e.what();
    if (entry.peer) return FUZZ_FATAL_FROM_PEER;
    // Unwinding runs destructors but does not free blocks held by plain pointers, so those
    // allocated after the mark are released by serial number.
    allocReleaseSince(mark);
    outcome = FUZZ_REFUSED;
  }
  // Every input that is read and forgotten gives its blocks back; a table filling up means one
  // of them keeps what it took.
  if (allocStats().count > ALLOC_TABLE_MAX / 2) return FUZZ_LEAK;
  return outcome;
}

void fuzzWriteFile(const char* path, const uint8_t* data, size_t size) {
  bool footer = size > 0 && (data[0] & 1);
  // An empty input has no flag byte to skip and gives an empty file without a footer.
  const uint8_t* body = size > 0 ? data + 1 : data;
  size_t length = size > 0 ? size - 1 : 0;
  FILE* f = std::fopen(path, "wb");
  if (!f) return;
  std::fwrite(body, 1, length, f);
  if (footer) {
    uint32_t sum = crcSum(body, int(length));
    uint8_t tail[CRC_FOOTER_SIZE] = {0xA9, 0xC4};
    // The sum goes lowest byte first behind the two marker bytes: 0x11223344 is stored as 44 33 22
    // 11.
    for (int i = 0; i < 4; i++) tail[2 + i] = uint8_t(sum >> (8 * i));
    std::fwrite(tail, 1, sizeof tail, f);
  }
  std::fclose(f);
}

fuzzBytes fuzzFileBytes(const char* path) {
  fuzzPrepare();
  qv_file file;
  if (!file.openRead(path)) return {};
  fuzzBytes bytes(file.data(), file.data() + file.size());
  file.close();
  return bytes;
}

fuzzBytes fuzzSeedFromFile(const char* path, bool stripFooter) {
  fuzzBytes body = fuzzFileBytes(path);
  if (body.empty()) return {};
  bool hasFooter = crcFileCheck(body.data(), int(body.size())) != 0;
  if (stripFooter && hasFooter) body.resize(body.size() - CRC_FOOTER_SIZE);
  fuzzBytes seed;
  // The flag undoes the cut: 1 makes fuzzWriteFile append a new footer to the stripped body, 0
  // writes the body as it stands.
  seed.push_back(stripFooter && hasFooter ? 1 : 0);
  seed.insert(seed.end(), body.begin(), body.end());
  return seed;
}

void fuzzLoadSampleTypes() {
  static bool loaded = false;
  if (loaded) return;
  fuzzPrepare();
  freeBichoImageSets();
  initItemTypes(&itemTypes);
  initSaiTypes(&saiTypes);
  initBichoTypes(&bichoTypes);
  initQuestTypes(&questTypes);
  keepPristineBichoTypes();
  resolveItemTypeTargets(&itemTypes);
  computeBichoTypeHitBoxes(&bichoTypes);
  initBichoPool(&bichoPool);
  // Set last, so that a load broken off by an exception is started over by the next call.
  loaded = true;
}

void fuzzLoadSampleWorld() {
  static bool loaded = false;
  if (loaded) return;
  fuzzLoadSampleTypes();
  gameMode = 0;
  // This is not a fuzzRefusal, so fuzzRun does not catch it: a missing sample map stops the run
  // instead of passing as a refused input.
  if (!loadMapFile(theWorldMap, "data/mapa.dat")) throw std::runtime_error("no sample map");
  std::memset(&theRoomDisplay, 0, sizeof theRoomDisplay);
  initRoomDisplay(theRoomDisplay, 6, 7, 0);
  loaded = true;
}

fuzzBytes fuzzStreamBytes(const std::function<void(syncBuffer*)>& write) {
  auto b = std::make_unique<syncBuffer>();
  resetSyncBuffer(b.get());
  write(b.get());
  // The cursor marks the end of what was written, so a writer that moves it back also shortens the
  // result.
  return fuzzBytes(b->data, b->data + b->cursor);
}
