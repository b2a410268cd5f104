// Sprite emitters: each marker colour of an image names a glow or a particle, rate-limited by
// the shared cycle timers, so that no emitter keeps state of its own.
#include "game/view/room/emitters.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/clock.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "game/view/effects/effect_manager.h"
#include "game/view/effects/hit_effects.h"
#include "game/view/effects/magic_effects.h"
#include "game/view/effects/room_effects.h"
#include "game/view/effects/view_random.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_utils.h"
#include "game/rules/base/shared_images.h"
#include "game/view/room/lighting.h"
#include "game/view/room/lit_sprites.h"
#include "game/view/room/room_display.h"
#include "game/view/room/room_draw.h"

namespace {

// Lowest y a sprite column may start from; spriteColumn pulls markers below it up to this line.
constexpr float ROOM_BOTTOM = 496;
// A backstop for the column loop: with y at most 496 and an image height of at least 1, it ends
// after 496 steps at the latest.
constexpr int COLUMN_MAX = 512;

// Both entry points get their markers here, so the null for the update and silhouette passes
// silences glows, lights and spawns alike. An empty list also comes back as null, which leaves
// callers one test to make.
const t_colorList* markersOf(t_sprite& s) {
  if (roomUpdatePass || silhouettePass) return nullptr;
  s.updateVertices();
  if (!s.curImage) return nullptr;
  const t_colorList* list = s.curImage->colors[0];
  return list && list->count > 0 ? list : nullptr;
}

// Exact equality: a timer that is merely close to 0 does not count. Markers on the same timer
// therefore spawn in the same frame.
bool at(float cycle) { return cycle == 0; }

// Whole pixels for the spawners that take them; a point far outside stays far outside.
int32_t whole(float v) {
  // Written as a negated comparison so that NaN lands here too; converting NaN or an out-of-range
  // float to int32_t is undefined. Values in range are cut toward zero, 12.9 to 12.
  if (!(v > -1e6f)) return -1000000;
  if (v > 1e6f) return 1000000;
  return int32_t(v);
}

// An fx image centred at (x, y), snapped, put unlit through the light object.
// A sprite of the effects database's image at (x, y) with that alignment, or false when the
// database lacks it.
bool fxSpriteAt(t_sprite& s, int image, int alignY, float x, float y) {
  if (!fxImages || !fxImages->getImage(image)) return false;
  s.init();
  s.setImage(fxImages, image);
  s.setAlign(2, alignY);
  s.setPos(x, y);
  return true;
}

// Draws nothing when the effects database lacks image 21, so callers need no check of their own.
void glowSprite(float x, float y, float scale, float transparency, uint32_t colour) {
  t_sprite s;
  if (!fxSpriteAt(s, 21, 2, x, y)) return;
  s.setPixelSnap(1);
  s.setScale(scale);
  s.setAlpha(transparency);
  s.setColor(colour);
  drawSpriteShadow(roomLight, s);
}

// Shared by two marker colours that differ by one: 0x9C42DC draws it from drawEmitterGlows,
// 0x9C42DB from drawEmitterParticles. The larger glow goes first, the smaller on top of it.
void violetGlow(float x, float y) {
  drawFireSprite(whole(x), whole(y), 5, 0);
  addEffectLight(curEffectManager, whole(x), whole(y), 0x963EBB, 0);
  glowSprite(x, y, 0.2f, 0.5f, 0x1A104D);
  glowSprite(x, y, 0.15f, 0.1f, 0x65237D);
}

// Adjusts a puff just spawned. It accepts null, so a spawner's result can be passed straight in.
// With setVy false the vy argument is ignored and the record keeps its own; a negative layer
// likewise leaves the layer alone.
void puffMotion(effectRecord* p, bool setVy, float vy, float ay, int layer) {
  if (!p) return;
  if (setVy) p->vy = vy;
  p->ay = ay;
  // Subtracting half the range centres the sideways drift on 0: a draw of 0.5 gives 0.2, a draw of
  // 0.1 gives -0.2.
  p->vx = randomUpTo(0.6f) - 0.3f;
  if (layer >= 0) p->layer = layer;
}

// Scatters the start point up to spread to either side and 5 to 20 pixels below the marker: with y
// = 100, a draw of 6 starts the mote at 114.
void moteAt(float x, float y, float spread, float vx, float vy, float ax, float ay) {
  spawnFxEmitterMote(curEffectManager, whole(x - spread + randomUpTo(2 * spread)), whole(y + 20 - randomUpTo(15)), vx,
                     vy, ax, ay, 0xFFFFFF);
}

// Offsets from the marker, all of them above it. The phases cover 0.25 to 4.0 in quarter steps,
// with 0.25 used twice, so the rings do not pulse together.
const struct {
  int dx, dy;
  float phase;
} PULSE_RINGS[17] = {{-32, -6, 1.5f},  {-26, -11, 2.75f}, {-19, -13, 1.0f}, {-7, -16, 2.25f}, {-23, -25, 3.5f},
                     {-14, -25, 0.5f}, {-12, -30, 4.0f},  {-6, -35, 0.25f}, {-4, -31, 1.25f}, {2, -36, 3.0f},
                     {7, -33, 2.5f},   {8, -14, 0.25f},   {10, -25, 3.75f}, {16, -25, 1.75f}, {23, -18, 0.75f},
                     {27, -9, 3.25f},  {40, -4, 2.0f}};

// The column of fx 48 sprites of marker 0x90B6FD: from the marker (at most the room's bottom)
// up to the top of the room, one image height apart.
void spriteColumn(float x, float y) {
  t_img* img = fxImages ? fxImages->getImage(48) : nullptr;
  if (!img) return;
  float h = img->height();
  // A height of 0 would never move y upward, and the loop would stack sprites on one spot until
  // COLUMN_MAX.
  if (!(h >= 1)) return;
  if (!(y <= ROOM_BOTTOM)) y = ROOM_BOTTOM;
  // With y = 600 and a height of 100, the start is clamped to 496 and sprites go at 496, 396, 296,
  // 196 and 96.
  for (int n = 0; y > 0 && n < COLUMN_MAX; n++, y -= h) {
    t_sprite s;
    s.init();
    s.setImage(fxImages, 48);
    s.setAlign(2, 1);
    s.setPos(x, y);
    drawSpriteLit(roomLight, s, 0);
  }
}

}  // namespace

// Handles just colours 251 and 0x9C42DC, which drawEmitterParticles ignores, so calling both for a
// sprite draws no marker twice. No timer is involved: the glows and their lights are issued on
// each call.
void drawEmitterGlows(int32_t ownerState, t_sprite& sprite, int32_t) {
  const t_colorList* list = markersOf(sprite);
  if (!list) return;
  for (uint32_t i = 0; i < list->count && i < TEXTURE_COLOR_SLOTS; i++) {
    // An x of -1 marks an unused slot; later slots may still be filled, so the walk goes on.
    if (list->x[i] == -1) continue;
    float x = float(list->x[i]), y = float(list->y[i]);
    sprite.pointToScreen(x, y);
    // The mask drops the top byte, so a stored 0xFF9C42DC still matches 0x9C42DC.
    switch (list->colors[i] & 0xFFFFFF) {
      case 251:
        if (ownerState == EMITTER_OWNER_FROZEN) break;
        drawFireSprite(whole(x), whole(y), 0, 0);
        addEffectLight(curEffectManager, whole(x), whole(y), 0xF19801, 0);
        glowSprite(x, y, 0.3f, 0.5f, 0xFF0000);
        glowSprite(x, y, 0.2f, 0.25f, 0xFADA00);
        break;
      case 0x9C42DC:
        violetGlow(x, y);
        break;
      default: break;
    }
  }
}

// Sprites and lights are issued on each call, while spawns wait for a shared timer or the second
// pulse. Here colour reaches only markers 0x33B3E8, 0x6C64D6 and the 0xCCCC00 pair.
void drawEmitterParticles(int32_t ownerState, t_sprite& sprite, uint32_t colour, uint32_t exclude) {
  const t_colorList* list = markersOf(sprite);
  if (!list) return;
  t_effectManager* m = curEffectManager;
  // Lets some of the slow markers spawn at once on the room's first frame instead of waiting for
  // their pulse.
  bool first = theRoomDisplay.firstFrame != 0;
  float g = gameTime, T = engineClock.total;
  // Holds back the lights of markers 241 and 0x6C64D6 only; the other markers add theirs
  // regardless.
  bool transparent = roomLight && roomLight->creatureTransparency != 0;
  for (uint32_t i = 0; i < list->count && i < TEXTURE_COLOR_SLOTS; i++) {
    if (list->x[i] == -1) continue;
    float x = float(list->x[i]), y = float(list->y[i]);
    sprite.pointToScreen(x, y);
    int32_t ix = whole(x), iy = whole(y);
    switch (list->colors[i] & 0xFFFFFF) {
      case 240:
        if (t_sprite s; fxSpriteAt(s, 0, 1, x, y)) {
          s.setPixelSnap(1);
          // The height scale swings between 0.09 and 0.11; x * y shifts the phase, so markers at
          // different places flicker out of step.
          s.setScaleXY(0.1f, 0.1f + 0.01f * std::cos(x * y + 20 * g));
          drawSpriteShadow(roomLight, s);
        }
        break;
      case 241:
        if (!transparent) addEffectLight(m, ix, iy, 0xFFFF00, 0);
        break;
      case 248:
        if (t_sprite s; fxSpriteAt(s, 47, 2, x, y)) {
          s.setPixelSnap(1);
          drawSpriteShadow(roomLight, s);
        }
        addEffectLight(m, ix, iy, 0xFFBB00, 0);
        break;
      case 250:
        if (ownerState == EMITTER_OWNER_FROZEN) break;
        drawFireSprite(ix, iy, (ix / 4) % 4, 0);
        addEffectLight(m, ix, iy, 0xF19801, 0);
        break;
      case 0x002FC7:
        if (at(cycle100ms)) spawnFxEmitterFlameWhite(m, x - 4 + randomUpTo(8), y - 16);
        break;
      case 0x00FF96:
        if (at(cycle500ms)) spawnFxGlowOlive(m, ix, iy);
        break;
      case 0x19304E:
        if (at(cycle100ms))
          puffMotion(spawnFxPuff(m, x - 2 + randomUpTo(4), y - randomUpTo(2), 0x2772DB, 0.6f, 0.6f, 0, 0.3f), false, 0,
                     randomUpTo(1) + 1, 4);
        break;
      case 0x232E7B:
        // On a pulse one chance in four spawns a cloud; the first frame always does, anywhere from
        // 100 left to 99 right of the marker.
        if ((secondPulse != 0 && viewRand() % 4 == 0) || first) spawnFxEmitterCloud(m, whole(x - 100 + float(viewRand() % 200)), iy);
        break;
      case 0x33B3E8:
        if (at(cycle500ms)) spawnFxEmitterMoteSmall(m, ix, iy, colour);
        break;
      case 0x4E8D60:
      case 0x52B96F:
        if (at(cycle50ms) && viewRand() % 10 == 0)
          spawnFxEmitterGlow(m, whole(x - 1 + randomUpTo(2)), whole(y - randomUpTo(2)), 0x5C7828,
                             (list->colors[i] & 0xFFFFFF) == 0x4E8D60 ? 1.2f : 2.0f);
        break;
      case 0x53CB1D:
        // The last argument is 1 only when the 250 ms timer reads 0 in the same frame as the 50 ms
        // one.
        if (at(cycle50ms)) spawnFxImplode(m, ix, iy, 22, at(cycle250ms) ? 1 : 0);
        break;
      case 0x5575DD:
        if (at(cycle500ms)) spawnFxEmitterFlake(m, x, y);
        break;
      case 0x6C64D6:
        if (!transparent) addEffectLight(m, ix, iy, colour, 0);
        break;
      case 0x75529A:
        if (at(cycle250ms)) spawnFxOrb(m, whole(x - 3 + randomUpTo(6)), iy, 0);
        break;
      case 0x7EDB99:
        if (at(cycle100ms))
          puffMotion(spawnFxPuff(m, x - 2 + randomUpTo(4), y - randomUpTo(2), 0x339E52, 0.1f, 0.2f, 0, 0.3f), true,
                     -0.5f, randomUpTo(1) + 1, 4);
        break;
      case 0x90B6FD:
        spriteColumn(x, y);
        break;
      case 0x9661CD:
        if (at(cycle100ms)) {
          effectRecord* p = spawnFxPuff(m, x - 2 + randomUpTo(4), y - randomUpTo(2), 0x7434BC, 1.0f, 1.0f, 0, 0.3f);
          if (p) {
            p->layer = 2;
            setFxScaleRange(p, 0.8f, 0.8f, 1, 1);
            p->alphaFrom = 0.3f;
            // Ends between 0.3 and 0.6, so alphaTo does not fall below alphaFrom.
            p->alphaTo = randomUpTo(0.3f) + 0.3f;
          }
        }
        break;
      case 0x9C42DB:
        violetGlow(x, y);
        break;
      case 0x9C9CFF:
        drawFireSprite(ix, iy, 6, 0);
        addEffectLight(m, ix, iy, 0x86BDFA, 0);
        glowSprite(x, y, 0.2f, 0.5f, 0x7DB8FA);
        glowSprite(x, y, 0.15f, 0.1f, 0xD4E8FF);
        break;
      case 0xCB00BF:
        if (at(cycle500ms) || first) spawnFxFirefly(m, ix, iy);
        break;
      case 0xCCCC00:
      case 0xCCCC01:
        drawPulseRingAdd(ix, iy, 0, colour ? colour : 0xB5F5FF);
        break;
      case 0xD0AB00:
        if (at(cycle100ms))
          puffMotion(spawnFxPuff(m, x - 2 + randomUpTo(4), y, 0xD0AB00, 0.1f, 0.15f, 0, 0.3f), true, -0.5f, 2, -1);
        break;
      // The five mote colours from here differ only in spread, starting velocity and acceleration.
      case 0xD18A8A:
        if (secondPulse != 0 || first) moteAt(x, y, 20, 2, 0, 0, 0);
        break;
      case 0xD18A8B:
        if (secondPulse != 0 || first) moteAt(x, y, 20, -2, 0, 0, 0);
        break;
      case 0xD18A8C:
        if (secondPulse != 0 || first) moteAt(x, y, 20, 0, 0, 0, 0);
        break;
      case 0xD18A8D:
        if (secondPulse != 0 || first) moteAt(x, y, 10, 2, 0, -0.5f, 2);
        break;
      case 0xD18A8E:
        if (secondPulse != 0 || first) moteAt(x, y, 10, 0, 2, 0, 2);
        break;
      case 0xD50019:
        if (secondPulse != 0) spawnFxMiscPair(m, whole(x - 100 + float(viewRand() % 200)), iy);
        break;
      case 0xD71818:
        // Leaves the switch before both the sprite and the sparks, so an excluded marker shows
        // nothing.
        if (exclude == EMITTER_EXCLUDABLE) break;
        if (t_sprite s; fxSpriteAt(s, 29, 2, x, y)) {
          s.setColor(0xFFFF00);
          s.setScale(0.15f + 0.01f * std::cos(25 * T));
          s.setAlpha(0.7f);
          putSprite(s);
        }
        // Outside the sprite's block on purpose of order: sparks spawn even when image 29 is
        // missing.
        if (at(cycle50ms)) spawnFxFireSpark(m, ix, iy);
        break;
      case 0xE10303:
        if (at(cycle100ms)) spawnFxEmitterFlameYellow(m, x - 6 + randomUpTo(12), y - 16);
        break;
      case 0xEF39DC:
        if (at(cycle500ms)) spawnFxEmitterSpark(m, whole(x - 6 + float(viewRand() % 12)), whole(y - 6));
        break;
      case 0xF80000:
        if (ownerState != EMITTER_OWNER_FROZEN && at(cycle50ms)) spawnFxEmber(m, ix, iy, -1);
        break;
      case 0xFF00F6:
        if (at(cycle100ms)) spawnFxEmitterPuff(m, x - 10 + randomUpTo(20), y);
        break;
      case 0xFFF600:
        for (const auto& r : PULSE_RINGS) drawPulseRing(ix + r.dx, iy + r.dy, r.phase);
        break;
      default: break;
    }
  }
}
