// The body-part animations of boss classes 5 to 9 (see boss_animation.h).
#include "game/rules/creatures/boss_animation.h"

#include <cmath>
#include <cstring>

#include "engine/core/clock.h"
#include "engine/core/utils.h"
#include "engine/render/idb.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/boss_script.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_utils.h"
#include "game/rules/world/map_file.h"

namespace {

// Radians in one degree: sinD and cosD multiply by it, directionDeg divides atan2's result by it.
constexpr float DEG = 3.14159265f / 180.0f;

float sinD(float a) { return std::sin(a * DEG); }
float cosD(float a) { return std::cos(a * DEG); }

// The direction in degrees from (x0, y0) to (x1, y1), room y downward: 0 right, 90 down.
float directionDeg(float x0, float y0, float x1, float y1) {
  return std::atan2(y1 - y0, x1 - x0) / DEG;
}

// The width is dropped. Callers test the sprite's image first and bring their own fallback length.
float imageHeight(const t_sprite& s) {
  float w, h;
  spriteQuadSize(s, w, h);
  return h;
}

// A colour spot of the sprite, or the fallback when the image carries none.
void spotOr(t_sprite& s, uint32_t colour, int k, float fx, float fy, float* x, float* y) {
  // Both outputs are filled whichever way the lookup goes, so callers may use them unchecked; k
  // picks among spots of the same colour.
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

}  // namespace

bool setBossPartImage(t_sprite& s, t_idb* set, int index) {
  // The reset comes before the check, so a failed call doesn't leave the previous image behind. It
  // also means alignment, position and angle have to be set after this call; the animations below
  // do so and test image rather than the result.
  s.reset();
  if (!set || !set->getImage(index)) return false;
  s.setImage(set, index);
  return true;
}

bool placeBossPart(t_sprite& parent, t_sprite& child, uint32_t parentColour, uint32_t childColour) {
  float px, py;
  // Every check that can fail runs before the child is touched, so a false result leaves its
  // alignment, position and pivot as they were.
  if (!parent.image || !spriteColorSpot(parent, parentColour, &px, &py, 0)) return false;
  if (!child.image || !child.image->colors[1]) return false;
  float cx = 0, cy = 0;
  if (!spriteHotSpotOfColor(child, childColour, &cx, &cy, 0)) return false;
  float w = child.image->width(), h = child.image->height();
  // The marker is in unflipped image pixels, so a flip mirrors it: marker x 10 in an image 50 wide
  // becomes 40.
  if (child.flipX) cx = w - cx;
  if (child.flipY) cy = h - cy;
  child.setAlign(0, 0);
  // Puts the two markers on top of each other: a parent marker at (300, 200) and a child marker at
  // (10, 4) give position (290, 196).
  child.setPos(px - cx, py - cy);
  child.setPivot(cx, cy);
  return true;
}

void bossStripTip(float baseX, float baseY, float length, float startAngle, float endAngle, int segments,
                  float* tipX, float* tipY) {
  // The strip's own walk: each piece leaves at the angle of the next of segments + 1 steps.
  float x = baseX, y = baseY;
  // segments must be above 0, as it divides here.
  const float piece = length / float(segments);
  for (int i = 0; i < segments; i++) {
    // Neither end angle is itself used: 8 segments from 0 to 90 degrees leave at 10, 20 and so on
    // up to 80.
    float a = startAngle + float(i + 1) * (endAngle - startAngle) / float(segments + 1);
    // With 0 meaning up and room y growing downward, sine drives x and the cosine is subtracted
    // from y.
    x += piece * sinD(a);
    y -= piece * cosD(a);
  }
  *tipX = x;
  *tipY = y;
}

// ---- class 5

namespace {
// Slot to arm index. Each of the eight arms appears once, so an arm strikes again only eight slots
// later.
constexpr int STRIKE_ORDER[BOSS_ARMS] = {5, 1, 3, 0, 6, 2, 4, 7};
// Seconds one strike lasts. With an interval below this, the windows of neighbouring slots overlap
// and two arms strike together.
constexpr float STRIKE_WINDOW = 2.0f;
}  // namespace

// The second modulo brings negative slots into range too: slot -1 becomes 7, which is arm 7.
int boss5StrikeArm(int slot) { return STRIKE_ORDER[((slot % BOSS_ARMS) + BOSS_ARMS) % BOSS_ARMS]; }

// Slot k opens at k * interval on the attack clock, so the last window closes at (slots - 1) *
// interval + 2: after 16, 18.5 and 17 seconds for the three levels. With 12 slots the arms of the
// first four slots strike twice.
void boss5StrikeSchedule(int level, int* slots, float* interval) {
  if (level <= 0) {
    *slots = 8;
    *interval = 2.0f;
  } else if (level == 1) {
    *slots = 12;
    *interval = 1.5f;
  } else {
    *slots = 16;
    *interval = 1.0f;
  }
}

// Works in a fixed order: timers and anchor, then the body, then the head and arms, whose places
// are read off the posed front body. The arms are computed as angles and strip ends only; no arm
// sprite is kept.
void animateBossClass5(bossPose* pose, boss5Input* in) {
  const float d = pose->dt;
  // Cleared on entry, so a strike is reported only by the call in which it falls.
  in->strikingArm = 0;
  if (d != 0) in->armClock += d;
  // Motion and timers of the states; a delta of 0 only poses.
  if (d != 0) {
    switch (pose->state) {
      case 12: case 20: case 30: {
        float dx = in->targetX - pose->anchorX;
        // Scales the vertical limit by the slope of the way to the target: 200 across and 50 down
        // gives 0.25, so 25 against 100. Under one pixel across, the factor is 1, which keeps the
        // division away from 0.
        float s = std::fabs(dx) < 1.0f ? 1.0f : clampF(std::fabs((in->targetY - pose->anchorY) / dx), 0.01f, 1.0f);
        pose->anchorX = approachClamped(pose->anchorX, in->targetX, 4, 100);
        pose->anchorY = approachClamped(pose->anchorY, in->targetY, 4, 100 * s);
        break;
      }
      case 21: pose->stateTimer -= d; break;
      case 22:
        pose->stateTimer += 1.5f * d;
        if (pose->stateTimer > 3) pose->stateTimer = 3;
        break;
      case 31: pose->stateTimer += d; break;  // the attack clock
      case 32:
        pose->stateTimer -= d;
        if (pose->stateTimer < 0) pose->stateTimer = 0;
        break;
      case 90: pose->anchorY += 100 * d; break;
      default: break;
    }
  }
  // Taken from the state timer in every state: 180 degrees at 0, 120 at the 3 where state 22
  // stops.
  in->beamAngle = 180 - 20 * pose->stateTimer;

  setBossPartImage(in->bodyBack, pose->imageSet, 5);
  setBossPartImage(in->bodyFront, pose->imageSet, 0);
  // The front body must be placed before the spots below are looked up on it, as they come back in
  // room pixels.
  for (t_sprite* s : {&in->bodyBack, &in->bodyFront}) {
    s->setAlign(2, 2);
    s->setPos(pose->anchorX, pose->anchorY);
  }
  t_sprite& head = pose->sprites[0];
  setBossPartImage(head, pose->imageSet, 6);
  float hx, hy;
  spotOr(in->bodyFront, BOSS5_HEAD_MARK, 0, pose->anchorX, pose->anchorY - 40, &hx, &hy);
  head.setAlign(2, 2);
  head.setPos(hx, hy);
  // The position handed back is the head's, not the body's anchor.
  pose->x = hx;
  pose->y = hy;
  pose->spriteCount = 0;  // the renderer draws body, arms and head itself
  in->beamPoints = 0;
  for (int k = 0; k < 2; k++) {
    spotOr(in->bodyFront, BOSS5_BEAM_MARK, k, pose->anchorX + (k ? 20.0f : -20.0f), pose->anchorY, &in->beamX[k],
           &in->beamY[k]);
    // Looked up again just to count: the coordinates above are filled by the fallback as well and
    // can't show whether the mark exists. hx and hy are only scratch here.
    if (in->bodyFront.image && spriteColorSpot(in->bodyFront, BOSS5_BEAM_MARK, &hx, &hy, k)) in->beamPoints++;
  }

  // These two sprites only measure the lengths of the arm's halves; they are never placed.
  t_sprite upper, lower;
  setBossPartImage(upper, pose->imageSet, 7);
  setBossPartImage(lower, pose->imageSet, 8);
  const float upperLen = upper.image ? imageHeight(upper) : 60.0f;
  const float lowerLen = lower.image ? imageHeight(lower) : 60.0f;
  int slots;
  float interval;
  boss5StrikeSchedule(difficulty, &slots, &interval);
  const float clock = in->armClock;
  for (int i = 0; i < BOSS_ARMS; i++) {
    // Arm i has its own colour, the base mark plus i + 1, so arm 0 looks for 0x4EFF01. Without
    // marks the arms sit 16 pixels apart.
    spotOr(in->bodyFront, BOSS5_ARM_MARK + uint32_t(i + 1), 0, pose->anchorX - 60 + 16.0f * float(i),
           pose->anchorY + 10, &in->spotX[i], &in->spotY[i]);
    float aim = -90;
    if (pose->partCount > 0)
      aim = directionDeg(in->spotX[i], in->spotY[i], float(pose->partX[0]), float(pose->partY[0] + 80)) - 270;
    const float w = 20 * std::cos(2 * clock + 3 * float(i));
    // The arms fan out 25 degrees apart, from -130 for arm 0 to 45 for arm 7; w sways each by up
    // to 20 degrees with its own phase.
    const float base = 25 * float(i) - 130;
    in->b[i] = base + w;
    const bool busy = in->busy[i] > 0;
    if (busy) {
      // As base is 25 * i - 130, this equals the middle of base and aim plus 130, less half the
      // sway. For arm 4 with aim -180: base -30, middle -105, result 25.
      in->e[i] = (aim - base) / 2 + 25 * float(i) - w / 2;
      in->f[i] = aim;
    } else {
      const float swing = 90 * std::cos(10 * clock + 3 * float(i));
      in->e[i] = swing + base - w / 2;
      in->f[i] = swing + base;
    }
    in->striking[i] = 0;
    // Only an arm that is busy strikes; the slot of an idle arm passes without effect.
    if (pose->state == 31 && busy) {
      for (int k = 0; k < slots; k++) {
        if (boss5StrikeArm(k) != i) continue;
        // Time since the slot opened. At level 1 slot 2 (arm 3) opens at 3.0, so at clock 4.0 p is
        // 1.0 and the joint is raised by about 46 degrees.
        const float p = pose->stateTimer - float(k) * interval;
        if (!(p > 0 && p < STRIKE_WINDOW)) continue;
        // The added angle is continuous: up to 60 by 1.3, down hard to -100 by 1.5, then back to 0
        // at 2.0, so the arm leaves the window without a jump.
        if (p < 1.3f) in->e[i] += p / 1.3f * 60;
        else if (p < 1.5f) in->e[i] += 60 - (p - 1.3f) / 0.2f * 160;
        else in->e[i] += -100 + 200 * (p - 1.5f);
        in->striking[i] = 1;
        // Reports the strike in the frame where p reaches 1.5, the lowest point of the swing. The
        // test on d keeps a call that only poses from reporting it.
        if (d != 0 && p - d <= 1.5f && 1.5f <= p) in->strikingArm = i + 1;
      }
    }
    const float scale = i >= 4 ? 1.15f : 1.0f;
    // The upper strip must come first, since its end is the start of the lower one. Both share the
    // angle e at the joint, so the arm bends on smoothly.
    bossStripTip(in->spotX[i], in->spotY[i], upperLen * scale, in->b[i], in->e[i], BOSS_STRIP_SEGMENTS,
                 &in->jointX[i], &in->jointY[i]);
    bossStripTip(in->jointX[i], in->jointY[i], lowerLen * scale, in->e[i], in->f[i], BOSS_STRIP_SEGMENTS,
                 &in->clawX[i], &in->clawY[i]);
  }
}

// ---- class 6

void animateBossClass6(wormBlock* w) {
  // Moves the anchor and curl first, then rebuilds the whole chain from the anchor, so the
  // segments carry nothing over between calls; only anchor, timer and curl do.
  const float d = w->dt;
  const int s = w->state;
  if (d != 0) {
    switch (s) {
      case 11: case 13: case 15: w->stateTimer += d; break;
      case 12:
        // y grows downward, so subtracting lifts the worm, and the limits are the heights where it
        // stops.
        w->anchorY -= 300 * d;
        if (w->anchorY < 430) w->anchorY = 430;
        break;
      case 16: w->anchorY += 300 * d; break;
      case 21: {
        const float top = w->bigWorm ? 770.0f : 580.0f;
        w->anchorY -= 300 * d;
        if (w->anchorY < top) w->anchorY = top;
        break;
      }
      case 22: case 23: w->stateTimer += d; break;
      case 24:
        w->stateTimer += d;
        if (w->stateTimer > 0.8f) w->anchorY += 300 * d;
        break;
      case 31:
        w->anchorY -= 300 * d;
        if (w->anchorY < 1000) w->anchorY = 1000;
        break;
      case 32:
        w->stateTimer += d;
        if (w->stateTimer > 1) w->stateTimer = 1;
        break;
      case 34: w->anchorY += 300 * d; break;
      case 90:
        w->stateTimer += d;
        w->anchorY = approachStep(w->anchorY, 900, 100 * d);
        break;
      default: break;
    }
  }
  // The curl's target: the head aims at the first linked creature in 13 to 15, bites turn it.
  float target = 0;
  if (s >= 13 && s <= 15 && w->linkedCount > 0)
    target = clampF((float(w->linkedX[0]) - w->anchorX) * 0.3f, -90, 90);
  if (s == 22) target = 180;
  if (s == 23) target = -180;
  w->curlTarget = target;
  if (d != 0) {
    if (s >= 10 && s <= 19) {
      float next = approach(w->curl, target, 8, 0.01f);
      // Limits fast turns: when the change times gameDt exceeds 0.2, a flat 5 degrees is used. At
      // gameDt 0.02 this catches changes above 10 degrees.
      if (std::fabs((next - w->curl) * gameDt) > 0.2f) next = w->curl + (next > w->curl ? 5.0f : -5.0f);
      w->curl = next;
    } else if (s >= 20 && s <= 30) {
      // The turn speeds up with the timer: 250 degrees a second at 0.5 seconds, 500 at 1. In state
      // 24 the target is 0 again, so the worm uncurls.
      w->curl = clampF(approachStep(w->curl, target, w->stateTimer * 500 * d), -999, 999);
    } else if (s == 90) {
      // For six seconds the curl eases out at 30 degrees a second; after that it trembles, keeping
      // nine tenths of itself with each moving call.
      if (w->stateTimer < 6) w->curl = approachStep(w->curl, 0, 30 * d);
      else w->curl = 5 * std::cos(50 * w->stateTimer) + w->curl * 0.9f;
    }
  }
  // The last segment that stays upright. It must stay below 15, as the bend is divided by 15 - k0.
  int k0 = 4;
  if (s >= 22 && s <= 24) k0 = 6;
  if (s == 31 || (s == 90 && std::fabs(w->curl) <= 15)) k0 = 10;
  const float scale = w->bigWorm ? 1.0f : 0.5f;
  // The chain from the anchor up: each segment stands on the previous one's hot spot 10.
  float x = w->anchorX, y = w->anchorY, angle = 0;
  t_sprite chain[WORM_SEGMENTS];
  for (int i = 0; i < WORM_SEGMENTS; i++) {
    t_sprite& seg = chain[i];
    setBossPartImage(seg, w->imageSet, i == WORM_SEGMENTS - 1 ? 1 : 0);
    seg.setAlign(2, 1);
    seg.setScale(scale);
    if (i > k0) {
      // Spreads the curl evenly over the segments above k0, the head getting all of it: with k0 4
      // and curl 55, segment 5 leans 5 degrees and segment 15 leans 55.
      float bend = float(i - k0) * w->curl / float(15 - k0);
      if (s >= 22 && s <= 24) bend *= 1.1f;
      angle = bend;
    }
    if (s >= 22 && s <= 24 && i >= 13) {
      // The extra bite bend starts at 0.5 seconds and is full at 1, adding 43, 86 and 129 degrees
      // to the last three segments. It doesn't pile up, because angle was set afresh just above.
      float k = clampF(2 * w->stateTimer - 1, 0, 1);
      angle += (s == 22 ? 43.0f : -43.0f) * k * float(i - 12);
    }
    seg.setAngle(angle);
    seg.setPos(x, y);
    float nx, ny;
    const float step = seg.image ? imageHeight(seg) * 0.8f : 24.0f * scale;
    // Read only after scale, angle and position are set, since the next segment stands on the
    // result. Without the hot spot the step is 80 percent of the image's height.
    hotSpotOr(seg, 10, x + step * sinD(angle), y - step * cosD(angle), &nx, &ny);
    x = nx;
    y = ny;
  }
  // Segment 0 is dropped; the last slot keeps the head, the one before it a copy under it.
  for (int i = 0; i < WORM_SEGMENTS - 1; i++) w->segments[i] = chain[i + 1];
  w->segments[WORM_SEGMENTS - 1] = chain[WORM_SEGMENTS - 1];
  t_sprite& under = w->segments[WORM_SEGMENTS - 2];
  under = chain[WORM_SEGMENTS - 1];
  if (w->imageSet && w->imageSet->getImage(2)) {
    // Without image 2 the copy keeps the head's own image and scale.
    under.setImage(w->imageSet, 2);
    // The pulse runs on the engine clock, so it goes on in calls with a delta of 0. Width varies
    // between 1.0 and 1.2, height between 0.8 and 1.0, and states 30 to 39 hold it still.
    if (!(s >= 30 && s <= 39))
      under.setScaleXY(scale * (1.1f + 0.1f * std::cos(10 * float(engineClock.total))),
                       scale * (0.9f + 0.1f * std::sin(10 * float(engineClock.total))));
  }
  if (s == 32) {
    t_sprite& head = w->segments[WORM_SEGMENTS - 1];
    // Squashes the top head sprite only: at timer 1 it is 1.1 wide and 0.8 high.
    head.setScaleXY(scale * (1 + 0.1f * w->stateTimer), scale * (1 - 0.2f * w->stateTimer));
  }
  w->headX = chain[WORM_SEGMENTS - 1].x;
  // In state 90 this is a fixed value and no longer follows the head that is drawn.
  w->headY = s == 90 ? 2000.0f : chain[WORM_SEGMENTS - 1].y;
}

// ---- class 7

void animateBossClass7(bossPose* pose, boss7Input* in) {
  const float d = pose->dt;
  // The walk phase runs on gameDt, not the pose's delta, but still stands still when that delta is
  // 0.
  const float gd = d != 0 ? gameDt : 0.0f;
  in->bodyAngle = 0;
  in->armAngle = -120;
  in->opening = 0;
  float swing = 1, bob = 1;
  const int s = pose->state;
  switch (s) {
    case 10: case 20:
      if (d == 0) break;
      // A timer of 0 marks the state's first moving call: the step target is set to the anchor, so
      // the walker stays put until the first stride begins.
      if (pose->stateTimer == 0) {
        in->stepX = pose->anchorX;
        in->stepY = pose->anchorY;
      }
      pose->stateTimer += d;
      {
        const float before = std::cos(in->walkPhase);
        in->walkPhase += 12 * gd;
        const float after = std::cos(in->walkPhase);
        // True once per turn of the phase, as the cosine falls past 0.8, so one new step is chosen
        // per stride. A step covers at most 100 pixels: with the goal 300 to the right, the next
        // target is 100 to the right.
        if (before > 0.8f && after <= 0.8f) {
          float dx = in->destX - pose->anchorX, dy = in->destY - pose->anchorY;
          float dist = std::sqrt(dx * dx + dy * dy);
          if (dist > 100) {
            in->stepX = pose->anchorX + dx / dist * 100;
            in->stepY = pose->anchorY + dy / dist * 100;
          } else {
            in->stepX = in->destX;
            in->stepY = in->destY;
          }
        }
      }
      pose->anchorX = approach(pose->anchorX, in->stepX, 6, 0.01f);
      pose->anchorY = approach(pose->anchorY, in->stepY, 6, 0.01f);
      break;
    // States 11, 12 and 13 join up when each starts with its timer at 0: the arm goes from -120 to
    // -180, on to -45, and back to -120, while the claw opens to 30, holds and closes.
    case 11:
      if (d != 0) {
        pose->stateTimer = std::fmin(pose->stateTimer + d, 1.0f);
        in->walkPhase += 12 * gd;
      }
      in->armAngle = -120 - 60 * pose->stateTimer;
      in->opening = 30 * pose->stateTimer;
      swing = 1 - pose->stateTimer;
      bob = (1 - pose->stateTimer) * 0.8f + 0.2f;
      break;
    case 12:
      if (d != 0) {
        pose->stateTimer = std::fmin(pose->stateTimer + 1.8f * d, 4.0f);
        in->walkPhase += 12 * gd;
      }
      in->armAngle = 33.75f * pose->stateTimer - 180;
      in->opening = 30;
      swing = 0;
      bob = 0.2f;
      break;
    case 13:
      if (d != 0) {
        pose->stateTimer = std::fmin(pose->stateTimer + d, 1.0f);
        in->walkPhase += 12 * gd;
      }
      in->armAngle = -75 * pose->stateTimer - 45;
      in->opening = 30 * (1 - pose->stateTimer);
      swing = pose->stateTimer;
      break;
    case 21:
      if (d != 0) {
        pose->stateTimer += d;
        in->walkPhase += 12 * gd;
        pose->anchorX -= 400 * d;
      }
      in->bodyAngle = 25;
      in->armAngle = -35 - clampF((float(pose->partY[0]) - pose->anchorY) * 0.5f, -40, 40);
      // clawX is still the previous call's value here, as the claw is placed further down.
      in->opening = float(pose->partX[0]) + 40 > in->clawX ? 0.0f : 30.0f;
      swing = 0;
      break;
    case 90:
      if (d != 0) {
        pose->stateTimer += d;
        in->walkPhase += 14 * gd;
        // The factor is negative for the first second, so the body rises before it falls ever
        // faster.
        pose->anchorY += (pose->stateTimer - 1) * d * 100;
      }
      in->armAngle = -90 - 90 * std::cos(5 * pose->stateTimer);
      in->bodyAngle = 30 - 20 * pose->stateTimer;
      in->opening = 30;
      break;
    default: break;
  }
  in->legBend = 30 * std::sin(in->walkPhase);
  in->armAngle += 10 * std::cos(in->walkPhase) * swing;

  t_sprite* sp = pose->sprites;
  setBossPartImage(sp[0], pose->imageSet, 0);
  sp[0].setAlign(2, 2);
  // The body goes first: hip, shoulder and foot are all read off its placed sprite.
  sp[0].setPos(pose->anchorX, pose->anchorY + 10 * std::cos(in->walkPhase) * bob);
  sp[0].setAngle(in->bodyAngle);
  float hipX, hipY, shX, shY, footX, footY;
  hotSpotOr(sp[0], 10, pose->anchorX, pose->anchorY + 30, &hipX, &hipY);
  hotSpotOr(sp[0], 5, pose->anchorX + 10, pose->anchorY - 20, &shX, &shY);
  spotOr(sp[0], BOSS7_FOOT_MARK, 0, pose->anchorX, pose->anchorY + 60, &footX, &footY);
  for (int part = 1; part <= 2; part++) {
    t_sprite& p = sp[part];
    setBossPartImage(p, pose->imageSet, part);
    p.setAlign(2, 1);
    p.setPos(part == 1 ? hipX : shX, part == 1 ? hipY : shY);
    float px, py;
    if (p.image && spriteHotSpotPixel(p, 5, &px, &py)) p.setPivot(px, py);
  }
  const float q = -std::cos(in->walkPhase + 0.4f);
  // The foot's height scale swings through 0 with the stride, and the image changes as the sign
  // does. Sprite 4 takes the opposite image at 0.8 of the scale, so the two show different sides.
  setBossPartImage(sp[3], pose->imageSet, q > 0 ? 4 : 3);
  sp[3].setPos(footX, footY);
  sp[3].setScaleY(q);
  sp[3].setPivot(0, 0);
  sp[3].setAngle(-15);
  setBossPartImage(sp[4], pose->imageSet, q >= 0 ? 3 : 4);
  sp[4].setPos(footX - 20, footY + 10);
  sp[4].setScaleY(0.8f * q);
  sp[4].setAngle(-25);
  const float armStart = -in->bodyAngle - 45;
  float armLen = sp[2].image ? imageHeight(sp[2]) : 60.0f;
  // The arm is a bent strip from the shoulder, and its end is where both claw halves sit and what
  // the pose hands back as its position.
  bossStripTip(shX, shY, armLen, armStart, armStart + in->armAngle, BOSS_STRIP_SEGMENTS, &in->clawX, &in->clawY);
  in->clawBase = in->bodyAngle - in->armAngle - 45;
  for (int k = 0; k < 2; k++) {
    t_sprite& c = sp[5 + k];
    setBossPartImage(c, pose->imageSet, 5 + k);
    c.setAlign(2, 2);
    c.setPos(in->clawX, in->clawY);
    // The halves turn in opposite directions, so an opening of 30 puts them 60 degrees apart.
    c.setAngle(k == 0 ? in->clawBase - in->opening : in->clawBase + in->opening);
  }
  pose->spriteCount = 7;
  pose->x = in->clawX;
  pose->y = in->clawY;
}

// ---- class 8

void animateBossClass8(bossPose* pose, boss8Input* in) {
  const float d = pose->dt;
  const int s = pose->state;
  if (d != 0) {
    in->sway += d;
    if (in->sway > 5) in->sway = 0;
  }
  // One full swing takes the 5 seconds of the sway cycle, 90 pixels to each side of anchor + 20;
  // at 1.25 seconds it is at anchor + 110.
  in->swayX = pose->anchorX + 20 + 90 * std::sin(2 * 3.14159265f * in->sway / 5);
  float f = 0;
  switch (s) {
    case 20:
      // f is how far the body is folded, 0 to 1, and shifts every joint below. State 20 gets there
      // in two thirds of a second; state 22 holds it for the first third and is back at 0 after
      // one second.
      f = clampF(1.5f * pose->stateTimer, 0, 1);
      pose->stateTimer += d;
      break;
    case 21: f = 1; break;
    case 22:
      f = clampF((1 - pose->stateTimer) * 1.5f, 0, 1);
      pose->stateTimer += d;
      break;
    case 10: pose->stateTimer += d; break;
    default: break;
  }
  if (d != 0) {
    // Entries 0 and 1 are the angles of the two jaws, 2 and 3 those of their tips.
    static const float OPEN[4] = {200, -160, 70, 70}, WIDE[4] = {40, -40, 25, -25};
    if (s == 10 || s == 20)
      for (int k = 0; k < 4; k++) in->jaw[k] = approach(in->jaw[k], OPEN[k], 4, 0.01f);
    if (s == 30)
      for (int k = 0; k < 4; k++) in->jaw[k] = approach(in->jaw[k], WIDE[k], 4, 0.01f);
  }
  if (s == 31) {
    // Swings around the WIDE angles by up to 8 degrees, the tips by up to 16. It is set outright
    // from the engine clock, so it also moves in calls with a delta of 0.
    const float c = 8 * std::cos(5 * float(engineClock.total));
    in->jaw[0] = 40 + c;
    in->jaw[1] = -40 - c;
    in->jaw[2] = 25 + 2 * c;
    in->jaw[3] = -25 - 2 * c;
  }
  in->bend = -70 * f;
  t_sprite* sp = pose->sprites;
  setBossPartImage(sp[0], pose->imageSet, 0);
  sp[0].setAlign(2, 1);
  float shake = s == 90 ? 4 * std::cos(40 * float(engineClock.total)) : 0.0f;
  sp[0].setPos(pose->anchorX + shake, pose->anchorY);
  spriteQuadSize(sp[0], in->bodyW, in->bodyH);
  float jx[2], jy[2];
  in->haveJawPoint = sp[0].image && spriteColorSpot(sp[0], BOSS8_JAW_MARK, &jx[0], &jy[0], 0);
  if (!in->haveJawPoint) {
    jx[0] = pose->anchorX + 30;
    jy[0] = pose->anchorY - 60;
  }
  // Stored before the fold shifts the joint, so the value handed out is the unfolded one.
  in->jawPointX = jx[0];
  in->jawPointY = jy[0];
  hotSpotOr(sp[0], 4, pose->anchorX - 30, pose->anchorY - 60, &jx[1], &jy[1]);
  jx[0] += -20 * f;
  jy[0] += 20 * f;
  jx[1] += -20 * f;
  jy[1] += -15 * f;
  float neckX, neckY;
  hotSpotOr(sp[0], 10, pose->anchorX, pose->anchorY - 120, &neckX, &neckY);
  setBossPartImage(sp[1], pose->imageSet, 1);
  sp[1].setAlign(1, 2);
  sp[1].setPos(neckX - 36 * f, neckY - 2 * f);
  if (sp[1].image) sp[1].setPivot(sp[1].image->width() - 6, sp[1].image->height() / 2);
  if (s == 10) in->headAngle = 15;
  if (s == 11 && pose->partCount > 0) {
    // Measures from straight left: a target there gives 0, one down and left at 135 gives 45,
    // which the clamp cuts to 35. The wrapping makes up and left (-135) come out as -45 and not
    // 315.
    float a = 180 - directionDeg(neckX, neckY, float(pose->partX[0]), float(pose->partY[0] - 10));
    while (a > 180) a -= 360;
    while (a < -180) a += 360;
    in->headAngle = clampF(a, -35, 35);
  }
  // In states other than 10 and 11 headAngle keeps its last value, and the fold is added without
  // being stored.
  sp[1].setAngle(in->headAngle + 45 * f);
  hotSpotOr(sp[1], 4, neckX - 40, neckY, &in->mouthX, &in->mouthY);
  for (int k = 0; k < 2; k++) {
    // Jaws use sprites 2 and 4, their tips 3 and 5. Each tip hangs on hot spot 4 of its jaw, so
    // the jaw must be fully posed first.
    t_sprite& jaw = sp[2 + 2 * k];
    setBossPartImage(jaw, pose->imageSet, 2);
    jaw.setAlign(2, 1);
    jaw.setPos(jx[k], jy[k]);
    jaw.setPivot(9, 121);
    jaw.setAngle(in->jaw[k]);
    float ex, ey;
    hotSpotOr(jaw, 4, jx[k], jy[k] - 40, &ex, &ey);
    t_sprite& tip = sp[3 + 2 * k];
    setBossPartImage(tip, pose->imageSet, 3);
    tip.setAlign(2, 1);
    tip.setPos(ex, ey);
    if (tip.image) tip.setPivot(tip.image->width() / 2, tip.image->height() - 2);
    tip.setAngle(in->jaw[2 + k]);
    tip.setFlipX(k == 1);
    hotSpotOr(tip, 4, ex, ey - 30, &in->tipX[k], &in->tipY[k]);
  }
  // Counts the body and head only, though the jaw sprites 2 to 5 are posed as well.
  pose->spriteCount = 2;
  pose->x = pose->anchorX;
  pose->y = s == 90 ? 2000.0f : pose->anchorY;
}

// ---- class 9

void animateBossClass9(bossPose* pose, boss9Input* in) {
  const float d = pose->dt;
  // Taken before the move: the position handed back is the one from before this call, while the
  // sprite stands at the new one.
  const float x0 = pose->anchorX, y0 = pose->anchorY;
  if (pose->state == 21 && d != 0) {
    pose->stateTimer += d;
    const float k = float(in->speedLevel);
    float cap = pose->stateTimer * (10 * k + 10);
    // The limit grows with time and then jumps to its final value: at level 2 it rises by 30 a
    // second up to 50, then is 60.
    if (cap > 5 * k + 40) cap = 10 * k + 40;
    pose->anchorX = approachClamped(pose->anchorX, float(in->targetX), 8, cap);
    pose->anchorY = approachClamped(pose->anchorY, float(in->targetY), 8, cap);
  }
  setBossPartImage(pose->sprites[0], pose->imageSet, 0);
  pose->sprites[0].setAlign(2, 2);
  pose->sprites[0].setPos(pose->anchorX, pose->anchorY);
  pose->spriteCount = 1;
  pose->x = x0;
  pose->y = pose->state == 90 ? 2000.0f : y0;
}

// ---- class 15

float bossMoveAxis(float value, float target, float step) {
  const float next = value + step;
  // Landing exactly on the target stops overshoot: 95 plus 8 towards 100 gives 100. A step of 0
  // returns the value unchanged.
  if ((step > 0 && next >= target) || (step < 0 && next <= target)) return target;
  return next;
}

void animateBossClass15(bossPose* pose, boss15Input* in) {
  const float d = pose->dt;
  const int32_t ai = clampInt(in->ai, 0, BOSS_AI_COUNT - 1), index = clampInt(in->step, 0, BOSS_STEP_MAX - 1);
  // The scripts lie in one flat table, BOSS_STEP_MAX entries each; the clamps above keep the index
  // inside it.
  const bossStep& step = bossAiScripts[ai * BOSS_STEP_MAX + index];
  const float tx = float(step.p[0]), ty = float(step.p[1]), speed = float(step.p[3]);
  const int32_t mode = step.p[2];
  if (pose->state == 20 && d != 0) {
    if (mode == 0 || mode == 2) {
      const float dx = tx - in->pathX, dy = ty - in->pathY;
      const float larger = std::fmax(std::fabs(dx), std::fabs(dy));
      // At its target nothing moves (no 0 / 0).
      if (larger > 0) {
        // The axis with the longer way moves at full speed and the other in proportion, so both
        // arrive together: 300 across and 150 down at speed 60 move 60 and 30 a second.
        in->pathX = bossMoveAxis(in->pathX, tx, dx / larger * speed * d);
        in->pathY = bossMoveAxis(in->pathY, ty, dy / larger * speed * d);
      }
    } else if (mode == 1) {
      // Capped at 1 so that a long frame ends on the target and not beyond it.
      const float k = std::fmin(speed * d, 1.0f);
      auto brake = [&](float v, float target) {
        v += (target - v) * k;
        return std::fabs(target - v) < 0.01f ? target : v;
      };
      in->pathX = brake(in->pathX, tx);
      in->pathY = brake(in->pathY, ty);
    }
  }
  // The anchor is rebuilt from the path in every call, so the jump, circle and shake offsets below
  // never add up.
  pose->anchorX = in->pathX;
  pose->anchorY = in->pathY;
  if (pose->state == 20 && mode == 2) {
    // The height follows the share of the way covered: half way along x the boss is p[4] pixels
    // above its path. With no distance in x there is no arc, which avoids dividing by 0.
    const float span = std::fabs(float(in->jumpStartX) - tx);
    if (span != 0)
      pose->anchorY -= std::sin(std::fabs(in->pathX - float(in->jumpStartX)) / span * 3.141598f) * float(step.p[4]);
  }
  if (pose->state < 90) {
    if (d != 0) {
      // The radii and the circle's speed ease towards their targets by at most 100 units per unit
      // of gameDt, so a new script step doesn't make the circle jump.
      const float most = 100 * gameDt;
      in->radiusH = approachStep(in->radiusH, in->targetRadiusH, most);
      in->radiusV = approachStep(in->radiusV, in->targetRadiusV, most);
      in->speed = approachStep(in->speed, in->targetSpeed, most);
      in->angle += in->speed * gameDt;
      in->blobPhaseH += in->blobSpeedH * d;
      in->blobPhaseV += in->blobSpeedV * d;
    }
    pose->anchorX += cosD(in->angle) * in->radiusH;
    pose->anchorY += sinD(in->angle) * in->radiusV;
  } else if (pose->state == 90) {
    pose->anchorX += 3 * std::cos(90 * float(engineClock.total));
  }
  t_sprite& s0 = pose->sprites[0];
  s0.reset();
  // The image comes from the shared boss set, not from the pose's own imageSet.
  if (idbBosses.getImage(0)) s0.setImage(&idbBosses, 0);
  s0.setAlign(2, 2);
  s0.setScale(1.5f);
  s0.setColor(0xFF0000);
  s0.setPos(pose->anchorX, pose->anchorY);
  pose->spriteCount = 1;
  pose->x = pose->anchorX;
  pose->y = pose->state == 90 ? 2000.0f : pose->anchorY;
}
