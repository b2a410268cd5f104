// The random table is built at compile time by a fixed shuffle, so every run and every build
// sees the same permutation.
#include "engine/core/random.h"

#include <cstdlib>

namespace {
constexpr std::array<int32_t, RANDOM_TABLE_SIZE> buildTable() {
  std::array<int32_t, RANDOM_TABLE_SIZE> t{};
  for (int i = 0; i < RANDOM_TABLE_SIZE; i++) t[size_t(i)] = i;
  uint32_t state = 15006u;
  for (int i = RANDOM_TABLE_SIZE - 1; i > 0; i--) {
    state = state * 1664525u + 1013904223u;
    int j = int((state >> 8) % uint32_t(i + 1));
    int32_t v = t[size_t(i)];
    t[size_t(i)] = t[size_t(j)];
    t[size_t(j)] = v;
  }
  return t;
}
}  // namespace

const std::array<int32_t, RANDOM_TABLE_SIZE> randomTable = buildTable();

int32_t randomCursor = 0;

int rnd(int n) {
  if (n < 1) return 0;
  int at = randomCursor % RANDOM_TABLE_SIZE;
  randomCursor = at + 1;
  return randomTable[at] % n;
}

void seedRnd(int n) {
  if (n >= 0) randomCursor = n % RANDOM_TABLE_SIZE;
}

float randomFloat(float x) {
  int steps = int(x * 100.0f);
  if (steps < 1) return 0.0f;
  return float(std::rand() % steps) / 100.0f;
}
