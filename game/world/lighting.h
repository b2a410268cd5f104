// Room lighting switches. Least body until the room lighting is built: the two words the loading
// thread turns on.
#pragma once

#include <cstdint>

extern uint32_t lightingOn;
extern uint32_t litSpritesOn;
