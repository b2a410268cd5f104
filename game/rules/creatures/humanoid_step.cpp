// The humanoid step: controls and the effects that take them, equipment, busy states, the
// movement, the attack phases, the body and weapon sprites and the zones of body contact and
// weapon strikes.
#include "game/rules/creatures/humanoid_step.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/error.h"
#include "engine/core/clock.h"
#include "engine/core/random.h"
#include "game/rules/characters/equipment.h"
#include "game/rules/characters/players.h"
#include "game/rules/creatures/creature_services.h"
#include "game/rules/creatures/hit_zones.h"
#include "game/rules/creatures/humanoid.h"
#include "game/rules/creatures/humanoid_missiles.h"
#include "game/rules/creatures/item_use.h"
#include "game/rules/creatures/fx_records.h"
#include "game/rules/characters/mp_records.h"
#include "game/rules/base/game_utils.h"
#include "game/rules/base/sound_registry.h"
#include "game/rules/base/shared_images.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/movement.h"
#include "game/rules/creatures/step_calls.h"
#include "game/rules/base/game_state.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/world_map.h"

// Worn, this item type makes a player's jumps longer and higher.
constexpr int32_t ITEM_TYPE_JUMP_BOOTS = 6491;
// The map on which player bodies jump much higher.
constexpr int32_t MAP_ID_HIGH_JUMPS = 21987;
constexpr float STAIRS_PAUSE = 0.3f;

static bool effectOn(const bicho* b, int slot) { return b->effectTimer[slot] != 0.0f; }

// Works in a fixed order: base value, factors, effects that replace the value, then worn items and
// the map. It reads padPressed and state, so updateHumanoidBicho calls it after the pressed edges
// and the end of a busy state, and before the movement.
void fillHumanoidMoveBlock(bicho* b) {
  const bool alive = b->state != BICHO_FROZEN;
  const bool player = b->protaId != 0;
  b->canJump = alive;
  b->canClimb = alive && b->typeCopy.intParam196 != 0;
  b->climbSpeed = 100;

  // The factors stack: a walkSpeed of 80 with twoHanded set is 40, and with slot 45 running as
  // well 60.
  float speed = b->pursuing ? b->typeCopy.runSpeed : b->typeCopy.walkSpeed;
  if (b->twoHanded) speed *= 0.5f;
  if (effectOn(b, 45)) speed *= 1.5f;
  if (effectOn(b, 100)) speed *= 1.25f;
  // Slot 33 counts only while an item of subtype 4 is held, at 4 percent a point: strength 5 gives
  // a factor of 1.2.
  if (effectOn(b, 33) && b->heldItem && b->heldItem->type && b->heldItem->type->subtype == 4)
    speed *= 1.0f + float(b->effectStrength[33]) * 4.0f / 100.0f;
  if (effectOn(b, 66)) speed *= 0.75f;
  // Slot 85 sets the speed outright, so it has to stay after the factors.
  if (effectOn(b, 85)) speed = 15;
  b->moveSpeed = speed;

  b->jumpSpeedX = 85;
  b->jumpSpeedY = 400;
  if (b->typeCopy.speedParam3 != 0) b->jumpSpeedX = b->typeCopy.speedParam3;
  if (b->typeCopy.speedParam4 != 0) b->jumpSpeedY = b->typeCopy.speedParam4;
  // This replaces the type's jump, yet the boots and the map below still add to it: a player in
  // jump boots under slot 85 has 35 and 120.
  if (effectOn(b, 85)) {
    b->jumpSpeedX = 15;
    b->jumpSpeedY = 100;
  }
  if (player) {
    item* boots = b->bag ? findItemByTypeId(b->bag, ITEM_TYPE_JUMP_BOOTS) : nullptr;
    if (boots && boots->state == ITEM_WORN) {
      b->jumpSpeedX += 20;
      b->jumpSpeedY += 20;
    }
    if (theWorldMap.mapId == MAP_ID_HIGH_JUMPS) {
      b->jumpSpeedY += 80;
      b->jumpSpeedX += 40;
    }
  }

  // Stairs are not taken again straight after the body left them; the pause runs on engine
  // time, so a slowed game does not lengthen it.
  if (b->lastSentState == BICHO_ON_STAIRS && b->state != BICHO_ON_STAIRS) b->stairsTimer = STAIRS_PAUSE;
  // A pause set just above already loses this frame's time here. The clamp to exactly 0 matters,
  // because the stairs byte below asks for a timer equal to 0.
  if (b->stairsTimer != 0) {
    b->stairsTimer -= engineClock.dt;
    if (b->stairsTimer < 0) b->stairsTimer = 0;
  }
  // Stairs need a fresh press of up, not a held one, and a state equal to the last sent one, so a
  // body that has just changed state does not catch them.
  b->canUseStairs = (b->state == BICHO_FALLING_OFF || b->state == BICHO_IN_AIR) && b->attackPhase == 0 &&
                    b->padPressed[PAD_UP] && b->state == b->lastSentState && b->stairsTimer == 0;
}

namespace {

// Named sounds of the step.
constexpr int SOUND_FIELD_CURTAIN = 13;
constexpr int SOUND_FIELD_WOOH = 14;
// Mask colours of the body and weapon images: the strike or contact rectangle's two corners,
// the missile's origin; mask point 10 is the hand.
constexpr uint32_t STRIKE_MARK = 0x00FFFF;
constexpr uint32_t MISSILE_MARK = 0xFF88FF;
constexpr int HAND_POINT = 10;
constexpr int32_t HUMANOID_STRIKE_FRAME = 7;

// Status effects the step reads.
enum : int {
  // The values are slots of effectTimer and effectStrength. The move block above uses some of the
  // same slots as bare numbers (45 is FX_HASTE, 66 is FX_WEAKENED), so a new numbering has to
  // reach both places.
  FX_SPLIT_STRIKE = 37,
  FX_STUNNED_32 = 32,
  FX_DISARMED = 40,
  FX_DAZED = 44,
  FX_HASTE = 45,
  FX_BERSERK = 46,
  FX_PANIC = 47,
  FX_FEAR = 48,
  FX_INVISIBLE = 51,
  FX_WEAKENED = 66,
  FX_STUN = 68,
  FX_SLIPPERY = 83,
  FX_REACH = 96,
  FX_FINISHER = 97,
  FX_CERTAIN_CRITICAL = 101,
};

// Null also for a held item without a type, so callers may read h->type after testing the pointer
// alone.
item* heldOf(const bicho* b) { return b->heldItem && b->heldItem->type ? b->heldItem : nullptr; }

int32_t attackKindOf(const bicho* b) { return b->type ? b->type->attackKind : b->typeCopy.attackKind; }
bool hasBodyImage(const bicho* b) { return (b->type ? b->type->bodyImage : b->typeCopy.bodyImage) != 0; }

void queueSound(int32_t id, float x, float y) {
  if (id != 0 && curSoundEvents) queueSoundEvent(curSoundEvents, id, int32_t(x), int32_t(y), 0);
}

// The stun and the effects that take the controls away this frame.
void loseControls(bicho* b) {
  // This runs before the pressed edges are taken, so the cleared pad is also stored as
  // padPrevious, and a flag held right through the effect counts as a new press afterwards.
  // Setting attackPhase to 0 cancels a swing. Outside gameMode 0 that happens to player bodies
  // only; for a stunned world creature attackPhases merely halts the wind-up.
  if ((effectOn(b, FX_STUN) || b->state == BICHO_FROZEN) && (b->protaId != 0 || gameMode == 0)) {
    clearControls(b->pad);
    b->canAct = 0;
    b->attackPhase = 0;
  }
  // The blocks below rely on effectCount matching the timers, which is why attackPhases calls
  // countActiveEffects after it zeroes one. When several effects run, a later block overwrites the
  // pad and pursuing left by an earlier one.
  if (b->effectCount == 0) return;
  // attackPhase is left alone here, so a swing already begun runs on.
  if (effectOn(b, FX_STUNNED_32) || effectOn(b, FX_DISARMED)) {
    clearControls(b->pad);
    b->canAct = 0;
  }
  if (effectOn(b, FX_PANIC) && b->protaId == 0) {
    b->canAct = 0;
    clearControls(b->pad);
    b->pursuing = 0;
    // The direction changes every half second and differs between creatures.
    const int64_t r = int64_t(float(b->uniqueId) * 0.7f + 2.0f * gameTime) % 4;
    // Of the four values, 0 goes left, 2 goes right, and 1 and 3 stand still. Creature 10 at
    // gameTime 3.2 has 7 + 6.4, cut to 13, remainder 1, and stands; half a second later the
    // remainder is 2 and it goes right.
    if (r == 0) b->pad[PAD_LEFT] = 1;
    if (r == 2) b->pad[PAD_RIGHT] = 1;
  }
  if (effectOn(b, FX_DAZED)) {
    b->canAct = 0;
    clearControls(b->pad);
    b->pursuing = 0;
  }
  if (effectOn(b, FX_FEAR)) {
    b->canAct = 0;
    clearControls(b->pad);
    // pursuing makes fillHumanoidMoveBlock take runSpeed, so the creature runs the way it faces.
    // Once the timer is at 1 or less it stands still.
    b->pursuing = 1;
    if (b->effectTimer[FX_FEAR] > 1.0f) b->pad[b->facing == 1 ? PAD_RIGHT : PAD_LEFT] = 1;
  }
  if (effectOn(b, FX_SLIPPERY) && b->state != BICHO_ON_LADDER && secondParity != 0 && std::rand() % 2 == 0) {
    if (item* h = heldOf(b)) {
      dropItem(b, h, b->x, b->y, 0, b->uniqueId);
      queueSound(gameSound.named[SOUND_FIELD_WOOH], b->x, b->y - 20);
    }
  }
}

// Counts the busy time down and, when it has run out, does what the state was started for: a sai
// use when busyKind is not 0 and no item is in use, otherwise the item's use. itemInUse is cleared
// so the same use cannot run again, and the state goes to idle last, so useConsumable still finds
// the creature busy.
void endBusyState(bicho* b) {
  if (b->state != BICHO_BUSY) return;
  b->stateTimer -= gameDt;
  if (b->stateTimer > 0) return;
  if (b->busyKind == 4) queueSound(gameSound.named[SOUND_FIELD_CURTAIN], b->x, b->y);
  if (b->busyKind != 0 && !b->itemInUse) finishSaiUse(b);
  b->busyEnded = 1;
  if (b->itemInUse) {
    useConsumable(b, b->itemInUse);
    if (gameMode != 0) markBichoPlayerChanged(b);
    b->itemInUse = nullptr;
  }
  b->state = BICHO_IDLE;
}

// Attack kinds 1 and 4 need something in the hand, the other kinds above 0 do not. A player's
// weapon with a linked item needs charges, while a world creature shoots without them;
// attackPhases makes the same distinction.
uint8_t computeArmed(const bicho* b) {
  const int32_t kind = attackKindOf(b);
  if (b->state == BICHO_FROZEN || b->state == BICHO_FALLEN || kind == 0) return 0;
  const item* h = heldOf(b);
  if ((kind == 1 || kind == 4) && !h) return 0;
  if (editModeWorld) return 0;
  if (b->protaId != 0 && h && h->type->linkedItemType && h->charges == 0) return 0;
  return 1;
}

// The lag of the player's multiplayer record; one that is no number or below 0 counts as none.
float playerLag(const bicho* b) {
  // The seat's position in players.seats is also its index in the multiplayer records, so the
  // pointer difference finds the record.
  const player* seat = playerOfBicho(b);
  if (!seat) return 0;
  const int index = int(seat - players.seats);
  if (index < 0 || index >= MP_SEAT_MAX) return 0;
  const float lag = mpPlayerRecords.seats[index].lag;
  return std::isfinite(lag) && lag > 0 ? lag : 0;
}

// Drawn once for each strike, so that hitZoneIdSpent can tell whether this strike has already hit.
// An id of 0 stands for no strike.
void newAttackIds(bicho* b) {
  if (!curHitZones) return;
  b->contactAttackId = uint32_t(nextHitZoneId(curHitZones));
  b->secondAttackId = uint32_t(nextHitZoneId(curHitZones));
}

// Filled by attackPhases or updateHumanoidCasting and released at the very end of the step, after
// drawWeapon has looked for missileX and missileY.
struct pendingShot {
  int32_t kind;
  const itemType* missile;
};

// Runs the swing through phase 0 (none), 1 (wind-up) and 2 (strike). The change from 1 to 2 hands
// out new attack ids and sets the shot. Swings are begun here for world creatures only; a player's
// phase 1 must already be set on entry.
void attackPhases(bicho* b, pendingShot* shot) {
  item* h = heldOf(b);
  const bool player = b->protaId != 0;
  // A player's body holding a weapon has the weapon's delays from its character's statistics.
  if (!(player && h)) {
    // Both times are set afresh in each frame because the factors below are multiplied into the
    // fields themselves; without the reload they would drift frame by frame. An interval of 0.8
    // becomes 0.6 with haste, and 0.9 with modifier 19 on top.
    b->windUpTime = b->typeCopy.attackInterval;
    b->strikeTime = b->typeCopy.floatParam324;
  }
  if (effectOn(b, FX_HASTE)) {
    b->windUpTime *= 0.75f;
    b->strikeTime *= 0.75f;
  }
  if (h && h->modifier == 19) b->windUpTime *= 1.5f;

  if (!player && b->armed && !effectOn(b, FX_STUN) && b->attackPhase == 0 && b->padPressed[PAD_ATTACK]) {
    if (h && h->type->chargedItemType && h->charges > 0) b->charging = 1;
    b->attackPhaseTimer = 0;
    b->attackPhase = 1;
  }
  if (gameMode == 0 && effectOn(b, FX_STUN)) b->attackPhase = 0;
  // A swing in state 0 makes its zones only in the frame in which the strike begins.
  if (!b->thrustWeapon && b->attackPhase == 2 && b->state == BICHO_IDLE) b->contactAttackId = b->secondAttackId = 0;

  // Since the clearing above comes before this block, ids handed out below last through this
  // frame's strikeZones and are cleared in the next frame.
  if (b->attackPhase == 1) {
    // Starting a swing ends invisibility of strength 1; other strengths outlast it.
    if (effectOn(b, FX_INVISIBLE) && b->effectStrength[FX_INVISIBLE] == 1) {
      b->effectTimer[FX_INVISIBLE] = 0;
      countActiveEffects(b);
    }
    // chargeCode 23 marks the first swing of a double swing and 59 the second. The roll starts a
    // pair one time in ten. Both swings run at half the times, and the end of a strike turns 23
    // into 59 and 59 into 0.
    if (h && h->modifier == 23 && b->attackPhase != b->lastSentAttackPhase) {
      if (h->chargeCode == 23) h->chargeCode = 59;
      else if (h->chargeCode == 0 && std::rand() % 10 == 0) h->chargeCode = 23;
    }
    if (h && (h->chargeCode == 23 || h->chargeCode == 59)) b->windUpTime *= 0.5f;
    // A lag of 0.1 cuts a wind-up of 0.5 to 0.4. A result below 0 lets an ordinary strike begin at
    // once.
    if (player) b->windUpTime -= playerLag(b);
    if (!effectOn(b, FX_STUN)) b->attackPhaseTimer += gameDt;
    // Letting go early only ends the charging. The timer keeps its value, so in the next frame the
    // ordinary branch takes over and strikes at once if windUpTime has passed. Held beyond
    // castTime, the attack costs one charge and releases the charged item.
    if (b->charging) {
      if (!b->pad[PAD_ATTACK]) b->charging = 0;
      if (b->charging && h && h->type->castTime < b->attackPhaseTimer) {
        b->attackPhaseTimer = 0;
        b->attackPhase = 2;
        newAttackIds(b);
        shot->kind = SHOT_CHARGED;
        shot->missile = h->type->chargedItemType;
        b->charging = 0;
        addItemCharges(h, -1);
        if (gameMode != 0) markBichoPlayerChanged(b);
      }
    } else if (b->windUpTime < b->attackPhaseTimer) {
      b->attackPhaseTimer = 0;
      b->attackPhase = 2;
      if (gameMode != 0) markBichoPlayerChanged(b);
      newAttackIds(b);
      if (h) {
        const itemType* t = h->type;
        if (t->subtype != 11) queueSound(t->swingSound2 != 0 && rnd(2) != 0 ? t->swingSound2 : t->swingSound, b->x, b->y);
        if (t->linkedItemType && (h->charges > 0 || !player)) {
          shot->kind = SHOT_LINKED;
          shot->missile = t->linkedItemType;
        }
        // The fire column takes the place of a linked shot, since a frame releases one shot.
        if (h->modifier == 25 && std::rand() % 10 == 0) shot->kind = SHOT_FIRE_COLUMN;
      }
    }
  } else if (b->attackPhase == 2) {
    if (h && (h->chargeCode == 23 || h->chargeCode == 59)) b->strikeTime *= 0.5f;
    b->attackPhaseTimer += gameDt;
    if (b->strikeTime < b->attackPhaseTimer) {
      b->attackPhaseTimer = 0;
      b->attackPhase = 0;
      b->contactAttackId = b->secondAttackId = 0;
      if (h && h->chargeCode == 59) {
        h->chargeCode = 0;
      } else if (h && h->chargeCode == 23) {
        // The second swing of a double swing follows without pause.
        h->chargeCode = 59;
        b->attackPhase = 1;
      }
    }
  }
  // Outside the strike both ids must be 0, because strikeZones looks at contactAttackId and not at
  // the phase.
  if (b->attackPhase == 0 || b->attackPhase == 1) b->contactAttackId = b->secondAttackId = 0;

  // A charge code with a time runs out here; one whose chargeTime is 0 is not counted down.
  if (h && h->chargeTime != 0) {
    h->chargeTime -= gameDt;
    if (h->chargeTime <= 0) {
      h->chargeTime = 0;
      h->chargeCode = 0;
      b->forceSync = 1;
    }
  }
}

// Draws the picture for the state and phase just settled by movement and attack. drawWeapon and
// the strike rectangles read points off this sprite, so it has to be placed and its vertices
// updated before they run.
void drawBody(bicho* b) {
  const item* h = heldOf(b);
  const int32_t typeIndex = h ? itemTypeIndex(&itemTypes, h->type) : 0;
  const int32_t frame = humanoidBodyFrame(&b->typeCopy, b->state, b->attackPhase, typeIndex, b->stateTimer,
                                          int32_t(b->y), b->vx);
  const int32_t set = b->typeCopy.imageSet;
  if (set < 0 || set >= bichoImageSets.count)
    appError("creature image set %d of \"%s\" is not loaded", int(set), b->typeCopy.name);
  t_sprite& s = b->sprite;
  s.reset();
  s.setPixelSnap(1);
  s.setAlign(2, 1);
  s.setPos(b->x, b->y);
  s.setFlipX(b->facing == -1);
  s.setImage(&bichoImageSets.sets[set], frame);
  s.updateVertices();
}

void drawWeapon(bicho* b) {
  b->handX = b->handY = -1;
  if (b->attackPhase != 2 && !b->weaponSprite.image) return;
  float hx, hy;
  const bool found = spriteHotSpot(b->sprite, HAND_POINT, &hx, &hy) != 0;
  if (found) {
    b->handX = hx;
    b->handY = hy;
  }
  const item* h = heldOf(b);
  if (!found || !h) return;
  const itemType* t = h->type;
  t_sprite& w = b->weaponSprite;
  w.reset();
  w.setFlipX(b->facing == -1);
  // Without the weapon pictures (a world without a view loads none) or a type without one the
  // sprite stays empty.
  if (!weaponImages || t->imageIndex < 0 || !weaponImages->getImage(t->imageIndex)) return;
  w.setImage(weaponImages, t->imageIndex);
  w.setAlign(2, 2);
  w.setPixelSnap(1);
  w.setAngle(-90.0f * float(b->facing));
  if (b->thrustWeapon) {
    // A thrust pushes the weapon out at 200 pixels a second up to 26, plus a fixed 2: after 0.05
    // seconds it is 12 ahead, and from 0.13 seconds on 28.
    const float push = std::fmin(b->attackPhaseTimer * 200.0f, 26.0f);
    b->handX += float(b->facing) * push + 2.0f * float(b->facing);
  }
  w.setScale(t->spriteScale);
  w.setAlpha(0, -1, -1, -1);
  w.setPos(b->handX, b->handY);
  w.updateVertices();
  if (t->linkedItemType || t->chargedItemType) spriteColorSpot(w, MISSILE_MARK, &b->missileX, &b->missileY, 0);
}

struct rect {
  float left, top, right, bottom;
};

// Needs both corners. With either one missing the rectangle is all zeros, and the zone makers take
// a left edge of 0 as no zone.
bool markRect(t_sprite& s, rect* r) {
  float x0, y0, x1, y1;
  if (!spriteColorSpot(s, STRIKE_MARK, &x0, &y0, 0) || !spriteColorSpot(s, STRIKE_MARK, &x1, &y1, 1)) {
    *r = {0, 0, 0, 0};
    return false;
  }
  *r = {x0, y0, x1, y1};
  return true;
}

hitZone* addZone(bicho* b, uint32_t id, const rect& r, int32_t damage, int32_t kind, int32_t effect, int32_t p1,
                 int32_t p2, int32_t hits, int32_t source, int32_t special, int32_t areaTile, int32_t sound,
                 uint32_t flags) {
  return addHitZone(curHitZones, int32_t(id), int32_t(r.left), int32_t(r.top), int32_t(r.right), int32_t(r.bottom),
                    damage, kind, effect, p1, p2, 1.0f, hits, b->uniqueId, source, b->facing, special, areaTile,
                    sound, flags);
}

// Attack kind 2 hurts by touch whatever it holds, kind 4 only with an empty hand, when
// computeArmed does not let it swing.
void bodyContactZone(bicho* b) {
  const int32_t kind = attackKindOf(b);
  if (!(kind == 2 || (kind == 4 && !heldOf(b)))) return;
  if (!curHitZones) return;
  // This id is kept from frame to frame, unlike the strike ids, which are drawn for each swing.
  if (b->bodyContactAttackId == 0) b->bodyContactAttackId = uint32_t(nextHitZoneId(curHitZones));
  rect r;
  if (hasBodyImage(b)) {
    r = {float(b->boxLeft), float(b->boxTop), float(b->boxRight), float(b->boxBottom)};
  } else {
    markRect(b->sprite, &r);
    const float scale = b->typeCopy.scale;
    if (scale != 0) {
      // Widens about the centre and leaves the height: 100 to 140 at scale 1.5 has centre 120 and
      // half width 30, so it becomes 90 to 150.
      const float centre = (r.left + r.right) * 0.5f, half = (r.right - r.left) * scale * 0.5f;
      r.left = centre - half;
      r.right = centre + half;
    }
  }
  if (r.left == 0) return;
  const bichoType& t = b->typeCopy;
  addZone(b, b->bodyContactAttackId, r, t.attackDamageSingle, t.intParam256, 0, 0, 0, 1, 0, 0, 0, t.intParam496, 0x4);
}

// True when the pieza ahead of a reaching strike is a wall or a pillar; a column outside the
// room is open.
bool wallAhead(const bicho* b) {
  // Looks 50 pixels ahead in cells of 48 by 80, with the row taken 10 pixels above the feet:
  // facing right at x 100, y 240 it tests column 3, row 2. The range and finite tests come before
  // the conversions to int, which are undefined for values that do not fit.
  const float f = float(b->facing), ahead = b->x + 50.0f * f;
  if (!b->roomTerrain || !(ahead >= 0 && ahead < float(ROOM_COLS * 48)) || !std::isfinite(b->y)) return false;
  const int col = int(ahead / 48.0f), row = int(std::fmax(std::fmin((b->y - 10.0f) / 80.0f, 8.0f), -2.0f));
  return (piezaAt(b->roomTerrain->piezas, col, row) & 2) != 0;
}

rect heldStrikeRect(bicho* b, const item* h) {
  const float s = b->typeCopy.scale, f = float(b->facing), x = b->x, y = b->y;
  rect r{0, 0, 0, 0};
  if (!hasBodyImage(b)) {
    markRect(b->weaponSprite, &r);
  } else {
    // At scale 1 this spans 6 to 44 pixels in front of the creature, on whichever side it faces,
    // and 46 up from its feet.
    const rect near{x + (25 * f - 19) * s, y - 46 * s, x + (25 * f + 19) * s, y};
    switch (h->type->subtype) {
      case 1: case 2: case 3: case 7: r = near; break;
      case 4: r = {near.left, y - 30 * s, near.right, y - 10 * s}; break;
      case 10:
        r = {near.left, y - 30 * s, near.right, y - 10 * s};
        // With open space ahead the box spans 22 to 80 pixels, or 45 to 125 under FX_REACH. A wall
        // or pillar leaves the near box, so the long weapon does not strike through it.
        if (!wallAhead(b)) {
          const bool far = effectOn(b, FX_REACH);
          const float reach = far ? 85 : 51, half = far ? 40 : 29;
          r.left = x + (reach * f - half) * s;
          r.right = x + (reach * f + half) * s;
        }
        break;
      default: break;
    }
  }
  const bichoType& t = b->typeCopy;
  r.top += float(t.intParam276);
  r.bottom += float(t.intParam284);
  // The horizontal offsets are given for facing right and mirrored for left. With 3 for the left
  // edge and 5 for the right, a creature facing left has its left edge moved by -5 and its right
  // edge by -3.
  if (b->facing == 1) {
    r.left += float(t.intParam272);
    r.right += float(t.intParam280);
  } else {
    r.left -= float(t.intParam280);
    r.right -= float(t.intParam272);
  }
  return r;
}

// Here the four type fields describe a whole box, not offsets as in heldStrikeRect: distance
// ahead, width, top and height, all scaled. At x 100, scale 2, distance 10 and width 20 it spans
// 120 to 160 facing right and 40 to 80 facing left. A distance of 0 turns to the marks in the body
// picture.
rect unarmedStrikeRect(bicho* b) {
  const bichoType& t = b->typeCopy;
  const float s = t.scale;
  rect r{0, 0, 0, 0};
  if (t.intParam272 != 0) {
    if (b->facing == 1) {
      r.left = b->x + float(t.intParam272) * s;
      r.right = r.left + float(t.intParam280) * s;
    } else {
      r.right = b->x - float(t.intParam272) * s;
      r.left = r.right - float(t.intParam280) * s;
    }
    r.top = b->y + float(t.intParam276) * s;
    r.bottom = r.top + float(t.intParam284) * s;
    return r;
  }
  float x0, y0, x1, y1;
  if (!spriteColorSpot(b->sprite, STRIKE_MARK, &x0, &y0, 0)) return r;
  // The scale goes on a copy, so the body's own sprite stays as drawn. Only the second corner is
  // read from the copy.
  t_sprite scaled = b->sprite;
  if (s != 0 && s != 1) scaled.setScale(s);
  if (!spriteColorSpot(scaled, STRIKE_MARK, &x1, &y1, 1)) return r;
  return {x0, y0, x1, y1};
}

// Whole percent for strengths 1 to 6, otherwise 0; the added 0.5 rounds away float error. Strength
// 3 on a strike of 50 adds zones of 30 and 10, while strengths 1 and 2 have no second share.
int32_t splitShare(int32_t strength, int which) {
  static const float SHARES[6][2] = {{0.4f, 0}, {0.5f, 0}, {0.6f, 0.2f}, {0.7f, 0.3f}, {0.8f, 0.4f}, {0.9f, 0.5f}};
  if (strength < 1 || strength > 6) return 0;
  return int32_t(SHARES[strength - 1][which] * 100.0f + 0.5f);
}

void strikeZones(bicho* b) {
  if (b->contactAttackId == 0 || !curHitZones) return;
  item* h = heldOf(b);
  const bichoType& t = b->typeCopy;
  const bool armedStrike = h && !effectOn(b, FX_DISARMED);
  rect r;
  int32_t kind, special;
  if (armedStrike) {
    r = heldStrikeRect(b, h);
    kind = h->type->damageType;
    special = h->modifier;
  } else {
    r = unarmedStrikeRect(b);
    kind = t.intParam256;
    special = 0;
  }
  if (r.left == 0) return;

  int32_t d = t.attackDamageSingle;
  if (b->protaId != 0) {
    if (const prota* p = protaOfBicho(b)) d = int32_t(p->head.weaponDamage);
    // The character's weapon damage is that of no weapon: the bare hand strikes as its type's.
    if (d == 0 && !armedStrike) d = t.attackDamageSingle;
  } else if (h && h == &b->carriedItem) {
    // Only the item stored in the creature itself lends its damage; with another held item the
    // type's damage stands.
    d = h->type->damage;
  }
  // Whole-number halving: 7 becomes 3. The berserk bonus further down is added afterwards and so
  // is not halved.
  if (effectOn(b, FX_WEAKENED)) d /= 2;
  if (h && h->modifier == 26 && rnd(10) != 0) special = 0;
  if (h && h->chargeCode == 60) {
    d /= 2;
    special = 60;
  }
  const int32_t sound = h && h->type->hitSound != 0 ? h->type->hitSound : t.intParam496;
  int32_t effect = h ? h->type->effectId : 0, p1 = h ? h->type->effectParam1 : 0, p2 = h ? h->type->effectParam2 : 0;
  uint32_t flags = 0x800;
  if (b->protaId != 0 && h && itemStatBonus(h, 20, 0, 0, 1) != 0) flags = 0x80800;
  if (effectOn(b, FX_FINISHER) && h && h->type->subtype == 2) flags |= 0x10;
  if (effectOn(b, FX_CERTAIN_CRITICAL) && h && h->type->subtype == 1) flags |= 0x40000;
  if (h && h->modifier == 22) flags |= 0x1000000;
  if (b->protaId == 0 && effectOn(b, FX_BERSERK) && kind >= 1 && kind <= 6) d += b->effectStrength[FX_BERSERK];
  if (b->bag && effect == 0 && sumItemStat(b->bag, 25, 0, 0, 1) != 0) {
    effect = 1;
    p1 = 5;
    p2 = 15;
  }

  addZone(b, b->contactAttackId, r, d, kind, effect, p1, p2, 1, 0, special, 0, sound, flags);
  if (h && (h->modifier == 28 || h->type->fixedModifier == 28))
    addZone(b, b->contactAttackId, r, d, kind, effect, p1, p2, 1, 0, special, 0, sound, flags);
  if (effectOn(b, FX_SPLIT_STRIKE) && h && h->type->subtype == 10) {
    for (int which = 0; which < 2; which++) {
      const int32_t share = int32_t(int64_t(d) * splitShare(b->effectStrength[FX_SPLIT_STRIKE], which) / 100);
      if (share != 0) addZone(b, b->contactAttackId, r, share, kind, effect, p1, p2, 1, 0, special, 0, sound, flags);
    }
  }

  // Kind 1 is bit 5 and each further kind is one bit higher, so kind 3 gives 128. The charge zones
  // have a damage kind of their own and carry the main strike's in these flags.
  uint32_t kindFlags = 0;
  switch (kind) {
    case 1: kindFlags = 32; break;
    case 2: kindFlags = 64; break;
    case 3: kindFlags = 128; break;
    case 4: kindFlags = 256; break;
    case 5: kindFlags = 512; break;
    default: break;
  }
  const int32_t code = h ? h->chargeCode : 0;
  switch (code) {
    case 10: addZone(b, b->secondAttackId, r, d / 2, 7, 72, 10, 10, 1, 0, 0, 0, 0, kindFlags); break;
    case 11: addZone(b, b->secondAttackId, r, d / 2, 8, 73, 20, 10, 1, 0, 0, 0, 0, kindFlags); break;
    case 12: addZone(b, b->secondAttackId, r, d / 2, 14, 0, 10, 10, 1, 0, 0, 0, 0, kindFlags); break;
    case 13: addZone(b, b->secondAttackId, r, d / 2, 9, 0, 0, 0, 1, 0, 0, 0, 0, kindFlags); break;
    case 14:
      // Once the strike has hit, the acid is not applied again by the same strike.
      if (!hitZoneIdSpent(curHitZones, int32_t(b->contactAttackId)))
        addZone(b, b->secondAttackId, r, 0, 0, 5, d / 2, 6, 1, 0, 0, 0, 0, kindFlags);
      break;
    case 16:
      if (b->attackPhase != b->lastSentAttackPhase) {
        // The rectangle is stretched only after the main zones were added, so they keep their
        // size. The slash effect starts at the edge opposite the stretch.
        if (b->facing == 1) r.right += 80;
        else r.left -= 80;
        const float back = b->facing == 1 ? r.left : r.right;
        recordFxSlashSweep(curRegistro, int32_t(back), int32_t((r.top + r.bottom) / 2), b->facing, 0xFFFFFF);
        addZone(b, b->secondAttackId, r, d, 2, 0, 0, 0, 999, 2, 0, b->region, 0, kindFlags);
      }
      break;
    default: break;
  }
}

}  // namespace

// Each part feeds the next. Equipment and the end of a busy state can change what is held, so
// armed follows them; the movement is handed state and phase to change, so attack and pictures
// follow it; zones and shots use points found on the sprites, so they come last.
void updateHumanoidBicho(bicho* b) {
  // A client's body on a host: its own machine moves it, the host only keeps it from falling.
  b->remoteBody = 0;
  if (gameMode == 1 && b->protaId != 0) {
    prota* p = findProtaById(int32_t(b->protaId));
    b->remoteBody = p && p != &protas.records[0];
  }
  pendingShot shot{SHOT_NONE, nullptr};
  b->weaponBoxFrame = HUMANOID_STRIKE_FRAME;
  b->canAct = 1;
  loseControls(b);

  for (int i = 0; i < BICHO_PAD_FLAGS; i++) b->padPressed[i] = b->pad[i] && !b->padPrevious[i];
  // A player's use flag acts only as a press.
  if (b->protaId != 0) b->pad[PAD_USE] = 0;
  // A player's use flag was cleared above, so it is stored as 0 and a flag set again in the next
  // frame is a new press.
  for (int i = 0; i < BICHO_PAD_FLAGS; i++) b->padPrevious[i] = b->pad[i];

  updateEquipment(b);
  b->busyEnded = 0;
  endBusyState(b);
  b->armed = computeArmed(b);

  fillHumanoidMoveBlock(b);

  if (!b->viewDriven) {
    humanoidMoveParams params = humanoidMoveParamsOf(b);
    const roomRecord* record = curRoom ? &theWorldMap.rooms[roomIndex(curRoom->x, curRoom->y, curRoom->z)] : nullptr;
    updateHumanoidMovement(&b->state, &b->attackPhase, &params, b->pad, b->padPressed, &b->stateTimer, &b->facing,
                           &b->vx, &b->vy, &b->typeCopy, &b->lastSentState, &b->x, &b->y, b->roomTerrain,
                           &b->moveMarker, int(b->remoteBody), record);
  }

  const int32_t kind = attackKindOf(b);
  if (kind == 1 || kind == 3 || kind == 4) attackPhases(b, &shot);
  if ((b->state == BICHO_IDLE || b->state == BICHO_WALKING) && b->attackPhase == 0 && b->padPressed[PAD_USE])
    humanoidPickUp(b);
  if (b->state == BICHO_CASTING || b->state == BICHO_CAST_FOLLOW_UP || b->state == BICHO_CAST_REPEAT)
    updateHumanoidCasting(b, &shot.kind);
  drawBody(b);
  drawWeapon(b);
  bodyContactZone(b);
  strikeZones(b);
  if (shot.kind != SHOT_NONE) releaseHumanoidShot(b, shot.kind, shot.missile);
}
