// Humanoid skeleton animation: the per-humanoid animation state kept by the room display, the
// animation records and their playback (record start, frame advance, smoothing speed), the
// body part images of a body, and the pose of a jointed body: record choice, smoothing of the
// joints, the layer sprites hung on each other's hot spots, face and the frame-bound sounds.
#pragma once

#include <cstdint>

struct bichoClient;

constexpr int HUMANOID_POSE_MAX = 1024;
// A body image b owns the images 7b .. 7b + 6 of "image/parts.idb".
constexpr int BODY_PART_IMAGES = 7;
// The channels of a humanoid record; the snake records have three of their own.
constexpr int ANIM_CHANNELS = 19;
constexpr int SNAKE_ANIM_CHANNELS = 3;

// An animation record: a constant table of key values, channel after channel, frames values
// each. mode 1 loops, 0 holds the last frame; speed 0 means the speed follows the frame time.
struct animRecord {
  float mode;
  float frames;
  float startFrame;
  float frameMs;
  float speed;
  int32_t channels;
  const float* values;
};

struct humanoidPoseState {
  uint32_t id;  // the replica that owns it
  int32_t startState, startAimKind;
  int32_t frame;
  float frameTime;
  int32_t robe;   // pixel x of hot spot 4 of part image 5: not 0 wears a robe
  uint32_t tint;  // body colour for the colour masks, 0 none
  float rootX, rootY;
  float torsoAngle;
  float frontUpperArm, frontForearm, backUpperArm, backForearm;
  float frontThigh, backThigh, frontShin, backShin;
  float headAngle;
  float neckAngle;  // snake bodies only
  int32_t attackVariant;
  const animRecord* record;
  const animRecord* previousRecord;
  float headX, headY;
  float weaponAngle;
  float shownAngle;
  int32_t backView;
  float frontForearmStretch;  // snake bodies: the neck's stretch
  float frontUpperArmStretch, backUpperArmStretch;
  float frontThighStretch, backThighStretch;
  float torsoWidth;
  float shownSquash;
  // The first part image of the body drawn this frame (7b), -1 when its parts are missing.
  int32_t partBase;
  // 1 + the part base whose robe was last looked up (0 none yet): the lookup runs on a change.
  int32_t robeBase;
};

// The snake bodies' records: neck angle, head angle, neck stretch.
extern const animRecord snakeRest, snakeAim2, snakeAim1;

// The humanoid records; in the names 1 and 2 are the aim kinds.
extern const animRecord animStand, animRise, animSleep, animShiver, animBusy18a, animBusy18b, animBusy14, animBusy,
    animBusy11, animUseItem, animDrink, animReadScroll, animBusy13, animClimbA, animClimbB, animWalk, animWalkAlt,
    animRun, animFall, animCast, animState105, animState105Lamp, animAim1a, animAim2a, animAim1b, animAim2b,
    animAim1c, animAim2c, animAim1Beam, animAim2Beam, animAim1Bow, animAim2Bow, animAim1Bow2, animAim2Bow2,
    animAim1Alt, animAim2Alt, animStrikeStart, animStrikeMid, animStrikeEnd, animStrikeMagicStart,
    animStrikeMagicEnd, animStrike25;

// The key value of a channel at a frame (clamped to the record); 0 past its channels.
float animValue(const animRecord* record, int channel, int frame);
// Makes record the current one; when it differs from the last frame's, it starts over at its
// start frame and takes the state and aim kind. True when it started.
bool startAnimRecord(humanoidPoseState* pose, const animRecord* record, int32_t state, int32_t aimKind);
// Advances the frame of a record of more than one frame by dt; the frame index before.
int32_t advanceAnimFrame(humanoidPoseState* pose, float dt);
// The smoothing speed of a record: its own, else max(4, 22 - 60 x frame seconds).
float animSmoothingSpeed(const animRecord* record);
// The speed of an aiming pose of a sword-like, bow or thrown weapon: the record's speed moved
// by the held item's variant byte; a result at or below 0 gives the derived speed.
float aimSmoothingSpeed(const animRecord* record, int32_t attackVariant, uint8_t heldVariant);

// 1 when the seven part images of body image b exist.
int bodyPartImagesExist(int32_t body);
// Poses a jointed body (a type with a body image and movement kind 0).
void poseHumanoid(bichoClient* replica);

// Names of the records, for logs and tests ("?" for one of no name).
const char* animRecordName(const animRecord* record);
