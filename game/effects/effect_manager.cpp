// The effect manager. The pool and its passes are least bodies that record their calls; the
// immediate fire and ring draws are whole.
#include "game/effects/effect_manager.h"

#include <cmath>
#include <cstring>

#include "engine/core/clock.h"
#include "engine/render/idb.h"
#include "game/shell/game.h"
#include "game/shell/resources.h"
#include "game/world/lighting.h"
#include "game/world/lit_sprites.h"

t_effectManager roomEffects = {};
t_effectManager* curEffectManager = nullptr;
fxCallRecord fxCallLog[FXC_COUNT] = {};
t_fxSpawnCalls fxSpawnCalls;

namespace {

constexpr int FIRE_FRAMES = 60;
constexpr int FX_PULSE_RING = 33;
constexpr int FX_PULSE_RING_ADD = 43;

// The single record behind every spawn: a second spawn returns the same address as the first.
effectRecord scratch;

// 1 - p rising in, p - 1 fading out, invisible for the rest of the cycle.
float ringTransparency(float p) {
  // The result is a transparency, where 0 is fully visible: p of 0.25 gives 0.75, 1 gives 0, 1.5
  // gives 0.5, and exactly 0 or anything from 2 up gives 1.
  if (p > 0 && p <= 1) return 1 - p;
  if (p > 1 && p < 2) return p - 1;
  return 1;
}

// On false the sprite has not been initialised, so the caller must return without drawing it.
bool centredFx(t_sprite& s, int image, int32_t x, int32_t y) {
  if (!fxImages || !fxImages->getImage(image)) return false;
  s.init();
  s.setImage(fxImages, image);
  s.setAlign(2, 2);
  s.setPos(float(x), float(y));
  return true;
}

}  // namespace

void clearFxCallLog() { std::memset(fxCallLog, 0, sizeof fxCallLog); }

// The call count adds up until clearFxCallLog, while the arguments are overwritten and show only
// the latest call.
void logFxCall(fxCallId id, float a0, float a1, float a2, float a3, float a4, float a5, float a6, float a7) {
  fxCallRecord& r = fxCallLog[id];
  r.calls++;
  const float a[8] = {a0, a1, a2, a3, a4, a5, a6, a7};
  for (int i = 0; i < 8; i++) r.args[i] = a[i];
}

// Wipes the shared record on every call, so values written through an earlier pointer are lost;
// finish with one effect before asking for the next. The result is never null.
effectRecord* scratchEffect() {
  std::memset(static_cast<void*>(&scratch), 0, sizeof scratch);
  return &scratch;
}

effectRecord* spawnEffect(t_effectManager*, float x, float y, int32_t kind, int32_t) {
  fxSpawnCalls.effect++;
  logFxCall(FXC_SPAWN_EFFECT, x, y, float(kind));
  return scratchEffect();
}

// The sprite also takes the starting scale, so it is right before any update has run. A null
// effect is ignored.
void setFxScaleFromTo(effectRecord* effect, float s0, float s1) {
  if (!effect) return;
  effect->scaleXFrom = effect->scaleYFrom = s0;
  effect->scaleXTo = effect->scaleYTo = s1;
  effect->sprite.scaleX = effect->sprite.scaleY = s0;
}
void updateEffects(t_effectManager*) { logFxCall(FXC_UPDATE_EFFECTS); }
void drawEffects(t_effectManager*, int32_t layer) { logFxCall(FXC_DRAW_EFFECTS, float(layer)); }
void setFxScaleRange(effectRecord*, float xFrom, float yFrom, float xTo, float yTo) {
  logFxCall(FXC_SET_SCALE_RANGE, xFrom, yFrom, xTo, yTo);
}
void addEffectLight(t_effectManager*, int32_t x, int32_t y, uint32_t colour, float fade) {
  logFxCall(FXC_ADD_EFFECT_LIGHT, float(x), float(y), float(colour), fade);
}
void addFxLightsToRoom(t_effectManager*) { logFxCall(FXC_ADD_LIGHTS_TO_ROOM); }
void addFxSprite(t_effectManager*, const t_sprite& sprite, int32_t list) {
  logFxCall(FXC_FX_SPRITE, sprite.x, sprite.y, float(list), sprite.width, sprite.height);
}
void drawFxGlow(float x, float y, float strength, float size) { logFxCall(FXC_FX_GLOW, x, y, strength, size); }
void drawEffectLights(t_effectManager*) { logFxCall(FXC_DRAW_EFFECT_LIGHTS); }

void drawFireSprite(int32_t x, int32_t y, int32_t style, float transparency) {
  logFxCall(FXC_DRAW_FIRE, float(x), float(y), float(style), transparency);
  // Sixty frames per unit of clock time, with each style 15 frames ahead of the one before: style
  // 2 at time 1.5 gives 30 + 90 = 120, which wraps to frame 0.
  int frame = int(15.0f * float(style) + 60.0f * engineClock.total) % FIRE_FRAMES;
  // The remainder keeps the sign of a negative sum, so -15 becomes frame 45.
  if (frame < 0) frame += FIRE_FRAMES;
  // These two styles use the second run of images, 60 to 119; the shift must follow the wrap or it
  // would be lost.
  if (style == 5 || style == 6) frame += FIRE_FRAMES;
  if (!fireImages || !fireImages->getImage(frame)) return;
  t_sprite s;
  s.init();
  s.setImage(fireImages, frame);
  s.setPos(float(x - 9), float(y - 30));
  if (style == 5) s.setColors(0x1A104D, 0x1A104D, 0x592178, 0x592178);
  else if (style == 6) s.setColors(0x5B7AFF, 0x5B7AFF, 0xD4DCFF, 0xD4DCFF);
  s.setAlpha(transparency);
  putSprite(s);
}

void drawPulseRing(int32_t x, int32_t y, float phase) {
  logFxCall(FXC_PULSE_RING, float(x), float(y), phase);
  t_sprite s;
  if (!centredFx(s, FX_PULSE_RING, x, y)) return;
  // A cycle of 5 with the ring visible only below 2: a time of 7.25 becomes 7250, then 2250, so p
  // is 2.25 and the ring is hidden. The 64-bit whole number keeps long running times from
  // overflowing.
  float p = float(int64_t(std::trunc(double(gameTime + phase) * 1000)) % 5000) / 1000.0f;
  s.setAlpha(ringTransparency(p));
  drawSpriteShadow(roomLight, s);
}

void drawPulseRingAdd(int32_t x, int32_t y, float phase, uint32_t colour) {
  logFxCall(FXC_PULSE_RING_ADD, float(x), float(y), phase, float(colour));
  t_sprite s;
  if (!centredFx(s, FX_PULSE_RING_ADD, x, y)) return;
  s.setPixelSnap(1);
  s.setColor(colour);
  // The position shifts the cycle, so rings 20 apart in x run 1000 steps apart out of 3000. For x
  // 100 at time 2, 5000 + 2000 leaves 1000, so p is 1 and the ring is fully visible.
  int64_t t = int64_t(std::trunc(50.0 * x + 1000.0 * double(gameTime + phase)));
  float p = float(t % 3000) / 1000.0f;
  s.setAlpha(ringTransparency(p));
  drawSpriteShadow(roomLight, s);
}
