// The effect manager: spawning into the pool, the per-frame update of every motion kind, the
// layered drawing, the room lights and light points, the shake, the one-frame sprite lists, and
// the immediate draws.
#include "game/view/effects/effect_manager.h"

#include <cmath>
#include <cstring>

#include "engine/core/clock.h"
#include "engine/render/font.h"
#include "engine/render/idb.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/view/effects/view_random.h"
#include "game/view/room/view_frame.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/shared_images.h"
#include "game/view/base/sound.h"
#include "game/view/room/lighting.h"
#include "game/view/room/lit_sprites.h"
#include "game/view/room/room_display.h"
#include "game/view/room/room_draw.h"

// Keeps visual effects in a fixed pool of records and moves, draws and lights them. Spawners take
// a zeroed record from spawnEffect and fill in its life, layer, speeds and ranges; updateEffects
// steps the records by kind and drops the finished ones, and drawEffects paints one layer per
// call. Light records are skipped there and handed to the room's lighting by addFxLightsToRoom.
// Beside the pool the manager collects sprites and light points to be drawn later, while the
// remaining draw functions work straight away and leave no record behind.
t_effectManager* curEffectManager = nullptr;
fxCallRecord fxCallLog[FXC_COUNT] = {};

namespace {

constexpr int FIRE_FRAMES = 60;
constexpr int FX_PULSE_RING = 33;
constexpr int FX_PULSE_RING_ADD = 43;
constexpr int FX_SPIRAL_SPARK = 50;
constexpr int FX_GLOW_CLOUD = 5;
constexpr int FX_LIGHT_POINT = 29;
constexpr int WOBBLE_STRIPS = 32;
constexpr float SHAKE_MAX = 64.0f;

effectRecord scratch;

// 1 - p rising in, p - 1 fading out, invisible for the rest of the cycle.
float ringTransparency(float p) {
  if (p > 0 && p <= 1) return 1 - p;
  if (p > 1 && p < 2) return p - 1;
  return 1;
}

bool hasImage(t_idb* db, int image) { return db && image >= 0 && image < db->imgs.count; }

// Resets the sprite, so callers can use one sprite for several images; when the image is missing
// the sprite is left untouched and the caller has to skip the draw.
bool centredImage(t_sprite& s, t_idb* db, int image, float x, float y) {
  if (!hasImage(db, image)) return false;
  s.reset();
  s.setImage(db, image);
  s.setAlign(2, 2);
  s.setPos(x, y);
  return true;
}

// Blends the three low bytes separately and leaves the top one 0. Halfway from 0xFF0000 to
// 0x0000FF the outer two come to 127.5, cut to 127: 0x7F007F.
uint32_t lerpColour(uint32_t from, uint32_t to, float t) {
  uint32_t out = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    float a = float((from >> shift) & 0xFF), b = float((to >> shift) & 0xFF);
    int v = int(a + (b - a) * t);
    if (v < 0) v = 0;
    if (v > 255) v = 255;
    out |= uint32_t(v) << shift;
  }
  return out;
}

// Transparency of kinds 0 and 5: the range over the life, then the fade-in.
float rangedAlpha(const effectRecord& r, float t) {
  float a = r.alphaFrom + (r.alphaTo - r.alphaFrom) * t;
  if (r.fadeIn != 0) {
    // A range may start below 0; lifting it to 0 keeps the fade-in at its full strength. With
    // fadeIn 0.3, being 0.15 s in adds 0.5.
    if (a < 0) a = 0;
    float e = r.totalLife - r.life;
    if (e < r.fadeIn) a += 1 - e / r.fadeIn;
  }
  return a;
}

float lifeFraction(const effectRecord& r) {
  return r.totalLife != 0 ? (r.totalLife - r.life) / r.totalLife : 1.0f;
}

bichoClient* followed(uint32_t id) { return findClientBicho(&theRoomDisplay.bichos, id); }

// The sparks a spiral sheds, spawned after the update loop so the loop's records stay put.
struct spiralSpark {
  float x, y;
  int32_t layer;
  uint32_t colour;
};
spiralSpark pendingSparks[EFFECT_RECORD_MAX];
int pendingSparkCount = 0;

void updateEffect(effectRecord& r, float dt) {
  r.delay -= dt;
  if (r.delay > 0) return;
  r.delay = 0;
  r.life -= dt;
  // Exactly 0 is the mark by which updateEffects removes a record, so life must not stay negative.
  if (r.life < 0) r.life = 0;
  t_sprite& s = r.sprite;
  switch (r.kind) {
    case FX_KIND_PARTICLE: {
      r.x += r.vx * dt * 10;
      r.y += r.vy * dt * 10;
      float ox = 0, oy = 0;
      if (r.bichoId) {
        // x and y are an offset from the creature here; once it is no longer found, the particle
        // ends too.
        bichoClient* c = followed(r.bichoId);
        if (!c) {
          r.life = 0;
          return;
        }
        ox = c->x;
        oy = c->y;
      }
      r.vx += r.ax * dt;
      r.vy += r.ay * dt;
      s.setPos(r.x + ox, r.y + oy);
      r.angle += r.spin * dt;
      s.setAngle(r.angle);
      float t = lifeFraction(r);
      s.setScaleXY(r.scaleXFrom + (r.scaleXTo - r.scaleXFrom) * t, r.scaleYFrom + (r.scaleYTo - r.scaleYFrom) * t);
      s.setAlpha(rangedAlpha(r, t));
      // Both colours 0 means the sprite keeps the colour it was given.
      if (r.colorFrom || r.colorTo) s.setColor(lerpColour(r.colorFrom, r.colorTo, t));
      if ((r.mode == FX_MODE_BOUNCE || r.mode == FX_MODE_SETTLE) && r.y > float(r.floorY)) {
        r.y = float(r.floorY);
        if (r.mode == FX_MODE_BOUNCE) {
          r.vy = -0.75f * r.vy;
        } else {
          // y grows downwards, so a landing speed is positive. Landing at 8 rebounds at -2;
          // landing at 4 would rebound at -1, which is slower than 1.5 and becomes 0.
          r.vy = -0.25f * r.vy;
          if (r.vy > -1.5f) r.vy = 0;
        }
      }
      break;
    }
    case FX_KIND_GLOW: {
      r.x += r.vx * dt;
      r.y += r.vy * dt;
      s.setPos(r.x, r.y);
      r.radius += 0.8f * dt;
      if (r.radius > 1) r.radius = 1;
      s.setScale(r.radius);
      r.angle += r.spin * dt * 3;
      r.spin *= 1 - dt;
      s.setAngle(r.angle);
      if (r.layer == 4) r.fade += dt;
      else if (r.layer == 2) r.fade += r.fade <= 0.8f ? dt * 0.25f : dt / 12;
      s.setAlpha(r.fade < 0.4f ? 0.4f : r.fade);
      break;
    }
    case FX_KIND_CHUNK:
      r.x += r.vx * dt * 10;
      r.y += r.vy * dt * 10;
      s.setPos(r.x, r.y);
      s.setAngle(r.angle);
      r.angle += r.spin * dt;
      s.setAlpha(r.fade);
      r.fade += 2 * dt;
      r.vy += 10 * dt + r.ay * dt;
      break;
    case FX_KIND_LIGHT:
      r.life -= dt;
      if (r.life < 0) r.life = 0;
      break;
    case FX_KIND_SPIRAL: {
      float e = r.totalLife - r.life;
      float t = lifeFraction(r);
      r.y -= r.vy * e;
      // A spiral reads its fields in its own way: vx is the radius of the turn and ax its speed in
      // radians per second, while 1 - t narrows the turn to nothing at the end.
      float th = e * r.ax;
      float dx = r.x + r.vx * std::cos(th) * (1 - t);
      float dy = r.y + 3 * std::sin(th) * (1 - t);
      if (r.bichoId) {
        if (bichoClient* c = followed(r.bichoId)) {
          dx += c->x;
          dy += c->y;
        }
      }
      s.setPos(dx, dy);
      s.setScale(2);
      r.layer = r.y < dy ? 0 : 4;
      s.setAlpha(rangedAlpha(r, t));
      if (cycle50ms == 0 && pendingSparkCount < EFFECT_RECORD_MAX)
        pendingSparks[pendingSparkCount++] = spiralSpark{dx, dy, r.layer, r.colorFrom};
      break;
    }
    default:
      break;
  }
}

// Sheds two sparks per entry, the second falling faster and fading in over 0.3 s. The records need
// no null check: updateEffects has already returned without a manager, the only case in which
// spawnEffect gives none.
void spawnSpiralSparks(t_effectManager* m) {
  for (int i = 0; i < pendingSparkCount; i++) {
    const spiralSpark& p = pendingSparks[i];
    for (int k = 0; k < 2; k++) {
      effectRecord* e = spawnEffect(m, p.x + viewRandomUpTo(4) - 2, p.y, FX_KIND_PARTICLE);
      setFxImage(e, fxImages, FX_SPIRAL_SPARK);
      e->life = e->totalLife = 1;
      e->ay = k == 0 ? 4.0f : 8.0f;
      e->layer = p.layer;
      e->sprite.setColor(p.colour);
      e->alphaFrom = 0;
      e->alphaTo = 1;
      e->fadeIn = k == 0 ? 0 : 0.3f;
    }
  }
  pendingSparkCount = 0;
}

// NaN, infinite and negative amplitudes give no shake and larger ones are cut to 64, since an
// effect event may carry any finite float.
float shakeAmplitude(float a) {
  if (!std::isfinite(a) || a < 0) return 0;
  return a > SHAKE_MAX ? SHAKE_MAX : a;
}

// The shift depends only on the height of an edge, so the lower edge of a strip and the upper edge
// of the next move together and the picture does not tear.
void drawWobbling(t_sprite& sprite) {
  t_sprite strips[WOBBLE_STRIPS];
  t_sprite s = sprite;
  drawSpriteStrip(s, 0, 0, WOBBLE_STRIPS, strips);
  for (t_sprite& q : strips) {
    // Corners 0 and 1 are the strip's upper edge, 2 and 3 its lower edge.
    float top = 0.005f * std::cos(30 * q.devY[0]);
    float bottom = 0.005f * std::cos(30 * q.devY[2]);
    q.devX[0] += top;
    q.devX[1] += top;
    q.devX[2] += bottom;
    q.devX[3] += bottom;
    putSprite(q);
  }
}

void drawRecord(effectRecord& r) {
  if (r.wobble) {
    drawWobbling(r.sprite);
    return;
  }
  t_sprite* s = &r.sprite;
  t_sprite swayed;
  s->updateVertices();
  if (r.mode == FX_MODE_SWAY && r.totalLife - r.life > 1) {
    // Sways a copy, so the shift does not build up in the record. Only corners 0 and 1 move, which
    // keeps the lower edge in place.
    swayed = r.sprite;
    float d = 0.01f * std::cos(10 * engineClock.total);
    swayed.devX[0] += d;
    swayed.devX[1] += d;
    s = &swayed;
  }
  if (r.lit) drawSpriteLit(roomLight, *s, LIT_CORNERS);
  else drawSpriteShadow(roomLight, *s);
}

}  // namespace

void clearFxCallLog() { std::memset(fxCallLog, 0, sizeof fxCallLog); }

void logFxCall(fxCallId id, float a0, float a1, float a2, float a3, float a4, float a5, float a6, float a7) {
  fxCallRecord& r = fxCallLog[id];
  r.calls++;
  const float a[8] = {a0, a1, a2, a3, a4, a5, a6, a7};
  for (int i = 0; i < 8; i++) r.args[i] = a[i];
}

t_fxPendingCalls fxPendingCalls;

// The count runs on past the table, so calls beyond FX_PENDING_CALL_MAX are counted but not
// stored. Only the spawner's pointer is kept: the name has to outlive the log, as a string literal
// does.
void logFxPendingCall(const char* spawner, std::initializer_list<double> args) {
  int n = fxPendingCalls.count++;
  if (n >= FX_PENDING_CALL_MAX) return;
  fxPendingCall& c = fxPendingCalls.calls[n];
  c.spawner = spawner;
  c.argCount = 0;
  for (double v : args)
    if (c.argCount < 8) c.args[c.argCount++] = v;
}

const fxPendingCall* lastFxPendingCall(const char* spawner) {
  int n = fxPendingCalls.count < FX_PENDING_CALL_MAX ? fxPendingCalls.count : FX_PENDING_CALL_MAX;
  for (int i = n - 1; i >= 0; i--)
    if (std::strcmp(fxPendingCalls.calls[i].spawner, spawner) == 0) return &fxPendingCalls.calls[i];
  return nullptr;
}

// There is one scratch record for all callers, so the next call wipes what the last one wrote.
effectRecord* scratchEffect() {
  std::memset(static_cast<void*>(&scratch), 0, sizeof scratch);
  return &scratch;
}

// Resetting the counts is enough to forget the records, since spawnEffect zeroes a record when it
// hands it out.
void clearEffectManager(t_effectManager* m) {
  if (!m) return;
  m->count = m->start = 0;
  m->drawPass = 0;
  m->litNew = 0;
  m->shakeX = m->shakeY = 0;
  for (int32_t& n : m->listCounts) n = 0;
  m->lightCount = 0;
}

// Does not fail for lack of room: a full pool moves start on and gives up the record there. The
// result points into the pool, where updateEffects moves records, so it is for filling in now, not
// for keeping. Except for a glow, life starts at 0, and a record whose life is not set is gone at
// the next update.
effectRecord* spawnEffect(t_effectManager* m, float x, float y, int32_t kind) {
  if (!m) return nullptr;
  if (m->count >= EFFECT_RECORD_MAX) {
    m->start = (m->start + 1) % EFFECT_RECORD_MAX;
    m->count = EFFECT_RECORD_MAX - 1;
  }
  effectRecord* r = effectAt(m, m->count);
  m->count++;
  std::memset(static_cast<void*>(r), 0, sizeof *r);
  r->x = x;
  r->y = y;
  r->kind = kind;
  r->sprite.reset();
  r->sprite.setAlign(2, 2);
  r->sprite.setPos(x, y);
  r->lit = m->litNew;
  setFxScale(r, 1);
  if (kind == FX_KIND_GLOW) {
    setFxImage(r, fxImages, FX_GLOW_CLOUD);
    r->life = 1;
  }
  return r;
}

// Accepts a null record, so a spawner can pass on the result of spawnEffect unchecked; a missing
// image leaves the sprite as it is.
bool setFxImage(effectRecord* r, t_idb* database, int32_t image) {
  if (!r || !hasImage(database, image)) return false;
  r->sprite.setImage(database, image);
  return true;
}

// Also sets the starting scale at once, because updateEffect works the scale out from the range
// for particles only.
void setFxScaleRange(effectRecord* r, float xFrom, float yFrom, float xTo, float yTo) {
  if (!r) return;
  r->scaleXFrom = xFrom;
  r->scaleYFrom = yFrom;
  r->scaleXTo = xTo;
  r->scaleYTo = yTo;
  r->sprite.setScaleXY(xFrom, yFrom);
}

void setFxScaleFromTo(effectRecord* r, float s0, float s1) { setFxScaleRange(r, s0, s0, s1, s1); }
void setFxScale(effectRecord* r, float s) { setFxScaleRange(r, s, s, s, s); }

void updateEffects(t_effectManager* m) {
  if (!m || inWorldPass) return;
  float dt = gameDt;
  pendingSparkCount = 0;
  for (int i = 0; i < m->count; i++) updateEffect(*effectAt(m, i), dt);
  for (int i = 0; i < m->count;) {
    effectRecord* r = effectAt(m, i);
    // The last record fills the gap and i stays where it is, so the moved record is tested too:
    // removing index 2 of 5 brings index 4 there.
    if (r->life == 0) {
      effectRecord* last = effectAt(m, m->count - 1);
      if (last != r) std::memcpy(static_cast<void*>(r), last, sizeof *r);
      m->count--;
    } else {
      i++;
    }
  }
  spawnSpiralSparks(m);
  float phase = std::cos(30 * engineClock.total);
  if (m->shakeX != 0) {
    shownFrame->shakeX = phase * m->shakeX;
    // The amplitude falls by 4 per second of engineClock, not gameDt, so a shake of 8 lasts two
    // seconds.
    m->shakeX -= 4 * engineClock.dt;
    if (m->shakeX < 0) m->shakeX = 0;
  }
  if (m->shakeY != 0) {
    shownFrame->shakeY = phase * m->shakeY;
    m->shakeY -= 4 * engineClock.dt;
    if (m->shakeY < 0) m->shakeY = 0;
  }
}

void drawEffects(t_effectManager* m, int32_t layer) {
  if (!m || inWorldPass) return;
  for (int i = 0; i < m->count; i++) {
    effectRecord& r = *effectAt(m, i);
    // life equal to totalLife means the record has not been stepped yet, so a new effect first
    // shows after an update.
    if (r.kind == FX_KIND_LIGHT || r.layer != layer || r.delay > 0 || r.life == r.totalLife) continue;
    drawRecord(r);
  }
  // Records may use layers that have no sprite list. A list is emptied once drawn, so its sprites
  // have to be added again for every frame.
  if (layer < 0 || layer >= FX_SPRITE_LISTS) return;
  for (int i = 0; i < m->listCounts[layer]; i++) putSprite(m->spriteLists[layer][i]);
  m->listCounts[layer] = 0;
}

void setScreenShake(t_effectManager* m, float amplitudeX, float amplitudeY) {
  if (!m) return;
  m->shakeX = shakeAmplitude(amplitudeX);
  m->shakeY = shakeAmplitude(amplitudeY);
}

void setScreenShakeY(t_effectManager* m, float amplitudeY) {
  if (m) m->shakeY = shakeAmplitude(amplitudeY);
}

void addFxLightsToRoom(t_effectManager* m) {
  if (!m || !roomLight) return;
  for (int i = 0; i < m->count; i++) {
    const effectRecord& r = *effectAt(m, i);
    if (r.kind == FX_KIND_LIGHT) addLight(roomLight, r.x, r.y, 2, r.radius, 0, r.lightColor, 0, 1);
  }
}

void addEffectLight(t_effectManager* m, int32_t x, int32_t y, uint32_t colour, float fade) {
  if (!m || m->lightCount >= FX_LIGHT_MAX || silhouettePass) return;
  int n = m->lightCount++;
  m->lightX[n] = x;
  m->lightY[n] = y;
  m->lightColour[n] = colour;
  m->lightFade[n] = fade;
}

void drawEffectLights(t_effectManager* m) {
  if (!m || m->lightCount == 0) return;
  float sx = 1 + viewRandomUpTo(0.2f);
  for (int i = 0; i < m->lightCount; i++) {
    t_sprite s;
    if (!centredImage(s, fxImages, FX_LIGHT_POINT, float(m->lightX[i]), float(m->lightY[i] - 6))) return;
    s.setScaleXY(sx, 0.6f);
    s.setColor(m->lightColour[i]);
    // A higher transparency is fainter: fade 0 gives 0.7 and fade 1 gives 1, where the point has
    // vanished.
    s.setAlpha(0.7f + 0.3f * m->lightFade[i]);
    drawSpriteShadow(roomLight, s);
  }
}

void addFxSprite(t_effectManager* m, const t_sprite& sprite, int32_t list) {
  if (!m || list < 0 || list >= FX_SPRITE_LISTS || m->listCounts[list] >= FX_SPRITE_LIST_MAX) return;
  m->spriteLists[list][m->listCounts[list]++] = sprite;
}

void addFxMarker(t_effectManager* m, float x, float y, int32_t kind) {
  int image = kind == 1 ? 141 : kind == 2 ? 205 : 95;
  t_sprite s;
  if (centredImage(s, miscImages, image, x, y)) addFxSprite(m, s, 0);
}

void fxStopMusic() { playMusic(-1, 0, 0, 0); }

void drawTextBubble(t_font* font, const wchar* text, float x, float y, uint32_t colour, float weight, float scale) {
  static wchar buffer[TEXT_BUBBLE_MAX];
  static t_sprite glyphs[TEXT_BUBBLE_MAX];
  if (!font || !text) return;
  int n = 0;
  // Longer text is cut to TEXT_BUBBLE_MAX - 1 characters. The font lays it out only for the glyph
  // positions; what gets drawn is image 10 at each glyph, not the text.
  while (n < TEXT_BUBBLE_MAX - 1 && text[n]) {
    buffer[n] = text[n];
    n++;
  }
  buffer[n] = 0;
  int written = 0;
  font->drawText(buffer, x, y, glyphs, &written);
  // The font writes one glyph per character that has one, in order.
  float sx = (weight * 1.6f + 1.2f) * scale;
  int g = 0;
  for (const wchar* p = buffer; *p && g < written; p++) {
    // A character without a glyph must not advance g, or the following ones would take their
    // neighbour's position; a space has its glyph passed over but gets no image.
    if (font->glyphOf(*p) < 0) continue;
    const t_sprite& glyph = glyphs[g++];
    if (*p == u' ') continue;
    float cx = (glyph.cornerX[0] + glyph.cornerX[2]) * 0.5f;
    float cy = std::round((glyph.cornerY[0] + glyph.cornerY[2]) * 0.5f);
    float sy = sx * 0.5f;
    if ((*p >= u'A' && *p <= u'Z') || *p == u'd') {
      sy = scale * 1.2f;
      cy -= 1;
    }
    t_sprite s;
    if (!centredImage(s, miscImages, 10, cx, cy)) return;
    s.setScaleXY(sx, sy);
    s.setColor(colour);
    s.setAlpha(0.6f);
    drawSpriteShadow(roomLight, s);
  }
}

void drawBichoHalo(uint32_t bichoId, uint32_t colour) {
  bichoClient* c = followed(bichoId);
  if (!c) return;
  float y = c->y;
  if (!c->type || c->type->alignY != 2) y -= 25;
  float base = c->type && c->type->moveType == 31 ? 3.0f : 1.0f;
  t_sprite s;
  if (!centredImage(s, fxImages, 26, c->x, y)) return;
  // Added to one axis and taken from the other, so the halo widens as it flattens.
  float w = 0.02f * std::cos(10 * gameTime);
  s.setScaleXY(base * 1.2f + w, base * 1.2f - w);
  s.setColor(colour);
  s.setAlpha(0.2f);
  drawSpriteShadow(roomLight, s);
}

void drawFxGlow(float x, float y, float strength, float size) {
  logFxCall(FXC_FX_GLOW, x, y, strength, size);
  t_sprite s;
  if (centredImage(s, fxImages, 29, x, y)) {
    s.setScale(0.6f);
    s.setAlpha(strength * 0.5f + 0.5f);
    drawSpriteShadow(roomLight, s);
  }
  float w = 0.2f * std::cos(10 * gameTime);
  for (int k = 0; k < 2; k++) {
    if (!centredImage(s, fxImages, 24, x, y)) return;
    s.setScale((k == 0 ? 0.8f + w : 0.8f - w) * size * 0.5f);
    s.setAngle(k == 0 ? 0.0f : 36.0f);
    s.setAlpha(strength + 0.2f);
    drawSpriteShadow(roomLight, s);
  }
}

static void putFireSprite(int32_t x, int32_t y, int32_t style, float transparency, float angle, float scale,
                          bool rotated) {
  // Runs at 60 frames a second, with each style 15 frames ahead of the one before: style 1 at 0.5
  // s gives frame 45. Styles 4 apart are in step.
  int frame = int(int64_t(15.0f * float(style) + 60.0f * engineClock.total) % FIRE_FRAMES);
  if (frame < 0) frame += FIRE_FRAMES;
  if (style == 5 || style == 6) frame += FIRE_FRAMES;
  if (!hasImage(fireImages, frame)) return;
  t_sprite s;
  s.reset();
  s.setImage(fireImages, frame);
  if (rotated) {
    s.setScale(scale);
    // The image's point (9, 30) lies on x, y whatever the scale: at scale 2 the corner moves by 18
    // and 60, and the pivot with it.
    s.setPos(float(x) - 9 * scale, float(y) - 30 * scale);
    s.setPivot(9 * scale, 30 * scale);
    s.setAngle(-angle);
  } else {
    s.setPos(float(x - 9), float(y - 30));
  }
  if (style == 5) s.setColors(0x1A104D, 0x1A104D, 0x592178, 0x592178);
  else if (style == 6) s.setColors(0x5B7AFF, 0x5B7AFF, 0xD4DCFF, 0xD4DCFF);
  s.setAlpha(transparency);
  putSprite(s);
}

void drawFireSprite(int32_t x, int32_t y, int32_t style, float transparency) {
  logFxCall(FXC_DRAW_FIRE, float(x), float(y), float(style), transparency);
  putFireSprite(x, y, style, transparency, 0, 1, false);
}

void drawFireSpriteRotated(int32_t x, int32_t y, int32_t style, float transparency, float angle, float scale) {
  putFireSprite(x, y, style, transparency, angle, scale, true);
}

void drawItemGlowPair(int32_t x, int32_t y) {
  if (roomUpdatePass) return;
  const struct {
    float scale, alpha;
    uint32_t colour;
  } glows[2] = {{0.2f, 0.5f, 0xFF0000}, {0.15f, 0.1f, 0xFADA00}};
  for (const auto& g : glows) {
    t_sprite s;
    if (!centredImage(s, fxImages, 21, float(x), float(y))) return;
    s.setPixelSnap(1);
    s.setScale(g.scale);
    s.setAlpha(g.alpha);
    s.setColor(g.colour);
    drawSpriteShadow(roomLight, s);
  }
}

void drawPulseRing(int32_t x, int32_t y, float phase) {
  logFxCall(FXC_PULSE_RING, float(x), float(y), phase);
  t_sprite s;
  if (!centredImage(s, fxImages, FX_PULSE_RING, float(x), float(y))) return;
  // A cycle of 5 s with a ring in the first two: time plus phase 11.25 gives p 1.25 and
  // transparency 0.25, while 12.5 gives 2.5 and no ring.
  float p = float(int64_t(std::trunc(double(gameTime + phase) * 1000)) % 5000) / 1000.0f;
  s.setAlpha(ringTransparency(p));
  drawSpriteShadow(roomLight, s);
}

void drawPulseRingAdd(int32_t x, int32_t y, float phase, uint32_t colour) {
  logFxCall(FXC_PULSE_RING_ADD, float(x), float(y), phase, float(colour));
  t_sprite s;
  if (!centredImage(s, fxImages, FX_PULSE_RING_ADD, float(x), float(y))) return;
  s.setPixelSnap(1);
  s.setColor(colour);
  // Shifts the 3 s cycle by 50 ms per unit of x, so rings 20 units apart are one second out of
  // step and a row of them ripples.
  int64_t t = int64_t(std::trunc(50.0 * x + 1000.0 * double(gameTime + phase)));
  float p = float(t % 3000) / 1000.0f;
  s.setAlpha(ringTransparency(p));
  drawSpriteShadow(roomLight, s);
}
