// Trap, sprite and invisible creature replicas: the class 2, 3 and 4 records; between records
// the update pass moves sprite creatures by their pattern and advances the traps' phases. Traps
// are still drawn as the type's first image at the feet.
#include "game/presentation/body_replicas.h"

#include <algorithm>
#include <cstring>

#include "engine/render/sprite.h"
#include "game/creatures/bicho_types.h"
#include "game/creatures/move_patterns.h"
#include "game/presentation/bicho_client.h"
#include "game/presentation/bicho_draw.h"
#include "game/presentation/creature_pose.h"
#include "game/shell/game.h"
#include "game/shell/sync_buffer.h"
#include "game/world/lighting.h"
#include "game/world/lit_sprites.h"
#include "game/world/room_display.h"
#include "game/world/room_draw.h"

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

// The trap phase (aimKind: 0 armed, 1 resetting, 2 released) and its timer (aimTime) run on
// between records as they do in the world.
static void advanceTrap(bichoClient* c) {
  const int32_t mt = c->type->moveType;
  if (mt >= 21 && mt <= 24) {
    if (c->aimKind == 1) {
      c->aimTime += gameDt;
      if (c->aimTime >= 2.0f) {
        c->aimKind = 0;
        c->aimTime = 2.0f;
      }
    } else if (c->aimKind == 2) {
      c->aimTime -= gameDt;
      if (!(c->aimTime > 0)) c->aimTime = 0;
    }
  } else if (mt == 25 && c->aimKind == 1) {
    c->aimTime = std::min(c->aimTime + gameDt, 2.0f);
  }
}

void drawBodyClass2(bichoClient* c) {
  if (!c->type) return;
  if (roomUpdatePass) {
    advanceTrap(c);
    return;
  }
  drawReplicaLeastBody(c);
}

void drawBodyClass3(bichoClient* c) {
  const bichoType* type = c->type;
  if (!type) return;
  if (type->moveType == 11) {
    drawSpriteCreatureBody(c);
    return;
  }
  if (roomUpdatePass) {
    bichoClientList* list = &theRoomDisplay.bichos;
    const int32_t index =
        list->records && c >= list->records && c < list->records + list->count ? int32_t(c - list->records) : 0;
    runMovePattern(type, &c->state, &c->x, &c->y, &c->anchorX, &c->anchorY, &c->vx, &c->vy, &c->stateTimer,
                   &c->motionExtra1, float(type->patternRate), &theRoomDisplay.terrain, &c->sprite, index,
                   c->effectTimer, 0, nullptr, nullptr);
    if (type->moveType == 27) {
      if (c->state == 10) c->stateTimer = std::min(c->stateTimer + gameDt, 10.0f);
      if (c->state == 22) c->stateTimer = std::min(c->stateTimer + gameDt, 5.0f);
    }
    return;
  }
  if (!c->sprite.image) return;
  // Every draw pass draws the pose of the update pass; the shake is not kept in it.
  t_sprite s = c->sprite;
  if (type->bodyColor != 0) s.setColor(uint32_t(type->bodyColor));
  s.setPos(s.x + bodyBobOffset(c), s.y);
  drawSpriteLit(roomLight, s, 0);
}
