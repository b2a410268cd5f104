// Movement physics and the humanoid movement state machine.
#include "game/rules/creatures/movement.h"

#include <cmath>
#include <cstring>

#include "engine/core/clock.h"
#include "engine/core/utils.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/base/game_state.h"
#include "game/rules/world/lifts.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/base/sound_registry.h"
#include "game/rules/world/world_map.h"

namespace {

constexpr int SOUND_FIELD_JUMP = 41;
constexpr int STEP_SOUND_LANDING = 3;
// The search in unstick widens in rings 20 px apart, so this gives 19 rings. A body with no usable
// pieza inside the last ring stays where it is.
constexpr int UNSTICK_RADIUS_MAX = 380;
// Unsticking moves 4 px at a time; a body never needs more than a room's width of them.
constexpr int UNSTICK_STEPS_MAX = 1024 / 4;

// Pixel positions truncated toward zero; a position that is no number, or absurdly far outside
// any room, is held to a value the grid readers clamp anyway.
int32_t pix(float v) {
  // The range test comes before the cast because converting a float outside the int range is
  // undefined. NaN fails this comparison and both on the next line, so it gives 0.
  if (v > -1.0e7f && v < 1.0e7f) return int32_t(v);
  return v > 0 ? 10000000 : v < 0 ? -10000000 : 0;
}

// Edges in room pixels, with the bottom edge belonging to the body: bottom >> 4 is the tile row of
// the feet and (bottom + 1) >> 4 the row that can carry them.
struct hitBox {
  int32_t left, top, right, bottom;
};

// The box is a snapshot of one position, so it has to be taken again after x or y changes; the
// step functions below do so after gravity.
hitBox boxAt(const bichoType* type, float x, float y) {
  hitBox b;
  bichoTypeHitBox(type, pix(x), pix(y), &b.left, &b.top, &b.right, &b.bottom);
  return b;
}

// Any non-zero tile counts as solid here. Code that must let ladder tiles through asks
// ladderTileAt as well, as climbLadder does.
bool solidAt(const roomTerrain* t, int col, int row) { return tileAt(*t, col, row) != 0; }

// A solid tile in one column between two rows, or on one row between two columns.
bool solidInColumn(const roomTerrain* t, int col, int row0, int row1) {
  return firstSolidTileInRange(*t, col, row0, col, row1) != 0;
}
bool solidInRow(const roomTerrain* t, int col0, int col1, int row) {
  return firstSolidTileInRange(*t, col0, row, col1, row) != 0;
}

// The ground a body may stand on besides tiles: the view's platforms while the view runs, the
// world's lifts otherwise.
int32_t groundUnder(float* x, float* y, int32_t left, int32_t right, int32_t id) {
  // landOnGround passes id 0 because it has no ground yet, and keeps the id it gets back as the
  // move marker. A body already riding passes its marker instead. A result of 0 means nothing
  // holds the body.
  if (inViewPass) return findPlatformAt(shownPlatforms, x, y, left, right, id);
  return findLiftAt(&rooms.lifts, x, y, left, right, id);
}

void landingSound(float vy, float x, float y) {
  // The speed at impact decides whether there is a sound, so callers must call this before they
  // set vy to 0.
  if (inViewPass && vy > LANDING_SOUND_SPEED) soundPlayback.playStepSound(STEP_SOUND_LANDING, pix(x), pix(y));
}

void jumpSound(float x, float y) { soundPlayback.playSoundAt(gameSound.named[SOUND_FIELD_JUMP], pix(x), pix(y), 0, 0); }

// Stairs catch a body whose point k rows of 16 px above its feet lies in a pieza of stair level
// k + 1: the body is set on the stair line and its side is the stairs' direction.
bool catchStairs(const roomTerrain* t, float x, float* y, int32_t boxHeight, int32_t* side) {
  // A pieza is 48 by 80 px, so its 80 px hold five stair levels of 16 px, one for each k. On
  // success only y and side change; vx and vy are left for the caller.
  int32_t ix = pix(x), iy = pix(*y);
  int col = ix / 48;
  for (int k = 0; k < 5; k++) {
    // Each k looks 16 px higher, so the row can change during the loop: with iy 200, k 0 gives row
    // 2 and k 1 gives row 1.
    int row = (iy - 16 * k - 32) / 80;
    pieza p = piezaAt(t->piezas, col, row);
    if (stairLevel(p) != k + 1) continue;
    int along = ix % 48;
    // The line drops 1 px for every 3 px along. At ix 100, along is 4, so the offset is 1 on
    // stairs going right and 15 on stairs going left. As y grows downward, the stairs descend
    // toward their side.
    int offset = stairGoesLeft(p) ? 16 - along / 3 : along / 3;
    *y = float(16 * (5 * row + k) + boxHeight + 26 + offset);
    // Callers pass the body's facing here, so walkStairs then carries it down the slope.
    if (side) *side = stairGoesLeft(p) ? -1 : 1;
    return true;
  }
  return false;
}

// Gravity of one step: at most 14 px of fall, at most 400 px/s.
void applyGravity(float* y, float* vy) {
  // The position moves by the old speed first and the speed grows afterwards. Only downward steps
  // are capped; a rise is not.
  float dt = engineClock.dt;
  float dy = *vy * dt;
  // The cap is below the 16 px height of a tile, so a fall cannot pass a whole row of tiles
  // between two floor tests.
  if (dy > FALL_STEP_MAX) dy = FALL_STEP_MAX;
  *y += dy;
  *vy += GRAVITY * dt;
  if (*vy > FALL_SPEED_MAX) *vy = FALL_SPEED_MAX;
}

// The body's feet over open tiles: lifts or platforms may still hold it (airborne is returned
// when nothing does).
int32_t landOnGround(const hitBox& b, float* x, float* y, float* vy, int32_t* moveMarker, int32_t airborne) {
  // A null marker means the caller accepts tiles only, so lifts and platforms do not stop the
  // body. The fallen state uses this.
  if (!moveMarker) return airborne;
  int32_t id = groundUnder(x, y, b.left, b.right, 0);
  if (!id) return airborne;
  *moveMarker = id;
  landingSound(*vy, *x, *y);
  *vy = 0;
  return 0;
}

}  // namespace

humanoidMoveParams humanoidMoveParamsOf(const bicho* b) {
  humanoidMoveParams p;
  p.canJump = b->canJump;
  p.canClimb = b->canClimb;
  p.canUseStairs = b->canUseStairs;
  p.moveSpeed = b->moveSpeed;
  p.jumpSpeedX = b->jumpSpeedX;
  p.jumpSpeedY = b->jumpSpeedY;
  p.climbSpeed = b->climbSpeed;
  return p;
}

// Returns 101 whether or not the body was blocked. Only the tile at foot height on the leading
// side is tested, and a blocked step is undone whole rather than shortened to touch the wall.
int32_t moveHorizontal(const bichoType* type, float* x, float* y, const roomTerrain* terrain, float speed,
                       int32_t direction) {
  float oldX = *x;
  *x += gameDt * speed * float(direction);
  if (direction != 1 && direction != -1) return 101;
  hitBox b = boxAt(type, *x, *y);
  int col = (direction == 1 ? b.right : b.left) >> 4;
  if (solidAt(terrain, col, b.bottom >> 4)) *x = oldX;
  return 101;
}

// One step of flight: sideways, then stairs, then gravity, ceiling and floor. Returns 0 when
// landed, 120 when caught by stairs and 103 while still in the air. The marker is cleared first,
// so it is set afterwards only if a lift or platform caught the body.
int32_t fallStep(const bichoType* type, float* x, float* y, float* vx, float* vy, const roomTerrain* terrain,
                 int32_t* stairSide, int followStairs, int32_t* moveMarker) {
  if (moveMarker) *moveMarker = 0;
  float oldX = *x;
  *x += gameDt * *vx;
  hitBox b = boxAt(type, *x, *y);
  int front = (*vx >= 0 ? b.right : b.left) >> 4;
  // The leading side is tested over the full height of the body. Only x is put back, so a body
  // against a wall goes on rising or falling.
  if (solidInColumn(terrain, front, b.top >> 4, b.bottom >> 4)) *x = oldX;
  if (followStairs && catchStairs(terrain, *x, y, b.bottom - b.top, stairSide)) return 120;

  float yBefore = *y;
  applyGravity(y, vy);
  b = boxAt(type, *x, *y);
  // Hitting the ceiling restores y but keeps the upward speed; gravity wears it down over the next
  // steps until the body falls.
  if (*vy < 0 && solidInRow(terrain, b.left >> 4, b.right >> 4, b.top >> 4)) *y = yBefore;
  // A rising body must not land. Without this return a jump would end on the floor it starts from,
  // since that floor is still right under the feet.
  if (*vy <= 0) return 103;

  int below = (b.bottom + 1) >> 4;
  // The floor height is the top of the tile row under the feet: a bottom of 163 gives 164 / 16 *
  // 16 = 160, and the type turns that into the body's y.
  if (!solidInRow(terrain, b.left >> 4, b.right >> 4, below)) return landOnGround(b, x, y, vy, moveMarker, 103);
  *y = float(bichoTypeTopForFloor(type, (b.bottom + 1) / 16 * 16));
  landingSound(*vy, *x, *y);
  *vy = 0;
  return 0;
}

// The drop of a body that did not jump. It differs from fallStep in testing walls on the side of
// direction instead of the sign of vx, in having no ceiling test, and in returning 102 while in
// the air. A null vx means no sideways motion, and direction also receives the side of stairs that
// catch the body.
int32_t dropStep(const bichoType* type, float* x, float* y, float* vx, float* vy, const roomTerrain* terrain,
                 int32_t* direction, int followStairs, int32_t* moveMarker) {
  if (moveMarker) *moveMarker = 0;
  float oldX = *x;
  if (vx) *x += gameDt * *vx;
  hitBox b = boxAt(type, *x, *y);
  int32_t d = direction ? *direction : 0;
  if (d == 1 || d == -1) {
    int col = (d == 1 ? b.right : b.left) >> 4;
    if (solidInColumn(terrain, col, b.top >> 4, b.bottom >> 4)) *x = oldX;
  }
  if (followStairs && catchStairs(terrain, *x, y, b.bottom - b.top, direction)) return 120;

  applyGravity(y, vy);
  b = boxAt(type, *x, *y);
  int below = (b.bottom + 1) >> 4;
  // On tiles, y itself is rounded down to a multiple of 16, so 173 becomes 160.
  if (!solidInRow(terrain, b.left >> 4, b.right >> 4, below)) return landOnGround(b, x, y, vy, moveMarker, 102);
  *y = float(pix(*y) / 16 * 16);
  landingSound(*vy, *x, *y);
  *vy = 0;
  return 0;
}

// Returns 120 while the stairs go on and 103 when they end or a wall stands ahead. In both of
// those cases x goes back to its whole pixel, while y keeps the descent of this step.
int32_t walkStairs(const bichoType* type, float* x, float* y, const roomTerrain* terrain, int32_t direction) {
  int32_t d = direction == -1 ? -1 : 1;
  float held = float(pix(*x));
  *x += gameDt * STAIR_WALK_SPEED * float(d);
  *y += gameDt * STAIR_DESCENT_SPEED;
  // The probe box lies 25 px ahead and 12 px lower, so the end of the stairs is noticed before the
  // body reaches it.
  hitBox b = boxAt(type, *x + float(25 * d), *y + 12.0f);
  int pieceCol = d == 1 ? (b.right - 16) / 48 : (b.left + 16) / 48;
  int wallCol = (d == 1 ? b.right : b.left) >> 4;
  int pieceRow = b.top / 80;
  // The stair line can run across the border of two piezas, so the stairs end only when neither
  // the row of the box's top nor the row above it has any.
  if (!stairLevel(piezaAt(terrain->piezas, pieceCol, pieceRow - 1)) &&
      !stairLevel(piezaAt(terrain->piezas, pieceCol, pieceRow))) {
    *x = held;
    return 103;
  }
  if (solidInColumn(terrain, wallCol, b.top >> 4, b.bottom >> 4)) {
    *x = held;
    return 103;
  }
  return 120;
}

// Returns 104 while on the ladder and 0 once the body stands on a floor. x is held to the middle
// of its 16 px tile, so 100 becomes 104.
int32_t climbLadder(const bichoType*, float* x, float* y, float speed, const roomTerrain* terrain) {
  *x = float((pix(*x) & ~15) + 8);
  *y += gameDt * speed;
  int col = pix(*x) >> 4, row = pix(*y) >> 4;
  // A solid tile that is no ladder is the floor at the foot; y snaps to its top, so 165 becomes
  // 160.
  if (solidAt(terrain, col, row) && !ladderTileAt(*terrain, col, row)) {
    *y = float(pix(*y) / 16 * 16);
    return 0;
  }
  // The tile above must be ladder for the climb to go on. Otherwise y is set to a multiple of 80:
  // any y from 192 to 271 becomes 240.
  if (ladderTileAt(*terrain, col, row - 1)) return 104;
  // Off the top of the ladder: onto the floor of the pieza it leads into.
  *y = float(((pix(*y) - 32) / 80 + 1) * 80);
  return 0;
}

// Returns 0 only for a landing faster than 250 px/s, and 1 while falling, bouncing or lying still.
int32_t fallWithBounce(const bichoType* type, float* x, float* y, float* vx, float* vy, const roomTerrain* terrain,
                       int32_t* moveMarker) {
  *vx = 0;
  // The speed has to be saved here because fallStep sets vy to 0 on landing, and the bounce is
  // worked out from the speed before it.
  float v = *vy;
  float yBefore = *y;
  int32_t side = 0;
  if (fallStep(type, x, y, vx, vy, terrain, &side, 0, moveMarker) != 0) return 1;
  // A body already at rest gets its old y back, so landing again on each step does not shift it.
  if (v == 0) {
    *y = yBefore;
    *vy = 0;
    return 1;
  }
  // At 200 px/s the body rebounds at BOUNCE_FACTOR times 200; at 50 or less it stops.
  if (v > 250.0f) return 0;
  *vy = v > 50.0f ? -BOUNCE_FACTOR * v : 0.0f;
  return 1;
}

// Only a body already in the air is launched; otherwise state and speed stay untouched and the
// result is false. vx is kept in either case.
bool springLaunch(int32_t* state, float* vy) {
  if (*state != BICHO_FALLING_OFF && *state != BICHO_IN_AIR) return false;
  *state = BICHO_IN_AIR;
  *vy = -SPRING_LAUNCH_SPEED;
  return true;
}

// Degrees with 0 to the right, 180 to the left and up positive, which is why dy is negated. The
// aim stays within 45 degrees of level, and a target behind the body gives a level aim. Facing
// right with dx 10 and dy 10, 315 becomes -45.
float clampAimAngle(float dx, float dy, int32_t facing) {
  if (facing == 1 && dx < 0) return 0;
  if (facing == -1 && dx > 0) return 180;
  float a = radToDeg(vectorAngle(dx, -dy));
  if (facing == 1) {
    // Straight down comes out as 270 degrees: below the facing side, not above it.
    if (a > 180) a -= 360;
    return a < -45 ? -45 : a > 45 ? 45 : a;
  }
  return a < 135 ? 135 : a > 225 ? 225 : a;
}

int32_t humanoidBodyFrame(const bichoType* type, int32_t state, int32_t attackPhase, int32_t heldItemTypeIndex,
                          float animTime, int32_t y, float vx) {
  // An index outside the table, such as -1, counts as empty hands.
  const itemType* held = heldItemTypeIndex >= 0 && heldItemTypeIndex < itemTypes.count
                             ? &itemTypes.records[heldItemTypeIndex]
                             : nullptr;
  int32_t heldClass = held ? held->classWord : 0;
  float rate = type->name[0] == 's' ? 2.0f : 12.0f;
  // With this flag the frame rate follows the speed: a vx of 60 gives 30 frames per second, and a
  // standing body does not animate.
  if (type->displayFlags & (1u << 3)) rate = float(pix(std::fabs(vx) * 0.5f));
  // The low bits keep the frame within its set for a time or height below zero as well.
  int32_t s = pix(rate * animTime) & 3;
  // The attack phases are tested before the state, so an attacking body shows its attack frame
  // whatever it is doing.
  if (attackPhase == 2) return 7;
  if (attackPhase == 1) {
    if (held && held->subtype == 5) return 7;
    return heldClass == 3 ? 27 : heldClass == 4 ? 19 : 6;
  }
  bool second = heldClass == 3;
  switch (state) {
    case BICHO_IDLE: return second ? 21 : 0;
    case BICHO_WALKING: return (second ? 22 : 1) + s;
    case BICHO_FALLING_OFF:
    case BICHO_IN_AIR: return second ? 26 : 5;
    // The frame follows height instead of time, changing every 8 px, so a body hanging still does
    // not move its limbs: y 100 gives 13 and y 104 gives 14.
    case BICHO_ON_LADDER: return 13 + ((y >> 3) & 3);
    case BICHO_CROUCHING: return second ? 29 : 10;
    case BICHO_BUSY: return 17 + (pix(animTime * 10.0f) & 1);
    case BICHO_CASTING: return 11;
    case BICHO_CAST_FOLLOW_UP:
    case BICHO_CAST_REPEAT: return 7;
    case BICHO_FROZEN: return 9;
    default: return 0;
  }
}

namespace {

// A body whose feet stand in solid tiles is pushed out sideways, or, when both feet are
// buried, moved to the middle of the nearest usable pieza around it.
void unstick(const bichoType* type, float* x, float* y, const roomTerrain* t) {
  hitBox b = boxAt(type, *x, *y);
  int row = b.bottom >> 4;
  bool leftSolid = solidAt(t, b.left >> 4, row), rightSolid = solidAt(t, b.right >> 4, row);
  if (leftSolid && !rightSolid) {
    // The row stays that of the first box, since only x changes; the box is taken again after each
    // 4 px.
    for (int n = 0; n < UNSTICK_STEPS_MAX && solidAt(t, boxAt(type, *x, *y).left >> 4, row); n++) *x += 4;
    return;
  }
  if (rightSolid && !leftSolid) {
    for (int n = 0; n < UNSTICK_STEPS_MAX && solidAt(t, boxAt(type, *x, *y).right >> 4, row); n++) *x -= 4;
    return;
  }
  if (!leftSolid) return;
  // Rings are tried from the inside out, each in 18 directions, so the first hit is on the nearest
  // ring.
  for (int r = 20; r <= UNSTICK_RADIUS_MAX; r += 20) {
    for (int a = 0; a < 360; a += 20) {
      float rad = float(a) * 3.1415927f / 180.0f;
      int px = pix(*x + float(r) * std::cos(rad));
      int py = pix(*y - 1.0f + float(r) * std::sin(rad));
      int q = px / 48, w = py / 80;
      // Column 0 and row 0 are left out, which also drops points left of or above the room. For q
      // 3 and w 2 the body lands at 168, 223.
      if (q < 1 || q > ROOM_COLS - 1 || w < 1 || w > ROOM_ROWS - 1) continue;
      if (piezaKind(piezaAt(t->piezas, q, w)) == PIEZA_WALL) continue;
      *x = float(48 * q + 24);
      *y = float(80 * w + 63);
      return;
    }
  }
}

// Two points are tested, dx to either side and dy above the position, so a body slightly off the
// ladder's middle still finds it.
bool ladderAt(const roomTerrain* t, float x, float y, int dx, int dy) {
  int ix = pix(x), iy = pix(y);
  return ladderTileAt(*t, (ix - dx) >> 4, (iy - dy) >> 4) || ladderTileAt(*t, (ix + dx) >> 4, (iy - dy) >> 4);
}

// The middle of the 48 px pieza is also the middle of a tile, so climbLadder's own centring leaves
// it alone: 100 becomes 120 and stays 120.
float ladderColumnX(float x) { return float(48 * (pix(x) / 48) + 24); }

}  // namespace

// One step in a fixed order: follow the ground, leave solid tiles, check the support, turn and
// walk, start a climb, jump or crouch, then run the motion of the resulting state. Several changes
// return at once, so their motion starts with the next call. resendFlag becomes -1 when input
// changes facing or speed in the marked places.
void updateHumanoidMovement(int32_t* state, int32_t* attackPhase, const humanoidMoveParams* params,
                            const uint32_t* pad, const uint32_t* padPressed, float* animTime, int32_t* facing,
                            float* vx, float* vy, const bichoType* type, int32_t* resendFlag, float* x, float* y,
                            const roomTerrain* terrain, int32_t* moveMarker, int noFall, const roomRecord*) {
  if (*state == BICHO_ASLEEP || !terrain) return;
  const float heldX = float(pix(*x)), heldY = float(pix(*y));
  const bool view = inViewPass != 0;

  // Riding: the body goes up and down with what it stands on, found under the body's middle in
  // either pass. A marker naming nothing there (stale, from another room, sent by a client, or
  // kept by a body that walked off onto the floor) is dropped: followed, it would hold the body
  // at the platform's height on a ladder, or carry it through the air.
  if (*moveMarker > 0) {
    if (view) {
      if (platform* p = platformUnder(shownPlatforms, *x, *y, *moveMarker)) *y = p->y;
      else *moveMarker = 0;
    } else {
      // The search works on copies, so looking for the lift cannot shift the body; only the lift's
      // height, converted to room coordinates, is taken over.
      float px = *x, py = *y;
      int32_t id = findLiftAt(&rooms.lifts, &px, &py, 0, 0, *moveMarker);
      if (id && curRoom) *y = fromLiftY(getLift(&rooms.lifts, id)->absY, float(curRoom->y));
      else *moveMarker = 0;
    }
  }

  // A climbing body passes through floors, where this push would throw it off the ladder.
  if (*state != BICHO_ON_LADDER) unstick(type, x, y, terrain);

  switch (*state) {
    // These states handle their own height below. The others need something under the feet, or the
    // body starts to fall.
    case BICHO_FALLING_OFF:
    case BICHO_IN_AIR:
    case BICHO_ON_LADDER:
    case BICHO_FALLEN:
    case BICHO_ON_STAIRS:
      break;
    default: {
      hitBox b = boxAt(type, *x, *y);
      bool carried = *moveMarker != 0 && groundUnder(x, y, b.left, b.right, *moveMarker) != 0;
      int below = (b.bottom + 1) >> 4;
      if (!carried && !solidAt(terrain, b.left >> 4, below) && !solidAt(terrain, b.right >> 4, below)) {
        // With noFall the body is put back where the call found it, in whole pixels, which undoes
        // the riding and unsticking above.
        if (!noFall) {
          *state = BICHO_FALLING_OFF;
          *vx = *vy = 0;
        } else {
          *x = heldX;
          *y = heldY;
          if (*state == BICHO_WALKING) {
            *state = BICHO_IDLE;
            *vx = 0;
          }
        }
        return;
      }
      break;
    }
  }

  const bool left = pad[PAD_LEFT] != 0, right = pad[PAD_RIGHT] != 0;
  if (*state == BICHO_IDLE && *attackPhase == 0 && (left || right)) {
    *animTime = 0;
    *state = BICHO_WALKING;
    *facing = left ? -1 : 1;
  }

  if (*state == BICHO_CROUCHING) {
    if (!pad[PAD_DOWN] && !pad[PAD_USE]) *state = BICHO_IDLE;
    int32_t before = *facing;
    if (right) {
      *facing = 1;
      *vx = params->moveSpeed;
    }
    if (left) {
      *facing = -1;
      *vx = -params->moveSpeed;
    }
    if (*facing != before) *resendFlag = -1;
  }

  // While walking, vx holds the speed without a sign and facing gives the direction. Left is
  // tested last, so it wins when both keys are held.
  if (*state == BICHO_WALKING) {
    *animTime += gameDt;
    *vx = params->moveSpeed;
    int32_t before = *facing;
    if (right) *facing = 1;
    if (left) *facing = -1;
    if (*facing != before) *resendFlag = -1;
    moveHorizontal(type, x, y, terrain, *vx, *facing);
    if (!left && !right) *state = BICHO_IDLE;
    // The step above has already been made when an attack ends the walk; the return keeps the same
    // call from starting a jump or climb.
    if (*attackPhase) {
      *state = BICHO_IDLE;
      return;
    }
  }

  if ((*state == BICHO_IDLE || *state == BICHO_WALKING || *state == BICHO_IN_AIR) && *attackPhase == 0) {
    if (padPressed[PAD_UP] && params->canClimb && ladderAt(terrain, *x, *y, 4, 1)) {
      *x = ladderColumnX(*x);
      *state = BICHO_ON_LADDER;
      return;
    }
    // A jump from standing goes straight up, one from walking takes jumpSpeedX along facing, and
    // one in mid-air, possible only with editModeWorld, keeps its vx.
    if (padPressed[PAD_JUMP] && params->canJump && (*state != BICHO_IN_AIR || editModeWorld)) {
      if (*state == BICHO_IDLE) *vx = 0;
      else if (*state == BICHO_WALKING) *vx = params->jumpSpeedX * float(*facing);
      else *resendFlag = -1;
      *vy = -params->jumpSpeedY;
      *state = BICHO_IN_AIR;
      jumpSound(*x, *y);
    }
    if (padPressed[PAD_DOWN]) {
      // Moving 16 px down makes the ladder tile found at the feet the one above the body.
      // climbLadder needs it there, or it would put the body off the top at once.
      if (params->canClimb && ladderAt(terrain, *x, *y, 8, 0)) {
        *x = ladderColumnX(*x);
        *state = BICHO_ON_LADDER;
        *y += 16;
        return;
      }
      if (*state == BICHO_IDLE || *state == BICHO_WALKING) {
        *state = BICHO_CROUCHING;
        return;
      }
    }
  }

  const int followStairs = pad[PAD_UP] && params->canUseStairs;
  switch (*state) {
    case BICHO_FALLING_OFF: {
      *animTime += gameDt;
      if (view) {
        float before = *vx;
        *vx = 0;
        if (*attackPhase == 0) {
          if (left) {
            *vx = -20;
            *facing = -1;
          }
          if (right) {
            *vx = 20;
            *facing = 1;
          }
        }
        if (*vx != before) *resendFlag = -1;
      }
      int32_t r = dropStep(type, x, y, vx, vy, terrain, facing, followStairs, moveMarker);
      if (r == 0) *state = BICHO_IDLE;
      if (r == 120) *state = BICHO_ON_STAIRS;
      break;
    }
    case BICHO_IN_AIR: {
      *animTime += gameDt;
      // The view steers the fall for this step only: the stored speed stays the world's.
      float stepVx = *vx;
      // The step starts from the stored vx each time, so the halving does not build up: with vx 80
      // and left held, each step moves at 40.
      if (view && *vy > 10 && *attackPhase == 0) {
        if (left) {
          if (stepVx > 0) {
            stepVx *= 0.5f;
            *facing = -1;
          } else if (stepVx == 0) {
            stepVx = -100;
          }
        } else if (right) {
          if (stepVx < 0) {
            stepVx *= 0.5f;
            *facing = 1;
          } else if (stepVx == 0) {
            stepVx = 100;
          }
        }
        if (stepVx != *vx) *resendFlag = -1;
      }
      int32_t r = fallStep(type, x, y, &stepVx, vy, terrain, facing, followStairs, moveMarker);
      if (r == 0) *state = BICHO_IDLE;
      if (r == 120) *state = BICHO_ON_STAIRS;
      break;
    }
    case BICHO_ON_STAIRS: {
      *animTime += gameDt;
      int32_t r = walkStairs(type, x, y, terrain, *facing);
      // Leaving the stairs, by Down or at their end, turns into a fall that starts with no
      // vertical speed but with the sideways speed of a jump.
      if (padPressed[PAD_DOWN] || r == 103) {
        *state = BICHO_IN_AIR;
        *vy = 0;
        *vx = params->jumpSpeedX * float(*facing);
      }
      break;
    }
    case BICHO_FALLEN:
      // A fallen body drops straight down, ignores stairs, lifts and platforms, and keeps its
      // state after landing because the result is not used.
      dropStep(type, x, y, nullptr, vy, terrain, facing, 0, nullptr);
      *attackPhase = 0;
      break;
    case BICHO_ON_LADDER: {
      float vyBefore = *vy;
      int32_t facingBefore = *facing;
      *vy = 0;
      if (*attackPhase == 0) {
        if (pad[PAD_UP]) *vy = -params->climbSpeed;
        if (pad[PAD_DOWN]) *vy = params->climbSpeed;
        if (left) *facing = -1;
        if (right) *facing = 1;
      }
      int32_t side = padPressed[PAD_LEFT] ? -1 : padPressed[PAD_RIGHT] ? 1 : 0;
      // Jumping off is allowed in the lowest 13 px of a pieza row, or where the pieza one row up
      // has its lowest bit clear. At y 230 the remainder is 70, so it is allowed; at y 220 it is
      // 60, so the pieza in row 1 decides.
      if (side && params->canJump &&
          (pix(*y) % 80 > 66 || !(piezaAt(terrain->piezas, pix(*x) / 48, (pix(*y) - 80) / 80) & 1))) {
        *vx = params->jumpSpeedX * float(side);
        *vy = pad[PAD_JUMP] ? -params->jumpSpeedY * 0.5f : 0.0f;
        *state = BICHO_IN_AIR;
        jumpSound(*x, *y);
      }
      if (*vy != vyBefore || *facing != facingBefore) *resendFlag = -1;
      // A body that jumped off falls from here on; only one still on the ladder climbs.
      if (*state == BICHO_ON_LADDER && climbLadder(type, x, y, *vy, terrain) == 0) *state = BICHO_IDLE;
      break;
    }
    default:
      break;
  }
}
