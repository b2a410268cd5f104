// Humanoid replicas: the class-1 record field by field, with every index it carries checked.
#include "game/presentation/humanoid_replica.h"

#include <cstring>

#include "game/creatures/bicho_types.h"
#include "game/presentation/bicho_client.h"
#include "game/shell/game.h"
#include "game/shell/sync_buffer.h"

constexpr int32_t FACE_IMAGES_PER_SET = 76;

// Colours of the coloured variants of body image 32, by head image.
static uint32_t body32Colour(int32_t head, uint32_t colour) {
  switch (head) {
    case 36: return 0x7C6698;
    case 37: return 0x537605;
    case 39: return 0x79B5AC;
    case 40: return 0xCD7966;
    case 41: return 0xAFCD66;
    case 42: return 0xBD66CD;
    case 43: return 0xCCC7CD;
    default: return colour;
  }
}

void downloadHumanoid(bichoClient* c) {
  syncBuffer* b = replicaStream();
  int32_t previousState = c->previousState;
  float rendererValue = c->rendererValue;
  uint32_t keptId = c->id;
  int32_t keptElement = c->heldElement;
  float moodTime = c->moodTime;
  std::memset(c, 0, sizeof(*c));
  c->moodTime = moodTime;
  c->previousState = previousState;
  c->rendererValue = rendererValue;
  c->inUse = 1;
  c->id = syncGetInt(b);
  if (c->id != keptId) {
    c->previousState = -1;
    c->rendererValue = 0;
  }
  c->type = readReplicaType();
  c->skin = syncGetByte(b);
  if (!c->type || b->failed) return;
  if (c->type->bodyImage != 0) {
    if (!bodyPartImagesExist(c->skin)) {
      replicaStreamError();
      return;
    }
    // The image set of a jointed body is the type's own.
    if (c->type->imageSet >= 0 && c->type->imageSet < IDB_BICHO_MAX)
      bindReplicaImageSet(c, c->type->imageSet);
  } else {
    if (!checkImageSetIndex(c->skin)) return;
    bindReplicaImageSet(c, c->skin);
  }
  c->colour = syncGetInt(b);
  c->playerId = syncGetByte(b);
  c->state = syncGetByte(b);
  c->facing = int8_t(syncGetByte(b));
  c->headImage = syncGetByte(b);
  if (b->failed) return;
  if (c->headImage > FACE_IMAGES_PER_SET) {
    replicaStreamError();
    return;
  }
  c->x = syncGetFloat(b);
  c->y = syncGetFloat(b);
  c->platform = syncGetByte(b);
  if (c->playerId != 0) c->soundSerial = int32_t(syncGetInt(b));
  c->heldItemType = readItemTypeIndex();
  if (c->heldItemType < 0) return;
  // A fallen body that must not start the death music arrives as 122.
  if (c->state == 122) c->state = 118;
  if (c->skin == 32 && c->type->bodyImage != 0) c->colour = body32Colour(c->headImage, c->colour);
  c->previousElement = keptElement;
  if (c->heldItemType != 0) {
    c->heldVariant = syncGetByte(b);
    c->heldElement = syncGetByte(b);
  }
  if (c->heldElement == 0 && c->previousElement != 0) c->elementFade = 1.0f;
  int32_t offhand = readItemTypeIndex();
  int32_t shown = readItemTypeIndex();
  int32_t weapon = readItemTypeIndex();
  if (offhand < 0 || shown < 0 || weapon < 0) return;
  c->offhandItem = itemTypeAt(offhand);
  c->shownItem = itemTypeAt(shown);
  c->weaponType = weapon;
  c->alertMode = syncGetByte(b);
  if (c->alertMode != 0) c->alertValue = syncGetFloat(b);
  // The states are the pool's: 112 is the cast (its timer and target travel), 120 is on
  // stairs and sends nothing here, 116 a frozen body.
  switch (c->state) {
    case 101:
      if (c->type->bodyImage == 0) c->stateTimer = syncGetFloat(b);
      c->vx = syncGetFloat(b);
      break;
    case 102:
    case 103:
      c->vx = syncGetFloat(b);
      c->vy = syncGetFloat(b);
      break;
    case 104: c->vy = syncGetFloat(b); break;
    case 109: c->stateTimer = syncGetFloat(b); break;
    case 112:
      c->stateTimer = syncGetFloat(b);
      c->attackTargetId = syncGetInt(b);
      break;
    default: break;
  }
  if (c->type->typeFlags & TYPE_FLAG_SENDS_HP) c->hp = int32_t(syncGetInt(b));
  c->aimKind = syncGetByte(b);
  if (c->aimKind == 1) {
    c->aimTime = syncGetFloat(b);
    c->aimLimit = syncGetFloat(b);
    c->targetId = syncGetInt(b);
  } else if (c->aimKind == 2) {
    c->aimTime = syncGetFloat(b);
    c->aimLimit = syncGetFloat(b);
  }
  c->mood = syncGetByte(b);
  if (c->mood == 8) {
    c->poseFirst[0] = syncGetByte(b);
    c->poseFirst[1] = syncGetByte(b);
  }
  c->hurt = syncGetByte(b) != 0;
  c->targetId = syncGetInt(b);
  c->chase = syncGetByte(b);
}

// The states are the pool's. Whoever builds the motion: the body that "falls with bounce" is
// state 116, a frozen body (it shatters at the next strike, it is not a corpse); the cast's
// loop sound and the casting step belong to 112, the cast, not to 120, which is on stairs;
// 121 is asleep until woken and never moves.
void updateHumanoidReplica(bichoClient* c) {
  if (!c->isLocal || c->state == 112) {
    if (c->state == 112) {
      c->stateTimer -= gameDt;
      if (c->stateTimer < 0) c->stateTimer = 0;
    } else if (c->state == 101) {
      c->stateTimer += gameDt;
    }
  }
  c->previousState = c->state;
}
