/*
 * Runs two independent sequences, a linear congruential state and a cursor through the fixed
 * table.
 */
#include "game/view/effects/view_random.h"

#include <cstddef>

#include "engine/core/random.h"

namespace {
uint32_t viewState = 0x2545F491u;
int32_t viewCursor = 0;
}  // namespace

// Joins the upper halves of two steps, since the low bits repeat soonest.
int32_t viewRand() {
  viewState = viewState * 1103515245u + 12345u;
  uint32_t a = viewState >> 16;
  viewState = viewState * 1103515245u + 12345u;
  return int32_t(((a << 16) ^ (viewState >> 16)) & 0x7FFFFFFFu);
}

float viewRandomUpTo(float x) {
  int n = int(100 * x);
  if (n <= 0) return 0;
  return float(viewRand() % n) / 100.0f;
}

// A cursor left at the table size wraps to entry 0 here.
int32_t viewRnd(int32_t n) {
  if (n < 1) return 0;
  int at = viewCursor % RANDOM_TABLE_SIZE;
  viewCursor = at + 1;
  return randomTable[std::size_t(at)] % n;
}

// Seed 0 restores both starting values.
void seedViewRandom(uint32_t seed) {
  viewState = seed ? seed : 0x2545F491u;
  viewCursor = int32_t(seed % RANDOM_TABLE_SIZE);
}
