// The room edit rules, the edit-mode preparation and the automatic decoration, on fixture rooms of
// a built sample world: what each edit checks and changes, what it refuses with which text, and
// what the dressing and the generators put in the map.
#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/characters/mp_records.h"
#include "game/session/shell/resources.h"
#include "game/rules/world/auto_deco.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/room_dressing.h"
#include "game/rules/world/room_edit.h"
#include "tests/common/sample_content.h"

namespace {

constexpr int X = 3, Y = 3, Z = 0;
constexpr uint32_t OPEN = 0, FLOOR = 1, WALL = 2;
constexpr int LEVER = 60, LEVEL_DOOR = 50, CHEST = 1;

// Room (3, 3, 0) of the built sample world, emptied: walls along row 5 and in columns 0 and 20,
// open elsewhere; the rooms above and below open with a wall row at their bottom. The first
// character stands in the start room, as the rules need it.
struct RoomEdit : SampleWorldTest {
  room* r = nullptr;
  void SetUp() override {
    SampleWorldTest::SetUp();
    newGameWorld(&gameCore, 0);
    players.seats[0].queue.muted = 0;
    // Sai kinds at the indices the rules and the dressing name.
    saiTypes.count = 300;
    for (int i : {2, 3, 4, 5, 6, 7, 37, 38, 39, 41, 43, 61, 133, 135}) saiTypes.records[i].kind = SAI_LAMP;
    saiTypes.records[CHEST].kind = SAI_CHEST;
    saiTypes.records[LEVER].kind = SAI_LEVER;
    saiTypes.records[LEVEL_DOOR].kind = SAI_LEVEL_DOOR;
    saiTypes.records[LEVEL_DOOR + 1].kind = SAI_LEVEL_DOOR;
    saiTypes.records[72].kind = SAI_BLOW_DOOR;
    for (int y : {Y - 1, Y, Y + 1})
      for (int c = 0; c < ROOM_COLS; c++)
        for (int row = 0; row < ROOM_ROWS; row++) {
          const bool wall = row == 5 || (y == Y && (c == 0 || c == 20));
          setPieza(theWorldMap, X, y, Z, c, row, wall ? WALL : OPEN);
        }
    r = getRoom(&rooms, X, Y, Z);
    ASSERT_NE(r, nullptr);
    refresh();
  }
  void refresh() { copyRoomFromMap(theWorldMap, X, Y, Z, r->terrain); }
  pieza at(int c, int row, int y = Y) const { return getPieza(theWorldMap, X, y, Z, c, row); }
  void set(int c, int row, pieza p, int y = Y) {
    setPieza(theWorldMap, X, y, Z, c, row, p);
    refresh();
  }
  bichoPlacementList& bichos() { return theWorldMap.bichos[roomIndex(X, Y, Z)]; }
  saiPlacementList& sais() { return theWorldMap.sais[roomIndex(X, Y, Z)]; }
  // The refusal texts queued since the last call, as error-dictionary line numbers.
  std::vector<std::u16string> texts() {
    playerMessageQueue& q = players.seats[0].queue;
    std::vector<std::u16string> out;
    for (int i = 0; i < PLAYER_MESSAGE_MAX; i++)
      if (q.kinds[i] == MESSAGE_KIND_TEXT && uint32_t(q.extras[i]) == 0xFF8080) out.emplace_back(q.texts[i]);
    clearPlayerMessageQueue(q);
    q.muted = 0;
    return out;
  }
  static std::u16string line(int n) { return gameText(DICTIO_ERROR, n); }
  // Everything an edit of this room could touch: its cells and its neighbours', the room
  // records, the placements, the decorations and the locations.
  std::vector<uint8_t> snapshot() const {
    std::vector<uint8_t> s;
    auto add = [&](const void* p, size_t n) {
      const uint8_t* b = static_cast<const uint8_t*>(p);
      s.insert(s.end(), b, b + n);
    };
    for (int dx = -1; dx <= 1; dx++)
      for (int dy = -1; dy <= 1; dy++)
        for (int z : {0, 1}) {
          const int i = roomIndex(X + dx, Y + dy, z);
          add(theWorldMap.piezas[i], sizeof theWorldMap.piezas[i]);
          add(&theWorldMap.rooms[i], sizeof theWorldMap.rooms[i]);
          const bichoPlacementList& b = theWorldMap.bichos[i];
          add(&b.count, sizeof b.count);
          if (b.items) add(b.items, sizeof(bichoPlacement) * size_t(b.count));
          const saiPlacementList& sp = theWorldMap.sais[i];
          add(&sp.count, sizeof sp.count);
          if (sp.items) add(sp.items, sizeof(saiPlacement) * size_t(sp.count));
          const decoList& d = theWorldMap.decos[i];
          add(&d.count, sizeof d.count);
          if (d.items) add(d.items, sizeof(decoItem) * size_t(d.count));
        }
    add(&theWorldMap.locations, sizeof theWorldMap.locations);
    return s;
  }
};

// Builder's feet at column c of row 4 (the open row over the wall row).
int feetX(int c) { return 48 * c + 24; }
constexpr int FEET_Y = 400;

TEST_F(RoomEdit, TestModeChangesNothingForAnyKind) {
  set(5, 4, FLOOR);
  addBichoPlacement(bichos(), feetX(8), FEET_Y, 1, 0);
  addSaiPlacement(sais(), 12, 4, LEVER, 1);
  refresh();
  const int kinds[] = {1, 2, 3, 4, 6, 8, 9, 10, 11, 12, 13, 14, 15, 17, 21, 30, 32, 99};
  for (int kind : kinds) {
    for (int c : {4, 8, 12}) {
      const std::vector<uint8_t> before = snapshot();
      const uint32_t hidden = creaturesHidden;
      applyRoomEdit(r, 0, feetX(c), FEET_Y, 1, kind, LEVEL_DOOR);
      EXPECT_EQ(snapshot(), before) << "kind " << kind << " at column " << c;
      EXPECT_EQ(creaturesHidden, hidden);
    }
  }
  // Code 174 in test mode leaves the room's other 174 in place.
  set(3, 4, withPiezaCode(OPEN, 174));
  const std::vector<uint8_t> before = snapshot();
  EXPECT_EQ(placeFigureInRoom(r, 0, 9, 4, 1, 174), 1);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(RoomEdit, RefusalsQueueOneTextAndChangeNothing) {
  struct row {
    const char* what;
    int line;
    std::function<void(RoomEdit&)> prepare;
    std::function<int(RoomEdit&)> edit;
  };
  const row rows[] = {
      {"column 0 of a room at x 0", 81, [](RoomEdit& t) { t.r->x = 0; },
       [](RoomEdit& t) { return applyRoomEdit(t.r, 1, feetX(1), FEET_Y, -1, EDIT_WALL_BESIDE, 0); }},
      {"a ladder at the edge", 82, nullptr,
       [](RoomEdit& t) { return applyRoomEdit(t.r, 1, feetX(20), FEET_Y, 1, EDIT_LADDER, 0); }},
      {"a locked room", 97, [](RoomEdit&) { theWorldMap.rooms[roomIndex(X, Y, Z)].kind = 6; },
       [](RoomEdit& t) { return applyRoomEdit(t.r, 1, feetX(5), FEET_Y, 1, EDIT_WALL_BESIDE, 0); }},
      {"a floor over a door two rows down", 101, [](RoomEdit& t) { t.set(5, 0, 0x202, Y + 1); },
       [](RoomEdit& t) { return applyRoomEdit(t.r, 1, feetX(5), FEET_Y, 1, EDIT_FLOOR, 0); }},
      {"a wall on a door", 116, [](RoomEdit& t) { t.set(6, 4, 0x200); },
       [](RoomEdit& t) { return applyRoomEdit(t.r, 1, feetX(5), FEET_Y, 1, EDIT_WALL_BESIDE, 0); }},
      {"a wall on a mark", 124, [](RoomEdit& t) { t.set(6, 4, withPiezaCode(OPEN, 40)); },
       [](RoomEdit& t) { return applyRoomEdit(t.r, 1, feetX(5), FEET_Y, 1, EDIT_WALL_BESIDE, 0); }},
      {"a unique code changed", 96, [](RoomEdit& t) { t.set(6, 4, withPiezaCode(OPEN, 151)); },
       [](RoomEdit& t) { return placeFigureInRoom(t.r, 1, 6, 4, 0, 40); }},
      {"a fifth plate", 137,
       [](RoomEdit& t) {
         for (int c : {2, 3, 4, 5}) t.set(c, 2, withPiezaCode(OPEN, 158));
       },
       [](RoomEdit& t) { return placeFigureInRoom(t.r, 1, 9, 4, 0, 158); }},
      {"a creature on another type", 88, [](RoomEdit& t) { addBichoPlacement(t.bichos(), feetX(8), FEET_Y, 2, 0); },
       [](RoomEdit& t) { return placeBichoInRoom(t.r, 1, feetX(8) + 4, FEET_Y, 1, 1, -1); }},
      {"a creature in a wall", 93, nullptr, [](RoomEdit& t) { return placeBichoInRoom(t.r, 1, 20, FEET_Y, 1, 1, -1); }},
      {"a full creature list", 134,
       [](RoomEdit& t) {
         for (int i = 0; i < PLACEMENT_MAX; i++) addBichoPlacement(t.bichos(), 100 + i, 100, 2, 0);
       },
       [](RoomEdit& t) { return placeBichoInRoom(t.r, 1, feetX(10), FEET_Y, 1, 1, -1); }},
      {"lamps too close in one region", 85, [](RoomEdit& t) { addSaiPlacement(t.sais(), 4, 4, 2, 0); },
       [](RoomEdit& t) { return placeSaiInRoom(t.r, 1, 8, 4, 2, -1); }},
      {"no creature to turn", 89, nullptr,
       [](RoomEdit& t) { return applyRoomEdit(t.r, 1, feetX(10), FEET_Y, 1, EDIT_TURN_CREATURE, 0); }},
      {"a plate start code out of its game", 100, nullptr, [](RoomEdit& t) { return placeFigureInRoom(t.r, 1, 9, 4, 0, 156); }},
      {"a door opened by blows outside a wall", 133, nullptr, [](RoomEdit& t) { return placeSaiInRoom(t.r, 1, 9, 4, 72, -1); }},
  };
  for (const row& rw : rows) {
    SCOPED_TRACE(rw.what);
    texts();
    if (rw.prepare) rw.prepare(*this);
    const std::vector<uint8_t> before = snapshot();
    EXPECT_EQ(rw.edit(*this), 0);
    EXPECT_EQ(snapshot(), before);
    const std::vector<std::u16string> queued = texts();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0], line(rw.line));
    // Back to the plain fixture room for the next row.
    TearDown();
    SetUp();
  }
}

TEST_F(RoomEdit, WallsFloorsLaddersAndDoorsComeAndGo) {
  // Kind 1 on a wall erases it to a floor; again raises it.
  set(6, 4, WALL);
  EXPECT_EQ(applyRoomEdit(r, 1, feetX(5), FEET_Y, 1, EDIT_WALL_BESIDE, 0), 1);
  EXPECT_EQ(at(6, 4) & 15, FLOOR);
  EXPECT_EQ(applyRoomEdit(r, 1, feetX(5), FEET_Y, 1, EDIT_WALL_BESIDE, 0), 1);
  EXPECT_EQ(at(6, 4) & 15, WALL);

  // Erasing the wall under a chest leaves a floor under the chest.
  set(9, 3, WALL);
  addSaiPlacement(sais(), 9, 2, CHEST, 0);
  EXPECT_EQ(applyRoomEdit(r, 1, feetX(9), 3 * 80 + 80 + 80, 1, EDIT_WALL_ABOVE, 0), 1);
  EXPECT_EQ(at(9, 3) & 15, OPEN);
  EXPECT_EQ(at(9, 2) & 15, FLOOR);

  // Kind 3 on the bottom row digs the wall below away: row 0 of the room below, whose border
  // columns follow.
  set(4, 5, FLOOR);
  set(4, 0, WALL, Y + 1);
  EXPECT_EQ(applyRoomEdit(r, 1, feetX(4), 6 * 80, 1, EDIT_FLOOR, 0), 1);
  EXPECT_EQ(at(4, 5) & 15, OPEN);
  EXPECT_EQ(at(4, 0, Y + 1) & 15, FLOOR);
  // ... and fills it again, in the room below, without stopping the program.
  set(4, 0, OPEN, Y + 1);
  set(4, 5, OPEN);
  EXPECT_EQ(applyRoomEdit(r, 1, feetX(4), 6 * 80, 1, EDIT_FLOOR, 0), 1);
  EXPECT_EQ(at(4, 0, Y + 1) & 15, WALL);

  // A ladder added at row 0 opens row 5 of the room above; removed at its foot, it goes whole.
  set(7, 0, OPEN);
  set(7, 5, WALL, Y - 1);
  EXPECT_EQ(applyRoomEdit(r, 1, feetX(7), 80, 1, EDIT_LADDER, 0), 1);
  EXPECT_TRUE(at(7, 0) & PIEZA_LADDER);
  EXPECT_EQ(at(7, 5, Y - 1) & 15, FLOOR);
  set(7, 1, at(7, 1) | PIEZA_LADDER);
  set(7, 5, at(7, 5, Y - 1) | PIEZA_LADDER, Y - 1);
  EXPECT_EQ(applyRoomEdit(r, 1, feetX(7), 160, 1, EDIT_LADDER, 0), 1);
  EXPECT_FALSE(at(7, 1) & PIEZA_LADDER);
  EXPECT_FALSE(at(7, 0) & PIEZA_LADDER);
  EXPECT_FALSE(at(7, 5, Y - 1) & PIEZA_LADDER);

  // Kind 30 sets a door under a wall and takes it away.
  set(11, 3, WALL);
  EXPECT_EQ(applyRoomEdit(r, 1, feetX(10), FEET_Y, 1, EDIT_DOOR_BESIDE, 0), 1);
  EXPECT_EQ(at(11, 4) & 0x20F, 0x202u);
  EXPECT_EQ(applyRoomEdit(r, 1, feetX(10), FEET_Y, 1, EDIT_DOOR_BESIDE, 0), 1);
  EXPECT_EQ(at(11, 4) & 0x20F, FLOOR);

  // Styles are stored by apply mode only.
  EXPECT_EQ(applyRoomEdit(r, 1, feetX(10), FEET_Y, 1, 14 + 3, 0), 1);
  EXPECT_EQ(theWorldMap.rooms[roomIndex(X, Y, Z)].autodeco, 3);
}

TEST_F(RoomEdit, LevelDoorsPairWithLevelZero) {
  for (int z : {0, 1, 2}) {
    SCOPED_TRACE(z);
    const int other = z == 0 ? 1 : 0;
    room* here = getRoom(&rooms, X, Y, z);
    ASSERT_TRUE(here);
    EXPECT_EQ(applyRoomEdit(here, 1, feetX(6), FEET_Y, 1, EDIT_LEVEL_DOOR, LEVEL_DOOR), 1);
    int index = -1;
    EXPECT_TRUE(findSaiPlacementOfKind(X, Y, z, 6, 4, SAI_LEVEL_DOOR, &index));
    EXPECT_EQ(theWorldMap.sais[roomIndex(X, Y, z)].items[index].type, z == 0 ? LEVEL_DOOR : LEVEL_DOOR + 1);
    EXPECT_TRUE(findSaiPlacementOfKind(X, Y, other, 6, 4, SAI_LEVEL_DOOR, &index));
    EXPECT_EQ(getPieza(theWorldMap, X, Y, other, 6, 4) & 15, FLOOR);
    EXPECT_EQ(applyRoomEdit(here, 1, feetX(6), FEET_Y, 1, EDIT_LEVEL_DOOR, LEVEL_DOOR), 1);
    EXPECT_FALSE(findSaiPlacementOfKind(X, Y, z, 6, 4, SAI_LEVEL_DOOR, nullptr));
    EXPECT_FALSE(findSaiPlacementOfKind(X, Y, other, 6, 4, SAI_LEVEL_DOOR, nullptr));
  }
  // A door type at the table's end is refused without a text.
  texts();
  EXPECT_EQ(applyRoomEdit(r, 1, feetX(6), FEET_Y, 1, EDIT_LEVEL_DOOR, saiTypes.count - 1), 0);
  EXPECT_TRUE(texts().empty());
}

TEST_F(RoomEdit, CreaturesHideAndComeBack) {
  addBichoPlacement(bichos(), feetX(8), FEET_Y, findBichoType(&bichoTypes, "rata gris", 1), 0);
  initRoomCreatures(r, 1);
  auto worldCreatures = [&] {
    int n = 0;
    for (int i = 0; i < r->bichos.count; i++) n += r->bichos.bichos[i]->protaId == 0;
    return n;
  };
  ASSERT_EQ(worldCreatures(), 1);
  EXPECT_EQ(applyRoomEdit(r, 1, feetX(3), FEET_Y, 1, EDIT_CREATURES, 0), 1);
  EXPECT_EQ(worldCreatures(), 0);
  EXPECT_EQ(creaturesHidden, 1u);
  EXPECT_EQ(applyRoomEdit(r, 1, feetX(3), FEET_Y, 1, EDIT_CREATURES, 0), 1);
  EXPECT_EQ(worldCreatures(), 1);
  EXPECT_EQ(creaturesHidden, 0u);
}

TEST_F(RoomEdit, FigureCodes) {
  // A unique code moves: its earlier place loses it.
  EXPECT_EQ(placeFigureInRoom(r, 1, 5, 4, 0, 150), 1);
  EXPECT_EQ(placeFigureInRoom(r, 1, 9, 4, 0, 150), 1);
  EXPECT_EQ(piezaCodeOf(at(5, 4)), 0);
  EXPECT_EQ(piezaCodeOf(at(9, 4)), 150);
  int lx, ly, lz, lc, lr;
  ASSERT_TRUE(findLocation(150, &lx, &ly, &lz, &lc, &lr, 0));
  EXPECT_EQ(lc, 9);
  // 174 keeps one per room.
  EXPECT_EQ(placeFigureInRoom(r, 1, 3, 4, 0, 174), 1);
  EXPECT_EQ(placeFigureInRoom(r, 1, 12, 4, 0, 174), 1);
  EXPECT_EQ(piezaCodeOf(at(3, 4)), 0);
  EXPECT_EQ(piezaCodeOf(at(12, 4)), 174);
  // A ladder code goes up the whole ladder.
  for (int row : {2, 3, 4}) set(15, row, PIEZA_LADDER);
  EXPECT_EQ(placeFigureInRoom(r, 1, 15, 4, 0, 25), 1);
  for (int row : {2, 3, 4}) EXPECT_EQ(piezaCodeOf(at(15, row)), 25) << row;
  EXPECT_EQ(piezaCodeOf(at(15, 1)), 0);
}

TEST_F(RoomEdit, CreaturePlacementsAndThePlacedTypes) {
  const int rat = findBichoType(&bichoTypes, "rata gris", 1);
  EXPECT_EQ(placeBichoInRoom(r, 1, feetX(8), FEET_Y, 1, rat, -1), 1);
  ASSERT_EQ(bichos().count, 1);
  EXPECT_EQ(bichos().items[0].param & 1, 1);
  auto placedTypes = [] {
    std::vector<int> out;
    for (int i = 0; i < bichoTypes.count; i++)
      if (bichoTypes.records[i].intParam128) out.push_back(i);
    return out;
  };
  // Every type placed somewhere on the sample map, and the rat.
  std::vector<int> placed = placedTypes();
  EXPECT_NE(std::find(placed.begin(), placed.end(), rat), placed.end());
  for (int t : placed) {
    bool found = false;
    for (int i = 0; i < MAP_ROOM_COUNT && !found; i++)
      for (int k = 0; k < theWorldMap.bichos[i].count; k++) found = found || theWorldMap.bichos[i].items[k].type == t;
    EXPECT_TRUE(found) << t;
  }
  // Placed again on itself, the placement goes.
  EXPECT_EQ(placeBichoInRoom(r, 1, feetX(8) + 4, FEET_Y, 1, rat, -1), 1);
  EXPECT_EQ(bichos().count, 0);
}

TEST_F(RoomEdit, ValidationDropsWhatNoLongerFitsAndMarksEveryRoom) {
  const int rat = findBichoType(&bichoTypes, "rata gris", 1);
  // Two creatures in a wall, one on the floor: both walled ones go, whatever their order.
  set(6, 4, WALL);
  set(7, 4, WALL);
  addBichoPlacement(bichos(), feetX(6), FEET_Y, rat, 0);
  addBichoPlacement(bichos(), feetX(7), FEET_Y, rat, 0);
  addBichoPlacement(bichos(), feetX(12), FEET_Y, rat, 0);
  // A door flag under a wall stays; one under open space goes.
  set(3, 3, WALL);
  set(3, 4, 0x200);
  set(9, 4, 0x200);
  validateRoomPlacements(r);
  ASSERT_EQ(bichos().count, 1);
  EXPECT_EQ(bichos().items[0].x, feetX(12));
  EXPECT_TRUE(at(3, 4) & 0x200);
  EXPECT_FALSE(at(9, 4) & 0x200);
  validateRoomPlacements(r);
  for (int i = 0; i < MAP_ROOM_COUNT; i++)
    if (theWorldMap.roomListed[i]) ASSERT_EQ(theWorldMap.rooms[i].flags & 0x3E, 14u) << i;
  EXPECT_EQ(theWorldMap.difficulty, 2);
}

TEST_F(RoomEdit, DressingByStyle) {
  roomRecord& rec = theWorldMap.rooms[roomIndex(X, Y, Z)];
  // Style 2: the mine's look, and its second background on a run of five floors under walls.
  rec.autodeco = 2;
  for (int c = 2; c <= 6; c++) set(c, 3, WALL), set(c, 4, FLOOR);
  for (int c = 10; c <= 13; c++) set(c, 3, WALL), set(c, 4, FLOOR);
  dressRoom(r);
  EXPECT_EQ(rec.tileset, 0);
  EXPECT_EQ(rec.music, 1);
  EXPECT_EQ(at(4, 4) >> 24 & 0x3F, 8u);
  EXPECT_EQ(at(11, 4) >> 24 & 0x3F, 3u);
  EXPECT_EQ(at(15, 2) >> 24 & 0x3F, 3u);
  EXPECT_TRUE(at(15, 2) & 0x100);
  EXPECT_GT(theWorldMap.decos[roomIndex(X, Y, Z)].count, 0);

  // Lamps of style 0 by their surroundings.
  rec.autodeco = 0;
  struct lampCase {
    int col, row, type;
  };
  set(16, 1, WALL);  // a ceiling over (16, 2)
  set(14, 4, WALL);  // a wall left of (15, 4)
  set(18, 2, WALL), set(18, 1, WALL);  // a left wall and no ceiling over (19, 2)
  set(9, 2, PIEZA_LADDER);
  const lampCase lamps[] = {{12, 2, 6}, {16, 2, 7}, {15, 4, 3}, {9, 2, 5}, {19, 3, 4}};
  for (const lampCase& l : lamps) addSaiPlacement(sais(), l.col, l.row, 2, 0);
  dressRoom(r);
  for (const lampCase& l : lamps) {
    saiPlacement* p = findPlacement(sais(), l.col, l.row);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->type, l.type) << l.col << ", " << l.row;
  }
  // Style 4 takes 43 for every lamp; an index that is no lamp keeps the placement as it is.
  rec.autodeco = 4;
  dressRoom(r);
  for (const lampCase& l : lamps) EXPECT_EQ(findPlacement(sais(), l.col, l.row)->type, 43);
  saiTypes.records[43].kind = 0;
  rec.autodeco = 7;
  saiTypes.records[41].kind = 0;
  dressRoom(r);
  for (const lampCase& l : lamps) EXPECT_EQ(findPlacement(sais(), l.col, l.row)->type, 43);

  // Code decorations.
  rec.autodeco = 3;
  set(8, 4, withPiezaCode(OPEN, 164));
  dressRoom(r);
  const decoList& d = theWorldMap.decos[roomIndex(X, Y, Z)];
  bool torch = false;
  for (int i = 0; i < d.count; i++) torch = torch || (d.items[i].type == 250 && d.items[i].x == 48 * 8 + 18 && d.items[i].y == 412);
  EXPECT_TRUE(torch);

  // A room marked as dressed by hand keeps everything.
  rec.flags = 0x20;
  rec.autodeco = 2;
  const std::vector<uint8_t> before = snapshot();
  dressRoom(r);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(RoomEdit, GeneratorsClearWhatTheyAdd) {
  for (int c = 2; c <= 18; c++) set(c, 4, FLOOR);
  set(10, 3, WALL);
  decoList& d = theWorldMap.decos[roomIndex(X, Y, Z)];
  addDeco(d, 5, 5, 0, 1, 0);
  addDeco(d, 6, 6, 0, 221, 0);  // placed by hand: the clear takes it too
  const int before = d.count;
  struct gen {
    const char* name;
    void (*run)(int add);
  };
  const gen gens[] = {
      {"elfs", [](int add) { autoDecoElfs(add, X, Y, Z); }},
      {"type 5", [](int add) { autoDecoType5(add, X, Y, Z); }},
      {"mine", [](int add) { autoDecoMine(add, X, Y, Z, 1); }},
      {"type 6", [](int add) { autoDecoType6(add, X, Y, Z); }},
  };
  for (const gen& g : gens) {
    SCOPED_TRACE(g.name);
    g.run(1);
    g.run(0);
    int plain = 0;
    for (int i = 0; i < d.count; i++) plain += d.items[i].type == 1;
    EXPECT_EQ(plain, 1);
  }
  EXPECT_EQ(d.count, before - 1);
}

TEST_F(RoomEdit, HallsAreFramedOnceFromFourToNine) {
  for (int width : {3, 4, 9, 10}) {
    SCOPED_TRACE(width);
    TearDown();
    SetUp();
    // A hall of open piezas in row 3 between walls, with a ceiling over it and a floor under it.
    const int c0 = 2, c1 = c0 + width - 1;
    for (int c = 0; c < ROOM_COLS; c++) set(c, 2, WALL), set(c, 4, FLOOR);
    set(c0 - 1, 3, WALL);
    set(c1 + 1, 3, WALL);
    for (int c = c0; c <= c1; c++) set(c, 3, OPEN);
    for (int c = c0; c <= c1; c++) set(c, 4, FLOOR);
    set(c0 - 1, 4, WALL);
    set(c1 + 1, 4, WALL);
    frameHall(X, Y, Z, c0, 3);
    const bool framed = width >= 4 && width <= 9;
    EXPECT_EQ(at(c0, 3) >> 24 & 0x3F, framed ? 6u : 0u);
    if (framed) {
      EXPECT_EQ(at(c1, 3) >> 24 & 0x3F, 7u);
      EXPECT_EQ(at(c0 + 1, 3) >> 24 & 0x3F, 5u);
      const pieza once = at(c0, 3);
      const int decos = theWorldMap.decos[roomIndex(X, Y, Z)].count;
      frameHall(X, Y, Z, c0, 3);
      EXPECT_EQ(at(c0, 3), once);
      EXPECT_EQ(theWorldMap.decos[roomIndex(X, Y, Z)].count, decos);
    }
  }
}

TEST_F(RoomEdit, VariedDecorations) {
  for (int c = 1; c < 20; c++) set(c, 4, FLOOR), set(c, 3, c % 3 ? OPEN : WALL);
  // The same decorations whatever the table's cursor was.
  std::vector<decoItem> first;
  for (int cursor : {0, 517}) {
    seedRnd(cursor);
    autoDecoVaried(0, X, Y, Z);
    const decoList& d = theWorldMap.decos[roomIndex(X, Y, Z)];
    std::vector<decoItem> now(d.items, d.items + d.count);
    if (first.empty()) {
      first = now;
      EXPECT_FALSE(first.empty());
    } else {
      ASSERT_EQ(now.size(), first.size());
      EXPECT_EQ(std::memcmp(now.data(), first.data(), now.size() * sizeof(decoItem)), 0);
    }
  }
  for (int style : {3, 7}) {
    theWorldMap.decos[roomIndex(X, Y, Z)].count = 0;
    autoDecoVaried(style, X, Y, Z);
    EXPECT_EQ(theWorldMap.decos[roomIndex(X, Y, Z)].count, 0) << style;
  }
  // The type-5 floor at column 0 gets its left support at x -24.
  set(0, 4, FLOOR);
  theWorldMap.decos[roomIndex(X, Y, Z)].count = 0;
  autoDecoType5(1, X, Y, Z);
  const decoList& d = theWorldMap.decos[roomIndex(X, Y, Z)];
  bool left = false;
  for (int i = 0; i < d.count; i++) left = left || (d.items[i].type == 102 && d.items[i].x == -24);
  EXPECT_TRUE(left);
}

TEST_F(RoomEdit, WhereVariedDecorationsFit) {
  set(5, 4, FLOOR);
  set(5, 3, WALL);
  set(6, 4, FLOOR);
  set(6, 3, WALL);
  set(8, 4, FLOOR | PIEZA_LADDER);
  set(10, 4, FLOOR);
  addSaiPlacement(sais(), 10, 4, LEVEL_DOOR, 0);
  set(12, 4, FLOOR);
  addSaiPlacement(sais(), 12, 4, LEVER, 0);
  struct row {
    int kind, col, fits;
  };
  const row rows[] = {
      {0, 5, 1},    {0, 7, 0},  {0, 8, 0},   {108, 5, 1}, {40, 5, 1}, {40, 20, 0}, {22, 5, 1}, {22, 7, 0},
      {3, 10, 0},   {3, 12, 1}, {109, 10, 1}, {42, 12, 0}, {42, 10, 1}, {116, 5, 0}, {99, 21, 1}, {106, 7, 0},
  };
  for (const row& rw : rows) EXPECT_EQ(decoracion_variada_tile(rw.kind, X, Y, Z, rw.col, 4), rw.fits) << rw.kind << " at " << rw.col;
}

TEST_F(RoomEdit, TypeSixVisitsEachPlainDecorationOnce) {
  decoList& d = theWorldMap.decos[roomIndex(X, Y, Z)];
  for (int i = 0; i < DECOMAX; i++) addDeco(d, 100 + i, 300, 0, 0, 0);
  std::srand(7);
  autoDecoType6(1, X, Y, Z);
  int plain = 0, companions = 0;
  for (int i = 0; i < d.count; i++) {
    plain += d.items[i].type == 0;
    companions += d.items[i].type == 230;
  }
  EXPECT_EQ(plain, DECOMAX);
  EXPECT_GT(companions, 0);
  EXPECT_LE(companions, DECOMAX);
  EXPECT_GT(d.capacity, DECOMAX);
}

}  // namespace

namespace {

TEST_F(RoomEdit, ChestsAndSwitchesTakeTheItemsLaidOnThem) {
  itemType* coin = findItemTypeByName(&itemTypes, "coin");
  ASSERT_TRUE(coin);
  addSaiPlacement(sais(), 5, 4, CHEST, 0);
  addSaiPlacement(sais(), 9, 4, LEVEL_DOOR, 0);
  rebuildRoomSais(r);
  auto lay = [&](int col, float dx, float y) {
    item it;
    initItem(&it, coin, 48.0f * float(col) + dx, y);
    it.quantity = 7;
    item* laid = itemAdd(&r->items, &it, it.x, it.y, -1);
    ASSERT_TRUE(laid);
    laid->state = 1;
  };
  lay(5, 24, 395);  // on the chest
  lay(9, 2, 400);   // just outside the level door's pieza
  fillSaiPlacementsFromItems(r);
  EXPECT_EQ(findPlacement(sais(), 5, 4)->param, coin->id);
  EXPECT_EQ(findPlacement(sais(), 5, 4)->count, 7);
  EXPECT_EQ(findPlacement(sais(), 9, 4)->param2, 0);
}

TEST_F(RoomEdit, ADoorOpenedByBlowsStandsInAWall) {
  set(7, 4, WALL);
  texts();
  EXPECT_EQ(placeSaiInRoom(r, 1, 7, 4, 72, -1), 1);
  EXPECT_TRUE(findSaiPlacementOfKind(X, Y, Z, 7, 4, SAI_BLOW_DOOR, nullptr));
  EXPECT_TRUE(texts().empty());
}

}  // namespace

// The marked rectangle: walls rise in its cells that allow one; a rectangle all of walls is
// erased to floors; outside the rectangle, or without one in the room, nothing changes.
TEST_F(RoomEdit, ThePreparedWallRectangleRaisesOrErasesItsCells) {
  markedRect = {X, Y + 1, Z, 3, 2, 6, 4};
  const std::vector<uint8_t> before = snapshot();
  EXPECT_EQ(applyPreparedWallRect(r), 0) << "a rectangle of another room";
  EXPECT_TRUE(snapshot() == before);
  // A chest placement at (4, 3) keeps its pieza open.
  addSaiPlacement(sais(), 4, 3, CHEST, 0);
  markedRect = {X, Y, Z, 3, 2, 6, 4};
  EXPECT_EQ(applyPreparedWallRect(r), 1);
  for (int c = 3; c < 6; c++)
    for (int row = 2; row < 4; row++)
      EXPECT_EQ(at(c, row) & 15, c == 4 && row == 3 ? OPEN : WALL) << c << "," << row;
  EXPECT_EQ(at(6, 2) & 15, OPEN);
  EXPECT_EQ(at(2, 3) & 15, OPEN);
  // All walls now but the chest's: the first cell still open keeps them rising, so a smaller
  // rectangle of walls alone is erased.
  markedRect = {X, Y, Z, 3, 2, 6, 3};
  EXPECT_EQ(applyPreparedWallRect(r), 1);
  for (int c = 3; c < 6; c++) EXPECT_EQ(at(c, 2) & 15, FLOOR) << c;
  EXPECT_EQ(at(3, 3) & 15, WALL);
  markedRect = {};
}

TEST_F(RoomEdit, TheMineGeneratorKeepsToAMarkedRectangleWhileEditing) {
  for (int c = 1; c < 20; c++) set(c, 3, WALL);
  const uint32_t keptEdit = editModeWorld;
  auto minedColumns = [&] {
    std::vector<int> columns;
    const decoList& d = theWorldMap.decos[roomIndex(X, Y, Z)];
    for (int i = 0; i < d.count; i++) columns.push_back(int(d.items[i].x) / 48);
    return columns;
  };
  editModeWorld = 1;
  markedRect = {X, Y, Z, 5, 0, 9, 6};
  autoDecoMine(1, X, Y, Z, 1);
  std::vector<int> inside = minedColumns();
  ASSERT_FALSE(inside.empty());
  for (int c : inside) EXPECT_TRUE(c >= 4 && c <= 9) << c;
  // One column is no rectangle for it: the whole room.
  autoDecoMine(0, X, Y, Z, 1);
  markedRect = {X, Y, Z, 5, 3, 6, 4};
  autoDecoMine(1, X, Y, Z, 1);
  std::vector<int> whole = minedColumns();
  EXPECT_GT(*std::max_element(whole.begin(), whole.end()), 12);
  EXPECT_LT(*std::min_element(whole.begin(), whole.end()), 3);
  markedRect = {};
  editModeWorld = keptEdit;
}
