// The hit pass: the zones of the current room against its creatures, each strike resolved with
// its effect, damage, freezing and the first consequences of a kill; then the kill pass.
#pragma once

struct bicho;
struct hitZone;
struct hitZoneList;
struct roomBichoList;

// The hit pass over the room's zones and creatures, then its kill pass.
void applyHitZones(hitZoneList* zones, roomBichoList* bichos);
// One strike: a boss's class hit step (with the team kill of a boss at its life floor), every
// other creature's hit resolution.
void bossHit(bicho* c, hitZone* z);
// Resolves one strike on a creature that is no boss.
void bichoHit(bicho* c, hitZone* z);
// Whether the zone may strike the creature.
bool bossHitAllowed(const bicho* c, const hitZone* z);
// The extra attack of the attacker's type on its victim; nothing without an attacker.
void applyAttackExtra(bicho* victim, bicho* attacker);
