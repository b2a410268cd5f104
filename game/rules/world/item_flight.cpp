/*
 * Steps a flying object through one tick and reports what it met, while the lookups at the top
 * answer whether a pixel or tile of the current terrain is solid. moveFlying works on a trial
 * position: the motion class bends it first, then the lifetime runs down, and the wall test comes
 * last and may push it back. Only then is it stored through x and y. Visible results leave through
 * the flightEffects table, which starts out filled with functions that do nothing, so a step can
 * call it before a view installs its own.
 */
#include "game/rules/world/item_flight.h"

#include <algorithm>

#include "engine/core/clock.h"
#include "engine/core/utils.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/world/world_map.h"
#include "game/rules/base/game_state.h"

// The first test is negated so that NaN fails it too and gives -1. The conversion truncates toward
// zero, so -15 still lies in tile 0 and -16 is the first pixel of tile -1.
int tileOf(float v) {
  if (!(v > -1e6f)) return -1;
  if (v > 1e6f) return 1 << 16;
  return int(v / 16.0f);
}

namespace {

// Without a terrain nothing is solid, so an object flies on freely.
int solidAt(float px, float py) {
  if (!currentTerrain) return 0;
  return tileAt(*currentTerrain, tileOf(px), tileOf(py));
}

int solidTile(int col, int row) { return currentTerrain ? tileAt(*currentTerrain, col, row) : 0; }

void noFire(float, float) {}
float noShard(float, float, float, int32_t) { return 0; }
void noPuff(float, float, uint32_t) {}
void noDig(float, float, float, int32_t) {}
void noSplash(float, float, int32_t) {}

}  // namespace

t_flightEffects flightEffects = {noFire, noFire, noShard, noPuff, noDig, noSplash};

int32_t moveFlying(float* x, float* y, float* vx, float* vy, const itemType* type, float* timer1,
                   float* timer2, int32_t* state, int32_t* hitW, int32_t* hitH, int32_t dir) {
  const float dt = gameDt;
  const bool view = inViewPass != 0;
  float nx = *x + *vx * dt, ny = *y + *vy * dt;
  int32_t flags = 0;
  const int32_t subtype = type->subtype;
  const int32_t motion = type->motionClass;

  if (subtype == 40) {
    *vy = std::min(*vy + 100.0f * dt, 400.0f);
    *vx = approach(*vx, 0.0f, 2.0f, 0.01f);
  } else if (subtype == 52) {
    *vy = std::min(*vy + 100.0f * dt, 400.0f);
  }

  // Every 0.2 s the object jumps 24 * vx pixels, provided there is ground 36 pixels below the
  // landing point; otherwise it is gone.
  if (motion == 2) {
    *timer1 += dt;
    if (*timer1 > 0.2f) {
      float hop = nx + 24.0f * *vx;
      if (solidAt(hop, ny + 36.0f)) {
        nx = hop;
        *timer1 = 0;
        if (view) flightEffects.fireBurst(nx, ny);
      } else {
        if (view) flightEffects.fireOut(nx, ny);
        *state = ITEM_GONE;
      }
    }
  }

  // The hit box grows as timer2 runs down: 1.5 gives 15 pixels, 0.5 gives 45.
  if (motion == 5) {
    *hitW = *hitH = int32_t((2.0f - *timer2) * 30.0f);
    if (solidAt(nx, ny)) {
      flags |= FLIGHT_BOUNCED;
      // Takes this step's travel back before turning, so the object does not start the next step
      // inside the wall.
      nx -= *vx * dt;
      *vx = -*vx;
    }
  }

  // The size follows the time left: timer2 at 0.5 gives s 1.4 and a height of 42. Below 0.3 the
  // width is 0, which also keeps FLIGHT_HIT from being set at a wall.
  if (motion == 11) {
    const float s = 1.9f - *timer2;
    if (view && *timer2 > 0.5f) {
      *timer1 -= dt;
      if (*timer1 < 0) *timer1 = flightEffects.shard(nx, ny, s, dir);
    }
    *hitW = *timer2 < 0.3f ? 0 : 40;
    *hitH = int32_t(s * 30.0f);
  }

  if (type->flightFlags & 8) {
    *timer1 += dt;
    if (view && *timer1 < 0.2f) {
      // Setting timer1 to 1000 puts it far past the 0.2 window, so the puff comes once.
      flightEffects.puff(nx, ny, uint32_t(type->glowColour));
      *timer1 = 1000.0f;
    }
  }

  if (motion == 3 || motion == 10) {
    *timer1 += dt;
    *vy -= 20.0f * dt;
    if (*vx > 0) {
      *vx -= 110.0f * dt;
      if (solidAt(nx + 1.0f, ny)) {
        nx -= *vx * dt;
        *vx *= -0.5f;
      }
    }
    // Tests the speed the block above may just have changed: a bounce there makes vx negative, so
    // this drag applies in the same step.
    if (*vx < 0) {
      *vx += 110.0f * dt;
      if (solidAt(nx - 1.0f, ny)) {
        nx -= *vx * dt;
        *vx *= -0.5f;
      }
    }
  }

  if (motion == 14 && engineClock.phasePulse[16] == 0 && currentTerrain) {
    // A pieza is 3 tiles wide and 5 high, 48 by 80 pixels.
    const int col = tileOf(nx) / 3, row = tileOf(ny) / 5;
    const bool onMap = col >= 0 && col < ROOM_COLS && row >= 0 && row < ROOM_ROWS;
    const pieza* grid = currentTerrain->piezas;
    const int kind = piezaKind(piezaAtClamped(grid, col, row));
    if (kind == PIEZA_OPEN || kind == PIEZA_WALL) {
      *state = ITEM_GONE;
    } else if (kind == PIEZA_FLOOR && view && onMap) {
      bool soft = isMoodPieza(grid, col, row) || isWoodenPieza(grid, col, row) || isSwampPieza(grid, col, row);
      flightEffects.dig(nx, ny, 80.0f * float(row + 1), soft ? 3 : 4);
    }
  }

  // A timer2 of 0 on entry means no time limit. An object that expires here still goes through the
  // wall test below.
  if (*timer2 != 0) {
    *timer2 -= dt;
    if (*timer2 <= 0) {
      *timer2 = 0;
      *state = ITEM_GONE;
    }
  }

  // Motion 11 is tested 3 tiles, or 48 pixels, ahead in its direction.
  int col = tileOf(nx) + (motion == 11 ? 3 * dir : 0);
  const int row = tileOf(ny);
  if (!type->passesWalls && solidTile(col, row)) {
    // Subtype 40 returns to its old place and turns round without a flag, so its flight goes on.
    if (subtype == 40) {
      nx = *x;
      ny = *y;
      *vx = -*vx;
    } else {
      // Snaps to the left edge of the tile hit, then a level flight backs out of the wall. For
      // column 10 moving right, 160 becomes 159, in tile 9, and further steps of 16 follow while
      // that is solid.
      nx = 16.0f * float(col);
      if (subtype == 52 && !solidTile(col, row - 2)) ny -= 8.0f;
      if (*vy == 0) {
        if (*vx > 0) {
          nx -= 1.0f;
          while (solidAt(nx, ny) && nx > 0) nx -= 16.0f;
        } else {
          while (solidAt(nx, ny) && nx < ITEM_ROOM_RIGHT) nx += 16.0f;
        }
      }
      if (view && motion == 11 && *timer2 > 0.2f) flightEffects.wallSplash(nx, ny, dir);
      if (*hitW != 0) flags |= FLIGHT_HIT;
      flags |= FLIGHT_WALL;
    }
  }

  *x = nx;
  *y = ny;
  return flags;
}
