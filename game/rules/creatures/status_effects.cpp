// Status effects of creatures: the slots, their ageing and ends, healing, and the item target
// checks that creatures and players share.
#include "game/rules/creatures/status_effects.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/behaviour.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/hit_zones.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/creatures/spell_impact.h"
#include "game/rules/creatures/fx_records.h"
#include "game/rules/base/sound_registry.h"
#include "game/rules/base/game_state.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/room_edit.h"

namespace {

// Keeps the timed effects of creatures and decides on whom items and spells may be used.
// applyStatusEffect asks canApplyEffect, picks a slot and sets its timer and strength;
// updateStatusEffects runs the timers down by gameDt and hands a slot that ends to slotEnded. A
// slot is on while its timer is not 0. After a change countActiveEffects must run, because ageing
// and the harmful count stop early when effectCount is 0. For targets, pickTarget scans the room
// with isValidItemTarget, which relies on canUseItemOn, which in turn shares canApplyEffect with
// the timed effects.
constexpr int SOUND_FIELD_ACID = 23;
constexpr uint32_t SPARKLE_COLOUR = 0xB0CCFF;
constexpr int EFFECT_STOP = 40, EFFECT_POISON_WARD = 16, EFFECT_WEREWOLF = 43, EFFECT_SLOW_POISON = 53;
constexpr int EFFECT_NEVER_ENDS = 64, EFFECT_CONFUSED = 82, EFFECT_HELD = 32;
constexpr uint32_t BEHAVIOUR_UNCONVERTIBLE = 1u << 11;
constexpr uint32_t BEHAVIOUR_GOLD = 1u << 27;
constexpr uint32_t TYPE_FLAG_UNTOUCHABLE = 1u << 26;
constexpr uint32_t TYPE_FLAG_BIG_TARGETS = 1u << 22;
constexpr int32_t SPELL_FLAG_PLAYERS_ONLY = 1 << 1;
constexpr int MONSTER_LIVING_HUMANOID = 2, MONSTER_SKELETON = 6, MONSTER_GHOST = 11;
constexpr int RES_FIRE = 12, RES_MAGIC = 13;

bool effectOn(const bicho* b, int e) { return b->effectTimer[e] != 0.0f; }
bool isBoss(const bicho* b) { return b->typeCopy.moveType == MOVE_TYPE_BOSS; }
int32_t resistance(const bicho* b, int k) { return b->typeCopy.resistances[k]; }

uint32_t kindColour(int kind) {
  return kind >= 0 && kind < MAGIA_KINDS ? uint32_t(magiaBlock.effectColour[kind]) : 0;
}

// The slot of a family of four (first..first + 3) for a new application, or -1: a free slot,
// else the weakest (the shortest of equal strengths) that the new one outdoes.
int familySlot(bicho* b, int first, float duration, int32_t strength) {
  for (int s = first; s < first + 4; s++)
    if (b->effectTimer[s] == 0) return s;
  // With strengths 3, 2, 2, 5 and times 9, 4, 6, 8 the second slot is chosen. A new strength 2 for
  // 3 does not outdo it and gives -1; strength 3 for 1 does.
  int best = first;
  for (int s = first + 1; s < first + 4; s++) {
    if (b->effectStrength[s] < b->effectStrength[best] ||
        (b->effectStrength[s] == b->effectStrength[best] && b->effectTimer[s] < b->effectTimer[best]))
      best = s;
  }
  bool outdone = b->effectStrength[best] < strength ||
                 (b->effectStrength[best] == strength && b->effectTimer[best] < duration);
  if (!outdone) return -1;
  // Clearing the loser makes applyStatusEffect treat the slot as fresh, so a stronger but shorter
  // application runs for its own duration and not for the old one.
  b->effectTimer[best] = 0;
  b->effectStrength[best] = 0;
  return best;
}

bool seatPaused(const bicho* b) {
  if (b->protaId == 0) return false;
  const player* seat = playerOfBicho(b);
  return seat && seat->paused;
}

// The werewolf's curse ends in a werewolf at the cursed creature's place; the creature itself
// is gone either way.
void becomeWerewolf(bicho* b) {
  bicho* w = allocBicho(&bichoPool);
  if (w) {
    initBichoByName(w, "werewolf cota", b->x, b->y);
    w->team = 1;
    w->summonerId = b->uniqueId;
    w->facing = b->facing;
    // A werewolf that cannot enter the room must go back to the pool, or its entry would stay
    // taken.
    if (!currentRoomBichos || !addBichoToRoom(currentRoomBichos, w, b->roomIndex, 0)) freeBicho(&bichoPool, w);
  }
  b->hp = 0;
}

// Runs after the timer has been set to 0 and the active slots counted again. Ending effect 43 sets
// hp to 0, yet the ageing loop still goes on through the later slots.
void slotEnded(bicho* b, int slot) {
  if (slot >= 10 && slot <= 23) recordFxBichoAuraSpin(curRegistro, b->uniqueId, &b->typeCopy, kindColour(slot));
  if (slot == EFFECT_CONFUSED) resetAi(b);
  if (slot == EFFECT_WEREWOLF) becomeWerewolf(b);
}

bool hasLootOfTypeId(const bicho* b, int32_t id) {
  for (const itemType* t : b->typeCopy.lootItems)
    if (t && t->id == id) return true;
  return false;
}

bool heldSubtypeIs(const bicho* b, int32_t a, int32_t c) {
  if (!b->heldItem || !b->heldItem->type) return false;
  int32_t s = b->heldItem->type->subtype;
  return s == a || s == c;
}

// The resistance a damage type or, without one, a damage class meets; -1 for none.
int resistanceIndexOf(const itemType* t) {
  // The damage type wins, and the class is asked only when the type is 0: class 47 then gives 15,
  // while class 22 gives -1.
  int idx = t->damageType;
  if (idx == 0) {
    switch (t->damageClass) {
      case 18: idx = 7; break;
      case 19: idx = 8; break;
      case 20: idx = 9; break;
      case 21: idx = 14; break;
      case 24: idx = 12; break;
      case 25: idx = 13; break;
      case 47: idx = 15; break;
      case 48: idx = 10; break;
      case 49: idx = 11; break;
      default: return -1;
    }
  }
  // Callers index the resistances with this result, so a type outside the table must become -1.
  return idx >= 0 && idx < BICHO_RESISTANCES ? idx : -1;
}

// The modes that isValidItemTarget limits to the user's own team or to the user itself.
// canUseItemOn lets them pass a very low resistance.
bool friendlyMode(int32_t mode) { return mode == 2 || mode == 3 || mode == 5 || mode == 6; }

bool roomEditAllowed(const bicho* target, const itemType* t) {
  room* r = curRoom;
  if (!r) return false;
  // Effects 253 and 254 take pixels, the other two take cells of 48 by 80: (100, 240) becomes
  // column 2, row 3 - 1 = 2.
  int32_t x = int32_t(target->x), y = int32_t(target->y);
  switch (t->effectId) {
    case 253: return applyRoomEdit(r, 0, x, y, target->facing, t->effectParam1, t->effectParam2) != 0;
    case 254: return placeBichoInRoom(r, 0, x, y, target->facing, t->effectParam1, -1) != 0;
    case 255: return placeSaiInRoom(r, 0, x / 48, y / 80 - 1, t->effectParam1, -1) != 0;
    default: return placeFigureInRoom(r, 0, x / 48, y / 80 - 1, target->facing, t->effectParam1) != 0;
  }
}

float distanceBetween(const bicho* a, const bicho* b) {
  float dx = a->x - b->x, dy = a->y - b->y;
  return std::sqrt(dx * dx + dy * dy);
}

// The range test must come first, since the id indexes both the timers and the magia table. An
// instant effect such as 205 has no slot and so never counts as running.
bool effectRunsOn(const bicho* b, const itemType* t) {
  return t && t->effectId > 0 && t->effectId < BICHO_EFFECT_SLOTS && effectOn(b, t->effectId) &&
         magiaBlock.effectStacks[t->effectId] == 0 && t->repeats == 0;
}

}  // namespace

void applyStatusEffect(bicho* b, int32_t kind, float duration, int32_t strength) {
  if (!b || kind < 0 || kind >= BICHO_EFFECT_SLOTS) return;
  // A player stopped for 8 gets 3; other creatures keep the full 8.
  if (b->protaId && kind == EFFECT_STOP && duration > 3.0f) duration = 3.0f;
  if (!canApplyEffect(b, kind)) return;
  int slot = kind;
  if (kind == 1) {
    // Scaled before familySlot, which compares durations: 10 becomes 15, 20 or 30 at difficulty 1,
    // 2 or 3.
    if (difficulty == 1) duration *= 1.5f;
    else if (difficulty == 2) duration *= 2.0f;
    else if (difficulty == 3) duration *= 3.0f;
    slot = familySlot(b, 1, duration, strength);
  } else if (kind == 5) {
    // Set before the slot is chosen, so the sound is requested even when all four slots turn the
    // acid away.
    b->pendingSound = gameSound.named[SOUND_FIELD_ACID];
    slot = familySlot(b, 5, duration, strength);
  }
  if (slot < 0) return;
  // A slot that ran out keeps its last strength. Without this reset, a weaker new effect would be
  // refused by the next check.
  if (b->effectTimer[slot] == 0) {
    b->forceSync = 1;
    b->effectStrength[slot] = 0;
  }
  if (b->effectStrength[slot] != 0 && strength < b->effectStrength[slot]) return;
  b->effectStrength[slot] = strength;
  // Strength and time rise separately: strength 6 for 2, laid over strength 5 with 4 left, gives
  // strength 6 and still 4 left.
  if (b->effectTimer[slot] < duration) {
    b->effectTimer[slot] = duration;
    b->effectDuration[slot] = duration;
  }
  if (slot >= 20 && slot <= 23) recordFxBichoSparkle(curRegistro, b->uniqueId, SPARKLE_COLOUR);
  countActiveEffects(b);
}

void updateStatusEffects(bicho* b) {
  if (!b || b->effectCount == 0 || seatPaused(b)) return;
  const float t = gameDt;
  const bool slowPoison = effectOn(b, EFFECT_SLOW_POISON);
  for (int slot = 0; slot < BICHO_EFFECT_SLOTS; slot++) {
    // Most slots are off: eight at a time are passed over while all of them are 0 (either
    // sign). Each group is looked at when the loop reaches it, after what the slots before it did.
    if (slot % 8 == 0 && slot + 8 <= BICHO_EFFECT_SLOTS) {
      uint32_t bits[8];
      std::memcpy(bits, &b->effectTimer[slot], sizeof bits);
      uint32_t any = 0;
      // The mask drops the sign bit, so that -0.0 counts as off too.
      for (uint32_t v : bits) any |= v & 0x7FFFFFFFu;
      if (any == 0) {
        // Seven here and one from the loop lead to the next group. Of 110 slots the last six,
        // 104..109, fill no group and are looked at singly.
        slot += 7;
        continue;
      }
    }
    float& timer = b->effectTimer[slot];
    if (timer == 0 || timer >= EFFECT_PERMANENT) continue;
    timer -= t;
    // Giving half the step back makes poison age at half speed, so it lasts twice as long: a frame
    // of 0.02 takes off 0.01.
    if (slot >= 1 && slot <= 4 && slowPoison) timer += t / 2;
    // Slot 64 may sink below 0 without ending, and a negative timer still reads as on.
    if (timer > 0 || slot == EFFECT_NEVER_ENDS) continue;
    // An overshoot must become exactly 0, because effectOn takes any other value as running.
    timer = 0;
    countActiveEffects(b);
    b->forceSync = 1;
    slotEnded(b, slot);
  }
}

int32_t countHarmfulEffects(const bicho* b) {
  if (b->effectCount == 0) return 0;
  int32_t n = 0;
  for (int slot = 0; slot < BICHO_EFFECT_SLOTS; slot++)
    if (effectOn(b, slot) && isHarmfulEffect(slot)) n++;
  return n;
}

void healBicho(bicho* b, float amount) {
  float before = b->hp;
  b->hp += amount;
  if (b->hp > float(b->maxHp)) b->hp = float(b->maxHp);
  if (b->protaId) {
    prota* p = protaOfBicho(b);
    // Only the points really gained are counted: 25 on a creature with 90 of 100 life adds 10
    // here, while the number shown is 25.
    if (p) p->estadisticas[STATISTIC_HEALED] += int32_t(b->hp - before);
  }
  recordFxFloatingNumber(curRegistro, int32_t(amount), int32_t(b->x), b->boxTop, 2);
}

bool canApplyEffect(const bicho* b, int32_t id) {
  const bichoType& t = b->typeCopy;
  // These cases mostly refuse, and a break leads on to the checks below. Effect 240 is answered
  // here outright, before the test for a fixed body.
  switch (id) {
    case 205: if (b->hp == float(b->maxHp)) return false; break;
    case 221: if (b->maxHp > 20 || t.bodyClass == BODY_FIXED) return false; break;
    case 229:
      if (t.monsterKind != MONSTER_SKELETON || isBoss(b) || (t.behaviourFlags & BEHAVIOUR_UNCONVERTIBLE)) return false;
      break;
    case 265: if (!effectOn(b, EFFECT_WEREWOLF)) return false; break;
    case 242: if (t.behaviourFlags & BEHAVIOUR_UNCONVERTIBLE) return false; break;
    case 76: if (t.monsterKind != MONSTER_LIVING_HUMANOID) return false; break;
    case 243: if (t.bodyClass != BODY_HUMANOID) return false; break;
    case 32: if (t.monsterKind == MONSTER_SKELETON) return false; break;
    case 240: return t.intParam296 == 6;
    default: break;
  }
  // These three need poison in at least one of its four slots, so that they are not spent on a
  // healthy creature.
  if ((id == 53 || id == 58 || id == 204) && !effectOn(b, 1) && !effectOn(b, 2) && !effectOn(b, 3) && !effectOn(b, 4))
    return false;
  if (id == 227 && resistance(b, RES_FIRE) < -99) return false;
  if (id != 221 && t.bodyClass == BODY_FIXED) return false;
  switch (id) {
    case 237: return b->heldItem != nullptr;
    case 230: return heldSubtypeIs(b, 1, 6);
    case 231: return heldSubtypeIs(b, 1, 4);
    case 232: return heldSubtypeIs(b, 3, 7);
    case 233: return heldSubtypeIs(b, 10, 6);
    case 64: return (t.behaviourFlags & BEHAVIOUR_GOLD) || hasLootOfTypeId(b, ITEM_TYPE_TOKEN);
    // A running effect 15 wards off 44 and 47, as effect 14 wards off 30 in the next case.
    case 44: case 47: return !effectOn(b, 15) && resistance(b, RES_MAGIC) >= -999;
    case 30: return b->protaId == 0 && !effectOn(b, 14) && resistance(b, RES_FIRE) > -1000;
    default: return true;
  }
}

bool canUseItemOn(const bicho* target, const itemType* type, const bicho* user) {
  if (!target || !type) return false;
  // An item that carries an effect through its linked type is judged by that type; the use mode
  // further down still comes from the item itself.
  const itemType* e = type->linkedItemType && type->linkedItemType->effectId ? type->linkedItemType : type;
  if ((e->spellFlags & SPELL_FLAG_PLAYERS_ONLY) && target->protaId == 0) return false;
  if (target->type && (target->type->typeFlags & TYPE_FLAG_UNTOUCHABLE)) return false;
  if (!canApplyEffect(target, e->effectId)) return false;
  const int32_t amount = e->effectParam1;
  // A negative amount asks for at least 50 missing points: with a maximum of 200 the target may
  // have 150 at most.
  if (e->effectId == 205 && amount < 0 && target->hp > float(target->maxHp - 50)) return false;
  if (e->effectId == 223 && user) {
    int kind = target->typeCopy.monsterKind;
    // The target must survive the loss of the amount and the user must have life to regain.
    if (target->hp <= float(amount) || user->hp >= float(user->maxHp) || (kind >= 6 && kind <= 11)) return false;
  }
  if (e->effectId == 224 && user) {
    if (target == user) return false;
    float limit = float(user->maxHp) * float(amount) / 100.0f;
    float missing = float(target->maxHp) - target->hp;
    float given = missing < limit ? missing : limit;
    // With a user maximum of 200 and an amount of 40 the limit is 80. A target missing 15 is
    // refused, as 15 is not above 80 / 4 = 20; one missing 30 passes if the user is at full life.
    if (given <= limit / 4 || user->hp < float(user->maxHp)) return false;
  }
  if (e->damageClass == 22) {
    int kind = target->typeCopy.monsterKind;
    if (kind == MONSTER_SKELETON || kind == MONSTER_GHOST) return false;
  }
  int idx = resistanceIndexOf(e);
  if (idx >= 0 && target->typeCopy.resistances[idx] < -99 && !friendlyMode(type->useMode)) return false;
  // The next linked type is checked by its damage type alone, and here the friendly modes get no
  // exception.
  if (e->linkedItemType && e->linkedItemType->damageType != 0) {
    int linked = e->linkedItemType->damageType;
    if (linked >= 0 && linked < BICHO_RESISTANCES && target->typeCopy.resistances[linked] < -99) return false;
  }
  if (e->effectId == 236) {
    const prota* p = target->protaId ? protaOfBicho(target) : nullptr;
    // Only a player's creature below the spell's level qualifies: level 5 accepts players up to
    // level 4.
    if (!p || protaLevel(p) >= e->level) return false;
  }
  if (e->effectId >= 253 && e->effectId <= 256 && !roomEditAllowed(target, e)) return false;
  return true;
}

bool isValidItemTarget(bicho* user, bicho* target, const itemType* type, int32_t* bestDistance) {
  if (!user || !target || !type) return false;
  const int32_t m = type->useMode;
  if (m == 0 || target->state == BICHO_FALLEN) return false;
  // Confusion lifts the relation test, so a confused user may also aim mode 1 at teams it has no
  // quarrel with.
  if (m == 1 && !effectOn(user, EFFECT_CONFUSED) && teamRelation(user, target) == 0) return false;
  if (target->team == 2 && user->protaId == 0) return false;
  if (m == 2 || m == 3 || m == 6) {
    if (target->team != user->team) return false;
    // Mode 6 stays within the team and there takes only the user, its current target or members of
    // team 1.
    if (m == 6 && target->uniqueId != user->targetId && target != user && target->team != 1) return false;
    if (m == 3 && target == user) return false;
  }
  if (m == 4 && target->team == user->team) return false;
  if (m == 5 && target != user) return false;
  if (target != user && !canTarget(user, target)) return false;
  if (user->masterId && effectOn(target, EFFECT_HELD)) return false;
  if (!canUseItemOn(target, type, user)) return false;
  if (target != user && (effectRunsOn(target, type) || effectRunsOn(target, type->linkedItemType))) return false;
  if (target->state == BICHO_FROZEN || target->state == BICHO_BOSS_ASLEEP || target->state == BICHO_ASLEEP)
    return false;
  // The user counts as 9999 away, so it loses to any smaller limit. In mode 6 pickTarget brings it
  // back when nobody else was found.
  float d = target == user ? 9999.0f : distanceBetween(user, target);
  // Equal distance still passes. The stored distance loses its fraction, so after a target at
  // 100.7 the next must be within 100.
  if (d > float(*bestDistance)) return false;
  if ((user->typeCopy.typeFlags & TYPE_FLAG_BIG_TARGETS) && target->maxHp < 401) return false;
  *bestDistance = int32_t(d);
  return true;
}

void pickTarget(bicho* b, const itemType* type) {
  b->attackTargetId = 0;
  if (!type) return;
  int32_t range = b->typeCopy.targetRange;
  // An item can only shorten the creature's range: 300 against 500 gives 300, and 0 sets no limit
  // of its own.
  if (type->targetRange != 0 && type->targetRange < range) range = type->targetRange;
  const int32_t m = type->useMode;
  if (m == 0) return;
  if (m == 5) {
    if (canUseItemOn(b, type, b)) b->attackTargetId = b->uniqueId;
    return;
  }
  roomBichoList* list = currentRoomBichos;
  if (m == 7) {
    // Mode 7 pairs teams 0 and 8 with each other and takes the nearest, with neither the range nor
    // the validity checks applied.
    int32_t wanted = b->team == 0 ? 8 : b->team == 8 ? 0 : -1;
    if (wanted < 0 || !list) return;
    float best = 0;
    for (int i = 0; i < list->count; i++) {
      const bicho* c = list->bichos[i];
      if (c == b || c->team != wanted) continue;
      float d = distanceBetween(b, c);
      if (b->attackTargetId == 0 || d < best) {
        best = d;
        b->attackTargetId = c->uniqueId;
      }
    }
    return;
  }
  // Trying the current target first shrinks the range to its distance, so another creature
  // replaces it only by being about as near or nearer.
  if (m == 1 && b->targetId && list) {
    bicho* current = getRoomBicho(list, b->targetId, 0);
    if (current && isValidItemTarget(b, current, type, &range)) b->attackTargetId = current->uniqueId;
  }
  if (list) {
    for (int i = 0; i < list->count; i++) {
      bicho* c = list->bichos[i];
      // Each acceptance shrinks the range, so the last id written belongs to the nearest suitable
      // creature.
      if (isValidItemTarget(b, c, type, &range)) b->attackTargetId = c->uniqueId;
    }
  }
  if (m == 6 && b->attackTargetId == 0) b->attackTargetId = b->uniqueId;
}

uint32_t teamRelation(const bicho* a, const bicho* b) {
  if (a->team < 0 || a->team >= TEAM_MAX || b->team < 0 || b->team >= TEAM_MAX) return 0;
  return teamRelations[a->team][b->team];
}
