// Creature spawners (nests, hives, summoners, eggs, traps that release monsters), the loot of a
// killed creature and the coins and fixed loot that bosses drop.
#include "game/rules/creatures/spawners.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/core/random.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/quest_types.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/hit_zones.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/creatures/status_effects.h"
#include "game/rules/creatures/behaviour.h"
#include "game/rules/creatures/fx_records.h"
#include "game/rules/base/game_utils.h"
#include "game/rules/base/sound_registry.h"
#include "game/rules/base/game_state.h"
#include "game/rules/world/room_cache.h"

namespace {

// Lets creatures release other creatures on a timer and turns killed creatures into items in the
// room. spawnerStep ages the timer, tests the spawn condition and limits, then takes a record from
// the pool, sets its motion, then its place, and adds it to the room. dropLoot walks a loot table
// with one random draw and leaves the result in lastLootDrop, while the boss drops throw their
// items up directly. All of it works on the current room's globals, which must already point at
// the room being simulated.
constexpr int EFFECT_CANDY = 91;
constexpr int32_t SUBTYPE_QUEST_ITEM = 29;
constexpr int32_t SUBTYPE_ARMED = 39;
constexpr int32_t SPELL_FLAG_SINGLE_PLAYER = 0x2000;
constexpr int32_t ITEM_STATE_ARMED = 107;
constexpr int32_t ITEM_STATE_FALLING = 102;

// A creature of the room (or the pool record kept as the killer, while it is still in use).
const bicho* liveAttacker(const bicho* b) {
  // A uniqueId of 0 marks a record no longer in use, so the stored pointer is tested before it is
  // trusted; otherwise the id is looked up in the room.
  if (b->lastAttacker && b->lastAttacker->uniqueId != 0) return b->lastAttacker;
  if (b->lastAttackerId && currentRoomBichos) return getRoomBicho(currentRoomBichos, b->lastAttackerId, 0);
  return nullptr;
}

bool protaNeedsQuestItem(const prota* p, const itemType* type) {
  if (!p) return false;
  const questLog& log = p->story.log;
  for (int q = 0; q < log.activeCount && q < QUEST_ACTIVE_MAX; q++) {
    const questType* quest = log.active[q].type;
    int slot = 0;
    if (!quest || !questHasItemSlot(quest, type, &slot)) continue;
    // Items already carried count: with 3 needed and 2 held the item is still wanted, with 3 held
    // it is not.
    if (countItemsOfType(&p->items, type, -1, -1) < quest->needAmount[slot]) return true;
  }
  return false;
}

// A quest item drops only for a killer (or its master) whose active quest still asks for it.
bool questItemWanted(const bicho* b, const itemType* type) {
  const bicho* killer = liveAttacker(b);
  if (!killer) return false;
  if (protaNeedsQuestItem(protaOfBicho(killer), type)) return true;
  if (killer->masterId && currentRoomBichos) {
    const bicho* master = getRoomBicho(currentRoomBichos, killer->masterId, 0);
    if (master && protaNeedsQuestItem(protaOfBicho(master), type)) return true;
  }
  return false;
}

bool lootEligible(const bicho* b, const itemType* type) {
  if (gameMode != 0 && (type->spellFlags & SPELL_FLAG_SINGLE_PLAYER)) return false;
  if (type->subtype == SUBTYPE_QUEST_ITEM) return questItemWanted(b, type);
  return true;
}

}  // namespace

namespace {

constexpr int32_t SPAWN_CONTINUOUS = 1;
constexpr int32_t SPAWN_INCUBATE = 2;
constexpr int32_t SPAWN_ENEMY_AT_SIGHT = 4;
constexpr int32_t SPAWN_BURST = 8;
constexpr int32_t SPAWN_ONCE_NEAR = 16;
constexpr int32_t SPAWN_ENEMY_IN_ZONE = 32;
constexpr int32_t SPAWN_WHEN_DYING = 64;
constexpr int32_t SPAWN_BESIDE_LIT_SAI = 128;
constexpr int32_t SPAWN_BY_SPELL = 256;
constexpr int32_t SPAWN_WHEN_HIT = 512;
constexpr int32_t SPAWN_DIAGONALS = 1024;
constexpr int32_t SPAWN_THROWN = 2048;
constexpr uint32_t DISPLAY_FACE_SPAWNER = 1u << 18;
constexpr uint32_t TYPE_DIES_AT_TOTAL = 1u << 27;
constexpr int32_t BURST_COUNT = 8;
constexpr int32_t MOVE_TYPE_BOUNCER = 29;
constexpr int32_t STORY_SLOT_FRENZY = 25;
constexpr float FRENZY_SECONDS = 15.0f;
constexpr int32_t EFFECT_SCALE_IN = 79;
constexpr int32_t GESTURE_EMERGE = 14;
constexpr float PI = 3.14159265358979f;

// A speed difference of the type as a remainder divisor: truncated, held inside int range (a
// custom map's type may carry anything there).
int32_t truncatedSpan(float d) {
  // Written as a negated range test so that NaN also gives 0; converting such values to int would
  // be undefined. A span of 0.5 truncates to 0 as well, so callers must check for 0 before using
  // it as a divisor.
  if (!(d > -1.0e9f && d < 1.0e9f)) return 0;
  return int32_t(d);
}

// Spawners run twice as fast while the first character's frenzy story step runs.
bool frenzyRunning() {
  if (protas.count < 1) return false;
  const int32_t* slot = protas.records[0].story.slots[STORY_SLOT_FRENZY];
  float timer;
  // The slot is an int32_t array whose second element holds the bits of a float, so they are
  // copied rather than converted.
  std::memcpy(&timer, &slot[1], sizeof timer);
  return slot[0] == 1 && timer < FRENZY_SECONDS;
}

bicho* roomCreature(uint32_t id) { return id && currentRoomBichos ? getRoomBicho(currentRoomBichos, id, 0) : nullptr; }

bool nearLitSai(const bicho* b) {
  for (int i = 0; currentRoomSais && i < currentRoomSaiCount; i++) {
    const sai& s = currentRoomSais[i];
    if (s.state == 1 && std::fabs(b->x - float(s.x)) < 150.0f && std::fabs(b->y - float(s.y)) < 60.0f) return true;
  }
  return false;
}

// Takes a pixel x: column 1 of placeSpawn has its centre at 72, which is tile 4, the middle one of
// tiles 3 to 5.
bool topRowFreeAt(const roomTerrain* terrain, int32_t x) { return tileAt(*terrain, x / 16, 0) == 0; }

void placeSpawn(const bicho* spawner, bicho* s) {
  const bichoType& t = spawner->typeCopy;
  switch (t.spawnPlacement) {
    case 1: {
      // Under a ceiling closed over the whole row the spawn keeps the spawner's place.
      const roomTerrain* terrain = spawner->roomTerrain ? spawner->roomTerrain : currentTerrain;
      if (!terrain) break;
      // The draw below repeats until it hits a free column, so it would never end if none existed;
      // hence the scan first.
      bool anyFree = false;
      for (int c = 0; c < ROOM_COLS && !anyFree; c++) anyFree = topRowFreeAt(terrain, 48 * c + 24);
      if (!anyFree) break;
      int32_t x;
      do x = 48 * rnd(21) + 24;
      while (!topRowFreeAt(terrain, x));
      s->x = float(x);
      s->y = 0;
      break;
    }
    case 2: s->x = s->x - 16 + float(rnd(32)); break;
    case 3: {
      // Here the spawner type's speed fields serve as offset ranges, walkSpeed to runSpeed for x
      // and speedParam3 to speedParam4 for y. With -20 and 20 the span is 40 and the offset runs
      // from -20 to 19. Equal values leave that axis alone.
      if (t.runSpeed - t.walkSpeed != 0) {
        const int32_t span = truncatedSpan(t.runSpeed - t.walkSpeed);
        s->x += t.walkSpeed + float(span != 0 ? std::rand() % span : 0);
      }
      if (t.speedParam4 - t.speedParam3 != 0) {
        const int32_t span = truncatedSpan(t.speedParam4 - t.speedParam3);
        s->y += t.speedParam3 + float(span != 0 ? std::rand() % span : 0);
      }
      break;
    }
    default: break;
  }
}

}  // namespace

void launchSpawn(const bicho* spawner, bicho* s, int32_t k, const float* aimX) {
  const bichoType& t = spawner->typeCopy;
  const int32_t condition = t.spawnCondition;
  if (t.displayFlags & DISPLAY_FACE_SPAWNER) {
    const int32_t way = spawner->facing < 0 ? -1 : 1;
    s->vx = std::fabs(s->vx) * float(way);
    s->facing = way;
  }
  // Runs after the facing rule and so overrides it. A target exactly at the spawner's x gives no
  // side, and the earlier direction stays.
  if (aimX && *aimX != spawner->x) {
    const int32_t way = *aimX < spawner->x ? -1 : 1;
    s->vx = std::fabs(s->vx) * float(way);
    s->facing = way;
  }
  if (condition == SPAWN_BURST) {
    // Steps of 22.5 degrees: k 0 leaves sideways at 200, k 4 goes practically straight up at 400,
    // k 7 ends at 157.5 degrees. Negative vy is upward.
    const float a = float(k) * PI / 8.0f;
    s->vx = 200.0f * std::cos(a);
    s->vy = -400.0f * std::sin(a);
  }
  if (condition & SPAWN_THROWN) {
    // The angle is 45 to 134 degrees, so the throw always goes upward, fastest near 90.
    const float a = float(45 + std::rand() % 90) * PI / 180.0f;
    s->vx = 120.0f * std::cos(a);
    s->vy = -240.0f * std::sin(a);
    s->y -= 4;
  }
  if ((condition & SPAWN_DIAGONALS) && s->typeCopy.moveType == MOVE_TYPE_BOUNCER) {
    s->state = BICHO_WALKING;
    static const float DIRECTIONS[4][2] = {{-1, -1}, {1, 1}, {1, -1}, {-1, 1}};
    // The anchor fields hold the direction of a bouncer, and a k outside the table keeps what they
    // had. spawnerStep passes k 0 for this condition, since its loop runs past 0 only for a pure
    // burst.
    if (k >= 0 && k < 4) {
      s->anchorX = DIRECTIONS[k][0];
      s->anchorY = DIRECTIONS[k][1];
    }
    s->vx = s->anchorX * s->typeCopy.speedParam3;
    s->vy = s->anchorY * s->typeCopy.speedParam4;
  }
}

void spawnerStep(bicho* b) {
  const bichoType& t = b->typeCopy;
  const int32_t condition = t.spawnCondition;
  if (!t.spawnTypeName[0] || condition == SPAWN_BY_SPELL) return;
  // A "When dying" creature is held at life 1 by its death until it spawns.
  if ((condition & SPAWN_WHEN_DYING) && b->hp == 1.0f) {
    b->hp = 0;
    // A full timer lets this same step pass the interval check, and hp 0 passes the dying check
    // further down.
    b->spawnTimer = t.spawnInterval;
  }
  b->spawnTimer += gameDt;
  if (frenzyRunning()) b->spawnTimer += gameDt;
  if (b->spawnTimer < t.spawnInterval) return;
  // The timer restarts before the conditions are tested, so a failed condition costs a whole new
  // wait. A spawnDelayRandom of 2000 starts it between 0 and -1.999, lengthening the next wait by
  // that much.
  b->spawnTimer = t.spawnDelayRandom != 0 ? -float(std::rand() % t.spawnDelayRandom) / 1000.0f : 0.0f;

  bool aimed = false;
  float aimX = 0;
  if (condition == SPAWN_ENEMY_AT_SIGHT) {
    const bicho* foe = roomCreature(findNearestEnemy(b));
    if (!foe) return;
    aimed = true;
    aimX = foe->x;
  }
  if ((condition & SPAWN_WHEN_DYING) && b->hp != 0) return;
  if (condition == SPAWN_ENEMY_IN_ZONE) {
    const bicho* foe = nullptr;
    // Takes the first hostile creature in list order that shares the region, not the nearest one.
    for (int i = 0; currentRoomBichos && i < currentRoomBichos->count && !foe; i++) {
      const bicho* o = currentRoomBichos->bichos[i];
      if (o != b && o->region == b->region && teamsHostile(b->team, o->team)) foe = o;
    }
    if (!foe) return;
    aimed = true;
    aimX = foe->x;
  }
  if (condition == SPAWN_BESIDE_LIT_SAI && !nearLitSai(b)) return;
  // The distance test, 10 px in a straight line, holds only until a spawn has been counted. Spawns
  // are counted only when the type sets spawnMaxTotal.
  if (condition == SPAWN_ONCE_NEAR && b->spawnCount == 0) {
    const bicho* foe = roomCreature(findNearestEnemy(b));
    if (!foe || std::hypot(double(foe->x) - b->x, double(foe->y) - b->y) > 10.0) return;
    aimed = true;
    aimX = foe->x;
  }
  if (condition == SPAWN_WHEN_HIT) {
    if (!b->lastAttackerId) return;
    // Consuming the id makes one hit good for one release; the next needs a new hit.
    b->lastAttackerId = 0;
  }
  // These spawners are used up by the release. This happens before the loop, so it holds even if a
  // limit stops every spawn.
  if (condition == SPAWN_INCUBATE || condition == SPAWN_BURST) b->hp = 0;

  const int32_t n = condition == SPAWN_BURST ? BURST_COUNT : 1;
  bool atTotal = false;
  for (int32_t k = 0; k < n; k++) {
    // Counted anew for each k, because a spawn just added to the room counts against the limit: a
    // burst with spawnMaxAlive 3 and none alive stops after three. Without a hostile creature in
    // the room only the dying condition still spawns.
    int32_t alive = 0, foes = 0;
    for (int i = 0; currentRoomBichos && i < currentRoomBichos->count; i++) {
      const bicho* o = currentRoomBichos->bichos[i];
      if (strcasecmp(o->typeCopy.name, t.spawnTypeName) == 0 && (gameMode != 0 || o->team == 1)) alive++;
      if (teamsHostile(b->team, o->team)) foes++;
    }
    if (alive >= t.spawnMaxAlive) break;
    if (foes == 0 && !(condition & SPAWN_WHEN_DYING)) break;
    if (t.spawnMaxTotal != 0 && b->spawnCount >= t.spawnMaxTotal) {
      atTotal = true;
      break;
    }
    bicho* s = allocBicho(&bichoPool);
    if (!s) break;
    if (t.spawnMaxTotal != 0) b->spawnCount++;
    initBichoByName(s, t.spawnTypeName, b->x, b->y);
    // Team 6 spawners release onto team 1, the only team the alive count includes when gameMode is
    // 0.
    s->team = b->team == 6 ? 1 : b->team;
    // Motion comes before place: placement 1 sets y to 0 and so replaces the small lift a thrown
    // spawn gets here.
    launchSpawn(b, s, k, aimed ? &aimX : nullptr);
    placeSpawn(b, s);
    if (t.spawnStart == 1) {
      s->state = BICHO_BUSY;
      s->stateTimer = 1.0f;
      s->gestureCode = GESTURE_EMERGE;
      s->busyKind = BUSY_EMERGING;
      recordFxDirt(curRegistro, int32_t(s->x), int32_t(s->y), 0);
    } else if (t.spawnStart == 2) {
      applyStatusEffect(s, EFFECT_SCALE_IN, 1.0f, 0);
    }
    if (!currentRoomBichos || !addBichoToRoom(currentRoomBichos, s, currentRoomIndex, 0)) {
      // A refused spawn belongs to no list, so its record must go back to the pool here or it
      // would be lost.
      freeBicho(&bichoPool, s);
      continue;
    }
    if (t.spawnSound != 0 && curSoundEvents)
      queueSoundEvent(curSoundEvents, t.spawnSound, int32_t(s->x), int32_t(s->y - 10), 0);
  }
  // atTotal is set by the attempt after the last allowed spawn. With a total of 3 the spawner dies
  // on a fourth attempt, and only if the alive and foe checks let it get that far.
  if (atTotal && (t.typeFlags & TYPE_DIES_AT_TOTAL)) b->hp = 0;
}

lootDrop lastLootDrop;

void dropLoot(bicho* b) {
  // Cleared first so that each early return reports no drop. The candy below is an extra and is
  // not reported.
  lastLootDrop = lootDrop{};
  int32_t r = std::rand() % 1000;
  bag* items = curRoomItems;
  if (!items) return;
  if (b->effectTimer[EFFECT_CANDY] != 0) giveItemByName(items, "caramelo", b->x, b->y, 1);
  const bichoType& t = b->typeCopy;
  if (t.intParam308 == 7) b->x = 200;
  int chosen = -1, share = 0;
  for (int p = 0; p < lootRolls && chosen < 0; p++) {
    for (int e = 0; e < BICHO_LOOT_SLOTS; e++) {
      const itemType* type = t.lootItems[e];
      if (!type) continue;
      bool eligible = lootEligible(b, type);
      if (r < t.lootChance[e] && eligible) {
        chosen = e;
        share = p;
        break;
      }
      // Each eligible miss uses up its part of the draw. With chances 300 and 200, a draw of 400
      // misses the first, becomes 100 and takes the second. A draw of 900 leaves 400 after one
      // pass, and a second pass then takes the second entry for share 1. Ineligible entries leave
      // the draw unchanged.
      if (r >= t.lootChance[e] && eligible) r -= t.lootChance[e];
    }
  }
  if (chosen < 0) return;
  float x = b->x < 30 ? 30 : b->x > 978 ? 978 : b->x;
  const itemType* type = t.lootItems[chosen];
  int32_t lo = t.lootMin[chosen], hi = t.lootMax[chosen];
  int32_t quantity = 1;
  // With 2 and 5 the draw is over 4 values starting at 2. When the maximum is not above the
  // minimum, the minimum is the quantity, and 0 means one.
  if (hi > lo) quantity = rnd(hi - lo + 1) + lo;
  else if (lo != 0) quantity = lo;
  // Maps override the loot fields: never a stack below one.
  if (quantity < 1) quantity = 1;
  item* it = giveItemByName(items, type->name, x, b->y, quantity);
  if (!it) return;
  if (int32_t(b->y) % 80 == 0) {
    it->state = ITEM_STATE_FALLING;
    it->y -= 30;
    it->vy = -100;
  }
  // Comes after the toss above and overrides its state and speed, though a raised y stays raised.
  if (type->subtype == SUBTYPE_ARMED) {
    it->state = ITEM_STATE_ARMED;
    it->flightP3 = 20;
    it->flightP4 = 6;
    hitZoneList* zones = curHitZones;
    int32_t id = zones ? nextHitZoneId(zones) : 0;
    int32_t px = int32_t(b->x), py = int32_t(b->y);
    if (zones)
      addHitZone(zones, id, px - 8, py - 8, px + 8, py + 8, 0, 0, type->effectId, type->effectParam1,
                 type->effectParam2, 0.4f, AREA_HITS, 0, 0, 0, 0, 0, 0, 0);
    // The item keeps the id of its hit zone, or 0 when there is no zone list. The zone is centred
    // on the creature, not on the clamped x of the item.
    it->attackId = uint32_t(id);
    it->hitValue = type->effectParam1;
    it->side = b->team;
    it->vy = 0;
  }
  // Copied by value, so the report does not depend on the item staying in the bag.
  lastLootDrop = lootDrop{it->type, it->quantity, it->x, it->y};
  addLootForEachPlayer(items, it, share);
}

namespace {

// An item of the type thrown up out of (x, y) into the simulated room's items, placed for the
// loot share when one is named (-1 none).
item* throwLootItem(const char* typeName, float x, float y, int32_t quantity, int32_t share) {
  if (!curRoomItems) return nullptr;
  item* it = giveItemByName(curRoomItems, typeName, x, y, quantity);
  if (!it) return nullptr;
  it->state = ITEM_STATE_FALLING;
  it->vy = -randomUpTo(200);
  if (share >= 0) addLootForEachPlayer(curRoomItems, it, share);
  return it;
}

}  // namespace

void dropCoins(float x, float y, int32_t amount) {
  // Coins land from x - 60 to x + 54. The division is whole: 105 makes twenty coins of 5.
  for (int i = 0; i < BOSS_COINS; i++) throwLootItem("coin", x - 60 + float(6 * i), y, amount / BOSS_COINS, -1);
}

void dropBossUniqueLoot(float x, float y) {
  for (int32_t p = 0; p < lootRolls; p++) throwLootItem("boss loot unic", x - 60 + float(rnd(120)), y, 1, p);
}

void dropBossLoot(bicho* b, int32_t itemTypeId, int32_t chancePercent) {
  // One draw decides for all shares together, so either every share gets a throw or none does.
  if (rnd(100) > chancePercent) return;
  const itemType* type = findItemType(itemTypeId);
  if (!type) return;
  for (int32_t p = 0; p < lootRolls; p++) throwLootItem(type->name, b->x - 60 + float(rnd(120)), b->y, 1, p);
}
