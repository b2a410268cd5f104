// The sprites a frame of a drawing bench puts into the batch, counted beside its timing.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/render/sprite.h"

// The sprites one more frame puts into the batch, drawn untimed: what the frame drew.
template <typename F>
void countSprites(benchmark::State& state, F frame) {
  const uint64_t before = spritesPut;
  frame();
  flushSprites(-2);
  state.counters["sprites"] = double(spritesPut - before);
  if (spritesPut == before) state.SkipWithError("nothing was drawn");
}
