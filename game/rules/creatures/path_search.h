// The way across a room on its grid of 21 x 6 piezas: the search of the first move toward a
// point, its range and sight gates for a target creature, and the presses that follow a move.
#pragma once

#include <cstdint>

#include "game/rules/world/world_map.h"

struct bicho;

// Walk-grid values (the room's navCodes, copied into curNavCodes while it is simulated).
enum : uint32_t {
  NAV_BLOCKED = 0, NAV_AIR = 1, NAV_AIR_LADDER = 2, NAV_FLOOR = 3, NAV_FLOOR_LADDER = 4,
};

// Move codes of a way, kept in the creature's pathMove.
enum : int32_t {
  MOVE_NONE = 0, MOVE_LEFT = 1, MOVE_RIGHT = 2, MOVE_DROP = 3, MOVE_CLIMB_UP = 4, MOVE_CLIMB_DOWN = 5,
  MOVE_JUMP_LEFT = 6, MOVE_JUMP_RIGHT = 7, MOVE_LONG_JUMP_LEFT = 8, MOVE_LONG_JUMP_RIGHT = 9,
  MOVE_WALK_LEFT = 14, MOVE_WALK_RIGHT = 15,
};

// The work grids of the search, process-wide and cleared by every search: the cost of each
// piece (0 not reached, else 10 + moves from the start) and the move it was entered by.
extern int32_t pathCost[ROOM_PIEZAS];
extern int32_t pathDir[ROOM_PIEZAS];

// Searches counted since the last clear, and the loop rounds they took (for the benchmark).
struct t_pathStats {
  int64_t searches;
  int64_t rounds;
};
extern t_pathStats pathStats;

// The first move of the cheapest way from the creature's piece to the piece of (tx, ty) on the
// current walk grid, 0 when there is none (the target in its own piece, or out of reach). A
// creature whose start piece lies outside the grid is put on the point and gets 0.
int32_t findPiecePath(bicho* b, float tx, float ty);
// The search toward a creature of the current room, behind the gates of range and sight.
int32_t pathToBicho(bicho* b, uint32_t targetId);
// One tick of following the creature with that id: plans and presses the creature's pad.
void followPath(bicho* b, uint32_t targetId);
// Presses the pad for the move at the creature's place inside its piece.
void pressForMove(bicho* b, int32_t move);
