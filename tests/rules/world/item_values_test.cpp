// Item values, service costs and the shop prices built on them, as tables of type records.
#include <cstring>

#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/session/loop/game.h"
#include "game/rules/world/item_values.h"
#include "tests/common/test_support.h"

namespace {

// Hand-builds item type records and checks the whole numbers the pricing functions return for
// them. SetUp zeroes the global type table and the game mode, so a test starts with no records,
// and make returns a zeroed record on which a test sets just the fields its case needs. The value
// and service tests pass local records straight to the functions, while the shop test appends its
// own to the global table. Many expected numbers are truncated fractions, so they pin the order of
// the steps as well as the factors.
struct ItemValues : ::testing::Test {
  void SetUp() override {
    std::memset(static_cast<void*>(&itemTypes), 0, sizeof itemTypes);
    gameMode = 0;
  }
  void TearDown() override { gameMode = 0; }
  static itemType make(int32_t id = 1, int32_t classWord = 0, int32_t subtype = 0, int32_t damage = 0) {
    itemType t;
    std::memset(&t, 0, sizeof t);
    t.id = id;
    t.classWord = classWord;
    t.subtype = subtype;
    t.damage = damage;
    // Zeroing would leave index 0 here; with -1 only the potion row, which sets 79 itself, names
    // an image.
    t.imageIndex = -1;
    return t;
  }
};

TEST_F(ItemValues, ItemValueTable) {
  // The potion row keeps a pointer to this record, so it has to outlive the table.
  itemType linked = make(2);
  linked.level = 4;
  // Rows needing more than make's four fields build their record in a lambda called on the spot. A
  // fixed price takes its charges before the quantity: (2 + 0.5 * 4) * 3 = 12. A bundle divides
  // the total, not the unit: 3 * 5 / 10 = 1.5 gives 1, and 3 * 3 / 10 = 0.9 gives 0.
  struct Case {
    const char* what;
    itemType t;
    int32_t doubled, quantity, charges, expected;
  } cases[] = {
      {"id 5008 has no value", [] { itemType t = make(5008, 0, 1, 20); t.basePrice = 9; return t; }(), 1, 5, 3, 0},
      {"subtype 33 without a fixed price", make(1, 0, 33, 40), 0, 1, 0, 0},
      {"fixed price at quantity 0", [] { itemType t = make(); t.basePrice = 7; return t; }(), 0, 0, 0, 0},
      {"fixed price per charge", [] { itemType t = make(); t.basePrice = 2; t.pricePerCharge = 0.5f; return t; }(), 1, 3,
       4, 12},
      {"bundles of 10, unit value 3, quantity 5", [] { itemType t = make(1, 16); t.itemFlags = 0x2000; t.bundleSize = 10; return t; }(),
       0, 5, 0, 1},
      {"bundles of 10, fixed price 3, quantity 5",
       [] { itemType t = make(); t.itemFlags = 0x2000; t.bundleSize = 10; t.basePrice = 3; return t; }(), 0, 5, 0, 1},
      {"bundles of 10, fixed price 3, quantity 3",
       [] { itemType t = make(); t.itemFlags = 0x2000; t.bundleSize = 10; t.basePrice = 3; return t; }(), 0, 3, 0, 0},
      {"a bundle size of 0 counts as 1", [] { itemType t = make(); t.itemFlags = 0x2000; t.basePrice = 3; return t; }(), 0, 3,
       0, 9},
      {"a derived bundle size of 0 counts as 1", [] { itemType t = make(1, 16); t.itemFlags = 0x2000; return t; }(), 0, 2, 0,
       6},
      {"subtype 10 with v 5 truncates the single-precision 1.4", make(1, 0, 10, 8), 0, 1, 0, 27},
      {"subtype 3 with v 5 times 0.8", make(1, 0, 3, 8), 0, 1, 0, 12},
      {"subtype 4 with v 5 times 1.2", make(1, 0, 4, 8), 0, 1, 0, 12},
      {"subtype 7 with v 5 times 0.6", make(1, 0, 7, 8), 0, 1, 0, 6},
      {"doubled before the quantity", make(1, 512), 1, 3, 0, 300},
      {"a fixed price ignores the doubled flag", [] { itemType t = make(); t.basePrice = 5; return t; }(), 1, 2, 0, 10},
      {"a derived value is at least 1 at quantity 0", make(1, 16), 0, 0, 0, 1},
      {"subtype 11 with 0 charges", make(1, 0, 11, 30), 0, 1, 0, 1},
      {"class 61440 by level", [] { itemType t = make(1, 61440); t.level = 3; return t; }(), 0, 1, 0, 15},
      {"potion with image 79 and a linked type of level 4",
       [&] { itemType t = make(1, 0, 26); t.imageIndex = 79; t.linkedItemType = &linked; return t; }(), 0, 1, 0, 33},
      {"stat entries of kinds 1, 6 and 13",
       [] {
         // Class word 16 alone is worth 3, as the kind 10 row below shows, so these three entries
         // add 70 together.
         itemType t = make(1, 16);
         t.bonusKind[0] = 1, t.bonusValue[0] = 2;
         t.bonusKind[1] = 6, t.bonusValue[1] = 1;
         t.bonusKind[2] = 13, t.bonusValue[2] = 1;
         return t;
       }(),
       0, 1, 0, 73},
      {"a stat entry of kind 10 adds nothing", [] { itemType t = make(1, 16); t.bonusKind[0] = 10, t.bonusValue[0] = 9; return t; }(),
       0, 1, 0, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(getItemValue(&c.t, c.doubled, c.quantity, c.charges), c.expected) << c.what;
}

TEST_F(ItemValues, LevelsFollowTheGameMode) {
  // Both level fields are set to different numbers so that the result tells which one was read: 2
  // gives 200 in mode 0, 5 gives 500 in mode 1.
  itemType t = make(1, 0, 15);
  t.level = 2;
  t.levelMulti = 5;
  EXPECT_EQ(getItemValue(&t, 0, 1, 0), 200);
  gameMode = 1;
  EXPECT_EQ(getItemValue(&t, 0, 1, 0), 500);
}

TEST_F(ItemValues, ServiceCostTable) {
  // The rows fit a full cost of 50, times 1.3 per level, scaled by the missing quality: 50 * 1.3 *
  // 0.5 = 32.5 gives 32. A modifier of 30 makes it 75, other nonzero modifiers in the table 100,
  // and unique doubles it.
  struct Case {
    const char* what;
    int32_t level, unique, modifier, quality;
    uint32_t expected;
  } cases[] = {
      {"quality 100", 0, 0, 0, 100, 0},  {"above 100", 5, 1, 40, 130, 0},   {"quality 99 raised to 1", 0, 0, 0, 99, 1},
      {"quality 0", 0, 0, 0, 0, 50},     {"modifier 30", 0, 0, 30, 0, 75},  {"modifier below 30", 0, 0, 5, 0, 100},
      {"a negative modifier", 0, 0, -3, 0, 100}, {"unique", 0, 1, 30, 0, 150}, {"level 3 at quality 0", 3, 0, 0, 0, 109},
      {"level 1 at half quality", 1, 0, 0, 50, 32},
  };
  for (const Case& c : cases) {
    itemType t = make();
    t.level = c.level;
    t.unique = c.unique;
    EXPECT_EQ(getServiceCost(&t, c.modifier, c.quality), c.expected) << c.what;
  }
  itemType huge = make();
  huge.level = 0x7FFFFFFF;  // a damaged level neither spins nor overflows
  EXPECT_GT(getServiceCost(&huge, 0, 0), 0u);
}

TEST_F(ItemValues, ShopPrices) {
  // The references stay good while more records are added, because records lies inside the zeroed
  // table and does not move.
  itemType& gold = itemTypes.records[itemTypes.count++] = make(5000);
  itemType& sword = itemTypes.records[itemTypes.count++] = make(1000);
  sword.basePrice = 10;
  sword.priceCurrency = &gold;
  // The half is added once, after the quantity: 2 * 10 + 0.5 = 20.5, not 21.
  EXPECT_EQ(shopBuyPrice(&sword, 1, false, false), 10);  // 10.5
  EXPECT_EQ(shopBuyPrice(&sword, 2, true, false), 18);   // 20.5 x 0.9
  EXPECT_EQ(shopBuyPrice(&sword, 2, true, true), 18);    // the second discount is for the currencies
  EXPECT_EQ(shopLowestBuyPrice(&sword, 2), 14);          // 20.5 x 0.7
  gold.basePrice = 10;
  EXPECT_EQ(shopBuyPrice(&gold, 1, true, true), 7);  // 10.5 x 0.7
  itemType& pebble = itemTypes.records[itemTypes.count++] = make(1001);
  pebble.basePrice = 0;
  pebble.classWord = 0;
  pebble.subtype = 27;
  EXPECT_EQ(shopBuyPrice(&pebble, 1, true, true), 1);  // at least 1
  item entry;
  initItem(&entry, &sword, 0, 0);
  entry.quantity = 5;
  EXPECT_EQ(shopSellPrice(&entry), 16);  // 50 / 3
  // An empty stack would sell for 0 / 3, yet the price does not drop below 1.
  entry.quantity = 0;
  EXPECT_EQ(shopSellPrice(&entry), 1);
}

}  // namespace
