// The humanoid body: set-up, damage, picking up and the player state messages.
#pragma once

#include <cstdint>

struct bicho;

// The humanoid set-up that initBicho runs for body class 1.
void initHumanoidBicho(bicho* b);
// Fractional damage (poison, acid, burning and the like): the floating number's style (0 by
// team), whether it shows, and its extra value. Least body: the life is not touched yet; the
// call is logged.
void damageBichoFloat(bicho* b, float amount, int32_t style, int32_t show, float extra);
