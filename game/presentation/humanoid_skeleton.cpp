// Humanoid skeleton animation: records, their playback and the part-image check. The pose of
// a jointed body is a least body: it poses nothing yet.
#include "game/presentation/humanoid_skeleton.h"

#include <algorithm>

#include "engine/render/idb.h"
#include "game/shell/resources.h"

static const float SNAKE_REST_VALUES[SNAKE_ANIM_CHANNELS] = {0, 0, 1.0f};
static const float SNAKE_AIM2_VALUES[SNAKE_ANIM_CHANNELS] = {-80, 0, 1.4f};
static const float SNAKE_AIM1_VALUES[SNAKE_ANIM_CHANNELS] = {30, 0, 1.0f};
const animRecord snakeRest = {0, 1, 0, 0, 0, SNAKE_ANIM_CHANNELS, SNAKE_REST_VALUES};
const animRecord snakeAim2 = {0, 1, 0, 0, 0, SNAKE_ANIM_CHANNELS, SNAKE_AIM2_VALUES};
const animRecord snakeAim1 = {0, 1, 0, 0, 0, SNAKE_ANIM_CHANNELS, SNAKE_AIM1_VALUES};

// Both arms up along the aim, the weapon held back over the shoulder.
static const float AIM2B_VALUES[ANIM_CHANNELS] = {0, 0, 5, -100, -30, -70, 20, 10, 0, -10, 0, 0, 0, 0, -150,
                                                  1.0f, 1.0f, 1.0f, 1.0f};
const animRecord animAim2b = {0, 1, 0, 0, 0, ANIM_CHANNELS, AIM2B_VALUES};

// Values lie channel after channel, so with 4 frames channel 2 at frame 1 is values[9]. A frame
// outside the record is clamped to its ends; a null record or unknown channel gives 0.
float animValue(const animRecord* r, int channel, int frame) {
  if (!r || channel < 0 || channel >= r->channels) return 0;
  int n = int(r->frames);
  if (n <= 0) return 0;
  frame = std::clamp(frame, 0, n - 1);
  return r->values[channel * n + frame];
}

// Playback restarts only when the record differs from the previous one, so repeated calls with the
// same record keep its frame and time.
bool startAnimRecord(humanoidPoseState* s, const animRecord* record, int32_t state, int32_t aimKind) {
  s->record = record;
  if (record == s->previousRecord) return false;
  s->frameTime = 0;
  s->frame = record ? int32_t(record->startFrame) : 0;
  s->startState = state;
  s->startAimKind = aimKind;
  s->previousRecord = record;
  return true;
}

// Returns the frame held before the step, so comparing it with s->frame shows a change.
int32_t advanceAnimFrame(humanoidPoseState* s, float dt) {
  int32_t before = s->frame;
  const animRecord* r = s->record;
  if (!r || r->frames <= 1) return before;
  int32_t n = int32_t(r->frames);
  s->frameTime += dt;
  if (s->frameTime > r->frameMs / 1000.0f) {
    // At most one frame passes per call; surplus time is dropped.
    s->frameTime = 0;
    s->frame++;
    // Mode 1 loops to frame 0; other modes hold the last frame.
    if (s->frame >= n) s->frame = r->mode == 1 ? 0 : n - 1;
  }
  return before;
}

float animSmoothingSpeed(const animRecord* r) {
  if (r && r->speed != 0) return r->speed;
  float ms = r ? r->frameMs : 0;
  // A 100 ms frame gives 16; from 300 ms the floor of 4 holds.
  return std::max(4.0f, 22.0f - 60.0f * ms / 1000.0f);
}

int bodyPartImagesExist(int32_t body) {
  if (body < 0 || !partsImages) return 0;
  // Widened to 64 bits so a large index cannot overflow. Body 2 needs images 14 to 20, so a count
  // of at least 21.
  return int64_t(body) * BODY_PART_IMAGES + BODY_PART_IMAGES <= partsImages->imgs.count;
}

void poseHumanoid(bichoClient*) {}
