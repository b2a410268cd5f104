// Automatic decoration: the generators read either the loaded room's terrain (the room grid) or
// the map's own pieza words (the map grid) and add decorations to the room's list in the map.
#include "game/rules/world/auto_deco.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/error.h"
#include "engine/core/random.h"
#include "engine/core/utils.h"
#include "game/rules/characters/players.h"
#include "game/rules/base/game_state.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/room_edit.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/world_map.h"

namespace {

// The surface takes a map word's top two bits and the background the six below them, so either can
// be rewritten without disturbing the other or the kind in the low bits.
constexpr uint32_t SURFACE_BITS = 0xC0000000u;
constexpr uint32_t SURFACE_WOODEN = 0x40000000u;
constexpr uint32_t SURFACE_MOOD = 0x80000000u;
constexpr uint32_t BACKGROUND_BITS = 0x3F000000u;
constexpr uint16_t MIRRORED = 1;

// The room grid: the terrain of the loaded room, else that of the first player's room.
const roomTerrain* roomGrid(int x, int y, int z) {
  // The loaded room at these coordinates wins. Null comes back when it is not loaded and there is
  // no player, or the first player has no room.
  if (room* r = findLoadedRoom(x, y, z)) return &r->terrain;
  room* r = players.count > 0 ? roomOfPlayer(&players.seats[0]) : nullptr;
  return r ? &r->terrain : nullptr;
}

// A cell of the room grid: row -1 is the row above, row 6 the top row of the room below (open
// at the map's bottom); columns are clamped to the room.
pieza cellAt(const roomTerrain& t, int col, int row) {
  // Clamping makes a cell at the room's side its own neighbour: at column 0, asking for column -1
  // returns column 0 again, so a generator sees neither an opening nor a different kind past the
  // side.
  col = clampInt(col, 0, ROOM_COLS - 1);
  if (row < 0) return t.rowAbove[col];
  if (row >= ROOM_ROWS) return t.rowBelow[col];
  // Cells are stored column by column: column 2, row 3 is entry 2 * 6 + 3 = 15.
  return t.piezas[col * ROOM_ROWS + row];
}
// The kind is the low four bits; ladder, background and surface bits are masked off, so kinds can
// be compared with plain numbers.
int kindAt(const roomTerrain& t, int col, int row) { return int(cellAt(t, col, row) & 15); }

// Returns a reference into the map, so assigning to it edits the map. Nothing is range-checked
// here: callers check the room first and keep column and row inside it.
pieza& mapCell(int x, int y, int z, int col, int row) {
  return theWorldMap.piezas[roomIndex(x, y, z)][col * ROOM_ROWS + row];
}

// Marks the room as well as returning its list, so call it once a change is intended; frameHall
// waits until all its tests have passed.
decoList& roomDecos(int x, int y, int z) {
  markMapRoom(theWorldMap, roomIndex(x, y, z));
  return theWorldMap.decos[roomIndex(x, y, z)];
}

// The unsigned casts turn a negative coordinate into a huge one, so a single comparison covers
// both ends of the range.
bool validRoom(int x, int y, int z) {
  return unsigned(x) < MAP_ROOMS_X && unsigned(y) < MAP_ROOMS_Y && unsigned(z) < MAP_LEVELS;
}

// The flags go in through the returned pointer straight away, because a later addDeco may move the
// array and leave that pointer stale.
void put(decoList& list, int type, int x, int y, uint16_t flags = 0) {
  decoItem* d = addDeco(list, x, y, 0, uint16_t(type), 0);
  d->flags = flags;
}

// The index stays put after a removal so that the entry now in that slot is tested too.
void removeTypes(decoList& list, std::initializer_list<int> types) {
  for (int i = 0; i < list.count;) {
    bool match = false;
    for (int t : types) match = match || list.items[i].type == t;
    if (match) removeDeco(list, i);
    else i++;
  }
}

// The ranges are half open: c1 and r1 themselves are not touched. Kind, background and other bits
// survive.
void clearSurfaces(int x, int y, int z, int c0, int c1, int r0, int r1) {
  markMapRoom(theWorldMap, roomIndex(x, y, z));
  for (int c = c0; c < c1; c++)
    for (int r = r0; r < r1; r++) mapCell(x, y, z, c, r) &= ~SURFACE_BITS;
}

// Both surface bits are cleared first; or-ing wooden over mood would otherwise leave both set.
void setSurface(int x, int y, int z, int col, int row, uint32_t surface) {
  pieza& p = mapCell(x, y, z, col, row);
  p = (p & ~SURFACE_BITS) | surface;
}

// Draws from std::rand, a different sequence from the rnd that the varied decorations use, so
// reseeding rnd does not make these results repeat.
bool coin() { return (std::rand() & 1) == 1; }

bool lampAt(int x, int y, int z, int col, int row) {
  const saiPlacementList& list = theWorldMap.sais[roomIndex(x, y, z)];
  for (int i = 0; i < list.count; i++)
    if (list.items[i].col == col && list.items[i].row == row && saiTypeKind(list.items[i].type) == SAI_LAMP)
      return true;
  return false;
}

// Every generator's start: its room's list, from which clear mode removes the generator's types;
// in add mode the room grid it reads, null when there is nothing to do.
const roomTerrain* startGenerator(int add, int x, int y, int z, std::initializer_list<int> types, decoList** list) {
  // The list pointer is still unset on this path, so callers must test the returned terrain before
  // they dereference the list.
  if (!validRoom(x, y, z)) return nullptr;
  *list = &roomDecos(x, y, z);
  // Clear mode also returns null, which makes the caller stop after the removal. Add mode removes
  // nothing first.
  if (!add) {
    removeTypes(**list, types);
    return nullptr;
  }
  return roomGrid(x, y, z);
}

}  // namespace

// Decorates floor cells that do not rest on a kind 2 cell. A floor end beside an empty cell gets
// 279, the rest 104. With column 3, row 2 empty on its right, 279 goes to x 144, y 264, mirrored.
void autoDecoElfs(int add, int x, int y, int z) {
  decoList* listPtr = nullptr;
  const roomTerrain* t = startGenerator(add, x, y, z, {104, 279}, &listPtr);
  if (!t) return;
  decoList& list = *listPtr;
  for (int r = 0; r < ROOM_ROWS; r++)
    for (int c = 0; c < ROOM_COLS; c++) {
      if (kindAt(*t, c, r) != 1 || kindAt(*t, c, r + 1) == 2) continue;
      const bool edge = kindAt(*t, c - 1, r) == 0 || kindAt(*t, c + 1, r) == 0;
      put(list, edge ? 279 : 104, 48 * c, 80 * r + 104, kindAt(*t, c + 1, r) == 0 ? 1 : 0);
    }
}

// Lays a continuous edge along floors that rest on kind 2 cells and gives those cells the mood
// surface. The type list is the same as autoDecoMine's, so clearing with either generator removes
// the decorations of both.
void autoDecoType5(int add, int x, int y, int z) {
  decoList* listPtr = nullptr;
  const roomTerrain* t = startGenerator(add, x, y, z, {99, 100, 101, 102, 103, 104, 220, 221, 222}, &listPtr);
  if (!t) return;
  decoList& list = *listPtr;
  // Old surfaces go first, since the loop sets one only on cells that qualify.
  clearSurfaces(x, y, z, 0, ROOM_COLS, 0, ROOM_ROWS);
  for (int r = 0; r < ROOM_ROWS; r++)
    for (int c = 0; c < ROOM_COLS; c++) {
      const int X = 48 * c + 24, Y = 80 * r + 96;
      const int k = kindAt(*t, c, r), left = kindAt(*t, c - 1, r), right = kindAt(*t, c + 1, r);
      int below = kindAt(*t, c, r + 1), belowLeft = kindAt(*t, c - 1, r + 1), belowRight = kindAt(*t, c + 1, r + 1);
      // On the bottom row the room below does not decide: a filled cell counts as resting on kind
      // 2. An empty cell keeps the kind actually found below it.
      if (r == ROOM_ROWS - 1) {
        if (k != 0) below = 2;
        if (left != 0) belowLeft = 2;
        if (right != 0) belowRight = 2;
      }
      if (k != 1 || below != 2) continue;
      setSurface(x, y, z, c, r, SURFACE_MOOD);
      // Each cell adds the piece on its right, so the left piece is needed only where a run
      // starts. Column 0 needs its own test because its clamped left neighbour is itself. At
      // column 0, row 5, the pieces land at x -24 and 24, y 496.
      if (left == 2 || c == 0) put(list, 102, X - 48, Y);
      if (belowRight == 2) put(list, 102, X, Y);
      // End pieces go where the support stops on either side; the left one is the mirrored one.
      if (belowLeft != 2) put(list, 221, X - 12, Y + 8, MIRRORED);
      if (belowRight != 2) put(list, 221, X - 16, Y + 8);
    }
}

// Dresses floors, ceilings, shafts and walls in one pass. With strict set, only kind 2 above or
// below counts as solid; otherwise any kind but 0 does.
void autoDecoMine(int add, int x, int y, int z, int strict) {
  decoList* listPtr = nullptr;
  const roomTerrain* t = startGenerator(add, x, y, z, {99, 100, 101, 102, 103, 104, 220, 221, 222}, &listPtr);
  if (!t) return;
  decoList& list = *listPtr;
  // While a custom map is edited, a marked rectangle of two columns or two rows or more is the
  // area; else the whole room.
  int c0 = 0, c1 = ROOM_COLS, r0 = 0, r1 = ROOM_ROWS;
  if (editModeWorld && markedRectIn(x, y, z) &&
      (markedRect.col1 - markedRect.col0 >= 2 || markedRect.row1 - markedRect.row0 >= 2)) {
    // Clips the marked rectangle to the room. Its end column and row stay exclusive, like the
    // whole-room defaults.
    c0 = std::max(0, markedRect.col0), c1 = std::min(int(ROOM_COLS), markedRect.col1);
    r0 = std::max(0, markedRect.row0), r1 = std::min(int(ROOM_ROWS), markedRect.row1);
  }
  clearSurfaces(x, y, z, c0, c1, r0, r1);
  // Looks at the low four background bits only, so backgrounds 8 and 24 both count as a shaft. It
  // also works for the rows just outside the room, which the wall code asks about.
  auto isShaft = [&](int c, int r) { return ((cellAt(*t, c, r) >> 24) & 15) == 8; };
  for (int r = r0; r < r1; r++) {
    // What the cell to the left received, used to place posts. It restarts on each row, so a run
    // never carries over from the row above.
    bool beamPrev = false, floorPrev = false;
    for (int c = c0; c < c1; c++) {
      const int k = kindAt(*t, c, r), below = kindAt(*t, c, r + 1);
      const int left = kindAt(*t, c - 1, r), right = kindAt(*t, c + 1, r);
      const int belowLeft = kindAt(*t, c - 1, r + 1), belowRight = kindAt(*t, c + 1, r + 1);
      int above = kindAt(*t, c, r - 1), aboveLeft = kindAt(*t, c - 1, r - 1), aboveRight = kindAt(*t, c + 1, r - 1);
      const bool solidBelow = below == 2 || (below != 0 && !strict);
      const bool solidAbove = above == 2 || (above != 0 && !strict);
      if (r == 0) {
        if (above != 0) above = 2;
        if (aboveLeft != 0) aboveLeft = 2;
        if (aboveRight != 0) aboveRight = 2;
      }
      const bool shaft = isShaft(c, r);
      const int X = 48 * c;

      bool isFloor = false;
      if (k == 1) {
        // Without strict, floors over nothing get the mine floor too. With it, they get the wooden
        // one below, and isFloor stays false, so the post code treats them as no floor.
        if (below == 2 || !strict) {
          // The piece moves 8 pixels in from an open end; with both ends open the shifts cancel
          // out.
          int fx = X;
          if (left == 0) fx += 8;
          if (right == 0) fx -= 8;
          put(list, 102, fx, 80 * r + 96);
          setSurface(x, y, z, c, r, SURFACE_MOOD);
          if (left == 0) put(list, 221, X, 80 * r + 104, MIRRORED);
          if (right == 0) put(list, 221, X + 24, 80 * r + 104);
          isFloor = true;
        } else {
          put(list, 104, X, 80 * r + 104, 1);
          setSurface(x, y, z, c, r, SURFACE_WOODEN);
        }
      }

      bool beam = false;
      if (!shaft) {
        // Outside shafts the ceiling piece shifts 16 pixels away from an open end: in column 2
        // with an empty cell above left, x is 96 + 16 = 112.
        if (k != 2 && solidAbove) {
          int bx = X;
          if (aboveLeft == 0) bx += 16;
          if (aboveRight == 0) bx -= 16;
          put(list, 103, bx, 80 * r + 38);
        }
      } else if (above != 0) {
        // In a shaft the beam hangs under any kind above, and under a solid one it may sit 6
        // pixels higher. The first coin is skipped when nothing solid is above, so the number of
        // draws depends on the terrain.
        int by = 80 * r + 38;
        if (solidAbove && coin()) by -= 6;
        put(list, 99, X, by, coin() ? 1 : 0);
        beam = true;
      }

      // A post stands at each shaft cell's left side, and the first open cell after a floored,
      // beamed shaft gets the closing one. With floor and beam in shaft columns 4 to 6 and column
      // 7 not kind 2, posts stand at x 196, 240, 288 and 332.
      if (shaft || (floorPrev && beamPrev && k != 2)) {
        int px = X;
        bool f = coin();
        if (!floorPrev) {
          f = true;
          px += 4;
        } else if (!beamPrev) {
          f = false;
          px += 4;
        }
        // This cell's own missing floor or beam overrides the facing chosen from the left
        // neighbour, and its shift of -4 cancels an earlier +4.
        if (!isFloor) {
          f = false;
          px -= 4;
        } else if (!beam) {
          f = true;
          px -= 4;
        }
        put(list, 100, px, 80 * r + 80, f ? 1 : 0);
      }

      // Walls are lined from the open side. At the room's outer columns the clamped neighbour is
      // the cell itself, so an open cell there finds no wall on that side.
      const bool open = k == 0 || k == 1;
      const bool wallLeft = open && left == 2, wallRight = open && right == 2;
      // The coin's result is dropped, but the draw still advances the random sequence, so removing
      // it changes later choices.
      if (wallLeft) {
        (void)coin();
        // The lining sits 16 pixels higher when the cell diagonally below is neither kind 2 nor a
        // shaft.
        const int sy = belowLeft != 2 && !isShaft(c - 1, r + 1) ? 80 * r + 78 : 80 * r + 94;
        put(list, 101, X - 32, sy);
      }
      if (wallRight) {
        (void)coin();
        const int sy = belowRight != 2 && !isShaft(c + 1, r + 1) ? 80 * r + 78 : 80 * r + 94;
        put(list, 101, X + 44, sy);
      }
      // Corner pieces: lower ones where a wall meets a supported floor, upper ones where it meets
      // a solid ceiling. Right-hand corners carry the mirror bit, so flag 3 is the upper corners'
      // 2 plus MIRRORED.
      if (wallLeft && k == 1 && solidBelow) put(list, 220, X - 16, 80 * r + 94);
      if (wallRight && k == 1 && solidBelow) put(list, 220, X + 16, 80 * r + 94, MIRRORED);
      if (wallLeft && k != 2 && solidAbove) put(list, 220, X - 16, 80 * r + 56, 2);
      if (wallRight && k != 2 && solidAbove) put(list, 220, X + 16, 80 * r + 56, 3);
      // Closes the ceiling piece where the cell diagonally above is empty, matching the 16 pixel
      // shift made earlier.
      if (!shaft && k != 2 && solidAbove) {
        if (aboveRight == 0) put(list, 222, X + 21, 80 * r + 32);
        if (aboveLeft == 0) put(list, 222, X - 6, 80 * r + 32, MIRRORED);
      }
      // Updated last, because the post code above still needs the left neighbour's values.
      beamPrev = beam;
      floorPrev = isFloor;
    }
  }
}

// Walks each column downwards and places pieces by background: 19 gets 136, and the cell directly
// under it gets 135 for background 18 or 138 for 20. Ladder cells break the pairing.
void autoDecoSpiderWebs(int add, int x, int y, int z) {
  decoList* listPtr = nullptr;
  const roomTerrain* t = startGenerator(add, x, y, z, {135, 136, 138}, &listPtr);
  if (!t) return;
  decoList& list = *listPtr;
  for (int c = 0; c < ROOM_COLS; c++) {
    const int X = 48 * c;
    bool topPrev = false;
    // Starting at row -1 lets a top in the room above pair with this room's row 0; its own piece
    // lands at y 24.
    for (int r = -1; r < ROOM_ROWS; r++) {
      const pieza p = cellAt(*t, c, r);
      const int bg = int((r < 0 ? cellAt(*t, c, ROOM_ROWS - 1) : p) >> 24);
      const bool ladder = (p & PIEZA_LADDER) != 0;
      if (bg == 18 && !ladder && topPrev) {
        put(list, 135, X, 80 * r + 64);
        // Relies on put having just appended the piece at the end of the list.
        decoToBackground(list, list.count - 1);
      }
      if (bg == 20 && !ladder && topPrev) put(list, 138, X, 80 * r + 24);
      topPrev = bg == 19 && !ladder;
      if (topPrev) {
        put(list, 136, X, 80 * r + 104);
        decoToBackground(list, list.count - 1);
      }
      if ((p & 15) == 1 && (p & 0x100)) put(list, 104, X, 80 * r + 104);
    }
  }
}

// Scatters wall and ceiling decorations at random, so two runs over the same room can differ.
void autoDecoType6(int add, int x, int y, int z) {
  decoList* listPtr = nullptr;
  const roomTerrain* t = startGenerator(add, x, y, z, {229, 230, 235, 236, 237}, &listPtr);
  if (!t) return;
  decoList& list = *listPtr;
  // Both bits must be set; a cell with just one of them is not a door.
  auto isDoor = [](pieza p) { return (p & 0x202) == 0x202; };
  for (int c = 0; c < ROOM_COLS; c++) {
    const int X = 48 * c;
    for (int r = 0; r < ROOM_ROWS; r++) {
      if (lampAt(x, y, z, c, r)) continue;
      const pieza abovePieza = cellAt(*t, c, r - 1), aboveLeftPieza = cellAt(*t, c - 1, r - 1);
      // A cell carrying a pieza code counts as empty, so nothing is hung from it.
      int above = piezaCodeOf(abovePieza) ? 0 : int(abovePieza & 15);
      int aboveLeft = piezaCodeOf(aboveLeftPieza) ? 0 : int(aboveLeftPieza & 15);
      if (r == 0) {
        if (above != 0) above = 2;
        if (aboveLeft != 0) aboveLeft = 2;
      }
      const int left = kindAt(*t, c - 1, r), right = kindAt(*t, c + 1, r);
      // Compares the whole word, not the kind: a kind 2 cell with any other bit set still counts
      // as not bare.
      const bool notBare = cellAt(*t, c, r) != 2;
      const int Y = 80 * r + 56;
      // Passes two times in three. The draw comes first in the condition, so it happens whatever
      // the terrain. A left-wall piece ends the cell's turn, while a right-wall piece can still be
      // joined by a ceiling one.
      if (std::rand() % 3 != 0 && notBare && left == 2 && above != 0 && !isDoor(cellAt(*t, c - 1, r))) {
        put(list, 229, X, Y);
        continue;
      }
      if (std::rand() % 3 != 0 && notBare && right == 2 && above != 0 && !isDoor(cellAt(*t, c + 1, r)))
        put(list, 229, X + 9, Y, MIRRORED);
      // Needs something above both this column and the one to its left; the type is then 235, 236
      // or 237.
      if (std::rand() % 3 != 0 && notBare && above != 0 && aboveLeft != 0 && left != 2) {
        const int type = 235 + std::rand() % 3;
        put(list, type, X, 80 * r + 48, coin() ? MIRRORED : 0);
      }
    }
  }
  // Plain decorations get a companion now and then. addDeco may move the array: walk by index,
  // over the decorations that were there before this step.
  const int before = list.count;
  for (int i = 0; i < before; i++) {
    if (list.items[i].type != 0) continue;
    const int dx = int(list.items[i].x), dy = int(list.items[i].y);
    // Values 0 and 1 add a companion, right or left, and 2 to 5 add none: one in three gets one.
    const int d = std::rand() % 6;
    if (d == 0) put(list, 230, dx + 8, dy);
    else if (d == 1) put(list, 230, dx - 44, dy, MIRRORED);
  }
}

// Treats the cell as the top left corner of a closed hall and gives that hall its framing
// backgrounds. All tests run before the first write, so a refused hall leaves the map unchanged.
void frameHall(int x, int y, int z, int c0, int r0) {
  // The outer columns are refused because the hall needs a side cell within the room on both
  // sides.
  if (!validRoom(x, y, z) || c0 <= 0 || c0 >= ROOM_COLS - 1 || r0 < 0 || r0 >= ROOM_ROWS) return;
  auto cell = [&](int c, int r) -> pieza { return mapCell(x, y, z, c, r); };
  if (cell(c0, r0) & 15) return;
  int c1 = -1;
  for (int c = c0; c < ROOM_COLS; c++) {
    // The hall ends one column before the first wall. Reaching the room's side without a wall
    // leaves c1 at -1, which is refused below.
    if (cell(c, r0) & PIEZA_WALL) {
      c1 = c - 1;
      break;
    }
    // Any background already present refuses the hall, which also stops a framed hall from being
    // framed again. Below the top row, each column needs something above it.
    if (cell(c, r0) & BACKGROUND_BITS) return;
    if (r0 > 0 && !(cell(c, r0 - 1) & 15)) return;
  }
  // A difference of 3 to 8 means a hall 4 to 9 columns wide.
  if (c1 < 0 || c1 - c0 < 3 || c1 - c0 > 8) return;
  if (cell(c1 + 1, r0) & BACKGROUND_BITS) return;
  // If no floor is met, r1 stays on the starting row, whose kind is 0, and the floor test that
  // follows refuses the hall.
  int r1 = r0;
  for (int r = r0; r < ROOM_ROWS; r++)
    if (cell(c0, r) & PIEZA_FLOOR) {
      r1 = r;
      break;
    }
  for (int c = c0; c <= c1; c++)
    if ((cell(c, r1) & 15) != 1) return;
  for (int r = r0; r <= r1; r++) {
    // Both sides must be closed on each row. A floor beside the hall is an opening, and below the
    // hall's first row it must have a wall directly over it, so openings are one cell high.
    const pieza left = cell(c0 - 1, r), right = cell(c1 + 1, r);
    if (!(left & 15) || !(right & 15)) return;
    if (r > r0) {
      if ((left & 15) == 1 && !(cell(c0 - 1, r - 1) & PIEZA_WALL)) return;
      if ((right & 15) == 1 && !(cell(c1 + 1, r - 1) & PIEZA_WALL)) return;
    }
    for (int c = c0; c <= c1; c++)
      if (cell(c, r) & PIEZA_WALL) return;
  }
  decoList& list = roomDecos(x, y, z);
  for (int r = r0; r <= r1; r++) {
    for (int c = c0; c <= c1; c++) {
      // The left column gets 6, the right column 7 and those between 5.
      const uint32_t bg = c == c0 ? 6 : c == c1 ? 7 : 5;
      pieza& p = mapCell(x, y, z, c, r);
      p = (p & ~BACKGROUND_BITS) | (bg << 24);
    }
    // Marks side openings: for columns 5 to 9 the pieces go to x 232 on the left and 480 on the
    // right.
    if ((cell(c0 - 1, r) & 15) == 1) put(list, 119, 48 * c0 - 8, 80 * r + 80);
    if ((cell(c1 + 1, r) & 15) == 1) put(list, 119, 48 * (c1 + 1), 80 * r + 80);
  }
}

// Tries each cell as a corner. Halls framed earlier in the scan already have backgrounds, so later
// starts inside them fail.
void autoDecoHalls(int x, int y, int z) {
  if (!validRoom(x, y, z)) return;
  for (int c = 0; c < ROOM_COLS; c++)
    for (int r = 0; r < ROOM_ROWS; r++) frameHall(x, y, z, c, r);
}

namespace {

// One bit per rule, so a kind's needs are an or of them. saiBlocks reads the two sharing bits,
// decoracion_variada_tile the rest.
enum : unsigned {
  NEED_FLOOR = 1,        // the floor bit in P (and P2 when wide)
  NEED_NO_FLOOR = 2,     // no floor bit in P
  WALL_BELOW = 4,        // the wall bit below P, unless P is on the bottom row
  KIND_ABOVE = 8,        // kind bits above P, unless P is on the top row
  KIND_ABOVE_ANY = 16,   // kind bits above P, the room above's bottom row for the top row
  NO_LADDER_BELOW = 32,  // no ladder bit below P (and P2 when wide), unless on the bottom row
  WIDE = 64,             // also the pieza to the right, P2 (so tx below 20)
  SHARE_NON_DOOR = 128,  // may share P with a sai that is no level door
  SHARE_ANY = 256,       // may share P with any sai
  ABOVE_P2 = 512,        // kind bits above P2 too, when tx < 20 and not on the top row
  NO_KIND_ABOVE = 1024,  // no kind bits above P, unless on the top row
  BACKGROUND_0 = 2048,   // P's background is 0
  WALL_BESIDE = 4096,    // tx not 0 or 20, and the wall bit left of P or in P2
};

// A kind not listed needs just a floor, as 111, 112, 113 and 149 do. Those without NEED_FLOOR can
// be placed in the air.
unsigned variedNeeds(int kind) {
  switch (kind) {
    case 0: case 146: return NEED_FLOOR | WALL_BELOW | KIND_ABOVE;
    case 3: return NEED_FLOOR | SHARE_NON_DOOR;
    case 4: case 27: case 28: case 29: case 31: return SHARE_NON_DOOR;
    case 22: case 23: case 24: return KIND_ABOVE | ABOVE_P2 | SHARE_ANY;
    case 25: case 26: return KIND_ABOVE_ANY | SHARE_ANY;
    case 32: return NO_LADDER_BELOW | SHARE_NON_DOOR;
    case 35: return WIDE | SHARE_NON_DOOR;
    case 40: return WIDE | NEED_FLOOR | NO_LADDER_BELOW;
    case 41: return WIDE | NEED_FLOOR | NO_LADDER_BELOW | SHARE_NON_DOOR;
    case 42: case 147: case 148: return NEED_FLOOR | NO_LADDER_BELOW;
    case 43: return NEED_FLOOR | NO_LADDER_BELOW | SHARE_ANY;
    case 106: return NEED_NO_FLOOR | KIND_ABOVE | SHARE_NON_DOOR;
    case 108: return NEED_FLOOR | WALL_BELOW;
    case 109: case 110: return NEED_FLOOR | SHARE_ANY;
    case 116: return NEED_FLOOR | KIND_ABOVE | WALL_BESIDE;
    case 154: return NO_KIND_ABOVE | BACKGROUND_0 | SHARE_NON_DOOR;
    case 234: return NEED_FLOOR | KIND_ABOVE | BACKGROUND_0 | SHARE_NON_DOOR;
    default: return NEED_FLOOR;
  }
}

// Whether a sai placement at (col, row) keeps a varied decoration of these needs away.
bool saiBlocks(int x, int y, int z, int col, int row, unsigned needs) {
  // Sharing with any sai settles the matter before the list is searched.
  if (needs & SHARE_ANY) return false;
  const saiPlacementList& list = theWorldMap.sais[roomIndex(x, y, z)];
  for (int i = 0; i < list.count; i++) {
    if (list.items[i].col != col || list.items[i].row != row) continue;
    const bool levelDoor = saiTypeKind(list.items[i].type) == SAI_LEVEL_DOOR;
    // A kind that may share with other sais is kept off level doors only; the rest stay off
    // every other sai.
    if ((needs & SHARE_NON_DOOR) ? levelDoor : !levelDoor) return true;
  }
  return false;
}

struct variedOffset {
  int kind, dx, dy;
};
// Pixel shifts from the tile's anchor. A kind missing here, such as 0 or 146, stays on the anchor;
// kind 4 has its own rule in placeVariedDeco.
constexpr variedOffset VARIED_OFFSETS[] = {
    {3, -8, 0},     {22, -24, -32}, {23, -20, -16}, {24, -20, -32},  {25, -20, -12}, {26, -10, -8},
    {27, -24, -24}, {28, -11, -10}, {29, 0, -36},   {31, 0, -14},    {32, -10, 8},   {35, -26, -35},
    {40, -16, 0},   {41, -16, 0},   {42, 0, 0},     {43, -28, 0},    {106, 0, -27},  {108, -24, 0},
    {111, -17, 20}, {112, -17, 8},  {113, -17, 7},  {116, -30, 0},   {147, -17, -8}, {148, -11, -8},
    {149, -10, -16}, {154, 8, -32}, {234, -12, -16},
};

}  // namespace

// Returns 1 when the map lets this kind stand on the tile, else 0. It looks at terrain and sai
// placements, not at decorations already there.
int decoracion_variada_tile(int kind, int x, int y, int z, int tx, int ty) {
  if (x < 0 || x >= MAP_ROOMS_X) appError("decoracion_variada_tile - roomX is wrong");
  if (y < 0 || y >= MAP_ROOMS_Y) appError("decoracion_variada_tile - roomY is wrong");
  if (z < 0 || z >= MAP_LEVELS) appError("decoracion_variada_tile - roomZ is wrong");
  if (tx < 0) appError("decoracion_variada_tile - tx is wrong");
  if (ty < 0 || ty >= ROOM_ROWS) appError("decoracion_variada_tile - ty is wrong");
  if (tx >= ROOM_COLS) return 1;
  const unsigned needs = variedNeeds(kind);
  const bool wide = (needs & WIDE) != 0;
  // A wide kind needs a second column: at tx 19 it tests 19 and 20, at 20 it has no room.
  if (wide && tx >= ROOM_COLS - 1) return 0;
  const worldMap& m = theWorldMap;
  auto at = [&](int c, int r) { return getPieza(m, x, y, z, c, r); };
  const int lastCol = wide ? tx + 1 : tx;
  for (int c = tx; c <= lastCol; c++) {
    const pieza p = at(c, ty);
    // Walls, ladders and cells with a pieza code are refused whatever the kind's needs.
    if ((p & PIEZA_WALL) || (p & PIEZA_LADDER) || piezaCodeOf(p)) return 0;
    if ((needs & NEED_FLOOR) && !(p & PIEZA_FLOOR)) return 0;
    if ((needs & NO_LADDER_BELOW) && ty < ROOM_ROWS - 1 && (at(c, ty + 1) & PIEZA_LADDER)) return 0;
    if (saiBlocks(x, y, z, c, ty, needs)) return 0;
  }
  const pieza p = at(tx, ty);
  if ((needs & NEED_NO_FLOOR) && (p & PIEZA_FLOOR)) return 0;
  // The bottom row passes without looking into the room below; KIND_ABOVE likewise passes on the
  // top row.
  if ((needs & WALL_BELOW) && ty < ROOM_ROWS - 1 && !(at(tx, ty + 1) & PIEZA_WALL)) return 0;
  if ((needs & KIND_ABOVE) && ty > 0 && !(at(tx, ty - 1) & 15)) return 0;
  // Has no top-row exception: with ty 0 it asks for row -1.
  if ((needs & KIND_ABOVE_ANY) && !(at(tx, ty - 1) & 15)) return 0;
  if ((needs & ABOVE_P2) && ty > 0 && tx < ROOM_COLS - 1 && !(at(tx + 1, ty - 1) & 15)) return 0;
  if ((needs & NO_KIND_ABOVE) && ty > 0 && (at(tx, ty - 1) & 15)) return 0;
  if ((needs & BACKGROUND_0) && (p & BACKGROUND_BITS)) return 0;
  if (needs & WALL_BESIDE) {
    // Refused first so that both neighbours read next lie inside the room.
    if (tx == 0 || tx == ROOM_COLS - 1) return 0;
    if (!(at(tx - 1, ty) & PIEZA_WALL) && !(at(tx + 1, ty) & PIEZA_WALL)) return 0;
  }
  return 1;
}

void placeVariedDeco(int kind, int x, int y, int z, int tx, int ty) {
  if (!decoracion_variada_tile(kind, x, y, z, tx, ty)) return;
  int dx = 0, dy = 0;
  // Kinds without an entry keep the zero shift.
  for (const variedOffset& o : VARIED_OFFSETS)
    if (o.kind == kind) {
      dx = o.dx;
      dy = o.dy;
    }
  // The shift alternates by column, -16 on even ones and -24 on odd ones, so neighbours do not
  // line up.
  if (kind == 4) {
    dx = -16;
    dy = tx % 2 ? -24 : -16;
  }
  // The entry the next rnd call would read, taken without moving the cursor.
  const int r = randomTable[size_t(randomCursor % RANDOM_TABLE_SIZE)];
  // Varies the height by less than 10, 20, 8 or 4 pixels. As the cursor does not move, adding or
  // dropping such a shift leaves later rnd picks unchanged.
  if (kind == 31) dy += r % 10;
  if (kind == 35) dy += r % 20;
  if (kind == 42) dy += r % 8;
  if (kind == 43) dy += r % 4;
  uint16_t flags = 0;
  if (kind >= 22 && kind <= 26 && tx % 2) flags = MIRRORED;
  // Turns the piece towards a wall on its left. Unmirrored, the wall is on the right, since the
  // tile test required one of the two.
  if (kind == 116 && tx > 0 && (getPieza(theWorldMap, x, y, z, tx - 1, ty) & PIEZA_WALL)) flags = MIRRORED;
  // Kind 3 at tx 2, ty 1 lands at x 96 + 24 - 8 = 112, y 80 + 80 = 160.
  put(roomDecos(x, y, z), kind, 48 * tx + 24 + dx, 80 * ty + 80 + dy, flags);
}

void tryRandomVariedDeco(const int* candidates, int count, int x, int y, int z, int tx, int ty) {
  if (count <= 0) return;
  // The candidate is drawn before the tile is tested, and a refusal is not retried with another,
  // so a cell may stay empty.
  placeVariedDeco(candidates[rnd(count)], x, y, z, tx, ty);
}

// Replaces a style's varied decorations in a room, leaving other types alone.
void autoDecoVaried(int style, int x, int y, int z) {
  if (!validRoom(x, y, z)) return;
  // Seeding from the room makes a rerun over unchanged terrain pick the same decorations. Room 1,
  // 2, 3 gives 21 * 7 = 147, as does room 1, 3, 2.
  seedRnd(((16 * x + y + z) * 7) % 1000);
  static const int STYLE_0[] = {0, 3, 4, 154, 234};
  static const int STYLE_1[] = {22, 23, 24, 25, 26, 27, 28, 29, 31, 32};
  static const int STYLE_2[] = {106, 108, 109, 110, 111, 112, 113};
  // Repeats act as weights: 116 is drawn four times in ten and 146 three times.
  static const int STYLE_4[] = {146, 147, 148, 149, 116, 116, 116, 116, 146, 146};
  static const int STYLE_5[] = {35, 40, 41, 42, 43};
  const int* candidates = nullptr;
  int count = 0;
  switch (style) {
    case 0: case 6: candidates = STYLE_0, count = 5; break;
    case 1: candidates = STYLE_1, count = 10; break;
    case 2: candidates = STYLE_2, count = 7; break;
    case 4: candidates = STYLE_4, count = 10; break;
    case 5: candidates = STYLE_5, count = 5; break;
    // An unlisted style leaves before anything is removed.
    default: return;
  }
  decoList& list = roomDecos(x, y, z);
  // Must precede placement, since the new decorations are of these same types.
  for (int i = 0; i < list.count;) {
    bool match = false;
    for (int k = 0; k < count; k++) match = match || list.items[i].type == candidates[k];
    if (match) removeDeco(list, i);
    else i++;
  }
  // The order is part of the result: each cell takes its pick from the seeded sequence, so
  // swapping the loops would change the room.
  for (int c = 0; c < ROOM_COLS; c++)
    for (int r = 0; r < ROOM_ROWS; r++) tryRandomVariedDeco(candidates, count, x, y, z, c, r);
}
