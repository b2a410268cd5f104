// The creature draw loop. Least body: nothing is drawn yet.
#include "game/presentation/bicho_draw.h"

void drawRoomBichos(roomDisplay&, int) {}
void drawPlayerNameTags(roomDisplay&) {}
