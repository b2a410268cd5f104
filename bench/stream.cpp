// Writing and reading back a 60 KB state-sync stream of mixed values, against a plain copy of
// the same bytes; the counter "ratio" is stream time over copy time in the same run, for the
// record form the game's common records use and for single values, and for the records once
// more split into writing and reading ("writeRatio", "readRatio"). Then the
// world pass's writing of eight full seat streams of the sample world, as a share of a frame.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>

#include "bench/sample_world.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_sync.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/session/loop/game.h"
#include "game/rules/stream/sync_buffer.h"
#include "game/session/shell/world_build.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/sai_types.h"

namespace {
constexpr int STREAM_BYTES = 60 * 1024;

// One record-like group: 3 + 4 + 6 + 6 + 10 + 18 = 47 bytes in six values.
constexpr int GROUP_BYTES = 47;
constexpr int GROUP_VALUES = 6;
constexpr int TEXT_UNITS = 15;
constexpr uint32_t GROUP_MAX_BYTES = 29 + syncWStringBytes(TEXT_UNITS);
const uint8_t BLOCK[8] = {1, 2, 3, 4, 5, 6, 7, 8};

// The groups as the game's record writers and readers take them: one check per record.
void writeRecords(syncBuffer* b) {
  resetSyncBuffer(b);
  int i = 0;
  while (b->cursor + GROUP_BYTES <= STREAM_BYTES) {
    syncRecordOut w = syncBeginRecord(b, GROUP_MAX_BYTES);
    w.byte(uint8_t(i));
    w.shortValue(i & 0x7FFF);
    w.int32(uint32_t(i) * 2654435761u);
    w.float32(float(i) * 0.5f);
    w.bytes(BLOCK, 8);
    w.wstring(u"bicho!", TEXT_UNITS);
    syncEndRecord(b, w);
    i++;
  }
}

// The whole text must be there, as for a reader that keeps it, without making the compiler
// forget everything else it holds (as a memory barrier would).
template <class T>
inline void keepWhole(const T& v) {
  asm volatile("" : : "m"(v));
}

// Returns the sum of what was read and counts the groups read whole. The count is kept in a
// local and stored once at the end: a store through the int pointer in every group may alias
// the buffer's cursor, and made the compiler load the cursor back from memory for each group,
// a cost of the bench's own bookkeeping rather than of the reading it measures.
uint32_t readRecords(syncBuffer* b, int length, int* groups) {
  resetSyncBuffer(b);
  uint32_t sum = 0;
  uint8_t block[8];
  wchar text[16];
  int whole = 0;
  while (b->cursor < length) {
    syncRecordIn r = syncBeginRead(b, 29 + syncWStringBytes(0));
    sum += r.byte();
    sum += uint32_t(r.shortValue());
    sum += r.int32();
    sum += std::bit_cast<uint32_t>(r.float32());
    r.bytes(block, 8);
    r.wstring(text);
    if (!syncEndRead(b, r)) break;
    keepWhole(text);
    sum += block[3] + text[0];
    ++whole;
  }
  *groups = whole;
  return sum;
}

// The same groups one value at a time, each value with its own check.
void writeValues(syncBuffer* b) {
  resetSyncBuffer(b);
  int i = 0;
  while (b->cursor + GROUP_BYTES <= STREAM_BYTES) {
    syncPutByte(b, uint8_t(i));
    syncPutShort(b, i & 0x7FFF);
    syncPutInt(b, uint32_t(i) * 2654435761u);
    syncPutFloat(b, float(i) * 0.5f);
    syncPutBytes(b, BLOCK, 8);
    syncPutWString(b, u"bicho!");
    i++;
  }
}

uint32_t readValues(syncBuffer* b, int length, int* groups) {
  resetSyncBuffer(b);
  uint32_t sum = 0;
  uint8_t block[8];
  wchar text[16];
  int whole = 0;
  while (b->cursor < length && !b->failed) {
    sum += syncGetByte(b);
    sum += uint32_t(syncGetShort(b));
    sum += syncGetInt(b);
    sum += std::bit_cast<uint32_t>(syncGetFloat(b));
    syncGetBytes(b, block, 8);
    syncGetWString(b, text, 16);
    keepWhole(text);
    sum += block[3] + text[0];
    whole += !b->failed;
  }
  *groups = whole;
  return sum;
}

// The machine may be shared: time is the thread's own processor time, and the stream and the
// copy take turns in every iteration, so that load and preemption fall on both alike.
double threadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

constexpr int ROUNDS_PER_TURN = 16;

// Write and read back, against copying the same bytes out and back as often. "groups" is
// how many groups the last read took back whole (1307 in 60 KB) and "values" the values in
// them, so a reader that stops early shows.
template <void (*WRITE)(syncBuffer*), uint32_t (*READ)(syncBuffer*, int, int*), bool SPLIT = false>
void roundTrip(benchmark::State& state) {
  auto b = std::make_unique<syncBuffer>();
  // On cache lines as the stream's buffer is: the copy's speed depends on how its two ends lie.
  struct alignas(64) copyArea {
    uint8_t bytes[SYNC_BUFFER_SIZE];
  };
  auto area = std::make_unique<copyArea>();
  uint8_t* copy = area->bytes;
  WRITE(b.get());
  int length = syncLength(b.get());
  int groups = 0;
  double streamTime = 0, copyTime = 0, writeTime = 0;
  for (auto _ : state) {
    double t0 = threadSeconds();
    for (int i = 0; i < ROUNDS_PER_TURN; i++) {
      WRITE(b.get());
      benchmark::DoNotOptimize(READ(b.get(), length, &groups));
    }
    double t1 = threadSeconds();
    // The same bytes copied out and back, as often.
    for (int i = 0; i < ROUNDS_PER_TURN; i++) {
      std::memcpy(copy, b->data, size_t(length));
      benchmark::ClobberMemory();
      std::memcpy(b->data, copy, size_t(length));
      benchmark::ClobberMemory();
    }
    double t2 = threadSeconds();
    // The writes alone, as often: what of the stream's time is writing, the rest reading. Only
    // in a run of its own, so that the ratio's turns stay as they are.
    double t3 = t2;
    if constexpr (SPLIT) {
      for (int i = 0; i < ROUNDS_PER_TURN; i++) {
        WRITE(b.get());
        benchmark::ClobberMemory();
      }
      t3 = threadSeconds();
    }
    streamTime += t1 - t0;
    copyTime += t2 - t1;
    writeTime += t3 - t2;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * ROUNDS_PER_TURN * length);
  state.counters["bytes"] = length;
  state.counters["groups"] = groups;
  state.counters["values"] = groups * GROUP_VALUES;
  state.counters["ratio"] = copyTime > 0 ? streamTime / copyTime : 0;
  if constexpr (SPLIT) {
    state.counters["writeRatio"] = copyTime > 0 ? writeTime / copyTime : 0;
    state.counters["readRatio"] = copyTime > 0 ? (streamTime - writeTime) / copyTime : 0;
  }
}

void StreamRoundTrip(benchmark::State& state) { roundTrip<writeRecords, readRecords>(state); }
void StreamRoundTripSingleValues(benchmark::State& state) { roundTrip<writeValues, readValues>(state); }
// The records' ratio split into writing and reading.
void StreamRoundTripSplit(benchmark::State& state) { roundTrip<writeRecords, readRecords, true>(state); }
BENCHMARK(StreamRoundTrip);
BENCHMARK(StreamRoundTripSingleValues);
BENCHMARK(StreamRoundTripSplit);

constexpr double FRAME_SECONDS = 1.0 / 60;

// The sample world with seven more characters beside the first, spread over the loaded rooms.
void buildEightSeatWorld() {
  buildSampleWorld();
  int32_t brom = findBichoType(&bichoTypes, "brom", 1);
  for (int i = 1; i < PLAYER_MAX; i++) {
    const room* r = &rooms.slots[i % rooms.count];
    player* seat = addPlayer(&players);
    prota* p = createPlayer(brom, u"seat", r->x, r->y, r->z, float(200 + 40 * i), 400);
    if (!seat || !p) break;
    bindPlayerProta(seat, p);
  }
}

void freeEightSeatWorld() {
  freeSampleWorld();
}

// The writing part of the world pass on a host: every seat's stream, each sent whole.
void EightFullSeatStreams(benchmark::State& state) {
  buildEightSeatWorld();
  gameMode = 1;
  int64_t bytes = 0, passes = 0;
  double t0 = threadSeconds();
  for (auto _ : state) {
    forceFullSync = 1;
    syncPlayers(&players);
    for (int i = 0; i < players.count; i++) bytes += players.seats[i].streamLength;
    passes++;
  }
  double seconds = threadSeconds() - t0;
  gameMode = 0;
  state.counters["seats"] = players.count;
  state.counters["bytesPerPass"] = passes ? double(bytes) / double(passes) : 0;
  // A pass's time over the frame's, in percent.
  state.counters["frameShare%"] = passes ? 100 * seconds / double(passes) / FRAME_SECONDS : 0;
  freeEightSeatWorld();
}
BENCHMARK(EightFullSeatStreams)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
