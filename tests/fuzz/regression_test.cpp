// The fuzzing set's reproducers replayed through the same entries as the harnesses: each one
// made a sanitizer report before its fault was mended and is a clean answer now. Stored ones
// live in tests/fuzz/regressions/<entry>/ (named "refused-..." or "accepted-..." by the answer
// they must get); the ones that need the sample content are built here.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "engine/files/file.h"
#include "game/rules/characters/save_game.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/boss_script.h"
#include "game/rules/stream/chunk_tags.h"
#include "game/rules/stream/sync_buffer.h"
#include "game/rules/world/map_file.h"
#include "game/view/room/room_display.h"
#include "game/rules/world/world_map.h"
#include "tests/common/test_support.h"
#include "engine/core/alloc.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

fuzzOutcome replay(const char* entryName, const fuzzBytes& input) {
  const fuzzEntry* entry = findFuzzEntry(entryName);
  if (!entry) {
    ADD_FAILURE() << "no entry " << entryName;
    return FUZZ_FATAL_FROM_PEER;
  }
  return fuzzRun(*entry, input.data(), input.size());
}

const char* outcomeName(fuzzOutcome o) {
  switch (o) {
    case FUZZ_ACCEPTED: return "accepted";
    case FUZZ_REFUSED: return "refused";
    case FUZZ_FATAL_FROM_PEER: return "a peer's message reached the fatal path";
    case FUZZ_LEAK: return "leak";
  }
  return "?";
}

#define EXPECT_OUTCOME(entry, input, expected) \
  EXPECT_STREQ(outcomeName(replay(entry, input)), outcomeName(expected)) << fuzzLastError

// The creature chunk of one invisible creature (the sample's type 0) at a place.
fuzzBytes creatureChunk(float x, float y) {
  return fuzzStreamBytes([&](syncBuffer* b) {
    syncPutByte(b, 1);
    syncPutInt(b, 77);
    syncPutByte(b, 1);
    syncPutByte(b, BODY_INVISIBLE);
    syncPutInt(b, 77);
    syncPutShort(b, 0);
    syncPutByte(b, 0);
    syncPutByte(b, 100);
    syncPutFloat(b, x);
    syncPutFloat(b, y);
  });
}

fuzzBytes roomUpdateWith(const fuzzBytes& chunk) {
  fuzzBytes update = fuzzStreamBytes([](syncBuffer* b) {
    for (int v : {6, 7, 0, 1}) syncPutByte(b, uint8_t(v));
    syncPutByte(b, CHUNK_BICHOS);
  });
  update.insert(update.end(), chunk.begin(), chunk.end());
  fuzzBytes end = fuzzStreamBytes([](syncBuffer* b) { syncPutByte(b, ROOM_UPDATE_END); });
  update.insert(update.end(), end.begin(), end.end());
  return update;
}

TEST(FuzzRegressions, StoredInputsGetTheirAnswers) {
  fs::path root = fs::path(MORVAK_SOURCE_DIR) / "tests/fuzz/regressions";
  int replayed = 0;
  for (const auto& folder : fs::directory_iterator(root)) {
    if (!folder.is_directory()) continue;
    std::string entry = folder.path().filename().string();
    ASSERT_NE(findFuzzEntry(entry), nullptr) << "no entry for " << folder.path();
    for (const auto& file : fs::directory_iterator(folder.path())) {
      std::string name = file.path().filename().string();
      fuzzOutcome expected = name.rfind("accepted-", 0) == 0 ? FUZZ_ACCEPTED : FUZZ_REFUSED;
      ASSERT_TRUE(name.rfind("accepted-", 0) == 0 || name.rfind("refused-", 0) == 0) << name;
      std::ifstream in(file.path(), std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      std::string bytes = ss.str();
      SCOPED_TRACE(entry + "/" + name);
      EXPECT_OUTCOME(entry.c_str(), fuzzBytes(bytes.begin(), bytes.end()), expected);
      replayed++;
    }
  }
  EXPECT_GT(replayed, 0);
}

// Every entry's seeds are sound inputs its reader takes: the fuzzer starts from the sample
// content as the game reads it, not from refusals.
TEST(FuzzRegressions, EverySeedIsTaken) {
  fuzzPrepare();
  for (const fuzzEntry& e : fuzzEntries()) {
    std::vector<fuzzBytes> seeds;
    if (e.seeds) e.seeds(seeds);
    EXPECT_FALSE(seeds.empty()) << e.name;
    for (size_t i = 0; i < seeds.size(); i++) {
      SCOPED_TRACE(std::string(e.name) + " seed " + std::to_string(i));
      EXPECT_OUTCOME(e.name, seeds[i], FUZZ_ACCEPTED) << readFileBytes("log_stream.txt");
    }
  }
}

// Floats from a peer reached integer conversions and grid lookups unchecked.
TEST(FuzzRegressions, UnsoundPlacesMakeTheCreatureRecordBad) {
  EXPECT_OUTCOME("bicho_replicas", creatureChunk(100, 300), FUZZ_ACCEPTED);
  for (float x : {std::nanf(""), 1e21f, -1e21f, INFINITY}) {
    SCOPED_TRACE(x);
    EXPECT_OUTCOME("bicho_replicas", creatureChunk(x, 300), FUZZ_REFUSED);
    EXPECT_OUTCOME("bicho_replicas", creatureChunk(300, x), FUZZ_REFUSED);
    EXPECT_OUTCOME("room_update", roomUpdateWith(creatureChunk(x, 300)), FUZZ_REFUSED);
    fuzzBytes frame = fuzzStreamBytes([](syncBuffer* b) {
      syncPutByte(b, 1);
      syncPutInt(b, 9);
      syncPutByte(b, 2);
    });
    fuzzBytes update = roomUpdateWith(creatureChunk(x, x));
    frame.insert(frame.end(), update.begin(), update.end());
    frame.push_back(0);
    EXPECT_OUTCOME("frame_messages", frame, FUZZ_REFUSED);
  }
}

// A host's lift records reached the view's sixteen platforms and their block counters unchecked.
TEST(FuzzRegressions, LiftRecordsOutsideTheirTableAreDropped) {
  struct Case {
    const char* what;
    int count, id;
    float y;
    fuzzOutcome outcome;
  } cases[] = {{"a sound record", 1, 16, 300, FUZZ_ACCEPTED},
               {"seventeen", 17, 1, 300, FUZZ_REFUSED},
               {"id 0", 1, 0, 300, FUZZ_REFUSED},
               {"id 17", 1, 17, 300, FUZZ_REFUSED},
               {"a NaN y", 1, 1, std::nanf(""), FUZZ_REFUSED}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fuzzBytes frame = fuzzStreamBytes([&](syncBuffer* b) {
      syncPutByte(b, 1);
      syncPutInt(b, 9);
      syncPutByte(b, 30);
      syncPutByte(b, uint8_t(c.count));
      for (int i = 0; i < c.count; i++) {
        syncPutByte(b, uint8_t(i == 0 ? c.id : i + 1));
        for (float v : {144.0f, c.y, 160.0f, 400.0f, 100.0f}) syncPutFloat(b, v);
        syncPutByte(b, 0);
        syncPutShort(b, 12);
      }
    });
    frame.push_back(0);
    EXPECT_OUTCOME("frame_messages", frame, c.outcome);
  }
}

// The sample's creature types with the first record's scale replaced.
fuzzBytes bichoTypesWithScale(float scale) {
  fuzzBytes seed = fuzzSeedFromFile("data/bichoTypes.bin", true);
  size_t sets = size_t(seed[1]) | size_t(seed[2]) << 8;
  size_t at = 1 + 4 + sets * BICHO_IMAGE_SET_NAME_SIZE + 4 + 668;
  EXPECT_LT(at + 4, seed.size());
  if (at + 4 < seed.size()) std::memcpy(&seed[at], &scale, 4);
  return seed;
}

TEST(FuzzRegressions, UnsoundScalesAreDamagedFiles) {
  fuzzLoadSampleTypes();
  EXPECT_OUTCOME("bicho_types", bichoTypesWithScale(1.0f), FUZZ_ACCEPTED);
  for (float scale : {std::nanf(""), 1e30f, -1e30f, INFINITY}) {
    SCOPED_TRACE(scale);
    EXPECT_OUTCOME("bicho_types", bichoTypesWithScale(scale), FUZZ_REFUSED);
    // The map's override of it: the sample map saved again with the scale changed.
    auto map = std::make_unique<worldMap>();
    std::memset(static_cast<void*>(map.get()), 0, sizeof(worldMap));
    clearWorldMap(*map);
    ASSERT_EQ(loadMapFile(*map, "data/mapa.dat"), 1);
    bichoTypes.records[1].scale = scale;
    qv_file out;
    qv_bufferFile::openForWrite(out, nullptr, 65536);
    saveMap(*map, out);
    fuzzBytes saved(1, 1);
    saved.insert(saved.end(), out.data(), out.data() + out.size());
    out.close();
    freeMapContents(*map);
    restorePristineBichoTypes();
    EXPECT_OUTCOME("map", saved, FUZZ_REFUSED);
    EXPECT_EQ(fuzzLastError, "map is damaged");
  }
}

// A map refused after its boss database was read: the refusal released that database's blocks
// while it still named them, and the next load released them again.
TEST(FuzzRegressions, AMapRefusedAfterItsDatabasesLeavesNothingBehind) {
  fuzzLoadSampleTypes();
  fuzzBytes whole = fuzzSeedFromFile("data/mapa.dat", true);
  ASSERT_GT(whole.size(), 16u);
  fuzzBytes cut(whole.begin(), whole.end() - 4);  // without the closing "map " tag
  EXPECT_OUTCOME("map", cut, FUZZ_REFUSED);
  EXPECT_OUTCOME("map", whole, FUZZ_ACCEPTED);
}

// Image rectangles whose sides overflow, or that leave their texture.
TEST(FuzzRegressions, ImageRectanglesOutsideTheirTextureAreDamaged) {
  fuzzBytes idb = fuzzFileBytes("image/editor_water.idb");
  ASSERT_FALSE(idb.empty());
  EXPECT_OUTCOME("idb", idb, FUZZ_ACCEPTED);
  std::string text(idb.begin(), idb.end());
  size_t imgs = text.rfind("IMGS");
  ASSERT_NE(imgs, std::string::npos);
  size_t left = imgs + 4 + 4 + 8 + 16;
  struct { const char* what; size_t at; uint32_t value; } cases[] = {
      {"left far below zero", left, 0x80000000u}, {"right far past the texture", left + 8, 0x7FFFFFFFu},
      {"top below zero", left + 4, uint32_t(-5)}, {"bottom past the texture", left + 12, 100000}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    fuzzBytes bad = idb;
    std::memcpy(&bad[c.at], &c.value, 4);
    EXPECT_OUTCOME("idb", bad, FUZZ_REFUSED);
    EXPECT_EQ(fuzzLastError, "Idb file is damaged: fuzz.idb");
  }
}

// A peer sending nothing but bad messages grows neither memory nor the log file past its cap.
TEST(FuzzRegressions, BadMessagesFromAPeerKeepTheLogSmall) {
  fuzzPrepare();
  resetDroppedLogs();
  auto start = std::chrono::steady_clock::now();
  // A room update for a room outside the map: a stream error, logged each time.
  fuzzBytes bad = fuzzStreamBytes([](syncBuffer* b) {
    for (int v : {99, 0, 0, 1}) syncPutByte(b, uint8_t(v));
  });
  for (int i = 0; i < 5000; i++) EXPECT_EQ(replay("room_update", bad), FUZZ_REFUSED);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::string log = readFileBytes("log_stream.txt");
  int lines = 0;
  for (char c : log) lines += c == '\n';
  EXPECT_GE(lines, 1);
  EXPECT_LE(lines, 2 * LOG_DROPPED_PER_SECOND * (int(seconds) + 2));
  EXPECT_LE(log.size(), size_t(LOG_DROPPED_FILE_MAX));
  resetDroppedLogs();
}

}  // namespace

// An accept of a built-in map, again and again: each load released the map before it only after
// its lists had been cleared away, so every accept kept the last map's blocks.
TEST(FuzzRegressions, AcceptsOfAMapKeepNothingOfTheMapBefore) {
  std::ifstream in(fs::path(MORVAK_SOURCE_DIR) / "tests/fuzz/regressions/mp_client_messages/accepted-accept-of-the-main-map",
                   std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string bytes = ss.str();
  ASSERT_FALSE(bytes.empty());
  const fuzzEntry* e = findFuzzEntry("mp_client_messages");
  ASSERT_NE(e, nullptr);
  fuzzRun(*e, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  const int after = allocStats().count;
  for (int i = 0; i < 10; i++) fuzzRun(*e, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  EXPECT_EQ(allocStats().count, after);
}

namespace {

// A shared map's skins held words whose sums overflowed the warden's boxes on the host: the
// sample world with every skin word at the ends of an int32, run through its boss.
TEST(FuzzRegressions, SkinWordsAtTheEndsOfAnInt32RunTheBossWithoutOverflow) {
  fuzzLoadSampleWorld();
  bossSkin kept[BOSS_SKIN_MAX];
  std::memcpy(kept, bossSkins, sizeof kept);
  for (int32_t word : {INT32_MAX, INT32_MIN}) {
    for (bossSkin& k : bossSkins)
      for (int32_t& w : k.words) w = word;
    ASSERT_EQ(saveMapFile(theWorldMap, "fuzz_skins.dat"), 1);
    SCOPED_TRACE(word);
    EXPECT_OUTCOME("boss_map", fuzzSeedFromFile("fuzz_skins.dat", true), FUZZ_ACCEPTED);
  }
  std::memcpy(bossSkins, kept, sizeof bossSkins);
}

// A file of the maps folder that ends like a packed file but does not unpack stopped the game
// while the lists were read; it is left out of them now.
TEST(FuzzRegressions, AMapThatDoesNotUnpackIsLeftOutOfTheLists) {
  fuzzPrepare();
  // The sample's packed file as it lies on the disk, its first byte changed.
  std::ifstream in("data/mapa.dat", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string disk = ss.str();
  ASSERT_GT(disk.size(), 16u);
  disk[0] = char(disk[0] ^ 0x40);
  fuzzBytes input(1, 0);  // no footer appended: the file as it stands
  input.insert(input.end(), disk.begin(), disk.end());
  EXPECT_OUTCOME("custom_map", input, FUZZ_REFUSED);
}

// A save header's play time of NaN was cast to an int while the slot list was read.
TEST(FuzzRegressions, ASaveHeaderWithAPlayTimeOfNanIsListed) {
  std::vector<fuzzBytes> seeds;
  findFuzzEntry("save_headers")->seeds(seeds);
  ASSERT_EQ(seeds.size(), 2u);
  fuzzBytes save = seeds[1];  // unpacked: the header's fields lie as written
  ASSERT_GT(save.size(), 64u);
  bool replaced = false;
  // The play time's place: the first word that holds the header's value and, changed, is read
  // back as the play time.
  saveHeader h{};
  std::ofstream("fuzz_header.sav", std::ios::binary).write(reinterpret_cast<const char*>(save.data()), std::streamsize(save.size()));
  ASSERT_EQ(readSaveFileHeader("fuzz_header.sav", 0, &h), SAVE_IMAGE_OK);
  for (size_t at = 8; at + 4 <= save.size() && !replaced; at++) {
    float f;
    std::memcpy(&f, &save[at], 4);
    if (f != h.playTime) continue;
    const float nan = std::nanf("");
    std::memcpy(&save[at], &nan, 4);
    // The footer's sum over the changed body.
    const size_t body = save.size() - CRC_FOOTER_SIZE;
    const uint32_t sum = crcSum(save.data(), int(body));
    for (int i = 0; i < 4; i++) save[body + 2 + size_t(i)] = uint8_t(sum >> (8 * i));
    std::ofstream("fuzz_header.sav", std::ios::binary).write(reinterpret_cast<const char*>(save.data()), std::streamsize(save.size()));
    saveHeader again{};
    replaced = readSaveFileHeader("fuzz_header.sav", 0, &again) == SAVE_IMAGE_OK && std::isnan(again.playTime);
    if (!replaced) {
      std::memcpy(&save[at], &f, 4);
      const uint32_t back = crcSum(save.data(), int(body));
      for (int i = 0; i < 4; i++) save[body + 2 + size_t(i)] = uint8_t(back >> (8 * i));
    }
  }
  ASSERT_TRUE(replaced) << "the header's play time was not found";
  EXPECT_OUTCOME("save_headers", save, FUZZ_ACCEPTED);
}

// A sai record's column or row went into the sai's pixels unchecked (48 * col overflowed): the
// file's reader refuses a place outside the room's piezas, and a downloaded map is dropped.
TEST(FuzzRegressions, ASaiPlacedOutsideItsRoomIsRefusedByEveryMapReader) {
  fuzzPrepare();
  struct Place {
    size_t word;  // 1 the column, 2 the row, after the tag
    int32_t value;
    fuzzOutcome answer;
  } places[] = {{1, 1852403555, FUZZ_REFUSED}, {1, 21, FUZZ_REFUSED}, {1, -1, FUZZ_REFUSED},
                {2, 6, FUZZ_REFUSED},          {2, INT32_MIN, FUZZ_REFUSED}, {1, 20, FUZZ_ACCEPTED},
                {2, 5, FUZZ_ACCEPTED}};
  for (const char* name : {"map", "custom_map", "mp_downloaded_map"}) {
    const fuzzEntry* e = findFuzzEntry(name);
    ASSERT_NE(e, nullptr) << name;
    std::vector<fuzzBytes> seeds;
    e->seeds(seeds);
    int patched = 0;
    for (const fuzzBytes& seed : seeds) {
      const uint8_t tag[4] = {'S', 'A', 'I', '_'};
      auto at = std::search(seed.begin(), seed.end(), tag, tag + 4);
      if (at == seed.end()) continue;
      const size_t offset = size_t(at - seed.begin());
      for (const Place& p : places) {
        fuzzBytes bytes = seed;
        std::memcpy(&bytes[offset + 4 * p.word], &p.value, 4);
        SCOPED_TRACE(std::string(name) + " word " + std::to_string(p.word) + " = " + std::to_string(p.value));
        EXPECT_OUTCOME(name, bytes, p.answer);
      }
      patched++;
    }
    EXPECT_GT(patched, 0) << name << ": no seed holds a sai";
  }
}

}  // namespace
