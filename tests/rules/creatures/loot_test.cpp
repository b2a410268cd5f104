// Loot drops: the one draw gone through the table per share, quest items, the drop place and
// quantity, the armed item, the candy of slot 91, and the number of loot shares.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/save_slots.h"
#include "game/rules/creatures/spawners.h"
#include "game/session/menus/main_menu.h"
#include "tests/rules/creatures/bicho_fixture.h"

namespace {

// Fixture for calling dropLoot directly, without a kill pass; the results are read from the room's
// bag and, for armed items, from the zone list.
struct Loot : BichoWorld {
  static bag roomItems;
  room dummyRoom{};
  hitZoneList* zones = new hitZoneList;

  void SetUp() override {
    BichoWorld::SetUp();
    std::memset(static_cast<void*>(&itemTypes), 0, sizeof itemTypes);
    initBag(&roomItems, reinterpret_cast<room*>(&dummyRoom));
    clearProtas(&protas);
    clearHitZoneList(zones);
    curRoomItems = &roomItems;
    curHitZones = zones;
    // lootRolls is global and changes as players are added, so it is set to 1 before and after
    // each test.
    lootRolls = 1;
    addType(1, "oro");
    addType(2, "plata");
    addType(3, "caramelo");
  }
  void TearDown() override {
    curRoomItems = nullptr;
    curHitZones = nullptr;
    delete zones;
    lootRolls = 1;
    BichoWorld::TearDown();
  }
  // Appends a zeroed record with the common values and returns a reference into the table, so a
  // test can go on to set the subtype or the effect.
  itemType& addType(int32_t id, const char* name) {
    itemType& t = itemTypes.records[itemTypes.count++];
    std::memset(&t, 0, sizeof t);
    t.id = id;
    std::snprintf(t.name, sizeof t.name, "%s", name);
    t.kind = 1;
    t.level = t.levelMulti = 1;
    t.maxStack = 99;
    return t;
  }
  static itemType* named(const char* name) {
    for (int i = 0; i < itemTypes.count; i++)
      if (!std::strcmp(itemTypes.records[i].name, name)) return &itemTypes.records[i];
    return nullptr;
  }
  // A creature whose table lists the entries with their chances, one of each.
  bicho* creature(std::initializer_list<std::pair<const char*, int>> entries, float x = 300, float y = 470) {
    // Entries go into the creature's own typeCopy, so the shared type and other creatures keep
    // their tables. A name missing from the item table would be stored as a null type.
    bicho* b = spawn(0, x, y);
    int e = 0;
    for (auto& [name, chance] : entries) {
      b->typeCopy.lootItems[e] = named(name);
      b->typeCopy.lootChance[e] = chance;
      b->typeCopy.lootMin[e] = b->typeCopy.lootMax[e] = 1;
      e++;
    }
    return b;
  }
  // Seeds rand() so that the next rand() % 1000 is r.
  static void seedDraw(int r) {
    // Tries seeds from 1 up and seeds again on success, because the check itself used up the draw.
    // The loop ends only when r turns up, so r must lie in 0 to 999.
    for (unsigned s = 1;; s++) {
      std::srand(s);
      if (std::rand() % 1000 == r) {
        std::srand(s);
        return;
      }
    }
  }
  static const item* lastDrop() { return roomItems.count ? &roomItems.items[roomItems.count - 1] : nullptr; }
};
bag Loot::roomItems;

TEST_F(Loot, OneDrawGoesThroughTheTableOncePerShare) {
  struct Case { int r, rolls; const char* drop; };
  // The draw is reduced by each chance it passes. With 300 and 300, 100 falls in the first entry;
  // 450 leaves 150 for the second; 650 leaves 50 and a single share ends without a drop. A second
  // share goes on with that 50 and hits the first entry. With no shares even 10 drops nothing.
  const Case cases[] = {{100, 1, "oro"}, {450, 1, "plata"}, {650, 1, nullptr}, {650, 2, "oro"}, {10, 0, nullptr}};
  for (const Case& c : cases) {
    roomItems.count = 0;
    lootRolls = c.rolls;
    bicho* b = creature({{"oro", 300}, {"plata", 300}});
    // Seeding comes right before the drop, so nothing in between can use up the prepared draw.
    seedDraw(c.r);
    dropLoot(b);
    SCOPED_TRACE(testing::Message() << "r " << c.r << " rolls " << c.rolls);
    if (!c.drop) {
      EXPECT_EQ(roomItems.count, 0);
    } else {
      ASSERT_EQ(roomItems.count, 1);
      EXPECT_STREQ(lastDrop()->type->name, c.drop);
    }
  }
}

TEST_F(Loot, AQuestItemNobodyAsksForNeitherDropsNorUsesTheRoll) {
  itemType& relic = addType(4, "reliquia");
  relic.subtype = 29;
  bicho* b = creature({{"reliquia", 300}, {"oro", 300}});
  // 250 lies within the relic's 300, so a relic that used the roll would end the draw there. "oro"
  // drops, so the entry is passed over with the 250 intact.
  seedDraw(250);
  dropLoot(b);
  ASSERT_EQ(roomItems.count, 1);
  EXPECT_STREQ(lastDrop()->type->name, "oro");
}

TEST_F(Loot, PlaceFallAndQuantity) {
  bicho* b = creature({{"oro", 1000}}, 5, 480);
  // A range from -5 to -1 still yields one piece: the quantity has a lower limit of 1.
  b->typeCopy.lootMin[0] = -5;
  b->typeCopy.lootMax[0] = -1;
  dropLoot(b);
  ASSERT_EQ(roomItems.count, 1);
  // The drop's x is kept inside the room: 5 is raised to 30 here, and 2000 is lowered to 978 for
  // the far creature below.
  EXPECT_FLOAT_EQ(lastDrop()->x, 30.0f);
  EXPECT_FLOAT_EQ(lastDrop()->y, 450.0f);
  EXPECT_FLOAT_EQ(lastDrop()->vy, -100.0f);
  EXPECT_EQ(lastDrop()->state, 102);
  EXPECT_EQ(lastDrop()->quantity, 1);

  roomItems.count = 0;
  bicho* far = creature({{"oro", 1000}}, 2000, 470);
  far->typeCopy.lootMax[0] = 5;
  far->typeCopy.intParam308 = 0;
  // The quantity is random between 1 and 5 and rand() is not seeded here, so the bounds are
  // checked over 40 drops while the place must be the same each time.
  for (int i = 0; i < 40; i++) {
    roomItems.count = 0;
    dropLoot(far);
    ASSERT_EQ(roomItems.count, 1);
    EXPECT_FLOAT_EQ(lastDrop()->x, 978.0f);
    EXPECT_FLOAT_EQ(lastDrop()->y, 470.0f);
    EXPECT_GE(lastDrop()->quantity, 1);
    EXPECT_LE(lastDrop()->quantity, 5);
  }
  roomItems.count = 0;
  bicho* seven = creature({{"oro", 1000}});
  // With 7 in this parameter the drop lies 100 px left of the creature: 300 becomes 200.
  seven->typeCopy.intParam308 = 7;
  dropLoot(seven);
  EXPECT_FLOAT_EQ(lastDrop()->x, 200.0f);
}

TEST_F(Loot, AnArmedItemMakesItsZoneAndSlot91AddsACandy) {
  itemType& mine = addType(5, "mina");
  mine.subtype = 39;
  mine.effectId = 7;
  mine.effectParam1 = 12;
  mine.effectParam2 = 3;
  bicho* b = creature({{"mina", 1000}}, 300, 470);
  b->team = 1;
  b->effectTimer[91] = 1;
  dropLoot(b);
  ASSERT_EQ(roomItems.count, 2);
  // The candy of slot 91 comes first in the bag, ahead of the item drawn from the table.
  EXPECT_STREQ(roomItems.items[0].type->name, "caramelo");
  const item& armed = roomItems.items[1];
  EXPECT_EQ(armed.state, 107);
  EXPECT_EQ(armed.side, 1);
  EXPECT_EQ(armed.hitValue, 12);
  ASSERT_EQ(zones->count, 1);
  const hitZone& z = zones->zones[0];
  EXPECT_EQ(uint32_t(z.id), armed.attackId);
  // The zone reaches 8 px from the drop point at 300, 470: left is 300 - 8 = 292 and bottom is 470
  // + 8 = 478.
  EXPECT_EQ(z.left, 292);
  EXPECT_EQ(z.bottom, 478);
  EXPECT_EQ(z.hitsLeft, 999);
  EXPECT_EQ(z.effect, 7);
  EXPECT_FLOAT_EQ(z.rehitInterval, 0.4f);
  // The zone names no creature as its owner; the armed item carries the dropper's team in its
  // side.
  EXPECT_EQ(z.ownerId, 0u);
}

TEST_F(Loot, SharesFollowTheSeats) {
  partida.teamMode = 1;
  mainMenu.gameKind = 0;
  mainMenu.lootCopies = 0;
  for (int i = 0; i < 3; i++) addPlayer(&players);
  // No explicit update is needed here, since adding a player already refreshes the number of
  // shares. The menu and team fields are plain values, so after changing them the test must call
  // updateLootRolls itself.
  EXPECT_EQ(lootRolls, 3);
  mainMenu.gameKind = 2;
  updateLootRolls(&players);
  EXPECT_EQ(lootRolls, 1);
  mainMenu.gameKind = 0;
  mainMenu.lootCopies = 1;
  updateLootRolls(&players);
  EXPECT_EQ(lootRolls, 1);
  // Each of the three settings is tried alone against the case that gave 3 shares; here it is the
  // team mode, with the copies setting back at 0.
  partida.teamMode = 0;
  mainMenu.lootCopies = 0;
  updateLootRolls(&players);
  EXPECT_EQ(lootRolls, 1);
}

}  // namespace
