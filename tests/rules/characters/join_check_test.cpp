// The check of a joining character: the points rule with its tolerance and its reset, skills
// above the level, and the items that are removed or refuse the character.
#include "game/rules/characters/join_check.h"

#include "game/session/menus/popups.h"
#include "tests/rules/characters/save_fixture.h"

namespace {

// The types the check names, as the sample content holds them; added when a content of an
// older generator lacks them.
void addJoinTypes() {
  struct {
    int32_t id;
    const char* name;
    int32_t spellFlags, typeFlags, level;
  } kinds[] = {{515, "mp removed 515", 0, 0, 1},
               {315, "mp removed 315", 0, 0, 1},
               {9501, "mp forbidden charm", JOIN_FORBIDDEN_LOOT_FLAG, 0, 1},
               {9502, "mp unique charm", 0, 0x8000, 1}};
  for (auto& k : kinds) {
    itemType* t = findItemType(k.id);
    if (!t) {
      t = &itemTypes.records[itemTypes.count++];
      std::memset(t, 0, sizeof *t);
      t->id = k.id;
      std::snprintf(t->name, sizeof t->name, "%s", k.name);
      t->kind = 3;
      t->imageIndex = -1;
      t->level = t->levelMulti = k.level;
    }
    t->spellFlags = k.spellFlags;
    t->itemFlags = k.typeFlags;
  }
}

struct JoinCheck : SaveWorldTest {
  prota* p = nullptr;
  void SetUp() override {
    SaveWorldTest::SetUp();
    addJoinTypes();
    hostGame();
    p = players.seats[0].protaPtr;
    closeAllPopups(&popupManager);
  }
  void TearDown() override {
    closeAllPopups(&popupManager);
    SaveWorldTest::TearDown();
  }
  // Level and skills summing to sum (spread over skills 0..7, each at most the level), points.
  void shape(int level, int sum, int points) {
    setProtaLevel(p, level);
    for (int s = 0; s < PROTA_SKILLS; s++) p->head.skills[s] = 0;
    p->head.skills[SKILL_REQUIREMENT] = 99;
    for (int s = 0; sum > 0 && s < PROTA_SKILLS; s++) {
      if (s == SKILL_REQUIREMENT) continue;
      int v = sum < level ? sum : level;
      p->head.skills[s] = uint8_t(v);
      sum -= v;
    }
    setSkillPoints(p, points);
  }
  item* give(int32_t typeId) {
    const itemType* t = findItemType(typeId);
    return giveItemByName(&p->items, t->name, 0, 0, 1);
  }
};

TEST_F(JoinCheck, ThePointsRule) {
  struct row {
    int level, sum, points;
    int pointsAfter;
  } rows[] = {
      {3, 20, 5, 3},   // over the budget of 23 with room left: the points are cut
      {3, 26, 0, 0},   // within the tolerance of 4
      {3, 27, 0, 0},
      {1, 5, 6, 6},    // 11 = budget: unchanged
  };
  for (const row& r : rows) {
    shape(r.level, r.sum, r.points);
    EXPECT_EQ(checkCharacter(p), JOIN_ACCEPTED) << r.sum;
    EXPECT_EQ(skillPoints(p), r.pointsAfter) << r.sum;
    EXPECT_EQ(popupManager.count, 0) << "no reset for " << r.sum;
  }
}

TEST_F(JoinCheck, TooManyPointsResetTheCharacter) {
  shape(3, 28, 0);
  item* sword = giveItemByName(&p->items, "espada 0", 0, 0, 1);
  ASSERT_TRUE(sword);
  equipItem(p->creature, sword);
  ASSERT_EQ(sword->state, ITEM_WORN);
  ASSERT_NE(sword->type->level, 0);
  p->shortcutsA.count = 2;
  p->shortcutsB.count = 1;
  p->shortcutsA.changed = p->shortcutsB.changed = 0;
  EXPECT_EQ(checkCharacter(p), JOIN_ACCEPTED);
  EXPECT_EQ(skillPoints(p), 12);
  for (int s = 0; s < PROTA_SKILLS; s++) {
    int expected = s == SKILL_REQUIREMENT ? 99 : s < 12 ? 1 : 0;
    EXPECT_EQ(p->head.skills[s], expected) << "skill " << s;
  }
  EXPECT_EQ(sword->state, ITEM_CARRIED);
  EXPECT_EQ(p->shortcutsA.count, 0);
  EXPECT_EQ(p->shortcutsB.count, 0);
  EXPECT_TRUE(p->shortcutsA.changed && p->shortcutsB.changed);
  EXPECT_EQ(popupManager.count, 1) << "the host is told with text 939";
}

TEST_F(JoinCheck, SkillsAboveTheLevelRefuseButTheRequirementSkillIsNeverCounted) {
  shape(2, 0, 0);
  p->head.skills[4] = 3;
  EXPECT_EQ(checkCharacter(p), JOIN_REFUSED);
  shape(1, 0, 0);
  p->head.skills[SKILL_REQUIREMENT] = 99;
  EXPECT_EQ(checkCharacter(p), JOIN_ACCEPTED);
  p->head.skills[6] = SKILL_UNLEARNED;
  EXPECT_EQ(checkCharacter(p), JOIN_ACCEPTED) << "an unlearned skill spends nothing";
}

TEST_F(JoinCheck, ItemsRemovedInPlaceAndItemsThatRefuse) {
  shape(1, 0, 0);
  give(515);
  give(315);
  const int before = p->items.count;
  EXPECT_EQ(checkCharacter(p), JOIN_ACCEPTED);
  EXPECT_EQ(findItemByTypeId(&p->items, 515), nullptr);
  EXPECT_EQ(findItemByTypeId(&p->items, 315), nullptr);
  EXPECT_LE(p->items.count, before);

  give(9502);
  EXPECT_EQ(checkCharacter(p), JOIN_ACCEPTED) << "the type flag 0x8000 refuses nothing";
  give(9501);
  EXPECT_EQ(checkCharacter(p), JOIN_REFUSED) << "the loot flag 0x8000 does";
}

}  // namespace
