// The effect manager: the pool of short-lived effects (sparks, glows, flames, debris, rising
// texts), its one-frame sprite lists and light points, and the small immediate draws of
// one-frame glows, halos, fire sprites and text backdrops.
//
// There are three managers: the room display's (`theRoomDisplay.effects`, the one the spawners
// and the effect-event replay use through `curEffectManager` while the room display draws), one
// in each menu stack and one in the title screen; the last two draw only layer 0.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "engine/render/sprite.h"
#include "engine/text/wtext.h"

struct t_font;

constexpr int EFFECT_RECORD_MAX = 1024;
constexpr int FX_SPRITE_LISTS = 5;
constexpr int FX_SPRITE_LIST_MAX = 8;
constexpr int FX_LIGHT_MAX = 32;
// The shared buffer drawTextBubble lays its text out from.
constexpr int TEXT_BUBBLE_MAX = 1024;

// Motion kinds of an effect record.
enum effectKind : int32_t {
  FX_KIND_PARTICLE = 0,  // moves, spins, interpolates scale, transparency and colour
  FX_KIND_GLOW = 1,      // drifts, grows to scale 1, fades by its layer
  FX_KIND_CHUNK = 2,     // falls under gravity, fades out in half a second
  FX_KIND_STILL = 3,     // only ages
  FX_KIND_LIGHT = 4,     // never drawn; lights the room while it lives, ages twice as fast
  FX_KIND_SPIRAL = 5,    // circles a rising centre and sheds sparks
  FX_KIND_FLARE = 6,     // as still
};

// Modes: bounce, bounce and settle, sway; the others are tags spawners look for.
enum : int32_t { FX_MODE_BOUNCE = 1, FX_MODE_SWAY = 3, FX_MODE_SETTLE = 5 };

struct effectRecord {
  int32_t kind;
  t_sprite sprite;
  uint32_t lit;  // 1: drawn with the room light map, 0: through drawSpriteShadow
  float x, y;    // room pixels; relative to the followed creature when bichoId is set
  float vx, vy;
  float ax, ay;  // per second; kind 5: ax is the angular speed in radians per second
  float spin, angle;  // degrees per second, degrees
  float life, totalLife;
  uint32_t lightColor;
  float radius;  // kind 4: light radius; kind 1: the growing scale
  float fade;    // kinds 1 and 2: the current transparency
  uint32_t bichoId;  // the followed creature's unique id, 0 none (kinds 0 and 5)
  uint32_t wobble;   // drawn as 32 rippling strips
  float delay;       // while above 0 the effect neither moves nor ages nor draws
  float scaleXFrom, scaleYFrom, scaleXTo, scaleYTo;
  float alphaFrom, alphaTo, fadeIn;
  uint32_t colorFrom, colorTo;  // both 0: the sprite keeps the spawner's colour
  int32_t layer;  // -1, 0, 2, 3, 4 or 5
  int32_t mode;
  int32_t floorY;
};

// The live records are the logical indexes 0 .. count - 1, kept in a ring that starts at
// `start`, so that a full pool drops its oldest record without moving the others; effectAt
// finds a logical index.
struct t_effectManager {
  effectRecord records[EFFECT_RECORD_MAX];
  int32_t count;
  int32_t start;
  int32_t drawPass;  // 1 creatures, 2 items, 3 sais: the family the room display is drawing
  uint32_t litNew;   // copied into the lit field of every new record
  float shakeX, shakeY;
  int32_t listCounts[FX_SPRITE_LISTS];
  t_sprite spriteLists[FX_SPRITE_LISTS][FX_SPRITE_LIST_MAX];
  int32_t lightCount;
  int32_t lightX[FX_LIGHT_MAX], lightY[FX_LIGHT_MAX];
  uint32_t lightColour[FX_LIGHT_MAX];
  float lightFade[FX_LIGHT_MAX];
};

// The manager the spawners use: the room display's while it draws, none from initRoomDisplay to
// the next drawing. Spawning into none does nothing.
extern t_effectManager* curEffectManager;

// Record i (0 .. count - 1) of the pool.
inline effectRecord* effectAt(t_effectManager* m, int32_t i) {
  return &m->records[(m->start + i) % EFFECT_RECORD_MAX];
}
// Empties the pool, the sprite lists, the light points and the shake.
void clearEffectManager(t_effectManager* m);

// A new effect of the kind at (x, y): zeroed, sprite centred there at scale 1, lit as the
// manager's litNew. A full pool drops its oldest record first. Null without a manager.
effectRecord* spawnEffect(t_effectManager* m, float x, float y, int32_t kind);
void updateEffects(t_effectManager* m);
// The records of that layer, then sprite list `layer` when 0..4.
void drawEffects(t_effectManager* m, int32_t layer);

// Scale range over the life; the sprite takes the start scales.
void setFxScaleRange(effectRecord* r, float xFrom, float yFrom, float xTo, float yTo);
// Both axes from s0 (taken at once) to s1.
void setFxScaleFromTo(effectRecord* r, float s0, float s1);
void setFxScale(effectRecord* r, float s);
// An image of a database on the record's sprite; false (the sprite left without one) when the
// database lacks it.
bool setFxImage(effectRecord* r, t_idb* database, int32_t image);

// Replace the amplitudes (pixels; not finite is 0, at most 64). A shake of A lasts A / 4 s.
void setScreenShake(t_effectManager* m, float amplitudeX, float amplitudeY);
void setScreenShakeY(t_effectManager* m, float amplitudeY);

// Every kind-4 record becomes a room light for this frame.
void addFxLightsToRoom(t_effectManager* m);
// A light point of this frame; ignored when 32 exist or in the silhouette pass.
void addEffectLight(t_effectManager* m, int32_t x, int32_t y, uint32_t colour, float fade);
void drawEffectLights(t_effectManager* m);
// Copies the sprite into one of the one-frame sprite lists (0..4); ignored when it holds 8.
void addFxSprite(t_effectManager* m, const t_sprite& sprite, int32_t list);
// A one-frame marker in list 0: MISC 95 (kind 1: 141, kind 2: 205), centred at (x, y).
void addFxMarker(t_effectManager* m, float x, float y, int32_t kind);
// Stops the current music at once.
void fxStopMusic();

// Immediate draws: one sprite this frame, nothing kept.
// Backdrops of MISC 10 behind every glyph of the text as the font lays it out at (x, y); the
// caller draws the text itself afterwards.
void drawTextBubble(t_font* font, const wchar* text, float x, float y, uint32_t colour, float weight, float scale);
// FX 26 pulsing around a creature of the replica list.
void drawBichoHalo(uint32_t bichoId, uint32_t colour);
// A glow of that strength and size at (x, y), through the light object.
void drawFxGlow(float x, float y, float strength, float size);
// An animation frame of the fire images with its top-left at (x - 9, y - 30); styles 5 and 6
// are the violet and the blue flame.
void drawFireSprite(int32_t x, int32_t y, int32_t style, float transparency);
void drawFireSpriteRotated(int32_t x, int32_t y, int32_t style, float transparency, float angle, float scale);
// Two glows of FX 21 (red, then yellow); nothing in the update pass.
void drawItemGlowPair(int32_t x, int32_t y);
// Fx 33 fading in and out on a 5-second cycle, through the light object.
void drawPulseRing(int32_t x, int32_t y, float phase);
// Fx 43 in a colour on a 3-second cycle, through the light object.
void drawPulseRingAdd(int32_t x, int32_t y, float phase, uint32_t colour);

// The spawners and immediate draws that are still least bodies record their calls here, by
// function, with their last arguments; tests read them.
enum fxCallId : int {
  FXC_DRAW_FIRE, FXC_PULSE_RING, FXC_PULSE_RING_ADD,
  FXC_FX_GLOW,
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
// The spawners still to come (their least bodies) record each call by name with its arguments,
// in call order; past the capacity further calls are only counted.
constexpr int FX_PENDING_CALL_MAX = 256;
struct fxPendingCall {
  const char* spawner;
  int32_t argCount;
  double args[8];
};
struct t_fxPendingCalls {
  int32_t count;  // every call, also those past the capacity
  fxPendingCall calls[FX_PENDING_CALL_MAX];
};
extern t_fxPendingCalls fxPendingCalls;
void logFxPendingCall(const char* spawner, std::initializer_list<double> args);
// The last recorded call of that spawner, or none.
const fxPendingCall* lastFxPendingCall(const char* spawner);
// The record the least-body spawners hand back (nothing is spawned), cleared on every call.
effectRecord* scratchEffect();
