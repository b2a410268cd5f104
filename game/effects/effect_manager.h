// The effect manager: the pool of short-lived effects, its one-frame sprite lists and light
// points, and the small immediate draws (fire sprites, pulse rings). Least bodies, apart from
// the immediate draws, until the effects are built: each counts its calls (fxSpawnCalls) and
// keeps its call count and last arguments (fxCallLog) so that its callers can be checked.
#pragma once

#include <cstdint>

#include "engine/render/sprite.h"

constexpr int EFFECT_RECORD_MAX = 1024;
constexpr int FX_SPRITE_LISTS = 5;
constexpr int FX_SPRITE_LIST_MAX = 8;
constexpr int FX_LIGHT_MAX = 32;

struct effectRecord {
  int32_t kind;
  t_sprite sprite;
  uint32_t lit;
  float x, y, vx, vy, ax, ay, spin, angle, life, totalLife;
  uint32_t lightColor;
  float radius, fade;
  uint32_t bichoId, wobble;
  float delay;
  float scaleXFrom, scaleYFrom, scaleXTo, scaleYTo;
  float alphaFrom, alphaTo, fadeIn;
  uint32_t colorFrom, colorTo;
  int32_t layer, mode, floorY;
};

struct t_effectManager {
  int32_t count;
  int32_t drawPass;  // 1 creatures, 2 items, 3 sais: the family being drawn
  uint32_t litNew;
  float shakeX, shakeY;
  int32_t listCounts[FX_SPRITE_LISTS];
  int32_t lightCount;
  int32_t lightX[FX_LIGHT_MAX], lightY[FX_LIGHT_MAX];
  uint32_t lightColour[FX_LIGHT_MAX];
  float lightFade[FX_LIGHT_MAX];
};

// The room display's manager, and the one the spawners use (the room display's while it draws).
extern t_effectManager roomEffects;
extern t_effectManager* curEffectManager;

// Calls of the spawners since the last reset.
struct t_fxSpawnCalls {
  int32_t effect, fireBurst, light, shard, puff, dirt;
};
extern t_fxSpawnCalls fxSpawnCalls;

// The least bodies' record of their calls, by function.
enum fxCallId : int {
  FXC_SPAWN_EFFECT, FXC_UPDATE_EFFECTS, FXC_DRAW_EFFECTS, FXC_SET_SCALE_RANGE, FXC_ADD_EFFECT_LIGHT,
  FXC_ADD_LIGHTS_TO_ROOM, FXC_DRAW_EFFECT_LIGHTS, FXC_PUFF, FXC_ORB, FXC_EMBER, FXC_EMITTER_PUFF,
  FXC_FLAME_YELLOW, FXC_FLAME_WHITE, FXC_FLAKE, FXC_EMITTER_GLOW, FXC_FIREFLY, FXC_EMITTER_CLOUD, FXC_GLOW_OLIVE,
  FXC_MISC_PAIR, FXC_FIRE_SPARK, FXC_EMITTER_SPARK, FXC_EMITTER_MOTE, FXC_EMITTER_MOTE_SMALL, FXC_IMPLODE,
  FXC_DRAW_FIRE, FXC_PULSE_RING, FXC_PULSE_RING_ADD,
  FXC_SAVE_SPARKLE,
  FXC_FX_SPRITE, FXC_FX_GLOW, FXC_STONE_BURST, FXC_DRIP, FXC_GLOW_BLUE, FXC_DUST, FXC_MISC_FLOAT_190, FXC_SHARD,
  FXC_COUNT,
};
struct fxCallRecord {
  int32_t calls;
  float args[8];
};
extern fxCallRecord fxCallLog[FXC_COUNT];
void clearFxCallLog();
void logFxCall(fxCallId id, float a0 = 0, float a1 = 0, float a2 = 0, float a3 = 0, float a4 = 0, float a5 = 0,
               float a6 = 0, float a7 = 0);
// The record the least-body spawners hand back (nothing is spawned), cleared on every call.
effectRecord* scratchEffect();

// A new effect of the kind at (x, y); the last argument is always 0.
effectRecord* spawnEffect(t_effectManager* m, float x, float y, int32_t kind, int32_t unused);
// Start scale s0 (taken at once) and end scale s1 on both axes.
void setFxScaleFromTo(effectRecord* effect, float s0, float s1);
void updateEffects(t_effectManager* m);
void drawEffects(t_effectManager* m, int32_t layer);
void setFxScaleRange(effectRecord* r, float xFrom, float yFrom, float xTo, float yTo);
void addEffectLight(t_effectManager* m, int32_t x, int32_t y, uint32_t colour, float fade);
void addFxLightsToRoom(t_effectManager* m);
// Copies the sprite into one of the manager's one-frame sprite lists (0..4).
void addFxSprite(t_effectManager* m, const t_sprite& sprite, int32_t list);
// A glow of that strength and size at (x, y), through the light object.
void drawFxGlow(float x, float y, float strength, float size);
void drawEffectLights(t_effectManager* m);

// An animation frame of the fire images with its top-left at (x - 9, y - 30); styles 5 and 6
// are the violet and the blue flame.
void drawFireSprite(int32_t x, int32_t y, int32_t style, float transparency);
// Fx 33 fading in and out on a 5-second cycle, through the light object.
void drawPulseRing(int32_t x, int32_t y, float phase);
// Fx 43 in a colour on a 3-second cycle, through the light object.
void drawPulseRingAdd(int32_t x, int32_t y, float phase, uint32_t colour);
