// The hit pass, every zone of the room over its creatures with each strike resolved, and the kill
// pass that follows it: every creature at life 0 or below is revived, kept dead (a player's body)
// or dies with its rewards.
#include "game/rules/creatures/hit_pass.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/random.h"
#include "engine/core/utils.h"
#include "engine/text/wtext.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/challenges.h"
#include "game/rules/characters/equipment.h"
#include "game/rules/characters/history.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/prota_update.h"
#include "game/rules/creatures/behaviour.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/boss_script.h"
#include "game/rules/creatures/bosses.h"
#include "game/rules/creatures/bosses_10_to_14.h"
#include "game/rules/creatures/creature_services.h"
#include "game/rules/creatures/fixed_objects.h"
#include "game/rules/creatures/hit_effect.h"
#include "game/rules/creatures/hit_zones.h"
#include "game/rules/creatures/humanoid.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/creatures/spawners.h"
#include "game/rules/creatures/spell_impact.h"
#include "game/rules/creatures/status_effects.h"
#include "game/rules/creatures/world_log.h"
#include "game/rules/creatures/fx_records.h"
#include "game/rules/base/game_words.h"
#include "game/rules/characters/mp_records.h"
#include "game/rules/base/sound_registry.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_text.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/sais.h"

namespace {

constexpr int EFFECT_KEEP_GOOD_ON_DEATH = 25;
constexpr int EFFECT_REVIVE = 77;
constexpr int EFFECT_LIFE_TRANSFER = 102;
constexpr int EFFECT_TURNED = 76, EFFECT_FOLLOWER = 75, EFFECT_DOUBLE_FAVOUR = 84;
constexpr int SKILL_NECROMANCY = 14, SKILL_DIVINE_FAVOUR = 15;
constexpr int STAT_MORE_FAVOUR = 11, STAT_SAVES_EQUIPMENT = 18;
constexpr int LINE_EQUIPMENT_SAVED = 869;
constexpr int STATE_FROZEN = 116, STATE_AIR = 103, STATE_DEAD = 118;
constexpr int SOUND_SHATTER = 15, SOUND_REVIVAL = 25, SOUND_DEATH_FIRST = 57, SOUND_DEATH_OTHER = 58,
              SOUND_DEATH_JINGLE = 136;
// Threshold read by creatureDies: a creature whose life is at -999 or lower goes out with no
// splash, loot, experience or quest count, while the explosion, linked sais and removal still run.
constexpr float REMOVED_LIFE = -999.0f;
constexpr uint32_t TYPE_FOUR_SPLASHES = 1u << 15;
constexpr uint32_t BEHAVIOUR_BODY_PARTS = 1u << 5;
constexpr int32_t EXTRA_EXPLODES = 13, EXTRA_USES_ITEM = 14, EXTRA_USES_ITEM_UNKILLED = 16;
constexpr int BOSS_DOOR_CODE = 64;
constexpr pieza BOSS_DOOR_OPEN = 16;

// The index is the distance from the start of the type table, so it holds only while b->type
// points into bichoTypes.records; a creature without a type counts as index 0.
int32_t typeIndexOf(const bicho* b) { return b->type ? int32_t(b->type - bichoTypes.records) : 0; }

void queueAt(int32_t soundId, const bicho* b, int range = 0) {
  if (curSoundEvents && soundId > 0) queueSoundEvent(curSoundEvents, soundId, int(b->x), int(b->y), range);
}

// Zeroes timers and durations but leaves effectStrength as it was, since running() looks at the
// timer alone. The recount must follow any direct change of a timer, because absorbed() skips its
// whole test when effectCount is 0.
void clearEffects(bicho* b) {
  std::memset(b->effectTimer, 0, sizeof b->effectTimer);
  std::memset(b->effectDuration, 0, sizeof b->effectDuration);
  countActiveEffects(b);
}

void deathSplash(bicho* b) {
  const bichoType& t = b->typeCopy;
  float cx = 0, cy = 0;
  bichoTypeHitBoxCentre(&t, &cx, &cy);
  cx += b->x;
  cy += b->y;
  if (t.intParam632) {
    if (t.typeFlags & TYPE_FOUR_SPLASHES) {
      // Bit 0 of k picks the side and bit 1 the height, so k = 0 lands at (-20, -20) from the
      // centre, 1 at (+20, -20), 2 at (-20, +20) and 3 at (+20, +20).
      for (int k = 0; k < 4; k++)
        recordFxSplash(curRegistro, cx + (k & 1 ? 20.0f : -20.0f), cy + (k & 2 ? 20.0f : -20.0f), t.intParam632,
                       t.intParam636, t.intParam640, 1.0f, b->state);
    } else {
      recordFxSplash(curRegistro, cx, cy, t.intParam632, t.intParam636, t.intParam640, 1.0f, b->state);
    }
  }
  if (t.behaviourFlags & BEHAVIOUR_BODY_PARTS) recordFxBodyParts(curRegistro, cx, cy, typeIndexOf(b), b->facing);
}

// The stored pointer wins while its creature still has a nonzero id; after that the attacker's id
// is looked up in the given list. The result can be null, and callers must test it.
bicho* killerOf(roomBichoList* list, const bicho* b) {
  if (b->lastAttacker && b->lastAttacker->uniqueId != 0) return b->lastAttacker;
  return b->lastAttackerId ? getRoomBicho(list, b->lastAttackerId, 0) : nullptr;
}

// Credit is tried in order: the killer's own character, then the character of the killer's master,
// so that a follower's kills pay its leader. Outside game mode 0 a dead creature of team 1 still
// rewards somebody when neither is found.
prota* rewardedProta(roomBichoList* list, const bicho* b) {
  bicho* killer = killerOf(list, b);
  if (killer) {
    if (prota* p = protaOfBicho(killer)) return p;
    if (killer->masterId)
      if (prota* p = protaOfBicho(getRoomBicho(list, killer->masterId, 0))) return p;
  }
  if (gameMode != 0 && b->team == 1) {
    // Walks from the end, so the last creature in the list with a protaId takes the reward.
    for (int i = list->count - 1; i >= 0; i--)
      if (list->bichos[i]->protaId) return protaOfBicho(list->bichos[i]);
  }
  return nullptr;
}

// Effect 102: the nearest player's creature of the same team gives its life. False when none.
bool transferLife(roomBichoList* list, bicho* c) {
  bicho* ally = nullptr;
  int32_t best = 0;
  for (int i = 0; i < list->count; i++) {
    bicho* o = list->bichos[i];
    if (o == c || o->team != c->team || !o->protaId) continue;
    // The distance is cut to a whole number and compared strictly, so of two allies equally near
    // the earlier in the list is chosen.
    int32_t d = int32_t(std::hypot(o->x - c->x, o->y - c->y));
    if (!ally || d < best) ally = o, best = d;
  }
  if (!ally) return false;
  // The ally's share of life is carried over, not its points: an ally at 50 of 200 gives a
  // creature with a maximum of 120 a quarter, 30. The result is then held between 2 and the
  // maximum, the floor of 2 winning, so the receiver ends above 0 even when the ally's maximum is
  // 0.
  float share = ally->maxHp > 0 ? ally->hp / float(ally->maxHp) * float(c->maxHp) : 0;
  share = std::trunc(share);
  if (share > float(c->maxHp)) share = float(c->maxHp);
  if (share < 2) share = 2;
  c->hp = share;
  // The ally is only marked here. killPass returns right after a transfer, so it is a later pass
  // that finds the ally at life 0 and deals with it.
  ally->hp = 0;
  c->effectTimer[EFFECT_LIFE_TRANSFER] = 0;
  countActiveEffects(c);
  c->vx = 0;
  c->vy = -500;
  c->state = STATE_AIR;
  markBichoPlayerChanged(c);
  // Twenty-five puffs are spread from the saved creature towards the ally; f runs from 0 to 0.96,
  // so the last one stops just short of the ally.
  for (int k = 0; k < 25; k++) {
    float f = float(k) / 25.0f;
    recordFxPuff(curRegistro, c->x + (ally->x - c->x) * f, c->y + (ally->y - c->y) * f, 0x7E00FF, 1.0f, 1.0f,
                 0.01f * float(k));
  }
  return true;
}

// A multiplayer death wears the equipment down unless the items' stat 18 saves it; arcade games,
// custom-map editing and characters of level 4 or less keep theirs.
void wearEquipmentAtDeath(bicho* c, prota* p) {
  if (gameWords->customMapEditing || gameWords->arcadeMap || !p || protaLevel(p) <= 4 || !c->bag) return;
  if (float(rnd(100)) < sumItemStat(c->bag, STAT_SAVES_EQUIPMENT, 0, 0, 1)) {
    recordFxFloatingText(curRegistro, LINE_EQUIPMENT_SAVED, int32_t(c->x), int32_t(c->y) - 40, 0xFFFFFF);
    return;
  }
  if (mp_mode != 0 && gameWords->mp_pvp) return;
  for (int i = 0; i < c->bag->count; i++) {
    item& it = c->bag->items[i];
    // Only worn items lose quality, and subtype 21 is exempt even when worn.
    if (it.state != ITEM_WORN || !it.type || it.type->subtype == 21) continue;
    // Four points per death with a floor of 0: quality 10 becomes 6, and 4 or less becomes 0.
    it.quality = it.quality > 4 ? it.quality - 4 : 0;
    it.lastSentState = -1;
  }
}

// Runs once per death: it leaves the body in the list at STATE_DEAD, and killPass skips creatures
// already in that state. Game mode 0 takes the equipment off, while the other modes wear it down
// instead.
void playerDies(roomBichoList* list, bicho* c) {
  player* seat = playerOfBicho(c);
  bicho* killer = killerOf(list, c);
  // The placement's flags value serves as the message id for the victim's queue, with 0 meaning no
  // message.
  if (killer && killer->originPlacement && killer->originPlacement->flags && seat)
    queueMessageId(seat->queue, killer->originPlacement->flags);
  markBichoPlayerChanged(c);
  prota* p = protaOfBicho(c);
  if (p) p->head.consumableCounter = 0;
  if (gameMode != 0) {
    wearEquipmentAtDeath(c, p);
  } else if (c->bag) {
    for (int i = 0; i < c->bag->count; i++) unequipItem(&c->bag->items[i]);
  }
  deathSplash(c);
  queueAt(c->typeCopy.intParam500, c, 300);
  if (gameMode != 0 && seat && gameWords->mp_pvp && (seat->team == 1 || seat->team == 2)) {
    (seat->team == 1 ? pvpCounters.team1Deaths : pvpCounters.team2Deaths)++;
    if (mp_mode == 2) clearTeamMarkers(seat->team);
  }
  // Effect 25 pays for one death: harmful effects are wiped, the others go on running, and then
  // effect 25 itself is ended. Without it everything is cleared.
  if (c->effectTimer[EFFECT_KEEP_GOOD_ON_DEATH] == 0) {
    clearEffects(c);
  } else {
    for (int e = 0; e < BICHO_EFFECT_SLOTS; e++)
      if (isHarmfulEffect(e)) c->effectTimer[e] = c->effectDuration[e] = 0;
    c->effectTimer[EFFECT_KEEP_GOOD_ON_DEATH] = 0;
    countActiveEffects(c);
  }
  c->stateTimer = 0;
  c->itemInUse = nullptr;
  c->state = STATE_DEAD;
  // A creature with no seat gives a null here and so gets the same sound as the players of the
  // other seats.
  bool first = seat == &players.seats[0];
  int32_t sound = gameSound.named[first ? SOUND_DEATH_FIRST : SOUND_DEATH_OTHER];
  // Game mode 0 plays the jingle and the death sound directly; the other modes put only the death
  // sound on the event queue.
  if (gameMode == 0) {
    soundPlayback.playSoundAt(gameSound.named[SOUND_DEATH_JINGLE], int(c->x), int(c->y), 0, 0);
    soundPlayback.playSoundAt(sound, int(c->x), int(c->y), 0, 0);
  } else {
    queueAt(sound, c);
  }
}

// The same two kinds, 6 and 11, are tested by isUndead further down through their named constants,
// so a change to one must be made in both.
bool isUndeadKind(int32_t kind) { return kind == 6 || kind == 11; }

// "favor divino" for every player's creature of the room whose character serves the gods.
void giveDivineFavour(roomBichoList* list, const bicho* c) {
  for (int i = 0; i < list->count; i++) {
    bicho* b = list->bichos[i];
    prota* p = b->protaId ? protaOfBicho(b) : nullptr;
    if (!p || !b->bag) continue;
    int32_t skill = skillLevel(p, SKILL_DIVINE_FAVOUR);
    // In game mode 0 a skill of 0 is enough to be given favour, while other modes need at least 1.
    // A skill of 99 or more gets nothing in either.
    if (gameMode != 0 && skill <= 0) continue;
    if (skill >= 99) continue;
    // The base is 4 if the dead creature carries effect 84 and 1 otherwise, plus the receiver's
    // stat 11: with the effect and a stat of 2 that makes 6. The effect is read from the dying
    // creature, so this must run before its effects are cleared.
    int32_t n = (c->effectTimer[EFFECT_DOUBLE_FAVOUR] != 0 ? 4 : 1) + int32_t(sumItemStat(b->bag, STAT_MORE_FAVOUR, 0, 0, 1));
    giveItemByName(b->bag, "favor divino", b->x, b->y, n);
  }
}

// A creature turned to a team rises as a skeleton for its killer's character: of its side while
// the killer leads few enough skeletons.
void raiseSkeleton(roomBichoList* list, const bicho* c, bicho* killer) {
  prota* p = protaOfBicho(killer);
  if (!p) return;
  int32_t led = 0;
  for (int i = 0; i < list->count; i++) {
    const bicho* o = list->bichos[i];
    if (o->masterId == killer->uniqueId && o->typeCopy.monsterKind == 6) led++;
  }
  int32_t type = findBichoType(&bichoTypes, "esqueleto 2", 0);
  // The name is compared again because the index from the search is not taken as proof of a match;
  // if it names another type, nothing is raised.
  if (type >= bichoTypes.count || std::strcmp(bichoTypes.records[type].name, "esqueleto 2") != 0) return;
  bicho* s = addNewBicho(list, int32_t(c->x), int32_t(c->y), type);
  if (!s) return;
  s->roomIndex = killer->roomIndex;
  // The limit is inclusive and uses whole division: skill 0 still allows a first skeleton, and
  // skill 10 gives 10 / 5 = 2, so up to three can follow. Past the limit the skeleton still rises,
  // but without the killer's side, the follower effect or a master.
  if (led <= skillLevel(p, SKILL_NECROMANCY) / 5) {
    s->team = c->effectStrength[EFFECT_TURNED];
    applyStatusEffect(s, EFFECT_FOLLOWER, 9999.0f, 1);
    s->masterId = killer->uniqueId;
  }
}

// A boss's death opens the room's boss doors (code 64) that are still shut.
void openBossDoors(room* r) {
  for (int col = 0; col < ROOM_COLS; col++) {
    for (int row = 0; row < ROOM_ROWS; row++) {
      // Pieces are stored column by column, so the column is the factor multiplied by ROOM_ROWS.
      pieza& p = r->terrain.piezas[col * ROOM_ROWS + row];
      if (piezaCodeOf(p) != BOSS_DOOR_CODE || (p & BOSS_DOOR_OPEN)) continue;
      // The open bit also keeps the work from being repeated: a door that already has it is
      // skipped above, so debris and the two change marks come only from doors opened now.
      p |= BOSS_DOOR_OPEN;
      r->terrainChanged = 1;
      r->layersStale = 1;
      recordFxDebris(curRegistro, col, row, 1);
    }
  }
}

void creatureDies(roomBichoList* list, bicho* c) {
  const bichoType& t = c->typeCopy;
  // Doors belong to the current room's terrain, so they open only when the dying boss is in that
  // very room's list. This comes before the life test, so a boss removed at -999 opens them too.
  if (t.moveType == MOVE_TYPE_BOSS && curRoom && &curRoom->bichos == list) openBossDoors(curRoom);
  bicho* killer = killerOf(list, c);
  if (t.intParam340 && killer)
    if (player* seat = playerOfBicho(killer)) queueMessageId(seat->queue, t.intParam340);
  if (c->hp > REMOVED_LIFE) {
    deathSplash(c);
    queueAt(c->state == STATE_FROZEN ? gameSound.named[SOUND_SHATTER] : t.intParam500, c);
    dropLoot(c);
    prota* rewarded = rewardedProta(list, c);
    // A frozen creature pays no experience here because resolveStrike already paid it at the
    // moment of freezing; dropping this test would pay twice.
    if (rewarded && c->state != STATE_FROZEN && t.intParam156) giveKillExperience(rewarded, c);
    if (isUndeadKind(t.monsterKind)) giveDivineFavour(list, c);
    if (rewarded) countQuestKill(rewarded, c->type);
    if (lastLootDrop.type)
      worldLogf("death %u %s rewarded %d loot %s %d at %d %d", c->uniqueId, t.name, rewarded ? rewarded->id : 0,
                lastLootDrop.type->name, lastLootDrop.quantity, int32_t(lastLootDrop.x), int32_t(lastLootDrop.y));
    else
      worldLogf("death %u %s rewarded %d loot none", c->uniqueId, t.name, rewarded ? rewarded->id : 0);
  }
  // The rest holds for a creature removed without ceremony too.
  if (t.attackExtra == EXTRA_EXPLODES && curHitZones) {
    int32_t x = int32_t(c->x), y = int32_t(c->y);
    // The blast covers 80 by 80 around the creature and takes a fresh id, so no creature can
    // already hold it among its taken attacks. It is added after the hit pass has ended, so it
    // strikes in a later one.
    hitZone* z = addHitZone(curHitZones, nextHitZoneId(curHitZones), x - 40, y - 40, x + 40, y + 40,
                            t.attackDamage, 11, 5, 16, 10, 0.2f, AREA_HITS, c->uniqueId, 2, 0, 0, c->region, 0, 0);
    if (z) z->side = 3;
  }
  // Extra 14 uses its item at any death, extra 16 only when no killer is found. The item goes into
  // castSpellType first, since castCurrentSpell gets nothing but the creature.
  if (t.attackExtra == EXTRA_USES_ITEM || (t.attackExtra == EXTRA_USES_ITEM_UNKILLED && !killer)) {
    c->castSpellType = t.items[0];
    castCurrentSpell(c);
  }
  if (t.intParam308 == 8) retos.bossEvent = 10;
  // Must come before clearEffects, which would zero the timer that is tested here.
  if (c->effectTimer[EFFECT_TURNED] != 0 && killer) raiseSkeleton(list, c, killer);
  clearEffects(c);
  if (t.intParam344) useLinkedSais(t.intParam344);
  addKilledPlacement(c);
  // Last of all, since c must not be touched once its slot is freed. killPass then reads the same
  // index again without advancing.
  freeRoomBicho(list, c->uniqueId);
}

// The kill pass over the list; a removed creature's slot is looked at again.
void killPass(roomBichoList* list) {
  for (int i = 0; i < list->count;) {
    bicho* c = list->bichos[i];
    // Revival comes before the life test, so a healed creature simply moves on as a living one,
    // and one still at 0 or below after the heal dies in the same round. The timer is cleared
    // first, so each application revives once.
    if (c->hp <= 0 && c->effectTimer[EFFECT_REVIVE] != 0) {
      float amount = float(c->effectStrength[EFFECT_REVIVE]);
      c->effectTimer[EFFECT_REVIVE] = 0;
      countActiveEffects(c);
      healBicho(c, amount);
      markBichoPlayerChanged(c);
      queueAt(gameSound.named[SOUND_REVIVAL], c);
    }
    if (c->hp > 0) {
      i++;
      continue;
    }
    // A loop left playing would outlive its creature, so it is stopped before any of the death
    // branches.
    if (c->loopSoundActive && curSoundEvents) queueSoundStop(curSoundEvents, c->loopSoundSerial);
    if (c->protaId) {
      // Bodies of players stay in the list with life at or below 0, so each later pass meets them
      // again; the state test keeps the death from being repeated.
      if (c->state != STATE_DEAD) {
        if (c->effectTimer[EFFECT_LIFE_TRANSFER] != 0) {
          // An ally gave its life: the pass ends here. Without one the body waits at life 0.
          if (transferLife(list, c)) return;
          i++;
          continue;
        }
        playerDies(list, c);
      }
      i++;
      continue;
    }
    creatureDies(list, c);
  }
}

// ---- the hit pass

constexpr uint32_t TYPE_UNHITTABLE = 1u << 26;
constexpr uint32_t BEHAVIOUR_PROJECTILES_PASS = 1u << 4, BEHAVIOUR_BIG = 1u << 8, BEHAVIOUR_SMALL = 1u << 25;
constexpr uint32_t ZONE_NO_EXTRA = 0x1, ZONE_MELEE = 0x4, ZONE_CHARGES = 0x8, ZONE_FINISHING = 0x10,
                   ZONE_PERCENT = 0x400, ZONE_WEAPON = 0x800, ZONE_IGNORES_P = 0x1000, ZONE_UNDEAD_BANE = 0x2000,
                   ZONE_HALF_ON_LIVING = 0x4000, ZONE_RETURNED = 0x10000, ZONE_CERTAIN_CRIT = 0x40000,
                   ZONE_STUNNED_BONUS = 0x80000, ZONE_LIFE_DRAIN = 0x1000000;
// Two special resistance values. -1000 makes bossHitAllowed refuse the strike outright; -2000 lets
// it arrive but be deflected in bichoHit, with an impact effect and one hit taken off the zone.
constexpr int32_t RESIST_NEVER = -1000, RESIST_DEFLECT = -2000;
constexpr int EFFECT_MERCY_TIME = 63;
constexpr int SPENT_IDS_KEPT = 15;
constexpr int STATE_DYING_BOSS = 90, STATE_FALLEN_BOSS = 91, STATE_CASTING = 112, STATE_GUARD = 114, STATE_BUSY = 109,
              STATE_GONE = 115;
constexpr int SOUND_FROZEN = 16, SOUND_PARRY = 29;
constexpr int PROPERTY_SELF_HARM = 12, PROPERTY_RETURN = 15;
constexpr int STAT_ARMOUR = 5, STAT_POISE = 14, STAT_FIXED_GUARD = 21, STAT_THORNS = 22, STAT_DODGE = 26;
constexpr int ARMOUR_MASK_PHYSICAL = 0x200, ARMOUR_MASK_MAGIC = 0x400;
// The best single hit and the base of the per-kind records share slot 8: kinds are filed from 1 to
// 10, so they fill slots 9 to 18 and never touch the overall best.
constexpr int STATS_DAMAGE_DEALT = 4, STATS_BEST_HIT = 8, STATS_BEST_OF_KIND = 8, STATS_STOLEN = 20;
constexpr int SKILL_DIVINE = 15;
constexpr int LINE_DODGE = 957, LINE_STOLEN_MESSAGE = 194, LINE_STOLEN = 274;
enum : int32_t {
  KIND_NONE = 0, KIND_BUG = 1, KIND_LIVING = 2, KIND_SNAKE = 3, KIND_BEAST = 4, KIND_PLANT = 5, KIND_SKELETON = 6,
  KIND_TRAP = 7, KIND_MECHANICAL = 8, KIND_THING = 9, KIND_ELEMENTAL = 10, KIND_GHOST = 11,
};

// The list the current pass runs over: owners and attackers are looked up there.
roomBichoList* passList = nullptr;
// The zone list of the running pass, null outside applyHitZones. strikeAlone prefers it to
// curHitZones, and a returning shield takes its new attack ids from it, doing nothing without it.
hitZoneList* passZones = nullptr;

bool running(const bicho* b, int effect) { return b->effectTimer[effect] != 0.0f; }

void endEffect(bicho* b, int effect) {
  b->effectTimer[effect] = b->effectDuration[effect] = 0;
  countActiveEffects(b);
}

// The striker's side picks the row and the target's team the column, so the relation need not be
// the same both ways. Values outside the table count as not allowed.
bool teamAllows(int32_t side, int32_t team) {
  return side >= 0 && side < TEAM_MAX && team >= 0 && team < TEAM_MAX && teamRelations[side][team] != 0;
}

// hitZoneOverlapsRect on the creature's hit box, with the rectangle test inlined: the pass asks
// it for every zone and creature of the room.
bool overlapsBox(const hitZone* z, const bicho* c) {
  return rectsOverlap(float(z->left), float(z->top), float(z->right), float(z->bottom), float(c->boxLeft),
                      float(c->boxTop), float(c->boxRight), float(c->boxBottom));
}

bool isBoss(const bicho* c) { return c->typeCopy.moveType == MOVE_TYPE_BOSS; }

bool attackTaken(const bicho* c, int32_t id) {
  for (int i = 0; i < c->takenAttackCount && i < BICHO_TAKEN_ATTACKS; i++)
    if (c->takenAttackIds[i] == uint32_t(id)) return true;
  return false;
}

// Each id is stored once, with the zone's rehit interval as its timer, and attackTaken refuses the
// zone for as long as the id is there. With 15 ids held, further ones are not stored.
void rememberAttack(bicho* c, const hitZone* z) {
  if (attackTaken(c, z->id) || c->takenAttackCount >= SPENT_IDS_KEPT) return;
  c->takenAttackIds[c->takenAttackCount] = uint32_t(z->id);
  c->takenAttackTimers[c->takenAttackCount] = z->rehitInterval;
  c->takenAttackCount++;
}

// Id 0 means no creature. Outside a pass the search falls back to the current room's list, so
// bichoHit can also be called on its own.
bicho* passBicho(uint32_t id) {
  roomBichoList* list = passList ? passList : currentRoomBichos;
  return id && list ? getRoomBicho(list, id, 0) : nullptr;
}

void queueAtPoint(int32_t soundId, int32_t x, int32_t y) {
  if (curSoundEvents && soundId > 0) queueSoundEvent(curSoundEvents, soundId, x, y, 0);
}

bool isUndead(int32_t kind) { return kind == KIND_SKELETON || kind == KIND_GHOST; }

// The kind a weapon special 1..7 doubles against.
int32_t specialKind(int32_t special) {
  // Indexed directly by the special, entry 0 being filler: special 3, for instance, gives
  // KIND_SKELETON. Other specials return -1, which equals none of the kinds.
  static const int32_t kinds[] = {0, KIND_LIVING, KIND_BUG, KIND_SKELETON, KIND_BEAST, KIND_SNAKE, KIND_PLANT,
                                  KIND_MECHANICAL};
  return special >= 1 && special <= 7 ? kinds[special] : -1;
}

// The prota's critical chance for a zone kind. The critical table maps damage classes: kinds
// outside it (0, 10, 12, 13) have none.
int32_t criticalChance(const prota* p, int32_t kind) {
  if (!p) return 0;
  switch (kind) {
    case 0: case 10: case 12: case 13: return 0;
    default: break;
  }
  return kind < 0 || kind > HIT_KIND_MAX ? 0 : criticalChanceOfClass(p, kind);
}

// A strike made for one creature alone (a cursed weapon's or a returning shield's): a zone
// added with the deferred part suspended, resolved on the target and taken out again. A full
// list or an attack id of 0 makes none, and nothing is resolved.
void strikeAlone(bicho* target, int32_t id, int32_t damage, int32_t kind, int32_t direction) {
  hitZoneList* list = passZones ? passZones : curHitZones;
  if (!list || !target) return;
  // With deferring at 0 the zone goes into the list itself, where it can be taken out again below;
  // the earlier value is put back at once so the rest of the pass still defers.
  int32_t kept = list->deferring;
  list->deferring = 0;
  // The rectangle is far larger than a creature so that the overlap test passes. The owner is 0,
  // so bichoHit finds no owner and the strike cannot be critical, set off thorns or be returned
  // again, which ends the chain.
  hitZone* z = addHitZone(list, id, 0, 0, 5000, 5000, damage, kind, 0, 0, 0, 1.0f, 1, 0, 0, direction, 0, 0, 0,
                          ZONE_MELEE);
  list->deferring = kept;
  if (!z) return;
  z->side = 3;
  // The index and a copy are taken before the strike, because resolving it can change the zone and
  // the list's count.
  int32_t index = int32_t(z - list->zones);
  hitZone copy = *z;
  // The zone is the last of the list; nothing resolved on it adds to the list's own part.
  bichoHit(target, &copy);
  if (index < list->count) {
    // Removal moves the last entry into the freed place, which is a plain drop when the zone is
    // itself the last.
    list->zones[index] = list->zones[list->count - 1];
    list->count--;
  }
}

void recordAura(bicho* c, const hitZone* z, uint32_t colour) {
  // Zones of source 2 show the aura only on the second's pulse; without this they would record one
  // at every pass.
  if (z->source == 2 && secondPulse == 0) return;
  recordFxBichoAura(curRegistro, c->uniqueId, &c->typeCopy, colour);
}

// Absorbing shields: true when one takes the strike.
bool absorbed(bicho* c, const hitZone* z) {
  // The shields are checked one after another without stopping, so several that match each show
  // their aura. Effect 19 takes any kind and shows none. The caller treats a true answer like a
  // deflection.
  if (c->effectCount == 0) return false;
  const int32_t k = z->kind;
  bool taken = false;
  if (running(c, 10) && ((k >= 0 && k <= 6) || k == 18)) recordAura(c, z, 0xFFFFFF), taken = true;
  if (running(c, 11) && (k == 7 || z->effect == 72)) recordAura(c, z, 0xFF0000), taken = true;
  if (running(c, 12) && (k == 8 || z->effect == 73)) recordAura(c, z, 0x0000FF), taken = true;
  if (running(c, 13) && k == 9) recordAura(c, z, 0xB47BD5), taken = true;
  if (running(c, 18) && k == 16) recordAura(c, z, 0xC0F66A), taken = true;
  if (running(c, 19)) taken = true;
  return taken;
}

// Effect that lowers damage of the kind by its strength in percent; 0 stands for no such effect,
// and resolveStrike tests for it before indexing the timers.
int32_t protectionEffect(int32_t kind) {
  if ((kind >= 0 && kind <= 6) || kind == 18) return 20;
  if (kind == 7) return 21;
  if (kind == 8) return 22;
  if (kind == 9 || kind == 15) return 23;
  if (kind == 16) return 24;
  return 0;
}

const wchar* commonLine(int line) { return languageDictios[DICTIO_COMMON].getText(line); }

// A thief's take: the item moves from the victim's bag into the attacker's hands.
void stealItem(bicho* victim, bicho* thief, item* it, bool hold) {
  // The copy must come first: the item pointer leads into the victim's bag, which the removal
  // changes. From here on the text uses the copy.
  thief->carriedItem = *it;
  removeItemFromBag(victim->bag, it, 1);
  if (hold) {
    thief->carriedItem.state = ITEM_WORN;
    // The held item now points into the thief's own carriedItem, so whoever empties that field
    // must clear heldItem first, as killedByOwner does.
    thief->heldItem = &thief->carriedItem;
  }
  if (player* seat = playerOfBicho(victim)) {
    wchar text[256];
    wformat(text, 256, u"%s %s", commonLine(LINE_STOLEN_MESSAGE), itemDisplayName(&thief->carriedItem));
    queueMessageText(seat->queue, text, 0xFF8080);
  }
  if (prota* p = protaOfBicho(victim)) p->estadisticas[STATS_STOLEN]++;
  recordFxFloatingText(curRegistro, LINE_STOLEN, int32_t(victim->x), int32_t(victim->y) - 40, 0xD5B5B5);
}

// The items of the bag that pass the filter, one of them by rnd; none when there is none.
template <class F>
item* randomBagItem(bag* b, F pass) {
  // The filter runs twice, to count and then to find, so it must give the same answer both times.
  // It sees only items with a type and may read that type freely. With three matches and a pick of
  // 1, the second match is returned.
  if (!b) return nullptr;
  int n = 0;
  for (int i = 0; i < b->count; i++)
    if (b->items[i].type && pass(b->items[i])) n++;
  if (n == 0) return nullptr;
  int pick = rnd(n);
  for (int i = 0; i < b->count; i++)
    if (b->items[i].type && pass(b->items[i]) && pick-- == 0) return &b->items[i];
  return nullptr;
}

bool carriesNothing(const bicho* b) { return !b->carriedItem.type || b->carriedItem.type->id == ITEM_TYPE_EMPTY_ID; }

void killedByOwner(bicho* c, const hitZone* z, bicho* owner, prota* ownerProta, float lifeBefore) {
  const bichoType& t = c->typeCopy;
  if (!carriesNothing(c) && curRoomItems) {
    item dropped = c->carriedItem;
    // The held pointer is cleared before the carried item is emptied, so it does not keep pointing
    // at an item without a type.
    if (c->heldItem == &c->carriedItem) c->heldItem = nullptr;
    c->carriedItem = item{};
    dropped.state = ITEM_FALLING;
    while (dropped.quantity > 0 && itemAdd(curRoomItems, &dropped, c->x, c->y, -1)) {}
  }
  if (t.intParam308 == 8) retos.bossEvent = 10;
  if (std::strcmp(t.name, "thief") == 0 && curRoom) curRoom->thievesKilled++;
  if (t.intParam296 == 2) spawnStinkingCloud(c->x, c->y, c->uniqueId);
  if (t.spawnCondition & 64) {
    // Life is back at 1 before the spawner step, so unless something lowers it again the kill pass
    // leaves this creature in the room.
    c->hp = 1.0f;
    spawnerStep(c);
  }
  if (bicho* master = passBicho(c->masterId))
    if (master->bag)
      if (item* it = findItemByTargetName(master->bag, t.name)) it->state = STATE_DEAD;
  bicho* killer = owner;
  // For types with a kill message, a strike by a follower or other helper is credited to the
  // creature of its character. The pointer stored next is the one killerOf prefers, so it decides
  // who creatureDies rewards.
  if (t.intParam340 && ownerProta && ownerProta->creature) killer = ownerProta->creature;
  c->lastAttacker = killer;
  if (z->kind == 17 && owner->protaId && c->state != STATE_FROZEN &&
      (!std::strcmp(t.name, "armadura azul") || !std::strcmp(t.name, "armadura roja") ||
       !std::strcmp(t.name, "armadura verde")))
    retos.bossEvent = 14;
  prota* kp = protaOfBicho(killer);
  if (item* held = killer->heldItem) {
    if (held->type && (z->kind == held->type->damageType || z->kind == 6 || (z->flags & ZONE_CHARGES)) &&
        t.monsterKind != KIND_THING) {
      // Modifiers 10 to 14 are charged by a kill: the modifier itself becomes the charge code,
      // with a charge time of 15.
      if (held->modifier >= 10 && held->modifier <= 14) {
        held->chargeCode = held->modifier;
        held->chargeTime = 15.0f;
      }
      if (kp && (gameMode == 0 || skillLevel(kp, SKILL_DIVINE) > 0) && skillLevel(kp, SKILL_DIVINE) < 99 &&
          isUndead(t.monsterKind) && held->modifier == 15 && killer->bag)
        giveItemByName(killer->bag, "favor divino", killer->x, killer->y, 2);
    }
  }
  if (kp && killer == kp->creature && kp->head.consumableFlag && c->team != 2) {
    // Outside game mode 0 a victim without the small flag counts 2, otherwise 1. Every character
    // in the killer's room gains it, held at 25.
    int32_t gain = gameMode != 0 && !(t.behaviourFlags & BEHAVIOUR_SMALL) ? 2 : 1;
    for (int i = 0; i < protas.count; i++) {
      prota& p = protas.records[i];
      if (!p.currentRoom || p.currentRoom != kp->currentRoom) continue;
      p.head.consumableCounter += gain;
      if (p.head.consumableCounter > 25) p.head.consumableCounter = 25;
    }
    markBichoPlayerChanged(killer);
  }
  if ((z->flags & ZONE_LIFE_DRAIN) && killer != c && t.monsterKind != KIND_SKELETON && t.monsterKind != KIND_TRAP &&
      t.monsterKind != KIND_MECHANICAL && t.monsterKind != KIND_THING && killer->hp < float(killer->maxHp)) {
    // A tenth of the zone's own damage in whole numbers, no more than the life the victim had and
    // at least 1: damage 85 gives 8, or 5 if the victim had 5 left.
    float amount = float(z->damage / 10);
    if (amount > lifeBefore) amount = lifeBefore;
    if (amount < 1) amount = 1;
    healBicho(killer, amount);
    recordFxBichoSparkle(curRegistro, killer->uniqueId, 0x00FF00);
  }
}

// The essence shield takes the strike, dropping essence now and then.
void essenceShield(bicho* c, const hitZone* z, int32_t damage) {
  float left = c->effectTimer[98];
  // The timer runs down, so essence falls at the first strike and then only when at least 2 have
  // gone since the last drop: after one at 20, the next comes at 18 or less.
  if (c->essenceDropTimer == 0 || left <= c->essenceDropTimer - 2.0f) {
    c->essenceDropTimer = left;
    const itemType* essence = findItemTypeByName("esencia magica");
    int32_t id = essence ? essence->id : 0;
    // Whole division, so weak strikes drop nothing: damage 40 gives 5 for the three listed ids and
    // 10 for others, while damage 3 gives 0.
    int32_t n = (id == 5004 || id == 5006 || id == 5007) ? damage / 8 : damage / 4;
    if (n > 0 && essence && curRoomItems) giveItemByName(curRoomItems, "esencia magica", c->x, c->y, n);
    recordFxRing(curRegistro, c->x - 8 + float(rnd(16)), c->y, 0, 0xFFFF00, 2.0f);
  }
  if (z->damage > 120) {
    c->effectTimer[98] -= 1.0f;
    if (c->effectTimer[98] <= 0) endEffect(c, 98);
  }
}


// Steps of a strike that lands: its effect, the damage chain, the shields, the damage itself,
// its records, freezing and a kill. False when the strike ends at once, recording nothing.
bool resolveStrike(bicho* c, hitZone* z, bicho* owner, int32_t ix, int32_t iy) {
  const bichoType& t = c->typeCopy;
  const int32_t kind = z->kind;
  const int32_t* R = t.resistances;
  const int32_t mk = t.monsterKind;
  int32_t damage = z->damage;
  // The zone's damage is read as a percentage of maximum life: 20 against 500 gives 100. z->damage
  // keeps the percentage, and that is what later tests on z->damage see.
  if (z->flags & ZONE_PERCENT) damage = c->maxHp * z->damage / 100;
  z->lastTargetId = c->uniqueId;
  const float lifeBefore = c->hp;
  if (running(c, 32)) {
    endEffect(c, 32);
    resetAi(c);
  }
  // The ice coat: cold strikes bite deeper, fire melts it.
  if (running(c, 73)) {
    // The coat weakens as its time runs out: strength 60 with half the time left counts as 30, so
    // a cold strike of 50 becomes 65. The share is capped at 80.
    float coat = c->effectDuration[73] > 0 ? c->effectTimer[73] / c->effectDuration[73] * float(c->effectStrength[73]) : 0;
    if (coat > 80) coat = 80;
    if (kind == 8) damage += int32_t(float(damage) * coat / 100);
    if (kind == 7 && z->source == 2) {
      // Lasting fire trades damage for coat time, one unit of time per full 30 points and never
      // more than is left: damage 90 takes 3 off the timer and 90 off the damage.
      int32_t m = z->damage / 30;
      if (m < 0) m = 0;
      if (float(m) > c->effectTimer[73]) m = int32_t(c->effectTimer[73]);
      damage -= 30 * m;
      c->effectTimer[73] -= float(m);
      if (c->effectTimer[73] <= 0) endEffect(c, 73);
    }
  }
  // Read after the melting, so a coat that has just gone no longer counts. While it holds, the
  // worn armour and the minimum damage of 1 are both left out.
  const bool coated = running(c, 73);
  int knock = 1;
  if (c->protaId && z->source != 2) {
    if (c->state == STATE_CASTING || c->state == STATE_GUARD) {
      float poise = c->bag ? sumItemStat(c->bag, STAT_POISE, 0, 0, 1) : 0;
      // Poise lets that many strikes pass without breaking a cast or guard: with poise 2, strikes
      // one and two also lose their knock, and the third resets the state.
      if (float(c->poiseHits) < poise) {
        knock = 0;
      } else {
        c->state = 0;
        markBichoPlayerChanged(c);
      }
      c->poiseHits++;
    } else if (c->state == STATE_BUSY) {
      c->state = 0;
    }
  }
  if (z->effect != 0 && canApplyEffect(c, z->effect)) {
    const int32_t e = z->effect;
    // Effect 223 does nothing to these kinds, and the whole strike ends with it. bichoHit then
    // returns before marking the target as hit.
    if (e == 223 && (mk == KIND_SKELETON || mk == KIND_GHOST || mk == KIND_ELEMENTAL || mk == KIND_TRAP ||
                     mk == KIND_MECHANICAL || mk == KIND_THING))
      return false;
    // A negative resistance in the matching slot blocks effects 1, 5, 72 and 73; the strike's
    // damage still goes on.
    bool allowed = !(e == 1 && R[10] < 0) && !(e == 5 && R[11] < 0) && !(e == 72 && R[7] < 0) && !(e == 73 && R[8] < 0);
    if (allowed) {
      applyHitEffect(c, e, z->effectParam1, z->effectParam2, z->hitSound, z->ownerId);
      hitZoneImpactEffects(z, c->x, c->y - 10, 0, c->uniqueId, 1);
      z->hitsLeft--;
      rememberAttack(c, z);
    }
  }
  // The damage chain.
  const int32_t ws = z->weaponSpecial;
  // Half as much again against the matching kind, 40 becoming 60.
  if (ws >= 1 && ws <= 7 && mk == specialKind(ws)) damage = int32_t(float(damage) * 1.5f);
  if (ws == 20) damage = int32_t(float(damage) * 1.2f);
  // The stun goes on before the tests for effect 44 below, so the strike that stuns can already
  // profit from the bonuses against stunned targets.
  if (ws == 26 || ws == 60) {
    applyStatusEffect(c, 44, ws == 26 ? 3.0f : 5.0f, 1);
    resetAi(c);
    c->attackPhase = 0;
  }
  if ((z->flags & ZONE_STUNNED_BONUS) && running(c, 44)) damage = int32_t(float(damage) * 1.5f);
  prota* ownerProta = owner ? protaOfBicho(owner) : nullptr;
  if (owner && running(owner, 35) && owner->heldItem && owner->heldItem->type &&
      owner->heldItem->type->subtype == 3 && (z->flags & ZONE_WEAPON) && running(c, 44))
    damage = int32_t(float(damage) * (1.0f + 0.2f * float(owner->effectStrength[35])));
  if (owner && owner->protaId && ownerProta && z->damage != 0) {
    int32_t chance = criticalChance(ownerProta, kind);
    // Strike and target face the same way, so the blow comes from behind: 10 is added to the
    // critical chance and damage is multiplied by 1.5, or by 4 with special 17.
    if (t.bodyClass == BODY_HUMANOID && z->direction != 0 && z->direction == c->facing && kind == 1) {
      chance += 10;
      damage = ws == 17 ? damage * 4 : int32_t(float(damage) * 1.5f);
    }
    if (z->flags & ZONE_CERTAIN_CRIT) {
      chance = 100;
      // Each strike with this flag spends one unit of the owner's effect 101, which ends when none
      // remain.
      owner->effectStrength[101]--;
      if (owner->effectStrength[101] <= 0) endEffect(owner, 101);
    }
    if (rnd(100) < chance) {
      // A critical adds 70 to 99 percent: with damage 50 and a draw of 10, 80 percent makes 40
      // more, 90 in all. Special 24 doubles the added part only.
      int32_t bonus = (70 + rnd(30)) * damage / 100;
      if (ws == 24) bonus *= 2;
      damage += bonus;
      // A cursed weapon strikes its wielder too.
      const itemType* held = owner->heldItem ? owner->heldItem->type : nullptr;
      for (int k = 0; held && k < 3; k++) {
        if (held->bonusKind[k] != PROPERTY_SELF_HARM || rnd(100) > held->bonusValue[k]) continue;
        strikeAlone(owner, int32_t(owner->contactAttackId), damage, kind, c->facing);
        recordFxChunks(curRegistro, owner->x, owner->y, 38, 0x990000, 1.0f, 0);
      }
    }
  }
  // The resistance is a signed percentage: -50 turns 80 into 40, and +50 turns it into 120. The
  // kind is a valid index because bichoHit has checked it.
  if (!(z->flags & ZONE_IGNORES_P)) damage += damage * c->currentResistances[kind] / 100;
  if ((z->flags & ZONE_UNDEAD_BANE) && isUndead(mk)) damage *= 2;
  if ((z->flags & ZONE_HALF_ON_LIVING) && (mk == KIND_NONE || mk == KIND_BUG || mk == KIND_LIVING || mk == KIND_PLANT))
    damage = int32_t(float(damage) * 0.5f);
  if (int32_t e = protectionEffect(kind); e && running(c, e)) {
    // An active protection takes off its strength in percent, so strength 30 turns 80 into 56.
    damage -= damage * c->effectStrength[e] / 100;
    recordFxBichoAura(curRegistro, c->uniqueId, &t, e == 24 ? 0xC0F66A : uint32_t(magiaBlock.effectColour[e]));
  }
  if (z->damage > 0 && c->bag && !coated) {
    int32_t mask = damageTypeStatMask(kind);
    // The damage types collapse to one physical or one magic armour mask; a kind that fits neither
    // keeps its own mask and skips the flat tenth below.
    if (kind == 0 || (mask & 0x1F) || mask == 0x20000) mask = ARMOUR_MASK_PHYSICAL;
    else if (mask & 0x20) mask = ARMOUR_MASK_MAGIC;
    float armour = sumItemStat(c->bag, STAT_ARMOUR, mask, 0, 1);
    if (mask == ARMOUR_MASK_PHYSICAL || mask == ARMOUR_MASK_MAGIC) {
      // Armour works in two steps: first a flat tenth, 55 taking off 5, with at least 1 damage
      // left, then the reduction factor on what remains.
      damage -= int32_t(armour / 10);
      if (damage < 1) damage = 1;
    }
    damage -= int32_t(float(damage) * damageReductionFactor(armour, float(damage)));
    float guard = sumItemStat(c->bag, STAT_FIXED_GUARD, 0, 0, 1);
    if (owner && guard != 0 && owner->typeCopy.bodyClass == BODY_FIXED)
      damage = int32_t(float(damage) * (100 - guard) / 100);
  }
  if (c->bag && owner) {
    float thorns = sumItemStat(c->bag, STAT_THORNS, 0, 0, 1);
    if (thorns != 0 && float(rnd(100)) <= thorns && canApplyEffect(owner, 41)) applyStatusEffect(owner, 41, 5, 50);
  }
  // Placed after every reduction, so a zone with damage of its own costs at least 1 unless a coat
  // covers the target. Kind 17 is fixed at 1 whatever was worked out above.
  if (z->damage > 0 && !coated && damage < 1) damage = 1;
  if (kind == 17) damage = 1;
  // A finishing strike is raised to the target's whole points of life, except against big
  // creatures. It follows the minimum, so damage reduced to 1 does not count, and it uses up the
  // owner's effect 97.
  if ((z->flags & ZONE_FINISHING) && damage > 1 && owner && !(t.behaviourFlags & BEHAVIOUR_BIG)) {
    if (damage < int32_t(c->hp)) damage = int32_t(c->hp);
    if (running(owner, 97)) endEffect(owner, 97);
  }
  // Shields that replace the damage.
  const bool struck = (z->flags & (ZONE_MELEE | ZONE_WEAPON)) != 0;
  // With damage at 0, damageBicho and the records that depend on it are skipped, and a returning
  // shield below works from 0 as well.
  if (running(c, 98)) {
    essenceShield(c, z, damage);
    damage = 0;
  }
  if (c->bag && struck && owner) {
    if (item* worn = findEquippedOfClass256(c)) {
      const itemType* wt = worn->type;
      for (int k = 0; wt && k < 3; k++)
        if (wt->bonusKind[k] == PROPERTY_RETURN && passZones)
          strikeAlone(owner, nextHitZoneId(passZones), wt->bonusValue[k] * damage / 100, kind, c->facing);
    }
  }
  if (running(c, 39) && struck && !(z->flags & ZONE_RETURNED)) {
    damage = 0;
    if (owner) resetAi(owner);
    queueAtPoint(gameSound.named[SOUND_PARRY], int32_t(c->x), int32_t(c->y));
  }
  if (running(c, 80) && struck && !(z->flags & ZONE_RETURNED) && owner) {
    // The strike goes back to its attacker as a record of its own, never a zone of the list.
    hitZone back = *z;
    // This mark stops two creatures with effect 80 from sending one strike back and forth without
    // end. The wide rectangle, side and owner below let the copy reach the attacker as the
    // target's own strike. The target's damage is not cancelled here.
    back.flags |= ZONE_RETURNED;
    back.left = back.top = 0;
    back.right = back.bottom = 9999;
    back.side = c->team;
    back.ownerId = c->uniqueId;
    bichoHit(owner, &back);
  }
  int32_t dealt = 0;
  // Knock is refused when poise held; otherwise game mode 0 allows it for any strike and the other
  // modes only for melee zones.
  if (damage != 0) dealt = damageBicho(c, damage, z->source, kind, knock ? (gameMode == 0 ? 1 : (z->flags & ZONE_MELEE ? 1 : 0)) : 0);
  c->lastDamage = dealt;
  if (dealt > 0) {
    // The number appears in the middle of the overlap, 16 above it: a zone from 100 to 160 and a
    // box from 120 to 200 share 120 to 160, giving x = 140.
    int32_t ox = ((z->left > c->boxLeft ? z->left : c->boxLeft) + (z->right < c->boxRight ? z->right : c->boxRight)) / 2;
    int32_t oy = ((z->top > c->boxTop ? z->top : c->boxTop) + (z->bottom < c->boxBottom ? z->bottom : c->boxBottom)) / 2 - 16;
    recordFxFloatingNumber(curRegistro, float(ox), float(oy), dealt, z->damage, c->team == 0 ? 1 : 0, 0.0f);
    if (running(c, 51) && c->effectStrength[51] > 1) endEffect(c, 51);
    queueAtPoint(z->hitSound, ox, oy);
    if ((kind >= 1 && kind <= 5) || kind == 18)
      recordFxBichoTypeBurst(curRegistro, float(ix), float(iy), kind, typeIndexOf(c), z->direction);
    if (owner && owner->protaId && ownerProta) {
      int32_t* s = ownerProta->estadisticas;
      s[STATS_DAMAGE_DEALT] += dealt;
      // Kinds 14 and 15 are filed under 10 and 9; other kinds above 10 have no record of their own
      // and count only for the total and the best hit.
      int32_t filed = kind == 14 ? 10 : kind == 15 ? 9 : kind;
      if (filed >= 1 && filed <= 10 && dealt > s[STATS_BEST_OF_KIND + filed]) s[STATS_BEST_OF_KIND + filed] = dealt;
      if (dealt > s[STATS_BEST_HIT]) s[STATS_BEST_HIT] = dealt;
    }
    if (!(z->flags & ZONE_NO_EXTRA) || kind == 6) applyAttackExtra(c, owner);
    worldLogf("strike %u %s by %u kind %d damage %d life %d", c->uniqueId, t.name, z->ownerId, kind, dealt,
              int32_t(c->hp));
  }
  // Freezing: a cold strike that would bring the creature down leaves it frozen at 1.1.
  if (kind == 8 && !isBoss(c) && !c->protaId && t.intParam296 != 7 && lifeBefore > 1.1f && c->hp <= 1.1f &&
      c->state != STATE_FROZEN) {
    // Life above 0 keeps the creature out of the kill pass and of killedByOwner. While it is
    // frozen bossHitAllowed refuses further cold, so another kind of strike has to shatter it.
    // Experience is paid now because creatureDies skips it for frozen creatures.
    c->hp = 1.1f;
    c->state = STATE_FROZEN;
    c->hurt = 0;
    queueAt(gameSound.named[SOUND_FROZEN], c);
    if (ownerProta && t.intParam156) giveKillExperience(ownerProta, c);
    if (t.bodyClass == BODY_SPRITE) freezeBodyClass3(c);
  }
  // Comes after the freezing step, so a creature just frozen does not count as killed. A death
  // without an owner is left wholly to the kill pass.
  if (c->hp <= 0 && owner) killedByOwner(c, z, owner, ownerProta, lifeBefore);
  rememberAttack(c, z);
  hitZoneImpactEffects(z, float(ix), float(iy), 0, c->uniqueId, 1);
  // Only the last hit is spent here. A zone with more left keeps them, and the remembered id is
  // what prevents it from striking this creature again at once.
  if (z->hitsLeft == 1) z->hitsLeft = 0;
  return true;
}

}  // namespace

// The common gate for strikes, which changes nothing, so hitPass can ask it of every candidate and
// bichoHit can ask it again for the one struck.
bool bossHitAllowed(const bicho* c, const hitZone* z) {
  const bichoType& t = c->typeCopy;
  if (t.typeFlags & TYPE_UNHITTABLE) return false;
  if (!z->kind && !z->damage && !z->effect) return false;
  if (z->areaTile != 0 && z->areaTile != c->region) return false;
  if (!(c->hp > 0) || (c->state == STATE_FROZEN && z->kind == 8)) return false;
  // A zone that only carries an effect is refused while that effect runs, unless the effect
  // stacks; otherwise it would be spent for nothing.
  if (z->damage == 0 && z->effect >= 1 && z->effect < BICHO_EFFECT_SLOTS && running(c, z->effect) &&
      !magiaBlock.effectStacks[z->effect])
    return false;
  if (!teamAllows(z->side, c->team)) return false;
  if (z->side == 4 && z->ownerId == c->uniqueId) return false;
  if (z->hitsLeft <= 0) return false;
  if (!overlapsBox(z, c)) return false;
  if (z->kind >= 0 && z->kind < BICHO_RESISTANCES && t.resistances[z->kind] == RESIST_NEVER) return false;
  return !attackTaken(c, z->id);
}

void applyAttackExtra(bicho* v, bicho* a) {
  if (!v || !a) return;
  const bichoType& at = a->typeCopy;
  const int32_t* r = v->typeCopy.resistances;
  // The extra needs a chance above this floor: chance 0 never passes, chance 1 fails when the draw
  // is 0, and 2 or more passes every time.
  int32_t floor = rnd(100) == 0 ? 1 : 0;
  if (!(at.attackExtraChance > floor)) return;
  // Effect 16 blocks only extras 1 to 3, but its aura is recorded whichever extra the attacker
  // has.
  const bool guarded = running(v, 16);
  if (guarded) recordFxBichoAura(curRegistro, v->uniqueId, &v->typeCopy, uint32_t(magiaBlock.effectColour[16]));
  switch (at.attackExtra) {
    case 1: case 2: case 3: {
      static const float seconds[] = {30, 20, 20};
      static const int32_t strength[] = {4, 8, 14};
      if (!guarded && r[10] >= 0) applyStatusEffect(v, 1, seconds[at.attackExtra - 1], strength[at.attackExtra - 1]);
      break;
    }
    case 5: if (r[11] >= 0) applyStatusEffect(v, 5, 10, 8); break;
    case 11: if (r[11] >= 0) applyStatusEffect(v, 5, 18, 28); break;
    case 15: if (!running(v, 43)) applyStatusEffect(v, 43, 40, 1); break;
    // The attacker only loses its life here. In the kill pass creatureDies sees the same extra 13
    // and adds the explosion.
    case 13: a->hp = 0; break;
    case 6: reloadGameRequest = 1; break;
    case 8: if (r[7] >= 0) applyStatusEffect(v, 72, 15, 10); break;
    case 9: applyStatusEffect(v, 83, 30, 1); break;
    case 10: applyStatusEffect(v, 85, 1, 1); break;
    case 4:
      if (gameMode == 0 && v->protaId && carriesNothing(a)) {
        item* it = randomBagItem(v->bag, [](const item& i) { return (i.type->classWord & 512) != 0; });
        if (it) stealItem(v, a, it, false);
      }
      break;
    case 7:
      // Counted and chosen by one rule, so the weapon in hand never moves from under heldItem.
      if (v->protaId && !a->heldItem && carriesNothing(a)) {
        item* it = randomBagItem(v->bag, [](const item& i) { return (i.type->classWord & 0xF) && i.state != ITEM_WORN; });
        if (it) {
          stealItem(v, a, it, true);
          a->castTimer = 0;
          a->pad[1] = a->pad[2] = 1;
        }
      }
      break;
    case 12:
      if (v->protaId && at.lootItems[0] && v->bag) {
        giveItemByName(v->bag, at.lootItems[0]->name, v->x, v->y, 1);
        a->state = STATE_GONE;
      }
      break;
    default: break;
  }
}

void bichoHit(bicho* c, hitZone* z) {
  // Cleared first because reflection is reported back through the zone: a caller that finds it set
  // knows this strike, not an earlier one, was turned back.
  z->reflected = 0;
  // Kinds index the resistances: addHitZone keeps them in range, a caller's own record may not.
  if (z->kind < 0 || z->kind > HIT_KIND_MAX) return;
  if (!bossHitAllowed(c, z)) return;
  const bichoType& t = c->typeCopy;
  const int32_t kind = z->kind;
  const int32_t* R = t.resistances;
  bicho* owner = passBicho(z->ownerId);
  // Invisibility, then deflection and reflection.
  if (running(c, 51) && owner && !owner->typeCopy.seesInvisible) return;
  bool deflected = R[kind] == RESIST_DEFLECT;
  // Effect 81 turns back projectiles that have a direction, noting the new team and id and
  // spending no hit. A directed strike that is not a projectile goes on, and the pass-through test
  // is not made for it.
  if (running(c, 81) && z->direction != 0) {
    if (z->projectileType) {
      z->reflected = 1;
      z->reflectorTeam = c->team;
      z->reflectorId = c->uniqueId;
      return;
    }
  } else if (z->projectileType && z->source != 2 && (t.behaviourFlags & BEHAVIOUR_PROJECTILES_PASS)) {
    return;
  }
  if (absorbed(c, z)) deflected = true;
  const bool invulnerable = running(c, EFFECT_MERCY_TIME);
  // Halfway between the zone's centre and the creature: a zone from 100 to 140 and a creature at
  // 160 give 140. Source 2 uses the creature's own middle instead.
  int32_t ix = ((z->left + z->right) / 2 + int32_t(c->x)) / 2, iy = (z->top + z->bottom) / 2;
  if (z->source == 2) ix = int32_t(c->x), iy = int32_t(c->y) - (c->boxBottom - c->boxTop) / 2;
  if (deflected) {
    // A deflected strike costs the zone a hit but is not remembered, so a zone with hits left can
    // be deflected again at the next pass.
    hitZoneImpactEffects(z, float(ix), float(iy), 0, c->uniqueId, cycle250ms == 0);
    z->hitsLeft--;
    return;
  }
  if (running(c, 55) && ((kind >= 0 && kind <= 6) || kind == 17 || kind == 18)) return;
  bool dodged = false;
  if (c->protaId && (z->flags & ZONE_WEAPON) && c->bag) {
    int32_t chance = int32_t(sumItemStat(c->bag, STAT_DODGE, 0, 0, 1));
    if (chance > 0 && std::rand() % 100 < chance) {
      dodged = true;
      // A dodged strike is remembered like one that landed, or the same zone would get another try
      // at the next pass.
      rememberAttack(c, z);
      recordFxFloatingText(curRegistro, LINE_DODGE, int32_t(c->x), int32_t(c->y) - 40, 0x237AFC);
    }
  }
  // A dodge or mercy time skips the damage and effect unless the zone carries effect 205. The
  // marks below are still set, so the target knows who attacked.
  if (!((dodged || invulnerable) && z->effect != 205)) {
    if (!resolveStrike(c, z, owner, ix, iy)) return;
  }
  // A creature's own strikes leave the attacker fields alone, so harm done to itself does not take
  // the kill credit from the last other attacker.
  if (z->ownerId != c->uniqueId) {
    c->hitFlag = 1;
    c->hitAttackerId = c->lastAttackerId = z->ownerId;
    c->hitFromSide = -z->direction;
  }
}

// A boss at its life floor with a sai link takes its whole team down with it.
static void teamKill(bicho* boss) {
  queueAt(boss->typeCopy.intParam500, boss);
  roomBichoList* list = passList ? passList : currentRoomBichos;
  if (!list) return;
  for (int i = 0; i < list->count; i++) {
    bicho* o = list->bichos[i];
    // Life is only set to 0. Within applyHitZones the kill pass that follows removes the team and
    // gives its rewards.
    if (o != boss && o->team == boss->team) o->hp = 0;
  }
}

void bossHit(bicho* c, hitZone* z) {
  if (!isBoss(c)) {
    bichoHit(c, z);
    return;
  }
  if (c->state == STATE_DYING_BOSS) return;
  switch (c->typeCopy.bodyClass) {
    case 5: hitBodyClass5(c, z); break;
    case 6: hitBodyClass6(c, z); break;
    case 7: hitBodyClass7(c, z); break;
    case 8: hitBodyClass8(c, z); break;
    case 9: hitBodyClass9(c, z); break;
    case 10: hitBodyClass10(c, z); break;
    case 11: hitBodyClass11(c, z); break;
    case 12: hitBodyClass12(c, z); break;
    case 13: hitBodyClass13(c, z); break;
    case 14: hitBodyClass14(c, z); break;
    case BODY_SCRIPTED_BOSS: scriptedBossHit(c, z); break;
    default: break;
  }
  // The test is for life of exactly 1, the floor at which a linked boss stands. The last sent
  // state keeps it from firing again once the dying or fallen state has gone out.
  if (c->hp == 1.0f && c->lastSentState != STATE_DYING_BOSS && c->lastSentState != STATE_FALLEN_BOSS &&
      c->typeCopy.intParam344)
    teamKill(c);
}

namespace {

// What a zone of several hits tests every creature of the room against: the row of its side's
// relations (null for a side out of range, which allows no team) and its rectangle ordered as
// rectsOverlap orders it. A strike may change the zone, so it is read again after each.
struct zoneReach {
  const uint32_t* relations;
  float left, top, right, bottom;
#if defined(__SSE2__)
  __m128 low, high;  // (left, top) and (right, bottom), twice
#endif
};

zoneReach reachOf(const hitZone* z) {
  zoneReach r;
  r.relations = z->side >= 0 && z->side < TEAM_MAX ? teamRelations[z->side] : nullptr;
  // Sides given in reverse are swapped, so left 50 and right 10 become 10 to 50 and the
  // comparisons can rely on low before high.
  const float l = float(z->left), t = float(z->top), rt = float(z->right), b = float(z->bottom);
  r.left = l > rt ? rt : l;
  r.right = l > rt ? l : rt;
  r.top = t > b ? b : t;
  r.bottom = t > b ? t : b;
#if defined(__SSE2__)
  r.low = _mm_setr_ps(r.left, r.top, r.left, r.top);
  r.high = _mm_setr_ps(r.right, r.bottom, r.right, r.bottom);
#endif
  return r;
}

// overlapsBox(z, c) from the zone's rectangle read once, without a branch: whether a creature
// of the room meets a zone is as good as random from one to the next.
bool overlapsReach(const zoneReach& r, const bicho* c) {
#if defined(__SSE2__)
  // The four sides in one load, converted as one by one, and each pair put in order.
  static_assert(offsetof(bicho, boxTop) == offsetof(bicho, boxLeft) + 4 &&
                offsetof(bicho, boxRight) == offsetof(bicho, boxLeft) + 8 &&
                offsetof(bicho, boxBottom) == offsetof(bicho, boxLeft) + 12);
  const __m128 box = _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&c->boxLeft)));
  const __m128 across = _mm_shuffle_ps(box, box, _MM_SHUFFLE(1, 0, 3, 2));  // right, bottom, left, top
  // Each lane pairs one axis: the zone's low side against the box's greater value, and the box's
  // lesser value against the zone's high side. Lanes 2 and 3 repeat 0 and 1, so all four bits must
  // be set. Touching edges count as meeting.
  const __m128 meets =
      _mm_and_ps(_mm_cmple_ps(r.low, _mm_max_ps(box, across)), _mm_cmple_ps(_mm_min_ps(box, across), r.high));
  return _mm_movemask_ps(meets) == 0xF;
#else
  const float l = float(c->boxLeft), t = float(c->boxTop), rt = float(c->boxRight), b = float(c->boxBottom);
  const float left = l > rt ? rt : l, right = l > rt ? l : rt, top = t > b ? b : t, bottom = t > b ? t : b;
  // Single & evaluates all four comparisons without branching.
  return (r.left <= right) & (left <= r.right) & (r.top <= bottom) & (top <= r.bottom);
#endif
}

}  // namespace

// Every zone of the list in order (the counts are read again each round): a zone of several
// hits strikes every creature it may reach, a zone of one hit the nearest in its direction.
static void hitPass(hitZoneList* zones, roomBichoList* list) {
  for (int zi = 0; zi < zones->count; zi++) {
    hitZone* z = &zones->zones[zi];
    if (z->hitsLeft > 1) {
      zoneReach r = reachOf(z);
      for (int i = 0; r.relations && i < list->count; i++) {
        bicho* c = list->bichos[i];
        // teamAllows(z->side, c->team) && (overlapsBox(z, c) || isBoss(c))
        const int32_t team = c->team;
        // The unsigned comparison also throws out negative teams, which turn into very large
        // numbers. Bosses pass the next test without overlap, since their own hit routines decide
        // what was touched.
        if (uint32_t(team) >= uint32_t(TEAM_MAX) || r.relations[team] == 0) continue;
        if (overlapsReach(r, c) || isBoss(c)) {
          bossHit(c, z);
          r = reachOf(z);
        }
      }
    }
    // Tested after the loop above, so a zone brought down to exactly one hit there still gets its
    // single strike in the same pass.
    if (z->hitsLeft != 1) continue;
    // The best of team 2 and the best of any other team: a team-2 creature is struck only when
    // no other qualifies. Nothing is struck when no creature qualifies.
    bicho* best[2] = {nullptr, nullptr};
    int32_t bestX[2];
    // The start value lies at the far end of the search, so any creature within range beats it.
    // Moving right takes the smallest x: of 100 and 180, 100 wins. With direction 0 the last
    // qualifying creature wins.
    bestX[0] = bestX[1] = z->direction == -1 ? -9999 : 9999;
    for (int i = 0; i < list->count; i++) {
      bicho* c = list->bichos[i];
      if (!teamAllows(z->side, c->team)) continue;
      if (c->uniqueId == z->ownerId && z->side != 3) continue;
      if (!bossHitAllowed(c, z)) continue;
      // Called for each creature that qualifies, not only for the one finally struck.
      bounceOffZone(c, z);
      int k = c->team == 2 ? 0 : 1;
      bool better = z->direction == 1 ? c->x < float(bestX[k]) : z->direction == -1 ? c->x > float(bestX[k]) : true;
      if (better) {
        best[k] = c;
        bestX[k] = int32_t(c->x);
      }
    }
    bicho* winner = best[1] ? best[1] : best[0];
    if (winner) bossHit(winner, z);
  }
}

void applyHitZones(hitZoneList* zones, roomBichoList* bichos) {
  if (!bichos) return;
  roomBichoList* keptList = passList;
  hitZoneList* keptZones = passZones;
  // The earlier lists are kept and put back at the end, so a call made from within another pass
  // does not leave the outer one pointing at the wrong room.
  passList = bichos;
  passZones = zones;
  if (zones) {
    int32_t deferring = zones->deferring;
    // Zones made by strikes during the pass are deferred rather than joining the list being
    // walked. The caller's setting returns before the kill pass.
    zones->deferring = 1;
    hitPass(zones, bichos);
    zones->deferring = deferring;
  }
  // Runs even without zones, so deaths from other causes are still settled. It needs passList set,
  // because a spawner or follower may look up its owner there.
  killPass(bichos);
  passList = keptList;
  passZones = keptZones;
}
