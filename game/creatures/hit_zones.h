// Hit zones of a room and the team table: every attack is a rectangle in room pixels that the
// room's hit pass lays over its creatures. The list keeps a deferred part for zones made while
// the hit pass runs, and remembers spent attack ids for a second.
#pragma once

#include <cstdint>

struct itemType;

constexpr int TEAM_MAX = 13;
constexpr int HIT_ZONE_MAX = 256;
constexpr int HIT_ZONE_DEFERRED_MAX = 16;
constexpr int HIT_ZONE_SPENT_MAX = 255;
// Row: a zone's side; column: the target's team; non-zero when the side may hit the team.
extern const uint32_t teamRelations[TEAM_MAX][TEAM_MAX];

struct hitZone {
  int32_t id;
  int32_t left, top, right, bottom;
  int32_t direction;
  int32_t hitSound;
  int32_t damage;
  int32_t kind;
  int32_t effect;
  int32_t effectParam1, effectParam2;
  float rehitInterval;
  int32_t hitsLeft;
  int32_t side;
  uint32_t ownerId;
  int32_t source;
  int32_t weaponSpecial;
  int32_t areaTile;
  uint32_t flags;
  int32_t reflected;
  int32_t reflectorTeam;
  uint32_t reflectorId;
  uint32_t lastTargetId;
  itemType* projectileType;
};

struct hitZoneList {
  int32_t nextId;
  int32_t deferring;  // set while the hit pass runs: new zones wait for the next step
  hitZone zones[HIT_ZONE_MAX];
  int32_t count;
  hitZone deferred[HIT_ZONE_DEFERRED_MAX];
  int32_t deferredCount;
  int32_t spentCount;
  int32_t spentIds[HIT_ZONE_SPENT_MAX + 1];
  float spentTimers[HIT_ZONE_SPENT_MAX + 1];
};

void clearHitZoneList(hitZoneList* list);
// The next attack id of the list: 10, 11, ...
int32_t nextHitZoneId(hitZoneList* list);
// A new zone, or none when refused. Least body until the hit pass is built: the zone is stored
// with its corners sorted and side 3, and every call is counted in hitZoneCalls.
hitZone* addHitZone(hitZoneList* list, int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                    int32_t damage, int32_t kind, int32_t effect, int32_t effectParam1,
                    int32_t effectParam2, float rehitInterval, int32_t hitsLeft, uint32_t ownerId,
                    int32_t source, int32_t direction, int32_t weaponSpecial, int32_t areaTile,
                    int32_t hitSound, uint32_t flags);
extern int32_t hitZoneCalls;
// Non-zero when the attack id has hit and is remembered as spent. Least body until the hit pass
// is built: no id is spent.
int hitZoneIdSpent(const hitZoneList* list, int32_t id);
// The first active zone of the attack id; none until the hit pass is built.
hitZone* findHitZone(hitZoneList* list, int32_t id);
// The impact effects and secondary zones of a zone's kind; nothing until the hit pass is built.
void hitZoneImpactEffects(hitZone* zone, float x, float y, int32_t unused, uint32_t bichoId,
                          int sparks);
// Moves the zones deferred during the last hit pass into the list.
void commitHitZones(hitZoneList* list);
void removeSpentHitZones(hitZoneList* list);
void collectSpentHitZones(hitZoneList* list);
