// The world map object and its cell, terrain, placement, location, water and lamp operations.
#include "game/rules/world/world_map.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/alloc.h"
#include "engine/files/file.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/room_cache.h"

// Kept on the heap: the object is far too large for the static data of some tools' stacks and
// is cleared whole many times.
static worldMap* allocWorldMap() {
  void* block = palloc(sizeof(worldMap), "worldMap", true);
  return new (block) worldMap;
}
worldMap& theWorldMap = *allocWorldMap();
roomTerrain* currentTerrain = nullptr;

// A type outside the table is no lamp; it is never used as an index.

static int clampInt(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// ---- cell reads on a grid ----

pieza piezaAt(const pieza* grid, int col, int row) {
  col = clampInt(col, 0, ROOM_COLS - 1);
  if (row < 0) return grid[ROOM_PIEZAS + col];
  if (row > ROOM_ROWS - 1) row = ROOM_ROWS - 1;
  return grid[col * ROOM_ROWS + row];
}
int piezaLowBits(const pieza* grid, int col, int row) { return int(piezaAt(grid, col, row) & 15); }
int piezaBit4(const pieza* grid, int col, int row) { return int(piezaAt(grid, col, row) & 16); }
int piezaMidBits(const pieza* grid, int col, int row) { return int(piezaAt(grid, col, row) & 0xF00); }
int piezaWater(const pieza* grid, int col, int row) { return int((piezaAt(grid, col, row) >> 12) & 15); }
int piezaCode(const pieza* grid, int col, int row) {
  if (col < 0 || col >= ROOM_COLS || row < 0 || row >= ROOM_ROWS) return 0;
  return piezaCodeOf(grid[col * ROOM_ROWS + row]);
}
pieza piezaAtClamped(const pieza* grid, int col, int row) {
  return grid[clampInt(col, 0, ROOM_COLS - 1) * ROOM_ROWS + clampInt(row, 0, ROOM_ROWS - 1)];
}
int isSwampPieza(const pieza* grid, int col, int row) { return (piezaAt(grid, col, row) >> 30) == 3; }
int isWoodenPieza(const pieza* grid, int col, int row) { return (piezaAt(grid, col, row) >> 30) == 1; }
int isMoodPieza(const pieza* grid, int col, int row) { return (piezaAt(grid, col, row) >> 30) == 2; }

int findPiezaWithCode(const pieza* grid, int code, int* col, int* row) {
  for (int c = 0; c < ROOM_COLS; c++)
    for (int r = 0; r < ROOM_ROWS; r++)
      if (piezaCodeOf(grid[c * ROOM_ROWS + r]) == code) {
        *col = c;
        *row = r;
        return 1;
      }
  return 0;
}

int isRoomEmpty(const pieza* grid) {
  for (int i = 0; i < ROOM_PIEZAS; i++)
    if (grid[i]) return 0;
  return 1;
}

bool markRoomMadeFromNothing(worldMap& map, int index) {
  if (index < 0 || index >= MAP_ROOM_COUNT || !isRoomEmpty(map.piezas[index])) return false;
  if (map.decos[index].count || map.bichos[index].count || map.sais[index].count) return false;
  map.rooms[index].flags |= 0x20;  // not dressed automatically
  map.rooms[index].noStaticLight = 1;
  // A room read while the map is edited never keeps lamp group 0 (it reads as 1): one made here
  // starts as it will read, so that saving the map again after opening it keeps its bytes.
  if (map.rooms[index].lampGroup == 0) map.rooms[index].lampGroup = 1;
  return true;
}

// ---- cell access on the map ----

// Resolves a map cell address; rows -6..-1 and 6..11 reach the neighbouring rooms. Answers null
// at the top or bottom edge of the grid and sets *edgeRow to the room's own row there.
static int resolveCell(int& x, int& y, int& z, int& col, int& row, int* edgeRow) {
  x = clampInt(x, 0, MAP_ROOMS_X - 1);
  y = clampInt(y, 0, MAP_ROOMS_Y - 1);
  z = clampInt(z, 0, MAP_LEVELS - 1);
  col = clampInt(col, 0, ROOM_COLS - 1);
  row = clampInt(row, -6, 11);
  if (row < 0) {
    if (y == 0) {
      *edgeRow = 0;
      return 0;
    }
    y--;
    row += 6;
  } else if (row > 5) {
    if (y == MAP_ROOMS_Y - 1) {
      *edgeRow = 5;
      return 0;
    }
    y++;
    row -= 6;
  }
  return 1;
}

pieza getPieza(const worldMap& map, int x, int y, int z, int col, int row) {
  int edgeRow;
  if (!resolveCell(x, y, z, col, row, &edgeRow)) return PIEZA_WALL;
  return map.piezas[roomIndex(x, y, z)][col * ROOM_ROWS + row];
}

pieza* getPiezaPtr(worldMap& map, int x, int y, int z, int col, int row) {
  int edgeRow;
  if (!resolveCell(x, y, z, col, row, &edgeRow)) row = edgeRow;
  markMapRoom(map, roomIndex(x, y, z));
  return &map.piezas[roomIndex(x, y, z)][col * ROOM_ROWS + row];
}

int getPiezaCode(const worldMap& map, int x, int y, int z, int col, int row) {
  return piezaCodeOf(getPieza(map, x, y, z, col, row));
}

void setPieza(worldMap& map, int x, int y, int z, int col, int row, pieza value) {
  if (unsigned(x) >= MAP_ROOMS_X || unsigned(y) >= MAP_ROOMS_Y || unsigned(z) >= MAP_LEVELS ||
      unsigned(col) >= ROOM_COLS || unsigned(row) >= ROOM_ROWS)
    return;
  markMapRoom(map, roomIndex(x, y, z));
  map.piezas[roomIndex(x, y, z)][col * ROOM_ROWS + row] = value;
}
void orCellValue(worldMap& map, int x, int y, int z, int col, int row, uint32_t value) {
  setPieza(map, x, y, z, col, row, getPieza(map, x, y, z, col, row) | value);
}
void andCellValue(worldMap& map, int x, int y, int z, int col, int row, uint32_t value) {
  setPieza(map, x, y, z, col, row, getPieza(map, x, y, z, col, row) & value);
}
void addCellValue(worldMap& map, int x, int y, int z, int col, int row, uint32_t value) {
  setPieza(map, x, y, z, col, row, getPieza(map, x, y, z, col, row) + value);
}

// The entries, column by column and row by row from index col * 6 + row: the first eight
// cells with a water level.
static void buildWaterBlock(const pieza* grid, uint32_t* block) {
  std::memset(block, 0, sizeof(uint32_t) * WATER_BLOCK_WORDS);
  for (int i = 0; i < ROOM_PIEZAS && block[0] < WATER_ENTRY_MAX; i++) {
    if (!(grid[i] & 0xF000u)) continue;
    uint32_t* entry = &block[1 + 3 * block[0]];
    entry[0] = uint32_t(i / ROOM_ROWS);
    entry[1] = uint32_t(i % ROOM_ROWS);
    entry[2] = 0;
    block[0]++;
  }
}

void getRoomWaterTable(const worldMap& map, int x, int y, int z, uint32_t* dest) {
  x = clampInt(x, 0, MAP_ROOMS_X - 1);
  y = clampInt(y, 0, MAP_ROOMS_Y - 1);
  z = clampInt(z, 0, MAP_LEVELS - 1);
  buildWaterBlock(map.piezas[roomIndex(x, y, z)], dest);
}

// ---- terrain ----

static int tileIndex(int col, int row) { return col * ROOM_TILE_ROWS + row; }
static bool insideTiles(int col, int row) {
  return col >= 0 && col < ROOM_TILE_COLS && row >= 0 && row < ROOM_TILE_ROWS;
}

void setSolidTile(roomTerrain& terrain, int value, int col, int row) {
  if (insideTiles(col, row)) terrain.solid[tileIndex(col, row)] = uint8_t(value);
}
void setLadderTile(roomTerrain& terrain, int value, int col, int row) {
  if (insideTiles(col, row)) terrain.ladder[tileIndex(col, row)] = uint8_t(value);
}

int firstSolidTileInRange(const roomTerrain& terrain, int col0, int row0, int col1, int row1) {
  if (col0 != col1) {
    if (col0 >= col1) return tileAt(terrain, col1, row0) ? 1 : 0;
    for (int c = col0; c <= col1; c++)
      if (tileAt(terrain, c, row0)) return 1;
    return 0;
  }
  if (row0 >= row1) return tileAt(terrain, col0, row1) ? 1 : 0;
  for (int r = row0; r <= row1; r++)
    if (tileAt(terrain, col0, r)) return 1;
  return 0;
}

int isTileTop(const roomTerrain& terrain, int col, int row) {
  return row > 0 && tileAt(terrain, col, row) && !tileAt(terrain, col, row - 1);
}

int ladderTileAt(const roomTerrain& terrain, int col, int row) {
  col = clampInt(col, 0, ROOM_TILE_COLS - 1);
  if (row < 0) row = 0;
  if (row < ROOM_TILE_ROWS - 1) return terrain.ladder[tileIndex(col, row)];
  if ((col - 1) % 3 != 0) return 0;
  return int(terrain.rowBelow[col / 3] & PIEZA_LADDER);
}

int tileTypeAtPixel(const roomTerrain& terrain, int x, int y) {
  if (x < 0 || x > 1007 || y < 16 || y > 511) return 0;
  return terrain.tileType[tileIndex(x / 16, (y - 16) / 16)];
}
int tileTypeAt(const roomTerrain& terrain, int x, int y) { return tileTypeAtPixel(terrain, x, y); }

int tileLineCheck(int x0, int y0, int x1, int y1) {
  if (!currentTerrain) return 0;
  float dx = float(x1 - x0), dy = float(y1 - y0);
  if (std::fabs(dx) < 16 && std::fabs(dy) < 16) return 0;
  int n = 1;
  while (std::fabs(dx) > 16 || std::fabs(dy) > 16) {
    dx *= 0.5f;
    dy *= 0.5f;
    n *= 2;
  }
  float x = float(x0), y = float(y0);
  for (int i = 0; i < n; i++) {
    x += dx;
    y += dy;
    if (tileAt(*currentTerrain, int(x * 0.0625f), int(y * 0.0625f))) return 1;
  }
  return 0;
}

static int terrainKind(const roomTerrain& t, int col, int row) { return int(t.piezas[col * ROOM_ROWS + row] & 15); }
static bool isOpenFloorKind(int k) { return k == 0 || k == 1 || k == 5; }

static void floodRegion(roomTerrain& t, int col, int row, uint8_t id) {
  while (true) {
    int k = terrainKind(t, col, row);
    if ((k != 0 && k != 1) || t.regions[col * ROOM_ROWS + row]) return;
    t.regions[col * ROOM_ROWS + row] = id;
    if (row >= 1 && !t.regions[col * ROOM_ROWS + row - 1] && terrainKind(t, col, row - 1) == 0)
      floodRegion(t, col, row - 1, id);
    if (row <= 4 && !t.regions[col * ROOM_ROWS + row + 1] && k == 0 &&
        isOpenFloorKind(terrainKind(t, col, row + 1)))
      floodRegion(t, col, row + 1, id);
    if (col >= 1 && !t.regions[(col - 1) * ROOM_ROWS + row] && isOpenFloorKind(terrainKind(t, col - 1, row)))
      floodRegion(t, col - 1, row, id);
    if (col == ROOM_COLS - 1 || t.regions[(col + 1) * ROOM_ROWS + row] ||
        !isOpenFloorKind(terrainKind(t, col + 1, row)))
      return;
    col++;
  }
}

void computeRegions(roomTerrain& t) {
  std::memset(t.regions, 0, sizeof(t.regions));
  int counter = 1;
  for (int c = 0; c < ROOM_COLS; c++)
    for (int r = 0; r < ROOM_ROWS; r++) {
      int k = terrainKind(t, c, r);
      if ((k == 0 || k == 1 || k == 4 || k == 5) && !t.regions[c * ROOM_ROWS + r]) {
        floodRegion(t, c, r, uint8_t(counter));
        counter++;
      }
    }
}

// Floor completion: an open pieza over a wall or pillar stands on it.
static void completeFloors(roomTerrain& t) {
  for (int c = 0; c < ROOM_COLS; c++) {
    pieza column[ROOM_ROWS];
    std::memcpy(column, &t.piezas[c * ROOM_ROWS], sizeof(column));
    for (int r = 0; r < ROOM_ROWS - 1; r++) {
      int below = int(column[r + 1] & 15);
      if ((column[r] & 15) == 0 && (below == 2 || below == 3))
        t.piezas[c * ROOM_ROWS + r] = (column[r] & ~15u) | PIEZA_FLOOR;
    }
  }
}

static void buildTerrainFromMap(roomTerrain& t, const worldMap& map, int x, int y, int z) {
  std::memset(t.solid, 0, sizeof(t.solid));
  std::memset(t.ladder, 0, sizeof(t.ladder));
  for (int c = 0; c < ROOM_COLS; c++) {
    t.rowAbove[c] = y >= 1 ? map.piezas[roomIndex(x, y - 1, z)][c * ROOM_ROWS + 5] : t.piezas[c * ROOM_ROWS];
    t.rowBelow[c] = y <= MAP_ROOMS_Y - 2 ? map.piezas[roomIndex(x, y + 1, z)][c * ROOM_ROWS] : 0;
  }
  completeFloors(t);
  for (int c = 0; c < ROOM_COLS; c++) {
    int tc = 3 * c;
    for (int r = -1; r < ROOM_ROWS; r++) {
      pieza p = r < 0 ? t.rowAbove[c] : t.piezas[c * ROOM_ROWS + r];
      int kind = int(p & 15);
      int t0 = 5 * r + 1, t1 = t0 + 4;
      if (kind == 1 || kind == 5 || kind == 3)
        for (int i = 0; i < 3; i++) setSolidTile(t, 1, tc + i, t1);
      if (kind == 2)
        for (int i = 0; i < 3; i++)
          for (int tr = t0; tr <= t1; tr++) setSolidTile(t, 1, tc + i, tr);
      if (kind == 3)
        for (int tr = t0; tr <= t1; tr++) setSolidTile(t, 1, tc + 1, tr);
      if (p & PIEZA_LADDER) {
        for (int tr = t0 - 1; tr <= t0 + 3; tr++) setLadderTile(t, 1, tc + 1, tr);
        if (r == ROOM_ROWS - 1 && kind != 1) setLadderTile(t, 1, tc + 1, t1);
      }
    }
  }
  computeRegions(t);
  // Ladder shafts between walls at the bottom belong to the room above them.
  for (int c = 1; c <= ROOM_COLS - 2; c++) {
    pieza p = t.piezas[c * ROOM_ROWS + 5];
    if (((p >> 4) & 15) == 1 && terrainKind(t, c - 1, 5) == 2 && terrainKind(t, c + 1, 5) == 2)
      t.regions[c * ROOM_ROWS + 5] = t.regions[c * ROOM_ROWS + 4];
  }
  // The bottom tile row would read past the last column's regions: it takes the next column's
  // top region, and the last column none.
  // A pieza covers 3 x 5 tiles, one tile column being 31 tiles long.
  static_assert(ROOM_TILE_COLS == 3 * ROOM_COLS && ROOM_TILE_ROWS == 5 * ROOM_ROWS + 1);
  for (int pc = 0; pc < ROOM_COLS; pc++) {
    uint8_t column[ROOM_TILE_ROWS];
    for (int pr = 0; pr < ROOM_ROWS; pr++) std::memset(column + 5 * pr, t.regions[pc * ROOM_ROWS + pr], 5);
    column[ROOM_TILE_ROWS - 1] = pc < ROOM_COLS - 1 ? t.regions[(pc + 1) * ROOM_ROWS] : 0;
    for (int i = 0; i < 3; i++) std::memcpy(&t.tileType[tileIndex(3 * pc + i, 0)], column, sizeof column);
  }
}

void buildRoomTerrain(roomTerrain& terrain, int x, int y, int z) {
  x = clampInt(x, 0, MAP_ROOMS_X - 1);
  y = clampInt(y, 0, MAP_ROOMS_Y - 1);
  z = clampInt(z, 0, MAP_LEVELS - 1);
  buildTerrainFromMap(terrain, theWorldMap, x, y, z);
}

void copyRoomFromMap(const worldMap& map, int x, int y, int z, roomTerrain& terrain) {
  x = clampInt(x, 0, MAP_ROOMS_X - 1);
  y = clampInt(y, 0, MAP_ROOMS_Y - 1);
  z = clampInt(z, 0, MAP_LEVELS - 1);
  std::memcpy(terrain.piezas, map.piezas[roomIndex(x, y, z)], sizeof(terrain.piezas));
  buildTerrainFromMap(terrain, map, x, y, z);
}

void copyRoomPiezas(const worldMap& map, int x, int y, int z, roomTerrain& terrain) {
  x = clampInt(x, 0, MAP_ROOMS_X - 1);
  y = clampInt(y, 0, MAP_ROOMS_Y - 1);
  z = clampInt(z, 0, MAP_LEVELS - 1);
  std::memcpy(terrain.piezas, map.piezas[roomIndex(x, y, z)], sizeof(terrain.piezas));
  completeFloors(terrain);
}

// ---- placements ----

// A borrowed array into one of the list's own, of the full size.
template <typename T>
static void ownPlacements(T*& items, int32_t& borrowed, int count, const char* label) {
  T* own = pallocArray<T>(PLACEMENT_MAX, label);
  if (count > 0) std::memcpy(static_cast<void*>(own), items, sizeof(T) * size_t(count));
  items = own;
  borrowed = 0;
}

void addBichoPlacement(bichoPlacementList& list, int x, int y, int type, int param) {
  if (list.borrowed) ownPlacements(list.items, list.borrowed, list.count, "bichos map");
  if (!list.items) {
    list.items = pallocArray<bichoPlacement>(PLACEMENT_MAX, "bichos map");
    list.count = 0;
  }
  if (list.count >= PLACEMENT_MAX) return;
  for (int i = 0; i < list.count; i++)
    if (list.items[i].x == x && list.items[i].y == y && list.items[i].type == type) return;
  list.items[list.count++] = bichoPlacement{x, y, x, y, param, type, 0};
}

void removeBichoPlacement(bichoPlacementList& list, int i) {
  if (i < 0 || i >= list.count) return;
  list.items[i] = list.items[list.count - 1];
  list.count--;
}

saiPlacement* addSaiPlacement(saiPlacementList& list, int col, int row, int type, int state) {
  if (list.borrowed) ownPlacements(list.items, list.borrowed, list.count, "sais map");
  if (!list.items) {
    list.items = pallocArray<saiPlacement>(PLACEMENT_MAX, "sais map");
    list.count = 0;
  }
  if (list.count >= PLACEMENT_MAX) return nullptr;
  for (int i = 0; i < list.count; i++)
    if (list.items[i].col == col && list.items[i].row == row && list.items[i].type == type) return nullptr;
  saiPlacement* s = &list.items[list.count++];
  *s = saiPlacement{};
  s->col = col;
  s->row = row;
  s->type = type;
  s->state = state;
  return s;
}

void removeSaiPlacement(saiPlacementList& list, int i) {
  if (i < 0 || i >= list.count) return;
  list.items[i] = list.items[list.count - 1];
  list.count--;
}

int findSaiPlacementInRoom(const saiPlacementList& list, int type, int* col, int* row) {
  for (int i = 0; i < list.count; i++)
    if (list.items[i].type == type) {
      *col = list.items[i].col;
      *row = list.items[i].row;
      return 1;
    }
  return 0;
}

saiPlacement* findPlacement(saiPlacementList& list, int col, int row) {
  for (int i = 0; i < list.count; i++)
    if (list.items[i].col == col && list.items[i].row == row) return &list.items[i];
  return nullptr;
}

int findSaiPlacement(int type, int* x, int* y, int* z, int* col, int* row) {
  for (int zz = 0; zz < MAP_LEVELS; zz++)
    for (int xx = 0; xx < MAP_ROOMS_X; xx++)
      for (int yy = 0; yy < MAP_ROOMS_Y; yy++)
        if (findSaiPlacementInRoom(theWorldMap.sais[roomIndex(xx, yy, zz)], type, col, row)) {
          *x = xx;
          *y = yy;
          *z = zz;
          return 1;
        }
  return 0;
}

void freePlacementList(bichoPlacementList& list) {
  if (list.items && !list.borrowed) pfree2(list.items, 3101);
  list.items = nullptr;
  list.count = 0;
  list.borrowed = 0;
}
void freePlacementList(saiPlacementList& list) {
  if (list.items && !list.borrowed) pfree2(list.items, 3102);
  list.items = nullptr;
  list.count = 0;
  list.borrowed = 0;
}

// ---- locations ----

static void recordLocations(locationTable& t, const worldMap& map, int x, int y, int z) {
  const pieza* grid = map.piezas[roomIndex(x, y, z)];
  for (int c = 0; c < ROOM_COLS; c++)
    for (int r = 0; r < ROOM_ROWS; r++) {
      int code = piezaCodeOf(grid[c * ROOM_ROWS + r]);
      // Codes 250..255 fit a pieza but have no entry in the table.
      if (code == 0 || code >= LOCATION_MAX) continue;
      t.x[code] = int8_t(x);
      t.y[code] = int8_t(y);
      t.z[code] = int8_t(z);
      t.col[code] = int8_t(c);
      t.row[code] = int8_t(r);
    }
}

// The first four levels, level by level, then by column and row of rooms: a code met twice
// keeps its last place.
void rebuildLocations(worldMap& map) {
  locationTable& t = map.locations;
  if (!map.roomsTracked) {
    for (int z = 0; z < 4; z++)
      for (int x = 0; x < MAP_ROOMS_X; x++)
        for (int y = 0; y < MAP_ROOMS_Y; y++) recordLocations(t, map, x, y, z);
    return;
  }
  // The rooms left out hold no piezas: the written ones in the same order.
  int order[MAP_ROOM_COUNT];
  int n = 0;
  for (int i = 0; i < map.trackedRoomCount; i++) {
    int room = map.trackedRooms[i];
    int z = room % MAP_LEVELS, xy = room / MAP_LEVELS;
    if (z < 4) order[n++] = z * MAP_ROOMS_X * MAP_ROOMS_Y + xy;
  }
  std::sort(order, order + n);
  for (int i = 0; i < n; i++) {
    int z = order[i] / (MAP_ROOMS_X * MAP_ROOMS_Y), xy = order[i] % (MAP_ROOMS_X * MAP_ROOMS_Y);
    recordLocations(t, map, xy / MAP_ROOMS_Y, xy % MAP_ROOMS_Y, z);
  }
}

int findLocation(int code, int* x, int* y, int* z, int* col, int* row, int loadedOnly) {
  if (code < 0 || code >= LOCATION_MAX) return 0;
  const locationTable& t = theWorldMap.locations;
  *x = t.x[code];
  *y = t.y[code];
  *z = t.z[code];
  if (col) *col = t.col[code];
  if (row) *row = t.row[code];
  if (*x == -1) return 0;
  if (loadedOnly) return isRoomLoaded(*x, *y, *z) ? 1 : 0;
  return 1;
}

// ---- other ----

void countMapLamps(worldMap& map, int* count, int* lit, int group) {
  std::memset(map.lampMasks, 0, sizeof(map.lampMasks));
  *count = 0;
  *lit = 0;
  for (int x = 0; x < MAP_ROOMS_X; x++)
    for (int y = 0; y < MAP_ROOMS_Y; y++) {
      int room = roomIndex(x, y, 0);
      const saiPlacementList& list = map.sais[room];
      bool allLit = true;
      for (int i = 0; i < list.count; i++) {
        const saiPlacement& s = list.items[i];
        if (saiTypeKind(s.type) != 2) continue;
        if (group == 0 || group == map.rooms[room].lampGroup) {
          (*count)++;
          if (s.state) (*lit)++;
        }
        if (s.state == 0) allLit = false;
      }
      if (allLit) map.lampMasks[y] |= 1u << x;
    }
}

void roomDialogTable::write(int room, qv_file& file) { exchangeDialogs(sets[room], file); }

void roomDialogTable::read(int room, qv_cursorRead& in, void** listChain) {
  const bool empty = held[room] == 0;
  // Every dialog held until the chunk is read whole: a read that stops half way leaves the set
  // to be released in full.
  held[room] = ALL_DIALOGS;
  held[room] = uint16_t(readDialogs(sets[room], in, empty, listChain));
}

void roomDialogTable::release(int room) {
  for (uint32_t bits = held[room]; bits;) {
    const int i = std::bit_width(bits) - 1;
    bits &= ~(1u << i);
    dialog& d = sets[room].dialogs[i];
    if (d.slots && !d.borrowed) freeDialog(d);
    d = dialog{};
  }
  held[room] = 0;
}

void roomDialogTable::clear(int room) {
  clearDialogSet(sets[room]);
  held[room] = 0;
}

// The heads of a room's three lists and its record.
static void zeroRoomHeads(worldMap& map, int room) {
  std::memset(static_cast<void*>(&map.decos[room]), 0, sizeof(map.decos[room]));
  std::memset(static_cast<void*>(&map.bichos[room]), 0, sizeof(map.bichos[room]));
  std::memset(static_cast<void*>(&map.sais[room]), 0, sizeof(map.sais[room]));
  std::memset(static_cast<void*>(&map.rooms[room]), 0, sizeof(map.rooms[room]));
}

// All but the piezas, which a reload overwrites or dropUnnamedRooms clears.
static void zeroRoomLists(worldMap& map, int room) {
  zeroRoomHeads(map, room);
  map.dialogs.clear(room);
}

static void zeroRoom(worldMap& map, int room) {
  std::memset(map.piezas[room], 0, sizeof(map.piezas[room]));
  zeroRoomLists(map, room);
}

// Everything after the per-room arrays, the list of written rooms with it.
static void zeroMapTail(worldMap& map) {
  auto* tail = reinterpret_cast<uint8_t*>(&map.mapDialogs);
  std::memset(tail, 0, size_t(reinterpret_cast<uint8_t*>(&map + 1) - tail));
}

void clearWorldMap(worldMap& map) {
  if (!map.roomsTracked) {
    std::memset(static_cast<void*>(&map), 0, sizeof(map));
  } else {
    for (int i = 0; i < map.trackedRoomCount; i++) zeroRoom(map, map.trackedRooms[i]);
    zeroMapTail(map);
  }
  clearItemTypeCounters(&itemTypes);
}

// Newest first, as the loader made them (see freeMapContents); the dialogs are zeroed too.
void releaseRoomLists(worldMap& map, int room) {
  map.dialogs.release(room);
  freePlacementList(map.sais[room]);
  freePlacementList(map.bichos[room]);
  freeDecoList(map.decos[room]);
}

// A written room's four lists released and zeroed with its record, all but the piezas.
static void releaseAndZeroRoomLists(worldMap& map, int room) {
  releaseRoomLists(map, room);
  zeroRoomHeads(map, room);
}

void freeAndClearWorldMap(worldMap& map) {
  if (!map.roomsTracked) {
    freeMapContents(map);
    clearWorldMap(map);
    return;
  }
  // The dialog sets alone are several times a full map file's bytes: a pass to release and
  // another to zero would bring each in from memory twice.
  for (int i = map.trackedRoomCount - 1; i >= 0; i--) {
    int room = map.trackedRooms[i];
    releaseAndZeroRoomLists(map, room);
    std::memset(map.piezas[room], 0, sizeof(map.piezas[room]));
  }
  releaseChain(map.listChain);
  freeDecoTypes(decoTypes);
  freeDialogSet(map.mapDialogs);
  zeroMapTail(map);
  clearItemTypeCounters(&itemTypes);
}

void freeAndClearWorldMapForReload(worldMap& map) {
  if (!map.roomsTracked) {
    freeAndClearWorldMap(map);
    return;
  }
  // The listed rooms are released one by one later, each as the file names it or, if it does
  // not, by dropUnnamedRooms: a pass over them here would bring every room's heads in from
  // memory twice. What they borrowed from the chain is not touched by a release.
  releaseChain(map.listChain);
  freeDecoTypes(decoTypes);
  freeDialogSet(map.mapDialogs);
  // The tail up to the list of written rooms, which stays.
  auto* tail = reinterpret_cast<uint8_t*>(&map.mapDialogs);
  std::memset(tail, 0, size_t(reinterpret_cast<uint8_t*>(&map.roomsTracked) - tail));
  clearItemTypeCounters(&itemTypes);
}

void dropUnnamedRooms(worldMap& map, const uint8_t* named) {
  int kept = 0;
  for (int i = 0; i < map.trackedRoomCount; i++) {
    const int room = map.trackedRooms[i];
    if (named[room]) {
      map.trackedRooms[kept++] = uint16_t(room);
      continue;
    }
    releaseAndZeroRoomLists(map, room);
    std::memset(map.piezas[room], 0, sizeof(map.piezas[room]));
    map.roomListed[room] = 0;
  }
  map.trackedRoomCount = kept;
}

void freeMapContents(worldMap& map) {
  // Every room, not only the non-empty ones: a room emptied in the editor or by a damaged file
  // may still own lists. Released in the reverse of the load's order: the allocator keeps its
  // table in order and shifts every later entry down on release, so releasing the oldest blocks
  // first made unloading a full map quadratic in its block count.
  if (map.roomsTracked) {
    // The rooms never written own nothing.
    for (int i = map.trackedRoomCount - 1; i >= 0; i--) releaseRoomLists(map, map.trackedRooms[i]);
  } else {
    for (int i = MAP_ROOM_COUNT - 1; i >= 0; i--) releaseRoomLists(map, i);
  }
  releaseChain(map.listChain);
  freeDecoTypes(decoTypes);
  freeDialogSet(map.mapDialogs);
  map.liftCount = 0;
}
