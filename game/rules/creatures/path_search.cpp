// The path search on the piece grid: a depth-first walk that re-enters a piece whenever it gets
// there more cheaply, and the presses that turn its first move into walking, climbing and jumps.
#include "game/rules/creatures/path_search.h"

#include <cmath>
#include <cstring>

#include "game/rules/creatures/behaviour.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/creature_services.h"
#include "game/rules/creatures/movement.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_utils.h"
#include "game/rules/world/room_cache.h"

int32_t pathCost[ROOM_PIEZAS];
int32_t pathDir[ROOM_PIEZAS];
t_pathStats pathStats;

namespace {

constexpr int32_t START_COST = 10;
constexpr int32_t NO_BEST = 9999;
constexpr float PIECE_W = 48.0f;
constexpr float PIECE_H = 80.0f;

// The piece of a pixel coordinate; a value that is not finite or lies far outside gives a
// piece outside the grid.
int32_t pieceOf(float v, float size, float offset) {
  double p = std::trunc((double(v) - offset) / size);
  if (!(p > -1000.0 && p < 1000.0)) return -1000;
  return int32_t(p);
}

bool inside(int32_t c, int32_t r) { return c >= 0 && c < ROOM_COLS && r >= 0 && r < ROOM_ROWS; }
uint32_t cell(int32_t c, int32_t r) { return inside(c, r) ? curNavCodes[c * ROOM_ROWS + r] : NAV_BLOCKED; }
int32_t& costAt(int32_t c, int32_t r) { return pathCost[c * ROOM_ROWS + r]; }

struct moveStep {
  int32_t dc, dr;
};
moveStep stepOf(int32_t move) {
  switch (move) {
    case MOVE_LEFT: return {-1, 0};
    case MOVE_RIGHT: return {1, 0};
    case MOVE_DROP: return {0, 1};
    case MOVE_CLIMB_UP: return {0, -1};
    case MOVE_CLIMB_DOWN: return {0, 1};
    case MOVE_JUMP_LEFT: return {-1, -1};
    case MOVE_JUMP_RIGHT: return {1, -1};
    case MOVE_LONG_JUMP_LEFT: return {-2, -1};
    case MOVE_LONG_JUMP_RIGHT: return {2, -1};
    default: return {0, 0};
  }
}

// The first move that may be taken from (c, r) at cost k, in the order they are tried: left,
// right, dropping, then the jumps (short left, short right, long left, long right) when the
// creature jumps and the climbs (up, down) when it climbs; MOVE_NONE when there is none. Each
// has its own conditions on the cells about it and a destination inside the grid that this way
// reaches more cheaply than any before; the cell of (c, r) and the one over it are read once.
int32_t firstMoveAllowed(int32_t c, int32_t r, int32_t k, bool canJump, bool canClimb) {
  const uint32_t v = cell(c, r);
  auto cheaper = [k](int32_t dc, int32_t dr) {
    if (!inside(dc, dr)) return false;
    const int32_t d = costAt(dc, dr);
    return d == 0 || d > k + 1;
  };
  const bool onFloor = v >= NAV_FLOOR;
  if (onFloor && cell(c - 1, r) != NAV_BLOCKED && cheaper(c - 1, r)) return MOVE_LEFT;
  if (onFloor && cell(c + 1, r) != NAV_BLOCKED && cheaper(c + 1, r)) return MOVE_RIGHT;
  if (v == NAV_AIR && cell(c, r + 1) != NAV_BLOCKED && cheaper(c, r + 1)) return MOVE_DROP;
  if (canJump && onFloor && cell(c, r - 1) == NAV_AIR) {
    const uint32_t upLeft = cell(c - 1, r - 1), upRight = cell(c + 1, r - 1);
    if (upLeft >= NAV_FLOOR && cheaper(c - 1, r - 1)) return MOVE_JUMP_LEFT;
    if (upRight >= NAV_FLOOR && cheaper(c + 1, r - 1)) return MOVE_JUMP_RIGHT;
    if (upLeft == NAV_AIR && cell(c - 2, r - 1) >= NAV_FLOOR && cheaper(c - 2, r - 1)) return MOVE_LONG_JUMP_LEFT;
    if (upRight == NAV_AIR && cell(c + 2, r - 1) >= NAV_FLOOR && cheaper(c + 2, r - 1)) return MOVE_LONG_JUMP_RIGHT;
  }
  if (canClimb) {
    if ((v == NAV_AIR_LADDER || v == NAV_FLOOR_LADDER) && cheaper(c, r - 1)) return MOVE_CLIMB_UP;
    const uint32_t below = cell(c, r + 1);
    if ((v == NAV_AIR_LADDER || v == NAV_FLOOR) && (below == NAV_AIR_LADDER || below == NAV_FLOOR_LADDER) &&
        cheaper(c, r + 1))
      return MOVE_CLIMB_DOWN;
  }
  return MOVE_NONE;
}

bool effectOn(const bicho* b, int e) { return b->effectTimer[e] != 0.0f; }

bool roomIsWideSight() { return curRoom && curRoom->wideAwareness; }

float turnTimer(const bicho* b) {
  float t;
  std::memcpy(&t, &b->classWordsC[0], sizeof t);
  return t;
}
void setTurnTimer(bicho* b, float t) { std::memcpy(&b->classWordsC[0], &t, sizeof t); }

void press(bicho* b, int flag) { b->pad[flag] = 1; }

}  // namespace

int32_t findPiecePath(bicho* b, float tx, float ty) {
  for (int i = 0; i < ROOM_PIEZAS; i++) pathCost[i] = pathDir[i] = 0;
  pathStats.searches++;
  int32_t c = pieceOf(b->x, PIECE_W, 0), r = pieceOf(b->y, PIECE_H, 16);
  const bool inAir = b->state == BICHO_FALLING_OFF || b->state == BICHO_IN_AIR;
  if (!inAir && inside(c, r) && cell(c, r) == NAV_AIR) {
    // At the edge of a floor: the piece of the floor beside it.
    const int32_t m = int32_t(std::fmod(std::trunc(double(b->x)), 48.0));
    c += m < 30 ? -1 : 1;
  }
  const int32_t tc = pieceOf(tx, PIECE_W, 0), tr = pieceOf(ty, PIECE_H, 16);
  if (!inside(c, r)) {
    b->x = tx;
    b->y = ty;
    return MOVE_NONE;
  }
  const int32_t startC = c, startR = r;
  const bool canJump = b->typeCopy.intParam192 != 0, canClimb = b->typeCopy.intParam196 != 0;
  costAt(c, r) = START_COST;
  int32_t best = NO_BEST, result = MOVE_NONE, first = MOVE_NONE;
  for (;;) {
    pathStats.rounds++;
    const int32_t k = costAt(c, r);
    if (c == tc && r == tr && k < best) {
      best = k;
      result = first;
    }
    const int32_t taken = firstMoveAllowed(c, r, k, canJump, canClimb);
    if (taken) {
      const moveStep s = stepOf(taken);
      if (c == startC && r == startR) first = taken;
      c += s.dc;
      r += s.dr;
      pathDir[c * ROOM_ROWS + r] = taken;
      costAt(c, r) = k + 1;
      continue;
    }
    const int32_t d = pathDir[c * ROOM_ROWS + r];
    if (d == MOVE_NONE) break;
    const moveStep s = stepOf(d);
    c -= s.dc;
    r -= s.dr;
  }
  return result;
}

int32_t pathToBicho(bicho* b, uint32_t targetId) {
  if (!(b->x >= 16 && b->x <= 1000 && b->y >= 16 && b->y <= 500)) return MOVE_NONE;
  bicho* t = currentRoomBichos && targetId ? getRoomBicho(currentRoomBichos, targetId, 0) : nullptr;
  if (!t) return MOVE_NONE;
  if (!roomIsWideSight() && std::fabs(t->x - b->x) > 400 && !(b->typeCopy.displayFlags & DISPLAY_SEES_FAR))
    return MOVE_NONE;
  if (effectOn(b, EFFECT_SHORT_SIGHT) && std::hypot(t->x - b->x, t->y - b->y) > 40) return MOVE_NONE;
  if ((b->typeCopy.typeFlags & TYPE_NEEDS_LIGHT) && lightExposure(t) < 30) return MOVE_NONE;
  if (!(b->y >= 8 && b->y <= 485 && b->x >= 0 && b->x <= 1000)) return MOVE_NONE;
  return findPiecePath(b, t->x, t->y);
}

void pressForMove(bicho* b, int32_t move) {
  const int32_t m = int32_t(std::fmod(std::trunc(double(b->x)), 48.0));
  switch (move) {
    case MOVE_LEFT:
    case MOVE_WALK_LEFT: press(b, PAD_LEFT); break;
    case MOVE_RIGHT:
    case MOVE_WALK_RIGHT: press(b, PAD_RIGHT); break;
    case MOVE_DROP: press(b, m < 24 ? PAD_RIGHT : PAD_LEFT); break;
    case MOVE_CLIMB_UP:
    case MOVE_CLIMB_DOWN:
      if (m < 20) press(b, PAD_RIGHT);
      else if (m > 28) press(b, PAD_LEFT);
      else press(b, move == MOVE_CLIMB_UP ? PAD_UP : PAD_DOWN);
      break;
    case MOVE_JUMP_LEFT:
      if (m < 20) {
        press(b, PAD_RIGHT);
      } else {
        press(b, PAD_LEFT);
        if (m < 40) press(b, PAD_JUMP);
      }
      break;
    case MOVE_JUMP_RIGHT:
      if (m > 28) {
        press(b, PAD_LEFT);
      } else {
        press(b, PAD_RIGHT);
        if (m > 8) press(b, PAD_JUMP);
      }
      break;
    case MOVE_LONG_JUMP_LEFT:
      press(b, PAD_LEFT);
      if (m < 3) press(b, PAD_JUMP);
      break;
    case MOVE_LONG_JUMP_RIGHT:
      press(b, PAD_RIGHT);
      if (m > 45) press(b, PAD_JUMP);
      break;
    default: break;
  }
}

void followPath(bicho* b, uint32_t targetId) {
  if (effectOn(b, EFFECT_WEB) || effectOn(b, EFFECT_PANIC) || effectOn(b, EFFECT_CHARGE)) return;
  clearControls(b->pad);
  b->pursuing = 1;
  b->aiTimer += gameDt;
  if (!(b->state == BICHO_ON_LADDER && b->pathMove != MOVE_NONE)) {
    const bool moved = b->x / 48.0f != float(b->pieceCol) || b->y / 80.0f != float(b->pieceRow);
    if (b->aiTimer > 1.0f || (b->pathMove != MOVE_NONE && moved)) {
      b->aiTimer = randomUpTo(0.2f);
      b->pathMove = pathToBicho(b, targetId);
    }
  }
  if (b->pathMove == MOVE_NONE) {
    // Followers that landed on one spot step apart.
    if (roomBichoList* list = currentRoomBichos) {
      int i = indexOfRoomBicho(list, b);
      bool listedHere = i < list->count && list->bichos[i] == b;
      for (int k = listedHere ? i + 1 : list->count; k < list->count; k++) {
        const bicho* o = list->bichos[k];
        if (o->y == b->y && std::fabs(o->x - b->x) < 6) press(b, PAD_RIGHT);
      }
    }
    float t = turnTimer(b) - gameDt;
    if (t < 0 || t > 3.0f) {
      press(b, b->facing == 1 ? PAD_LEFT : PAD_RIGHT);
      t = randomUpTo(2.0f) + 1.0f;
    }
    setTurnTimer(b, t);
  }
  pressForMove(b, b->pathMove);
}
