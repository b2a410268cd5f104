// Spell choice: a fixed list of rules, each about particular spells (by item type id) or about
// kinds of spells, tried in order. Besides the choice they hold the small tactics of casters: a
// shield when enemies are close, a cure while a harmful effect runs, an ice barrier only onto
// floor where none stands yet, summons only while few of the summoned live.
#include "game/rules/creatures/spell_choice.h"

#include <cmath>
#include <cstdlib>
#include <strings.h>

#include "game/rules/characters/item_types.h"
#include "game/rules/creatures/behaviour.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/creatures/status_effects.h"
#include "game/rules/base/game_utils.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/world_map.h"

namespace {

// Spells the rules name.
enum : int32_t {
  SPELL_CLOSE_BLAST = 3031,
  SPELL_SHIELD_RING = 3201,
  SPELL_SLOWING = 3030,
  SPELL_SELF_GUARD = 3163,
  SPELL_FIRE_RING = 3110,
  SPELL_BURNING_RING = 3121,
  SPELL_RING_252 = 3252,
  SPELL_ICE_BARRIER = 3124,
  SPELL_SUMMON_A = 3173,
  SPELL_SUMMON_B = 3177,
  SPELL_SPAWN = 3232,
  SPELL_CURE_POISON = 3024,
};

// Status effects the rules look at.
enum : int {
  FX_SLOWED_41 = 41,
  FX_SLOW_POISON = 53,
  FX_BURNING = 72,
  FX_ICE_COAT = 73,
  FX_GUARDED = 81,
};

constexpr int32_t SPELL_FLAG_SELF = 4;
constexpr int32_t SPELL_FLAG_WOUNDED = 0x200;
constexpr int32_t SPELL_FLAG_ENGAGED = 0x400;
constexpr uint32_t BEHAVIOUR_RING_WAITS = 1u << 26;
constexpr float CLOSE_BLAST_REACH = 160.0f;
constexpr float SHIELD_RING_HALF_WIDTH = 60.0f;
constexpr float BARRIER_AHEAD = 30.0f;
constexpr float BARRIER_ROOM = 20.0f;
constexpr int SUMMONS_AT_ONCE = 3;

bool effectOn(const bicho* b, int slot) {
  return slot > 0 && slot < BICHO_EFFECT_SLOTS && b->effectTimer[slot] != 0.0f;
}

// The caster's slot holding the spell with that id; null when none does.
itemType* held(const bicho* b, int32_t id) {
  for (itemType* s : b->typeCopy.items)
    if (s && s->id == id) return s;
  return nullptr;
}

bicho* targetInRoom(const bicho* b) {
  if (b->attackTargetId == 0 || !currentRoomBichos) return nullptr;
  return getRoomBicho(currentRoomBichos, b->attackTargetId, 0);
}

int32_t choose(bicho* b, itemType* spell) {
  b->castSpellType = spell;
  return 1;
}

int32_t chooseForSelf(bicho* b, itemType* spell) {
  b->attackTargetId = b->uniqueId;
  return choose(b, spell);
}

// pickTarget, then the spell when it found a target that stands in the room.
bool pickedInRoom(bicho* b, itemType* spell) {
  pickTarget(b, spell);
  return targetInRoom(b) != nullptr;
}

// targetId cleared, pickTarget, and the spell aimed at what it found (which is not looked up).
int32_t chooseAimed(bicho* b, itemType* spell) {
  b->targetId = 0;
  pickTarget(b, spell);
  if (b->attackTargetId == 0) return 0;
  b->targetId = b->attackTargetId;
  return choose(b, spell);
}

// The first creature of the room, in list order, that the caster may strike and sees, within
// the area reach horizontally (0: any distance; at the reach still in) and whose y lies
// strictly inside (y + above, y + below).
bicho* enemyInBand(bicho* b, float above, float below) {
  roomBichoList* list = currentRoomBichos;
  if (!list) return nullptr;
  const int32_t reach = b->typeCopy.intParam236;
  for (int i = 0; i < list->count; i++) {
    bicho* c = list->bichos[i];
    if (teamRelation(b, c) == 0 || !canTarget(b, c)) continue;
    if (reach != 0 && std::fabs(c->x - b->x) > float(reach)) continue;
    if (!(c->y > b->y + above && c->y < b->y + below)) continue;
    return c;
  }
  return nullptr;
}

// The area rings: cast at the first enemy in the band when allowed. A caster that is held back
// waits until a scan has once found the band empty (the latch in classBytes[0]).
int32_t ringRule(bicho* b, itemType* spell, bool heldBack) {
  const bool allowed = !(heldBack && b->classBytes[0] == 0);
  if (enemyInBand(b, -10.0f, 30.0f)) return allowed ? choose(b, spell) : 0;
  b->classBytes[0] = 1;
  return 0;
}

// Floor ahead in the caster's room: the pieza under the point ahead has the value 1 in its two
// lowest bits. Outside the grid there is no floor.
bool floorAhead(const bicho* b, int32_t aheadX) {
  if (!b->roomTerrain || aheadX < 0) return false;
  const int col = aheadX / PIEZA_WIDTH;
  const int row = int(std::trunc(b->y / float(PIEZA_HEIGHT) - 1.0f));
  if (col < 0 || col >= ROOM_COLS || row < 0 || row >= ROOM_ROWS) return false;
  return (b->roomTerrain->piezas[col * ROOM_ROWS + row] & 3) == 1;
}

bool barrierStandsAt(float x, float y) {
  roomBichoList* list = currentRoomBichos;
  if (!list) return false;
  for (bicho** s = findRoomBichoInRect(list, x - BARRIER_ROOM, y - BARRIER_ROOM, x + BARRIER_ROOM, y + BARRIER_ROOM,
                                       nullptr);
       s; s = findRoomBichoInRect(list, x - BARRIER_ROOM, y - BARRIER_ROOM, x + BARRIER_ROOM, y + BARRIER_ROOM, s))
    if (strcasecmp((*s)->typeCopy.name, "barrera hielo") == 0) return true;
  return false;
}

int32_t linkedSubtype(const itemType* s) { return s && s->linkedItemType ? s->linkedItemType->subtype : -1; }

}  // namespace

int32_t chooseSpell(bicho* b) {
  const bichoType& t = b->typeCopy;
  roomBichoList* list = currentRoomBichos;
  const bool rare = t.intParam364 == 1;
  if (rare && std::rand() % 4 != 0) return 0;

  if (itemType* s = held(b, SPELL_CLOSE_BLAST)) {
    if (pickedInRoom(b, s)) {
      const bicho* target = targetInRoom(b);
      if (std::hypot(target->x - b->x, target->y - b->y) < CLOSE_BLAST_REACH) return choose(b, s);
    }
  }
  if (itemType* s = held(b, SPELL_SHIELD_RING); s && list) {
    const float w = SHIELD_RING_HALF_WIDTH;
    for (bicho** c = findRoomBichoInRect(list, b->x - w, b->y - 40, b->x + w, b->y + 2, nullptr); c;
         c = findRoomBichoInRect(list, b->x - w, b->y - 40, b->x + w, b->y + 2, c))
      if (teamRelation(b, *c) != 0) return chooseForSelf(b, s);
  }
  if (itemType* s = held(b, SPELL_SLOWING)) {
    if (pickedInRoom(b, s) && !effectOn(targetInRoom(b), FX_SLOWED_41)) return choose(b, s);
  }
  if (itemType* s = held(b, SPELL_SELF_GUARD); s && !effectOn(b, FX_GUARDED)) return chooseForSelf(b, s);

  for (itemType* s : t.items) {
    if (!s || (s->useMode != 5 && s->useMode != 6) || !(s->spellFlags & SPELL_FLAG_SELF)) continue;
    if (effectOn(b, s->effectId)) continue;
    if ((s->spellFlags & SPELL_FLAG_WOUNDED) && !(b->hp < 0.9f * float(b->maxHp))) continue;
    if ((s->spellFlags & SPELL_FLAG_ENGAGED) && b->aiState == 0) continue;
    b->targetId = b->uniqueId;
    return chooseForSelf(b, s);
  }

  for (int32_t id : {3012, 3013, 3015, 3016, 3051, 3052, 3024, 3138, 3148}) {
    if (id == SPELL_CURE_POISON && effectOn(b, FX_SLOW_POISON)) continue;
    if (itemType* s = held(b, id); s && pickedInRoom(b, s)) return choose(b, s);
  }
  for (int32_t id : {3116, 3115}) {
    if (itemType* s = held(b, id)) {
      b->targetId = 0;
      if (pickedInRoom(b, s)) {
        b->targetId = b->attackTargetId;
        return choose(b, s);
      }
    }
  }
  if (itemType* s = held(b, SPELL_BURNING_RING); s && effectOn(b, FX_BURNING)) return chooseForSelf(b, s);
  if (itemType* s = held(b, SPELL_FIRE_RING); s && !effectOn(b, FX_ICE_COAT)) {
    if (effectOn(b, FX_BURNING)) return choose(b, s);
    if (ringRule(b, s, t.behaviourFlags != 0)) return 1;
  }
  if (itemType* s = held(b, SPELL_RING_252)) {
    if (ringRule(b, s, (t.behaviourFlags & BEHAVIOUR_RING_WAITS) != 0)) return 1;
  }
  if (itemType* s = held(b, SPELL_ICE_BARRIER)) {
    const int32_t a = int32_t(std::trunc(b->x + BARRIER_AHEAD * float(b->facing)));
    if (floorAhead(b, a) && !barrierStandsAt(float(a), b->y)) return chooseForSelf(b, s);
  }
  for (int32_t id : {SPELL_SUMMON_A, SPELL_SUMMON_B}) {
    itemType* s = held(b, id);
    if (!s || !list) continue;
    // The summoned name is the game's own item data: a name no creature type carries is fatal.
    const bichoType* summoned = &bichoTypes.records[findBichoType(&bichoTypes, s->targetName, 1)];
    const int n = countSummonedBichos(list, summoned, b->uniqueId);
    if (difficulty == 0 ? n == 0 : n < SUMMONS_AT_ONCE) return chooseForSelf(b, s);
  }
  if (itemType* s = held(b, SPELL_SPAWN); s && list && t.spawnTypeName[0]) {
    const int32_t index = findBichoType(&bichoTypes, t.spawnTypeName, 0);
    const bichoType* spawned = &bichoTypes.records[index];
    // The count made is a signed byte; a total of 0 never allows a spawn, whatever it reads.
    if (strcasecmp(spawned->name, t.spawnTypeName) == 0 && countRoomBichosOfType(list, spawned) < t.spawnMaxAlive &&
        t.spawnMaxTotal > 0 && int32_t(int8_t(b->classBytes[0])) < t.spawnMaxTotal)
      return chooseForSelf(b, s);
  }
  for (int32_t id : {3005, 3008, 3009})
    if (itemType* s = held(b, id); s && chooseAimed(b, s)) return 1;

  if (!(rare && std::rand() % 4 != 0)) {
    for (itemType* s : t.items) {
      b->attackTargetId = 0;
      if (!s) continue;
      const int32_t st = s->subtype;
      if ((st == 43 || st == 45 || st == 46 || st == 51) && chooseAimed(b, s)) return 1;
    }
  }
  for (itemType* s : t.items) {
    const int32_t st = linkedSubtype(s);
    if ((st == 32 || st == 50 || st == 40 || st == 52) && chooseAimed(b, s)) return 1;
  }
  for (itemType* s : t.items)
    if (linkedSubtype(s) == 16 && enemyInBand(b, -30.0f, 30.0f)) return choose(b, s);
  for (itemType* s : t.items) {
    const int32_t st = linkedSubtype(s);
    if (st == 40 || st == 52) return choose(b, s);
  }
  return 0;
}
