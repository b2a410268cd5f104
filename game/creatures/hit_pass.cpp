// The hit pass (least body: no zone hits anything yet) and the kill pass that follows it: every
// creature at life 0 or below is revived, kept dead (a player's body) or dies with its rewards.
#include "game/creatures/hit_pass.h"

#include <cmath>
#include <cstring>

#include "game/characters/bag.h"
#include "game/characters/challenges.h"
#include "game/characters/equipment.h"
#include "game/characters/players.h"
#include "game/characters/prota.h"
#include "game/characters/prota_update.h"
#include "game/creatures/bicho.h"
#include "game/creatures/bicho_types.h"
#include "game/creatures/creature_services.h"
#include "game/creatures/hit_zones.h"
#include "game/creatures/humanoid.h"
#include "game/creatures/room_bichos.h"
#include "game/creatures/spawners.h"
#include "game/creatures/spell_impact.h"
#include "game/creatures/status_effects.h"
#include "game/effects/fx_records.h"
#include "game/shell/game.h"
#include "game/shell/sound.h"
#include "game/multiplayer/mp_records.h"
#include "game/world/room_cache.h"
#include "game/world/sais.h"

namespace {

// Goes through a room's creatures and settles those at life 0 or below. A revive effect is tried
// first; then a player's body may take an ally's life or is put in the dead state and stays in the
// list, while other creatures pay out their rewards and are freed. Effects, sounds and debris go
// out through the current record and sound list, so these must belong to the room being processed.
constexpr int EFFECT_KEEP_GOOD_ON_DEATH = 25;
constexpr int EFFECT_REVIVE = 77;
constexpr int EFFECT_LIFE_TRANSFER = 102;
constexpr int STATE_FROZEN = 116, STATE_AIR = 103, STATE_DEAD = 118;
constexpr int SOUND_SHATTER = 15, SOUND_REVIVAL = 25, SOUND_DEATH_FIRST = 57, SOUND_DEATH_OTHER = 58,
              SOUND_DEATH_JINGLE = 136;
constexpr float REMOVED_LIFE = -999.0f;
constexpr uint32_t TYPE_FOUR_SPLASHES = 1u << 15;
constexpr uint32_t BEHAVIOUR_BODY_PARTS = 1u << 5;
constexpr int32_t EXTRA_EXPLODES = 13, EXTRA_USES_ITEM = 14, EXTRA_USES_ITEM_UNKILLED = 16;
constexpr int BOSS_DOOR_CODE = 64;
constexpr pieza BOSS_DOOR_OPEN = 16;

// The type's index is its distance from the start of the type table; a creature without a type
// counts as index 0.
int32_t typeIndexOf(const bicho* b) { return b->type ? int32_t(b->type - bichoTypes.records) : 0; }

void queueAt(int32_t soundId, const bicho* b, int range = 0) {
  if (curSoundEvents && soundId > 0) queueSoundEvent(curSoundEvents, soundId, int(b->x), int(b->y), range);
}

void clearEffects(bicho* b) {
  // The active count is derived from the timers, so it is recounted whenever they change.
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
      // The two bits of k pick the corner: k = 1 gives (+20, -20) and k = 2 gives (-20, +20).
      for (int k = 0; k < 4; k++)
        recordFxSplash(curRegistro, cx + (k & 1 ? 20.0f : -20.0f), cy + (k & 2 ? 20.0f : -20.0f), t.intParam632,
                       t.intParam636, t.intParam640, 1.0f, b->state);
    } else {
      recordFxSplash(curRegistro, cx, cy, t.intParam632, t.intParam636, t.intParam640, 1.0f, b->state);
    }
  }
  if (t.behaviourFlags & BEHAVIOUR_BODY_PARTS) recordFxBodyParts(curRegistro, cx, cy, typeIndexOf(b), b->facing);
}

bicho* killerOf(roomBichoList* list, const bicho* b) {
  // The direct pointer counts only while its creature still has a non-zero id; otherwise the
  // stored id is looked up in the list, which may give null.
  if (b->lastAttacker && b->lastAttacker->uniqueId != 0) return b->lastAttacker;
  return b->lastAttackerId ? getRoomBicho(list, b->lastAttackerId, 0) : nullptr;
}

prota* rewardedProta(roomBichoList* list, const bicho* b) {
  bicho* killer = killerOf(list, b);
  if (killer) {
    if (prota* p = protaOfBicho(killer)) return p;
    // A killer that is no player passes the reward to its master, so a player's summoned creature
    // earns for its owner.
    if (killer->masterId)
      if (prota* p = protaOfBicho(getRoomBicho(list, killer->masterId, 0))) return p;
  }
  // With no player behind the kill, a team 1 victim outside gameMode 0 rewards the last player's
  // creature in the list.
  if (gameMode != 0 && b->team == 1) {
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
    int32_t d = int32_t(std::hypot(o->x - c->x, o->y - c->y));
    // Distances are compared in whole pixels, and on a tie the earlier creature in the list stays
    // chosen.
    if (!ally || d < best) ally = o, best = d;
  }
  if (!ally) return false;
  // The ally's share of life is carried over, not its points: 30 of 60 gives a creature with maxHp
  // 80 a life of 40. The result is at least 2, so the receiver is above 0 again.
  float share = ally->maxHp > 0 ? ally->hp / float(ally->maxHp) * float(c->maxHp) : 0;
  share = std::trunc(share);
  if (share > float(c->maxHp)) share = float(c->maxHp);
  if (share < 2) share = 2;
  c->hp = share;
  // The ally is only set to 0 here; its own death is left to a later pass, as this one ends on
  // success.
  ally->hp = 0;
  c->effectTimer[EFFECT_LIFE_TRANSFER] = 0;
  countActiveEffects(c);
  c->vx = 0;
  c->vy = -500;
  c->state = STATE_AIR;
  markBichoPlayerChanged(c);
  for (int k = 0; k < 25; k++) {
    // The 25 puffs run along the line from the receiver towards the ally, from 0 to 24/25 of the
    // way.
    float f = float(k) / 25.0f;
    recordFxPuff(curRegistro, c->x + (ally->x - c->x) * f, c->y + (ally->y - c->y) * f, 0x7E00FF, 1.0f, 1.0f,
                 0.01f * float(k));
  }
  return true;
}

void playerDies(bicho* c) {
  markBichoPlayerChanged(c);
  prota* p = protaOfBicho(c);
  if (p) p->head.consumableCounter = 0;
  // The clothes come off only in gameMode 0; in other modes they stay worn on the body.
  if (gameMode == 0 && c->bag)
    for (int i = 0; i < c->bag->count; i++) unequipItem(&c->bag->items[i]);
  // The splash is recorded with the creature's state, so it must come before the state becomes
  // STATE_DEAD.
  deathSplash(c);
  queueAt(c->typeCopy.intParam500, c, 300);
  if (c->effectTimer[EFFECT_KEEP_GOOD_ON_DEATH] == 0) {
    clearEffects(c);
  } else {
    // The protecting effect spares the helpful effects for this one death and is then used up
    // itself.
    for (int e = 0; e < BICHO_EFFECT_SLOTS; e++)
      if (isHarmfulEffect(e)) c->effectTimer[e] = c->effectDuration[e] = 0;
    c->effectTimer[EFFECT_KEEP_GOOD_ON_DEATH] = 0;
    countActiveEffects(c);
  }
  c->stateTimer = 0;
  c->itemInUse = nullptr;
  // This state keeps killPass from calling playerDies again for the same body on later passes.
  c->state = STATE_DEAD;
  player* seat = playerOfBicho(c);
  bool first = seat == &players.seats[0];
  int32_t sound = gameSound.named[first ? SOUND_DEATH_FIRST : SOUND_DEATH_OTHER];
  if (gameMode == 0) {
    playSoundAt(gameSound.named[SOUND_DEATH_JINGLE], int(c->x), int(c->y), 0, 0);
    playSoundAt(sound, int(c->x), int(c->y), 0, 0);
  } else {
    queueAt(sound, c);
  }
}

// A boss's death opens the room's boss doors (code 64) that are still shut.
void openBossDoors(room* r) {
  for (int col = 0; col < ROOM_COLS; col++) {
    for (int row = 0; row < ROOM_ROWS; row++) {
      // Piezas are stored column by column, so the row is the inner index. Doors already open are
      // skipped and give no second debris.
      pieza& p = r->terrain.piezas[col * ROOM_ROWS + row];
      if (piezaCodeOf(p) != BOSS_DOOR_CODE || (p & BOSS_DOOR_OPEN)) continue;
      p |= BOSS_DOOR_OPEN;
      r->terrainChanged = 1;
      r->layersStale = 1;
      recordFxDebris(curRegistro, col, row, 1);
    }
  }
}

void creatureDies(roomBichoList* list, bicho* c) {
  const bichoType& t = c->typeCopy;
  // The doors belong to curRoom, so they open only when the list being processed is that room's
  // own.
  if (t.moveType == MOVE_TYPE_BOSS && curRoom && &curRoom->bichos == list) openBossDoors(curRoom);
  bicho* killer = killerOf(list, c);
  if (t.intParam340 && killer)
    if (player* seat = playerOfBicho(killer)) queueMessageId(seat->queue, t.intParam340);
  // A life of -999 or less marks a plain removal: no splash, sound, loot or experience.
  if (c->hp > REMOVED_LIFE) {
    deathSplash(c);
    queueAt(c->state == STATE_FROZEN ? gameSound.named[SOUND_SHATTER] : t.intParam500, c);
    dropLoot(c);
    // A creature that dies frozen shatters and still drops loot, but gives no experience.
    prota* rewarded = rewardedProta(list, c);
    if (rewarded && c->state != STATE_FROZEN && t.intParam156) giveKillExperience(rewarded, c);
  }
  // The rest holds for a creature removed without ceremony too.
  if (t.attackExtra == EXTRA_EXPLODES && curHitZones) {
    int32_t x = int32_t(c->x), y = int32_t(c->y);
    // The blast is an 80 by 80 px box centred on the creature's position. A full zone list gives
    // null and the death goes on without it.
    hitZone* z = addHitZone(curHitZones, nextHitZoneId(curHitZones), x - 40, y - 40, x + 40, y + 40,
                            t.attackDamage, 11, 5, 16, 10, 0.2f, AREA_HITS, c->uniqueId, 2, 0, 0, c->region, 0, 0);
    if (z) z->side = 3;
  }
  // Extra 14 uses the item at every death, extra 16 only when no killer can be found.
  if (t.attackExtra == EXTRA_USES_ITEM || (t.attackExtra == EXTRA_USES_ITEM_UNKILLED && !killer)) {
    c->castSpellType = t.items[0];
    castCurrentSpell(c);
  }
  if (t.intParam308 == 8) retos.bossEvent = 10;
  clearEffects(c);
  if (t.intParam344) useLinkedSais(t.intParam344);
  addKilledPlacement(c);
  // Freeing comes last, because t refers to the creature's own typeCopy and the steps above still
  // read it.
  freeRoomBicho(list, c->uniqueId);
}

// The kill pass over the list; a removed creature's slot is looked at again.
void killPass(roomBichoList* list) {
  for (int i = 0; i < list->count;) {
    bicho* c = list->bichos[i];
    // Reviving comes before the life check, so a healed creature goes on living without death or
    // rewards. The timer is cleared first, which makes the effect work once.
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
    // The stop needs the serial kept in the creature, so it is queued before the creature can be
    // freed.
    if (c->loopSoundActive && curSoundEvents) queueSoundStop(curSoundEvents, c->loopSoundSerial);
    // Players' bodies never reach creatureDies, so they stay in the list at life 0.
    if (c->protaId) {
      if (c->state != STATE_DEAD) {
        if (c->effectTimer[EFFECT_LIFE_TRANSFER] != 0) {
          // An ally gave its life: the pass ends here. Without one the body waits at life 0.
          if (transferLife(list, c)) return;
          i++;
          continue;
        }
        playerDies(c);
      }
      i++;
      continue;
    }
    creatureDies(list, c);
  }
}

}  // namespace

void applyHitZones(hitZoneList*, roomBichoList* bichos) {
  // The zones are not read; a null creature list does nothing.
  if (bichos) killPass(bichos);
}

void bossHit(bicho* b, hitZone* zone) {
  if (!b || !zone) return;
  damageBicho(b, zone->damage, zone->source, zone->kind, 0);
}
