// The body-part animations of boss classes 10 to 14, run by the world's boss steps and by the
// view's renderers on the same values (see boss_animation.h): they move the anchor where the
// state asks for it, advance the timed states they own and pose the part sprites, and never
// draw, play or spawn anything.
#pragma once

#include <cstdint>

#include "game/rules/creatures/boss_pose.h"

// Marker colours of the images of classes 10 to 14.
constexpr uint32_t BOSS10_JOINT_OUT = 0xCCFF00;
constexpr uint32_t BOSS10_JOINT_IN = 0xBE0B0B;
constexpr uint32_t BOSS10_STRIKE_EDGE = 0xFFFF10;
constexpr uint32_t BOSS11_BODY_MARK = 0x01315A;
constexpr uint32_t BOSS11_GLOVE_MARK = 0xFA7F88;
constexpr uint32_t BOSS11_FINGER_MARK = 0x9AFF00;  // + finger 0..3
constexpr uint32_t BOSS11_FLARE_MARK = 0x01F6FF;

// The skeleton's 11 sprites: its legs' parts by leg (foot, lower leg, shin, thigh).
constexpr int BOSS10_FOOT[2] = {9, 2};
constexpr int BOSS10_LOWER[2] = {10, 3};
constexpr int BOSS10_SHIN[2] = {8, 1};
constexpr int BOSS10_THIGH[2] = {7, 0};
constexpr int BOSS10_TORSO = 4;

// Class 10: the skeleton.
struct boss10Input {
  uint8_t contact[2];   // the foot stands on its ground point (written)
  uint8_t facing;       // 1 facing right
  uint8_t walking;      // the anchor flies toward the target
  float lift;           // 0..100, the blend of the lifted and kicking legs
  float throwDir;       // how far the thrown foot flies per unit of offset
  float throwSpeed, throwOffset;
  int32_t stepSound;    // 1 "fiu_mace", 2 "hit_mace", 0 none (written)
  float targetX, targetY;
  uint8_t dust[2];      // the foot raises dust (written)
  uint8_t striking[2];  // the leg kicks in this state (written)
  uint8_t planted[2];   // the leg was rebuilt from its ground point (written)
};

// Class 11: the glove.
struct boss11Input {
  uint8_t imageChoice;  // the attack chosen in state 12: the body image 2 + this
  uint8_t flag;         // the rays sweep toward 135 degrees
  float bodyAngle;      // the arm's rotation in the ray states (read and written)
  float originX[4], originY[4];  // the finger points the rays leave (written)
  int32_t origins;      // how many finger points the body carries (written)
};

// Class 12: the blob.
struct boss12Input {
  int32_t hp;
  int32_t maxHp;  // the type's effective maximum; 0 counts as full life
};

// Class 13: the sewer beast.
struct boss13Input {
  float targetX, targetY;
  int32_t mayMove;  // the motion runs only with it (the view sets it in its update pass)
};

// Class 14: the golem.
struct boss14Input {
  float targetX, targetY;
  float vx;     // the charge's speed across the room
  float spare;
  float charge; // 0..10
};

// The blob's share of its life, 1 with no maximum (its hit box and its scale).
float boss12LifeShare(int32_t hp, int32_t maxHp);
// The skeleton's ground point for a leg at anchor x: a multiple of 120 plus 160 for leg 0.
float boss10GroundX(int leg, float x);

void animateBossClass10(bossPose* pose, boss10Input* in);
void animateBossClass11(bossPose* pose, boss11Input* in);
void animateBossClass12(bossPose* pose, boss12Input* in);
void animateBossClass13(bossPose* pose, boss13Input* in);
void animateBossClass14(bossPose* pose, boss14Input* in);
