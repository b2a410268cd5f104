// The hit pass: the zones of the current room against its creatures. Least body until hit
// resolution is built.
#pragma once

struct hitZoneList;
struct roomBichoList;

void applyHitZones(hitZoneList* zones, roomBichoList* bichos);
