// The view's own random numbers. The effects draw from these, never from the C library's
// generator or the cursor of the fixed table that the world pass reads, so what the view shows
// cannot change what the world does next.
#pragma once

#include <cstdint>

// 0 .. 0x7FFFFFFF, like the C library's generator.
int32_t viewRand();
// [0, x) in steps of 0.01; 0 when 100 x truncates to 0.
float viewRandomUpTo(float x);
// The fixed table through the view's own cursor: table[cursor % 1000] % n; n below 1 gives 0.
int32_t viewRnd(int32_t n);
void seedViewRandom(uint32_t seed);
