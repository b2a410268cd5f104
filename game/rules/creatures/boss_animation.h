// The body-part animations of boss classes 5 to 9: each moves the anchor where its state asks
// for it, advances the timed states it owns and poses the part sprites. The world's boss steps
// and the view's boss renderers run the same routine on the same values, so host and view show
// the same pose between records. They pose sprites and read marker lists, never draw, play or
// spawn anything, so the world pass calls them headless.
#pragma once

#include <cstdint>

#include "engine/render/sprite.h"
#include "game/rules/creatures/boss_pose.h"

struct t_idb;

constexpr int BOSS_ARMS = 8;
constexpr int BOSS_STRIP_SEGMENTS = 8;
constexpr int WORM_SEGMENTS = 16;

// Marker colours of the boss images.
constexpr uint32_t BOSS5_HEAD_MARK = 0x12FD00;
constexpr uint32_t BOSS5_ARM_MARK = 0x4EFF00;  // + arm 1..8
constexpr uint32_t BOSS5_BEAM_MARK = 0x5656B6;
constexpr uint32_t BOSS7_FOOT_MARK = 0x00FFFF;
constexpr uint32_t BOSS8_JAW_MARK = 0xFF88FF;

// The floor line class 5 rises through from its intro place below the room.
constexpr float BOSS5_RISE_FLOOR_Y = 480;

// Class 5: body, head and eight arms.
struct boss5Input {
  float targetX, targetY;
  float armClock;
  int32_t launch;        // the first block's second byte: the ice spirits are coming
  int32_t strikingArm;   // 1..8 the arm whose strike falls in this call, 0 none (written)
  int16_t busy[BOSS_ARMS];  // the arm holds its creature (a pointer's life above 0)
  uint8_t striking[BOSS_ARMS];  // inside its strike window (written)
  float b[BOSS_ARMS], e[BOSS_ARMS], f[BOSS_ARMS];
  float spotX[BOSS_ARMS], spotY[BOSS_ARMS];
  float jointX[BOSS_ARMS], jointY[BOSS_ARMS];
  float clawX[BOSS_ARMS], clawY[BOSS_ARMS];
  t_sprite bodyBack, bodyFront;
  int32_t beamPoints;    // how many of the two beam points the front body carries
  float beamX[2], beamY[2];
  float beamAngle;
};

// Class 6: the worm's own block, kept per worm so that two worms never share segments.
struct wormBlock {
  int32_t state;
  float anchorX, anchorY;
  float stateTimer;
  float dt;
  t_idb* imageSet;
  t_idb* maskSet;
  int32_t linkedCount;
  int32_t linkedX[BOSS_PART_MAX], linkedY[BOSS_PART_MAX];
  float curl;
  float curlTarget;
  float headX, headY;
  int32_t bigWorm;
  t_sprite segments[WORM_SEGMENTS];
};

// Class 7: the walker's values, kept per walker.
struct boss7Input {
  float bodyAngle, armAngle, legBend, clawBase;
  float opening;
  float clawX, clawY;
  float walkPhase;
  float stepX, stepY;   // the step being walked
  float destX, destY;   // where the walk goes
};

// Class 8: body, head and two jaws.
struct boss8Input {
  float mouthX, mouthY, headAngle;  // written
  float bend;                       // written
  float jaw[4];
  float tipX[2], tipY[2];           // written
  float sway;                       // the sway cycle, 0..5 s
  float swayX;                      // written
  float bodyW, bodyH;               // the body's size (written)
  int32_t haveJawPoint;             // the body's jaw spot was found (written)
  float jawPointX, jawPointY;       // the body's colour spot 0xFF88FF (written)
};

// Class 9: the blob.
struct boss9Input {
  float carried[2];
  int32_t targetX, targetY;
  int32_t speedLevel;
};

// Class 15, the scripted boss: the motion values its step and its renderer carry.
struct boss15Input {
  int32_t ai, step;             // the script and step being run (limited to 0..2 and 0..149 here)
  float pathX, pathY;           // the position on the scripted path
  float radiusH, radiusV;       // the circle's radii now ...
  float targetRadiusH, targetRadiusV;  // ... and their targets
  float speed, targetSpeed;     // the circle's speed now and its target, degrees a second
  float angle;                  // the circle's angle, degrees
  int32_t jumpStartX;           // the path x the current move began at
  int32_t flipH, flipV;
  float blobPhaseH, blobPhaseV; // degrees
  float blobSpeedH, blobSpeedV; // degrees a second
};

// A move at its target would pass it: where one axis of a linear or jumping move ends.
float bossMoveAxis(float value, float target, float step);

// Attaches a child sprite to its parent by marker pixels: the parent's marker of parentColour
// in room pixels, the child's of childColour in its image; the child's pivot becomes its marker
// so that turning it turns it about the joint. False when a marker is missing.
bool placeBossPart(t_sprite& parent, t_sprite& child, uint32_t parentColour, uint32_t childColour);

// Where a strip of the sprite's image, laid out from its anchor (centre-bottom) and bending from
// startAngle to endAngle in segments pieces, ends: the middle of its last piece's far edge, in
// room pixels. Angles in degrees, 0 up, 90 right.
void bossStripTip(float baseX, float baseY, float length, float startAngle, float endAngle, int segments,
                  float* tipX, float* tipY);

// Sets the sprite to image index of the set, reset and unlit; false (and no image) when the set
// lacks it.
bool setBossPartImage(t_sprite& s, t_idb* set, int index);

// The arm that strikes in slot k of the attack (0..7, repeating) and the slots per difficulty.
int boss5StrikeArm(int slot);
void boss5StrikeSchedule(int difficulty, int* slots, float* interval);

void animateBossClass5(bossPose* pose, boss5Input* in);
void animateBossClass6(wormBlock* worm);
void animateBossClass7(bossPose* pose, boss7Input* in);
void animateBossClass8(bossPose* pose, boss8Input* in);
void animateBossClass9(bossPose* pose, boss9Input* in);
// The scripted boss's motion: the move step of state 20 along its path (linear, braking or a
// half-sine jump), the circle around the path and the blob phases, all moved only with a
// frame delta; the circle's offset is added in every call, the dying shake in state 90 (where
// the y handed back is 2000). Sprite 0 is the first boss skin at the anchor; the renderer
// draws the skin itself.
void animateBossClass15(bossPose* pose, boss15Input* in);
