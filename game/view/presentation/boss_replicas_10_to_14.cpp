// The renderers of boss classes 10 to 14 (see boss_replicas_10_to_14.h). The replica keeps the
// animation's values in its pose blocks between frames: classBytes as the first block, the
// words B as the third and the words C as the fourth.
#include "game/view/presentation/boss_replicas_10_to_14.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/core/clock.h"
#include "engine/core/utils.h"
#include "engine/render/idb.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/view/effects/effect_manager.h"
#include "game/view/effects/hit_effects.h"
#include "game/view/effects/magic_effects.h"
#include "game/view/effects/room_effects.h"
#include "game/view/effects/view_random.h"
#include "game/view/presentation/bicho_client.h"
#include "game/rules/creatures/boss_animation.h"
#include "game/rules/creatures/boss_animation_10_to_14.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_utils.h"
#include "game/rules/base/shared_images.h"
#include "game/view/base/sound.h"
#include "game/view/room/lighting.h"
#include "game/view/room/lit_sprites.h"
#include "game/view/room/room_display.h"
#include "game/view/room/room_draw.h"

namespace {

constexpr float PI_F = 3.14159265f;

bichoClientList* replicaList() { return &theRoomDisplay.bichos; }
float nowT() { return float(engineClock.total); }

// Names are matched without regard to case over at most 32 characters, and the first match wins.
// Ids start at 1, which leaves 0 to mean no such sound; soundAt and soundFlat play nothing for it.
int registeredSound(const char* name) {
  for (int id = 1; id < gameSound.soundCount && id < SOUND_ID_MAX; id++)
    if (strncasecmp(gameSound.names[id], name, 32) == 0) return id;
  return 0;
}

// Sound k (1..3) of the type: the registered sound named by texts32[k - 1]; 0 none.
int bossSound(const bichoClient* c, int k) {
  if (!c->type || k < 1 || k > 3 || !c->type->texts32[k - 1][0]) return 0;
  return registeredSound(c->type->texts32[k - 1]);
}

void soundAt(int id, float x, float y) {
  if (id) playSoundAt(id, int(x), int(y), 0, 0);
}
void soundFlat(int id) {
  if (id) playSound(id, 1.0f, 0, 0, 0);
}

// The three draw helpers do nothing in the update pass or for a sprite without an image, so
// callers can hand them any part unchecked. Only drawUnlit also leaves out the silhouette pass.
void drawLit(t_sprite& s) {
  if (!s.image || roomUpdatePass) return;
  drawSpriteLit(roomLight, s, 0);
}
void drawShadowed(t_sprite& s) {
  if (!s.image || roomUpdatePass) return;
  drawSpriteShadow(roomLight, s);
}
void drawUnlit(t_sprite& s) {
  if (!s.image || roomUpdatePass || silhouettePass) return;
  putSprite(s);
}

void putPoseFloat(uint8_t* block, int index, float v) { std::memcpy(block + 4 * index, &v, 4); }

// The common frame, steps 1 and 2: false when nothing more is done this call (also asleep). The
// intro swirl covers the box around the anchor; none when the box is empty.
bool commonFrame(bichoClient* c, float left, float top, float right, float bottom) {
  // Asleep they wait unseen for the bell.
  if (c->state == 0 || c->state == BICHO_BOSS_ASLEEP) return false;
  if (c->state == 1) {
    // The state timer serves as the latch: the swirl needs exactly 0, and the addition below moves
    // the timer on, even for an empty box, so later updates in state 1 spawn nothing.
    if (roomUpdatePass && c->stateTimer == 0) {
      if (right > left)
        spawnFxSwirl(curEffectManager, int32_t(c->anchorX + left), int32_t(c->anchorY + top), int32_t(c->anchorX + right),
                     int32_t(c->anchorY + bottom));
      c->stateTimer += 1.0f;
    }
    return false;
  }
  return true;
}
bool commonFrame(bichoClient* c) { return commonFrame(c, -100, -280, 150, 30); }

// True in the one step in which a rising timer reaches the mark, however long that step is. With
// mark 2.5 the step from 2.49 to 2.51 passes; the next one starts at 2.51 and does not.
bool passed(float before, float after, float mark) { return before < mark && after >= mark; }

}  // namespace

// ---- class 10

void drawBodyClass10(bichoClient* c) {
  if (!commonFrame(c)) return;
  bossPose pose;
  loadBossPose(c, &pose, replicaList());
  boss10Input in;
  // Fields not filled from the replica start at zero, stepSound among them, so a step sound is
  // heard only when this call's animation sets it.
  std::memset(&in, 0, sizeof in);
  in.contact[0] = c->poseFirst[0];
  in.contact[1] = c->poseFirst[1];
  in.facing = c->poseFirst[2];
  in.walking = c->poseFirst[3];
  in.targetX = poseFloat(c->poseThird, 0);
  in.targetY = poseFloat(c->poseThird, 1);
  in.throwDir = poseFloat(c->poseThird, 2);
  in.lift = poseFloat(c->poseFourth, 0);
  in.throwSpeed = poseFloat(c->poseFourth, 1);
  in.throwOffset = poseFloat(c->poseFourth, 2);
  // Copied before the animation changes the contacts: dirt is thrown only by a foot that has just
  // come down, not by one already standing.
  const uint8_t contactBefore[2] = {in.contact[0], in.contact[1]};
  const float timerBefore = c->stateTimer;
  animateBossClass10(&pose, &in);
  storeBossPose(c, &pose);
  c->poseFirst[0] = in.contact[0];
  c->poseFirst[1] = in.contact[1];
  c->poseFirst[2] = in.facing;
  putPoseFloat(c->poseFourth, 0, in.lift);
  putPoseFloat(c->poseFourth, 1, in.throwSpeed);
  putPoseFloat(c->poseFourth, 2, in.throwOffset);
  t_sprite* s = pose.sprites;
  const bool right = in.facing == 1;
  if (roomUpdatePass) {
    for (int leg = 0; leg < 2; leg++) {
      if (!in.contact[leg] || contactBefore[leg]) continue;
      float fx, fy;
      if (s[BOSS10_FOOT[leg]].image && spriteHotSpot(s[BOSS10_FOOT[leg]], 4, &fx, &fy))
        spawnFxDirt(curEffectManager, fx, fy, 2);
    }
    if (in.stepSound == 1) soundAt(registeredSound("fiu_mace"), c->anchorX, c->anchorY);
    if (in.stepSound == 2) soundAt(registeredSound("hit_mace"), c->anchorX, c->anchorY);
    if (c->state == 90 && passed(timerBefore, c->stateTimer, 2.5f)) {
      spawnFxDarkRing(curEffectManager, int32_t(c->anchorX), int32_t(c->anchorY));
      soundFlat(bossSound(c, 3));
    }
    // In these two states the timer is stepped here, and the mark is tested against this step
    // alone; that is why t0 is read anew instead of using timerBefore.
    if (c->state == 32 || c->state == 43) {
      const float t0 = c->stateTimer;
      c->stateTimer += gameDt;
      if (passed(t0, c->stateTimer, 0.16f)) {
        const float x = right ? c->x + 116 : c->x - 140;
        for (int k = 0; k < 4; k++) spawnFxDirt(curEffectManager, x + 5 * float(k), 400, 2);
        soundFlat(bossSound(c, 3));
      }
    }
    if (c->state == 32 && c->stateTimer > 1 && c->stateTimer < 10 && cycle250ms == 0) {
      // These values hold when part 9 has no image. Only hx places the ring, which stands at y 400
      // in either case; hy serves the sound.
      float hx = c->anchorX, hy = 400;
      if (s[9].image) spriteHotSpot(s[9], 4, &hx, &hy);
      const float x = hx + (right ? 32.0f : -32.0f);
      if (effectRecord* ring = spawnEffect(curEffectManager, x, 400, 0)) {
        if (setFxImage(ring, fxImages, 54)) {
          ring->life = ring->totalLife = 1;
          setFxScaleRange(ring, 0, 0, 2, 2);
          ring->alphaFrom = -4;
          ring->alphaTo = 1;
          ring->fadeIn = 0.2f;
          ring->sprite.setColor(0x610628);
        }
      }
      soundAt(registeredSound("fx_wooh"), x, hy - 20);
    }
    return;
  }
  const float T = nowT();
  static const int AFTER_IMAGES[6] = {0, 1, 4, 6, 7, 8};
  for (int k = 0; k < pose.spriteCount; k++) drawShadowed(s[k]);
  if (silhouettePass) return;
  for (int part : AFTER_IMAGES) {
    if (!s[part].image) continue;
    for (int k = 0; k < 12; k++) {
      // Twelve phases 30 degrees apart turn with the clock. The test below keeps those whose
      // cosine is positive and still rising, roughly from -90 to 3 degrees, so three or four
      // copies of a part show at once.
      const float phi = 2 * float(k) * PI_F / 12 + T;
      const float q = std::cos(phi);
      if (!(q > 0 && q > std::cos(phi - 0.1f))) continue;
      // A copy moves out, grows and becomes more opaque as q rises: at q 0.5 a part other than 6
      // is offset by 20 pixels, scaled by 1.2 and given alpha 0.5. Facing right the offset is
      // negative, so the copies trail to the left.
      float d = part == 6 ? 20.0f : 40.0f;
      if (right) d = -d;
      t_sprite copy = s[part];
      copy.setPos(s[part].x + d * q, s[part].y);
      copy.setScaleXY(s[part].scaleX * (1 + 0.4f * q), s[part].scaleY * (1 + 0.4f * q));
      copy.setAlpha(q);
      drawUnlit(copy);
    }
  }
}

// ---- class 11

namespace {
// Degrees, indexed by the bolt's origin, so the animation may report at most four origins.
constexpr float BOLT_ANGLES[4] = {40, 15, -15, -40};
}  // namespace

void boss11BoltEnd(float x, float y, float angle, float length, float* endX, float* endY) {
  const float a = angle * PI_F / 180;
  const float dx = std::cos(a), dy = std::sin(a);
  float ex = x + dx * length, ey = y + dy * length;
  auto crossing = [&](float line, float* cx) {
    // The direction has length 1, so (line - y) / dy is the distance along the bolt. A level bolt
    // has no crossing, a negative distance lies behind the start, and one above length is out of
    // reach.
    if (dy == 0 || (line - y) / dy < 0 || (line - y) / dy > length) return false;
    *cx = x + dx * (line - y) / dy;
    return true;
  };
  float cx;
  // From (500, 300) at 90 degrees with length 530 the bolt stops at (500, 400). From (100, 300) it
  // meets y 400 at x 100, outside the span, and goes on to (100, 480). With neither crossing the
  // full length stands.
  if (crossing(400, &cx) && cx >= 145 && cx <= 860) {
    ex = cx;
    ey = 400;
  } else if (crossing(480, &cx)) {
    ex = cx;
    ey = 480;
  }
  *endX = ex;
  *endY = ey;
}

void drawBodyClass11(bichoClient* c) {
  if (!commonFrame(c)) return;
  bossPose pose;
  loadBossPose(c, &pose, replicaList());
  boss11Input in;
  std::memset(&in, 0, sizeof in);
  in.imageChoice = c->poseFirst[0];
  in.flag = c->poseFirst[1];
  in.bodyAngle = poseFloat(c->poseFourth, 0);
  const float timerBefore = c->stateTimer, yBefore = c->anchorY;
  animateBossClass11(&pose, &in);
  storeBossPose(c, &pose);
  putPoseFloat(c->poseFourth, 0, in.bodyAngle);
  if (c->type) c->y += float(c->type->hitBoxHeight / 2);
  t_sprite* s = pose.sprites;
  if (roomUpdatePass) {
    switch (c->state) {
      case 11:
        for (float mark : {0.2f, 0.7f, 1.2f, 1.7f, 2.2f, 2.7f})
          if (passed(timerBefore, c->stateTimer, mark)) soundAt(registeredSound("fiu_mace"), c->anchorX, c->anchorY);
        break;
      case 20:
        // Holds only in the update in which the anchor comes down through y 350, so the shake,
        // sound and dirt happen once per fall.
        if (yBefore < 350 && c->anchorY >= 350) {
          if (curEffectManager) setScreenShake(curEffectManager, 0, 2);
          soundAt(bossSound(c, 3), c->anchorX, c->anchorY);
          spawnFxDirt(curEffectManager, c->anchorX - 20, 400, 0);
        }
        break;
      case 31: {
        // The timer becomes an angle at 5 radians a second, in whole degrees within one turn, and
        // the sound plays as it goes past 90. A step from 0.31 s (88 degrees) to 0.33 s (94) plays
        // it; a turn takes about 1.26 s.
        const float before = std::fmod(std::floor(5 * timerBefore * 180 / PI_F), 360.0f);
        const float after = std::fmod(std::floor(5 * c->stateTimer * 180 / PI_F), 360.0f);
        if (before <= 90 && after >= 91) soundFlat(bossSound(c, 1));
        break;
      }
      case 41:
        if (cycle100ms == 0)
          for (int k = 0; k < in.origins; k++) {
            float ex, ey;
            boss11BoltEnd(in.originX[k], in.originY[k], BOLT_ANGLES[k] + 180 - in.bodyAngle, 530, &ex, &ey);
            spawnFxLightningBolt(curEffectManager, int32_t(in.originX[k]), int32_t(in.originY[k]), int32_t(ex),
                                 int32_t(ey), 0xFFFFFF);
          }
        break;
      case 90: {
        const float t0 = c->stateTimer;
        c->stateTimer += gameDt;
        if (passed(t0, c->stateTimer, 3) && curEffectManager) {
          for (int k = 0; k < 32; k++) {
            effectRecord* e = spawnEffect(curEffectManager, c->anchorX - 30 + float(viewRand() % 60),
                                          c->anchorY - 30 + float(viewRand() % 60), 0);
            if (!e) break;
            // Of the 32 pieces the first 4 take image 5, the next 3 image 8, the next 9 image 9
            // and the last 16 image 7. Even pieces fly right and odd ones left, and the positive
            // ay turns their upward start into a fall.
            const int image = k < 4 ? 5 : k < 7 ? 8 : k < 16 ? 9 : 7;
            e->sprite.setImage(pose.imageSet, image);
            e->lit = 1;
            const float sign = k % 2 ? -1.0f : 1.0f;
            e->spin = sign * float(viewRand() % 150 + 50);
            e->vx = sign * float(viewRand() % 15 + 15);
            e->vy = -float(viewRand() % 60);
            e->ay = 70;
            e->life = e->totalLife = 4;
          }
          soundFlat(bossSound(c, 3));
        }
        break;
      }
      default: break;
    }
    return;
  }
  // Drawn from last to first so that part 0 ends up on top of the others.
  for (int k = pose.spriteCount - 1; k >= 0; k--) drawLit(s[k]);
  if (silhouettePass || !s[0].image) return;
  const float T = nowT();
  t_sprite flare;
  for (int k = 0; k < 8; k++) {
    float fx, fy;
    if (!spriteColorSpot(s[0], BOSS11_FLARE_MARK, &fx, &fy, k)) break;
    if (!setBossPartImage(flare, pose.imageSet, 6)) break;
    flare.setAlign(2, 2);
    flare.setScale(0.75f);
    flare.setColor(0xF70200);
    flare.setAlpha(0.4f * std::cos(4 * T + 3 * float(k)) + 0.4f);
    flare.setPos(fx, fy);
    drawUnlit(flare);
  }
}

// ---- class 12

void drawBodyClass12(bichoClient* c) {
  if (!commonFrame(c, -100, -150, 100, 30)) return;
  bossPose pose;
  loadBossPose(c, &pose, replicaList());
  boss12Input in{c->hp, c->maxHp};
  animateBossClass12(&pose, &in);
  storeBossPose(c, &pose);
  if (roomUpdatePass) {
    // State 12 is left in the same update that handles it, so its burst and sound come once. In
    // the same way 90 becomes 91, in which the draw passes show nothing.
    if (c->state == 12) {
      spawnFxRingBurst(curEffectManager, int32_t(c->x), int32_t(c->y), 2);
      soundFlat(bossSound(c, 3));
      c->stateTimer = 1;
      c->state = 20;
    } else if (c->state == 90) {
      spawnFxBloodBurst(curEffectManager, c->anchorX, c->anchorY);
      soundFlat(bossSound(c, 2));
      c->state = 91;
    }
    return;
  }
  if (c->state == 91) return;
  for (int k = 0; k < pose.spriteCount; k++) drawLit(pose.sprites[k]);
}

// ---- class 13

namespace {
// The six tables share one index per tentacle. START and END tell how much of the swing reaches
// each end of the strip; the END values are larger, so a swing bends the strip instead of only
// turning it.
constexpr float TENTACLE_X[6] = {50, 25, 0, -25, -13, 13};
constexpr float TENTACLE_SCALE[6] = {0.7f, 0.9f, 0.8f, 0.85f, 0.95f, 0.6f};
constexpr float TENTACLE_PHASE[6] = {0, 0.25f, -0.25f, 0.1f, -0.1f, 0.2f};
constexpr float TENTACLE_AMPLITUDE[6] = {1.0f, 0.85f, 0.95f, 0.9f, 0.85f, 1.0f};
constexpr float TENTACLE_START[6] = {0.25f, 0.4f, 0.15f, 0.25f, 0.1f, 0.3f};
constexpr float TENTACLE_END[6] = {1.3f, 1.8f, 1.7f, 1.4f, 1.2f, 1.6f};
}  // namespace

void drawBodyClass13(bichoClient* c) {
  // The empty box leaves this class without an intro swirl.
  if (!commonFrame(c, 0, 0, 0, 0)) return;
  bossPose pose;
  loadBossPose(c, &pose, replicaList());
  boss13Input in{poseFloat(c->poseFourth, 0), poseFloat(c->poseFourth, 1), roomUpdatePass ? 1 : 0};
  animateBossClass13(&pose, &in);
  storeBossPose(c, &pose);
  if (roomUpdatePass) {
    if (c->state == 91) {
      spawnFxBloodBurst(curEffectManager, c->anchorX, c->anchorY);
      soundFlat(bossSound(c, 2));
      c->state = 92;
    }
    return;
  }
  if (c->state >= 91) return;
  for (int k = 0; k < pose.spriteCount; k++) drawLit(pose.sprites[k]);
  if (silhouettePass) return;
  const float G = gameTime;
  t_sprite t;
  for (int i = 0; i < 6; i++) {
    // The swing in degrees; 0 outside states 30 and 31 leaves the tentacles straight at 180. In
    // state 30 it grows with the timer: at 2 seconds tentacle 0 swings by up to 20 degrees.
    float w = 0;
    if (c->state == 30) w = std::cos(20 * G + TENTACLE_PHASE[i]) * c->stateTimer * 10 * TENTACLE_AMPLITUDE[i];
    // At amplitude 1 the swing reaches 7.5 degrees at timer 0 and shrinks to 0 at timer -3; fmax
    // keeps it from turning negative below that.
    if (c->state == 31)
      w = std::cos(20 * G + TENTACLE_PHASE[i]) * std::fmax((c->stateTimer + 3) * 0.25f * 10 * TENTACLE_AMPLITUDE[i], 0.0f);
    if (!setBossPartImage(t, pose.imageSet, 2)) return;
    t.setAlign(2, 1);
    t.setScaleY(TENTACLE_SCALE[i]);
    t.setAlpha(0.5f);
    if (i < 4) t.setColor(0xA0A0A0);
    t.setFlipX(i >= 1);
    t.setPos(c->anchorX + TENTACLE_X[i], c->anchorY - 280 * TENTACLE_SCALE[i]);
    drawSpriteStrip(t, 180 + w * TENTACLE_START[i], 180 + w * TENTACLE_END[i], BOSS_STRIP_SEGMENTS, nullptr);
  }
}

// ---- class 14

void drawBodyClass14(bichoClient* c) {
  if (!commonFrame(c)) return;
  bossPose pose;
  loadBossPose(c, &pose, replicaList());
  boss14Input in{poseFloat(c->poseThird, 0), poseFloat(c->poseThird, 1), c->vx, 0, poseFloat(c->poseFourth, 0)};
  const float timerBefore = c->stateTimer;
  animateBossClass14(&pose, &in);
  storeBossPose(c, &pose);
  putPoseFloat(c->poseFourth, 0, in.charge);
  const float ax = c->anchorX, ay = c->anchorY;
  if (roomUpdatePass) {
    if (c->state == 90) {
      // Starting from timerBefore, the tested span also covers any time the animation itself
      // added. The draw passes stop showing the body after the same 6 seconds.
      const float t0 = timerBefore;
      c->stateTimer += gameDt;
      if (passed(t0, c->stateTimer, 6)) spawnFxBloodBurst(curEffectManager, ax, ay);
    }
    if (cycle50ms == 0 && curEffectManager) {
      if (c->state == 22)
        for (int k = 0; k < 4; k++)
          spawnFxLightningBolt(curEffectManager, int32_t(ax - 37 + 25 * float(k)), int32_t(ay + 50),
                               int32_t(ax - 37 + 25 * float(k)), 480, 0xFFFFFF);
      if (c->state == 14 || c->state == 18)
        for (int k = 0; k < 4; k++) {
          const int32_t x = int32_t(ax - 37 + 25 * float(k));
          spawnFxLightningBolt(curEffectManager, x, int32_t(ay + 50), x, int32_t(ay + 90), 0xFFFFFF);
          spawnFxLightningBolt(curEffectManager, x, int32_t(ay - 90), x, int32_t(ay - 50), 0xFFFFFF);
        }
    }
    if (roomLight) {
      if (c->state == 22) addLight(roomLight, ax, ay + 100, 2, 400, 0, 0xFFFFFF, 0, 0);
      if (c->state == 14 || c->state == 18) addLight(roomLight, ax + 50, ay, 2, 300, 0, 0xFFFFFF, 0, 0);
    }
    return;
  }
  t_sprite& body = pose.sprites[0];
  if (c->state == 90) {
    if (c->stateTimer > 6) return;
    // Only the loaded pose is moved, so this shake of up to 6 pixels to either side does not reach
    // the replica's own position.
    body.setPos(ax + 6 * std::cos(80 * nowT()), ay);
  }
  drawLit(body);
  t_sprite light;
  for (int i = 0; i < 10; i++) {
    if (!setBossPartImage(light, pose.imageSet, 1)) break;
    light.setAlign(2, 2);
    // The lamps are lit from the bottom up, 6 pixels apart: a charge of 3.5 lights lamps 0 to 3, a
    // charge of 0 none.
    light.setColor(float(i) < in.charge ? 0xFFFF00 : 0x824C00);
    light.setPos(ax, ay + 27 - 6 * float(i));
    drawUnlit(light);
  }
}
