// Moving creatures between rooms: the leader first, then each follower it leaves behind.
#include "game/rules/creatures/room_moves.h"

#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/creatures/behaviour.h"
#include "game/rules/creatures/path_search.h"
#include "game/rules/world/room_cache.h"

namespace {
constexpr int32_t COMPANION_SPECIAL = 4;
}

void placeFollower(bicho* leader, bicho* follower) {
  resetAi(follower);
  follower->attackPhase = 0;
  follower->anchorX = follower->x = leader->x;
  follower->anchorY = follower->y = leader->y;
  if (follower->typeCopy.intParam296 == COMPANION_SPECIAL) follower->y -= 40;
  if (follower->typeCopy.bodyClass != BODY_HUMANOID) return;
  switch (leader->state) {
    case BICHO_IDLE:
    case BICHO_WALKING:
    case BICHO_FALLING_OFF:
    case BICHO_IN_AIR:
    case BICHO_ON_LADDER: follower->state = leader->state; break;
    default: break;
  }
  if (leader->state == BICHO_ON_LADDER) follower->pathMove = leader->y < 300 ? MOVE_CLIMB_UP : MOVE_CLIMB_DOWN;
}

void moveFollowers(bicho* leader) {
  if (leader->roomIndex < 0 || leader->roomIndex >= rooms.count) return;
  roomBichoList& list = rooms.slots[leader->roomIndex].bichos;
  for (int i = 0; i < list.count; i++) {
    bicho* b = list.bichos[i];
    if (b != leader && b->masterId == leader->uniqueId) placeFollower(leader, b);
  }
}

void moveBichoToRoom(bicho* b, int32_t rx, int32_t ry, int32_t rz) {
  if (b->roomIndex < 0 || b->roomIndex >= rooms.count) return;
  room* from = &rooms.slots[b->roomIndex];
  if (from->x == rx && from->y == ry && from->z == rz) {
    moveFollowers(b);
    return;
  }
  if (!getRoomBicho(&from->bichos, b->uniqueId, 0)) return;
  int32_t fromX = from->x, fromY = from->y, fromZ = from->z;
  removeRoomBicho(&from->bichos, b->uniqueId);
  room* to = getRoom(&rooms, rx, ry, rz);
  if (!addBichoToRoom(&to->bichos, b, roomSlotIndex(to), 1)) return;
  if (b->masterId) return;
  // The old room may have given its slot to the new one: its followers went with it.
  if (from->x != fromX || from->y != fromY || from->z != fromZ) return;
  // The old room is searched again after each move: a move shifts its list.
  for (;;) {
    bicho* follower = nullptr;
    for (int i = 0; i < from->bichos.count && !follower; i++)
      if (from->bichos.bichos[i]->masterId == b->uniqueId) follower = from->bichos.bichos[i];
    if (!follower) break;
    moveBichoToRoom(follower, rx, ry, rz);
    if (getRoomBicho(&from->bichos, follower->uniqueId, 0)) break;  // it could not leave
  }
  moveFollowers(b);
}
