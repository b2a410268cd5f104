// Humanoid skeleton animation: the per-humanoid animation state kept by the room display and
// the body part images of a body. Least body until the skeleton animation is built: the
// state's identity and the part-image check the replica readers need.
#pragma once

#include <cstdint>

constexpr int HUMANOID_POSE_MAX = 1024;
// A body image b owns the images 7b .. 7b + 6 of "image/parts.idb".
constexpr int BODY_PART_IMAGES = 7;

struct humanoidPoseState {
  uint32_t id;  // the replica that owns it
  int32_t animation, previousAnimation;
  int32_t frame;
  float frameTimer;
  int32_t startState, startAimKind;
  int32_t robe;
  uint32_t tint;
  float joints[16];
};

// 1 when the seven part images of body image b exist.
int bodyPartImagesExist(int32_t body);
