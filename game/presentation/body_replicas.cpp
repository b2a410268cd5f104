// Trap, sprite and invisible creature replicas: the class 2, 3 and 4 records, and least-body
// renderers that show the type's image until the renderers are built.
#include "game/presentation/body_replicas.h"

#include <cstring>

#include "game/creatures/bicho_types.h"
#include "game/presentation/bicho_client.h"
#include "game/presentation/bicho_draw.h"
#include "game/shell/sync_buffer.h"

// The head every one of these records starts with: id, type, skin, then state and place;
// false after a stream error.
static bool readHead(bichoClient* c) {
  syncBuffer* b = replicaStream();
  c->id = syncGetInt(b);
  c->type = readReplicaType();
  c->skin = syncGetByte(b);
  if (!c->type || !checkImageSetIndex(c->skin)) return false;
  c->state = syncGetByte(b);
  c->x = syncGetFloat(b);
  c->y = syncGetFloat(b);
  return true;
}

void downloadBodyClass2(bichoClient* c) {
  syncBuffer* b = replicaStream();
  std::memset(c, 0, sizeof(*c));
  c->inUse = 1;
  if (!readHead(c)) return;
  c->aimKind = syncGetByte(b);
  c->aimTime = syncGetFloat(b);
  bindReplicaImageSet(c, c->skin);
}

void downloadBodyClass4(bichoClient* c) {
  c->inUse = 1;
  if (!readHead(c)) return;
  bindReplicaImageSet(c, c->skin);
}

void downloadBodyClass3(bichoClient* c) {
  syncBuffer* b = replicaStream();
  std::memset(c, 0, sizeof(*c));
  c->inUse = 1;
  if (!readHead(c)) return;
  c->vx = syncGetFloat(b);
  c->vy = syncGetFloat(b);
  c->stateTimer = syncGetFloat(b);
  if (c->state == 112) c->targetId = syncGetInt(b);
  if (c->type->typeFlags & TYPE_FLAG_SENDS_HP) c->hp = int32_t(syncGetInt(b));
  bindReplicaImageSet(c, c->skin);
  switch (c->type->moveType) {
    case 1:
    case 20:
      c->anchorX = syncGetFloat(b);
      c->anchorY = syncGetFloat(b);
      c->motionExtra1 = syncGetFloat(b);
      break;
    case 2:
    case 8:
    case 11:
      c->anchorX = syncGetFloat(b);
      c->anchorY = syncGetFloat(b);
      break;
    case 5: c->anchorY = syncGetFloat(b); break;
    case 6:
    case 7:
    case 29:
      c->anchorX = int8_t(syncGetByte(b));
      c->anchorY = int8_t(syncGetByte(b));
      break;
    case 16:
    case 17:
    case 18:
      c->anchorX = syncGetFloat(b);
      c->anchorY = syncGetFloat(b);
      c->masterId = syncGetInt(b);
      c->hp = int16_t(syncGetShort(b));
      c->followValue = syncGetFloat(b);
      break;
    case 21:
      c->anchorX = int8_t(syncGetByte(b));
      c->anchorY = int8_t(syncGetByte(b));
      c->motionExtra1 = syncGetFloat(b);
      c->motionExtra2 = syncGetFloat(b);
      break;
    case 22:
    case 28:
      c->anchorX = int16_t(syncGetShort(b));
      c->anchorY = int16_t(syncGetShort(b));
      break;
    case 24:
      c->anchorX = int16_t(syncGetShort(b));
      c->vx = int16_t(syncGetShort(b));
      break;
    default: break;
  }
  c->chase = syncGetByte(b);
  downloadBichoState(c);
  c->heldItemType = readItemTypeIndex();
  if (c->heldItemType < 0) c->heldItemType = 0;
}

void drawBodyClass2(bichoClient* c) { drawReplicaLeastBody(c); }
void drawBodyClass3(bichoClient* c) { drawReplicaLeastBody(c); }
