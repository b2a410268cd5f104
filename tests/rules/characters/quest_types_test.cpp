// The quest type database: file layout, damaged files, the id range and the slot lookups.
#include <cstring>
#include <filesystem>
#include <string>

#include "game/rules/characters/item_types.h"
#include "game/rules/characters/quest_types.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/world/sai_types.h"
#include "tests/common/record_bytes.h"
#include "tests/common/test_support.h"

namespace {
const char* const FILE_NAME = "data/questTypes.bin";

// Builds one record with its id at offset 64. The index fields name the last entry of the tables
// SetUp sizes: item 1 of 2, creature 2 of 3, sai 0 of 1. The other slots hold -1, which loads as a
// null pointer. Ints not set here are expected to read as 100000 plus their offset, so a field
// read from the wrong place shows its origin.
std::string questRecord(int32_t id) {
  RecordBytes r(QUEST_TYPE_RECORD_SIZE);
  r.textAt(0, QUEST_NAME_SIZE, "La rata");
  r.setI32(64, id);
  for (int k = 0; k < QUEST_SLOTS; k++) {
    // Each slot list is seven 4-byte indexes, so item slot 2 sits at 104 + 8 = 112 and the next
    // list starts at 104 + 28 = 132.
    r.setI32(104 + 4 * k, k == 2 ? 1 : -1);  // items
    r.setI32(132 + 4 * k, k == 0 ? 2 : -1);  // creatures
    r.setI32(188 + 4 * k, k == 6 ? 0 : -1);  // sais
  }
  r.setI32(220, 0);
  return r.bytes;
}

// The tables are globals, so each test starts from zeroed ones. Loading checks references against
// the counts set here, while the records themselves can stay blank.
struct QuestTypesTest : testing::Test {
  TempWorkDir dir;
  void SetUp() override {
    std::memset(&questTypes, 0, sizeof questTypes);
    std::memset(&itemTypes, 0, sizeof itemTypes);
    std::memset(&bichoTypes, 0, sizeof bichoTypes);
    std::memset(&saiTypes, 0, sizeof saiTypes);
    itemTypes.count = 2;
    bichoTypes.count = 3;
    saiTypes.count = 1;
    std::filesystem::create_directories("data");
  }
};
}  // namespace

TEST_F(QuestTypesTest, FieldsSitAtTheirFileOffsetsAndSaveBackUnchanged) {
  // The file is a 4-byte count, the records and the footer. Id 255 is the top of the accepted
  // range; 256 is refused in the next test.
  std::string file = withFooter(u32Bytes(2) + questRecord(7) + questRecord(255));
  writeFileBytes(FILE_NAME, file);
  initQuestTypes(&questTypes);
  ASSERT_EQ(questTypes.count, 2);
  const questType& q = questTypes.records[0];
  EXPECT_STREQ(q.name, "La rata");
  EXPECT_EQ(q.id, 7);
  struct { int offset; int32_t value; } ints[] = {
      {68, q.rewardParam}, {72, q.nameLine}, {76, q.needKind[0]}, {100, q.needKind[6]}, {160, q.needAmount[0]},
      {184, q.needAmount[6]}, {216, q.rewardKind}, {224, q.rewardQuantity}, {228, q.rewardModifier},
      {232, q.firstText}, {236, q.param236}, {240, q.secondText}, {244, q.param244}};
  for (auto& c : ints) EXPECT_EQ(c.value, 100000 + c.offset) << "offset " << c.offset;
  EXPECT_EQ(q.needItem[2], &itemTypes.records[1]);
  EXPECT_EQ(q.needItem[0], nullptr);
  EXPECT_EQ(q.needBicho[0], &bichoTypes.records[2]);
  EXPECT_EQ(q.needSai[6], &saiTypes.records[0]);
  EXPECT_EQ(q.rewardItem, &itemTypes.records[0]);
  // Saving has to turn the pointers back into indexes, and null back into -1, for the bytes to
  // match.
  ASSERT_TRUE(saveQuestTypes(&questTypes, "again.bin"));
  EXPECT_EQ(readFileBytes("again.bin"), file);
}

TEST_F(QuestTypesTest, DamagedFilesStopWithTheirTexts) {
  std::string rec = questRecord(7);
  std::string flipped = withFooter(u32Bytes(1) + rec);
  // Byte 10 is byte 6 of the first record's name, after the 4-byte count. The name stays readable
  // text, so it is the footer's sum that gives the change away.
  flipped[10] ^= 2;
  std::string badRef = rec;
  // Creature slot 0 gets index 3, one past the valid 0 to 2.
  std::memcpy(&badRef[132], u32Bytes(3).data(), 4);
  // Apart from the flipped byte, the footer is computed after the damage, so these cases pass the
  // sum and reach the later checks.
  struct { const char* what; std::string file; const char* text; } cases[] = {
      {"flipped byte", flipped, "Quest database is damaged"},
      {"count above capacity", withFooter(u32Bytes(QUEST_TYPE_MAX + 1) + rec), "Quest database is damaged"},
      {"creature past its table", withFooter(u32Bytes(1) + badRef), "Quest database is damaged"},
      {"id 0", withFooter(u32Bytes(1) + questRecord(0)), "Quest database is damaged"},
      {"id 256", withFooter(u32Bytes(1) + questRecord(256)), "Quest database is damaged"},
      {"record cut short", withFooter(u32Bytes(1) + rec.substr(0, 200)), "questType load missmatch"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeFileBytes(FILE_NAME, c.file);
    EXPECT_APP_ERROR(initQuestTypes(&questTypes), c.text);
  }
}

TEST_F(QuestTypesTest, LookupsAndSlots) {
  EXPECT_APP_ERROR(findQuestType(3), "Quest no encontrada");  // empty table
  // The table is filled by hand, without a file, because the lookup needs just the count and the
  // ids.
  questTypes.count = 2;
  questTypes.records[0].id = 3;
  questTypes.records[1].id = 4;
  EXPECT_EQ(findQuestType(4), &questTypes.records[1]);
  EXPECT_APP_ERROR(findQuestType(5), "Quest no encontrada");

  questType& q = questTypes.records[0];
  itemType* rope = &itemTypes.records[1];
  // The same item in slots 2 and 4 shows which one the search reports.
  q.needItem[2] = rope;
  q.needItem[4] = rope;
  q.needBicho[6] = &bichoTypes.records[1];  // the seventh slot never counts
  q.needSai[5] = &saiTypes.records[0];
  int slot = -1;
  EXPECT_TRUE(questHasItemSlot(&q, rope, &slot));
  EXPECT_EQ(slot, 2);  // the lower of two slots
  EXPECT_FALSE(questHasItemSlot(&q, &itemTypes.records[0], nullptr));
  EXPECT_FALSE(questHasItemSlot(&q, nullptr, nullptr));  // empty slots are not a match
  EXPECT_FALSE(questHasCreatureSlot(&q, &bichoTypes.records[1], &slot));
  EXPECT_TRUE(questHasSaiSlot(&q, &saiTypes.records[0], &slot));
  EXPECT_EQ(slot, 5);
}
