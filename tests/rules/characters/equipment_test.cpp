// Equipment: what equipping takes off, the weapon, body item and ammunition chosen each frame,
// the holder's pointers following their items when the bag shifts, and dropping items onto a
// free floor place.
#include <cstring>

#include "game/rules/characters/bag.h"
#include "game/rules/characters/equipment.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/prota.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/world_map.h"
#include "tests/rules/creatures/bicho_fixture.h"

namespace {

// The floor of room (1, 1, 0): pieza row 5 is wall, so fine row 25 (y 400) is the first solid.
constexpr float FLOOR_Y = 400;

// Each test starts with one character tied to its bag in both directions: protas.records[0] names
// the creature and holds the bag, and holder->bag points back at that same bag. The bag and the
// room both store items in arrays, so a pointer into them names a slot, and after a removal that
// slot may hold another item.
struct Equipment : BichoWorld {
  bicho* holder = nullptr;
  bag* own = nullptr;
  room* here = nullptr;
  itemType *sword, *mace, *greatsword, *spear, *shirt, *ring, *bow, *arrow, *potion, *empty;

  void SetUp() override {
    BichoWorld::SetUp();
    // The table is zeroed before the types are added, because add() appends at itemTypes.count and
    // the first type has to land in record 0.
    std::memset(static_cast<void*>(&itemTypes), 0, sizeof itemTypes);
    sword = &add(1000, 1, 1);
    mace = &add(1010, 2, 1);
    greatsword = &add(1015, 3, 1);
    spear = &add(1016, 4, 1);
    shirt = &add(100, 0x10, 1);
    ring = &add(400, 512, 1);
    arrow = &add(1030, 0, 4);
    // The update test gives 30 arrows and later 12 more and counts on two separate stacks, 30
    // being all that one stack may hold.
    arrow->maxStack = 30;
    bow = &add(1020, 5, 1);
    // This link tells the update which items feed the bow. Its charges are counted from arrows,
    // and its ammunition is picked among them.
    bow->linkedItemType = arrow;
    potion = &add(2000, 0, 5);
    empty = &add(ITEM_TYPE_EMPTY, 0, 0);
    freeMapContents(theWorldMap);
    clearWorldMap(theWorldMap);
    pieza* grid = theWorldMap.piezas[roomIndex(1, 1, 0)];
    // The grid is stored column by column, so c * ROOM_ROWS + 5 is row 5 of column c. Walling
    // every column gives a drop a floor at whatever x it is tried.
    for (int c = 0; c < ROOM_COLS; c++) grid[c * ROOM_ROWS + 5] = PIEZA_WALL;
    initRooms(&rooms);
    here = getRoom(&rooms, 1, 1, 0);
    // findDropPosition is called with a null first argument and still has to see the items of this
    // room, so the room must be the current one.
    setCurrentRoom(here);
    clearProtas(&protas);
    holder = spawn(0);
    protas.count = 1;
    protas.records[0].creature = holder;
    own = &protas.records[0].items;
    initBag(own, nullptr);
    // The first test puts thirteen items of kind 1 in the bag, so the limit is set far above that.
    own->kind1Limit = 9999;
    holder->bag = own;
    lastItemError = 0;
  }
  void TearDown() override {
    // The current room is let go before freeRooms, so that no pointer to a freed room stays behind
    // for the next test.
    setCurrentRoom(nullptr);
    clearProtas(&protas);
    freeRooms(&rooms);
    freeMapContents(theWorldMap);
    gameMode = 0;
    BichoWorld::TearDown();
  }
  // Records are appended in place and do not move, which lets the fixture keep their addresses for
  // the whole test.
  static itemType& add(int32_t id, int32_t classWord, int32_t kind) {
    itemType& t = itemTypes.records[itemTypes.count++];
    std::memset(&t, 0, sizeof t);
    t.id = id;
    t.classWord = classWord;
    t.kind = kind;
    std::snprintf(t.name, sizeof t.name, "tipo%d", id);
    return t;
  }
  // The local item ends with this call, so the state is set on the stored element that itemAdd
  // returns. That element is used unchecked, so the bag must have space for it.
  item* give(itemType* t, int32_t quantity = 1, int32_t state = ITEM_CARRIED) {
    item it;
    initItem(&it, t, 0, 0);
    it.quantity = quantity;
    item* stored = itemAdd(own, &it, 0, 0, -1);
    stored->state = state;
    return stored;
  }
  // Puts a potion in the room's bag, not the holder's. The default y is the floor's own height,
  // which makes the potion an obstacle to findDropPosition.
  item* lying(float x, float y = FLOOR_Y) {
    item it;
    initItem(&it, potion, x, y);
    return itemAdd(&here->items, &it, x, y, 0);
  }
};

}  // namespace

TEST_F(Equipment, EquippingTakesOffWhatShareItsGroup) {
  item* a = give(sword);
  item* b = give(mace);
  item* body = give(shirt);
  item* big = give(greatsword);
  // A value other than 0 beforehand lets the next check see that equipping really resets the
  // field.
  holder->equipChanged = 5;
  ASSERT_EQ(equipItem(holder, a), 1);
  EXPECT_EQ(holder->equipChanged, 0);
  ASSERT_EQ(equipItem(holder, body), 1);
  ASSERT_EQ(equipItem(holder, b), 1);
  EXPECT_EQ(a->state, ITEM_CARRIED) << "a second weapon takes the first off";
  EXPECT_EQ(body->state, ITEM_WORN);
  ASSERT_EQ(equipItem(holder, big), 1);
  EXPECT_EQ(b->state, ITEM_CARRIED);
  EXPECT_EQ(body->state, ITEM_CARRIED) << "a two-handed weapon takes the armour off too";

  // Nine rings are one more than can be worn together. The ninth is refused with error 53 and
  // stays carried, and no other ring is taken off to make place for it.
  item* rings[9];
  for (item*& r : rings) r = give(ring);
  for (int i = 0; i < 8; i++) ASSERT_EQ(equipItem(holder, rings[i]), 1);
  for (int i = 0; i < 8; i++) EXPECT_EQ(rings[i]->state, ITEM_WORN);
  EXPECT_EQ(big->state, ITEM_WORN) << "a ring takes nothing off";
  EXPECT_EQ(equipItem(holder, rings[8]), 0);
  EXPECT_EQ(lastItemError, 53);
  EXPECT_EQ(rings[8]->state, ITEM_CARRIED);
  // Without a bag even an item that could be equipped before is refused with 0.
  holder->bag = nullptr;
  EXPECT_EQ(equipItem(holder, a), 0);
}

TEST_F(Equipment, TheUpdateChoosesWeaponBodyAmmunitionAndFlags) {
  give(empty);
  item* weapon = give(bow, 1, ITEM_WORN);
  give(arrow, 30);
  give(potion, 2);
  give(arrow, 12);
  give(shirt, 1, ITEM_WORN);
  // The slots are now empty, bow, 30 arrows, potion, 12 arrows, shirt. When the placeholder in
  // slot 0 goes, each later item moves down one, so the potion ends in slot 2 and the shirt in
  // slot 4.
  holder->itemInUse = &own->items[3];  // the potion
  updateEquipment(holder);
  ASSERT_EQ(own->count, 5) << "the empty placeholder leaves at the update";
  // The old pointer named slot 1, which holds arrows after the shift, so the bow is looked up
  // again.
  weapon = &own->items[0];
  EXPECT_EQ(holder->itemInUse, &own->items[2]) << "the item in use follows its item";
  EXPECT_EQ(holder->itemInUse->type, potion);
  EXPECT_EQ(holder->heldItem, weapon);
  // Charges add up both stacks, 30 + 12 = 42, while ammo points at the first stack alone.
  EXPECT_EQ(weapon->charges, 42);
  EXPECT_EQ(holder->ammo, &own->items[1]);
  EXPECT_EQ(holder->ammo->quantity, 30);
  EXPECT_EQ(holder->bodyItem, &own->items[4]);
  EXPECT_EQ(holder->group16Item, &own->items[4]);
  EXPECT_EQ(own->typeIds[0], bow->id);

  // The first stack used up: the ammunition is none until the next update, the item in use
  // and the body item still point at theirs.
  consumeItem(own, holder->ammo, 30, 0);
  EXPECT_EQ(holder->ammo, nullptr);
  EXPECT_EQ(holder->itemInUse->type, potion);
  EXPECT_EQ(holder->bodyItem->type, shirt);
  updateEquipment(holder);
  ASSERT_NE(holder->ammo, nullptr);
  EXPECT_EQ(holder->ammo->quantity, 12);
  EXPECT_EQ(own->items[0].charges, 12);
  consumeItem(own, holder->ammo, 12, 0);
  EXPECT_EQ(holder->ammo, nullptr);
  EXPECT_EQ(holder->itemInUse->type, potion);
  removeItemFromBag(own, holder->itemInUse, 0);
  EXPECT_EQ(holder->itemInUse, nullptr) << "its item went";

  // An unworn bow still counts its arrows but feeds nothing.
  own->items[0].state = ITEM_CARRIED;
  give(arrow, 7);
  updateEquipment(holder);
  // The bag is now bow, shirt and 7 arrows, and the count of 7 replaces the 12 left from the
  // earlier update.
  EXPECT_EQ(own->items[0].charges, 7);
  EXPECT_EQ(holder->ammo, nullptr);
  EXPECT_EQ(holder->heldItem, nullptr);

  // The creature's own items stand in for worn ones, a held weapon over its natural one.
  initItem(&holder->weaponItem, sword, 0, 0);
  initItem(&holder->extraItem, shirt, 0, 0);
  // Slot 1 is the shirt since the potion and the old arrows went. It has to come off, or it would
  // be the body item instead of the creature's own.
  own->items[1].state = ITEM_CARRIED;
  updateEquipment(holder);
  EXPECT_EQ(holder->heldItem, &holder->weaponItem);
  EXPECT_EQ(holder->bodyItem, &holder->extraItem);
  EXPECT_EQ(holder->group16Item, &holder->extraItem);
  initItem(&holder->carriedItem, mace, 0, 0);
  updateEquipment(holder);
  EXPECT_EQ(holder->heldItem, &holder->carriedItem);

  struct Flags {
    itemType* weapon;
    uint8_t twoHanded, melee, thrust, blunt;
  };
  // One update follows another on the same holder, so each must also clear what the last one set:
  // the greatsword sets twoHanded, and the spear right after it expects 0 there.
  const Flags flags[] = {
      {sword, 0, 1, 0, 0}, {mace, 0, 1, 0, 1}, {greatsword, 1, 0, 0, 0}, {spear, 0, 0, 1, 0}, {bow, 0, 0, 0, 0}};
  for (const Flags& f : flags) {
    // Swapping the type is enough, because carriedItem was already chosen over weaponItem and
    // stays the held item in every row.
    holder->carriedItem.type = f.weapon;
    updateEquipment(holder);
    EXPECT_EQ(holder->twoHanded, f.twoHanded) << f.weapon->id;
    EXPECT_EQ(holder->meleeWeapon, f.melee) << f.weapon->id;
    EXPECT_EQ(holder->thrustWeapon, f.thrust) << f.weapon->id;
    EXPECT_EQ(holder->bluntWeapon, f.blunt) << f.weapon->id;
  }
}

TEST_F(Equipment, ADropFindsAFreeFloorPlaceInsideTheRoom) {
  const float above = 300;
  lying(96);
  lying(104);
  // The expected places fit steps of 8, up to 16 to each side. 92 and 108 are each 4 from a
  // potion, while 84 is 12 away from the nearest and is taken before 116, which is free as well.
  EXPECT_EQ(findDropPosition(nullptr, 100, above), 84);
  lying(84);
  lying(116);
  // With 84 and 116 taken too, no place within reach is left. The 0 means failure here, not a
  // position, and lastItemError gives the reason.
  EXPECT_EQ(findDropPosition(nullptr, 100, above), 0);
  EXPECT_EQ(lastItemError, 2);
  lying(100, FLOOR_Y - 16);  // not on this floor: no obstacle
  EXPECT_EQ(findDropPosition(nullptr, 300, above), 300);

  here->items.count = 0;
  lying(6);
  lying(14);
  EXPECT_EQ(findDropPosition(nullptr, 6, above), 22) << "-2 is outside the room";
  // No item lies near 1010, so it is the room's edge that rules it out, and one step of 8 to the
  // left gives 1002.
  EXPECT_EQ(findDropPosition(nullptr, 1010, above), 1002);
}

TEST_F(Equipment, DropsKeepWhatACharacterBroughtIntoTheGame) {
  gameMode = 1;
  const float x = 300, y = 350;
  struct Case {
    int32_t held, brought, quantity;
    int32_t roomQuantity, roomBrought;
    bool owned;
    int32_t bagQuantity, bagBrought;
  };
  // With 8 held and 5 brought, 8 - 5 = 3 can go without touching the brought ones. Both 0 and the
  // excessive 9 drop those 3, without an owner. When all 5 were brought, dropping 2 moves 2
  // brought ones, marks them with the owner and leaves 3.
  const Case cases[] = {
      {8, 5, 0, 3, 0, false, 5, 5},
      {8, 5, 9, 3, 0, false, 5, 5},
      {5, 5, 2, 2, 2, true, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.held << " held, " << c.brought << " brought");
    initBag(own, nullptr);
    here->items.count = 0;
    item* it = give(arrow, c.held);
    it->broughtQuantity = c.brought;
    it->instanceId = 77;
    ASSERT_EQ(dropItem(holder, it, x, y, c.quantity, 0x4242), 1);
    ASSERT_EQ(here->items.count, 1);
    const item& dropped = here->items.items[0];
    EXPECT_EQ(dropped.quantity, c.roomQuantity);
    EXPECT_EQ(dropped.broughtQuantity, c.roomBrought);
    EXPECT_EQ(dropped.owner, c.owned ? 0x4242u : 0u);
    EXPECT_EQ(dropped.instanceId, 77);
    EXPECT_EQ(dropped.state, ITEM_FALLING);
    EXPECT_EQ(dropped.x, x);
    // y grows downwards, so the item starts 30 above the given point and its speed of -100 first
    // carries it up.
    EXPECT_EQ(dropped.y, y - 30);
    EXPECT_EQ(dropped.vy, -100);
    ASSERT_EQ(own->count, 1);
    EXPECT_EQ(own->items[0].quantity, c.bagQuantity);
    EXPECT_EQ(own->items[0].broughtQuantity, c.bagBrought);
  }

  // A whole stack moves, owned when it was all brought.
  initBag(own, nullptr);
  here->items.count = 0;
  item* all = give(arrow, 4);
  all->broughtQuantity = 4;
  ASSERT_EQ(dropItem(holder, all, x, y, 0, 0x4242), 1);
  EXPECT_EQ(own->count, 0);
  ASSERT_EQ(here->items.count, 1);
  EXPECT_EQ(here->items.items[0].quantity, 4);
  EXPECT_EQ(here->items.items[0].owner, 0x4242u);
  EXPECT_EQ(here->items.items[0].broughtQuantity, 4);

  // Nothing is made from nothing: a negative amount, or an item that is not the holder's.
  item* kept = give(arrow, 5);
  EXPECT_EQ(dropItem(holder, kept, x, y, -1, 0), 0);
  EXPECT_EQ(dropItem(holder, &here->items.items[0], x, y, 0, 0), 0);
  // Both bags are checked after the refusals, since a drop that failed halfway could have changed
  // one of them.
  EXPECT_EQ(own->items[0].quantity, 5);
  EXPECT_EQ(here->items.count, 1);
  EXPECT_EQ(here->items.items[0].quantity, 4);
}
