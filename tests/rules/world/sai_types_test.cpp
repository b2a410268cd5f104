// The sai type database: file layout, damaged files and lookups.
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/files/file.h"
#include "game/rules/world/sai_types.h"
#include "tests/common/record_bytes.h"
#include "tests/common/test_support.h"

namespace {
// Relative to the working directory, which the fixture makes a temporary one. initSaiTypes() loads
// from here.
const char* const FILE_NAME = "data/saiTypes.bin";

// Builds one record whose number fields tell their own offset, 100000 + offset, so the field at
// 216 reads 100216. The texts and the float at 140 are set apart, as they do not follow that
// pattern.
std::string saiRecord(const char* name) {
  RecordBytes r(SAI_TYPE_RECORD_SIZE);
  r.textAt(0, SAI_NAME_SIZE, name);
  r.floatAt(140);
  r.textAt(160, SAI_BICHO_NAME_SIZE, "lobo");
  return r.bytes;
}

// The file as the game stores it: footer over the body, then packed.
std::string saiFile(const std::string& body) {
  writeFileBytes("plain.bin", withFooter(body));
  std::string plain = readFileBytes("plain.bin");
  qv_file out;
  out.openWrite("packed.bin");
  out.write(plain.data(), int(plain.size()));
  // Packing works on what has been written, so it comes after the write and before the close.
  out.pack();
  out.close();
  return readFileBytes("packed.bin");
}

// Starts each test with a zeroed global table and an empty data folder, since the type table would
// otherwise carry over from one test to the next.
struct SaiTypesTest : testing::Test {
  TempWorkDir dir;
  void SetUp() override {
    std::memset(&saiTypes, 0, sizeof saiTypes);
    std::filesystem::create_directories("data");
  }
};
}  // namespace

TEST_F(SaiTypesTest, FieldsSitAtTheirFileOffsetsAndSaveBackUnchanged) {
  // The body is the record count in 4 bytes, then the records one after the other.
  std::string body = u32Bytes(2) + saiRecord("Cofre") + saiRecord("palanca");
  writeFileBytes(FILE_NAME, saiFile(body));
  initSaiTypes(&saiTypes);
  ASSERT_EQ(saiTypes.count, 2);
  const saiType& t = saiTypes.records[0];
  EXPECT_STREQ(t.name, "Cofre");
  EXPECT_STREQ(t.bichoName, "lobo");
  struct { int offset; int32_t value; } ints[] = {
      {64, t.kept64}, {68, t.kind}, {72, t.link}, {76, t.image}, {92, t.alignment}, {120, t.loopSoundOn},
      {124, int32_t(t.flags)}, {128, t.locationCode}, {136, t.textId}, {144, t.noOnImage},
      {156, t.consumedQuantity}, {192, t.offerItems[0]}, {208, t.offerQuantities[1]}, {216, t.offerReward}};
  // A field read from a wrong place would show the number of that place instead of its own.
  for (auto& c : ints) EXPECT_EQ(c.value, 100000 + c.offset) << "offset " << c.offset;
  EXPECT_EQ(t.kept140, 140.25f);
  ASSERT_TRUE(saveSaiTypes(&saiTypes, "again.bin"));
  // The table is cleared before the saved file is loaded, so the values checked below can come
  // from nowhere else.
  std::memset(&saiTypes, 0, sizeof saiTypes);
  std::filesystem::rename("again.bin", FILE_NAME);
  initSaiTypes(&saiTypes);
  EXPECT_EQ(saiTypes.count, 2);
  EXPECT_EQ(saiTypes.records[1].offerReward, 100216);
}

TEST_F(SaiTypesTest, DamagedFilesStopWithTheirTexts) {
  std::string rec = saiRecord("cofre");
  std::string flippedBody = withFooter(u32Bytes(1) + rec);
  // The bit is flipped after the footer was made, so footer and body no longer agree. Byte 30 lies
  // in the record, past the 4 count bytes.
  flippedBody[30] ^= 4;
  writeFileBytes("plain.bin", flippedBody);
  // The last two cases have a footer that fits their body, so they get past that check and fail on
  // the count or on the missing record bytes.
  struct { const char* what; std::string file; const char* text; } cases[] = {
      {"flipped byte", flippedBody, "Sai database is damaged"},
      {"count above capacity", saiFile(u32Bytes(SAI_TYPE_MAX + 1) + rec), "Sai database is damaged"},
      {"record cut short", saiFile(u32Bytes(1) + rec.substr(0, 100)), "saiType load missmatch"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeFileBytes(FILE_NAME, c.file);
    EXPECT_APP_ERROR(initSaiTypes(&saiTypes), c.text);
  }
}

TEST_F(SaiTypesTest, Lookups) {
  saiTypes.count = 3;
  std::strcpy(saiTypes.records[0].name, "cofre");
  std::strcpy(saiTypes.records[1].name, "Puerta");
  std::strcpy(saiTypes.records[2].name, "puerta");
  saiTypes.records[2].kind = SAI_LEVEL_DOOR;
  // The lookup ignores case and the first match wins: PUERTA fits records 1 and 2 and gives 1.
  struct { const char* name; int32_t index; } cases[] = {{"PUERTA", 1}, {"cofre", 0}, {"lampara", -1}, {"", -1}};
  for (auto& c : cases) EXPECT_EQ(findSaiTypeIndex(&saiTypes, c.name), c.index) << c.name;
  EXPECT_EQ(findSaiType(&saiTypes, "lampara"), nullptr);
  EXPECT_TRUE(isKind17(&saiTypes.records[2]));
  EXPECT_FALSE(isKind17(&saiTypes.records[1]));
}
