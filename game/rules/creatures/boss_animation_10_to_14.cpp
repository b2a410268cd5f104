// The body-part animations of boss classes 10 to 14 (see boss_animation_10_to_14.h).
#include "game/rules/creatures/boss_animation_10_to_14.h"

#include <cmath>
#include <cstring>

#include "engine/core/clock.h"
#include "engine/core/utils.h"
#include "engine/render/idb.h"
#include "game/rules/creatures/boss_animation.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_utils.h"

namespace {

// Poses five kinds of boss from a state number, a timer and an anchor point. An animate function
// moves the anchor and timer where the state calls for it, then sets images, positions, scales and
// angles on the part sprites and writes the position and sprite count back. Further values pass in
// and out through the class's own input struct, such as blend amounts, ground contacts and sounds.
// Most motion is scaled by or gated on dt, so a call with dt 0 mainly poses again, though swings
// on the game or engine clock go on.
constexpr float PI_F = 3.14159265f;
constexpr float DEG = PI_F / 180.0f;

float nowT() { return float(engineClock.total); }

// Whole degrees of an angle in radians, 0..359.
int wholeDegrees(float radians) {
  // Floor and the double remainder keep negative angles in range: -0.1 radians is -5.7 degrees,
  // floors to -6 and comes out as 354.
  const int d = floatToIntClamped(std::floor(radians / DEG), -2000000000, 2000000000);
  return ((d % 360) + 360) % 360;
}

void spotOr(t_sprite& s, uint32_t colour, int k, float fx, float fy, float* x, float* y) {
  if (!s.image || !spriteColorSpot(s, colour, x, y, k)) {
    *x = fx;
    *y = fy;
  }
}

void hotSpotOr(t_sprite& s, int n, float fx, float fy, float* x, float* y) {
  if (!s.image || !spriteHotSpot(s, n, x, y)) {
    *x = fx;
    *y = fy;
  }
}

// `approach` applied n times from a start (each step on the engine clock's delta).
void approachTimes(float* v, const float* target, float rate, int n) {
  // The pose is rebuilt from its start, so it depends on n and the frame's delta and on no stored
  // angle.
  for (int k = 0; k < n; k++)
    for (int j = 0; j < 3; j++) v[j] = approach(v[j], target[j], rate, 0.01f);
}

}  // namespace

float boss12LifeShare(int32_t hp, int32_t maxHp) { return maxHp > 0 ? float(hp) / float(maxHp) : 1.0f; }

float boss10GroundX(int leg, float x) {
  // Both legs land 160 ahead of the anchor when their walk phase wraps to 0, and the point then
  // stands still for 120 units of travel. At x 500 leg 0 gives 120 * 4 + 160 = 640 and leg 1 gives
  // 120 * 5 - 20 = 580.
  if (leg == 0) return 120 * std::floor(x / 120) + 160;
  return 120 * std::trunc((x + 180) / 120) - 20;
}

// ---- class 10

namespace {

// One leg of the skeleton from the torso outward: thigh, shin, lower leg, foot.
void legFromTorso(bossPose* p, int leg, const float* angles, bool mirrored) {
  t_sprite* s = p->sprites;
  const int parts[4] = {BOSS10_THIGH[leg], BOSS10_SHIN[leg], BOSS10_LOWER[leg], BOSS10_FOOT[leg]};
  const int images[4] = {3, 2, 1, 0};
  const float turn[4] = {-angles[2], angles[1], angles[0], angles[0]};
  t_sprite* parent = &s[BOSS10_TORSO];
  for (int k = 0; k < 4; k++) {
    t_sprite& part = s[parts[k]];
    setBossPartImage(part, p->imageSet, images[k]);
    part.setFlipX(mirrored);
    if (!placeBossPart(*parent, part, BOSS10_JOINT_OUT, BOSS10_JOINT_IN)) part.setPos(parent->x, parent->y);
    part.setAngle(turn[k]);
    parent = &part;
  }
}

// A planted leg from its foot up: the foot's hot spot 4 on the ground point, then the lower leg,
// shin and thigh hang from it.
void legFromFoot(bossPose* p, int leg, const float* angles, bool mirrored, float groundX) {
  t_sprite* s = p->sprites;
  t_sprite& foot = s[BOSS10_FOOT[leg]];
  setBossPartImage(foot, p->imageSet, 0);
  foot.setFlipX(mirrored);
  float hx = 0, hy = 0;
  if (foot.image && spriteHotSpotPixel(foot, 4, &hx, &hy)) {
    if (mirrored) hx = float(foot.image->width()) - hx;
  }
  foot.setAlign(0, 0);
  // Taking the spot's offset off the position puts the spot itself at (groundX, 400), and the
  // pivot on the same pixel holds it there whatever the angle.
  foot.setPos(groundX - hx, 400 - hy);
  foot.setPivot(hx, hy);
  foot.setAngle(angles[0]);
  const int parts[3] = {BOSS10_LOWER[leg], BOSS10_SHIN[leg], BOSS10_THIGH[leg]};
  const int images[3] = {1, 2, 3};
  const float turn[3] = {angles[0], angles[1], -angles[2]};
  t_sprite* child = &foot;
  for (int k = 0; k < 3; k++) {
    t_sprite& part = s[parts[k]];
    setBossPartImage(part, p->imageSet, images[k]);
    part.setFlipX(mirrored);
    // The marker colours are swapped against legFromTorso because this chain is climbed from the
    // foot.
    if (!placeBossPart(*child, part, BOSS10_JOINT_IN, BOSS10_JOINT_OUT)) part.setPos(child->x, child->y);
    part.setAngle(turn[k]);
    child = &part;
  }
}

}  // namespace

// The state first moves the anchor and picks two sets of leg angles, the parts are posed from
// them, and states 23 and 90 then override single sprites. Written fields are cleared at the
// start, so contacts, dust and sounds hold for one call. Angles are worked out facing right and
// negated for left.
void animateBossClass10(bossPose* p, boss10Input* in) {
  const float d = p->dt;
  in->contact[0] = in->contact[1] = 0;
  in->dust[0] = in->dust[1] = 0;
  in->striking[0] = in->striking[1] = 0;
  in->planted[0] = in->planted[1] = 0;
  in->stepSound = 0;
  float legs[2][3] = {{30, 0, -30}, {10, -20, -40}};  // lower, middle, upper
  const float oldX = p->anchorX;
  if (in->walking && d != 0) {
    p->stateTimer += d;
    const float cap = p->stateTimer * 400;
    p->anchorX = approachClamped(p->anchorX, in->targetX, 6, cap);
    p->anchorY = approachClamped(p->anchorY, in->targetY, 6, cap);
    if (p->anchorX > oldX) in->facing = 1;
    else if (p->anchorX < oldX) in->facing = 0;
  }
  if (d != 0) in->lift = approach(in->lift, 100, 10, 0.01f);
  const float f = in->lift / 100;
  const int st = p->state;
  if (st == 22 || st == 31 || st == 33 || st == 34 || st == 42) {
    // At f 0 these equal the resting angles 30, 0 and -30, and at f 1 they reach 220, 120 and
    // -250, so the leg rises without a jump.
    legs[0][0] = 190 * f + 30, legs[0][1] = 120 * f, legs[0][2] = -220 * f - 30;
    if (st != 22) legs[1][0] = 180 * f + 10, legs[1][1] = 110 * f - 20, legs[1][2] = -40 - 180 * f;
  }
  if (st == 23 || st == 32 || st == 43) {
    // Starts at 220, 120 and -250, where the lifted leg 0 ends, and swings to -30, -30 and -120.
    // For an unbroken kick, lift has to be back at 0 when the state begins.
    legs[0][0] = 220 - 250 * f, legs[0][1] = 120 - 150 * f, legs[0][2] = 130 * f - 250;
    in->striking[0] = 1;
    if (st != 23) {
      legs[1][0] = 220 - 240 * f, legs[1][1] = 120 - 140 * f, legs[1][2] = 120 * f - 250;
      in->striking[1] = 1;
    }
  }
  if (st == 23) {
    p->stateTimer += d;
    in->dust[0] = 1;
    if (d != 0 && cycle500ms == 0) in->stepSound = 1;
  }
  if (st == 12) {
    in->facing = 1;
    p->anchorX += 120 * d;
    const int whole = floatToIntClamped(p->anchorX, -1000000, 1000000);
    const int oldWhole = floatToIntClamped(oldX, -1000000, 1000000);
    // The last digit of the old whole position has to be 6 to 9, which thins out the step sounds
    // while the boss crosses a sound window.
    const bool stepHeard = (((oldWhole + 1000) % 10) + 10) % 10 > 5 && inViewPass;
    for (int i = 0; i < 2; i++) {
      // The legs are half a cycle apart. At x 500 leg 0 has phase 1700 % 120 = 20 and is planted,
      // while leg 1 has 1760 % 120 = 80 and is 10 approach steps into its swing.
      const int ph = (((whole + 60 * i + 1200) % 120) + 120) % 120;
      float* a = legs[i];
      if (ph < 70) {
        a[0] = float((20 * ph) / 100) - 15;
        a[2] = 15 - (180 - float((220 * ph) / 100));
        in->contact[i] = in->dust[i] = in->planted[i] = 1;
        if (ph < 5 && stepHeard) in->stepSound = 2;
      } else if (ph < 115) {
        static const float SWING[3] = {120, 80, -80};
        a[0] = 0, a[1] = 0, a[2] = -30;
        approachTimes(a, SWING, 6, ph - 70);
      }
      // Phases 110 to 114 also went through the swing, and this pose replaces it. The step count
      // falls from 10 to 1, which leads the leg back toward 0, 0, -180, close to the -15 and -165
      // a planted leg starts from.
      if (ph >= 110) {
        static const float LAND[3] = {120, 80, -80};
        in->dust[i] = 1;
        if (ph < 116 && stepHeard) in->stepSound = 1;
        a[0] = 0, a[1] = 0, a[2] = -180;
        approachTimes(a, LAND, 16, 120 - ph);
      }
    }
  }
  p->x = p->anchorX;
  p->y = p->anchorY + 40;
  const bool right = in->facing == 1;
  if (!right)
    for (auto& leg : legs)
      for (float& a : leg) a = -a;

  // Sprites: the torso, the skull and the sword, then the legs.
  t_sprite* s = p->sprites;
  const float shake = st == 90 && p->stateTimer <= 2.5f ? 4 * std::cos(60 * nowT()) : 0;
  setBossPartImage(s[BOSS10_TORSO], p->imageSet, 4);
  s[BOSS10_TORSO].setAlign(2, 2);
  s[BOSS10_TORSO].setFlipX(right);
  s[BOSS10_TORSO].setPos(p->anchorX + shake, p->anchorY);
  for (int k = 5; k <= 6; k++) {
    setBossPartImage(s[k], p->imageSet, k);
    s[k].setAlign(2, 2);
    s[k].setFlipX(right);
    s[k].setPos(p->anchorX + (right ? 40.0f : -40.0f) + shake, p->anchorY - 41);
  }
  for (int i = 0; i < 2; i++) {
    if (in->planted[i]) legFromFoot(p, i, legs[i], right, boss10GroundX(i, p->anchorX));
    else legFromTorso(p, i, legs[i], right);
  }
  for (int k : {BOSS10_THIGH[1], BOSS10_SHIN[1], BOSS10_LOWER[1], BOSS10_FOOT[1]}) s[k].setColor(0x808080);
  p->spriteCount = 11;

  if (st == 23) {
    // The speed falls by 2 a second, so the foot flies out and returns: a start speed of 2 turns
    // round after one second at an offset of about 1.
    in->throwOffset += d * in->throwSpeed;
    in->throwSpeed -= 2 * d;
    float jx, jy;
    spotOr(s[BOSS10_LOWER[0]], BOSS10_JOINT_OUT, 0, p->anchorX, p->anchorY + 60, &jx, &jy);
    t_sprite& foot = s[BOSS10_FOOT[0]];
    foot.setAlign(2, 2);
    foot.setPivot(0, 0);
    foot.pivotFlag = 0;
    foot.setPos(in->throwDir * in->throwOffset + jx, in->throwOffset * 200 + jy);
    foot.setAngle(800 * p->stateTimer);
  }
  if (st == 90) {
    p->y = 2000;
    p->stateTimer += d;
    if (p->stateTimer <= 2.5f) {
      // Held until 2.5 seconds, when both feet fly up at 400 a second; the pull of 300 turns them
      // after 1.33 seconds, about 267 units up.
      in->throwSpeed = -400;
      in->throwOffset = 0;
    } else {
      for (int k = 0; k < 11; k++)
        if (k != 9 && k != 2) s[k].setPos(2000, 0);
      in->throwOffset += d * in->throwSpeed;
      in->throwSpeed += 300 * d;
      const float y = p->anchorY + in->throwOffset;
      s[9].setAlign(2, 2);
      s[9].pivotFlag = 0;
      s[9].setPos(p->anchorX + 10 * p->stateTimer, y);
      s[9].setAngle(800 * p->stateTimer);
      s[2].setAlign(2, 2);
      s[2].pivotFlag = 0;
      s[2].setPos(p->anchorX - (p->stateTimer - 2.5f) * 100, y);
      s[2].setAngle(800 * p->stateTimer + 180);
      in->dust[0] = in->dust[1] = 1;
      // 400 is the height a planted foot stands on, so the sound waits until the feet have dropped
      // past it.
      if (d != 0 && cycle250ms == 0 && y > 400) in->stepSound = 1;
    }
  }
}

// ---- class 11

void animateBossClass11(bossPose* p, boss11Input* in) {
  // The state works on a local x and y that go back into the anchor before bobbing and shaking are
  // added, so drawn offsets do not pile up in it. The reported position is the body marker of the
  // posed sprite.
  const float d = p->dt;
  float x = p->anchorX, y = p->anchorY;
  float angle = 0, arm = 0;
  int image = 0;
  in->origins = 0;
  if (p->state == 10) {
    p->state = 11;
    p->stateTimer = 0;
  }
  switch (p->state) {
    case 11: {
      p->stateTimer += d;
      // Two loops a second: y swings between 100 and 300, upward first, and x bulges from 500 to
      // 510 at both ends.
      const float th = 4 * PI_F * p->stateTimer + PI_F;
      y = 200 + 100 * std::sin(th);
      x = 500 + std::fabs((200 - y) / 10);
      angle = 30 * std::sin(th);
      image = 1;
      break;
    }
    case 12:
      image = 2 + in->imageChoice;
      y = 230;
      break;
    case 18:
      if (d != 0) {
        x = approach(x, 500, 8, 0.01f);
        y = approach(y, 200, 8, 0.01f);
      }
      break;
    case 20: {
      // The timer runs at a third of its speed up to 0.75. From 0 the glove thus takes 2.25
      // seconds to reach the top, y 50 at 270 degrees, and a quarter second to come down to 350.
      p->stateTimer += p->stateTimer < 0.75f ? d / 3 : d;
      const float th = 2 * PI_F * p->stateTimer;
      y = std::fmin(300 * std::sin(th) + 350, 350);
      const int deg = wholeDegrees(th);
      // On the way up x homes in on the first part, and close to the top it is locked to it. With
      // no part left the move is given up for state 18.
      if (deg >= 181 && deg <= 249) {
        if (p->partCount == 0) {
          p->state = 18;
          p->stateTimer = -100;
        } else if (d != 0) {
          x = approach(x, float(p->partX[0]) + 30, 8, 0.01f);
        }
      } else if (deg >= 251 && deg <= 269 && p->partCount != 0) {
        x = float(p->partX[0]) + 35;
      }
      image = 2;
      break;
    }
    case 30:
      p->stateTimer += d;
      if (d != 0) {
        x = approach(x, 1000, 6, 0.01f);
        y = approach(y, 360, 4, 0.01f);
      }
      image = 3;
      arm = 15;
      break;
    case 31: {
      p->stateTimer += d;
      x = 1000 - 30 * p->stateTimer + 50 * std::sin(5 * p->stateTimer);
      const int deg = wholeDegrees(5 * p->stateTimer);
      // Between 91 and 269 degrees the timer runs five times as fast. The sine falls there, so the
      // glove lunges left in bursts and swings back slowly between them.
      if (deg >= 91 && deg <= 269) p->stateTimer += 4 * d;
      arm = 15 * std::sin(5 * p->stateTimer) + 15;
      if (x < -100) {
        p->state = 18;
        p->stateTimer = 0;
      }
      image = 3;
      break;
    }
    case 40: case 41: case 42:
      image = 4;
      if (p->state == 40) {
        p->stateTimer += d;
        in->bodyAngle = clampF(25 * p->stateTimer, 0, 90);
        if (d != 0) y = approach(y, 100, 4, 0.01f);
      } else if (p->state == 41) {
        p->stateTimer += d;
        if (d != 0) in->bodyAngle = approachClamped(in->bodyAngle, in->flag ? 135.0f : 45.0f, 4, 16);
      } else {
        in->bodyAngle = 90;
      }
      angle = in->bodyAngle;
      p->stateTimer += d;
      break;
    default: break;
  }
  p->anchorX = x;
  p->anchorY = y;
  float sx = x, sy = y;
  if (p->state < 20) sy += 6 * std::cos(4 * nowT());
  if (p->state == 90) {
    sx += 4 * std::cos(40 * nowT());
    if (p->stateTimer > 3) sx = sy = 2000;
  }
  t_sprite* s = p->sprites;
  setBossPartImage(s[0], p->imageSet, image);
  s[0].setAlign(2, 2);
  s[0].setPos(sx, sy);
  s[0].setAngle(angle);
  if (p->state >= 40 && p->state <= 42) {
    for (int k = 0; k < 4; k++) {
      if (!s[0].image || !spriteColorSpot(s[0], BOSS11_FINGER_MARK + uint32_t(k), &in->originX[k], &in->originY[k], 0))
        break;
      // The loop stops at the first missing finger marker, so origins counts the leading points
      // and entries past it keep their old values.
      in->origins = k + 1;
    }
  }
  spotOr(s[0], BOSS11_BODY_MARK, 0, sx, sy, &p->x, &p->y);
  p->spriteCount = 1;
  if (image == 3) {
    float ax, ay, bx, by;
    hotSpotOr(s[0], 10, sx - 30, sy, &ax, &ay);
    hotSpotOr(s[0], 5, sx + 30, sy, &bx, &by);
    for (int k = 1; k <= 2; k++) {
      t_sprite& a = s[k];
      if (!setBossPartImage(a, p->imageSet, 5)) continue;
      a.setAlign(1, 2);
      float px = 0, py = 0;
      if (spriteHotSpotPixel(a, 4, &px, &py)) a.setPivot(px, py);
      a.setPos(k == 1 ? ax : bx, k == 1 ? ay : by);
      a.setAngle(k == 1 ? -arm : arm);
    }
    p->spriteCount = 3;
  }
}

// ---- class 12

void animateBossClass12(bossPose* p, boss12Input* in) {
  const float d = p->dt;
  const float share = boss12LifeShare(in->hp, in->maxHp);
  const float G = gameTime;
  float x = p->anchorX;
  if (p->state == 10 && share < 0.8f) {
    // The tremble fades in between 2 and 3 seconds and goes into the local x, so the anchor and
    // the reported position hold still.
    x += 4 * std::cos(40 * p->stateTimer) * clampF(p->stateTimer - 2, 0, 1);
    p->stateTimer += d;
  }
  // Full life gives scale 1, half life 0.7 and none 0.4, with a pulse of 0.05 either way.
  float s = (in->maxHp > 0 ? share * 0.6f + 0.4f : 1.0f) + 0.05f * std::cos(4 * G);
  float sx = s, sy = s;
  if (p->state == 20 && p->stateTimer != 0) {
    // Width and height swing a quarter turn apart, by 15 percent at a timer of 1, and settle as
    // the timer runs down to 0.
    sx = s + 0.15f * s * p->stateTimer * std::cos(20 * p->stateTimer);
    sy = s + 0.15f * s * p->stateTimer * std::sin(20 * p->stateTimer);
    p->stateTimer = std::fmax(p->stateTimer - d, 0.0f);
  }
  int face = 15;
  // Face 28 shows for the last fifth of each third second, such as game time 6.8 to 7.0, unless
  // face 16 is due.
  const float whole = std::floor(G);
  if (p->state == 10 && p->stateTimer > 2) face = 16;
  else if (std::fmod(whole, 3.0f) == 0 && G - whole >= 0.8f) face = 28;
  t_sprite* sp = p->sprites;
  setBossPartImage(sp[0], p->imageSet, 14);
  sp[0].setAlign(2, 1);
  sp[0].setScaleXY(sx, sy);
  sp[0].setPos(x, p->anchorY + 3);
  setBossPartImage(sp[1], p->imageSet, face);
  sp[1].setAlign(2, 1);
  sp[1].setScaleXY(sx, sy);
  sp[1].setPos(x, p->anchorY - 5);
  p->spriteCount = 2;
  p->x = p->anchorX;
  p->y = p->state == 90 ? 2000.0f : p->anchorY;
}

// ---- class 13

void animateBossClass13(bossPose* p, boss13Input* in) {
  const float G = gameTime;
  if (in->mayMove) {
    switch (p->state) {
      case 21:
        if (p->dt != 0) {
          p->anchorX = approachClamped(p->anchorX, in->targetX, 10, 300);
          p->anchorY = approachClamped(p->anchorY, in->targetY, 10, 300);
        }
        break;
      case 30:
        // The shake grows to 20 units over a second, and state 31 runs the same timer down again.
        // Both use gameDt rather than the pose's dt.
        p->stateTimer = std::fmin(p->stateTimer + gameDt, 1.0f);
        p->anchorX = in->targetX + 20 * p->stateTimer * std::cos(20 * G);
        break;
      case 31:
        p->stateTimer -= gameDt;
        p->anchorX = in->targetX + std::fmax(20 * p->stateTimer, 0.0f) * std::cos(20 * G);
        break;
      case 90:
        if (p->dt != 0) p->anchorY = approachClamped(p->anchorY, 0, 10, 100);
        break;
      default: break;
    }
  }
  const float x = p->anchorX, y = p->anchorY;
  // Being 20 units off the target x tilts the legs by 3 degrees, so the shake of states 30 and 31
  // swings them too.
  const float legAngle = (x - in->targetX) * 0.15f;
  t_sprite* s = p->sprites;
  auto fin = [&](int k, float px, float py, float scale) {
    setBossPartImage(s[k], p->imageSet, 1);
    s[k].setAlign(2, 0);
    s[k].setScale(scale);
    s[k].setPos(px, py);
  };
  auto leg = [&](int k, float px, float py) {
    setBossPartImage(s[k], p->imageSet, 3);
    s[k].setAlign(2, 1);
    s[k].setPivot(20, 229);
    s[k].setPos(px, py);
    s[k].setAngle(legAngle);
  };
  // The index is the draw order: sprites 0 to 2 lie behind the body in slot 3, and 4 to 7 in
  // front.
  fin(0, x - 64, y - 38, 0.95f);
  leg(1, x - 45, y - 33);
  leg(2, x + 32, y - 39);
  setBossPartImage(s[3], p->imageSet, 0);
  s[3].setAlign(2, 2);
  s[3].setPos(x, y);
  fin(4, x - 46, y - 34, 1);
  leg(5, x - 25, y - 33);
  leg(6, x + 9, y - 39);
  leg(7, x + 58, y - 33);
  p->spriteCount = 8;
  p->x = x;
  p->y = y;
}

// ---- class 14

void animateBossClass14(bossPose* p, boss14Input* in) {
  const float d = p->dt;
  // Taken before the motion, so the reported position is where the anchor stood when the call
  // began, not where the sprite is drawn.
  const float x0 = p->anchorX, y0 = p->anchorY;
  if (d != 0) {
    const int st = p->state;
    if (st == 12 || st == 20) p->anchorX = approachClamped(p->anchorX, in->targetX, 6, 500);
    // States 20 and 22 sink at 60 a second, from 210 to 340 in about 2.2 seconds; the others draw
    // the height back to 210.
    if (st == 20 || st == 22) p->anchorY = clampF(p->anchorY + 60 * d, 210, 340);
    else p->anchorY = approachClamped(p->anchorY, 210, 6, 500);
    if (st == 14) in->charge += d;
    if (st == 22) {
      p->anchorX = clampF(p->anchorX + in->vx * d, 100, 812);
      // State 14 gains 1 a second and this spends 2, so a full charge of 10 lasts 5 seconds.
      in->charge -= 2 * d;
      p->stateTimer += d;
    }
  }
  in->charge = clampF(in->charge, 0, 10);
  setBossPartImage(p->sprites[0], p->imageSet, 0);
  p->sprites[0].setAlign(2, 2);
  p->sprites[0].setPos(p->anchorX, p->anchorY);
  p->spriteCount = 1;
  p->x = x0;
  p->y = p->state == 90 ? 2000.0f : y0;
}
