// Hit zones of a room. Least body: an empty list that the room simulation steps.
#include "game/creatures/hit_zones.h"

const uint32_t teamRelations[TEAM_MAX][TEAM_MAX] = {
    {0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 1, 1, 1}, {1, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 0, 1, 0, 0, 0, 1, 1, 1, 1, 0},
    {1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0}, {1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0},
    {1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0}, {1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0},
    {1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0}, {0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 1, 0, 0},
    {1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0},
};

void clearHitZoneList(hitZoneList* list) {
  list->count = 0;
  list->deferring = 0;
}
void commitHitZones(hitZoneList* list) { list->deferring = 0; }
void removeSpentHitZones(hitZoneList*) {}
void collectSpentHitZones(hitZoneList*) {}
