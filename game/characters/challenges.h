// The challenges (retos). Least body until they are built: the object and its set-up.
#pragma once

#include <cstdint>

constexpr int RETO_COUNT = 15;
enum : int32_t { RETO_LOCKED = 0, RETO_UNLOCKED = 1, RETO_DONE = 2 };

struct t_retos {
  int32_t status[RETO_COUNT];
  int32_t scores[RETO_COUNT];
  float countdown;
  int32_t bossEvent;
  int32_t failureMark;
  int32_t reserved;
  uint32_t enabled;
  int32_t teleportFlag;  // raised when a character crosses a level gate pair
};
extern t_retos retos;

// Zeroes the object, enables it and loads the challenge records.
void initRetos(t_retos* challenges);

// The points of the 15 challenges followed by the end value -1. Least body until the
// challenges are built: every challenge is worth nothing.
extern const int32_t gRetoScoreLst[RETO_COUNT + 1];

// Unlocks challenge i (status 1) and saves the records; non-zero when set and saved. Least body
// until the challenges are built: nothing is unlocked.
int unlockReto(int32_t i);
