// Room edit rules: whether a building item or the editor may change a pieza, a placement or a
// room setting of a custom map, the refusal texts that say why not, and the changes themselves
// on the world map. Each operation runs in test mode (answer only, nothing changes) or in apply
// mode (the change and its finish: border columns, terrain, sais, validation and dressing).
#pragma once

#include <cstdint>

#include "game/rules/world/world_map.h"

struct room;

// While set, loaded rooms create no creatures from their placements (the editor's switch).
extern uint32_t creaturesHidden;

// Kinds of applyRoomEdit.
enum : int {
  EDIT_WALL_BESIDE = 1, EDIT_WALL_ABOVE = 2, EDIT_FLOOR = 3, EDIT_LADDER = 4, EDIT_RESET_LEVERS = 6,
  EDIT_LEVEL_DOOR = 8, EDIT_CREATURES = 9, EDIT_REMOVE_CREATURE = 10, EDIT_TURN_CREATURE = 11,
  EDIT_BLOW_DOOR = 12, EDIT_DISABLE_CREATURE = 13, EDIT_STYLE_FIRST = 14, EDIT_STYLE_LAST = 21,
  EDIT_DOOR_BESIDE = 30, EDIT_PLATE_START = 32,
};

// x, y: the builder's feet in room pixels; facing -1 or 1; param: the sai type of kind 8.
int applyRoomEdit(room* r, int apply, int x, int y, int facing, int kind, int param);
// skipIndex: the placement being validated, never compared with itself (-1 for none).
int placeBichoInRoom(room* r, int apply, int x, int y, int facing, int bichoType, int skipIndex);
int placeSaiInRoom(room* r, int apply, int col, int row, int saiType, int skipIndex);
int placeFigureInRoom(room* r, int apply, int col, int row, int facing, int code);
// While a custom map is edited: chests, switches and level doors take the items laid on them.
void fillSaiPlacementsFromItems(room* r);
// The rectangle of piezas marked on the editing grid: columns col0 .. col1 - 1 and rows
// row0 .. row1 - 1 of room (x, y, z); none while col1 <= col0 or row1 <= row0. The game view
// marks it while a custom map is edited; the room edits and the mine generator read it.
struct markedPiezaRect {
  int32_t x, y, z;
  int32_t col0, row0, col1, row1;
};
extern markedPiezaRect markedRect;
// Whether the marked rectangle lies in room (x, y, z) and holds at least one pieza.
bool markedRectIn(int x, int y, int z);
// The wall rectangle a builder prepared (effect 253 with kind 31), cell by cell: while any cell
// of the marked rectangle of the room is not a wall, walls rise in the cells that allow one;
// when all are walls, the walls that may go are erased and leave floors. Nothing without a
// marked rectangle in the room. 1 when something changed.
int applyPreparedWallRect(room* r);

// Pieza checks on the world map; with show set a refusal queues its text.
void syncBorderColumns(int x, int y, int z);
int hasDoorFlag(int x, int y, int z, int col, int row);
int hasLadderMark(int x, int y, int z, int col, int row, int show);
int hasSaiPlacementAt(int x, int y, int z, int col, int row, int show, int allowedKind);
int findSaiPlacementOfKind(int x, int y, int z, int col, int row, int kind, int* index);
int piezaCodeAt(int x, int y, int z, int col, int row);
int hasDoorFigure(int x, int y, int z, int col, int row, int show);
int isUniqueMapCode(int code);
int canBuildWall(int x, int y, int z, int col, int row, int show);
int canEraseWall(int x, int y, int z, int col, int row, int show);
int isWallOrDoorFigure(int x, int y, int z, int col, int row, int show);
pieza piezaUnderPoint(const room* r, int px, int py, int* code);

// Cell changes; bad coordinates are fatal.
void eraseWall(room* r, int x, int y, int z, int col, int row);
void createWall(int x, int y, int z, int col, int row);
