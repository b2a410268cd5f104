// Bags and item lists: stacking, the kind-1 limit and a full bag, taking out, the worn-item
// bonuses and the armour factor, and the arrangement of the inventory pages.
#include <cstring>

#include "game/rules/characters/bag.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/session/shell/config.h"
#include "game/session/loop/game.h"
#include "game/rules/world/room_cache.h"
#include "tests/common/test_support.h"

namespace {

// Fixture for tests of bags and item lists. The bags are static and outlive a test, so SetUp
// clears them together with the global tables, and each test adds the item types it needs before
// it puts items in. own and from act as character bags, roomItems as a room's bag.
struct BagWorld : ::testing::Test {
  static bag own, from, roomItems;
  room dummyRoom{};
  void SetUp() override {
    // Zeroing the whole table also sets its count to 0, so add fills it again from the first
    // record.
    std::memset(static_cast<void*>(&itemTypes), 0, sizeof itemTypes);
    initBag(&own, nullptr);
    initBag(&from, nullptr);
    // The room pointer is what makes this a room bag: the same calls then follow other rules, such
    // as no stacking and no instance numbers. dummyRoom belongs to the fixture object, which is
    // new for each test, so the pointer has to be set anew each time.
    initBag(&roomItems, reinterpret_cast<room*>(&dummyRoom));
    clearRooms(&rooms);
    clearProtas(&protas);
    clearPlayers(&players);
    gameMode = 0;
    lastItemError = 0;
    freeItemList(&lostItems);
    config.bagDivided2X = 0;
  }
  // The config is global, so the divided layout one test turns on must not reach tests that use
  // other fixtures.
  void TearDown() override { config.bagDivided2X = 0; }
  // Adds a type and returns its record in the table itself. Items point at their type, so a field
  // changed through this reference takes effect at once for items already in a bag. What a test
  // leaves unset is 0, above all maxStack, which means that the type does not stack.
  itemType& add(int32_t id, const char* name = "cosa", int32_t kind = 1) {
    itemType& t = itemTypes.records[itemTypes.count++];
    std::memset(&t, 0, sizeof t);
    t.id = id;
    std::snprintf(t.name, sizeof t.name, "%s", name);
    t.kind = kind;
    t.level = t.levelMulti = 1;
    return t;
  }
  // A loose item that is in no bag; put copies one in, and other tests use it as an item the bag
  // does not know.
  static item one(itemType& t, int32_t quantity = 1) {
    item it;
    initItem(&it, &t, 0, 0);
    it.quantity = quantity;
    return it;
  }
  // Returns the slot in the bag that took the item, or null when the bag refuses it. Tests write
  // state, position or owner through that pointer, so they may do so only where the bag has room.
  static item* put(bag& b, itemType& t, int32_t quantity = 1) {
    item it = one(t, quantity);
    return itemAdd(&b, &it, 0, 0, -1);
  }
};
bag BagWorld::own, BagWorld::from, BagWorld::roomItems;

TEST_F(BagWorld, TwentyFiveArrowsTopUpAStackOf90) {
  itemType& arrow = add(1, "flecha", 4);
  arrow.maxStack = 99;
  put(own, arrow, 90);
  // 90 + 25 is 115: the first stack fills up to 99 and the other 16 open a second one, which is
  // the slot returned.
  item* last = giveItemByName(&own, "flecha", 0, 0, 25);
  ASSERT_EQ(own.count, 2);
  EXPECT_EQ(own.items[0].quantity, 99);
  EXPECT_EQ(own.items[1].quantity, 16);
  EXPECT_EQ(last, &own.items[1]);

  initBag(&own, nullptr);
  put(own, arrow, 90);
  item* moved = put(from, arrow, 25);
  // A move tops up just as a gift does, but opens no second stack: 9 arrows go over and 16 stay
  // behind. The result is the stack that was topped up.
  EXPECT_EQ(moveItemToBag(&from, moved, &own, 1), &own.items[0]);
  EXPECT_EQ(own.count, 1);
  EXPECT_EQ(own.items[0].quantity, 99);
  ASSERT_EQ(from.count, 1);
  EXPECT_EQ(from.items[0].quantity, 16) << "the rest stays in the source";

  // 5 and 5 would fit well within 99, so only the kind of bag keeps them apart.
  itemType& loose = add(2, "piedra", 4);
  loose.maxStack = 99;
  put(roomItems, loose, 5);
  put(roomItems, loose, 5);
  EXPECT_EQ(roomItems.count, 2) << "room bags never stack";
  itemType& pile = add(3, "arena", 4);
  put(own, pile, 5000);
  EXPECT_EQ(own.items[own.count - 1].quantity, 5000) << "a maximum stack of 0: any quantity, no stacking";
  put(own, pile, 1);
  EXPECT_EQ(own.count, 3);
}

TEST_F(BagWorld, TheKind1LimitRefusesWithReason44) {
  itemType& sword = add(1);
  sword.classWord = 1;
  own.kind1Limit = 2;
  EXPECT_NE(put(own, sword), nullptr);
  EXPECT_NE(put(own, sword), nullptr);
  EXPECT_EQ(own.items[0].instanceId, 1) << "equippable items are numbered in a character bag";
  EXPECT_EQ(own.items[1].instanceId, 2);
  // The third sword goes over the limit of 2. The refusal gives null, sets lastItemError and
  // leaves the count as it was.
  EXPECT_EQ(put(own, sword), nullptr);
  EXPECT_EQ(lastItemError, 44);
  EXPECT_EQ(own.count, 2);
  EXPECT_NE(put(roomItems, sword), nullptr);
  EXPECT_EQ(roomItems.items[0].instanceId, 0);
}

TEST_F(BagWorld, AFullCharacterBagRefusesAndARoomBagDropsItsOldest) {
  itemType& ring = add(1, "anillo", 2);
  itemType& dust = add(2, "polvo", 2);
  dust.maxStack = 99;
  own.kind1Limit = 9999;
  // Slot 5 gets the only type that stacks, so that the full bag can still be shown to take
  // something: 1 and then 3 more make 4. The rings have no maximum stack and fill one slot each.
  for (int i = 0; i < BAG_ITEM_MAX; i++) put(own, i == 5 ? dust : ring);
  own.items[0].state = ITEM_WORN;
  EXPECT_EQ(put(own, ring), nullptr);
  EXPECT_EQ(lastItemError, 44);
  EXPECT_EQ(own.count, BAG_ITEM_MAX);
  EXPECT_EQ(own.items[0].state, ITEM_WORN) << "the worn first item stays";
  EXPECT_NE(put(own, dust, 3), nullptr) << "stacking still works";
  EXPECT_EQ(own.items[5].quantity, 4);

  for (int i = 0; i < BAG_ITEM_MAX; i++) {
    item it = one(ring);
    // savedA marks the order of arrival. When item 999 comes into the full bag, item 0 drops out
    // and the others move down, so the first slot then holds 1 and the last 999.
    it.savedA = i;
    itemAdd(&roomItems, &it, 10, 10, -1);
  }
  item last = one(ring);
  last.savedA = 999;
  EXPECT_NE(itemAdd(&roomItems, &last, 10, 10, -1), nullptr);
  EXPECT_EQ(roomItems.count, BAG_ITEM_MAX);
  EXPECT_EQ(roomItems.items[0].savedA, 1);
  EXPECT_EQ(roomItems.items[BAG_ITEM_MAX - 1].savedA, 999);
}

TEST_F(BagWorld, TakingOutKeepsKind1SlotsAndIdsCountUp) {
  // A kind-1 slot that is used up stays in the bag with this type, so the table gets a record for
  // it.
  add(ITEM_TYPE_EMPTY, "vacio", 0);
  itemType& potion = add(1, "pocion", 1);
  potion.maxStack = 20;
  item* p = put(own, potion, 2);
  p->position = 7;
  EXPECT_EQ(consumeItem(&own, p, 1, 1), 1);
  EXPECT_EQ(p->quantity, 1);
  // Taking the last potion returns 0 but leaves the count at 1: the slot turns into the empty type
  // and keeps position 7, so the other items do not shift.
  EXPECT_EQ(consumeItem(&own, p, 1, 1), 0);
  ASSERT_EQ(own.count, 1);
  EXPECT_EQ(own.items[0].type->id, ITEM_TYPE_EMPTY);
  EXPECT_EQ(own.items[0].position, 7);
  // An item equal in type but not in the bag is not found; both calls return 0.
  item stranger = one(potion);
  EXPECT_EQ(removeItemFromBag(&own, &stranger, 0), 0);
  EXPECT_EQ(consumeItem(&own, &stranger, 1, 0), 0);

  initBag(&own, nullptr);
  put(own, potion, 20);
  put(own, potion, 5);
  // The 22 are taken across stacks: all 20 of the first, which becomes an empty slot, and 2 of the
  // second, leaving 3.
  consumeItemsOfType(&own, &potion, 22);
  ASSERT_EQ(own.count, 2);
  EXPECT_EQ(own.items[0].type->id, ITEM_TYPE_EMPTY);
  EXPECT_EQ(own.items[1].quantity, 3);

  initBag(&own, nullptr);
  EXPECT_EQ(nextItemInstanceId(&own), 1);
  itemType& herb = add(2, "hierba", 1);
  put(own, potion)->instanceId = 3;
  put(own, herb)->instanceId = 7;
  // The next number follows the 7 in use; it is neither the item count plus one nor the first gap.
  EXPECT_EQ(nextItemInstanceId(&own), 8);
}

TEST_F(BagWorld, ListsWithoutRecordsTakeNothing) {
  itemType& stone = add(1);
  stone.maxStack = 10;
  // A zeroed list has no storage, and adding to it does nothing. Once it is given room for one
  // record, the last argument decides: 1 merges with an equal item, 0 appends a record and grows
  // the storage when it is full.
  itemList list{};
  item it = one(stone, 3);
  addToItemList(&list, &it, 1);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.items, nullptr);
  initItemList(&list, 1);
  addToItemList(&list, &it, 1);
  addToItemList(&list, &it, 1);
  EXPECT_EQ(list.count, 1);
  EXPECT_EQ(list.items[0].quantity, 6) << "merged without a clamp";
  addToItemList(&list, &it, 0);
  EXPECT_EQ(list.count, 2);
  EXPECT_GE(list.capacity, 2);
  freeItemList(&list);
}

TEST_F(BagWorld, UniqueItemsAreGivenOnceInSinglePlayer) {
  itemType& crown = add(1, "corona");
  crown.unique = 1;
  EXPECT_NE(giveItemByName(&own, "corona", 0, 0, 1), nullptr);
  protas.count = 1;
  initBag(&protas.records[0].items, nullptr);
  // The crown is now in the bag of a character on record, and the next gift is refused. With
  // gameMode 1 the same gift goes through.
  put(protas.records[0].items, crown);
  EXPECT_EQ(giveItemByName(&own, "corona", 0, 0, 1), nullptr);
  gameMode = 1;
  EXPECT_NE(giveItemByName(&own, "corona", 0, 0, 1), nullptr);
}

TEST_F(BagWorld, QueriesIngredientsAndRecharging) {
  itemType& sword = add(1, "Espada Larga");
  sword.classWord = 1, sword.subtype = 1;
  itemType& ring = add(2, "anillo", 2);
  ring.classWord = 512;
  std::snprintf(ring.targetName, sizeof ring.targetName, "lobo");
  itemType& gold = add(5000, "oro", 6);
  gold.maxStack = 9999;
  itemType& wand = add(3, "varita");
  wand.itemFlags = 0x200000, wand.maxCharges = 3, wand.effectParam2 = 2;
  own.kind1Limit = 9999;
  put(own, sword);
  put(own, sword)->state = ITEM_WORN;
  item* r = put(own, ring);
  r->state = ITEM_WORN;
  r->owner = 9;
  put(own, gold, 40)->modifier = 1;
  // Classes are bits, so 1 | 512 matches both swords and the ring. A last argument of 1 leaves out
  // the carried sword.
  EXPECT_EQ(countItemsOfClass(&own, 1 | 512, 0), 3);
  EXPECT_EQ(countItemsOfClass(&own, 1 | 512, 1), 2);
  EXPECT_EQ(countItemsOfKind(&own, 1), 2);
  // Lookups by name and by target name ignore case, and the first match wins: the carried sword,
  // not the worn one.
  EXPECT_EQ(findItemByName(&own, "espada larga"), &own.items[0]);
  EXPECT_EQ(findItemByTargetName(&own, "LOBO"), r);
  EXPECT_EQ(findItemByTypeId(&own, 5000), &own.items[3]);
  EXPECT_EQ(countEquippedOfClass(&own, 512), 1);
  // Counts by type add up quantities, not slots. The last two arguments filter by modifier and by
  // owner, and -1 accepts any value: the gold has modifier 1, so asking for 0 finds none.
  EXPECT_EQ(countItemsOfType(&own, &gold, -1, -1), 40);
  EXPECT_EQ(countItemsOfType(&own, &gold, 0, -1), 0);
  EXPECT_EQ(countItemsOfType(&own, &ring, -1, 9), 1);
  EXPECT_EQ(countItemsOfType(&own, &ring, -1, 0), 0);
  own.items[0].quality = 95;
  EXPECT_TRUE(isQualityImprovable(&own.items[0]));
  own.items[0].quality = 100;
  EXPECT_FALSE(isQualityImprovable(&own.items[0]));

  itemType& recipe = add(4, "receta", 3);
  recipe.ingredients[0] = &gold, recipe.ingredientAmounts[0] = 10;
  recipe.ingredients[1] = &sword, recipe.ingredientAmounts[1] = 2;
  EXPECT_EQ(ingredientAmount(&own, &recipe, 0), 10);
  // The ring is already worn, so the discount counts as soon as its type has it: 30 off a price of
  // 10 stops at 1. The swords keep their amount, and a slot without an ingredient needs 0.
  ring.bonusKind[0] = 13, ring.bonusMask[0] = 64, ring.bonusValue[0] = 30;
  EXPECT_EQ(ingredientAmount(&own, &recipe, 0), 1) << "a gold discount, at least 1";
  EXPECT_EQ(ingredientAmount(&own, &recipe, 1), 2);
  EXPECT_EQ(ingredientAmount(&own, &recipe, 2), 0);

  item* w = put(own, wand);
  w->charges = 0;
  // Four of the six passes carry a pulse, and against a duration of 2 they add up to a single
  // charge, below the maximum of 3.
  for (float pulse : {0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f}) {
    secondPulse = pulse;
    rechargeItems(&own);
  }
  EXPECT_EQ(w->charges, 1) << "a charge once the counter passes the duration";
  // SetUp does not reset this global, so the test puts it back itself.
  secondPulse = 0;
}

// ---- bonuses ----

TEST_F(BagWorld, WornBonusesByStatMaskQualityAndModifier) {
  itemType& mail = add(1);
  mail.bonusKind[0] = 5, mail.bonusMask[0] = 0, mail.bonusValue[0] = 10;
  mail.bonusKind[1] = 5, mail.bonusMask[1] = 8, mail.bonusValue[1] = -10;
  mail.bonusKind[2] = 2, mail.bonusMask[2] = 0, mail.bonusValue[2] = 1;
  item it = one(mail);
  it.quality = 95;
  EXPECT_EQ(itemStatBonus(&it, 5, 0, 0, 0), 0) << "carried items give nothing";
  it.state = ITEM_WORN;
  // The last argument applies the quality: 95 percent of 10 is 9.5, cut to 9. The row with mask 8
  // does not answer to mask 1, while rows with mask 0 answer to both masks used here.
  EXPECT_EQ(itemStatBonus(&it, 5, 1, 0, 1), 9);
  EXPECT_EQ(itemStatBonus(&it, 5, 8, 0, 1), 0) << "9 and -9";
  EXPECT_EQ(itemStatBonus(&it, 5, 8, 0, 0), 0);
  mail.bonusValue[0] = 0;
  // With the first row at 0 the negative one stands alone: -9.5 becomes -9, so the cut goes toward
  // zero.
  EXPECT_EQ(itemStatBonus(&it, 5, 8, 0, 1), -9);
  // Each modifier adds to one stat under its own mask: 34 gives 10 to stat 2 for mask 64, but
  // nothing for 65. Modifier 32 gives its 4 for subtype 0 and not for 3.
  struct Case {
    int32_t modifier, stat, mask, subtype;
    float bonus;
  } cases[] = {{34, 2, 64, 0, 11}, {34, 2, 65, 0, 1}, {36, 5, 64, 0, 25}, {41, 4, 256, 0, 3},
               {46, 2, 0x10000, 0, 21}, {47, 7, 0, 0, 5}, {32, 9, 0, 0, 4}, {32, 9, 0, 3, 0}};
  // The stat-2 bonus of 1 counts in every stat-2 case.
  for (const Case& c : cases) {
    it.modifier = c.modifier;
    EXPECT_EQ(itemStatBonus(&it, c.stat, c.mask, c.subtype, 0), c.bonus) << "modifier " << c.modifier;
  }
  initBag(&own, nullptr);
  it.modifier = 34;
  own.items[own.count++] = it;
  it.modifier = 0;
  own.items[own.count++] = it;
  // Both copies are worn: 11 from the one with modifier 34 and 1 from the plain one.
  EXPECT_EQ(sumItemStat(&own, 2, 64, 0, 0), 12);
}

TEST_F(BagWorld, DamageReductionFactor) {
  // The factor is armour / (|armour| + 100), scaled down by penetration in ten-thousandths: 300
  // gives 0.75, and 5000 halves it to 0.375. Penetration beyond 10000 stops at 0 instead of
  // turning the sign.
  struct Case {
    float armour, penetration, factor;
  } cases[] = {{100, 0, 0.5f}, {-100, 0, -0.5f}, {100, 20000, 0}, {300, 5000, 0.375f}, {0, 0, 0}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(damageReductionFactor(c.armour, c.penetration), c.factor) << c.armour << " " << c.penetration;
}

// ---- arrangement ----

TEST_F(BagWorld, Kind1ArrangementPlacesEachGroupOnItsRow) {
  itemType& unique = add(1);
  unique.classWord = 1, unique.unique = 1;
  itemType& high = add(2);
  high.classWord = 2, high.level = 12;
  itemType& low = add(3);
  low.classWord = 1, low.level = 5;
  itemType& potion = add(4);
  potion.subtype = 26;
  itemType& scroll = add(5);
  scroll.subtype = 34;
  itemType& ring = add(6);
  ring.classWord = 512;
  // This type differs from the one with id 7 only in its id, yet it gets a place in a row while
  // the other goes to 100.
  itemType& coin = add(5000);
  itemType& other = add(7);
  own.kind1Limit = 9999;
  for (itemType* t : {&other, &coin, &potion, &low, &ring, &scroll, &high, &potion, &unique}) put(own, *t);
  // Rows are 10 wide, so groups start at 1, 11, 21, 31 and 41. The items themselves are reordered
  // too, which makes slot pointers from before the call point at other items.
  arrangeKind1Items(&own, 10);
  int32_t positions[9];
  for (int i = 0; i < own.count; i++) positions[i] = own.items[i].position;
  const int32_t expected[] = {1, 2, 3, 11, 12, 21, 31, 41, 100};
  ASSERT_EQ(own.count, 9);
  for (int i = 0; i < 9; i++) EXPECT_EQ(positions[i], expected[i]) << i;
  EXPECT_EQ(own.items[0].type, &unique);
  EXPECT_EQ(own.items[1].type, &high);
  EXPECT_EQ(own.items[8].type, &other);
}

TEST_F(BagWorld, SpellsAndRecipesArrangeByGroupAndLevel) {
  auto spell = [&](int32_t id, int32_t damageClass, int32_t level) -> itemType& {
    itemType& t = add(id, "hechizo", 2);
    t.classWord = 0x100000, t.damageClass = damageClass, t.level = level;
    return t;
  };
  itemType& a = spell(1, 4, 5);
  itemType& b = spell(2, 4, 2);
  itemType& c = spell(3, 1, 3);
  for (itemType* t : {&a, &b, &c}) put(own, *t);
  // Within damage class 4 the lower level comes first. Class 1 does not follow on at 3 but starts
  // a row of its own at 9.
  sortBag(&own);
  EXPECT_EQ(own.items[0].type, &b);
  EXPECT_EQ(own.items[0].position, 1);
  EXPECT_EQ(own.items[1].position, 2);
  EXPECT_EQ(own.items[2].type, &c);
  EXPECT_EQ(own.items[2].position, 9);

  initBag(&own, nullptr);
  itemType& ing0 = add(6000, "base", 0);
  itemType& ing2 = add(6002, "base", 0);
  auto recipe = [&](int32_t id, itemType* first) -> itemType& {
    itemType& t = add(id, "receta", 3);
    t.classWord = 0x400000;
    t.ingredients[0] = first;
    return t;
  };
  itemType& r0 = recipe(10, &ing0);
  itemType& r2 = recipe(11, &ing2);
  itemType& rest = recipe(12, nullptr);
  for (itemType* t : {&rest, &r2, &r0}) put(own, *t);
  // Recipes are grouped by their first ingredient, whose types differ here only in their ids; a
  // recipe without one goes to 100.
  arrangeKind3Items(&own);
  const int32_t expected[] = {1, 11, 100};
  for (int i = 0; i < 3; i++) EXPECT_EQ(own.items[i].position, expected[i]) << i;
  EXPECT_EQ(own.items[0].type, &r0);
}

TEST_F(BagWorld, PlacementKeepsValidPositionsAndStaysInsideItsTables) {
  itemType& sword = add(1, "espada", 1);
  itemType& recipe = add(2, "receta", 3);
  itemType& charm = add(3, "amuleto", 6);
  own.kind1Limit = 9999;
  // Only 4 is acceptable for a sword here. The first three swords take the free places 1, 2 and 3,
  // and the second sword at 4 moves on to 5.
  for (int32_t p : {-1, 250, 9999, 4, 4}) put(own, sword)->position = p;
  for (int32_t p : {-1, 250, 9999, 100}) put(own, recipe)->position = p;
  put(own, charm)->position = 161;
  sortBagBy(&own, 30);
  for (int i = 0; i < own.count; i++) {
    EXPECT_GE(own.items[i].position, 1) << i;
    EXPECT_LE(own.items[i].position, 255) << i;
  }
  EXPECT_EQ(own.items[0].position, 1);
  EXPECT_EQ(own.items[1].position, 2);
  EXPECT_EQ(own.items[2].position, 3);
  EXPECT_EQ(own.items[3].position, 4) << "a valid position is kept";
  EXPECT_EQ(own.items[4].position, 5) << "the second holder of a position is moved";
  // Each call arranges one kind in a bag of mixed kinds, and the items of the other kinds must
  // keep a usable position as well.
  arrangeKind1Items(&own, 30);
  arrangeKind3Items(&own);
  for (int i = 0; i < own.count; i++) EXPECT_GE(own.items[i].position, 1) << i;

  // Divided pages: the first half of each row first, then the second half.
  config.bagDivided2X = 1;
  initBag(&own, nullptr);
  for (int i = 0; i < 7; i++) put(own, sword);
  sortBagBy(&own, 4);
  // In rows of 4 the first halves are 1-2, 5-6, 9-10 and 13-14, so seven swords end at 13 without
  // touching 3 or 4.
  const int32_t expected[] = {1, 2, 5, 6, 9, 10, 13};
  for (int i = 0; i < 7; i++) EXPECT_EQ(own.items[i].position, expected[i]) << i;
}

}  // namespace
