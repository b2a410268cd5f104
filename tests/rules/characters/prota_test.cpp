// The player character record: its fixed head layout, the tables of damage classes, the
// derived values (experience, health, attack delays), skill points and the 64-entry tables.
#include <cstring>

#include "engine/text/dictio.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/mp_records.h"
#include "game/session/loop/game.h"
#include "tests/common/test_support.h"

namespace {

// Checks the character rules by writing values into one record and comparing what the rule
// functions return with tables of worked numbers. Setup empties the global list, takes its first
// free record and makes it level 1, so a test changes just the fields it is about. Game mode and
// multiplayer mode are globals that the health, name and level-cap rules read, so they are zeroed
// both before and after a test; a value left behind would change the results of the next one.
struct ProtaTest : ::testing::Test {
  prota* p = nullptr;
  void SetUp() override {
    gameMode = 0;
    mp_mode = 0;
    clearProtas(&protas);
    p = findFreeProta(&protas);
    p->head.level = 1;
  }
  void TearDown() override {
    gameMode = 0;
    mp_mode = 0;
  }
};

// The literal offsets pin the byte layout of the packed head, so moving a field fails here even if
// packing and unpacking still agree with each other. Arrays are probed at their far end where a
// wrong element size would show: markedTypes starts at 424 with two bytes an entry, so entry 63
// lies at 424 + 126.
TEST_F(ProtaTest, HeadPacksToItsFixedOffsetsAndBack) {
  p->head.avatar = 0x01020304;
  p->head.skills[23] = 0xAB;
  p->head.attackSpeed[0] = -20;
  p->head.name[0] = u'Ñ';
  p->head.logros[63] = 1;
  p->head.helpFlags[0] = 7;
  p->head.skillPoints = 0x11223344;
  p->head.creatureId = 0xCAFEBABE;
  p->head.markedTypes[63] = 0x1234;
  p->head.headChanged = 1;
  uint8_t bytes[PROTA_HEAD_SIZE];
  packProtaHead(&p->head, bytes);
  EXPECT_EQ(bytes[0], 0x04);
  EXPECT_EQ(bytes[3], 0x01);
  EXPECT_EQ(bytes[4 + 23], 0xAB);
  EXPECT_EQ(bytes[112], 0xEC);  // -20, little-endian
  EXPECT_EQ(bytes[113], 0xFF);
  EXPECT_EQ(bytes[160], 0xD1);  // U+00D1
  EXPECT_EQ(bytes[161], 0x00);
  EXPECT_EQ(bytes[224 + 63], 1);
  EXPECT_EQ(bytes[288], 7);
  EXPECT_EQ(bytes[376], 0x44);
  EXPECT_EQ(bytes[379], 0x11);
  EXPECT_EQ(bytes[404], 0xBE);
  EXPECT_EQ(bytes[424 + 126], 0x34);
  EXPECT_EQ(bytes[560], 1);

  protaHead back{};
  unpackProtaHead(&back, bytes);
  // Compares whole structs, so a field that packing leaves out also shows up, provided it is
  // nonzero in the source.
  EXPECT_EQ(std::memcmp(&back, &p->head, sizeof back), 0);
}

// The threshold grows by three tenths a level and drops the fraction at each step, not once at the
// end. Level 4 is 4225 * 1.3 = 5492.5, kept as 5492, and level 5 is then 5492 * 1.3 = 7139.6, kept
// as 7139; carrying the fraction along would give 7140.
TEST_F(ProtaTest, ExperienceForTheNextLevel) {
  struct {
    int level, xp;
  } cases[] = {{1, 2500}, {2, 3250}, {3, 4225}, {4, 5492}, {5, 7139}, {10, 26503}, {20, 365341}, {25, 1356481}};
  for (auto c : cases) EXPECT_EQ(nextLevelExperience(c.level), c.xp) << "level " << c.level;
}

// Multiplayer modes 2 and 3 give four times the health, 600 instead of 150, while modes 1 and 5
// leave it alone. The worn bonus is a plain addition: 410 + 25 = 435.
TEST_F(ProtaTest, MaximumHealthByLevelSkillAndGame) {
  struct {
    uint32_t gameMode;
    int32_t mpMode, level, skill, worn, health;
  } cases[] = {
      {0, 0, 1, 1, 0, 150},     // a new character
      {0, 0, 10, 5, 25, 435},   // worn bonus adds after the product
      {0, 0, 1, 0, -500, 10},   // never below 10
      {0, 2, 1, 1, 0, 150},     // the mode only counts in multiplayer
      {1, 2, 1, 1, 0, 600},
      {2, 3, 1, 1, 0, 600},
      {1, 1, 1, 1, 0, 150},
      {1, 5, 1, 1, 0, 150},
  };
  for (auto c : cases) {
    gameMode = c.gameMode;
    mp_mode = c.mpMode;
    EXPECT_EQ(protaMaxHealth(c.level, c.skill, c.worn), c.health)
        << "game " << c.gameMode << " mode " << c.mpMode << " level " << c.level;
  }
}

// A class maps separately to a skill index, a damage slot and a base critical chance. -1 means
// that the class has no skill or no slot, and both must be handled apart: class 5 has skill 5 but
// no slot.
TEST_F(ProtaTest, DamageClassTables) {
  struct {
    int cls, skill, slot, crit;
  } cases[] = {
      {1, 1, 1, 5},    {2, 3, 3, 4},    {3, 2, 2, 3},   {4, 0, 0, 10},  {5, 5, -1, 0},   {6, 5, 5, 5},
      {7, 6, 12, 0},   {10, 4, 4, 2},   {11, 7, -1, 0}, {18, 12, 6, 0}, {19, 13, 7, 0},  {20, 14, 8, 0},
      {21, 15, 9, 0},  {22, 17, 10, 0}, {23, 16, -1, 0}, {24, 18, 11, 0}, {25, 19, -1, 0}, {30, 10, -1, 0},
      {35, 11, -1, 0}, {37, 9, -1, 0},  {38, 9, -1, 0}, {8, -1, -1, 0}, {0, -1, -1, 0},  {47, -1, -1, 0},
  };
  for (auto c : cases) {
    EXPECT_EQ(skillOfDamageClassIndex(c.cls), c.skill) << "class " << c.cls;
    EXPECT_EQ(damageSlotOfClass(c.cls), c.slot) << "class " << c.cls;
    EXPECT_EQ(baseCritOfClass(c.cls), c.crit) << "class " << c.cls;
  }
  // Slot 13 belongs to no class, so class 0 must not find it.
  EXPECT_EQ(damageClassOfSlot(13), 0);
  // Class 3 leads to skill index 2, so the value 7 comes back. Class 8 leads to -1, which has to
  // give 0 instead of reading in front of the array.
  p->head.skills[2] = 7;
  EXPECT_EQ(skillOfDamageClass(p, 3), 7);
  EXPECT_EQ(skillOfDamageClass(p, 8), 0);
  p->head.critChance[5] = 33;
  EXPECT_EQ(criticalChanceOfClass(p, 6), 33);
  EXPECT_EQ(criticalChanceOfClass(p, 5), 0);

  // The critical index is a numbering of its own, not the damage slot: class 5 has no slot but has
  // index 4. Several classes share an index, such as 9 and 15 on 8.
  struct {
    int cls, index;
  } crit[] = {{1, 0}, {2, 1}, {3, 2}, {17, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 6}, {11, 6},
              {8, 7}, {9, 8}, {15, 8}, {14, 9}, {16, 9}, {18, 12}};
  for (auto c : crit) EXPECT_EQ(criticalIndexOfClass(c.cls), c.index) << "class " << c.cls;
  // Unlike the lookups above, this one raises an application error for a class it does not know.
  // Class 10 is among them although it has a damage slot and a base critical chance.
  for (int bad : {0, 10, 12, 13, 19, 99, -1}) EXPECT_APP_ERROR(criticalIndexOfClass(bad), "DamType inexistente para crítico");

  const int32_t masks[] = {0x200, 0x400, 0x40, 0x80, 0x100, 0x4000, 0x800, 0x1000, 0, 0};
  for (int s = 0; s < PROTA_RESISTANCE_SLOTS; ++s) EXPECT_EQ(resistanceSlotMask(s), masks[s]) << "slot " << s;
}

// The gap adds 0.1 a point, then the speed divides by 1 + speed / 100, and the floor of 0.1 comes
// last. Class 6 with gap 10 has a first delay of 0.8 + 1.0 = 1.8; its second is 0.4 + 1.0 = 1.4,
// clamped to 0.6. Class 7 at speed 100 halves 0.35 to 0.175, and class 1 at speed 400 would reach
// 0.06 without the floor.
TEST_F(ProtaTest, AttackDelaysByClassGapAndSpeed) {
  struct {
    int cls;
    float extra;
    int gap, speed;
    bool fast;
    float first, second;
  } cases[] = {
      {1, 0, 0, 0, false, 0.3f, 0.3f},
      {2, 0, 0, 0, false, 0.4f, 0.4f},
      {4, 0, 2, 0, false, 0.35f, 0.35f},
      {6, 0, 0, 0, false, 0.8f, 0.4f},      // the second is capped before the penalty
      {6, 0, 10, 0, false, 1.8f, 0.6f},     // and clamped to 0.6 after it
      {11, 0.5f, 3, 0, false, 0.7f, 0.2f},  // class 11 has no penalty; extra only on the first
      {7, 0, 0, 100, false, 0.175f, 0.175f},
      {1, 0, 0, 400, false, 0.1f, 0.1f},    // never below 0.1
      {1, 0, 0, 0, true, 0.2f, 0.2f},       // modifier 21: factor 1.5
      {2, 0, 0, -20, false, 0.5f, 0.5f},    // a lowered speed slows
      {99, 0, 5, 0, false, 0.1f, 0.1f},
  };
  for (auto c : cases) {
    float first = 0, second = 0;
    weaponAttackDelays(c.cls, c.extra, c.gap, c.speed, c.fast, &first, &second);
    EXPECT_NEAR(first, c.first, 1e-5) << "class " << c.cls << " gap " << c.gap << " speed " << c.speed;
    EXPECT_NEAR(second, c.second, 1e-5) << "class " << c.cls << " gap " << c.gap << " speed " << c.speed;
  }
}

TEST_F(ProtaTest, SkillPointSpentOnlyBelowTheLevel) {
  p->head.level = 3;
  p->head.skillPoints = 2;
  p->head.skills[0] = 2;
  p->head.skills[12] = SKILL_UNLEARNED;
  EXPECT_FALSE(spendSkillPoint(p, 12));  // unlearned stands above every level
  EXPECT_TRUE(spendSkillPoint(p, 0));
  EXPECT_EQ(p->head.skills[0], 3);
  EXPECT_EQ(p->head.skillPoints, 1);
  EXPECT_FALSE(canSpendSkillPoint(p, 0));  // level reached
  EXPECT_FALSE(spendSkillPoint(p, 0));
  // A refused call must not charge the point.
  EXPECT_EQ(p->head.skillPoints, 1);
  p->head.skills[1] = 1;
  p->head.skillPoints = 0;
  EXPECT_FALSE(spendSkillPoint(p, 1));  // no point left
  EXPECT_FALSE(canSpendSkillPoint(p, -1));
  EXPECT_FALSE(canSpendSkillPoint(p, 24));
}

// The 64-entry tables sit between other head fields, so an unchecked index would hit a neighbour.
// Help flags start at byte 288: flag 89 would read byte 377 inside skillPoints, and writing flag
// -1 would overwrite the last logro at byte 287.
TEST_F(ProtaTest, TablesOfSixtyFourReadAndWriteNothingOutside) {
  std::memset(p->head.logros, 0x5A, sizeof p->head.logros);
  std::memset(p->head.helpFlags, 0, sizeof p->head.helpFlags);
  p->head.experience = 0x12345678;
  p->head.skillPoints = 0x0100;  // byte 377 is 1: what help flag 89 would see
  prota before = *p;
  EXPECT_EQ(helpFlag(p, 89), 0);
  EXPECT_EQ(logroFlag(p, 70), 0);
  setHelpFlag(p, 64, 1);
  setHelpFlag(p, -1, 1);
  EXPECT_EQ(std::memcmp(&before, p, sizeof before), 0);
  setHelpFlag(p, 63, 1);
  EXPECT_EQ(helpFlag(p, 63), 1);
}

TEST_F(ProtaTest, SpecialNamesOnlyInSinglePlayer) {
  EXPECT_EQ(specialNameSkin(u"Morvak"), 47);
  EXPECT_EQ(specialNameSkin(u"morvak"), 0);  // case counts
  EXPECT_EQ(specialNameSkin(u"Anyone"), 0);
  gameMode = 1;
  EXPECT_EQ(specialNameSkin(u"Morvak"), 0);
  EXPECT_EQ(maxLevel(), 20);
  gameMode = 0;
  EXPECT_EQ(maxLevel(), 25);
}

TEST_F(ProtaTest, SkillNamesFromTheCommonDictionary) {
  EXPECT_EQ(skillNameId(0), 878);
  EXPECT_EQ(skillNameId(4), 0);
  EXPECT_EQ(skillNameId(27), 946);
  EXPECT_EQ(skillNameId(32), 0);
  EXPECT_EQ(skillNameId(-1), 0);
  // With a dictionary that holds no lines, a skill without a name gives null, while a description
  // still gives a usable pointer.
  qv_dictio empty;
  EXPECT_EQ(skillName(&empty, 32), nullptr);
  EXPECT_NE(skillDescription(&empty, 1), nullptr);
}

// A word holds one row of rooms on one level, found at row * 10 + level, with one bit a column.
// The count is three bits from 0b1011 and one from 0x8000; the other two words must add nothing.
TEST_F(ProtaTest, VisitedRoomsCountOnlyLevelZero) {
  p->visited[0 * 10 + 0] = 0b1011;
  p->visited[15 * 10 + 0] = 0x8000;
  p->visited[3 * 10 + 1] = 0xFFFF;       // level 1
  p->visited[4 * 10 + 0] = 0xFFFF0000u;  // beyond column 15
  EXPECT_EQ(countVisitedRoomsLevel0(p), 4);
}

TEST_F(ProtaTest, ListRefusesANinthRecord) {
  clearProtas(&protas);
  for (int i = 0; i < PROTA_MAX; ++i) {
    prota* q = findFreeProta(&protas);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->id, i + 1);
    // A record counts as free while its creature is null, so a non-null marker is enough to take
    // it; the pointer is not followed here.
    q->creature = reinterpret_cast<bicho*>(q);  // taken
  }
  EXPECT_EQ(findFreeProta(&protas), nullptr);
  EXPECT_EQ(protas.count, PROTA_MAX);
  // Clearing the creature frees the slot for reuse, and its id stays index + 1, here 6.
  protas.records[5].creature = nullptr;
  EXPECT_EQ(findFreeProta(&protas), &protas.records[5]);
  EXPECT_EQ(findProtaById(6), &protas.records[5]);
  EXPECT_EQ(findProtaById(9), nullptr);
}

}  // namespace
