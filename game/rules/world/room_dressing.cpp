// Edit-mode room preparation: placement validation and the dressing by style.
#include "game/rules/world/room_dressing.h"

#include "game/rules/world/auto_deco.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/room_edit.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/world_map.h"

namespace {

// Brings one room of the edited map back to a consistent state and gives it the look of its style,
// writing to theWorldMap and not just to the loaded room. validateRoomPlacements tries the room's
// creatures, sais and pieza codes again through the place functions with apply 0 and drops what
// they refuse. dressRoom picks a style by the record's autodeco, rewrites tileset, music,
// backgrounds, lamps, surfaces and decos, runs the generators and copies the result into
// r->terrain. The edit code validates before it dresses, so the decos are made from the codes that
// survived.
constexpr int ROOM_KIND_LOCKED = 6;
constexpr uint32_t ROOM_NOT_DRESSED = 0x20;
constexpr uint32_t BACKGROUND_BITS = 0x3F000000u;
constexpr uint32_t SURFACE_BITS = 0xC0000000u;

// The look of each decoration style; lamps: free, under a ceiling, against a left wall, against
// a right wall, against a left wall under a ceiling, against a right wall under a ceiling.
struct dressStyle {
  int tileset, music, background;
  uint32_t surface;
  bool hidesWalls;
  int secondBackground;  // -1 none
  int lamps[6];
};

const dressStyle& styleOf(int s) {
  static const dressStyle OTHER = {0, 0, 0, 0, false, -1, {6, 7, 3, 4, 3, 4}};
  static const dressStyle STYLES[8] = {
      OTHER,
      {3, 4, 1, 3, false, -1, {6, 61, 3, 4, 61, 61}},
      {0, 1, 3, 2, true, 8, {5, 39, 3, 4, 39, 39}},
      {0, 17, 2, 0, false, -1, {6, 7, 3, 4, 3, 4}},
      {1, 9, 15, 0, false, -1, {43, 43, 43, 43, 43, 43}},
      {2, 7, 3, 2, false, -1, {133, 135, 37, 38, 37, 38}},
      OTHER,
      {1, 11, 17, 0, false, -1, {41, 41, 41, 41, 41, 41}},
  };
  // An autodeco outside 0 to 7 falls back to OTHER, so a bad number in a map record cannot index
  // past the table.
  return s >= 0 && s < 8 ? STYLES[s] : OTHER;
}

bool hasPlacementAt(const saiPlacementList& list, int col, int row) {
  for (int i = 0; i < list.count; i++)
    if (list.items[i].col == col && list.items[i].row == row) return true;
  return false;
}

// Every room of the map: those written since the map was cleared when it keeps that list.
template <typename F>
void forEachMapRoom(F f) {
  if (theWorldMap.roomsTracked) {
    for (int i = 0; i < theWorldMap.trackedRoomCount; i++) f(int(theWorldMap.trackedRooms[i]));
  } else {
    for (int i = 0; i < MAP_ROOM_COUNT; i++) f(i);
  }
}

}  // namespace

// The place functions call this after an applied change, and this calls them with apply 0, which
// returns before changing anything; that is what ends the recursion.
void validateRoomPlacements(room* r) {
  if (!r) return;
  const int index = roomIndex(r->x, r->y, r->z);
  // The place functions refuse everything in a locked room, so without this return the loops below
  // would strip it of all its placements.
  if (theWorldMap.rooms[index].kind == ROOM_KIND_LOCKED) return;
  markMapRoom(theWorldMap, index);
  bichoPlacementList& bichos = theWorldMap.bichos[index];
  for (int i = 0; i < bichos.count;) {
    // Taken by value, because a removal puts another entry into this position. The index i goes
    // along as skipIndex, so a creature is not found to overlap itself.
    const bichoPlacement pl = bichos.items[i];
    if (placeBichoInRoom(r, 0, pl.x, pl.y, (pl.param & 1) ? 1 : -1, pl.type, i)) i++;
    else removeBichoPlacement(bichos, i);  // the last entry moves here: check this index again
  }
  saiPlacementList& sais = theWorldMap.sais[index];
  for (int i = 0; i < sais.count;) {
    const saiPlacement s = sais.items[i];
    if (placeSaiInRoom(r, 0, s.col, s.row, s.type, i)) i++;
    else removeSaiPlacement(sais, i);
  }
  pieza* grid = theWorldMap.piezas[index];
  for (int col = 0; col < ROOM_COLS; col++)
    for (int row = 0; row < ROOM_ROWS; row++) {
      // The cell already holds this code, so placeFigureInRoom skips its rules for setting a new
      // one. What still drops a code is standing in an outer column, or being a ladder code on a
      // pieza without the ladder bit.
      const int code = piezaCodeOf(grid[col * ROOM_ROWS + row]);
      if (code && !placeFigureInRoom(r, 0, col, row, 0, code))
        grid[col * ROOM_ROWS + row] = withPiezaCode(grid[col * ROOM_ROWS + row], 0);
    }
  // A door flag stays only under a wall and over no ladder; past the map's top and bottom
  // getPieza answers a wall, which counts as one above and has no ladder below.
  for (int col = 0; col < ROOM_COLS; col++)
    for (int row = 0; row < ROOM_ROWS; row++) {
      pieza& p = grid[col * ROOM_ROWS + row];
      if (!(p & 0x200)) continue;
      const pieza above = getPieza(theWorldMap, r->x, r->y, r->z, col, row - 1);
      const pieza below = getPieza(theWorldMap, r->x, r->y, r->z, col, row + 1);
      if (!(above & PIEZA_WALL) || (below & PIEZA_LADDER)) p &= ~0x200u;
    }
  // Reaches beyond r: the three flags are set in the records of all rooms visited, and the
  // difficulty belongs to the whole map.
  forEachMapRoom([](int i) { theWorldMap.rooms[i].flags |= 2u | 4u | 8u; });
  theWorldMap.difficulty = 2;
}

void dressRoom(room* r) {
  if (!r) return;
  const int x = r->x, y = r->y, z = r->z;
  const int index = roomIndex(x, y, z);
  roomRecord& rec = theWorldMap.rooms[index];
  if (rec.flags & ROOM_NOT_DRESSED) return;
  markMapRoom(theWorldMap, index);
  const int s = rec.autodeco;
  const dressStyle& st = styleOf(s);
  pieza* grid = theWorldMap.piezas[index];
  auto at = [&](int col, int row) -> pieza& { return grid[col * ROOM_ROWS + row]; };

  rec.tileset = st.tileset;
  rec.music = st.music;
  for (int i = 0; i < ROOM_PIEZAS; i++) grid[i] = (grid[i] & ~BACKGROUND_BITS) | (uint32_t(st.background) << 24);

  if (st.secondBackground >= 0)
    for (int row = 1; row < ROOM_ROWS; row++) {
      auto runPiece = [&](int col) {
        const pieza p = at(col, row);
        // Reads the row above, which is why the loop over rows starts at 1.
        return (p & 15) == 1 && !(p & PIEZA_LADDER) && (at(col, row - 1) & PIEZA_WALL);
      };
      for (int col = 0; col < ROOM_COLS;) {
        if (!runPiece(col)) {
          col++;
          continue;
        }
        int end = col;
        while (end < ROOM_COLS && runPiece(end)) end++;
        // Five cells are the shortest run that gets the second background: columns 3 to 7 give end
        // 8 and 8 - 3 = 5, while columns 3 to 6 give 4 and keep the first one.
        if (end - col > 4)
          for (int c = col; c < end; c++)
            at(c, row) = (at(c, row) & ~BACKGROUND_BITS) | (uint32_t(st.secondBackground) << 24);
        col = end;
      }
    }

  saiPlacementList& sais = theWorldMap.sais[index];
  for (int i = 0; i < sais.count; i++) {
    saiPlacement& lamp = sais.items[i];
    if (saiTypeKind(lamp.type) != SAI_LAMP) continue;
    const int col = lamp.col, row = lamp.row;
    auto wallSide = [&](int c) {
      if (c < 0 || c >= ROOM_COLS) return false;
      const pieza p = at(c, row);
      // A wall cell that carries a placement, a code or a door flag offers no free face, so the
      // lamp beside it is not treated as wall-mounted.
      return (p & PIEZA_WALL) && !hasPlacementAt(sais, c, row) && !piezaCodeOf(p) && !(p & 0x200);
    };
    const bool left = wallSide(col - 1), right = wallSide(col + 1);
    const bool ceiling = row > 0 && (at(col, row - 1) & 3) && !piezaCodeOf(at(col, row - 1));
    const bool ladder = (at(col, row) & PIEZA_LADDER) != 0;
    // Later lines override earlier ones, so the order is the priority: a wall beats ladder and
    // ceiling, and right beats left. In style 1 a lamp with a left wall goes from 6 to 3, and with
    // a ceiling as well to 61.
    int type = st.lamps[0];
    if (ceiling) type = st.lamps[1];
    // A style with one lamp for every case keeps it on ladders too.
    if (ladder) type = st.lamps[0] == st.lamps[1] && st.lamps[0] == st.lamps[2] ? st.lamps[0] : 5;
    if (left) type = st.lamps[2];
    if (right) type = st.lamps[3];
    if (left && ceiling) type = st.lamps[4];
    if (right && ceiling) type = st.lamps[5];
    // A table entry that is not of the lamp kind in the loaded sai types leaves the placement with
    // its old type.
    if (saiTypeKind(type) == SAI_LAMP) lamp.type = type;
  }

  for (int col = 0; col < ROOM_COLS; col++)
    for (int row = 0; row < ROOM_ROWS; row++) {
      pieza& p = at(col, row);
      const bool solid = (p & 3) == 1 || (p & 3) == 2;
      // In the bottom row the index stays on the cell itself, so the read does not run into the
      // next column of the grid.
      const bool overWall = (at(col, row + 1 < ROOM_ROWS ? row + 1 : ROOM_ROWS - 1) & 3) == 2;
      if (solid || overWall) p = (p & ~SURFACE_BITS) | (st.surface << 30);
    }

  decoList& decos = theWorldMap.decos[index];
  // Emptied first, so that dressing the room again does not stack second copies of the decos added
  // below.
  decos.count = 0;
  for (int col = 0; col < ROOM_COLS; col++)
    for (int row = 0; row < ROOM_ROWS; row++) {
      const pieza p = at(col, row);
      // The left and bottom edges of the cell in pixels: column 2, row 1 gives 96 and 160.
      const int px = 48 * col, py = 80 * (row + 1);
      switch (piezaCodeOf(p)) {
        case 164: addDeco(decos, px + 18, py + 12, 0, 250, 0); break;
        case 156:
          addDeco(decos, px, py, 0, 274, 0);
          addDeco(decos, px, py - 16, 0, 195, 0);
          break;
        case 173:
          if (p & 3) addDeco(decos, px, py, 0, 329, 0);
          else addDeco(decos, px, py + 16, 0, 347, 0);
          break;
        default: break;
      }
      if (p & 0x200) {
        addDeco(decos, px + 24 - 24, py, 0, 196, 0);
        addDeco(decos, px + 24 + 16, py, 0, 196, 0);
      }
    }
  for (int i = 0; i < sais.count; i++)
    if (sais.items[i].type == 46) addDeco(decos, 48 * sais.items[i].col + 24 + 1, 80 * (sais.items[i].row + 1) - 8, 0, 197, 0);

  for (int i = 0; i < ROOM_PIEZAS; i++) grid[i] = st.hidesWalls ? grid[i] | 0x100u : grid[i] & ~0x100u;

  copyRoomFromMap(theWorldMap, x, y, z, r->terrain);
  switch (s) {
    case 0: autoDecoHalls(x, y, z); break;
    case 2: autoDecoMine(1, x, y, z, 1); break;
    case 5: autoDecoType5(1, x, y, z); break;
    case 6:
      autoDecoType6(1, x, y, z);
      autoDecoHalls(x, y, z);
      break;
    default: break;
  }
  autoDecoVaried(s, x, y, z);
  // Copied a second time because the generators get room coordinates and not r: what they change
  // on the map reaches the loaded room here.
  copyRoomFromMap(theWorldMap, x, y, z, r->terrain);
  r->sais.count = 0;
  rebuildRoomSais(r);
  r->terrainChanged = 1;
}
