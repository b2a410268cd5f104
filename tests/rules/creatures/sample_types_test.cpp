// The generated sample content: the four type databases and the creature image sets load
// together and hold what the world build and the test start ask for.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "engine/text/dictio.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/quest_types.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/session/loop/game.h"
#include "game/rules/world/sai_types.h"
#include "tests/common/test_support.h"

TEST(SampleTypes, LoadInTheGamesOrderAndHoldTheNamedTypes) {
  auto previous = std::filesystem::current_path();
  std::filesystem::current_path(MORVAK_CONTENT_DIR);
  gameMode = 0;
  std::memset(&bichoImageSets, 0, sizeof bichoImageSets);
  initItemTypes(&itemTypes);
  initSaiTypes(&saiTypes);
  initBichoTypes(&bichoTypes);
  keepPristineBichoTypes();
  initQuestTypes(&questTypes);
  resolveItemTypeTargets(&itemTypes);
  computeBichoTypeHitBoxes(&bichoTypes);
  std::filesystem::current_path(previous);

  for (const char* name : {"camiseta", "zippo", "espada 0", "maza 0", "arco 0", "pocion curacion de heridas", "flecha"})
    EXPECT_NE(findItemTypeByName(name), nullptr) << name;
  EXPECT_NE(findItemType(ITEM_TYPE_EMPTY_ID), nullptr);
  // Made by name in the creatures' AI step.
  for (const char* name : {"coin", "stinking cloud", "rayo vertical"}) EXPECT_NE(findItemTypeByName(name), nullptr) << name;
  EXPECT_GT(findItemTypeByName("coin")->maxStack, 1);
  for (int id = 5000; id <= 5008; id++) EXPECT_NE(findItemType(id), nullptr) << id;
  for (const char* name : {"cofre", "puerta", "lampara", "palanca"}) EXPECT_GE(findSaiTypeIndex(&saiTypes, name), 0) << name;

  ASSERT_EQ(bichoImageSets.count, 14)
      << "brom, the beasts, the fire room's traps, the ten bosses' sets and the scripted boss's stand-in";
  const bichoType& brom = bichoTypes.records[findBichoType(&bichoTypes, "brom", 1)];
  EXPECT_EQ(brom.bodyClass, 1);
  EXPECT_EQ(brom.moveType, 0);
  EXPECT_EQ(brom.imageIndex, 0);
  EXPECT_EQ(brom.hitBoxHeight, 48);  // image 0 is at least 30 pixels high
  const bichoType& rat = bichoTypes.records[findBichoType(&bichoTypes, "rata gris", 1)];
  EXPECT_EQ(rat.hitBoxWidth, 28);
  EXPECT_EQ(rat.hitBoxHeight, 16);
  EXPECT_EQ(bichoTypes.records[0].bodyClass, BODY_INVISIBLE);

  ASSERT_GE(questTypes.count, 2);
  int slot = -1;
  // The hermit's quest counts the rats of his room: the cellar's kind, whose bite does not poison.
  const bichoType& storeRat = bichoTypes.records[findBichoType(&bichoTypes, "rata de bodega", 1)];
  EXPECT_TRUE(questHasCreatureSlot(findQuestType(1), &storeRat, &slot));
  EXPECT_EQ(storeRat.attackExtra, 0);
  // The keeper's quest asks for the lighthouse oil, a quest item the bats carry, and leaves the
  // unique lighter to the character; the thief the story's spawner makes by name exists.
  const itemType* oil = findItemTypeByName("aceite de faro");
  EXPECT_EQ(oil->subtype, 29);
  EXPECT_TRUE(questHasItemSlot(findQuestType(2), oil, &slot));
  EXPECT_FALSE(questHasItemSlot(findQuestType(2), findItemTypeByName("zippo"), &slot));
  const bichoType& bat = bichoTypes.records[findBichoType(&bichoTypes, "murcielago", 1)];
  bool carriesOil = false;
  for (int k = 0; k < BICHO_LOOT_SLOTS; k++) carriesOil |= bat.lootItems[k] == oil && bat.lootChance[k] == 1000;
  EXPECT_TRUE(carriesOil);
  EXPECT_NE(std::strcmp(bichoTypes.records[findBichoType(&bichoTypes, "thief", 1)].name, "nada"), 0);
  // What a player reads of a quest's kill goals is the creature's shown name, never its key.
  for (int q = 0; q < questTypes.count; q++)
    for (int k = 0; k < 6; k++) {
      const bichoType* goal = questTypes.records[q].needBicho[k];
      if (questTypes.records[q].needKind[k] != QUEST_NEED_KILLS || !goal) continue;
      EXPECT_NE(goal->name2[0], 0) << goal->name;
      EXPECT_STRNE(goal->name2, goal->name) << "quest " << questTypes.records[q].id << " shows the key name";
    }
  EXPECT_STREQ(rat.name2, "grey rat");
  EXPECT_STREQ(storeRat.name2, "cellar rat");
  freeBichoImageSets();
}

// The map editor's creature palette names every type by its shown name: each sample type has an
// English one of its own, never its key name (the few whose key is already an English word or a
// person's name excepted).
TEST(SampleTypes, EveryCreatureTypeHasAShownNameOfItsOwn) {
  auto previous = std::filesystem::current_path();
  std::filesystem::current_path(MORVAK_CONTENT_DIR);
  std::memset(&bichoImageSets, 0, sizeof bichoImageSets);
  initItemTypes(&itemTypes);
  initBichoTypes(&bichoTypes);
  std::filesystem::current_path(previous);
  std::string keyNamed;
  for (int i = 0; i < bichoTypes.count; i++) {
    const bichoType& t = bichoTypes.records[i];
    const bool english = std::strcmp(t.name, "thief") == 0 || std::strcmp(t.name, "Harnakon") == 0;
    if (!t.name2[0] || (!english && std::strcmp(t.name2, t.name) == 0)) keyNamed += std::string(" '") + t.name + "'";
  }
  EXPECT_EQ(keyNamed, "") << "types shown by their key name";
  freeBichoImageSets();
}

// The map editor's decoration palette names each type from the decorations' dictionary: every
// sample type has an English name there, its own, and none is left a numbered placeholder.
TEST(SampleTypes, EveryDecorationTypeHasAShownNameOfItsOwn) {
  auto previous = std::filesystem::current_path();
  std::filesystem::current_path(MORVAK_CONTENT_DIR);
  qv_dictio names;
  const int loaded = names.init("data/dictio_decos.txt", 1);
  std::filesystem::current_path(previous);
  ASSERT_EQ(loaded, 1);
  // One for each picture of "image/deco.idb".
  EXPECT_EQ(names.count, 511u);
  std::set<std::string> seen;
  std::string placeholders, repeated;
  for (int i = 0; i < int(names.count); i++) {
    char text[128] = {};
    const wchar* w = names.getText(i);
    for (int k = 0; w[k] && k < 127; k++) text[k] = char(w[k]);
    int n = 0;
    if (!text[0] || std::sscanf(text, "Decoration %d", &n) == 1 || !std::strcmp(text, "???")) placeholders += " " + std::to_string(i);
    if (!seen.insert(text).second) repeated += std::string(" '") + text + "'";
  }
  EXPECT_EQ(placeholders, "") << "types without a name";
  EXPECT_EQ(repeated, "") << "names given twice";
  names.free();
}

// The place palette names each location code from the places' dictionary: none is left a
// numbered placeholder.
TEST(SampleTypes, EveryPlaceHasAShownName) {
  auto previous = std::filesystem::current_path();
  std::filesystem::current_path(MORVAK_CONTENT_DIR);
  qv_dictio names;
  const int loaded = names.init("data/dictio_locs.txt", 1);
  std::filesystem::current_path(previous);
  ASSERT_EQ(loaded, 1);
  ASSERT_GT(names.count, 150u);
  std::string placeholders;
  for (int i = 0; i < int(names.count); i++) {
    std::string text;
    for (const wchar* w = names.getText(i); *w; w++) text += char(*w);
    int n = 0;
    if (text.empty() || std::sscanf(text.c_str(), "Place %d", &n) == 1) placeholders += " " + std::to_string(i + 1);
  }
  EXPECT_EQ(placeholders, "") << "place codes without a name";
  names.free();
}
