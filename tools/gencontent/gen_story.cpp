// The sample world's short story: where its scripts play in the sample map and the types they
// name.
#include "gen_story.h"

#include <cstdio>
#include <cstring>

#include "game/rules/characters/item_types.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/world_map.h"
#include "gen_bosses.h"
#include "gen_chapter.h"
#include "gen_decos.h"
#include "gencontent.h"

namespace {

enum { UP = 0, DOWN = 1, LEFT = 2, RIGHT = 3 };

constexpr int WIZARD_ROOM_X = 12, WIZARD_ROOM_Y = 7;
constexpr int LADDER_COL = 3;  // by the wizard room's way in, far from the wizard (column 14)
constexpr int32_t ROOM_FLAG_NO_THIEF = 8;
constexpr int32_t LOCATION_OPENING = 2;

void floorRow(worldMap& m, int x) {
  for (int c = 0; c < ROOM_COLS; c++) setPieza(m, x, STORY_ROOM_Y, 0, c, 5, PIEZA_FLOOR);
}

void marker(worldMap& m, int x, int col, int code) {
  setPieza(m, x, STORY_ROOM_Y, 0, col, 5, withPiezaCode(PIEZA_FLOOR, code));
}

void place(worldMap& m, int x, const char* typeName, int px, int param) {
  addBichoPlacement(m.bichos[roomIndex(x, STORY_ROOM_Y, 0)], px, 480, findBichoType(&bichoTypes, typeName, 1), param);
}

// Room A: walled on the left, a floor whose column 3 is the ladder's top (a floor ladder pieza
// over the ladder up through the wizard room below), open on the right into room B above the
// floor. The first sword's markers lie along the floor going east: 13, 15 (the vision), 16 (the
// sword's location), 37 and 31.
void buildRoomA(worldMap& m) {
  const int x = STORY_ROOM_A_X;
  floorRow(m, x);
  for (int r = 0; r < ROOM_ROWS; r++) setPieza(m, x, STORY_ROOM_Y, 0, 0, r, PIEZA_WALL);
  for (int r = 0; r < 2; r++) setPieza(m, x, STORY_ROOM_Y, 0, 20, r, PIEZA_WALL);
  setPieza(m, x, STORY_ROOM_Y, 0, LADDER_COL, 5, PIEZA_FLOOR | PIEZA_LADDER);
  for (int r = 0; r < 5; r++) setPieza(m, WIZARD_ROOM_X, WIZARD_ROOM_Y, 0, LADDER_COL, r, PIEZA_LADDER);
  setPieza(m, WIZARD_ROOM_X, WIZARD_ROOM_Y, 0, LADDER_COL, 5, PIEZA_FLOOR | PIEZA_LADDER);
  marker(m, x, 5, 13);
  marker(m, x, 8, 15);
  marker(m, x, 11, 16);
  marker(m, x, 14, 37);
  marker(m, x, 17, 31);
  roomRecord& rec = m.rooms[roomIndex(x, STORY_ROOM_Y, 0)];
  rec.lampGroup = 4;
  rec.settings5[1] = 1;
  rec.connections[DOWN] = 1;
  rec.connections[RIGHT] = 1;
  m.rooms[roomIndex(WIZARD_ROOM_X, WIZARD_ROOM_Y, 0)].connections[UP] = 1;
  addDeco(m.decos[roomIndex(x, STORY_ROOM_Y, 0)], 360, 420, 0, SAMPLE_DECO_LAMP, 0);
  addDeco(m.decos[roomIndex(x, STORY_ROOM_Y, 0)], 840, 420, 0, SAMPLE_DECO_LAMP, 0);
}

// Room B: the hermit by the way in from room A, the lighthouse keeper at the far end, walled on
// the right; three rats and two bats between them, and the hints of markers 32 and 84. The
// quest-giver hint stands on the way in, before the hermit: it tells of him before he is used.
void buildRoomB(worldMap& m) {
  const int x = STORY_ROOM_B_X;
  floorRow(m, x);
  for (int r = 0; r < ROOM_ROWS; r++) setPieza(m, x, STORY_ROOM_Y, 0, 20, r, PIEZA_WALL);
  marker(m, x, 0, 32);
  marker(m, x, 18, 84);
  saiPlacementList& sais = m.sais[roomIndex(x, STORY_ROOM_Y, 0)];
  addSaiPlacement(sais, 1, 5, STORY_HERMIT_SAI, 0);
  addSaiPlacement(sais, 19, 5, STORY_KEEPER_SAI, 0);
  // The hermit's rats are the cellar's kind, without the grey rat's poisonous bite: his quest is
  // a new hero's first fight, with bare fists and no cure.
  place(m, x, "rata de bodega", 48 * 8 + 24, 1);
  place(m, x, "rata de bodega", 48 * 11 + 24, 0);
  place(m, x, "rata de bodega", 48 * 14 + 24, 1);
  place(m, x, "murcielago", 48 * 12 + 24, 0);
  place(m, x, "murcielago", 48 * 16 + 24, 0);
  roomRecord& rec = m.rooms[roomIndex(x, STORY_ROOM_Y, 0)];
  rec.lampGroup = 4;
  rec.settings5[1] = 1;
  rec.connections[LEFT] = 1;
  addDeco(m.decos[roomIndex(x, STORY_ROOM_Y, 0)], 480, 420, 0, SAMPLE_DECO_LAMP, 0);
  placeChallengeAltar(m, x, STORY_ROOM_Y, 0, 4);
}

}  // namespace

void buildStoryRooms(worldMap& m) {
  buildRoomA(m);
  buildRoomB(m);
  // The opening drops the body from the open cell above the start marker onto it.
  setPieza(m, 6, 7, 0, 4, 4, withPiezaCode(getPieza(m, 6, 7, 0, 4, 4), LOCATION_OPENING));
  // The thief keeps to the story's own room: items left lying elsewhere draw none.
  for (int i = 0; i < MAP_ROOM_COUNT; i++)
    if (i != roomIndex(STORY_ROOM_B_X, STORY_ROOM_Y, 0)) m.rooms[i].flags |= ROOM_FLAG_NO_THIEF;
}

void buildStorySais() {
  struct giver { int index; const char* name; int32_t quest, image, colour; };
  const giver givers[] = {
      {STORY_HERMIT_SAI, "ermitano", 1, 100, 0xFFB060},
      {STORY_KEEPER_SAI, "farero", 2, 101, 0x80C0FF},
  };
  for (const giver& g : givers) {
    saiType& t = saiTypes.records[g.index];
    std::memset(&t, 0, sizeof t);
    std::snprintf(t.name, sizeof t.name, "%s", g.name);
    t.kind = SAI_QUEST_GIVER;
    t.link = g.quest;
    t.image = t.editorImage = g.image;
    t.alignment = 2;
    t.flags = SAI_FLAG_HIDDEN_WHEN_QUEST_DONE;
    t.lightRadius = 110;
    t.colour = g.colour;
    if (g.index + 1 > saiTypes.count) saiTypes.count = g.index + 1;
  }
}

void buildStoryItems(itemType& oil) {
  oil.subtype = 29;  // a quest item: it drops only while a quest asks for it
  oil.maxStack = 10;
  oil.spellFlags = 0x80;  // never random loot
  oil.imageIndex = GEN_WEAPON_BOTTLE;
  oil.iconIndex = GEN_ICON_BOTTLE;
  oil.layerColour = 0xE0C040;  // the bottle's oil
  oil.basePrice = 5;
}

void buildStoryBichos() {
  const int32_t guard = findBichoType(&bichoTypes, "guardia", 1);
  bichoType& thief = addBicho("thief", BODY_HUMANOID, 0, 0, 0);
  thief = bichoTypes.records[guard];
  std::snprintf(thief.name, sizeof thief.name, "thief");
  std::snprintf(thief.name2, sizeof thief.name2, "thief");
  thief.bodyColor = 0x404060;
  thief.hpSingle = thief.hpMulti = 30;
  // The bat carries the lighthouse oil while the keeper's quest asks for it.
  bichoType& bat = bichoTypes.records[findBichoType(&bichoTypes, "murcielago", 1)];
  for (int k = 0; k < BICHO_LOOT_SLOTS; k++)
    if (!bat.lootItems[k]) {
      bat.lootItems[k] = findItemTypeByName("aceite de faro");
      bat.lootChance[k] = 1000;
      bat.lootMin[k] = bat.lootMax[k] = 1;
      break;
    }
}
