// Map files: the round trip of every chunk, older versions, and damaged files.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/alloc.h"
#include "engine/files/file.h"
#include "engine/files/packed.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/boss_script.h"
#include "game/rules/stream/chunk_tags.h"
#include "game/session/loop/game.h"
#include "game/rules/world/map_file.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/sample_world.h"
#include "game/rules/world/world_map.h"
#include "tests/common/sample_content.h"
#include "tests/common/test_support.h"

namespace {

std::u16string wide(const char* s) { return std::u16string(s, s + std::strlen(s)); }

std::string saveToBytes(worldMap& map) {
  qv_file file;
  qv_bufferFile::openForWrite(file, nullptr, 16384);
  saveMap(map, file);
  std::string bytes(reinterpret_cast<const char*>(file.data()), size_t(file.size()));
  file.close();
  return bytes;
}

void loadFromBytes(worldMap& map, const std::string& bytes) {
  qv_file file;
  qv_bufferFile::openForRead(file, bytes.data(), int(bytes.size()));
  try {
    loadMap(map, file);
  } catch (...) {
    file.close();
    throw;
  }
  file.close();
}

// Builds map bodies of any version field by field, as an older writer would have.
struct Body {
  std::string b;
  Body& u8(int v) { b.push_back(char(v)); return *this; }
  Body& u16(uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
  Body& u32(uint32_t v) {
    for (int i = 0; i < 4; i++) b.push_back(char(v >> (8 * i)));
    return *this;
  }
  Body& tag(const char* t) { b.append(t, 4); return *this; }
  Body& zeros(int n) { b.append(size_t(n), '\0'); return *this; }
};

struct RoomSpec {
  int x = 1, y = 2, z = 0;
  std::function<void(Body&)> decos = [](Body& b) { b.u32(0); };
  std::function<void(Body&)> bichos = [](Body& b) { b.u32(0); };
  std::function<void(Body&)> sais = [](Body& b) { b.u32(0); };
  std::function<void(Body&)> dialogs = [](Body& b) { b.u8(0); };
};

struct MapSpec {
  int version = MAP_FILE_VERSION;
  uint32_t mapId = MAP_ID_MAIN;
  int mode = 0;
  std::vector<RoomSpec> rooms;
  uint32_t roomCount = ~0u;  // the real count unless set
  uint32_t liftCount = 0;
  // When set, the lift records after the count (else liftCount records of zeros).
  std::function<void(Body&)> lifts;
  std::function<void(Body&)> overrides = [](Body&) {};
};

void bichoRecord(Body& b, int x, int y, int type, int param, int version = MAP_FILE_VERSION) {
  b.tag("BICH").u32(uint32_t(x)).u32(uint32_t(y)).u32(uint32_t(type)).u32(uint32_t(param));
  if (version >= 4) b.u32(0);
  b.tag("bich");
}
// One lift: kind, its room, its point in the room.
void liftRecord(Body& b, int roomX, int roomY, int roomZ, int x, int y) {
  b.tag("LIFT").u32(0).u32(uint32_t(roomX)).u32(uint32_t(roomY)).u32(uint32_t(roomZ)).u32(uint32_t(x)).u32(uint32_t(y));
  b.tag("lift");
}
void saiRecord(Body& b, int col, int type, int row = 1) {
  b.tag("SAI_").u32(uint32_t(col)).u32(uint32_t(row)).u32(uint32_t(type)).u32(0).u32(1).u32(0).u32(0).tag("sai_");
}

// What the writer stores for a map without boss images.
std::string emptyImageDatabase() {
  t_idb db = {};
  qv_file file;
  qv_bufferFile::openForWrite(file, nullptr, 1024);
  db.save(file, false);
  std::string bytes(reinterpret_cast<const char*>(file.data()), size_t(file.size()));
  file.close();
  return bytes;
}

std::string buildBody(const MapSpec& s) {
  Body b;
  int v = s.version;
  b.tag("MAP ").u32(uint32_t(v));
  if (v >= 14) b.u8(0);
  b.u8(0);
  if (v >= 9) b.u32(s.mapId);
  if (v >= 16) b.u32(0);
  if (v >= 8) b.u8(s.mode).zeros(128);
  if (v >= 13) b.u32(0).u32(0).u32(0);
  if (v >= 17) b.zeros(512);
  if (v >= 32) b.u32(0);
  if (v >= 3) b.u32(0);
  if (v >= 10) b.tag("CDLG").u8(0).tag("cdlg");
  b.tag("DECT").u32(0).tag("dect");
  b.u32(s.roomCount != ~0u ? s.roomCount : uint32_t(s.rooms.size()));
  for (const RoomSpec& r : s.rooms) {
    b.tag("ROOM").u32(uint32_t(r.x)).u32(uint32_t(r.y)).u32(uint32_t(r.z));
    b.tag("ATRI").u32(0).zeros(4).u8(1).u8(0).u8(0).u32(0).u8(0);
    if (v >= 7) b.u8(0);
    if (v >= 11) b.u32(0);
    if (v >= 15) b.u32(0);
    if (v >= 24) b.zeros(4);
    b.zeros(v >= 5 ? 20 : v >= 2 ? 16 : 0);
    b.tag("atri").tag("TILE").u32(PIEZA_FLOOR).zeros(125 * 4).tag("tile");
    b.tag("DECO");
    r.decos(b);
    b.tag("deco").tag("BLST");
    r.bichos(b);
    b.tag("blst").tag("SAIL");
    r.sais(b);
    b.tag("sail");
    if (v >= 10) {
      b.tag("CDLG");
      r.dialogs(b);
      b.tag("cdlg");
    }
    b.tag("room");
  }
  if (v >= 12) b.tag("LOCS").zeros(5 * LOCATION_MAX).tag("locs");
  b.tag("LFTS").u32(s.liftCount);
  if (s.lifts)
    s.lifts(b);
  else
    for (uint32_t i = 0; i < s.liftCount && i < 17; i++) b.tag("LIFT").zeros(24).tag("lift");
  b.tag("lfts");
  if (v >= 19) {
    b.tag("BICH");
    s.overrides(b);
    b.u32(0).tag("bich");
  }
  if (v >= 20) {
    b.tag("BOSS");
    if (v < 23) b.u32(0);
    b.zeros(48);
    int stepBytes = 20 + (v >= 27 ? 16 : 0) + (v >= 28 ? 32 : 0);
    for (int ai = 0; ai < 3; ai++) {
      if (v < 23) b.u32(0).u32(0);
      b.zeros((v == 20 ? 50 : 150) * stepBytes);
    }
    b.tag("boss");
  }
  if (v >= 33) b.tag("CBGS").u32(0).tag("cbgs");
  if (v >= 25) {
    b.tag("SKIN");
    b.b += emptyImageDatabase();
    if (v >= 26) b.zeros(12 * 14 * 4);
    b.tag("skin");
  }
  if (v >= 29) b.u32(0);
  if (v >= 31) b.u32(0);
  if (v == 30) b.u32(0).zeros(256);
  b.tag("map ");
  return b.b;
}

struct MapFileTest : ::testing::Test {
  worldMap& map = theWorldMap;
  void SetUp() override {
    freeMapContents(map);
    clearWorldMap(map);
    mapLoadSettings = {MAP_ID_MAIN, 0, 0};
    gameMode = 0;
    editModeWorld = 0;
    decoTypeNum = 0;
    bichoTypes.count = bichoTypesPristine.count = 10;
    saiTypes.count = 300;
  }
  void TearDown() override {
    bichoTypes.count = bichoTypesPristine.count = 0;
    saiTypes.count = 0;
    freeMapContents(map);
    clearWorldMap(map);
    gameMode = 0;
    editModeWorld = 0;
    decoTypeNum = 0;
  }

  // Every chunk, with values that tell the fields apart.
  void fillEveryChunk() {
    decoTypeNum = 3;
    allocDecoTypes(decoTypes);
    decoTypes.types[1] = decoType{1, 2, 3, 4, -5, 6, 7, 8, 9, 10, 11, 12, 13};
    map.mapId = MAP_ID_MAIN;
    map.extra = 0x01020304;
    map.editLocked = 0;
    map.settingA = 11, map.settingB = 12, map.settingC = 13;
    map.defaultKit = 1;
    map.startText = 321;
    map.bossMusic = 2;
    map.lastWord = 77;
    std::u16string name = wide("Sample"), name2 = wide("Second"), desc = wide("A description");
    wcopy(map.name, MAP_NAME_SIZE, name.c_str());
    wcopy(map.name2, MAP_NAME_SIZE, name2.c_str());
    wcopy(map.description, MAP_DESCRIPTION_SIZE, desc.c_str());
    setDialogParagraph(map.mapDialogs.dialogs[0], wide("Intro").c_str(), 1);
    map.mapDialogs.dialogs[0].flag = -3;

    int room = roomIndex(4, 5, 2);
    for (int i = 0; i < ROOM_PIEZAS; i++) map.piezas[room][i] = uint32_t(i) * 0x01010101u + 1;
    map.piezas[room][13] = withPiezaCode(PIEZA_FLOOR, LOCATION_STASH);
    roomRecord& r = map.rooms[room];
    r.tileset = 2;
    r.connections[0] = 1, r.connections[1] = 2, r.connections[2] = 3, r.connections[3] = 4;
    r.lampGroup = -2, r.noStaticLight = 1, r.music = 5, r.flags = 0x24, r.kind = 6, r.autodeco = 7;
    r.bossType = 8, r.plateStart = 9;
    r.settings[0] = 10, r.settings[1] = 11, r.settings[2] = 12, r.settings[3] = 13;
    for (int i = 0; i < 5; i++) r.settings5[i] = 100 + i;
    addDeco(map.decos[room], 10, 20, 0, 2, 0)->flags = 0x1005;
    addDeco(map.decos[room], 30, 40, 0, 1, 0);
    addBichoPlacement(map.bichos[room], 1008, 600, 5, 17);
    map.bichos[room].items[0].flags = 4;
    saiPlacement* s = addSaiPlacement(map.sais[room], 3, 4, 9, 2);
    s->param = 21, s->param2 = 22, s->count = 3, s->param3 = 1;
    addSaiPlacement(map.sais[room], 5, 4, 10, 0);
    setDialogParagraph(map.dialogs.edit(room).dialogs[5], wide("Hola").c_str(), 0);
    setDialogParagraph(map.dialogs.edit(room).dialogs[5], wide("Hello").c_str(), 1);
    map.lifts[0] = liftDef{1, 96, 160, 4, 5, 2};
    map.lifts[1] = liftDef{4, 10, 20, 3, 2, 1};
    map.liftCount = 2;
    map.piezas[roomIndex(0, 0, 9)][0] = PIEZA_WALL;
  }
};

TEST_F(MapFileTest, SaveLoadSaveGivesTheSameBytesAndEveryField) {
  fillEveryChunk();
  std::string first = saveToBytes(map);
  loadFromBytes(map, first);
  std::string second = saveToBytes(map);
  ASSERT_EQ(first.size(), second.size());
  EXPECT_TRUE(first == second);

  int room = roomIndex(4, 5, 2);
  EXPECT_EQ(map.rooms[room].lampGroup, -2);
  EXPECT_EQ(map.rooms[room].settings5[4], 104);
  EXPECT_EQ(map.piezas[room][125], 125u * 0x01010101u + 1);
  ASSERT_EQ(map.decos[room].count, 2);
  EXPECT_EQ(map.decos[room].items[0].flags, 0x1005);
  EXPECT_EQ(map.decos[room].items[1].y, 40.0f);
  EXPECT_EQ(decoTypes.types[1].offsetX, -5);
  EXPECT_EQ(decoTypes.types[1].locked, 13u);
  ASSERT_EQ(map.bichos[room].count, 1);
  EXPECT_EQ(map.bichos[room].items[0].homeX, 1008);
  EXPECT_EQ(map.bichos[room].items[0].flags, 4);
  ASSERT_EQ(map.sais[room].count, 2);
  EXPECT_EQ(map.sais[room].items[0].state, 2);  // stored as a negative type
  EXPECT_EQ(map.sais[room].items[0].type, 9);
  EXPECT_EQ(map.sais[room].items[1].count, 1);  // raised to 1 by the writer
  // The gap before dialog 5 closes: it comes back as dialog 0.
  EXPECT_EQ(std::u16string(getDialogParagraph(map.dialogs[room].dialogs[0], 1)), wide("Hello"));
  EXPECT_EQ(map.mapDialogs.dialogs[0].flag, -3);
  EXPECT_EQ(map.lifts[1].roomZ, 1);
  EXPECT_EQ(map.liftCount, 2);
  EXPECT_EQ(std::u16string(map.description), wide("A description"));
  EXPECT_EQ(map.startText, 321);
  EXPECT_EQ(map.lastWord, 77);
  int x, y, z, col, row;
  ASSERT_EQ(findLocation(LOCATION_STASH, &x, &y, &z, &col, &row, 0), 1);
  EXPECT_EQ((std::array{x, y, z, col, row}), (std::array{4, 5, 2, 2, 1}));
}

// A load over a loaded map releases every block the first held and leaves nothing of the rooms
// the second file lacks; a room both name holds the second file's alone.
TEST_F(MapFileTest, ALoadOverALoadedMapReleasesItAndKeepsNothingOfItsRooms) {
  fillEveryChunk();
  const std::string full = saveToBytes(map);
  MapSpec small;
  small.rooms.push_back(RoomSpec{});
  const std::string one = buildBody(small);
  loadFromBytes(map, one);
  const int smallBlocks = allocStats().count;
  const std::string smallSaved = saveToBytes(map);
  loadFromBytes(map, full);
  ASSERT_GT(allocStats().count, smallBlocks);
  loadFromBytes(map, one);
  EXPECT_EQ(allocStats().count, smallBlocks);

  const int room = roomIndex(4, 5, 2);
  EXPECT_TRUE(isRoomEmpty(map.piezas[room]));
  EXPECT_TRUE(isRoomEmpty(map.piezas[roomIndex(0, 0, 9)]));
  uint32_t water[WATER_BLOCK_WORDS];
  getRoomWaterTable(map, 4, 5, 2, water);
  EXPECT_EQ(water[0], 0u);
  EXPECT_EQ(map.decos[room].items, nullptr);
  EXPECT_EQ(map.bichos[room].items, nullptr);
  EXPECT_EQ(map.sais[room].items, nullptr);
  EXPECT_TRUE(isDialogSetEmpty(map.dialogs[room]));
  EXPECT_EQ(map.dialogs[room].dialogs[5].flag, 0);
  const roomRecord zero{};
  EXPECT_EQ(std::memcmp(&map.rooms[room], &zero, sizeof zero), 0);
  EXPECT_EQ(map.liftCount, 0);
  EXPECT_TRUE(isDialogSetEmpty(map.mapDialogs));
  EXPECT_EQ(map.trackedRoomCount, 1);
  EXPECT_TRUE(saveToBytes(map) == smallSaved);
}

// A loaded room's lists and texts are carved for the whole map, each just the size the file
// gave: the editor's additions keep what the file held, a text set again takes a full
// paragraph, and the next load releases every block of both kinds.
TEST_F(MapFileTest, TheEditorsChangesToALoadedRoomKeepItsRecordsAndGoWithTheNextLoad) {
  fillEveryChunk();
  const std::string bytes = saveToBytes(map);
  loadFromBytes(map, bytes);
  const int blocks = allocStats().count;
  const int room = roomIndex(4, 5, 2);

  addBichoPlacement(map.bichos[room], 10, 20, 5, 0);
  ASSERT_EQ(map.bichos[room].count, 2);
  EXPECT_EQ(map.bichos[room].items[0].homeX, 1008);
  ASSERT_NE(addSaiPlacement(map.sais[room], 7, 1, 3, 0), nullptr);
  ASSERT_EQ(map.sais[room].count, 3);
  EXPECT_EQ(map.sais[room].items[0].type, 9);
  EXPECT_EQ(map.sais[room].items[1].col, 5);

  dialogSet& set = map.dialogs.edit(room);
  insertDialog(set, 0);
  const std::u16string longest(DIALOG_PARAGRAPH_MAX, u'w');
  setDialogParagraph(set.dialogs[1], longest.c_str(), 0);
  setDialogParagraph(set.dialogs[1], u"Hallo", 2);
  EXPECT_EQ(std::u16string(dialogParagraph(set.dialogs[1], 0)), longest);
  EXPECT_EQ(std::u16string(dialogParagraph(set.dialogs[1], 1)), u"Hello");
  EXPECT_EQ(std::u16string(dialogParagraph(set.dialogs[1], 2)), u"Hallo");
  setDialogParagraph(set.dialogs[2], u"Zwei", 1);
  removeDialog(set, 1);
  EXPECT_EQ(std::u16string(dialogParagraph(set.dialogs[1], 1)), u"Zwei");

  const std::string edited = saveToBytes(map);
  loadFromBytes(map, bytes);
  EXPECT_EQ(allocStats().count, blocks) << "every list and text of the edited map released";
  EXPECT_TRUE(saveToBytes(map) == bytes);
  loadFromBytes(map, edited);
  EXPECT_EQ(map.bichos[room].count, 2);
  EXPECT_EQ(map.sais[room].count, 3);
  EXPECT_EQ(std::u16string(dialogParagraph(map.dialogs[room].dialogs[0], 1)), u"Zwei");
}

// A room the editor changed owns its lists and texts rather than borrowing them from the loaded
// map: the next load releases them whether its file names the room again or not, also when that
// file names another room twice (the second naming stands) or a load stops half way before it.
TEST_F(MapFileTest, TheNextLoadReleasesAnEditedRoomWhereverItsFileNamesIt) {
  fillEveryChunk();
  const std::string full = saveToBytes(map);
  const int room = roomIndex(4, 5, 2);
  RoomSpec first;
  first.bichos = [](Body& b) {
    b.u32(1);
    bichoRecord(b, 10, 20, 3, 0);
  };
  first.sais = [](Body& b) {
    b.u32(2);
    saiRecord(b, 1, 3);
    saiRecord(b, 2, 4);
  };
  first.dialogs = [](Body& b) {
    b.u8(1).u8(3).u8(0).u8(1).u8(1).u32(5);
    for (char c : std::string("first")) b.u8(uint8_t(c)).u8(0);
  };
  RoomSpec second;
  second.sais = [](Body& b) {
    b.u32(1);
    saiRecord(b, 6, 7);
  };
  MapSpec once, twice, stops;
  once.rooms = {second};
  twice.rooms = {first, second};
  stops.rooms = {second};
  stops.rooms[0].dialogs = [](Body& b) { b.u8(1).u8(12).u8(0).u8(0); };
  loadFromBytes(map, buildBody(once));
  const int onceBlocks = allocStats().count;
  const std::string onceSaved = saveToBytes(map);
  loadFromBytes(map, full);
  const int fullBlocks = allocStats().count;
  auto edit = [&] {
    addBichoPlacement(map.bichos[room], 10, 20, 5, 0);
    ASSERT_NE(addSaiPlacement(map.sais[room], 7, 1, 3, 0), nullptr);
    ASSERT_NE(addDeco(map.decos[room], 50, 60, 0, 1, 0), nullptr);
    setDialogParagraph(map.dialogs.edit(room).dialogs[5], u"Edited", 2);
    ASSERT_GT(allocStats().count, fullBlocks);
  };
  auto expectOnlyOnce = [&](const char* what) {
    EXPECT_EQ(allocStats().count, onceBlocks) << what;
    EXPECT_TRUE(saveToBytes(map) == onceSaved) << what;
    EXPECT_EQ(map.decos[room].items, nullptr) << what;
    EXPECT_EQ(map.bichos[room].items, nullptr) << what;
    EXPECT_EQ(map.sais[room].items, nullptr) << what;
    EXPECT_TRUE(isDialogSetEmpty(map.dialogs[room])) << what;
    const roomRecord zero{};
    EXPECT_EQ(std::memcmp(&map.rooms[room], &zero, sizeof zero), 0) << what;
    EXPECT_TRUE(isRoomEmpty(map.piezas[room])) << what;
  };

  edit();
  loadFromBytes(map, full);
  EXPECT_EQ(allocStats().count, fullBlocks) << "named again";
  EXPECT_TRUE(saveToBytes(map) == full) << "named again";

  edit();
  loadFromBytes(map, buildBody(twice));
  expectOnlyOnce("not named, another room named twice");
  const int other = roomIndex(1, 2, 0);
  ASSERT_EQ(map.sais[other].count, 1);
  EXPECT_EQ(map.sais[other].items[0].col, 6);
  EXPECT_EQ(map.bichos[other].count, 0);
  EXPECT_TRUE(isDialogSetEmpty(map.dialogs[other]));

  loadFromBytes(map, full);
  edit();
  EXPECT_APP_ERROR(loadFromBytes(map, buildBody(stops)), "map is damaged");
  loadFromBytes(map, buildBody(once));
  expectOnlyOnce("after a load that stopped half way");
}

// A load that stops half way over a loaded map leaves nothing that clearing the map misses: the
// first map's rooms stay listed until the second has named its own, and a room's dialogs read
// before the stop are released by the next load, which finds that room's set empty.
TEST_F(MapFileTest, ALoadThatStopsHalfWayLeavesNothingAClearMisses) {
  fillEveryChunk();
  loadFromBytes(map, saveToBytes(map));
  MapSpec damaged;
  damaged.rooms.push_back(RoomSpec{});
  damaged.rooms[0].dialogs = [](Body& b) {
    b.u8(2).u8(0).u8(0).u8(1).u8(1).u32(4);
    for (char c : std::string("lost")) b.u8(uint8_t(c)).u8(0);
    b.u8(12).u8(0).u8(0);
  };
  EXPECT_APP_ERROR(loadFromBytes(map, buildBody(damaged)), "map is damaged");
  MapSpec plain;
  plain.rooms.push_back(RoomSpec{});
  loadFromBytes(map, buildBody(plain));
  EXPECT_TRUE(isDialogSetEmpty(map.dialogs[roomIndex(1, 2, 0)]));
  EXPECT_EQ(getDialogParagraph(map.dialogs[roomIndex(1, 2, 0)].dialogs[0], -1), nullptr);
  EXPECT_APP_ERROR(loadFromBytes(map, buildBody(damaged)), "map is damaged");
  freeMapContents(map);
  clearWorldMap(map);
  for (int room = 0; room < MAP_ROOM_COUNT; room++) {
    ASSERT_TRUE(isRoomEmpty(map.piezas[room])) << room;
  }
}

// A shared map's skins may hold any word: the reader keeps each near the image, so that the
// boxes and centres summed from them stay inside an int32; what the editor makes reads as saved.
TEST_F(MapFileTest, SkinWordsReadFromAFileStayNearTheImage) {
  fillEveryChunk();
  const struct {
    int32_t stored, read;
  } cases[] = {{INT32_MAX, BOSS_SKIN_WORD_LIMIT}, {INT32_MIN, -BOSS_SKIN_WORD_LIMIT},
               {BOSS_SKIN_WORD_LIMIT + 1, BOSS_SKIN_WORD_LIMIT}, {-300, -300}, {900, 900}, {56, 56}, {0, 0}};
  for (int k = 0; k < BOSS_SKIN_MAX; k++)
    for (int w = 0; w < BOSS_SKIN_WORDS; w++)
      bossSkins[k].words[w] = cases[size_t(k * BOSS_SKIN_WORDS + w) % std::size(cases)].stored;
  const std::string bytes = saveToBytes(map);
  std::memset(bossSkins, 0, sizeof bossSkins);
  loadFromBytes(map, bytes);
  for (int k = 0; k < BOSS_SKIN_MAX; k++)
    for (int w = 0; w < BOSS_SKIN_WORDS; w++) {
      const auto& c = cases[size_t(k * BOSS_SKIN_WORDS + w) % std::size(cases)];
      EXPECT_EQ(bossSkins[k].words[w], c.read) << "skin " << k << " word " << w << " stored " << c.stored;
    }
  std::memset(bossSkins, 0, sizeof bossSkins);
}

// The three boss scripts read back field by field, each comment closed within its array even
// when the file fills it to the last byte.
TEST_F(MapFileTest, BossScriptsReadBackWithTheirCommentsClosed) {
  fillEveryChunk();
  for (int i = 0; i < BOSS_AI_COUNT * BOSS_STEP_MAX; i++) {
    bossStep& step = bossAiScripts[i];
    step.kind = i % 7;
    for (int k = 0; k < 8; k++) step.p[k] = i * 8 + k - 1000;
    for (int c = 0; c < BOSS_STEP_COMMENT_SIZE; c++) step.comment[c] = char('a' + (i + c) % 26);
  }
  const std::string bytes = saveToBytes(map);
  std::memset(bossAiScripts, 0x55, sizeof bossAiScripts);
  loadFromBytes(map, bytes);
  for (int i = 0; i < BOSS_AI_COUNT * BOSS_STEP_MAX; i++) {
    const bossStep& step = bossAiScripts[i];
    ASSERT_EQ(step.kind, i % 7) << i;
    for (int k = 0; k < 8; k++) ASSERT_EQ(step.p[k], i * 8 + k - 1000) << i << " " << k;
    std::string want;
    for (int c = 0; c < BOSS_STEP_COMMENT_SIZE - 1; c++) want += char('a' + (i + c) % 26);
    ASSERT_EQ(std::string(step.comment), want) << i;
  }
  std::memset(bossAiScripts, 0, sizeof bossAiScripts);
}

TEST_F(MapFileTest, TheEnvelopeRoundTripsThroughTheDisk) {
  TempWorkDir dir;
  fillEveryChunk();
  std::string body = saveToBytes(map);
  ASSERT_EQ(saveMapFile(map, "round.dat"), 1);
  freeMapContents(map);
  clearWorldMap(map);
  ASSERT_EQ(loadMapFile(map, "round.dat"), 1);
  EXPECT_TRUE(saveToBytes(map) == body);
  EXPECT_EQ(loadMapFile(map, "missing.dat"), 0);
}

TEST_F(MapFileTest, EmptyRoomsAreNotStored) {
  map.mapId = MAP_ID_MAIN;
  bichoTypes.count = bichoTypesPristine.count = 1;  // no type that could carry overrides
  std::string bytes = saveToBytes(map);
  // Byte for byte what an independent writer of the layout gives for a map without rooms.
  EXPECT_TRUE(bytes == buildBody(MapSpec{}));
  loadFromBytes(map, bytes);
  for (int i = 0; i < MAP_ROOM_COUNT; i++) ASSERT_TRUE(isRoomEmpty(map.piezas[i]));
  EXPECT_TRUE(saveToBytes(map) == bytes);
}

TEST_F(MapFileTest, OldVersionsLoadUnderTheirConditions) {
  for (int version = 1; version <= MAP_FILE_VERSION; version++) {
    MapSpec s;
    s.version = version;
    s.rooms.push_back(RoomSpec{});
    s.rooms[0].bichos = [version](Body& b) { b.u32(1); bichoRecord(b, 100, 200, 3, -1, version); };
    mapLoadSettings.expectedMapId = version >= 9 ? MAP_ID_MAIN : 0;
    loadFromBytes(map, buildBody(s));
    int room = roomIndex(1, 2, 0);
    ASSERT_EQ(map.bichos[room].count, 1) << "version " << version;
    EXPECT_EQ(map.bichos[room].items[0].param, 0) << version;  // -1 becomes 0
    EXPECT_EQ(map.piezas[room][0], PIEZA_FLOOR) << version;
    EXPECT_EQ(map.rooms[room].lampGroup, 1) << version;
  }
}

TEST_F(MapFileTest, AVersionEightFileHasNoMapId) {
  MapSpec s;
  s.version = 8;
  std::string body = buildBody(s);
  EXPECT_APP_ERROR(loadFromBytes(map, body), "error when loading map: incorrect map");
  mapLoadSettings.expectedMapId = 0;
  loadFromBytes(map, body);
  EXPECT_EQ(map.mapId, 0);
}

TEST_F(MapFileTest, PlacementBoundsDropRecordsAndKeepTheOrder) {
  MapSpec s;
  s.rooms.push_back(RoomSpec{});
  s.rooms[0].bichos = [](Body& b) {
    b.u32(5);
    bichoRecord(b, 1008, 600, 1, 0);
    bichoRecord(b, 1009, 0, 2, 0);
    bichoRecord(b, 0, 601, 3, 0);
    bichoRecord(b, -1, 0, 4, 0);
    bichoRecord(b, 7, 8, 5, 1);
  };
  loadFromBytes(map, buildBody(s));
  const bichoPlacementList& list = map.bichos[roomIndex(1, 2, 0)];
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(list.items[0].type, 1);
  EXPECT_EQ(list.items[1].type, 5);
}

TEST_F(MapFileTest, ASailChunkOfSeventyKeepsSixtyFourAndNegativeTypesMeanLit) {
  // Seventy, and a chunk of just the sixty-four a list keeps.
  for (const int records : {70, 64}) {
    SCOPED_TRACE(records);
    MapSpec s;
    s.rooms.push_back(RoomSpec{});
    s.rooms[0].sais = [records](Body& b) {
      b.u32(uint32_t(records));
      saiRecord(b, 0, -12);
      saiRecord(b, 1, -224);
      // Every pieza of the room's six rows can hold one.
      for (int i = 2; i < records; i++) saiRecord(b, i % ROOM_COLS, 3, i / ROOM_COLS % ROOM_ROWS);
    };
    loadFromBytes(map, buildBody(s));
    const saiPlacementList& list = map.sais[roomIndex(1, 2, 0)];
    ASSERT_EQ(list.count, 64);
    EXPECT_EQ(list.items[0].type, 12);
    EXPECT_EQ(list.items[0].state, 2);
    EXPECT_EQ(list.items[1].type, 224);
    EXPECT_EQ(list.items[1].state, 0);
    EXPECT_EQ(list.items[63].col, 63 % ROOM_COLS);
    EXPECT_EQ(list.items[63].row, 63 / ROOM_COLS);
    // The room's far corner is a place too.
    EXPECT_EQ(list.items[20].col, 20);
    EXPECT_EQ(list.items[41].row, 1);
    EXPECT_EQ(list.items[5].count, 1);
  }
}

// A room's lamp group 0 reads as 1 while the map is edited (so that a room the editor starts
// shows as it will read), in the record's older forms and its fixed one.
TEST_F(MapFileTest, LampGroupZeroReadsAsOneWhileTheMapIsEdited) {
  for (const int version : {23, MAP_FILE_VERSION}) {
    MapSpec s;
    s.version = version;
    s.rooms.push_back(RoomSpec{});
    std::string body = buildBody(s);
    const size_t record = body.find("ATRI");
    ASSERT_NE(record, std::string::npos);
    body[record + 12] = 0;  // after the tag, the tileset and the connections
    for (const int edit : {0, 1}) {
      editModeWorld = edit;
      loadFromBytes(map, body);
      EXPECT_EQ(map.rooms[roomIndex(1, 2, 0)].lampGroup, edit) << version << " edit " << edit;
      EXPECT_EQ(map.rooms[roomIndex(1, 2, 0)].noStaticLight, 0) << version;
    }
  }
}

TEST_F(MapFileTest, ASinglePlayerLoadKeepsTheCurrentDifficulty) {
  map.difficulty = 2;
  fillEveryChunk();
  std::string bytes = saveToBytes(map);
  bytes[9] = 3;  // the difficulty byte
  map.difficulty = 1;
  loadFromBytes(map, bytes);
  EXPECT_EQ(map.difficulty, 1);
  gameMode = 1;
  loadFromBytes(map, bytes);
  EXPECT_EQ(map.difficulty, 3);
}

TEST_F(MapFileTest, LongParagraphsAreCutAndDialogNumbersChecked) {
  MapSpec s;
  s.rooms.push_back(RoomSpec{});
  s.rooms[0].dialogs = [](Body& b) {
    b.u8(1).u8(2).u8(0).u8(1).u8(1).u32(600);
    for (int i = 0; i < 600; i++) b.u8('a' + i % 26).u8(0);
  };
  loadFromBytes(map, buildBody(s));
  const wchar* text = getDialogParagraph(map.dialogs[roomIndex(1, 2, 0)].dialogs[2], 1);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(wlen(text), DIALOG_PARAGRAPH_MAX);
}

// A paragraph of any length comes back whole and closed: the short ones and those around each
// step of the copy, up to the longest kept.
TEST_F(MapFileTest, ParagraphsOfEveryLengthReadBackWhole) {
  const std::array<int, DIALOG_LANGUAGE_MAX> lengths = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 23, 24, 31, 32, 33, 100, 510, 511};
  auto text = [](int slot, int length) {
    std::u16string t;
    for (int i = 0; i < length; i++) t += char16_t('a' + (i + slot) % 26);
    return t;
  };
  MapSpec s;
  s.rooms.push_back(RoomSpec{});
  s.rooms[0].dialogs = [&](Body& b) {
    b.u8(1).u8(0).u8(0).u8(DIALOG_LANGUAGE_MAX);
    for (int slot = 0; slot < DIALOG_LANGUAGE_MAX; slot++) {
      b.u8(slot).u32(lengths[slot]);
      for (char16_t c : text(slot, lengths[slot])) b.u16(c);
    }
  };
  loadFromBytes(map, buildBody(s));
  const dialog& d = map.dialogs[roomIndex(1, 2, 0)].dialogs[0];
  for (int slot = 0; slot < DIALOG_LANGUAGE_MAX; slot++) {
    const wchar* got = dialogParagraph(d, slot);
    ASSERT_NE(got, nullptr) << slot;
    EXPECT_EQ(std::u16string(got), text(slot, lengths[slot])) << slot;
  }
}

// Decorations of a type outside the table are dropped and the others keep their order; a list
// holds what the file gave (in the editor, the room's full capacity), the rest zeroed.
TEST_F(MapFileTest, DecorationsOfUnknownTypesAreDroppedInOrder) {
  decoTypeNum = 5;
  MapSpec s;
  s.rooms.push_back(RoomSpec{});
  s.rooms[0].decos = [](Body& b) {
    const struct { uint16_t type; float x; } items[] = {{1, 10}, {7, 20}, {2, 30}, {0xFFFF, 40}, {5, 50}, {4, 60}};
    b.u32(uint32_t(std::size(items)));
    for (const auto& d : items) {
      uint32_t x, y;
      const float fy = d.x + 1;
      std::memcpy(&x, &d.x, 4);
      std::memcpy(&y, &fy, 4);
      b.u16(d.type).u16(uint16_t(d.type * 3)).u32(x).u32(y);
    }
  };
  for (const int edit : {0, 1}) {
    editModeWorld = edit;
    loadFromBytes(map, buildBody(s));
    const decoList& list = map.decos[roomIndex(1, 2, 0)];
    ASSERT_EQ(list.count, 3) << edit;
    EXPECT_EQ(list.capacity, edit ? DECOMAX : 6);
    const struct { int type; float x; } kept[] = {{1, 10}, {2, 30}, {4, 60}};
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(list.items[i].type, kept[i].type) << i;
      EXPECT_EQ(list.items[i].flags, kept[i].type * 3) << i;
      EXPECT_EQ(list.items[i].x, kept[i].x) << i;
      EXPECT_EQ(list.items[i].y, kept[i].x + 1) << i;
    }
    for (int i = 3; i < list.capacity; i++) EXPECT_EQ(list.items[i].type | list.items[i].flags, 0) << i;
  }
  // Items all of known types: the list holds them all, with the full capacity in the editor and,
  // outside game mode 0, in the rooms of rows 0 and 1.
  s.rooms[0].decos = [](Body& b) {
    b.u32(4);
    for (uint16_t type = 0; type < 4; type++) b.u16(type).u16(uint16_t(type + 10)).u32(0).u32(0);
  };
  struct { int edit; uint32_t mode; int y; int capacity; } lists[] = {
      {0, 0, 0, 4}, {0, 1, 2, 4}, {0, 1, 1, DECOMAX}, {0, 2, 0, DECOMAX}, {1, 0, 2, DECOMAX}};
  for (const auto& c : lists) {
    SCOPED_TRACE(testing::Message() << "edit " << c.edit << " mode " << c.mode << " row " << c.y);
    editModeWorld = c.edit;
    gameMode = c.mode;
    s.rooms[0].y = c.y;
    loadFromBytes(map, buildBody(s));
    const decoList& list = map.decos[roomIndex(1, c.y, 0)];
    ASSERT_EQ(list.count, 4);
    EXPECT_EQ(list.capacity, c.capacity);
    for (int i = 0; i < 4; i++) EXPECT_EQ(list.items[i].flags, i + 10) << i;
    for (int i = 4; i < list.capacity; i++) EXPECT_EQ(list.items[i].type | list.items[i].flags, 0) << i;
  }
}

// A dialog number met twice keeps only its second texts, a slot met twice its second text, and a
// slot above the last is read and dropped; a slot after others reaches past them. None of the
// replaced texts stays allocated.
TEST_F(MapFileTest, ADialogReadTwiceKeepsItsSecondTexts) {
  auto text = [](Body& b, int slot, const char* t) {
    b.u8(uint8_t(slot)).u32(uint32_t(std::strlen(t)));
    for (const char* c = t; *c; c++) b.u8(uint8_t(*c)).u8(0);
  };
  MapSpec s;
  s.rooms.push_back(RoomSpec{});
  s.rooms[0].dialogs = [&](Body& b) {
    b.u8(3);
    b.u8(2).u8(1).u8(2);
    text(b, 0, "uno");
    text(b, 1, "one");
    b.u8(2).u8(5).u8(3);
    text(b, 1, "first");
    text(b, 1, "two");
    text(b, 25, "lost");
    b.u8(4).u8(0).u8(2);
    text(b, 3, "four");
    text(b, 7, "seven");
  };
  const std::string body = buildBody(s);
  loadFromBytes(map, body);
  const int blocks = allocStats().count;
  const dialog& two = map.dialogs[roomIndex(1, 2, 0)].dialogs[2];
  EXPECT_EQ(dialogParagraph(two, 0), nullptr);
  ASSERT_NE(dialogParagraph(two, 1), nullptr);
  EXPECT_EQ(std::u16string(dialogParagraph(two, 1)), u"two");
  EXPECT_EQ(two.flag, 5);
  for (int slot = 2; slot < DIALOG_LANGUAGE_MAX; slot++) EXPECT_EQ(dialogParagraph(two, slot), nullptr) << slot;
  // A later slot beyond the slots read before it: the first stays, every other slot is empty.
  const dialog& four = map.dialogs[roomIndex(1, 2, 0)].dialogs[4];
  for (int slot = 0; slot < DIALOG_LANGUAGE_MAX; slot++) {
    const wchar* got = dialogParagraph(four, slot);
    const char16_t* want = slot == 3 ? u"four" : slot == 7 ? u"seven" : nullptr;
    EXPECT_EQ(std::u16string(got ? got : u"-"), std::u16string(want ? want : u"-")) << slot;
  }
  EXPECT_EQ(std::u16string(getDialogParagraph(four, -1)), u"four");
  loadFromBytes(map, body);
  EXPECT_EQ(allocStats().count, blocks);
}

// A room's dialogs read by a map load come out as the chunk's own reader gives them, whatever
// their shape: the shapes nearly every map holds and those that stray from them after a dialog or
// a text was already taken (slots out of order, a slot past the last, a number twice or outside
// the set, a text too long), and chunks that end early or with a wrong tag.
TEST_F(MapFileTest, RoomDialogsOfEveryShapeReadAsTheChunksOwnReader) {
  auto text = [](Body& b, int slot, const char* t) {
    b.u8(uint8_t(slot)).u32(uint32_t(std::strlen(t)));
    for (const char* c = t; *c; c++) b.u8(uint8_t(*c)).u8(0);
  };
  struct Shape {
    const char* name;
    std::function<void(Body&)> chunk;  // what lies between the chunk's two tags
    const char* fatal;                 // the load's fatal text, or null
  };
  const Shape shapes[] = {
      {"none", [](Body& b) { b.u8(0); }, nullptr},
      {"one line", [&](Body& b) { b.u8(1).u8(0).u8(4).u8(1); text(b, 1, "Hello there."); }, nullptr},
      {"flags alone", [](Body& b) { b.u8(2).u8(3).u8(-2).u8(0).u8(11).u8(7).u8(0); }, nullptr},
      {"empty text", [&](Body& b) { b.u8(1).u8(5).u8(0).u8(1); text(b, 0, ""); }, nullptr},
      {"two dialogs, gaps",
       [&](Body& b) {
         b.u8(2).u8(9).u8(1).u8(3);
         text(b, 0, "cero");
         text(b, 4, "four");
         text(b, 19, "last");
         b.u8(0).u8(2).u8(1);
         text(b, 2, "dos");
       },
       nullptr},
      {"slots out of order",
       [&](Body& b) {
         b.u8(2).u8(1).u8(0).u8(1);
         text(b, 1, "kept");
         b.u8(3).u8(0).u8(2);
         text(b, 5, "five");
         text(b, 2, "two");
       },
       nullptr},
      {"a slot met twice", [&](Body& b) { b.u8(1).u8(0).u8(0).u8(2); text(b, 1, "first"); text(b, 1, "second"); }, nullptr},
      {"a slot past the last", [&](Body& b) { b.u8(1).u8(0).u8(0).u8(2); text(b, 1, "one"); text(b, 20, "lost"); }, nullptr},
      {"a number twice",
       [&](Body& b) {
         b.u8(2).u8(6).u8(1).u8(1);
         text(b, 0, "old");
         b.u8(6).u8(2).u8(1);
         text(b, 3, "new");
       },
       nullptr},
      {"a text too long",
       [&](Body& b) {
         b.u8(2).u8(1).u8(0).u8(1);
         text(b, 1, "short");
         b.u8(2).u8(0).u8(1).u8(1).u32(520);
         for (int i = 0; i < 520; i++) b.u8('a' + i % 26).u8(0);
       },
       nullptr},
      {"a number outside", [&](Body& b) { b.u8(2).u8(1).u8(0).u8(1); text(b, 1, "one"); b.u8(12).u8(0).u8(0); }, "map is damaged"},
      {"a text past the end", [&](Body& b) { b.u8(1).u8(1).u8(0).u8(1).u8(1).u32(0x40000000); }, "map is damaged"},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    Body chunk;
    chunk.tag("CDLG");
    shape.chunk(chunk);
    chunk.tag("cdlg");
    MapSpec s;
    s.rooms.push_back(RoomSpec{});
    s.rooms[0].dialogs = shape.chunk;
    // The chunk's own reader, on a set of its own.
    dialogSet want = {};
    qv_file file;
    qv_bufferFile::openForRead(file, chunk.b.data(), int(chunk.b.size()));
    if (shape.fatal) {
      EXPECT_APP_ERROR(readDialogs(want, file), shape.fatal);
      file.close();
      EXPECT_APP_ERROR(loadFromBytes(map, buildBody(s)), shape.fatal);
      freeDialogSet(want);
      continue;
    }
    readDialogs(want, file);
    file.close();
    // Loaded over a map whose room held other dialogs, then over itself.
    for (int pass = 0; pass < 2; pass++) {
      if (pass == 0) {
        MapSpec before;
        before.rooms.push_back(RoomSpec{});
        before.rooms[0].dialogs = [&](Body& b) { b.u8(2).u8(6).u8(9).u8(1); text(b, 0, "gone"); b.u8(11).u8(8).u8(0); };
        loadFromBytes(map, buildBody(before));
      }
      loadFromBytes(map, buildBody(s));
      const dialogSet& got = map.dialogs[roomIndex(1, 2, 0)];
      for (int k = 0; k < DIALOG_SET_SIZE; k++) {
        EXPECT_EQ(got.dialogs[k].flag, want.dialogs[k].flag) << pass << " dialog " << k;
        for (int slot = 0; slot < DIALOG_LANGUAGE_MAX; slot++) {
          const wchar* a = dialogParagraph(got.dialogs[k], slot);
          const wchar* b = dialogParagraph(want.dialogs[k], slot);
          EXPECT_EQ(std::u16string(a ? a : u"(none)"), std::u16string(b ? b : u"(none)"))
              << pass << " dialog " << k << " slot " << slot;
        }
      }
    }
    freeDialogSet(want);
  }
}

// The reader takes a room's head and its records in one check of their bytes; a tag there in
// another case reads as the tag, and any other tag still ends with its fatal text.
TEST_F(MapFileTest, TagsInsideARoomReadInAnyCaseAndAWrongOneIsFatal) {
  fillEveryChunk();
  const std::string bytes = saveToBytes(map);
  std::string mixed = bytes;
  for (const char* tag : {"ROOM", "ATRI", "tile", "SAI_", "DECO", "BLST", "sail", "CDLG", "room"}) {
    const size_t at = mixed.find(tag);
    ASSERT_NE(at, std::string::npos) << tag;
    for (size_t i = at; i < at + 4; i++)
      if (std::isalpha(static_cast<unsigned char>(mixed[i]))) mixed[i] = char(mixed[i] ^ 0x20);
  }
  loadFromBytes(map, mixed);
  EXPECT_TRUE(saveToBytes(map) == bytes);

  struct Case {
    const char* tag;
    const char* text;
  } cases[] = {{"ATRI", "Header ATRI no coincide"}, {"atri", "footer atri no coincide"},
               {"TILE", "Header TILE no coincide"}, {"sai_", "footer sai_ no coincide"},
               {"blst", "footer blst no coincide"}, {"cdlg", "footer cdlg no coincide"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    std::string damaged = bytes;
    damaged[damaged.find(c.tag) + 3] = 'X';
    EXPECT_APP_ERROR(loadFromBytes(map, damaged), c.text);
  }
}

// Each damaged body and the fatal text it must end with.
TEST_F(MapFileTest, DamagedFilesEndWithTheirFatalText) {
  struct Case {
    const char* what;
    std::function<void(MapSpec&)> damage;
    const char* text;
  } cases[] = {
      {"wrong id", [](MapSpec& s) { s.mapId = 5; }, "error when loading map: incorrect map"},
      {"wrong game mode", [](MapSpec& s) { s.mode = 3; }, "error when loading map: incorrect game mode"},
      {"room x 16", [](MapSpec& s) { s.rooms[0].x = 16; }, "map is damaged"},
      {"room y 16", [](MapSpec& s) { s.rooms[0].y = 16; }, "map is damaged"},
      {"room z 10", [](MapSpec& s) { s.rooms[0].z = 10; }, "map is damaged"},
      {"room count past the end", [](MapSpec& s) { s.roomCount = 3000; }, "map is damaged"},
      {"room count over the bytes", [](MapSpec& s) { s.roomCount = 100; }, "map is damaged"},
      {"17 lifts", [](MapSpec& s) { s.liftCount = 17; }, "map is damaged"},
      {"65 creatures", [](MapSpec& s) { s.rooms[0].bichos = [](Body& b) { b.u32(65); }; },
       "Cargando demasiados bichos"},
      {"sai count over the bytes", [](MapSpec& s) { s.rooms[0].sais = [](Body& b) { b.u32(0x40000000); }; },
       "map is damaged"},
      {"dialog number 12", [](MapSpec& s) { s.rooms[0].dialogs = [](Body& b) { b.u8(1).u8(12).u8(0).u8(0); }; },
       "map is damaged"},
      {"paragraph over the bytes",
       [](MapSpec& s) { s.rooms[0].dialogs = [](Body& b) { b.u8(1).u8(0).u8(0).u8(1).u8(1).u32(0x7FFFFFFF); }; },
       "map is damaged"},
      {"override of a type outside the table", [](MapSpec& s) { s.overrides = [](Body& b) { b.u32(10); }; },
       "map is damaged"},
      {"sai type outside the table", [](MapSpec& s) { s.rooms[0].sais = [](Body& b) { b.u32(1); saiRecord(b, 0, 300); }; },
       "map is damaged"},
      {"lit sai type outside the table",
       [](MapSpec& s) { s.rooms[0].sais = [](Body& b) { b.u32(1); saiRecord(b, 0, INT32_MIN); }; }, "map is damaged"},
      // A sai's place outside the room's 21 x 6 piezas: its pixels would overflow.
      {"sai column 21", [](MapSpec& s) { s.rooms[0].sais = [](Body& b) { b.u32(1); saiRecord(b, 21, 0); }; },
       "map is damaged"},
      {"sai column -1", [](MapSpec& s) { s.rooms[0].sais = [](Body& b) { b.u32(1); saiRecord(b, -1, 0); }; },
       "map is damaged"},
      {"sai column 1852403555",
       [](MapSpec& s) { s.rooms[0].sais = [](Body& b) { b.u32(1); saiRecord(b, 1852403555, 0); }; }, "map is damaged"},
      {"sai row 6", [](MapSpec& s) { s.rooms[0].sais = [](Body& b) { b.u32(1); saiRecord(b, 0, 0, 6); }; },
       "map is damaged"},
      {"sai row -1 after a sound one",
       [](MapSpec& s) {
         s.rooms[0].sais = [](Body& b) {
           b.u32(2);
           saiRecord(b, 20, 0, 5);
           saiRecord(b, 3, 0, -1);
         };
       },
       "map is damaged"},
      // A lift outside the map or its room: its shaft's rooms would be counted past the map.
      {"lift in room x 16", [](MapSpec& s) { s.liftCount = 1; s.lifts = [](Body& b) { liftRecord(b, 16, 0, 0, 0, 0); }; },
       "map is damaged"},
      {"lift in room y -1", [](MapSpec& s) { s.liftCount = 1; s.lifts = [](Body& b) { liftRecord(b, 0, -1, 0, 0, 0); }; },
       "map is damaged"},
      {"lift on level 10", [](MapSpec& s) { s.liftCount = 1; s.lifts = [](Body& b) { liftRecord(b, 0, 0, 10, 0, 0); }; },
       "map is damaged"},
      {"lift at x 1009", [](MapSpec& s) { s.liftCount = 1; s.lifts = [](Body& b) { liftRecord(b, 0, 0, 0, 1009, 0); }; },
       "map is damaged"},
      {"lift at y 2147483647 after a sound one",
       [](MapSpec& s) {
         s.liftCount = 2;
         s.lifts = [](Body& b) {
           liftRecord(b, 15, 15, 9, 1008, 600);
           liftRecord(b, 0, 15, 0, 96, INT32_MAX);
         };
       },
       "map is damaged"},
      {"wrong record tag", [](MapSpec& s) { s.rooms[0].sais = [](Body& b) { b.u32(1).tag("SAIX"); }; },
       "Header SAI_ no coincide"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapSpec s;
    s.rooms.push_back(RoomSpec{});
    c.damage(s);
    EXPECT_APP_ERROR(loadFromBytes(map, buildBody(s)), c.text);
  }
  // A closing tag out of place.
  std::string body = buildBody(MapSpec{});
  body.replace(body.size() - 4, 4, "mop ");
  EXPECT_APP_ERROR(loadFromBytes(map, body), "footer map  no coincide");
  // The DECT and DECO counts past the end of the file.
  MapSpec s;
  std::string dect = buildBody(s);
  size_t at = dect.find("DECT");
  dect[at + 7] = 0x10;
  EXPECT_APP_ERROR(loadFromBytes(map, dect), "map is damaged");
  s.rooms.push_back(RoomSpec{});
  std::string deco = buildBody(s);
  at = deco.find("DECO");
  deco[at + 7] = 0x10;
  EXPECT_APP_ERROR(loadFromBytes(map, deco), "map is damaged");
}

TEST_F(MapFileTest, AByteFlippedUnderTheFooterIsDamaged) {
  TempWorkDir dir;
  fillEveryChunk();
  std::string body = saveToBytes(map);
  qv_file out;
  ASSERT_TRUE(out.openWrite("flip.dat"));
  out.write(body.data(), int(body.size()));
  crcFileAppend(out);
  // Change one body byte after the footer was computed, then pack as usual.
  out.start[200] ^= 0x40;
  out.pack();
  ASSERT_TRUE(out.close());
  EXPECT_APP_ERROR(loadMapFile(map, "flip.dat"), "map is damaged");
}

// A byte damaged in the packed file itself stops in the unpacking, before the map is parsed.
TEST_F(MapFileTest, AByteFlippedInThePackedFileIsADecodeError) {
  TempWorkDir dir;
  fillEveryChunk();
  ASSERT_TRUE(saveMapFile(map, "packed.dat"));
  std::string packed = readFileBytes("packed.dat");
  ASSERT_GT(packed.size(), 400u);
  for (size_t at : {size_t(0), packed.size() / 2}) {
    std::string damaged = packed;
    damaged[at] = char(damaged[at] ^ 0x40);
    writeFileBytes("damaged.dat", damaged);
    try {
      loadMapFile(map, "damaged.dat");
      ADD_FAILURE() << "a damaged packed map loaded (byte " << at << ")";
    } catch (const AppErrorException& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Decode error", 0), 0u) << e.what();
      if (at == 0) {
        EXPECT_STREQ(e.what(), "Decode error 100");
      }
    }
  }
}

// The text a load ends with ("" when it loads), and the one the whole file's checks give in their
// order: the unpacking, the footer, then the decoder on the unpacked body.
std::string loadMapFileText(worldMap& map, const char* path) {
  try {
    loadMapFile(map, path);
  } catch (const AppErrorException& e) {
    return e.what();
  }
  return "";
}
std::string wholeFileText(worldMap& map, std::string packed) {
  int n = 0, error = 0;
  uint8_t* unpacked = unpackBuffer(reinterpret_cast<uint8_t*>(packed.data()), int(packed.size()), &n, nullptr, &error);
  if (!unpacked) return "Decode error " + std::to_string(error);
  const std::string body(reinterpret_cast<const char*>(unpacked), size_t(n));
  pfree2(unpacked, 0);
  if (!crcFileCheck(body.data(), int(body.size()))) return "map is damaged";
  try {
    loadFromBytes(map, body);
  } catch (const AppErrorException& e) {
    return e.what();
  }
  return "";
}
std::string withFooter(std::string body) {
  const uint32_t sum = crcSum(body.data(), int(body.size()));
  body += char(CRC_MARK_A);
  body += char(CRC_MARK_B);
  for (int i = 0; i < 4; i++) body += char(sum >> (8 * i));
  return body;
}
std::string packedBytes(const std::string& body) {
  qv_file out;
  qv_bufferFile::openForWrite(out, nullptr, 16384);
  out.write(body.data(), int(body.size()));
  out.pack();
  std::string bytes(reinterpret_cast<const char*>(out.data()), size_t(out.size()));
  out.close();
  return bytes;
}

// A map of hundreds of rooms damaged far into its bytes, in the packed file or in the body under
// a footer that no longer matches, ends with the text the whole file's checks give in their
// order (the unpacking, then the footer), the decoder's own only when those hold: a loader that
// decodes before it has unpacked and summed everything must keep it so.
TEST_F(MapFileTest, DamagePastTheFirstPieceEndsWithTheWholeFilesText) {
  TempWorkDir dir;
  decoTypeNum = 8;
  allocDecoTypes(decoTypes);
  map.mapId = MAP_ID_MAIN;
  constexpr int ROOMS = 800;
  for (int room = 0; room < ROOMS; room++) {
    for (int i = 0; i < ROOM_PIEZAS; i++) map.piezas[room][i] = uint32_t(i % 3) | uint32_t(room % 7) << 12;
    for (int d = 0; d < 8; d++) addDeco(map.decos[room], d * 40, 400, 0, uint16_t(d), 0);
    for (int k = 0; k < 4; k++) addSaiPlacement(map.sais[room], k, 5, k + 1, k & 1);
    setDialogParagraph(map.dialogs.edit(room).dialogs[0], u"A line of text for this room.", 1);
  }
  const std::string body = saveToBytes(map);
  ASSERT_GT(body.size(), 600000u);
  const std::string whole = withFooter(body);
  const std::string packed = packedBytes(whole);
  struct Case {
    const char* what;
    std::string file;
    const char* text;  // the text the whole file's checks give, or null to take theirs as it is
  };
  std::vector<Case> cases;
  for (int percent : {30, 55, 80, 97}) {
    std::string damaged = packed;
    damaged[damaged.size() * size_t(percent) / 100] ^= 0x21;
    cases.push_back({"a packed byte flipped", damaged, nullptr});
  }
  // A room's tag far into the body: under the old footer the footer fails first; under a footer
  // made for it the decoder's own text stands.
  std::string badTag = body;
  const size_t tagAt = badTag.find("ROOM", badTag.size() * 7 / 10);
  ASSERT_NE(tagAt, std::string::npos);
  badTag[tagAt + 1] = 'X';
  cases.push_back({"a room tag under the old footer", packedBytes(badTag + whole.substr(body.size())), "map is damaged"});
  cases.push_back({"a room tag under its own footer", packedBytes(withFooter(badTag)), nullptr});
  // A paragraph longer than the bytes left, far into the body.
  std::string longText = body;
  const char line[] = "A\0 \0l\0i\0n\0e";
  const size_t textAt = longText.find(std::string(line, sizeof line - 1), longText.size() * 8 / 10);
  ASSERT_NE(textAt, std::string::npos);
  for (int i = 0; i < 4; i++) longText[textAt - 4 + size_t(i)] = char(0xFF);
  cases.push_back({"a paragraph's length under the old footer", packedBytes(longText + whole.substr(body.size())),
                   "map is damaged"});
  cases.push_back({"a paragraph's length under its own footer", packedBytes(withFooter(longText)), "map is damaged"});
  cases.push_back({"the whole file", packed, ""});
  for (const Case& c : cases) {
    const std::string expected = wholeFileText(map, c.file);
    if (c.text) EXPECT_EQ(expected, c.text) << c.what;
    writeFileBytes("damaged.dat", c.file);
    EXPECT_EQ(loadMapFileText(map, "damaged.dat"), expected) << c.what;
  }
  // The last load was the whole file: every room is there.
  EXPECT_EQ(saveToBytes(map), body);
}

TEST_F(MapFileTest, TheHeaderReaderListsByLockAndReadsItsOwnVersionCutOffs) {
  TempWorkDir dir;
  fillEveryChunk();
  ASSERT_EQ(saveMapFile(map, "open.dat"), 1);
  map.editLocked = 1;
  ASSERT_EQ(saveMapFile(map, "locked.dat"), 1);
  wchar name[32], name2[32], desc[256];
  int32_t a, b, c, id, extra, mode, kit;
  EXPECT_EQ(readMapFileHeader("open.dat", name, name2, desc, &a, &b, &c, &id, &extra, &mode, &kit, 0, 0), 0);
  EXPECT_EQ(readMapFileHeader("locked.dat", name, name2, desc, &a, &b, &c, &id, &extra, &mode, &kit, 1, 0), 0);
  ASSERT_EQ(readMapFileHeader("open.dat", name, name2, desc, &a, &b, &c, &id, &extra, &mode, &kit, 1, 0), 1);
  EXPECT_EQ(std::u16string(name), wide("Sample"));
  EXPECT_EQ(std::u16string(desc), wide("A description"));
  EXPECT_EQ((std::array{a, b, c, id, extra, kit}), (std::array{11, 12, 13, MAP_ID_MAIN, 0x01020304, 1}));
  EXPECT_EQ(readMapFileHeader("missing.dat", name, name2, desc, &a, &b, &c, &id, &extra, &mode, &kit, 1, 0), 0);
  EXPECT_APP_ERROR(readMapFileHeader("open.dat", name, name2, desc, &a, &b, &c, &id, &extra, &mode, &kit, 1, 1),
                   "opening a Steam map");
  // The list reads A, B and C from version 14 and the description from version 16: one version
  // after and one before the loader.
  const struct {
    int version;
    int at;  // where A stands in the head
    int32_t a;
    char16_t description;
  } heads[] = {{13, 4 + 4 + 1 + 4 + 1 + 128, 0, 0},
               {14, 4 + 4 + 1 + 1 + 4 + 1 + 128, 5, 0},
               {16, 4 + 4 + 1 + 1 + 4 + 4 + 1 + 128, 5, u'Z'}};
  for (const auto& h : heads) {
    MapSpec s;
    s.version = h.version;
    std::string head = buildBody(s);
    head.append(512, '\0');  // room for a description the list reads past a short file's end
    std::memcpy(&head[size_t(h.at)], "\x05\0\0\0", 4);
    head[size_t(h.at) + 12] = 'Z';
    head[size_t(h.at) + 13] = 0;
    writeFileBytes("old.dat", head);
    ASSERT_EQ(readMapFileHeader("old.dat", name, name2, desc, &a, &b, &c, &id, &extra, &mode, &kit, 1, 0), 1)
        << h.version;
    EXPECT_EQ(a, h.a) << "version " << h.version;
    EXPECT_EQ(desc[0], h.description) << "version " << h.version;
  }
}

TEST_F(MapFileTest, TheSampleWorldLoadsWithItsStartMarkerAndStash) {
  saiTypes.count = SAI_TYPE_MAX;
  bichoTypes.count = bichoTypesPristine.count = BICHO_TYPE_MAX;  // every type index the map names
  ASSERT_EQ(loadMapFile(map, MORVAK_CONTENT_DIR "/data/mapa.dat"), 1);
  int found = 0;
  for (int z = 0; z < 4; z++)
    for (int x = 0; x < MAP_ROOMS_X; x++)
      for (int y = 0; y < MAP_ROOMS_Y; y++) {
        int col, row;
        if (findPiezaWithCode(map.piezas[roomIndex(x, y, z)], SAMPLE_START_MARKER, &col, &row)) {
          found++;
          EXPECT_EQ(getPieza(map, x, y, z, col, row) & 15, PIEZA_FLOOR);
        }
      }
  EXPECT_EQ(found, 1);
  int x, y, z;
  ASSERT_EQ(findLocation(LOCATION_STASH, &x, &y, &z, nullptr, nullptr, 0), 1);
  EXPECT_LE(z, 3);
  EXPECT_EQ(map.mapId, MAP_ID_MAIN);
  // The twins load under their own game modes.
  mapLoadSettings = {42563, 5, 0};
  EXPECT_EQ(loadMapFile(map, MORVAK_CONTENT_DIR "/data/map_survival_1.dat"), 1);
  // A conquest field's outer capture flags stand on the teams' markers, which the match clears.
  constexpr int CAPTURE_FLAG = 20;
  const struct {
    const char* file;
    int32_t id;
  } conquests[] = {{"/data/map_conquest_1.dat", 92827}, {"/data/map_conquest_2.dat", 16263},
                   {"/data/map_conquest_3.dat", 28873}};
  for (const auto& q : conquests) {
    mapLoadSettings = {q.id, 3, 0};
    ASSERT_EQ(loadMapFile(map, (std::string(MORVAK_CONTENT_DIR) + q.file).c_str()), 1) << q.file;
    for (int code : {171, 172}) {
      int col = -1, row = -1;
      ASSERT_EQ(findLocation(code, &x, &y, &z, &col, &row, 0), 1) << q.file << " " << code;
      EXPECT_EQ(roomIndex(x, y, z), roomIndex(1, 0, 0)) << q.file << " " << code;
      const saiPlacement* flag = findPlacement(map.sais[roomIndex(x, y, z)], col, row);
      ASSERT_NE(flag, nullptr) << q.file << " " << code;
      EXPECT_EQ(flag->type, CAPTURE_FLAG) << q.file << " " << code;
      EXPECT_EQ(flag->state, 0) << "no owner at the start";
    }
  }
}

}  // namespace

namespace {

// A 32-bit TGA of w x h in one colour (B, G, R, A as the file holds them), its last pixel clear.
std::string tgaOf(int w, int h, uint32_t bgra) {
  std::string t(18, '\0');
  t[2] = 2;
  t[12] = char(w & 255), t[13] = char(w >> 8), t[14] = char(h & 255), t[15] = char(h >> 8), t[16] = 32;
  for (int i = 0; i < w * h; i++)
    for (int k = 0; k < 4; k++) t.push_back(char(i == w - 1 ? (k == 3 ? 0 : 0x55) : bgra >> (8 * k)));
  return t;
}

}  // namespace

TEST_F(MapFileTest, ACustomBackgroundFillsItsSlotAndTravelsWithTheMap) {
  TempWorkDir dir;
  writeFileBytes("wall.tga", tgaOf(CUSTOM_BACKGROUND_WIDTH, CUSTOM_BACKGROUND_HEIGHT, 0xFF302010));
  writeFileBytes("small.tga", tgaOf(100, 50, 0xFF302010));
  const char* error = nullptr;
  EXPECT_EQ(loadCustomBackground(map, "small.tga", 0, &error), 1);
  EXPECT_EQ(loadCustomBackground(map, "none.tga", 0, &error), 2);
  EXPECT_STREQ(error, "file not found");
  EXPECT_EQ(loadCustomBackground(map, "wall.tga", 4, &error), 2);
  EXPECT_EQ(map.customBackground, 0);
  EXPECT_EQ(idbFullBackgroundCustom.imgs.count, 0);

  map.mapId = MAP_ID_MAIN;
  ASSERT_EQ(loadCustomBackground(map, "wall.tga", 2, &error), 0);
  EXPECT_EQ(map.customBackground, 1);
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    ASSERT_EQ(idbFullBackgroundCustom.imgs.count, 3);
    for (int i = 0; i < 2; i++) EXPECT_EQ(idbFullBackgroundCustom.getImage(i)->width(), 1.0f);
    const t_img* im = idbFullBackgroundCustom.getImage(2);
    EXPECT_EQ(im->width(), float(CUSTOM_BACKGROUND_WIDTH));
    EXPECT_EQ(im->height(), float(CUSTOM_BACKGROUND_HEIGHT));
    // The file's first row is the picture's bottom: its clear pixel ends the bottom row, cleared whole.
    EXPECT_EQ(getTexturePixel(*im->texture, 0, 0), 0xFF302010u);
    EXPECT_EQ(getTexturePixel(*im->texture, CUSTOM_BACKGROUND_WIDTH - 1, CUSTOM_BACKGROUND_HEIGHT - 1), 0u);
    EXPECT_EQ(getTexturePixel(*im->texture, CUSTOM_BACKGROUND_WIDTH - 2, CUSTOM_BACKGROUND_HEIGHT - 1), 0xFF302010u);
  };
  check("loaded");
  const std::string first = saveToBytes(map);
  loadFromBytes(map, first);
  check("read back with the map");
  EXPECT_TRUE(saveToBytes(map) == first);
  idbFullBackgroundCustom.free(true);
}

namespace {

// Walks a map body by the layout alone, knowing nothing of the reader: each step says where the
// bytes stopped following it.
struct LayoutWalk {
  const std::string& b;
  size_t at = 0;
  std::string fault;
  bool has(size_t n) {
    if (fault.empty() && at + n > b.size()) fault = "ends at " + std::to_string(at);
    return fault.empty();
  }
  uint32_t u32() {
    if (!has(4)) return 0;
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) v |= uint32_t(uint8_t(b[at + size_t(i)])) << (8 * i);
    at += 4;
    return v;
  }
  uint8_t u8() { return has(1) ? uint8_t(b[at++]) : 0; }
  void skip(size_t n) {
    if (has(n)) at += n;
  }
  void tag(const char* t) {
    if (has(4) && b.compare(at, 4, t) != 0 && fault.empty()) fault = std::string("no \"") + t + "\" at " + std::to_string(at);
    at += 4;
  }
  void same(const std::string& bytes, const char* what) {
    if (has(bytes.size()) && b.compare(at, bytes.size(), bytes) != 0 && fault.empty())
      fault = std::string(what) + " differs at " + std::to_string(at);
    at += bytes.size();
  }
  void dialogs() {
    tag("CDLG");
    const int count = int8_t(u8());
    for (int d = 0; d < count && fault.empty(); d++) {
      u8();  // its number
      u8();  // flag
      const int slots = u8();
      for (int s = 0; s < slots && fault.empty(); s++) {
        u8();
        skip(size_t(u32()) * 2);
      }
    }
    tag("cdlg");
  }
  // One override record; the value sizes by tag.
  std::vector<uint8_t> overrideTags() {
    std::vector<uint8_t> tags;
    for (uint8_t t = u8(); t != 0 && fault.empty(); t = u8()) {
      tags.push_back(t);
      if (t == 17 || t == 18 || t == 19 || t == 80 || t == 86) skip(1);
      else if (t == 44) skip(1 + 20 * 16);
      else skip(4);
    }
    return tags;
  }
};

std::string imageDatabaseBytes(t_idb& db) {
  qv_file file;
  qv_bufferFile::openForWrite(file, nullptr, 1 << 16);
  db.save(file, false);
  std::string bytes(reinterpret_cast<const char*>(file.data()), size_t(file.size()));
  file.close();
  return bytes;
}

struct SavedSampleMap : SampleWorldTest {};

TEST_F(SavedSampleMap, EveryChunkStandsWhereTheFormatPutsIt) {
  worldMap& map = theWorldMap;
  mapLoadSettings = {MAP_ID_MAIN, 0, 0};
  ASSERT_EQ(loadMapFile(map, "data/mapa.dat"), 1);
  ASSERT_GT(bichoTypes.count, 3);
  const int changed = 2;
  bichoTypes.records[changed].team += 3;
  const std::string bytes = saveToBytes(map);
  LayoutWalk w{bytes};

  w.tag("MAP ");
  EXPECT_EQ(w.u32(), uint32_t(MAP_FILE_VERSION));
  w.u8();  // edit lock
  w.u8();  // difficulty
  EXPECT_EQ(w.u32(), uint32_t(MAP_ID_MAIN));
  w.u32();               // extra
  w.u8();                // game mode
  w.skip(2 * 32 * 2);    // the two names
  w.skip(3 * 4);         // A, B, C
  w.skip(256 * 2);       // description
  w.u32();               // default kit
  w.u32();               // start text
  w.dialogs();
  w.tag("DECT");
  w.skip(size_t(w.u32()) * 40);
  w.tag("dect");

  const uint32_t rooms = w.u32();
  uint32_t nonEmpty = 0;
  for (int i = 0; i < MAP_ROOM_COUNT; i++) nonEmpty += !isRoomEmpty(map.piezas[i]);
  EXPECT_EQ(rooms, nonEmpty);
  for (uint32_t r = 0; r < rooms && w.fault.empty(); r++) {
    w.tag("ROOM");
    const uint32_t x = w.u32(), y = w.u32(), z = w.u32();
    ASSERT_TRUE(x < MAP_ROOMS_X && y < MAP_ROOMS_Y && z < MAP_LEVELS) << x << " " << y << " " << z;
    w.tag("ATRI");
    w.u32();    // tileset
    w.skip(4);  // connections
    w.u8();     // lamp group
    w.u8();     // no static light
    EXPECT_EQ(int8_t(w.u8()), map.rooms[roomIndex(int(x), int(y), int(z))].music);
    w.u32();    // flags
    w.u8();     // kind
    w.u8();     // autodeco
    w.u32();    // boss type
    w.u32();    // plate start
    w.skip(4);
    w.skip(5 * 4);
    w.tag("atri");
    w.tag("TILE");
    w.skip(ROOM_PIEZAS * 4);
    w.tag("tile");
    w.tag("DECO");
    w.skip(size_t(w.u32()) * 12);
    w.tag("deco");
    w.tag("BLST");
    const uint32_t bichos = w.u32();
    EXPECT_LE(bichos, 64u);
    for (uint32_t i = 0; i < bichos && w.fault.empty(); i++) {
      w.tag("BICH");
      w.skip(5 * 4);
      w.tag("bich");
    }
    w.tag("blst");
    w.tag("SAIL");
    const uint32_t sais = w.u32();
    for (uint32_t i = 0; i < sais && w.fault.empty(); i++) {
      w.tag("SAI_");
      w.skip(7 * 4);
      w.tag("sai_");
    }
    w.tag("sail");
    w.dialogs();
    w.tag("room");
  }
  w.tag("LOCS");
  w.skip(5 * LOCATION_MAX);
  w.tag("locs");
  w.tag("LFTS");
  const uint32_t lifts = w.u32();
  for (uint32_t i = 0; i < lifts && w.fault.empty(); i++) {
    w.tag("LIFT");
    w.skip(6 * 4);
    w.tag("lift");
  }
  w.tag("lfts");
  // Every type from index 1 in order, the changed one with its team, then the closing 0.
  w.tag("BICH");
  for (int index = 1; index < bichoTypes.count && w.fault.empty(); index++) {
    ASSERT_EQ(w.u32(), uint32_t(index)) << w.fault;
    const std::vector<uint8_t> tags = w.overrideTags();
    if (index == changed) EXPECT_EQ(tags, std::vector<uint8_t>{8});
    else EXPECT_TRUE(tags.empty()) << "type " << index;
  }
  EXPECT_EQ(w.u32(), 0u);
  w.tag("bich");
  w.tag("BOSS");
  w.skip(48 + 3 * 150 * 68);
  w.tag("boss");
  w.tag("CBGS");
  if (w.u32()) w.same(imageDatabaseBytes(idbFullBackgroundCustom), "the custom background");
  w.tag("cbgs");
  w.tag("SKIN");
  w.same(imageDatabaseBytes(idbBosses), "the boss images");
  w.skip(12 * 14 * 4);
  w.tag("skin");
  EXPECT_EQ(int32_t(w.u32()), map.bossMusic);
  w.u32();  // last word
  w.tag("map ");
  EXPECT_EQ(w.fault, "");
  EXPECT_EQ(w.at, bytes.size()) << "bytes after the closing tag";
  restorePristineBichoTypes();
}

// The sample world comes back byte for byte up to the creature-type overrides (which the
// saver writes against the types this process loaded, not the generator's), and whole when the
// saved map is loaded over the loaded one; the lists the loader carved for its rooms still grow
// and go like any other: a played room's decorations (as many as the file holds) grow under
// their own label, a sai list takes one more placement.
TEST_F(SavedSampleMap, LoadsAndSavesBackToItsOwnBytes) {
  worldMap& map = theWorldMap;
  mapLoadSettings = {MAP_ID_MAIN, 0, 0};
  qv_file in;
  ASSERT_TRUE(in.openRead("data/mapa.dat"));
  const std::string file(reinterpret_cast<const char*>(in.data()), size_t(in.size() - CRC_FOOTER_SIZE));
  in.close();
  // The count of the decoration images, which the global resources set before any map: the
  // file holds one type record for each.
  const size_t dect = file.find("DECT");
  ASSERT_NE(dect, std::string::npos);
  const int keptDecoTypeNum = decoTypeNum;
  std::memcpy(&decoTypeNum, file.data() + dect + 4, 4);

  ASSERT_EQ(loadMapFile(map, "data/mapa.dat"), 1);
  const std::string saved = saveToBytes(map);
  const size_t overrides = file.find("lftsBICH");
  ASSERT_NE(overrides, std::string::npos);
  ASSERT_GE(saved.size(), overrides);
  EXPECT_TRUE(std::memcmp(saved.data(), file.data(), overrides) == 0) << "the head and every room as the file holds them";
  const int blocks = allocStats().count;
  loadFromBytes(map, saved);
  EXPECT_TRUE(saveToBytes(map) == saved);
  EXPECT_EQ(allocStats().count, blocks) << "the second load released the first";

  int room = -1;
  for (int i = 0; i < MAP_ROOM_COUNT && room < 0; i++)
    if (map.decos[i].count > 0 && map.sais[i].count > 0 && map.sais[i].count < PLACEMENT_MAX) room = i;
  ASSERT_GE(room, 0);
  decoList& decos = map.decos[room];
  ASSERT_EQ(decos.capacity, decos.count) << "a played room holds what the file holds";
  const decoItem first = decos.items[0];
  const int decoCount = decos.count;
  ASSERT_NE(addDeco(decos, 100, 200, 0, 0, 0), nullptr);
  EXPECT_EQ(decos.count, decoCount + 1);
  EXPECT_EQ(std::memcmp(&decos.items[0], &first, sizeof first), 0);
  EXPECT_STREQ(allocLabel(decos.items), "[malloc] lista decos load editor");
  const int saiCount = map.sais[room].count;
  EXPECT_NE(addSaiPlacement(map.sais[room], 0, 0, 1, 0), nullptr);
  EXPECT_EQ(map.sais[room].count, saiCount + 1);
  freeMapContents(map);
  clearWorldMap(map);
  decoTypeNum = keptDecoTypeNum;
  restorePristineBichoTypes();
}

}  // namespace
