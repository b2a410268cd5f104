// The hit pass: the zones of the current room against its creatures. Least body until hit
// resolution is built.
#pragma once

struct bicho;
struct hitZone;
struct hitZoneList;
struct roomBichoList;

void applyHitZones(hitZoneList* zones, roomBichoList* bichos);
// One strike of a zone on a creature: bosses take it by their body class, others through the
// hit resolution. Least body until the hit resolution is built: the zone's damage is dealt.
void bossHit(bicho* b, hitZone* zone);
