// The pose block of a boss: what the boss animations work on, filled from a creature or a
// replica and copied back after.
#pragma once

#include <cstdint>

#include "engine/render/sprite.h"

struct t_idb;

constexpr int BOSS_PART_MAX = 8;
constexpr int BOSS_POSE_SPRITES = 12;
struct bossPose {
  int32_t state;
  float anchorX, anchorY;
  float x, y;
  float stateTimer;
  float dt;
  t_idb* imageSet;
  t_idb* maskSet;
  int32_t partCount;
  int32_t partX[BOSS_PART_MAX];
  int32_t partY[BOSS_PART_MAX];
  t_sprite sprites[BOSS_POSE_SPRITES];  // posed by the class's animation
  int32_t spriteCount;                  // how many of them the renderer draws, in order
};
