// The creature type database: file layout and damaged files, lookups, hit boxes and the
// per-map override records over the pristine copy.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/files/file.h"
#include "engine/render/idb.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/session/loop/game.h"
#include "tests/common/record_bytes.h"
#include "tests/common/test_support.h"

namespace {

// The path is relative, so SetUp has to create the data folder in the working directory before a
// test writes this file.
const char* const FILE_NAME = "data/bichoTypes.bin";

// Builds one record in which an ordinary integer field holds 100000 plus its own offset and a
// float field its offset plus 0.25. A field read from the wrong place then shows a value that
// tells where it came from. Fields the loader checks get valid values instead.
std::string bichoRecord(const char* name) {
  RecordBytes r(BICHO_TYPE_RECORD_SIZE);
  r.textAt(0, 64, name);
  r.textAt(64, 64, "segundo");
  r.setI32(132, -1);  // no image set
  r.setI32(136, 7);   // mask sets are only bounded by their table
  for (int f : {172, 176, 180, 184, 188, 316, 320, 324, 328, 360, 740}) r.floatAt(f);
  r.setF32(668, 2.25f);  // the scale: values far past any drawing are refused
  // These are indexes into itemTypes, with -1 for no item. The loader turns them into pointers, so
  // 1, -1 and 0 become the second record, null and the first record.
  r.setI32(348, 1);
  r.setI32(352, -1);
  r.setI32(356, 0);
  r.textAt(508, 96, "textos");
  r.textAt(648, 16, "t16");
  r.textAt(672, 64, "Lobo");
  for (int o : {624, 628}) r.setI32(o, -1);
  // Loot entry k keeps its item index at 764 + 4 * k. Only entry 3 names an item, so a loader that
  // shifts the table by one entry is noticed at entries 3 and 4.
  for (int k = 0; k < 20; k++) r.setI32(764 + 4 * k, k == 3 ? 1 : -1);
  return r.bytes;
}

// The body is the image set count with its names, then the record count, then the records. The
// count is passed apart from the records so that a test can make the two disagree.
std::string bichoBody(const std::string& records, int count, const std::string& sets = u32Bytes(0)) {
  return sets + u32Bytes(uint32_t(count)) + records;
}

struct BichoTypesTest : testing::Test {
  TempWorkDir dir;
  t_img images[4] = {};
  t_colorList markers = {};
  void SetUp() override {
    std::memset(&bichoTypes, 0, sizeof bichoTypes);
    std::memset(&bichoTypesPristine, 0, sizeof bichoTypesPristine);
    std::memset(&bichoImageSets, 0, sizeof bichoImageSets);
    std::memset(&itemTypes, 0, sizeof itemTypes);
    // Two items with ids unlike their indexes: the database file refers to items by index, the map
    // overrides by id, and mixing the two up finds nothing here.
    itemTypes.count = 2;
    itemTypes.records[0].id = 300;
    itemTypes.records[1].id = 301;
    gameMode = 0;
    std::filesystem::create_directories("data");
  }
  void TearDown() override {
    // Image set 0 may point at the images and markers inside this fixture, which end with the
    // test. The global table must not keep those pointers.
    std::memset(&bichoImageSets, 0, sizeof bichoImageSets);
    gameMode = 0;
  }
  // The rest of the record is zero from SetUp. imageSet has to be set to -1 by hand, because zero
  // would name a real set. The count grows without a bounds check, which is enough for the few
  // types a test adds.
  bichoType& add(const char* name) {
    bichoType& t = bichoTypes.records[bichoTypes.count++];
    std::snprintf(t.name, sizeof t.name, "%s", name);
    t.imageSet = -1;
    t.scale = 1.0f;
    return t;
  }
  // Image set 0 in memory: image 0 of the given height, image 2 with two hit-box markers.
  void useImageSet(int firstImageHeight, int x0, int y0, int x1, int y1) {
    images[0].bottom = firstImageHeight;
    markers.count = 3;
    markers.colors[0] = 0xFF0000;  // another marker first
    markers.colors[1] = BICHO_HIT_BOX_MARKER;
    markers.x[1] = x0;
    markers.y[1] = y0;
    markers.colors[2] = BICHO_HIT_BOX_MARKER;
    markers.x[2] = x1;
    markers.y[2] = y1;
    images[2].colors[1] = &markers;
    bichoImageSets.sets[0].imgs.list = images;
    bichoImageSets.sets[0].imgs.count = 4;
    bichoImageSets.count = 1;
  }
};

}  // namespace

TEST_F(BichoTypesTest, FieldsSitAtTheirFileOffsetsAndSaveBackUnchanged) {
  std::string file = withFooter(bichoBody(bichoRecord("Lobo") + bichoRecord("oso"), 2));
  writeFileBytes(FILE_NAME, file);
  initBichoTypes(&bichoTypes);
  ASSERT_EQ(bichoTypes.count, 2);
  const bichoType& t = bichoTypes.records[0];
  EXPECT_STREQ(t.name, "Lobo");
  EXPECT_STREQ(t.name2, "segundo");
  EXPECT_STREQ(t.spawnTypeName, "Lobo");
  // Checking the first and last element of an array fixes its place and its stride: resistances
  // run from 368 to 368 + 4 * 20 = 448, and the twentieth lootMax sits at 1004 + 4 * 19 = 1080.
  struct { int offset; int32_t value; } ints[] = {
      {148, t.bodyClass}, {152, t.moveType}, {160, t.level}, {168, t.bodyColor}, {208, t.hpMulti},
      {216, t.hp}, {248, t.team}, {264, t.attackDamage}, {292, t.attackExtraChance}, {344, t.intParam344},
      {364, t.intParam364}, {368, t.resistances[0]}, {448, t.resistances[20]}, {452, t.imageIndex},
      {460, int32_t(t.displayFlags)}, {468, int32_t(t.behaviourFlags)}, {484, t.hitBoxHeight},
      {492, t.alignY}, {504, t.spawnSound}, {604, t.intParam604}, {620, t.weaponLevel},
      {644, t.intParam644}, {664, t.intParam664}, {736, t.spawnPlacement}, {760, t.spawnStart},
      {844, t.lootChance[0]}, {924, t.lootMin[0]}, {1080, t.lootMax[19]}};
  for (auto& c : ints) EXPECT_EQ(c.value, 100000 + c.offset) << "offset " << c.offset;
  struct { int offset; float value; } floats[] = {{172, t.walkSpeed}, {188, t.speedParam5}, {320, t.attackInterval},
                                                  {360, t.castInterval}, {740, t.spawnInterval}};
  for (auto& c : floats) EXPECT_EQ(c.value, float(c.offset) + 0.25f) << "offset " << c.offset;
  EXPECT_EQ(t.scale, 2.25f);
  // The four bytes at 244.
  EXPECT_EQ(t.seenWithInfravision, uint8_t(100244 & 0xFF));
  // The integer at 244 is 100244, or 0x00018794, and is read as single bytes: the lowest gives
  // 0x94 and the highest gives 0.
  EXPECT_EQ(t.seesInvisible, uint8_t((100244 >> 24) & 0xFF));
  EXPECT_EQ(t.imageSet, -1);
  EXPECT_EQ(t.maskSet, 7);
  EXPECT_EQ(t.items[0], &itemTypes.records[1]);
  EXPECT_EQ(t.items[1], nullptr);
  EXPECT_EQ(t.items[2], &itemTypes.records[0]);
  EXPECT_EQ(t.lootItems[3], &itemTypes.records[1]);
  EXPECT_EQ(t.lootItems[4], nullptr);

  // Saving must turn the item pointers back into indexes and write the same footer, since the
  // whole file is compared byte for byte.
  ASSERT_TRUE(saveBichoTypes(&bichoTypes, "again.bin"));
  EXPECT_EQ(readFileBytes("again.bin"), file);
}

TEST_F(BichoTypesTest, DamagedFilesStopWithTheirTexts) {
  std::string rec = bichoRecord("Lobo");
  std::string flipped = withFooter(bichoBody(rec, 1));
  // The bit is flipped after the footer was made, so the footer no longer fits the body. The
  // patched files below get a new footer after the change; they pass that check and fail on the
  // bad value itself.
  flipped[20] ^= 1;
  auto patched = [&](int offset, int32_t v) {
    std::string r = rec;
    std::memcpy(&r[size_t(offset)], u32Bytes(uint32_t(v)).data(), 4);
    return withFooter(bichoBody(r, 1));
  };
  auto patchedFloat = [&](int offset, float v) {
    std::string r = rec;
    std::memcpy(&r[size_t(offset)], &v, 4);
    return withFooter(bichoBody(r, 1));
  };
  std::string badSetName(32, '\0');
  std::memcpy(&badSetName[0], "../x", 4);
  // Each value lies just past what is allowed: two items are loaded, so index 2 is the first bad
  // one, and no image set is loaded, so even set 0 is refused. The short record is the one case
  // with a text of its own.
  struct { const char* what; std::string file; const char* text; } cases[] = {
      {"flipped byte", flipped, "Monster database file is damaged"},
      {"count above capacity", withFooter(bichoBody(rec, BICHO_TYPE_MAX + 1)), "Monster database file is damaged"},
      {"item past the table", patched(348, 2), "Monster database file is damaged"},
      {"loot item past the table", patched(764 + 4 * 19, 5), "Monster database file is damaged"},
      {"image set that was not loaded", patched(132, 0), "Monster database file is damaged"},
      {"mask set past its table", patched(136, IDB_BICHO_MAX), "Monster database file is damaged"},
      {"set name leaving its folder", withFooter(bichoBody(rec, 1, u32Bytes(1) + badSetName)),
       "Monster database file is damaged"},
      {"record cut short", withFooter(bichoBody(rec.substr(0, 1000), 1)), "Load of bichoType missmatch its size"},
      {"scale NaN", patchedFloat(668, std::nanf("")), "Monster database file is damaged"},
      {"scale 1e30", patchedFloat(668, 1e30f), "Monster database file is damaged"},
      {"negative scale", patchedFloat(668, -2), "Monster database file is damaged"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeFileBytes(FILE_NAME, c.file);
    EXPECT_APP_ERROR(initBichoTypes(&bichoTypes), c.text);
  }
}

// A load that stops half way leaves the count at zero with records already read: the next load
// must still clear them, as it clears the fields after the records.
TEST_F(BichoTypesTest, TheNextLoadClearsWhatAStoppedLoadRead) {
  // The bad record comes third, so two good ones are already in the table when the load stops.
  // Their bytes stay behind although the count reads zero.
  std::string bad = bichoRecord("oso");
  std::memcpy(&bad[348], u32Bytes(2).data(), 4);  // an item past the table
  writeFileBytes(FILE_NAME, withFooter(bichoBody(bichoRecord("Lobo") + bichoRecord("ciervo") + bad, 3)));
  EXPECT_APP_ERROR(initBichoTypes(&bichoTypes), "Monster database file is damaged");
  ASSERT_EQ(bichoTypes.count, 0);
  bichoTypes.bossName[0] = 'x';
  writeFileBytes(FILE_NAME, withFooter(bichoBody(bichoRecord("rata"), 1)));
  initBichoTypes(&bichoTypes);
  ASSERT_EQ(bichoTypes.count, 1);
  EXPECT_STREQ(bichoTypes.records[0].name, "rata");
  static const bichoType zero = {};
  // Records 1 and 2 lie past the new count of 1, so a clear that went by the old count of zero, or
  // by the new one, would leave the earlier bytes there.
  for (int i : {1, 2}) EXPECT_EQ(std::memcmp(&bichoTypes.records[i], &zero, sizeof zero), 0) << i;
  EXPECT_EQ(bichoTypes.bossName[0], 0);
}

TEST_F(BichoTypesTest, ImageSetsNeedTheirColourLists) {
  // A set name fills a slot of 32 bytes: seven letters and 25 zeros. The colour list is looked for
  // under that name; a file that is absent and one that is cut short after its first bytes give
  // different texts.
  writeFileBytes(FILE_NAME, withFooter(bichoBody("", 0, u32Bytes(1) + std::string("bestias") + std::string(25, '\0'))));
  EXPECT_APP_ERROR(initBichoTypes(&bichoTypes), "Color lists not loaded");
  writeFileBytes("data/cLst_bestias.bin", "XLST" + std::string(1, '\0'));
  // The table is emptied so that nothing the first attempt put there can change the outcome of the
  // second.
  std::memset(&bichoImageSets, 0, sizeof bichoImageSets);
  EXPECT_APP_ERROR(initBichoTypes(&bichoTypes), "Color Lst file damaged");
  for (int i = 0; i < IDB_BICHO_MAX; i++) bichoImageSets.count = IDB_BICHO_MAX;
  EXPECT_APP_ERROR(loadBichoImageSet("otro", nullptr), "Se ha excedido el maximo de IDB_BICHO_MAX");
}

TEST_F(BichoTypesTest, FindByNameIgnoresCase) {
  add("nada");
  add("Lobo Gris");
  // With 0 as the last argument a miss returns index 0, the same answer as finding the first type.
  // With 1 a miss is a fatal error, so callers that cannot go on without the type pass 1.
  struct { const char* name; int32_t index; } cases[] = {{"lobo gris", 1}, {"LOBO GRIS", 1}, {"nada", 0}, {"oso", 0}};
  for (auto& c : cases) EXPECT_EQ(findBichoType(&bichoTypes, c.name, 0), c.index) << c.name;
  EXPECT_EQ(findBichoType(&bichoTypes, "Lobo gris", 1), 1);
  EXPECT_APP_ERROR(findBichoType(&bichoTypes, "oso", 1), "Error: bicho no encontrado (oso)\n");
  EXPECT_TRUE(isTintableBodyImage(41));
  EXPECT_FALSE(isTintableBodyImage(42));
}

TEST_F(BichoTypesTest, HitBoxesByBodyClass) {
  // The align codes decide where the box lies around the position. Across, 0 puts the left edge
  // there, 1 the right edge and 2 the middle; down, 0 puts the top there, 1 the bottom and 2 the
  // middle.
  struct Case {
    const char* what;
    int32_t bodyClass, moveType, imageSet, imageIndex, alignX, alignY;
    float scale;
    int imageHeight;
    int32_t x, width, y, height;
  };
  // A humanoid is 20 wide and 48 high before scaling, or 30 high when image 0 is lower than 30: 30
  // * 1.5 = 45 against 48 * 1.5 = 72. A sprite creature takes its size from the two markers, 45 -
  // 4 = 41 by 20 - 10 = 10; at scale 0.5 the width 20.5 is cut to 20, and centring 41 gives -20.
  Case cases[] = {
      {"humanoid, image 29 high", 1, 0, 0, 0, 0, 0, 1.5f, 29, 0, 30, 0, 45},
      {"humanoid, image 30 high", 1, 0, 0, 0, 0, 0, 1.5f, 30, 0, 30, 0, 72},
      {"humanoid without image set", 1, 0, -1, 0, 0, 0, 1.0f, 10, 0, 20, 0, 48},
      {"humanoid feet at the position", 1, 0, -1, 0, 2, 1, 1.0f, 10, -10, 20, -48, 48},
      {"fixed object", 2, 0, -1, 0, 0, 0, 2.0f, 0, 0, 40, 0, 4},
      {"wall shooter", 2, 22, -1, 0, 1, 0, 1.0f, 0, -60, 60, 0, 2},
      {"springboard", 2, 25, -1, 0, 0, 0, 1.0f, 0, 0, 33, 0, 2},
      {"sprite creature centred", 3, 0, 0, 2, 2, 2, 1.0f, 0, -20, 41, -5, 10},
      {"sprite creature scaled", 3, 0, 0, 2, 0, 1, 0.5f, 0, 0, 20, -5, 5},
      {"sprite creature without markers", 3, 0, 0, 1, 2, 2, 1.0f, 0, 0, 0, 0, 0},
      {"boss without image set", 7, 0, -1, 2, 0, 0, 1.0f, 0, 0, 0, 0, 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptying the table makes add return record 0 in each round, so no box from the row before is
    // left to be measured.
    std::memset(&bichoTypes, 0, sizeof bichoTypes);
    useImageSet(c.imageHeight, 4, 10, 45, 20);
    bichoType& t = add("x");
    t.bodyClass = c.bodyClass;
    t.moveType = c.moveType;
    t.imageSet = c.imageSet;
    t.imageIndex = c.imageIndex;
    t.alignX = c.alignX;
    t.alignY = c.alignY;
    t.scale = c.scale;
    t.hitBoxWidth = 999;  // stale values must not survive
    computeBichoTypeHitBoxes(&bichoTypes);
    EXPECT_EQ(t.hitBoxX, c.x);
    EXPECT_EQ(t.hitBoxWidth, c.width);
    EXPECT_EQ(t.hitBoxY, c.y);
    EXPECT_EQ(t.hitBoxHeight, c.height);
  }
}

TEST_F(BichoTypesTest, HitPointsFollowTheGameMode) {
  bichoType& t = add("x");
  t.hpSingle = 40;
  t.hpMulti = 90;
  // The same pass that makes the boxes also picks hp from hpSingle or hpMulti, so it has to run
  // again after the game mode changes.
  computeBichoTypeHitBoxes(&bichoTypes);
  EXPECT_EQ(t.hp, 40);
  gameMode = 2;
  computeBichoTypeHitBoxes(&bichoTypes);
  EXPECT_EQ(t.hp, 90);
}

TEST_F(BichoTypesTest, BoxAroundAPosition) {
  bichoType t{};
  t.hitBoxX = -10;
  t.hitBoxWidth = 20;
  t.hitBoxY = -48;
  t.hitBoxHeight = 48;
  int32_t l, top, r, b;
  // Across, the box is used as it is: 100 - 10 = 90 and 90 + 20 = 110. Down, it is drawn in by one
  // at each end: 200 - 48 + 1 = 151 and 200 - 1 = 199.
  bichoTypeHitBox(&t, 100, 200, &l, &top, &r, &b);
  EXPECT_EQ(l, 90);
  EXPECT_EQ(top, 151);
  EXPECT_EQ(r, 110);
  EXPECT_EQ(b, 199);
  // Gives the y at which the box ends one above the floor line. This box ends at offset -48 + 48 =
  // 0, so y is 320 and the bottom 319.
  int32_t y = bichoTypeTopForFloor(&t, 320);
  bichoTypeHitBox(&t, 0, y, &l, &top, &r, &b);
  EXPECT_EQ(b, 319);
  float cx = 100.5f, cy = 200.0f;
  // The position is passed in and replaced by the centre. Down, that is the middle of the drawn-in
  // box, (151 + 199) / 2 = 175, not 200 - 24 = 176.
  bichoTypeHitBoxCentre(&t, &cx, &cy);
  EXPECT_FLOAT_EQ(cx, 100.5f);
  EXPECT_FLOAT_EQ(cy, 175.0f);
}

namespace {
// Adds four types, of which index 0 is the placeholder. The pristine copy is taken last, after the
// fields are set, because the writer lists only what differs from that copy.
struct OverrideTest : BichoTypesTest {
  void SetUp() override {
    BichoTypesTest::SetUp();
    add("nada");
    for (const char* n : {"lobo", "oso", "rata"}) {
      bichoType& t = add(n);
      t.team = 2;
      t.behaviourFlags = 1u << 25;
      t.items[0] = &itemTypes.records[0];
    }
    keepPristineBichoTypes();
  }
  std::string written() {
    qv_file f;
    qv_bufferFile::openForWrite(f, nullptr, 256);
    writeBichoOverrideList(f);
    std::string s(reinterpret_cast<const char*>(f.data()), size_t(f.size()));
    f.close();
    return s;
  }
  // Does what a map load does: the pristine copy goes back first and the list is read over it. A
  // field the list does not mention therefore returns to its pristine value.
  void apply(const std::string& bytes) {
    restorePristineBichoTypes();
    qv_file f;
    qv_bufferFile::openForRead(f, bytes.data(), int(bytes.size()));
    // The destructor closes the file however the block is left, also when reading the list stops
    // on a damaged record.
    struct Closer {
      qv_file& f;
      ~Closer() { f.close(); }
    } closer{f};
    readBichoOverrideList(f);
  }
};
// An override is a tag byte followed directly by its value, with no length, so the reader has to
// know the size for each tag. Tag 0 ends a type's record and type index 0 ends the list, which is
// why type 0 itself cannot be listed.
std::string tagged(uint8_t tag, const std::string& value) { return std::string(1, char(tag)) + value; }
std::string end0() { return std::string(1, '\0'); }
std::string floatBytes(float v) {
  std::string s(4, '\0');
  std::memcpy(&s[0], &v, 4);
  return s;
}
}  // namespace

TEST_F(OverrideTest, OnlyTheChangedFieldIsWrittenAndTheNextMapLoadRestoresIt) {
  bichoTypes.records[2].team = 5;
  // Every type from index 1 is listed; the unchanged ones with a bare end tag.
  std::string expected =
      u32Bytes(1) + end0() + u32Bytes(2) + tagged(8, u32Bytes(5)) + end0() + u32Bytes(3) + end0() + u32Bytes(0);
  std::string bytes = written();
  EXPECT_EQ(bytes, expected);
  apply(bytes);
  EXPECT_EQ(bichoTypes.records[2].team, 5);
  EXPECT_EQ(bichoTypes.records[1].team, 2);
  apply(u32Bytes(0));  // a map without changes
  EXPECT_EQ(bichoTypes.records[2].team, 2);
  // A map written before lists only the changed types; it still loads.
  apply(u32Bytes(2) + tagged(8, u32Bytes(5)) + end0() + u32Bytes(0));
  EXPECT_EQ(bichoTypes.records[2].team, 5);
  EXPECT_EQ(bichoTypes.records[3].team, 2);
}

TEST_F(OverrideTest, ChangedFieldsRoundTrip) {
  // The reference points into the live table, which apply first resets and then fills from the
  // bytes. The checks below thus see what was read, not what was assigned here.
  bichoType& t = bichoTypes.records[1];
  t.attackDamage = 33;
  t.items[0] = &itemTypes.records[1];
  t.weapon = &itemTypes.records[0];
  t.scale = 1.75f;
  t.resistances[16] = -1000;
  t.lootItems[7] = &itemTypes.records[1];
  t.lootMax[7] = 4;
  std::strcpy(t.spawnTypeName, "rata");
  t.intParam604 = 0xF0;
  t.behaviourFlags = 1u << 8;
  t.attackExtra = 4;
  t.attackExtraChance = 5;
  bichoType changed = t;
  apply(written());
  EXPECT_EQ(t.attackDamage, 33);
  EXPECT_EQ(t.attackDamageSingle, 33);
  EXPECT_EQ(t.items[0], &itemTypes.records[1]);
  EXPECT_EQ(t.weapon, &itemTypes.records[0]);
  EXPECT_EQ(t.scale, 1.75f);
  EXPECT_EQ(t.resistances[16], -1000);
  EXPECT_EQ(t.lootItems[7], &itemTypes.records[1]);
  EXPECT_EQ(t.lootMax[7], 4);
  EXPECT_STREQ(t.spawnTypeName, "rata");
  EXPECT_EQ(t.intParam604, -16);  // the low byte, sign-extended
  EXPECT_EQ(t.behaviourFlags, changed.behaviourFlags);
  EXPECT_EQ(t.attackExtra, 4);
  EXPECT_EQ(t.attackExtraChance, 1000);
}

TEST_F(OverrideTest, RecordsOfOlderVersions) {
  // Tags 24..43 touch the first five loot entries; 12 and 200 carry no value; 86 with 1
  // clears both size bits; an unknown item id leaves none.
  std::string rec = tagged(24, u32Bytes(301)) + tagged(28, u32Bytes(999)) + tagged(33, u32Bytes(7)) +
                    tagged(43, u32Bytes(500)) + std::string(1, char(12)) + std::string(1, char(200)) +
                    tagged(86, std::string(1, '\1')) + tagged(70, u32Bytes(-2000)) + end0();
  // Entry 4 gets an item first, so that the unknown id 999 under tag 28 has something to clear.
  // The pristine copy must be taken again, or apply would put the empty entry back before reading.
  // Tags 24, 28, 33 and 43 reach item 0, item 4, minimum 4 and chance 4.
  bichoTypes.records[1].lootItems[4] = &itemTypes.records[0];
  keepPristineBichoTypes();
  apply(u32Bytes(1) + rec + u32Bytes(0));
  const bichoType& t = bichoTypes.records[1];
  EXPECT_EQ(t.lootItems[0], &itemTypes.records[1]);
  EXPECT_EQ(t.lootItems[4], nullptr);
  EXPECT_EQ(t.lootMin[4], 7);
  EXPECT_EQ(t.lootChance[4], 500);
  EXPECT_EQ(t.resistances[17], -2000);
  // Bit 25 was set in the pristine type, so its absence comes from tag 86 and not from the
  // starting value.
  EXPECT_EQ(t.behaviourFlags & ((1u << 8) | (1u << 25)), 0u);
}

TEST_F(OverrideTest, BadRecordsAreADamagedMap) {
  // Indexes 0 to 3 are loaded, so 4 is the first bad one both as the type and as the spawn type.
  // The loot table has 20 entries, so a count of 21 is refused before any entry is looked at.
  struct { const char* what; std::string bytes; } cases[] = {
      {"type index past the loaded types", u32Bytes(4) + end0() + u32Bytes(0)},
      {"loot count above the table", u32Bytes(1) + tagged(44, std::string(1, char(21))) + end0() + u32Bytes(0)},
      {"spawn type past the loaded types", u32Bytes(1) + tagged(74, u32Bytes(4)) + end0() + u32Bytes(0)},
      {"list without its end", u32Bytes(1) + end0()},
      {"scale NaN", u32Bytes(1) + tagged(23, floatBytes(std::nanf(""))) + end0() + u32Bytes(0)},
      {"scale 1e30", u32Bytes(1) + tagged(23, floatBytes(1e30f)) + end0() + u32Bytes(0)},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_APP_ERROR(apply(c.bytes), "map is damaged");
  }
}
