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
// A new zone, or none when refused: id 0, a full list (or full deferred part while deferring),
// or an owner of the current room under effect 55 making a zone of kind 1..6, 17 or 18. The
// corners are sorted; kind 18 is stored as 3 and a kind outside 0..18 as 0. The side is the
// owner's team (4 while the owner is under effect 82), 3 without an owner in the current room.
// Every call is counted in hitZoneCalls.
hitZone* addHitZone(hitZoneList* list, int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                    int32_t damage, int32_t kind, int32_t effect, int32_t effectParam1,
                    int32_t effectParam2, float rehitInterval, int32_t hitsLeft, uint32_t ownerId,
                    int32_t source, int32_t direction, int32_t weaponSpecial, int32_t areaTile,
                    int32_t hitSound, uint32_t flags);
extern int32_t hitZoneCalls;
// Non-zero when the attack id has hit and is remembered as spent.
int hitZoneIdSpent(const hitZoneList* list, int32_t id);
// The first active zone of the attack id, null when none.
hitZone* findHitZone(hitZoneList* list, int32_t id);
// True when the zone and the rectangle overlap (edges touching count).
bool hitZoneOverlapsRect(const hitZone* zone, int32_t left, int32_t top, int32_t right,
                         int32_t bottom);
// Records the impact effects of the zone's kind into the current room's effect records and makes
// its secondary zones in the current room's list (deferred while the hit pass runs, so they
// strike in the next update). bichoId is the creature struck, or the owner.
void hitZoneImpactEffects(hitZone* zone, float x, float y, int32_t unused, uint32_t bichoId,
                          int sparks);
// The zones deferred during the last hit pass become the list; last update's zones vanish.
void commitHitZones(hitZoneList* list);
// Removes every active zone whose id is remembered as spent.
void removeSpentHitZones(hitZoneList* list);
// Remembers, for 1 s of game time, the ids of zones that ran out of hits (an id already
// remembered keeps its timer; at most 255), and ages the memory by the game delta.
void collectSpentHitZones(hitZoneList* list);

// Attack flags that make secondary zones at the impact point.
constexpr uint32_t HIT_FLAG_BURST = 0x2;         // two 60 px zones, kinds 3 and 9
constexpr uint32_t HIT_FLAG_STUN_WAVE = 0x20000; // a 100 px stunning zone
constexpr uint32_t HIT_FLAG_SHOCKWAVE = 0x400000; // a 90 x 60 px zone at half damage
constexpr int32_t HIT_KIND_MAX = 18;
constexpr int32_t AREA_HITS = 999;
