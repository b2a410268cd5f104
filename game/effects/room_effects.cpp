// Room, sai and emitter effects. Least bodies: nothing is spawned yet; the spawners count or
// record their calls.
#include "game/effects/room_effects.h"

#include "game/effects/effect_manager.h"

// Turns each room, sai and emitter effect request into a log entry, with no particle behind it.
// The spawners ahead of FX_PENDING ignore the manager and pass an FXC_ code with their arguments
// as floats to logFxCall, so a null manager makes no difference to them. Those after it pass their
// own name and their arguments as doubles to logFxPendingCall, and only when the manager is not
// null. No state is kept here, so the spawners can be called in any order.
void spawnFxSaveSparkle(t_effectManager*, float x, float y) { logFxCall(FXC_SAVE_SPARKLE, x, y); }
void spawnFxDirt(t_effectManager*, float x, float y, int style) { logFxCall(FXC_DIRT, x, y, float(style)); }

void spawnFxDust(t_effectManager*, int32_t x, int32_t y, int32_t direction) {
  logFxCall(FXC_DUST, float(x), float(y), float(direction));
}

// The record comes from scratchEffect(), not from the manager, which is ignored here as in the
// neighbouring spawners.
effectRecord* spawnFxEmber(t_effectManager*, int32_t x, int32_t y, int32_t layer) {
  logFxCall(FXC_EMBER, float(x), float(y), float(layer));
  return scratchEffect();
}
void spawnFxEmitterPuff(t_effectManager*, float x, float y) { logFxCall(FXC_EMITTER_PUFF, x, y); }
void spawnFxEmitterFlameYellow(t_effectManager*, float x, float y) { logFxCall(FXC_FLAME_YELLOW, x, y); }
void spawnFxEmitterFlameWhite(t_effectManager*, float x, float y) { logFxCall(FXC_FLAME_WHITE, x, y); }
void spawnFxEmitterFlake(t_effectManager*, float x, float y) { logFxCall(FXC_FLAKE, x, y); }
void spawnFxEmitterGlow(t_effectManager*, int32_t x, int32_t y, uint32_t colour, float life) {
  // A float holds integers exactly up to 2^24, so a 24-bit colour such as 0x1C2A48 is logged
  // without loss.
  logFxCall(FXC_EMITTER_GLOW, float(x), float(y), float(colour), life);
}
void spawnFxFirefly(t_effectManager*, int32_t x, int32_t y) { logFxCall(FXC_FIREFLY, float(x), float(y)); }
void spawnFxEmitterCloud(t_effectManager*, int32_t x, int32_t y) {
  logFxCall(FXC_EMITTER_CLOUD, float(x), float(y));
}
void spawnFxGlowOlive(t_effectManager*, int32_t x, int32_t y) { logFxCall(FXC_GLOW_OLIVE, float(x), float(y)); }
void spawnFxMiscPair(t_effectManager*, int32_t x, int32_t y) { logFxCall(FXC_MISC_PAIR, float(x), float(y)); }
void spawnFxFireSpark(t_effectManager*, int32_t x, int32_t y) { logFxCall(FXC_FIRE_SPARK, float(x), float(y)); }
void spawnFxEmitterSpark(t_effectManager*, int32_t x, int32_t y) {
  logFxCall(FXC_EMITTER_SPARK, float(x), float(y));
}
// The last parameter is unnamed because it is not logged; the entry holds position, velocity and
// acceleration only.
void spawnFxEmitterMote(t_effectManager*, int32_t x, int32_t y, float vx, float vy, float ax, float ay, int32_t) {
  logFxCall(FXC_EMITTER_MOTE, float(x), float(y), vx, vy, ax, ay);
}
void spawnFxEmitterMoteSmall(t_effectManager*, int32_t x, int32_t y, uint32_t colour) {
  logFxCall(FXC_EMITTER_MOTE_SMALL, float(x), float(y), float(colour));
}
void spawnFxImplode(t_effectManager*, int32_t x, int32_t y, int32_t radius, int32_t extra) {
  logFxCall(FXC_IMPLODE, float(x), float(y), float(radius), float(extra));
}

// Needs a manager variable named m at the place of use. It expands to a bare if, so use it as a
// statement of its own: an else written after it would attach to that if. The arguments land in a
// braced list, where turning an int variable into a double counts as narrowing and is rejected,
// hence the double() casts in the spawners below.
#define FX_PENDING(name, ...) \
  if (m) logFxPendingCall(name, {__VA_ARGS__})

void spawnFxConfetti(t_effectManager* m, int32_t x, int32_t y, int32_t d, int32_t speed) {
  FX_PENDING("spawnFxConfetti", double(x), double(y), double(d), double(speed));
}
void spawnFxDebris(t_effectManager* m, int32_t a, int32_t b, int32_t style) {
  FX_PENDING("spawnFxDebris", double(a), double(b), double(style));
}
void spawnFxSaiBreak(t_effectManager* m, int32_t col, int32_t row, int32_t style) {
  FX_PENDING("spawnFxSaiBreak", double(col), double(row), double(style));
}
void spawnFxDecoRise(t_effectManager* m, int32_t x, int32_t y) { FX_PENDING("spawnFxDecoRise", double(x), double(y)); }
void spawnFxScriptFlash(t_effectManager* m, int32_t x, int32_t y, int32_t style) {
  FX_PENDING("spawnFxScriptFlash", double(x), double(y), double(style));
}
void spawnFxMistLine(t_effectManager* m, int32_t startX, int32_t y, int32_t endX) {
  FX_PENDING("spawnFxMistLine", double(startX), double(y), double(endX));
}
void spawnFxSaiCollapse(t_effectManager* m, float x, float y, int32_t image) {
  // The floats need no cast, since float to double only widens.
  FX_PENDING("spawnFxSaiCollapse", x, y, double(image));
}
void spawnFxSaiGlow(t_effectManager* m, int32_t x, int32_t y, int32_t image, int32_t style) {
  FX_PENDING("spawnFxSaiGlow", double(x), double(y), double(image), double(style));
}
void spawnFxStinger(t_effectManager* m, int32_t x, int32_t y) { FX_PENDING("spawnFxStinger", double(x), double(y)); }
void spawnFxDecoBurst(t_effectManager* m, int32_t x, int32_t y) { FX_PENDING("spawnFxDecoBurst", double(x), double(y)); }
void spawnFxFountain(t_effectManager* m, int32_t x, int32_t y, uint32_t a, uint32_t b) {
  // A double holds any 32-bit value exactly, so both colour words are logged unchanged.
  FX_PENDING("spawnFxFountain", double(x), double(y), double(a), double(b));
}
void spawnFxSmokeColumn(t_effectManager* m, int32_t x, int32_t y, int32_t i) {
  FX_PENDING("spawnFxSmokeColumn", double(x), double(y), double(i));
}
