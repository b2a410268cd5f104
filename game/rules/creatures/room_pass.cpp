// The room creature pass and the creature AI step.
#include "game/rules/creatures/room_pass.h"

#include <cstring>
#include <strings.h>

#include "engine/core/random.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/behaviour.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/boss_script.h"
#include "game/rules/creatures/bosses.h"
#include "game/rules/creatures/bosses_10_to_14.h"
#include "game/rules/creatures/creature_services.h"
#include "game/rules/creatures/fixed_objects.h"
#include "game/rules/creatures/hit_zones.h"
#include "game/rules/creatures/humanoid.h"
#include "game/rules/creatures/humanoid_step.h"
#include "game/rules/creatures/movement.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/creatures/spawners.h"
#include "game/rules/creatures/status_effects.h"
#include "game/rules/creatures/fx_records.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_utils.h"
#include "game/rules/base/sound_registry.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/world_map.h"

// Runs one frame for the creatures of a room. updateRoomBichos refreshes the per-frame values of
// the whole list, steps the creatures through bichoAiStep, and then ages their records of attacks
// taken. Inside a step, awakeStep fixes the order: status effects and timed damage first, then the
// body step under a scaled gameDt, then boss restart, spells, type specials, AI and spawners. The
// helpers share the current room's lists of creatures, items, hit zones and sounds through
// globals, and bichoAiStep sets currentProta before a step and clears it afterwards.
prota* currentProta = nullptr;

namespace {

constexpr uint32_t HIT_BOX_MARK = 0xFFFF00;
constexpr uint32_t WEAPON_BOX_MARK = 0x00FFFF;
constexpr int32_t TEXT_ITEM_CORRODED = 497;
constexpr uint32_t CORRODED_COLOUR = 0xAE0101;
constexpr int32_t ITEM_CLASS_CLOTHES = 256;
constexpr int32_t ITEM_FLAG_RECHARGING = 0x200000;
constexpr int32_t ITEM_SUBTYPE_CURSED_WEIGHT = 53;
constexpr int32_t STAT_POISON_RESIST = 9;
constexpr int32_t STAT_ARMOUR = 5;
constexpr int32_t ARMOUR_MASK_FIRE = 0x40;
constexpr int32_t DOT_STYLE = 3;  // the floating number of damage over time
constexpr float AURA_REHIT = 0.4f;
constexpr int32_t AURA_HITS = 999;
constexpr int32_t ZONE_SOURCE_AREA = 2;
constexpr int32_t SPECIAL_STINKING_TRAIL = 1;
constexpr int32_t SPECIAL_SHOCKS = 3;
constexpr int32_t SPECIAL_VERTICAL_RAYS = 5;
constexpr uint32_t BEHAVIOUR_DIES_IDLE = 1u << 13;
constexpr uint32_t BEHAVIOUR_OUTLIVES_BOSS = 1u << 15;
constexpr uint32_t TYPE_FLAG_WASTING = 1u << 21;
constexpr uint32_t TYPE_FLAG_ROAMS_HOME = 1u << 25;

// Truncates toward zero, so 12.9 gives 12 and -12.9 gives -12. Larger values are clamped to ten
// million either way, and NaN, which fails every comparison, gives 0; casting NaN or a float
// outside the int32_t range directly would be undefined behaviour.
int32_t pix(float v) {
  if (v > -1.0e7f && v < 1.0e7f) return int32_t(v);
  return v > 0 ? 10000000 : v < 0 ? -10000000 : 0;
}

// An effect counts as running until its timer is exactly 0.
bool effectOn(const bicho* c, int e) { return c->effectTimer[e] != 0.0f; }

// How much of an effect is left, 0..1.
float effectLeft(const bicho* c, int e) {
  // An effect without a duration gives 0 instead of a division by zero, so damage scaled by it
  // comes to nothing.
  return c->effectDuration[e] > 0 ? c->effectTimer[e] / c->effectDuration[e] : 0.0f;
}

bool isBoss(const bicho* c) { return c->typeCopy.moveType == MOVE_TYPE_BOSS; }

bool onSecondTick() { return secondPulse != 0; }
bool onOddSecondTick() { return secondParity != 0; }
bool onHalfSecondTick() { return cycle500ms == 0; }

bool firstPlayerPaused() { return players.count > 0 && players.seats[0].paused; }

// Damage over time spares a paused first player's body.
bool takesTimedDamage(const bicho* c) { return c->protaId == 0 || !firstPlayerPaused(); }

bicho* roomCreature(uint32_t id) {
  if (!id || !currentRoomBichos) return nullptr;
  return getRoomBicho(currentRoomBichos, id, 0);
}

// Draws a zone id the first time and stores it in the creature, so zones laid on later frames
// carry the same id. Without a hit zone list the id stays 0 and is asked for again next time.
int32_t keptZoneId(int32_t* id) {
  if (*id == 0 && curHitZones) *id = nextHitZoneId(curHitZones);
  return *id;
}

int32_t itemTypeHitSound(int32_t typeId) {
  const itemType* t = findItemType(typeId);
  return t ? t->hitSound : 0;
}

void addAreaZone(bicho* c, int32_t id, int32_t halfWidth, int32_t halfHeight, int32_t damage, int32_t kind,
                 int32_t effect, int32_t param1, float rehit, int32_t sound) {
  if (!curHitZones) return;
  int32_t x = pix(c->x), y = pix(c->y);
  // The half sizes reach out on both sides: 60 by 60 around (100, 200) covers 40 to 160 across and
  // 140 to 260 down.
  addHitZone(curHitZones, id, x - halfWidth, y - halfHeight, x + halfWidth, y + halfHeight, damage, kind, effect,
             param1, 0, rehit, AURA_HITS, c->uniqueId, ZONE_SOURCE_AREA, c->facing, 0, c->region, sound, 0);
}

void tickPoison(bicho* c) {
  if (!takesTimedDamage(c) || c->state == BICHO_FALLEN) return;
  bool tick = effectOn(c, EFFECT_SLOW_POISON) ? onOddSecondTick() : onSecondTick();
  if (!tick) return;
  float resist = c->bag ? sumItemStat(c->bag, STAT_POISON_RESIST, 0, 0, 1) : 0.0f;
  for (int s = EFFECT_POISON_FIRST; s <= EFFECT_POISON_LAST; s++) {
    if (!effectOn(c, s)) continue;
    // The damage fades as the effect runs out. With half the duration left, a resistance of 20 and
    // a strength of 10 it is 0.5 * 0.8 * 10 = 4.
    float damage = effectLeft(c, s) * (1.0f - resist / 100.0f) * float(c->effectStrength[s]);
    damageBichoFloat(c, damage, DOT_STYLE, 1, 0.25f * float(s - EFFECT_POISON_FIRST));
  }
}

void dropGold(bicho* c) {
  if (!onSecondTick() || !effectOn(c, EFFECT_GOLD) || !curRoomItems) return;
  int32_t poolIndex = int32_t(c - bichoPool.records);
  // The pool index keeps creatures from paying out on the same tick: with the timer at 7, index 2
  // gives 9 and drops gold, while index 3 gives 10 and does not.
  if ((poolIndex + pix(c->effectTimer[EFFECT_GOLD])) % 3 != 0) return;
  int32_t value = gameMode != 0 ? c->typeCopy.level : c->typeCopy.intParam156;
  int32_t n = value / 2;
  // Kept at 1 or more so that rnd below gets a positive range. A value of 50 gives n = 25, and the
  // drop is 25 plus rnd(25).
  n = n < 1 ? 1 : n > 999 ? 999 : n;
  int32_t quantity = n + rnd(n);
  giveItemByName(curRoomItems, "coin", float(pix(c->x) - 10 + rnd(20)), float(pix(c->y) - 15), quantity);
}

// Acid eats a player's clothes in multiplayer before it reaches the body.
bool acidTakenByClothes(bicho* c) {
  if (c->protaId == 0 || gameMode == 0 || !c->bag) return false;
  bool worn = false;
  for (int i = 0; i < c->bag->count; i++) {
    item& it = c->bag->items[i];
    if (it.state != ITEM_WORN || !it.type || !(it.type->classWord & ITEM_CLASS_CLOTHES)) continue;
    // Each worn piece of clothing loses a point of quality, not just the first one found, and one
    // piece is enough to keep the acid off the body.
    addItemQuality(&it, -1);
    recordFxFloatingText(curRegistro, TEXT_ITEM_CORRODED, pix(c->x), pix(c->y), CORRODED_COLOUR);
    worn = true;
  }
  return worn;
}

void tickAcid(bicho* c) {
  if (!takesTimedDamage(c) || c->state == BICHO_FALLEN || !onHalfSecondTick()) return;
  for (int s = EFFECT_ACID_FIRST; s <= EFFECT_ACID_LAST; s++) {
    if (!effectOn(c, s)) continue;
    // A lower resistance number protects better here: 0 leaves the damage whole, -50 halves it and
    // 50 makes it half as much again.
    float damage = effectLeft(c, s) * float(c->effectStrength[s]) * float(c->typeCopy.resistances[11] + 100) / 100.0f;
    // Asked once for each running acid slot, so two acids wear the clothes twice in the same tick.
    if (acidTakenByClothes(c)) continue;
    damageBichoFloat(c, damage, DOT_STYLE, 1, 0);
  }
}

// The zones are laid again on each step, around where the creature now stands, under the ids kept
// in auraZoneIds.
void layAuras(bicho* c) {
  if (effectOn(c, EFFECT_AURA_57))
    addAreaZone(c, keptZoneId(&c->auraZoneIds[0]), 60, 60, c->effectStrength[EFFECT_AURA_57], 7, 0, 0, AURA_REHIT,
                itemTypeHitSound(2068));
  if (effectOn(c, EFFECT_AURA_94))
    addAreaZone(c, keptZoneId(&c->auraZoneIds[1]), 60, 60, c->effectStrength[EFFECT_AURA_94], 2, 0, 0, AURA_REHIT,
                itemTypeHitSound(100));
  if (effectOn(c, EFFECT_AURA_59))
    addAreaZone(c, keptZoneId(&c->auraZoneIds[2]), 60, 60, 0, 9, 223, c->effectStrength[EFFECT_AURA_59], AURA_REHIT,
                itemTypeHitSound(2068));
  // Effect 60 shares the id of effect 57: one strike of either spares the other's victims.
  if (effectOn(c, EFFECT_AURA_60))
    addAreaZone(c, keptZoneId(&c->auraZoneIds[0]), 90, 60, c->effectStrength[EFFECT_AURA_60], 14, 0, 0, AURA_REHIT,
                itemTypeHitSound(3194));
}

void tickBurning(bicho* c) {
  if (!effectOn(c, EFFECT_BURNING) || !takesTimedDamage(c) || !onHalfSecondTick()) return;
  float damage = effectLeft(c, EFFECT_BURNING) * float(c->effectStrength[EFFECT_BURNING]) *
                 float(c->typeCopy.resistances[7] + 100) / 100.0f;
  if (c->bag) {
    float armour = sumItemStat(c->bag, STAT_ARMOUR, ARMOUR_MASK_FIRE, 0, 1);
    // The reduction depends on the damage as well as on the armour. A factor above 1 would turn
    // the damage negative, hence the floor at 0. Creatures without a bag skip this.
    damage -= damage * damageReductionFactor(armour, damage);
    if (damage < 0) damage = 0;
  }
  if (effectOn(c, EFFECT_FIRE_SHIELD)) damage *= 0.66f;
  if (damage != 0) damageBichoFloat(c, damage, DOT_STYLE, 1, 0);
}

// The game delta this creature's body step runs with.
float scaledDelta(const bicho* c) {
  float delta = gameDt;
  // Ice slows standing, walking, climbing, casting and attacking; a creature in another state,
  // such as falling, keeps its full speed unless it is attacking.
  if (effectOn(c, EFFECT_ICE_COAT) &&
      (c->state == BICHO_IDLE || c->state == BICHO_WALKING || c->state == BICHO_ON_LADDER ||
       c->state == BICHO_CASTING || c->attackPhase != 0)) {
    float slowing = effectLeft(c, EFFECT_ICE_COAT) * float(c->effectStrength[EFFECT_ICE_COAT]);
    // With half the effect left and a strength of 100 the slowing is 50, so half the delta
    // remains; an ice shield shrinks that cut to 33 percent. The cap at 80 leaves at least a fifth
    // of the delta.
    if (slowing > 80) slowing = 80;
    float cut = gameDt * slowing / 100.0f;
    if (effectOn(c, EFFECT_ICE_SHIELD)) cut *= 0.66f;
    delta -= cut;
  }
  // The strength is the percentage of speed kept, not the part lost: 30 leaves 30 percent. The two
  // slows multiply, so 50 and 50 leave a quarter.
  if (effectOn(c, EFFECT_SLOW_41)) delta *= float(c->effectStrength[EFFECT_SLOW_41]) / 100.0f;
  if (effectOn(c, EFFECT_SLOW_42)) delta *= float(c->effectStrength[EFFECT_SLOW_42]) / 100.0f;
  if (effectOn(c, EFFECT_STOP)) delta = 0;
  return delta;
}

void bodyClassStep(bicho* c) {
  switch (c->typeCopy.bodyClass) {
    case BODY_HUMANOID: updateHumanoidBicho(c); break;
    case BODY_FIXED: updateBodyClass2(c); break;
    case BODY_SPRITE: updateBodyClass3(c); break;
    case 5: updateBodyClass5(c); break;
    case 6: updateBodyClass6(c); break;
    case 7: updateBodyClass7(c); break;
    case 8: updateBodyClass8(c); break;
    case 9: updateBodyClass9(c); break;
    case 10: updateBodyClass10(c); break;
    case 11: updateBodyClass11(c); break;
    case 12: updateBodyClass12(c); break;
    case 13: updateBodyClass13(c); break;
    case 14: updateBodyClass14(c); break;
    case BODY_SCRIPTED_BOSS: scriptedBossStep(c); break;
    default: break;  // invisible creatures (4) and unknown classes do nothing
  }
}

void stopLoopSound(bicho* c) {
  if (!c->loopSoundActive || c->state == BICHO_CASTING) return;
  // A marker of -1 is stopped by its serial without asking the sound registry. A sound that does
  // not loop gets no stop event and is merely forgotten below.
  if ((c->loopSoundActive == -1 || isLoopingSound(c->loopSoundActive)) && curSoundEvents)
    queueSoundStop(curSoundEvents, c->loopSoundSerial);
  c->loopSoundActive = 0;
  c->loopSoundSerial = 0;
}

// A boss whose room holds no player's creature outside state 119 starts over, and the
// monsters of its fight leave with it. True when it did.
bool resetBoss(bicho* c) {
  if (!isBoss(c)) return false;
  roomBichoList* list = currentRoomBichos;
  if (list)
    for (int i = 0; i < list->count; i++) {
      const bicho* b = list->bichos[i];
      if (b->protaId != 0 && b->state != BICHO_BOSS_ASLEEP) return false;
    }
  // Looked up before anything changes, so a type missing from the table leaves the boss as it was.
  int32_t typeIndex = bichoTypeIndex(&bichoTypes, c->type);
  if (typeIndex < 0) return false;
  ::roomTerrain* terrain = c->roomTerrain;
  int32_t roomIdx = c->roomIndex;
  bichoPlacement* placement = c->placement;
  bichoPlacement* origin = c->originPlacement;
  // initBicho sets the record up afresh at the spawn point, so the four links saved above are put
  // back after it. The unique id is not among them, which is why updateRoomBichos compares ids
  // after a step.
  initBicho(c, typeIndex, c->spawnX, c->spawnY);
  c->roomTerrain = terrain;
  c->roomIndex = roomIdx;
  c->placement = placement;
  c->originPlacement = origin;
  if (list)
    for (int i = 0; i < list->count; i++) {
      bicho* b = list->bichos[i];
      // The monsters are only marked here, so the list does not shift during the loop; awakeStep
      // turns the mark into lost hp on each one's own step.
      if (b->team == 1 && !isBoss(b) && !(b->typeCopy.behaviourFlags & BEHAVIOUR_OUTLIVES_BOSS)) b->state = BICHO_GONE;
    }
  return true;
}

bool castingBlocked(const bicho* c) {
  // Any one of these effects holds back the spell launch, but only EFFECT_NO_AI also keeps
  // awakeStep from running the AI.
  for (int e : {30, 32, 40, 44, 48, 52, int(EFFECT_NO_AI)})
    if (effectOn(c, e)) return true;
  return false;
}

void stinkingTrail(bicho* c) {
  if (!curRoomItems) return;
  const itemType* cloud = findItemTypeByName("stinking cloud");
  for (int i = 0; i < curRoomItems->count; i++) {
    const item& it = curRoomItems->items[i];
    // A cloud close by, within 30 px to either side, 40 above or 20 below, suppresses a new one.
    // Without this test a creature standing still would pile up a cloud on each step.
    if (it.type == cloud && it.x >= c->x - 30 && it.x <= c->x + 30 && it.y >= c->y - 40 && it.y <= c->y + 20) return;
  }
  item* made = spawnMovingItem(curRoomItems, "stinking cloud", pix(c->x), pix(c->y - 10), 0, c->uniqueId, 0);
  if (!made) return;
  // The clouds of one creature share the attack id kept in trailZoneId.
  made->attackId = uint32_t(keptZoneId(&c->trailZoneId));
  made->side = c->team;
}

void runDown(float* timer) {
  *timer -= gameDt;
  if (*timer < 0) *timer = 0;
}

void periodicShock(bicho* c) {
  if (c->specialTimer > 0) return runDown(&c->specialTimer);
  if (curSoundEvents) queueSoundEvent(curSoundEvents, c->typeCopy.spawnSound, pix(c->x), pix(c->y), 0);
  // The wait has a fixed part of 0.2 plus a random part, so shocks neither follow each other at
  // once nor keep a steady beat.
  c->specialTimer = 0.2f + randomUpTo(1.0f);
  applyStatusEffect(c, EFFECT_SHOCKED, 0.1f, 1);
  // Unlike the auras, this box is fixed at 0 to 1000 on both axes and does not follow the
  // creature.
  if (curHitZones)
    addHitZone(curHitZones, keptZoneId(&c->shockZoneId), 0, 0, 1000, 1000, 8, 9, 0, 0, 0, 0.0f, AURA_HITS,
               c->uniqueId, ZONE_SOURCE_AREA, c->facing, 0, c->region, 0, 0);
}

void verticalRays(bicho* c) {
  if (c->specialTimer > 0) return runDown(&c->specialTimer);
  // For this special the type's speed fields take on other roles: runSpeed is the wait between
  // rays, walkSpeed is handed to the spawned ray, and the third and fourth parameters shape its
  // flight.
  c->specialTimer = c->typeCopy.runSpeed;
  if (!curRoomItems) return;
  item* ray = spawnMovingItem(curRoomItems, "rayo vertical", pix(c->x), pix(c->y - 20), pix(c->typeCopy.walkSpeed), 3, 0);
  if (!ray) return;
  ray->flightP1 = c->typeCopy.speedParam3;
  ray->flightP2 = c->typeCopy.speedParam4;
}

void typeSpecial(bicho* c) {
  switch (c->typeCopy.intParam296) {
    case SPECIAL_STINKING_TRAIL: stinkingTrail(c); break;
    case SPECIAL_SHOCKS:
      if (!editModeWorld) periodicShock(c);
      break;
    case SPECIAL_VERTICAL_RAYS:
      if (!editModeWorld) verticalRays(c);
      break;
    default: break;
  }
}

void rechargeHeldItem(bicho* c) {
  item* held = c->heldItem;
  if (!held || !held->type || !(held->type->itemFlags & ITEM_FLAG_RECHARGING) || held->charges != 0) return;
  held->rechargeCounter += gameDt;
  // effectParam2 is the wait, in the same unit as gameDt. The counter advances only while the item
  // is held and empty, and it brings back a single charge.
  if (held->rechargeCounter > float(held->type->effectParam2)) {
    held->charges = 1;
    held->rechargeCounter = 0;
  }
}

void busyGesture(bicho* c) {
  if (c->state != BICHO_BUSY) return;
  int32_t subtype = c->itemInUse && c->itemInUse->type ? c->itemInUse->type->subtype : 0;
  if (subtype == 26) c->gestureCode = c->busyKind == 1 ? 7 : 6;
  if (subtype == 34) c->gestureCode = 10;
  // busyKind is read last, so kinds 2, 3, 5 and 8 override a gesture chosen from the item's
  // subtype.
  switch (c->busyKind) {
    case 2: c->gestureCode = 11; break;
    case 3: c->gestureCode = 12; break;
    case 5: c->gestureCode = 14; break;
    case 8: c->gestureCode = 18; break;
    default: break;
  }
}

void cursedWeight(bicho* c) {
  if (!onSecondTick() || !c->bag || c->hp <= 20 || firstPlayerPaused()) return;
  float weight = 0;
  for (int i = 0; i < c->bag->count; i++) {
    const item& it = c->bag->items[i];
    if (it.type && it.type->subtype == ITEM_SUBTYPE_CURSED_WEIGHT) weight += float(it.type->damage);
  }
  // Weight that would bring hp to 20 or less is skipped whole, not reduced: at 30 hp a weight of 9
  // is dealt, a weight of 10 is not.
  if (weight != 0 && c->hp - weight > 20) damageBichoFloat(c, weight, DOT_STYLE, 1, 0);
}

// Steps 2 to 28 of a creature that is awake.
void awakeStep(bicho* c) {
  // Terrain pieces are 48 by 80 px here, so (100, 170) lies in column 2, row 2.
  c->pieceCol = int32_t(c->x / 48.0f);
  c->pieceRow = int32_t(c->y / 80.0f);
  if (c->roomTerrain) c->region = tileTypeAtPixel(*c->roomTerrain, pix(c->x), pix(c->y));

  // A frozen creature leaves the step here: its status effects, spells and AI do not run from this
  // function, and only its fall and sprite position are kept up.
  if (c->state == BICHO_FROZEN) {
    // A frozen body only falls, and shatters when it lands too hard.
    if (c->roomTerrain &&
        fallWithBounce(&c->typeCopy, &c->x, &c->y, &c->vx, &c->vy, c->roomTerrain, &c->moveMarker) == 0)
      c->hp = 0;
    c->sprite.setPos(c->x, c->y);
    return;
  }
  if ((c->typeCopy.behaviourFlags & BEHAVIOUR_DIES_IDLE) && c->state == BICHO_IDLE) c->hp = 0;
  if (c->state == BICHO_GONE) c->hp = -1000;
  // A thirtieth of the maximum goes on each tick, so full hp lasts about 30 ticks if nothing else
  // changes it.
  if (onSecondTick() && (c->typeCopy.typeFlags & TYPE_FLAG_WASTING))
    damageBichoFloat(c, float(c->maxHp) / 30.0f, 0, 0, 0);

  updateStatusEffects(c);
  const bicho* master = roomCreature(c->masterId);
  // For a creature with a database type, refreshFrameValues takes the type's own value again on
  // each pass, so the shared sight ends once the master loses the effect or leaves the room.
  if (master && effectOn(master, EFFECT_SHARED_SIGHT)) c->typeCopy.seesInvisible = 1;
  // Must come before tickAcid and tickBurning, which read the resistances.
  resetResistances(c);
  if (effectOn(c, EFFECT_REGENERATION) && onSecondTick() && c->state != BICHO_FALLEN)
    healBicho(c, float(c->effectStrength[EFFECT_REGENERATION]));
  // Halves the damage that refreshFrameValues took from the type for this pass, so the halving
  // does not build up from frame to frame. Strong and weak together cancel out: 10 becomes 20,
  // then 10 again.
  if (effectOn(c, EFFECT_WEAK)) c->typeCopy.attackDamageSingle /= 2;
  tickPoison(c);
  dropGold(c);
  tickAcid(c);
  layAuras(c);
  if (effectOn(c, EFFECT_DRAIN) && onHalfSecondTick())
    damageBichoFloat(c, float(c->effectStrength[EFFECT_DRAIN]), DOT_STYLE, 1, 0);
  tickBurning(c);

  const float delta = gameDt;
  // The body step reads the global gameDt, so the slowed value is swapped in just for that call.
  // It must be restored straight after, or the AI, the timers and the creatures that follow would
  // run slowed too.
  gameDt = scaledDelta(c);
  // A creature without hp keeps its last gesture.
  if (c->hp > 0) c->gestureCode = 0;
  c->previousStateTimer = c->stateTimer;
  bodyClassStep(c);
  gameDt = delta;

  stopLoopSound(c);
  // A boss that started over skips the rest of its step, so spells, AI and spawners do not act on
  // the fresh record in this frame. With no player to fight, this happens on each step.
  if (resetBoss(c)) return;
  if (!castingBlocked(c)) launchBichoSpell(c);
  typeSpecial(c);
  rechargeHeldItem(c);
  computeWeaponBox(c);
  busyGesture(c);
  if (!effectOn(c, EFFECT_NO_AI)) runCreatureAi(c);
  spawnerStep(c);
  cursedWeight(c);
  if (c->pendingSound) {
    if (curSoundEvents) queueSoundEvent(curSoundEvents, c->pendingSound, pix(c->x), pix(c->y), 0);
    // Cleared even when there is no sound list, so an old request does not play later.
    c->pendingSound = 0;
  }
  // A roaming creature writes its position back into its original placement, which moves its home
  // along with it; this is off in edit mode.
  if (!editModeWorld && (c->typeCopy.typeFlags & TYPE_FLAG_ROAMS_HOME) && c->originPlacement) {
    c->originPlacement->homeX = pix(c->x);
    c->originPlacement->homeY = pix(c->y);
  }
}

// Per-frame values taken again from the database type.
void refreshFrameValues(bicho* b) {
  b->hurt = 0;
  b->typeCopy.seesInvisible = b->type ? b->type->seesInvisible : b->typeCopy.seesInvisible;
  int32_t damage = b->type ? b->type->attackDamageSingle : b->typeCopy.attackDamageSingle;
  // Outside mode 0 a non-zero attackDamage replaces the type's single damage. The doubling comes
  // after it, so it applies to whichever value was chosen.
  if (gameMode != 0 && b->typeCopy.attackDamage != 0) damage = b->typeCopy.attackDamage;
  if (effectOn(b, EFFECT_STRONG)) damage *= 2;
  b->typeCopy.attackDamageSingle = damage;
  if (b->protaId != 0) {
    if (prota* p = protaOfBicho(b)) computeProtaStats(p);
    b->typeCopy.aiAttackMode = 0;
    updateBodyImage(b);
  }
}

bool roomWakes(const roomBichoList* list) {
  // Only the list of the current room can wake its sleepers; for another room's list the answer is
  // false.
  if (!curRoom || &curRoom->bichos != list) return false;
  return theWorldMap.rooms[roomIndex(curRoom->x, curRoom->y, curRoom->z)].leverTrigger != 0;
}

void ageTakenAttacks(bicho* b) {
  int i = 0;
  while (i < b->takenAttackCount && i < BICHO_TAKEN_ATTACKS) {
    b->takenAttackTimers[i] -= gameDt;
    if (b->takenAttackTimers[i] > 0) {
      i++;
      continue;
    }
    // The last entry fills the gap, and i stays put so that the moved entry is aged too. With
    // three entries and the first run out, the third lands in slot 0 and the count becomes 2.
    int last = b->takenAttackCount - 1;
    b->takenAttackIds[i] = b->takenAttackIds[last];
    b->takenAttackTimers[i] = b->takenAttackTimers[last];
    b->takenAttackCount--;
  }
  if (b->takenAttackCount > BICHO_TAKEN_ATTACKS) b->takenAttackCount = BICHO_TAKEN_ATTACKS;
}

// The unique ids that took their step in this pass.
struct stepped {
  int32_t count = 0;
  // Ids are kept instead of pointers because a record freed during the pass goes back to the pool
  // and may come to hold another creature.
  uint32_t ids[BICHO_POOL_MAX];
  // Mostly asked about an id not there yet: a count of the matches, without an early exit, is a
  // loop the compiler runs several ids at a time.
  bool has(uint32_t id) const {
    uint32_t matches = 0;
    for (int i = 0; i < count; i++) matches += ids[i] == id;
    return matches != 0;
  }
  void add(uint32_t id) {
    if (count < BICHO_POOL_MAX) ids[count++] = id;
  }
};

bool listed(const roomBichoList* list, const bicho* b) {
  // Compares addresses without reading through b, since the step may have freed that record.
  for (int i = 0; i < list->count; i++)
    if (list->bichos[i] == b) return true;
  return false;
}

}  // namespace

void computeBichoHitBox(bicho* b) {
  if (b->state == BICHO_FALLEN) {
    b->boxLeft = b->boxTop = b->boxRight = b->boxBottom = 0;
    return;
  }
  // The fallback when either mark is missing: 16 px to each side and above, reaching 16 px below
  // only when alignY is 2. Marks are used as a pair or not at all.
  float left = b->x - 16, top = b->y - 16, right = b->x + 16;
  float bottom = b->typeCopy.alignY == 2 ? b->y + 16 : top;
  float x[2], y[2];
  int found[2];
  spriteColorSpotPair(b->sprite, HIT_BOX_MARK, x, y, found);
  if (found[0] && found[1]) {
    left = x[0];
    top = y[0];
    right = x[1];
    bottom = y[1];
  }
  b->boxLeft = pix(left);
  b->boxTop = pix(top);
  b->boxRight = pix(right);
  b->boxBottom = pix(bottom);
}

void computeWeaponBox(bicho* b) {
  const bichoType& t = b->typeCopy;
  // The box relative to the creature is worked out once and kept; only its placing in the room,
  // below, is redone on each call. A change of weapon or type values shows only after
  // weaponBoxReady has been cleared.
  if (!b->weaponBoxReady) {
    int32_t box[4] = {0, 0, 0, 0};
    const item* held = b->heldItem && b->heldItem->type ? b->heldItem : nullptr;
    if (!held) {
      // The marks of the sprite as drawn unmirrored at the origin.
      t_sprite at = b->sprite;
      at.setFlipX(0);
      at.setPos(0, 0);
      float x0, y0, x1, y1;
      if (spriteColorSpot(at, WEAPON_BOX_MARK, &x0, &y0, 0) && spriteColorSpot(at, WEAPON_BOX_MARK, &x1, &y1, 1)) {
        box[0] = pix(x0);
        box[1] = pix(y0);
        box[2] = pix(x1);
        box[3] = pix(y1);
      }
      // The four parameters are x, y, width and height, and a non-zero x makes them replace the
      // sprite marks: 10, -20, 30, 15 gives the edges 10, -20, 40, -5.
      if (t.intParam272 != 0) {
        box[0] = t.intParam272;
        box[1] = t.intParam276;
        box[2] = t.intParam272 + t.intParam280;
        box[3] = t.intParam276 + t.intParam284;
      }
    } else {
      static const int32_t BY_SUBTYPE[3][4] = {{-6, -30, 38, -10}, {10, -30, 80, -10}, {-6, -60, 44, 0}};
      int row = held->type->subtype == 4 ? 0 : held->type->subtype == 10 ? 1 : 2;
      // With a weapon in hand the same four parameters are offsets added to the four edges, not a
      // position and a size.
      box[0] = BY_SUBTYPE[row][0] + t.intParam272;
      box[1] = BY_SUBTYPE[row][1] + t.intParam276;
      box[2] = BY_SUBTYPE[row][2] + t.intParam280;
      box[3] = BY_SUBTYPE[row][3] + t.intParam284;
    }
    for (int i = 0; i < 4; i++) b->weaponBox[i] = pix(float(box[i]) * t.scale);
    b->weaponBoxReady = 1;
  }
  float f = float(b->facing);
  // Facing multiplies only the x offsets. At x = 100 with a facing of -1, offsets of -6 and 38
  // become 106 and 62, so the edges are sorted below to keep left before right.
  int32_t l = pix(b->x + float(b->weaponBox[0]) * f), r = pix(b->x + float(b->weaponBox[2]) * f);
  int32_t top = pix(b->y + float(b->weaponBox[1])), bottom = pix(b->y + float(b->weaponBox[3]));
  b->weaponBoxWorld[0] = l < r ? l : r;
  b->weaponBoxWorld[2] = l < r ? r : l;
  b->weaponBoxWorld[1] = top < bottom ? top : bottom;
  b->weaponBoxWorld[3] = top < bottom ? bottom : top;
}

void bichoAiStep(bicho* c) {
  // A sleeper with a positive timer counts down and takes its step in the same frame the timer
  // runs out. A timer of 0 means sleep without an end of its own, which updateRoomBichos handles.
  if (c->state == BICHO_ASLEEP && c->wakeTimer > 0) {
    c->wakeTimer -= gameDt;
    if (c->wakeTimer > 0) return;
    c->wakeTimer = 0;
    c->state = BICHO_IDLE;
  }
  currentProta = protaOfBicho(c);
  awakeStep(c);
  currentProta = nullptr;
}

void updateRoomBichos(roomBichoList* list) {
  profileSection(PROFILE_BICHOS, 1);
  // The whole list is refreshed before the first step, so a creature that looks at another during
  // its step finds values of this frame.
  for (int i = 0; i < list->count; i++) refreshFrameValues(list->bichos[i]);
  for (int i = 0; i < list->count; i++) list->bichos[i]->lightExposure = -1;

  const bool wakes = roomWakes(list);
  profileSection(PROFILE_BICHOS, 2);
  stepped done;
  int i = 0;
  while (i < list->count) {
    bicho* b = list->bichos[i];
    if (done.has(b->uniqueId)) {
      i++;
      continue;
    }
    const uint32_t steppedId = b->uniqueId;
    done.add(steppedId);
    // A sleeper without a timer waits for the room's lever trigger. Waking only changes its state;
    // its first real step comes in the next pass.
    if (b->state == BICHO_ASLEEP && b->wakeTimer == 0) {
      if (wakes) b->state = BICHO_IDLE;
      i++;
      continue;
    }
    bichoAiStep(b);
    // A step may take creatures out of the list; the scan then starts over, skipping those
    // that stepped.
    bool inPlace = i < list->count && list->bichos[i] == b;
    if (inPlace || listed(list, b)) {
      // A boss that started over carries a new id: it has stepped all the same. (The id it
      // stepped with was added just now, or refused by a full record, which refuses it again.)
      if (b->uniqueId != steppedId && !done.has(b->uniqueId)) done.add(b->uniqueId);
      // Done after the step so that the box fits the new position and sprite. Bosses are left out
      // of this call.
      if (!isBoss(b)) computeBichoHitBox(b);
    }
    // Going on from i + 1 after a shift would miss creatures: in A, B, C, if B's step removes A,
    // then C drops to slot 1 and slot 2 is past the end.
    i = inPlace ? i + 1 : 0;
  }

  profileSection(PROFILE_BICHOS, 3);
  // Aged after the stepping, so an attack recorded during this pass already loses one frame of its
  // time here.
  for (int k = 0; k < list->count; k++) ageTakenAttacks(list->bichos[k]);
  profileSection(PROFILE_BICHOS, 0);
}
