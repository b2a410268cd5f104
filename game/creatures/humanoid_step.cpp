// The humanoid step. Least body: the movement of the frame.
#include "game/creatures/humanoid_step.h"

#include "game/creatures/bicho.h"
#include "game/creatures/movement.h"
#include "game/creatures/step_calls.h"
#include "game/world/room_cache.h"
#include "game/world/world_map.h"

void updateHumanoidBicho(bicho* b) {
  recordStepCall(CALL_HUMANOID, b);
  humanoidMoveParams params = humanoidMoveParamsOf(b);
  const roomRecord* record = curRoom ? &theWorldMap.rooms[roomIndex(curRoom->x, curRoom->y, curRoom->z)] : nullptr;
  updateHumanoidMovement(&b->state, &b->attackPhase, &params, b->pad, b->padPressed, &b->stateTimer, &b->facing,
                         &b->vx, &b->vy, &b->typeCopy, &b->lastSentState, &b->x, &b->y, b->roomTerrain,
                         &b->moveMarker, 0, record);
}
