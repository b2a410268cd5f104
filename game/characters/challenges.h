// The challenges (retos). Least body until they are built: the object and its set-up.
#pragma once

#include <cstdint>

struct t_retos {
  uint32_t enabled;
};
extern t_retos retos;

// Zeroes the object, enables it and loads the challenge records.
void initRetos(t_retos* challenges);
