// The rings on the local player's target: once per change of target, none for a target outside
// the replica list, in the room display's own manager even on the frame of a room change.
#include <cstring>
#include <memory>

#include "game/rules/characters/item_types.h"
#include "game/rules/creatures/bicho_sync.h"
#include "game/view/effects/effect_manager.h"
#include "game/view/presentation/bicho_client.h"
#include "game/session/shell/game_view.h"
#include "game/rules/stream/sync_buffer.h"
#include "game/view/room/room_display.h"
#include "tests/rules/creatures/bicho_fixture.h"

namespace {

// The tall and flat types get the same body class and hit box in SetUp and differ only in alignY,
// so a difference in ring height can come from nothing else.
constexpr int T_HUMAN = 1, T_TALL = 8, T_FLAT = 9;

// The test sets a target on the room's creature, pass() carries the room into view, and reading it
// there is what raises the rings. Effects are not cleared between passes, so the counts in shown
// add up.
struct TargetRing : BichoWorld {
  roomBichoList room;
  std::unique_ptr<syncBuffer> stream = std::make_unique<syncBuffer>();
  std::unique_ptr<bichoClientList> view = std::make_unique<bichoClientList>();
  t_effectManager* shown = &theRoomDisplay.effects;

  void SetUp() override {
    BichoWorld::SetUp();
    bichoTypes.count = 10;
    type(T_HUMAN).bodyClass = 1;
    type(T_HUMAN).hpSingle = 100;
    for (int t : {T_TALL, T_FLAT}) {
      type(t).bodyClass = 8;
      type(t).hpSingle = 100;
      type(t).hitBoxHeight = 40;
    }
    type(T_TALL).alignY = 1;
    std::memset(static_cast<void*>(&itemTypes), 0, sizeof itemTypes);
    itemTypes.count = 30;
    initRoomBichoList(&room, nullptr);
    // This stays on for the whole test, and pass() fails if the writer returns 0, even when
    // nothing changed since the pass before.
    forceFullSync = 1;
    syncViewer = nullptr;
    beginBichoSyncPass();
    std::memset(view.get(), 0, sizeof(*view));
    // The test gives its own creature the same protaId, 3, which makes that replica the local
    // player's.
    theGameView.controller.protaId = 3;
    theGameView.roomChanged = 1;
    // The remembered target is global. It starts at 0 so that the first target counts as a change,
    // and is cleared again in TearDown.
    localTargetId = 0;
    clearEffectManager(shown);
    curEffectManager = nullptr;  // as from a room change to the next drawing
  }
  void TearDown() override {
    freeBichoClientLists(*view);
    clearEffectManager(shown);
    theGameView.controller.protaId = 0;
    theGameView.roomChanged = 0;
    forceFullSync = 0;
    localTargetId = 0;
    BichoWorld::TearDown();
  }
  // Creatures stand at 0, 0, so a ring's expected place comes from the type alone. The creature
  // carries its own copy of the type, taken here from the entry that SetUp filled.
  bicho* add(int typeIndex) {
    bicho* b = addNewBicho(&room, 0, 0, typeIndex);
    b->typeCopy = type(typeIndex);
    return b;
  }
  void pass() {
    resetSyncBuffer(stream.get());
    ASSERT_NE(writeRoomBichosSync(&room), 0);
    resetSyncBuffer(stream.get());
    ASSERT_EQ(syncGetByte(stream.get()), ROOM_CHUNK_BICHOS);
    ASSERT_TRUE(downloadBichoList(stream.get(), *view));
  }
};

TEST_F(TargetRing, OncePerChangeOfTargetRaisedForBottomAlignedTypes) {
  bicho* me = add(T_HUMAN);
  me->protaId = 3;
  bicho* tall = add(T_TALL);
  bicho* flat = add(T_FLAT);
  me->targetId = tall->uniqueId;
  pass();
  ASSERT_EQ(shown->count, 3) << "three rings";
  for (int k = 0; k < 3; k++) {
    // The three rings share one place and differ in delay: 0, 0.1 and 0.2. With the creature at y
    // 0 and a hit box 40 high, the raised place is -20.
    const effectRecord* e = effectAt(shown, k);
    EXPECT_EQ(e->bichoId, tall->uniqueId);
    EXPECT_EQ(e->x, 0);
    EXPECT_EQ(e->y, -20) << "half the hit box up";
    EXPECT_FLOAT_EQ(e->delay, 0.1f * float(k));
  }
  pass();
  EXPECT_EQ(shown->count, 3) << "the same target again: nothing new";

  me->targetId = flat->uniqueId;
  pass();
  ASSERT_EQ(shown->count, 6);
  // Records 0 to 2 are still the first target's rings, so the new set begins at index 3.
  EXPECT_EQ(effectAt(shown, 3)->bichoId, flat->uniqueId);
  EXPECT_EQ(effectAt(shown, 3)->y, 0) << "a type not bottom-aligned is not raised";

  me->targetId = 0xBADu;  // a target this room does not hold
  pass();
  EXPECT_EQ(shown->count, 6);
  me->targetId = 0;
  pass();
  EXPECT_EQ(shown->count, 6) << "no target, no rings";
}

}  // namespace
