// The world map: 16 x 16 x 10 rooms of 21 x 6 piezas with their records, placements,
// decorations, dialogs, locations and lifts; the cell, placement and terrain queries on it.
#pragma once

#include <cstdint>

#include "engine/text/wtext.h"
#include "game/rules/world/decorations.h"
#include "game/rules/world/dialog_sets.h"
#include "game/rules/world/lifts.h"

constexpr int MAP_ROOMS_X = 16;
constexpr int MAP_ROOMS_Y = 16;
constexpr int MAP_LEVELS = 10;
constexpr int MAP_ROOM_COUNT = MAP_ROOMS_X * MAP_ROOMS_Y * MAP_LEVELS;
constexpr int ROOM_COLS = 21;
constexpr int ROOM_ROWS = 6;
constexpr int ROOM_PIEZAS = ROOM_COLS * ROOM_ROWS;
constexpr int ROOM_TILE_COLS = 63;
constexpr int ROOM_TILE_ROWS = 31;
constexpr int ROOM_TILES = ROOM_TILE_COLS * ROOM_TILE_ROWS;
constexpr int WATER_BLOCK_WORDS = 74;
constexpr int WATER_ENTRY_MAX = 8;
constexpr int PLACEMENT_MAX = 64;
constexpr int LOCATION_MAX = 250;
constexpr int MAP_NAME_SIZE = 32;
constexpr int MAP_DESCRIPTION_SIZE = 256;
constexpr int LOCATION_STASH = 147;  // "LOC_SAFE": the stash room that saving needs

// A room index runs z fastest, then y, then x.
inline int roomIndex(int x, int y, int z) { return z + (x * MAP_ROOMS_Y + y) * MAP_LEVELS; }

// One 48 x 80 px cell: kind (bits 0-3), ladder (bit 4), tile offset (5-7), drawing and door flags
// (8-11), water level (12-15), location code (16-23), background (24-29), surface (30-31).
using pieza = uint32_t;

enum : uint32_t {
  PIEZA_OPEN = 0,
  PIEZA_FLOOR = 1,
  PIEZA_WALL = 2,
  PIEZA_PILLAR = 3,
  PIEZA_OPEN_NO_REGION = 4,
  PIEZA_FLOOR_NO_SEED = 5,
  PIEZA_LADDER = 16,
};
inline int piezaKind(pieza p) { return int(p & 15); }
inline int piezaCodeOf(pieza p) { return int((p >> 16) & 255); }
inline pieza withPiezaCode(pieza p, int code) { return (p & ~0xFF0000u) | (uint32_t(code & 255) << 16); }
inline pieza withPiezaWater(pieza p, int level) { return (p & ~0xF000u) | (uint32_t(level & 15) << 12); }

struct roomRecord {
  int32_t tileset;
  uint8_t connections[4];
  int32_t lampGroup;
  int32_t noStaticLight;
  int32_t music;
  uint32_t flags;
  int32_t kind;
  int32_t autodeco;
  int32_t bossType;
  int32_t plateStart;
  uint8_t settings[4];
  int32_t settings5[5];
  uint8_t dialogTrigger;  // R1, run time only
  uint8_t leverTrigger;   // R2, run time only
};
// The room's loot level: the second of its five settings.
inline int32_t roomLevel(const roomRecord& r) { return r.settings5[1]; }

struct bichoPlacement {
  int32_t x, y;
  int32_t homeX, homeY;
  int32_t param;  // bit value 1 faces right, 16 starts disabled
  int32_t type;
  int32_t flags;
};

struct saiPlacement {
  int32_t col, row;
  int32_t type;
  int32_t param;
  int32_t param2;
  int32_t count;
  int32_t state;  // 2 = lit for good
  int32_t param3;
};

// A list's array holds PLACEMENT_MAX entries and is null until the first; a loaded map's array
// is carved from its chain (borrowed) and holds the loaded entries alone, so that adding to it
// first copies it into an array of its own.
struct bichoPlacementList {
  int32_t count;
  int32_t borrowed;
  bichoPlacement* items;
};

struct saiPlacementList {
  int32_t count;
  int32_t borrowed;
  saiPlacement* items;
};

struct locationTable {
  int8_t x[LOCATION_MAX], y[LOCATION_MAX], z[LOCATION_MAX], col[LOCATION_MAX], row[LOCATION_MAX];
};

// The rooms' dialog sets, 490 KB of which a map fills a few lines. Reading a set takes [];
// changing one takes edit(), which notes each of its dialogs as held. The table keeps, per room,
// the dialogs that may hold a text or a flag, so that releasing a map visits those alone: a set
// no dialog of which is held is all zero.
class roomDialogTable {
 public:
  const dialogSet& operator[](int room) const { return sets[room]; }
  dialogSet& edit(int room) {
    held[room] = ALL_DIALOGS;
    return sets[room];
  }
  // A room's "CDLG" chunk, written; or read through the map loader's cursor, which releases what
  // the set held before and notes the dialogs it read as held.
  void write(int room, qv_file& file);
  void read(int room, qv_cursorRead& in, void** listChain);
  // Released (what is borrowed stays) and zeroed, newest dialog first.
  void release(int room);
  // Whether a dialog of the room may hold a text or a flag: a set that holds none is all zero.
  bool holds(int room) const { return held[room] != 0; }
  // Zeroed with nothing released, for a room that owns nothing.
  void clear(int room);

 private:
  static constexpr uint16_t ALL_DIALOGS = (1u << DIALOG_SET_SIZE) - 1;
  dialogSet sets[MAP_ROOM_COUNT];
  uint16_t held[MAP_ROOM_COUNT];
};

struct worldMap {
  pieza piezas[MAP_ROOM_COUNT][ROOM_PIEZAS];  // word col * 6 + row
  decoList decos[MAP_ROOM_COUNT];
  bichoPlacementList bichos[MAP_ROOM_COUNT];
  saiPlacementList sais[MAP_ROOM_COUNT];
  roomRecord rooms[MAP_ROOM_COUNT];
  roomDialogTable dialogs;
  dialogSet mapDialogs;
  uint32_t lampMasks[MAP_ROOMS_Y];
  locationTable locations;
  liftDef lifts[LIFT_DEF_MAX];
  int32_t liftCount;
  wchar name[MAP_NAME_SIZE];
  wchar name2[MAP_NAME_SIZE];
  wchar description[MAP_DESCRIPTION_SIZE];
  int32_t settingA, settingB, settingC;  // B: initial level of characters on a custom map
  int32_t editLocked;
  int32_t difficulty;
  int32_t defaultKit;
  int32_t startText;
  int32_t worldLoading;
  int32_t fileSize;
  int32_t mapId;
  int32_t extra;
  int32_t bossMusic;
  int32_t customBackground;
  int32_t lastWord;
  // The chain the loader carves the rooms' lists and paragraphs from (see carveChain): released
  // whole with the lists, which never release what they borrow from it.
  void* listChain;
  // While roomsTracked is set, the rooms written since the loader cleared the map, in the order
  // they were first written: every other room is all zero (piezas, record, lists, dialogs),
  // so unloading and clearing visit these alone and cost what the map
  // holds, not its 2,560 rooms. The loader and the map's own writers (setPieza, getPiezaPtr, the
  // room cache) list what they write; a map cleared by clearWorldMap is not tracked, as code that
  // builds one by hand writes its arrays directly.
  int32_t roomsTracked;
  int32_t trackedRoomCount;
  uint8_t roomListed[MAP_ROOM_COUNT];
  uint16_t trackedRooms[MAP_ROOM_COUNT];
};

// The one world map of the process (about 7 MB, so never on a stack).
extern worldMap& theWorldMap;

struct roomTerrain {
  pieza piezas[ROOM_PIEZAS];
  pieza rowAbove[ROOM_COLS];
  pieza rowBelow[ROOM_COLS];
  uint8_t regions[ROOM_PIEZAS];
  uint8_t tileType[ROOM_TILES];  // region layer, index col * 31 + row
  uint8_t solid[ROOM_TILES];
  uint8_t ladder[ROOM_TILES];
};

// The terrain that tileLineCheck tests: the room being simulated or the room display.
extern roomTerrain* currentTerrain;

// Cell reads on a pieza grid: the 126 words followed by the row above (row -1).
pieza piezaAt(const pieza* grid, int col, int row);
int piezaLowBits(const pieza* grid, int col, int row);
int piezaBit4(const pieza* grid, int col, int row);
int piezaMidBits(const pieza* grid, int col, int row);
int piezaWater(const pieza* grid, int col, int row);
int piezaCode(const pieza* grid, int col, int row);
pieza piezaAtClamped(const pieza* grid, int col, int row);
int isSwampPieza(const pieza* grid, int col, int row);
int isWoodenPieza(const pieza* grid, int col, int row);
int isMoodPieza(const pieza* grid, int col, int row);
int findPiezaWithCode(const pieza* grid, int code, int* col, int* row);
int isRoomEmpty(const pieza* grid);
// A room that a map maker starts from nothing (while editing, no pieza and nothing placed):
// it is theirs to furnish, so it is not dressed automatically, and it shows every piece placed
// in it (no darkness layer) until its static light is turned on; its lamp group is 1, as the map's
// reader makes a 0 while the map is edited. Whether it was such a room.
bool markRoomMadeFromNothing(worldMap& map, int index);

// Cell access on the world map; rows -6..-1 and 6..11 reach the rooms above and below.
pieza getPieza(const worldMap& map, int x, int y, int z, int col, int row);
pieza* getPiezaPtr(worldMap& map, int x, int y, int z, int col, int row);
int getPiezaCode(const worldMap& map, int x, int y, int z, int col, int row);
void setPieza(worldMap& map, int x, int y, int z, int col, int row, pieza value);
void orCellValue(worldMap& map, int x, int y, int z, int col, int row, uint32_t value);
void andCellValue(worldMap& map, int x, int y, int z, int col, int row, uint32_t value);
void addCellValue(worldMap& map, int x, int y, int z, int col, int row, uint32_t value);
// The room's water block (WATER_BLOCK_WORDS words): the count, then column, row and 0 of each of
// the first eight cells with a water level. Made from the piezas as they stand, so that no
// table of the map can fall behind them.
void getRoomWaterTable(const worldMap& map, int x, int y, int z, uint32_t* dest);

// Terrain queries. The solid layer at a tile, its column and row clamped into the room; inline,
// as the sight and movement tests read it in their inner loops.
inline int tileAt(const roomTerrain& terrain, int col, int row) {
  col = col < 0 ? 0 : col > ROOM_TILE_COLS - 1 ? ROOM_TILE_COLS - 1 : col;
  row = row < 0 ? 0 : row > ROOM_TILE_ROWS - 1 ? ROOM_TILE_ROWS - 1 : row;
  return terrain.solid[col * ROOM_TILE_ROWS + row];
}
void setSolidTile(roomTerrain& terrain, int value, int col, int row);
void setLadderTile(roomTerrain& terrain, int value, int col, int row);
int firstSolidTileInRange(const roomTerrain& terrain, int col0, int row0, int col1, int row1);
int isTileTop(const roomTerrain& terrain, int col, int row);
int ladderTileAt(const roomTerrain& terrain, int col, int row);
int tileTypeAtPixel(const roomTerrain& terrain, int x, int y);
int tileTypeAt(const roomTerrain& terrain, int x, int y);
int tileLineCheck(int x0, int y0, int x1, int y1);
// Builds the layers of a block whose piezas hold room (x, y, z) of the process's map.
void buildRoomTerrain(roomTerrain& terrain, int x, int y, int z);
void copyRoomFromMap(const worldMap& map, int x, int y, int z, roomTerrain& terrain);
// Only the piezas that copyRoomFromMap leaves (floors completed), for a caller that changes some
// and builds the layers once after.
void copyRoomPiezas(const worldMap& map, int x, int y, int z, roomTerrain& terrain);
void computeRegions(roomTerrain& terrain);

// Placements.
void addBichoPlacement(bichoPlacementList& list, int x, int y, int type, int param);
void removeBichoPlacement(bichoPlacementList& list, int i);
saiPlacement* addSaiPlacement(saiPlacementList& list, int col, int row, int type, int state);
void removeSaiPlacement(saiPlacementList& list, int i);
int findSaiPlacementInRoom(const saiPlacementList& list, int type, int* col, int* row);
saiPlacement* findPlacement(saiPlacementList& list, int col, int row);
int findSaiPlacement(int type, int* x, int* y, int* z, int* col, int* row);
void freePlacementList(bichoPlacementList& list);
void freePlacementList(saiPlacementList& list);

// Locations.
void rebuildLocations(worldMap& map);
int findLocation(int code, int* x, int* y, int* z, int* col, int* row, int loadedOnly);

// Other.
void countMapLamps(worldMap& map, int* count, int* lit, int group);
// Zeroes the whole map (on a tracked map, only the rooms written), which leaves it untracked.
void clearWorldMap(worldMap& map);
void freeMapContents(worldMap& map);
// A room's decorations, creatures, sais and dialogs released (what they borrow stays), the
// dialogs zeroed with them.
void releaseRoomLists(worldMap& map, int room);
// freeMapContents then clearWorldMap, with each written room of a tracked map released and
// zeroed in one visit while its lines are in the cache.
void freeAndClearWorldMap(worldMap& map);
// For a loader about to write a tracked map's rooms: as freeAndClearWorldMap, except that the
// written rooms keep their piezas, records and lists and stay listed, so that a room the new
// file names again is visited once: the loader releases its lists as releaseRoomLists does and
// reads its record over the old one. dropUnnamedRooms then releases, zeroes and unlists those the file did
// not name (named[room] non-zero for the others). Until then the map stays tracked and every
// room it lists may hold old piezas and lists, whose borrowed arrays lie in the released chain
// (a release never reads them), so a load that stops half way is cleared as before.
void freeAndClearWorldMapForReload(worldMap& map);
void dropUnnamedRooms(worldMap& map, const uint8_t* named);
// Lists room index as written (see roomsTracked); indices outside the map are ignored. Inline:
// the loader lists every room it reads.
inline void markMapRoom(worldMap& map, int room) {
  if (room < 0 || room >= MAP_ROOM_COUNT || map.roomListed[room]) return;
  map.roomListed[room] = 1;
  map.trackedRooms[map.trackedRoomCount++] = uint16_t(room);
}
