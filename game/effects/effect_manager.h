// The pool of short-lived visual effects of the view and the pointer to the pool in use.
// Least body until the effect pool is built: the record, the pointer, and spawning that makes
// nothing; every spawner's call is counted so that the callers' pass rules can be checked.
#pragma once

#include <cstdint>

#include "engine/render/sprite.h"

struct t_effectManager;

struct effectRecord {
  int32_t kind;
  t_sprite sprite;
  uint32_t lit;
  float x, y, vx, vy, ax, ay;
  float spin, angle;
  float life, totalLife;
  uint32_t lightColor;
  float radius;
  float fade;
  uint32_t bichoId;
  uint32_t wobble;
  float delay;
  float scaleXFrom, scaleYFrom, scaleXTo, scaleYTo;
  float alphaFrom, alphaTo;
  float fadeIn;
  uint32_t colorFrom, colorTo;
  int32_t layer;
  int32_t mode;
  int32_t floorY;
};

// The pool the spawners use: the room display's while it draws; null otherwise.
extern t_effectManager* curEffectManager;

// Calls of the spawners since the last reset.
struct t_fxSpawnCalls {
  int32_t effect, fireBurst, light, shard, puff, dirt;
  int32_t saveSparkle;
  float saveSparkleX, saveSparkleY;  // where the last save sparkle was asked for
};
extern t_fxSpawnCalls fxSpawnCalls;

// A new effect of the kind at (x, y); the last argument is always 0. None until the pool exists.
effectRecord* spawnEffect(t_effectManager* manager, float x, float y, int32_t kind, int32_t unused);
// Start scale s0 (taken at once) and end scale s1 on both axes.
void setFxScaleFromTo(effectRecord* effect, float s0, float s1);
