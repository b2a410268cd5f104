// Floating numbers, texts and banners.
#include "game/view/effects/floating_texts.h"

#include <cmath>
#include <cstring>

#include "engine/core/utils.h"
#include "engine/render/font.h"
#include "engine/text/dictio.h"
#include "game/rules/characters/save_slots.h"
#include "game/rules/base/game_text.h"
#include "game/view/base/fonts.h"
#include "game/view/effects/fx_recipe.h"

namespace {

// The seven places a number may take, in order of preference.
constexpr int NUMBER_PLACES = 7;
// Candidate k is (x + PLACE_DX[k], y + PLACE_DY[k]): the asked point itself, then 16 pixels below,
// four places 24 pixels to the sides, and last 16 pixels above.
constexpr float PLACE_DX[NUMBER_PLACES] = {0, 0, 24, -24, 24, -24, 0};
constexpr float PLACE_DY[NUMBER_PLACES] = {0, 16, 6, 6, -7, -7, -16};

// Walks the live records and tests an 8 by 16 box around each number-font glyph against a 20 by 16
// box around the candidate. Glyphs still waiting out their delay count too, so numbers queued
// together also keep apart.
bool placeCovered(t_effectManager* m, int32_t px, int32_t py) {
  for (int i = 0; i < m->count; i++) {
    const t_sprite& s = effectAt(m, i)->sprite;
    if (!numberFont.idb || s.idb != numberFont.idb) continue;
    if (rectsOverlap(s.x - 4, s.y - 8, s.x + 4, s.y + 8, float(px - 10), float(py - 8), float(px + 10),
                     float(py + 8)))
      return true;
  }
  return false;
}

// The value as the style writes it, within the glyphs a number may take.
void numberText(wchar* out, int size, int32_t value, bool plus) {
  // The clamp holds the text to eight glyphs, sign included, which is the size of the caller's
  // glyph array: 123456789 becomes 99999999, or +9999999 with a plus.
  int64_t v = value;
  int64_t top = plus ? 9999999 : 99999999, bottom = -9999999;
  if (v > top) v = top;
  if (v < bottom) v = bottom;
  wformat(out, size, plus ? u"+%d" : u"%d", int32_t(v));
}

}  // namespace

void spawnFxFloatingNumber(t_effectManager* m, float x, float y, int32_t value, int32_t step, int32_t style,
                           float delay) {
  if (!m || !numberFont.idb) return;
  // This is the shared font itself and not a copy, so reset clears what an earlier user set before
  // the layout starts.
  t_font& font = numberFont;
  font.reset();
  font.setAlignX(2);
  font.setAlignY(2);
  // The step shrinks before the zero test below: 40 becomes 30, while 1 truncates to 0 and is then
  // replaced by the value, giving ratio 1.
  if (easyDamage && style == 1) step = int32_t(std::trunc(double(step) * 0.75));
  if (value == 0) return;
  if (step == 0) step = value;
  // Integer division on purpose of the branches below: 19 / 20 gives 0 and sinks, 30 / 20 gives 1
  // and rises gently, 40 / 20 gives 2 and jumps. The 64-bit operands keep the lowest int32 divided
  // by -1 from overflowing.
  float ratio = float(int64_t(value) / int64_t(step));
  if (style == 5) ratio = 1.1f;
  if (style == 6) ratio = 1;

  int32_t px = 0, py = 0;
  // When all seven places are covered, px and py keep the last one tried, 16 pixels above the
  // point.
  for (int k = 0; k < NUMBER_PLACES; k++) {
    px = int32_t(std::trunc(x + PLACE_DX[k]));
    py = int32_t(std::trunc(y + PLACE_DY[k]));
    if (!placeCovered(m, px, py)) break;
  }

  uint32_t colour = 0xF0F040;
  bool plus = false;
  switch (style) {
    case 1: colour = 0xFF0000; break;
    case 2: colour = 0x00FF00, plus = true; break;
    case 3: colour = 0x7311FA; break;
    case 4: colour = 0x0C9BFF; break;
    case 5: colour = 0x00FFFF, plus = true; break;
    case 6: colour = 0xFFA000, plus = true; break;
    default: break;
  }
  font.setScale(0.35f, 0.35f);
  font.setColor(colour);
  wchar text[16];
  numberText(text, 16, value, plus);
  t_sprite glyphs[FX_NUMBER_GLYPHS];
  int count = 0;
  font.drawText(text, float(px), float(py), glyphs, &count);
  for (int i = 0; i < count; i++) {
    effectRecord* e = spawnEffect(m, float(px), float(py), FX_KIND_PARTICLE);
    // The laid-out glyph replaces the whole sprite; the record's own x and y must then be set to
    // match it.
    e->sprite = glyphs[i];
    e->layer = -1;
    e->delay = delay;
    fxAlpha(e, -2, 1);
    float fi = float(i);
    if (ratio < 1) {
      e->life = e->totalLife = 0.8f;
      setFxScale(e, 0.35f);
      e->ay = 4;
      // Closes the glyphs up by one pixel per index, so the third moves 2 pixels left.
      e->x = glyphs[i].x - fi;
    } else if (ratio == 1) {
      e->life = e->totalLife = 1;
      setFxScale(e, 0.35f);
      e->vy = -4;
      e->ay = 2;
      e->x = glyphs[i].x - fi;
    } else {
      e->sprite.setAlignY(0);
      if (style == 5) {
        e->life = e->totalLife = 1.5f;
        e->vy = -8;
        e->ay = 4;
      } else {
        e->life = e->totalLife = 0.6f;
        e->vy = -14;
        e->ay = 26;
      }
      setFxScale(e, 0.45f);
      // The jump shows glyphs at 0.45 that were laid out at 0.35, so each is pushed 2 pixels
      // further right per index.
      e->x = glyphs[i].x + 2 * fi;
    }
    // placeCovered reads sprite positions, so the sprite must sit at its final place before the
    // next number is spawned.
    e->sprite.setPos(e->x, e->y);
  }
}

void spawnFxFloatingText(t_effectManager* m, int32_t line, float x, float y, uint32_t colour) {
  if (!m || !mainFont.idb) return;
  const wchar* text = languageDictios[DICTIO_COMMON].getText(line);
  if (!text) return;
  int length = 0;
  while (text[length] && length < FX_TEXT_GLYPHS) length++;
  // At most 31 characters get past this test, so the layout fits the glyph array.
  if (length >= FX_TEXT_GLYPHS) return;
  // Works on a copy, so the scale, colour and spacing set below do not stay on mainFont.
  t_font font = mainFont;
  font.reset();
  font.setAlignX(2);
  font.setAlignY(2);
  font.setScale(0.8f, 0.8f);
  font.setColor(colour);
  font.setSpacing(-2);
  t_sprite glyphs[FX_TEXT_GLYPHS];
  int count = 0;
  font.drawText(text, x, y, glyphs, &count);
  for (int i = 0; i < count; i++) {
    effectRecord* e = spawnEffect(m, x, y, FX_KIND_PARTICLE);
    e->sprite = glyphs[i];
    e->sprite.setAlignY(0);
    e->life = e->totalLife = 1.2f;
    fxAlpha(e, -3, 1);
    e->vy = -10;
    // Against a start speed of -10 this stops the rise after 1 second; the last 0.2 seconds sink
    // slightly.
    e->ay = 10;
    e->x = glyphs[i].x;
    setFxScale(e, 0.8f);
    e->layer = -1;
    e->sprite.setPos(e->x, e->y);
  }
}

// Shows two images one after the other, each as a pair of records: a quick one growing from 0.2 to
// full size, then a still one at full size that takes over when the first runs out.
void spawnFxMatchBanner(t_effectManager* m, int32_t result) {
  if (!m) return;
  auto banner = [&](int image, float x, float y, float life, float delay, bool growing) {
    effectRecord* e = fxRecord(m, x, y, miscImages, image, life);
    e->colorFrom = e->colorTo = 0xCB7300;
    e->sprite.setColor(0xCB7300);
    e->layer = -1;
    e->delay = delay;
    if (growing) {
      setFxScaleFromTo(e, 0.2f, 1);
      fxAlpha(e, 1, 0);
    } else {
      fxAlpha(e, -10, 1);
    }
  };
  int a = result == 2 ? 224 : 187;
  float ay = result == 2 ? 220.0f : 250.0f;
  banner(a, 400, ay, 0.25f, 0, true);
  banner(a, 400, ay, 4, 0.25f, false);
  int b = result == 1 ? 189 : result == 2 ? 225 : 188;
  float bx = result == 1 ? 640.0f : result == 2 ? 550.0f : 600.0f;
  banner(b, bx, 350, 0.25f, 0.5f, true);
  // The growing record ends at 0.5 + 0.25 = 0.75 seconds, so starting at 0.74 overlaps it slightly
  // and leaves no gap.
  banner(b, bx, 350, result == 2 ? 3.5f : 3.0f, 0.74f, false);
}

void spawnFxMiscFloat190(t_effectManager* m, float x, float y) {
  if (!m) return;
  effectRecord* e = fxRecord(m, x, y, miscImages, 190, 0.5f);
  float s = fxR(1) + 1.5f;
  setFxScaleRange(e, 0.5f, 0.5f, s, s);
  fxAlpha(e, 0, 1);
  // Thrown up at 2 to 3 and pulled down by 10, it turns after 0.2 to 0.3 of its 0.5 seconds.
  e->vy = -2 - fxR(1);
  e->ay = 10;
}
