// The item type database: its file layout, the damaged-file texts, the lookups, the class
// queries and the target resolution.
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/files/file.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/spell_impact.h"
#include "game/session/loop/game.h"
#include "game/session/shell/resources.h"
#include "game/rules/world/sai_types.h"
#include "tests/common/record_bytes.h"
#include "tests/common/test_support.h"

namespace {

// Builds an item type database byte by byte, loads it through initItemTypes and compares the
// resulting fields with the offsets they came from. itemRecord, tailBytes and itemBody assemble
// the body, and withFooter closes it, so a test can damage the bytes either before or after the
// footer is made. The remaining tests skip the file and fill the global tables by hand with add.
// Those tables and gameMode outlive a test, which is why the fixture zeroes them before the next
// one uses them.
const char* const FILE_NAME = "data/itemTypes.bin";

// Record i of a pattern file: every field tells itself apart; references point at record
// (i + 1) mod count or none.
std::string itemRecord(int i, int count) {
  // Bytes not set below keep a fill that the loading test reads back as 100000 + offset, so two
  // swapped integer fields show up as a wrong number.
  RecordBytes r(ITEM_TYPE_RECORD_SIZE);
  r.setI32(0, 7000 + i);
  r.textAt(4, ITEM_NAME_SIZE, i == 0 ? "Espada Larga" : "flecha");
  for (int f : {120, 136, 140, 152, 156, 160, 216, 352}) r.floatAt(f);
  // The effect kind indexes the magia tables, so the pattern value cannot stay here: 256 and above
  // makes the load fail. Records get 40, 41 and so on.
  r.setI32(124, 40 + i);  // effect kind
  r.floatAt(220);
  r.textAt(224, ITEM_SHORT_TEXT_SIZE, "short");
  r.textAt(280, ITEM_TARGET_NAME_SIZE, "lobo");
  // With two records this gives 1 for record 0 and 0 for record 1, so one file holds both a
  // forward and a backward reference. With a single record it points at itself. The -1 entries are
  // the "none" case.
  r.setI32(332, (i + 1) % count);
  r.setI32(336, -1);
  r.setI32(340, i);
  r.setI32(344, -1);
  r.setI32(368, -1);
  r.setI32(372, (i + 1) % count);
  r.setI32(376, -1);
  return r.bytes;
}

// The data behind the records: first the modifier table, row by row, then four magia tables of
// MAGIA_KINDS entries. Multiples of 3 and numbers from 50000 up keep the two parts apart, so a
// block read from the wrong place cannot match by chance.
std::string tailBytes() {
  std::string tail;
  for (int k = 0; k < ITEM_MODIFIER_ROWS * ITEM_MODIFIER_COLUMNS; k++) tail += u32Bytes(uint32_t(k * 3));
  for (int k = 0; k < 4 * MAGIA_KINDS; k++) tail += u32Bytes(uint32_t(50000 + k));
  return tail;
}

// Returns the body without its footer. Tests that want a wrong value to get past the footer check
// change this string first and call withFooter afterwards.
std::string itemBody(int count) {
  std::string body = u32Bytes(uint32_t(count));
  for (int i = 0; i < count; i++) body += itemRecord(i, count);
  return body + tailBytes();
}

struct ItemTypesTest : testing::Test {
  TempWorkDir dir;
  // The file name is relative, so the data directory has to exist before a test writes there. The
  // count must be zero too, because add appends at itemTypes.count.
  void SetUp() override {
    std::memset(&itemTypes, 0, sizeof itemTypes);
    std::memset(&saiTypes, 0, sizeof saiTypes);
    std::memset(&bichoTypes, 0, sizeof bichoTypes);
    gameMode = 0;
    std::filesystem::create_directories("data");
  }
  void TearDown() override { gameMode = 0; }
  // Appends a zeroed type and returns a reference into the table itself. The records lie in a
  // fixed array, so references from earlier calls stay valid as more types are added. There is no
  // check against the capacity.
  itemType& add(int32_t id, const char* name) {
    itemType& t = itemTypes.records[itemTypes.count++];
    std::memset(&t, 0, sizeof t);
    t.id = id;
    std::snprintf(t.name, sizeof t.name, "%s", name);
    return t;
  }
};

}  // namespace

// Loads a two-record file, checks fields against the pattern, then saves and compares whole files.
// The final comparison also covers the fields not listed here, and it needs the loaded pointers to
// be turned back into record indices.
TEST_F(ItemTypesTest, FieldsSitAtTheirFileOffsetsAndSaveBackUnchanged) {
  std::string file = withFooter(itemBody(2));
  writeFileBytes(FILE_NAME, file);
  initItemTypes(&itemTypes);
  ASSERT_EQ(itemTypes.count, 2);
  const itemType& t = itemTypes.records[0];
  EXPECT_EQ(t.id, 7000);
  EXPECT_STREQ(t.name, "Espada Larga");
  struct { int offset; int32_t value; } ints[] = {
      {68, t.motionClass}, {76, t.classWord}, {80, t.fixedModifier}, {84, t.subtype}, {96, t.levelMulti},
      {112, t.maxStack}, {132, t.maxCharges}, {148, t.repeats}, {164, t.flightFlags}, {168, t.castFxFlags},
      {172, t.itemFlags}, {176, t.spellFlags}, {188, t.useMode}, {196, t.useSound}, {200, t.hitSound},
      {204, t.swingSound}, {208, t.pickUpSound}, {212, t.castSound}, {232, t.unique}, {236, t.bundleSize},
      {240, t.swingSound2}, {248, t.bonusKind[1]}, {264, t.bonusMask[2]}, {268, t.bonusValue[0]},
      {312, t.damage}, {316, t.effectParam1}, {320, t.effectParam2}, {324, t.damageClass}, {348, t.basePrice},
      {356, t.imageIndex}, {364, t.lieOffset}, {384, t.ingredientAmounts[1]}, {392, t.droppedMark},
      {396, t.iconIndex}, {408, t.trailParam2}, {412, t.customMap}, {416, t.wearLimit}};
  // For example damage lies at offset 312 and must read 100312; the offset in the failure text
  // names the field that moved.
  for (auto& c : ints) EXPECT_EQ(c.value, 100000 + c.offset) << "offset " << c.offset;
  struct { int offset; float value; } floats[] = {{120, t.hitFactor}, {140, t.speed}, {152, t.castTime},
                                                  {156, t.flightTime}, {160, t.repeatInterval},
                                                  {216, t.spriteScale}, {220, t.spreadAngle}, {352, t.pricePerCharge}};
  // Exact comparison works because a quarter has an exact binary form: hitFactor at offset 120 is
  // 120.25.
  for (auto& c : floats) EXPECT_EQ(c.value, float(c.offset) + 0.25f) << "offset " << c.offset;
  EXPECT_EQ(t.effectId, 40);
  EXPECT_STREQ(t.targetName, "lobo");
  EXPECT_EQ(t.linkedItemType, &itemTypes.records[1]);  // a forward reference
  EXPECT_EQ(t.chargedItemType, nullptr);
  // Index 0 is a real reference to the first record; only the -1 stored for chargedItemType above
  // becomes null.
  EXPECT_EQ(t.containerItemType, &itemTypes.records[0]);
  EXPECT_EQ(t.ingredients[1], &itemTypes.records[1]);
  EXPECT_EQ(itemTypes.records[1].linkedItemType, &itemTypes.records[0]);
  // Row 2, column 5 is entry 2 * 16 + 5 = 37 of the table, and tailBytes stored 37 * 3 = 111
  // there.
  EXPECT_EQ(itemTypes.modifierAllowed[2][5], (2 * 16 + 5) * 3);
  EXPECT_EQ(magiaBlock.effectVisual[3], 50003);
  // The magia tables follow one another with 256 entries each, so the second starts at 50000 + 256
  // and the last entry of the fourth is 50000 + 1023.
  EXPECT_EQ(magiaBlock.effectColour[0], 50256);
  EXPECT_EQ(magiaBlock.effectPanelValue[255], 51023);

  ASSERT_TRUE(saveItemTypes(&itemTypes, "again.bin"));
  EXPECT_EQ(readFileBytes("again.bin"), file);
}

// Two groups of damage: a footer that is absent or no longer fits the body, and bodies with a
// valid footer whose contents are wrong. The second group shows that the loader checks counts,
// references and lengths itself instead of relying on the footer.
TEST_F(ItemTypesTest, DamagedFilesStopWithTheirTexts) {
  std::string good = itemBody(2);
  std::string flipped = withFooter(good);
  // The byte changes after the footer was made. The 4 skips the count word, so this is byte 100 of
  // record 0.
  flipped[4 + 100] ^= 0x10;
  // Only the count word is replaced, and the footer is made for the new body, so the capacity
  // check has to catch this one.
  std::string overCapacity = withFooter(u32Bytes(ITEM_TYPE_MAX + 1) + good.substr(4));
  std::string badRef = good;
  std::memcpy(&badRef[4 + 332], u32Bytes(2).data(), 4);  // only records 0 and 1 exist
  std::string badEffect = good;
  std::memcpy(&badEffect[4 + 124], u32Bytes(256).data(), 4);
  // The count promises one record but only 200 bytes of it follow, with no tail behind.
  std::string shortRecord = u32Bytes(1) + itemRecord(0, 1).substr(0, 200);
  // Cuts the last two entries off the fourth magia table; the records before it stay whole.
  std::string shortMagia = good.substr(0, good.size() - 8);
  struct { const char* what; std::string file; const char* text; } cases[] = {
      {"flipped byte", flipped, "Item database is damaged"},
      {"no footer", good, "Item database is damaged"},
      {"count above capacity", overCapacity, "Item database is damaged"},
      {"reference past the table", withFooter(badRef), "Item database is damaged"},
      {"effect kind past the magia tables", withFooter(badEffect), "Item database is damaged"},
      {"record cut short", withFooter(shortRecord), "itemType load missmatch"},
      {"magia block cut short", withFooter(shortMagia), "magia load missmatch"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeFileBytes(FILE_NAME, c.file);
    EXPECT_APP_ERROR(initItemTypes(&itemTypes), c.text);
  }
}

// The count starts at 5 to prove that a missing file resets the table and raises no error, unlike
// a damaged one.
TEST_F(ItemTypesTest, MissingFileLeavesAnEmptyTable) {
  itemTypes.count = 5;
  initItemTypes(&itemTypes);
  EXPECT_EQ(itemTypes.count, 0);
  EXPECT_EQ(findItemType(1), nullptr);
}

// Uses plain TEST and its own working directory, since the fixture is not involved. The statement
// runs in a child process, so removing the throwing error handler and setting the variable there
// does not reach the other tests. The text is matched against what the child writes to stderr.
TEST(ItemTypesDeath, DamagedFileExitsWithStatus255) {
  TempWorkDir dir;
  std::filesystem::create_directories("data");
  writeFileBytes(FILE_NAME, itemBody(1));  // no footer
  EXPECT_EXIT(
      {
        removeAppErrorThrow();
        setenv("MORVAK_HEADLESS", "1", 1);
        initItemTypes(&itemTypes);
      },
      testing::ExitedWithCode(255), "App error: Item database is damaged");
}

// Types 1 and 2 share id 310, so the order of the table decides which one is found. An unknown id
// gives null, but an unknown name stops with an app error, so callers of the name lookup get no
// null to test for.
TEST_F(ItemTypesTest, LookupsByIdAndName) {
  add(5000, "oro");
  itemType& zippo = add(310, "Zippo");
  add(310, "zippo copia");
  EXPECT_EQ(findItemType(310), &zippo);  // the first of that id
  EXPECT_EQ(findItemType(311), nullptr);
  EXPECT_EQ(findItemTypeByName("zIPPO"), &zippo);
  EXPECT_EQ(itemTypeIndex(&itemTypes, &zippo), 1);
  EXPECT_EQ(itemTypeIndex(&itemTypes, nullptr), -1);
  EXPECT_APP_ERROR(findItemTypeByName("espada 9"), "Error: item no encontrado (espada 9)\n");
}

// The low four bits of the class word win when choosing the equip group: 0x13 gives 15 although
// 0x10 is set as well. With them empty, 0x30 gives 240, the mask of the next four bits. A higher
// bit such as 512 is its own group, and 4096 shows that having a group does not make a type
// equippable.
TEST_F(ItemTypesTest, ClassQueries) {
  struct { int32_t classWord; int32_t equipGroup; bool equippable; } cases[] = {
      {0x13, 15, true}, {0x30, 240, true}, {512, 512, true},
      {256, 256, true}, {4096, 4096, false}, {0, 0, false},
  };
  for (auto& c : cases) {
    itemType t{};
    t.classWord = c.classWord;
    EXPECT_EQ(itemTypeEquipGroup(&t), c.equipGroup) << c.classWord;
    EXPECT_EQ(isEquippable(&t), c.equippable) << c.classWord;
  }
  itemType sword{};
  // 0x23 splits into weapon class 3 and group bits 0x20. isClass3Weapon still says no, because the
  // extra group bit is set; the bare word 3 passes.
  sword.classWord = 0x23;
  EXPECT_EQ(itemTypeWeaponClass(&sword), 3);
  EXPECT_EQ(itemTypeGroupBits(&sword), 0x20);
  EXPECT_FALSE(isClass3Weapon(&sword));
  sword.classWord = 3;
  EXPECT_TRUE(isClass3Weapon(&sword));

  // Different values for level and levelMulti show which one was used. The checks build on one
  // another: the same type goes from 1 to 7 when it becomes unique, to 9 in multiplayer, and to 0
  // with class word 512.
  itemType t{};
  t.level = 7;
  t.levelMulti = 9;
  t.subtype = 1;
  EXPECT_EQ(itemTypeRequiredLevel(&t), 1);  // common subtype-1 type
  t.unique = 1;
  EXPECT_EQ(itemTypeRequiredLevel(&t), 7);
  gameMode = 1;
  EXPECT_EQ(itemTypeRequiredLevel(&t), 9);
  EXPECT_EQ(itemTypeLevel(&t), 9);
  t.classWord = 512;
  EXPECT_EQ(itemTypeRequiredLevel(&t), 0);

  // Both masks come from the same input number but follow different mappings. Damage types 1, 3
  // and 7 give bit type - 1, so 7 gives 64, yet 15 gives 256 and 17 shares mask 4 with type 3.
  // Such pairs cannot be replaced by a shift. A number without a mask, such as 99, gives 0.
  struct { int32_t in, weaponMask, damageMask; } masks[] = {
      {1, 2, 1}, {3, 4, 4}, {7, 0x20000, 64}, {15, 0, 256}, {17, 0, 4}, {18, 64, 0x20000},
      {47, 256, 0}, {51, 0x8000, 0}, {99, 0, 0},
  };
  for (auto& m : masks) {
    EXPECT_EQ(weaponClassStatMask(m.in), m.weaponMask) << m.in;
    EXPECT_EQ(damageTypeStatMask(m.in), m.damageMask) << m.in;
  }
}

// resolveItemTypeTargets turns a target name into an index stored in effectParam1. The effect id
// selects the table to search, and the starting value 77 shows where nothing was written.
TEST_F(ItemTypesTest, TargetNamesResolveToCreatureOrSaiIndices) {
  bichoTypes.count = 3;
  std::strcpy(bichoTypes.records[0].name, "nada");
  std::strcpy(bichoTypes.records[1].name, "Lobo");
  std::strcpy(bichoTypes.records[2].name, "spawn");
  saiTypes.count = 3;
  std::strcpy(saiTypes.records[0].name, "cofre");
  std::strcpy(saiTypes.records[1].name, "Palanca");
  std::strcpy(saiTypes.records[2].name, "palanca");
  struct { const char* target; int32_t effect; int32_t expected; } cases[] = {
      {"lobo", 10, 1},       // a creature type, any case
      {"SPAWN", 10, -1},     // spawn wins over a creature type of that name
      {"palanca", 255, 1},   // the first of two sai types
      {"lobo", 255, 77},     // effect 255 looks only at sai types
      {"dragon", 10, 77},    // no match keeps the value read
      {"", 10, 77},          // an empty name matches nothing
  };
  // The table is empty at this point, so item i belongs to case i, which the loop after the call
  // depends on.
  for (auto& c : cases) {
    itemType& t = add(1, "x");
    std::snprintf(t.targetName, sizeof t.targetName, "%s", c.target);
    t.effectId = c.effect;
    t.effectParam1 = 77;
  }
  resolveItemTypeTargets(&itemTypes);
  for (int i = 0; i < itemTypes.count; i++)
    EXPECT_EQ(itemTypes.records[i].effectParam1, cases[i].expected) << cases[i].target << " " << cases[i].effect;
}

// The line splits at the first two bars only, so the description may contain bars itself. An empty
// middle part counts as absent: "Espada||Corta bien" has no second name but does have a
// description.
TEST_F(ItemTypesTest, TextPartsOfAnItemNamesLine) {
  struct { const char16_t* line; const char16_t* name; const char16_t* alt; const char16_t* desc; } cases[] = {
      {u"Espada", u"Espada", nullptr, nullptr},
      {u"Espada|Hoja", u"Espada", u"Hoja", nullptr},
      {u"Espada||Corta bien|de verdad", u"Espada", nullptr, u"Corta bien|de verdad"},
      {u"Espada|Hoja|Corta", u"Espada", u"Hoja", u"Corta"},
  };
  for (auto& c : cases) {
    const char16_t* expected[3] = {c.name, c.alt, c.desc};
    for (int part = 0; part < 3; part++) {
      wchar out[64];
      int present = itemTypeTextPart(c.line, part, out, 64);
      EXPECT_EQ(present != 0, expected[part] != nullptr) << part;
      if (expected[part]) {
        EXPECT_EQ(std::u16string(out), std::u16string(expected[part]));
      }
    }
  }
}

// The internal name "espada 0" differs from the dictionary text "Espada", which shows that the
// text is picked by textLine and not by the type's name.
TEST_F(ItemTypesTest, TextsComeFromTheTypesLineOfTheItemNamesDictionary) {
  writeFileBytes("names.txt", "N0 Camiseta\nN1 Espada|Hoja\nN2 Zippo||Da fuego\n");
  qv_dictio& names = languageDictios[DICTIO_ITEM_NAMES];
  ASSERT_EQ(names.init("names.txt", 0), 1);
  itemType& shirt = add(1, "camiseta");
  itemType& sword = add(2, "espada 0");
  itemType& zippo = add(3, "zippo");
  shirt.textLine = 0;
  sword.textLine = 1;
  zippo.textLine = 2;
  EXPECT_EQ(std::u16string(itemTypeName(&sword)), u"Espada");
  EXPECT_EQ(std::u16string(itemTypeAltName(&sword)), u"Hoja");
  EXPECT_EQ(itemTypeDescription(&sword), nullptr);
  EXPECT_EQ(std::u16string(itemTypeName(&zippo)), u"Zippo");
  EXPECT_EQ(itemTypeAltName(&zippo), nullptr);
  EXPECT_EQ(std::u16string(itemTypeDescription(&zippo)), u"Da fuego");
  // Each text has its own buffer: one call does not overwrite another's result.
  const wchar* a = itemTypeName(&shirt);
  const wchar* b = itemTypeDescription(&zippo);
  EXPECT_EQ(std::u16string(a), u"Camiseta");
  EXPECT_EQ(std::u16string(b), u"Da fuego");
  // The dictionary is a global that this test filled, and the fixture does not free it.
  names.free();
}

// For a subtype 15 type the result is the currency type, with the amount written to price. A
// currency of its own wins in both modes. Without one, in multiplayer, the linked type's
// levelMulti decides: 10 costs 6 of type 10002, and 9 has no token price, so the result is null.
// The amount pointer may be null.
TEST_F(ItemTypesTest, MultiplayerTokenPricesOfSubtype15) {
  itemType& gold = add(5000, "oro");
  itemType& token = add(10002, "ficha");
  itemType& book = add(20, "libro");
  itemType& spell = add(21, "hechizo");
  book.subtype = 15;
  book.priceCurrency = &gold;
  book.linkedItemType = &spell;
  spell.levelMulti = 10;
  int32_t price = 0;
  EXPECT_EQ(itemTypeForDisplay(&book, &price), &gold);  // single player
  gameMode = 1;
  EXPECT_EQ(itemTypeForDisplay(&book, &price), &gold);  // a currency of its own
  book.priceCurrency = nullptr;
  EXPECT_EQ(itemTypeForDisplay(&book, &price), &token);
  EXPECT_EQ(price, 6);
  spell.levelMulti = 9;
  EXPECT_EQ(itemTypeForDisplay(&book, nullptr), nullptr);
}
