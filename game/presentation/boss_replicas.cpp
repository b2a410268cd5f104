// Boss replicas: the generic record and the records of classes 5, 6, 7 and 14, with
// least-body renderers until the boss renderers are built.
#include "game/presentation/boss_replicas.h"

#include <cstring>

#include "game/creatures/bicho_types.h"
#include "game/presentation/bicho_client.h"
#include "game/presentation/bicho_draw.h"
#include "game/shell/sync_buffer.h"

void downloadBossSyncGeneric(bichoClient* c) { downloadBossSyncBase(c); }

void downloadBodyClass5(bichoClient* c) {
  syncBuffer* b = replicaStream();
  downloadBossSyncBase(c);
  c->rendererValue = syncGetFloat(b);
  c->vx = syncGetFloat(b);
  c->vy = syncGetFloat(b);
}

void downloadBodyClass14(bichoClient* c) {
  downloadBossSyncBase(c);
  c->vx = syncGetFloat(replicaStream());
}

// The head of the worm's and the walker's records, the boss head then their linked creatures;
// false after a stream error.
static bool readLinkedHead(bichoClient* c) {
  syncBuffer* b = replicaStream();
  c->inUse = 1;
  if (!readBossHead(c)) return false;
  syncGetBytes(b, c->poseThird, sizeof c->poseThird);
  syncGetBytes(b, c->poseFirst, 1);
  if (b->failed) return false;
  if (c->poseFirst[0] > BOSS_PART_MAX) {
    replicaStreamError();
    return false;
  }
  return true;
}

void downloadBodyClass6(bichoClient* c) {
  float y = c->y;
  std::memset(c, 0, sizeof(*c));
  c->y = y;
  if (!readLinkedHead(c)) return;
  syncGetBytes(replicaStream(), c->poseFourth, 12);
  bindReplicaImageSet(c, c->skin);
  downloadBichoState(c);
}

void downloadBodyClass7(bichoClient* c) {
  std::memset(c, 0, sizeof(*c));
  if (!readLinkedHead(c)) return;
  syncGetBytes(replicaStream(), c->poseSecond, 8);
  syncGetBytes(replicaStream(), c->poseFourth, sizeof c->poseFourth);
  bindReplicaImageSet(c, c->skin);
  downloadBichoState(c);
}

void drawBossReplica(bichoClient* c) {
  if (c->state == 0 || c->state == 1) return;
  if (c->type && c->type->bodyClass == 15 && c->state == 119) return;
  c->x = c->anchorX;
  c->y = c->anchorY;
  drawReplicaLeastBody(c);
}
