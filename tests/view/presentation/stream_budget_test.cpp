// The creature chunk keeps within its part of the stream: a crowded room of creatures full of
// effects, sent whole beside full bags, never stops the stream, and every record left out of a
// pass reaches the view in a following one.
#include <cstring>
#include <memory>

#include "game/rules/characters/bag.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_stream.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/creatures/bicho_sync.h"
#include "game/view/presentation/bicho_client.h"
#include "game/session/shell/game_view.h"
#include "game/rules/stream/sync_buffer.h"
#include "tests/rules/creatures/bicho_fixture.h"

namespace {

// Tests fill list with creatures and call pass(), which writes them together with two full bags
// and reads only the creature chunk back into view. What a pass leaves out stays unsent in list,
// so calling pass() again is what drives it into the view; sameEffects() then compares the two
// sides.
struct StreamBudget : BichoWorld {
  roomBichoList list;
  roomBichoList* lists[1] = {&list};
  std::unique_ptr<syncBuffer> stream = std::make_unique<syncBuffer>();
  std::unique_ptr<bichoClientList> view = std::make_unique<bichoClientList>();
  std::unique_ptr<bag> roomItems = std::make_unique<bag>();
  std::unique_ptr<bag> heroItems = std::make_unique<bag>();
  std::unique_ptr<room> itemRoom = std::make_unique<room>();

  void SetUp() override {
    BichoWorld::SetUp();
    type(1).bodyClass = BODY_HUMANOID;
    type(3).bodyClass = BODY_SPRITE;
    std::memset(static_cast<void*>(&itemTypes), 0, sizeof itemTypes);
    itemTypes.count = 4;
    initRoomBichoList(&list, nullptr);
    std::memset(view.get(), 0, sizeof(*view));
    theGameView.controller.protaId = 0;
    theGameView.roomChanged = 0;
    syncViewer = nullptr;
    initBag(roomItems.get(), itemRoom.get());
    initBag(heroItems.get(), nullptr);
    for (bag* b : {roomItems.get(), heroItems.get()}) {
      for (int i = 0; i < BAG_ITEM_MAX; i++) {
        item& it = b->items[i];
        // The types run over 1 to 3, which stay below the count of 4, and record 0 is not used.
        // Every slot is filled up to BAG_ITEM_MAX, so each bag has as many records to write as it
        // can hold.
        it.type = &itemTypes.records[1 + i % 3];
        it.quantity = 1000000 + i;
        it.state = i % 2 ? ITEM_LYING : ITEM_FLYING;
        it.lastSentState = -1;
      }
      b->count = BAG_ITEM_MAX;
    }
    // This count sits in the shared players, not in the fixture, so it is zeroed here and again in
    // TearDown to keep one test's sent items out of the next.
    players.updateItemCount = 0;
    beginBichoSyncPass();
  }
  void TearDown() override {
    freeBichoClientLists(*view);
    forceFullSync = 0;
    players.updateItemCount = 0;
    releaseRoomBichos(&list);
    BichoWorld::TearDown();
  }

  // One full pass: the creature chunk and both bags into one stream, then the view reads the
  // creatures and what was sent becomes the last sent.
  void pass() {
    // A throw from any of the three writers, or a length that reaches SYNC_BUFFER_SIZE, is a fatal
    // failure. It leaves only pass() itself, so a caller that goes on must ask HasFatalFailure().
    forceFullSync = 1;
    resetSyncBuffer(stream.get());
    ASSERT_NO_THROW({
      writeRoomBichosSync(&list);
      writeBagSync(roomItems.get());
      writeBagSync(heroItems.get());
    });
    // The length is taken before the second reset, which rewinds the buffer for reading and keeps
    // its bytes. The creatures were written first, so their chunk byte stands at the start and
    // must be consumed before downloadBichoList; the bags' bytes behind it are not read.
    int length = syncLength(stream.get());
    ASSERT_LT(length, SYNC_BUFFER_SIZE);
    resetSyncBuffer(stream.get());
    ASSERT_EQ(syncGetByte(stream.get()), ROOM_CHUNK_BICHOS);
    ASSERT_TRUE(downloadBichoList(stream.get(), *view));
    // Marking as sent comes after the read, and the new sync pass begins last, so the next call to
    // pass() starts from what this one really sent.
    refreshSentBichos(lists, 1);
    refreshSentItems(&players);
    beginBichoSyncPass();
  }

  // A creature without a replica counts as different. Timers are compared exactly in all slots,
  // but duration and power only where the timer runs, since an idle slot's other values carry no
  // meaning.
  static bool sameEffects(const bicho* b, const bichoClient* r) {
    if (!r || r->effectCount != b->effectCount) return false;
    for (int s = 0; s < BICHO_EFFECT_SLOTS; s++) {
      if (r->effectTimer[s] != b->effectTimer[s]) return false;
      if (b->effectTimer[s] != 0 && (r->effectDuration[s] != b->effectDuration[s] ||
                                     r->effectPower[s] != b->effectStrength[s]))
        return false;
    }
    return true;
  }
};

TEST_F(StreamBudget, ACrowdedRoomOfEffectsGoesOutOverSeveralPassesWithoutStoppingTheStream) {
  for (int i = 0; i < ROOM_BICHO_MAX; i++) {
    bicho* b = addNewBicho(&list, 20 * i, 400, i % 2 ? 1 : 3);
    ASSERT_NE(b, nullptr);
    for (int k = 0; k < 40; k++) {
      // The slots lie in 1 to 109. Steps of 2 over 40 rounds span at most 78, less than 109, so no
      // slot repeats within a creature: for i = 0 they are 1, 3, 5 up to 79.
      int slot = 1 + (i + 2 * k) % 109;
      b->effectTimer[slot] = 10.0f + float(k);
      b->effectDuration[slot] = 60.0f;
      b->effectStrength[slot] = 100 * i + k;
    }
    // The slots were written directly, so the count must be brought up to date by hand;
    // sameEffects() compares it too.
    countActiveEffects(b);
  }
  ASSERT_GT(ROOM_BICHO_MAX * bichoSyncRecordBound(list.bichos[0]), BICHO_SYNC_BUDGET)
      << "the room must not fit one pass";

  int passes = 0;
  // Replicas are looked up by uniqueId, so the order in which the passes bring them does not
  // matter, and one missing creature is enough for false.
  auto allSeen = [&] {
    for (int i = 0; i < list.count; i++)
      if (!sameEffects(list.bichos[i], findClientBicho(view.get(), list.bichos[i]->uniqueId))) return false;
    return true;
  };
  // The limit of 12 turns a record that is never sent into a failed expectation instead of an
  // endless loop.
  while (!allSeen() && passes < 12) {
    pass();
    if (HasFatalFailure()) return;
    passes++;
  }
  EXPECT_TRUE(allSeen()) << "after " << passes << " passes";
  EXPECT_EQ(view->count, ROOM_BICHO_MAX);
  EXPECT_GT(passes, 1);

  // Once everything is seen, a change of one creature's effects reaches the view again.
  bicho* last = list.bichos[ROOM_BICHO_MAX - 1];
  // The earlier timers ran from 10 to 49, so 5.0 cannot match what the view already holds, and the
  // loop below must run at least one pass.
  last->effectTimer[110 - 1] = 5.0f;
  last->effectDuration[110 - 1] = 5.0f;
  countActiveEffects(last);
  for (int i = 0; i < 12 && !sameEffects(last, findClientBicho(view.get(), last->uniqueId)); i++) pass();
  EXPECT_TRUE(sameEffects(last, findClientBicho(view.get(), last->uniqueId)));
}

TEST_F(StreamBudget, ARoomThatFitsSendsEveryRecordInOnePass) {
  for (int i = 0; i < ROOM_BICHO_MAX; i++) {
    bicho* b = addNewBicho(&list, 10 * i, 400, 3);
    b->effectTimer[5] = 3.0f;
    b->effectDuration[5] = 4.0f;
    // The strength differs per creature, so a record that landed in the wrong replica would be
    // noticed.
    b->effectStrength[5] = i;
    countActiveEffects(b);
  }
  pass();
  for (int i = 0; i < list.count; i++)
    EXPECT_TRUE(sameEffects(list.bichos[i], findClientBicho(view.get(), list.bichos[i]->uniqueId))) << i;
}

}  // namespace
