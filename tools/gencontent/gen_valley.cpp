// The sample custom map "maps/valley.dat": a start room with its dialogs and, beside it, a room
// of creatures and chests, so that the editor's dialog export and map report have content; above
// the start room the scripted boss's room, and past the store room a neutral creature's room, for
// the boss script editor and the creature customisation pages.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/files/file.h"
#include "engine/render/idb.h"
#include "engine/text/wtext.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/boss_script.h"
#include "game/rules/world/dialog_sets.h"
#include "game/rules/world/map_file.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/world_map.h"
#include "gen_decos.h"
#include "gen_bosses.h"
#include "gen_scripted_boss.h"
#include "gen_valley.h"
#include "gencontent.h"
#include "tools/common/idb_writer.h"

namespace {

constexpr int32_t VALLEY_POTION = 2000;
constexpr int32_t VALLEY_COINS = 9101;
constexpr int32_t VALLEY_SWORD = 1000;
constexpr int ENGLISH = 1, SPANISH = 0;

void walledRoom(worldMap& m, int x, int y, int z, bool leftWall, bool rightWall) {
  for (int c = 0; c < ROOM_COLS; c++) setPieza(m, x, y, z, c, 5, PIEZA_FLOOR);
  for (int r = 0; r < ROOM_ROWS; r++) {
    if (leftWall) setPieza(m, x, y, z, 0, r, PIEZA_WALL);
    if (rightWall) setPieza(m, x, y, z, 20, r, PIEZA_WALL);
  }
}

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "gencontent: %s\n", what.c_str());
  std::exit(1);
}

void placeCreature(worldMap& m, int room, const char* typeName, int px, int py) {
  addBichoPlacement(m.bichos[room], px, py, findBichoType(&bichoTypes, typeName, 1), 1);
}

// The boss room (6, 6, 0) lies above the start room, walled on both sides: a ladder at column 19
// climbs from the start room's floor through a hole in the boss room's floor, the bell stands
// beside it (column 18) and the scripted boss floats in the middle of the room.
constexpr int BOSS_ROOM_Y = 6;
constexpr int VALLEY_LADDER_COL = 19;
// The neutral room (8, 7, 0) lies east of the store room, whose east wall is open in rows 3 and 4.
constexpr int NEUTRAL_ROOM_X = 8;

void buildBossRoom(worldMap& m) {
  walledRoom(m, 6, BOSS_ROOM_Y, 0, true, true);
  setPieza(m, 6, BOSS_ROOM_Y, 0, VALLEY_LADDER_COL, 5, PIEZA_LADDER);
  for (int r = 0; r < 5; r++) setPieza(m, 6, 7, 0, VALLEY_LADDER_COL, r, PIEZA_LADDER);
  setPieza(m, 6, 7, 0, VALLEY_LADDER_COL, 5, PIEZA_FLOOR | PIEZA_LADDER);
  const int room = roomIndex(6, BOSS_ROOM_Y, 0);
  addSaiPlacement(m.sais[room], VALLEY_LADDER_COL - 1, 5, BOSS_BELL_SAI, 0);
  addBichoPlacement(m.bichos[room], ROOM_COLS * 48 / 2, 240, findBichoType(&bichoTypes, SCRIPTED_BOSS_TYPE, 1), 0);
}

void buildNeutralRoom(worldMap& m) {
  const int x = NEUTRAL_ROOM_X;
  walledRoom(m, x, 7, 0, false, true);
  for (int r = 3; r < 5; r++) setPieza(m, 7, 7, 0, 20, r, 0);
  setPieza(m, 7, 7, 0, 20, 5, PIEZA_FLOOR);
  for (int r = 0; r < 3; r++) setPieza(m, x, 7, 0, 0, r, PIEZA_WALL);
  m.rooms[roomIndex(7, 7, 0)].connections[3] = 1;
  m.rooms[roomIndex(x, 7, 0)].connections[2] = 1;
  placeCreature(m, roomIndex(x, 7, 0), VALLEY_NEUTRAL_TYPE, 504, 480);
}

// The map's own skins for its boss: twelve of 256 x 256, each a flat colour of its own on a
// transparent margin of 16 pixels, with the hit box, the contact box, the spell origin and the
// centre words set.
constexpr int VALLEY_SKIN = 256, VALLEY_SKIN_MARGIN = 16;
constexpr uint32_t VALLEY_SKIN_COLOURS[BOSS_SKIN_MAX] = {0xC04040, 0x40C040, 0x4040C0, 0xC0C040, 0xC040C0, 0x40C0C0,
                                                         0xE08020, 0x8020E0, 0x20E080, 0x806040, 0x404040, 0xE0E0E0};

void buildValleySkins(GenContext& ctx) {
  clearScriptedBossTail(theWorldMap);
  t_idbSource idb;
  for (int k = 0; k < BOSS_SKIN_MAX; k++) {
    std::vector<uint8_t> px(size_t(VALLEY_SKIN) * VALLEY_SKIN * 4, 0);
    for (int y = VALLEY_SKIN_MARGIN; y < VALLEY_SKIN - VALLEY_SKIN_MARGIN; y++)
      for (int x = VALLEY_SKIN_MARGIN; x < VALLEY_SKIN - VALLEY_SKIN_MARGIN; x++) {
        uint8_t* p = &px[(size_t(y) * VALLEY_SKIN + size_t(x)) * 4];
        p[0] = uint8_t(VALLEY_SKIN_COLOURS[k] >> 16);
        p[1] = uint8_t(VALLEY_SKIN_COLOURS[k] >> 8);
        p[2] = uint8_t(VALLEY_SKIN_COLOURS[k]);
        p[3] = 255;
      }
    idb.addTexture(VALLEY_SKIN, VALLEY_SKIN, 4, px);
    idb.addImage(k, 0, 0, VALLEY_SKIN, VALLEY_SKIN);
  }
  // Through a file: the map keeps the database as it holds it in memory.
  const std::vector<uint8_t> bytes = writeIdbBytes(idb, false, false);
  const std::string path = ctx.out("data/.valley_skins.tmp");
  genWriteFile(ctx, "data/.valley_skins.tmp", bytes.data(), bytes.size());
  {
    qv_file f;
    if (!f.openRead(path.c_str())) fail("cannot read " + path);
    idbBosses.load(f, false, "idb_bosses", true, false);
    f.close();
  }
  std::remove(path.c_str());
  const int32_t words[BOSS_SKIN_WORDS] = {1, 40, 40, 216, 240, 1, 64, 64, 192, 192, 128, 128, 128, 128};
  for (int k = 0; k < BOSS_SKIN_MAX; k++) std::memcpy(bossSkins[k].words, words, sizeof words);
}

// The start room (6, 7, 0) holds no creature: its markers 150..153 on the floor at the left,
// the stash location at the right. The room to its right holds three rats (their loot table
// has a potion, gold and an enchanted weapon), a bat (a sword) and two chests.
void buildValley(worldMap& m) {
  walledRoom(m, 6, 7, 0, true, false);
  walledRoom(m, 7, 7, 0, false, true);
  m.rooms[roomIndex(6, 7, 0)].connections[3] = 1;
  m.rooms[roomIndex(7, 7, 0)].connections[2] = 1;
  for (int i = 0; i < 4; i++) {
    int col = 1 + 2 * i;
    setPieza(m, 6, 7, 0, col, 5, withPiezaCode(PIEZA_FLOOR, 150 + i));
  }
  setPieza(m, 6, 7, 0, 17, 5, withPiezaCode(PIEZA_FLOOR, LOCATION_STASH));
  // The open middle the map editor's tests paint in: columns 8..13 of rows 2 and 3 are air over
  // a floor at row 4, with no marker or placement there.
  for (int col = 8; col <= 13; col++) setPieza(m, 6, 7, 0, col, 4, PIEZA_FLOOR);
  // Two white hanging lamps light it (the room is dressed by hand: flag 0x20), left and right
  // of the open middle.
  const int startRoom = roomIndex(6, 7, 0);
  m.rooms[startRoom].flags |= 0x20;
  addDeco(m.decos[startRoom], 336, 240, 0, SAMPLE_DECO_LAMP, 0);
  addDeco(m.decos[startRoom], 720, 240, 0, SAMPLE_DECO_LAMP, 0);
  // A lamp low over the start markers: the players who start there show in its light.
  addDeco(m.decos[startRoom], 216, 420, 0, SAMPLE_DECO_LAMP, 0);

  setDialogParagraph(m.mapDialogs.dialogs[0], u"Welcome to the valley. The rats below keep its chests.", ENGLISH);
  setDialogParagraph(m.mapDialogs.dialogs[0], u"Bienvenido al valle. Las ratas guardan sus cofres.", SPANISH);
  dialog& start = m.dialogs.edit(roomIndex(6, 7, 0)).dialogs[0];
  setDialogParagraph(start, u"The path east leads to the old store room.", ENGLISH);
  start.flag = 3;

  // The rune room (5, 7, 0), walled and reached from nowhere: its twelve dialogs are inscriptions in
  // runes, both language slots. They make the map large enough as served (about 10 KB) to
  // come to a joining client in three pieces or more.
  walledRoom(m, 5, 7, 0, true, true);
  uint32_t seed = 0x56A11E7;
  dialogSet& runes = m.dialogs.edit(roomIndex(5, 7, 0));
  for (int d = 0; d < DIALOG_SET_SIZE; d++)
    for (int slot : {ENGLISH, SPANISH}) {
      wchar text[DIALOG_PARAGRAPH_MAX + 1];
      const int length = 300;
      for (int i = 0; i < length; i++) {
        seed = seed * 1664525u + 1013904223u;
        text[i] = wchar(0x16A0 + (seed >> 16) % 75);
      }
      text[length] = 0;
      setDialogParagraph(runes.dialogs[d], text, slot);
    }

  const int store = roomIndex(7, 7, 0);
  const int chest = findSaiTypeIndex(&saiTypes, "cofre");
  placeCreature(m, store, "rata gris", 300, 480);
  placeCreature(m, store, "rata gris", 520, 480);
  placeCreature(m, store, "rata gris", 700, 480);
  placeCreature(m, store, "murcielago", 450, 320);
  saiPlacement* potions = addSaiPlacement(m.sais[store], 14, 5, chest, 0);
  potions->param = VALLEY_POTION;
  potions->count = 3;
  saiPlacement* coins = addSaiPlacement(m.sais[store], 17, 5, chest, 0);
  coins->param = VALLEY_COINS;
  coins->count = 50;

  buildBossRoom(m);
  buildNeutralRoom(m);
}

void genValley(GenContext& ctx) {
  worldMap& m = theWorldMap;
  if (!findItemType(VALLEY_POTION) || !findItemType(VALLEY_COINS) || !findItemType(VALLEY_SWORD) || findSaiTypeIndex(&saiTypes, "cofre") < 0) {
    std::fprintf(stderr, "gencontent: the valley's chest items are missing\n");
    std::exit(1);
  }
  int keptTypeNum = decoTypeNum;
  decoTypeNum = SAMPLE_DECO_COUNT;
  freeMapContents(m);
  clearWorldMap(m);
  // Codes that occur nowhere have no place (x -1), as on the built-in maps.
  std::memset(m.locations.x, -1, sizeof m.locations.x);
  buildValley(m);
  buildValleySkins(ctx);
  allocDecoTypes(decoTypes);
  fillSampleDecoTypes(decoTypes);
  m.mapId = 0;  // a custom map: no built-in id
  // The map carries its own creature types: its bat may drop a sword (an equippable item). The
  // sample world's bat keeps its empty loot table.
  bichoType& bat = bichoTypes.records[findBichoType(&bichoTypes, "murcielago", 1)];
  const bichoType keptBat = bat;
  bat.lootItems[0] = findItemType(VALLEY_SWORD);
  bat.lootChance[0] = 250;
  bat.lootMin[0] = bat.lootMax[0] = 1;
  widen(m.name, MAP_NAME_SIZE, "Valley");
  widen(m.description, MAP_DESCRIPTION_SIZE, "A custom map of Morvak to edit.");
  mapLoadSettings.gameModeByte = 0;
  // The packing's key comes from the random table: seeded, the bytes never change.
  seedRnd(2000);
  std::string path = ctx.out("maps/valley.dat");
  if (!saveMapFile(m, path.c_str())) {
    std::fprintf(stderr, "gencontent: cannot write %s\n", path.c_str());
    std::exit(1);
  }
  // Its play-only twin, the file the custom-map lists offer for play.
  m.editLocked = 1;
  seedRnd(2001);
  path = ctx.out("maps/valley.map");
  if (!saveMapFile(m, path.c_str())) {
    std::fprintf(stderr, "gencontent: cannot write %s\n", path.c_str());
    std::exit(1);
  }
  m.editLocked = 0;
  bat = keptBat;
  clearScriptedBossTail(m);
  freeMapContents(m);
  clearWorldMap(m);
  freeDecoTypes(decoTypes);
  decoTypeNum = keptTypeNum;
}

}  // namespace

static GenStep step("61_valley", genValley);
