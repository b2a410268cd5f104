// Creature-bound and magic effects: each spawner lays out its records as its recipe gives them.
#include "game/view/effects/magic_effects.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/clock.h"
#include "engine/core/utils.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/view/effects/fx_recipe.h"
#include "game/rules/base/config_record.h"

namespace {

constexpr float DEGREES = 3.14159265f / 180;
// A mode tags records so that later code can find them again. spawnFxBichoAura ends records of
// mode 4 and spawnFxLocalBurst deletes those of mode 6, so reusing either number for another
// effect would remove that effect too.
constexpr int32_t FX_MODE_AURA = 4;
constexpr int32_t FX_MODE_LOCAL_BURST = 6;
constexpr int32_t FX_MODE_IMAGE_FLASH = 7;

// Draws from miscImages instead of the set fxImage uses, so the same number names another picture
// here. Callers write to the result at once without a null test, so each must have returned on a
// null manager first.
effectRecord* fxMisc(t_effectManager* m, float x, float y, int32_t image, float life) {
  return fxRecord(m, x, y, miscImages, image, life);
}

// The mask drops the top byte, so a colour carrying an alpha value is still taken as 0xRRGGBB.
// Only the sprite's colour is set; colorFrom and colorTo stay as they were.
void colourOf(effectRecord* e, uint32_t c) { e->sprite.setColor(c & 0xFFFFFF); }
// Sets both ends of the colour change and puts the sprite on the first one. Passing the same
// colour twice gives a range that holds one colour.
void colourRange(effectRecord* e, uint32_t a, uint32_t b) {
  e->colorFrom = a & 0xFFFFFF;
  e->colorTo = b & 0xFFFFFF;
  e->sprite.setColor(e->colorFrom);
}

// Every live record of that mode ends this frame.
void endRecordsOfMode(t_effectManager* m, int32_t mode) {
  for (int i = 0; i < m->count; i++) {
    effectRecord* e = effectAt(m, i);
    if (e->mode == mode) e->life = 0;
  }
}

// Every record of that mode leaves the pool at once; the records behind move up in order.
void deleteRecordsOfMode(t_effectManager* m, int32_t mode) {
  int kept = 0;
  for (int i = 0; i < m->count; i++) {
    effectRecord* e = effectAt(m, i);
    if (e->mode == mode) continue;
    if (kept != i) *effectAt(m, kept) = *e;
    kept++;
  }
  m->count = kept;
}

// Gives 0 for a missing set, an index out of range or an image that does not load, so a caller
// must test the result before dividing by it.
float imageWidth(t_idb* db, int32_t image) {
  if (!db || image < 0 || image >= db->imgs.count) return 0;
  t_img* img = db->getImage(image);
  return img ? img->width() : 0;
}
float imageHeight(t_idb* db, int32_t image) {
  if (!db || image < 0 || image >= db->imgs.count) return 0;
  t_img* img = db->getImage(image);
  return img ? img->height() : 0;
}

// Three waves of sparks rising up the creature: the level-up and the glitter.
void sparkWaves(t_effectManager* m, uint32_t bichoId, int perWave, uint32_t colour, int thirdImage) {
  for (int wave = 0; wave < 3; wave++) {
    for (int i = 0; i < perWave; i++) {
      bool last = wave == 2;
      // The last wave lives longer, from 0.5 up instead of from 0.1 up, and shows thirdImage in
      // place of image 45.
      float life = last ? fxR(0.35f) + 0.5f : fxR(0.15f) + 0.1f;
      effectRecord* e = fxImage(m, float(fxRand(20) - 10), 8, last ? thirdImage : 45, life);
      e->bichoId = bichoId;
      colourOf(e, colour);
      fxAlpha(e, 0, 1);
      e->fadeIn = 0.1f;
      e->vy = -12;
      e->delay = 0.02f * float(i);
    }
  }
}

// Shared by the two aura spawners, which check m beforehand and may adjust the record it returns.
effectRecord* auraRecord(t_effectManager* m, uint32_t bichoId, int32_t heightOffset, uint32_t colour) {
  effectRecord* e = fxImage(m, 0, float(heightOffset), 81, 1);
  e->bichoId = bichoId;
  e->spin = 90;
  fxAlpha(e, 0, 1);
  colourOf(e, colour);
  e->mode = FX_MODE_AURA;
  // The start angle follows the clock at the same rate of 90 as the spin, so an aura made anew
  // takes up the turn where the clock has it instead of jumping back to 0. At a total of 2.5 it
  // starts at 225.
  e->angle = 90 * engineClock.total;
  return e;
}

}  // namespace

void spawnFxBichoTypeBurst(t_effectManager* m, int32_t x, int32_t y, int32_t, int32_t typeIndex,
                           int32_t direction) {
  // typeIndex reads the type table directly below, so it has to be held to the table first.
  if (!m || typeIndex < 0 || typeIndex >= BICHO_TYPE_MAX) return;
  const bichoType& type = bichoTypes.records[typeIndex];
  int32_t image = type.intParam632;
  // An image number of 0 or less means the type has no burst. The upper test keeps a number from
  // the type data inside the loaded set.
  if (image <= 0 || !fxImages || image >= fxImages->imgs.count) return;
  float d = float(direction);
  for (int k = 0; k < 2; k++) {
    effectRecord* e = fxImage(m, float(x), float(y), image, fxR(0.3f) + 0.5f);
    e->sprite.setColor(uint32_t(type.intParam636) & 0xFFFFFF);
    fxAlpha(e, -1, 1);
    setFxScaleRange(e, 0.2f, 0.1f, 1.2f, 1.2f);
    e->layer = 2;
    // The direction is multiplied in as it stands, not reduced to its sign. With 1 the two pieces
    // get angles 45 and 55, vx 4 and 3.5 and vy -2 and -3; with -1 the angles and vx are mirrored
    // while both still rise.
    e->angle = 45 * d + 10 * d * float(k);
    e->vx = (4 - 0.5f * float(k)) * d;
    e->vy = -2 - float(k);
    e->ay = 4;
  }
}

// Only the creature's id is given, so the positions are small offsets tied to it through bichoId,
// not points of the room.
void spawnFxBichoSparkle(t_effectManager* m, uint32_t id, uint32_t c) {
  if (!m) return;
  effectRecord* e = fxImage(m, 0, -20, 17, 1);
  e->bichoId = id;
  e->vy = -2;
  fxAlpha(e, 0.5f, 1);
  colourOf(e, c);
  for (int k = 0; k < 3; k++) {
    e = fxImage(m, 0, -10, 25, 1);
    e->bichoId = id;
    setFxScale(e, 0.5f);
    // The first of the three stays in place and the others rise at 2 and 4, turned by 0, 90 and
    // 180 degrees.
    e->vy = -2 * float(k);
    e->angle = 90 * float(k);
    fxAlpha(e, 0, 1);
    colourOf(e, c);
  }
}

void spawnFxBichoRing(t_effectManager* m, uint32_t id, uint32_t c, int32_t) {
  if (!m) return;
  effectRecord* e = fxImage(m, 0, -25, 26, 1);
  e->bichoId = id;
  colourOf(e, c);
  setFxScaleRange(e, 0, 0.7f, 1.2f, 1.2f);
  fxAlpha(e, 0, 1);
  e->fadeIn = 0.5f;
}

// Leaves earlier auras running, unlike spawnFxBichoAura. Its record carries the aura mode too, so
// a later spawnFxBichoAura ends it.
void spawnFxBichoAuraSpin(t_effectManager* m, uint32_t id, int32_t h, uint32_t c) {
  if (!m) return;
  effectRecord* e = auraRecord(m, id, h, c);
  e->fadeIn = 0.2f;
  setFxScaleFromTo(e, 1, 1.5f);
}

void spawnFxBichoAura(t_effectManager* m, uint32_t id, int32_t h, uint32_t c) {
  if (!m) return;
  // This must come before auraRecord, or the new aura would be ended with the old ones. The search
  // goes by mode alone, so auras of other creatures end as well.
  endRecordsOfMode(m, FX_MODE_AURA);
  auraRecord(m, id, h, c);
}

void spawnFxRingYellow(t_effectManager* m, float x, float y, int32_t) {
  if (!m) return;
  effectRecord* e = fxImage(m, x, y, 25, 0.25f);
  setFxScaleFromTo(e, 0.3f, 1);
  colourOf(e, 0xFFFF00);
  fxAlpha(e, 0, 1);
}

void spawnFxSparkleViolet(t_effectManager* m, float x, float y) {
  if (!m) return;
  // Scatters the spark around the point, up to 15 to each side and 8 up or down.
  effectRecord* e = fxImage(m, x - 15 + fxR(30), y - 8 + fxR(16), 26, 0.5f);
  setFxScaleFromTo(e, 0, 0.4f);
  fxAlpha(e, -1, 1);
  colourOf(e, 0xBA7FF7);
}

void spawnFxSparkleTinted(t_effectManager* m, float x, float y, uint32_t c) {
  if (!m) return;
  effectRecord* e = fxImage(m, x - 15 + fxR(30), y - 8 + fxR(16), 24, 0.5f);
  setFxScaleFromTo(e, 0, 0.8f);
  fxAlpha(e, 0, 1);
  colourOf(e, c);
}

void spawnFxDrift(t_effectManager* m, float x, float y, float speed, int32_t image, float scale, uint32_t c) {
  if (!m) return;
  effectRecord* e = fxImage(m, x, y, image, 0.2f + fxR(0.4f));
  e->vx = speed / 20;
  // The acceleration is five times the starting speed and opposite to it, so the piece is braked
  // from the start: a speed of 40 gives vx 2 and ax -10.
  e->ax = -speed / 4;
  setFxScaleFromTo(e, scale, 0.5f * scale);
  fxAlpha(e, 0, 1);
  colourOf(e, c);
}

void spawnFxLaunchGlow(t_effectManager* m, float x, float y, int32_t d) {
  if (!m) return;
  effectRecord* e = fxImage(m, x, y, 21, 1);
  setFxScaleFromTo(e, 0.5f, 0.7f);
  fxAlpha(e, 0.4f, 1);
  e->vx = (fxR(2) + 3) * float(d);
  e->vy = fxR(0.4f) - 0.2f;
  e->ax = -2 * float(d);
  colourOf(e, 0x92A0FF);
}

void spawnFxGlowViolet(t_effectManager* m, int32_t x, int32_t y) {
  if (!m) return;
  effectRecord* e = fxImage(m, float(x), float(y), 5, 1.5f);
  setFxScaleFromTo(e, 0.3f, 1);
  fxAlpha(e, 0.3f, 2);
  colourOf(e, 0xC000FF);
  e->layer = 4;
}

void spawnFxIdleRings(t_effectManager* m, float x, float y) {
  if (!m) return;
  effectRecord* e = fxImage(m, x, y, 5, 5);
  setFxScaleRange(e, 0.4f, 0.2f, 2.4f, 1.2f);
  fxAlpha(e, 0.6f, 1);
  // The large, long-lived ring waits, so the small one made after it is seen first.
  e->delay = 0.5f;
  colourOf(e, 0x94A126);
  e = fxImage(m, x, y, 5, 1);
  setFxScaleRange(e, 0.2f, 0.2f, 0.8f, 0.6f);
  fxAlpha(e, 0.3f, 1);
  colourOf(e, 0x94A126);
}

void spawnFxGlowBlue(t_effectManager* m, int32_t x, int32_t y) {
  if (!m) return;
  effectRecord* e = fxImage(m, float(x), float(y), 6, 1 + fxR(0.5f));
  setFxScaleRange(e, 0.3f, 0.2f, 0.6f, 0.4f);
  fxAlpha(e, 0.5f, 1);
  e->fadeIn = 0.3f;
  e->vy = 1;
  e->ay = 2;
  colourOf(e, 0x0198F1);
}

void spawnFxRingBlue(t_effectManager* m, float x, float y) {
  if (!m) return;
  effectRecord* e = fxImage(m, x, y, 26, 0.3f);
  setFxScaleRange(e, 0, 0, 1.7f, 1.3f);
  fxAlpha(e, -1, 1);
  colourOf(e, 0x5536D8);
}

void spawnFxDrip(t_effectManager* m, float x, float y, uint32_t colour) {
  if (!m) return;
  effectRecord* e = fxImage(m, x, y, 44, 0.5f);
  fxAlpha(e, -2, 1);
  colourOf(e, colour);
  e->vy = 4;
}

void spawnFxBichoSteam(t_effectManager* m, int32_t x, int32_t y, uint32_t id, uint32_t colour) {
  if (!m) return;
  effectRecord* e = fxImage(m, float(x), float(y), 21, 0.6f);
  colourOf(e, colour);
  setFxScaleFromTo(e, 0.1f, 0.4f);
  e->bichoId = id;
  fxAlpha(e, 0.5f, 1);
  e->fadeIn = 0.3f;
  e->ay = -6;
}

// The two coordinates are not used: the glow sits at a fixed offset on the creature. Since other
// styles return here, the default branch below is style 2 alone.
void spawnFxBichoAuraColors(t_effectManager* m, int32_t, int32_t, uint32_t id, int32_t style) {
  if (!m || style < 0 || style > 2) return;
  effectRecord* e = fxImage(m, 0, -26, 54, fxR(0.5f) + 1);
  e->bichoId = id;
  fxAlpha(e, -3, 1);
  e->fadeIn = 0.4f;
  e->layer = 2;
  switch (style) {
    case 0:
      setFxScaleFromTo(e, 0.4f, 1);
      colourRange(e, 0xFFFF00, 0x800000);
      break;
    case 1:
      // Style 1 shrinks, where the other two grow.
      setFxScaleFromTo(e, 1, 0.4f);
      colourRange(e, 0xAC6ED4, 0x571996);
      break;
    default:
      setFxScaleFromTo(e, 0.4f, 1);
      colourRange(e, 0xFFFFFF, 0x99FAFB);
      break;
  }
}

void spawnFxSwirl(t_effectManager* m, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!m) return;
  // Adding in 64 bits keeps the sum of two large coordinates from overflowing before it is halved.
  int64_t cx = (int64_t(x1) + x2) / 2, cy = (int64_t(y1) + y2) / 2;
  for (int i = 1; i <= 23; i++) {
    // Steps of 60 degrees give six directions, gone round almost four times while s shrinks from
    // 1.18 to 0.74. For a box 200 wide the first cloud lies 118 right of the centre, before the
    // random shift.
    float a = 60 * float(i - 1) * DEGREES;
    float s = 1.2f - 0.02f * float(i);
    float px = float(cx), py = float(cy);
    // The 7th, 14th and 21st clouds keep the centre, so the middle of the ring is filled as well.
    if (i % 7 != 0) {
      px = std::trunc(float(cx) + std::cos(a) * float(int64_t(x2) - x1) / 2 * s);
      py = std::trunc(float(cy) + std::sin(a) * float(int64_t(y2) - y1) / 2 * s);
    }
    px += float(fxRand(40) - 20);
    py += float(fxRand(40) - 20);
    effectRecord* e = fxImage(m, px, py, 17, 3);
    setFxScaleFromTo(e, 6 * s, 10 * s);
    fxAlpha(e, -2, 1);
    e->fadeIn = 0.3f;
    // The delay falls from 4.8 to 0.4, so the inner, smaller clouds made last appear first and the
    // swirl grows outward.
    e->delay = 5 - 0.2f * float(i);
    // Multiplying by 0x010101 copies one byte into all three channels and gives a grey: 200
    // becomes 0xC8C8C8.
    colourOf(e, uint32_t(fxRand(120) + 128) * 0x010101u);
  }
}

void spawnFxLevelUp(t_effectManager* m, uint32_t id) {
  if (!m) return;
  // This makes 360 records at once, the last of each wave delayed by 2.38.
  sparkWaves(m, id, 120, 0xFFFF80, 50);
}

void spawnFxBichoGlitter(t_effectManager* m, uint32_t id, uint32_t c) {
  if (!m) return;
  sparkWaves(m, id, 40, c, 43);
}

void spawnFxVioletFlash(t_effectManager* m, int32_t x, int32_t y) {
  if (!m) return;
  const uint32_t violet = 0xA454E8;
  effectRecord* e = fxImage(m, float(x), float(y), 26, 0.3f);
  setFxScaleFromTo(e, 1, 6);
  fxAlpha(e, -1, 1);
  colourOf(e, violet);
  e = fxImage(m, float(x), float(y), 29, 0.5f);
  setFxScaleFromTo(e, 0.2f, 1);
  fxAlpha(e, -1, 1);
  colourOf(e, violet);
  for (int k = 0; k < 32; k++) {
    e = fxImage(m, float(x), float(y), 33, fxR(0.2f) + 0.8f);
    // The division is done in whole numbers, so the directions are whole degrees: the exact step
    // is 11.25, but k = 1 gives 11 and k = 3 gives 33.
    float a = float(360 * k / 32) * DEGREES;
    float speed = float(fxRand(8) + 2);
    e->vx = speed * std::cos(a);
    e->vy = speed * std::sin(a);
    fxAlpha(e, -1, 1);
    colourOf(e, violet);
  }
}

void spawnFxStarBurst(t_effectManager* m, int32_t x, int32_t y) {
  if (!m) return;
  effectRecord* e = fxImage(m, float(x), float(y), 26, 0.5f);
  colourOf(e, 0xFFFF00);
  fxAlpha(e, 0, 1);
  e->fadeIn = 0.15f;
  setFxScaleFromTo(e, 0, 2);
  for (int k = 0; k < 16; k++) {
    e = fxImage(m, float(x), float(y), 24, 1.5f);
    colourOf(e, 0xFFFF00);
    fxAlpha(e, 0, 1);
    e->fadeIn = 0.15f;
    setFxScaleFromTo(e, 0.1f, 0.3f);
    // The stars start upward or level with a sideways speed to either side, and ay then pulls them
    // down.
    e->vx = fxR(8) - 4;
    e->vy = -fxR(8);
    e->ay = 8;
  }
}

void spawnFxRingsAndGlow(t_effectManager* m, int32_t x, int32_t y, float duration) {
  // Every life and delay below is worked out from duration, so a NaN or infinite value would
  // spread into all the records.
  if (!m || !std::isfinite(duration)) return;
  for (int k = 0; k < 4; k++) {
    // Life and delay add up to duration for each ring, so the rings start one after another and
    // close together. A duration of 6 gives lives 6, 5, 4, 3 and delays 0, 1, 2, 3.
    effectRecord* e = fxImage(m, float(x), float(y), 26, duration - float(k) * duration / 6);
    e->delay = float(k) * duration / 6;
    setFxScaleFromTo(e, 2, 0);
    fxAlpha(e, 1, 0.5f);
  }
  effectRecord* e = fxImage(m, float(x), float(y), 29, duration);
  setFxScaleFromTo(e, 0, 1);
}

void spawnFxGlowShrink(t_effectManager* m, int32_t x, int32_t y) {
  if (!m) return;
  effectRecord* e = fxImage(m, float(x), float(y), 29, 0.3f);
  setFxScaleFromTo(e, -2, 1);
  fxAlpha(e, 0, 1);
}

void spawnFxDarkRing(t_effectManager* m, int32_t x, int32_t y) {
  if (!m) return;
  effectRecord* e = fxImage(m, float(x), float(y), 54, 0.25f);
  setFxScaleFromTo(e, 1, 6);
  colourOf(e, 0x620527);
  fxAlpha(e, -4, 1);
  for (int k = 0; k < 32; k++) {
    e = fxImage(m, float(x), float(y), 17, fxR(0.5f) + 0.5f);
    float speed = float(fxRand(30));
    float a = -float(fxRand(360)) * DEGREES;
    e->vx = speed * std::cos(a);
    e->vy = speed * std::sin(a);
    setFxScaleFromTo(e, 2, 4);
    colourOf(e, 0x620527);
    fxAlpha(e, 0, 1);
  }
}

void spawnFxGlint(t_effectManager* m, int32_t x, int32_t y) {
  if (!m) return;
  effectRecord* e = fxImage(m, float(x - 24 + fxRand(48)), float(y - fxRand(60)), 50, 1);
  e->fadeIn = 0.25f;
  fxAlpha(e, -1, 1);
  e->layer = -1;
  setFxScale(e, fxR(0.5f) + 0.5f);
}

void spawnFxSparkFall(t_effectManager* m, int32_t x, int32_t y) {
  if (!m) return;
  effectRecord* e = fxImage(m, float(x), float(y), 50, 3.5f);
  e->angle = 30;
  fxAlpha(e, -20, 1);
  e->fadeIn = fxR(0.4f);
  e->vx = -1;
  e->vy = -12;
  e->ax = fxR(0.2f) + 2;
  e->ay = fxR(2.2f) + 1.7f;
  // Mirrors the path from x 401 on. At 400 the spark starts left at -1 and is pulled right; at 401
  // it starts right at 1 and is pulled left.
  if (x >= 401) {
    e->vx = -e->vx;
    e->ax = -e->ax;
  }
}

void spawnFxTwinkle(t_effectManager* m, int32_t x, int32_t y) {
  if (!m) return;
  effectRecord* e = fxImage(m, float(x), float(y), 24, 1);
  colourRange(e, 0xF8CE00, 0xF8CE00);
  e->fadeIn = 0.25f;
  e->layer = -1;
  fxAlpha(e, -3, 1);
  e->spin = 85;
}

void spawnFxDarkRiseAt(t_effectManager* m, int32_t x, int32_t y, float delay) {
  if (!m) return;
  for (int pair = 0; pair < 2; pair++) {
    // Drawn once for each pair, so image 45 and image 52 rise from the same spot.
    float px = float(x - 16 + fxRand(32));
    for (int image : {45, 52}) {
      effectRecord* e = fxImage(m, px, float(y), image, fxR(0.4f) + 0.6f);
      if (image == 52) setFxScaleFromTo(e, 0.3f, 1);
      e->vy = -32;
      fxAlpha(e, -2, 1);
      colourOf(e, 0x680526);
      e->delay = delay;
    }
  }
}

void spawnFxDarkRise(t_effectManager* m, int32_t x, int32_t y) {
  if (!m) return;
  // Each call makes four records, so this makes 64, with delays from 0 to 0.75.
  for (int k = 0; k < 16; k++) spawnFxDarkRiseAt(m, x, y, 0.05f * float(k));
}

void spawnFxSpiral(t_effectManager* m, uint32_t id, uint32_t c) {
  if (!m) return;
  effectRecord* e = fxImage(m, 0, 0, 50, 3, FX_KIND_SPIRAL);
  e->bichoId = id;
  e->vx = 30;
  e->ax = 10;
  e->vy = 0.25f;
  colourRange(e, c, c);
  fxAlpha(e, -3, 1);
  e->fadeIn = 0.1f;
}

void spawnFxMiscRings71(t_effectManager* m, int32_t x, int32_t y, uint32_t id) {
  if (!m) return;
  for (int k = 0; k < 3; k++) {
    effectRecord* e = fxMisc(m, float(x), float(y), 71, 0.25f);
    setFxScaleFromTo(e, 5, 1);
    fxAlpha(e, 1, -1);
    e->bichoId = id;
    // The delay step of 0.1 is shorter than the life of 0.25, so the rings overlap.
    e->delay = 0.1f * float(k);
  }
}

void spawnFxMiscFlare74(t_effectManager* m, int32_t x, int32_t y, uint32_t id) {
  if (!m) return;
  for (int k = 0; k < 3; k++) {
    effectRecord* e = fxMisc(m, float(x), float(y), 74, 0.5f);
    setFxScaleFromTo(e, 3, 1);
    fxAlpha(e, 1, -1);
    colourOf(e, 0xFF8000);
    // The three flares start at 0.5, 0.7 and 0.9. The last ends at 1.4, just when the first pulse
    // of the next loop starts, so changing these times means changing the 1.4 below.
    e->delay = 0.5f + 0.2f * float(k);
    e->bichoId = id;
  }
  for (int k = 0; k < 6; k++) {
    effectRecord* e = fxMisc(m, float(x), float(y), 74, 0.3f);
    fxAlpha(e, -2, 1);
    colourOf(e, 0xFF8000);
    // Pulses start every 0.5 and live 0.3, which leaves a gap of 0.2 between them. The last starts
    // at 3.9.
    e->delay = 1.4f + 0.5f * float(k);
    e->bichoId = id;
  }
}

// Three streams of 20 sparks start to the right of the creature and fly left toward it. Within a
// stream one starts every 0.05 and lives 0.3, so about six show at a time.
void spawnFxBichoBlueSparks(t_effectManager* m, uint32_t id) {
  if (!m) return;
  for (int set = 0; set < 3; set++) {
    for (int j = 0; j < 20; j++) {
      effectRecord* e = nullptr;
      if (set == 0) {
        e = fxImage(m, 60, -20, 52, 0.3f);
        setFxScale(e, 0.8f);
      } else if (set == 1) {
        e = fxImage(m, 90, -float(fxRand(40)), 45, 0.3f);
        e->angle = 90;
      } else {
        e = fxImage(m, 60, float(fxRand(20) - 30), 6, 0.3f);
        setFxScaleFromTo(e, 0.8f, 0.4f);
      }
      e->bichoId = id;
      e->delay = 0.05f * float(j);
      fxAlpha(e, -3, 1);
      e->vx = -40;
      e->vy = 0;
      colourOf(e, 0x92A0FF);
      e->fadeIn = 0.15f;
    }
  }
}

void spawnFxFeathers(t_effectManager* m, uint32_t id) {
  if (!m) return;
  for (int k = 0; k < 20; k++) {
    effectRecord* e = fxImage(m, 15, -18, 44, 1);
    e->bichoId = id;
    float u = fxR(20) + 10;
    e->angle = 90 + u;
    // The cosine of 180 - u is negative, so vx comes out positive and vy negative: the feathers
    // fly right and slightly up. For u = 20 the angle is 110, vx about 7.5 and vy about -1.4, and
    // ay then brings them down.
    e->vx = -8 * std::cos((180 - u) * DEGREES);
    e->vy = -4 * std::sin((180 - u) * DEGREES);
    e->delay = 0.1f * float(k);
    e->spin = -30;
    e->ay = 1;
    setFxScaleRange(e, 0.6f, 1, 2.5f, 1.5f);
    fxAlpha(e, -2, 1);
    colourOf(e, 0xECB158);
  }
}

// Makes one mote a call, placed by the clock on an ellipse 12 by 3 around a point 45 above the
// creature's origin. Repeated calls draw the orbit, one turn taking about 1.57 of clock time.
void spawnFxOrbitMote(t_effectManager* m, uint32_t id) {
  if (!m) return;
  float t = engineClock.total;
  effectRecord* e = fxImage(m, 12 * std::cos(4 * t), 3 * std::sin(4 * t) - 45, 52, 0.5f);
  e->bichoId = id;
  e->fadeIn = 0.1f;
  fxAlpha(e, -2, 1);
  e->layer = 2;
  setFxScale(e, fxR(0.1f) + 0.1f);
  e->vx = fxR(2) - 1;
  e->vy = fxR(2) - 1;
  colourOf(e, 0x8E60E1);
}

void spawnFxBichoGoldRing(t_effectManager* m, int32_t x, int32_t y, uint32_t id) {
  if (!m) return;
  effectRecord* e = fxImage(m, float(x), float(y), 26, 1);
  e->bichoId = id;
  setFxScaleFromTo(e, 0.2f, 1);
  colourOf(e, 0xD87204);
  fxAlpha(e, -1, 1);
  e->fadeIn = 0.2f;
}

void spawnFxGreenBurst(t_effectManager* m, int32_t x, int32_t y) {
  if (!m) return;
  for (int k = 0; k < 8; k++) {
    effectRecord* e = fxImage(m, float(x), float(y), 50, fxR(0.5f) + 0.5f);
    e->spin = float(fxRand(600) - 300);
    e->vy = -float(k);
    e->vx = 1 - fxR(2);
    colourOf(e, 0xA1E83A);
    fxAlpha(e, -2, 1);
  }
}

void spawnFxRingBurst(t_effectManager* m, int32_t x, int32_t y, int32_t set) {
  // A set outside the table makes nothing.
  if (!m || set < 0 || set > 4) return;
  static const uint32_t colours[5][3] = {{0x5847AF, 0x6947AF, 0x4B3872},
                                         {0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
                                         {0x687533, 0x9BA963, 0xC7DD60},
                                         {0xFFFF00, 0xFF8000, 0xFF0000},
                                         {0xFFFFFF, 0xFFFFFF, 0xFFFFFF}};
  // Set 4 uses only the first two colours of its row.
  int rings = set == 4 ? 2 : 3;
  for (int k = 0; k < rings; k++) {
    // Later rings live shorter but grow larger, so they spread faster. Set 0 gives lives 0.5, 0.4,
    // 0.3 and end scales 6, 10, 14. In set 3 the lives are 0.3, 0.2, 0.1, so a fourth ring there
    // would have practically none left.
    float fk = float(k), life, end;
    if (set == 0) {
      life = 0.5f - 0.1f * fk;
      end = 6 + 4 * fk;
    } else if (set == 3) {
      life = 0.3f - 0.1f * fk;
      end = 6 + fk;
    } else {
      life = 0.8f - 0.1f * fk;
      end = 6 + 6 * fk;
    }
    effectRecord* e = fxImage(m, float(x), float(y), 26, life);
    fxAlpha(e, -1, 1);
    colourOf(e, colours[set][k]);
    setFxScaleFromTo(e, 0.5f, end);
  }
}

void spawnFxOrb(t_effectManager* m, int32_t x, int32_t y, float delay) {
  if (!m) return;
  effectRecord* e = fxImage(m, float(x), float(y), 64, fxR(0.2f) + 0.8f);
  colourOf(e, 0x8523C9);
  e->vy = -2;
  e->ay = -8;
  // A NaN or infinite delay counts as 0, which leaves only the random part.
  e->delay = fxR(0.2f) + (std::isfinite(delay) ? delay : 0);
  setFxScale(e, fxR(0.2f) + 0.5f);
}

void spawnFxOrbRow(t_effectManager* m, int32_t x, int32_t y, int32_t width) {
  if (!m) return;
  // A negative width counts as its size; a width of 0 places every orb at x.
  int64_t w = std::llabs(int64_t(width));
  for (int k = 0; k < 8; k++) {
    int64_t offset = w > 0 ? int64_t(viewRand()) % w : 0;
    // The row is centred on x: at x 300 with a width of 100, an offset of 30 puts the orb at 280.
    spawnFxOrb(m, int32_t(int64_t(x) - w / 2 + offset), y, 0.12f * float(k));
  }
}

// Six motes leave the centre one after another, 0.4 apart, around a slowly growing ring. Kind 1
// has its own colour and every other kind is red.
void spawnFxOrbBurst(t_effectManager* m, int32_t x, int32_t y, int32_t kind) {
  if (!m) return;
  uint32_t c = kind == 1 ? 0x5367FD : 0xFF0000;
  for (int k = 0; k < 6; k++) {
    float a = fxR(360) * DEGREES;
    float vx = 2 * std::cos(a), vy = 2 * std::sin(a);
    // The start point is moved along the mote's own velocity, 0.4 out from the centre.
    effectRecord* e = fxImage(m, float(x) + 0.2f * vx, float(y) + 0.2f * vy, 64, fxR(0.3f) + 1);
    setFxScaleFromTo(e, 0.3f, 0.6f);
    colourRange(e, c, c);
    fxAlpha(e, -1, 1);
    e->fadeIn = 0.4f;
    e->delay = 0.4f * float(k);
    e->vx = vx;
    e->vy = vy;
  }
  effectRecord* e = fxImage(m, float(x), float(y), 26, 2.5f);
  colourRange(e, c, c);
  fxAlpha(e, -2, 1);
  e->fadeIn = 1;
  setFxScaleFromTo(e, 0.2f, 0.8f);
}

void spawnFxSlashSweep(t_effectManager* m, int32_t x, int32_t y, int32_t direction, int32_t) {
  if (!m) return;
  // A direction of 0 counts as right here, while spawnFxSlashSweepWide makes nothing for it.
  float d = direction < 0 ? -1.0f : 1.0f;
  for (int k = 0; k < 5; k++) {
    // The row starts one step behind the point: with x 100 facing right the slashes stand at 85,
    // 100, 115, 130 and 145, the front ones faster.
    effectRecord* e = fxImage(m, float(x) + 15 * d * float(k - 1), float(y), 92, 0.2f);
    e->fadeIn = 0.1f;
    fxAlpha(e, 0.2f, 1);
    if (d < 0) e->sprite.setFlipX(1);
    e->vx = (30 + 3 * float(k)) * d;
  }
}

void spawnFxSlashSweepWide(t_effectManager* m, int32_t limitX, int32_t startX, int32_t y, int32_t direction,
                           uint32_t colour) {
  // The direction counts by its sign; a room's width needs 53 steps, so 64 is the most made.
  if (!m || direction == 0) return;
  int64_t d = direction < 0 ? -1 : 1;
  // The row begins 40 behind startX and runs on against the direction until it passes limitX. With
  // startX 400, limitX 100 and direction 1 it stands at 360, 340 and so on down to 100, 14
  // records. The 64-bit x cannot overflow near the ends of the int32 range.
  int64_t x = int64_t(startX) - 40 * d;
  uint32_t c = colour & 0xFFFFFF;
  for (int k = 0; k < FX_SLASH_WIDE_MAX; k++) {
    effectRecord* e = fxImage(m, float(x), float(y), 93, 0.2f);
    fxAlpha(e, 0.5f, 1);
    if (d < 0) e->sprite.setFlipX(1);
    // The speed drops by 2 a step, reaches 0 at the eleventh record and is reversed after that.
    e->vx = float((20 - 2 * k) * d);
    e->sprite.setAlign(2, 1);
    colourRange(e, c, c);
    x -= 20 * d;
    // Tested after a record is made, so at least one appears even when the limit is already
    // passed.
    if (d > 0 ? x < limitX : x > limitX) return;
    // The factor builds up along the row, so each slash is darker than the one before.
    c = scaleColor(c, 0.9f);
  }
}

void spawnFxLocalBurst(t_effectManager* m, int32_t x, int32_t y, int32_t style, int32_t player) {
  // Shown only when player is this machine's own uniqueId; for the others the call does nothing.
  if (!m || player != config.uniqueId) return;
  if (style == 1) {
    // Takes away what styles 0 and 2 left, including motes still waiting out their delay, before
    // the closing rings are made. Those rings do not carry the mode, so a later style 1 leaves
    // them alone.
    deleteRecordsOfMode(m, FX_MODE_LOCAL_BURST);
    for (int k = 0; k < 3; k++) {
      effectRecord* e = fxImage(m, float(x), float(y), 26, 0.5f - 0.1f * float(k));
      setFxScaleFromTo(e, 0.25f, 3 + 2 * float(k));
      fxAlpha(e, -1, 1);
      colourOf(e, 0x00FF00);
    }
    return;
  }
  if (style != 0 && style != 2) return;
  for (int k = 0; k < 6; k++) {
    float a = fxR(360) * DEGREES;
    float vx = 2 * std::cos(a), vy = 2 * std::sin(a);
    effectRecord* e = fxImage(m, float(x) + 0.2f * vx, float(y) + 0.2f * vy, 64, fxR(0.3f) + 1);
    setFxScaleFromTo(e, 0.3f, 0.6f);
    colourRange(e, 0x00FF00, 0x00FF00);
    fxAlpha(e, -1, 1);
    e->fadeIn = 0.4f;
    e->delay = 0.4f * float(k);
    e->vx = vx;
    e->vy = vy;
    // Both the motes and the centre picture need this mode, or style 1 would not find them.
    e->mode = FX_MODE_LOCAL_BURST;
  }
  effectRecord* e = fxMisc(m, float(x), float(y), style == 2 ? 233 : 232, 2.5f);
  colourOf(e, 0x00FF00);
  fxAlpha(e, -2, 1);
  e->fadeIn = 1;
  setFxScaleFromTo(e, 0.2f, 0.8f);
  e->mode = FX_MODE_LOCAL_BURST;
}

void spawnFxWingPair(t_effectManager* m, int32_t x, int32_t y, int32_t) {
  if (!m) return;
  for (int side : {-1, 1}) {
    effectRecord* e = fxImage(m, float(x + 10 * side), float(y - 32), 4, 0.6f);
    if (side > 0) e->sprite.setFlipX(1);
    setFxScale(e, 0.5f);
    fxAlpha(e, -1, 1);
    e->vx = 5 * float(side);
    e->ay = 20;
    e->spin = -60 * float(side);
  }
}

effectRecord* spawnFxImageFlashAt(t_effectManager* m, int32_t x, int32_t y, float angle, float life, float size,
                                  int32_t style, int32_t) {
  // Written as !(size > 0) so that NaN is refused along with 0 and negative sizes. The result is
  // then null, which a caller has to test before adjusting the record.
  if (!m || !(size > 0) || !std::isfinite(size)) return nullptr;
  int32_t image = style == 1 ? 100 : 99;
  effectRecord* e = fxImage(m, float(x), float(y), image, life);
  e->sprite.setAlign(0, 2);
  e->sprite.setPivot(0, 0.9f * imageHeight(fxImages, 99));
  float w = imageWidth(fxImages, image);
  // Scales the picture so that it is size wide: a size of 60 with an image 120 wide gives 0.5.
  // With no known width, size itself becomes the scale, which avoids dividing by 0.
  setFxScale(e, w > 0 ? size / w : size);
  e->mode = FX_MODE_IMAGE_FLASH;
  e->angle = angle;
  return e;
}

void spawnFxImageFlash(t_effectManager* m, int32_t x, int32_t y, int32_t size, int32_t) {
  if (!m) return;
  // Twelve flashes 30 degrees apart make a full circle, each 1.2 times size long across its image:
  // 50 gives 60. A size of 0 or less makes none.
  for (int k = 0; k < 12; k++) spawnFxImageFlashAt(m, x, y, 30 * float(k), 0.5f, float(size) * 1.2f, 1, 0);
}

void spawnFxFlare103(t_effectManager* m, int32_t x, int32_t y, int32_t, int32_t floorLine) {
  if (!m) return;
  effectRecord* e = fxImage(m, float(x), float(y), 103, 3);
  e->kind = FX_KIND_FLARE;
  // Only the flare gets the floor line; the six pieces made after it do not.
  e->floorY = floorLine;
  for (int k = 0; k < 6; k++) {
    e = fxImage(m, float(x), float(y + 15), 52, 1);
    setFxScaleRange(e, 0.15f, 0.3f, 0.6f, 0.6f);
    e->layer = 3;
    e->vx = fxR(10) - 5;
    // Opposite to the piece's own vx, so the sideways motion is braked whichever way it goes.
    e->ax = -e->vx;
    e->vy = float(k) + 3;
    fxAlpha(e, -1, 1);
    e->delay = 1.1f;
  }
}

void spawnFxSpark106(t_effectManager* m, int32_t x, int32_t y, int32_t) {
  if (!m) return;
  for (int k = 0; k < 10; k++) {
    effectRecord* e = fxImage(m, float(x - 10 + fxRand(20)), float(y + 15), 106, 0.4f);
    setFxScale(e, fxR(0.3f) + 0.1f);
    e->spin = float(fxRand(50));
    e->vy = float(fxRand(10) + 20);
    // The inner draw picks how far the delay may reach back from 2: if it gives 1, the bound is
    // 1.5 and the delay falls between 0.5 and 2. More sparks therefore start late than early, and
    // the delay does not drop below 0.
    e->delay = 2 - fxR(fxR(1.5f) + 0.5f);
    fxAlpha(e, 0.5f, 1);
  }
}
