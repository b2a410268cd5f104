// Hit zones of a room. Least body: an empty list that the room simulation steps.
#include "game/creatures/hit_zones.h"

void clearHitZoneList(hitZoneList* list) {
  list->count = 0;
  list->deferring = 0;
}
void commitHitZones(hitZoneList* list) { list->deferring = 0; }
void removeSpentHitZones(hitZoneList*) {}
void collectSpentHitZones(hitZoneList*) {}
