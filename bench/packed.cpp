// Unpacking a 4 MiB packed file against a plain inflate of the same zlib stream: the scramble
// and the framing should cost little beside the inflate itself.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <ctime>
#include <vector>

#include "engine/core/alloc.h"
#include "engine/files/packed.h"

namespace {
constexpr int DATA_BYTES = 4 << 20;

struct Fixture {
  std::vector<uint8_t> packed;
  std::vector<uint8_t> stream;  // the zlib stream inside the zip block, unscrambled
  Fixture() {
    std::vector<uint8_t> data(DATA_BYTES);
    uint32_t s = 1;
    // Game data is repetitive with some noise: runs of small values and counters.
    for (int i = 0; i < DATA_BYTES; i++) {
      s = s * 1103515245u + 12345u;
      data[size_t(i)] = (i & 63) < 48 ? uint8_t(i >> 9) : uint8_t(s >> 24);
    }
    int n = 0;
    uint8_t* p = packBuffer(data.data(), DATA_BYTES, &n);
    packed.assign(p, p + n);
    pfree2(p, 0);
    std::vector<uint8_t> copy = packed;
    int blockLength = 0;
    unscrambleBytes(copy.data(), n - 4, &blockLength);
    uint32_t c = uint32_t(copy[6]) | uint32_t(copy[7]) << 8 | uint32_t(copy[8]) << 16 | uint32_t(copy[9]) << 24;
    stream.assign(copy.begin() + 11, copy.begin() + 11 + c);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_UnpackPackedFile(benchmark::State& state) {
  Fixture& f = fixture();
  std::vector<uint8_t> work(f.packed.size());
  for (auto _ : state) {
    std::memcpy(work.data(), f.packed.data(), work.size());  // unpacking works in place
    int n = 0, error = 0;
    uint8_t* out = unpackBuffer(work.data(), int(work.size()), &n, nullptr, &error);
    benchmark::DoNotOptimize(out);
    pfree2(out, 0);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * DATA_BYTES);
}

void BM_PlainInflate(benchmark::State& state) {
  Fixture& f = fixture();
  std::vector<uint8_t> work(f.packed.size());
  std::vector<uint8_t> out(DATA_BYTES);
  for (auto _ : state) {
    std::memcpy(work.data(), f.packed.data(), work.size());  // the same copy as above
    uLongf n = DATA_BYTES;
    uncompress(out.data(), &n, f.stream.data(), uLong(f.stream.size()));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * DATA_BYTES);
}

// The thread's own processor time: the machine may be shared.
double threadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Both in turn in every iteration, so that the machine's load falls on both alike; the counter
// "ratio" is unpacking time over plain inflate time.
void BM_UnpackOverInflate(benchmark::State& state) {
  Fixture& f = fixture();
  std::vector<uint8_t> work(f.packed.size());
  std::vector<uint8_t> out(DATA_BYTES);
  double unpackTime = 0, inflateTime = 0;
  for (auto _ : state) {
    double t0 = threadSeconds();
    std::memcpy(work.data(), f.packed.data(), work.size());
    int n = 0, error = 0;
    uint8_t* unpacked = unpackBuffer(work.data(), int(work.size()), &n, nullptr, &error);
    benchmark::DoNotOptimize(unpacked);
    pfree2(unpacked, 0);
    double t1 = threadSeconds();
    std::memcpy(work.data(), f.packed.data(), work.size());
    uLongf length = DATA_BYTES;
    uncompress(out.data(), &length, f.stream.data(), uLong(f.stream.size()));
    benchmark::DoNotOptimize(out.data());
    double t2 = threadSeconds();
    unpackTime += t1 - t0;
    inflateTime += t2 - t1;
  }
  state.counters["ratio"] = inflateTime > 0 ? unpackTime / inflateTime : 0;
}
}  // namespace

BENCHMARK(BM_UnpackOverInflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnpackPackedFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainInflate)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
