// The creature replicas: chunk 1 of the room update matched by unique id into the replica
// list, the status-effect block, the common boss record and the boss pose block.
#include "game/view/presentation/bicho_client.h"

#include <cstring>

#include "engine/core/alloc.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/utils.h"
#include "game/rules/characters/item_types.h"
#include "game/view/room/view_frame.h"
#include "game/rules/characters/players.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/view/effects/magic_effects.h"
#include "game/view/presentation/body_replicas.h"
#include "game/view/presentation/boss_replicas.h"
#include "game/view/presentation/humanoid_replica.h"
#include "game/rules/base/game_state.h"
#include "game/view/base/sound.h"
#include "game/rules/stream/sync_buffer.h"
#include "game/view/room/room_display.h"
#include "game/view/room/room_draw.h"
#include "game/rules/world/world_map.h"

bichoClient* localReplica = nullptr;
int32_t localTileType = 0;
uint32_t localTargetId = 0;

// The two arrays live for the whole run; every display built since binds to them.
static bichoClient* replicaArray = nullptr;
static bichoClient* replicaTempArray = nullptr;
// The local player's replica as it was before the read (multiplayer keeps it).
static bichoClient keptLocal;

static syncBuffer* replicaBuffer = nullptr;

syncBuffer* replicaStream() { return replicaBuffer ? replicaBuffer : currentSyncBuffer; }

void replicaStreamError() {
  syncBuffer* b = replicaStream();
  if (!b->failed) syncStreamError(b, "bad creature record in the room update");
}

static bool streamFailed() { return replicaStream()->failed != 0; }

// A replica may stand a little outside its room (entering, leaving, thrown); a place further
// out than this cannot come from a sound record.
constexpr float REPLICA_PLACE_MARGIN = 1024;
constexpr float ROOM_PIXEL_WIDTH = 1008, ROOM_PIXEL_HEIGHT = 512;

static bool placeOk(float x, float y) {
  return x >= -REPLICA_PLACE_MARGIN && x <= ROOM_PIXEL_WIDTH + REPLICA_PLACE_MARGIN &&
         y >= -REPLICA_PLACE_MARGIN && y <= ROOM_PIXEL_HEIGHT + REPLICA_PLACE_MARGIN;
}

// Speeds, timers and anchors have no bounds of their own; past this no world sends them, and
// the view's integer conversions of them stay defined.
constexpr float REPLICA_VALUE_MAX = 1e6f;

static bool valueOk(float v) { return v >= -REPLICA_VALUE_MAX && v <= REPLICA_VALUE_MAX; }

// The record's values as read: every float finite and within its bounds, the place inside the
// room's.
static bool replicaValuesOk(const bichoClient* c) {
  const float values[] = {c->vx, c->vy, c->stateTimer, c->aimTime, c->aimLimit, c->alertValue, c->rendererValue,
                          c->motionExtra1, c->motionExtra2, c->followValue, c->anchorX, c->anchorY};
  for (float v : values)
    if (!valueOk(v)) return false;
  for (int i = 0; i < BICHO_EFFECT_SLOTS; i++)
    if (!valueOk(c->effectTimer[i]) || !valueOk(c->effectDuration[i])) return false;
  return placeOk(c->x, c->y);
}

// The largest life a creature of the type can have: the hardest difficulty's share of its
// most, and every extra player's hit points on top.
static float typeLifeMax(const bichoType* t) {
  float most = float(t->hpSingle > t->hpMulti ? t->hpSingle : t->hpMulti);
  if (most < 0) most = 0;
  float perPlayer = t->hpPerExtraPlayer > 0 ? float(t->hpPerExtraPlayer) : 0.0f;
  return most * 1.25f + float(PLAYER_MAX - 1) * perPlayer + 1.0f;
}

bichoType* readReplicaType() {
  int32_t index = int16_t(syncGetShort(replicaStream()));
  if (streamFailed()) return nullptr;
  if (index < 0 || index >= bichoTypes.count) {
    replicaStreamError();
    return nullptr;
  }
  return &bichoTypes.records[index];
}

bool checkImageSetIndex(int32_t skin) {
  if (streamFailed()) return false;
  if (skin == SKIN_NO_IMAGE_SET) return true;
  if (skin < 0 || skin >= IDB_BICHO_MAX) {
    replicaStreamError();
    return false;
  }
  return true;
}

void bindReplicaImageSet(bichoClient* replica, int32_t setIndex) {
  if (setIndex < 0 || setIndex >= IDB_BICHO_MAX) {
    replica->imageSet = nullptr;
    replica->maskSet = nullptr;
    return;
  }
  replica->imageSet = &bichoImageSets.sets[setIndex];
  replica->maskSet = &bichoImageSets.masks[setIndex];
}

int32_t readItemTypeIndex() {
  int32_t index = int16_t(syncGetShort(replicaStream()));
  if (streamFailed()) return -1;
  if (index < 0 || (index != 0 && index >= itemTypes.count)) {
    replicaStreamError();
    return -1;
  }
  return index;
}

itemType* itemTypeAt(int32_t index) {
  if (index <= 0 || index >= itemTypes.count) return nullptr;
  return &itemTypes.records[index];
}

uint32_t poseWord(const uint8_t* block, int index) {
  const uint8_t* p = block + 4 * index;
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

int16_t poseShort(const uint8_t* block, int index) {
  const uint8_t* p = block + 2 * index;
  return int16_t(uint16_t(p[0] | p[1] << 8));
}

float poseFloat(const uint8_t* block, int index) {
  uint32_t bits = poseWord(block, index);
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

void downloadBichoState(bichoClient* replica) {
  syncBuffer* b = replicaStream();
  for (float& t : replica->effectTimer) t = 0;
  int n = syncGetByte(b);
  replica->effectCount = n;
  for (int i = 0; i < n && !streamFailed(); i++) {
    int slot = syncGetByte(b);
    float timer = syncGetFloat(b);
    float duration = syncGetFloat(b);
    int32_t power = int16_t(syncGetShort(b));
    if (streamFailed()) break;
    if (slot >= BICHO_EFFECT_SLOTS) {
      replicaStreamError();
      break;
    }
    replica->effectTimer[slot] = timer;
    replica->effectDuration[slot] = duration;
    replica->effectPower[slot] = power;
  }
  if (streamFailed()) replica->effectCount = 0;
}

int32_t clientEffectValue(const bichoClient* replica, int slot) {
  return floatToIntClamped(replica->effectTimer[slot], INT32_MIN, INT32_MAX);
}

bool readBossHead(bichoClient* replica) {
  syncBuffer* b = replicaStream();
  replica->id = syncGetInt(b);
  replica->type = readReplicaType();
  replica->skin = syncGetByte(b);
  if (!replica->type || !checkImageSetIndex(replica->skin)) return false;
  replica->state = syncGetByte(b);
  replica->stateTimer = syncGetFloat(b);
  replica->anchorX = syncGetFloat(b);
  replica->anchorY = syncGetFloat(b);
  float life = syncGetFloat(b);
  replica->maxHp = int32_t(syncGetInt(b));
  if (streamFailed()) return false;
  if (!(life >= 0 && life <= typeLifeMax(replica->type)) || !valueOk(replica->stateTimer) ||
      !valueOk(replica->anchorX) || !valueOk(replica->anchorY)) {
    replicaStreamError();
    return false;
  }
  replica->hp = int32_t(life);
  return true;
}

void downloadBossSyncBase(bichoClient* replica) {
  syncBuffer* b = replicaStream();
  std::memset(replica, 0, sizeof(*replica));
  replica->inUse = 1;
  if (!readBossHead(replica)) return;
  replica->partCount = syncGetByte(b);
  if (streamFailed()) return;
  if (replica->partCount > BOSS_PART_MAX) {
    replicaStreamError();
    return;
  }
  uint8_t ids[4 * BOSS_PART_MAX];
  syncGetBytes(b, ids, sizeof ids);
  for (int i = 0; i < BOSS_PART_MAX; i++) replica->partIds[i] = poseWord(ids, i);
  syncGetBytes(b, replica->poseThird, sizeof replica->poseThird);
  syncGetBytes(b, replica->poseFourth, sizeof replica->poseFourth);
  syncGetBytes(b, replica->poseSecond, sizeof replica->poseSecond);
  syncGetBytes(b, replica->poseFirst, sizeof replica->poseFirst);
  bindReplicaImageSet(replica, replica->skin);
  downloadBichoState(replica);
}

// Reads the record of one body class after its class byte.
static void readBodyRecord(bichoClient* target, int bodyClass) {
  switch (bodyClass) {
    case 1: downloadHumanoid(target); break;
    case 2: downloadBodyClass2(target); break;
    case 3: downloadBodyClass3(target); break;
    case 4: downloadBodyClass4(target); break;
    case 5: downloadBodyClass5(target); break;
    case 6: downloadBodyClass6(target); break;
    case 7: downloadBodyClass7(target); break;
    case 14: downloadBodyClass14(target); break;
    case 8: case 9: case 10: case 11: case 12: case 13: case 15:
      downloadBossSyncGeneric(target);
      break;
    default:
      // Nothing more is read: the next value fails its tag check.
      break;
  }
}

static int replicaBodyClass(const bichoClient* c) { return c->type ? c->type->bodyClass : 0; }

static bool isLocalPlayerId(int32_t playerId) {
  return playerId != 0 && playerId == shownFrame->controller.protaId;
}

static bichoClient* findLocalReplica(bichoClientList* list) {
  bichoClient* found = nullptr;
  for (int i = 0; i < list->count; i++)
    if (isLocalPlayerId(list->records[i].playerId)) found = &list->records[i];
  return found;
}

static void bindArrays(bichoClientList* list) {
  if (!replicaArray)
    replicaArray = pallocArray<bichoClient>(BICHO_CLIENT_MAX, "lista bichos client");
  if (!replicaTempArray)
    replicaTempArray = pallocArray<bichoClient>(BICHO_CLIENT_MAX, "lista bichos client temp");
  if (list->records != replicaArray) {
    // A cleared or fresh display: its replicas start empty.
    list->records = replicaArray;
    list->count = 0;
  }
  list->temp = replicaTempArray;
  if (list->count < 0 || list->count > BICHO_CLIENT_MAX) list->count = 0;
}

// Links every replica with a body image to its animation state, dropping the states whose
// creature is gone.
static void relinkPoseStates(bichoClientList* list) {
  for (int i = 0; i < list->count; i++) list->records[i].animState = nullptr;
  if (list->poseCount < 0 || list->poseCount > HUMANOID_POSE_MAX) list->poseCount = 0;
  int i = 0;
  while (i < list->poseCount) {
    bichoClient* owner = findClientBicho(list, list->poses[i].id);
    if (owner) {
      owner->animState = &list->poses[i];
      i++;
    } else {
      list->poses[i] = list->poses[list->poseCount - 1];
      list->poseCount--;
    }
  }
  for (int k = 0; k < list->count; k++) {
    bichoClient* c = &list->records[k];
    if (!c->type || c->type->bodyImage == 0 || c->animState) continue;
    if (list->poseCount >= HUMANOID_POSE_MAX) break;
    humanoidPoseState* s = &list->poses[list->poseCount++];
    std::memset(s, 0, sizeof(*s));
    s->id = c->id;
    c->animState = s;
  }
}

// A humanoid on stairs plays its loop until it leaves them; one that leaves the room's list
// there stops it here.
static void stopLoopsOfLeavers(bichoClientList* list, int kept) {
  for (int i = 0; i < list->count; i++) {
    const bichoClient* old = &list->records[i];
    if (replicaBodyClass(old) != 1 || old->previousState != BICHO_ON_STAIRS || old->soundSerial == 0) continue;
    bool stays = false;
    for (int k = 0; k < kept && !stays; k++) stays = list->temp[k].id == old->id;
    if (!stays) stopLoopSound(old->soundSerial);
  }
}

bool downloadBichoList(syncBuffer* stream, bichoClientList& listRef) {
  bichoClientList* list = &listRef;
  replicaBuffer = stream;
  syncBuffer* b = stream;
  bindArrays(list);
  bool multiplayer = gameMode != 0;
  bool keepLocal = false;
  uint32_t knownTarget = localTargetId;
  if (multiplayer && !shownFrame->roomChanged) {
    for (int i = 0; i < list->count; i++) {
      if (isLocalPlayerId(list->records[i].playerId)) {
        keptLocal = list->records[i];
        keepLocal = true;
        break;
      }
    }
  }
  int n = int8_t(syncGetByte(b));
  int kept = 0;
  bichoClient* local = nullptr;
  for (int i = 0; i < n && !streamFailed(); i++) {
    if (kept >= BICHO_CLIENT_MAX) {
      replicaStreamError();
      break;
    }
    bichoClient* target = &list->temp[kept];
    uint32_t id = syncGetInt(b);
    int hasRecord = syncGetByte(b);
    if (streamFailed()) break;
    bichoClient* old = nullptr;
    bool atSamePlace = false;
    if (i < list->count && list->records[i].id == id) {
      old = &list->records[i];
      atSamePlace = true;
    } else {
      old = findClientBicho(list, id);
    }
    if (old) {
      int oldClass = replicaBodyClass(old);
      if (atSamePlace && hasRecord && oldClass >= 1 && oldClass <= 3) {
        // The record rewrites everything but what persists across records.
        std::memset(target, 0, sizeof(*target));
        target->id = old->id;
        target->mood = old->mood;
        // The mood's clock runs on while the mood stays, also across records.
        target->moodTime = old->moodTime;
        target->trailX = old->trailX;
        target->trailY = old->trailY;
        if (oldClass == 1) {
          target->previousState = old->previousState;
          target->rendererValue = old->rendererValue;
          // The fade of a lost element runs across records.
          target->heldElement = old->heldElement;
          target->previousElement = old->previousElement;
          target->elementFade = old->elementFade;
        }
      } else {
        *target = *old;
      }
    }
    if (!hasRecord) {
      if (old) kept++;
      continue;
    }
    int bodyClass = syncGetByte(b);
    if (!old) std::memset(target, 0, sizeof(*target));
    uint32_t knownId = target->id;
    float knownTrailX = target->trailX, knownTrailY = target->trailY;
    int32_t knownMood = target->mood;
    readBodyRecord(target, bodyClass);
    if (bodyClass == 1) downloadBichoState(target);
    if (streamFailed()) break;
    if (!replicaValuesOk(target)) {
      replicaStreamError();
      break;
    }
    if (isLocalPlayerId(target->playerId)) {
      if (multiplayer && keepLocal) *target = keptLocal;
      if (currentTerrain)
        localTileType = tileTypeAtPixel(*currentTerrain, floatToIntClamped(target->x, INT32_MIN, INT32_MAX),
                                        floatToIntClamped(target->y, INT32_MIN, INT32_MAX));
      local = target;
      localTargetId = target->targetId;
    }
    if (target->mood != knownMood) target->moodTime = 0;
    target->trailX = target->x;
    target->trailY = target->y;
    if (target->id == knownId && knownTrailX != 0) {
      target->trailX = knownTrailX;
      target->trailY = knownTrailY;
    }
    kept++;
  }
  if (streamFailed()) {
    // Nothing of a bad chunk is used: the display keeps the replicas of the last good one.
    localReplica = findLocalReplica(list);
    replicaBuffer = nullptr;
    return false;
  }
  stopLoopsOfLeavers(list, kept);
  std::memcpy(list->records, list->temp, sizeof(bichoClient) * size_t(kept));
  list->count = kept;
  // The pointer into the temporary array becomes the same slot of the replica array.
  localReplica = local ? &list->records[local - list->temp] : findLocalReplica(list);
  shownFrame->controller.localReplica = localReplica;
  relinkPoseStates(list);
  replicaBuffer = nullptr;
  // A new target gets its rings, in the display's own manager: on the frame of a room change
  // there is no current one yet.
  if (localTargetId != knownTarget && localTargetId) {
    if (bichoClient* target = findClientBicho(list, localTargetId)) {
      int32_t raise = target->type && target->type->alignY == 1 ? target->type->hitBoxHeight / 2 : 0;
      spawnFxMiscRings71(&theRoomDisplay.effects, 0, -raise, target->id);
    }
  }
  return true;
}

bichoClient* findClientBicho(bichoClientList* list, uint32_t id) {
  if (!list->records) return nullptr;
  for (int i = 0; i < list->count; i++)
    if (list->records[i].id == id) return &list->records[i];
  return nullptr;
}

bichoClient* findClientBichoOfPlayer(bichoClientList* list, int32_t protaId) {
  if (!list->records || protaId == 0) return nullptr;
  for (int i = 0; i < list->count; i++)
    if (list->records[i].playerId == protaId) return &list->records[i];
  return nullptr;
}

void freeBichoClientLists(bichoClientList& listRef) {
  bichoClientList* list = &listRef;
  if (replicaArray) pfree2(replicaArray, 0x5101);
  if (replicaTempArray) pfree2(replicaTempArray, 0x5102);
  replicaArray = nullptr;
  replicaTempArray = nullptr;
  localReplica = nullptr;
  shownFrame->controller.localReplica = nullptr;
  list->records = nullptr;
  list->temp = nullptr;
  list->count = 0;
  list->poseCount = 0;
}

void loadBossPose(bichoClient* replica, bossPose* pose, bichoClientList* list) {
  std::memset(pose, 0, sizeof(*pose));
  pose->state = replica->state;
  pose->anchorX = replica->anchorX;
  pose->anchorY = replica->anchorY;
  pose->stateTimer = replica->stateTimer;
  pose->imageSet = replica->imageSet;
  pose->maskSet = replica->maskSet;
  pose->partCount = replica->partCount;
  pose->dt = roomUpdatePass ? engineClock.dt : 0.0f;
  int parts = replica->partCount < BOSS_PART_MAX ? replica->partCount : BOSS_PART_MAX;
  for (int i = 0; i < parts; i++) {
    bichoClient* part = list ? findClientBicho(list, replica->partIds[i]) : nullptr;
    if (!part) continue;
    pose->partX[i] = floatToIntClamped(part->x, INT32_MIN, INT32_MAX);
    pose->partY[i] = floatToIntClamped(part->y, INT32_MIN, INT32_MAX);
  }
}

void storeBossPose(bichoClient* replica, const bossPose* pose) {
  replica->state = pose->state;
  replica->stateTimer = pose->stateTimer;
  replica->anchorX = pose->anchorX;
  replica->anchorY = pose->anchorY;
  replica->x = pose->x;
  replica->y = pose->y;
}
