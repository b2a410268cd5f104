// Creature spawners (least body: calls are logged and a "When dying" creature held at life 1
// dies; nothing spawns yet) and loot drops.
#include "game/creatures/spawners.h"

#include <cstdlib>

#include "engine/core/random.h"
#include "game/characters/bag.h"
#include "game/characters/item.h"
#include "game/characters/item_types.h"
#include "game/characters/players.h"
#include "game/characters/prota.h"
#include "game/characters/quest_types.h"
#include "game/creatures/bicho.h"
#include "game/creatures/bicho_types.h"
#include "game/creatures/hit_zones.h"
#include "game/creatures/room_bichos.h"
#include "game/creatures/step_calls.h"
#include "game/shell/game.h"
#include "game/world/room_cache.h"

namespace {

constexpr int EFFECT_CANDY = 91;
constexpr int32_t SUBTYPE_QUEST_ITEM = 29;
constexpr int32_t SUBTYPE_ARMED = 39;
constexpr int32_t SPELL_FLAG_SINGLE_PLAYER = 0x2000;
constexpr int32_t ITEM_STATE_ARMED = 107;
constexpr int32_t ITEM_STATE_FALLING = 102;

// A creature of the room (or the pool record kept as the killer, while it is still in use).
const bicho* liveAttacker(const bicho* b) {
  // The kept pointer counts only while its uniqueId is non-zero; otherwise the killer is looked up
  // by id in the current room. Null is a normal result, so callers must test it.
  if (b->lastAttacker && b->lastAttacker->uniqueId != 0) return b->lastAttacker;
  if (b->lastAttackerId && currentRoomBichos) return getRoomBicho(currentRoomBichos, b->lastAttackerId, 0);
  return nullptr;
}

// True as soon as one active quest lists the item and the bag holds fewer than it needs: with 5
// needed, 4 carried gives true and 5 gives false. Each quest is compared with the whole bag count;
// needs of several quests are not added up.
bool protaNeedsQuestItem(const prota* p, const itemType* type) {
  if (!p) return false;
  const questLog& log = p->story.log;
  // Bounded by the array size as well as by activeCount, so a count that is too large cannot read
  // past the array.
  for (int q = 0; q < log.activeCount && q < QUEST_ACTIVE_MAX; q++) {
    const questType* quest = log.active[q].type;
    int slot = 0;
    if (!quest || !questHasItemSlot(quest, type, &slot)) continue;
    if (countItemsOfType(&p->items, type, -1, -1) < quest->needAmount[slot]) return true;
  }
  return false;
}

// A quest item drops only for a killer (or its master) whose active quest still asks for it.
bool questItemWanted(const bicho* b, const itemType* type) {
  const bicho* killer = liveAttacker(b);
  if (!killer) return false;
  if (protaNeedsQuestItem(protaOfBicho(killer), type)) return true;
  // Goes up one step only: the master's own master is not asked.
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

void spawnerStep(bicho* b) {
  recordStepCall(CALL_SPAWNER, b);
  const bichoType& t = b->typeCopy;
  if (!t.spawnTypeName[0] || t.spawnCondition == 256) return;
  // A "When dying" creature is held at life 1 until its spawn: it now dies.
  if ((t.spawnCondition & 64) && b->hp == 1.0f) {
    b->hp = 0;
    b->spawnTimer = t.spawnInterval;
  }
}

lootDrop lastLootDrop;

void dropLoot(bicho* b) {
  // Cleared before the first return, so a kill that drops nothing never leaves the previous loot
  // on record.
  lastLootDrop = lootDrop{};
  // Drawn before the list is tested, so every call uses up one random number even when there are
  // no room items.
  int32_t r = std::rand() % 1000;
  bag* items = curRoomItems;
  if (!items) return;
  if (b->effectTimer[EFFECT_CANDY] != 0) giveItemByName(items, "caramelo", b->x, b->y, 1);
  const bichoType& t = b->typeCopy;
  if (t.intParam308 == 7) b->x = 200;
  int chosen = -1, share = 0;
  // One draw is carried through all the passes. With chances 300 and 200 and a draw of 900, the
  // first pass leaves 400; the second takes off 300, and the remaining 100 is below 200, so the
  // second entry falls with share 1.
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
      // Only eligible entries lower the draw; a refused item leaves it as it was for the entries
      // after it.
      if (r >= t.lootChance[e] && eligible) r -= t.lootChance[e];
    }
  }
  if (chosen < 0) return;
  float x = b->x < 30 ? 30 : b->x > 978 ? 978 : b->x;
  const itemType* type = t.lootItems[chosen];
  int32_t lo = t.lootMin[chosen], hi = t.lootMax[chosen];
  int32_t quantity = 1;
  // The range is used only when the maximum exceeds the minimum; a minimum of 3 with a maximum of
  // 0 gives 3.
  if (hi > lo) quantity = rnd(hi - lo + 1) + lo;
  else if (lo != 0) quantity = lo;
  // Maps override the loot fields: never a stack below one.
  if (quantity < 1) quantity = 1;
  item* it = giveItemByName(items, type->name, x, b->y, quantity);
  if (!it) return;
  // The height is cut to a whole number first, so 160.7 counts as 160 and the item starts 30
  // higher with an upward speed; 170 leaves it where it was placed.
  if (int32_t(b->y) % 80 == 0) {
    it->state = ITEM_STATE_FALLING;
    it->y -= 30;
    it->vy = -100;
  }
  // Must come after the falling set-up, since it replaces the state and the speed given there.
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
    // Ties the item to the zone just added; the id is 0 when there is no zone list.
    it->attackId = uint32_t(id);
    it->hitValue = type->effectParam1;
    it->side = b->team;
    it->vy = 0;
  }
  // Copied from the item after its placement, so y includes the raise of 30.
  lastLootDrop = lootDrop{it->type, it->quantity, it->x, it->y};
  addLootForEachPlayer(items, it, share);
}
