// The room cache: building, refresh, ages and eviction, navigation codes and the room triggers.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "engine/files/file.h"
#include "engine/core/log.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/challenges.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/save_slots.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/room_moves.h"
#include "game/session/multiplayer/mp_server.h"
#include "game/session/loop/game.h"
#include "game/session/shell/world_build.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/world_map.h"
#include "tests/common/test_support.h"

namespace {

// Indexes into two separate tables: the first two into saiTypes, the last into bichoTypes, so the
// equal zeros do not clash.
constexpr int LAMP_TYPE = 0;
constexpr int STARTS_ON_TYPE = 1;
constexpr int MONSTER_TYPE = 0;

// The cache, the map, the type tables and the players are globals, so SetUp rebuilds them all and
// TearDown empties them. Tests write to the map through cell(), record() and the placement lists,
// then call getRoom, which copies the map into a room slot. Room pointers stay valid only until
// the slot is reused.
struct RoomCacheFixture : ::testing::Test {
  worldMap& map = theWorldMap;
  void SetUp() override {
    freeMapContents(map);
    clearWorldMap(map);
    clearRooms(&rooms);
    std::memset(&saiTypes, 0, sizeof(saiTypes));
    saiTypes.count = 2;
    saiTypes.records[LAMP_TYPE].kind = SAI_LAMP;
    saiTypes.records[STARTS_ON_TYPE].kind = SAI_LEVER;
    saiTypes.records[STARTS_ON_TYPE].flags = SAI_FLAG_STARTS_ON;
    // The cast to void* keeps the compiler from warning about a memset over a class type.
    std::memset(static_cast<void*>(&bichoTypes), 0, sizeof bichoTypes);
    bichoTypes.count = 2;
    std::strcpy(bichoTypes.records[MONSTER_TYPE].name, "monster");
    std::strcpy(bichoTypes.records[1].name, "thief");
    for (int i = 0; i < bichoTypes.count; i++) bichoTypes.records[i].hp = 50;
    initBichoPool(&bichoPool);
    killedPlacements.count = 0;
    noLocations();
    gameMode = 0;
    players = t_players{};
    clearProtas(&protas);
    freeItemList(&lostItems);
    // As a single-player world build makes it: a list without records takes nothing.
    initItemList(&lostItems, LOST_ITEMS_MAX);
  }
  // A cleared map would put every location in room (0, 0, 0).
  void noLocations() { std::memset(&map.locations, 0xFF, sizeof(map.locations)); }
  void TearDown() override {
    // Rooms go first: releasing one can move its items into lostItems or the seat's safeItems and
    // gives its creatures back to the pool. Those lists are therefore freed afterwards, and the
    // pool last of all.
    freeRooms(&rooms);
    // Has to come before players is overwritten below, or the list's records could no longer be
    // reached to free them.
    freeItemList(&players.seats[0].safeItems);
    freeItemList(&lostItems);
    players = t_players{};
    clearProtas(&protas);
    gameMode = 0;
    freeMapContents(map);
    clearWorldMap(map);
    std::memset(&saiTypes, 0, sizeof(saiTypes));
    freeBichoPool(&bichoPool);
  }
  // A creature of room r; a non-zero prota id makes it a player's body.
  bicho* addBicho(room* r, uint32_t protaId, int team = 1, float x = 200, float y = 160) {
    bicho* b = allocBicho(&bichoPool);
    initBicho(b, MONSTER_TYPE, x, y);
    b->protaId = protaId;
    b->team = team;
    // An EXPECT and not an ASSERT, because the ASSERT macros of GoogleTest return without a value
    // and this function returns a pointer.
    EXPECT_TRUE(addBichoToRoom(&r->bichos, b, roomSlotIndex(r), 0));
    return b;
  }
  // The first character with its body b, seated at seat 0 of the given team.
  prota* seatPlayer(bicho* b, int team = 1) {
    protas.count = 1;
    prota* p = &protas.records[0];
    p->id = 1;
    // The body may be null, which gives a seated character without a creature. Otherwise the body,
    // the character and the seat all get id 1, replacing the prota id that addBicho stored.
    p->creature = b;
    initBag(&p->items, nullptr);
    if (b) b->protaId = 1;
    players.count = 1;
    players.seats[0].protaPtr = p;
    players.seats[0].protaId = 1;
    players.seats[0].team = team;
    return p;
  }
  // A location: figure code at a pieza of the map, made known to the location table.
  void placeLocation(int code, int x, int y, int z, int col, int row) {
    cell(x, y, z, col, row) = withPiezaCode(cell(x, y, z, col, row), code);
    rebuildLocations(map);
  }
  // A reference into the map and not into a loaded room. Piezas are stored column by column, so
  // column 4, row 5 is at 4 * ROOM_ROWS + 5. A loaded room shows the change after the next
  // getRoom.
  pieza& cell(int x, int y, int z, int col, int row) { return map.piezas[roomIndex(x, y, z)][col * ROOM_ROWS + row]; }
  // The triggers read this record straight from the map, so a flag set here works on a room that
  // is already loaded.
  roomRecord& record(int x, int y, int z) { return map.rooms[roomIndex(x, y, z)]; }
};

// Loading b ages a to 1. The second request for a finds it loaded, sets its age to 0 and ages b
// instead. That hit leaves lastLoaded at b, which marks the last real load and not the last
// request.
TEST_F(RoomCacheFixture, GetRoomLoadsOnceAndAgesTheOthers) {
  cell(1, 2, 3, 4, 5) = PIEZA_FLOOR;
  room* a = getRoom(&rooms, 1, 2, 3);
  room* b = getRoom(&rooms, 4, 4, 0);
  EXPECT_EQ(rooms.count, 2);
  EXPECT_EQ(rooms.lastLoaded, b);
  EXPECT_EQ(piezaKind(a->terrain.piezas[4 * ROOM_ROWS + 5]), PIEZA_FLOOR);
  EXPECT_EQ(a->age, 1);
  EXPECT_EQ(getRoom(&rooms, 1, 2, 3), a);
  EXPECT_EQ(rooms.count, 2);
  EXPECT_EQ(a->age, 0);
  EXPECT_EQ(b->age, 1);
  EXPECT_EQ(rooms.lastLoaded, b);
  EXPECT_TRUE(isRoomLoaded(4, 4, 0));
  EXPECT_FALSE(isRoomLoaded(4, 4, 1));
}

// The second argument 1 asks for rooms in the cache only and gives null rather than loading; 0
// loads the room. Codes outside 0 to LOCATION_MAX - 1 give null as well, so the table is not read
// out of range.
TEST_F(RoomCacheFixture, TheRoomOfALocationLoadsUnlessOnlyLoadedRoomsAreAsked) {
  placeLocation(LOCATION_STASH, 2, 3, 1, 4, 2);
  EXPECT_EQ(getRoomOfLocation(LOCATION_STASH, 1), nullptr) << "not loaded yet";
  room* r = getRoomOfLocation(LOCATION_STASH, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ((std::array{r->x, r->y, r->z}), (std::array{2, 3, 1}));
  EXPECT_EQ(getRoomOfLocation(LOCATION_STASH, 1), r);
  EXPECT_EQ(getRoomOfLocation(LOCATION_STASH + 1, 0), nullptr) << "a location without a place";
  EXPECT_EQ(getRoomOfLocation(-1, 0), nullptr);
  EXPECT_EQ(getRoomOfLocation(LOCATION_MAX, 0), nullptr);
}

TEST_F(RoomCacheFixture, WithoutPlayersTheNinthRoomTakesTheOldestSlot) {
  // Each of the seven loads that follow ages this room by one, and so does the hit on room two. It
  // ends at 8, the highest age in the cache, and the ninth room takes over its slot.
  room* first = getRoom(&rooms, 0, 0, 0);
  for (int i = 1; i < ROOM_CACHE_MAX; i++) getRoom(&rooms, i, 0, 0);
  getRoom(&rooms, 2, 0, 0);  // a hit makes room two young again
  room* ninth = getRoom(&rooms, 9, 0, 0);
  EXPECT_EQ(rooms.count, ROOM_CACHE_MAX);
  EXPECT_EQ(ninth, first);
  EXPECT_FALSE(isRoomLoaded(0, 0, 0));
  EXPECT_TRUE(isRoomLoaded(2, 0, 0));
  EXPECT_EQ(ninth->x, 9);
}

// A second getRoom of a loaded room keeps the slot but copies the piezas and sais from the map
// again, so changes made in the room alone are lost.
TEST_F(RoomCacheFixture, RefreshRebuildsTheCellsAndSaisFromTheMap) {
  addSaiPlacement(map.sais[roomIndex(2, 2, 0)], 3, 4, LAMP_TYPE, 0);
  addSaiPlacement(map.sais[roomIndex(2, 2, 0)], 5, 4, STARTS_ON_TYPE, 0);
  room* r = getRoom(&rooms, 2, 2, 0);
  ASSERT_EQ(r->sais.count, 2);
  // Column 3 gives 48 * 3 + 24 = 168, the middle of the pieza, and row 4 gives (5 * 4 + 5) * 16 =
  // 400.
  EXPECT_EQ(r->sais.sais[0].x, 48 * 3 + 24);
  EXPECT_EQ(r->sais.sais[0].y, (5 * 4 + 5) * 16);
  EXPECT_EQ(r->sais.sais[1].state, 1);  // its type starts on
  r->terrain.piezas[0] = PIEZA_WALL;
  r->sais.sais[0].state = 1;
  map.sais[roomIndex(2, 2, 0)].items[0].state = 2;  // a lit lamp is stored as 2 and shown as 1
  getRoom(&rooms, 2, 2, 0);
  EXPECT_EQ(r->terrain.piezas[0], 0u);
  EXPECT_EQ(r->sais.count, 2);
  EXPECT_EQ(r->sais.sais[0].state, 1);
  // A refresh marks the room silent, so that its next trigger pass brings doors into place without
  // showing debris.
  EXPECT_EQ(r->silent, 1u);
}

// The codes seen here are 0 for a wall, 1 for open ground, 3 for a floor and 4 for a ladder piece
// with no ladder above or below. Ladder pieces with neighbours on both sides keep the code of the
// ground they stand on.
TEST_F(RoomCacheFixture, NavigationCodesMarkLoneLadderEnds) {
  auto ladder = [](uint32_t kind) { return kind | PIEZA_LADDER; };
  // Column 1: a ladder from the top to the bottom on open ground. Column 2: one ladder piece
  // hanging in the middle. Column 3: a wall.
  for (int row = 0; row < ROOM_ROWS; row++) cell(0, 0, 0, 1, row) = ladder(PIEZA_OPEN);
  // Rows 1 and 3 of this column stay empty, so the ladder is broken at both ends.
  cell(0, 0, 0, 2, 2) = ladder(PIEZA_FLOOR);
  cell(0, 0, 0, 2, 5) = PIEZA_FLOOR;
  for (int row = 0; row < ROOM_ROWS; row++) cell(0, 0, 0, 3, row) = PIEZA_WALL;
  room* r = getRoom(&rooms, 0, 0, 0);
  auto nav = [&](int col, int row) { return r->navCodes[col * ROOM_ROWS + row]; };
  EXPECT_EQ(nav(0, 0), 1u);
  EXPECT_EQ(nav(1, 3), 1u);  // inside a whole ladder: a plain open pieza
  EXPECT_EQ(nav(2, 2), 4u);  // broken above and below
  EXPECT_EQ(nav(2, 5), 3u);
  EXPECT_EQ(nav(3, 0), 0u);
}

// One figure code in a room whose conditions are set by the case: the pieza before and after
// one trigger pass, and whether debris was shown.
TEST_F(RoomCacheFixture, TriggerTable) {
  struct Case {
    int code;
    // r1 goes to the room's dialogTrigger and r2 to its leverTrigger. lampOff places the room's
    // one lamp dark; otherwise it is lit, which is enough for the codes that wait for all lamps.
    bool r1, r2, lampOff;
    pieza before, after;
    int effects;
  } cases[] = {
      {24, 0, 0, 0, PIEZA_OPEN, PIEZA_LADDER, 1},  // no creature counted: the ladder appears
      {45, 0, 0, 1, PIEZA_LADDER, PIEZA_OPEN, 0},
      {45, 0, 0, 0, PIEZA_OPEN, PIEZA_LADDER, 1},
      {157, 0, 0, 1, PIEZA_OPEN, PIEZA_WALL, 0},
      {157, 0, 0, 0, PIEZA_WALL, PIEZA_FLOOR, 1},
      {54, 0, 1, 0, PIEZA_OPEN, 0x401, 1},
      {54, 0, 0, 0, 0x401, PIEZA_OPEN, 1},
      {183, 1, 0, 0, PIEZA_OPEN, 0x401, 1},
      {186, 0, 0, 1, 0x401, PIEZA_OPEN, 1},
      {154, 0, 0, 0, PIEZA_OPEN, PIEZA_WALL, 0},
      {154, 0, 1, 0, PIEZA_WALL, PIEZA_FLOOR, 1},
      {155, 0, 0, 0, PIEZA_OPEN, 1, 1},
      {155, 0, 1, 0, PIEZA_WALL, PIEZA_OPEN, 1},
      {180, 0, 0, 0, PIEZA_OPEN, 1, 0},
      {180, 1, 0, 0, PIEZA_FLOOR, PIEZA_OPEN, 1},
      {182, 0, 0, 0, PIEZA_FLOOR, PIEZA_OPEN, 1},
      {165, 0, 1, 0, PIEZA_OPEN, PIEZA_LADDER, 1},
      {165, 0, 0, 0, PIEZA_LADDER, PIEZA_OPEN, 0},
      {162, 1, 0, 0, PIEZA_WALL, PIEZA_FLOOR, 1},
      {179, 0, 0, 0, PIEZA_WALL, PIEZA_FLOOR, 1},
      {167, 1, 0, 0, PIEZA_WALL, PIEZA_OPEN, 1},
      {167, 1, 0, 0, PIEZA_PILLAR | 4, PIEZA_OPEN, 1},
      {167, 0, 0, 0, PIEZA_WALL, PIEZA_WALL, 0},
      {187, 1, 0, 0, PIEZA_FLOOR, PIEZA_WALL, 1},
      {187, 0, 0, 0, PIEZA_WALL, PIEZA_FLOOR, 1},
      {163, 0, 0, 0, PIEZA_LADDER, PIEZA_OPEN, 1},
      {163, 1, 0, 0, PIEZA_OPEN, PIEZA_LADDER, 1},
  };
  // Each case starts from an emptied cache and map, so no flag, lamp or recorded effect of the
  // case before can decide the result.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "code " << c.code << " before " << c.before);
    clearRooms(&rooms);
    freeMapContents(map);
    clearWorldMap(map);
    // Has to follow the clear: the cases use room (0, 0, 0), the very room a cleared map would
    // give to every location.
    noLocations();
    addSaiPlacement(map.sais[roomIndex(0, 0, 0)], 0, 0, LAMP_TYPE, c.lampOff ? 0 : 1);
    room* r = getRoom(&rooms, 0, 0, 0);
    record(0, 0, 0).dialogTrigger = c.r1;
    record(0, 0, 0).leverTrigger = c.r2;
    // Written into the loaded room and not the map, since a new getRoom would copy the map over
    // it. The pass below then starts from exactly this pieza.
    r->terrain.piezas[7 * ROOM_ROWS + 3] = withPiezaCode(c.before, c.code);
    // A new room is silent and would record no debris, so the flag is taken off to let the effect
    // count be checked.
    r->silent = 0;
    r->terrainChanged = 0;
    runRoomTriggers(r);
    // Both sides carry the figure code: a trigger changes the kind of the pieza but keeps its
    // code, so that it can switch back later.
    EXPECT_EQ(r->terrain.piezas[7 * ROOM_ROWS + 3], withPiezaCode(c.after, c.code));
    // An ASSERT, because the checks below read the first entry of the record, which exists only if
    // the count is right.
    ASSERT_EQ(r->registro.count, c.effects);
    EXPECT_EQ(r->terrainChanged, c.before != c.after ? 1u : 0u);
    if (c.effects) {
      bool kind2 = c.code == 54 || c.code == 155 || (c.code >= 180 && c.code <= 186);
      EXPECT_EQ(r->registro.codes[0], 35);
      EXPECT_EQ(r->registro.ints[0][0], 7);
      EXPECT_EQ(r->registro.ints[0][1], 3);
      // The entry holds the column, the row and the debris style. Code 54 gives style 2, for
      // example, and code 157 gives style 1.
      EXPECT_EQ(r->registro.ints[0][2], kind2 ? 2 : 1);
    }
  }
}

// The door's opened state lives in the loaded room while the map keeps the wall. Each visit
// therefore starts closed, and the first pass has to open the door again without debris; that pass
// also takes the silent flag off.
TEST_F(RoomCacheFixture, ARefreshedRoomOpensItsDoorsWithoutEffectsOnTheFirstPass) {
  cell(0, 0, 0, 5, 2) = withPiezaCode(PIEZA_WALL, 154);
  record(0, 0, 0).leverTrigger = 1;
  room* r = getRoom(&rooms, 0, 0, 0);
  runRoomTriggers(r);
  EXPECT_EQ(piezaKind(r->terrain.piezas[5 * ROOM_ROWS + 2]), PIEZA_FLOOR);
  EXPECT_EQ(r->registro.count, 0);
  EXPECT_EQ(r->silent, 0u);
  getRoom(&rooms, 0, 0, 0);  // leave and come back: the map still holds the closed door
  EXPECT_EQ(piezaKind(r->terrain.piezas[5 * ROOM_ROWS + 2]), PIEZA_WALL);
  updateRoom(r);
  EXPECT_EQ(piezaKind(r->terrain.piezas[5 * ROOM_ROWS + 2]), PIEZA_FLOOR);
  EXPECT_EQ(r->registro.count, 0);
}

// No player watches the room, so no stream sends it: its own step must bring the collision
// layers up to date with the door it opened.
TEST_F(RoomCacheFixture, AnUnwatchedRoomsCollisionFollowsTheDoorItOpened) {
  cell(0, 0, 0, 5, 2) = withPiezaCode(PIEZA_WALL, 154);
  room* r = getRoom(&rooms, 0, 0, 0);
  // Pieza column 5 covers tile columns 15 to 17, as a pieza is 48 pixels wide and a tile 16, so 5
  // * 3 + 1 = 16 is the middle one.
  const int insideTheDoor = 16 * ROOM_TILE_ROWS + 12;  // middle column, second tile row of the pieza
  EXPECT_EQ(r->terrain.solid[insideTheDoor], 1);
  record(0, 0, 0).leverTrigger = 1;
  updateRoom(r);
  // The pieza alone is not enough: movement is stopped by the solid layer, so updateRoom has to
  // rebuild it from the piezas and clear layersStale in the same step.
  ASSERT_EQ(piezaKind(r->terrain.piezas[5 * ROOM_ROWS + 2]), PIEZA_FLOOR);
  EXPECT_EQ(r->terrain.solid[insideTheDoor], 0);
  EXPECT_EQ(r->layersStale, 0u);
}

// A room without placements counts as not lit, so lamp doors stay shut there. The lever in state 0
// is no lamp and does not spoil the result.
TEST_F(RoomCacheFixture, AllLampsLitNeedsPlacementsAndNoDarkLamp) {
  room* r = getRoom(&rooms, 0, 0, 0);
  EXPECT_EQ(allLampsLit(r), 0);
  addSaiPlacement(map.sais[roomIndex(0, 0, 0)], 1, 1, STARTS_ON_TYPE, 0);
  addSaiPlacement(map.sais[roomIndex(0, 0, 0)], 2, 1, LAMP_TYPE, 2);
  getRoom(&rooms, 0, 0, 0);
  EXPECT_EQ(allLampsLit(r), 1);
  addSaiPlacement(map.sais[roomIndex(0, 0, 0)], 3, 1, LAMP_TYPE, 0);
  // No getRoom is needed in between: the check reads the map's placements and not the room's
  // copies.
  EXPECT_EQ(allLampsLit(r), 0);
}

// During a step the globals point at the room being run. They have to be null, and the index -1,
// afterwards, so that later code cannot work on a room whose slot may since have been reused.
TEST_F(RoomCacheFixture, TheStepLeavesNoCurrentRoomBehind) {
  room* a = getRoom(&rooms, 0, 0, 0);
  getRoom(&rooms, 1, 0, 0);
  updateRooms(&rooms);
  EXPECT_EQ(curRoom, nullptr);
  EXPECT_EQ(currentRoomIndex, -1);
  EXPECT_EQ(curRegistro, nullptr);
  EXPECT_EQ(currentTerrain, nullptr);
  EXPECT_EQ(rooms.updating, nullptr);
  a->sounds.count = 3;
  clearRoomSoundEvents(&rooms);
  EXPECT_EQ(a->sounds.count, 0);
}

TEST_F(RoomCacheFixture, ThePlayersRoomOutlivesEightOthers) {
  room* one = getRoom(&rooms, 0, 0, 0);
  // A non-zero prota id on a creature is enough to protect the room; no seat is filled in this
  // test.
  bicho* body = addBicho(one, 1);
  for (int i = 1; i < ROOM_CACHE_MAX; i++) getRoom(&rooms, i, 0, 0);
  room* ninth = getRoom(&rooms, 8, 0, 0);
  EXPECT_EQ(rooms.count, ROOM_CACHE_MAX);
  EXPECT_TRUE(isRoomLoaded(0, 0, 0));
  // Room 0 is the oldest but is passed over, so the choice falls on the next oldest, which sits in
  // slot 1.
  EXPECT_FALSE(isRoomLoaded(1, 0, 0));  // room two, the oldest without a player
  EXPECT_EQ(ninth, &rooms.slots[1]);
  EXPECT_EQ(findRoomOfBicho(&rooms, body->uniqueId, 1), one);
  // A living creature's id is never 0, because a freed one is marked by 0.
  EXPECT_EQ(body->uniqueId != 0, true);
}

// The cache normally stops at ROOM_CACHE_MAX rooms. One more slot exists for the case where a
// player stands in each of them, so that getRoom can still answer without taking a player's room
// away.
TEST_F(RoomCacheFixture, EightPlayersInEightRoomsStillGetANinthRoom) {
  for (int i = 0; i < ROOM_CACHE_MAX; i++) addBicho(getRoom(&rooms, i, 0, 0), uint32_t(i + 1));
  room* ninth = getRoom(&rooms, 9, 9, 0);
  EXPECT_EQ(rooms.count, ROOM_SLOT_MAX);
  EXPECT_EQ(ninth, &rooms.slots[ROOM_CACHE_MAX]);
  for (int i = 0; i < ROOM_CACHE_MAX; i++) EXPECT_TRUE(isRoomLoaded(i, 0, 0)) << i;
  // With nine loaded there is always a room without a player: the next one takes its place.
  room* tenth = getRoom(&rooms, 10, 9, 0);
  EXPECT_EQ(tenth, ninth);
  EXPECT_EQ(rooms.count, ROOM_SLOT_MAX);
  EXPECT_FALSE(isRoomLoaded(9, 9, 0));
}

// A creature moved into an unloaded room during its own room's step, with no player in that
// room and a player in every other one: the running room is not given up.
TEST_F(RoomCacheFixture, ACreatureMovingOutDuringItsRoomsStepEvictsNothingUnderIt) {
  room* running = getRoom(&rooms, 0, 0, 0);
  bicho* walker = addBicho(running, 0);
  bicho* stayer = addBicho(running, 0);
  // Now the running room is the only one without a player, and by the usual rule it would be the
  // one to give up.
  for (int i = 1; i < ROOM_CACHE_MAX; i++) addBicho(getRoom(&rooms, i, 0, 0), uint32_t(i));
  // Marks the room as being stepped, which keeps getRoom from evicting or refreshing it while its
  // own loop still uses its lists.
  rooms.updating = running;
  setCurrentRoom(running);
  moveBichoToRoom(walker, 5, 5, 0);
  room* target = findLoadedRoom(5, 5, 0);
  ASSERT_NE(target, nullptr);
  EXPECT_NE(target, running);
  EXPECT_EQ(running->x, 0);
  ASSERT_EQ(running->bichos.count, 1);
  EXPECT_EQ(running->bichos.bichos[0], stayer);
  EXPECT_EQ(getRoomBicho(&target->bichos, walker->uniqueId, 0), walker);
  EXPECT_EQ(walker->roomIndex, roomSlotIndex(target));
  // Loading the target must not leave the globals on it: the rest of the running room's step still
  // goes through them.
  EXPECT_EQ(curRoom, running);
  EXPECT_EQ(currentRoomBichos, &running->bichos);
  EXPECT_EQ(curRoomItems, &running->items);
  EXPECT_EQ(curRegistro, &running->registro);
  EXPECT_EQ(currentTerrain, &running->terrain);
  // A lookup of the running room itself leaves its lists alone.
  int sais = running->sais.count;
  // A false count as a marker: a refresh would rebuild the list from the map, which has no sais
  // here, and set it to 0.
  running->sais.count = 5;
  EXPECT_EQ(getRoom(&rooms, 0, 0, 0), running);
  EXPECT_EQ(running->sais.count, 5);
  // The true count goes back before the room is released, as there are no five entries behind the
  // marker.
  running->sais.count = sais;
  rooms.updating = nullptr;
  setCurrentRoom(nullptr);
}

// Followers are found by masterId, so the pet moves with the leader and the creature without a
// master stays behind.
TEST_F(RoomCacheFixture, AMovedLeaderTakesItsFollowersAlong) {
  room* from = getRoom(&rooms, 0, 0, 0);
  bicho* leader = addBicho(from, 0);
  bicho* pet = addBicho(from, 0);
  bicho* other = addBicho(from, 0);
  pet->masterId = leader->uniqueId;
  moveBichoToRoom(leader, 1, 0, 0);
  room* to = findLoadedRoom(1, 0, 0);
  ASSERT_NE(to, nullptr);
  EXPECT_EQ(to->bichos.count, 2);
  EXPECT_EQ(getRoomBicho(&to->bichos, pet->uniqueId, 0), pet);
  ASSERT_EQ(from->bichos.count, 1);
  EXPECT_EQ(from->bichos.bichos[0], other);
}

TEST_F(RoomCacheFixture, PlacementsBecomeCreaturesUnlessKilledInANoRespawnRoom) {
  bichoPlacementList& list = map.bichos[roomIndex(3, 3, 0)];
  // The last argument holds the placement's flags. In this test 1 makes the creature face right,
  // and 16 makes it sleep and face left.
  addBichoPlacement(list, 100, 160, MONSTER_TYPE, 1);
  addBichoPlacement(list, 300, 240, MONSTER_TYPE, 16);
  // Creatures start at the home position and not at the placement's own: x is 110 below, although
  // the placement says 100.
  list.items[0].homeX = 110;
  list.items[0].homeY = 160;
  list.items[1].homeX = 300;
  list.items[1].homeY = 240;
  room* r = getRoom(&rooms, 3, 3, 0);
  ASSERT_EQ(r->bichos.count, 2);
  bicho* first = r->bichos.bichos[0];
  EXPECT_EQ(first->x, 110);
  EXPECT_EQ(first->facing, 1);
  EXPECT_EQ(first->roomIndex, roomSlotIndex(r));
  EXPECT_EQ(first->roomTerrain, &r->terrain);
  EXPECT_EQ(r->bichos.bichos[1]->facing, -1);
  EXPECT_EQ(r->bichos.bichos[1]->state, BICHO_ASLEEP);

  // Kills are remembered only in a room that does not respawn.
  addKilledPlacement(first);
  EXPECT_EQ(killedPlacements.count, 0);
  // Flag 4 makes this a room that does not respawn. The same call that stored nothing above now
  // stores the kill.
  map.rooms[roomIndex(3, 3, 0)].flags = 4;
  freeRooms(&rooms);
  r = getRoom(&rooms, 3, 3, 0);
  addKilledPlacement(r->bichos.bichos[0]);
  // The rooms are freed so that getRoom builds the creatures again; the remembered kill then
  // leaves one of the two out.
  freeRooms(&rooms);
  r = getRoom(&rooms, 3, 3, 0);
  EXPECT_EQ(r->bichos.count, 1);
  releaseRoomBichos(&r->bichos);
  // With 1 as the second argument the remembered kills are ignored, so both creatures come back.
  // The list is emptied first so that they do not add to the one already there.
  initRoomCreatures(r, 1);
  EXPECT_EQ(r->bichos.count, 2);
}

// A player's body has to outlive its room, since the character still points at it. Other creatures
// go back to the pool, which sets their id to 0 but keeps the record readable.
TEST_F(RoomCacheFixture, ReleasingARoomFreesItsCreaturesButKeepsPlayersBodies) {
  room* r = getRoom(&rooms, 0, 0, 0);
  bicho* monster = addBicho(r, 0);
  bicho* body = addBicho(r, 7);
  uint32_t bodyId = body->uniqueId;
  freeRooms(&rooms);
  EXPECT_EQ(monster->uniqueId, 0u);
  EXPECT_EQ(body->uniqueId, bodyId);
}

// The ladder follows the number of counted enemies on each pass: one idle foe hides it, and a
// frozen foe no longer counts, so the ladder appears. Once the foe is idle again the ladder is
// taken away.
TEST_F(RoomCacheFixture, EnemyLadderFollowsTheCountedCreatures) {
  cell(0, 0, 0, 4, 4) = withPiezaCode(PIEZA_OPEN, 24);
  room* r = getRoom(&rooms, 0, 0, 0);
  bicho* foe = addBicho(r, 0, 1);
  addBicho(r, 0, 5);  // a team the player side cannot hit is not counted
  runRoomTriggers(r);
  EXPECT_EQ(r->terrain.piezas[4 * ROOM_ROWS + 4] & PIEZA_LADDER, 0u);
  foe->state = BICHO_FROZEN;
  runRoomTriggers(r);
  EXPECT_EQ(r->terrain.piezas[4 * ROOM_ROWS + 4] & PIEZA_LADDER, PIEZA_LADDER);
  EXPECT_EQ(r->registro.count, 1);
  foe->state = BICHO_IDLE;
  runRoomTriggers(r);
  EXPECT_EQ(r->terrain.piezas[4 * ROOM_ROWS + 4] & PIEZA_LADDER, 0u);
}

// Whether the thief is there is decided by chance on each load, so the test counts over 20 loads
// and asks for more than half.
TEST_F(RoomCacheFixture, TheThiefWaitsAtItsLocationMostOfTheTime) {
  cell(2, 1, 0, 6, 3) = withPiezaCode(PIEZA_OPEN, 26);
  rebuildLocations(map);
  int thieves = 0;
  for (int i = 0; i < 20; i++) {
    // Without this the room would still be loaded, and getRoom would not be a fresh load.
    freeRooms(&rooms);
    room* r = getRoom(&rooms, 2, 1, 0);
    if (r->bichos.count) {
      thieves++;
      bicho* t = r->bichos.bichos[0];
      // Column 6 gives 48 * 6 + 36 = 324, right of the pieza's middle, and row 3 gives (5 * 3 + 5)
      // * 16 = 320.
      EXPECT_EQ(t->x, 48 * 6 + 36);
      EXPECT_EQ(t->y, (5 * 3 + 5) * 16);
      EXPECT_EQ(t->team, 1);
      EXPECT_EQ(t->aiState, 2);
    }
  }
  EXPECT_GT(thieves, 10);
}

// Item types of the item tests: one that stacks, one that never is lost, the empty one.
itemType stackType = [] { itemType t{}; t.id = 10; t.maxStack = 5; return t; }();
// Items keep a pointer to their type, so these types have to live longer than any list that holds
// such items.
itemType plainType = [] { itemType t{}; t.id = 11; return t; }();
itemType notLostType = [] { itemType t{}; t.id = ITEM_TYPE_NOT_LOST; return t; }();
itemType emptyType = [] { itemType t{}; t.id = ITEM_TYPE_EMPTY; return t; }();

// The id and quantity are set after initItem, which fills in the rest from the type and the
// position.
item makeItem(itemType* type, int32_t instanceId, float x = 100, float y = 160, int32_t quantity = 1) {
  item it;
  initItem(&it, type, x, y);
  it.instanceId = instanceId;
  it.quantity = quantity;
  return it;
}

// Where the items of a released room go, by mode and by whether it is the stash room.
TEST_F(RoomCacheFixture, ItemsOfAReleasedRoomGoWhereTheyAreKept) {
  struct Case {
    int mode;
    bool stash;
    int lost, stashed;  // list counts after the release
  } cases[] = {
      {0, false, 1, 0},  // the two stacks merge; the 9100 and empty types are not lost
      {1, false, 0, 0},  // multiplayer: they vanish
      {0, true, 0, 3},   // the stash keeps all but the empty type, stacks merged
      {1, true, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " stash " << c.stash);
    clearRooms(&rooms);
    noLocations();
    freeItemList(&lostItems);
    freeItemList(&players.seats[0].safeItems);
    initItemList(&lostItems, LOST_ITEMS_MAX);
    // The stash list needs records of its own as well, or a release into it would take nothing.
    initItemList(&players.seats[0].safeItems, PLAYER_SAFE_ITEMS);
    // Has to follow noLocations above, which would wipe the location again.
    if (c.stash) placeLocation(LOCATION_STASH, 0, 0, 0, 3, 2);
    gameMode = c.mode;
    room* r = getRoom(&rooms, 0, 0, 0);
    ASSERT_EQ(r->items.owner, r);
    // Two stacks of 2 of the same type fit into one, as 4 is below the limit of 5. The merged
    // stack keeps the id of the first, 1.
    item its[] = {makeItem(&stackType, 1, 100, 160, 2), makeItem(&stackType, 2, 130, 160, 2),
                  makeItem(&notLostType, 3), makeItem(&emptyType, 4), makeItem(&plainType, 5)};
    for (item& it : its) itemAdd(&r->items, &it, it.x, it.y, it.instanceId);
    freeRooms(&rooms);
    if (c.mode == 0 && !c.stash) {
      ASSERT_EQ(lostItems.count, 2);
      EXPECT_EQ(lostItems.items[0].quantity, 4);
      EXPECT_EQ(lostItems.items[1].type, &plainType);
    } else {
      EXPECT_EQ(lostItems.count, 0);
    }
    EXPECT_EQ(players.seats[0].safeItems.count, c.stash ? 3 : 0);
    // The stash room shows them again where they were left, as the same items.
    if (c.stash) {
      r = getRoom(&rooms, 0, 0, 0);
      ASSERT_EQ(r->items.count, 3);
      EXPECT_EQ(r->items.items[0].instanceId, 1);
      EXPECT_EQ(r->items.items[0].quantity, 4);
      EXPECT_EQ(r->items.items[0].x, 100);
      EXPECT_EQ(r->items.items[2].instanceId, 5);
      // Loading moves the items from the seat's list into the room and does not copy them, so they
      // never exist twice.
      EXPECT_EQ(players.seats[0].safeItems.count, 0);
    }
  }
}

// One load takes the first 40 of the 45 items in their order, so the five left over start with id
// 41. The x position varies by up to 60 pixels around 48 * 5 = 240, while y is the same for all:
// (5 * 2 + 5) * 16 = 240.
TEST_F(RoomCacheFixture, LostItemsTurnUpFortyAtATimeAtTheirLocation) {
  for (int i = 1; i <= 45; i++) {
    item it = makeItem(&plainType, i);
    addToItemList(&lostItems, &it, 1);
  }
  placeLocation(LOCATION_LOST_ITEMS, 3, 0, 0, 5, 2);
  room* r = getRoom(&rooms, 3, 0, 0);
  ASSERT_EQ(r->items.count, LOST_ITEMS_PER_LOAD);
  for (int i = 0; i < r->items.count; i++) {
    const item& it = r->items.items[i];
    EXPECT_EQ(it.instanceId, i + 1);
    EXPECT_GE(it.x, 48 * 5 - 60);
    EXPECT_LT(it.x, 48 * 5 + 60);
    EXPECT_EQ(it.y, (5 * 2 + 5) * 16);
  }
  ASSERT_EQ(lostItems.count, 5);
  EXPECT_EQ(lostItems.items[0].instanceId, 41);
  EXPECT_EQ(getRoom(&rooms, 4, 0, 0)->items.count, 0) << "other rooms take none";
}

// The items are handled inside updateRoom, while curRoomItems points at the room's list, and the
// pointer is null again afterwards.
TEST_F(RoomCacheFixture, TheItemPassesRunInsideTheRoomStep) {
  room* r = getRoom(&rooms, 0, 0, 0);
  item it = makeItem(&plainType, 1);
  itemAdd(&r->items, &it, 100, 160, 1);
  updateRoom(r);
  EXPECT_EQ(r->items.count, 1) << "items lying still stay in the room";
  EXPECT_EQ(curRoomItems, nullptr);
}

// A linked lever that is on keeps its creature away, and the creature's item is dropped for a
// local character that has none of it.
TEST_F(RoomCacheFixture, ALinkedLeverKeepsItsCreatureAwayAndLeavesItsItemOnce) {
  saiTypes.count = 3;
  saiTypes.records[2].kind = SAI_LINKED_LEVER;
  saiTypes.records[2].link = 7;
  // The same number as the lever's link above: this match ties the creature type to the lever.
  bichoTypes.records[MONSTER_TYPE].intParam344 = 7;
  // The creature type's first item is the one left in the room when the creature stays away.
  bichoTypes.records[MONSTER_TYPE].items[0] = &plainType;
  addSaiPlacement(map.sais[roomIndex(0, 0, 0)], 1, 1, 2, 1);
  addBichoPlacement(map.bichos[roomIndex(0, 0, 0)], 100, 160, MONSTER_TYPE, 0);
  // Seated without a body: the check for the item looks in the character's bag, so no creature is
  // needed.
  prota* p = seatPlayer(nullptr);
  room* r = getRoom(&rooms, 0, 0, 0);
  EXPECT_EQ(r->bichos.count, 0);
  ASSERT_EQ(r->items.count, 1);
  EXPECT_EQ(r->items.items[0].type, &plainType);
  // A fixed place in the room, not the creature's placement at (100, 160).
  EXPECT_EQ(r->items.items[0].x, 500);
  EXPECT_EQ(r->items.items[0].y, 200);
  EXPECT_EQ(r->items.items[0].state, ITEM_LYING);
  item own = makeItem(&plainType, 9);
  itemAdd(&p->items, &own, 0, 0, -1);
  gameMode = 0;
  clearRooms(&rooms);
  EXPECT_EQ(getRoom(&rooms, 0, 0, 0)->items.count, 0) << "the character already has one";
  // Changed in the map, because a fresh load reads the lever's state from there.
  map.sais[roomIndex(0, 0, 0)].items[0].state = 0;
  clearRooms(&rooms);
  EXPECT_EQ(getRoom(&rooms, 0, 0, 0)->bichos.count, 1) << "the lever is off";
}

// The type flag marks creatures that can change sides, and the character's story slot decides on
// which side they start.
TEST_F(RoomCacheFixture, StoryAlliesJoinThePlayersOnceFreed) {
  bichoTypes.records[MONSTER_TYPE].typeFlags = 0x20000;
  addBichoPlacement(map.bichos[roomIndex(0, 0, 0)], 100, 160, MONSTER_TYPE, 0);
  prota* p = seatPlayer(nullptr);
  EXPECT_NE(getRoom(&rooms, 0, 0, 0)->bichos.bichos[0]->team, 0);
  p->story.slots[17][0] = 16;
  // The side is chosen when the creature is made, so the room has to be loaded anew for the story
  // to take effect.
  freeRooms(&rooms);
  EXPECT_EQ(getRoom(&rooms, 0, 0, 0)->bichos.bichos[0]->team, 0);
}

TEST_F(RoomCacheFixture, AChallengeSaiIsLitWhenItsChallengeIsDoneAndIsLogged) {
  // The log is written to a file, so the test works in a temporary directory of its own.
  TempWorkDir dir;
  saiTypes.count = 3;
  saiTypes.records[2].kind = SAI_CHALLENGE;
  addSaiPlacement(map.sais[roomIndex(0, 0, 0)], 1, 1, 2, 0);
  // The placement's count holds the challenge number plus one, so 3 means status entry 2 and 0
  // means none.
  map.sais[roomIndex(0, 0, 0)].items[0].count = 3;
  initRetos(&retos);
  char path[512];
  qv_fileHard::getAppDataFilename("log_retos.txt", USER_FOLDER, path, sizeof path);
  room* r = getRoom(&rooms, 0, 0, 0);
  EXPECT_EQ(r->sais.sais[0].state, 0);
  EXPECT_EQ(readFileBytes(path), "reto num:2 reto status:0 sai status:0\r\n");
  retos.status[2] = RETO_DONE;
  getRoom(&rooms, 0, 0, 0);
  EXPECT_EQ(r->sais.sais[0].state, 1);
  // Just one line is expected, so each load writes the log afresh and does not append to it.
  EXPECT_EQ(readFileBytes(path), "reto num:2 reto status:2 sai status:1\r\n");
  map.sais[roomIndex(0, 0, 0)].items[0].count = 0;  // no challenge: nothing read outside the table
  getRoom(&rooms, 0, 0, 0);
  EXPECT_EQ(readFileBytes(path), "reto num:-1 reto status:0 sai status:0\r\n");
  // The fixture does not reset the challenges, so the test has to.
  initRetos(&retos);
}

// The nest's side is not counted among the enemies, yet the ladder stays hidden while it can still
// make creatures: 2 of 3 made keeps it hidden, 3 of 3 shows it.
TEST_F(RoomCacheFixture, ASpawnerWithCreaturesLeftKeepsTheEnemyDoorsShut) {
  cell(0, 0, 0, 4, 4) = withPiezaCode(PIEZA_OPEN, 24);
  room* r = getRoom(&rooms, 0, 0, 0);
  bicho* nest = addBicho(r, 0, 5);  // a side the players cannot hit
  nest->typeCopy.spawnMaxTotal = 3;
  nest->spawnCount = 2;
  runRoomTriggers(r);
  EXPECT_EQ(r->terrain.piezas[4 * ROOM_ROWS + 4] & PIEZA_LADDER, 0u);
  nest->spawnCount = 3;
  runRoomTriggers(r);
  EXPECT_EQ(r->terrain.piezas[4 * ROOM_ROWS + 4] & PIEZA_LADDER, PIEZA_LADDER);
}

TEST_F(RoomCacheFixture, TheSlowingPiezaRenewsEffect52BeforeItRunsOut) {
  cell(0, 0, 0, 4, 2) = withPiezaCode(PIEZA_OPEN, 168);
  room* r = getRoom(&rooms, 0, 0, 0);
  // The pieza in column 4 spans x from 192 to 239. This creature at 202 and the next at 212 stand
  // on it, while the third at 288 is in column 6.
  bicho* fresh = addBicho(r, 0, 1, 4 * 48 + 10, 240);
  bicho* slowed = addBicho(r, 0, 1, 4 * 48 + 20, 240);
  bicho* away = addBicho(r, 0, 1, 6 * 48, 240);
  // With 5 seconds left the effect is not yet due for renewal, so it stays at 5 and is not raised
  // to the 6 that the fresh creature gets.
  slowed->effectTimer[52] = 5.0f;
  runRoomTriggers(r);
  EXPECT_FLOAT_EQ(fresh->effectTimer[52], 6.0f);
  EXPECT_FLOAT_EQ(fresh->effectDuration[52], 3.0f) << "the further value, set after the effect";
  EXPECT_EQ(fresh->forceSync, 1u);
  EXPECT_FLOAT_EQ(slowed->effectTimer[52], 5.0f);
  EXPECT_FLOAT_EQ(away->effectTimer[52], 0.0f);
}

// One player on the goal is not enough while a teammate is elsewhere in the room. The team comes
// from the seats, here 2, and not from the bodies, which have team 0.
TEST_F(RoomCacheFixture, ATeamWinsWhenAllItsPlayersInTheRoomStandOnTheGoal) {
  cell(0, 0, 0, 4, 2) = withPiezaCode(PIEZA_OPEN, 156);
  room* r = getRoom(&rooms, 0, 0, 0);
  bicho* a = addBicho(r, 1, 0, 4 * 48 + 10, 240);
  bicho* b = addBicho(r, 2, 0, 8 * 48, 240);
  protas.count = 2;
  protas.records[0].id = 1;
  protas.records[0].creature = a;
  protas.records[1].id = 2;
  protas.records[1].creature = b;
  players.count = 2;
  for (int i = 0; i < 2; i++) {
    players.seats[i].protaPtr = &protas.records[i];
    players.seats[i].team = 2;
  }
  matchResultTeam = 0;
  runRoomTriggers(r);
  EXPECT_EQ(matchResultTeam, 0);
  b->x = 4 * 48 + 30;
  runRoomTriggers(r);
  EXPECT_EQ(matchResultTeam, 2);
  // The fixture does not reset this global, so it is put back to 0, which stands for no winner.
  matchResultTeam = 0;
}

TEST_F(RoomCacheFixture, PressurePlatesFireAfterTheGroupHoldsThemForMoreThanThreeSteps) {
  cell(0, 0, 0, 4, 2) = withPiezaCode(PIEZA_OPEN, 158);
  // The value 77 is what the firing plate puts into the player's queue, checked below.
  record(0, 0, 0).settings5[0] = 77;
  // Makes the firing plate also store where the player stands as a new start position, under the
  // character's startIndex.
  record(0, 0, 0).plateStart = 1;
  room* r = getRoom(&rooms, 0, 0, 0);
  bicho* body = addBicho(r, 1, 0, 4 * 48 + 10, 240);
  prota* p = seatPlayer(body);
  p->startIndex = 0;
  pressurePlateFrames = 0;
  // The plate's effect is recorded in a pass with this flag at 1. Setting it back to 0 keeps the
  // count at one during the later passes.
  secondParity = 1;
  runRoomTriggers(r);
  secondParity = 0;
  ASSERT_EQ(r->registro.count, 1);
  EXPECT_EQ(r->registro.codes[0], 71);
  // Together with the pass above this makes three, which is not yet enough; the fourth fires the
  // plate and sets the counter back to 0.
  for (int i = 0; i < 2; i++) runRoomTriggers(r);
  EXPECT_EQ(record(0, 0, 0).dialogTrigger, 0);
  runRoomTriggers(r);
  EXPECT_EQ(record(0, 0, 0).dialogTrigger, 1);
  EXPECT_EQ(pressurePlateFrames, 0);
  EXPECT_EQ(players.seats[0].queue.values[0], 77);
  const startPosition& start = partida.activeStarts[0];
  EXPECT_EQ(start.col, 4);
  // In whole numbers (240 + 64) / 80 is 3, and less 1 gives row 2, the row of the plate.
  EXPECT_EQ(start.row, (240 + 64) / 80 - 1);
  EXPECT_EQ(start.x, 4 * 48 + 10);
  EXPECT_EQ(start.y, 240);
  partida = t_partida{};
}

// The room has two plates and one player, so the second plate stays empty. The counter does not
// even start, and no number of passes can fire the plates.
TEST_F(RoomCacheFixture, AnEmptyPlateKeepsThePlayersWaiting) {
  cell(0, 0, 0, 4, 2) = withPiezaCode(PIEZA_OPEN, 158);
  cell(0, 0, 0, 9, 2) = withPiezaCode(PIEZA_OPEN, 158);
  room* r = getRoom(&rooms, 0, 0, 0);
  seatPlayer(addBicho(r, 1, 0, 4 * 48 + 10, 240));
  pressurePlateFrames = 0;
  for (int i = 0; i < 6; i++) runRoomTriggers(r);
  EXPECT_EQ(record(0, 0, 0).dialogTrigger, 0);
  EXPECT_EQ(pressurePlateFrames, 0);
}

TEST_F(RoomCacheFixture, TheShrineTeachesItsSkillToAPlayerStandingOnIt) {
  cell(0, 0, 0, 4, 2) = withPiezaCode(PIEZA_OPEN, 188);
  // Names the skill that the shrine teaches, here number 3.
  record(0, 0, 0).settings[1] = 3;
  room* r = getRoom(&rooms, 0, 0, 0);
  bicho* body = addBicho(r, 1, 0, 8 * 48, 240);
  prota* p = seatPlayer(body);
  std::memset(p->head.skills, SKILL_UNLEARNED, sizeof p->head.skills);
  p->head.skills[0] = 2;
  p->head.skills[5] = 5;
  players.seats[0].playerUniqueId = 4242;
  runRoomTriggers(r);
  EXPECT_EQ(skillLevel(p, 3), SKILL_UNLEARNED) << "not on the shrine";
  body->x = 4 * 48 + 10;
  runRoomTriggers(r);
  // The new value is one more than 5, the highest the character had.
  EXPECT_EQ(skillLevel(p, 3), 6);
  EXPECT_EQ(players.seats[0].queue.extras[0], 0xFCFF00);
  ASSERT_EQ(r->registro.count, 1);
  EXPECT_EQ(r->registro.codes[0], 77);
  EXPECT_EQ(r->registro.ints[0][2], 1) << "the learning burst's style";
  EXPECT_EQ(r->registro.ints[0][3], players.seats[0].playerUniqueId) << "shown to that player only";
}

// The glint needs both the editing flag and the start of a tenth of a second. The pass at 0 while
// editing records one, and the pass at 0.05 records none.
TEST_F(RoomCacheFixture, AGlintMarksTheEditorsPiezaEveryTenthOfASecond) {
  cell(0, 0, 0, 4, 2) = withPiezaCode(PIEZA_OPEN, 174);
  room* r = getRoom(&rooms, 0, 0, 0);
  cycle100ms = 0;
  runRoomTriggers(r);
  EXPECT_EQ(r->registro.count, 0) << "only while a custom map is edited";
  worldBuiltForEditing = 1;
  runRoomTriggers(r);
  cycle100ms = 0.05f;
  runRoomTriggers(r);
  // Set back before the checks, so that a failed ASSERT cannot leave the flag on for later tests.
  worldBuiltForEditing = 0;
  ASSERT_EQ(r->registro.count, 1);
  EXPECT_EQ(r->registro.codes[0], 65);
}

// Heights count from the top of the map, 480 pixels for each room. The first lift starts at 160 -
// 16 + 3 * 480 = 1584, and its shaft, in column 96 / 48 = 2, ends at row 3 of the room below: 80 *
// 3 + 4 * 480 = 2160.
TEST_F(RoomCacheFixture, TheLiftListHoldsEveryLiftOfTheMapWithItsShaft) {
  map.liftCount = 2;
  map.lifts[0] = {1, 96, 160, 2, 3, 0};  // kind, x, y, room x, y, z
  map.lifts[1] = {4, 480, 80, 5, 15, 1};
  for (int row = 3; row < ROOM_ROWS; row++) cell(2, 4, 0, 2, row) = PIEZA_FLOOR;  // the shaft ends in the room below
  buildRoomLifts(&rooms);
  ASSERT_EQ(rooms.lifts.count, 2);
  const lift& a = rooms.lifts.lifts[0];
  EXPECT_EQ(a.id, 1);
  EXPECT_EQ(a.kind, 1);
  EXPECT_FLOAT_EQ(a.top, 160 - 16 + 3 * 480);
  EXPECT_FLOAT_EQ(a.absY, a.top);
  EXPECT_FLOAT_EQ(a.bottom, 80 * 3 + 4 * 480);
  EXPECT_FLOAT_EQ(a.bottomRoomY, 4);
  const lift& b = rooms.lifts.lifts[1];
  // Room row 15 has no room beneath it to search for a floor, so the end is fixed at 80 * 4 + 15 *
  // 480 = 7520.
  EXPECT_FLOAT_EQ(b.bottom, 80 * 4 + 15 * 480) << "the map's last room stops two rows higher";
  freeRooms(&rooms);
  EXPECT_EQ(rooms.lifts.count, 0);
}

}  // namespace
