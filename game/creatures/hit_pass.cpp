// The hit pass. Least body: no zone hits anything yet.
#include "game/creatures/hit_pass.h"

void applyHitZones(hitZoneList*, roomBichoList*) {}
