// Creature-bound and magic effects. The creature type burst is built; the other spawners are
// least bodies that record their calls.
#include "game/effects/magic_effects.h"

#include "game/creatures/bicho_types.h"
#include "game/effects/fx_recipe.h"

// Spawns the two-piece burst of a creature type and logs the calls of the other spawners. The
// burst looks up its image and colour in the type table, creates each record through fxImage and
// then sets its motion directly. The spawners that use FX_PENDING hand their name and arguments to
// logFxPendingCall and stay silent for a null manager. The last three write to the fixed log
// through logFxCall and ignore the manager.
void spawnFxBichoTypeBurst(t_effectManager* m, int32_t x, int32_t y, int32_t, int32_t typeIndex,
                           int32_t direction) {
  // Both ends of the index are tested before it reaches the type table, so an index out of range
  // spawns nothing.
  if (!m || typeIndex < 0 || typeIndex >= BICHO_TYPE_MAX) return;
  const bichoType& type = bichoTypes.records[typeIndex];
  int32_t image = type.intParam632;
  // An image number of 0 or less means no burst for this type. fxImages is tested before its count
  // is read, so a call made before the images exist does nothing.
  if (image <= 0 || !fxImages || image >= fxImages->imgs.count) return;
  // The direction acts as a sign: with -1 the angle and vx below are mirrored, while vy and ay
  // stay the same.
  float d = float(direction);
  for (int k = 0; k < 2; k++) {
    effectRecord* e = fxImage(m, float(x), float(y), image, fxR(0.3f) + 0.5f);
    // The mask keeps the low 24 bits of the type's colour, so 0xFF102030 becomes 0x102030.
    e->sprite.setColor(uint32_t(type.intParam636) & 0xFFFFFF);
    fxAlpha(e, -1, 1);
    // The piece grows from 0.2 by 0.1 to 1.2 on both axes, so it starts wider than it is tall and
    // ends even.
    setFxScaleRange(e, 0.2f, 0.1f, 1.2f, 1.2f);
    e->layer = 2;
    // With direction 1 the two pieces get 45 and 55, with -1 they get -45 and -55.
    e->angle = 45 * d + 10 * d * float(k);
    // For direction 1, piece 0 has vx 4 and vy -2, piece 1 has vx 3.5 and vy -3, so the two paths
    // spread apart.
    e->vx = (4 - 0.5f * float(k)) * d;
    e->vy = -2 - float(k);
    // Opposite in sign to vy, so it works against the starting vertical speed.
    e->ay = 4;
  }
}

// Expects a parameter named m in the calling function. It expands to a bare if without a
// semicolon, so it must stand as its own statement and not before an else. Integers are cast to
// double at each use because braces reject an integer-to-floating conversion that narrows; floats
// widen unaided. A double holds any 32-bit id or colour exactly.
#define FX_PENDING(name, ...) \
  if (m) logFxPendingCall(name, {__VA_ARGS__})

// The logged name is a hand-written string here and below, so renaming a spawner means changing
// its string too.
void spawnFxBichoSparkle(t_effectManager* m, uint32_t id, uint32_t c) { FX_PENDING("spawnFxBichoSparkle", double(id), double(c)); }
void spawnFxBichoRing(t_effectManager* m, uint32_t id, uint32_t c, int32_t i) {
  FX_PENDING("spawnFxBichoRing", double(id), double(c), double(i));
}
// The order id, h, c matches the integers that recordFxBichoAuraSpin stores; spawnFxBichoAura
// matches recordFxBichoAura in the same way.
void spawnFxBichoAuraSpin(t_effectManager* m, uint32_t id, int32_t h, uint32_t c) {
  FX_PENDING("spawnFxBichoAuraSpin", double(id), double(h), double(c));
}
void spawnFxBichoAura(t_effectManager* m, uint32_t id, int32_t h, uint32_t c) {
  FX_PENDING("spawnFxBichoAura", double(id), double(h), double(c));
}
void spawnFxRingYellow(t_effectManager* m, float x, float y, int32_t i) { FX_PENDING("spawnFxRingYellow", x, y, double(i)); }
void spawnFxSparkleViolet(t_effectManager* m, float x, float y) { FX_PENDING("spawnFxSparkleViolet", x, y); }
void spawnFxSparkleTinted(t_effectManager* m, float x, float y, uint32_t c) {
  FX_PENDING("spawnFxSparkleTinted", x, y, double(c));
}
// The values are logged in parameter order, so image sits between the two floats speed and scale.
void spawnFxDrift(t_effectManager* m, float x, float y, float speed, int32_t image, float scale, uint32_t c) {
  FX_PENDING("spawnFxDrift", x, y, speed, double(image), scale, double(c));
}
void spawnFxLaunchGlow(t_effectManager* m, float x, float y, int32_t d) { FX_PENDING("spawnFxLaunchGlow", x, y, double(d)); }
void spawnFxIdleRings(t_effectManager* m, float x, float y) { FX_PENDING("spawnFxIdleRings", x, y); }
void spawnFxRingBlue(t_effectManager* m, float x, float y) { FX_PENDING("spawnFxRingBlue", x, y); }
void spawnFxLevelUp(t_effectManager* m, uint32_t id) { FX_PENDING("spawnFxLevelUp", double(id)); }
void spawnFxBichoGlitter(t_effectManager* m, uint32_t id, uint32_t c) { FX_PENDING("spawnFxBichoGlitter", double(id), double(c)); }
void spawnFxVioletFlash(t_effectManager* m, int32_t x, int32_t y) { FX_PENDING("spawnFxVioletFlash", double(x), double(y)); }
void spawnFxStarBurst(t_effectManager* m, int32_t x, int32_t y) { FX_PENDING("spawnFxStarBurst", double(x), double(y)); }
void spawnFxGreenBurst(t_effectManager* m, int32_t x, int32_t y) { FX_PENDING("spawnFxGreenBurst", double(x), double(y)); }
void spawnFxGlint(t_effectManager* m, int32_t x, int32_t y) { FX_PENDING("spawnFxGlint", double(x), double(y)); }
void spawnFxSparkFall(t_effectManager* m, int32_t x, int32_t y) { FX_PENDING("spawnFxSparkFall", double(x), double(y)); }
void spawnFxTwinkle(t_effectManager* m, int32_t x, int32_t y) { FX_PENDING("spawnFxTwinkle", double(x), double(y)); }
void spawnFxDarkRise(t_effectManager* m, int32_t x, int32_t y) { FX_PENDING("spawnFxDarkRise", double(x), double(y)); }
void spawnFxSpiral(t_effectManager* m, uint32_t id, uint32_t c) { FX_PENDING("spawnFxSpiral", double(id), double(c)); }
void spawnFxMiscRings71(t_effectManager* m, int32_t x, int32_t y, uint32_t id) {
  FX_PENDING("spawnFxMiscRings71", double(x), double(y), double(id));
}
void spawnFxMiscFlare74(t_effectManager* m, int32_t x, int32_t y, uint32_t id) {
  FX_PENDING("spawnFxMiscFlare74", double(x), double(y), double(id));
}
void spawnFxBichoBlueSparks(t_effectManager* m, uint32_t id) { FX_PENDING("spawnFxBichoBlueSparks", double(id)); }
void spawnFxFeathers(t_effectManager* m, uint32_t id) { FX_PENDING("spawnFxFeathers", double(id)); }
void spawnFxBichoGoldRing(t_effectManager* m, int32_t x, int32_t y, uint32_t id) {
  FX_PENDING("spawnFxBichoGoldRing", double(x), double(y), double(id));
}
void spawnFxRingBurst(t_effectManager* m, int32_t x, int32_t y, int32_t set) {
  FX_PENDING("spawnFxRingBurst", double(x), double(y), double(set));
}
void spawnFxOrbRow(t_effectManager* m, int32_t x, int32_t y, int32_t w) { FX_PENDING("spawnFxOrbRow", double(x), double(y), double(w)); }
void spawnFxOrbBurst(t_effectManager* m, int32_t x, int32_t y, int32_t k) {
  FX_PENDING("spawnFxOrbBurst", double(x), double(y), double(k));
}
// The last argument is a signed integer, where the wide sweep below takes an unsigned colour.
void spawnFxSlashSweep(t_effectManager* m, int32_t x, int32_t y, int32_t d, int32_t i) {
  FX_PENDING("spawnFxSlashSweep", double(x), double(y), double(d), double(i));
}
// limitX comes before startX, the same order recordFxSlashSweepWide stores.
void spawnFxSlashSweepWide(t_effectManager* m, int32_t limitX, int32_t startX, int32_t y, int32_t d, uint32_t c) {
  FX_PENDING("spawnFxSlashSweepWide", double(limitX), double(startX), double(y), double(d), double(c));
}
void spawnFxLocalBurst(t_effectManager* m, int32_t x, int32_t y, int32_t style, int32_t player) {
  FX_PENDING("spawnFxLocalBurst", double(x), double(y), double(style), double(player));
}
void spawnFxWingPair(t_effectManager* m, int32_t x, int32_t y, int32_t i) {
  FX_PENDING("spawnFxWingPair", double(x), double(y), double(i));
}
void spawnFxImageFlash(t_effectManager* m, int32_t x, int32_t y, int32_t size, int32_t i) {
  FX_PENDING("spawnFxImageFlash", double(x), double(y), double(size), double(i));
}
void spawnFxFlare103(t_effectManager* m, int32_t x, int32_t y, int32_t i, int32_t floorLine) {
  FX_PENDING("spawnFxFlare103", double(x), double(y), double(i), double(floorLine));
}
void spawnFxSpark106(t_effectManager* m, int32_t x, int32_t y, int32_t i) {
  FX_PENDING("spawnFxSpark106", double(x), double(y), double(i));
}

// This and the two below log even for a null manager, under an enum id instead of a name. Their
// values become floats, exact for integers up to 2^24, which covers a 24-bit colour.
void spawnFxOrb(t_effectManager*, int32_t x, int32_t y, float delay) { logFxCall(FXC_ORB, float(x), float(y), delay); }
void spawnFxGlowBlue(t_effectManager*, int32_t x, int32_t y) { logFxCall(FXC_GLOW_BLUE, float(x), float(y)); }
void spawnFxDrip(t_effectManager*, float x, float y, uint32_t colour) { logFxCall(FXC_DRIP, x, y, float(colour)); }
