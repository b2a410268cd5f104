// The sample world's random loot: its room levels, the cellar chest and the rats' loot, the
// placeholders and loot types of the generated item table, and their names.
#include <cstring>
#include <string>

#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/session/shell/resources.h"
#include "game/rules/world/map_file.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/world_map.h"
#include "tests/common/sample_content.h"

namespace {

// Loads the sample map but leaves the room cache empty, so a test can set up a room slot by hand.
// TearDown drops the current room before clearing the cache it points into.
struct SampleLoot : SampleWorldTest {
  void SetUp() override {
    SampleWorldTest::SetUp();
    freeMapContents(theWorldMap);
    clearWorldMap(theWorldMap);
    ASSERT_EQ(loadMapFile(theWorldMap, "data/mapa.dat"), 1);
    clearRooms(&rooms);
  }
  void TearDown() override {
    setCurrentRoom(nullptr);
    clearRooms(&rooms);
    freeMapContents(theWorldMap);
    SampleWorldTest::TearDown();
  }
};

TEST_F(SampleLoot, TheCellarsWeaponsAreOfItsLevelAndFixedByPlace) {
  // The levels matter below: the cellar at (7, 8, 0) is level 3, and (8, 7, 0) is level 0, where
  // no weapon is rolled.
  EXPECT_EQ(roomLevel(theWorldMap.rooms[roomIndex(6, 7, 0)]), 1);
  EXPECT_EQ(roomLevel(theWorldMap.rooms[roomIndex(7, 7, 0)]), 2);
  EXPECT_EQ(roomLevel(theWorldMap.rooms[roomIndex(7, 8, 0)]), 3);
  EXPECT_EQ(roomLevel(theWorldMap.rooms[roomIndex(8, 7, 0)]), 0);
  const saiPlacementList& cellar = theWorldMap.sais[roomIndex(7, 8, 0)];
  ASSERT_EQ(cellar.count, 1);
  EXPECT_EQ(cellar.items[0].param, 9000) << "the chest holds a random weapon";

  // A slot with nothing but coordinates is enough here, since the item's level comes from the map
  // room at those coordinates. It must be the current room before initItem runs.
  room* r = &rooms.slots[0];
  rooms.count = 1;
  r->x = 7, r->y = 8, r->z = 0;
  setCurrentRoom(r);
  itemType* placeholder = findItemType(9000);
  ASSERT_NE(placeholder, nullptr);
  // Tries 16 places, x = 48, 109 and so on up to 963, so the checks meet more than one roll.
  for (float x = 48; x < 1000; x += 61) {
    item a, b;
    // Both items start from the same placeholder at the same place. initItem replaces the type
    // with a real one, and the choice must depend on the place, not on a running random state.
    initItem(&a, placeholder, x, 400);
    initItem(&b, placeholder, x, 400);
    const itemType* t = a.type;
    ASSERT_NE(t, placeholder);
    EXPECT_EQ(b.type, t) << "the same place gives the same item";
    // One of the low four class bits must be set, and the three excluded subtypes are those of the
    // bow, staff and wand in the table test below.
    EXPECT_NE(t->classWord & 15, 0) << t->name;
    EXPECT_TRUE(t->subtype != 6 && t->subtype != 7 && t->subtype != 11) << t->name;
    // The cellar's level 3 has to lie inside the type's loot range, both ends included.
    EXPECT_LE(t->lootMinLevel, 3) << t->name;
    EXPECT_GE(t->lootMaxLevel, 3) << t->name;
  }
  item gold;
  // Moves the current room by changing its coordinates; the map gives level 0 there, and the same
  // placeholder now turns into gold.
  r->x = 8, r->y = 7;
  initItem(&gold, placeholder, 100, 400);
  EXPECT_EQ(gold.type->id, ITEM_TYPE_GOLD) << "a room of level 0 gives gold";
}

TEST_F(SampleLoot, TheGeneratedTableHoldsThePlaceholdersAndLootTypes) {
  // These ids must exist and carry the placeholder class, which marks them as types to be replaced
  // when an item is made.
  for (int32_t id : {9000, 9003, 9004, 9005, 9010, 9011, 9019, 9022, 9041}) {
    const itemType* p = findItemType(id);
    ASSERT_NE(p, nullptr) << id;
    EXPECT_EQ(p->classWord, ITEM_CLASS_LOOT_PLACEHOLDER) << id;
  }
  EXPECT_NE(std::strstr(findItemType(9005)->name, "libro"), nullptr);
  struct { const char* name; int32_t subtype; } subtypes[] = {
      {"espada 0", 1}, {"maza 0", 3}, {"arco 0", 6}, {"hacha 0", 2}, {"daga 0", 4}, {"baculo 0", 7},
      {"varita 0", 11}, {"libro de escarcha", 15}, {"cota de malla", 30}, {"tunica", 35},
      {"pocion menor", 26}, {"pergamino de luz", 34}};
  for (auto& s : subtypes) {
    const itemType* t = findItemTypeByName(s.name);
    EXPECT_EQ(t->subtype, s.subtype) << s.name;
    // A minimum of at least 1 keeps these types out of level 0 rooms, and the maximum stays within
    // level 5.
    EXPECT_GE(t->lootMinLevel, 1) << s.name;
    EXPECT_LE(t->lootMaxLevel, 5) << s.name;
  }
  EXPECT_EQ(findItemTypeByName("libro de escarcha")->linkedItemType->subtype, 19);
  EXPECT_EQ(findItemTypeByName("anillo de cobre")->classWord, 512);
  EXPECT_NE(findItemTypeByName("anillo del rey")->unique, 0);
  EXPECT_NE(findItemTypeByName("amuleto raro")->itemFlags & 0x40000000, 0);
  const itemType* arrow = findItemTypeByName("flecha");
  EXPECT_EQ(arrow->motionClass, 0);
  EXPECT_EQ(arrow->subtype, 0);
  const bichoType& rat = bichoTypes.records[findBichoType(&bichoTypes, "rata gris", 1)];
  bool carries = false;
  // Loot slots may be null, so the pointer is tested before its id. 9003 is one of the
  // placeholders checked above.
  for (int i = 0; i < BICHO_LOOT_SLOTS; i++) carries |= rat.lootItems[i] && rat.lootItems[i]->id == 9003;
  EXPECT_TRUE(carries);

  // The shown names come from these dictionaries, not from the internal Spanish names, so they
  // must be loaded before itemTypeName and gameText are called.
  languageDictios[DICTIO_ITEM_NAMES].init("data/dictio_itemNames_en.txt", 0);
  languageDictios[DICTIO_BONUS].init("data/dictio_bonus_en.txt", 0);
  languageDictios[DICTIO_ERROR].init("data/dictio_error_en.txt", 0);
  EXPECT_EQ(std::u16string(itemTypeName(findItemTypeByName("hacha 0"))), u"Axe");
  EXPECT_EQ(std::u16string(itemTypeName(findItemTypeByName("espada 0"))), u"Rusty sword");
  EXPECT_EQ(std::u16string(gameText(DICTIO_BONUS, 18)), u"Masterwork");
  EXPECT_EQ(std::u16string(gameText(DICTIO_BONUS, 48)), u"of Plenty");
  EXPECT_EQ(std::u16string(gameText(DICTIO_ERROR, 44)), u"There is no room left in your bag.");
  EXPECT_EQ(std::u16string(gameText(DICTIO_ERROR, 2)), u"There is no room to drop that here.");
  EXPECT_EQ(std::u16string(gameText(DICTIO_ERROR, 53)), u"You cannot wear more rings.");
  // The dictionaries are global and are released here so that they do not stay loaded for the next
  // test.
  for (dictioKind k : {DICTIO_ITEM_NAMES, DICTIO_BONUS, DICTIO_ERROR}) languageDictios[k].free();
}

}  // namespace
