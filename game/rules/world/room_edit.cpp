// Room edit rules: the pieza checks, the cell changes and the four edit operations on the world
// map, with their refusal texts from the error dictionary.
#include "game/rules/world/room_edit.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/core/error.h"
#include "engine/core/utils.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/characters/mp_records.h"
#include "game/rules/base/game_text.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/room_dressing.h"
#include "game/rules/world/sai_types.h"

// Decides whether an edit is allowed and carries it out on theWorldMap, then brings the loaded
// room into line with the map. An edit comes in through applyRoomEdit, one of the place functions
// or applyPreparedWallRect; the first two take apply 0 to ask whether it would be allowed and
// apply 1 to do it. The checks read cells that may lie in the room above or below, and can queue a
// refusal text for the first player. Applied changes end in finish or in a similar sequence of
// copying, validating and dressing. Several edits are toggles: the same request on a cell that
// already has the thing takes it away.
uint32_t creaturesHidden = 0;

namespace {

constexpr uint32_t REFUSAL_COLOUR = 0xFF8080;
constexpr uint32_t DOOR_FLAG = 0x200;
// The door flag together with bit 2 of the low four bits, so that a door can be set or taken out
// with one mask.
constexpr uint32_t DOOR = 0x202;
constexpr int ROOM_KIND_LOCKED = 6;

// The error dictionary's line n on the first player's message queue.
void refuse(int line) {
  // With no player there is no queue to write to, and the refusal stays silent; the caller still
  // gets its 0.
  if (players.count <= 0) return;
  queueMessageText(players.seats[0].queue, gameText(DICTIO_ERROR, line), REFUSAL_COLOUR);
}
// Always 0, so that a check can queue its text and fail in one return statement.
int refused(int line) {
  refuse(line);
  return 0;
}

bool isLadderCode(int code) {
  return code == 24 || code == 25 || code == 45 || code == 64 || code == 163 || code == 165;
}
bool isDoorFigureCode(int code) { return code == 154 || code == 157 || code == 162 || code == 179 || code == 187; }
bool isStandingFigureCode(int code) { return code == 54 || code == 155 || code == 167 || (code >= 180 && code <= 186); }

// A cell address whose row may reach the room above (rows below 0) or below (rows above 5);
// false at the top or bottom of the map.
bool resolve(int& x, int& y, int& z, int& col, int& row) {
  // The unsigned casts make negative values huge, so one comparison covers both ends. The
  // arguments are references and are changed in place: y 3, row -1 becomes y 2, row 5, and y 3,
  // row 6 becomes y 4, row 0. Columns do not carry over into the next room; one out of range
  // fails.
  if (unsigned(x) >= MAP_ROOMS_X || unsigned(z) >= MAP_LEVELS || unsigned(col) >= ROOM_COLS) return false;
  while (row < 0) {
    if (--y < 0) return false;
    row += ROOM_ROWS;
  }
  while (row >= ROOM_ROWS) {
    if (++y >= MAP_ROOMS_Y) return false;
    row -= ROOM_ROWS;
  }
  return unsigned(y) < MAP_ROOMS_Y;
}

pieza cell(int x, int y, int z, int col, int row) { return getPieza(theWorldMap, x, y, z, col, row); }

// The word itself, reaching the rooms above and below; null outside the map.
pieza* cellPtr(int x, int y, int z, int col, int row) {
  if (!resolve(x, y, z, col, row)) return nullptr;
  // Whoever asks for the pointer is taken to write through it, so the room is marked here and the
  // callers need no mark of their own. For plain reading use cell, which marks nothing.
  markMapRoom(theWorldMap, roomIndex(x, y, z));
  return &theWorldMap.piezas[roomIndex(x, y, z)][col * ROOM_ROWS + row];
}

// The pieza one row up, into the room above after row 0 (y and row follow); null at the map's top.
pieza* stepUp(int x, int& y, int z, int col, int& row) {
  if (row == 0) {
    if (y < 1) return nullptr;
    y--;
    row = ROOM_ROWS - 1;
  } else {
    row--;
  }
  return cellPtr(x, y, z, col, row);
}

// No range check: x, y, z must already lie inside the map, which is why the placement lookups call
// resolve first.
saiPlacementList& saisOf(int x, int y, int z) { return theWorldMap.sais[roomIndex(x, y, z)]; }
roomRecord& recordOf(const room* r) { return theWorldMap.rooms[roomIndex(r->x, r->y, r->z)]; }

bicho* firstPlayerBody() {
  if (players.count <= 0 || !players.seats[0].protaPtr) return nullptr;
  return players.seats[0].protaPtr->creature;
}

// The first player's character and its creature must exist; a locked room refuses with 97.
bool preconditions(const room* r) {
  if (!r || !firstPlayerBody()) return false;
  if (recordOf(r).kind == ROOM_KIND_LOCKED) return refused(97) != 0;
  return true;
}

// Exactly the creature types placed somewhere on the map are marked as placed.
void markPlacedTypes() {
  // All marks are cleared before the map is walked, so a type whose last placement was just
  // removed loses its mark.
  for (int i = 0; i < bichoTypes.count; i++) bichoTypes.records[i].intParam128 = 0;
  for (int i = 0; i < MAP_ROOM_COUNT; i++) {
    const bichoPlacementList& list = theWorldMap.bichos[i];
    for (int k = 0; k < list.count; k++) {
      const int t = list.items[k].type;
      // A placement may carry a type number that the loaded creature types do not have; it is
      // passed over.
      if (t >= 0 && t < bichoTypes.count) bichoTypes.records[t].intParam128 = 1;
    }
  }
}

// eraseWall and createWall call this before they index the map arrays; the text given in what
// tells the two apart in the message.
void checkEditRoom(int x, int y, int z, const char* what) {
  if (x < 0 || x >= MAP_ROOMS_X)
    appError("EDIT ERROR: roomX is incorrect when %s. Please remember the last thing you do and report it to brom.", what);
  if (y < 0 || y >= MAP_ROOMS_Y)
    appError("EDIT ERROR: roomY is incorrect when %s. Please remember the last thing you do and report it to brom.", what);
  if (z < 0 || z >= MAP_LEVELS)
    appError("EDIT ERROR: roomZ is incorrect when %s. Please remember the last thing you do and report it to brom.", what);
}
void checkEditCell(int col, int row, const char* what) {
  if (col < 0 || col >= ROOM_COLS)
    appError("EDIT ERROR: figPosX is incorrect when %s. Please remember the last thing you do and report it to brom.", what);
  if (row < 0 || row >= ROOM_ROWS)
    appError("EDIT ERROR: figPosY is incorrect when %s. Please remember the last thing you do and report it to brom.", what);
}

void removeSaiPlacementAt(int x, int y, int z, int col, int row) {
  saiPlacementList& list = saisOf(x, y, z);
  for (int i = 0; i < list.count; i++)
    if (list.items[i].col == col && list.items[i].row == row) {
      // The list has changed after a removal, so the search ends with the first match.
      removeSaiPlacement(list, i);
      return;
    }
}

// The end of every applied edit.
int finish(room* r, bool dress) {
  // The order matters: the neighbours take over the shared columns first, then the loaded room is
  // copied from the map, and validation comes before dressing so that the decos do not follow
  // codes about to be dropped. Creature edits pass dress false, since they change no cell.
  syncBorderColumns(r->x, r->y, r->z);
  copyRoomFromMap(theWorldMap, r->x, r->y, r->z, r->terrain);
  rebuildRoomSais(r);
  validateRoomPlacements(r);
  if (dress) dressRoom(r);
  r->terrainChanged = 1;
  return 1;
}

}  // namespace

// ---- pieza checks ----

void syncBorderColumns(int x, int y, int z) {
  if (unsigned(x) >= MAP_ROOMS_X || unsigned(y) >= MAP_ROOMS_Y || unsigned(z) >= MAP_LEVELS) return;
  // Neighbouring rooms share a column: column 0 of this room is column 20 of the room to the left,
  // and column 20 is column 0 of the room to the right. This room wins, so call it for the room
  // that was just changed.
  pieza* here = theWorldMap.piezas[roomIndex(x, y, z)];
  for (int row = 0; row < ROOM_ROWS; row++) {
    if (x > 0) {
      markMapRoom(theWorldMap, roomIndex(x - 1, y, z));
      pieza& left = theWorldMap.piezas[roomIndex(x - 1, y, z)][20 * ROOM_ROWS + row];
      // The low four bits are taken over and the rest stays the neighbour's own: with 2 here, a
      // neighbour word of 0x205 becomes 0x202 and keeps its door flag.
      left = (left & ~15u) | (here[row] & 15u);
    }
    if (x < MAP_ROOMS_X - 1) {
      markMapRoom(theWorldMap, roomIndex(x + 1, y, z));
      pieza& right = theWorldMap.piezas[roomIndex(x + 1, y, z)][row];
      right = (right & ~15u) | (here[20 * ROOM_ROWS + row] & 15u);
    }
  }
}

// Gives the bit itself, 0x200, and not 1; test it against 0.
int hasDoorFlag(int x, int y, int z, int col, int row) { return int(cell(x, y, z, col, row) & DOOR_FLAG); }

int hasLadderMark(int x, int y, int z, int col, int row, int show) {
  const pieza p = cell(x, y, z, col, row);
  // Either sign is enough: the ladder bit of the pieza or a ladder code on it.
  if ((p & PIEZA_LADDER) || isLadderCode(piezaCodeOf(p))) {
    if (show) refuse(115);
    return 1;
  }
  return 0;
}

// allowedKind mutes the refusal text for that kind and nothing else: the answer is still 1 when
// such a placement stands there. A cell outside the map counts as empty.
int hasSaiPlacementAt(int x, int y, int z, int col, int row, int show, int allowedKind) {
  if (!resolve(x, y, z, col, row)) return 0;
  const saiPlacementList& list = saisOf(x, y, z);
  for (int i = 0; i < list.count; i++) {
    if (list.items[i].col != col || list.items[i].row != row) continue;
    const int kind = saiTypeKind(list.items[i].type);
    if (show && kind != allowedKind) {
      switch (kind) {
        case SAI_CHEST: refuse(117); break;
        case SAI_LAMP: refuse(118); break;
        case SAI_LEVER: refuse(119); break;
        case SAI_LEVEL_DOOR: refuse(120); break;
        case SAI_MESSAGE: refuse(121); break;
        case SAI_START_STATUE: refuse(122); break;
        case SAI_TEAM_FLAG: refuse(123); break;
        default: refuse(84); break;
      }
    }
    return 1;
  }
  return 0;
}

// When nothing is found, *index stays untouched, so callers set it to -1 beforehand. The index
// counts in the list of the room that the cell resolves to, which for a row outside the room is
// the one above or below.
int findSaiPlacementOfKind(int x, int y, int z, int col, int row, int kind, int* index) {
  if (!resolve(x, y, z, col, row)) return 0;
  const saiPlacementList& list = saisOf(x, y, z);
  for (int i = 0; i < list.count; i++)
    if (list.items[i].col == col && list.items[i].row == row && saiTypeKind(list.items[i].type) == kind) {
      if (index) *index = i;
      return 1;
    }
  return 0;
}

int piezaCodeAt(int x, int y, int z, int col, int row) {
  // Unlike cell, this does not reach into the neighbouring rooms: row -1 is read as row 0 of the
  // same room.
  x = clampInt(x, 0, MAP_ROOMS_X - 1);
  y = clampInt(y, 0, MAP_ROOMS_Y - 1);
  z = clampInt(z, 0, MAP_LEVELS - 1);
  col = clampInt(col, 0, ROOM_COLS - 1);
  row = clampInt(row, 0, ROOM_ROWS - 1);
  return piezaCodeOf(theWorldMap.piezas[roomIndex(x, y, z)][col * ROOM_ROWS + row]);
}

int hasDoorFigure(int x, int y, int z, int col, int row, int show) {
  // A door figure is either a code on the pieza or a blow door placed as a sai; the wall rules
  // treat both alike.
  if (isDoorFigureCode(piezaCodeOf(cell(x, y, z, col, row))) || findSaiPlacementOfKind(x, y, z, col, row, SAI_BLOW_DOOR, nullptr)) {
    if (show) refuse(110);
    return 1;
  }
  return 0;
}

// One cell on the whole map holds such a code: when placeFigureInRoom sets it, the former cell is
// cleared.
int isUniqueMapCode(int code) { return code >= 150 && code <= 153; }

// Returns at the first obstacle, so the order of the checks decides which text the player sees
// when several apply.
int canBuildWall(int x, int y, int z, int col, int row, int show) {
  if (hasDoorFigure(x, y, z, col, row, show)) return 0;
  // A ladder in the row below would end in the new wall. For row 5 this looks at row 0 of the room
  // below.
  if (hasLadderMark(x, y, z, col, row + 1, show)) return 0;
  if (hasLadderMark(x, y, z, col, row, show)) return 0;
  if (hasSaiPlacementAt(x, y, z, col, row, show, 0)) return 0;
  const pieza p = cell(x, y, z, col, row);
  const int code = piezaCodeOf(p);
  if (isUniqueMapCode(code)) {
    if (show) refuse(96);
    return 0;
  }
  if (p & DOOR_FLAG) {
    if (show) refuse(116);
    return 0;
  }
  if (code) {
    if (show) refuse(124);
    return 0;
  }
  return 1;
}

int canEraseWall(int x, int y, int z, int col, int row, int show) {
  if (cell(x, y, z, col, row) & DOOR_FLAG) {
    if (show) refuse(116);
    return 0;
  }
  // A door in the row below needs a wall over it; with this cell erased, validateRoomPlacements
  // would strip its flag.
  if (cell(x, y, z, col, row + 1) & DOOR_FLAG) {
    if (show) refuse(101);
    return 0;
  }
  // Called with show 0, so a door figure refuses without any text, whatever show is.
  return hasDoorFigure(x, y, z, col, row, 0) ? 0 : 1;
}

// A 1 means that the cell is filled, not that an edit is allowed. editDoorBeside refuses on it,
// while code 164 in placeFigureInRoom needs it for the cell below.
int isWallOrDoorFigure(int x, int y, int z, int col, int row, int show) {
  if (cell(x, y, z, col, row) & PIEZA_WALL) {
    if (show) refuse(126);
    return 1;
  }
  return hasDoorFigure(x, y, z, col, row, show);
}

pieza piezaUnderPoint(const room* r, int px, int py, int* code) {
  // The 16 px shift keeps a point on a cell's bottom edge in that cell: py 160 gives 144 / 80 = 1,
  // the row that spans 80 to 160. Row 6 is the first row of the room below.
  const int col = clampInt(px / 48, 0, 21), row = clampInt((py - 16) / 80, 0, 6);
  const pieza p = getPieza(theWorldMap, r->x, r->y, r->z, col, row);
  if (code) *code = piezaCodeOf(p);
  return p;
}

// ---- cell changes ----

void eraseWall(room*, int x, int y, int z, int col, int row) {
  // The outermost columns of the map stay closed; the call does nothing there and reports nothing.
  if ((col == 0 && x == 0) || (col == ROOM_COLS - 1 && x == MAP_ROOMS_X - 1)) return;
  checkEditRoom(x, y, z, "ERASING");
  checkEditCell(col, row, "ERASING");
  markMapRoom(theWorldMap, roomIndex(x, y, z));
  pieza& p = theWorldMap.piezas[roomIndex(x, y, z)][col * ROOM_ROWS + row];
  p &= ~(15u | DOOR_FLAG);
  if (isDoorFigureCode(piezaCodeOf(p))) p = withPiezaCode(p, 0);
  removeSaiPlacementAt(x, y, z, col, row);
  if (row >= 1) {
    pieza& above = theWorldMap.piezas[roomIndex(x, y, z)][col * ROOM_ROWS + row - 1];
    // The cell above stood on the wall that has just gone. If it holds a placement or a ladder, it
    // gets a floor of its own. For row 0 this is not done, as the cell above lies in another room.
    if (!(above & PIEZA_WALL) && (findPlacement(saisOf(x, y, z), col, row - 1) || hasLadderMark(x, y, z, col, row - 1, 0)))
      above |= PIEZA_FLOOR;
  }
}

void createWall(int x, int y, int z, int col, int row) {
  checkEditRoom(x, y, z, "CREATING WALL");
  checkEditCell(col, row, "CREATING WALL");
  markMapRoom(theWorldMap, roomIndex(x, y, z));
  pieza& p = theWorldMap.piezas[roomIndex(x, y, z)][col * ROOM_ROWS + row];
  // Bits outside this mask, such as background and surface, stay as they were.
  p &= ~(1u | 4u | 8u | DOOR_FLAG);
  p |= PIEZA_WALL;
  if (isDoorFigureCode(piezaCodeOf(p))) p = withPiezaCode(p, 0);
  removeSaiPlacementAt(x, y, z, col, row);
}

// ---- the operations ----

namespace {

// The nearest creature placement to the builder: less than 32 px apart vertically and 16 px
// horizontally, the smallest horizontal distance winning (the first on a tie); -1 when none.
int nearestBichoPlacement(const room* r, int x, int y) {
  // With the builder at x 100 and placements at 110 and 95 in reach, the distances are 10 and 5,
  // and the second one is taken.
  const bichoPlacementList& list = theWorldMap.bichos[roomIndex(r->x, r->y, r->z)];
  int best = -1, bestDx = 0;
  for (int i = 0; i < list.count; i++) {
    const int dx = std::abs(list.items[i].x - x), dy = std::abs(list.items[i].y - y);
    if (dy >= 32 || dx >= 16) continue;
    if (best < 0 || dx < bestDx) {
      best = i;
      bestDx = dx;
    }
  }
  return best;
}

int editFloor(room* r, int apply, int col, int row) {
  const int x = r->x, y = r->y, z = r->z;
  const pieza here = cell(x, y, z, col, row), below = cell(x, y, z, col, row + 1);
  // A floor is either the bit on this cell or a wall right below it. If one of them is there the
  // edit removes, otherwise it creates.
  const bool create = !(here & PIEZA_FLOOR) && !(below & PIEZA_WALL);
  if (!create) {
    if (!canEraseWall(x, y, z, col, row + 1, 1)) return 0;
    if (hasLadderMark(x, y, z, col, row + 1, 1)) return 0;
  }
  // A door two rows down has its wall in row + 1, the cell this edit is about to change. The
  // refusal holds for creating and removing alike.
  if (cell(x, y, z, col, row + 2) & DOOR_FLAG) return refused(101);
  if (!create && hasSaiPlacementAt(x, y, z, col, row, 1, 0)) return 0;
  if (!apply) return 1;
  // The pieza below row 5 is row 0 of the room below, whose border columns follow it.
  const bool bottom = row == ROOM_ROWS - 1;
  // From row 5 of room y 2 this gives by 3 and brow 0. applyRoomEdit has already refused the
  // bottom row of the map's lowest rooms, so by stays inside the map.
  const int by = bottom ? y + 1 : y, brow = bottom ? 0 : row + 1;
  pieza* p = cellPtr(x, y, z, col, row);
  if (create) {
    // A full wall below is preferred; where something stands in its way, this cell gets the floor
    // bit alone. The check runs silently because the edit succeeds both ways.
    if (canBuildWall(x, by, z, col, brow, 0)) createWall(x, by, z, col, brow);
    else *p |= PIEZA_FLOOR;
  } else {
    *p &= ~(15u | DOOR_FLAG);
    pieza* b = cellPtr(x, by, z, col, brow);
    // The wall below is not emptied but turned into a floor of its own, so the ground drops by one
    // row.
    if (b && (*b & PIEZA_WALL)) *b = (*b & ~(15u | DOOR_FLAG)) | PIEZA_FLOOR;
  }
  // finish matches the border columns of r alone, so the room below needs its own call.
  if (bottom) syncBorderColumns(x, by, z);
  return finish(r, true);
}

int editLadder(room* r, int apply, int col, int row) {
  const int x = r->x, y = r->y, z = r->z;
  const bool remove = hasLadderMark(x, y, z, col, row, 0) != 0;
  if (!remove) {
    // A new ladder opens the cell above as well, so both cells have to be free of doors and
    // placements before anything is written.
    if (!canEraseWall(x, y, z, col, row, 1) || !canEraseWall(x, y, z, col, row - 1, 1)) return 0;
    if (hasSaiPlacementAt(x, y, z, col, row, 1, 0) || hasSaiPlacementAt(x, y, z, col, row - 1, 1, 0)) return 0;
  }
  if (!apply) return 1;
  if (remove) {
    // Up the whole ladder from this pieza, into the rooms above.
    int cy = y, crow = row;
    // The loop condition guarantees that the ladder bit is set, which the subtraction in the body
    // relies on. Pieces below the builder's cell keep their ladder.
    for (pieza* p = cellPtr(x, cy, z, col, crow); p && (*p & PIEZA_LADDER); p = stepUp(x, cy, z, col, crow)) {
      *p -= PIEZA_LADDER;
      const int code = piezaCodeOf(*p);
      if (code == 165 || code == 24 || code == 25 || code == 45) *p = withPiezaCode(*p, 0);
    }
  } else {
    *cellPtr(x, y, z, col, row) |= PIEZA_LADDER;
    // In row 0 the cell above is row 5 of the room above. That room needs no border matching,
    // because ladders are confined to the inner columns.
    const int ay = row >= 1 ? y : y - 1, arow = row >= 1 ? row - 1 : ROOM_ROWS - 1;
    if (ay >= 0) {
      eraseWall(r, x, ay, z, col, arow);
      pieza* above = cellPtr(x, ay, z, col, arow);
      // The upper end gets a floor to stand on, unless the ladder goes on there.
      if (above && !(*above & PIEZA_LADDER)) *above |= PIEZA_FLOOR;
    }
    // With a ladder below as well, this cell would keep a floor in the middle of the climb;
    // erasing its low bits joins the two pieces.
    if (cell(x, y, z, col, row + 1) & PIEZA_LADDER) eraseWall(r, x, y, z, col, row);
    if (bicho* body = firstPlayerBody()) {
      // One row up: the cell the builder stood in is now ladder, and the cell above it has just
      // been opened.
      body->y -= 80;
      markBichoPlayerChanged(body);
    }
  }
  return finish(r, true);
}

int editResetLevers(room* r, int apply) {
  if (!apply) return 1;
  roomRecord& rec = recordOf(r);
  rec.dialogTrigger = 0;
  rec.leverTrigger = 0;
  // The placements are reset on the whole map, while the two trigger fields are cleared in this
  // room's record alone.
  for (int i = 0; i < MAP_ROOM_COUNT; i++) {
    saiPlacementList& list = theWorldMap.sais[i];
    for (int k = 0; k < list.count; k++) {
      const int kind = saiTypeKind(list.items[k].type);
      if (kind == SAI_LEVER || kind == SAI_BLOW_DOOR) list.items[k].state = 0;
    }
  }
  // The loaded sais carry a state of their own beside the placements, so it is cleared too before
  // the rebuild.
  for (int i = 0; i < r->sais.count; i++) {
    const int kind = saiTypeKind(r->sais.sais[i].type);
    if (kind == SAI_LEVER || kind == SAI_BLOW_DOOR) r->sais.sais[i].state = 0;
  }
  rebuildRoomSais(r);
  return 1;
}

int editLevelDoor(room* r, int apply, int col, int row, int type) {
  const int x = r->x, y = r->y, z = r->z;
  // Every level but 0 pairs with level 0; level 0 pairs with level 1.
  const int other = z == 0 ? 1 : 0;
  saiPlacementList& list = saisOf(x, y, z);
  int found = -1;
  for (int i = 0; i < list.count; i++)
    if (list.items[i].col == col && list.items[i].row == row && saiTypeKind(list.items[i].type) == SAI_LEVEL_DOOR)
      found = i;
  if (found < 0) {
    // The door exists on two levels, so the cell has to be free on both; a refusal on either one
    // stops the edit before anything is written.
    if (hasSaiPlacementAt(x, y, z, col, row, 1, SAI_LEVEL_DOOR) || hasSaiPlacementAt(x, y, other, col, row, 1, SAI_LEVEL_DOOR))
      return 0;
    if (hasLadderMark(x, y, other, col, row, 1)) return 0;
    if (piezaCodeOf(cell(x, y, z, col, row)) == 173 || piezaCodeOf(cell(x, y, other, col, row)) == 173) return refused(135);
    if (!canEraseWall(x, y, z, col, row, 1) || !canEraseWall(x, y, other, col, row, 1)) return 0;
    // The pair uses type and type + 1, so both must exist.
    if (type < 0 || type + 1 >= saiTypes.count) return 0;
  }
  if (!apply) return 1;
  if (found < 0) {
    // The side on level 0 gets type and the other side type + 1. With type 10 placed from level 2,
    // level 2 gets 11 and level 0 gets 10.
    const int here = z == 0 ? type : type + 1, there = z == 0 ? type + 1 : type;
    addSaiPlacement(list, col, row, here, 0);
    markMapRoom(theWorldMap, roomIndex(x, y, other));
    addSaiPlacement(saisOf(x, y, other), col, row, there, 0);
    // The twin may land in a cell without ground, so its low bits are replaced by a floor.
    pieza* floor = cellPtr(x, y, other, col, row);
    *floor = (*floor & ~15u) | PIEZA_FLOOR;
  } else {
    removeSaiPlacement(list, found);
    saiPlacementList& twin = saisOf(x, y, other);
    for (int i = 0; i < twin.count; i++)
      if (twin.items[i].col == col && twin.items[i].row == row) removeSaiPlacement(twin, i);
  }
  return finish(r, true);
}

int editCreatures(room* r, int apply) {
  if (!apply) return 1;
  for (int s = 0; s < rooms.count; s++) {
    roomBichoList& list = rooms.slots[s].bichos;
    // The ids are collected first because freeing changes the list that is being walked. Creatures
    // with a protaId, the players' bodies, are left alone.
    std::vector<uint32_t> ids;
    for (int i = 0; i < list.count; i++)
      if (list.bichos[i] && list.bichos[i]->protaId == 0) ids.push_back(list.bichos[i]->uniqueId);
    for (uint32_t id : ids) freeRoomBicho(&list, id);
  }
  // The rooms were emptied above in both directions, so bringing the creatures back does not
  // double them. They are built with all set to 1, which also returns the killed ones.
  creaturesHidden = creaturesHidden ? 0 : 1;
  if (!creaturesHidden)
    for (int s = 0; s < rooms.count; s++) initRoomCreatures(&rooms.slots[s], 1);
  return finish(r, false);
}

int editBlowDoor(room* r, int apply, int c, int row) {
  const int x = r->x, y = r->y, z = r->z;
  if (c < 1 || c > ROOM_COLS - 2) return refused(82);
  int found = -1;
  // The wall check applies when no blow door is there yet; an existing one would fail it as a door
  // figure and could not be taken out again.
  if (!findSaiPlacementOfKind(x, y, z, c, row, SAI_BLOW_DOOR, &found) && !canBuildWall(x, y, z, c, row, 1)) return 0;
  if (!apply) return 1;
  saiPlacementList& list = saisOf(x, y, z);
  markMapRoom(theWorldMap, roomIndex(x, y, z));
  if (found >= 0) removeSaiPlacement(list, found);
  else addSaiPlacement(list, c, row, 72, 0);
  return finish(r, true);
}

int editDoorBeside(room* r, int apply, int c, int row) {
  const int x = r->x, y = r->y, z = r->z;
  // The outer columns are shared with the neighbouring rooms, and doors are kept out of them.
  if (c < 1 || c > ROOM_COLS - 2) return refused(82);
  const bool remove = hasDoorFlag(x, y, z, c, row) != 0;
  if (!remove) {
    if (!canBuildWall(x, y, z, c, row, 1)) return 0;
    if (isWallOrDoorFigure(x, y, z, c, row, 1)) return 0;
    const pieza above = cell(x, y, z, c, row - 1);
    // The same rule as in validateRoomPlacements, which finish runs: a door without a wall above
    // would lose its flag again at once.
    if (!(above & PIEZA_WALL)) return refused(101);
    if (above & DOOR_FLAG) return refused(103);
  }
  if (!apply) return 1;
  pieza* p = cellPtr(x, y, z, c, row);
  // Removing leaves a floor where the door was. Setting replaces the low four bits by the 0x202 of
  // DOOR, so an old floor bit does not remain.
  if (remove) *p = (*p & ~DOOR) | PIEZA_FLOOR;
  else *p = (*p & ~15u) | DOOR;
  return finish(r, true);
}

}  // namespace

// Returns 1 when the edit is allowed or done and 0 when it is refused. x and y are the builder's
// position in the room in pixels, and facing moves the sideways edits to the next column.
int applyRoomEdit(room* r, int apply, int x, int y, int facing, int kind, int param) {
  if (!preconditions(r)) return 0;
  if (x < 0 || y < 0) return 0;
  // y is the bottom edge of the cell stood in: x 100, y 160 gives column 2, row 1. A y below 80
  // gives row -1 and is turned down.
  const int col = x / 48, row = y / 80 - 1;
  if (col > ROOM_COLS - 1 || row > ROOM_ROWS - 1 || row < 0) return 0;
  if (r->x < 0 || r->x >= MAP_ROOMS_X) appError("EDIT ERROR: roomX incorrect code 11273");
  if (r->y < 0 || r->y >= MAP_ROOMS_Y) appError("EDIT ERROR: roomY incorrect code 11273");
  if (r->z < 0 || r->z >= MAP_LEVELS) appError("EDIT ERROR: roomZ incorrect code 11273");
  const int rx = r->x, ry = r->y, rz = r->z;
  auto border = [&](int c) { return (c == 0 && rx == 0) || (c == ROOM_COLS - 1 && rx >= MAP_ROOMS_X - 1); };
  auto inner = [&](int c) { return c >= 1 && c <= ROOM_COLS - 2; };
  // Three answers: 0 refused, 1 allowed but not applied, -1 applied. After -1 the caller still has
  // to run finish.
  auto wallEdit = [&](int c, int rr, bool erase) -> int {
    if (erase) {
      if (!canEraseWall(rx, ry, rz, c, rr, 1)) return 0;
      if (!apply) return 1;
      eraseWall(r, rx, ry, rz, c, rr);
      return -1;
    }
    if (!canBuildWall(rx, ry, rz, c, rr, 1)) return 0;
    if (!apply) return 1;
    createWall(rx, ry, rz, c, rr);
    return -1;
  };
  switch (kind) {
    case EDIT_WALL_BESIDE: {
      const int c = col + facing;
      if (c < 0 || c > ROOM_COLS - 1) return 0;
      if (border(c)) return refused(81);
      // Read before wallEdit, because afterwards the cell no longer tells whether a wall was taken
      // out.
      const bool wall = (cell(rx, ry, rz, c, row) & PIEZA_WALL) != 0;
      const int done = wallEdit(c, row, wall);
      if (done >= 0) return done;
      if (wall) *cellPtr(rx, ry, rz, c, row) |= PIEZA_FLOOR;
      return finish(r, true);
    }
    case EDIT_WALL_ABOVE: {
      if (row == 0) return refused(81);
      if (border(col)) return refused(81);
      // Whatever is in the low four bits counts, so a bare floor in the cell above is erased too
      // instead of being walled up.
      const int done = wallEdit(col, row - 1, (cell(rx, ry, rz, col, row - 1) & 15) != 0);
      return done >= 0 ? done : finish(r, true);
    }
    case EDIT_FLOOR:
      if (border(col)) return refused(81);
      if (row == ROOM_ROWS - 1 && ry == MAP_ROOMS_Y - 1) return refused(81);
      return editFloor(r, apply, col, row);
    case EDIT_LADDER:
      if (!inner(col)) return refused(82);
      // A ladder opens the cell above it, and over row 0 of the topmost rooms there is none.
      if (row == 0 && ry == 0) return refused(82);
      return editLadder(r, apply, col, row);
    case EDIT_RESET_LEVERS: return editResetLevers(r, apply);
    case EDIT_LEVEL_DOOR:
      if (!inner(col)) return refused(82);
      return editLevelDoor(r, apply, col, row, param);
    case EDIT_CREATURES: return editCreatures(r, apply);
    case EDIT_REMOVE_CREATURE:
    case EDIT_TURN_CREATURE:
    case EDIT_DISABLE_CREATURE: {
      // Remove, turn and disable share the choice of the creature, so all three act on the one
      // nearest to the builder.
      const int i = nearestBichoPlacement(r, x, y);
      if (i < 0) return refused(89);
      if (!apply) return 1;
      bichoPlacementList& list = theWorldMap.bichos[roomIndex(rx, ry, rz)];
      markMapRoom(theWorldMap, roomIndex(rx, ry, rz));
      if (kind == EDIT_REMOVE_CREATURE) {
        removeBichoPlacement(list, i);
        markPlacedTypes();
      } else {
        // Bit 1 is the facing that placeBichoInRoom sets; the other edit flips bit 16. As both are
        // flipped by xor, a second edit restores the first state: 1 becomes 17, then 1 again.
        const int bit = kind == EDIT_TURN_CREATURE ? 1 : 16;
        list.items[i].param ^= bit;
      }
      return finish(r, false);
    }
    case EDIT_BLOW_DOOR: return editBlowDoor(r, apply, col + facing, row);
    case EDIT_DOOR_BESIDE: return editDoorBeside(r, apply, col + facing, row);
    case EDIT_PLATE_START:
      if (!apply) return 1;
      recordOf(r).plateStart = recordOf(r).plateStart ? 0 : 1;
      return finish(r, true);
    default:
      if (kind >= EDIT_STYLE_FIRST && kind <= EDIT_STYLE_LAST) {
        if (!apply) return 1;
        markMapRoom(theWorldMap, roomIndex(rx, ry, rz));
        // Here the number is just stored; the new look comes from dressRoom, which finish runs
        // right after and which reads autodeco.
        recordOf(r).autodeco = kind - EDIT_STYLE_FIRST;
        return finish(r, true);
      }
      if (!apply) return 0;
      return finish(r, true);
  }
}

int placeBichoInRoom(room* r, int apply, int x, int y, int facing, int typeIndex, int skipIndex) {
  if (!preconditions(r)) return 0;
  if (typeIndex < 0 || typeIndex >= bichoTypes.count) return 0;
  const bichoType& type = bichoTypes.records[typeIndex];
  if (x < 0 || y < 0) return 0;
  int col = x / 48, row = y / 80 - 1;
  if (col > ROOM_COLS - 1 || row > ROOM_ROWS - 1 || row < 0) return 0;
  // Ceiling hangers go up to just under the ceiling.
  if (type.behaviourFlags & (1u << 24))
    while (row >= 1 && !(cell(r->x, r->y, r->z, col, row - 1) & 3)) {
      row--;
      // y moves together with the row, 80 px for each, so that the checks below and the stored
      // position refer to the cell under the ceiling.
      y -= 80;
    }
  // Placements are stored with the type's vertical offset, so the overlap test uses py, while the
  // terrain checks use y.
  const int py = y + type.intParam644;
  if (cell(r->x, r->y, r->z, col, row) & DOOR_FLAG) return refused(102);
  bichoPlacementList& list = theWorldMap.bichos[roomIndex(r->x, r->y, r->z)];
  int remove = -1;
  for (int i = 0; i < list.count; i++) {
    if (i == skipIndex) continue;
    const bichoPlacement& pl = list.items[i];
    // Two boxes of 16 by 16 px. An overlap with another type is refused; with the same type the
    // call turns into the removal of that placement.
    if (!rectsOverlap(float(pl.x - 8), float(pl.y - 8), float(pl.x + 8), float(pl.y + 8), float(x - 8), float(py - 8),
                      float(x + 8), float(py + 8)))
      continue;
    if (pl.type != typeIndex) return refused(88);
    remove = i;
  }
  // The terrain and the limit on placements matter for a new creature alone; a removal has to work
  // wherever it stands.
  if (remove < 0) {
    int left = 0, top = 0, right = 0, bottom = 0;
    bichoTypeHitBox(&type, x, y, &left, &top, &right, &bottom);
    if ((piezaUnderPoint(r, left, y, nullptr) & PIEZA_WALL) || (piezaUnderPoint(r, right, y, nullptr) & PIEZA_WALL))
      return refused(93);
    if (type.typeFlags & (1u << 29)) {
      // Both edges of the hit box need ground, so a creature of such a type cannot hang half over
      // a drop. Ground is something in the cell itself or a wall right below.
      for (int edge : {left, right}) {
        int code = 0, codeBelow = 0;
        const pieza at = piezaUnderPoint(r, edge, y, &code), under = piezaUnderPoint(r, edge, y + 80, &codeBelow);
        const bool ground = (at & 15) != 0 || (under & 15) == 2;
        auto bad = [](int c) { return c == 155 || c == 180 || c == 181 || c == 182; };
        if (!ground || bad(code) || bad(codeBelow)) return refused(94);
      }
    }
    // The cells 16 px to either side in the row below must hold more than nothing or a bare floor.
    // The bottom row is exempt.
    if ((type.typeFlags & (1u << 30)) && row != ROOM_ROWS - 1) {
      const int a = int(piezaUnderPoint(r, x - 16, y + 80, nullptr) & 15), b = int(piezaUnderPoint(r, x + 16, y + 80, nullptr) & 15);
      if (a == 0 || a == 1 || b == 0 || b == 1) return refused(95);
    }
    if (list.count >= PLACEMENT_MAX) return refused(134);
  }
  if (!apply) return 1;
  markMapRoom(theWorldMap, roomIndex(r->x, r->y, r->z));
  if (remove >= 0) {
    removeBichoPlacement(list, remove);
  } else {
    const int before = list.count;
    addBichoPlacement(list, x, py, typeIndex, 0);
    // The count shows whether an entry was really added; otherwise the facing bit would land on an
    // older placement at the end of the list.
    if (list.count > before && facing == 1) list.items[list.count - 1].param |= 1;
  }
  validateRoomPlacements(r);
  markPlacedTypes();
  return 1;
}

int placeSaiInRoom(room* r, int apply, int col, int row, int saiType, int skipIndex) {
  if (!preconditions(r)) return 0;
  if (saiType < 0 || saiType >= saiTypes.count) return 0;
  if (col < 0 || row < 0 || col > ROOM_COLS - 1 || row > ROOM_ROWS - 1) return 0;
  const int x = r->x, y = r->y, z = r->z;
  const int kind = saiTypes.records[saiType].kind;
  int found = -1;
  // A placement of the same kind in the cell makes this a removal, and the conditions for a new
  // one are skipped.
  if (!findSaiPlacementOfKind(x, y, z, col, row, kind, &found)) {
    found = -1;
    const pieza p = cell(x, y, z, col, row);
    if (!canEraseWall(x, y, z, col, row, 1)) return 0;
    if (hasSaiPlacementAt(x, y, z, col, row, 1, 0)) return 0;
    // These two kinds need the cell above to be empty and in the same room, hence no row 0.
    if ((kind == SAI_TEAM_FLAG || kind == SAI_READY_SWITCH) && (row < 1 || (cell(x, y, z, col, row - 1) & 15)))
      return refused(98);
    // A door opened by blows stands in a wall.
    if (kind == SAI_BLOW_DOOR && !(p & PIEZA_WALL)) return refused(133);
    if (kind == SAI_LAMP || kind == SAI_TEAM_FLAG) {
      const saiPlacementList& list = saisOf(x, y, z);
      // Taken at the middle of the cell: column 2, row 1 gives 120, 120. Lamps and flags in a
      // different region of the room do not count against the spacing.
      const int region = tileTypeAtPixel(r->terrain, 48 * col + 24, 80 * row + 40);
      for (int i = 0; i < list.count; i++) {
        if (i == skipIndex) continue;
        const saiPlacement& s = list.items[i];
        const int k = saiTypeKind(s.type);
        if (k != SAI_LAMP && k != SAI_TEAM_FLAG) continue;
        if (tileTypeAtPixel(r->terrain, 48 * s.col + 24, 80 * s.row + 40) != region) continue;
        const int dc = std::abs(s.col - col), dr = std::abs(s.row - row);
        // Too close is up to 5 columns away in the same row, or up to 3 columns within one row.
        // With a lamp in column 4, column 9 of that row is refused and column 10 is allowed.
        if ((dr == 0 && dc <= 5) || (dc <= 3 && dr <= 1)) return refused(k == SAI_LAMP ? 85 : 99);
      }
    }
    if ((kind == SAI_TEAM_FLAG && mp_mode != 3) || (kind == SAI_READY_SWITCH && mp_mode != 0)) return refused(100);
  }
  if (!apply) return 1;
  saiPlacementList& list = saisOf(x, y, z);
  markMapRoom(theWorldMap, roomIndex(x, y, z));
  if (found >= 0) {
    removeSaiPlacement(list, found);
  } else if (saiPlacement* s = addSaiPlacement(list, col, row, saiType, 0)) {
    if (saiType == 2) s->state = 2;
    if (saiType == 265) s->param = 9041;
  }
  copyRoomFromMap(theWorldMap, x, y, z, r->terrain);
  validateRoomPlacements(r);
  dressRoom(r);
  r->terrainChanged = 1;
  return 1;
}

int placeFigureInRoom(room* r, int apply, int col, int row, int facing, int code) {
  if (!preconditions(r)) return 0;
  // On a dry run these codes pass unchecked, so validateRoomPlacements does not drop them.
  if (!apply && isUniqueMapCode(code)) return 1;
  const int x = r->x, y = r->y, z = r->z;
  // Door figures go into the cell beside the builder, the others into the builder's own.
  // Validation passes facing 0 and so tests a door where it stands.
  const int c = isDoorFigureCode(code) ? col + facing : col;
  if (c < 0 || row < 0 || c > ROOM_COLS - 1 || row > ROOM_ROWS - 1) return 0;
  const pieza p = cell(x, y, z, c, row);
  const int current = piezaCodeOf(p);
  // False when the cell already has this code: the call then clears it, and the conditions for a
  // new one do not apply.
  const bool set = current != code;
  if (c < 1 || c > ROOM_COLS - 2) return refused(82);
  // Such a code is not cleared in place; it leaves its cell when it is set somewhere else.
  if (isUniqueMapCode(current)) return refused(96);
  if (set) {
    if (current != 0) return refused(127);
    if (!canEraseWall(x, y, z, c, row, 1)) return 0;
  }
  if (set && ((code == 156 && mp_mode != 1) || (isUniqueMapCode(code) && mp_mode != 0))) return refused(100);
  const bool ladder = code == 24 || code == 25 || code == 45 || code == 163 || code == 165;
  if (ladder) {
    if (!(p & PIEZA_LADDER)) return refused(92);
  } else if (set) {
    if (isStandingFigureCode(code)) {
      if (row == ROOM_ROWS - 1) return refused(90);
      // The cell below has to be open, and free of the doors that canEraseWall protects; both are
      // asked silently so that one text covers either case.
      if (isWallOrDoorFigure(x, y, z, c, row + 1, 0) || !canEraseWall(x, y, z, c, row + 1, 0)) return refused(91);
      if (hasLadderMark(x, y, z, c, row, 1) || hasLadderMark(x, y, z, c, row + 1, 1)) return 0;
      if (hasSaiPlacementAt(x, y, z, c, row, 1, 0)) return 0;
    } else if (isDoorFigureCode(code)) {
      if (hasLadderMark(x, y, z, c, row, 1) || hasLadderMark(x, y, z, c, row + 1, 1)) return 0;
      if (hasSaiPlacementAt(x, y, z, c, row, 1, 0)) return 0;
    } else if (code == 158) {
      int plates = 0;
      // Counted over the whole room: the fifth plate is refused.
      for (int i = 0; i < ROOM_PIEZAS; i++) plates += piezaCodeOf(theWorldMap.piezas[roomIndex(x, y, z)][i]) == 158;
      if (plates >= 4) return refused(137);
    } else if (code == 164) {
      if (hasSaiPlacementAt(x, y, z, c, row, 1, 0)) return 0;
      if (!isWallOrDoorFigure(x, y, z, c, row + 1, 0)) return refused(95);
    } else if (code == 173) {
      if (hasSaiPlacementAt(x, y, z, c, row, 1, 0)) return 0;
    }
  }
  if (!apply) return 1;
  markMapRoom(theWorldMap, roomIndex(x, y, z));
  pieza* grid = theWorldMap.piezas[roomIndex(x, y, z)];
  if (ladder) {
    // The code goes up the ladder, into the rooms above, to its top: a pieza without the ladder
    // bit, or a solid one above the first, ends it.
    int cy = y, crow = row;
    for (pieza* q = cellPtr(x, cy, z, c, crow); q && (*q & PIEZA_LADDER);) {
      *q = withPiezaCode(*q, set ? code : 0);
      q = stepUp(x, cy, z, c, crow);
      // Tested after stepping up, so a floor or wall in the first cell does not stop the code from
      // being written there.
      if (q && (*q & 15)) break;
    }
  } else {
    // One cell in the room holds code 174, so the former one is cleared before the new one is
    // written.
    if (set && code == 174)
      for (int i = 0; i < ROOM_PIEZAS; i++)
        if (piezaCodeOf(grid[i]) == 174) grid[i] = withPiezaCode(grid[i], 0);
    if (set && isUniqueMapCode(code)) {
      int lx, ly, lz, lc, lr;
      if (findLocation(code, &lx, &ly, &lz, &lc, &lr, 0) && lx >= 0) {
        pieza* old = cellPtr(lx, ly, lz, lc, lr);
        // The location table may lag behind the map, so the cell is cleared only if it still holds
        // the code.
        if (old && piezaCodeOf(*old) == code) *old = withPiezaCode(*old, 0);
      }
    }
    grid[c * ROOM_ROWS + row] = withPiezaCode(grid[c * ROOM_ROWS + row], set ? code : 0);
    // Runs after both the old and the new cell are written, so that the location table is built
    // from the final places.
    if (isUniqueMapCode(code)) rebuildLocations(theWorldMap);
  }
  copyRoomFromMap(theWorldMap, x, y, z, r->terrain);
  validateRoomPlacements(r);
  dressRoom(r);
  r->terrainChanged = 1;
  return 1;
}

// Turns items lying on the floor into the contents of the chests, switches and level doors they
// lie at. When several items lie at one placement, the last in the list that fits wins.
void fillSaiPlacementsFromItems(room* r) {
  if (!r) return;
  saiPlacementList& list = saisOf(r->x, r->y, r->z);
  bool changed = false;
  for (int i = 0; i < list.count; i++) {
    saiPlacement& s = list.items[i];
    const int kind = saiTypeKind(s.type);
    if (kind != SAI_CHEST && kind != SAI_BARRIER_SWITCH && kind != SAI_LEVEL_DOOR) continue;
    // A placement whose param names an item type of this class keeps what it has.
    if (const itemType* named = findItemType(s.param); named && named->classWord == 0x8000000) continue;
    for (int k = 0; k < r->items.count; k++) {
      const item& it = r->items.items[k];
      if (!it.type || it.state == 0) continue;
      // The item must lie within the cell, 4 px in from its sides and in its lowest 20 px: for
      // column 2, row 1 that is x between 100 and 140 and y from 140 to 160.
      if (!(it.x > 48 * s.col + 4 && it.x < 48 * s.col + 44)) continue;
      if (!(it.y >= 80 * (s.row + 1) - 20 && it.y <= 80 * (s.row + 1))) continue;
      if (kind == SAI_CHEST && !(saiTypes.records[s.type].flags & 0x800)) {
        if (s.param != it.type->id || s.count != itemCount(&it)) changed = true;
        s.param = it.type->id;
        s.count = itemCount(&it);
      }
      if ((it.type->subtype == 54 || it.type->subtype == 33) && (kind == SAI_BARRIER_SWITCH || kind == SAI_LEVEL_DOOR)) {
        if (s.param2 != it.type->id) changed = true;
        s.param2 = it.type->id;
      }
      if (it.type->subtype == 15 || it.type->subtype == 37) s.type = 13;
    }
  }
  // Without a change the map is not marked and the loaded sais are left as they are.
  if (changed) {
    markMapRoom(theWorldMap, roomIndex(r->x, r->y, r->z));
    r->sais.count = 0;
    rebuildRoomSais(r);
  }
}

markedPiezaRect markedRect = {};

bool markedRectIn(int x, int y, int z) {
  const markedPiezaRect& m = markedRect;
  // col1 and row1 are exclusive, so an empty rectangle matches no room; the zeroed start value is
  // one.
  return m.x == x && m.y == y && m.z == z && m.col1 > m.col0 && m.row1 > m.row0;
}

int applyPreparedWallRect(room* r) {
  if (!preconditions(r) || !markedRectIn(r->x, r->y, r->z)) return 0;
  const int x = r->x, y = r->y, z = r->z;
  const int c0 = std::max(0, markedRect.col0), c1 = std::min(ROOM_COLS, markedRect.col1);
  const int r0 = std::max(0, markedRect.row0), r1 = std::min(ROOM_ROWS, markedRect.row1);
  // Decided before anything is written, as the cells change during the loops. If all are walls the
  // rectangle is opened, otherwise the missing walls are filled in.
  bool allWalls = true;
  for (int c = c0; c < c1; c++)
    for (int row = r0; row < r1; row++) allWalls = allWalls && (cell(x, y, z, c, row) & PIEZA_WALL);
  int changed = 0;
  for (int c = c0; c < c1; c++) {
    // The outer columns of the map's edge rooms stay as they are, as a single edit keeps them.
    if ((c == 0 && x == 0) || (c == ROOM_COLS - 1 && x >= MAP_ROOMS_X - 1)) continue;
    for (int row = r0; row < r1; row++) {
      const bool wall = (cell(x, y, z, c, row) & PIEZA_WALL) != 0;
      if (allWalls) {
        // A cell that cannot be changed is skipped without a text, and the others still go
        // through.
        if (!canEraseWall(x, y, z, c, row, 0)) continue;
        eraseWall(r, x, y, z, c, row);
        // eraseWall leaves the cell without ground; the floor bit is added as in the single wall
        // edit.
        orCellValue(theWorldMap, x, y, z, c, row, PIEZA_FLOOR);
        changed = 1;
      } else if (!wall && canBuildWall(x, y, z, c, row, 0)) {
        createWall(x, y, z, c, row);
        changed = 1;
      }
    }
  }
  // finish runs once for the whole rectangle, and not at all when no cell could be changed.
  if (!changed) return 0;
  return finish(r, true);
}
