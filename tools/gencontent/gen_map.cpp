// The sample world "data/mapa.dat" and small twins of the other built-in maps, written through
// the game's own map writer.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/random.h"
#include "engine/text/wtext.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/world/map_file.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/sample_world.h"
#include "game/rules/world/world_map.h"
#include "gen_bosses.h"
#include "gen_scripted_boss.h"
#include "gen_chapter.h"
#include "gen_decos.h"
#include "gen_story.h"
#include "gencontent.h"

namespace {

// The sample world's sais, by the names of their types in the sample sai table.
int saiIndex(const char* name) {
  const int i = findSaiTypeIndex(&saiTypes, name);
  if (i < 0) {
    std::fprintf(stderr, "gencontent: no sai type %s\n", name);
    std::exit(1);
  }
  return i;
}

void setName(wchar* dst, int size, const char* text) { widen(dst, size, text); }

constexpr int32_t CELLAR_MUSIC = 7;

void placeBicho(worldMap& m, int x, int y, int z, const char* typeName, int px, int py, int param) {
  addBichoPlacement(m.bichos[roomIndex(x, y, z)], px, py, findBichoType(&bichoTypes, typeName, 1), param);
}

// The cellar's creatures, under the ladder from the middle room (column 10): the bat resting on
// the floor left of it, the spikes two piezas right of it, an awake rat near the left wall (it
// turns there), a rat by the far wall asleep until the room wakes and, two piezas left of the
// right wall, the dart plate. Its rats bite without poison: a new hero comes here first, with no
// cure. The start room keeps none.
void placeCellarCreatures(worldMap& m) {
  // The cellar plays a track of its own ("music_background_catacombs"), not the rooms' first.
  m.rooms[roomIndex(7, 8, 0)].music = CELLAR_MUSIC;
  placeBicho(m, 7, 8, 0, "rata de bodega", 120, 480, 1);
  placeBicho(m, 7, 8, 0, "rata de bodega", 888, 480, 16);
  placeBicho(m, 7, 8, 0, "murcielago", 432, 480, 1);
  placeBicho(m, 7, 8, 0, "pinchos", 600, 480, 0);
  placeBicho(m, 7, 8, 0, "trampa dardos", 888, 480, 0);
}

void floorRow(worldMap& m, int x, int y, int z) {
  for (int c = 0; c < ROOM_COLS; c++) setPieza(m, x, y, z, c, 5, PIEZA_FLOOR);
}

// The training room east of the last room: the dummy stands on the floor facing left, towards
// whoever comes in through the opened wall.
void placeTrainingDummy(worldMap& m) { placeBicho(m, 9, 7, 0, "espantapajaros", 232, 480, 0); }

// The hunting room east of the training room: a floor, a platform of floor piezas over its right
// part (columns 12 to 18 of row 3) and a ladder up to it at column 18 (an open ladder pieza in
// row 4 over a floor ladder pieza in row 5), walled at its end. The guard stands on the floor at
// column 4 facing right, away from the other showcases.
void buildHuntingRoom(worldMap& m) {
  floorRow(m, 10, 7, 0);
  m.rooms[roomIndex(10, 7, 0)].lampGroup = 1;
  for (int c = 12; c <= 18; c++) setPieza(m, 10, 7, 0, c, 3, PIEZA_FLOOR);
  setPieza(m, 10, 7, 0, 18, 4, PIEZA_LADDER);
  setPieza(m, 10, 7, 0, 18, 5, PIEZA_FLOOR | PIEZA_LADDER);
  // Its right wall stands only above the opening into the archer's room.
  for (int r = 0; r < 2; r++) setPieza(m, 10, 7, 0, 20, r, PIEZA_WALL);
  addDeco(m.decos[roomIndex(10, 7, 0)], 400, 420, 0, SAMPLE_DECO_LAMP, 0);
  placeBicho(m, 10, 7, 0, "guardia", 216, 480, 1);
}

// ---- the archer's room ----
// East of the hunting room: a floor under a white lamp between the way in and the archer, and
// the archer on the floor at column 8 facing left, toward whoever comes in. Nothing else stands
// on its floor: the arrows strike every team.
void buildArcherRoom(worldMap& m) {
  floorRow(m, 11, 7, 0);
  m.rooms[roomIndex(11, 7, 0)].lampGroup = 1;
  // Its right wall stands only above the opening into the wizard's room.
  for (int r = 0; r < 2; r++) setPieza(m, 11, 7, 0, 20, r, PIEZA_WALL);
  placeBicho(m, 11, 7, 0, "arquero", 408, 480, 0);
  addDeco(m.decos[roomIndex(11, 7, 0)], 264, 420, 0, SAMPLE_DECO_LAMP, 0);
  m.rooms[roomIndex(10, 7, 0)].connections[3] = 1;
  m.rooms[roomIndex(11, 7, 0)].connections[2] = 1;
}
// ---- end of the archer's room ----

// ---- the wizard's room ----
// East of the archer's room: a floor walled at its end under a white lamp, and the wizard on
// the floor at column 14 facing left, toward whoever comes in. It keeps its distance and casts
// fireballs; nothing else stands there.
void buildWizardRoom(worldMap& m) {
  floorRow(m, 12, 7, 0);
  m.rooms[roomIndex(12, 7, 0)].lampGroup = 1;
  for (int r = 0; r < ROOM_ROWS; r++) setPieza(m, 12, 7, 0, 20, r, PIEZA_WALL);
  addDeco(m.decos[roomIndex(12, 7, 0)], 456, 420, 0, SAMPLE_DECO_LAMP, 0);
  placeBicho(m, 12, 7, 0, "brujo", 48 * 14 + 24, 480, 0);
  m.rooms[roomIndex(11, 7, 0)].connections[3] = 1;
  m.rooms[roomIndex(12, 7, 0)].connections[2] = 1;
}
// ---- end of the wizard's room ----

// ---- the nest room ----
// East of the wizard's room, whose right wall now stands only above the opening into it: a floor
// walled at its end under a white lamp, the rats' nest on the floor right of the middle, and a
// workbench (pieza code 50) left of it. The rats it grows roam and bite, so it keeps a room of
// its own at the row's end.
constexpr int NEST_ROOM_X = 13;
constexpr int32_t PIEZA_CODE_WORKBENCH = 50;

void buildNestRoom(worldMap& m) {
  const int x = NEST_ROOM_X;
  for (int r = 2; r < ROOM_ROWS; r++) setPieza(m, 12, 7, 0, 20, r, r == 5 ? PIEZA_FLOOR : 0);
  floorRow(m, x, 7, 0);
  m.rooms[roomIndex(x, 7, 0)].lampGroup = 1;
  for (int r = 0; r < ROOM_ROWS; r++) setPieza(m, x, 7, 0, 20, r, PIEZA_WALL);
  setPieza(m, x, 7, 0, 6, 5, withPiezaCode(PIEZA_FLOOR, PIEZA_CODE_WORKBENCH));
  addDeco(m.decos[roomIndex(x, 7, 0)], 600, 420, 0, SAMPLE_DECO_LAMP, 0);
  placeBicho(m, x, 7, 0, "nido de ratas", 48 * 13 + 24, 480, 0);
  m.rooms[roomIndex(12, 7, 0)].connections[3] = 1;
  m.rooms[roomIndex(x, 7, 0)].connections[2] = 1;
}
// ---- end of the nest room ----

// ---- the room below the cellar ----
// Under the cellar, reached by a ladder through the cellar's floor at column 16 (a floor ladder
// pieza, as the one above the cellar: walkers cross it, Down takes it), between its chest and
// the dart plate: away from its creatures and from the floor its mushroom lights. A walled room
// with a floor under a white lamp, where the test start puts the body; the ladder stands on its
// floor, the way back up into the cellar.
constexpr int BELOW_CELLAR_X = 7, BELOW_CELLAR_Y = 9;
constexpr int BELOW_CELLAR_HOLE_COL = 16;

void buildRoomBelowCellar(worldMap& m) {
  enum { UP = 0, DOWN = 1 };
  const int x = BELOW_CELLAR_X, y = BELOW_CELLAR_Y;
  setPieza(m, 7, 8, 0, BELOW_CELLAR_HOLE_COL, 5, PIEZA_FLOOR | PIEZA_LADDER);
  floorRow(m, x, y, 0);
  for (int r = 0; r < 5; r++) setPieza(m, x, y, 0, BELOW_CELLAR_HOLE_COL, r, PIEZA_LADDER);
  setPieza(m, x, y, 0, BELOW_CELLAR_HOLE_COL, 5, PIEZA_FLOOR | PIEZA_LADDER);
  for (int r = 0; r < ROOM_ROWS; r++) {
    setPieza(m, x, y, 0, 0, r, PIEZA_WALL);
    setPieza(m, x, y, 0, 20, r, PIEZA_WALL);
  }
  m.rooms[roomIndex(x, y, 0)].lampGroup = 2;
  addDeco(m.decos[roomIndex(x, y, 0)], 456, 420, 0, SAMPLE_DECO_LAMP, 0);
  m.rooms[roomIndex(7, 8, 0)].connections[DOWN] = 1;
  m.rooms[roomIndex(x, y, 0)].connections[UP] = 1;
}
// ---- end of the room below the cellar ----

// ---- the boss wing ----
// Row 9 of level 0, east of the room below the cellar: rooms (8, 9, 0) to (12, 9, 0) hold the
// bosses of classes 5 to 9, one each. Each has a floor, a bell by its west entrance (column 2)
// that wakes its boss, a lamp and a music track of its own; the rooms open into each other at
// floor height (their east walls stand in rows 0 to 2), the last one is walled at its end.
constexpr int BOSS_WING_FIRST_X = 8, BOSS_WING_Y = 9;
constexpr int32_t BOSS_ROOM_MUSIC = 2;

void buildBossWing(worldMap& m) {
  static const char* BOSSES[5] = {"jefe yelmo", "jefe gusano", "jefe caminante", "jefe raiz", "jefe burbuja"};
  enum { LEFT = 2, RIGHT = 3 };
  for (int k = 0; k < 5; k++) {
    const int x = BOSS_WING_FIRST_X + k;
    floorRow(m, x, BOSS_WING_Y, 0);
    roomRecord& r = m.rooms[roomIndex(x, BOSS_WING_Y, 0)];
    r.lampGroup = 3;
    r.music = BOSS_ROOM_MUSIC;
    r.settings5[1] = 1;  // loot level 1, the new character's: its share of experience is whole
    r.noStaticLight = 1;  // no light map: the fight shows whole wherever the boss flies
    r.connections[LEFT] = 1;
    if (k < 4) r.connections[RIGHT] = 1;
    for (int row = 0; row < (k == 4 ? ROOM_ROWS : 3); row++) setPieza(m, x, BOSS_WING_Y, 0, 20, row, PIEZA_WALL);
    addSaiPlacement(m.sais[roomIndex(x, BOSS_WING_Y, 0)], 2, 5, BOSS_BELL_SAI, 0);
    addDeco(m.decos[roomIndex(x, BOSS_WING_Y, 0)], 480, 420, 0, SAMPLE_DECO_LAMP, 0);
    placeBicho(m, x, BOSS_WING_Y, 0, BOSSES[k], 600, 480, 0);
  }
  // The room below the cellar opens into the wing: its east wall stands only in rows 0 and 1,
  // over its floor.
  for (int row = 2; row < ROOM_ROWS; row++)
    setPieza(m, BELOW_CELLAR_X, BELOW_CELLAR_Y, 0, 20, row, row == 5 ? PIEZA_FLOOR : 0);
  m.rooms[roomIndex(BELOW_CELLAR_X, BELOW_CELLAR_Y, 0)].connections[RIGHT] = 1;
}
// ---- end of the boss wing ----

// ---- the late boss wing ----
// The wing goes on east of (12, 9, 0), whose east wall now stands only in rows 0 to 2: (13, 9, 0),
// (14, 9, 0) and (15, 9, 0) along row 9, open into each other at floor height, the last walled at
// its end; a ladder hole at column 19 of (15, 9, 0)'s floor leads down into (15, 10, 0), whose top
// three rows the ladder passes, and (14, 10, 0) lies west of that through an opening (its own west
// wall whole). Each has a floor, a bell by its entrance (column 2 on row 9, beside the ladder's
// foot in (15, 10, 0), by the opening in (14, 10, 0)), a lamp and the wing's track; the boss
// placements of classes 10 to 14 stand in each.
struct lateBossRoom {
  int x, y;
  int bellColumn;
  const char* boss;
  int bossX, bossY;
};
constexpr int LATE_WING_LADDER_COL = 19;

void buildLateBossWing(worldMap& m, const lateBossRoom* rooms, int count) {
  enum { UP = 0, DOWN = 1, LEFT = 2, RIGHT = 3 };
  for (int row = 3; row < ROOM_ROWS; row++) setPieza(m, 12, 9, 0, 20, row, row == 5 ? PIEZA_FLOOR : 0);
  m.rooms[roomIndex(12, 9, 0)].connections[RIGHT] = 1;
  for (int k = 0; k < count; k++) {
    const lateBossRoom& br = rooms[k];
    floorRow(m, br.x, br.y, 0);
    roomRecord& r = m.rooms[roomIndex(br.x, br.y, 0)];
    r.lampGroup = 3;
    r.music = BOSS_ROOM_MUSIC;
    r.settings5[1] = 1;
    r.noStaticLight = 1;
    addSaiPlacement(m.sais[roomIndex(br.x, br.y, 0)], br.bellColumn, 5, BOSS_BELL_SAI, 0);
    addDeco(m.decos[roomIndex(br.x, br.y, 0)], 480, 420, 0, SAMPLE_DECO_LAMP, 0);
    if (br.boss) placeBicho(m, br.x, br.y, 0, br.boss, br.bossX, br.bossY, 0);
  }
  // Row 9: (13, 9, 0) and (14, 9, 0) open east at floor height, (15, 9, 0) is walled at its end.
  for (int x = 13; x <= 15; x++) {
    m.rooms[roomIndex(x, 9, 0)].connections[LEFT] = 1;
    if (x < 15) m.rooms[roomIndex(x, 9, 0)].connections[RIGHT] = 1;
    for (int row = 0; row < (x == 15 ? ROOM_ROWS : 3); row++) setPieza(m, x, 9, 0, 20, row, PIEZA_WALL);
  }
  // The ladder down into (15, 10, 0).
  setPieza(m, 15, 9, 0, LATE_WING_LADDER_COL, 5, PIEZA_LADDER);
  for (int row = 0; row < 3; row++) setPieza(m, 15, 10, 0, LATE_WING_LADDER_COL, row, PIEZA_LADDER);
  m.rooms[roomIndex(15, 9, 0)].connections[DOWN] = 1;
  m.rooms[roomIndex(15, 10, 0)].connections[UP] = 1;
  // (15, 10, 0) walled at its east end; (14, 10, 0) opens into it, walled whole on its west.
  for (int row = 0; row < ROOM_ROWS; row++) {
    setPieza(m, 15, 10, 0, 20, row, PIEZA_WALL);
    setPieza(m, 14, 10, 0, 0, row, PIEZA_WALL);
  }
  for (int row = 0; row < 3; row++) setPieza(m, 14, 10, 0, 20, row, PIEZA_WALL);
  // The golem waits and charges by the room's east end, beyond the middle lamp's reach: a second
  // lamp hangs over it.
  addDeco(m.decos[roomIndex(14, 10, 0)], 900, 300, 0, SAMPLE_DECO_LAMP, 0);
  m.rooms[roomIndex(14, 10, 0)].connections[RIGHT] = 1;
  m.rooms[roomIndex(15, 10, 0)].connections[LEFT] = 1;
}

const lateBossRoom LATE_BOSS_ROOMS[5] = {
    {13, 9, 2, LATE_BOSS_NAMES[0], 600, 480},
    {14, 9, 2, LATE_BOSS_NAMES[1], 600, 480},
    {15, 9, 2, LATE_BOSS_NAMES[2], 600, 480},
    {15, 10, 17, LATE_BOSS_NAMES[3], 500, 480},
    {14, 10, 18, LATE_BOSS_NAMES[4], 600, 480},
};
// ---- end of the late boss wing ----

// ---- the scripted boss's room ----
// (13, 10, 0), west of the golem's room (14, 10, 0), whose west wall now stands only in rows 0
// to 2 over its floor: a floor, its own west wall whole and its east wall in rows 0 to 2, a bell
// by its entrance (column 18), the wing's white hanging lamp, an unlit lamp sai, the warden's placement in the air and the wing's
// track. The warden fights by the map's boss scripts.
constexpr int SCRIPTED_BOSS_ROOM_X = 13, SCRIPTED_BOSS_ROOM_Y = 10;

void buildScriptedBossRoom(worldMap& m) {
  enum { LEFT = 2, RIGHT = 3 };
  const int x = SCRIPTED_BOSS_ROOM_X, y = SCRIPTED_BOSS_ROOM_Y;
  floorRow(m, x, y, 0);
  roomRecord& r = m.rooms[roomIndex(x, y, 0)];
  r.lampGroup = 3;
  r.music = BOSS_ROOM_MUSIC;
  r.settings5[1] = 1;
  r.noStaticLight = 1;
  for (int row = 0; row < ROOM_ROWS; row++) setPieza(m, x, y, 0, 0, row, PIEZA_WALL);
  for (int row = 0; row < 3; row++) setPieza(m, x, y, 0, 20, row, PIEZA_WALL);
  for (int row = 3; row < ROOM_ROWS; row++) setPieza(m, x + 1, y, 0, 0, row, row == 5 ? PIEZA_FLOOR : 0);
  r.connections[RIGHT] = 1;
  m.rooms[roomIndex(x + 1, y, 0)].connections[LEFT] = 1;
  addSaiPlacement(m.sais[roomIndex(x, y, 0)], 18, 5, BOSS_BELL_SAI, 0);
  addSaiPlacement(m.sais[roomIndex(x, y, 0)], 10, 2, saiIndex("lampara"), 0);
  addDeco(m.decos[roomIndex(x, y, 0)], 480, 420, 0, SAMPLE_DECO_LAMP, 0);
  placeBicho(m, x, y, 0, SCRIPTED_BOSS_TYPE, 500, 300, 0);
}
// ---- end of the scripted boss's room ----

// ---- the fire room ----
// (14, 7, 0), the trap room, joins the row to the fire room. The fire room beyond is lit dimly
// by a glowing mushroom and walled at its end; a dart plate on its floor shoots fire darts out of
// that wall at whoever steps on it, and floor spikes rise under a lamp by its left side.
bool roomBuilt(const worldMap& m, int x, int y, int z) {
  for (int c = 0; c < ROOM_COLS; c++)
    for (int r = 0; r < ROOM_ROWS; r++)
      if (getPieza(m, x, y, z, c, r) != 0) return true;
  return false;
}

void buildFireRoom(worldMap& m) {
  // The room west of the trap room, where the row has reached it, opens into it above its floor.
  if (roomBuilt(m, 13, 7, 0)) {
    for (int r = 2; r < ROOM_ROWS; r++) setPieza(m, 13, 7, 0, 20, r, r == 5 ? PIEZA_FLOOR : 0);
    m.rooms[roomIndex(13, 7, 0)].connections[3] = 1;
  }
  floorRow(m, 14, 7, 0);
  m.rooms[roomIndex(14, 7, 0)].lampGroup = 1;
  floorRow(m, 15, 7, 0);
  m.rooms[roomIndex(15, 7, 0)].lampGroup = 1;
  for (int r = 0; r < ROOM_ROWS; r++) setPieza(m, 15, 7, 0, 20, r, PIEZA_WALL);
  addDeco(m.decos[roomIndex(15, 7, 0)], 120, 480, 0, SAMPLE_DECO_MUSHROOM, 0);
  placeBicho(m, 15, 7, 0, "trampa fuego", 600, 480, 1);
  // Floor spikes under a white lamp by the room's left side, out of the darts' way.
  placeBicho(m, 15, 7, 0, "pinchos de suelo", 240, 480, 0);
  addDeco(m.decos[roomIndex(15, 7, 0)], 240, 420, 0, SAMPLE_DECO_LAMP, 0);
  m.rooms[roomIndex(14, 7, 0)].connections[2] = 1;
  m.rooms[roomIndex(14, 7, 0)].connections[3] = 1;
  m.rooms[roomIndex(15, 7, 0)].connections[2] = 1;
}
// ---- end of the fire room ----

// ---- the trap room ----
// (14, 7, 0), between the nest room and the fire room: its right wall stands in rows 0 to 4, so
// that the way on runs along the floor under it, and a platform of floor piezas (columns 13 to 19
// of row 4) with a ladder up at its left end (a floor ladder pieza under it) carries the poison
// dart plate, whose dart leaves that wall at the platform's height. A brazier of yellow flames by
// the west wall lights it, with a white lamp hanging over the platform; reeds on the floor hold
// fireflies.
constexpr int TRAP_ROOM_X = 14;
constexpr int TRAP_PLATE_X = 48 * 17 + 24;

void buildTrapRoom(worldMap& m) {
  const int x = TRAP_ROOM_X;
  for (int r = 0; r < ROOM_ROWS - 1; r++) setPieza(m, x, 7, 0, 20, r, PIEZA_WALL);
  for (int c = 13; c <= 19; c++) setPieza(m, x, 7, 0, c, 4, PIEZA_FLOOR);
  setPieza(m, x, 7, 0, 13, 5, PIEZA_FLOOR | PIEZA_LADDER);
  decoList& decos = m.decos[roomIndex(x, 7, 0)];
  addDeco(decos, 40, 480, 0, SAMPLE_DECO_FLAME_BRAZIER, 0);
  addDeco(decos, 760, 300, 0, SAMPLE_DECO_LAMP, 0);
  addDeco(decos, 560, 480, 0, SAMPLE_DECO_FIREFLIES, 0);
  placeBicho(m, x, 7, 0, "trampa veneno", TRAP_PLATE_X, 400, 0);
}
// ---- end of the trap room ----

// Decorations and their lights. The start room is dark but for two white lamps (one beside the
// start marker, one standing on the ledge) and a torch by the left wall, so that its right part
// beyond about x 800 lies beyond their reach; a banner hangs behind the start marker and a bush
// stands in front of it. Every other room has one light of its own.
void placeSampleDecos(worldMap& m) {
  decoList& start = m.decos[roomIndex(6, 7, 0)];
  addDeco(start, 208, 480, 0, SAMPLE_DECO_BANNER, 0);
  addDeco(start, 168, 468, 0, SAMPLE_DECO_LAMP, 0);
  addDeco(start, 504, 326, 0, SAMPLE_DECO_LAMP, 0);
  addDeco(start, 64, 420, 0, SAMPLE_DECO_TORCH, 0);
  addDeco(start, 228, 480, 0, SAMPLE_DECO_BUSH, 0);
  // Flags bit 4 alone: shown, and lit, in the even seconds. White lamps at both ends keep the
  // way through it lit between the blinks: one over the way in, one past the ladder.
  addDeco(m.decos[roomIndex(7, 7, 0)], 600, 470, 0, SAMPLE_DECO_BLUE_LAMP, 0)->flags = 0x10;
  addDeco(m.decos[roomIndex(7, 7, 0)], 168, 420, 0, SAMPLE_DECO_LAMP, 0);
  addDeco(m.decos[roomIndex(7, 7, 0)], 840, 420, 0, SAMPLE_DECO_LAMP, 0);
  addDeco(m.decos[roomIndex(7, 8, 0)], 300, 480, 0, SAMPLE_DECO_MUSHROOM, 0);
  // A lamp hangs by the cellar's ladder, over the bat's floor and the spikes, and one over its
  // chest and the ladder down, so that its creatures show before they reach the body.
  addDeco(m.decos[roomIndex(7, 8, 0)], 540, 440, 0, SAMPLE_DECO_LAMP, 0);
  addDeco(m.decos[roomIndex(7, 8, 0)], 780, 420, 0, SAMPLE_DECO_LAMP, 0);
  // Two more hang high under its vault, where the bat flies once it takes off: a creature that
  // hunts the body is seen wherever it goes.
  addDeco(m.decos[roomIndex(7, 8, 0)], 260, 240, 0, SAMPLE_DECO_LAMP, 0);
  addDeco(m.decos[roomIndex(7, 8, 0)], 820, 200, 0, SAMPLE_DECO_LAMP, 0);
  addDeco(m.decos[roomIndex(8, 7, 0)], 700, 480, 0, SAMPLE_DECO_BRAZIER, 0)->flags = 1;
  // The training room's lamp hangs over the dummy.
  addDeco(m.decos[roomIndex(9, 7, 0)], 232, 420, 0, SAMPLE_DECO_LAMP, 0);
}
// ---- random loot ----
// The placeholder type of a random weapon.
constexpr int32_t LOOT_WEAPON = 9000;

// The loot level of each room (the second of its five settings): deeper, richer; the last room
// none, so that its loot is gold.
void setLootLevels(worldMap& m) {
  // The rooms of the way east hold the level-1 foes a new hero fights first: a level-1 hero
  // there keeps its whole share of their experience.
  struct { int x, y, z, level; } levels[] = {{6, 7, 0, 1},  {7, 7, 0, 2},  {7, 8, 0, 3},  {8, 7, 0, 0}, {9, 7, 0, 1},
                                             {10, 7, 0, 1}, {11, 7, 0, 1}, {12, 7, 0, 1}, {13, 7, 0, 1}};
  for (auto& l : levels) m.rooms[roomIndex(l.x, l.y, l.z)].settings5[1] = l.level;
}
// ---- end of random loot ----

// ---- start positions ----
// The four start markers of hosted games (codes 150..153) on a floor row: positions 0..3 take
// them, positions 4..7 the same markers 24 pixels to the right.
void placeStartMarkers(worldMap& m, int x, int y, int z, int firstCol) {
  for (int i = 0; i < 4; i++) {
    int col = firstCol + 2 * i;
    setPieza(m, x, y, z, col, 5, withPiezaCode(getPieza(m, x, y, z, col, 5), 150 + i));
  }
}
// ---- end of start positions ----

// ---- world-map screen ----
// The connection bytes (up, down, left, right) the map screen draws passages and arrows from:
// along row 7 (on to the training room) and between the middle room and its cellar. The cellar
// is an area of its own, so a seam shows between it and the row; (8, 7, 0) has a map colour of
// its own.
void connectSampleRooms(worldMap& m) {
  enum { UP = 0, DOWN = 1, LEFT = 2, RIGHT = 3 };
  m.rooms[roomIndex(6, 7, 0)].connections[RIGHT] = 1;
  m.rooms[roomIndex(7, 7, 0)].connections[LEFT] = 1;
  m.rooms[roomIndex(7, 7, 0)].connections[RIGHT] = 1;
  m.rooms[roomIndex(8, 7, 0)].connections[LEFT] = 1;
  m.rooms[roomIndex(8, 7, 0)].connections[RIGHT] = 1;
  m.rooms[roomIndex(9, 7, 0)].connections[LEFT] = 1;
  m.rooms[roomIndex(9, 7, 0)].connections[RIGHT] = 1;
  m.rooms[roomIndex(10, 7, 0)].connections[LEFT] = 1;
  m.rooms[roomIndex(7, 7, 0)].connections[DOWN] = 1;
  m.rooms[roomIndex(7, 8, 0)].connections[UP] = 1;
  m.rooms[roomIndex(7, 8, 0)].lampGroup = 2;
  m.rooms[roomIndex(8, 7, 0)].settings[0] = 11;
}
// ---- end of world-map screen ----

// ---- the vault's lift and pool ----
// The vault west of the start room: walls down its left side and a floor; a lift (kind 0,
// columns 3 and 4) runs from the shelf's height (top 160) down to the floor piezas under its
// shaft (bottom 400); a ladder and a step at its foot, so a body reaches its bottom without a
// jump; a shelf at its top with a chest of ten gold coins; a pool of two piezas.
constexpr int VAULT_X = 5, VAULT_Y = 7, VAULT_Z = 0;
constexpr int32_t VAULT_GOLD = 5000;
constexpr int32_t VAULT_POTION = 2000;  // "pocion curacion de heridas", one per content count
constexpr int VAULT_DOOR_COL = 19;

void buildVault(worldMap& m) {
  const int x = VAULT_X, y = VAULT_Y, z = VAULT_Z;
  for (int c = 1; c < ROOM_COLS; c++) setPieza(m, x, y, z, c, 5, PIEZA_FLOOR);
  for (int r = 0; r < ROOM_ROWS; r++) setPieza(m, x, y, z, 0, r, PIEZA_WALL);
  m.rooms[roomIndex(x, y, z)].lampGroup = 1;
  setPieza(m, x, y, z, 5, 5, PIEZA_FLOOR | PIEZA_LADDER);
  setPieza(m, x, y, z, 5, 4, PIEZA_FLOOR);
  for (int c = 5; c <= 7; c++) setPieza(m, x, y, z, c, 1, PIEZA_FLOOR);
  saiPlacement* chest = addSaiPlacement(m.sais[roomIndex(x, y, z)], 6, 1, saiIndex("cofre"), 0);
  chest->param = VAULT_GOLD;
  chest->count = 10;
  // By the way in from the start room: a wooden door that blows break, a chest of two healing
  // potions and a lamp to light. The door stands east of the chest, so that the pool's and the
  // lift's walks from x 700 never meet it.
  saiPlacement* potions = addSaiPlacement(m.sais[roomIndex(x, y, z)], 17, 5, saiIndex("cofre"), 0);
  potions->param = VAULT_POTION;
  potions->count = 2;
  addSaiPlacement(m.sais[roomIndex(x, y, z)], 14, 5, saiIndex("lampara"), 0);
  addSaiPlacement(m.sais[roomIndex(x, y, z)], VAULT_DOOR_COL, 5, saiIndex("puerta"), 0);
  for (int c = 11; c <= 12; c++) setPieza(m, x, y, z, c, 5, withPiezaWater(PIEZA_FLOOR, 3));
  m.lifts[m.liftCount++] = liftDef{0, 144, 176, x, y, z};
  // A hanging lamp over the pool and two by the shaft, so that the lift shows in the dark at
  // either end.
  addDeco(m.decos[roomIndex(x, y, z)], 600, 468, 0, SAMPLE_DECO_LAMP, 0);
  addDeco(m.decos[roomIndex(x, y, z)], 330, 250, 0, SAMPLE_DECO_LAMP, 0);
  addDeco(m.decos[roomIndex(x, y, z)], 100, 380, 0, SAMPLE_DECO_LAMP, 0);
}
// ---- end of the vault's lift and pool ----

// ---- the plate room ----
// West of the vault, a dead end that nothing else walks through: a floor and a pressure plate
// (code 158) on the floor pieza (10, 5) whose notice is dialog line 100. The vault's west wall
// stands only above the opening into it.
constexpr int PLATE_X = 4, PLATE_Y = 7, PLATE_Z = 0;
constexpr int32_t PLATE_DIALOG_LINE = 100;

void buildPlateRoom(worldMap& m) {
  const int x = PLATE_X, y = PLATE_Y, z = PLATE_Z;
  floorRow(m, x, y, z);
  for (int r = 0; r < ROOM_ROWS; r++) setPieza(m, x, y, z, 0, r, PIEZA_WALL);
  setPieza(m, x, y, z, 10, 5, withPiezaCode(PIEZA_FLOOR, 158));
  roomRecord& rec = m.rooms[roomIndex(x, y, z)];
  rec.lampGroup = 1;
  rec.settings5[0] = PLATE_DIALOG_LINE;
  addDeco(m.decos[roomIndex(x, y, z)], 504, 420, 0, SAMPLE_DECO_LAMP, 0);
  for (int r = 2; r < 5; r++) setPieza(m, VAULT_X, VAULT_Y, VAULT_Z, 0, r, 0);
  setPieza(m, VAULT_X, VAULT_Y, VAULT_Z, 0, 5, PIEZA_FLOOR);
  m.rooms[roomIndex(x, y, z)].connections[3] = 1;
  m.rooms[roomIndex(VAULT_X, VAULT_Y, VAULT_Z)].connections[2] = 1;
}
// ---- end of the plate room ----

// ---- the chapter rooms ----
// Story room C (14, 6, 0), east of story room B, where the first character meets Harnakon: a
// floor whose piezas carry marker 101 (the meeting begins), code 102 (Harnakon appears), marker
// 103 (he comes back), code and location 104 (the room the first character stays in) and code
// and marker 105 (where the necrolith comes from and goes). The level-2 rooms the chapter plays
// in: the defence room (2, 0, 2) with Harnakon's arrival (location and marker 106), the allies'
// point (code 107, a cell above the floor: the first allies stand on the floor under it), the
// enemies' point (location 109) with the two elf crystals and the portal; (1, 0, 2) with
// locations 111 and 112; (0, 1, 2) with location and code 142; and the bare rooms the closing
// names. None of them lets the thief in (flag 8).
constexpr uint32_t ROOM_FLAG_NO_THIEF = 8;
constexpr int STORY_ROOM_C_X = 14, STORY_ROOM_C_Y = 6;

void chapterRoom(worldMap& m, int x, int y, int z) {
  floorRow(m, x, y, z);
  for (int r = 0; r < ROOM_ROWS; r++) {
    setPieza(m, x, y, z, 0, r, PIEZA_WALL);
    setPieza(m, x, y, z, 20, r, PIEZA_WALL);
  }
  roomRecord& rec = m.rooms[roomIndex(x, y, z)];
  rec.flags |= ROOM_FLAG_NO_THIEF;
  rec.lampGroup = 4;
  addDeco(m.decos[roomIndex(x, y, z)], 480, 420, 0, SAMPLE_DECO_LAMP, 0);
}

void floorCode(worldMap& m, int x, int y, int z, int col, int code) {
  setPieza(m, x, y, z, col, 5, withPiezaCode(PIEZA_FLOOR, code));
}

void buildChapterRooms(worldMap& m) {
  enum { LEFT = 2 };
  const int cx = STORY_ROOM_C_X, cy = STORY_ROOM_C_Y;
  chapterRoom(m, cx, cy, 0);
  // Open on its left, toward story room B.
  for (int r = 0; r < ROOM_ROWS - 1; r++) setPieza(m, cx, cy, 0, 0, r, 0);
  m.rooms[roomIndex(cx, cy, 0)].connections[LEFT] = 1;
  for (int r = 0; r < ROOM_ROWS - 1; r++) setPieza(m, cx - 1, cy, 0, 20, r, 0);
  m.rooms[roomIndex(cx - 1, cy, 0)].connections[3] = 1;
  m.rooms[roomIndex(cx, cy, 0)].lampGroup = 0;
  static const int MEETING[][2] = {{3, 101}, {8, 102}, {11, 103}, {13, 104}, {19, 105}};
  for (const auto& c : MEETING) floorCode(m, cx, cy, 0, c[0], c[1]);

  static const int LEVEL2[][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {0, 1}, {1, 1}, {2, 1}};
  for (const auto& r : LEVEL2) chapterRoom(m, r[0], r[1], 2);
  floorCode(m, 2, 0, 2, 2, 106);
  setPieza(m, 2, 0, 2, 4, 4, withPiezaCode(0, 107));
  floorCode(m, 2, 0, 2, 17, 109);
  addSaiPlacement(m.sais[roomIndex(2, 0, 2)], 10, 5, saiIndex("efecto portal"), 0);
  placeBicho(m, 2, 0, 2, "cristal elfo", 48 * 18 + 24, 480, 0);
  placeBicho(m, 2, 0, 2, "cristal elfo", 48 * 19 + 24, 480, 0);
  floorCode(m, 1, 0, 2, 6, 111);
  floorCode(m, 1, 0, 2, 12, 112);
  floorCode(m, 0, 1, 2, 10, 142);
}
// ---- end of the chapter rooms ----

// A row of rooms on level zero: walls at the ends, a ladder up by the start room's wall, a ladder
// down to a cellar, a pool, a door, a chest, a lamp, decorations, the start marker and the
// stash location.
void buildSampleWorld(worldMap& m) {
  for (int x = 6; x <= 9; x++) {
    floorRow(m, x, 7, 0);
    m.rooms[roomIndex(x, 7, 0)].lampGroup = 1;
  }
  // The last room's right wall stands above an opening into the training room, walled at its end.
  for (int r = 0; r < ROOM_ROWS; r++) {
    setPieza(m, 6, 7, 0, 0, r, PIEZA_WALL);
    if (r < 2) setPieza(m, 8, 7, 0, 20, r, PIEZA_WALL);
    // The training room's right wall, too, stands only above the opening into the hunting room.
    if (r < 2) setPieza(m, 9, 7, 0, 20, r, PIEZA_WALL);
  }
  // A raised ledge with stairs of floor piezas in the first room.
  for (int c = 8; c <= 12; c++) setPieza(m, 6, 7, 0, c, 3, PIEZA_FLOOR);
  setPieza(m, 6, 7, 0, 7, 4, PIEZA_FLOOR);
  // A ladder by the left wall up to a floor pieza.
  setPieza(m, 6, 7, 0, 1, 5, PIEZA_FLOOR | PIEZA_LADDER);
  setPieza(m, 6, 7, 0, 1, 4, PIEZA_LADDER);
  setPieza(m, 6, 7, 0, 1, 3, PIEZA_FLOOR);
  // The ladder from the middle room down into the cellar below it: its top is a floor ladder
  // pieza, which a walker crosses and a climber takes down with Down, and it reaches the
  // cellar's floor, so the way back up is the same ladder.
  setPieza(m, 7, 7, 0, 10, 5, PIEZA_FLOOR | PIEZA_LADDER);
  floorRow(m, 7, 8, 0);
  for (int r = 0; r < 5; r++) setPieza(m, 7, 8, 0, 10, r, PIEZA_LADDER);
  setPieza(m, 7, 8, 0, 10, 5, PIEZA_FLOOR | PIEZA_LADDER);
  for (int r = 0; r < ROOM_ROWS; r++) {
    setPieza(m, 7, 8, 0, 0, r, PIEZA_WALL);
    setPieza(m, 7, 8, 0, 20, r, PIEZA_WALL);
  }
  // A pool in the last room.
  for (int c = 12; c <= 15; c++) setPieza(m, 8, 7, 0, c, 5, withPiezaWater(PIEZA_FLOOR, 3));
  // A door: a wall that its sai opens into floor.
  setPieza(m, 7, 7, 0, 16, 4, 0x202);
  addSaiPlacement(m.sais[roomIndex(7, 7, 0)], 16, 4, saiIndex("puerta"), 0);
  saiPlacement* chest = addSaiPlacement(m.sais[roomIndex(7, 8, 0)], 15, 5, saiIndex("cofre"), 0);
  chest->count = 1;
  addSaiPlacement(m.sais[roomIndex(6, 7, 0)], 10, 2, saiIndex("lampara"), 0);
  // The start room's way west: the foot of its left wall is a door of the room's lever trigger,
  // and the lever stands right of the ladder.
  setPieza(m, 6, 7, 0, 0, 5, withPiezaCode(PIEZA_WALL, 154));
  addSaiPlacement(m.sais[roomIndex(6, 7, 0)], 2, 5, saiIndex("palanca"), 0);
  placeSampleDecos(m);
  buildVault(m);
  buildPlateRoom(m);
  setPieza(m, 6, 7, 0, 4, 5, withPiezaCode(PIEZA_FLOOR, SAMPLE_START_MARKER));
  setPieza(m, 7, 8, 0, 5, 5, withPiezaCode(PIEZA_FLOOR, LOCATION_STASH));
  placeStartMarkers(m, 6, 7, 0, 6);
  setDialogParagraph(m.mapDialogs.dialogs[0], u"The valley of Morvak wakes beneath your feet.", 1);
  setDialogParagraph(m.mapDialogs.dialogs[0], u"El valle de Morvak despierta bajo tus pies.", 0);
  setDialogParagraph(m.mapDialogs.dialogs[1], u"Light every lamp and the map shows the room whole.", 1);
  connectSampleRooms(m);
  placeCellarCreatures(m);
  placeTrainingDummy(m);
  buildHuntingRoom(m);
  buildArcherRoom(m);
  buildWizardRoom(m);
  buildNestRoom(m);
  buildRoomBelowCellar(m);
  buildBossWing(m);
  buildLateBossWing(m, LATE_BOSS_ROOMS, 5);
  buildScriptedBossRoom(m);
  // After every room west of it along the row.
  buildFireRoom(m);
  buildTrapRoom(m);
  setLootLevels(m);
  // The cellar chest holds a random weapon of the cellar's level.
  findPlacement(m.sais[roomIndex(7, 8, 0)], 15, 5)->param = LOOT_WEAPON;
  // Last: it marks every room built before it.
  buildStoryRooms(m);
  // After story room B, whose east wall opens into room C.
  buildChapterRooms(m);
}

// A twin: one walled room with a floor, the start marker and the stash location, lit by three
// white lamps along it and without a light map, so that the players show wherever they stand.
void buildTwin(worldMap& m) {
  floorRow(m, 0, 0, 0);
  m.rooms[roomIndex(0, 0, 0)].noStaticLight = 1;
  for (int x : {168, 504, 840}) addDeco(m.decos[roomIndex(0, 0, 0)], x, 420, 0, SAMPLE_DECO_LAMP, 0);
  for (int r = 0; r < ROOM_ROWS; r++) {
    setPieza(m, 0, 0, 0, 0, r, PIEZA_WALL);
    setPieza(m, 0, 0, 0, 20, r, PIEZA_WALL);
  }
  setPieza(m, 0, 0, 0, 3, 5, withPiezaCode(PIEZA_FLOOR, SAMPLE_START_MARKER));
  setPieza(m, 0, 0, 0, 17, 5, withPiezaCode(PIEZA_FLOOR, LOCATION_STASH));
  placeStartMarkers(m, 0, 0, 0, 5);
  // The ready exit: rung once, then each player who uses it leaves with the game saved.
  addSaiPlacement(m.sais[roomIndex(0, 0, 0)], 14, 5, saiIndex("campana de salida"), 0);
}

// ---- the multiplayer maps ----
// The arena and conquest maps: a hall (0, 0, 0) holds the start markers between the two team
// selectors, which send a player to its team's base (location 168 + team) at either end of the
// field (1, 0, 0); the conquest field holds three capture flags between the bases, the outer two
// on the teams' markers (locations 171 and 172). The survival
// map plays in a hall of level 1 with the gong that calls the next wave; the waves are halls
// (0..2, 0, 0) that no way leads to, whose creature placements come on the wave's clock (their x)
// at the spawn points their y picks (the halls' lamps).
constexpr int LOCATION_BASE_TEAM_1 = 169, LOCATION_BASE_TEAM_2 = 170;
constexpr int LOCATION_MARKER_TEAM_1 = 171, LOCATION_MARKER_TEAM_2 = 172;

// A walled room with a floor on row 5, lamps along it and no light map.
void mpHall(worldMap& m, int x, int y, int z) {
  floorRow(m, x, y, z);
  const int room = roomIndex(x, y, z);
  m.rooms[room].noStaticLight = 1;
  for (int px : {168, 504, 840}) addDeco(m.decos[room], px, 420, 0, SAMPLE_DECO_LAMP, 0);
  for (int r = 0; r < ROOM_ROWS; r++) {
    setPieza(m, x, y, z, 0, r, PIEZA_WALL);
    setPieza(m, x, y, z, 20, r, PIEZA_WALL);
  }
}

void buildTeamMap(worldMap& m, bool capturePoints) {
  mpHall(m, 0, 0, 0);
  setPieza(m, 0, 0, 0, 17, 5, withPiezaCode(PIEZA_FLOOR, LOCATION_STASH));
  setPieza(m, 0, 0, 0, 3, 5, withPiezaCode(PIEZA_FLOOR, SAMPLE_START_MARKER));
  placeStartMarkers(m, 0, 0, 0, 5);
  addSaiPlacement(m.sais[roomIndex(0, 0, 0)], 2, 5, saiIndex("selector equipo azul"), 0);
  addSaiPlacement(m.sais[roomIndex(0, 0, 0)], 15, 5, saiIndex("selector equipo rojo"), 0);
  mpHall(m, 1, 0, 0);
  setPieza(m, 1, 0, 0, 2, 5, withPiezaCode(PIEZA_FLOOR, LOCATION_BASE_TEAM_1));
  setPieza(m, 1, 0, 0, 18, 5, withPiezaCode(PIEZA_FLOOR, LOCATION_BASE_TEAM_2));
  // Cover in the middle of the field: two low walls a jump clears.
  for (int c : {7, 13}) setPieza(m, 1, 0, 0, c, 4, PIEZA_FLOOR);
  if (capturePoints) {
    for (int c : {5, 10, 15}) addSaiPlacement(m.sais[roomIndex(1, 0, 0)], c, 5, saiIndex("bandera de conquista"), 0);
    // Each team's marker is the flag nearest its base: the match clears it to no owner whenever
    // that team's score falls into a lower group of 50.
    setPieza(m, 1, 0, 0, 5, 5, withPiezaCode(PIEZA_FLOOR, LOCATION_MARKER_TEAM_1));
    setPieza(m, 1, 0, 0, 15, 5, withPiezaCode(PIEZA_FLOOR, LOCATION_MARKER_TEAM_2));
  }
}

void buildSurvivalMap(worldMap& m) {
  mpHall(m, 0, 0, 1);
  setPieza(m, 0, 0, 1, 17, 5, withPiezaCode(PIEZA_FLOOR, LOCATION_STASH));
  setPieza(m, 0, 0, 1, 3, 5, withPiezaCode(PIEZA_FLOOR, SAMPLE_START_MARKER));
  placeStartMarkers(m, 0, 0, 1, 5);
  addSaiPlacement(m.sais[roomIndex(0, 0, 1)], 12, 5, saiIndex("gong de oleadas"), 0);
  const int rat = findBichoType(&bichoTypes, "rata gris", 1);
  for (int wave = 0; wave < 3; wave++) {
    // A room without pieces is not stored: the wave's room stands walled, out of every way.
    mpHall(m, wave, 0, 0);
    saiPlacementList& points = m.sais[roomIndex(wave, 0, 0)];
    // Spawn point 0 on the left of the hall, 1 on the right.
    addSaiPlacement(points, 2, 5, saiIndex("lampara"), 0);
    addSaiPlacement(points, 18, 5, saiIndex("lampara"), 0);
    for (int i = 0; i < 3 + wave; i++) {
      const bool right = i % 2 == 1;
      // x: the clock's value it comes at (15 a second); y 16 picks point 0, 96 point 1. The left
      // ones face right, into the hall.
      addBichoPlacement(m.bichos[roomIndex(wave, 0, 0)], 15 + 15 * i, right ? 96 : 16, rat, right ? 0 : 1);
    }
  }
}
// ---- end of the multiplayer maps ----

// ---- the editable custom map ----
// "data/customMap.dat": what a new custom map starts from (the front end's New map opens it for
// editing until its first save writes the named file). One plain room at (6, 7, 0): a floor on
// row 4 over a row of rock, a wall up each side, the four players' start markers on the floor,
// no darkness layer and no dressing, so that every piece the map maker places shows as placed.
constexpr int CUSTOM_START_X = 6, CUSTOM_Y = 7;
constexpr uint32_t ROOM_NOT_DRESSED = 0x20;

void buildCustomMap(worldMap& m) {
  const int x = CUSTOM_START_X;
  for (int c = 0; c < ROOM_COLS; c++) {
    setPieza(m, x, CUSTOM_Y, 0, c, 5, PIEZA_WALL);
    setPieza(m, x, CUSTOM_Y, 0, c, 4, PIEZA_FLOOR);
  }
  for (int r = 0; r < 4; r++) {
    setPieza(m, x, CUSTOM_Y, 0, 0, r, PIEZA_WALL);
    setPieza(m, x, CUSTOM_Y, 0, 20, r, PIEZA_WALL);
  }
  roomRecord& rec = m.rooms[roomIndex(x, CUSTOM_Y, 0)];
  rec.flags = ROOM_NOT_DRESSED;
  rec.noStaticLight = 1;
  // Start markers 150..153: the host's body and the joining players' begin there.
  for (int i = 0; i < 4; i++) setPieza(m, x, CUSTOM_Y, 0, 18 - 2 * i, 4, withPiezaCode(PIEZA_FLOOR, 150 + i));
}
// ---- end of the editable custom map ----

struct BuiltInMap {
  const char* file;
  const char* name;
  int mapId;
  int mode;
};

// The twins carry the map ids and the game modes (mp_mode) the front end's lists expect: the
// chapters 0, racing 1, the arenas 2, the conquests 3, the home map 4, survival 5.
const BuiltInMap BUILT_IN_MAPS[] = {
    {"data/mapa.dat", "Morvak", MAP_ID_MAIN, 0},
    {"data/map_1.dat", "Chapter 1", 77182, 0},
    {"data/map_2.dat", "Chapter 2", 18274, 0},
    {"data/map_3.dat", "Chapter 3", 91726, 0},
    {"data/map_4.dat", "Chapter 4", 52628, 0},
    {"data/map_5.dat", "Chapter 5", 19283, 0},
    {"data/map_6.dat", "Chapter 6", 75116, 0},
    {"data/map_7.dat", "Chapter 7", 12345, 0},
    {"data/map_racing_1.dat", "Racing track", 17782, 1},
    {"data/map_arena_1.dat", "Arena", 88172, 2},
    {"data/map_arena_2.dat", "Second arena", 18265, 2},
    {"data/map_conquest_1.dat", "Conquest I", 92827, 3},
    {"data/map_conquest_2.dat", "Conquest II", 16263, 3},
    {"data/map_conquest_3.dat", "Conquest III", 28873, 3},
    {"data/map_survival_1.dat", "Survival", 42563, 5},
    {"data/map_home.dat", "Home", 33516, 4},
};

void genMaps(GenContext& ctx) {
  worldMap& m = theWorldMap;
  int index = 0;
  // Every map carries one type record per image of the decoration database.
  int keptTypeNum = decoTypeNum;
  decoTypeNum = SAMPLE_DECO_COUNT;
  for (const BuiltInMap& b : BUILT_IN_MAPS) {
    freeMapContents(m);
    clearWorldMap(m);
    // Codes that occur nowhere have no place (x -1): a cleared table would put every one of
    // them at room (0, 0, 0), col 0, row 0, where the twins' room stands.
    std::memset(m.locations.x, -1, sizeof m.locations.x);
    clearScriptedBossTail(m);
    if (index == 0) {
      buildSampleWorld(m);
      buildScriptedBossTail(ctx, m);
    } else if (b.mode == 2 || b.mode == 3) {
      buildTeamMap(m, b.mode == 3);
    } else if (b.mode == 5) {
      buildSurvivalMap(m);
    } else {
      buildTwin(m);
    }
    allocDecoTypes(decoTypes);
    fillSampleDecoTypes(decoTypes);
    m.mapId = b.mapId;
    setName(m.name, MAP_NAME_SIZE, b.name);
    setName(m.description, MAP_DESCRIPTION_SIZE, "A sample map of Morvak.");
    mapLoadSettings.gameModeByte = b.mode;
    // The packing's key comes from the random table: seed it so that the bytes never change.
    seedRnd(1000 + index++);
    std::string path = ctx.out(b.file);
    if (!saveMapFile(m, path.c_str())) {
      std::fprintf(stderr, "gencontent: cannot write %s\n", path.c_str());
      std::exit(1);
    }
  }
  freeMapContents(m);
  clearWorldMap(m);
  std::memset(m.locations.x, -1, sizeof m.locations.x);
  clearScriptedBossTail(m);
  buildCustomMap(m);
  allocDecoTypes(decoTypes);
  fillSampleDecoTypes(decoTypes);
  m.mapId = 0;
  setName(m.name, MAP_NAME_SIZE, "Custom map");
  setName(m.description, MAP_DESCRIPTION_SIZE, "A custom map of Morvak to edit.");
  mapLoadSettings.gameModeByte = 0;
  seedRnd(1000 + index);
  if (!saveMapFile(m, ctx.out("data/customMap.dat").c_str())) {
    std::fprintf(stderr, "gencontent: cannot write data/customMap.dat\n");
    std::exit(1);
  }
  freeMapContents(m);
  clearWorldMap(m);
  clearScriptedBossTail(m);
  freeDecoTypes(decoTypes);
  decoTypeNum = keptTypeNum;
  mapLoadSettings.gameModeByte = 0;
}

}  // namespace

static GenStep step("60_map", genMaps);
