// The item stream's bag records, both forms in both modes, read back into the view's inventory
// and the room display's items; what a bag that did not change leaves, hidden items, the
// reader's refusals of a peer's record, and the crafting count of the view's inventory.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "game/rules/characters/bag.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_stream.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/creatures/bicho_sync.h"
#include "game/rules/characters/mp_records.h"
#include "game/session/loop/game.h"
#include "game/rules/stream/sync_buffer.h"
#include "game/rules/world/room_cache.h"
#include "game/view/room/room_items.h"
#include "tests/common/test_support.h"

namespace {

// Drives the bag writer and the two readers over one buffer. write() fills it from a bag,
// readInventory() or readRoom() goes back to its start and reads the same bytes into view or
// shown, and refresh() then marks the bag as sent. Without that last step the next write() would
// send the same items again.
struct ItemStream : ::testing::Test {
  // The bags and both lists are static and outlive a test, so SetUp has to clear each of them.
  static bag own, ground;
  static compactItemList view;
  static roomItemList shown;
  room dummyRoom{};
  std::unique_ptr<syncBuffer> stream = std::make_unique<syncBuffer>();
  itemType *sword = nullptr, *hidden = nullptr, *potion = nullptr, *empty = nullptr;

  void SetUp() override {
    std::memset(static_cast<void*>(&itemTypes), 0, sizeof itemTypes);
    sword = &add(1000, "espada");
    sword->classWord = 1;
    hidden = &add(310, "zippo");
    // This bit alone makes the type hidden: in an ordinary game its items go out as empty entries.
    hidden->itemFlags = 0x8000;
    potion = &add(2000, "pocion");
    empty = &add(ITEM_TYPE_EMPTY, "vacio");
    initBag(&own, nullptr);
    // The room pointer is what makes this a room's bag, and so picks the room form of the record.
    // A null one gives the inventory form.
    initBag(&ground, &dummyRoom);
    clearCompactItemList(&view);
    std::memset(static_cast<void*>(&shown), 0, sizeof shown);
    clearPlayers(&players);
    gameMode = 0;
    customMapGame = 0;
    mp_mode = 0;
    forceFullSync = 0;
    lastItemError = 0;
  }
  void TearDown() override {
    gameMode = 0;
    forceFullSync = 0;
    customMapGame = 0;
    mp_mode = 0;
    clearPlayers(&players);
  }
  static itemType& add(int32_t id, const char* name) {
    itemType& t = itemTypes.records[itemTypes.count++];
    std::memset(&t, 0, sizeof t);
    t.id = id;
    std::snprintf(t.name, sizeof t.name, "%s", name);
    return t;
  }
  // An item at the end of the bag with values that tell its fields apart.
  static item* put(bag& b, itemType* t, int32_t state, int32_t seed) {
    // Writes straight into the array, past itemAdd, so nothing is merged or refused and the slot
    // is the old count. The caller must stay within BAG_ITEM_MAX.
    item& it = b.items[b.count++];
    std::memset(&it, 0, sizeof it);
    it.type = t;
    it.state = state;
    it.quantity = 1000 + seed;
    // The remainders keep modifier, quality and position small even for seed 511 of the full bag:
    // they stay at or below 52, 109 and 106.
    it.modifier = 3 + seed % 50;
    // More than 16 bits can hold, so a charge count cut short on its way would show.
    it.charges = 70000 + seed;
    it.instanceId = 300 + seed;
    it.quality = 90 + seed % 20;
    it.position = 7 + seed % 100;
    it.broughtQuantity = 20 + seed;
    it.owner = 0x10000u + uint32_t(seed);
    it.flags = 1;
    it.x = 100.5f + float(seed);
    it.y = 240.25f;
    it.vx = -31.5f;
    it.vy = 12.75f - float(seed);
    it.direction = seed % 2 ? 1 : -1;
    it.flightP1 = 0.5f;
    it.flightP2 = 1.75f + float(seed);
    it.angle = 33.0f;
    // With -1 as the last sent state and index, the item counts as not yet sent, and the first
    // write includes it.
    it.lastSentState = -1;
    it.lastSentIndex = -1;
    return &it;
  }
  // Writes the bag's record; the bytes it took.
  int write(bag& b) {
    // The cursor must start at 0, because its final value is returned as the size of this one
    // record.
    resetSyncBuffer(stream.get());
    writeBagSync(&b);
    return stream->cursor;
  }
  // Reads what write() left back, as a peer's message when asked; false when refused.
  bool readInventory(bool peer = false) {
    if (!rewind(peer)) return false;
    return readItemListMsg(&view);
  }
  bool readRoom(bool peer = false) {
    if (!rewind(peer)) return false;
    return readRoomItems(stream.get(), shown);
  }
  // Brings the stream to just behind the leading 3, where both readers expect to begin. The peer
  // form goes through syncReceive, which makes the readers refuse bad data; the local form makes
  // them stop with an error.
  bool rewind(bool peer) {
    if (peer) {
      // The bytes are copied out first because syncReceive fills the same stream they come from.
      std::vector<uint8_t> copy(stream->data, stream->data + stream->cursor);
      syncReceive(stream.get(), copy.data(), int(copy.size()));
    } else {
      // The reset moves the cursor back but leaves the written bytes in place, so they can be read
      // again.
      resetSyncBuffer(stream.get());
    }
    return syncGetByte(stream.get()) == 3;
  }
  // The stream pass's refresh after every seat's stream.
  static void refresh(bag& b) {
    refreshSentItems(&players);
    // The writer compares the count with this one, and a difference alone is enough for a record,
    // even when no item changed.
    b.previousCount = b.count;
  }
};
bag ItemStream::own, ItemStream::ground;
compactItemList ItemStream::view;
roomItemList ItemStream::shown;

// Compares an inventory entry with its item. The brought quantity and the owner travel in
// multiplayer alone; in single player the reader must leave 0 in both.
void expectEntryIs(const compactItem& e, const item& it, bool multiplayer) {
  EXPECT_EQ(e.type, it.type);
  EXPECT_EQ(e.state, it.state);
  EXPECT_EQ(e.modifier, it.modifier);
  EXPECT_EQ(e.flags, int32_t(it.flags));
  EXPECT_EQ(e.instanceId, it.instanceId);
  EXPECT_EQ(e.quantity, it.quantity);
  EXPECT_EQ(e.charges, it.charges);
  EXPECT_EQ(e.quality, it.quality);
  EXPECT_EQ(e.position, it.position);
  EXPECT_EQ(e.broughtQuantity, multiplayer ? it.broughtQuantity : 0);
  EXPECT_EQ(e.owner, multiplayer ? int32_t(it.owner) : 0);
}

// Compares a room record with its item. What travels depends on the state: the quantity for lying
// items, the flight values for flying ones, and no place or speed for carried or worn ones.
void expectRecordIs(const roomItem& r, const item& it, bool multiplayer) {
  EXPECT_EQ(r.used, 1u);
  EXPECT_EQ(r.type, it.type);
  EXPECT_EQ(r.state, it.state);
  EXPECT_EQ(r.modifier, it.modifier);
  EXPECT_EQ(r.extra, int32_t(it.flags));
  if (it.state == ITEM_LYING) EXPECT_EQ(r.quantity, it.quantity);
  if (it.state == ITEM_FLYING) {
    EXPECT_FLOAT_EQ(r.timer1, it.flightP1);
    EXPECT_FLOAT_EQ(r.timer2, it.flightP2);
    EXPECT_FLOAT_EQ(r.angle, it.angle);
  }
  if (it.state == ITEM_CARRIED || it.state == ITEM_WORN) {
    // The round trip test fills the record with other bytes beforehand, so a 0 here shows that the
    // reader cleared the place and did not just skip it.
    EXPECT_EQ(r.x, 0.0f);
    return;
  }
  EXPECT_EQ(r.dir, it.direction);
  EXPECT_FLOAT_EQ(r.x, it.x);
  EXPECT_FLOAT_EQ(r.y, it.y);
  EXPECT_FLOAT_EQ(r.vx, it.vx);
  EXPECT_FLOAT_EQ(r.vy, it.vy);
  // The trail starts at the item's place in whole pixels, so an x of 105.5 gives 105.
  EXPECT_EQ(r.trailX, int32_t(it.x));
  EXPECT_EQ(r.trailY, int32_t(it.y));
  if (multiplayer) EXPECT_EQ(r.owner, int32_t(it.owner));
}

}  // namespace

TEST_F(ItemStream, BothFormsRoundTripInBothModesWithTheirSizes) {
  struct Case {
    bool roomBag;
    int32_t state;
    int singleSize, multiSize;
  };
  const Case cases[] = {
      {false, ITEM_CARRIED, 45, 57}, {false, ITEM_WORN, 45, 57}, {false, ITEM_HELD_FOR_BODY, 45, 57},
      {true, ITEM_LYING, 53, 59},    {true, ITEM_FLYING, 65, 71}, {true, ITEM_FALLING, 47, 53},
      {true, ITEM_LANDED, 47, 53},   {true, ITEM_CARRIED, 20, 20}, {true, ITEM_WORN, 20, 20},
      {true, ITEM_HELD_FOR_BODY, 47, 53},
  };
  // The bytes each record has whatever it carries. One carried item in the inventory form takes 15
  // + 45 = 60 in single player and 15 + 57 = 72 in multiplayer.
  constexpr int HEAD_AND_TAIL = 15;
  for (bool multiplayer : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "state " << c.state << (c.roomBag ? " room" : " bag")
                                      << (multiplayer ? " multiplayer" : " single"));
      gameMode = multiplayer ? 1 : 0;
      bag& b = c.roomBag ? ground : own;
      initBag(&b, c.roomBag ? &dummyRoom : nullptr);
      item* it = put(b, sword, c.state, 5 + c.state);
      EXPECT_EQ(write(b), HEAD_AND_TAIL + (multiplayer ? c.multiSize : c.singleSize));
      // Old contents that match no expected value, so a field the reader forgets to set fails the
      // comparison.
      std::memset(static_cast<void*>(&shown.records[0]), 0x5A, sizeof shown.records[0]);
      if (c.roomBag) {
        // Multiplayer records are read as a peer's message and single player ones as local data,
        // so both ways into the reader are used.
        ASSERT_TRUE(readRoom(multiplayer));
        EXPECT_EQ(shown.count, 1);
        expectRecordIs(shown.records[0], *it, multiplayer);
      } else {
        ASSERT_TRUE(readInventory(multiplayer));
        EXPECT_EQ(view.count, 1);
        expectEntryIs(view.entries[0], *it, multiplayer);
      }
      // Writing notes items in players for a later refresh. This loop does no refresh and starts
      // its bag afresh, so the notes are dropped by hand.
      players.updateItemCount = 0;
    }
  }
}

TEST_F(ItemStream, OnlyChangesTravelAndTheListKeepsTheBagsIndices) {
  put(own, sword, ITEM_WORN, 1);
  put(own, hidden, ITEM_CARRIED, 2);
  put(own, potion, ITEM_CARRIED, 3);
  write(own);
  ASSERT_TRUE(readInventory());
  refresh(own);
  ASSERT_EQ(view.count, 3);
  EXPECT_EQ(view.entries[0].type, sword);
  // The hidden item's slot is an empty entry, so the potion keeps its index.
  EXPECT_EQ(view.entries[1].type, empty);
  EXPECT_EQ(view.entries[1].state, ITEM_CARRIED);
  EXPECT_EQ(view.entries[1].quantity, 0);
  EXPECT_EQ(view.entries[1].instanceId, 0);
  EXPECT_EQ(view.entries[2].type, potion);
  EXPECT_EQ(view.entries[2].quantity, own.items[2].quantity);

  // This depends on the refresh above, which stored the states and the count that the writer now
  // finds unchanged.
  EXPECT_EQ(write(own), 0) << "an unchanged bag leaves no bytes";

  own.items[2].state = ITEM_WORN;
  own.items[0].quantity = 1;  // not a change the record is due for
  // One entry of 45 bytes for the potion whose state changed. The sword is left out, so the list
  // still shows its old quantity of 1001 below.
  EXPECT_EQ(write(own), 15 + 45);
  ASSERT_TRUE(readInventory());
  refresh(own);
  EXPECT_EQ(view.entries[2].state, ITEM_WORN);
  EXPECT_EQ(view.entries[0].quantity, 1001);

  own.count = 0;
  EXPECT_EQ(write(own), 15) << "the count changed: a record without entries";
  ASSERT_TRUE(readInventory());
  refresh(own);
  EXPECT_EQ(view.count, 0);
  EXPECT_EQ(view.entries[2].type, potion) << "entries keep what they last received";

  // Custom maps and the home map show hidden items as they are.
  for (int mode : {0, 1}) {
    initBag(&own, nullptr);
    put(own, hidden, ITEM_CARRIED, 4);
    // The first round sets customMapGame and the second sets mp_mode to 4, so each condition is
    // shown to be enough without the other.
    customMapGame = mode == 0;
    mp_mode = mode == 1 ? 4 : 0;
    write(own);
    ASSERT_TRUE(readInventory());
    EXPECT_EQ(view.entries[0].type, hidden);
    // The real quantity, 1000 plus the seed 4, where the hidden form above gave 0.
    EXPECT_EQ(view.entries[0].quantity, 1004);
    players.updateItemCount = 0;
  }
}

TEST_F(ItemStream, AFullBagGoesOutInTwoRecordsAndReads) {
  for (int i = 0; i < BAG_ITEM_MAX; i++) put(own, i % 3 ? potion : sword, i % 2 ? ITEM_WORN : ITEM_CARRIED, i);
  // The bag keeps a pointer to the item added last, but the record carries its index, so the list
  // must end up with 511.
  own.lastAdded = &own.items[511];
  forceFullSync = 1;  // every pass a full send, as in single player
  // One record takes at most 256 entries, so the 512 items need two passes. The second goes on
  // from where the first stopped.
  for (int pass = 0; pass < 2; pass++) {
    write(own);
    ASSERT_TRUE(readInventory());
    refresh(own);
  }
  ASSERT_EQ(view.count, BAG_ITEM_MAX);
  EXPECT_EQ(view.lastAdded, 511);
  for (int i = 0; i < BAG_ITEM_MAX; i++) {
    SCOPED_TRACE(i);
    expectEntryIs(view.entries[i], own.items[i], false);
  }
  // The scan went round: the next full send starts where the last one stopped.
  EXPECT_EQ(own.scanStart, 0);
  write(own);
  // The head of a third record is read by hand: after the leading byte come the bag's count, the
  // number of entries sent and the index of the first entry.
  resetSyncBuffer(stream.get());
  syncGetByte(stream.get());
  EXPECT_EQ(int16_t(syncGetShort(stream.get())), 512);
  EXPECT_EQ(int16_t(syncGetShort(stream.get())), 256);
  EXPECT_EQ(int16_t(syncGetShort(stream.get())), 0) << "the first record is index 0";
}

TEST_F(ItemStream, AChunkWithoutRecordsOnlySetsTheCount) {
  for (int i = 0; i < 5; i++) put(ground, potion, ITEM_LYING, i);
  write(ground);
  ASSERT_TRUE(readRoom());
  refresh(ground);
  // Lowering the count changes no item's state, so the record has its 15 fixed bytes and no
  // entries. Slot 4 keeps its contents in the bag and in the display, which is why the two can
  // still be compared.
  ground.count = 3;
  EXPECT_EQ(write(ground), 15);
  ASSERT_TRUE(readRoom());
  EXPECT_EQ(shown.count, 3);
  expectRecordIs(shown.records[4], ground.items[4], false);
}

// Each case breaks one rule of the record. Read as a peer's message it must return false, mark the
// stream as failed and leave the lists as they were; the same bytes read as local data end in an
// application error.
TEST_F(ItemStream, APeersBadRecordIsDroppedAndALocalOneStops) {
  gameMode = 2;
  struct Case {
    const char* what;
    bool roomChunk;
    void (*build)(syncBuffer* b, int sword);
  };
  // Writes one whole inventory entry. The type index and the closing byte are the parts a case can
  // spoil, so a refusal can be put down to one of them.
  auto entry = [](syncBuffer* b, int type, bool end) {
    syncPutShort(b, type);
    for (int i = 0; i < 3; i++) syncPutByte(b, 117);
    syncPutShort(b, 1);
    syncPutByte(b, 0);
    syncPutInt(b, 1);
    syncPutInt(b, 1);
    syncPutByte(b, 1);
    syncPutByte(b, 1);
    syncPutInt(b, 0);
    syncPutInt(b, 0);
    syncPutByte(b, end ? 'E' : 'X');
  };
  // The builders are stored as plain function pointers and so cannot capture anything. A static
  // copy of the lambda can be used inside them without a capture.
  static decltype(entry) putEntry = entry;
  // The limits are tried one step past the end: a bag holds 512 items, so count 513 and index 512
  // fail, and a room list holds 1024, so count 1025 and slot 1024 fail. Type 40 fails because the
  // table has four types. The order matters, as cases 0 and 10 are used again by number below.
  const Case cases[] = {
      {"count 513", false, [](syncBuffer* b, int) { syncPutShort(b, 513), syncPutShort(b, 0), syncPutShort(b, -1); }},
      {"sent 513", false, [](syncBuffer* b, int) { syncPutShort(b, 1), syncPutShort(b, 513); }},
      {"index 600", false,
       [](syncBuffer* b, int t) { syncPutShort(b, 1), syncPutShort(b, 1), syncPutShort(b, 600), putEntry(b, t, true); }},
      {"type past the table", false,
       [](syncBuffer* b, int) { syncPutShort(b, 1), syncPutShort(b, 1), syncPutShort(b, 0), putEntry(b, 40, true); }},
      {"missing end", false,
       [](syncBuffer* b, int t) { syncPutShort(b, 1), syncPutShort(b, 1), syncPutShort(b, 0), putEntry(b, t, false); }},
      {"last added 512", false, [](syncBuffer* b, int) { syncPutShort(b, 0), syncPutShort(b, 0), syncPutShort(b, 512); }},
      {"room count 1025", true, [](syncBuffer* b, int) { syncPutShort(b, 1025), syncPutShort(b, 0), syncPutShort(b, -1); }},
      {"room n 1025", true, [](syncBuffer* b, int) { syncPutShort(b, 1), syncPutShort(b, 1025); }},
      {"room slot 1024", true,
       [](syncBuffer* b, int t) {
         syncPutShort(b, 1), syncPutShort(b, 1), syncPutShort(b, 1024), syncPutShort(b, t);
         for (int i = 0; i < 3; i++) syncPutByte(b, 117);
         syncPutByte(b, 'E');
       }},
      {"room x not a number", true,
       [](syncBuffer* b, int t) {
         syncPutShort(b, 1), syncPutShort(b, 1), syncPutShort(b, 0), syncPutShort(b, t);
         for (int i = 0; i < 3; i++) syncPutByte(b, 0);
         syncPutInt(b, 1);
         syncPutByte(b, 1);
         syncPutFloat(b, std::nanf(""));
         for (int i = 0; i < 3; i++) syncPutFloat(b, 10);
         syncPutInt(b, 0);
         syncPutByte(b, 'E');
       }},
      {"room flight timer infinite", true,
       [](syncBuffer* b, int t) {
         syncPutShort(b, 1), syncPutShort(b, 1), syncPutShort(b, 0), syncPutShort(b, t);
         syncPutByte(b, 107), syncPutByte(b, 0), syncPutByte(b, 0);
         syncPutFloat(b, 0), syncPutFloat(b, INFINITY), syncPutFloat(b, 0);
         syncPutByte(b, 1);
         for (int i = 0; i < 4; i++) syncPutFloat(b, 10);
         syncPutInt(b, 0);
         syncPutByte(b, 'E');
       }},
      {"room type past the table", true,
       [](syncBuffer* b, int) {
         syncPutShort(b, 1), syncPutShort(b, 1), syncPutShort(b, 0), syncPutShort(b, 40);
         for (int i = 0; i < 3; i++) syncPutByte(b, 117);
         syncPutByte(b, 'E');
       }},
  };
  // Records name a type by its place in the table, not by its id.
  const int swordIndex = itemTypeIndex(&itemTypes, sword);
  // Known contents to compare with afterwards: a refused record must change neither the count nor
  // the first entry.
  view.count = 2;
  view.entries[0].type = potion;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetSyncBuffer(stream.get());
    syncPutByte(stream.get(), 3);
    c.build(stream.get(), swordIndex);
    EXPECT_FALSE(c.roomChunk ? readRoom(true) : readInventory(true));
    EXPECT_TRUE(syncFailed(stream.get()));
    EXPECT_EQ(view.count, 2);
    // The case with the missing end carries a complete sword entry for slot 0. The potion still
    // being there shows that an entry is not stored before its end byte has been checked.
    EXPECT_EQ(view.entries[0].type, potion);
    EXPECT_EQ(shown.count, 0);
  }
  // The last peer case left the stream marked as failed, so it is reset before the same kind of
  // record is built for a local read.
  resetSyncBuffer(stream.get());
  syncPutByte(stream.get(), 3);
  cases[0].build(stream.get(), swordIndex);
  EXPECT_APP_ERROR(readInventory(false), "Too many Items in Client");
  // A local stream with a broken float stops.
  resetSyncBuffer(stream.get());
  syncPutByte(stream.get(), 3);
  // Case 10 is the room item whose flight timer is infinite.
  cases[10].build(stream.get(), swordIndex);
  EXPECT_APP_ERROR(readRoom(false), "room item with a value that is no number");
}

// For each ingredient the first stack holding at least the needed amount decides, divided by that
// amount, and the smallest result counts. Stacks are not added together.
TEST_F(ItemStream, CraftableCountTakesTheFirstStackThatIsEnough) {
  itemType& a = add(1, "a");
  itemType& b = add(2, "b");
  itemType& brew = add(3, "brew");
  brew.ingredients[0] = &a;
  brew.ingredientAmounts[0] = 2;
  brew.ingredients[1] = &b;
  brew.ingredientAmounts[1] = 3;
  struct Case {
    std::vector<int> aStacks, bStacks;
    int expected;
  };
  // One brew takes 2 of a and 3 of b, so 7 and 10 give 7 / 2 = 3 and 10 / 3 = 3. A first stack of
  // 1 is too small and is passed over for the 7. A first stack of 5 is enough and gives 5 / 2 = 2,
  // although 12 are there in all. With 2 of b nothing can be made.
  const Case cases[] = {
      {{7}, {10}, 3}, {{1, 7}, {10}, 3}, {{5, 7}, {10}, 2}, {{}, {}, 0}, {{7}, {2}, 0},
  };
  for (const Case& c : cases) {
    clearCompactItemList(&view);
    for (int q : c.aStacks) view.entries[view.count++] = compactItem{&a, q};
    for (int q : c.bStacks) view.entries[view.count++] = compactItem{&b, q};
    EXPECT_EQ(craftableCount(&view, &brew), c.expected) << c.aStacks.size() << " stacks of A";
  }
  EXPECT_EQ(craftableCount(&view, &a), 0) << "a type without ingredients";
  // The list still holds the last case, one stack of 7 a and one of 2 b, and the sum must leave
  // out the b.
  EXPECT_EQ(sumItemListQuantity(&view, &a), 7);
  EXPECT_EQ(countItemListByFlag(&view, 1, -1), 0);
}
