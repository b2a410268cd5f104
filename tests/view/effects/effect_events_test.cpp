// Effect events from the world to the view: the records, chunk 4 byte for byte, every code
// through the room update into the room display's pool, and what a damaged or crafted stream
// may not do.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "game/rules/creatures/bicho_sync.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/view/effects/effect_events.h"
#include "game/rules/creatures/fx_records.h"
#include "game/view/base/sound.h"
#include "game/rules/stream/sync_buffer.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/room_sync.h"
#include "game/rules/world/world_map.h"
#include "game/session/shell/config.h"
#include "tests/view/effects/effects_fixture.h"

namespace {

constexpr int RX = 4, RY = 2, RZ = 0;
constexpr uint32_t SEEN = 7;  // a creature of the replica list
constexpr int T_DUMMY = 3;    // a type with an effect image, a head and a body

std::vector<int> musicCalls;
// Keeps only the first argument of music calls and ignores other sound kinds, so sounds made by
// spawners cannot disturb the count of musicCalls.
void recordMusic(int32_t kind, int32_t a, int32_t, int32_t, int32_t, int32_t) {
  if (kind == SOUND_CALL_MUSIC) musicCalls.push_back(a);
}

// Carries events in a full circle. A test records into reg, which is the Registro inside room r;
// send() serialises that room into stream and reads it back into theRoomDisplay, and the test then
// inspects the pool through m. The rooms, the type table, the sound hook and the dictionary lines
// are globals, so whatever a test or SetUp changes there is put back in TearDown.
struct Replay : EffectsTest {
  // The writers take no buffer argument. Resetting this stream just before calling them is what
  // the helpers rely on for the bytes to land here.
  std::unique_ptr<syncBuffer> stream = std::make_unique<syncBuffer>();
  room* r = nullptr;
  Registro* reg = nullptr;
  bichoType savedType{};
  uint32_t savedLines = languageDictios[DICTIO_COMMON].count;
  wchar* savedLine = languageDictios[DICTIO_COMMON].lines[5];

  void SetUp() override {
    EffectsTest::SetUp();
    clearWorldMap(theWorldMap);
    initRooms(&rooms);
    r = getRoom(&rooms, RX, RY, RZ);
    ASSERT_NE(r, nullptr);
    reg = &r->registro;
    clearRegistro(reg);
    initRoomDisplay(theRoomDisplay, RX, RY, RZ);
    // The display reads its creatures from the fixture's array. Creature 7 is put there at (300,
    // 200), which gives events that carry SEEN something to follow.
    theRoomDisplay.bichos.records = replicas.data();
    replica(SEEN, 300, 200);
    forceFullSync = 0;
    // The type table is global, so the whole entry is copied before four of its fields are
    // overwritten; TearDown writes the copy back.
    savedType = bichoTypes.records[T_DUMMY];
    bichoType& t = bichoTypes.records[T_DUMMY];
    t.intParam632 = 40;
    t.intParam636 = 0xFF8800;
    t.headImage = 2;
    t.bodyImage = 1;
    clearFxCallLog();
    fxPendingCalls.count = 0;
    musicCalls.clear();
    // A global hook: TearDown must clear it, or later tests would keep filling musicCalls.
    soundCallHook = recordMusic;
    theWorldMap.worldLoading = 0;
  }
  // Undoes the changes to globals first and calls the base fixture last. uniqueId is reset here
  // because the row for code 77 sets it to 4242.
  void TearDown() override {
    languageDictios[DICTIO_COMMON].count = savedLines;
    languageDictios[DICTIO_COMMON].lines[5] = savedLine;
    soundCallHook = nullptr;
    config.uniqueId = 0;
    bichoTypes.records[T_DUMMY] = savedType;
    theWorldMap.worldLoading = 0;
    freeRooms(&rooms);
    currentTerrain = nullptr;
    freeMapContents(theWorldMap);
    EffectsTest::TearDown();
  }
  // The room's records through the room update into the display; 1 when it was read whole.
  int send(bool peer = false) {
    // Writing starts from an empty buffer, so the cursor read further down is exactly the length
    // of this one update.
    resetSyncBuffer(stream.get());
    int wrote = writeRoomUpdate(r);
    refreshSentPiezas();
    // The Registro is emptied between writing and reading, so what reaches the display can only
    // have come through the bytes. It also leaves reg ready for the next recording in the same
    // test.
    clearRegistro(reg);
    if (!wrote) return 0;
    int length = stream->cursor;
    // A zero byte is set right behind the update. It lies past the cursor, so the peer path has to
    // count it by passing length + 1.
    stream->data[length] = 0;
    // The same bytes can be read in two ways: as a message received from a peer, with a known
    // length, or as a local buffer rewound to its start. The two differ on damage: a peer's stream
    // is marked failed, a local one throws.
    if (peer) syncReceiveInPlace(stream.get(), length + 1);
    else resetSyncBuffer(stream.get());
    // This check also consumes the id byte, which has to be gone before downloadRoomDisplay reads
    // on. Removing it as a mere assertion would shift the whole read.
    EXPECT_EQ(syncGetByte(stream.get()), ROOM_UPDATE_ID);
    return downloadRoomDisplay(theRoomDisplay);
  }
  // Chunk 4 alone, as writeRegistro writes it.
  std::string chunk() {
    resetSyncBuffer(stream.get());
    writeRegistro(reg);
    // The string is built with an explicit length because the encoded values contain zero bytes,
    // at which a plain C string would end.
    return std::string(reinterpret_cast<const char*>(stream->data), size_t(stream->cursor));
  }
  // Reads crafted bytes of chunk 4 (after its chunk byte) followed by a marker byte 77.
  bool replayBytes(const std::string& bytes, bool peer, bool* inStep = nullptr) {
    // Bypasses the writer: the bytes are copied in raw and the cursor is moved behind them by
    // hand, so the marker is appended after them and not over them. The length is taken after the
    // marker, so a peer's stream includes it.
    resetSyncBuffer(stream.get());
    std::memcpy(stream->data, bytes.data(), bytes.size());
    stream->cursor = int(bytes.size());
    syncPutByte(stream.get(), 77);
    int length = stream->cursor;
    if (peer) syncReceiveInPlace(stream.get(), length);
    else resetSyncBuffer(stream.get());
    bool ok = playRegistroEffects(m);
    // The marker proves that the replay consumed its chunk exactly: one value too few or too many
    // and the next byte read is not 77. It is read only after a successful replay, since a failed
    // stream has no position worth checking.
    if (inStep) *inStep = ok && syncGetByte(stream.get()) == 77 && !syncFailed(stream.get());
    return ok;
  }
  const fxPendingCall* pending(const char* name) { return lastFxPendingCall(name); }
};

// A byte travels as three: an opening tag, the value and a closing tag. In the three encodings
// here the closing tag is the opening one plus 16: 145 and 161, 149 and 165, 148 and 164.
std::string tagged(uint8_t v) { return std::string{char(145), char(v), char(161)}; }
// Six bytes: tag, the four bytes of the float copied as they lie in memory, closing tag. The copy
// goes through memcpy, so the bit pattern survives unchanged, which the test with NaN and infinity
// depends on.
std::string taggedFloat(float f) {
  std::string s(6, '\0');
  s[0] = char(149);
  std::memcpy(&s[1], &f, 4);
  s[5] = char(165);
  return s;
}
// The same six-byte shape as a float but with its own tag pair, so an integer can't be mistaken
// for a float on the wire.
std::string taggedInt(int32_t v) {
  std::string s(6, '\0');
  s[0] = char(148);
  std::memcpy(&s[1], &v, 4);
  s[5] = char(164);
  return s;
}
// One crafted record of chunk 4.
std::string event(int code, std::vector<float> f, std::vector<int32_t> i) {
  // Layout of a record: code, number of floats, the floats, number of integers, the integers. Both
  // counts are present even when zero, so event(56, {}, {}) is 9 bytes and event(37, {5, 6}, {})
  // is 3 + 3 + 12 + 3 = 21.
  std::string s = tagged(uint8_t(code)) + tagged(uint8_t(f.size()));
  for (float v : f) s += taggedFloat(v);
  s += tagged(uint8_t(i.size()));
  for (int32_t v : i) s += taggedInt(v);
  return s;
}

// Pins the wire format with bytes built independently of the writer, so a change in tags, order or
// counts shows here even if writer and reader change together.
TEST_F(Replay, ChunkFourIsWrittenValueByValue) {
  EXPECT_EQ(chunk(), "") << "an empty list writes no chunk at all";
  // The values are added float, integer, float on purpose: the chunk groups them by type, so both
  // floats come out ahead of the integer, each group in the order it was added.
  beginRegistro(reg, 30);
  addRegistroFloat(reg, 1.5f);
  addRegistroInt(reg, 0x112233);
  addRegistroFloat(reg, -2);
  endRegistro(reg);
  beginRegistro(reg, 56);
  endRegistro(reg);
  // The first two bytes tagged are the chunk number 4 and the record count 2; the records follow
  // with no separator between them.
  std::string expected = tagged(4) + tagged(2) + tagged(30) + tagged(2) + taggedFloat(1.5f) + taggedFloat(-2) +
                         tagged(1) + taggedInt(0x112233) + tagged(56) + tagged(0) + tagged(0);
  EXPECT_EQ(chunk(), expected);
  // The largest chunk fits the room update's budget.
  clearRegistro(reg);
  for (int k = 0; k < REGISTRO_SLOTS; k++) {
    beginRegistro(reg, 81);
    for (int v = 0; v < REGISTRO_VALUES; v++) addRegistroFloat(reg, 1), addRegistroInt(reg, 1);
    endRegistro(reg);
  }
  // The header takes 6 bytes. A full record takes 9 for its code and two counts plus 8 x 6 for
  // floats and 8 x 6 for integers, 105 in all. 6 + 63 x 105 = 6621, so 63 records are written.
  EXPECT_EQ(chunk().size(), 6621u);
}

TEST_F(Replay, SixtyThreeEventsArriveInOrderAndTheSixtyFourthIsDropped) {
  // Ids run from 1 to 64 so that each event can be recognised after the trip, and a dropped one is
  // known to be the last and not the first.
  for (int k = 0; k < 64; k++) recordFxBichoSparkle(reg, uint32_t(k + 1), 0);
  EXPECT_EQ(reg->count, REGISTRO_USED);
  ASSERT_EQ(send(), 1);
  ASSERT_EQ(m->count, 4 * REGISTRO_USED) << "four records a sparkle";
  // Sparkle k fills records 4k to 4k + 3, so its first record tells the order. Only creature 7 is
  // in the replica list; the others still spawn because the creature is not needed until an update
  // runs, and none runs here.
  for (int k = 0; k < REGISTRO_USED; k++) EXPECT_EQ(at(4 * k).bichoId, uint32_t(k + 1));
  EXPECT_EQ(reg->count, 0) << "nothing carries over";
  recordFxBichoSparkle(nullptr, 1, 2);  // a null Registro records nothing
}

TEST_F(Replay, ANinthValueIsFatal) {
  beginRegistro(reg, 8);
  for (int v = 0; v < REGISTRO_VALUES; v++) addRegistroFloat(reg, 0);
  // The inner catch checks the message and rethrows, because EXPECT_THROW itself sees only the
  // type of the exception.
  EXPECT_THROW(
      {
        try {
          addRegistroFloat(reg, 0);
        } catch (const AppErrorException& e) {
          EXPECT_STREQ(e.what(), "error Registro");
          throw;
        }
      },
      AppErrorException);
  // Floats and integers have separate limits: with eight floats already in the record, eight
  // integers still fit and only the ninth throws.
  for (int v = 0; v < REGISTRO_VALUES; v++) addRegistroInt(reg, 0);
  EXPECT_THROW(addRegistroInt(reg, 0), AppErrorException);
}

TEST_F(Replay, CodeFiftySixStopsTheMusicAndCodesOutsideTheTableAreSkipped) {
  bool inStep = false;
  // Codes 0 and 82 lie just outside the table, which runs from 1 to 81. Both carry values, so
  // skipping them has to read those values too; otherwise code 56 or the marker would be read from
  // the wrong place.
  std::string bytes = tagged(3) + event(0, {1}, {2}) + event(56, {}, {}) + event(82, {}, {5});
  EXPECT_TRUE(replayBytes(bytes, false, &inStep));
  EXPECT_TRUE(inStep);
  ASSERT_EQ(musicCalls.size(), 1u);
  // The music call carries -1 as its first argument, which is how the stop is told from a request
  // for a track.
  EXPECT_EQ(musicCalls[0], -1);
  EXPECT_EQ(m->count, 0);
}

TEST_F(Replay, ANewRoomClearsThePoolAndLeavesNoManagerUntilItIsDrawn) {
  // A live record and a current manager are set up first, so that the two checks after the room
  // change can't pass merely because nothing was there.
  spawnEffect(m, 1, 2, 0)->life = 1;
  curEffectManager = m;
  initRoomDisplay(theRoomDisplay, RX + 1, RY, RZ);
  EXPECT_EQ(m->count, 0);
  EXPECT_EQ(curEffectManager, nullptr);
  // Spawners that run between the room change and the next drawing get null and must cope with it;
  // the drawing is what sets the manager again.
  EXPECT_EQ(spawnEffect(curEffectManager, 0, 0, 0), nullptr);
}

TEST_F(Replay, TheViewLogGetsALinePerReplayedEvent) {
  // The log is opened by a relative name, so the test moves to a temporary directory and reads the
  // file from there while dir is still alive.
  TempWorkDir dir;
  setenv("MORVAK_VIEW_LOG", "1", 1);
  recordFxFloatingNumber(reg, 10, 20, 7, 7, 1, 0.5f);
  recordFxBichoSparkle(reg, SEEN, 3);
  ASSERT_EQ(send(), 1);
  unsetenv("MORVAK_VIEW_LOG");
  std::string log = readFileBytes("log_view.txt");
  // Floats are listed before integers whatever the recorder's argument order: the number's last
  // argument, 0.5, moves ahead of 7 7 1. A record without floats keeps a bare f, as the sparkle's
  // line shows.
  EXPECT_NE(log.find("fx 25 f 10 20 0.5 i 7 7 1\r\nfx 9 f i 7 3\r\n"), std::string::npos) << log;
}

// Loading suppresses the effects, not the reading. If the chunk were left unread, the rest of the
// update would be out of step, so the result must still be 1 while pool and pending calls stay
// empty.
TEST_F(Replay, WhileTheWorldLoadsTheChunkIsReadButNothingShows) {
  theWorldMap.worldLoading = 1;
  recordFxExplosion(reg, 100, 100);
  recordFxBichoSparkle(reg, SEEN, 1);
  ASSERT_EQ(send(), 1) << "read to its end mark";
  EXPECT_EQ(m->count, 0);
  EXPECT_EQ(fxPendingCalls.count, 0);
  theWorldMap.worldLoading = 0;
  recordFxExplosion(reg, 100, 100);
  ASSERT_EQ(send(), 1);
  EXPECT_GT(m->count, 0) << "the next chunk shows";
}

// Every code the replay serves, from its recorder (or, for codes nothing records, a record made
// by hand) through the room update: the records made, or the call a least body records.
TEST_F(Replay, EveryCodeReachesItsSpawner) {
  static wchar hi[] = u"Hi";
  // A count of 6 makes index 5 valid, which is the line the event for code 57 names. Only the
  // index travels in the record; the text is looked up on arrival.
  languageDictios[DICTIO_COMMON].count = 6;
  languageDictios[DICTIO_COMMON].lines[5] = hi;
  // One expected outcome per code. kind, image, layer and follows describe the first record
  // spawned, not all of them; an image of -1 skips that check, and a follows of 0 means the effect
  // is tied to no creature.
  struct row {
    int code;
    std::function<void(Registro*)> record;
    int records;  // -1: a least body's call instead
    int kind, image, layer;
    uint32_t follows;
    const char* spawner;
    std::vector<double> args;
  };
  // Builds a recorder for codes that have none, floats first and then integers. It captures by
  // value because the returned lambda runs long after the argument lists are gone.
  auto raw = [](int code, std::vector<float> f, std::vector<int32_t> i) {
    return [=](Registro* g) {
      beginRegistro(g, code);
      for (float v : f) addRegistroFloat(g, v);
      for (int32_t v : i) addRegistroInt(g, v);
      endRegistro(g);
    };
  };
  // Text rows expect glyph images counted from the space character: '7' - 32 is 23 and 'H' - 32 is
  // 40, and "Hi" makes two records. In the hand-made rows the 7 among the integers is the
  // creature's id, so its place matters: first for code 10, third for 47 and 48. The row for 77
  // sets uniqueId to the id it records before the event is replayed.
  const row rows[] = {
      {1, [](Registro* g) { recordFxImpactViolet(g, 10, 20); }, 4, 0, 10, 0, 0, nullptr, {}},
      {2, [](Registro* g) { recordFxImpactFire(g, 10, 20); }, 5, 0, 6, 0, 0, nullptr, {}},
      {3, [](Registro* g) { recordFxImpactIce(g, 10, 20); }, 7, 0, 12, 0, 0, nullptr, {}},
      {4, [](Registro* g) { recordFxFireBurst(g, 10, 20); }, 5, 0, 6, 0, 0, nullptr, {}},
      {6, [](Registro* g) { recordFxImpactFlash(g, 10, 20); }, 5, 0, 6, 0, 0, nullptr, {}},
      {7, [](Registro* g) { recordFxPuff(g, 10, 20, 0xFF, 1, 1, 0); }, 1, 0, 17, 0, 0, nullptr, {}},
      {8, [](Registro* g) { recordFxShard(g, 10, 20, 1, 1, 0, 4); }, 1, 0, 22, 0, 0, nullptr, {}},
      {9, [](Registro* g) { recordFxBichoSparkle(g, SEEN, 0x123); }, 4, 0, 17, 0, SEEN, nullptr, {}},
      {11, [](Registro* g) { recordFxBichoAuraSpin(g, SEEN, &bichoTypes.records[0], 0x456); }, 1, 0, 81, 0, SEEN, nullptr, {}},
      {15, [](Registro* g) { recordFxHitRings(g, 10, 20, SEEN, 0xFF); }, 11, FX_KIND_LIGHT, -1, 0, 0, nullptr, {}},
      {16, [](Registro* g) { recordFxHitGlowSpin(g, 10, 20, SEEN, 0xFF); }, 7, FX_KIND_LIGHT, -1, 0, 0, nullptr, {}},
      {17, [](Registro* g) { recordFxHitStars(g, 10, 20, SEEN, 0xFF); }, 11, FX_KIND_LIGHT, -1, 0, 0, nullptr, {}},
      {18, [](Registro* g) { recordFxHitGlows(g, 10, 20, SEEN, 0xFF); }, 11, FX_KIND_LIGHT, -1, 0, 0, nullptr, {}},
      {21, [](Registro* g) { recordFxLight(g, 10, 20, 1, float(0xF85500), 100); }, 1, FX_KIND_LIGHT, -1, 0, 0, nullptr, {}},
      {22, [](Registro* g) { recordFxSplash(g, 10, 20, 35, 0xD8B040, 0x806030, 1, 0); }, 20, FX_KIND_GLOW, 5, 4, 0, nullptr, {}},
      {23, [](Registro* g) { recordFxExplosion(g, 100, 20); }, 29, 0, 18, 2, 0, nullptr, {}},
      {24, [](Registro* g) { recordFxLaunchGlow(g, 10, 20, -1); }, 1, 0, 21, 0, 0, nullptr, {}},
      {25, [](Registro* g) { recordFxFloatingNumber(g, 10, 20, 7, 7, 1, 0); }, 1, 0, '7' - 32, -1, 0, nullptr, {}},
      {26, [](Registro* g) { recordFxIdleRings(g, 10, 20); }, 2, 0, 5, 0, 0, nullptr, {}},
      {28, [](Registro* g) { recordFxDrops(g, 10, 20, 3, 0xA01010); }, 3, FX_KIND_CHUNK, 39, 2, 0, nullptr, {}},
      {29, [](Registro* g) { recordFxLevelUp(g, SEEN); }, 360, 0, 45, 0, SEEN, nullptr, {}},
      {30, [](Registro* g) { recordFxRing(g, 10, 20, 0, 0xFFFFFF, 1); }, 1, 0, 26, 0, 0, nullptr, {}},
      {31, [](Registro* g) { recordFxBichoFlash(g, 0, -20, SEEN, 0xFFFFFF); }, 1, 0, 17, 0, SEEN, nullptr, {}},
      {32, [](Registro* g) { recordFxBichoGlitter(g, SEEN, 5); }, 120, 0, 45, 0, SEEN, nullptr, {}},
      {34, [](Registro* g) { recordFxConfetti(g, 1, 2, -1, 4); }, 12, 0, 50, 0, 0, nullptr, {}},
      {35, [](Registro* g) { recordFxDebris(g, 3, 4, 1); }, 41, 0, 50, 0, 0, nullptr, {}},
      {36, [](Registro* g) { recordFxSaiBreak(g, 3, 4, 1); }, 33, FX_KIND_LIGHT, -1, 0, 0, nullptr, {}},
      {37, [](Registro* g) { recordFxSparkViolet(g, 10, 20); }, 1, 0, 10, 0, 0, nullptr, {}},
      {38, [](Registro* g) { recordFxSparkRed(g, 10, 20); }, 1, 0, 21, 2, 0, nullptr, {}},
      {39, [](Registro* g) { recordFxSparkBlue(g, 10, 20); }, 1, 0, 21, 2, 0, nullptr, {}},
      {40, [](Registro* g) { recordFxBichoTypeBurst(g, 10, 20, 0, T_DUMMY, 1); }, 2, 0, 40, 2, 0, nullptr, {}},
      {41, [](Registro* g) { recordFxChunks(g, 10, 20, 38, 0xA01010, 1, 0); }, 6, FX_KIND_CHUNK, 38, 2, 0, nullptr, {}},
      {43, [](Registro* g) { recordFxVioletFlash(g, 1, 2); }, 34, 0, 26, 0, 0, nullptr, {}},
      {44, [](Registro* g) { recordFxSpiral(g, SEEN, 9); }, 1, FX_KIND_SPIRAL, 50, 0, SEEN, nullptr, {}},
      {45, [](Registro* g) { recordFxScriptFlash(g, 1, 2, 1); }, 5, 0, 182, 0, 0, nullptr, {}},
      {46, [](Registro* g) { recordFxMistLine(g, 1, 2, 300); }, 16, 0, 17, 2, 0, nullptr, {}},
      {50, [](Registro* g) { recordFxStarBurst(g, 1, 2); }, 17, 0, 26, 0, 0, nullptr, {}},
      {51, [](Registro* g) { recordFxHitSparks(g, 10, 20, 99, 0xFF); }, 11, FX_KIND_LIGHT, -1, 0, 0, nullptr, {}},
      {52, [](Registro* g) { recordFxSaiCollapse(g, 1, 2, 6); }, 3, 0, -1, 4, 0, nullptr, {}},
      {54, [](Registro* g) { recordFxSaiGlow(g, 1, 2, 6, 1); }, 1, 0, 12, 4, 0, nullptr, {}},
      {55, [](Registro* g) { recordFxStinger(g, 1, 2); }, 3, 0, 122, 3, 0, nullptr, {}},
      {57, [](Registro* g) { recordFxFloatingText(g, 5, 100, 50, 0xFF00); }, 2, 0, 'H' - 32, -1, 0, nullptr, {}},
      {58, [](Registro* g) { recordFxBichoBlueSparks(g, SEEN); }, 60, 0, 52, 0, SEEN, nullptr, {}},
      {60, [](Registro* g) { recordFxDarkRise(g, 1, 2); }, 64, 0, 45, 0, 0, nullptr, {}},
      {62, [](Registro* g) { recordFxBichoGoldRing(g, 1, 2, SEEN); }, 1, 0, 26, 0, SEEN, nullptr, {}},
      {63, [](Registro* g) { recordFxGreenBurst(g, 1, 2); }, 8, 0, 50, 0, 0, nullptr, {}},
      {64, [](Registro* g) { recordFxBichoAura(g, SEEN, nullptr, 3); }, 1, 0, 81, 0, SEEN, nullptr, {}},
      {65, [](Registro* g) { recordFxGlint(g, 1, 2); }, 1, 0, 50, -1, 0, nullptr, {}},
      {66, [](Registro* g) { recordFxRingBurst(g, 1, 2, 4); }, 2, 0, 26, 0, 0, nullptr, {}},
      {67, [](Registro* g) { recordFxDecoBurst(g, 1, 2); }, 7, 0, 26, 0, 0, nullptr, {}},
      {68, [](Registro* g) { recordFxSparkFall(g, 1, 2); }, 1, 0, 50, 0, 0, nullptr, {}},
      {69, [](Registro* g) { recordFxOrbRow(g, 1, 2, 3); }, 8, 0, 64, 0, 0, nullptr, {}},
      {70, [](Registro* g) { recordFxTwinkle(g, 1, 2); }, 1, 0, 24, -1, 0, nullptr, {}},
      {71, [](Registro* g) { recordFxOrbBurst(g, 1, 2, 3); }, 7, 0, 64, 0, 0, nullptr, {}},
      {72, [](Registro* g) { recordFxFountain(g, 1, 2, 3, 4); }, 18, 0, 6, 5, 0, nullptr, {}},
      {73, [](Registro* g) { recordFxSlashSweep(g, 1, 2, -1, 5); }, 5, 0, 92, 0, 0, nullptr, {}},
      {74, [](Registro* g) { recordFxSlashSweepWide(g, 1, 2, 3, -1, 5); }, 1, 0, 93, 0, 0, nullptr, {}},
      {75, [](Registro* g) { recordFxSmokeColumn(g, 1, 2, 3); }, 4, 0, 17, 0, 0, nullptr, {}},
      {76, [](Registro* g) { recordFxBodyParts(g, 100, 300, T_DUMMY, -1); }, 10, 0, 1, 2, 0, nullptr, {}},
      {77, [](Registro* g) { config.uniqueId = 4242, recordFxLocalBurst(g, 1, 2, 1, 4242); }, 3, 0, 26, 0, 0, nullptr, {}},
      // Codes nothing records yet: the replay serves them all the same.
      {10, raw(10, {}, {7, 8, 9}), 1, 0, 26, 0, SEEN, nullptr, {}},
      {12, raw(12, {1, 2}, {3}), 1, 0, 25, 0, 0, nullptr, {}},
      {13, raw(13, {1, 2}, {}), 1, 0, 26, 0, 0, nullptr, {}},
      {14, raw(14, {1, 2}, {3}), 1, 0, 24, 0, 0, nullptr, {}},
      {19, raw(19, {10, 20}, {}), 3, 0, 26, 0, 0, nullptr, {}},
      {20, raw(20, {1, 2, 3, 4}, {9, 5}), 1, 0, 9, 0, 0, nullptr, {}},
      {27, raw(27, {1, 2}, {}), 1, 0, 26, 0, 0, nullptr, {}},
      {42, raw(42, {}, {1, 2}), 1, 0, 208, 0, 0, nullptr, {}},
      {47, raw(47, {}, {1, 2, 7}), 3, 0, 71, 0, SEEN, nullptr, {}},
      {48, raw(48, {}, {1, 2, 7}), 9, 0, 74, 0, SEEN, nullptr, {}},
      {59, raw(59, {}, {7}), 20, 0, 44, 0, SEEN, nullptr, {}},
      {78, raw(78, {}, {1, 2, 3}), 2, 0, 4, 0, 0, nullptr, {}},
      {79, raw(79, {}, {1, 2, 3, 4}), 12, 0, 100, 0, 0, nullptr, {}},
      {80, raw(80, {}, {1, 2, 3, 4}), 7, FX_KIND_FLARE, 103, 0, 0, nullptr, {}},
      {81, raw(81, {}, {1, 2, 3}), 10, 0, 106, 0, 0, nullptr, {}},
  };
  // Each row starts from an empty pool, and send() has already emptied the Registro, so counts and
  // slot 0 belong to the current code alone.
  for (const row& c : rows) {
    SCOPED_TRACE(c.code);
    clearEffectManager(m);
    fxPendingCalls.count = 0;
    c.record(reg);
    // Checked before sending, so a recorder that files its event under the wrong code is told
    // apart from a replay that picks the wrong spawner.
    ASSERT_EQ(reg->codes[0], c.code);
    ASSERT_EQ(send(), 1);
    if (c.records < 0) {
      EXPECT_EQ(m->count, 0);
      const fxPendingCall* call = pending(c.spawner);
      ASSERT_NE(call, nullptr) << c.spawner;
      for (size_t k = 0; k < c.args.size(); k++) EXPECT_EQ(call->args[k], c.args[k]) << "argument " << k;
      continue;
    }
    ASSERT_EQ(m->count, c.records);
    const effectRecord& first = at(0);
    EXPECT_EQ(first.kind, c.kind);
    if (c.image >= 0) EXPECT_EQ(imageOf(first), c.image);
    EXPECT_EQ(first.layer, c.layer);
    EXPECT_EQ(first.bichoId, c.follows);
  }
  // The remaining codes with their own checks: dust and dirt, the shake, the glow, the marker.
  clearEffectManager(m);
  // All five go in one update, and the pool shows their order: dust fills records 0 to 5 and dirt
  // 6 to 13. The other three leave no pool record; they show in the call log, the shake amplitudes
  // and list 0.
  recordFxDust(reg, 5, 6, -1);
  recordFxDirt(reg, 7, 8, 3);
  recordFxScreenShake(reg, 3, 4);
  raw(5, {10, 20}, {})(reg);
  raw(53, {}, {30, 40})(reg);
  ASSERT_EQ(send(), 1);
  ASSERT_EQ(m->count, 6 + 8) << "six dust puffs, two dirt clouds and six clods";
  EXPECT_EQ(imageOf(at(0)), 52);
  EXPECT_LT(at(0).vx, 0) << "blown toward -1";
  EXPECT_EQ(imageOf(at(6)), 17);
  EXPECT_FLOAT_EQ(at(6).x, 7);
  EXPECT_FLOAT_EQ(at(7).y, 8 - 30) << "style 3's second cloud";
  // The log is cleared in SetUp and not between rows, so a count of 1 also says that no row above
  // reached this call.
  EXPECT_EQ(fxCallLog[FXC_FX_GLOW].calls, 1);
  EXPECT_EQ(fxCallLog[FXC_FX_GLOW].args[3], 1) << "size 1";
  EXPECT_FLOAT_EQ(m->shakeX, 3);
  EXPECT_FLOAT_EQ(m->shakeY, 4);
  EXPECT_EQ(m->listCounts[0], 1) << "the marker";
}

TEST_F(Replay, ADamagedChunkFromAPeerIsDroppedAndALocalOneStops) {
  // Each entry breaks a limit of the format: 64 records where 63 fit, nine floats where eight fit,
  // a count of -1 sent as the byte 255, and a chunk that ends before its announced second record.
  const std::string damaged[] = {
      tagged(64),                                            // more records than a room holds
      tagged(1) + tagged(1) + tagged(9),                     // nine floats announced
      tagged(1) + tagged(1) + tagged(0) + tagged(uint8_t(-1)),  // a negative integer count
      tagged(2) + event(1, {1, 2}, {}),                      // the second record is missing
  };
  for (const std::string& bytes : damaged) {
    clearEffectManager(m);
    EXPECT_FALSE(replayBytes(bytes, true));
    EXPECT_TRUE(syncFailed(stream.get()));
    // The last entry begins with a complete, valid event that would spawn by itself. An empty pool
    // therefore means the chunk is read to its end before anything in it is played.
    EXPECT_EQ(m->count, 0) << "nothing of a damaged chunk spawns";
  }
  // The same damage in a local stream is a fatal error and throws, where a peer's is only reported
  // through the return value and the failed flag.
  EXPECT_THROW(replayBytes(damaged[0], false), AppErrorException);
}

// The counterpart to a damaged chunk: these records are well formed and only their values make no
// sense. Such a record is dropped alone, the stream does not count as failed, and the events after
// it still play.
TEST_F(Replay, RecordsThatCannotBeMeantSpawnNothingAndKeepTheStreamInStep) {
  const float nan = std::nanf(""), inf = INFINITY;
  const struct {
    const char* what;
    std::string bytes;
  } rows[] = {
      {"drift image outside fx.idb", event(20, {1, 2, 3, 1}, {128, 0})},
      {"splash image outside", event(22, {1, 2, 1}, {-1, 0, 0, 0})},
      {"chunk image outside", event(41, {1, 2, 1}, {5000, 0, 0})},
      {"type burst of no type", event(40, {}, {1, 2, 0, BICHO_TYPE_MAX, 1})},
      {"body parts of no type", event(76, {1, 2}, {-3, 1})},
      {"a type whose head the faces lack", event(76, {1, 2}, {0, 1})},
      {"65 drops", event(28, {1, 2}, {65, 0})},
      {"colour set 5", event(66, {}, {1, 2, 5})},
      {"a float not finite", event(8, {1, 2, nan, 0, 0, 0}, {})},
      {"an infinite position", event(23, {inf, 2}, {})},
      {"a position beyond the rooms", event(1, {9000, 2}, {})},
      {"a pieza cell far outside", event(36, {}, {100000, 2, 1})},
      {"a huge integer position", event(43, {}, {1, -5000})},
  };
  for (const auto& c : rows) {
    SCOPED_TRACE(c.what);
    clearEffectManager(m);
    fxPendingCalls.count = 0;
    bool inStep = false;
    // The bad record is followed by a plain code 37 at (5, 6), which spawns exactly one record.
    // One record at x 5 then shows both that the bad one made nothing and that the next was read
    // from the right place.
    EXPECT_TRUE(replayBytes(tagged(2) + c.bytes + event(37, {5, 6}, {}), true, &inStep));
    EXPECT_TRUE(inStep);
    EXPECT_EQ(fxPendingCalls.count, 0);
    ASSERT_EQ(m->count, 1) << "only the good record after it";
    EXPECT_FLOAT_EQ(at(0).x, 5);
  }
  // A light colour past 0xFFFFFF is held there; a huge shake is 64 px.
  clearEffectManager(m);
  // These values are limited instead of rejected: the light still spawns with its colour held at
  // the top of the range, and the shake of (1e9, -3) becomes (64, 0), a negative amplitude
  // counting as none.
  EXPECT_TRUE(replayBytes(tagged(2) + event(21, {1, 2, 1, 1e9f, 50}, {}) + event(49, {1e9f, -3}, {}), true));
  ASSERT_EQ(m->count, 1);
  EXPECT_EQ(at(0).lightColor, 0xFFFFFFu);
  EXPECT_EQ(m->shakeX, 64);
  EXPECT_EQ(m->shakeY, 0);
}

}  // namespace
