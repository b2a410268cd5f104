// Movement physics on a room's tile grid (walking, falling and landing, stairs, ladders,
// bounces, springboard launches) and the humanoid movement state machine. Every function takes
// the creature's type and the values it changes, so that the view runs the same code on its
// replica's values: inViewPass picks the view's platforms and footstep sounds, otherwise the
// world's lifts are the ground. Vertical motion and gravity use the engine clock's delta,
// horizontal motion the game delta.
#pragma once

#include <cstdint>

struct bicho;
struct bichoType;
struct roomTerrain;
struct roomRecord;

constexpr float GRAVITY = 1000.0f;
constexpr float FALL_SPEED_MAX = 400.0f;
constexpr float FALL_STEP_MAX = 14.0f;
constexpr float STAIR_WALK_SPEED = 144.0f;
constexpr float STAIR_DESCENT_SPEED = 48.0f;
constexpr float LANDING_SOUND_SPEED = 100.0f;
constexpr float SPRING_LAUNCH_SPEED = 600.0f;
constexpr float BOUNCE_FACTOR = 0.6f;

// The seven flags of a virtual pad.
enum : int {
  PAD_LEFT = 0, PAD_RIGHT = 1, PAD_UP = 2, PAD_DOWN = 3, PAD_ATTACK = 4, PAD_JUMP = 5, PAD_USE = 6,
};

// A humanoid's movement block.
struct humanoidMoveParams {
  uint8_t canJump, canClimb, canUseStairs;
  float moveSpeed, jumpSpeedX, jumpSpeedY, climbSpeed;
};
humanoidMoveParams humanoidMoveParamsOf(const bicho* b);

// The stair level 0..7 of a pieza (bits 5 to 7) and its direction bit (bit 11).
inline int stairLevel(uint32_t p) { return int((p >> 5) & 7); }
inline bool stairGoesLeft(uint32_t p) { return (p & 0x800) != 0; }

// x moves by gameDt x speed x direction; a solid tile at the leading bottom corner takes the
// move back (direction 1 or -1; any other leaves the move untested). 101.
int32_t moveHorizontal(const bichoType* type, float* x, float* y, const roomTerrain* terrain, float speed,
                       int32_t direction);
// One step of a body in the air: 0 landed, 103 still in the air, 120 caught by stairs (their
// side in stairSide). moveMarker may be null; when given, lifts or platforms count as ground.
int32_t fallStep(const bichoType* type, float* x, float* y, float* vx, float* vy, const roomTerrain* terrain,
                 int32_t* stairSide, int followStairs, int32_t* moveMarker);
// The step of a body that walked off an edge or moves without control: 0, 102 or 120. vx and
// moveMarker may be null.
int32_t dropStep(const bichoType* type, float* x, float* y, float* vx, float* vy, const roomTerrain* terrain,
                 int32_t* direction, int followStairs, int32_t* moveMarker);
// One step along stairs: 120 still on them, 103 off them.
int32_t walkStairs(const bichoType* type, float* x, float* y, const roomTerrain* terrain, int32_t direction);
// One step on a ladder: 104 still on it, 0 off it.
int32_t climbLadder(const bichoType* type, float* x, float* y, float speed, const roomTerrain* terrain);
// A falling body that bounces: 0 when it landed too hard (it shatters or stays), else 1.
int32_t fallWithBounce(const bichoType* type, float* x, float* y, float* vx, float* vy, const roomTerrain* terrain,
                       int32_t* moveMarker);
// From 102 or 103 the body is thrown up at 600 px/s (state 103); true then.
bool springLaunch(int32_t* state, float* vy);
// The aim angle in degrees toward (dx, dy), within 45 degrees of the facing side.
float clampAimAngle(float dx, float dy, int32_t facing);
// The frame of the humanoid body image for a state; heldItemTypeIndex indexes itemTypes (a
// value outside the table counts as nothing held).
int32_t humanoidBodyFrame(const bichoType* type, int32_t state, int32_t attackPhase, int32_t heldItemTypeIndex,
                          float animTime, int32_t y, float vx);
// One frame of the humanoid movement state machine. pad and padPressed are the seven held and
// pressed flags; resendFlag becomes -1 when the stream must carry a change; noFall keeps the
// body from walking off edges.
void updateHumanoidMovement(int32_t* state, int32_t* attackPhase, const humanoidMoveParams* params,
                            const uint32_t* pad, const uint32_t* padPressed, float* animTime, int32_t* facing,
                            float* vx, float* vy, const bichoType* type, int32_t* resendFlag, float* x, float* y,
                            const roomTerrain* terrain, int32_t* moveMarker, int noFall, const roomRecord* roomRec);
