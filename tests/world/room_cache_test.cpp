// The room cache: building, refresh, ages and eviction, navigation codes and the room triggers.
#include <gtest/gtest.h>

#include <cstring>

#include "game/creatures/bicho.h"
#include "game/creatures/bicho_types.h"
#include "game/world/room_cache.h"
#include "game/world/sai_types.h"
#include "game/world/world_map.h"
#include "tests/common/test_support.h"

namespace {

// These are positions in the type tables that SetUp fills. The lamp and the monster can both be 0
// because one indexes saiTypes and the other bichoTypes.
constexpr int LAMP_TYPE = 0;
constexpr int STARTS_ON_TYPE = 1;
constexpr int MONSTER_TYPE = 0;

// The tests write cells, records and placements into the world map, let getRoom() build or refresh
// a room from them, and then look at the room. Map, cache, type tables and creature pool are all
// globals, so SetUp starts each test from cleared ones.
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
    std::memset(static_cast<void*>(&bichoTypes), 0, sizeof bichoTypes);
    bichoTypes.count = 2;
    std::strcpy(bichoTypes.records[MONSTER_TYPE].name, "monster");
    std::strcpy(bichoTypes.records[1].name, "thief");
    for (int i = 0; i < bichoTypes.count; i++) bichoTypes.records[i].hp = 50;
    initBichoPool(&bichoPool);
    killedPlacements.count = 0;
    noLocations();
  }
  // A cleared map would put every location in room (0, 0, 0).
  void noLocations() { std::memset(&map.locations, 0xFF, sizeof(map.locations)); }
  void TearDown() override {
    // The rooms go before the creature pool, because releasing a room gives its creatures back to
    // that pool.
    freeRooms(&rooms);
    freeMapContents(map);
    clearWorldMap(map);
    std::memset(&saiTypes, 0, sizeof(saiTypes));
    freeBichoPool(&bichoPool);
  }
  // A creature of room r; a non-zero prota id makes it a player's body.
  bicho* addBicho(room* r, uint32_t protaId, int team = 1, float x = 200, float y = 160) {
    // The creature is put straight into the loaded room's list and has no placement in the map, so
    // a room built anew from the map would not contain it.
    bicho* b = allocBicho(&bichoPool);
    initBicho(b, MONSTER_TYPE, x, y);
    b->protaId = protaId;
    b->team = team;
    EXPECT_TRUE(addBichoToRoom(&r->bichos, b, roomSlotIndex(r), 0));
    return b;
  }
  // Cells are stored column by column, so row 5 of column 4 is at 4 * ROOM_ROWS + 5. This writes
  // the map: a loaded room shows the change only after the next getRoom() for it.
  pieza& cell(int x, int y, int z, int col, int row) { return map.piezas[roomIndex(x, y, z)][col * ROOM_ROWS + row]; }
  roomRecord& record(int x, int y, int z) { return map.rooms[roomIndex(x, y, z)]; }
};

TEST_F(RoomCacheFixture, GetRoomLoadsOnceAndAgesTheOthers) {
  cell(1, 2, 3, 4, 5) = PIEZA_FLOOR;
  room* a = getRoom(&rooms, 1, 2, 3);
  room* b = getRoom(&rooms, 4, 4, 0);
  EXPECT_EQ(rooms.count, 2);
  EXPECT_EQ(rooms.lastLoaded, b);
  EXPECT_EQ(piezaKind(a->terrain.piezas[4 * ROOM_ROWS + 5]), PIEZA_FLOOR);
  // A request for one room makes the others older by one and sets its own age to 0, whether it was
  // loaded or found.
  EXPECT_EQ(a->age, 1);
  EXPECT_EQ(getRoom(&rooms, 1, 2, 3), a);
  EXPECT_EQ(rooms.count, 2);
  EXPECT_EQ(a->age, 0);
  EXPECT_EQ(b->age, 1);
  // A hit is not a load, so lastLoaded still names the other room.
  EXPECT_EQ(rooms.lastLoaded, b);
  EXPECT_TRUE(isRoomLoaded(4, 4, 0));
  EXPECT_FALSE(isRoomLoaded(4, 4, 1));
}

TEST_F(RoomCacheFixture, WithoutPlayersTheNinthRoomTakesTheOldestSlot) {
  room* first = getRoom(&rooms, 0, 0, 0);
  for (int i = 1; i < ROOM_CACHE_MAX; i++) getRoom(&rooms, i, 0, 0);
  // The first room has now been passed over eight times, by seven loads and this hit, and room (1,
  // 0, 0) seven times. That makes the first one the oldest.
  getRoom(&rooms, 2, 0, 0);  // a hit makes room two young again
  room* ninth = getRoom(&rooms, 9, 0, 0);
  EXPECT_EQ(rooms.count, ROOM_CACHE_MAX);
  // The slot is used again in place, so the old pointer stays usable but now describes another
  // room.
  EXPECT_EQ(ninth, first);
  EXPECT_FALSE(isRoomLoaded(0, 0, 0));
  EXPECT_TRUE(isRoomLoaded(2, 0, 0));
  EXPECT_EQ(ninth->x, 9);
}

TEST_F(RoomCacheFixture, RefreshRebuildsTheCellsAndSaisFromTheMap) {
  addSaiPlacement(map.sais[roomIndex(2, 2, 0)], 3, 4, LAMP_TYPE, 0);
  addSaiPlacement(map.sais[roomIndex(2, 2, 0)], 5, 4, STARTS_ON_TYPE, 0);
  room* r = getRoom(&rooms, 2, 2, 0);
  ASSERT_EQ(r->sais.count, 2);
  // A pieza is 48 pixels wide and five tiles of 16 high. Column 3 gives the middle at 168, and row
  // 4 gives the lower edge at 25 * 16 = 400.
  EXPECT_EQ(r->sais.sais[0].x, 48 * 3 + 24);
  EXPECT_EQ(r->sais.sais[0].y, (5 * 4 + 5) * 16);
  EXPECT_EQ(r->sais.sais[1].state, 1);  // its type starts on
  // The loaded copy is changed by hand, so that the next getRoom() has something to overwrite.
  r->terrain.piezas[0] = PIEZA_WALL;
  r->sais.sais[0].state = 1;
  map.sais[roomIndex(2, 2, 0)].items[0].state = 2;  // a lit lamp is stored as 2 and shown as 1
  getRoom(&rooms, 2, 2, 0);
  // The map's cell was never written and is still 0, so the wall put into the copy is gone.
  EXPECT_EQ(r->terrain.piezas[0], 0u);
  EXPECT_EQ(r->sais.count, 2);
  EXPECT_EQ(r->sais.sais[0].state, 1);
  // A refresh marks the room silent, which keeps the next trigger pass from recording effects.
  EXPECT_EQ(r->silent, 1u);
}

TEST_F(RoomCacheFixture, NavigationCodesMarkLoneLadderEnds) {
  auto ladder = [](uint32_t kind) { return kind | PIEZA_LADDER; };
  // Column 1: a ladder from the top to the bottom on open ground. Column 2: one ladder piece
  // hanging in the middle. Column 3: a wall.
  for (int row = 0; row < ROOM_ROWS; row++) cell(0, 0, 0, 1, row) = ladder(PIEZA_OPEN);
  // Rows 1 and 3 of this column hold no ladder, so the piece is an end on both sides.
  cell(0, 0, 0, 2, 2) = ladder(PIEZA_FLOOR);
  cell(0, 0, 0, 2, 5) = PIEZA_FLOOR;
  for (int row = 0; row < ROOM_ROWS; row++) cell(0, 0, 0, 3, row) = PIEZA_WALL;
  room* r = getRoom(&rooms, 0, 0, 0);
  auto nav = [&](int col, int row) { return r->navCodes[col * ROOM_ROWS + row]; };
  // This cell was never set: the zero of a cleared map counts as open.
  EXPECT_EQ(nav(0, 0), 1u);
  EXPECT_EQ(nav(1, 3), 1u);  // inside a whole ladder: a plain open pieza
  EXPECT_EQ(nav(2, 2), 4u);  // broken above and below
  EXPECT_EQ(nav(2, 5), 3u);
  EXPECT_EQ(nav(3, 0), 0u);
}

// One figure code in a room whose conditions are set by the case: the pieza before and after
// one trigger pass, and whether debris was shown.
TEST_F(RoomCacheFixture, TriggerTable) {
  // r1 and r2 become the room record's dialogTrigger and leverTrigger, and lampOff makes the
  // room's one lamp dark. The last number is how many effects the pass should record.
  struct Case {
    int code;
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
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "code " << c.code << " before " << c.before);
    // Cache and map are rebuilt for each case, so that no terrain, lamp or recorded effect is
    // carried over from the one before.
    clearRooms(&rooms);
    freeMapContents(map);
    clearWorldMap(map);
    noLocations();
    // Each case gets a lamp, because a room without placements does not count as lit, and the
    // codes that react to light need both answers.
    addSaiPlacement(map.sais[roomIndex(0, 0, 0)], 0, 0, LAMP_TYPE, c.lampOff ? 0 : 1);
    room* r = getRoom(&rooms, 0, 0, 0);
    // The triggers may be set after the room is loaded, since the pass reads them from the map's
    // record and not from a copy in the room.
    record(0, 0, 0).dialogTrigger = c.r1;
    record(0, 0, 0).leverTrigger = c.r2;
    // Only the loaded copy gets the pieza. A getRoom() after this line would replace it with the
    // map's empty cell.
    r->terrain.piezas[7 * ROOM_ROWS + 3] = withPiezaCode(c.before, c.code);
    // Loading has set silent, and with it still set the pass would change the terrain but record
    // no debris.
    r->silent = 0;
    r->terrainChanged = 0;
    runRoomTriggers(r);
    // The figure code has to survive the change of kind, otherwise the pieza could not react again
    // when the condition turns back.
    EXPECT_EQ(r->terrain.piezas[7 * ROOM_ROWS + 3], withPiezaCode(c.after, c.code));
    // This one is an ASSERT because the checks below read the first record.
    ASSERT_EQ(r->registro.count, c.effects);
    // The flag follows the terrain and not the effects: code 180 turning an open pieza to 1 sets
    // it without any debris.
    EXPECT_EQ(r->terrainChanged, c.before != c.after ? 1u : 0u);
    if (c.effects) {
      // The record holds the column, the row and a variant. Codes 54, 155 and 180 to 186 use
      // variant 2, the others variant 1.
      bool kind2 = c.code == 54 || c.code == 155 || (c.code >= 180 && c.code <= 186);
      EXPECT_EQ(r->registro.codes[0], 35);
      EXPECT_EQ(r->registro.ints[0][0], 7);
      EXPECT_EQ(r->registro.ints[0][1], 3);
      EXPECT_EQ(r->registro.ints[0][2], kind2 ? 2 : 1);
    }
  }
}

TEST_F(RoomCacheFixture, ARefreshedRoomOpensItsDoorsWithoutEffectsOnTheFirstPass) {
  cell(0, 0, 0, 5, 2) = withPiezaCode(PIEZA_WALL, 154);
  // With leverTrigger set, code 154 turns its wall into a floor, as in the trigger table.
  record(0, 0, 0).leverTrigger = 1;
  room* r = getRoom(&rooms, 0, 0, 0);
  runRoomTriggers(r);
  EXPECT_EQ(piezaKind(r->terrain.piezas[5 * ROOM_ROWS + 2]), PIEZA_FLOOR);
  EXPECT_EQ(r->registro.count, 0);
  // The first pass uses up the silent mark, so a change in a later pass would show its effects.
  EXPECT_EQ(r->silent, 0u);
  // The refresh copies the closed door from the map over the opened one and sets silent again.
  // That is why updateRoom() can open it once more without debris.
  getRoom(&rooms, 0, 0, 0);  // leave and come back: the map still holds the closed door
  EXPECT_EQ(piezaKind(r->terrain.piezas[5 * ROOM_ROWS + 2]), PIEZA_WALL);
  updateRoom(r);
  EXPECT_EQ(piezaKind(r->terrain.piezas[5 * ROOM_ROWS + 2]), PIEZA_FLOOR);
  EXPECT_EQ(r->registro.count, 0);
}

TEST_F(RoomCacheFixture, AllLampsLitNeedsPlacementsAndNoDarkLamp) {
  room* r = getRoom(&rooms, 0, 0, 0);
  EXPECT_EQ(allLampsLit(r), 0);
  // The lever has state 0 but is no lamp, so it doesn't keep the room from counting as lit.
  addSaiPlacement(map.sais[roomIndex(0, 0, 0)], 1, 1, STARTS_ON_TYPE, 0);
  addSaiPlacement(map.sais[roomIndex(0, 0, 0)], 2, 1, LAMP_TYPE, 2);
  getRoom(&rooms, 0, 0, 0);
  EXPECT_EQ(allLampsLit(r), 1);
  // The room is not refreshed after this, and the answer still changes: allLampsLit() looks at the
  // map's placements, not at the room's own list.
  addSaiPlacement(map.sais[roomIndex(0, 0, 0)], 3, 1, LAMP_TYPE, 0);
  EXPECT_EQ(allLampsLit(r), 0);
}

TEST_F(RoomCacheFixture, TheStepLeavesNoCurrentRoomBehind) {
  room* a = getRoom(&rooms, 0, 0, 0);
  getRoom(&rooms, 1, 0, 0);
  // While it runs, the step points these globals at the room being updated. Left set, they would
  // later refer to a room that may have been evicted.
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
  bicho* body = addBicho(one, 1);
  for (int i = 1; i < ROOM_CACHE_MAX; i++) getRoom(&rooms, i, 0, 0);
  // Room (0, 0, 0) is the oldest but holds a player's body, so the choice falls on the next
  // oldest, which is in slot 1.
  room* ninth = getRoom(&rooms, 8, 0, 0);
  EXPECT_EQ(rooms.count, ROOM_CACHE_MAX);
  EXPECT_TRUE(isRoomLoaded(0, 0, 0));
  EXPECT_FALSE(isRoomLoaded(1, 0, 0));  // room two, the oldest without a player
  EXPECT_EQ(ninth, &rooms.slots[1]);
  EXPECT_EQ(findRoomOfBicho(&rooms, body->uniqueId, 1), one);
  // A freed creature has the id 0, so this shows that the body was not released along with the
  // evicted room.
  EXPECT_EQ(body->uniqueId != 0, true);
}

TEST_F(RoomCacheFixture, EightPlayersInEightRoomsStillGetANinthRoom) {
  // The ids start at 1, since a protaId of 0 would make the creature an ordinary one and its room
  // open to eviction.
  for (int i = 0; i < ROOM_CACHE_MAX; i++) addBicho(getRoom(&rooms, i, 0, 0), uint32_t(i + 1));
  room* ninth = getRoom(&rooms, 9, 9, 0);
  EXPECT_EQ(rooms.count, ROOM_SLOT_MAX);
  // With no room to give up, the cache uses the one slot beyond its usual limit, at index
  // ROOM_CACHE_MAX.
  EXPECT_EQ(ninth, &rooms.slots[ROOM_CACHE_MAX]);
  for (int i = 0; i < ROOM_CACHE_MAX; i++) EXPECT_TRUE(isRoomLoaded(i, 0, 0)) << i;
  // With nine loaded there is always a room without a player: the next one takes its place.
  room* tenth = getRoom(&rooms, 10, 9, 0);
  EXPECT_EQ(tenth, ninth);
  EXPECT_EQ(rooms.count, ROOM_SLOT_MAX);
  EXPECT_FALSE(isRoomLoaded(9, 9, 0));
}

// A creature of a room without a player leaves for an unloaded room while that room's step
// runs and every other room holds a player.
TEST_F(RoomCacheFixture, ARoomIsNeverEvictedUnderItsOwnStep) {
  room* running = getRoom(&rooms, 0, 0, 0);
  bicho* walker = addBicho(running, 0);
  for (int i = 1; i < ROOM_CACHE_MAX; i++) addBicho(getRoom(&rooms, i, 0, 0), uint32_t(i));
  // These two lines set up by hand what holds in the middle of a room's step. The running room is
  // the oldest and the only one without a player, so only the updating mark keeps it from being
  // chosen.
  rooms.updating = running;
  setCurrentRoom(running);
  room* target = getRoom(&rooms, 5, 5, 0);
  EXPECT_NE(target, running);
  EXPECT_EQ(running->x, 0);
  EXPECT_EQ(running->bichos.count, 1);
  EXPECT_EQ(running->bichos.bichos[0], walker);
  // Loading the target must leave all the current-room globals where they were, because the rest
  // of the running step still works through them.
  EXPECT_EQ(curRoom, running);
  EXPECT_EQ(currentRoomBichos, &running->bichos);
  EXPECT_EQ(curRegistro, &running->registro);
  EXPECT_EQ(currentTerrain, &running->terrain);
  // A lookup of the running room itself leaves its lists alone.
  int sais = running->sais.count;
  // The false count serves as a tell-tale: a refresh would rebuild the list from the map's
  // placements and lose the 5.
  running->sais.count = 5;
  EXPECT_EQ(getRoom(&rooms, 0, 0, 0), running);
  EXPECT_EQ(running->sais.count, 5);
  // The real count is put back before TearDown frees the room.
  running->sais.count = sais;
  rooms.updating = nullptr;
  setCurrentRoom(nullptr);
}

TEST_F(RoomCacheFixture, PlacementsBecomeCreaturesUnlessKilledInANoRespawnRoom) {
  bichoPlacementList& list = map.bichos[roomIndex(3, 3, 0)];
  // The last argument holds flags: 1 makes the creature face right, and 16 makes it start asleep.
  // Without the 1 it faces left.
  addBichoPlacement(list, 100, 160, MONSTER_TYPE, 1);
  addBichoPlacement(list, 300, 240, MONSTER_TYPE, 16);
  // The home differs from the placement's x of 100, which shows that the creature appears at its
  // home.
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

  map.rooms[roomIndex(3, 3, 0)].flags = 4;
  // The kill is noted while the creature still exists, since freeRooms() releases it.
  addKilledPlacement(first);
  // The cache is emptied so that the next getRoom() loads the room and creates its creatures anew.
  freeRooms(&rooms);
  r = getRoom(&rooms, 3, 3, 0);
  EXPECT_EQ(r->bichos.count, 1);
  // The list is emptied first, or the creature already there would be counted along with the new
  // ones. With 1 as its second argument, initRoomCreatures() brings back the killed one too.
  releaseRoomBichos(&r->bichos);
  initRoomCreatures(r, 1);
  EXPECT_EQ(r->bichos.count, 2);
}

TEST_F(RoomCacheFixture, ReleasingARoomFreesItsCreaturesButKeepsPlayersBodies) {
  room* r = getRoom(&rooms, 0, 0, 0);
  bicho* monster = addBicho(r, 0);
  bicho* body = addBicho(r, 7);
  // The id is saved beforehand, because a release sets it to 0, as the monster shows.
  uint32_t bodyId = body->uniqueId;
  freeRooms(&rooms);
  EXPECT_EQ(monster->uniqueId, 0u);
  EXPECT_EQ(body->uniqueId, bodyId);
}

TEST_F(RoomCacheFixture, EnemyLadderFollowsTheCountedCreatures) {
  cell(0, 0, 0, 4, 4) = withPiezaCode(PIEZA_OPEN, 24);
  room* r = getRoom(&rooms, 0, 0, 0);
  bicho* foe = addBicho(r, 0, 1);
  addBicho(r, 0, 5);  // a team the player side cannot hit is not counted
  // The foe is counted, so no ladder appears. This pass also uses up the silent mark from loading,
  // which lets the next one record its effect.
  runRoomTriggers(r);
  EXPECT_EQ(r->terrain.piezas[4 * ROOM_ROWS + 4] & PIEZA_LADDER, 0u);
  // A frozen creature is not counted, so the room now passes for empty although both creatures are
  // still in it.
  foe->state = BICHO_FROZEN;
  runRoomTriggers(r);
  EXPECT_EQ(r->terrain.piezas[4 * ROOM_ROWS + 4] & PIEZA_LADDER, PIEZA_LADDER);
  EXPECT_EQ(r->registro.count, 1);
  foe->state = BICHO_IDLE;
  runRoomTriggers(r);
  EXPECT_EQ(r->terrain.piezas[4 * ROOM_ROWS + 4] & PIEZA_LADDER, 0u);
}

TEST_F(RoomCacheFixture, TheThiefWaitsAtItsLocationMostOfTheTime) {
  cell(2, 1, 0, 6, 3) = withPiezaCode(PIEZA_OPEN, 26);
  // The locations are collected from the map's cells, so this has to follow the cell with code 26.
  // It replaces the empty table from SetUp.
  rebuildLocations(map);
  int thieves = 0;
  for (int i = 0; i < 20; i++) {
    // Whether the thief is there is decided by chance when the room is loaded, so each try starts
    // with an empty cache.
    freeRooms(&rooms);
    room* r = getRoom(&rooms, 2, 1, 0);
    if (r->bichos.count) {
      thieves++;
      bicho* t = r->bichos.bichos[0];
      // Column 6 and row 3 give x 324 and y 320. The 36 puts the thief three quarters into the
      // pieza, where a sai stands in the middle at 24.
      EXPECT_EQ(t->x, 48 * 6 + 36);
      EXPECT_EQ(t->y, (5 * 3 + 5) * 16);
      EXPECT_EQ(t->team, 1);
      EXPECT_EQ(t->aiState, 2);
    }
  }
  EXPECT_GT(thieves, 10);
}

}  // namespace
