// Humanoid replicas: the class-1 record field by field, with every index it carries checked, and
// the advance between records: motion, the stairs loop, water, timers, look and body frame.
#include "game/view/presentation/humanoid_replica.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "game/rules/characters/item_types.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/movement.h"
#include "game/view/effects/effect_manager.h"
#include "game/view/effects/hit_effects.h"
#include "game/view/presentation/creature_pose.h"
#include "game/view/presentation/bicho_client.h"
#include "game/view/room/view_frame.h"
#include "game/rules/base/game_state.h"
#include "game/view/base/sound.h"
#include "game/rules/stream/sync_buffer.h"
#include "game/rules/world/lifts.h"
#include "game/view/room/room_display.h"
#include "game/view/room/water.h"
#include "game/rules/world/world_map.h"

constexpr int32_t FACE_IMAGES_PER_SET = 76;
constexpr int SOUND_FIELD_WATER_JUMP = 5;
constexpr int SOUND_FIELD_WATER_LAND = 6;
constexpr int SOUND_FIELD_STAIRS_LOOP = 59;
constexpr int SOUND_FIELD_DEATH_MUSIC = 136;
constexpr float STAIRS_LOOP_RANGE = 200;
constexpr int SPLASH_STEPS = 4;
// Status-effect slots the advance reads.
enum { FX_DISGUISE = 62, FX_SHIVER = 68, FX_ANONYMOUS = 93 };
// The body a disguise takes.
constexpr const char* DISGUISE_TYPE = "vigilante";
constexpr int32_t ANONYMOUS_LOOK = 7;
// The mood whose standing body shows a frame of its own.
constexpr int32_t MOOD_OWN_FRAME = 3;
constexpr int32_t MOOD_FRAME = 8;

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

// The state of the last record of the local player's body, which the multiplayer reader
// replaces with the body the controller drives: the death music starts once per fall.
static int32_t localRecordState = -1;

static bool isLocalBody(const bichoClient* c) {
  return c->playerId != 0 && c->playerId == shownFrame->controller.protaId;
}

void downloadHumanoid(bichoClient* c) {
  syncBuffer* b = replicaStream();
  int32_t previousState = c->previousState;
  float rendererValue = c->rendererValue;
  uint32_t keptId = c->id;
  int32_t keptElement = c->heldElement, keptPrevious = c->previousElement;
  float keptFade = c->elementFade;
  float moodTime = c->moodTime;
  std::memset(c, 0, sizeof(*c));
  c->moodTime = moodTime;
  c->previousState = previousState;
  c->rendererValue = rendererValue;
  c->inUse = 1;
  // A stepping body takes its place from the record at its first pose.
  c->stepFrame = -1;
  c->id = syncGetInt(b);
  if (c->id != keptId) {
    c->previousState = -1;
    c->rendererValue = 0;
    keptElement = keptPrevious = 0;
    keptFade = 0;
  }
  c->type = readReplicaType();
  c->skin = syncGetByte(b);
  if (!c->type || b->failed) return;
  if (c->type->bodyImage != 0) {
    // Any skin byte is a body: one whose parts this machine lacks is read and left undrawn by
    // the pose, which logs it. The image set of a jointed body is the type's own.
    if (c->type->imageSet >= 0 && c->type->imageSet < IDB_BICHO_MAX)
      bindReplicaImageSet(c, c->type->imageSet);
  } else {
    if (!checkImageSetIndex(c->skin)) return;
    bindReplicaImageSet(c, c->skin);
  }
  // The fixed middle of the record in one read: colour, player, state, facing, head, place.
  syncRecordIn r = syncBeginRead(b, 6 + 3 + 3 + 3 + 3 + 6 + 6 + 3);
  c->colour = r.int32();
  c->playerId = r.byte();
  c->state = r.byte();
  c->facing = int8_t(r.byte());
  c->headImage = r.byte();
  c->x = r.float32();
  c->y = r.float32();
  c->platform = r.byte();
  if (!syncEndRead(b, r)) return;
  if (c->headImage > FACE_IMAGES_PER_SET) {
    replicaStreamError();
    return;
  }
  if (c->playerId != 0) c->soundSerial = int32_t(syncGetInt(b));
  c->heldItemType = readItemTypeIndex();
  if (c->heldItemType < 0) return;
  // The local player's body falling: the death music, once; a blessed fall (122) plays none.
  if (gameMode != 0 && isLocalBody(c)) {
    if (c->state == BICHO_FALLEN && c->previousState != BICHO_FALLEN && localRecordState != BICHO_FALLEN)
      playMusic(gameSound.named[SOUND_FIELD_DEATH_MUSIC], 0, 0, 6);
    localRecordState = c->state;
  }
  if (c->state == 122) c->state = BICHO_FALLEN;
  if (c->skin == 32 && c->type->bodyImage != 0) c->colour = body32Colour(c->headImage, c->colour);
  // The element the item lost keeps its light while the fade runs; a later record without an
  // element neither cuts nor restarts it.
  c->previousElement = keptElement != 0 ? keptElement : keptPrevious;
  c->elementFade = keptFade;
  if (c->heldItemType != 0) {
    c->heldVariant = syncGetByte(b);
    c->heldElement = syncGetByte(b);
  }
  if (c->heldElement == 0 && keptElement != 0) c->elementFade = 1.0f;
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

// The water under a body's feet: the pieza's liquid and the surface the waves run on.
struct feetWater {
  int32_t liquid;           // the pieza's water value, 0 none
  waterSurface* surface;    // null when the water has no surface
};

static feetWater waterUnder(const bichoClient* c) {
  roomDisplay& d = theRoomDisplay;
  int32_t x = int32_t(c->x), y = int32_t(c->y);
  feetWater w{0, nullptr};
  if (x >= 0 && y - 1 >= 0 && x / 48 < ROOM_COLS && (y - 1) / 80 < ROOM_ROWS)
    w.liquid = piezaWater(d.terrain.piezas, x / 48, (y - 1) / 80);
  // Water past a room's eighth run, and every pool until its surface is built, has none.
  int32_t s = waterAtPixel(&d, x, y);
  if (s != 0) w.surface = &d.water.surfaces[s - 1];
  return w;
}

// The looping sound of a body on stairs: started when a record puts it there, stopped when it
// leaves them.
static void stairsLoopSound(bichoClient* c) {
  if (c->soundSerial == 0) return;
  bool was = c->previousState == BICHO_ON_STAIRS, is = c->state == BICHO_ON_STAIRS;
  if (is && !was)
    playSoundAt(gameSound.named[SOUND_FIELD_STAIRS_LOOP], int32_t(c->x), int32_t(c->y), int32_t(STAIRS_LOOP_RANGE),
                c->soundSerial);
  else if (was && !is)
    stopLoopSound(c->soundSerial);
}

static void bindLook(bichoClient* c) {
  const bichoType* type = c->type;
  // A jointed body's skin names its body, not an image set.
  if (type->bodyImage == 0) bindReplicaImageSet(c, c->skin);
  if (clientEffectActive(c, FX_DISGUISE)) {
    int32_t index = findBichoType(&bichoTypes, DISGUISE_TYPE, 0);
    // The lookup gives 0 for a name it lacks: only a type of that name counts.
    const bichoType* look = index >= 0 && index < bichoTypes.count ? &bichoTypes.records[index] : nullptr;
    if (look && strcasecmp(look->name, DISGUISE_TYPE) != 0) look = nullptr;
    if (look) {
      if (type->bodyImage == 0) {
        c->skin = look->imageSet;
        bindReplicaImageSet(c, c->skin);
      } else if (look->bodyImage != 0) {
        c->skin = look->bodyImage;
      }
    }
  }
  if (localReplica && localReplica != c && c->playerId != 0 && clientEffectActive(localReplica, FX_ANONYMOUS)) {
    if (type->bodyImage != 0) c->skin = ANONYMOUS_LOOK;
    c->headImage = ANONYMOUS_LOOK;
    c->colour = 0;
  }
}

// The motion of a remote body between records, on the displayed room's terrain.
static void moveRemote(bichoClient* c, const roomTerrain* terrain) {
  const bichoType* type = c->type;
  int32_t direction = c->facing;
  int32_t side = 0;
  switch (c->state) {
    case BICHO_WALKING: moveHorizontal(type, &c->x, &c->y, terrain, c->vx, c->facing); break;
    case BICHO_FALLING_OFF:
      c->state = dropStep(type, &c->x, &c->y, &c->vx, &c->vy, terrain, &direction, 0, &c->platform);
      break;
    case BICHO_IN_AIR: c->state = fallStep(type, &c->x, &c->y, &c->vx, &c->vy, terrain, &side, 0, &c->platform); break;
    case BICHO_ON_LADDER: c->state = climbLadder(type, &c->x, &c->y, c->vy, terrain); break;
    case BICHO_ON_STAIRS: c->state = walkStairs(type, &c->x, &c->y, terrain, c->facing); break;
    default: break;
  }
}

// Two waves on the surface under the feet, one running each way.
static void splashBoth(waterSurface* surface, float x, float left, float right) {
  addWaterSplash(surface, x, -1, left, SPLASH_STEPS);
  addWaterSplash(surface, x, 1, right, SPLASH_STEPS);
}

// The states are the pool's: 116 is a frozen body (it falls with bounce), 120 is on stairs,
// 112 the cast, 121 asleep until woken.
void updateHumanoidReplica(bichoClient* c) {
  if (!c->type) return;
  roomDisplay& d = theRoomDisplay;
  const roomTerrain* terrain = &d.terrain;
  // As the movement step rides: only a platform under the body's middle carries it.
  if (c->platform) {
    if (platform* p = platformUnder(&d.platforms, c->x, c->y, c->platform)) c->y = p->y;
    else c->platform = 0;
  }
  c->isLocal = c->playerId != 0 && c->playerId == shownFrame->controller.protaId && shownFrame->controller.canAct;
  bindLook(c);
  if (c->state == BICHO_FROZEN) {
    fallWithBounce(c->type, &c->x, &c->y, &c->vx, &c->vy, terrain, &c->platform);
    stairsLoopSound(c);
    c->previousState = c->state;
    computeBodyPose(c);
    return;
  }
  stairsLoopSound(c);
  // A body that leaves the stairs by its own step stops the loop at once: the next pass would
  // no longer see it arrive from them.
  int32_t stateBefore = c->state;
  if (!c->isLocal) {
    if (c->state == BICHO_WALKING) c->stateTimer += gameDt;
    moveRemote(c, terrain);
  }
  if (stateBefore == BICHO_ON_STAIRS && c->state != BICHO_ON_STAIRS && c->soundSerial != 0)
    stopLoopSound(c->soundSerial);
  if (c->state == BICHO_WALKING) {
    feetWater w = waterUnder(c);
    if (w.surface) {
      float sx = c->x + 16.0f * float(c->facing);
      if (c->facing >= 0) splashBoth(w.surface, sx, 1.0f, 3.0f);
      else splashBoth(w.surface, sx, 3.0f, 1.0f);
    }
    if (w.liquid != 0 && cycle100ms == 0) spawnFxLiquidDrops(curEffectManager, c->x, c->y - 8, w.liquid, c->facing);
  }
  if (c->state == BICHO_CASTING) {
    c->stateTimer -= gameDt;
    if (c->stateTimer < 0) c->stateTimer = 0;
  }
  if (!clientEffectActive(c, FX_SHIVER) && (c->aimKind == 1 || c->aimKind == 2)) {
    c->aimTime += gameDt;
    if (c->aimKind == 2 && c->aimTime > c->aimLimit) {
      c->aimTime = 0;
      c->aimKind = 0;
    }
  }
  if (c->state != c->previousState) {
    feetWater w = waterUnder(c);
    if (w.liquid != 0) {
      bool wasInAir = c->previousState == BICHO_FALLING_OFF || c->previousState == BICHO_IN_AIR;
      bool inAir = c->state == BICHO_FALLING_OFF || c->state == BICHO_IN_AIR;
      if (c->state == BICHO_IN_AIR) {
        if (w.surface) splashBoth(w.surface, c->x, 2.0f, 2.0f);
        playSoundAt(gameSound.named[SOUND_FIELD_WATER_JUMP], int32_t(c->x), int32_t(c->y), 0, 0);
        spawnFxLiquidSplash(curEffectManager, c->x, c->y, w.liquid, 0.5f);
      } else if (wasInAir && !inAir) {
        if (w.surface) splashBoth(w.surface, c->x, 3.0f, 3.0f);
        playSoundAt(gameSound.named[SOUND_FIELD_WATER_LAND], int32_t(c->x), int32_t(c->y), 0, 0);
        spawnFxLiquidSplash(curEffectManager, c->x, c->y - 16, w.liquid, 1.0f);
      }
    }
  }
  c->previousState = c->state;
  c->animFrame = humanoidBodyFrame(c->type, c->state, c->aimKind, c->heldItemType, c->stateTimer,
                                   int32_t(std::trunc(c->y)), std::trunc(c->vx));
  if (c->mood == MOOD_OWN_FRAME && c->state == BICHO_IDLE) c->animFrame = MOOD_FRAME;
  if (c->elementFade > 0) {
    c->elementFade -= gameDt;
    if (c->elementFade <= 0) {
      c->elementFade = 0;
      c->previousElement = 0;
    }
  }
  computeBodyPose(c);
}
