// gMpCommon: the shared multiplayer message buffer that every message is built in.
#pragma once

#include <cstdint>

constexpr int MP_COMMON_FIRST_CAPACITY = 1000;

struct t_mpCommon {
  uint8_t* data;
  int32_t size;
  int32_t capacity;
};
extern t_mpCommon gMpCommon;

// Allocates the first buffer ("gMpCommon msg"); the last step of loading.
void initMpCommon(t_mpCommon* common);
void freeMpCommon(t_mpCommon* common);
