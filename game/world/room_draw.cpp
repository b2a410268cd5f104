// Room drawing: the update pass, then the room from back to front.
#include "game/world/room_draw.h"

uint32_t roomUpdatePass = 0;
uint32_t silhouettePass = 0;
uint32_t frontPass = 0;
uint32_t highlightPass = 0;
uint32_t seasonal = 0;
