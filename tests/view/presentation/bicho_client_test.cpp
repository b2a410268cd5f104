// Creature replicas: chunk 1 records of every body class read back, matching by id, and bad
// records refused as stream errors.
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "engine/core/alloc.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/view/presentation/bicho_client.h"
#include "game/session/loop/game.h"
#include "game/session/shell/game_view.h"
#include "game/rules/stream/sync_buffer.h"
#include "tests/common/test_support.h"

namespace {

// Positions in bichoTypes.records. T_NONE keeps slot 0 free of a test type, and T_COUNT (12) is
// both the table's count and the first index past it, which the bad record cases send.
enum TypeIndex { T_NONE, T_HUMAN, T_TRAP, T_SPRITE16, T_INVISIBLE, T_BOSS5, T_WORM, T_WALKER, T_SCRIPTED,
                 T_GOLEM, T_JOINTED, T_SPRITE6, T_COUNT };

// Rebuilds the global type table for each test. The writers below rely on these rows: a record's
// layout has to agree with its type's body class, move type and flag bits, so a change to a row
// usually needs the same change in the matching writer.
void setUpTypes() {
  std::memset(&bichoTypes, 0, sizeof bichoTypes);
  // Bit 18 of typeFlags is set for T_HUMAN and T_SPRITE6, the two types whose writers send health
  // as a four-byte int. T_SPRITE16 lacks it and sends a short instead.
  struct { int index, bodyClass, moveType, bodyImage; uint32_t typeFlags; } types[] = {
      {T_HUMAN, 1, 0, 0, 1u << 18}, {T_TRAP, 2, 21, 0, 0}, {T_SPRITE16, 3, 16, 0, 0},
      {T_INVISIBLE, 4, 0, 0, 0}, {T_BOSS5, 5, 31, 0, 0}, {T_WORM, 6, 31, 0, 0},
      {T_WALKER, 7, 31, 0, 0}, {T_SCRIPTED, 15, 31, 0, 0}, {T_GOLEM, 14, 31, 0, 0},
      {T_JOINTED, 1, 0, 3, 0}, {T_SPRITE6, 3, 6, 0, 1u << 18},
  };
  for (auto& t : types) {
    bichoType& r = bichoTypes.records[t.index];
    r.bodyClass = t.bodyClass;
    r.moveType = t.moveType;
    r.bodyImage = t.bodyImage;
    r.typeFlags = t.typeFlags;
    // The ceiling for the boss life cases: 99.7 and 80.9 lie below 1000 and are accepted, 5000
    // lies above it and must be refused.
    r.hpSingle = 1000;
  }
  bichoTypes.count = T_COUNT;
  // Item indexes 0 to 19 are valid. The writers use 3, 4 and 7, and the bad held item is 20, the
  // first one past the end.
  itemTypes.count = 20;
}

// The chunk-1 layout as the world writes it: count, then per creature id, record flag and
// the record of its body class.
struct ChunkWriter {
  syncBuffer* b;
  // Eight bytes that open every record: class, id, type, skin. The id repeats the one entry() has
  // just written, so callers pass the same number to both. The type goes as a short so that -1 can
  // be sent, and the skin as a byte, which leaves room for 255.
  void head(int bodyClass, uint32_t id, int type, int skin) {
    syncPutByte(b, uint8_t(bodyClass));
    syncPutInt(b, id);
    syncPutShort(b, type);
    syncPutByte(b, uint8_t(skin));
  }
  // A count byte, then eleven bytes per effect: slot, time left, duration and power. The slot is
  // what selects the array element on reading, so effects({9}) shows up in effectTimer[9], not
  // effectTimer[0].
  void effects(std::initializer_list<int> slots) {
    syncPutByte(b, uint8_t(slots.size()));
    for (int slot : slots) {
      syncPutByte(b, uint8_t(slot));
      syncPutFloat(b, 2.5f);
      syncPutFloat(b, 4.0f);
      syncPutShort(b, 30);
    }
  }
  // The defaults give a sound record, and a bad case overrides just the argument it is about.
  // Several fields are present only because of earlier values: the timer belongs to state 101, the
  // health to flag bit 18 and the two pose bytes to gesture 8. Changing one of those values
  // without its dependent bytes shifts everything after it.
  void humanoid(uint32_t id, float x, int held = 7, int slot = 9, int head_ = 5, int type = T_HUMAN,
                int skin = 3) {
    head(1, id, type, skin);
    syncPutInt(b, 0x112233);  // colour
    syncPutByte(b, 2);        // prota id
    syncPutByte(b, 101);      // state
    syncPutByte(b, uint8_t(-1));
    syncPutByte(b, uint8_t(head_));
    syncPutFloat(b, x);
    syncPutFloat(b, 400);
    syncPutByte(b, 4);         // platform
    syncPutInt(b, 77);         // sound serial (a player)
    syncPutShort(b, held);
    // An empty hand (0) sends no variant or element byte.
    if (held) {
      syncPutByte(b, 1);
      syncPutByte(b, 6);
    }
    syncPutShort(b, 3);        // second item
    syncPutShort(b, 3);        // shown item
    syncPutShort(b, 0);        // spell
    syncPutByte(b, 2);         // alert
    syncPutFloat(b, 0.75f);
    syncPutFloat(b, 1.5f);     // 101: state timer (no body image)
    syncPutFloat(b, 120.0f);   // vx
    syncPutInt(b, 55);         // hp (flag bit 18)
    syncPutByte(b, 1);         // attack phase
    syncPutFloat(b, 0.2f);
    syncPutFloat(b, 0.6f);
    // Differs from the 902 written further down, so the check on targetId can tell which of the
    // two ids was kept.
    syncPutInt(b, 901);
    syncPutByte(b, 8);         // gesture 8 and its two bytes
    syncPutByte(b, 11);
    syncPutByte(b, 12);
    syncPutByte(b, 1);         // hurt
    syncPutInt(b, 902);        // target
    syncPutByte(b, 1);         // alerted
    effects({slot});
  }
  void trap(uint32_t id, int skin = 1) {
    head(2, id, T_TRAP, skin);
    syncPutByte(b, 10);
    syncPutFloat(b, 48);
    syncPutFloat(b, 160);
    syncPutByte(b, 2);
    syncPutFloat(b, 0.25f);
  }
  // State 112 is what puts the target id between the timer and the two anchor floats. The short -7
  // is the health, negative to show that its sign survives the trip.
  void sprite16(uint32_t id) {
    head(3, id, T_SPRITE16, 2);
    syncPutByte(b, 112);
    syncPutFloat(b, 300);
    syncPutFloat(b, 240);
    syncPutFloat(b, -1);
    syncPutFloat(b, 2);
    syncPutFloat(b, 0.5f);
    syncPutInt(b, 444);  // target in state 112
    syncPutFloat(b, 10);
    syncPutFloat(b, 20);
    syncPutInt(b, 333);  // master
    syncPutShort(b, -7);
    syncPutFloat(b, 1.25f);
    syncPutByte(b, 1);
    effects({40});
    syncPutShort(b, 4);
  }
  // Same body class as sprite16 but move type 6, so the middle of the record differs: a four-byte
  // health, then the anchor as two single bytes. 0xFE is 254 unsigned and comes back as -2.
  void sprite6(uint32_t id) {
    head(3, id, T_SPRITE6, 2);
    syncPutByte(b, 0);
    syncPutFloat(b, 1);
    syncPutFloat(b, 2);
    syncPutFloat(b, 3);
    syncPutFloat(b, 4);
    syncPutFloat(b, 5);
    syncPutInt(b, 66);  // hp
    syncPutByte(b, 0xFE);
    syncPutByte(b, 5);
    syncPutByte(b, 0);
    effects({});
    syncPutShort(b, 0);
  }
  void invisible(uint32_t id) {
    head(4, id, T_INVISIBLE, 0);
    syncPutByte(b, 0);
    syncPutFloat(b, 7);
    syncPutFloat(b, 8);
  }
  // The part shared by classes 5, 14 and 15. Class 15 ends here; the caller appends three more
  // floats for class 5 and one for class 14.
  void bossBase(int bodyClass, uint32_t id, int type, int parts = 2, float life = 99.7f, float anchorX = 500) {
    head(bodyClass, id, type, 4);
    syncPutByte(b, 21);
    syncPutFloat(b, 1.5f);
    syncPutFloat(b, anchorX);
    syncPutFloat(b, 300);
    syncPutFloat(b, life);
    syncPutInt(b, 200);
    syncPutByte(b, uint8_t(parts));
    // Eight ids of four bytes, low byte first, sent in full whatever the part count says. Bytes 4
    // and 5 form the second id: 0x20 + 0x01 * 256 = 0x120. A count of nine would therefore reach
    // past the block.
    uint8_t ids[32] = {};
    ids[0] = 0x10;
    ids[4] = 0x20;
    ids[5] = 0x01;
    syncPutBytes(b, ids, 32);
    // Each block is filled with the number in its name, so a reader that swaps two blocks fails
    // the pose checks. They are sent in the order third, fourth, second, first.
    uint8_t third[32], fourth[32], second[16], first[8];
    std::memset(third, 3, 32);
    std::memset(fourth, 4, 32);
    std::memset(second, 2, 16);
    std::memset(first, 1, 8);
    syncPutBytes(b, third, 32);
    syncPutBytes(b, fourth, 32);
    syncPutBytes(b, second, 16);
    syncPutBytes(b, first, 8);
    effects({60});
  }
  // Classes 6 and 7 share everything up to the tail. The linked block is read into poseThird and
  // the single count byte into poseFirst[0]. The life of 80.9 comes back as 80.
  void linkedBoss(int bodyClass, uint32_t id, int type) {
    head(bodyClass, id, type, 5);
    syncPutByte(b, 12);
    syncPutFloat(b, 0.5f);
    syncPutFloat(b, 100);
    syncPutFloat(b, 430);
    syncPutFloat(b, 80.9f);
    syncPutInt(b, 90);
    uint8_t linked[32] = {9};
    syncPutBytes(b, linked, 32);
    uint8_t count = 1;
    syncPutBytes(b, &count, 1);
    uint8_t tail[32];
    std::memset(tail, 0xAB, 32);
    // Class 6 has a 12-byte tail that lands in poseFourth. Class 7 has 8 bytes for poseSecond and
    // then 32 for poseFourth.
    if (bodyClass == 6) {
      syncPutBytes(b, tail, 12);
    } else {
      syncPutBytes(b, tail, 8);
      syncPutBytes(b, tail, 32);
    }
    effects({});
  }
};

// Members are built in the order they are declared, so stream has to stay above w, which takes its
// pointer.
struct Replicas : ::testing::Test {
  TempWorkDir dir;
  std::unique_ptr<syncBuffer> stream = std::make_unique<syncBuffer>();
  std::unique_ptr<bichoClientList> list = std::make_unique<bichoClientList>();
  ChunkWriter w{stream.get()};
  int written = 0;

  void SetUp() override {
    setUpTypes();
    gameMode = 0;
    std::memset(list.get(), 0, sizeof(*list));
    // Equals the prota id that humanoid() writes, which makes that creature the local replica.
    theGameView.controller.protaId = 2;
    theGameView.roomChanged = 0;
  }
  void TearDown() override { freeBichoClientLists(*list); }

  // Writes one chunk (after its id byte) and reads it into the list.
  void chunk(int n, const std::function<void()>& body, bool peer = false) {
    // Resetting starts the buffer over for writing, and the reset further down starts it over for
    // reading. The length has to be taken between the two, while the cursor still stands at the
    // end of the written bytes.
    resetSyncBuffer(stream.get());
    syncPutByte(stream.get(), uint8_t(n));
    body();
    int length = syncLength(stream.get());
    written = length;
    // A peer's chunk goes through the receiving path with its length. There a bad record marks the
    // stream as failed, whereas the plain path raises an application error.
    if (peer) syncReceiveInPlace(stream.get(), length);
    else resetSyncBuffer(stream.get());
    downloadBichoList(stream.get(), *list);
  }
  // With the flag at 0 nothing follows the id: the creature is still in the room but has no new
  // data. With 1 the caller must write a full record straight after.
  void entry(uint32_t id, bool record) {
    syncPutInt(stream.get(), id);
    syncPutByte(stream.get(), record ? 1 : 0);
  }
};

// All ten records lie back to back in one chunk, so a reader that takes a byte too many or too few
// for one class also spoils the creatures after it and the final cursor check.
TEST_F(Replicas, EveryBodyClassReadsBackFieldForField) {
  chunk(10, [&] {
    entry(1, true); w.humanoid(1, 250);
    entry(2, true); w.trap(2);
    entry(3, true); w.sprite16(3);
    entry(4, true); w.invisible(4);
    entry(5, true); w.bossBase(5, 5, T_BOSS5);
    // The three extra floats of class 5, read into rendererValue, vx and vy.
    syncPutFloat(stream.get(), 0.3f); syncPutFloat(stream.get(), 1); syncPutFloat(stream.get(), -1);
    entry(6, true); w.linkedBoss(6, 6, T_WORM);
    entry(7, true); w.linkedBoss(7, 7, T_WALKER);
    entry(8, true); w.bossBase(15, 8, T_SCRIPTED);
    entry(9, true); w.bossBase(14, 9, T_GOLEM); syncPutFloat(stream.get(), -3);
    entry(10, true); w.sprite6(10);
  });
  ASSERT_EQ(list->count, 10);
  EXPECT_EQ(stream->cursor, written);  // read to the last byte written
  const bichoClient* r = list->records;

  const bichoClient& h = r[0];
  EXPECT_EQ(h.id, 1u);
  EXPECT_EQ(h.type, &bichoTypes.records[T_HUMAN]);
  EXPECT_EQ(h.skin, 3);
  EXPECT_EQ(h.imageSet, &bichoImageSets.sets[3]);
  EXPECT_EQ(h.colour, 0x112233u);
  EXPECT_EQ(h.playerId, 2);
  EXPECT_EQ(h.state, 101);
  EXPECT_EQ(h.facing, -1);
  EXPECT_EQ(h.headImage, 5);
  EXPECT_EQ(h.x, 250);
  EXPECT_EQ(h.y, 400);
  EXPECT_EQ(h.platform, 4);
  EXPECT_EQ(h.soundSerial, 77);
  EXPECT_EQ(h.heldItemType, 7);
  EXPECT_EQ(h.heldVariant, 1);
  EXPECT_EQ(h.heldElement, 6);
  EXPECT_EQ(h.offhandItem, &itemTypes.records[3]);
  EXPECT_EQ(h.shownItem, &itemTypes.records[3]);
  EXPECT_EQ(h.weaponType, 0);
  EXPECT_EQ(h.alertMode, 2);
  EXPECT_FLOAT_EQ(h.alertValue, 0.75f);
  EXPECT_FLOAT_EQ(h.stateTimer, 1.5f);
  EXPECT_EQ(h.vx, 120);
  EXPECT_EQ(h.hp, 55);
  EXPECT_EQ(h.aimKind, 1);
  EXPECT_FLOAT_EQ(h.aimTime, 0.2f);
  EXPECT_FLOAT_EQ(h.aimLimit, 0.6f);
  EXPECT_EQ(h.mood, 8);
  EXPECT_EQ(h.poseFirst[0], 11);
  EXPECT_EQ(h.poseFirst[1], 12);
  EXPECT_EQ(h.hurt, 1);
  EXPECT_EQ(h.targetId, 902u);  // the target overwrites the aim target
  EXPECT_EQ(h.chase, 1);
  EXPECT_EQ(h.effectCount, 1);
  EXPECT_FLOAT_EQ(h.effectTimer[9], 2.5f);
  EXPECT_FLOAT_EQ(h.effectDuration[9], 4.0f);
  EXPECT_EQ(h.effectPower[9], 30);
  // A new replica has no earlier state, and -1 stands for that.
  EXPECT_EQ(h.previousState, -1);
  EXPECT_EQ(localReplica, &list->records[0]);

  const bichoClient& t = r[1];
  EXPECT_EQ(t.state, 10);
  EXPECT_EQ(t.x, 48);
  EXPECT_EQ(t.y, 160);
  EXPECT_EQ(t.aimKind, 2);  // trap phase
  EXPECT_FLOAT_EQ(t.aimTime, 0.25f);

  const bichoClient& s = r[2];
  EXPECT_EQ(s.state, 112);
  EXPECT_EQ(s.vx, -1);
  EXPECT_EQ(s.vy, 2);
  EXPECT_FLOAT_EQ(s.stateTimer, 0.5f);
  EXPECT_EQ(s.targetId, 444u);
  EXPECT_EQ(s.anchorX, 10);
  EXPECT_EQ(s.anchorY, 20);
  EXPECT_EQ(s.masterId, 333u);
  EXPECT_EQ(s.hp, -7);
  EXPECT_FLOAT_EQ(s.followValue, 1.25f);
  EXPECT_EQ(s.chase, 1);
  EXPECT_NE(s.effectTimer[40], 0);
  EXPECT_EQ(s.heldItemType, 4);

  EXPECT_EQ(r[3].x, 7);
  EXPECT_EQ(r[3].y, 8);

  const bichoClient& b5 = r[4];
  EXPECT_EQ(b5.state, 21);
  EXPECT_FLOAT_EQ(b5.stateTimer, 1.5f);
  EXPECT_EQ(b5.anchorX, 500);
  EXPECT_EQ(b5.anchorY, 300);
  EXPECT_EQ(b5.hp, 99);  // truncated
  EXPECT_EQ(b5.maxHp, 200);
  EXPECT_EQ(b5.partCount, 2);
  EXPECT_EQ(b5.partIds[0], 0x10u);
  EXPECT_EQ(b5.partIds[1], 0x120u);
  EXPECT_EQ(b5.poseThird[31], 3);
  EXPECT_EQ(b5.poseFourth[0], 4);
  EXPECT_EQ(b5.poseSecond[15], 2);
  EXPECT_EQ(b5.poseFirst[7], 1);
  EXPECT_NE(b5.effectTimer[60], 0);
  EXPECT_FLOAT_EQ(b5.rendererValue, 0.3f);
  EXPECT_EQ(b5.vx, 1);
  EXPECT_EQ(b5.vy, -1);

  EXPECT_EQ(r[5].hp, 80);
  EXPECT_EQ(r[5].poseThird[0], 9);
  EXPECT_EQ(r[5].poseFirst[0], 1);
  // Index 11 is the last of the 12 tail bytes of class 6; index 12 must still be zero. The checks
  // on poseSecond do the same for the 8 bytes of class 7.
  EXPECT_EQ(r[5].poseFourth[11], 0xAB);
  EXPECT_EQ(r[5].poseFourth[12], 0);
  EXPECT_EQ(r[6].poseSecond[7], 0xAB);
  EXPECT_EQ(r[6].poseSecond[8], 0);
  EXPECT_EQ(r[6].poseFourth[31], 0xAB);
  EXPECT_EQ(r[7].type, &bichoTypes.records[T_SCRIPTED]);
  EXPECT_EQ(r[8].vx, -3);

  EXPECT_EQ(r[9].anchorX, -2);  // the low byte read back signed
  EXPECT_EQ(r[9].anchorY, 5);
  EXPECT_EQ(r[9].hp, 66);
}

TEST_F(Replicas, MatchedByIdAcrossFrames) {
  chunk(2, [&] {
    entry(10, true); w.trap(10);
    entry(20, true); w.invisible(20);
  });
  ASSERT_EQ(list->count, 2);
  // Unlike the 48 a fresh trap starts with, so finding 33 later proves the replica was carried
  // over and not built anew.
  list->records[0].trailX = 33;  // a value only the view keeps

  // No record for either, swapped places, plus an id never seen without a record.
  chunk(3, [&] {
    // Creature 30 is unknown and brings no record, so there is nothing to build it from and it is
    // skipped: three entries give two replicas. The list takes the order of the chunk, which puts
    // 20 ahead of 10.
    entry(20, false);
    entry(30, false);
    entry(10, false);
  });
  ASSERT_EQ(list->count, 2);
  EXPECT_EQ(list->records[0].id, 20u);
  EXPECT_EQ(list->records[1].id, 10u);
  EXPECT_EQ(list->records[1].trailX, 33);
  // Still the phase from the first chunk, as this one held no record for the trap.
  EXPECT_EQ(list->records[1].aimKind, 2);

  // A new id adds one; a missing id is removed.
  chunk(2, [&] {
    entry(10, false);
    entry(40, true); w.trap(40);
  });
  ASSERT_EQ(list->count, 2);
  EXPECT_EQ(list->records[0].id, 10u);
  EXPECT_EQ(list->records[1].id, 40u);
  EXPECT_EQ(list->records[1].trailX, 48);  // a new creature's trail starts at its feet

  // The last creature leaving the room empties the list.
  chunk(0, [] {});
  EXPECT_EQ(list->count, 0);
}

TEST_F(Replicas, HumanoidKeepsItsPreviousStateAcrossRecords) {
  chunk(1, [&] { entry(1, true); w.humanoid(1, 100); });
  // Stands in for what the view would have set; a new replica starts at -1, so 101 can only
  // survive if the record leaves the field alone.
  list->records[0].previousState = 101;
  list->records[0].mood = 8;
  list->records[0].moodTime = 3;
  chunk(1, [&] { entry(1, true); w.humanoid(1, 110); });
  EXPECT_EQ(list->records[0].previousState, 101);
  EXPECT_EQ(list->records[0].moodTime, 3);  // the mood did not change: its clock runs on
  EXPECT_EQ(list->records[0].x, 110);
}

// Both records say 100, so 180 can only remain if the reader leaves the local creature's place
// alone. Once roomChanged is set, the sent place counts again.
TEST_F(Replicas, MultiplayerKeepsTheLocalReplicaWhileTheRoomStays) {
  gameMode = 2;
  chunk(1, [&] { entry(1, true); w.humanoid(1, 100); });
  list->records[0].x = 180;  // moved by the local controls
  chunk(1, [&] { entry(1, true); w.humanoid(1, 100); });
  EXPECT_EQ(list->records[0].x, 180);
  theGameView.roomChanged = 1;
  chunk(1, [&] { entry(1, true); w.humanoid(1, 100); });
  EXPECT_EQ(list->records[0].x, 100);
  gameMode = 0;
}

TEST_F(Replicas, ArraysSurviveAClearedDisplay) {
  chunk(1, [&] { entry(1, true); w.trap(1); });
  bichoClient* records = list->records;
  // Counted after the first chunk, so the blocks that chunk needed are already included and any
  // later rise means the arrays were allocated again.
  int blocks = allocStats().count;
  // This wipes the list's own pointer to the records too. The next read has to find the same
  // arrays again, which the pointer comparison checks.
  std::memset(list.get(), 0, sizeof(*list));  // the display is cleared for a new room
  chunk(1, [&] { entry(2, false); });          // an id the new room never sent
  EXPECT_EQ(list->records, records);
  EXPECT_EQ(list->count, 0);
  chunk(1, [&] { entry(2, true); w.trap(2); });
  EXPECT_EQ(list->count, 1);
  EXPECT_EQ(allocStats().count, blocks);
}

// Each case runs twice: first as local data, where the application error is expected, then as a
// peer's chunk, where the stream fails and the old list is kept.
TEST_F(Replicas, BadRecordsAreStreamErrors) {
  struct Case {
    const char* what;
    std::function<void(ChunkWriter&)> write;
  } cases[] = {
      {"type index past the table", [](ChunkWriter& c) { c.head(2, 1, T_COUNT, 0); }},
      {"negative type index", [](ChunkWriter& c) { c.head(4, 1, -1, 0); }},
      {"image set 32", [](ChunkWriter& c) { c.head(2, 1, T_TRAP, 32); }},
      {"effect slot 110", [](ChunkWriter& c) { c.humanoid(1, 5, 7, 110); }},
      {"held item past the table", [](ChunkWriter& c) { c.humanoid(1, 5, 20); }},
      {"head image 77", [](ChunkWriter& c) { c.humanoid(1, 5, 7, 9, 77); }},
      {"nine boss parts", [](ChunkWriter& c) { c.bossBase(15, 1, T_SCRIPTED, 9); }},
      // Floats that no world sends: not finite, or a place far outside the room.
      {"place NaN", [](ChunkWriter& c) { c.humanoid(1, std::nanf("")); }},
      {"place 1e21", [](ChunkWriter& c) { c.humanoid(1, 1e21f); }},
      {"place -1e21", [](ChunkWriter& c) { c.humanoid(1, -1e21f); }},
      {"place infinite", [](ChunkWriter& c) { c.humanoid(1, INFINITY); }},
      {"place two rooms away", [](ChunkWriter& c) { c.humanoid(1, 3100); }},
      {"boss life NaN", [](ChunkWriter& c) { c.bossBase(5, 1, T_BOSS5, 2, std::nanf("")); }},
      {"boss life 1e21", [](ChunkWriter& c) { c.bossBase(5, 1, T_BOSS5, 2, 1e21f); }},
      {"boss life below nothing", [](ChunkWriter& c) { c.bossBase(5, 1, T_BOSS5, 2, -1); }},
      {"boss life past the type's most", [](ChunkWriter& c) { c.bossBase(5, 1, T_BOSS5, 2, 5000); }},
      {"boss anchor NaN", [](ChunkWriter& c) { c.bossBase(5, 1, T_BOSS5, 2, 99.7f, std::nanf("")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_APP_ERROR(chunk(1, [&] { entry(1, true); c.write(w); }), "bad creature record in the room update");
  }
  // From a peer the chunk is dropped and the replicas of the last good one stay.
  chunk(1, [&] { entry(5, true); w.trap(5); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The sound entry for creature 5 comes first on purpose. A count of 1 afterwards shows that
    // the bad record behind it added nothing to the list.
    chunk(2, [&] { entry(5, false); entry(1, true); c.write(w); }, true);
    EXPECT_TRUE(syncFailed(stream.get()));
    ASSERT_EQ(list->count, 1);
    EXPECT_EQ(list->records[0].id, 5u);
  }
}

// A body entering or leaving stands a little outside the room; its record is sound.
TEST_F(Replicas, PlacesJustOutsideTheRoomAreKept) {
  // Together with the refused 3100, these values bracket the limit: it must lie beyond 1500 on the
  // right and beyond -600 on the left.
  for (float x : {-600.0f, 1500.0f}) {
    chunk(1, [&] { entry(1, true); w.humanoid(1, x); });
    ASSERT_EQ(list->count, 1);
    EXPECT_EQ(list->records[0].x, x);
  }
}

// A type without an image set ("nada") goes out with skin 255: the replica has no image set.
TEST_F(Replicas, ATypeWithoutAnImageSetReadsWithNone) {
  // Skin 255 is accepted although 32 is refused as an image set, so a range check on the skin has
  // to let this one value through.
  chunk(1, [&] { entry(1, true); w.trap(1, 255); });
  ASSERT_EQ(list->count, 1);
  EXPECT_EQ(list->records[0].skin, 255);
  EXPECT_EQ(list->records[0].imageSet, nullptr);
}

TEST_F(Replicas, NegativeCountEmptiesTheList) {
  chunk(1, [&] { entry(1, true); w.trap(1); });
  // The count goes out as byte 253 and no entries follow. Read as unsigned, it would send the
  // reader looking for 253 creatures.
  chunk(-3, [] {});
  EXPECT_EQ(list->count, 0);
}

}  // namespace
