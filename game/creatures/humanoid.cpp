// The humanoid body (least bodies: the set-up leaves the record as initBicho made it, damage
// is only logged) and the adoption of a player's state record.
#include "game/creatures/humanoid.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/files/file.h"
#include "game/characters/players.h"
#include "game/characters/prota.h"
#include "game/characters/save_slots.h"
#include "game/creatures/bicho.h"
#include "game/creatures/movement.h"
#include "game/creatures/status_effects.h"
#include "game/creatures/step_calls.h"
#include "game/effects/fx_records.h"
#include "game/shell/game.h"
#include "game/shell/sound.h"
#include "game/shell/sync_buffer.h"
#include "game/world/room_cache.h"

// Takes life off bodies and adopts the state record a player's view sends for its own body. Both
// damage functions stop life at zero, add to the player's damage statistics and may leave the
// low-life sound on the player's seat; neither one changes the state to dead. The adoption reads
// its record to the end, then checks it against the body and its room, and writes the position
// only if it passes. A refused record releases the controls instead and marks the character for a
// full resend.
void initHumanoidBicho(bicho*) {}

namespace {

constexpr int EFFECT_INVISIBLE = 51;
constexpr int EFFECT_MERCY = 63;
constexpr int EFFECT_STUN = 68;
constexpr int STATE_CAST_DRAW = 102, STATE_AIR = 103, STATE_FROZEN = 116, STATE_DEAD = 118;
constexpr uint32_t BEHAVIOUR_NO_DAMAGE = 1u << 28;
constexpr int SOUND_FIELD_CRITICAL = 44;
constexpr int STAT_DAMAGE_TAKEN = 5, STAT_LARGEST_DAMAGE = 19;

// Leaves the sound pending on the seat instead of playing it, so two warnings before it is taken
// count as one. A body without a seat is skipped.
void warnLowLife(bicho* b) {
  if (player* seat = playerOfBicho(b)) seat->pendingSound = gameSound.named[SOUND_FIELD_CRITICAL];
}

}  // namespace

// Returns the damage dealt. A frozen body or a type flagged no-damage gives 0 only at the end,
// after life and statistics have changed, so 0 does not mean that nothing happened.
int32_t damageBicho(bicho* b, int32_t damage, int32_t source, int32_t kind, int knock) {
  if (damage < 1) return 0;
  // The cut drops the fraction, so 10 becomes 7 and 2 becomes 1. A hit of 1 is left out because it
  // would become 0.
  if (b->team == 0 && easyDamage && damage > 1) damage = int32_t(float(damage) * 0.75f);
  b->hp -= float(damage);
  if (b->hp < 0) b->hp = 0;
  const bichoType& t = b->typeCopy;
  if (t.floatParam328 != 0 && source != 2) {
    // A hit of 1, or a body drawing a cast or in the air, is marked hurt but not stunned. In game
    // modes other than 0 the stun is quartered: 2 becomes 0.5.
    if (t.intParam268 != 0 && damage > 1 && b->state != STATE_CAST_DRAW && b->state != STATE_AIR)
      applyStatusEffect(b, EFFECT_STUN, gameMode != 0 ? t.floatParam328 / 4 : t.floatParam328, 0);
    b->hurt = 1;
  }
  if (b->protaId != 0 && source != 2 && source != 3 && kind != 17) {
    // Mercy grows as difficulty falls: 3 at difficulty 0, 2 at 1, 1 at 2, and none from 3 on.
    if (gameMode == 0 && difficulty < 3) applyStatusEffect(b, EFFECT_MERCY, float(3 - difficulty), 0);
    // A negative facing times vx means the body already flies backwards, so a second hit in the
    // air does not restart the throw.
    if (knock && !(b->state == STATE_AIR && float(b->facing) * b->vx < 0)) {
      b->state = STATE_AIR;
      b->vx = -100.0f * float(b->facing);
      b->vy = -200.0f;
      markBichoPlayerChanged(b);
    }
  }
  if (b->castSound != 0) b->castSound = -1;
  if (b->protaId != 0) {
    if (b->hp != 0 && b->hp < float(b->maxHp) / 4) warnLowLife(b);
    if (prota* p = protaOfBicho(b)) {
      p->estadisticas[STAT_DAMAGE_TAKEN] += damage;
      if (damage > p->estadisticas[STAT_LARGEST_DAMAGE]) p->estadisticas[STAT_LARGEST_DAMAGE] = damage;
    }
  }
  // A hit ends invisibility. The timer is cleared directly here, so the active effects have to be
  // counted again.
  if (b->effectTimer[EFFECT_INVISIBLE] != 0) {
    b->effectTimer[EFFECT_INVISIBLE] = 0;
    countActiveEffects(b);
  }
  if (b->state == STATE_FROZEN || (t.behaviourFlags & BEHAVIOUR_NO_DAMAGE)) return 0;
  return damage;
}

// Works in fractions, so an amount below 1 still lowers the life. Unlike damageBicho it brings no
// stun, mercy or throw and leaves invisibility running.
void damageBichoFloat(bicho* b, float amount, int32_t style, int32_t show, float extra) {
  recordStepCall(CALL_DAMAGE_FLOAT, b, amount, style, show, extra);
  if (b->state == STATE_DEAD) return;
  if (b->protaId != 0 && easyDamage) amount *= 0.75f;
  int32_t old = int32_t(b->hp);
  b->hp -= amount;
  if (b->hp < 0) b->hp = 0;
  if (b->protaId != 0) {
    if (prota* p = protaOfBicho(b)) {
      p->estadisticas[STAT_DAMAGE_TAKEN] = int32_t(float(p->estadisticas[STAT_DAMAGE_TAKEN]) + amount);
      if (amount > float(p->estadisticas[STAT_LARGEST_DAMAGE])) p->estadisticas[STAT_LARGEST_DAMAGE] = int32_t(amount);
    }
    if (b->hp != 0 && b->hp < float(b->maxHp) / 4) {
      // Warns on crossing a mark, not on being low, so a slow drain does not warn at each step.
      // With maxHp 200 the marks are 10, 20, 30 and 40: going from 40.5 to 39.8 warns, the next
      // small step does not, as old is then 39.
      for (int percent : {5, 10, 15, 20}) {
        int32_t mark = b->maxHp * percent / 100;
        if (b->hp < float(mark) && old >= mark) warnLowLife(b);
      }
    }
  }
  if (show && !(b->typeCopy.behaviourFlags & BEHAVIOUR_NO_DAMAGE)) {
    int32_t n = int32_t(amount);
    if (n < 1) n = 1;
    if (style == 0) style = b->team == 0 ? 1 : 0;
    recordFxFloatingNumber(curRegistro, b->x, float(b->boxTop), n, n, style, extra);
  }
}

void humanoidPickUp(bicho* b) { recordStepCall(CALL_PICK_UP, b); }

// ---- the player's state record

static bool inAdoptableSet(int32_t s) {
  // Casting, frozen and dead are left out, so a view can neither enter nor leave them by its
  // record.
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

// The fields must be read in this order and to the last one, even without a body: the part after
// the state differs in length, and an early return would leave the buffer inside this record.
void readProtaStateMsg(bicho* c) {
  syncBuffer* b = currentSyncBuffer;
  auto i8 = [b] { return int32_t(int8_t(syncGetByte(b))); };
  const int32_t rx = i8(), ry = i8(), rz = i8();
  const int32_t state = i8();
  const int32_t facing = i8();
  const float x = syncGetFloat(b), y = syncGetFloat(b);
  const int32_t marker = i8();
  // Starts at zero, so a flag that the sent state does not carry is released on adoption.
  uint32_t pad[BICHO_PAD_FLAGS] = {};
  pad[PAD_USE] = uint32_t(i8());
  pad[PAD_ATTACK] = uint32_t(i8());
  pad[PAD_JUMP] = uint32_t(i8());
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
    case BICHO_CROUCHING: pad[PAD_DOWN] = 1; break;
    default: break;
  }
  const int32_t attackPhase = i8();
  if (b->failed || !c) return;

  // Set even if the record is refused below; updateHumanoidBicho then skips its own movement for
  // this body.
  c->viewDriven = 1;
  prota* p = findProtaById(int32_t(c->protaId));
  const room* r = p ? p->currentRoom : nullptr;
  const bool sameRoom = r && r->x == rx && r->y == ry && r->z == rz;
  const bool casting = c->state == BICHO_CASTING || c->state == BICHO_CAST_FOLLOW_UP;
  const char* refused = nullptr;
  // The first rule that fails gives the reason. The finite test must precede the range test,
  // because a NaN compares false with both bounds and would pass it.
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
  if (!sameRoom || refused) {
    // The view is somewhere the world is not: it is sent the character's whole state again.
    if (refused && b->peerMode)
      logDropped("log_stream.txt", USER_FOLDER, "dropped message: a player's state record with %s", refused);
    clearControls(c->pad);
    if (p) p->extraState = 1;
    return;
  }

  const int32_t before = c->state;
  const int32_t phaseBefore = c->attackPhase;
  // The view cannot end a cast: the body keeps its casting state and takes only the rest of the
  // record.
  c->state = casting ? before : state;
  c->facing = facing;
  c->x = x;
  c->y = y;
  c->moveMarker = marker;
  for (int i = 0; i < BICHO_PAD_FLAGS; i++) c->pad[i] = pad[i];
  if (hasVx) c->vx = vx;
  if (hasVy) c->vy = vy;
  c->attackPhase = attackPhase;
  if (phaseBefore == 2) c->attackPhaseTimer = 0;
  // The view clamps to the room's edges, so a body within a pixel of one, such as x below 25 or
  // above 983, counts as leaving.
  c->leavesRoom = x < ROOM_EDGE_LEFT + 1 || x > ROOM_EDGE_RIGHT - 1 || y < ROOM_EDGE_TOP + 1 || y > ROOM_EDGE_BOTTOM - 1;
}
