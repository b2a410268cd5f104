// The magia block, the harmful status effects, spell impacts and the area spells.
#include "game/rules/creatures/spell_impact.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/error.h"
#include "engine/files/file.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/hit_effect.h"
#include "game/rules/creatures/hit_zones.h"
#include "game/rules/creatures/fx_records.h"
#include "game/view/base/sound.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/world_map.h"

// Turns a cast spell into its immediate results: screen effects, hit zones, moving items and last
// an attack on the caster's target. spellImpact does the shared work first, hands missile spells
// back with 1, then runs the branch that fits the effect id. The self-destroying branches only set
// the caster's hp to 0, so its id, region and position can still be used by the steps that follow.
// The magia tables and isHarmfulEffect are lookups that the status effect code reads. Zones, items
// and sounds go to the current room's globals, which are checked for null before use.
t_magiaBlock magiaBlock;

// The order of the four tables is the file layout, for reading and writing alike. The size is
// measured from the position at entry, because the block need not start at the beginning of the
// file.
void exchangeMagiaBlock(t_magiaBlock& block, qv_file& file) {
  int before = file.tell();
  file.exchangeU32s(block.effectVisual, MAGIA_KINDS);
  file.exchangeU32s(block.effectColour, MAGIA_KINDS);
  file.exchangeU32s(block.effectStacks, MAGIA_KINDS);
  file.exchangeU32s(block.effectPanelValue, MAGIA_KINDS);
  if (file.tell() - before != MAGIA_BLOCK_SIZE) appError("magia load missmatch");
}

void loadMagiaBlock(qv_file& file) { exchangeMagiaBlock(magiaBlock, file); }

// Kinds are slot numbers here: 1..4 and 5..8 are listed one by one because countHarmfulEffects
// asks about each running slot. A kind left out of this list is not counted as harmful.
bool isHarmfulEffect(int32_t effect) {
  switch (effect) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 30: case 32:
    case 40: case 41: case 43: case 44: case 47: case 48: case 52: case 66: case 68: case 72:
    case 73: case 83: case 85: case 86: case 87: case 88: case 89: case 90: case 91: case 93:
      return true;
    default:
      return false;
  }
}

namespace {

constexpr int32_t ITEM_CLASS_MISSILE = 0x1000;
constexpr int32_t SPELL_FX_SHAKE = 0x2;
constexpr int32_t SPELL_FLIGHT_SPARKS = 0x200;
constexpr int32_t SPELL_COSTS_LIFE = 267;
constexpr int32_t SPELL_FIRE_BURST = 213;
constexpr int32_t SPELL_BLAST = 264;
constexpr int32_t SPELL_SMOKE_BLAST = 263;
constexpr int32_t EFFECT_ICE_COAT_SLOT = 73;
constexpr int32_t ITEM_TYPE_NO_CAST_COUNT = 7100;
constexpr int STAT_CASTS = 22;
constexpr int32_t AREA_SIDE = 3;
constexpr int BLAST_HALF = 60;

void queueAt(int32_t sound, int32_t x, int32_t y) {
  if (sound != 0 && curSoundEvents) queueSoundEvent(curSoundEvents, sound, x, y, 0);
}

int32_t newId() { return curHitZones ? nextHitZoneId(curHitZones) : 0; }

int32_t areaTile(const bicho* caster, int32_t x, int32_t y) {
  if (caster) return caster->region;
  return currentTerrain ? tileTypeAtPixel(*currentTerrain, x, y) : 0;
}

// The upper half of a 120 px square around (x, y): the blast and the smoke blast.
void blastZone(const itemType* spell, int32_t x, int32_t y, bicho* caster, int32_t damage, int32_t kind,
               int32_t effect, int32_t p1, int32_t p2) {
  // Around (200, 300) the zone covers x 140..260 and y 240..300. Without a caster its owner id is
  // 0.
  if (curHitZones)
    addHitZone(curHitZones, newId(), x - BLAST_HALF, y - BLAST_HALF, x + BLAST_HALF, y, damage, kind, effect, p1, p2,
               0.4f, 999, caster ? caster->uniqueId : 0, 2, 0, 0, areaTile(caster, x, y), 0, 0);
  if (caster) caster->hp = 0;
  queueAt(spell->hitSound, x, y - 10);
}

}  // namespace

int32_t spellImpact(const itemType* spell, int32_t x, int32_t y, bicho* caster, int32_t param) {
  if (!spell) return 0;
  Registro* reg = curRegistro;
  if (spell->castFxFlags & SPELL_FX_SHAKE) recordFxScreenShake(reg, 0.0f, 2.0f);
  // Counted before the missile return below, so that missile spells raise the statistic too.
  if (caster && spell->id != ITEM_TYPE_NO_CAST_COUNT)
    if (prota* p = protaOfBicho(caster)) p->estadisticas[STAT_CASTS]++;
  const itemType* linked = spell->linkedItemType;
  if (spell->flightFlags & SPELL_FLIGHT_SPARKS) {
    // A caster at x = 100 with facing -1 gets its sparks at x = 80; without a caster they go to
    // the right.
    const int32_t d = caster ? caster->facing : 1;
    recordFxConfetti(reg, x + 20 * d, y - 20, d, linked ? int32_t(linked->speed) : 0);
  }
  if (linked && linked->classWord == ITEM_CLASS_MISSILE) return 1;

  if (caster && spell->effectId == SPELL_COSTS_LIFE) caster->hp = 0;
  // A running effect in slot 73 keeps the whole burst from happening, including the loss of the
  // caster's life.
  if (caster && caster->effectTimer[EFFECT_ICE_COAT_SLOT] == 0.0f && spell->effectId == SPELL_FIRE_BURST) {
    recordFxExplosion(reg, float(x), float(y - 10));
    recordFxScreenShake(reg, 3.0f, 0.0f);
    spawnFireballArea(float(x), float(y - 10), caster->uniqueId);
    recordFxRingBurst(reg, x, y - 10, 3);
    if (curHitZones)
      addHitZone(curHitZones, newId(), x - BLAST_HALF, y - BLAST_HALF, x + BLAST_HALF, y + BLAST_HALF, 500, 3, 72, 30,
                 15, 0.4f, 999, 0, 2, 0, 0, caster->region, 0, 0);
    caster->hp = 0;
    queueAt(spell->hitSound, x, y - 10);
  }
  if (spell->effectId == SPELL_BLAST) {
    recordFxScreenShake(reg, 3.0f, 0.0f);
    recordFxRing(reg, float(x), float(y), 0.0f, 0xFF8080, 3.5f);
    recordFxRing(reg, float(x), float(y), 0.2f, 0xFFC0C0, 3.0f);
    recordFxRing(reg, float(x), float(y), 0.1f, 0xFFFF00, 2.0f);
    recordFxSplash(reg, float(x), float(y), 8, 0x808080, 0x808080, 1.5f, 0);
    int32_t damage = spell->effectParam1;
    // A creature a player summoned blasts harder with that player's skill.
    if (caster && caster->summonerId != 0)
      for (int i = 0; i < protas.count; i++) {
        prota& p = protas.records[i];
        // The summoner is found by its creature's id, so players without a creature are passed
        // over. A base of 100 and a skill of 3 give 100 + 20 * 3 = 160.
        if (p.creature && p.creature->uniqueId == caster->summonerId) damage += 20 * skillOfDamageClass(&p, 4);
      }
    blastZone(spell, x, y, caster, damage, 3, 0, 0, 0);
  }
  if (spell->effectId == SPELL_SMOKE_BLAST) {
    recordFxRing(reg, float(x), float(y), 0.0f, 0x808080, 3.5f);
    recordFxRing(reg, float(x), float(y), 0.2f, 0xC0C0C0, 3.0f);
    recordFxRing(reg, float(x), float(y), 0.1f, 0xFFFFFF, 2.0f);
    recordFxSplash(reg, float(x), float(y), 4, 0x808080, 0x808080, 0.5f, 0);
    blastZone(spell, x, y, caster, 0, 0, 85, 0, 5);
  }
  // The self-destroying spells come through here as well, with the caster's hp already at 0.
  if (caster) castItemAtTarget(caster, spell, param);
  return 0;
}

void spawnFireballArea(float x, float y, uint32_t ownerId) {
  if (!curRoomItems) return;
  const roomTerrain* terrain = currentTerrain;
  // One tile row serves every test, since the items spread sideways only.
  const int row = int(y / 16.0f);
  // blocked[s][j]: the side s (0 left, 1 right) is stopped at 32 j px or nearer.
  bool blocked[2][5] = {};
  for (int j = 1; j <= 4; j++)
    for (int s = 0; s < 2; s++) {
      const float d = float(32 * j) * (s == 0 ? -1.0f : 1.0f);
      const bool wall = terrain && tileAt(*terrain, int((x + d) / 16.0f), row) != 0;
      // A stop carries outwards: a wall at 64 px also blocks 96 and 128 px, even where those tiles
      // are open.
      blocked[s][j] = wall || blocked[s][j - 1];
    }
  const int32_t areaId = newId();
  for (int j = 0; j <= 4; j++)
    for (int s = 0; s < 2; s++) {
      const int facing = s == 0 ? -1 : 1;
      if (j == 0) {
        // The centre item is made once: from the left, or from the right when the left is walled.
        if ((s == 0) == blocked[0][1]) continue;
      } else if (blocked[s][j]) {
        continue;
      }
      item* it = spawnMovingItem(curRoomItems, "area de bola de fuego", int32_t(x), int32_t(y), facing, ownerId, 0);
      if (!it) continue;
      it->flightP1 = 3.0f;
      it->attackId = uint32_t(areaId);
      it->side = AREA_SIDE;
      // All items start at the same point and part by speed: j = 2 on the left gets -40, and the
      // centre item gets 0 and stays.
      it->vx = float(20 * facing * j);
      it->flightP3 = it->flightP4 = 30;
      it->type->passesWalls = 1;
      // Comes last, so that this first flight update already works with the speed and the flags
      // set above.
      updateItemFlight(it, terrain);
    }
}

void spawnStinkingCloud(float x, float y, uint32_t ownerId) {
  if (!curRoomItems) return;
  const int32_t cloudId = newId();
  for (int i = 0; i < 8; i++) {
    const int r = std::rand() % 50;
    // Angles run from 0 to 179 degrees and radii from 0 to 49. The sine is subtracted because y
    // grows downwards: r = 40 at 90 degrees lands at y - 40.
    const double a = double(std::rand() % 180) * M_PI / 180.0;
    item* it = spawnMovingItem(curRoomItems, "stinking cloud", int32_t(x + float(r * std::cos(a))),
                               int32_t(y - float(r * std::sin(a))), 0, ownerId, 0);
    if (!it) continue;
    it->attackId = uint32_t(cloudId);
    it->side = AREA_SIDE;
    it->flightP3 = it->flightP4 = 30;
  }
}
