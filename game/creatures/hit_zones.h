// Hit zones of a room and the team table. Least body: the list and the steps of the room
// simulation; zones, ids and the table come with the hit-zone code.
#pragma once

#include <cstdint>

constexpr int TEAM_MAX = 13;
// Row: a zone's side; column: the target's team; non-zero when the side may hit the team.
extern const uint32_t teamRelations[TEAM_MAX][TEAM_MAX];

struct hitZoneList {
  int32_t count;
  int32_t deferring;  // set while the hit pass runs: new zones wait for the next step
};

void clearHitZoneList(hitZoneList* list);
// Moves the zones deferred during the last hit pass into the list.
void commitHitZones(hitZoneList* list);
void removeSpentHitZones(hitZoneList* list);
void collectSpentHitZones(hitZoneList* list);
