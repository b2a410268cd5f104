// Creature services: the creature's cast, light exposure, the charge target, the body image,
// the boss pose record and the end of a sai use.
#include "game/rules/creatures/creature_services.h"

#include <cmath>
#include <cstring>

#include "engine/core/clock.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/creatures/spell_choice.h"
#include "game/rules/creatures/spell_impact.h"
#include "game/rules/creatures/status_effects.h"
#include "game/rules/creatures/step_calls.h"
#include "game/rules/creatures/boss_pose.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_utils.h"
#include "game/rules/base/sound_registry.h"
#include "game/rules/world/decorations.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/sais.h"
#include "game/rules/world/world_map.h"

namespace {

constexpr int FX_NO_CASTING = 89;
constexpr int FX_NO_SAI_USE = 55;
constexpr uint32_t TYPE_FLAG_CASTS_LATE = 1u << 13;
constexpr uint32_t TYPE_FLAG_CASTS_IN_TURNS = 1u << 30;
constexpr uint32_t BEHAVIOUR_CASTS_AT_ONCE = 1u << 21;
constexpr int32_t MOVE_TYPE_WALKS_AFTER_CAST = 11;
constexpr int32_t TARGET_MODE_NO_TARGET = 8;
constexpr int HAND_POINT = 10;
// Where a projectile leaves a sprite without the hand point.
constexpr float NO_HAND_RISE = 22.0f;
constexpr int32_t COMPANION_SPECIAL = 4;
constexpr int32_t WORN_CLOTHES_CLASS = 256;
// The first field of the named sound table's cast sounds: four per row, rows by damage class.
constexpr int SOUND_FIELD_CAST_FIRST = 83;

// A status slot counts as active while its timer is nonzero, so a negative timer would count too.
bool effectActive(const bicho* b, int slot) { return b->effectTimer[slot] != 0.0f; }

// A roomIndex outside the loaded slots falls back to curRoom, which can itself be null, so callers
// test the result.
room* roomOf(const bicho* b) {
  if (b->roomIndex >= 0 && b->roomIndex < rooms.count) return &rooms.slots[b->roomIndex];
  return curRoom;
}

roomBichoList* bichosOf(const bicho* b) {
  if (room* r = roomOf(b)) return &r->bichos;
  return currentRoomBichos;
}

// Either sign is enough: the boss move type, or a body class of 5 and up. launchBichoSpell uses
// this to keep creatures without a first item from finishing a cast here.
bool isBossClass(const bicho* b) {
  return b->typeCopy.moveType == MOVE_TYPE_BOSS || b->typeCopy.bodyClass >= 5;
}

// The creature's master is the body of a player whose game is paused.
bool masterPaused(const bicho* b) {
  if (b->masterId == 0) return false;
  for (int i = 0; i < players.count; i++) {
    const bicho* body = bichoOfPlayer(&players.seats[i]);
    if (body && body->uniqueId == b->masterId) return players.seats[i].paused != 0;
  }
  return false;
}


// The chosen spell's cast begins: the casting state for its cast time and its sounds.
void startCast(bicho* b) {
  const itemType* s = b->castSpellType;
  b->state = BICHO_CASTING;
  b->stateTimer = s->castTime;
  // Row 0 means the damage class has no cast sound; it must not reach castSoundField, which would
  // return a valid-looking index for it.
  const int row = castSoundRow(s->damageClass);
  if (s->castTime != 0 && row != 0) {
    const int field = castSoundField(row, s->castTime);
    const int sound = gameSound.named[field];
    b->castSound = sound;
    b->castSoundSerial =
        curSoundEvents ? queueSoundEvent(curSoundEvents, sound, int32_t(b->x), int32_t(b->y - 30), 0) : 0;
  }
  // The sound above is picked from the full cast time before the timer is cleared. With the timer
  // at 0, launchBichoSpell finds the cast finished in the same call and releases it at once,
  // humanoids excepted.
  if (b->typeCopy.behaviourFlags & BEHAVIOUR_CASTS_AT_ONCE) b->stateTimer = 0;
  if ((s->subtype == 45 || s->subtype == 46 || s->subtype == 51) && s->swingSound != 0 && curSoundEvents)
    queueSoundEvent(curSoundEvents, s->swingSound, 0, 0, 0);
}

bool aimedMissile(const itemType* t) { return t && (t->subtype == 32 || t->subtype == 50); }

// The projectile of a cast that went off, from the sprite's hand point (or 22 px above the
// feet), aimed at the middle of the target's box when its type is aimed.
item* makeProjectile(bicho* b, const itemType* missile) {
  if (!missile || !curRoomItems) return nullptr;
  float ox, oy;
  if (!spriteHotSpot(b->sprite, HAND_POINT, &ox, &oy)) {
    ox = b->x;
    oy = b->y - NO_HAND_RISE;
  }
  item* m = spawnMovingItem(curRoomItems, missile->name, int32_t(ox), int32_t(oy), b->facing, b->uniqueId, 0);
  if (!m || !aimedMissile(missile) || !currentRoomBichos || b->attackTargetId == 0) return m;
  const bicho* t = getRoomBicho(currentRoomBichos, b->attackTargetId, 0);
  if (!t) return m;
  // The line of flight starts at the spawned item's own position, not at the hand point passed to
  // the spawn.
  const float dx = t->x - m->x;
  // A target whose hit box is not measured yet is aimed at by its feet.
  const float dy = (t->boxTop == 0 ? t->y : float((t->boxTop + t->boxBottom) / 2)) - m->y;
  const float d = std::sqrt(dx * dx + dy * dy);
  // Keeps the spawn velocity when the item already sits on the aim point, which would divide by
  // zero; written as a negation so that a NaN distance leaves here too.
  if (!(d > 0)) return m;
  // The horizontal spawn speed becomes the speed along the whole line. With vx 5 and a target 30
  // right and 40 up, d is 50 and the item flies at vx 3, vy -4.
  const float speed = std::fabs(m->vx);
  m->vx = speed * dx / d;
  m->vy = speed * dy / d;
  m->angle = angleOfVector(dx, dy) * 180.0f / GAME_PI;
  return m;
}

// A cast that has run its time goes off (or finds no target) and the state ends.
item* releaseCast(bicho* b) {
  const bichoType& t = b->typeCopy;
  // The charge is paid before a target is looked for, so a cast that finds none still costs
  // intParam300.
  if (t.intParam304 != 0) b->followTimer -= float(t.intParam300);
  item* made = nullptr;
  if (const itemType* s = b->castSpellType) {
    // The target is picked again at release, since it may have changed during the cast time;
    // spells without an effect or an aimed missile keep the one they have.
    if (s->effectId != 0 || aimedMissile(s->linkedItemType)) pickTarget(b, s);
    if (b->attackTargetId != 0 || s->useMode == TARGET_MODE_NO_TARGET)
      if (castCurrentSpell(b, 0) == 1) made = makeProjectile(b, s->linkedItemType);
  }
  // The spell pointer is cleared after the projectile is made, because castCurrentSpell and the
  // missile lookup above both read it. The full interval then runs before the next choice.
  b->stateTimer = 0;
  b->state = t.moveType == MOVE_TYPE_WALKS_AFTER_CAST ? BICHO_WALKING : BICHO_IDLE;
  b->castSpellType = nullptr;
  b->castTimer = t.castInterval;
  return made;
}

}  // namespace

int castSoundRow(int32_t damageClass) {
  switch (damageClass) {
    case 18: return 1;
    case 19: return 2;
    case 20: case 47: return 3;
    case 21: return 8;
    case 22: return 4;
    case 23: return 7;
    case 24: return 5;
    case 25: return 6;
    default: return 0;
  }
}

// The limits are exclusive: a cast of exactly 0.5 still takes the first entry. Row 2 with a cast
// time of 0.8 gives 83 + 8 + 1 = 92.
int castSoundField(int row, float castTime) {
  const int index = castTime > 1.5f ? 3 : castTime > 1.0f ? 2 : castTime > 0.5f ? 1 : 0;
  return SOUND_FIELD_CAST_FIRST + 4 * row + index;
}

// Runs in order: gates that can hold everything back, the countdown to a new cast, then the
// release. A gate that returns early also holds a cast already under way, since neither its
// release nor the countdown done here is reached.
item* launchBichoSpell(bicho* b) {
  recordStepCall(CALL_LAUNCH_SPELL, b);
  if (!b) return nullptr;
  const bichoType& t = b->typeCopy;
  // Taken before startCast can change the state, so a cast begun in this call does not lose a
  // frame of its cast time below.
  const bool wasCasting = b->state == BICHO_CASTING;
  // Without a first item the creature chooses no spell; a cast begun by its behaviour still
  // goes off below (bosses keep to their own casts).
  const bool hasItem = t.items[0] != nullptr;
  if (!hasItem && (!wasCasting || isBossClass(b))) return nullptr;
  if (effectActive(b, FX_NO_CASTING)) return nullptr;
  // Types with a nonzero intParam304 cast from a charge kept in followTimer: it gains twice the
  // clock delta per call, is capped at intParam304 and must reach intParam300, which releaseCast
  // then takes off.
  if (t.intParam304 != 0) {
    b->followTimer += 2.0f * float(engineClock.dt);
    if (b->followTimer > float(t.intParam304)) b->followTimer = float(t.intParam304);
    if (b->followTimer < float(t.intParam300)) return nullptr;
  }
  if (masterPaused(b)) return nullptr;

  // The interval stands still during a cast or an attack phase.
  if (hasItem && b->state != BICHO_CASTING && b->attackPhase == 0) {
    b->castTimer -= gameDt;
    if (b->castTimer < 0) {
      // Restarted before the conditions are tested, so an attempt that has to wait or finds no
      // spell costs a whole interval, not just one frame.
      b->castTimer = t.castInterval;
      const int64_t seconds = int64_t(engineClock.total);
      // Such types wait through the first half of each ten seconds of the clock: at second 23 they
      // wait, at 27 they may cast.
      bool waits = (t.typeFlags & TYPE_FLAG_CASTS_LATE) && seconds % 10 < 5;
      // Spreads casts over five slots of a fiftieth of a second by id. At clock 10.25, 512 % 5 is
      // 2, so a creature with id 7 may start and one with id 8 waits.
      if (t.typeFlags & TYPE_FLAG_CASTS_IN_TURNS)
        waits = waits || int64_t(engineClock.total * 50.0) % 5 != int64_t(b->uniqueId % 5);
      if (!waits && (b->state == BICHO_IDLE || b->state == BICHO_WALKING)) {
        // startCast reads castSpellType without a null test, so it may run only after chooseSpell
        // has succeeded.
        if (!chooseSpell(b)) return nullptr;
        startCast(b);
      }
    }
  }

  if (b->state != BICHO_CASTING || t.bodyClass == BODY_HUMANOID) return nullptr;
  // Fixed objects and invisible creatures have no casting state of their own to count the
  // cast time: it runs down here, from the frame after the cast began.
  if (wasCasting && (t.bodyClass == BODY_FIXED || t.bodyClass == BODY_INVISIBLE)) b->stateTimer -= gameDt;
  if (b->stateTimer > 0) return nullptr;
  return releaseCast(b);
}

void updateBodyImage(bicho* b) {
  recordStepCall(CALL_BODY_IMAGE, b);
  if (!b) return;
  // Remembered because the type's image is written first and clothes may replace it; comparing at
  // the end avoids a reset when the result is the same as before.
  const int32_t before = b->bodyImage;
  b->bodyImage = b->typeCopy.bodyImage;
  b->bodyColour = b->typeCopy.bodyColor;
  if (b->protaId != 0 && b->bag)
    for (int i = 0; i < b->bag->count; i++) {
      const item& it = b->bag->items[i];
      if (it.state != ITEM_WORN || !it.type || it.type->classWord != WORN_CLOTHES_CLASS) continue;
      // The loop does not stop at a match, so with several such pieces worn the last one in the
      // bag decides both image and colour.
      b->bodyImage = it.type->wornBodyImage;
      b->bodyColour = uint32_t(it.type->layerColour);
    }
  if (b->bodyImage != before) b->lastSentState = -1;
}

void finishSaiUse(bicho* b) {
  if (!b || b->state != BICHO_BUSY || b->attackPhase != 0) return;
  if (effectActive(b, FX_NO_SAI_USE)) {
    b->state = BICHO_IDLE;
    return;
  }
  room* r = roomOf(b);
  if (!r) return;
  // With no sai found the creature stays busy, and a later call looks again.
  if (sai* s = findSaiNear(&r->sais, b->x, b->y)) {
    useSai(s, b);
    // Set after useSai, so idle is the final state whatever the use did to it.
    b->state = BICHO_IDLE;
  }
}

// The position is cut to whole pixels for the impact. launchBichoSpell makes a projectile only on
// a return of 1.
int32_t castCurrentSpell(bicho* b, int32_t param) {
  if (!b || !b->castSpellType) return 0;
  return spellImpact(b->castSpellType, int32_t(b->x), int32_t(b->y), b, param);
}

namespace {

constexpr int32_t ITEM_CLASS_LIGHT = 16;
constexpr float CARRIED_LIGHT_RADIUS = 150.0f;
constexpr float DECO_LIGHT_RADIUS = 300.0f;

// Either the creature's own flag or a worn item of the light class will do; a light lying unworn
// in the bag does not count.
bool carriesALight(const bicho* b) {
  if (b->carriesLight) return true;
  if (!b->bag) return false;
  for (int i = 0; i < b->bag->count; i++) {
    const item& it = b->bag->items[i];
    if (it.state == ITEM_WORN && it.type && it.type->classWord == ITEM_CLASS_LIGHT) return true;
  }
  return false;
}

// 100 - d x 100 / radius with d truncated to whole pixels, held to 0..100.
int32_t lightValue(float dx, float dy, float radius) {
  // Both truncations shape the result: 30 across and 40 down is 50 px, and with radius 150 the
  // share 33.3 becomes 33, giving 67.
  const double d = std::trunc(std::hypot(double(dx), double(dy)));
  // A non-finite distance must stop here, as it cannot be converted to an integer; a radius of 0
  // would divide by zero.
  if (!std::isfinite(d) || radius <= 0) return 0;
  const double v = 100.0 - std::trunc(d * 100.0 / double(radius));
  return v < 0 ? 0 : v > 100 ? 100 : int32_t(v);
}

int32_t regionAt(const roomTerrain* terrain, float x, float y) {
  // The bounds keep the integer conversion defined, and NaN fails them as well. The -1 stands for
  // no region.
  if (!terrain || !(x > -1.0e6f && x < 1.0e6f && y > -1.0e6f && y < 1.0e6f)) return -1;
  return tileTypeAtPixel(*terrain, int32_t(x), int32_t(y));
}

bool decoShownNow(const decoItem& d) { return decoBlinkShown(d.flags, int64_t(engineClock.total)); }

}  // namespace

int32_t lightExposure(bicho* b) {
  // A negative value marks the exposure as not yet computed; 0 is a valid cached result for full
  // darkness.
  if (b->lightExposure >= 0) return b->lightExposure;
  int32_t best = 0;
  if (carriesALight(b)) {
    best = 100;
  } else {
    room* r = b->roomIndex >= 0 && b->roomIndex < rooms.count ? &rooms.slots[b->roomIndex] : curRoom;
    // Sources do not add up: the strongest one alone sets the value.
    auto take = [&](int32_t v) { best = v > best ? v : best; };
    if (r) {
      for (int i = 0; i < r->bichos.count; i++) {
        const bicho* o = r->bichos.bichos[i];
        // The creature itself is in this list, so one that is casting is lit by its own spell: 30
        // px ahead at radius 150 gives 80.
        if (o->region != b->region || !(o->state == BICHO_CASTING || carriesALight(o))) continue;
        const float aheadX = o->x + (o->facing == -1 ? -30.0f : 30.0f);
        take(lightValue(aheadX - b->x, o->y - b->y, CARRIED_LIGHT_RADIUS));
      }
      // Decorations and sais are measured to a point 20 px above the feet, while the creature
      // lights above are measured from feet to feet.
      const float eyeX = b->x, eyeY = b->y - 20;
      if (r->decos && r->decos->items && decoTypes.types)
        for (int i = 0; i < r->decos->count; i++) {
          const decoItem& d = r->decos->items[i];
          if (d.type < 0 || d.type >= decoTypes.count) continue;
          const uint32_t kind = decoTypes.types[d.type].lightKind;
          if (kind < 1 || kind > 9 || !decoShownNow(d)) continue;
          // The light's region is looked up in this creature's terrain, so a light beyond a region
          // border adds nothing, however near.
          if (regionAt(b->roomTerrain, d.x, d.y) != b->region) continue;
          take(lightValue(d.x - eyeX, d.y - eyeY, DECO_LIGHT_RADIUS));
        }
      for (int i = 0; i < r->sais.count; i++) {
        const sai& s = r->sais.sais[i];
        if (s.type < 0 || s.type >= saiTypes.count) continue;
        const saiType& t = saiTypes.records[s.type];
        // A radius of 0 means the sai type gives no light, and a lamp in state 0 is out.
        if (t.lightRadius == 0 || (t.kind == SAI_LAMP && s.state == 0)) continue;
        if (regionAt(b->roomTerrain, float(s.x), float(s.y)) != b->region) continue;
        take(lightValue(float(s.x) - eyeX, float(s.y) - eyeY, float(t.lightRadius)));
      }
    }
  }
  b->lightExposure = best;
  return best;
}

bicho* findCompanion(const bicho* b) {
  const roomBichoList* list = b ? bichosOf(b) : nullptr;
  for (int i = 0; list && i < list->count; i++)
    if (list->bichos[i]->typeCopy.intParam296 == COMPANION_SPECIAL) return list->bichos[i];
  return nullptr;
}

namespace {

constexpr float CHARGE_LEFT_END = 28.0f, CHARGE_RIGHT_END = 970.0f;
constexpr float CHARGE_WINDOW_HEIGHT = 60.0f;

bool inChargeWindow(const bicho* b, const bicho* c, float startX, float endX) {
  // A charge to the left ends below its start, so the two ends are sorted before the range test.
  const float lo = startX < endX ? startX : endX, hi = startX < endX ? endX : startX;
  return c->region == b->region && c->x >= lo && c->x <= hi && c->y >= b->y - CHARGE_WINDOW_HEIGHT && c->y <= b->y;
}

// Rounds down rather than toward zero, so a position just left of the room gives piece -1, not 0,
// and fails the range tests.
int32_t pieceOf(float v, int size) { return int32_t(std::floor(v / float(size))); }

}  // namespace

bicho* findChargeTarget(const bicho* b, int32_t maxDistance, float* endX) {
  if (!b) return nullptr;
  const int32_t step = b->facing == -1 ? -1 : 1;
  const float startX = b->x;
  float end = startX;
  if (b->roomTerrain) {
    // One pixel above the feet, so a creature standing exactly on a piece boundary belongs to the
    // row it stands in, not the one beneath.
    const int32_t row = pieceOf(b->y - 1, PIEZA_HEIGHT);
    // Walks from the creature's own column while the pieces are floor; the end is the centre of
    // the last one. If the first piece is not floor, the end stays at the start.
    for (int32_t col = pieceOf(startX, PIEZA_WIDTH);
         col >= 0 && col < ROOM_COLS && row >= 0 && row < ROOM_ROWS &&
         piezaLowBits(b->roomTerrain->piezas, col, row) == PIEZA_FLOOR;
         col += step)
      end = float(PIEZA_WIDTH * col + PIEZA_WIDTH / 2);
  }
  end = end < CHARGE_LEFT_END ? CHARGE_LEFT_END : end > CHARGE_RIGHT_END ? CHARGE_RIGHT_END : end;
  // Applied after the room limits, so the end is never farther away than maxDistance: from 900
  // with 50 allowed, an end held to 970 comes back to 950. A negative distance counts as 0.
  const float reach = float(maxDistance > 0 ? maxDistance : 0);
  if (end > startX + reach) end = startX + reach;
  if (end < startX - reach) end = startX - reach;
  // Written before the search, so the caller gets the end of the run even when no creature is met.
  if (endX) *endX = end;

  roomBichoList* list = bichosOf(b);
  if (!list) return nullptr;
  // The current target needs only to stand in the window; the team tests below are not applied to
  // it.
  if (b->targetId != 0)
    if (bicho* t = getRoomBicho(list, b->targetId, 0); t && t != b && inChargeWindow(b, t, startX, end)) return t;
  bicho* best = nullptr;
  int32_t bestDistance = 0;
  for (int i = 0; i < list->count; i++) {
    bicho* c = list->bichos[i];
    if (c == b || c->team == 2 || !inChargeWindow(b, c, startX, end) || teamRelation(b, c) == 0) continue;
    const int32_t d = int32_t(std::fabs(c->x - startX));
    // The strict comparison keeps the earlier creature in the list when two are equally far in
    // whole pixels.
    if (!best || d < bestDistance) {
      best = c;
      bestDistance = d;
    }
  }
  return best;
}

bool isBichoOnMarker(const bicho* b, int32_t code) {
  if (!b || !b->roomTerrain) return false;
  return piezaCode(b->roomTerrain->piezas, pieceOf(b->x, PIEZA_WIDTH), pieceOf(b->y - 1, PIEZA_HEIGHT)) == code;
}

bool hasTypeItem(const bicho* b, const itemType* type) {
  // A null type is refused first, since it would otherwise match an empty item slot.
  if (!b || !type) return false;
  for (const itemType* t : b->typeCopy.items)
    if (t == type) return true;
  return false;
}

namespace {
// Values outside the range, NaN included, become 0 instead of an undefined conversion.
int32_t truncated(float v) { return v > -2.0e9f && v < 2.0e9f ? int32_t(v) : 0; }
}  // namespace

void makeBossPose(bicho* b, bossPose* pose) {
  // Clearing everything first leaves the image and mask sets null when the type's set number is
  // out of range, and starts the part count at 0.
  std::memset(pose, 0, sizeof *pose);
  pose->state = b->state;
  pose->anchorX = b->anchorX;
  pose->anchorY = b->anchorY;
  pose->x = b->x;
  pose->y = b->y;
  pose->stateTimer = b->stateTimer;
  pose->dt = float(engineClock.dt);
  const int32_t set = b->typeCopy.imageSet;
  if (set >= 0 && set < IDB_BICHO_MAX) {
    pose->imageSet = &bichoImageSets.sets[set];
    pose->maskSet = &bichoImageSets.masks[set];
  }
  b->foeCount = 0;
  const roomBichoList* list = bichosOf(b);
  for (int i = 0; list && i < list->count && pose->partCount < BOSS_PART_MAX; i++) {
    const bicho* c = list->bichos[i];
    if (c == b || c->state == BICHO_FALLEN || teamRelation(b, c) == 0) continue;
    pose->partX[pose->partCount] = truncated(c->x);
    pose->partY[pose->partCount] = truncated(c->y);
    // The same index is used in both records, so a part the animation hits can be traced back to
    // the creature's id. The count goes up only after all three entries are written.
    b->foeIds[pose->partCount] = c->uniqueId;
    pose->partCount++;
  }
  b->foeCount = uint8_t(pose->partCount);
}

// Copies back the fields the animation may move; the sets, the frame delta and the foe positions
// are input and stay in the record.
void applyBossPose(bicho* b, const bossPose* pose) {
  b->state = pose->state;
  b->stateTimer = pose->stateTimer;
  b->anchorX = pose->anchorX;
  b->anchorY = pose->anchorY;
  b->x = pose->x;
  b->y = pose->y;
}
