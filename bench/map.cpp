// Loading and saving a map file, each against one whole-file read or write of the same bytes
// measured in the same run, on three maps of 2,560 rooms:
// - "main": the sample world's main map with each of its empty rooms made a copy of one of its
//   own rooms in turn, with their decorations, creatures, sais and dialogs, every room given
//   the map's own dialog lines, and the boss pictures the main map carries (most of its bytes);
// - "rooms": the same rooms without the pictures, as a map maker's map holds;
// - "pattern": 2,560 copies of one small room. Its bytes unpack faster than any real map's, so
//   the decoding weighs most here.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/sample_world.h"
#include "engine/core/error.h"
#include "engine/files/file.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/stream/chunk_tags.h"
#include "game/rules/world/map_file.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/world_map.h"

namespace {

void fillPatternMap(worldMap& m) {
  freeMapContents(m);
  clearWorldMap(m);
  idbBosses.free(true);
  decoTypeNum = 8;
  allocDecoTypes(decoTypes);  // a table the file carries, as the loader keeps one
  bichoTypes.count = bichoTypesPristine.count = 1;
  saiTypes.count = 16;
  m.mapId = MAP_ID_MAIN;
  for (int room = 0; room < MAP_ROOM_COUNT; room++) {
    for (int i = 0; i < ROOM_PIEZAS; i++) m.piezas[room][i] = uint32_t(i % 3) | uint32_t(room % 7) << 12;
    for (int d = 0; d < 8; d++) addDeco(m.decos[room], d * 40, 400, 0, uint16_t(d), 0);
    for (int s = 0; s < 4; s++) addSaiPlacement(m.sais[room], s, 5, s + 1, s & 1);
    setDialogParagraph(m.dialogs.edit(room).dialogs[0], u"A line of text for this room.", 1);
  }
}

// Room `to`, empty, made a copy of room `from`: its piezas, record, lists and dialogs.
void copyRoom(worldMap& m, int from, int to) {
  markMapRoom(m, to);
  std::memcpy(m.piezas[to], m.piezas[from], sizeof m.piezas[to]);
  m.rooms[to] = m.rooms[from];
  for (int i = 0; i < m.decos[from].count; i++) {
    const decoItem& d = m.decos[from].items[i];
    if (decoItem* made = addDeco(m.decos[to], int32_t(d.x), int32_t(d.y), 0, uint16_t(d.type), 0)) *made = d;
  }
  for (int i = 0; i < m.bichos[from].count; i++) {
    const bichoPlacement& b = m.bichos[from].items[i];
    bichoPlacementList& out = m.bichos[to];
    const int before = out.count;
    addBichoPlacement(out, b.x, b.y, b.type, b.param);
    if (out.count > before) out.items[out.count - 1] = b;
  }
  for (int i = 0; i < m.sais[from].count; i++) {
    const saiPlacement& s = m.sais[from].items[i];
    if (saiPlacement* made = addSaiPlacement(m.sais[to], s.col, s.row, s.type, s.state)) *made = s;
  }
  for (int k = 0; k < DIALOG_SET_SIZE; k++) {
    const dialog& d = m.dialogs[from].dialogs[k];
    for (int slot = 0; slot < DIALOG_LANGUAGE_MAX; slot++)
      if (const wchar* text = dialogParagraph(d, slot)) setDialogParagraph(m.dialogs.edit(to).dialogs[k], text, slot);
    m.dialogs.edit(to).dialogs[k].flag = d.flag;
  }
}

// The sample world's map, its types loaded as the game loads them, every empty room filled.
void fillSampleMap(worldMap& m) {
  static int saiCount = -1, bichoCount = 0;
  std::filesystem::current_path(MORVAK_CONTENT_DIR);
  if (saiCount < 0) {
    loadSampleTypes();
    saiCount = saiTypes.count;
    bichoCount = bichoTypesPristine.count;
  }
  // The pattern map shrinks the tables to its own few types.
  saiTypes.count = saiCount;
  bichoTypes.count = bichoTypesPristine.count = bichoCount;
  decoTypeNum = DECO_TYPE_TABLE_MAX - 1;  // the sample's decoration images: all a table holds
  mapLoadSettings.expectedMapId = MAP_ID_MAIN;
  mapLoadSettings.gameModeByte = 0;
  gameMode = 0;
  if (!loadMapFile(m, "data/mapa.dat")) appError("the sample map is missing: %s", MORVAK_CONTENT_DIR);
  std::vector<int> made;
  for (int i = 0; i < MAP_ROOM_COUNT; i++)
    if (!isRoomEmpty(m.piezas[i])) made.push_back(i);
  size_t next = 0;
  for (int i = 0; i < MAP_ROOM_COUNT; i++)
    if (isRoomEmpty(m.piezas[i])) copyRoom(m, made[next++ % made.size()], i);
  // The sample's lines are the map's own; a map maker's rooms speak too: every room is given
  // the map's lines as its first dialogs, in every language they have.
  for (int i = 0; i < MAP_ROOM_COUNT; i++)
    for (int k = 0; k < 2; k++)
      for (int slot = 0; slot < DIALOG_LANGUAGE_MAX; slot++)
        if (const wchar* text = dialogParagraph(m.mapDialogs.dialogs[k], slot))
          if (!dialogParagraph(m.dialogs[i].dialogs[k], slot)) setDialogParagraph(m.dialogs.edit(i).dialogs[k], text, slot);
}

void fillSampleRooms(worldMap& m) {
  fillSampleMap(m);
  idbBosses.free(true);
}
using mapFill = void (*)(worldMap&);

std::string saveBody(worldMap& m) {
  qv_file file;
  qv_bufferFile::openForWrite(file, nullptr, 16384);
  saveMap(m, file);
  std::string bytes(reinterpret_cast<const char*>(file.data()), size_t(file.size()));
  file.close();
  return bytes;
}

// A file's bytes as the game reads them (unpacked): packing scrambles with a fresh key.
std::string readFileOf(const std::string& path) {
  qv_file in;
  if (!in.openRead(path.c_str())) return {};
  std::string bytes(reinterpret_cast<const char*>(in.data()), size_t(in.size()));
  in.close();
  return bytes;
}

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

int listedRooms(const worldMap& m) {
  int n = 0;
  for (int i = 0; i < MAP_ROOM_COUNT; i++) n += !isRoomEmpty(m.piezas[i]);
  return n;
}

// What the map holds, beside the ratio: the work the saver wrote or the loader placed.
void countMapWork(benchmark::State& state, const worldMap& m) {
  int64_t decos = 0, bichos = 0, sais = 0, lines = 0;
  for (int i = 0; i < MAP_ROOM_COUNT; i++) {
    decos += m.decos[i].count;
    bichos += m.bichos[i].count;
    sais += m.sais[i].count;
    for (const dialog& d : m.dialogs[i].dialogs)
      for (int slot = 0; slot < DIALOG_LANGUAGE_MAX; slot++) lines += dialogParagraph(d, slot) != nullptr;
  }
  for (const dialog& d : m.mapDialogs.dialogs)
    for (int slot = 0; slot < DIALOG_LANGUAGE_MAX; slot++) lines += dialogParagraph(d, slot) != nullptr;
  state.counters["rooms"] = listedRooms(m);
  state.counters["decos"] = double(decos);
  state.counters["creatures"] = double(bichos);
  state.counters["sais"] = double(sais);
  state.counters["dialogLines"] = double(lines);
}

// A folder of its own for the files, removed at the end.
struct benchFolder {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("morvak_bench_map_" + std::to_string(getpid()));
  benchFolder() { std::filesystem::create_directories(path); }
  ~benchFolder() { std::filesystem::remove_all(path); }
  std::string file(const char* name) const { return (path / name).string(); }
};

// The map file as the game writes it (the body, the checksum footer, packed, stored whole
// through a temporary file), against one whole-file write of the same body bytes through the
// same file object, envelope and store. The two take turns so that the machine's load falls on
// both; "ratio" is the map's time over the baseline's, the counters what the saver wrote.
void BM_SaveMap(benchmark::State& state, mapFill fill) {
  fill(theWorldMap);
  benchFolder folder;
  const std::string mapPath = folder.file("full.dat"), plainPath = folder.file("plain.dat");
  const std::string body = saveBody(theWorldMap);
  double mapTime = 0, plainTime = 0;
  for (auto _ : state) {
    double t0 = cpuSeconds();
    if (!saveMapFile(theWorldMap, mapPath.c_str())) return state.SkipWithError("the map was not written");
    double t1 = cpuSeconds();
    qv_file out;
    out.openWrite(plainPath.c_str(), 16384);
    out.write(body.data(), int(body.size()));
    crcFileAppend(out);
    out.pack();
    if (!out.close()) return state.SkipWithError("the bytes were not written");
    double t2 = cpuSeconds();
    mapTime += t1 - t0;
    plainTime += t2 - t1;
  }
  // The files must hold the same bytes, or the two did not do the same work.
  if (readFileOf(mapPath) != readFileOf(plainPath)) return state.SkipWithError("the files differ");
  countMapWork(state, theWorldMap);
  state.counters["bodyBytes"] = double(body.size());
  state.counters["ratio"] = plainTime > 0 ? mapTime / plainTime : 0;
}
BENCHMARK_CAPTURE(BM_SaveMap, main, fillSampleMap)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SaveMap, rooms, fillSampleRooms)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SaveMap, pattern, fillPatternMap)->Unit(benchmark::kMillisecond);

// The map file read as the game reads it (read whole, unpacked, its checksum tested, decoded),
// against reading the same file whole, unpacking it and testing its checksum. Each load replaces
// the map the one before placed, releasing it as the game's next load does (the first replaces
// one loaded untimed); the counters are what the last placed.
void BM_LoadMap(benchmark::State& state, mapFill fill) {
  fill(theWorldMap);
  benchFolder folder;
  const std::string mapPath = folder.file("full.dat");
  if (!saveMapFile(theWorldMap, mapPath.c_str())) return state.SkipWithError("the map was not written");
  const std::string body = saveBody(theWorldMap);
  // The map the fill built is released once, untimed: each timed load replaces a loaded map.
  if (!loadMapFile(theWorldMap, mapPath.c_str())) return state.SkipWithError("the map was not read");
  double mapTime = 0, plainTime = 0;
  int64_t bytes = 0;
  for (auto _ : state) {
    double t0 = cpuSeconds();
    if (!loadMapFile(theWorldMap, mapPath.c_str())) return state.SkipWithError("the map was not read");
    double t1 = cpuSeconds();
    qv_file in;
    in.openRead(mapPath.c_str());
    if (!crcFileCheck(in.data(), in.size())) return state.SkipWithError("the file is damaged");
    bytes = in.size();
    in.close();
    double t2 = cpuSeconds();
    mapTime += t1 - t0;
    plainTime += t2 - t1;
  }
  // The loaded map must save back to the body it was saved from, or the load left work undone.
  if (saveBody(theWorldMap) != body) return state.SkipWithError("the loaded map differs");
  countMapWork(state, theWorldMap);
  state.counters["bodyBytes"] = double(bytes);
  state.counters["ratio"] = plainTime > 0 ? mapTime / plainTime : 0;
}
BENCHMARK_CAPTURE(BM_LoadMap, main, fillSampleMap)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadMap, rooms, fillSampleRooms)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadMap, pattern, fillPatternMap)->Unit(benchmark::kMillisecond);

// The body alone, in memory, against one copy of its bytes into and out of a memory file: what
// the coding costs beside moving the bytes ("saveRatio", "loadRatio").
void BM_BodyInMemory(benchmark::State& state) {
  fillSampleMap(theWorldMap);
  const std::string body = saveBody(theWorldMap);
  std::string copy(body.size(), 0);
  double saveTime = 0, loadTime = 0, writeTime = 0, readTime = 0;
  for (auto _ : state) {
    double t0 = cpuSeconds();
    benchmark::DoNotOptimize(saveBody(theWorldMap).size());
    double t1 = cpuSeconds();
    qv_file in;
    qv_bufferFile::openForRead(in, body.data(), int(body.size()));
    loadMap(theWorldMap, in);
    in.close();
    double t2 = cpuSeconds();
    qv_file out;
    qv_bufferFile::openForWrite(out, nullptr, 16384);
    out.write(body.data(), int(body.size()));
    benchmark::DoNotOptimize(out.data());
    out.close();
    double t3 = cpuSeconds();
    qv_file again;
    qv_bufferFile::openForRead(again, body.data(), int(body.size()));
    again.read(copy.data(), int(copy.size()));
    benchmark::ClobberMemory();
    again.close();
    double t4 = cpuSeconds();
    saveTime += t1 - t0;
    loadTime += t2 - t1;
    writeTime += t3 - t2;
    readTime += t4 - t3;
  }
  state.counters["rooms"] = listedRooms(theWorldMap);
  state.counters["saveRatio"] = writeTime > 0 ? saveTime / writeTime : 0;
  state.counters["loadRatio"] = readTime > 0 ? loadTime / readTime : 0;
}
BENCHMARK(BM_BodyInMemory)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
