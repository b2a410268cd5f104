// The room creature list: adding and refusing, eviction, lookups, rectangle iteration,
// removal that keeps the order, and the killed placements.
#include <vector>

#include "game/rules/world/world_map.h"
#include "tests/rules/creatures/bicho_fixture.h"

namespace {

// Checks the room's creature list, both its contents and its order, against the pool that the
// creature records come from. Each test fills the list with addNewBicho, or spawns a creature in
// the pool alone and offers it with addBichoToRoom, and then looks it up, removes it or releases
// the room. A unique id of 0 marks a record that went back to the pool, which is how the tests
// tell freeing from mere removal. The killed placements are a global list, so it is emptied before
// each test.
struct RoomListTest : BichoWorld {
  roomBichoList list;
  roomTerrain terrain;
  void SetUp() override {
    BichoWorld::SetUp();
    initRoomBichoList(&list, &terrain);
    killedPlacements.count = 0;
  }
  // Comparing the whole vector checks membership and order at once. Take the snapshot before a
  // change, because a freed record's id becomes 0.
  std::vector<uint32_t> ids() const {
    std::vector<uint32_t> v;
    for (int i = 0; i < list.count; i++) v.push_back(list.bichos[i]->uniqueId);
    return v;
  }
};

TEST_F(RoomListTest, NewCreaturesJoinTheRoomUntilItIsFull) {
  bicho* b = addNewBicho(&list, 120, 240, 3);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->type, &type(3));
  EXPECT_FLOAT_EQ(b->x, 120);
  EXPECT_FLOAT_EQ(b->y, 240);
  EXPECT_EQ(b->roomTerrain, &terrain);
  // Starts at 1 because the creature above already holds a place.
  for (int i = 1; i < ROOM_BICHO_MAX; i++) ASSERT_NE(addNewBicho(&list, i, 0, 0), nullptr);
  EXPECT_EQ(addNewBicho(&list, 0, 0, 0), nullptr);
  EXPECT_EQ(list.count, ROOM_BICHO_MAX);

  // This one already exists in the pool, so the refusal comes from the full room. The last
  // argument 0 forbids eviction.
  bicho* stranger = spawn(1);
  EXPECT_EQ(addBichoToRoom(&list, stranger, 2, 0), 0);
  EXPECT_EQ(list.count, ROOM_BICHO_MAX);
}

TEST_F(RoomListTest, ANewCreatureIsRefusedWhenThePoolIsFull) {
  // These creatures fill the pool without joining the list, so the room still has space and the
  // refusal is the pool's.
  for (int i = 0; i < BICHO_POOL_MAX; i++) spawn(0);
  EXPECT_EQ(addNewBicho(&list, 0, 0, 0), nullptr);
  EXPECT_EQ(list.count, 0);
}

TEST_F(RoomListTest, EvictionFreesTheFirstWorldCreatureAndKeepsTheOrder) {
  for (int i = 0; i < ROOM_BICHO_MAX; i++) addNewBicho(&list, i, 0, 0);
  list.bichos[0]->protaId = 1;  // player bodies are never evicted
  list.bichos[1]->protaId = 2;
  bicho* victim = list.bichos[2];
  // Taken before the eviction, while the victim still has its id.
  std::vector<uint32_t> before = ids();

  bicho* incoming = spawn(1);
  EXPECT_EQ(addBichoToRoom(&list, incoming, 5, 1), 1);
  EXPECT_EQ(victim->uniqueId, 0u) << "the evicted creature goes back to the pool";
  // The first two are player bodies, so the expected order loses its third entry and gains the
  // newcomer at the end.
  before.erase(before.begin() + 2);
  before.push_back(incoming->uniqueId);
  EXPECT_EQ(ids(), before);
  EXPECT_EQ(incoming->roomIndex, 5);
  EXPECT_EQ(incoming->roomTerrain, &terrain);
}

TEST_F(RoomListTest, LookupsTakeTheFirstMatch) {
  bicho* a = addNewBicho(&list, 10, 10, 1);
  bicho* b = addNewBicho(&list, 20, 20, 2);
  bicho* c = addNewBicho(&list, 30, 30, 2);
  // Only c has a summoner, so counting type 2 by a's id gives 1 while summoner 0 gives 2.
  c->summonerId = a->uniqueId;

  EXPECT_EQ(getRoomBicho(&list, b->uniqueId, 0), b);
  EXPECT_EQ(*findBichoSlot(&list, c->uniqueId, 0), c);
  EXPECT_EQ(getRoomBicho(&list, 9999, 0), nullptr);
  // The last argument decides what a miss means: 0 answers with null, 1 raises the application
  // error.
  EXPECT_APP_ERROR(getRoomBicho(&list, 9999, 1),
                   "ERROR: No se ha encontrado un bicho que tenía que ser encontrado");
  EXPECT_EQ(indexOfRoomBicho(&list, c), 2);
  EXPECT_EQ(indexOfRoomBicho(&list, spawn(0)), 0) << "a creature not listed gives 0";
  // Both b and c are of type 2, and the earlier one is the answer.
  EXPECT_EQ(findRoomBichoByName(&list, "TIPO2"), b);
  EXPECT_EQ(findRoomBichoByName(&list, "tipo5"), nullptr);
  EXPECT_EQ(countRoomBichosOfType(&list, &type(2)), 2);
  EXPECT_EQ(countSummonedBichos(&list, &type(2), 0), 2) << "summoner 0 counts every one";
  EXPECT_EQ(countSummonedBichos(&list, &type(2), a->uniqueId), 1);
}

// A lookup remembers where it found its creature; what the list does after it must never make
// a later lookup answer with the wrong slot or with a creature that left.
TEST_F(RoomListTest, LookupsStayRightAsTheListChangesUnderThem) {
  for (int i = 0; i < ROOM_BICHO_MAX; i++) addNewBicho(&list, i, 0, 0);
  // The pointers are copied because the list's own array shifts with every removal.
  std::vector<bicho*> all(list.bichos, list.bichos + list.count);
  // Looking everyone up once gives each lookup a position to remember before the list changes.
  for (bicho* b : all) ASSERT_EQ(getRoomBicho(&list, b->uniqueId, 0), b);

  // Removals move every later creature down a slot.
  const uint32_t first = all[0]->uniqueId, tenth = all[10]->uniqueId;
  removeRoomBicho(&list, first);
  // The first removal moved this creature from slot 10 to slot 9, so a remembered slot is already
  // stale here.
  removeRoomBicho(&list, tenth);
  EXPECT_EQ(findBichoSlot(&list, first, 0), nullptr);
  EXPECT_EQ(findBichoSlot(&list, tenth, 0), nullptr);
  for (int i = 0; i < list.count; i++)
    ASSERT_EQ(findBichoSlot(&list, list.bichos[i]->uniqueId, 0), &list.bichos[i]) << "slot " << i;

  // A list emptied in place and filled again: the slots the lookups found now hold others.
  bicho* last = list.bichos[list.count - 1];
  // Only the count changes: the old pointers stay in the array and the records keep their ids, so
  // a lookup has to respect the count.
  list.count = 0;
  EXPECT_EQ(getRoomBicho(&list, last->uniqueId, 0), nullptr) << "an emptied list holds nobody";
  std::vector<bicho*> fresh;
  for (int i = 0; i < 8; i++) fresh.push_back(addNewBicho(&list, i, 0, 0));
  // This creature still exists in the pool but is no longer listed, and the low slots now belong
  // to the fresh ones.
  EXPECT_EQ(getRoomBicho(&list, all[3]->uniqueId, 0), nullptr);
  for (int i = 0; i < 8; i++) EXPECT_EQ(*findBichoSlot(&list, fresh[size_t(i)]->uniqueId, 0), fresh[size_t(i)]);

  // A listed creature whose id changed is found by its new id only.
  const uint32_t old = fresh[5]->uniqueId;
  fresh[5]->uniqueId = old + 1000;
  EXPECT_EQ(getRoomBicho(&list, old, 0), nullptr);
  EXPECT_EQ(getRoomBicho(&list, old + 1000, 0), fresh[5]);
}

TEST_F(RoomListTest, RectangleIterationVisitsEachCreatureInsideOnce) {
  bicho* a = addNewBicho(&list, 100, 100, 0);
  addNewBicho(&list, 300, 100, 0);
  bicho* c = addNewBicho(&list, 150, 150, 0);  // on the edge: touching counts
  std::vector<bicho*> found;
  // The search starts with null and goes on from the slot it last returned until it gives null.
  for (bicho** s = findRoomBichoInRect(&list, 50, 50, 150, 150, nullptr); s;
       s = findRoomBichoInRect(&list, 50, 50, 150, 150, s))
    found.push_back(*s);
  EXPECT_EQ(found, (std::vector<bicho*>{a, c}));
  // The rectangle covers everyone, but the search begins after the given slot, and slot 2 is the
  // last.
  EXPECT_EQ(findRoomBichoInRect(&list, 0, 0, 1000, 1000, &list.bichos[2]), nullptr);
}

TEST_F(RoomListTest, RemovalKeepsTheOrderSoAPassReexaminesTheSlot) {
  for (int i = 0; i < 5; i++) addNewBicho(&list, i, 0, 0);
  // Two neighbours are marked on purpose: once slot 1 is freed the second one slides into it, and
  // a loop that always advanced would skip it.
  list.bichos[1]->state = BICHO_GONE;
  list.bichos[2]->state = BICHO_GONE;
  uint32_t keptA = list.bichos[0]->uniqueId, keptB = list.bichos[3]->uniqueId, keptC = list.bichos[4]->uniqueId;
  bicho* gone = list.bichos[1];

  // The kill pass: after removing slot i it looks at slot i again.
  for (int i = 0; i < list.count;) {
    // The index stays put after a removal, so slot 1 is examined three times: twice for the marked
    // creatures and once for the survivor that follows them.
    if (list.bichos[i]->state == BICHO_GONE) freeRoomBicho(&list, list.bichos[i]->uniqueId);
    else i++;
  }
  EXPECT_EQ(ids(), (std::vector<uint32_t>{keptA, keptB, keptC}));
  EXPECT_EQ(gone->uniqueId, 0u);

  bicho* kept = list.bichos[0];
  removeRoomBicho(&list, kept->uniqueId);
  EXPECT_EQ(kept->uniqueId, keptA) << "removal alone does not free the record";
  EXPECT_EQ(ids(), (std::vector<uint32_t>{keptB, keptC}));
  EXPECT_APP_ERROR(removeRoomBicho(&list, keptA),
                   "ERROR: No se ha encontrado un bicho que tenía que ser encontrado");
}

TEST_F(RoomListTest, ReleasingTheRoomKeepsPlayerBodies) {
  bicho* monster = addNewBicho(&list, 0, 0, 0);
  bicho* body = addNewBicho(&list, 0, 0, 0);
  // A nonzero protaId marks a player's body, which leaves the list here but keeps its record.
  body->protaId = 4;
  releaseRoomBichos(&list);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(monster->uniqueId, 0u);
  EXPECT_NE(body->uniqueId, 0u);
}

TEST_F(RoomListTest, KilledPlacementsAreRecordedUpToTheLimit) {
  bichoPlacement placement{};
  bicho* b = spawn(0);
  addKilledPlacement(b);
  EXPECT_EQ(killedPlacements.count, 0) << "a creature made at run time has no placement";
  b->placement = &placement;
  // The same placement is added each time, so repeats are stored too, and the three calls past the
  // limit change nothing.
  for (int i = 0; i < KILLED_PLACEMENT_MAX + 3; i++) addKilledPlacement(b);
  EXPECT_EQ(killedPlacements.count, KILLED_PLACEMENT_MAX);
  EXPECT_EQ(killedPlacements.records[0], &placement);
}

}  // namespace
