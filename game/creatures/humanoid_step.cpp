// The humanoid step: set-up, pad edges, the movement block and the movement. The effects that
// take the controls, equipment, busy states, attacks, sprites and strike zones come later.
#include "game/creatures/humanoid_step.h"

#include "engine/core/clock.h"
#include "game/characters/bag.h"
#include "game/characters/item.h"
#include "game/characters/item_types.h"
#include "game/characters/prota.h"
#include "game/creatures/bicho.h"
#include "game/creatures/movement.h"
#include "game/creatures/step_calls.h"
#include "game/shell/game.h"
#include "game/world/room_cache.h"
#include "game/world/world_map.h"

// Worn, this item type makes a player's jumps longer and higher.
constexpr int32_t ITEM_TYPE_JUMP_BOOTS = 6491;
// The map on which player bodies jump much higher.
constexpr int32_t MAP_ID_HIGH_JUMPS = 21987;
constexpr float STAIRS_PAUSE = 0.3f;

static bool effectOn(const bicho* b, int slot) { return b->effectTimer[slot] != 0.0f; }

void fillHumanoidMoveBlock(bicho* b) {
  const bool alive = b->state != BICHO_FROZEN;
  const bool player = b->protaId != 0;
  b->canJump = alive;
  b->canClimb = alive && b->typeCopy.intParam196 != 0;
  b->climbSpeed = 100;

  float speed = b->pursuing ? b->typeCopy.runSpeed : b->typeCopy.walkSpeed;
  if (b->twoHanded) speed *= 0.5f;
  if (effectOn(b, 45)) speed *= 1.5f;
  if (effectOn(b, 100)) speed *= 1.25f;
  if (effectOn(b, 33) && b->heldItem && b->heldItem->type && b->heldItem->type->subtype == 4)
    speed *= 1.0f + float(b->effectStrength[33]) * 4.0f / 100.0f;
  if (effectOn(b, 66)) speed *= 0.75f;
  if (effectOn(b, 85)) speed = 15;
  b->moveSpeed = speed;

  b->jumpSpeedX = 85;
  b->jumpSpeedY = 400;
  if (b->typeCopy.speedParam3 != 0) b->jumpSpeedX = b->typeCopy.speedParam3;
  if (b->typeCopy.speedParam4 != 0) b->jumpSpeedY = b->typeCopy.speedParam4;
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
  if (b->stairsTimer != 0) {
    b->stairsTimer -= engineClock.dt;
    if (b->stairsTimer < 0) b->stairsTimer = 0;
  }
  b->canUseStairs = (b->state == BICHO_FALLING_OFF || b->state == BICHO_IN_AIR) && b->attackPhase == 0 &&
                    b->padPressed[PAD_UP] && b->state == b->lastSentState && b->stairsTimer == 0;
}

void updateHumanoidBicho(bicho* b) {
  recordStepCall(CALL_HUMANOID, b);
  // A client's body on a host: its own machine moves it, the host only keeps it from falling.
  b->remoteBody = 0;
  if (gameMode == 1 && b->protaId != 0) {
    prota* p = findProtaById(int32_t(b->protaId));
    b->remoteBody = p && p != &protas.records[0];
  }
  b->weaponBoxFrame = 7;
  b->canAct = 1;

  for (int i = 0; i < BICHO_PAD_FLAGS; i++) b->padPressed[i] = b->pad[i] && !b->padPrevious[i];
  // A player's use flag acts only as a press.
  if (b->protaId != 0) b->pad[PAD_USE] = 0;
  for (int i = 0; i < BICHO_PAD_FLAGS; i++) b->padPrevious[i] = b->pad[i];

  fillHumanoidMoveBlock(b);

  if (!b->viewDriven) {
    humanoidMoveParams params = humanoidMoveParamsOf(b);
    const roomRecord* record = curRoom ? &theWorldMap.rooms[roomIndex(curRoom->x, curRoom->y, curRoom->z)] : nullptr;
    updateHumanoidMovement(&b->state, &b->attackPhase, &params, b->pad, b->padPressed, &b->stateTimer, &b->facing,
                           &b->vx, &b->vy, &b->typeCopy, &b->lastSentState, &b->x, &b->y, b->roomTerrain,
                           &b->moveMarker, int(b->remoteBody), record);
  }
}
