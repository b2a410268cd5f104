// The local prota's controls and the prota message.
#include "game/session/shell/local_controls.h"

#include <cstring>
#include <utility>

#include "engine/core/clock.h"
#include "engine/platform/input.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/movement.h"
#include "game/session/editors/editor.h"
#include "game/view/presentation/bicho_client.h"
#include "game/session/shell/config.h"
#include "game/session/shell/controls.h"
#include "game/rules/base/game_state.h"
#include "game/view/base/sound.h"
#include "game/rules/stream/sync_buffer.h"
#include "game/view/room/room_display.h"
#include "game/rules/world/world_map.h"

localProtaState localProta;

// Held items of this subtype are bows: drawing one plays its sound and shows the arrow.
constexpr int32_t ITEM_SUBTYPE_BOW = 6;
constexpr int SOUND_FIELD_DRAW_BOW = 19;
// The room edges the body is held within; standing there, the world moves the character on.
constexpr float EDGE_LEFT = 24, EDGE_RIGHT = 984, EDGE_TOP = 7, EDGE_BOTTOM = 507;

void resetLocalProta() {
  std::memset(&localProta, 0, sizeof localProta);
  localProta.lastSentState = -1;
}

static bool keyHeld(int vk) { return vk >= 1 && vk <= 255 && inputState.held[KEY_VK + vk] != 0; }
static bool keyPressed(int vk) { return vk >= 1 && vk <= 255 && inputState.pressed[KEY_VK + vk] != 0; }

// Pad slot n (the pad entry that padMap byte n names) is held.
static bool slotHeld(int n) {
  int entry = configPadMap.entry[n];
  return entry < MAX_PAD_BUTTONS && inputState.padHeld.active[entry] != 0;
}

// A quick-slot key of the HUD is down: this frame's shortcut code or pad combination, or one
// of the pad's two modifier slots held.
static bool quickSlotKeyDown() {
  return gameControls.shortcutCode != 0 || gameControls.padCombo != 0 || slotHeld(4) || slotHeld(6);
}

static itemType* heldItemType(const bichoClient* r) { return r->heldItemType ? itemTypeAt(r->heldItemType) : nullptr; }

bool protaCanAct(const bichoClient* r) {
  switch (r->state) {
    case BICHO_FROZEN:
    case BICHO_ON_LADDER:
    case BICHO_BUSY:
    case BICHO_CASTING: return false;
    case BICHO_ON_STAIRS: {
      itemType* held = heldItemType(r);
      return !(held && held->subtype == ITEM_SUBTYPE_BOW);
    }
    default: return true;
  }
}

// The game delta the body moves by: slowed by effect 73 (a negative power counts as nothing)
// while standing, walking, climbing or aiming, then scaled by effects 41 and 42.
static float movementDelta(const bichoClient* r, float dt) {
  if (clientEffectActive(r, 73)) {
    int power = r->effectPower[73] < 0 ? 0 : r->effectPower[73];
    float duration = r->effectDuration[73];
    float s = duration != 0 ? r->effectTimer[73] / duration * float(power) : 0;
    if (s > 80) s = 80;
    bool slowed = r->state == BICHO_IDLE || r->state == BICHO_WALKING || r->state == BICHO_ON_LADDER || r->aimKind != 0;
    if (slowed) dt *= 1.0f - s / 100.0f;
  }
  if (clientEffectActive(r, 41)) dt *= float(r->effectPower[41]) / 100.0f;
  if (clientEffectActive(r, 42)) dt *= float(r->effectPower[42]) / 100.0f;
  return dt;
}

void readProtaControls(bichoClient* r, int enabled) {
  if (gEditor.running || !r) return;
  localProtaState& p = localProta;
  if (enabled) {
    for (int i = 0; i < CONTROL_COUNT; i++) {
      int n = CONTROL_BINDINGS[i];
      p.held[i] = keyHeld(config.keys[n - 1]) || padBindingHeld(&config.pads[n - 1]);
      p.pressed[i] = keyPressed(config.keys[n - 1]) || padBindingPressed(&config.pads[n - 1]);
    }
    if (quickSlotKeyDown()) {
      for (int i : {CONTROL_SPACE, CONTROL_JUMP, CONTROL_ENTER}) p.held[i] = p.pressed[i] = 0;
    }
  }

  if (r->state == BICHO_ON_STAIRS) {
    p.castCooldown = CAST_COOLDOWN_SECONDS;
  } else if (p.castCooldown > 0) {
    p.castCooldown -= engineClock.dt;
    if (p.castCooldown < 0) p.castCooldown = 0;
  }

  // The jump request out of the air onto stairs.
  humanoidMoveParams& move = p.abilities.move;
  move.canUseStairs = 0;
  if ((r->state == BICHO_FALLING_OFF || r->state == BICHO_IN_AIR) && r->aimKind == 0 && p.pressed[CONTROL_UP] &&
      r->state == r->previousState && p.castCooldown == 0)
    move.canUseStairs = 1;

  if (!enabled) {
    std::memset(p.held, 0, sizeof p.held);
    std::memset(p.pressed, 0, sizeof p.pressed);
  }

  // A body that never turned yet faces right: the world takes no other facing than 1 or -1.
  if (r->facing != -1) r->facing = 1;
  const float savedDt = gameDt;
  gameDt = movementDelta(r, gameDt);
  // Panic: left walks right. The message then carries the flags the body walked by.
  if (clientEffectActive(r, 47)) std::swap(p.held[CONTROL_LEFT], p.held[CONTROL_RIGHT]);

  if (r->type) {
    bichoType type = *r->type;
    const roomDisplay& d = theRoomDisplay;
    const roomRecord* record = d.valid ? &theWorldMap.rooms[roomIndex(d.x, d.y, d.z)] : nullptr;
    updateHumanoidMovement(&r->state, &r->aimKind, &move, p.held, p.pressed, &r->stateTimer, &r->facing, &r->vx, &r->vy,
                           &type, &p.lastSentState, &r->x, &r->y, &theRoomDisplay.terrain, &r->platform, 0, record);
  }

  if (r->state != p.lastSentState) p.protaDirty = 1;
  bool clamped = false;
  if (r->x < EDGE_LEFT + 1) r->x = EDGE_LEFT, clamped = true;
  if (r->x > EDGE_RIGHT - 1) r->x = EDGE_RIGHT, clamped = true;
  if (r->y < EDGE_TOP + 1) r->y = EDGE_TOP, clamped = true;
  if (r->y > EDGE_BOTTOM - 1) r->y = EDGE_BOTTOM, clamped = true;
  if (clamped) p.protaDirty = 1;
  gameDt = savedDt;

  if (p.pressed[CONTROL_SPACE] && r->aimKind != 0) p.attackQueued = 1;
  const bool canStrike = p.abilities.armed && r->state != BICHO_FALLEN && protaCanAct(r);
  // A queued press that cannot start its attack when the running one ends is dropped, not kept
  // for a later moment the player did not choose.
  if (r->aimKind == 0 && p.attackQueued && !canStrike) p.attackQueued = 0;
  if ((p.held[CONTROL_SPACE] || p.attackQueued) && r->aimKind == 0 && canStrike) {
    p.attackQueued = 0;
    r->aimTime = 0;
    r->aimKind = 1;
    p.protaDirty = 1;
    itemType* held = heldItemType(r);
    if (held && held->subtype == ITEM_SUBTYPE_BOW) {
      playSoundAt(gameSound.named[SOUND_FIELD_DRAW_BOW], int(r->x), int(r->y), 0, 0);
      r->shownItem = held->linkedItemType;
    }
  }
  if (p.pressed[CONTROL_ENTER] && r->aimKind == 0) p.protaDirty = 1;
}

int uploadLocalProta(bichoClient* r) {
  localProtaState& p = localProta;
  int wrote = 0;
  if (p.protaDirty) {
    syncBuffer* b = currentSyncBuffer;
    syncPutByte(b, INPUT_PROTA_STATE);
    syncPutByte(b, uint8_t(theRoomDisplay.x));
    syncPutByte(b, uint8_t(theRoomDisplay.y));
    syncPutByte(b, uint8_t(theRoomDisplay.z));
    syncPutByte(b, uint8_t(r->state));
    syncPutByte(b, uint8_t(int8_t(r->facing)));
    syncPutFloat(b, r->x);
    syncPutFloat(b, r->y);
    syncPutByte(b, uint8_t(r->platform));
    syncPutByte(b, uint8_t(p.pressed[CONTROL_ENTER] != 0));
    syncPutByte(b, uint8_t(p.held[CONTROL_SPACE] != 0));
    syncPutByte(b, uint8_t(p.held[CONTROL_JUMP] != 0));
    switch (r->state) {
      case BICHO_WALKING:
        syncPutByte(b, uint8_t(p.held[CONTROL_LEFT] != 0));
        syncPutByte(b, uint8_t(p.held[CONTROL_RIGHT] != 0));
        syncPutFloat(b, r->vx);
        break;
      case BICHO_FALLING_OFF:
      case BICHO_IN_AIR:
        syncPutFloat(b, r->vx);
        syncPutFloat(b, r->vy);
        syncPutByte(b, uint8_t(p.held[CONTROL_UP] != 0));
        break;
      case BICHO_ON_LADDER:
        syncPutByte(b, uint8_t(p.held[CONTROL_UP] != 0));
        syncPutByte(b, uint8_t(p.held[CONTROL_DOWN] != 0));
        syncPutFloat(b, r->vy);
        break;
      default: break;
    }
    syncPutByte(b, uint8_t(r->aimKind));
    p.protaDirty = 0;
    wrote = 1;
  }
  p.lastSentState = r->state;
  p.lastSentX = r->x;
  p.lastSentY = r->y;
  return wrote;
}
