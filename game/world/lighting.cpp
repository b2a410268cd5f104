// Room lighting switches. Least body: the words only.
#include "game/world/lighting.h"

uint32_t lightingOn = 0;
uint32_t litSpritesOn = 0;
