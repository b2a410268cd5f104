// Humanoid missiles and casting states: the spell's cast, its volley and after-pose, and the
// release of arrows, spell missiles, charged shots and the fire column into the room's items.
#include "game/rules/creatures/humanoid_missiles.h"

#include <cmath>
#include <cstdlib>

#include "game/rules/characters/bag.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/creature_services.h"
#include "game/rules/creatures/hit_effect.h"
#include "game/rules/creatures/hit_zones.h"
#include "game/rules/creatures/movement.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/creatures/status_effects.h"
#include "game/rules/creatures/fx_records.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_utils.h"
#include "game/rules/base/sound_registry.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/world_map.h"

namespace {

// Steps a humanoid through its casting states and puts the missiles it releases into the room's
// items. The update turns timers and the current spell into a shot code, and the release turns
// that code into one or more items, spawned by type name and then adjusted in power, speed and
// angle. Both work on the repeat counter, repeat timer and attack id kept on the body, so a shot
// has to be released before the next update changes them. A volley in particular is started by the
// update and finished by the release.
constexpr uint32_t MISSILE_MARK = 0xFF88FF;
constexpr int HAND_POINT = 10;
constexpr float CAST_AFTER_POSE = 0.2f;
constexpr int32_t FX_SPIRIT_ARROW = 28, FX_POISON_ARROW = 29, FX_HIT_FLAG_31 = 31, FX_INVISIBLE_SLOT = 51,
                  FX_HIT_FLAG_95 = 95;
constexpr int32_t ITEM_CLASS_USED_ON_TARGET = 0x200000;
constexpr int32_t FLIGHT_STARTS_AHEAD = 0x20000;
constexpr int32_t ITEM_DAMAGE_FROM_PROTA = 0x200;
constexpr int32_t SPELL_KEEPS_EFFECT_DAMAGE = 0x800;
constexpr int32_t SUBTYPE_BOW = 6, SUBTYPE_RETURNING = 11, SUBTYPE_AIMED_A = 32, SUBTYPE_AIMED_B = 50;
constexpr int32_t MONSTER_KIND_SNAKE = 3;
constexpr int32_t MOTION_CLASS_LIGHT_END = 7;
constexpr int STAT_ARROWS = 21;
constexpr int32_t MISSILE_TYPE_FLAGS_7000 = 2344;
// Where a missile leaves a sprite without the mark for it.
constexpr float NO_MARK_RISE = 22.0f;

bool effectOn(const bicho* b, int slot) { return b->effectTimer[slot] != 0.0f; }
// A held item without a type counts as nothing held, so callers can read the type of the result
// without a further check.
item* heldOf(const bicho* b) { return b->heldItem && b->heldItem->type ? b->heldItem : nullptr; }

// The timer is cleared directly, so the active effects have to be counted again.
void endEffect(bicho* b, int slot) {
  b->effectTimer[slot] = 0;
  countActiveEffects(b);
}

// One use of an arrow effect: strength drops by one, and the effect ends at 0.
void spendArrowEffect(bicho* b, int slot) {
  b->effectStrength[slot] -= 1;
  if (b->effectStrength[slot] <= 0) endEffect(b, slot);
}

void queueAt(int32_t sound, float x, float y) {
  if (sound != 0 && curSoundEvents) queueSoundEvent(curSoundEvents, sound, int32_t(x), int32_t(y), 0);
}

bool aimedSubtype(const itemType* t) { return t->subtype == SUBTYPE_AIMED_A || t->subtype == SUBTYPE_AIMED_B; }

// Null when nothing is targeted or the target is not found among the room's creatures; the missile
// then flies without aiming.
bicho* targetInRoom(const bicho* b) {
  if (b->targetId == 0 || !currentRoomBichos) return nullptr;
  return getRoomBicho(currentRoomBichos, b->targetId, 0);
}

int32_t boxMiddle(const bicho* t) { return (t->boxTop + t->boxBottom) / 2; }

// The weapon's missile mark, or (x, y - 22) when the weapon's picture has none.
void weaponOrigin(bicho* b, float* x, float* y) {
  if (!spriteColorSpot(b->weaponSprite, MISSILE_MARK, x, y, 0)) {
    *x = b->x;
    *y = b->y - NO_MARK_RISE;
  }
}

// The effect damage of a missile from the caster's bag (kinds 1, 2 and 4 alike).
void bagEffectDamage(const bicho* b, item* m) {
  // Works on hitValue, the effect's damage. With a hitPower of 40 an unset value becomes 10; a
  // bonus of 20 % and a flat 3 then make 10 + 2 + 3 = 15. The percentage applies to the value
  // before the flat part is added.
  const itemType* t = m->type;
  if (t->effectId == 0 || (t->spellFlags & SPELL_KEEPS_EFFECT_DAMAGE)) return;
  // -1 marks a value that was not set. It is derived from the power, so the power has to be final
  // before this runs.
  if (m->hitValue == -1) m->hitValue = int32_t(m->hitPower) / 4;
  // A non-zero sum of item stat 23 switches the bag's bonuses off.
  if (b->bag && t->damageType != 0 && sumItemStat(b->bag, 23, 0, 0, 1) == 0) {
    const int32_t mask = damageTypeStatMask(t->damageType);
    const float e = float(m->hitValue);
    m->hitValue = int32_t(e + e * sumItemStat(b->bag, 2, mask, 0, 1) / 100.0f + sumItemStat(b->bag, 1, mask, t->damageType, 1));
  }
}

// Turns the missile's speed to the aim (degrees) and gives it the angle its picture takes.
void turnToAim(item* m, float aim) {
  // Takes just the size of vx, because the direction now comes from the angle alone.
  const float speed = std::fabs(m->vx);
  const double a = double(aim) * M_PI / 180.0;
  m->vx = float(speed * std::cos(a));
  // Room y grows downward, so an aim of 90 degrees, straight up, needs a negative vy.
  m->vy = float(-speed * std::sin(a));
  // Aims to the left get half a turn more: 30 becomes -30, while 150 becomes 330.
  m->angle = aim > 90.0f ? aim + 180.0f : -aim;
}

void releaseLinked(bicho* b, const itemType* t) {
  item* held = heldOf(b);
  int count = 1;
  // Two missiles for modifier 19 and three for charge code 61; with both, the later test wins and
  // three are released. Each one goes through the whole loop, including its own use of arrow
  // effects and ammunition.
  if (held && held->modifier == 19) count = 2;
  if (held && held->chargeCode == 61) count = 3;
  const prota* owner = protaOfBicho(b);
  for (int n = 0; n < count; n++) {
    const int k = 2 * n;
    if (t) {
      // Later assignments win: the weapon's mark first, then a fixed height for types with a body
      // image, then the bow's height, which is lower when crouching. Without a linked type the
      // point stays where it was last set.
      weaponOrigin(b, &b->missileX, &b->missileY);
      b->missileY = std::trunc(b->missileY);
      if (b->typeCopy.bodyImage != 0) b->missileY = b->y - 16;
      if (held && held->type->subtype == SUBTYPE_BOW) b->missileY = b->y - (b->state == BICHO_CROUCHING ? 14 : 24);
    }
    item* m = nullptr;
    // Such an item is cast on the picked target instead of flying. m stays null, so the
    // adjustments are skipped, while the spending at the end of the loop still runs.
    if (t && t->classWord == ITEM_CLASS_USED_ON_TARGET) {
      pickTarget(b, t);
      if (b->attackTargetId != 0) castItemAtTarget(b, t, 0);
    } else if (b->ammo || t) {
      const char* name = t ? t->name : nullptr;
      // Loaded ammunition replaces the linked type. The first matching case names the arrow: the
      // two arrow effects come first and lose one use per arrow, then the weapon's charge codes
      // and modifiers decide, and otherwise the ammunition's own name stays.
      if (b->ammo && b->ammo->type) {
        name = b->ammo->type->name;
        if (effectOn(b, FX_SPIRIT_ARROW)) {
          name = "flecha espiritu";
          spendArrowEffect(b, FX_SPIRIT_ARROW);
        } else if (effectOn(b, FX_POISON_ARROW)) {
          name = "flecha venenosa";
          spendArrowEffect(b, FX_POISON_ARROW);
        } else if (held && held->chargeCode == 14) {
          name = "flecha acida";
        } else if (held && held->modifier == 29) {
          name = "flecha acida";
        } else if (held && held->modifier == 18) {
          name = "flecha venenosa";
        } else if (held && held->chargeCode == 10) {
          name = "flecha fuego";
        }
      }
      if (name && curRoomItems)
        m = spawnMovingItem(curRoomItems, name, int32_t(b->missileX), int32_t(b->missileY), b->facing, b->uniqueId, 0);
    }
    if (m) {
      const itemType* mt = m->type;
      const bool ammo = b->ammo && b->ammo->type;
      // A converted arrow keeps the flight time of the ammunition it was made from. Without typed
      // ammunition the name came from t, so t cannot be null here.
      m->flightP2 = ammo ? b->ammo->type->flightTime : t->flightTime;
      if (mt->flightFlags & FLIGHT_STARTS_AHEAD) m->x += float(m->direction * 20);
      if (b->facing == -1) m->angle = 180;
      // A bow adds the shooter's strength to the arrow: the character's weapon damage for a
      // player, the held weapon type's damage for any other body. The arrow statistic counts
      // single arrows, so a triple shot adds 3.
      if (ammo && held && held->type->subtype == SUBTYPE_BOW) {
        if (owner) {
          m->hitPower = std::trunc(m->hitPower + owner->head.weaponDamage);
          const_cast<prota*>(owner)->estadisticas[STAT_ARROWS]++;
        } else {
          m->hitPower += float(held->type->damage);
        }
      }
      if (effectOn(b, FX_HIT_FLAG_95)) m->attackFlags |= 2;
      if (mt->id == MISSILE_TYPE_FLAGS_7000) m->attackFlags |= 0x7000;
      if (effectOn(b, FX_HIT_FLAG_31)) m->attackFlags |= 0x8000;
      if (b->bag && sumItemStat(b->bag, 27, 0, 0, 1) != 0) m->attackFlags |= 0x200000;
      // Missiles not made from ammunition take the bag's bonuses, flat part first: power 20 with 5
      // flat and 10 % gives 25, then 27.5, cut to 27. A body without a bag adds its type's damage
      // instead.
      if (!ammo) {
        if (b->bag) {
          if (sumItemStat(b->bag, 23, 0, 0, 1) == 0) {
            const int32_t mask = damageTypeStatMask(mt->damageType);
            const float d = std::trunc(sumItemStat(b->bag, 1, mask, mt->subtype, 1) + m->hitPower);
            m->hitPower = std::trunc(sumItemStat(b->bag, 2, mask, 0, 1) * d / 100.0f + d);
          }
        } else {
          m->hitPower += b->typeCopy.attackDamageSingle;
        }
      }
      // Follows the power bonuses on purpose of order: an unset effect damage is a quarter of the
      // final power, so 27 gives 6.
      if (m->hitValue == -1) m->hitValue = int32_t(m->hitPower) / 4;
      if (aimedSubtype(mt))
        if (const bicho* target = targetInRoom(b)) {
          const float dx = target->x - m->x;
          float dy = float(boxMiddle(target)) - m->y;
          // Between humanoids the height is measured from body middle to body middle, not from the
          // missile, so two of them on level ground give a flat shot. The next line overrides this
          // for a target whose boxTop is 0, using its y.
          if (target->typeCopy.bodyClass == BODY_HUMANOID) dy = float(boxMiddle(target) - boxMiddle(b));
          if (target->boxTop == 0) dy = target->y - m->y;
          m->angle = clampAimAngle(std::trunc(dx), std::trunc(dy), b->facing);
        }
      // Fans the missiles out 2 degrees apart around the aim: three get -2, 0 and +2, two get -1
      // and +1, and a single one is unchanged.
      m->angle = m->angle - float(count - 1) + float(k);
      // At angle 0 the speed from the spawn stays as it is. Otherwise it is turned, which for 180
      // means straight to the left.
      if (m->angle != 0) {
        const float speed = std::fabs(m->vx);
        const double a = double(m->angle) * M_PI / 180.0;
        m->vx = float(speed * std::cos(a));
        m->vy = float(-speed * std::sin(a));
        m->y += m->vy * 0.023f;
      }
      m->modifier = held ? held->modifier : 0;
    }
    // The ammunition is spent whether the missile was made or not.
    if (held && held->charges > 0 && b->bag) {
      // A returning weapon spends one of its own charges; other weapons use up one piece of the
      // loaded ammunition.
      if (held->type->subtype != SUBTYPE_RETURNING) {
        if (b->ammo) consumeItem(b->bag, b->ammo, 1, 1);
      } else {
        addItemCharges(held, -1);
        held->lastSentState = -1;
      }
    }
  }
}

// One spell missile; false when the room's items could not take it.
bool releaseSpellMissile(bicho* b) {
  const itemType* s = b->castSpellType;
  const itemType* l = s ? s->linkedItemType : nullptr;
  // A spell without a linked type has no missile to release and also counts as a failure, which
  // ends a volley.
  if (!l || !curRoomItems) return false;
  float ox, oy;
  if (b->typeCopy.monsterKind == MONSTER_KIND_SNAKE || !spriteHotSpot(b->sprite, HAND_POINT, &ox, &oy)) {
    ox = b->x;
    oy = b->y - NO_MARK_RISE;
  }
  b->missileX = ox;
  b->missileY = oy;
  // Within a repeat just the first missile is heard. The update lowers repeatsLeft before the
  // release, so with 3 repeats the first missile sees 2 and sounds, while 1 and 0 are silent.
  const int silent = b->state == BICHO_CAST_REPEAT && b->repeatsLeft != s->repeats - 1;
  item* m = spawnMovingItem(curRoomItems, l->name, int32_t(ox), int32_t(oy), b->facing, b->uniqueId, silent);
  if (!m) return false;
  const prota* owner = protaOfBicho(b);
  // For these items hitPower is a percentage of the character's weapon damage: 120 with a weapon
  // damage of 50 gives 60. Without a character it is 1.
  if (l->itemFlags & ITEM_DAMAGE_FROM_PROTA)
    m->hitPower = owner ? float(int32_t(owner->head.weaponDamage * m->hitPower) / 100) : 1.0f;
  if (l->flightFlags & FLIGHT_STARTS_AHEAD) m->x += float(m->direction * 20);
  m->flightP2 = l->flightTime;
  // The timer is 0 at this point when the spell's interval is 0, which is the volley case. Its
  // missiles then share the attack id reserved at the start of the repeat, and spent attacks are
  // remembered by that id.
  if (b->state == BICHO_CAST_REPEAT && b->repeatTimer == 0) m->attackId = b->repeatAttackId;
  if (b->facing == 1) m->angle = 180;
  float aim = 0;
  bool aimed = false;
  if (aimedSubtype(m->type))
    if (const bicho* target = targetInRoom(b)) {
      const float dx = target->x - m->x;
      const float dy = target->boxTop == 0 ? target->y - m->y : float(boxMiddle(target)) - m->y;
      aim = clampAimAngle(dx, dy, b->facing);
      aimed = true;
    }
  if (s->spreadAngle != 0) {
    // Spreads the volley around the aim by the repeats still left. With 5 repeats and a spread of
    // 10, repeatsLeft runs from 4 to 0 and the offsets are 20, 10, 0, -10 and -20 degrees.
    const float offset = float(b->repeatsLeft - (s->repeats - 1) / 2) * s->spreadAngle;
    // Without a target the fan is centred on the level direction the body faces.
    if (!aimed) aim = b->facing == -1 ? 180.0f : 0.0f;
    aim += offset;
    aimed = true;
  }
  if (aimed) turnToAim(m, aim);
  // The class bonus works in whole numbers: 40 with 25 % gives 50. It precedes bagEffectDamage,
  // which may derive the effect damage from this power.
  if (owner && b->bag) {
    const int32_t damage = int32_t(m->hitPower);
    m->hitPower = float(damage + damage * damagePercentOfClass(owner, s->damageClass) / 100);
  }
  bagEffectDamage(b, m);
  return true;
}

void releaseCharged(bicho* b) {
  // The charged missile comes from the held weapon's type and takes over the weapon's modifier; no
  // ammunition is spent here.
  const item* held = heldOf(b);
  const itemType* c = held ? held->type->chargedItemType : nullptr;
  if (!c || !curRoomItems) return;
  float x, y;
  weaponOrigin(b, &x, &y);
  item* m = spawnMovingItem(curRoomItems, c->name, int32_t(x), int32_t(y), b->facing, b->uniqueId, 0);
  if (m) m->modifier = held->modifier;
}

void releaseFireColumn(bicho* b) {
  if (!curRoomItems || !b->roomTerrain) return;
  float fx, fy;
  weaponOrigin(b, &fx, &fy);
  const int32_t x = int32_t(fx);
  // One pixel above y, so that a body standing on a tile border is counted in the tile it
  // occupies: y = 160 gives 159, row 9, and row 10 is tested as the ground.
  const int32_t y0 = int32_t(b->y - 1);
  // The column needs a free tile with solid ground directly below it.
  const roomTerrain& t = *b->roomTerrain;
  if (tileAt(t, x / 16, y0 / 16) != 0 || tileAt(t, x / 16, y0 / 16 + 1) == 0) return;
  item* m = spawnMovingItem(curRoomItems, "columna de fuego", x, y0 - 32, b->facing, b->uniqueId, 0);
  if (m) m->hitPower = 8;
}

}  // namespace

void updateHumanoidCasting(bicho* b, int32_t* shot) {
  // The state at the start of the call. The after-pose timer at the end runs by this one, so a
  // pose begun in this call keeps its full length until the next.
  const int32_t entered = b->state;
  const itemType* s = b->castSpellType;
  if (b->state == BICHO_CASTING) {
    if (effectOn(b, FX_INVISIBLE_SLOT) && s) endEffect(b, FX_INVISIBLE_SLOT);
    b->stateTimer -= gameDt;
    if (b->stateTimer <= 0) {
      // A state set without a spell goes to its after-pose and casts nothing.
      if (s) {
        // A missile is asked for when the cast returns 1; with another result the pose goes on
        // without a shot.
        if (castCurrentSpell(b, 0) == 1) *shot = SHOT_SPELL;
        queueAt(s->castSound, b->x, b->y);
      }
      b->stateTimer = CAST_AFTER_POSE;
      b->state = BICHO_CAST_FOLLOW_UP;
      // Replaces the after-pose just set when the spell repeats. The timer of 0 lets the repeat
      // block below run in this same call, so the first missile is not delayed.
      if (s && s->repeats > 1) {
        b->state = BICHO_CAST_REPEAT;
        b->repeatTimer = 0;
        b->repeatsLeft = s->repeats;
        b->repeatAttackId = curHitZones ? uint32_t(nextHitZoneId(curHitZones)) : 0;
      }
    }
  }
  if (b->state == BICHO_CAST_REPEAT) {
    // The spell can be gone while the repeat is still running; the body then goes to the
    // after-pose and any shot is withdrawn.
    if (!s) {
      b->stateTimer = CAST_AFTER_POSE;
      b->state = BICHO_CAST_FOLLOW_UP;
      *shot = SHOT_NONE;
      return;
    }
    b->repeatTimer -= gameDt;
    if (b->repeatTimer <= 0) {
      b->repeatTimer = s->repeatInterval;
      // With no interval the release makes the whole volley at once; otherwise one missile is
      // asked for each time the interval has passed.
      if (castCurrentSpell(b, 0) == 1) *shot = s->repeatInterval == 0 ? SHOT_VOLLEY : SHOT_SPELL;
      b->repeatsLeft -= 1;
      // With 3 repeats and an interval, the missiles leave while the counter shows 2, 1 and 0. The
      // pass that takes it to -1 withdraws its shot, so the state ends one interval after the last
      // missile.
      if (b->repeatsLeft < 0) {
        b->stateTimer = CAST_AFTER_POSE;
        b->state = BICHO_CAST_FOLLOW_UP;
        *shot = SHOT_NONE;
        if (s->motionClass == MOTION_CLASS_LIGHT_END)
          recordFxLight(curRegistro, b->x + 100.0f * float(b->facing), b->y - 30, 1.4f, 16274688.0f, 100.0f);
      }
    }
  }
  if (entered == BICHO_CAST_FOLLOW_UP) {
    b->stateTimer -= gameDt;
    if (b->stateTimer <= 0) {
      b->stateTimer = 0;
      b->state = BICHO_IDLE;
    }
  }
}

// The missile argument is used for linked shots alone; the other kinds find their type through the
// current spell, the held weapon or a fixed name.
void releaseHumanoidShot(bicho* b, int32_t shot, const itemType* missile) {
  switch (shot) {
    case SHOT_LINKED:
      releaseLinked(b, missile);
      break;
    case SHOT_SPELL:
      releaseSpellMissile(b);
      break;
    case SHOT_VOLLEY:
      // Every later missile would fail too once the room's items refuse one; the volley ends.
      if (!releaseSpellMissile(b)) break;
      // The first missile left with repeatsLeft at repeats - 1, so 5 repeats give one before the
      // loop and four in it. The counter drops ahead of each release because the sound and the
      // spread angle are worked out from it.
      while (b->repeatsLeft > 0) {
        b->repeatsLeft -= 1;
        if (!releaseSpellMissile(b)) break;
      }
      // Must wait until the loop is done: releaseSpellMissile checks for the repeat state to
      // silence later missiles and to give them the shared attack id.
      b->stateTimer = CAST_AFTER_POSE;
      b->state = BICHO_CAST_FOLLOW_UP;
      break;
    case SHOT_CHARGED:
      releaseCharged(b);
      break;
    case SHOT_FIRE_COLUMN:
      releaseFireColumn(b);
      break;
    default:
      break;
  }
}
