// The humanoid body: its set-up, damage, picking up and the adoption of a player's state record.
#include "game/rules/creatures/humanoid.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/files/file.h"
#include "engine/text/wtext.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/challenges.h"
#include "game/rules/characters/equipment.h"
#include "game/rules/characters/history.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/quest_types.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/save_slots.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/item_use.h"
#include "game/rules/creatures/world_log.h"
#include "game/rules/creatures/movement.h"
#include "game/rules/creatures/status_effects.h"
#include "game/rules/creatures/step_calls.h"
#include "game/rules/creatures/fx_records.h"
#include "game/rules/characters/mp_records.h"
#include "game/rules/base/sound_registry.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_text.h"
#include "game/rules/stream/sync_buffer.h"
#include "game/rules/world/room_cache.h"

// Arms a humanoid body when it is set up, takes life from it, lets it pick items off the floor and
// moves a player's body to where that player's view reports it. Both damage paths lower hp no
// further than 0 and feed the same statistics and failure mark; a strike can also stun or throw
// the body. A pick-up passes from the room's floor bag to the body's own bag before anything is
// reported. The state record is read whole, then checked, then either adopted or answered with a
// cleared pad. The current room's globals and the current sync buffer must be set beforehand.
void initHumanoidBicho(bicho* b) {
  const bichoType& t = b->typeCopy;
  if (t.weapon) {
    initItem(&b->weaponItem, t.weapon, 0, 0);
  } else if (t.weaponKind != 0) {
    // A type without a fixed weapon gets a random one of its kind and level. When the draw finds
    // nothing, weaponItem is left as it was.
    if (itemType* drawn = randomItemTypeOfKind(&itemTypes, t.weaponKind, t.weaponLevel))
      initItem(&b->weaponItem, drawn, 0, 0);
  }
  if (t.item2) initItem(&b->extraItem, t.item2, 0, 0);
  b->facing = 1;
}

namespace {

constexpr int EFFECT_INVISIBLE = 51;
constexpr int EFFECT_MERCY = 63;
constexpr int EFFECT_STUN = 68;
constexpr int STATE_CAST_DRAW = 102, STATE_AIR = 103, STATE_FROZEN = 116, STATE_DEAD = 118;
constexpr uint32_t BEHAVIOUR_NO_DAMAGE = 1u << 28;
constexpr int SOUND_FIELD_CRITICAL = 44;
constexpr int STAT_DAMAGE_TAKEN = 5, STAT_LARGEST_DAMAGE = 19;

// Writes into the single pendingSound slot of the seat, so several warnings in one step leave one
// sound. A body without a seat gets none.
void warnLowLife(bicho* b) {
  if (player* seat = playerOfBicho(b)) seat->pendingSound = gameSound.named[SOUND_FIELD_CRITICAL];
}

}  // namespace

int32_t damageBicho(bicho* b, int32_t damage, int32_t source, int32_t kind, int knock) {
  if (damage < 1) return 0;
  // The product is cut to a whole number, so 10 becomes 7 and 2 becomes 1. A damage of 1 is exempt
  // because it would be cut to 0.
  if (b->team == 0 && easyDamage && damage > 1) damage = int32_t(float(damage) * 0.75f);
  b->hp -= float(damage);
  if (b->hp < 0) b->hp = 0;
  const bichoType& t = b->typeCopy;
  // floatParam328 is both the switch for flinching and the length of the stun; outside game mode 0
  // a length of 2 is cut to 0.5. The stun also needs a damage above 1 after the easy scaling, and
  // is withheld from a body in the cast-draw or air state.
  if (t.floatParam328 != 0 && source != 2) {
    if (t.intParam268 != 0 && damage > 1 && b->state != STATE_CAST_DRAW && b->state != STATE_AIR)
      applyStatusEffect(b, EFFECT_STUN, gameMode != 0 ? t.floatParam328 / 4 : t.floatParam328, 0);
    b->hurt = 1;
  }
  if (b->protaId != 0 && source != 2 && source != 3 && kind != 17) {
    // The easier the difficulty, the longer the mercy: 0 gives 3, 1 gives 2, 2 gives 1, and from 3
    // on there is none.
    if (gameMode == 0 && difficulty < 3) applyStatusEffect(b, EFFECT_MERCY, float(3 - difficulty), 0);
    // A body already flying backward is not thrown again, so a series of blows cannot restart the
    // same throw. In the air, facing and vx of opposite signs mean backward.
    if (knock && !(b->state == STATE_AIR && float(b->facing) * b->vx < 0)) {
      b->state = STATE_AIR;
      // The throw goes against the facing: a body facing right (1) gets vx -100, one facing left
      // gets 100. The negative vy is upward. readProtaStateMsg later relies on these opposite
      // signs to tell a throw from a jump.
      b->vx = -100.0f * float(b->facing);
      b->vy = -200.0f;
      markBichoPlayerChanged(b);
    }
  }
  if (b->castSound != 0) b->castSound = -1;
  if (b->protaId != 0) {
    // Each strike that leaves the life above 0 but under a quarter warns again: with a maximum of
    // 200, each one ending below 50. The fractional path below warns on crossing a mark instead,
    // because its calls can come in small amounts.
    if (b->hp != 0 && b->hp < float(b->maxHp) / 4) warnLowLife(b);
    if (prota* p = protaOfBicho(b)) {
      p->estadisticas[STAT_DAMAGE_TAKEN] += damage;
      retos.failureMark = 1;  // a character of the party was struck
      if (damage > p->estadisticas[STAT_LARGEST_DAMAGE]) p->estadisticas[STAT_LARGEST_DAMAGE] = damage;
    }
  }
  // A strike ends the invisibility. The timer is written directly, so the active effects have to
  // be counted again.
  if (b->effectTimer[EFFECT_INVISIBLE] != 0) {
    b->effectTimer[EFFECT_INVISIBLE] = 0;
    countActiveEffects(b);
  }
  // The life has already been taken at this point; for these creatures the 0 changes just what the
  // caller is told.
  if (b->state == STATE_FROZEN || (t.behaviourFlags & BEHAVIOUR_NO_DAMAGE)) return 0;
  return damage;
}

void damageBichoFloat(bicho* b, float amount, int32_t style, int32_t show, float extra) {
  // Recorded ahead of the check for a dead body and ahead of the easy scaling, so the log holds
  // each call with the amount as it was passed.
  recordStepCall(CALL_DAMAGE_FLOAT, b, amount, style, show, extra);
  if (b->state == STATE_DEAD) return;
  if (b->protaId != 0 && easyDamage) amount *= 0.75f;
  // The whole part of the life before the loss, which the warning marks below are compared with.
  int32_t old = int32_t(b->hp);
  b->hp -= amount;
  if (b->hp < 0) b->hp = 0;
  if (b->protaId != 0) {
    if (prota* p = protaOfBicho(b)) {
      p->estadisticas[STAT_DAMAGE_TAKEN] = int32_t(float(p->estadisticas[STAT_DAMAGE_TAKEN]) + amount);
      retos.failureMark = 1;
      if (amount > float(p->estadisticas[STAT_LARGEST_DAMAGE])) p->estadisticas[STAT_LARGEST_DAMAGE] = int32_t(amount);
    }
    if (b->hp != 0 && b->hp < float(b->maxHp) / 4) {
      // Warns when this call takes the life across a mark. With a maximum of 200 the marks are 10,
      // 20, 30 and 40: going from 40 to 39.5 warns, and the next loss starts from 39, so the mark
      // at 40 stays quiet.
      for (int percent : {5, 10, 15, 20}) {
        int32_t mark = b->maxHp * percent / 100;
        if (b->hp < float(mark) && old >= mark) warnLowLife(b);
      }
    }
  }
  if (show && !(b->typeCopy.behaviourFlags & BEHAVIOUR_NO_DAMAGE)) {
    // The number shown is whole and at least 1: a loss of 0.4 shows as 1, and 3.7 shows as 3.
    int32_t n = int32_t(amount);
    if (n < 1) n = 1;
    if (style == 0) style = b->team == 0 ? 1 : 0;
    recordFxFloatingNumber(curRegistro, b->x, float(b->boxTop), n, n, style, extra);
  }
}

namespace {

constexpr int32_t ITEM_SHARED_COINS = 9101;
constexpr int32_t ERROR_UNIQUE_HELD = 80;
constexpr int LINE_QUEST_ITEM = 270, LINE_TIMES = 410;
constexpr int PICK_UP_WIDTH = 20;
constexpr int32_t TEXT_SIZE = 256;

const wchar* commonLine(int line) { return languageDictios[DICTIO_COMMON].getText(line); }

// The tests run from weakest to strongest and a later one overwrites the colour. A unique item
// with modifier 30 ends as 0xECB41E, unless its item flag 0x4 or its own flag 1 replaces that too.
uint32_t pickUpColour(const item* m) {
  const itemType* t = m->type;
  uint32_t colour = 0xFFFF00;
  if (m->modifier != 0) colour = 0x44FF;
  if (m->modifier >= 30 || (t->spellFlags & 0x40)) colour = 0xBB00;
  if (t->unique) colour = 0xECB41E;
  if ((t->itemFlags & 0x4) || (m->flags & 1)) colour = 0x37A9C6;
  return colour;
}

// The coins of a cooperative game go to every seat: each sees the number, each other seat's
// character gets as many.
void shareCoins(const bicho* taker, const itemType* coins, int32_t n) {
  for (int i = 0; i < players.count; i++) {
    player& seat = players.seats[i];
    prota* p = seat.protaPtr;
    bicho* body = p ? p->creature : nullptr;
    if (!body) continue;
    // Seats can be in different rooms, so each number goes to the record of the room that seat's
    // character is in, with the current one as fallback.
    Registro* reg = p->currentRoom ? &p->currentRoom->registro : curRegistro;
    recordFxFloatingNumber(reg, body->x, body->y - 40, n, n, 6, 0.0f);
    // The taker already got the coins through the pick-up itself, and here just sees the number.
    if (body == taker) continue;
    item gift;
    initItem(&gift, const_cast<itemType*>(coins), 0, 0);
    gift.quantity = n;
    if (itemAdd(&p->items, &gift, 0, 0, -1)) seat.resync = 1;
  }
}

}  // namespace

void humanoidPickUp(bicho* b) {
  recordStepCall(CALL_PICK_UP, b);
  bag* floor = curRoomItems;
  item* it = floor ? findItemAt(floor->items, floor->count, int32_t(b->x), int32_t(b->y), PICK_UP_WIDTH, 1, b->uniqueId)
               : nullptr;
  if (!it) {
    startSaiUse(b);
    return;
  }
  if (!b->bag) return;
  player* seat = playerOfBicho(b);
  // Type and quantity are read before the move, while the item is still in the floor bag. n stays
  // the amount picked up, whatever the stack in the bag grows to.
  const itemType* type = it->type;
  const int32_t n = it->quantity;
  int32_t err = 0;
  // Outside game mode 0 a player may hold one item of a unique type. The carried bag and the
  // seat's safe items both count, and a refused item stays on the floor.
  if (gameMode != 0 && type && type->unique) {
    if (findItemByTypeId(b->bag, type->id)) err = ERROR_UNIQUE_HELD;
    if (seat)
      for (int i = 0; i < seat->safeItems.count; i++)
        if (seat->safeItems.items[i].type && seat->safeItems.items[i].type->id == type->id) err = ERROR_UNIQUE_HELD;
  }
  if (err != 0) {
    if (seat && b->protaId) queueMessageText(seat->queue, gameText(DICTIO_ERROR, err), 0xFF8080);
    return;
  }
  item* m = moveItemToBag(floor, it, b->bag, 0);
  if (!m) return;
  // The slot is the item's index in the bag's array, so m has to point into b->bag->items. Slot 3
  // gives x = 30 * 3 + 50 = 140.
  const int32_t slot = int32_t(m - b->bag->items);
  m->x = float(30 * slot + 50);
  m->y = 580;
  m->state = ITEM_CARRIED;
  if (curSoundEvents && type->pickUpSound > 0)
    queueSoundEvent(curSoundEvents, type->pickUpSound, int(b->x), int(b->y), 0);
  b->state = BICHO_CROUCHING;
  if (gameMode != 0) markBichoPlayerChanged(b);
  worldLogf("take %s %d by %u", type->name, n, b->uniqueId);
  // Counted after the move, so the total includes what was just picked up. Items of the same type
  // with another modifier are left out.
  const int32_t total = countItemsOfType(b->bag, m->type, m->modifier, -1);
  const wchar* name = itemDisplayName(m);
  wchar text[TEXT_SIZE];
  if (n > 1) wformat(text, TEXT_SIZE, u"%s %s%d (%d)", name, commonLine(LINE_TIMES), n, total);
  else wformat(text, TEXT_SIZE, u"%s (%d)", name, total);
  uint32_t colour = pickUpColour(m);
  if (prota* p = protaOfBicho(b)) {
    int32_t wanted = 0;
    const questLog& log = p->story.log;
    // Looks through the active quests for one that asks for this type. When several do, the amount
    // of the last one in the log is used.
    for (int q = 0; q < log.activeCount && q < QUEST_ACTIVE_MAX; q++) {
      const questType* quest = log.active[q].type;
      int k = 0;
      if (quest && questHasItemSlot(quest, type, &k)) wanted = quest->needAmount[k];
    }
    if (wanted > 0) {
      colour = m->quantity >= wanted ? 0x7CFB6F : 0x6FDCFB;
      if (n > 1) wformat(text, TEXT_SIZE, u"%s %s%d (%d/%d)", name, commonLine(LINE_TIMES), n, total, wanted);
      else wformat(text, TEXT_SIZE, u"%s (%d/%d)", name, total, wanted);
      recordFxFloatingText(curRegistro, LINE_QUEST_ITEM, int32_t(b->x), int32_t(b->y) - 40, 0xFFFFFF);
    }
    updateEquipment(b);
  }
  if (seat) {
    queueMessageText(seat->queue, text, colour);
    seat->resync = 1;
  }
  // Comes last, when the taker's own coins are in the bag. In game mode 0, or with another
  // mp_mode, coins stay with the one who took them.
  if (gameMode != 0 && mp_mode == 0 && type->id == ITEM_SHARED_COINS) shareCoins(b, type, n);
}

// ---- the player's state record

static bool inAdoptableSet(int32_t s) {
  // The states a record may move a body between. Both the reported state and the body's present
  // one must be in this set, so a record cannot lift a body out of, say, the dead state by
  // reporting that it walks.
  switch (s) {
    case BICHO_IDLE:
    case BICHO_WALKING:
    case BICHO_FALLING_OFF:
    case BICHO_IN_AIR:
    case BICHO_ON_LADDER:
    case BICHO_CROUCHING:
    case BICHO_ON_STAIRS: return true;
    default: return false;
  }
}

// The positions a body may hold: the view clamps its own to these before it sends them.
constexpr float ROOM_EDGE_LEFT = 24, ROOM_EDGE_RIGHT = 984, ROOM_EDGE_TOP = 7, ROOM_EDGE_BOTTOM = 507;

// A client's body moves by the movement rules like every other: what its message reports is
// bounded by their speeds (doubled, for the knock-backs and launches the world adds) and by the
// step those speeds cover since the last record taken (plus a pieza, for the snaps to a ladder
// and along stairs). The host's own view is not checked: it runs the same rules.
static float clientSpeedLimitX(const bicho* c) {
  // The fixed 144 gives a lower bound of 288 even to a body whose own speeds are 0; a moveSpeed of
  // 200 gives 400. The throw of 100 that damageBicho sets fits inside.
  return 2.0f * std::max({c->moveSpeed, c->jumpSpeedX, 144.0f, 100.0f});
}
// Upward speeds are negative, so the caller compares vy with the negated result. The fixed 600
// makes it at least 1200.
static float clientSpeedLimitUp(const bicho* c) { return 2.0f * std::max({c->jumpSpeedY, c->climbSpeed, 600.0f}); }
// Downward the limit is not doubled; the extra 1 leaves room for rounding.
static float clientSpeedLimitDown(const bicho* c) { return std::max(FALL_SPEED_MAX, c->climbSpeed) + 1.0f; }

// Returns the reason as text for the log, or null when the move is acceptable. The numbers must be
// finite: a NaN fails each comparison here and would count as acceptable, so the caller tests for
// that first.
static const char* clientMoveRefusal(const bicho* c, float x, float y, float vx, float vy) {
  if (std::fabs(vx) > clientSpeedLimitX(c)) return "a speed across beyond the movement's own";
  if (vy < -clientSpeedLimitUp(c) || vy > clientSpeedLimitDown(c))
    return "a speed up or down beyond the movement's own";
  // The lower bound lets two records taken at the same game time still differ in position; the
  // upper one keeps a long silence from allowing an ever longer step. At the lowest limit of 288
  // the step across is at most 76.8 px after 0.1 s and 336 px after 1 s.
  const float elapsed = std::clamp(gameTime - c->adoptedAt, 0.1f, 1.0f);
  if (std::fabs(x - c->x) > clientSpeedLimitX(c) * elapsed + 48.0f) return "a step across longer than its speed allows";
  if (std::fabs(y - c->y) > clientSpeedLimitUp(c) * elapsed + 80.0f)
    return "a step up or down longer than its speed allows";
  return nullptr;
}

// The order of the reads is the record's format. All fields are taken from the stream before any
// is judged, so a refused record still leaves the stream at its end, ready for what follows.
void readProtaStateMsg(bicho* c) {
  syncBuffer* b = currentSyncBuffer;
  // Bytes are signed here: 0xFF reads as -1, which the facing and negative room coordinates need.
  auto i8 = [b] { return int32_t(int8_t(syncGetByte(b))); };
  const int32_t rx = i8(), ry = i8(), rz = i8();
  const int32_t state = i8();
  const int32_t facing = i8();
  const float x = syncGetFloat(b), y = syncGetFloat(b);
  const int32_t marker = i8();
  // Starts zeroed, so a button the record does not carry counts as released once the pad is
  // adopted.
  uint32_t pad[BICHO_PAD_FLAGS] = {};
  pad[PAD_USE] = uint32_t(i8());
  pad[PAD_ATTACK] = uint32_t(i8());
  pad[PAD_JUMP] = uint32_t(i8());
  // Tell which speeds this state carries. A speed that was not sent keeps the body's own value
  // instead of being set to 0.
  bool hasVx = false, hasVy = false;
  float vx = 0, vy = 0;
  switch (state) {
    case BICHO_WALKING:
      pad[PAD_LEFT] = uint32_t(i8());
      pad[PAD_RIGHT] = uint32_t(i8());
      vx = syncGetFloat(b);
      hasVx = true;
      break;
    case BICHO_FALLING_OFF:
    case BICHO_IN_AIR:
      vx = syncGetFloat(b);
      vy = syncGetFloat(b);
      pad[PAD_UP] = uint32_t(i8());
      hasVx = hasVy = true;
      break;
    case BICHO_ON_LADDER:
      pad[PAD_UP] = uint32_t(i8());
      pad[PAD_DOWN] = uint32_t(i8());
      vy = syncGetFloat(b);
      hasVy = true;
      break;
    // Crouching sends no byte for the down button; the state itself implies it.
    case BICHO_CROUCHING: pad[PAD_DOWN] = 1; break;
    default: break;
  }
  const int32_t attackPhase = i8();
  // A record that ended too early, or one without a body to take it, stops here before the body is
  // touched.
  if (b->failed || !c) return;

  c->viewDriven = 1;
  prota* p = findProtaById(int32_t(c->protaId));
  const room* r = p ? p->currentRoom : nullptr;
  const bool sameRoom = r && r->x == rx && r->y == ry && r->z == rz;
  // A casting body keeps its own state, so the reported one is neither checked nor adopted;
  // position, facing and pad still are.
  const bool casting = c->state == BICHO_CASTING || c->state == BICHO_CAST_FOLLOW_UP;
  const char* refused = nullptr;
  // The order matters: the test for finite numbers must precede the room bounds, since a NaN is
  // neither below nor above an edge and would pass them.
  if (!casting && state != c->state && !(inAdoptableSet(state) && inAdoptableSet(c->state)))
    refused = "a state the body cannot take";
  else if (facing != 1 && facing != -1)
    refused = "a facing other than 1 or -1";
  else if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(vx) || !std::isfinite(vy))
    refused = "a position or speed that is no number";
  else if (x < ROOM_EDGE_LEFT || x > ROOM_EDGE_RIGHT || y < ROOM_EDGE_TOP || y > ROOM_EDGE_BOTTOM)
    refused = "a position outside the room";
  else if (attackPhase < 0 || attackPhase > 2)
    refused = "an attack phase other than 0, 1 or 2";
  else if (b->peerMode && sameRoom)
    refused = clientMoveRefusal(c, x, y, vx, vy);
  if (!sameRoom || refused) {
    // The view is somewhere the world is not: it is sent the character's whole state again.
    if (refused && b->peerMode)
      logDropped("log_stream.txt", USER_FOLDER, "dropped message: a player's state record with %s", refused);
    // Without this, buttons held in the last adopted record would go on steering a body whose view
    // is out of step.
    clearControls(c->pad);
    if (p) p->extraState = 1;
    return;
  }

  const int32_t before = c->state;
  const int32_t phaseBefore = c->attackPhase;
  c->state = casting ? before : state;
  c->facing = facing;
  c->x = x;
  c->y = y;
  c->moveMarker = marker;
  for (int i = 0; i < BICHO_PAD_FLAGS; i++) c->pad[i] = pad[i];
  if (hasVx) c->vx = vx;
  if (hasVy) c->vy = vy;
  c->attackPhase = attackPhase;
  // The time from which clientMoveRefusal measures the next step. A refused record does not reach
  // this line, so the allowance keeps growing until one is adopted.
  c->adoptedAt = gameTime;
  if (phaseBefore == 2) c->attackPhaseTimer = 0;
  // The body leaves through a side only by its own movement: walking or jumping out that way. A
  // blow throws it backward through the air (facing the striker), and a body that landed by the
  // edge stands there: neither takes it into the next room.
  const bool airborne = state == BICHO_IN_AIR || state == BICHO_FALLING_OFF;
  // Facing 1 with vx -100 in the air is a throw and does not count; facing 1 with vx 100 is a jump
  // and does.
  const bool ownMove = (state == BICHO_WALKING || airborne) && !(airborne && float(facing) * vx < 0);
  // The margin of 1 is needed because the view clamps to the edges themselves: a body pressed
  // against the left side reports x = 24, which is below 25.
  const bool outSide = ownMove && ((x < ROOM_EDGE_LEFT + 1 && facing < 0) || (x > ROOM_EDGE_RIGHT - 1 && facing > 0));
  // Top and bottom need no movement of the body's own: any adopted y below 8 or above 506 leaves
  // the room, so falling out counts.
  c->leavesRoom = outSide || y < ROOM_EDGE_TOP + 1 || y > ROOM_EDGE_BOTTOM - 1;
}
