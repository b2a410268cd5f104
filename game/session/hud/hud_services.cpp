// The HUD's values read by the game shell: plain words the HUD sets each frame.
#include "game/session/hud/hud_services.h"

uint32_t chatOpen = 0;
uint32_t hudPauseClick = 0;
uint32_t hudBackClick = 0;
