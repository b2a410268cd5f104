// The view-side creature replicas (bichoClient) rebuilt from chunk 1 of the room update, their
// list inside the room display, the status-effect block reader and the common boss reader.
#pragma once

#include <cstdint>

#include "engine/render/sprite.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/boss_pose.h"
#include "game/view/presentation/humanoid_skeleton.h"

struct bichoType;
struct itemType;
struct t_idb;
struct syncBuffer;

constexpr int BICHO_CLIENT_MAX = 256;
constexpr int BICHO_CLIENT_LAYERS = 14;
// An effect timer at or above this never counts down.
constexpr float EFFECT_TIMER_PERMANENT = 990.0f;

struct bichoClient {
  int32_t inUse;
  bichoType* type;
  uint32_t id;
  int32_t playerId;
  int32_t isLocal;
  int32_t skin;  // body image number for types with a body image, else the image-set index
  uint32_t colour;
  float x, y;
  float trailX, trailY;
  float vx, vy;
  float anchorX, anchorY;
  int32_t facing;
  int32_t state;
  int32_t previousState;
  int32_t aimKind;  // class 2: the trap phase
  int32_t mood;
  float moodTime;
  float stateTimer;
  float scale;
  float aimTime, aimLimit;  // class 2: aimTime is the trap timer
  int32_t headImage;
  int32_t alertMode;
  float alertValue;
  int32_t hurt;
  float faceTime;
  int32_t hp, maxHp;
  float aimAngle;
  int32_t platform;
  int32_t animFrame, stepFrame;
  int32_t shownItemVisible, weaponVisible, showItem;
  uint32_t targetId;
  int32_t soundSerial;
  int32_t chase;
  uint8_t heldVariant;
  t_sprite sprite;
  humanoidPoseState* animState;
  t_sprite layers[BICHO_CLIENT_LAYERS];
  // The boss pose blocks as they lie in the creature; a humanoid's mood 8 keeps its two
  // bytes in poseFirst.
  uint8_t poseFirst[8];
  uint8_t poseSecond[16];
  uint8_t poseThird[32];
  uint8_t poseFourth[32];
  uint32_t partIds[BOSS_PART_MAX];
  int32_t partCount;
  int32_t heldItemType;  // the held item's type; class 3: the spell of its current cast
  int32_t weaponType;    // class 1: the spell of the current cast, whose effects are drawn
  int32_t heldElement;
  int32_t previousElement;
  float elementFade;
  float weaponAngle, weaponX, weaponY, weaponTipX, weaponTipY;
  t_sprite weaponSprite;
  uint32_t attackTargetId;
  itemType* offhandItem;
  itemType* shownItem;
  float shownAngle, shownSquash, shownX, shownY;
  t_sprite shownSprite;
  int32_t effectCount;
  float effectTimer[BICHO_EFFECT_SLOTS];
  float effectDuration[BICHO_EFFECT_SLOTS];
  int32_t effectPower[BICHO_EFFECT_SLOTS];
  float sparkleTime;
  float rendererValue;
  t_idb* imageSet;
  t_idb* maskSet;
  // Sprite creatures only: the motion values of their movement kind beyond the anchor.
  float motionExtra1, motionExtra2;
  uint32_t masterId;
  float followValue;
};

// The first part of the room display: the replicas, then the humanoids' animation states,
// which outlive the replicas and are found again by id. The two replica arrays belong to the
// whole run; the pointers here are bound to them again on every read, so clearing the display
// never loses them.
struct bichoClientList {
  bichoClient* records;
  bichoClient* temp;
  int32_t count;
  humanoidPoseState poses[HUMANOID_POSE_MAX];
  int32_t poseCount;
};

// The local player's replica, set by the list reader (null when the player is not in the room).
extern bichoClient* localReplica;
// Tile type under the local player's feet, stored by the list reader.
extern int32_t localTileType;
// The target id the local replica had at the last read.
extern uint32_t localTargetId;

// Reads chunk 1 after its id byte and rebuilds the list. A record whose indices do not fit
// the tables is a stream error (fatal locally, a failed read from a peer); nothing of a bad
// chunk is used. False when the chunk could not be read.
bool downloadBichoList(syncBuffer* b, bichoClientList& list);
bichoClient* findClientBicho(bichoClientList* list, uint32_t id);
bichoClient* findClientBichoOfPlayer(bichoClientList* list, int32_t protaId);
// Reads a status-effect block into the replica.
void downloadBichoState(bichoClient* replica);
// Common reader of boss classes 5 to 15 (after the class byte).
void downloadBossSyncBase(bichoClient* replica);
int32_t clientEffectValue(const bichoClient* replica, int slot);
inline bool clientEffectActive(const bichoClient* replica, int slot) {
  return replica->effectTimer[slot] != 0.0f;
}
// Frees the two replica arrays (labels "lista bichos client", "lista bichos client temp").
void freeBichoClientLists(bichoClientList& list);

void loadBossPose(bichoClient* replica, bossPose* pose, bichoClientList* list);
void storeBossPose(bichoClient* replica, const bossPose* pose);

// ---- shared by the class readers

// A type with this flag sends its creatures' life in their records.
constexpr uint32_t TYPE_FLAG_SENDS_HP = 1u << 18;

// The stream the list reader is reading.
syncBuffer* replicaStream();
// Marks the stream bad: fatal for a local stream, a failed read for a peer's.
void replicaStreamError();
// The head every boss record starts with: id, type, skin, state, state timer, anchor, life and
// maximum life; false after a stream error.
bool readBossHead(bichoClient* replica);
// Reads an i16 creature type index; null after a stream error.
bichoType* readReplicaType();
// The skin byte of a type without an image set (the world sends its -1 as a byte).
constexpr int32_t SKIN_NO_IMAGE_SET = 255;
// Image-set index below IDB_BICHO_MAX, or no image set; false after a stream error.
bool checkImageSetIndex(int32_t skin);
// Sets imageSet and maskSet from an image-set index already checked (none for no image set).
void bindReplicaImageSet(bichoClient* replica, int32_t setIndex);
// Reads an i16 item type index (0 none); -1 after a stream error.
int32_t readItemTypeIndex();
itemType* itemTypeAt(int32_t index);
// Little-endian words of the raw pose blocks.
uint32_t poseWord(const uint8_t* block, int index);
int16_t poseShort(const uint8_t* block, int index);
float poseFloat(const uint8_t* block, int index);
