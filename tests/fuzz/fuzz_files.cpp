// The fuzzing entries of the data files: packed buffers, image databases, dictionaries, the
// four type databases, the sound list, colour lists, "config.cfg", TGA pictures and maps.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/core/alloc.h"
#include "engine/files/file.h"
#include "engine/files/packed.h"
#include "engine/render/idb.h"
#include "engine/render/texture.h"
#include "engine/text/dictio.h"
#include "engine/text/xml.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/quest_types.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/session/shell/config.h"
#include "game/session/shell/resources.h"
#include "game/view/base/sound.h"
#include "game/session/loop/startup.h"
#include "game/rules/world/map_file.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/world_map.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Every creature image set opened so far, also the one a refused load left half made.
void releaseBichoImageSets() {
  // Newest first, as the game releases: the allocation table then moves nothing.
  for (int i = std::min(bichoImageSets.count, IDB_BICHO_MAX - 1); i >= 0; i--) bichoImageSets.sets[i].free(true);
  std::memset(static_cast<void*>(&bichoImageSets), 0, sizeof bichoImageSets);
}

void seedOf(std::vector<fuzzBytes>& out, const char* path, bool stripFooter) {
  fuzzBytes s = fuzzSeedFromFile(path, stripFooter);
  if (!s.empty()) out.push_back(s);
}

// ---- packed buffers

// From a peer: the unpacker answers with an error number, never stops the program.
fuzzOutcome packedPeer(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1 << 20)) return FUZZ_REFUSED;
  auto* copy = static_cast<uint8_t*>(palloc(int64_t(size), "fuzz packed", false));
  std::memcpy(copy, data, size);
  int length = 0, error = 0;
  uint8_t* out = unpackBuffer(copy, int(size), &length, "fuzz packed", &error);
  pfree2(copy, 0);
  if (!out) return FUZZ_REFUSED;
  pfree2(out, 0);
  return FUZZ_ACCEPTED;
}

void packedSeeds(std::vector<fuzzBytes>& out) {
  // The generated files are stored packed.
  // Sample files as the game stores them, packed the way it packs.
  for (const char* path : {"data/sound.bin", "data/questTypes.bin", "data/cLst_b_brom.bin", "data/mapa.dat"}) {
    fuzzBytes bytes = fuzzFileBytes(path);
    if (bytes.empty()) continue;
    int length = 0;
    uint8_t* packed = packBuffer(bytes.data(), int(bytes.size()), &length);
    out.emplace_back(packed, packed + length);
    pfree2(packed, 0);
  }
  const char text[] = "some words some words some words";
  int length = 0;
  uint8_t* packed = packBuffer(text, int(sizeof text), &length);
  out.emplace_back(packed, packed + length);
  pfree2(packed, 0);
}

// A local file: the open unpacks it and a damaged one is the fatal decode error.
fuzzOutcome packedFile(const uint8_t* data, size_t size) {
  FILE* f = std::fopen("data/fuzz_packed.bin", "wb");
  if (!f) return FUZZ_REFUSED;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  qv_file file;
  if (!file.openRead("data/fuzz_packed.bin")) return FUZZ_REFUSED;
  file.close();
  return FUZZ_ACCEPTED;
}

// ---- image databases (no GL in this process: nothing is uploaded)

fuzzOutcome idbReader(const uint8_t* data, size_t size) {
  if (size > (1 << 22)) return FUZZ_REFUSED;
  qv_file file;
  qv_bufferFile::openForRead(file, data, int(size));
  auto idb = std::make_unique<t_idb>();
  std::memset(idb.get(), 0, sizeof(t_idb));
  try {
    idb->load(file, false, "fuzz.idb", false);
  } catch (...) {
    file.close();
    throw;
  }
  file.close();
  for (int i = 0; i < idb->imgs.count; i++) {
    (void)idb->imgs.list[i].width();
    (void)idb->imgs.list[i].height();
  }
  idb->free(true);
  return FUZZ_ACCEPTED;
}

void idbSeeds(std::vector<fuzzBytes>& out) {
  for (const char* path : {"image/editor_water.idb", "image/marcador.idb", "image/lifts.idb"}) {
    fuzzBytes b = fuzzFileBytes(path);
    if (!b.empty()) out.push_back(b);
  }
}

// ---- dictionaries

// One dictionary for the run, loaded in place as the game loads its own: the load clears it.
qv_dictio* fuzzDictio() {
  static std::unique_ptr<qv_dictio> d = std::make_unique<qv_dictio>();
  return d.get();
}

fuzzOutcome dictioText(const uint8_t* data, size_t size) {
  FILE* f = std::fopen("data/fuzz_dictio.txt", "wb");
  if (!f) return FUZZ_REFUSED;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  qv_dictio* d = fuzzDictio();
  int ok = d->init("data/fuzz_dictio.txt", 0);
  for (uint32_t i = 0; i < d->count && i < 64; i++) (void)d->getText(int(i));
  d->free();
  return ok ? FUZZ_ACCEPTED : FUZZ_REFUSED;
}

void dictioTextSeeds(std::vector<fuzzBytes>& out) {
  for (const char* path : {"data/dictio_common_en.txt", "data/dictio_locs.txt", "data/dictio_common_fr.txt"}) {
    FILE* f = std::fopen(path, "rb");
    if (!f) continue;
    fuzzBytes bytes;
    int c;
    while ((c = std::fgetc(f)) != EOF && bytes.size() < 4096) bytes.push_back(uint8_t(c));
    std::fclose(f);
    out.push_back(bytes);
  }
}

fuzzOutcome dictioBinary(const uint8_t* data, size_t size) {
  char twin[FILE_NAME_MAX];
  dictioTwinName("data/fuzz_dictio.txt", twin, sizeof twin);
  FILE* f = std::fopen(twin, "wb");
  if (!f) return FUZZ_REFUSED;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  qv_dictio* d = fuzzDictio();
  int ok = 0;
  try {
    ok = d->init("data/fuzz_dictio.txt", 1);
  } catch (...) {
    d->free();
    throw;
  }
  for (uint32_t i = 0; i < d->count && i < 64; i++) (void)d->getText(int(i));
  d->free();
  return ok ? FUZZ_ACCEPTED : FUZZ_REFUSED;
}

void dictioBinarySeeds(std::vector<fuzzBytes>& out) {
  for (const char* path : {"data/dictio_common_en.bin", "data/dictio_locs.bin"}) {
    fuzzBytes b = fuzzFileBytes(path);
    if (!b.empty()) out.push_back(b);
  }
}

// ---- the four type databases

int sampleImageCount(const char* path);
void writeSmallIdb(const char* path, int images);

// The sample's creature table back after a load. Past the records either table may hold (the
// larger of its count and the records its loads read) both are zero: only the records before
// that and the fields after the records are copied.
void restoreBichoTypes(const t_bichoTypes& saved) {
  auto used = [](const t_bichoTypes& t) { return std::clamp(std::max(t.count, t.recordsRead), 0, BICHO_TYPE_MAX); };
  int n = std::max(used(bichoTypes), used(saved));
  std::memcpy(static_cast<void*>(bichoTypes.records), saved.records, sizeof(bichoType) * size_t(n));
  auto* tail = reinterpret_cast<uint8_t*>(&bichoTypes.count);
  const auto* from = reinterpret_cast<const uint8_t*>(&saved.count);
  std::memcpy(tail, from, size_t(reinterpret_cast<uint8_t*>(&bichoTypes + 1) - tail));
}

fuzzOutcome bichoTypesReader(const uint8_t* data, size_t size) {
  fuzzLoadSampleTypes();
  static bool smallSets = false;
  if (!smallSets) {
    // The sample's creature image sets as databases of one texel: the types are what is read
    // here, and their colour lists (the hit-box markers) stay the sample's.
    for (int i = 0; i < bichoImageSets.count; i++) {
      char path[96];
      std::snprintf(path, sizeof path, "image/%s.idb", bichoImageSets.names[i]);
      writeSmallIdb(path, bichoImageSets.sets[i].imgs.count);
    }
    smallSets = true;
  }
  fuzzWriteFile("data/bichoTypes.bin", data, size);
  // The sample's table, kept once: the readers of maps and streams in this process name it.
  static std::unique_ptr<t_bichoTypes> saved = std::make_unique<t_bichoTypes>(bichoTypes);
  fuzzOutcome outcome = FUZZ_ACCEPTED;
  // The file names its image sets, which the load opens.
  releaseBichoImageSets();
  try {
    initBichoTypes(&bichoTypes);
    computeBichoTypeHitBoxes(&bichoTypes);
  } catch (...) {
    releaseBichoImageSets();
    restoreBichoTypes(*saved);
    throw;
  }
  releaseBichoImageSets();
  restoreBichoTypes(*saved);
  return outcome;
}

// Puts the sample's table back after a load. Past the records either table may hold (the larger
// of its count and the records its loads read) both are zero: only the records before that and
// the fields after the records are copied.
void restoreItemTypes(const t_itemTypes& saved) {
  auto used = [](const t_itemTypes& t) { return std::clamp(std::max(t.count, t.recordsRead), 0, ITEM_TYPE_MAX); };
  int n = std::max(used(itemTypes), used(saved));
  std::memcpy(static_cast<void*>(itemTypes.records), saved.records, sizeof(itemType) * size_t(n));
  auto* tail = reinterpret_cast<uint8_t*>(&itemTypes.count);
  const auto* from = reinterpret_cast<const uint8_t*>(&saved.count);
  std::memcpy(tail, from, size_t(reinterpret_cast<uint8_t*>(&itemTypes + 1) - tail));
}

fuzzOutcome itemTypesReader(const uint8_t* data, size_t size) {
  fuzzLoadSampleTypes();
  fuzzWriteFile("data/itemTypes.bin", data, size);
  // The sample's table, kept once: the readers of maps and streams in this process name it.
  static std::unique_ptr<t_itemTypes> saved = std::make_unique<t_itemTypes>(itemTypes);
  fuzzOutcome outcome = FUZZ_ACCEPTED;
  try {
    initItemTypes(&itemTypes);
    resolveItemTypeTargets(&itemTypes);
  } catch (...) {
    restoreItemTypes(*saved);
    throw;
  }
  restoreItemTypes(*saved);
  return outcome;
}

fuzzOutcome questTypesReader(const uint8_t* data, size_t size) {
  fuzzLoadSampleTypes();
  fuzzWriteFile("data/questTypes.bin", data, size);
  // The sample's table, kept once: the readers of maps and streams in this process name it.
  static std::unique_ptr<t_questTypes> saved = std::make_unique<t_questTypes>(questTypes);
  fuzzOutcome outcome = FUZZ_ACCEPTED;
  try {
    initQuestTypes(&questTypes);
  } catch (...) {
    questTypes = *saved;
    throw;
  }
  questTypes = *saved;
  return outcome;
}

fuzzOutcome saiTypesReader(const uint8_t* data, size_t size) {
  fuzzLoadSampleTypes();
  fuzzWriteFile("data/saiTypes.bin", data, size);
  // The sample's table, kept once: the readers of maps and streams in this process name it.
  static std::unique_ptr<t_saiTypes> saved = std::make_unique<t_saiTypes>(saiTypes);
  fuzzOutcome outcome = FUZZ_ACCEPTED;
  try {
    initSaiTypes(&saiTypes);
  } catch (...) {
    saiTypes = *saved;
    throw;
  }
  saiTypes = *saved;
  return outcome;
}

// The sample's own files, read before the first input overwrites them.
fuzzBytes& sampleFile(const char* path) {
  static std::vector<std::pair<std::string, fuzzBytes>> kept;
  for (auto& k : kept)
    if (k.first == path) return k.second;
  kept.push_back({path, fuzzSeedFromFile(path, true)});
  return kept.back().second;
}

void bichoTypesSeeds(std::vector<fuzzBytes>& out) { out.push_back(sampleFile("data/bichoTypes.bin")); }
void itemTypesSeeds(std::vector<fuzzBytes>& out) { out.push_back(sampleFile("data/itemTypes.bin")); }
void questTypesSeeds(std::vector<fuzzBytes>& out) { out.push_back(sampleFile("data/questTypes.bin")); }
void saiTypesSeeds(std::vector<fuzzBytes>& out) { out.push_back(sampleFile("data/saiTypes.bin")); }

// ---- "data/sound.bin" (no audio device here: names and ids are recorded only)

fuzzOutcome soundList(const uint8_t* data, size_t size) {
  fuzzWriteFile("data/sound.bin", data, size);
  std::memset(static_cast<void*>(&gameSound), 0, sizeof gameSound);
  gameSound.soundCount = 1;
  loadSoundList();
  return FUZZ_ACCEPTED;
}

void soundSeeds(std::vector<fuzzBytes>& out) { seedOf(out, "data/sound.bin", true); }

// ---- colour lists, both readers: the shared databases' and the creature image sets'

// The image count of a sample database.
int sampleImageCount(const char* path) {
  fuzzBytes bytes = fuzzFileBytes(path);
  if (bytes.empty()) return 0;
  qv_file file;
  qv_bufferFile::openForRead(file, bytes.data(), int(bytes.size()));
  auto idb = std::make_unique<t_idb>();
  std::memset(idb.get(), 0, sizeof(t_idb));
  idb->load(file, false, path, false);
  file.close();
  int n = idb->imgs.count;
  idb->free(true);
  return n;
}

// A database of one texel and as many images as the sample's, which the colour lists name:
// the lists are what is read here, not the pixels.
void writeSmallIdb(const char* path, int images) {
  std::string b;
  auto tag = [&](const char* t) { b.append(t, 4); };
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; i++) b += char(v >> (8 * i)); };
  tag("IDB "), tag("TEXL"), u32(1);
  tag("TEX "), u32(0), u32(0), u32(1), u32(1), u32(0), u32(4), u32(0xFF336699u), tag("tex ");
  tag("texl"), tag("IMGS"), u32(uint32_t(images));
  for (int i = 0; i < images; i++) {
    tag("IMG "), u32(0);
    for (int k = 0; k < 4; k++) u32(0);
    u32(0), u32(0), u32(1), u32(1), u32(0), tag("img ");
  }
  tag("imgs"), tag("LIMS"), u32(0), u32(0), tag("lims"), tag("idb ");
  FILE* f = std::fopen(path, "wb");
  if (!f) return;
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

fuzzOutcome colourLists(const uint8_t* data, size_t size) {
  static bool prepared = false;
  if (!prepared) {
    int images = std::max(sampleImageCount("image/lifts.idb"), sampleImageCount("image/b_brom.idb"));
    writeSmallIdb("image/fuzz_lifts.idb", images);
    writeSmallIdb("image/fuzz.idb", images);
    prepared = true;
  }
  if (size == 0) return FUZZ_REFUSED;
  const uint8_t* body = data + 1;
  size_t length = size - 1;
  FILE* f = std::fopen((data[0] & 1) ? "data/cLst_fuzz.bin" : "data/cLst_fuzz_lifts.bin", "wb");
  if (!f) return FUZZ_REFUSED;
  std::fwrite(body, 1, length, f);
  std::fclose(f);
  if (data[0] & 1) {
    // A creature image set named "fuzz".
    releaseBichoImageSets();
    try {
      loadBichoImageSet("fuzz", nullptr);
    } catch (...) {
      releaseBichoImageSets();
      throw;
    }
    releaseBichoImageSets();
    return FUZZ_ACCEPTED;
  }
  auto idb = std::make_unique<t_idb>();
  std::memset(idb.get(), 0, sizeof(t_idb));
  try {
    loadIdbWithMask(idb.get(), "image/fuzz_lifts.idb", "mask/fuzz_lifts_mask.idb", "data/cLst_fuzz_lifts.bin");
  } catch (...) {
    idb->free(true);
    throw;
  }
  idb->free(true);
  return FUZZ_ACCEPTED;
}

void colourSeeds(std::vector<fuzzBytes>& out) {
  for (auto [mode, path] : {std::pair{0, "data/cLst_lifts.bin"}, std::pair{1, "data/cLst_b_brom.bin"}}) {
    fuzzBytes b = fuzzFileBytes(path);
    if (b.empty()) continue;
    b.insert(b.begin(), uint8_t(mode));
    out.push_back(b);
  }
}

// ---- "config.cfg": the early reader, the full reader, and the XML reader over a copy that
// ends right before a page that cannot be read, so a step past the text faults at once.

// The largest input the config entry takes.
constexpr size_t CONFIG_INPUT_MAX = 65536;

void parseBeforeGuardPage(const uint8_t* data, size_t size) {
  // One area for the run: room for the largest text, then the page that cannot be read.
  static size_t page = size_t(sysconf(_SC_PAGESIZE));
  static size_t span = (CONFIG_INPUT_MAX + XML_TEXT_PAD + page - 1) / page * page;
  static uint8_t* base = [] {
    void* area = mmap(nullptr, span + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) return static_cast<uint8_t*>(nullptr);
    mprotect(static_cast<uint8_t*>(area) + span, page, PROT_NONE);
    return static_cast<uint8_t*>(area);
  }();
  if (!base || size > CONFIG_INPUT_MAX) return;
  size_t need = size + XML_TEXT_PAD;
  uint8_t* text = base + span - need;
  std::memcpy(text, data, size);
  std::memset(text + size, 0, XML_TEXT_PAD);
  xmlIn x;
  try {
    x.readPadded(reinterpret_cast<const char*>(text));
  } catch (...) {
    x.close();
    throw;
  }
  x.close();
}

fuzzOutcome configReader(const uint8_t* data, size_t size) {
  if (size > CONFIG_INPUT_MAX) return FUZZ_REFUSED;
  parseBeforeGuardPage(data, size);
  FILE* f = std::fopen("config.cfg", "wb");
  if (!f) return FUZZ_REFUSED;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  readEarlyConfig();
  auto cfg = std::make_unique<t_config>();
  loadConfig(cfg.get());
  return FUZZ_ACCEPTED;
}

void configSeeds(std::vector<fuzzBytes>& out) {
  FILE* f = std::fopen("config_default.cfg", "rb");
  if (f) {
    fuzzBytes bytes;
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(uint8_t(c));
    std::fclose(f);
    out.push_back(bytes);
  }
  const char small[] = "<config><version>1</version><screenMode>1</screenMode><ip>1.2.3.4</ip></config>";
  out.emplace_back(small, small + sizeof small - 1);
}

// ---- TGA pictures

fuzzOutcome tgaReader(const uint8_t* data, size_t size) {
  FILE* f = std::fopen("data/fuzz.tga", "wb");
  if (!f) return FUZZ_REFUSED;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  t_texture t = {};
  const char* error = nullptr;
  int ok = loadTga(t, "data/fuzz.tga", &error);
  if (t.data) pfree2(t.data, 0);
  return ok ? FUZZ_ACCEPTED : FUZZ_REFUSED;
}

void tgaSeeds(std::vector<fuzzBytes>& out) {
  fuzzBytes tga(18, 0);
  tga[2] = 2;
  tga[12] = 3;
  tga[14] = 2;
  tga[16] = 32;
  for (int i = 0; i < 3 * 2 * 4; i++) tga.push_back(uint8_t(i * 11));
  out.push_back(tga);
}

// ---- maps (with the sample's creature and item types, which placements and overrides name)

// The sample's creature types back after a map. The load starts from them and its overrides
// change records before the count alone, so only those and the fields after the records can
// differ from the sample's.
void restoreSampleCreatureTypes() { restoreBichoTypes(bichoTypesPristine); }

fuzzOutcome mapReader(const uint8_t* data, size_t size) {
  fuzzLoadSampleTypes();
  fuzzWriteFile("data/fuzz_map.dat", data, size);
  // One map for the whole run (about 7 MB): the load clears it first, as the game's does.
  static std::unique_ptr<worldMap> map = [] {
    auto m = std::make_unique<worldMap>();
    std::memset(static_cast<void*>(m.get()), 0, sizeof(worldMap));
    clearWorldMap(*m);
    return m;
  }();
  fuzzOutcome outcome = FUZZ_ACCEPTED;
  try {
    loadMapFile(*map, "data/fuzz_map.dat");
  } catch (...) {
    // Everything the refused load holds goes before its blocks do: the map's lists and the
    // databases a map carries, which the next load would release again.
    freeMapContents(*map);
    idbBosses.free(true);
    idbFullBackgroundCustom.free(true);
    restoreSampleCreatureTypes();
    throw;
  }
  // The next load releases what this one read, as the game's next load does.
  restoreSampleCreatureTypes();
  return outcome;
}

void mapSeeds(std::vector<fuzzBytes>& out) {
  // The main map: the load expects the main map's id (the custom maps carry their own).
  seedOf(out, "data/mapa.dat", true);
}

}  // namespace

FUZZ_ENTRY(packed_peer, packedPeer, packedSeeds);
FUZZ_ENTRY(packed_file, packedFile, packedSeeds);
FUZZ_ENTRY(idb, idbReader, idbSeeds);
FUZZ_ENTRY(dictio_text, dictioText, dictioTextSeeds);
FUZZ_ENTRY(dictio_binary, dictioBinary, dictioBinarySeeds);
FUZZ_ENTRY(bicho_types, bichoTypesReader, bichoTypesSeeds);
FUZZ_ENTRY(item_types, itemTypesReader, itemTypesSeeds);
FUZZ_ENTRY(quest_types, questTypesReader, questTypesSeeds);
FUZZ_ENTRY(sai_types, saiTypesReader, saiTypesSeeds);
FUZZ_ENTRY(sound_list, soundList, soundSeeds);
FUZZ_ENTRY(colour_lists, colourLists, colourSeeds);
FUZZ_ENTRY(config, configReader, configSeeds);
FUZZ_ENTRY(tga, tgaReader, tgaSeeds);
FUZZ_ENTRY(map, mapReader, mapSeeds);
