// The deterministic random table: a fixed permutation of 0..999 read through a wrapping cursor,
// and the C library's generator for what is not meant to repeat.
#pragma once

#include <array>
#include <cstdint>

constexpr int RANDOM_TABLE_SIZE = 1000;

extern const std::array<int32_t, RANDOM_TABLE_SIZE> randomTable;
// 0..1000: the next read takes entry cursor % 1000.
extern int32_t randomCursor;

// table[cursor % 1000] % n, then the cursor moves on; n below 1 gives 0 and leaves the cursor.
int rnd(int n);
// For n >= 0 the cursor becomes n % 1000; negative n is ignored.
void seedRnd(int n);
// (C library random number modulo (int)(x * 100)) / 100; 0 when x is below one step.
float randomFloat(float x);
