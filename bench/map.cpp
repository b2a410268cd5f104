// Loading and saving a full map (every one of the 2560 rooms filled), against moving the same
// number of bytes through qv_file alone.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/files/file.h"
#include "game/creatures/bicho_types.h"
#include "game/world/map_file.h"
#include "game/world/sai_types.h"
#include "game/world/world_map.h"

namespace {

void fillFullMap(worldMap& m) {
  freeMapContents(m);
  clearWorldMap(m);
  decoTypeNum = 8;
  bichoTypes.count = bichoTypesPristine.count = 1;
  saiTypes.count = 16;
  m.mapId = MAP_ID_MAIN;
  for (int room = 0; room < MAP_ROOM_COUNT; room++) {
    for (int i = 0; i < ROOM_PIEZAS; i++) m.piezas[room][i] = uint32_t(i % 3) | uint32_t(room % 7) << 12;
    for (int d = 0; d < 8; d++) addDeco(m.decos[room], d * 40, 400, 0, uint16_t(d), 0);
    for (int s = 0; s < 4; s++) addSaiPlacement(m.sais[room], s, 5, s + 1, s & 1);
    setDialogParagraph(m.dialogs[room].dialogs[0], u"A line of text for this room.", 1);
  }
}

std::string saveBody(worldMap& m) {
  qv_file file;
  qv_bufferFile::openForWrite(file, nullptr, 16384);
  saveMap(m, file);
  std::string bytes(reinterpret_cast<const char*>(file.data()), size_t(file.size()));
  file.close();
  return bytes;
}

void BM_SaveFullMap(benchmark::State& state) {
  fillFullMap(theWorldMap);
  int64_t bytes = 0;
  for (auto _ : state) bytes += int64_t(saveBody(theWorldMap).size());
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_SaveFullMap)->Unit(benchmark::kMillisecond);

void BM_LoadFullMap(benchmark::State& state) {
  fillFullMap(theWorldMap);
  std::string body = saveBody(theWorldMap);
  for (auto _ : state) {
    qv_file file;
    qv_bufferFile::openForRead(file, body.data(), int(body.size()));
    loadMap(theWorldMap, file);
    file.close();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body.size()));
}
BENCHMARK(BM_LoadFullMap)->Unit(benchmark::kMillisecond);

// The floor: the same bytes written and read as 32-bit words through the file object.
void BM_FileWordsOnly(benchmark::State& state) {
  fillFullMap(theWorldMap);
  std::string body = saveBody(theWorldMap);
  int words = int(body.size() / 4);
  for (auto _ : state) {
    qv_file out;
    qv_bufferFile::openForWrite(out, nullptr, 16384);
    for (int i = 0; i < words; i++) out.writeU32(uint32_t(i));
    qv_file in;
    qv_bufferFile::openForRead(in, out.data(), out.size());
    uint32_t sum = 0;
    for (int i = 0; i < words; i++) sum += in.readU32();
    benchmark::DoNotOptimize(sum);
    in.close();
    out.close();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body.size()) * 2);
}
BENCHMARK(BM_FileWordsOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
