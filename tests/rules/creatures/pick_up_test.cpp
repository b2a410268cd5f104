// The humanoid set-up and picking up: reach, the bag, the message's colour, a unique item in
// multiplayer, the cooperative coins.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "game/rules/characters/bag.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/humanoid.h"
#include "game/rules/characters/mp_records.h"
#include "tests/rules/creatures/bicho_fixture.h"

namespace {

// Exercises humanoidPickUp on a small stage built from globals: four item types, a floor bag and a
// room creature list. The hero helper ties a body, a character record and a player seat together,
// and lying puts an item on the floor at the same height. A test then calls humanoidPickUp and
// reads three places: what is left on the floor, what reached the character's bag, and the colour
// of the last queued message. The current-room pointers must be set before any pick-up.
struct PickUp : BichoWorld {
  static bag floor;
  room dummyRoom{};
  roomBichoList list;

  void SetUp() override {
    BichoWorld::SetUp();
    std::memset(static_cast<void*>(&itemTypes), 0, sizeof itemTypes);
    const char* names[] = {"oro", "anillo", "ficha", "espada"};
    const int32_t ids[] = {5000, 1200, 9101, 1000};
    for (int i = 0; i < 4; i++) {
      itemType& t = itemTypes.records[itemTypes.count++];
      t.id = ids[i];
      std::snprintf(t.name, sizeof t.name, "%s", names[i]);
      t.kind = 6;
      t.level = t.levelMulti = 1;
      t.maxStack = 9999;
    }
    // The sword alone leaves kind 6; the other three types keep it and can stack up to 9999.
    itemTypes.records[3].kind = 1;
    itemTypes.records[3].classWord = 1;
    initBag(&floor, reinterpret_cast<room*>(&dummyRoom));
    clearProtas(&protas);
    initRoomBichoList(&list, nullptr);
    curRoomItems = &floor;
    currentRoomBichos = &list;
    mp_mode = 0;
  }
  void TearDown() override {
    releaseRoomBichos(&list);
    curRoomItems = nullptr;
    // The list is a member of the fixture, so a pointer kept past the test would dangle.
    currentRoomBichos = nullptr;
    clearProtas(&protas);
    // The multiplayer tests set this global to 1, and the next test has to start from 0.
    gameMode = 0;
    BichoWorld::TearDown();
  }
  // The body does not own a bag: it points at the items inside its character record. Binding the
  // seat last lets playerOfBicho find the queue that the messages go to.
  bicho* hero(float x = 300) {
    bicho* b = spawn(0, x, 480);
    b->team = 1;
    addBichoToRoom(&list, b, 0, 0);
    prota* p = findFreeProta(&protas);
    initProta(p, b, nullptr);
    b->protaId = uint32_t(p->id);
    b->bag = &p->items;
    bindPlayerProta(addPlayer(&players), p);
    return b;
  }
  // The returned pointer is the floor's own entry, so a test can still change the item, such as
  // its modifier, before it is picked up.
  item* lying(int typeIndex, float x, int32_t quantity = 1) {
    item it;
    initItem(&it, &itemTypes.records[typeIndex], 0, 0);
    it.quantity = quantity;
    return itemAdd(&floor, &it, x, 480, -1);
  }
  static player& seatOf(const bicho* b) { return *playerOfBicho(b); }
};
bag PickUp::floor;

TEST_F(PickUp, TheItemWithinReachGoesIntoTheBagAndTheBodyCrouches) {
  bicho* h = hero();
  lying(0, 320, 3);  // 20 px away: out of reach
  humanoidPickUp(h);
  EXPECT_EQ(floor.count, 1);
  EXPECT_EQ(h->state, 0);
  // The hero stands at 300, so 281 is the first item within reach.
  lying(0, 281, 3);  // 19 px
  humanoidPickUp(h);
  ASSERT_EQ(floor.count, 1);
  // The count alone could not tell which item went; the one left must be the far one at 320.
  EXPECT_FLOAT_EQ(floor.items[0].x, 320.0f);
  item* m = findItemByName(h->bag, "oro");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->quantity, 3);
  EXPECT_EQ(m->state, ITEM_CARRIED);
  // A carried item's x follows from its slot: slot 0 gives 50, slot 2 gives 30 * 2 + 50 = 110.
  EXPECT_FLOAT_EQ(m->x, float(30 * int32_t(m - h->bag->items) + 50));
  EXPECT_FLOAT_EQ(m->y, 580.0f);
  EXPECT_EQ(h->state, BICHO_CROUCHING);
  const playerMessageQueue& q = seatOf(h).queue;
  ASSERT_GE(q.count, 1);
  EXPECT_EQ(q.extras[q.count - 1], 0xFFFF00);
}

TEST_F(PickUp, TheMessageColourFollowsTheItem) {
  // The last row has modifier 30 as well as the unique mark, so it also shows that a unique item's
  // colour wins over the modifier's.
  struct Row {
    int32_t modifier, unique, itemFlags, spellFlags;
    uint32_t colour;
  } rows[] = {
      {0, 0, 0, 0, 0xFFFF00}, {3, 0, 0, 0, 0x44FF}, {30, 0, 0, 0, 0xBB00}, {0, 0, 0, 0x40, 0xBB00},
      {0, 1, 0, 0, 0xECB41E}, {30, 1, 0x4, 0, 0x37A9C6},
  };
  bicho* h = hero();
  itemTypes.records[1].kind = 1;  // each ring a slot of its own, never merged
  itemTypes.records[1].maxStack = 1;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.colour);
    itemType& t = itemTypes.records[1];
    t.unique = r.unique;
    t.itemFlags = r.itemFlags;
    t.spellFlags = r.spellFlags;
    item* it = lying(1, 300);
    it->modifier = r.modifier;
    humanoidPickUp(h);
    const playerMessageQueue& q = seatOf(h).queue;
    ASSERT_GE(q.count, 1);
    EXPECT_EQ(uint32_t(q.extras[q.count - 1]), r.colour);
    // Without this the count check of the next row could pass on this row's message.
    clearPlayerMessageQueue(seatOf(h).queue);
  }
}

TEST_F(PickUp, AUniqueItemAlreadyHeldIsRefusedInMultiplayer) {
  bicho* h = hero();
  itemTypes.records[1].unique = 1;
  item ring;
  initItem(&ring, &itemTypes.records[1], 0, 0);
  // The first ring goes straight into the bag, so only the second one passes through the pick-up
  // rules.
  itemAdd(h->bag, &ring, 0, 0, -1);
  gameMode = 1;
  lying(1, 300);
  humanoidPickUp(h);
  EXPECT_EQ(floor.count, 1);
  const playerMessageQueue& q = seatOf(h).queue;
  ASSERT_GE(q.count, 1);
  EXPECT_EQ(uint32_t(q.extras[q.count - 1]), 0xFF8080u);
}

TEST_F(PickUp, CooperativeCoinsGoToEverySeatWithACharacter) {
  bicho* h = hero(300);
  // This body is 300 px from the coins, far out of reach, so its coins can only come from the
  // sharing.
  bicho* other = hero(600);
  addPlayer(&players);  // a seat without a character
  gameMode = 1;
  lying(2, 300, 5);
  humanoidPickUp(h);
  EXPECT_EQ(findItemByName(h->bag, "ficha")->quantity, 5);
  item* gift = findItemByName(other->bag, "ficha");
  ASSERT_NE(gift, nullptr);
  // The stack is not split: five coins on the floor give five to each of the two characters.
  EXPECT_EQ(gift->quantity, 5);
}

TEST_F(PickUp, AHumanoidIsSetUpWithItsWeaponAndFacingRight) {
  // The type has to be filled in before spawn, which copies the weapon and the second item onto
  // the new body.
  type(3).bodyClass = BODY_HUMANOID;
  type(3).weapon = &itemTypes.records[3];
  type(3).item2 = &itemTypes.records[1];
  bicho* b = spawn(3);
  EXPECT_EQ(b->weaponItem.type, &itemTypes.records[3]);
  EXPECT_EQ(b->extraItem.type, &itemTypes.records[1]);
  EXPECT_EQ(b->facing, 1);
  type(4).bodyClass = BODY_HUMANOID;
  type(4).weaponKind = 77;  // no type of that kind: no weapon
  EXPECT_EQ(spawn(4)->weaponItem.type, nullptr);
}

}  // namespace
