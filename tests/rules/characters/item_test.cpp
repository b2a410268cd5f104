// Item instances: random loot by place and level, modifiers and names, lying and falling items,
// flights with their hit zones, landing, the room's item passes and the "ITEM" chunk.
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "engine/core/random.h"
#include "engine/files/file.h"
#include "engine/text/wtext.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/save_game.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/hit_zones.h"
#include "game/rules/creatures/room_pass.h"
#include "game/rules/creatures/fx_records.h"
#include "game/session/menus/main_menu.h"
#include "game/rules/characters/mp_records.h"
#include "game/session/loop/game.h"
#include "game/session/shell/resources.h"
#include "game/session/shell/world_build.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/world_map.h"
#include "tests/common/record_bytes.h"
#include "tests/common/test_support.h"

namespace {

// Builds a small item type table and a single room in the game's globals, makes items through
// initItem and checks what the item rules do with them: loot choice, names, sharing, falling,
// flights and the saved chunk. Types have to be added before an item is made, because a
// placeholder draws its real type from the table at that moment and the item returned may point to
// another record than the one passed in. The current room supplies the loot level, which lives in
// theWorldMap and not in the room itself. Room tests then put items in the room's bag and step
// them with simulateRoomItems, with updateThrownItems removing the spent ones. The derived
// fixtures add dictionaries for names and three seated characters for shared loot.
struct ItemWorld : ::testing::Test {
  room* r = nullptr;
  void SetUp() override {
    std::memset(static_cast<void*>(&itemTypes), 0, sizeof itemTypes);
    clearRooms(&rooms);
    rooms.count = 1;
    r = &rooms.slots[0];
    initBag(&r->items, r);
    clearProtas(&protas);
    clearPlayers(&players);
    freeItemList(&lostItems);
    initItemList(&lostItems, LOST_ITEMS_MAX);
    gameMode = 0;
    mp_mode = 0;
    customMapGame = 0;
    mainMenu.mp_pvp = 0;
    mainMenu.lootCopies = 0;
    worldRandomValue = 0;
    gameDt = 0.04f;
    inViewPass = 0;
    currentProta = nullptr;
    saveVersion = SAVE_VERSION;
    setCurrentRoom(r);
  }
  void TearDown() override {
    // SetUp does not reset theWorldMap, so the level is put back to 0 here, while r still has the
    // coordinates it was written under. The current room is then dropped before the rooms are
    // cleared.
    setLevel(0);
    setCurrentRoom(nullptr);
    clearRooms(&rooms);
    freeItemList(&lostItems);
    clearPlayers(&players);
    clearProtas(&protas);
    gameMode = 0;
    saveVersion = SAVE_VERSION;
  }
  // Records sit in a fixed array, so a reference stays valid while more types are added. The
  // record is cleared because some tests set the count back to 0 and take the same record again.
  itemType& add(int32_t id, const char* name = "cosa") {
    itemType& t = itemTypes.records[itemTypes.count++];
    std::memset(&t, 0, sizeof t);
    t.id = id;
    std::snprintf(t.name, sizeof t.name, "%s", name);
    t.kind = 1;
    return t;
  }
  // The class word makes initItem replace the type by a drawn one; the id selects the rule for the
  // draw, and for books the name matters too.
  itemType& placeholder(int32_t id, const char* name = "botin") {
    itemType& t = add(id, name);
    t.classWord = ITEM_CLASS_LOOT_PLACEHOLDER;
    return t;
  }
  // The level range includes both ends. The default class 1 and subtype 1 make a plain weapon that
  // the weapon placeholders accept.
  itemType& lootType(int32_t id, int32_t minLevel, int32_t maxLevel, int32_t classWord = 1, int32_t subtype = 1) {
    itemType& t = add(id);
    t.lootMinLevel = minLevel;
    t.lootMaxLevel = maxLevel;
    t.classWord = classWord;
    t.subtype = subtype;
    return t;
  }
  void setLevel(int32_t level) { theWorldMap.rooms[roomIndex(r->x, r->y, r->z)].settings5[1] = level; }
  // Clears the level at the old coordinates before moving, so that no map room keeps a stale one.
  // The new place needs its own setLevel afterwards.
  void placeRoom(int x, int y, int z) {
    setLevel(0);
    r->x = x, r->y = y, r->z = z;
  }
  // The position matters even for a test about types: x and y enter the loot seed, so the same
  // placeholder at another place may give another item.
  item made(itemType& type, float x = 100, float y = 200) {
    item it;
    initItem(&it, &type, x, y);
    return it;
  }
  // Tiles are 16 pixels: column 6 covers x 96 to 111 and row 6 covers y 96 to 111, the numbers the
  // landing tests rely on.
  void solid(int col, int row) { setSolidTile(r->terrain, 1, col, row); }
};

// ---- random loot ----

TEST_F(ItemWorld, LevelZeroGivesGoldAndThe9041PoolUsesLevelOneAnywhere) {
  add(ITEM_TYPE_GOLD, "oro");
  itemType& any = placeholder(9004);
  itemType& rare = placeholder(9041);
  // Its range is level 1 to 1 and the room is at level 0, so a draw that followed the room's level
  // could not reach it.
  itemType& pool = lootType(700, 1, 1, 0, 0);
  pool.itemFlags = 0x40000000;
  setLevel(0);
  EXPECT_EQ(made(any).type->id, ITEM_TYPE_GOLD);
  EXPECT_EQ(made(rare).type, &pool);
  setCurrentRoom(nullptr);
  EXPECT_EQ(made(any).type->id, ITEM_TYPE_GOLD) << "made outside a room's step: level 0";
  EXPECT_EQ(made(rare).type, &pool);
}

TEST_F(ItemWorld, SinglePlayerLootIsFixedByPlaceRoomAndWorldSeed) {
  // The arguments are those of the item made below: room 3, 2, 1, world value 17, position 100,
  // 200. That ties the fixed seeds to the real draw.
  EXPECT_EQ(lootPlaceSeed(3, 2, 1, 17, 100, 200), 1670208);
  EXPECT_EQ(lootModifierSeed(1670208, 100, 200), 1695708);
  EXPECT_EQ(lootPlaceSeed(0, 0, 0, 0, -2, 100), -18526);
  // Both reads agree with a wrap at 1000: 1670208 leaves 208, and -18526 + 19000 = 474. A plain
  // C++ remainder would give -526, an index before the table.
  EXPECT_EQ(randomTableAt(-18526), randomTable[474]) << "a negative seed reads inside the table";
  EXPECT_EQ(randomTableAt(1670208), randomTable[208]);

  itemType& enchanted = placeholder(9003);
  // At level 2 all three ranges apply, so the draw is an index modulo 3 in table order. At level 1
  // the third would drop out and the modulus would change.
  itemType* weapons[] = {&lootType(801, 1, 5), &lootType(802, 1, 5), &lootType(803, 2, 5)};
  for (int m = 1; m <= 18; m++) itemTypes.modifierAllowed[m][2] = 1;
  // Must come before setLevel, because placeRoom leaves the level at 0.
  placeRoom(3, 2, 1);
  setLevel(2);
  worldRandomValue = 17;
  item first = made(enchanted);
  EXPECT_EQ(first.type, weapons[randomTable[208] % 3]);
  // The copy brings the type, which decides the permitted modifiers. Applying the known modifier
  // seed to it must give the same modifier and quality again.
  item expected = first;
  chooseRandomModifier(&expected, 1695708);
  EXPECT_EQ(first.modifier, expected.modifier);
  EXPECT_EQ(first.quality, expected.quality);
  item again = made(enchanted);
  EXPECT_EQ(again.type, first.type);
  EXPECT_EQ(again.modifier, first.modifier);
  EXPECT_EQ(again.quality, first.quality);
  // Raising the world value by one raises the place seed by one, from 1670208 to 1670209. The
  // check follows the table, since two seeds may still pick the same weapon.
  worldRandomValue = 18;
  EXPECT_EQ(made(enchanted).type, weapons[randomTableAt(1670209) % 3]) << "another world, another item";
}

TEST_F(ItemWorld, MoreThan1020CandidatesIsADamagedTable) {
  itemType& any = placeholder(9004);
  // Fills the candidate list exactly to its limit, which must still work. The single type added
  // afterwards is the one that goes over.
  for (int i = 0; i < LOOT_CANDIDATE_MAX; i++) lootType(10 + i, 1, 1);
  setLevel(1);
  EXPECT_NE(made(any).type, &any);
  lootType(5, 1, 1);
  EXPECT_APP_ERROR(made(any), "se pasa de la lista");
}

TEST_F(ItemWorld, DropOnceNeverLootAndOneInPlayTypes) {
  add(ITEM_TYPE_GOLD, "oro");
  itemType& any = placeholder(9004);
  setLevel(1);
  itemType& once = lootType(900, 1, 1);
  // Bit 32 lets a type drop once: the draw sets droppedMark, and the type is no candidate again
  // until clearItemTypeCounters resets the marks. With no candidate left, the placeholder falls
  // back to gold.
  once.itemFlags = 32;
  EXPECT_EQ(made(any).type, &once);
  EXPECT_EQ(once.droppedMark, 1);
  EXPECT_EQ(made(any).type->id, ITEM_TYPE_GOLD) << "a drop-once type came out already";
  clearItemTypeCounters(&itemTypes);
  once.spellFlags = 128;
  EXPECT_EQ(made(any).type->id, ITEM_TYPE_GOLD) << "loot flags bit 7 never drops";
  once.spellFlags = 0;
  // Replaces bit 32 by bit 64, which looks at what characters hold now and not at a mark. Emptying
  // the bag is therefore enough to make the type available again.
  once.itemFlags = 64;
  protas.count = 1;
  initBag(&protas.records[0].items, nullptr);
  // A normal type is not drawn, so this gives the item itself whatever its loot flags say.
  item held = made(once);
  itemAdd(&protas.records[0].items, &held, 0, 0, -1);
  EXPECT_EQ(made(any).type->id, ITEM_TYPE_GOLD) << "one is in a character's bag";
  protas.records[0].items.count = 0;
  EXPECT_EQ(made(any).type, &once);
}

TEST_F(ItemWorld, PlaceholderRulesPickTheirFamilies) {
  add(ITEM_TYPE_GOLD, "oro");
  setLevel(3);
  itemType& weapon = placeholder(9000);
  itemType& book = placeholder(9005, "libro aleatorio");
  itemType& bookless = placeholder(9004);
  itemType& ring = placeholder(9010);
  lootType(1, 1, 5, 1, 6);   // a bow: never for 9000
  lootType(2, 1, 5, 1, 7);   // a staff
  lootType(3, 1, 5, 1, 11);  // a wand
  itemType& sword = lootType(4, 2, 3, 1, 1);
  itemType& spellBook = lootType(5, 1, 5, 0, 15);
  // The one type that suits 9010, by its class 512.
  itemType& band = lootType(6, 1, 5, 512, 0);
  // Steps of 37 in x change the place seed, so each rule is tried with five draws and not with one
  // lucky one.
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(made(weapon, 100.0f + 37 * i).type, &sword);
    EXPECT_EQ(made(book, 100.0f + 37 * i).type, &spellBook);
    EXPECT_NE(made(bookless, 100.0f + 37 * i).type, &spellBook) << "books only for placeholders named libro";
    EXPECT_EQ(made(ring, 100.0f + 37 * i).type, &band);
  }
  // The sword's range is 2 to 3. Levels 5 and 4 offer 9000 nothing but the excluded bow, staff and
  // wand, so the search goes down to 3.
  setLevel(5);
  EXPECT_EQ(made(weapon).type, &sword) << "the first level below with candidates";
}

// ---- modifiers and names ----

TEST_F(ItemWorld, RandomModifiersFollowThePermissionTableAndBooksTake30To48) {
  itemType& sword = add(1);
  sword.subtype = 1;  // category 2
  itemType& mail = add(2);
  mail.subtype = 30;  // no category
  // Modifier 7 is the single one allowed for category 2, so each seed has to end there. The mail
  // has no category and stays at 0.
  itemTypes.modifierAllowed[7][2] = 1;
  bool seen30 = false, seen48 = false;
  // Starts below zero to cover negative seeds as well; 150 seeds are tried, enough to meet both
  // ends of the book range.
  for (int64_t seed = -50; seed < 1000; seed += 7) {
    item a = made(sword), b = made(mail), c = made(sword);
    chooseRandomModifier(&a, seed);
    chooseRandomModifier(&b, seed);
    // The same sword type that may only take 7 gets 30 to 48 here: the book draw does not consult
    // the permission table.
    chooseBookModifier(&c, seed);
    EXPECT_EQ(a.modifier, 7);
    EXPECT_EQ(b.modifier, 0);
    EXPECT_GE(a.quality, 102);
    EXPECT_LE(a.quality, 109);
    EXPECT_GE(c.modifier, 30);
    EXPECT_LE(c.modifier, 48);
    seen30 |= c.modifier == 30;
    seen48 |= c.modifier == 48;
  }
  EXPECT_TRUE(seen30 && seen48);
}

struct ItemNames : ItemWorld {
  // Built before SetUp runs, so the dictionary files written there land in a temporary directory.
  TempWorkDir dir;
  void SetUp() override {
    ItemWorld::SetUp();
    writeFileBytes("names.txt", "I0 Nothing\nI1 Sword\nI2 Book of frost|Frost book\n");
    writeFileBytes("bonus.txt", "B0 None\nB1 Sharp\nB2 Keen\n");
    std::string errors;
    // Each line carries its own number, so a name test can tell exactly which error text was
    // chosen.
    for (int i = 0; i < 27; i++) errors += "E" + std::to_string(i) + " error " + std::to_string(i) + "\n";
    writeFileBytes("errors.txt", errors);
    languageDictios[DICTIO_ITEM_NAMES].init("names.txt", 0);
    languageDictios[DICTIO_BONUS].init("bonus.txt", 0);
    languageDictios[DICTIO_ERROR].init("errors.txt", 0);
    languageIndex = 1;
  }
  void TearDown() override {
    for (dictioKind k : {DICTIO_ITEM_NAMES, DICTIO_BONUS, DICTIO_ERROR}) languageDictios[k].free();
    languageIndex = 1;
    ItemWorld::TearDown();
  }
  // Keeps the text in a string of its own, so comparisons are by content.
  static std::u16string name(const item& it) { return itemDisplayName(&it); }
};

TEST_F(ItemNames, ModifierJoinsTheNameAndLeadsInSomeLanguages) {
  itemType& sword = add(1);
  sword.textLine = 1;
  item it = made(sword);
  EXPECT_EQ(name(it), u"Sword");
  it.modifier = 2;
  EXPECT_EQ(name(it), u"Sword Keen");
  // Languages in which the modifier stands before the name. They are no continuous range, which is
  // why 8 is checked separately below.
  for (int language : {7, 9, 12, 15}) {
    languageIndex = language;
    EXPECT_EQ(name(it), u"Keen Sword") << language;
  }
  languageIndex = 8;
  EXPECT_EQ(name(it), u"Sword Keen");
  sword.unique = 1;
  EXPECT_EQ(name(it), u"Sword") << "unique types keep their name";
  sword.unique = 0;
  sword.fixedModifier = 1;
  EXPECT_EQ(name(it), u"Sword");
}

// The book leads through linkedItemType to its spell, and the spell's subtype 19 to a skill of the
// reader. A skill of 255 there replaces the name by the error line with the number of the subtype.
// The reader is currentProta when set, otherwise the first seat's character.
TEST_F(ItemNames, ABookOfASchoolTheCharacterCannotLearnSaysSo) {
  itemType& spell = add(2);
  spell.subtype = 19;
  itemType& book = add(3);
  book.subtype = 15;
  book.textLine = 2;
  book.linkedItemType = &spell;
  item it = made(book);
  EXPECT_EQ(name(it), u"Book of frost") << "no character: the name";
  protas.count = 2;
  players.count = 1;
  players.seats[0].protaPtr = &protas.records[0];
  protas.records[0].head.skills[skillOfDamageClassIndex(19)] = 255;
  EXPECT_EQ(name(it), u"error 19");
  // The second record's skill is still 0, so the same book shows its name although the first
  // seat's character is refused.
  currentProta = &protas.records[1];
  EXPECT_EQ(name(it), u"Book of frost") << "the stepping creature's prota reads it";
  currentProta = nullptr;
  // This type's own textLine is 0, which would read Nothing, so the text must come from the linked
  // book. It is the plain name even though the first seat's character, again the reader, got the
  // error for the book itself.
  itemType& named = add(4);
  named.classWord = 0x400000;
  named.linkedItemType = &book;
  EXPECT_EQ(name(made(named)), u"Book of frost");
}

TEST_F(ItemWorld, LostItemsComeBackOneAtATime) {
  add(ITEM_TYPE_TOKEN, "ficha");
  itemType& lost = add(1);
  itemType& back = placeholder(9022);
  item it = made(lost);
  // Two pieces in one entry: each placeholder takes a single piece, and the entry disappears with
  // the second.
  it.quantity = 2;
  it.state = ITEM_LYING;
  addToItemList(&lostItems, &it, 0);
  item a = made(back, 300, 100);
  EXPECT_EQ(a.type, &lost);
  EXPECT_EQ(a.quantity, 1);
  // The returned item appears where the placeholder was made, not where it was lost.
  EXPECT_FLOAT_EQ(a.x, 300);
  EXPECT_EQ(lostItems.items[0].quantity, 1);
  EXPECT_EQ(made(back).type, &lost);
  EXPECT_EQ(lostItems.count, 0);
  EXPECT_EQ(made(back).type->id, ITEM_TYPE_TOKEN) << "nothing lost: a token";
}

// Multiplayer loot of a co-operative game with three seats whose bodies are 101, 102, 103.
struct SharedLoot : ItemWorld {
  // The protas hold pointers to these bodies. The inherited TearDown clears the protas while the
  // fixture and its bodies still exist.
  bicho bodies[3];
  void SetUp() override {
    ItemWorld::SetUp();
    gameMode = 1;
    players.count = 3;
    protas.count = 3;
    for (int k = 0; k < 3; k++) {
      std::memset(static_cast<void*>(&bodies[k]), 0, sizeof bodies[k]);
      // Loot owners are these ids and not seat numbers: share 0 belongs to 101, share 1 to 102,
      // share 2 to 103.
      bodies[k].uniqueId = 101 + k;
      initBag(&protas.records[k].items, nullptr);
      protas.records[k].creature = &bodies[k];
      players.seats[k].protaPtr = &protas.records[k];
    }
  }
  // The modifier is set after the item is made, and a non-zero one makes a sword special. The
  // pointer leads into the room's bag, and sharing may take that entry out, so it should not be
  // kept afterwards.
  item* drop(itemType& t, int32_t modifier = 0) {
    item it = made(t, 200, 300);
    it.modifier = modifier;
    return itemAdd(&r->items, &it, 200, 300, -1);
  }
};

TEST_F(SharedLoot, PlainItemsStayFreeForTheFirstShareOnly) {
  itemType& stone = add(1);
  // The last argument is the share, counted from 0. A plain item stays for share 0 and has no
  // owner.
  addLootForEachPlayer(&r->items, drop(stone), 0);
  ASSERT_EQ(r->items.count, 1);
  EXPECT_EQ(r->items.items[0].owner, 0u);
  addLootForEachPlayer(&r->items, drop(stone), 1);
  EXPECT_EQ(r->items.count, 1) << "another share takes the plain item back out";
  itemType& potion = add(2);
  potion.subtype = 26;
  addLootForEachPlayer(&r->items, drop(potion), 0);
  EXPECT_EQ(r->items.items[1].flags & 1u, 1u) << "potions are personal copies";
}

TEST_F(SharedLoot, SpecialItemsGoToTheirShareAndCopiesToTheOthers) {
  itemType& sword = add(1);
  sword.classWord = 1;
  // Without lootCopies there is one item, for share 1 of three: x = 200 + 4 * 1 - 2 * 2 = 200.
  addLootForEachPlayer(&r->items, drop(sword, 3), 1);
  ASSERT_EQ(r->items.count, 1);
  EXPECT_EQ(r->items.items[0].owner, 102u);
  EXPECT_FLOAT_EQ(r->items.items[0].x, 200 + 4 - 4) << "x + 4 p - 2 (n - 1)";
  mainMenu.lootCopies = 1;
  // Empties the room so the indices below start at 0. With copies on, the three shares stand at
  // 196, 200 and 204.
  initBag(&r->items, r);
  addLootForEachPlayer(&r->items, drop(sword, 3), 0);
  ASSERT_EQ(r->items.count, 3);
  EXPECT_EQ(r->items.items[0].owner, 101u);
  EXPECT_FLOAT_EQ(r->items.items[0].x, 196);
  EXPECT_EQ(r->items.items[1].owner, 102u);
  EXPECT_FLOAT_EQ(r->items.items[1].x, 200);
  EXPECT_EQ(r->items.items[2].owner, 103u);
  EXPECT_FLOAT_EQ(r->items.items[2].x, 204);

  // A unique item only for seats without one; the dropped one goes when its seat has one.
  itemType& crown = add(2);
  crown.unique = 1;
  item held = made(crown);
  // Seat 0 already has the crown, so its share is removed and the copies for the other two seats
  // are what remains; lootCopies is still 1 here.
  itemAdd(&protas.records[0].items, &held, 0, 0, -1);
  initBag(&r->items, r);
  addLootForEachPlayer(&r->items, drop(crown), 0);
  ASSERT_EQ(r->items.count, 2);
  EXPECT_EQ(r->items.items[0].owner, 102u);
  EXPECT_EQ(r->items.items[1].owner, 103u);
  mp_mode = 2;
  initBag(&r->items, r);
  addLootForEachPlayer(&r->items, drop(sword, 3), 0);
  EXPECT_EQ(r->items.items[0].owner, 0u) << "player-versus-player modes share nothing";
  mp_mode = 0;
}

TEST_F(ItemWorld, PickingAndFindingItems) {
  itemType& stone = add(1);
  itemType& thrown = add(2);
  // Class 4096 cannot be picked up, with type 2310 as the exception, hence the axe's unusual id.
  thrown.classWord = 4096;
  itemType& axe = add(2310);
  axe.classWord = 4096;
  item items[3] = {made(thrown, 100, 300), made(stone, 100, 300), made(axe, 130, 300)};
  EXPECT_FALSE(isItemPickable(&items[0]));
  EXPECT_TRUE(isItemPickable(&items[2]));
  // The last three arguments are the reach in x, whether to skip what cannot be picked up, and who
  // is looking. Items 0 and 1 share a place, so skipping gives the stone and not skipping gives
  // the first in the array.
  EXPECT_EQ(findItemAt(items, 3, 102, 310, 4, 1, 0), &items[1]);
  EXPECT_EQ(findItemAt(items, 3, 102, 310, 4, 0, 0), &items[0]);
  EXPECT_EQ(findItemAt(items, 3, 104, 310, 4, 0, 0), nullptr) << "the width is exclusive";
  EXPECT_EQ(findItemAt(items, 3, 100, 340, 4, 0, 0), nullptr) << "y must be within 40 above";
  // An owned item is found by its owner 5 and hidden from 6.
  items[1].owner = 5;
  EXPECT_EQ(findItemAt(items, 3, 100, 300, 4, 1, 6), nullptr);
  EXPECT_EQ(findItemAt(items, 3, 100, 300, 4, 1, 5), &items[1]);
  items[1].state = ITEM_FLYING;
  EXPECT_FALSE(isItemPickable(&items[1]));

  itemType& bow = add(3);
  bow.subtype = 6;
  bow.level = 4;
  itemType& hidden = add(4);
  hidden.subtype = 6;
  hidden.level = 4;
  hidden.spellFlags = 128;
  // The hidden bow has the same kind and level, so if it took part evenly, ten draws would miss it
  // about once in 1024 runs.
  for (int i = 0; i < 10; i++) EXPECT_EQ(randomItemTypeOfKind(&itemTypes, 6, 4), &bow);
  EXPECT_EQ(randomItemTypeOfKind(&itemTypes, 6, 5), nullptr);
}

// ---- lying and falling items ----

TEST_F(ItemWorld, FallingItemsFallAtMost14PixelsAFrameAndLandOnTiles) {
  itemType& stone = add(1);
  item it = made(stone, 100, 50);
  it.state = ITEM_FALLING;
  // At 0.04 seconds a frame this speed means 40 pixels, cut to 14: 50 becomes 64. The speed itself
  // is not cut and still gains 1000 * 0.04 = 40.
  it.vy = 1000;
  updateRoomItem(&it, &r->terrain);
  EXPECT_FLOAT_EQ(it.y, 64);
  EXPECT_FLOAT_EQ(it.vy, 1040);

  solid(6, 6);
  item* lying = itemAdd(&r->items, &it, 100, 90, -1);
  lying->state = ITEM_FALLING;
  // The tile is looked at before the move. From 90 the item goes to 104, inside row 6, and is
  // still falling; the next step finds the tile and lifts it to the top, 96.
  simulateRoomItems(&r->items);
  EXPECT_EQ(lying->state, ITEM_FALLING);
  EXPECT_FLOAT_EQ(lying->y, 104);
  updateRoomItem(lying, &r->terrain);
  EXPECT_EQ(lying->state, ITEM_LANDED);
  EXPECT_FLOAT_EQ(lying->y, 96);
  // Repeats the landing through the room pass, which turns ITEM_LANDED into ITEM_LYING in the same
  // step, so the landed state is not seen afterwards.
  lying->state = ITEM_FALLING;
  lying->y = 104;
  simulateRoomItems(&r->items);
  EXPECT_EQ(lying->state, ITEM_LYING);
  EXPECT_FLOAT_EQ(lying->y, 96);

  stone.passesWalls = 1;
  lying->state = ITEM_FALLING;
  simulateRoomItems(&r->items);
  EXPECT_EQ(lying->state, ITEM_FALLING) << "a floating type never lands";
}

// x 1010 lies beyond the room. Both modes empty the bag; what differs is whether the item is kept
// in lostItems, from where a later placeholder can bring it back.
TEST_F(ItemWorld, ItemsLeavingTheRoomAreLostInSinglePlayerAndDroppedInMultiplayer) {
  itemType& stone = add(1);
  for (uint32_t mode : {0u, 1u}) {
    gameMode = mode;
    lostItems.count = 0;
    item it = made(stone);
    itemAdd(&r->items, &it, 1010, 300, -1)->state = ITEM_LYING;
    simulateRoomItems(&r->items);
    updateThrownItems(&r->items);
    EXPECT_EQ(r->items.count, 0) << mode;
    EXPECT_EQ(lostItems.count, mode == 0 ? 1 : 0);
  }
}

TEST_F(ItemWorld, ArrowsStickInTheirColumnAndBecomeFixed) {
  itemType& bolt = add(1);
  bolt.subtype = 13;
  item it = made(bolt, 105, 200);
  // Column 6 starts at 96. An arrow flying left ends 22 pixels after that start, at 118, and one
  // flying right ends on the start itself.
  it.vx = -300;
  landItem(&it, 0);
  EXPECT_FLOAT_EQ(it.x, 118);
  EXPECT_EQ(it.state, ITEM_STUCK);
  it.x = 105;
  it.vx = 300;
  landItem(&it, 0);
  EXPECT_FLOAT_EQ(it.x, 96);

  // In flight: the wall at column 7 stops it and the room pass fixes it.
  solid(7, 12);
  item flying = made(bolt, 105, 200);
  flying.state = ITEM_FLYING;
  flying.vx = 200;
  flying.direction = 1;
  item* stuck = itemAdd(&r->items, &flying, 105, 200, -1);
  stuck->state = ITEM_FLYING;
  simulateRoomItems(&r->items);
  EXPECT_EQ(stuck->state, ITEM_FIXED);
  EXPECT_FLOAT_EQ(stuck->x, 96);
}

TEST_F(ItemWorld, LandingItemsMergeWithNearStacksOfTheirTypeAndOwner) {
  solid(6, 6);
  // Quantities are those after landing, with 50 coming down. 40 + 50 = 90 fits under 99 and leaves
  // one entry; 60 + 50 = 110 fills the lying stack to 99 and leaves 11. A unique type, or a
  // maximum of 0, does not merge.
  struct Case {
    int32_t maxStack, unique, lyingQuantity;
    int expectedCount;
    int32_t lying, landed;
  } cases[] = {
      {99, 0, 40, 1, 90, 0},
      {99, 0, 60, 2, 99, 11},
      {99, 1, 40, 2, 40, 50},
      {0, 0, 40, 2, 40, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "stack " << c.maxStack << " unique " << c.unique << " lying " << c.lyingQuantity);
    itemTypes.count = 0;
    itemType& arrow = add(1);
    arrow.maxStack = c.maxStack;
    arrow.unique = c.unique;
    initBag(&r->items, r);
    item a = made(arrow), b = made(arrow);
    a.quantity = c.lyingQuantity;
    b.quantity = 50;
    itemAdd(&r->items, &a, 100, 96, -1)->state = ITEM_LYING;
    // y 99 is already inside row 6, so this item lands in the first step, within reach of the
    // stack lying 4 pixels to the left.
    itemAdd(&r->items, &b, 104, 99, -1)->state = ITEM_FALLING;
    simulateRoomItems(&r->items);
    ASSERT_EQ(r->items.count, c.expectedCount);
    EXPECT_EQ(r->items.items[0].quantity, c.lying);
    if (c.expectedCount == 2) {
      EXPECT_EQ(r->items.items[1].quantity, c.landed);
    }
  }
  // Another owner's stack is left alone.
  initBag(&r->items, r);
  item a = made(itemTypes.records[0]), b = made(itemTypes.records[0]);
  // The last case left this record with a maximum of 0, which alone would prevent merging. Items
  // refer to their type, so setting it now still counts and leaves the owner as the only obstacle.
  itemTypes.records[0].maxStack = 99;
  itemTypes.records[0].unique = 0;
  a.owner = 7;
  itemAdd(&r->items, &a, 100, 96, -1)->state = ITEM_LYING;
  itemAdd(&r->items, &b, 104, 99, -1)->state = ITEM_FALLING;
  simulateRoomItems(&r->items);
  EXPECT_EQ(r->items.count, 2);
}

TEST_F(ItemWorld, TheRoomPassStepsEveryItemOnceWhenOneMergesAway) {
  itemType& empty = add(ITEM_TYPE_EMPTY);
  itemType& arrow = add(1);
  arrow.maxStack = 99;
  solid(6, 6);
  item e = made(empty), a = made(arrow), next = made(arrow);
  // Column 18 covers x 288 to 303, so the tile set next is the floor under this item.
  itemAdd(&r->items, &e, 300, 96, -1)->state = ITEM_LYING;
  solid(18, 6);
  itemAdd(&r->items, &a, 100, 97, -1)->state = ITEM_FALLING;
  item* other = itemAdd(&r->items, &next, 100, 90, -1);
  other->state = ITEM_FALLING;
  // The arrow at y 97 lands and merges, and the entry behind it moves down to index 1 in the
  // middle of the pass. A speed of 1000 * 0.04 = 40 means one step; skipping the moved entry would
  // leave 0.
  simulateRoomItems(&r->items);
  ASSERT_EQ(r->items.count, 2);
  EXPECT_EQ(r->items.items[0].state, ITEM_GONE) << "the empty placeholder goes";
  const item& merged = r->items.items[1];
  EXPECT_EQ(merged.quantity, 2);
  EXPECT_FLOAT_EQ(merged.vy, 1000 * gameDt) << "stepped exactly once";
  // The room pass just marks an item as ITEM_GONE, which is why the count was still 2. This call
  // takes it out.
  updateThrownItems(&r->items);
  EXPECT_EQ(r->items.count, 1) << "spent items leave in every room step";
}

// ---- flights ----

TEST_F(ItemWorld, AFlyingItemMakesItsHitZoneAroundItself) {
  // Subtypes 17 and 50 give lasting zones with 999 hits, other flights a single hit. The interval
  // is 0.2 for subtype 17, but 1 with damage type 4, and for subtype 50 it is the type's own
  // hitFactor.
  struct Case {
    int32_t subtype, damageType;
    float hitFactor;
    float factor;
    int32_t hits, source;
  } cases[] = {
      {0, 1, 0, 1.0f, 1, 0},
      {17, 1, 0, 0.2f, 999, 2},
      {17, 4, 0, 1.0f, 999, 2},
      {50, 1, 0.7f, 0.7f, 999, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "subtype " << c.subtype << " damage type " << c.damageType);
    itemTypes.count = 0;
    itemType& dart = add(1);
    dart.subtype = c.subtype;
    dart.damageType = c.damageType;
    dart.hitFactor = c.hitFactor;
    dart.effectId = 12;
    dart.effectParam2 = 4;
    dart.hitSound = 9;
    // The zones stay in the room's list, so without this the second case would find two.
    clearHitZoneList(&r->hitZones);
    item it = made(dart, 100.7f, 200.2f);
    it.state = ITEM_FLYING;
    // Width and height of the zone, centred on the item and cut to whole pixels: 100.7 with 30
    // gives 85 to 115, 200.2 with 60 gives 170 to 230. The power 12.9 becomes a damage of 12.
    it.flightP3 = 30;
    it.flightP4 = 60;
    it.attackId = 42;
    it.hitPower = 12.9f;
    it.hitValue = 5;
    it.throwerId = 77;
    it.side = 0;
    updateItemFlight(&it, &r->terrain);
    ASSERT_EQ(r->hitZones.count, 1);
    const hitZone& z = r->hitZones.zones[0];
    EXPECT_EQ(z.id, 42);
    EXPECT_EQ(z.left, 85);
    EXPECT_EQ(z.top, 170);
    EXPECT_EQ(z.right, 115);
    EXPECT_EQ(z.bottom, 230);
    EXPECT_EQ(z.damage, 12);
    EXPECT_EQ(z.kind, c.damageType);
    EXPECT_EQ(z.effect, 12);
    EXPECT_EQ(z.effectParam1, 5);
    EXPECT_EQ(z.effectParam2, 4);
    EXPECT_FLOAT_EQ(z.rehitInterval, c.factor);
    EXPECT_EQ(z.hitsLeft, c.hits);
    EXPECT_EQ(z.ownerId, 77u);
    EXPECT_EQ(z.source, c.source);
    EXPECT_EQ(z.hitSound, 9);
    EXPECT_EQ(z.projectileType, &dart);
  }
}

TEST_F(ItemWorld, ABounceTakesANewAttackIdAndAWallEndsTheFlight) {
  itemType& orb = add(1);
  orb.motionClass = 5;
  // Column 7 begins at 112. The orb moves 100 * 0.04 = 4 pixels, from 110 to 114, and the dart 8,
  // so both meet the wall in a single step.
  solid(7, 12);
  item it = made(orb, 110, 200);
  it.state = ITEM_FLYING;
  it.vx = 100;
  it.attackId = 10;
  it.flightP2 = 1.0f;
  // Set apart from the orb's own id 10, so that taking the list's next id on the bounce can be
  // seen.
  r->hitZones.nextId = 20;
  updateItemFlight(&it, &r->terrain);
  EXPECT_EQ(it.attackId, 20u);
  EXPECT_LT(it.vx, 0);
  EXPECT_EQ(it.state, ITEM_FLYING);

  itemType& dart = add(2);
  // With no special motion class or arrow subtype, meeting the wall ends the item instead of
  // turning it round or leaving it stuck.
  item d = made(dart, 110, 200);
  d.state = ITEM_FLYING;
  d.vx = 200;
  updateItemFlight(&d, &r->terrain);
  EXPECT_EQ(d.state, ITEM_GONE) << "landed against the wall";
}

TEST_F(ItemWorld, LaunchKindsSetUpTheFlight) {
  itemType& bomb = add(1, "bomba");
  bomb.motionClass = 13;
  bomb.speed = 50;
  bomb.damage = 7;
  bomb.effectParam1 = 3;
  clearRegistro(&r->registro);
  // Types are found by name. Speed 50 times direction -1 gives vx -50, while the type's damage and
  // first effect parameter become the item's hitPower and hitValue.
  item* it = spawnMovingItem(&r->items, "bomba", 300, 200, -1, 0, 1);
  ASSERT_NE(it, nullptr);
  EXPECT_EQ(it->state, ITEM_FLYING);
  EXPECT_FLOAT_EQ(it->x, 300) << "no creature to drop it near: where it was launched";
  EXPECT_FLOAT_EQ(it->y, 200);
  EXPECT_FLOAT_EQ(it->vx, -50);
  EXPECT_FLOAT_EQ(it->hitPower, 7);
  EXPECT_EQ(it->hitValue, 3);
  EXPECT_EQ(it->flightP3, 30);
  EXPECT_EQ(it->flightP4, 60);
  EXPECT_FLOAT_EQ(it->flightP2, 1.6f);
  // The first id the cleared room gives out; the next launch below gets 11.
  EXPECT_EQ(it->attackId, 10u);
  EXPECT_EQ(it->attackFlags & 1u, 1u);
  EXPECT_EQ(it->side, 3);
  ASSERT_EQ(r->registro.count, 1);
  EXPECT_EQ(r->registro.codes[0], 4);
  EXPECT_FLOAT_EQ(r->registro.floats[0][1], 232) << "the fire burst 32 pixels below";

  itemType& fire = add(2, "fuego");
  fire.motionClass = 2;
  // 230 lies in the row from 160 to 239, and 160 + 50 = 210.
  it = spawnMovingItem(&r->items, "fuego", 300, 230, 1, 0, 1);
  EXPECT_FLOAT_EQ(it->y, 210) << "a row of 80 pixels, centred 50 below its top";
  EXPECT_FLOAT_EQ(it->flightP1, 999);
  EXPECT_EQ(it->attackId, 11u);

  itemType& glow = add(3, "destello");
  glow.motionClass = 11;
  // A negative speed with direction 1 moves left, so the start shifts 16 pixels left, and the
  // registro entry carries -1 too.
  glow.speed = -100;
  it = spawnMovingItem(&r->items, "destello", 300, 200, 1, 0, 1);
  EXPECT_FLOAT_EQ(it->x, 284) << "moved towards its speed";
  EXPECT_EQ(r->registro.codes[r->registro.count - 1], 24);
  EXPECT_EQ(r->registro.ints[r->registro.count - 1][0], -1);
}

// ---- the "ITEM" chunk ----

std::string u8Byte(uint8_t v) { return std::string(1, char(v)); }

// The expected layout, built by hand and not with saveItem, so a mistake shared by writer and
// reader would still show. The two hex words are the floats 100 and 200. Version 39 gives 4 + 4 +
// 1 + 8 + 16 + 20 + 4 = 57 bytes, version 7 just 37.
std::string chunkBytes(int32_t version, uint32_t id) {
  std::string s = "ITEM" + u32Bytes(id) + u8Byte(ITEM_CARRIED) + u32Bytes(0x42C80000) + u32Bytes(0x43480000) +
                  u32Bytes(4) + u32Bytes(2) + u32Bytes(9) + u32Bytes(95);
  if (version > 7) s += u32Bytes(31);
  if (version > 21) s += u32Bytes(12);
  if (version > 32) s += u32Bytes(101);
  if (version > 34) s += u32Bytes(102);
  if (version >= 39) s += u32Bytes(103);
  return s + "item";
}

// Reads from its own copy of the bytes.
struct Reader {
  // The file reads from this string's memory, so the string must stay unchanged and outlive it;
  // the destructor closes the file before the members go.
  std::string bytes;
  qv_file f;
  explicit Reader(std::string data) : bytes(std::move(data)) {
    qv_bufferFile::openForRead(f, bytes.data(), int(bytes.size()));
  }
  // A destructor is noexcept unless told otherwise, and an exception leaving close would then end
  // the program instead of failing the test.
  ~Reader() noexcept(false) { f.close(); }
};

TEST_F(ItemWorld, TheChunkIs57BytesAndReadsBackAsWritten) {
  itemType& t = add(1234);
  t.maxStack = 99;
  item it = made(t, 100, 200);
  it.state = ITEM_CARRIED;
  // No two neighbouring fields share a value, so writing or reading a pair in the wrong order
  // would be noticed.
  it.charges = 4, it.modifier = 2, it.quantity = 9, it.quality = 95, it.instanceId = 31, it.position = 12;
  it.savedC = 101, it.savedD = 102, it.savedA = 103;
  qv_file out;
  qv_bufferFile::openForWrite(out, nullptr, 256);
  saveItem(&it, out);
  std::string bytes(reinterpret_cast<const char*>(out.data()), size_t(out.size()));
  out.close();
  EXPECT_EQ(int(bytes.size()), ITEM_CHUNK_SIZE);
  EXPECT_EQ(bytes, chunkBytes(SAVE_VERSION, 1234));
  Reader in(bytes);
  item back;
  EXPECT_EQ(loadItem(&back, in.f), 1);
  EXPECT_EQ(back.type, &t);
  EXPECT_EQ(back.state, ITEM_CARRIED);
  EXPECT_EQ(back.quantity, 9);
  EXPECT_EQ(back.quality, 95);
  EXPECT_EQ(back.charges, 4);
  EXPECT_EQ(back.modifier, 2);
  EXPECT_EQ(back.instanceId, 31);
  EXPECT_EQ(back.position, 12);
  EXPECT_EQ(back.savedA, 103);
  EXPECT_EQ(back.broughtQuantity, 0);
  EXPECT_EQ(in.f.bytesLeft(), 0);

  // A personal copy is written with type id 0. The id is the four bytes after the header, at
  // offsets 4 to 7.
  it.flags = 1;
  qv_file copy;
  qv_bufferFile::openForWrite(copy, nullptr, 256);
  saveItem(&it, copy);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy.data()) + 4, 4), u32Bytes(0)) << "a personal copy";
  copy.close();

  // Whole in the buffer, just fitting, one byte short of it, behind other bytes at the buffer's
  // end: the same bytes, the file's size and cursor after them.
  it.flags = 0;
  // One byte before and one after make 59 in total. Capacity 58 holds the chunk but not the last
  // byte, 57 breaks the chunk at its last byte, and 1 is full before the chunk begins.
  for (int capacity : {256, ITEM_CHUNK_SIZE + 1, ITEM_CHUNK_SIZE, 1}) {
    SCOPED_TRACE(capacity);
    qv_file f;
    qv_bufferFile::openForWrite(f, nullptr, capacity);
    f.writeU8(7);
    saveItem(&it, f);
    f.writeU8(8);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.data()), size_t(f.size())),
              u8Byte(7) + chunkBytes(SAVE_VERSION, 1234) + u8Byte(8));
    EXPECT_EQ(f.tell(), ITEM_CHUNK_SIZE + 2);
    f.close();
  }
}

TEST_F(ItemWorld, OlderVersionsLeaveTheirFieldsOut) {
  add(7305);
  add(7307);
  // Each number is the last version before a field appears, with 38 just before savedA; a boundary
  // moved by one would leave bytes over or read too far.
  for (int32_t version : {7, 21, 32, 34, 38, SAVE_VERSION}) {
    SCOPED_TRACE(version);
    saveVersion = version;
    Reader in(chunkBytes(version, 7307));
    item back;
    EXPECT_EQ(loadItem(&back, in.f), 1);
    EXPECT_EQ(in.f.bytesLeft(), 0);
    // Before version 24 the stored id 7307 stands for type 7305, so versions 7 and 21 give the
    // other record.
    EXPECT_EQ(back.type->id, version < 24 ? 7305 : 7307);
    EXPECT_EQ(back.instanceId, version > 7 ? 31 : 0);
    EXPECT_EQ(back.position, version > 21 ? 12 : 0);
    EXPECT_EQ(back.savedC, version > 32 ? 101 : 0);
    EXPECT_EQ(back.savedD, version > 34 ? 102 : 0);
    EXPECT_EQ(back.savedA, version >= 39 ? 103 : 0);
    EXPECT_EQ(back.quality, 95);
  }
}

TEST_F(ItemWorld, UnknownTypesAndDamagedChunks) {
  itemType& first = add(1);
  {
    Reader in(chunkBytes(SAVE_VERSION, 4444));
    // The result 0 is what tells the caller not to use the item. Its type still points to a real
    // record, so it is not null.
    item back;
    EXPECT_EQ(loadItem(&back, in.f), 0);
    EXPECT_EQ(back.type, &first) << "the item of the first record, reported unusable";
  }
  std::string whole = chunkBytes(SAVE_VERSION, 1);
  // A chunk cut after 30 bytes, a wrong header, and a wrong footer, which starts at 57 - 4 = 53.
  // With the last argument 1 these set the file's damaged mark and give 0 instead of stopping the
  // program.
  for (const std::string& bad : {whole.substr(0, 30), "ITEX" + whole.substr(4), whole.substr(0, 53) + "itex"}) {
    Reader peer(bad);
    item back;
    EXPECT_EQ(loadItem(&back, peer.f, 1), 0);
    EXPECT_EQ(peer.f.damaged, 1);
  }
  {
    // Without that argument the same damage is an application error. The cut chunk is noticed at
    // its footer, so that is the text expected.
    Reader local(whole.substr(0, 30));
    item back;
    EXPECT_APP_ERROR(loadItem(&back, local.f), "footer item no coincide");
  }
  {
    Reader local("ITEX" + whole.substr(4));
    item back;
    EXPECT_APP_ERROR(loadItem(&back, local.f), "Header ITEM no coincide");
  }
}

TEST_F(ItemWorld, PlayerVersusPlayerTurnsTheSleepSpellIntoItsDart) {
  itemType& sleep = add(1, "spell sleep");
  itemType& dart = add(2, "spell sleep dardo");
  gameMode = 1;
  mainMenu.mp_pvp = 1;
  {
    // The chunk names type 1, the sleep spell; loading swaps it for the type named as its dart.
    // The quantity 9 also appears as brought, which stays 0 in the single player test above.
    Reader in(chunkBytes(SAVE_VERSION, 1));
    item back;
    loadItem(&back, in.f);
    EXPECT_EQ(back.type, &dart);
    EXPECT_EQ(back.broughtQuantity, 9) << "a co-operative game counts the quantity as brought";
  }
  // Changing one letter makes the search by name fail, while both records and their ids stay as
  // they were.
  dart.name[0] = 'x';
  Reader in(chunkBytes(SAVE_VERSION, 1));
  item back;
  loadItem(&back, in.f);
  EXPECT_EQ(back.type, &sleep) << "without the dart the spell stays";
  mainMenu.mp_pvp = 0;
}

}  // namespace
