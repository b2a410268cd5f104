// Room, sai and emitter effects: each spawner lays out its records as its recipe gives them.
#include "game/view/effects/room_effects.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "game/view/effects/fx_recipe.h"
#include "game/view/effects/hit_effects.h"
#include "game/view/effects/magic_effects.h"
#include "game/view/base/sound.h"
#include "game/view/room/room_display.h"

namespace {

// The SOUND_FIELD values are indexes into gameSound.named, which playAt looks up; the number
// handed to playSoundAt is whatever that entry holds.
constexpr int32_t SOUND_FIELD_ARCANE_WAVE = 8;
constexpr int32_t SOUND_FIELD_SECTOR_DOOR = 9;
constexpr int32_t SOUND_FIELD_POSESION = 10;
constexpr int32_t SOUND_FIELD_CORTINA = 13;
constexpr int32_t SOUND_FIELD_MENU_HINT = 39;
// spawnFxScriptFlash stamps this mode on its picture and later ends each record that carries it,
// so no other kind of effect may use the same value.
constexpr int32_t FX_MODE_SCRIPT_FLASH = 2;
// Size in pixels of one grid cell. Column 3, row 2 has its top left corner at 144, 160.
constexpr int32_t PIEZA_W = 48, PIEZA_H = 80;

// The mask drops the top byte, so callers may pass a colour with anything in its high bits.
void colourOf(effectRecord* e, uint32_t c) { e->sprite.setColor(c & 0xFFFFFF); }
// Sets the sprite to the start colour as well, so the record already has it before any blending
// between the two ends.
void colourRange(effectRecord* e, uint32_t a, uint32_t b) {
  e->colorFrom = a & 0xFFFFFF;
  e->colorTo = b & 0xFFFFFF;
  e->sprite.setColor(e->colorFrom);
}
void playAt(int32_t field, float x, float y, int range) {
  playSoundAt(gameSound.named[field], int(x), int(y), range, 0);
}
// A random blend of two colours, from the view's own numbers.
uint32_t blendBetween(uint32_t a, uint32_t b) {
  // One random number serves all three channels, but each channel runs from its smaller byte to
  // its larger one. The result therefore need not lie between a and b: 0xFF0000 and 0x0000FF give
  // 0x7F007F at 0.5 and nearly black close to 0.
  float t = fxR(1);
  uint32_t out = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    int lo = int((a >> shift) & 255), hi = int((b >> shift) & 255);
    // Ordering the bytes keeps hi - lo from going negative and makes the result independent of
    // which colour is passed first.
    if (lo > hi) std::swap(lo, hi);
    out |= uint32_t(int(float(lo) + float(hi - lo) * t)) << shift;
  }
  return out;
}
// While this holds, the firefly, cloud and mote spawners drop the delay and fade-in and draw a
// shorter life, so their records show at once and end at different times.
bool firstFrame() { return theRoomDisplay.firstFrame != 0; }

// Image 2n of the sais, when the database holds it.
bool saiImageOk(int32_t n) {
  // Widened before doubling, because a large number would overflow 32 bits: 1073741824 doubles to
  // 2147483648. Callers must test this before they use 2 * saiImage as an index.
  int64_t image = int64_t(n) * 2;
  return saisImages && n >= 0 && image < saisImages->imgs.count;
}

// Common base for the flying bits of spawnFxDebris and spawnFxSaiBreak. Callers add the starting
// velocity; a small upward vy against this downward pull makes each bit rise briefly and then
// fall.
effectRecord* debrisParticle(t_effectManager* m, float x, float y) {
  effectRecord* e = fxImage(m, x, y, 50, fxR(0.5f) + 1);
  fxAlpha(e, -3, 1);
  e->ay = 4;
  return e;
}

// The yellow and white flames differ only in their colours.
void emitterFlame(t_effectManager* m, float x, float y, const uint32_t colours[3]) {
  // One random number ties life, size and speed together, so larger flames move faster and end
  // sooner. At 0 the life is 1.125, the scale 0.3 and vy 3; near 1 they approach 0.375, 0.8 and 5.
  // The callers have already checked m.
  float u = fxR(1);
  effectRecord* e = fxImage(m, x, y, 50, (1.5f - u) * 0.75f);
  setFxScale(e, 0.5f * u + 0.3f);
  fxAlpha(e, -3, 1);
  colourOf(e, colours[fxRand(3)]);
  e->layer = 4;
  e->fadeIn = 0.2f;
  e->vy = 2 * u + 3;
  e->ay = 1;
  e->vx = 0;
}

}  // namespace

void spawnFxSaveSparkle(t_effectManager* m, float x, float y) {
  if (!m) return;
  playAt(SOUND_FIELD_MENU_HINT, x, y, 0);
  effectRecord* e = fxImage(m, x, y, 11, 0.3f);
  setFxScaleFromTo(e, 0.5f, 4.1f);
  fxAlpha(e, 0, 1);
  e->angle = float(fxRand(360));
  colourOf(e, 0xD690F6);
  for (int k = 0; k < 32; k++) {
    e = fxImage(m, x - 15 + fxR(30), y - 15 + fxR(30), 50, fxR(0.5f) + 0.8f);
    // The 32 sparks start a tenth of a second apart, the last one 3.1 seconds after the call.
    e->delay = 0.1f * float(k);
    e->ay = 4;
    setFxScale(e, fxR(0.5f) + 0.5f);
    e->fadeIn = 0.2f;
    fxAlpha(e, -4, 1);
  }
}

// Throws up a cloud and six clods. Style 1 staggers the clods, style 2 halves the cloud, style 3
// adds a second cloud 30 pixels higher and sends the clods straight up, and style 4 swaps the
// clods for spinning pieces of image 96. Any other style gives the plain form.
void spawnFxDirt(t_effectManager* m, float x, float y, int style) {
  if (!m) return;
  const uint32_t cloud = 0x401C07;
  float u = fxR(0.5f) + 1;
  if (style == 2) u /= 2;
  effectRecord* e = fxImage(m, x, y, 17, 2 + fxR(1));
  colourOf(e, cloud);
  fxAlpha(e, 0, 1);
  setFxScaleRange(e, 1.5f * u, u, 5 * u, 5 * u);
  e->vy = style == 3 ? 0 : -2;
  if (style == 3) {
    e = fxImage(m, x, y - 30, 17, 0.5f);
    fxAlpha(e, 0, 1);
    setFxScaleRange(e, 1.5f, 2, 2.5f, 3);
    e->fadeIn = 0.15f;
    colourOf(e, cloud);
  }
  for (int k = 0; k < 6; k++) {
    float cx = x - 25 + float(fxRand(50));
    if (style == 4) {
      e = fxImage(m, cx, y, 96, 2 + fxR(1));
      setFxScale(e, 1);
    } else {
      e = fxImage(m, cx, y, 8, 2 + fxR(1));
      colourOf(e, 0x3F0F03);
      setFxScale(e, fxR(0.6f) + 0.3f);
    }
    fxAlpha(e, -8, 1);
    e->vx = fxR(20) - 10;
    e->mode = FX_MODE_BOUNCE;
    // The floor is the height the clod starts from, so it bounces where it was thrown. Converting
    // a NaN or infinite float to an integer is undefined, hence the fallback to 0.
    e->floorY = int32_t(std::isfinite(y) ? std::trunc(y) : 0);
    e->vy = -10 - fxR(10);
    e->ay = 40;
    if (style == 1) e->delay = 0.06f * float(k);
    if (style == 3) e->vx = 0;
    if (style == 4) {
      e->vx = 0;
      // Scales the vy set above, so it has to come after it: -10 to -20 becomes -15 to -30.
      e->vy *= 1.5f;
      e->spin = float(fxRand(200) + 200);
      // Only life is halved. totalLife keeps its full 2 to 3 seconds, so the piece starts with
      // half of its time already used.
      e->life = e->totalLife / 2;
    }
  }
}

void spawnFxDust(t_effectManager* m, int32_t x, int32_t y, int32_t direction) {
  if (!m) return;
  for (int k = 0; k < 6; k++) {
    effectRecord* e = fxImage(m, float(x), float(y), 52, 1);
    setFxScaleFromTo(e, 0.02f, 0.2f);
    // The vertical spread narrows as k grows, from the full range at k = 0 to 7/12 of it at k = 5,
    // while the sideways speed below rises from 3 to 8.
    e->ay = (fxR(4) - 2) * float(12 - k) / 12;
    e->vx = float(k + 3) * float(direction);
    // An acceleration equal and opposite to vx brakes the puff. A direction of 0 leaves both at
    // zero, so the puffs only drift up or down.
    e->ax = -e->vx;
    fxAlpha(e, -1, 1);
  }
}

// Returns the record so that the caller can adjust it; the result is null when there is no
// manager.
effectRecord* spawnFxEmber(t_effectManager* m, int32_t x, int32_t y, int32_t layer) {
  if (!m) return nullptr;
  effectRecord* e = fxImage(m, float(x) + fxR(4) - 2, float(y) + fxR(4) - 2, 21, 0.5f);
  setFxScale(e, fxR(0.1f) + 0.05f);
  fxAlpha(e, 0.4f, 0.6f);
  colourRange(e, 0xFDF400, 0xFF0000);
  e->ay = (-2 - fxR(3)) * 4;
  // -1 asks for a layer that suits the current draw pass: pass 2 gives 3, pass 3 gives 5 and the
  // rest give 4. Any other value is used as it stands.
  if (layer == -1) {
    // The family the room display is drawing: creatures, items, sais.
    switch (m->drawPass) {
      case 2: layer = 3; break;
      case 3: layer = 5; break;
      default: layer = 4; break;
    }
  }
  e->layer = layer;
  return e;
}

void spawnFxSteam(t_effectManager* m, int32_t x, int32_t y, int32_t, uint32_t colour) {
  if (!m) return;
  effectRecord* e = fxImage(m, float(x), float(y), 33, 0.5f);
  colourOf(e, colour);
  setFxScaleRange(e, 0.5f, 1, 0.5f, 1);
  fxAlpha(e, 0, 1);
  e->fadeIn = 0.2f;
  // The upward pull is a whole number from 20 to 39, drawn per record so that puffs from one spot
  // separate.
  e->ay = -float(20 + fxRand(20));
}

void spawnFxEmitterPuff(t_effectManager* m, float x, float y) {
  if (!m) return;
  effectRecord* e = fxImage(m, x, y, 7, 4 + fxR(0.5f));
  setFxScale(e, fxR(0.05f) + 0.05f);
  fxAlpha(e, -3, 1);
  e->fadeIn = 0.3f;
  e->vy = 1;
  e->ay = 1;
  e->vx = fxR(2) - 1;
  e->layer = 4;
}

void spawnFxEmitterFlameYellow(t_effectManager* m, float x, float y) {
  static const uint32_t colours[3] = {0xFFFF00, 0xFFCC00, 0xCCFF00};
  if (m) emitterFlame(m, x, y, colours);
}

void spawnFxEmitterFlameWhite(t_effectManager* m, float x, float y) {
  static const uint32_t colours[3] = {0xDDDDDD, 0xDDDDFF, 0xDDDDBB};
  if (m) emitterFlame(m, x, y, colours);
}

void spawnFxEmitterFlake(t_effectManager* m, float x, float y) {
  if (!m) return;
  static const uint32_t colours[3] = {0xDDDDDD, 0xDDDDFF, 0xDDDDBB};
  // As in emitterFlame, one random number drives life, size and speed: a large flake falls faster
  // and lasts less. The fade-in takes half of that life, so the flake is fully in only at its
  // midpoint.
  float u = fxR(1);
  float life = (1.5f - u) * 0.75f;
  effectRecord* e = fxImage(m, x, y + float(fxRand(40)), 64, life);
  setFxScale(e, 0.5f * u + 0.3f);
  fxAlpha(e, -2, 1);
  colourOf(e, colours[fxRand(3)]);
  e->fadeIn = life / 2;
  e->layer = 4;
  e->angle = float(fxRand(360));
  e->vy = (u + 1) * 0.5f;
  e->ay = 1;
  e->vx = 0;
}

void spawnFxEmitterGlow(t_effectManager* m, int32_t x, int32_t y, uint32_t colour, float life) {
  // A NaN or infinite life makes nothing, so it never reaches the record's life or its fade-in.
  if (!m || !std::isfinite(life)) return;
  effectRecord* e = fxImage(m, float(x), float(y), 49, life);
  colourOf(e, colour);
  fxAlpha(e, -20, 1);
  e->fadeIn = life / 2;
  setFxScaleFromTo(e, 0.2f, 0.8f);
  e->vy = 0;
  e->layer = 4;
  e->ay = -2;
}

void spawnFxFirefly(t_effectManager* m, int32_t x, int32_t y) {
  if (!m) return;
  static const uint32_t colours[5] = {0xFF8000, 0xFF4000, 0xFFC000, 0xFFFF00, 0xFFFF00};
  (void)y;  // fireflies hover anywhere over the room's floor band
  // The sum is taken in 64 bits because x near the 32-bit limits would overflow. The result runs
  // from x - 40 to x + 39.
  float px = float(int64_t(x) + fxRand(80) - 40);
  effectRecord* e = fxImage(m, px, float(fxRand(350) + 40), 21, 2);
  colourOf(e, colours[fxRand(5)]);
  e->fadeIn = 1;
  fxAlpha(e, 0, 1);
  setFxScale(e, fxR(0.1f) + 0.1f);
  e->delay = fxR(1);
  if (firstFrame()) {
    e->delay = 0;
    // Both fields must change together, or the record would start with part of its time used. A
    // random life under 2 seconds keeps the first fireflies from all going out at once.
    e->life = e->totalLife = fxR(2);
    e->fadeIn = 0;
  }
}

void spawnFxEmitterCloud(t_effectManager* m, int32_t x, int32_t y) {
  if (!m) return;
  effectRecord* e = fxImage(m, float(x), float(y), 51, 6 + fxR(3));
  colourOf(e, 0x402020);
  e->fadeIn = 1;
  fxAlpha(e, -1, 1);
  // The same pair is passed below for start and end, so a cloud keeps its size for life: 0.25 to
  // 0.5 wide and 0.6 to 0.825 high.
  float sx = 0.5f * (fxR(0.5f) + 0.5f), sy = (fxR(0.3f) + 0.8f) * 0.75f;
  setFxScaleRange(e, sx, sy, sx, sy);
  e->delay = fxR(0.5f);
  e->wobble = 1;
  e->vy = -2;
  // Clouds present from the first frame get 2 to 6 seconds in place of the usual 6 to 9, as if
  // they had been drifting for a while.
  if (firstFrame()) {
    e->delay = 0;
    e->life = e->totalLife = 2 + fxR(4);
    e->fadeIn = 0;
  }
}

void spawnFxGlowOlive(t_effectManager* m, int32_t x, int32_t y) {
  if (!m) return;
  float life = 1 + fxR(0.4f);
  effectRecord* e = fxImage(m, float(x), float(y), 29, life);
  setFxScaleFromTo(e, 0.4f, 0.2f);
  fxAlpha(e, 0.4f, 1);
  e->fadeIn = life / 3;
  colourOf(e, 0xA7A61F);
  e->layer = 3;
  e->vx = fxR(2) - 1;
  e->vy = 0;
  e->ay = 3;
}

void spawnFxMiscPair(t_effectManager* m, int32_t x, int32_t y) {
  if (!m) return;
  // Both pictures share this random wait. The first lasts one second from u, and the second starts
  // at u + 1, just as the first ends.
  float u = fxR(0.5f);
  effectRecord* e = fxRecord(m, float(x), float(y), miscImages, 72, 1);
  e->sprite.setAlign(2, 1);
  setFxScaleRange(e, 0.2f, 0, 1, 1);
  e->delay = u;
  e = fxRecord(m, float(x), float(y), miscImages, 73, 0.2f);
  e->sprite.setAlign(2, 1);
  setFxScaleRange(e, 0.6f, 0.6f, 1, 0.2f);
  fxAlpha(e, 0, 1);
  e->delay = u + 1;
  e->ay = 6;
}

void spawnFxFireSpark(t_effectManager* m, int32_t x, int32_t y) {
  if (!m) return;
  static const uint32_t colours[3] = {0xFF0000, 0xFFFF00, 0xFFA200};
  // This spark is a bare one-pixel particle without an image, so its size and life are set by
  // hand; spawnEffect takes neither.
  effectRecord* e = spawnEffect(m, float(x), float(y), FX_KIND_PARTICLE);
  e->sprite.setSize(1, 1);
  e->sprite.setAlign(2, 2);
  colourOf(e, colours[fxRand(3)]);
  fxAlpha(e, -2, 1);
  e->life = e->totalLife = fxR(0.5f) + 0.2f;
  e->vx = fxR(4) - 2;
  e->vy = -fxR(4);
  e->ay = 10;
}

void spawnFxEmitterSpark(t_effectManager* m, int32_t x, int32_t y) {
  if (!m) return;
  effectRecord* e = fxImage(m, float(x), float(y), 65, 1.5f);
  e->ay = -(fxR(1) + 1);
  e->fadeIn = 0.2f;
  fxAlpha(e, -4, 1);
  setFxScale(e, 0.4f);
  e->layer = 4;
}

void spawnFxEmitterMote(t_effectManager* m, int32_t x, int32_t y, float vx, float vy, float ax, float ay, int32_t) {
  if (!m) return;
  effectRecord* e = fxImage(m, float(x), float(y), 52, 3);
  e->delay = fxR(0.5f);
  colourOf(e, 0xAB75C1);
  e->fadeIn = 0.5f;
  fxAlpha(e, -2, 1);
  setFxScale(e, 0.75f);
  e->spin = -fxR(100);
  // Each component that is not finite becomes 0, so a bad value stops the mote along that axis and
  // cannot spread into its position.
  e->vx = std::isfinite(vx) ? vx : 0;
  e->vy = std::isfinite(vy) ? vy : 0;
  e->ax = std::isfinite(ax) ? ax : 0;
  e->ay = std::isfinite(ay) ? ay : 0;
  e->layer = 2;
  if (firstFrame()) {
    e->delay = 0;
    e->life = e->totalLife = fxR(1) + 1;
    e->fadeIn = 0;
  }
}

void spawnFxEmitterMoteSmall(t_effectManager* m, int32_t x, int32_t y, uint32_t colour) {
  if (!m) return;
  effectRecord* e = fxImage(m, float(x), float(y), 52, 3);
  e->delay = fxR(0.5f);
  // Only an exact 0 stands for white. A black with any high bit set, such as 0xFF000000, passes
  // the test and is masked to black.
  colourOf(e, colour ? colour : 0xFFFFFF);
  e->fadeIn = 0.5f;
  fxAlpha(e, 0, 1);
  setFxScale(e, 0.25f);
  e->vy = -2;
}

void spawnFxImplode(t_effectManager* m, int32_t x, int32_t y, int32_t radius, int32_t) {
  if (!m) return;
  // Picks a random point on a circle of the given radius and sends the spark back toward the
  // centre at a tenth of the radius. With radius 100 and angle 0 it starts at x + 100 with vx -10,
  // shrinking to nothing on the way.
  float a = float(fxRand(360)) * 3.14159265f / 180;
  float r = float(radius);
  effectRecord* e =
      fxImage(m, std::trunc(float(x) + r * std::cos(a)), std::trunc(float(y) + r * std::sin(a)), 50, 1);
  e->vx = -(r / 10) * std::cos(a);
  e->vy = -(r / 10) * std::sin(a);
  fxAlpha(e, -1, 1);
  e->fadeIn = 0.1f;
  setFxScaleFromTo(e, 1, 0);
  colourRange(e, 0xC227E4, 0x271B82);
  e->layer = 4;
}

void spawnFxItemGlint(t_effectManager* m, int32_t x, int32_t y, uint32_t colour, float) {
  if (!m) return;
  // One glint in four is white on average; the others take the caller's colour. Passing the same
  // value for both ends keeps it constant.
  uint32_t c = fxRand(4) != 0 ? colour : 0xFFFFFF;
  effectRecord* e = fxImage(m, std::trunc(float(x) - 4 + fxR(8)), std::trunc(float(y) - 4 + fxR(4)), 50,
                            fxR(0.3f) + 0.3f);
  colourRange(e, c, c);
  setFxScaleFromTo(e, 0.15f, 0.5f);
  e->vy = fxR(4) + 4;
  fxAlpha(e, -1, 1);
}

void spawnFxConfetti(t_effectManager* m, int32_t x, int32_t y, int32_t direction, int32_t speed) {
  if (!m) return;
  static const uint32_t colours[4] = {0xD9AAE8, 0xC872AD, 0xD4DD74, 0xDDA174};
  // Taken in 64 bits: -2147483648 has no magnitude in 32.
  int64_t s = std::llabs(int64_t(speed));
  for (int i = 0; i < 6; i++) {
    for (int j = 0; j < 2; j++) {
      effectRecord* e = fxImage(m, float(x), float(y), 50, 1);
      colourOf(e, colours[fxRand(4)]);
      e->vy = (fxR(4) - 2) * float(12 - i) / 12;
      e->ay = (fxR(4) - 2) * float(12 - i) / 12;
      float vx = 0;
      if (s != 0) {
        // Half of a speed of 1 is an empty range: its random term is 0.
        int64_t half = s / 2;
        int64_t term = half > 0 ? int64_t(viewRand()) % half : 0;
        // The sign of speed is dropped, so direction alone picks the side. A speed of 20 has half
        // 10, so term adds at most 9 and vx is 2 to 2.9 plus a random part up to 2. A speed of 0
        // skips this and leaves the pieces without sideways motion.
        vx = float(term + s) / 10 + fxR(2);
      }
      e->vx = vx * float(direction);
      e->ax = -e->vx;
      fxAlpha(e, -1, 1);
    }
  }
}

// What a and b mean depends on the style: 1 and 2 take a grid column and row, 3 to 5 a point in
// pixels. Each case lays out its bits and sets sx, sy for the sound and light that follow. Other
// styles return before either of those.
void spawnFxDebris(t_effectManager* m, int32_t a, int32_t b, int32_t style) {
  if (!m || style < 1 || style > 5) return;
  float fa = float(a), fb = float(b);
  float sx = 0, sy = 0;
  switch (style) {
    case 1:
      for (int j = 0; j < 4; j++) {
        for (int i = 0; i < 10; i++) {
          effectRecord* e = debrisParticle(m, PIEZA_W * fa + 17 + 4 * float(j), PIEZA_H * fb + 8 * float(i));
          float vx = fxR(5) + 1;
          // The two left columns fly left and the two right ones right. The inner columns, 1 and
          // 2, go at half speed, so the slab opens from its middle.
          if (j <= 1) vx = -vx;
          if (j == 1 || j == 2) vx /= 2;
          e->vx = vx;
          e->vy = -1 - fxR(1);
        }
      }
      // The centre of the 48 by 80 cell: column 2, row 1 gives 120, 120.
      sx = PIEZA_W * fa + 24;
      sy = PIEZA_H * fb + 40;
      break;
    case 2:
      for (int k = 0; k < 12; k++) {
        effectRecord* e = debrisParticle(m, PIEZA_W * fa + 4 * float(k), PIEZA_H * fb + 86);
        e->vx = float(fxRand(3) - 1);
        e->vy = -1 - fxR(1);
      }
      sx = PIEZA_W * fa + 24;
      sy = PIEZA_H * fb + 40;
      break;
    case 3:
    case 4:
      for (int k = 0; k < 12; k++) {
        effectRecord* e = debrisParticle(m, fa, std::trunc(fb - 2 + fxR(4)));
        float vx = float(fxRand(5) + 1);
        // Style 3 throws the bits left and style 4 right; the sound and light are placed 48 pixels
        // away on that same side.
        e->vx = style == 3 ? -vx : vx;
        e->vy = -fxR(3);
      }
      sx = style == 3 ? fa - 48 : fa + 48;
      sy = fb;
      break;
    default:
      for (int k = 0; k < 24; k++) {
        // Fills a strip 10 pixels wide reaching up to 50 above b, with the light later set at its
        // middle. The 64-bit sum keeps a - 5 from overflowing.
        effectRecord* e = debrisParticle(m, float(int64_t(a) - 5 + fxRand(10)), std::trunc(fb - fxR(50)));
        e->vx = float(fxRand(10) - 5);
        e->vy = -fxR(3);
      }
      sx = fa;
      sy = fb - 25;
      break;
  }
  playAt(SOUND_FIELD_ARCANE_WAVE, sx, sy, 0);
  // The colour travels as a float without loss, since 16777215 fits in a float's 24 bits of
  // precision.
  spawnFxLight(m, sx, sy, 2.5f, float(0xFFFFFF), 200);
}

void spawnFxSaiBreak(t_effectManager* m, int32_t col, int32_t row, int32_t style) {
  if (!m) return;
  float left = PIEZA_W * float(col), top = PIEZA_H * float(row);
  if (style == 0) {
    playAt(SOUND_FIELD_SECTOR_DOOR, left + 24, top + 48, 300);
    // Two copies of one picture, the second mirrored and placed at the cell's right edge, drift
    // upward together for 3 seconds.
    for (int side = 0; side < 2; side++) {
      effectRecord* e = fxRecord(m, left + 48 * float(side), top + 16, miscImages, 68, 3);
      e->sprite.setAlign(side, 0);
      if (side) e->sprite.setFlipX(1);
      e->vy = -2;
      e->layer = 2;
    }
    return;
  }
  if (style != 1) return;
  spawnFxLight(m, left + 24, top + 64, 1.5f, float(0xFFFFFF), 100);
  playAt(SOUND_FIELD_ARCANE_WAVE, left + 24, top + 48, 0);
  for (int k = 0; k < 32; k++) {
    effectRecord* e = debrisParticle(m, left + float(fxRand(48)), top + 16 + float(fxRand(64)));
    e->vy = -1 - fxR(1);
    // Integer division rounds toward zero, giving whole speeds from -4 to 3. Draws that land
    // between -5 and 5 become 0, so many bits have no sideways speed.
    e->vx = float((fxRand(48) - 24) / 6);
  }
}

void spawnFxDecoRise(t_effectManager* m, int32_t x, int32_t y) {
  if (!m) return;
  effectRecord* e = fxRecord(m, float(x), float(y), decoImages, 208, 3);
  fxAlpha(e, 0, 1);
  e->sprite.setAlign(2, 1);
  setFxScaleRange(e, 1, 1, 1.5f, 1);
  e->ay = -10;
  e->layer = 0;
}

void spawnFxScriptFlash(t_effectManager* m, int32_t x, int32_t y, int32_t style) {
  if (!m) return;
  // Only one script flash shows at a time; the puffs of an earlier one stay.
  for (int i = 0; i < m->count; i++) {
    // Ended by setting life to 0 instead of being removed here, so the indexes stay valid during
    // the loop. The loop must run before the new flash is made, or it would end that one too.
    effectRecord* e = effectAt(m, i);
    if (e->mode == FX_MODE_SCRIPT_FLASH) e->life = 0;
  }
  effectRecord* e = fxRecord(m, float(x), float(y), miscImages, style == 1 ? 182 : 96, 0.6f);
  e->sprite.setAlign(2, 1);
  fxAlpha(e, 0.4f, 0.4f);
  e->mode = FX_MODE_SCRIPT_FLASH;
  if (style == 0) {
    e->ay = 0.5f;
    e->layer = 4;
    setFxScaleRange(e, 1.3f, 1, 1.4f, 1);
  }
  for (int k = 0; k < 4; k++) {
    // These puffs never get the script flash mode, which is why a later call leaves them alone.
    // They start about 10 pixels apart, from x - 20 to x + 10.
    e = fxImage(m, float(x) - 20 + 10 * float(k) + fxR(8), float(y) + 10 - fxR(8), 17, 2);
    setFxScaleFromTo(e, 0.4f, 1.2f);
    fxAlpha(e, 0, 1);
    e->fadeIn = 0.4f;
    e->spin = -100 + 50 * float(k);
    // The numerator is -4, -2, 0 and 2 for the four puffs and the divisor lies between 2 and 3, so
    // the first moves left at 1.33 to 2 and the third has no sideways speed.
    e->vx = (-4 + 2 * float(k)) / (3 - fxR(1));
    colourOf(e, style == 1 ? 0xAEDCF1 : 0x000080);
    e->layer = 0;
  }
}

void spawnFxMistLine(t_effectManager* m, int32_t startX, int32_t y, int32_t endX) {
  if (!m) return;
  playAt(SOUND_FIELD_POSESION, 0, 0, 0);
  for (int k = 0; k < 16; k++) {
    // Dividing by 16 stops the line one step short of endX: from 0 to 160 the puffs stand at 0, 10
    // and so on to 150. Converting before subtracting avoids integer overflow, and an endX left of
    // startX simply runs the line leftward.
    float px = float(startX) + float(k) * (float(endX) - float(startX)) / 16;
    // The sine moves the puffs up to 4 pixels around y - 16. Life grows from 1 to 5.5 seconds
    // along the line, so with the rising delay the mist both forms and clears from startX onward.
    effectRecord* e = fxImage(m, px, float(y) - 16 + 4 * std::sin(std::trunc(px / 5)), 17, 1 + 0.3f * float(k));
    colourOf(e, 0x000080);
    fxAlpha(e, 0, 1);
    e->fadeIn = 0.1f;
    setFxScaleRange(e, 0.6f, 0.4f, 1 + fxR(0.2f), 1 + fxR(0.2f));
    e->layer = 2;
    e->delay = 0.02f * float(k);
  }
}

void spawnFxSaiCollapse(t_effectManager* m, float x, float y, int32_t saiImage) {
  // A number whose picture the sais lack makes nothing.
  if (!m || !saiImageOk(saiImage) || !std::isfinite(x) || !std::isfinite(y)) return;
  // A black 35 by 48 rectangle lasts the same half second as the folding picture made next.
  effectRecord* e = spawnEffect(m, x - 16, y - 47, FX_KIND_PARTICLE);
  e->sprite.setSize(35, 48);
  e->sprite.setAlign(0, 0);
  colourOf(e, 0x000000);
  e->life = e->totalLife = 0.5f;
  e->layer = 4;
  e = fxRecord(m, x - 18, y - 48, saisImages, 2 * saiImage, 0.5f);
  e->sprite.setSize(35, 48);
  e->sprite.setAlign(0, 0);
  // Only the width shrinks, to a fifth, while the colour darkens to grey. The third record starts
  // with exactly this width and grey, so both ends must be changed together.
  setFxScaleRange(e, 1, 1, 0.2f, 1);
  colourRange(e, 0xFFFFFF, 0x808080);
  e->layer = 4;
  e->lit = 1;
  // The folded copy stays a moment, greyed, and fades.
  e = fxRecord(m, x - 18, y - 48, saisImages, 2 * saiImage, 1);
  e->sprite.setSize(35, 48);
  e->sprite.setAlign(0, 0);
  setFxScaleRange(e, 0.2f, 1, 0.2f, 1);
  colourRange(e, 0x808080, 0x808080);
  fxAlpha(e, 0, 1);
  // Equals the life of the folding picture, so the still copy appears the moment the folding ends.
  e->delay = 0.5f;
  e->layer = 4;
  e->lit = 1;
}

void spawnFxSaiGlow(t_effectManager* m, int32_t x, int32_t y, int32_t saiImage, int32_t style) {
  // Style 1 is the only one that shows anything, and the picture check has to pass before the
  // doubled index is used.
  if (!m || style != 1 || !saiImageOk(saiImage)) return;
  effectRecord* e = fxRecord(m, float(x), float(y), saisImages, 2 * saiImage, 2);
  e->sprite.setAlign(2, 1);
  fxAlpha(e, 0, 1);
  e->layer = 4;
}

void spawnFxStinger(t_effectManager* m, int32_t x, int32_t y) {
  if (!m) return;
  playMusic(-2, 0, 0, 8);
  playAt(SOUND_FIELD_CORTINA, float(x), float(y), 0);
  // Stays 0 when picture 122 is absent, which leaves px at x; otherwise px moves left by half the
  // picture's width.
  float half = 0;
  if (miscImages && 122 < miscImages->imgs.count) {
    t_img* img = miscImages->getImage(122);
    if (img) half = img->width() / 2;
  }
  float px = float(x) - half, py = float(y);
  // Three records of the same picture follow one another: it opens from zero width during the
  // first half second, sways until 10 seconds, then closes by 10.5. Each delay is the previous
  // record's delay plus its life, so changing one life means moving the later delays.
  effectRecord* e = fxRecord(m, px, py, miscImages, 122, 0.5f);
  e->sprite.setAlign(0, 1);
  setFxScaleRange(e, 0, 1, 1.1f, 1);
  e->layer = 3;
  e = fxRecord(m, px, py, miscImages, 122, 9.5f);
  e->sprite.setAlign(0, 1);
  setFxScaleRange(e, 1.1f, 1, 1.1f, 1);
  e->delay = 0.5f;
  e->mode = FX_MODE_SWAY;
  e->layer = 3;
  e = fxRecord(m, px, py, miscImages, 122, 0.5f);
  e->sprite.setAlign(0, 1);
  setFxScaleRange(e, 1, 1.1f, 0, 1);
  e->delay = 10;
  e->layer = 3;
}

void spawnFxDecoBurst(t_effectManager* m, int32_t x, int32_t y) {
  if (!m) return;
  spawnFxRingBurst(m, x, y, 0);
  effectRecord* e = fxRecord(m, float(x), float(y), decoImages, 223, 5);
  e->sprite.setAlign(2, 1);
  e->fadeIn = 0.5f;
  fxAlpha(e, -12, 1);
  e->layer = 5;
  const struct {
    float life, delay, s0, s1, fadeIn, alpha;
  } steps[3] = {{1.1f, 0.5f, 0, 1.1f, 0.2f, -10}, {2, 1.5f, 1.1f, 1.1f, 0.1f, 0}, {1.1f, 3.4f, 1, 0, 0.1f, 0}};
  for (const auto& s : steps) {
    e = fxRecord(m, float(x), float(y - 40), decoImages, 224, s.life);
    e->delay = s.delay;
    setFxScaleFromTo(e, s.s0, s.s1);
    e->fadeIn = s.fadeIn;
    // An alpha of 0 in the table means no alpha call at all, which leaves whatever fxRecord set.
    if (s.alpha != 0) fxAlpha(e, s.alpha, 1);
    e->spin = 90;
    e->layer = 4;
  }
}

void spawnFxFountain(t_effectManager* m, int32_t x, int32_t y, uint32_t a, uint32_t b) {
  if (!m) return;
  // Stacks six plumes 16 pixels apart. Higher ones live longer, grow wider and start faster, with
  // vy going from -10 at the bottom to -35 at the top.
  for (int k = 0; k < 6; k++) {
    float fk = float(k);
    effectRecord* e = fxImage(m, float(x), float(y) - 16 * fk, 6, 0.1f * fk + 1);
    colourOf(e, blendBetween(a, b));
    setFxScaleRange(e, 0.06f, 0.5f, 0.25f * fk + 1, 1.5f);
    e->layer = 5;
    e->ax = (fxR(4) - 2) * (12 - fk) / 12;
    e->vy = -(5 * fk + 10);
    // Derived from vy, so it must follow it. The pull back is 0.8 of the starting speed: 8 for the
    // lowest plume and 28 for the highest.
    e->ay = -0.8f * e->vy;
    fxAlpha(e, 0, 1);
  }
  for (int j = 0; j < 12; j++) {
    effectRecord* e = fxImage(m, float(x) - 4 + fxR(8), float(y), 33, fxR(0.5f) + 0.5f);
    colourOf(e, blendBetween(a, b));
    setFxScaleRange(e, 0.4f, 1, 0.4f, 1);
    // Later streaks spread less sideways, from the full range at j = 0 down to a twelfth of it at
    // j = 11, which keeps the core of the jet narrow.
    e->ax = (fxR(4) - 2) * float(12 - j) / 12;
    e->vy = -(fxR(40) + 10);
    e->layer = 5;
    fxAlpha(e, -1, 1);
  }
}

void spawnFxSmokeColumn(t_effectManager* m, int32_t x, int32_t y, int32_t) {
  if (!m) return;
  // Each puff up the column starts 8 pixels higher, ends narrower and rises faster: the lowest
  // widens to 3 with vy 0, the top one to 2.25 with vy -0.75.
  for (int k = 0; k < 4; k++) {
    float fk = float(k);
    effectRecord* e = fxImage(m, float(x), float(y) - 8 * fk, 17, fxR(1) + 1);
    setFxScaleRange(e, 1, 1, 3 - 0.25f * fk, 3);
    fxAlpha(e, 0, 1);
    e->vy = -0.25f * fk;
  }
}
