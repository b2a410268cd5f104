// Humanoid drawing, least body: the replica advances and shows its type's image.
#include "game/presentation/humanoid_draw.h"

#include "game/presentation/bicho_draw.h"
#include "game/presentation/humanoid_replica.h"
#include "game/world/room_draw.h"

void drawHumanoid(bichoClient* c) {
  if (roomUpdatePass) {
    updateHumanoidReplica(c);
    return;
  }
  drawReplicaLeastBody(c);
}

void drawHumanoidKind30(bichoClient* c) { drawHumanoid(c); }
