// Chunk 1 of the room update: the byte layout of every body class's record, the change test,
// full sends, the list changes that must reach the view, and the refresh after a pass.
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "game/rules/characters/bag.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/bicho_sync.h"
#include "game/rules/stream/sync_buffer.h"
#include "tests/rules/creatures/bicho_fixture.h"

namespace {

// The stream's framing of each value kind, to spell out the bytes a record must be.
std::string B(uint8_t v) { return {char(SYNC_TAG_BYTE), char(v), char(SYNC_END_BYTE)}; }
// Values above 32767 are clamped, but negative ones are not: they go out as two's complement, low
// byte first. S(-3) therefore frames the bytes FD FF.
std::string S(int32_t v) {
  if (v > 32767) v = 32767;
  uint16_t u = uint16_t(v);
  return {char(SYNC_TAG_SHORT), char(u & 255), char(u >> 8), char(SYNC_END_SHORT)};
}
std::string le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string I(uint32_t v) { return char(SYNC_TAG_INT) + le32(v) + char(SYNC_END_INT); }
// The float's bit pattern is copied rather than its value, so the string comparison also tells -0
// from 0 and can match a value that is not a number, which never compares equal as a float.
std::string F(float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  return char(SYNC_TAG_FLOAT) + le32(v) + char(SYNC_END_FLOAT);
}
// No length is framed with the bytes: whoever decodes the block must already know its size from
// the body class.
std::string RAW(const std::string& bytes) { return char(SYNC_TAG_BYTES) + bytes + char(SYNC_END_BYTES); }
std::string words(const uint32_t* w, int n) {
  std::string s;
  for (int i = 0; i < n; i++) s += le32(w[i]);
  return s;
}

// Builds each expected stream by hand from the framing helpers and compares it with what the room
// writer produced. The stream buffer is static and so shared by the tests, which is why it is
// reset before each use. The room array exists because the refresh takes several rooms at once.
struct BichoSyncTest : BichoWorld {
  static syncBuffer stream;
  roomBichoList list;
  roomBichoList* rooms[1] = {&list};

  // The base set-up must run first, since it zeroes the type table. Types 1 to 15 then get a body
  // class equal to their index, so addNewBicho with type 3 gives a creature of class 3 whose image
  // byte is 5. The sync globals are reset here because they outlive a single test.
  void SetUp() override {
    BichoWorld::SetUp();
    bichoTypes.count = 16;
    for (int c = 1; c <= 15; c++) {
      type(c).bodyClass = c;
      type(c).imageSet = c + 2;
    }
    std::memset(static_cast<void*>(&itemTypes), 0, sizeof itemTypes);
    itemTypes.count = 12;
    initRoomBichoList(&list, nullptr);
    forceFullSync = 0;
    syncViewer = nullptr;
    beginBichoSyncPass();
    resetSyncBuffer(&stream);
  }

  // One stream of the room, as a player's pass writes it.
  std::string pass(int* result = nullptr) {
    // This neither opens nor closes a sync pass, so calling it twice in a row stands for two
    // players' streams within the same pass. Only the bytes up to the cursor belong to the stream.
    resetSyncBuffer(&stream);
    int r = writeRoomBichosSync(&list);
    if (result) *result = r;
    return std::string(reinterpret_cast<char*>(stream.data), size_t(stream.cursor));
  }
  void endPass() {
    // The sent values are copied from the pass just written before the next one is opened. Until
    // this runs, a later stream is still compared with the older copies.
    refreshSentBichos(rooms, 1);
    beginBichoSyncPass();
  }
  // A chunk holding one creature: chunk number 1, a count of 1, the creature's id, then flag 1 to
  // say that its record follows. A flag of 0 would mean the creature is only listed.
  static std::string chunkOf(uint32_t id, const std::string& record) {
    return B(1) + B(1) + I(id) + B(1) + record;
  }
};
syncBuffer BichoSyncTest::stream;

TEST_F(BichoSyncTest, HumanoidRecordByteForByte) {
  bicho* b = addNewBicho(&list, 0, 0, 1);
  type(1).bodyColor = 0x112233;
  type(1).headImage = 9;
  type(1).runSpeed = 40;
  type(1).typeFlags = 1u << 18;
  // The type was edited after the creature was made, so the creature's own copy has to be renewed
  // for the new colour and head to count.
  b->typeCopy = type(1);
  item held{}, second{};
  held.type = &itemTypes.records[5];
  second.type = &itemTypes.records[7];
  b->heldItem = &held;
  b->secondItem = &second;
  b->castSpellType = &itemTypes.records[9];
  b->weaponShortfall = 2;
  b->state = BICHO_CASTING;
  b->stateTimer = 1.25f;
  b->attackTargetId = 55;
  b->facing = -1;
  b->x = 10.5f, b->y = 20.25f;
  b->moveMarker = 4;
  b->aiState = 2, b->aiTimer = 0.75f;
  b->hp = 33.7f;
  b->attackPhase = 1, b->attackPhaseTimer = 0.5f, b->windUpTime = 0.625f;
  b->gestureCode = 8, b->classBytes[0] = 0x21, b->classBytes[1] = 0x22;
  b->hurt = 1;
  b->targetId = 77;
  b->team = 1;
  b->effectTimer[3] = 2.5f, b->effectDuration[3] = 4.0f, b->effectStrength[3] = 6;
  b->effectCount = 1;

  // Some fields change form on the way out: BICHO_CASTING travels as 112, a facing of -1 as the
  // byte FF, and 33.7 hit points are cut to 33. Items and the spell are sent as their indexes in
  // itemTypes, 5, 7 and 9, with the second item's 7 expected twice. The attack target 55 also
  // appears twice.
  std::string record = B(1) + I(b->uniqueId) + S(1) + B(3) + I(0x112233) + B(0) + B(112) + B(0xFF) +
                       B(9) + F(10.5f) + F(20.25f) + B(4) + S(5) + B(2) + B(0) + S(7) + S(7) + S(9) +
                       B(2) + F(0.75f) + F(1.25f) + I(55) + I(33) + B(1) + F(0.5f) + F(0.625f) + I(55) +
                       B(8) + B(0x21) + B(0x22) + B(1) + I(77) + B(1) + B(1) + B(3) + F(2.5f) + F(4.0f) +
                       S(6);
  int result = 0;
  EXPECT_EQ(pass(&result), chunkOf(b->uniqueId, record));
  EXPECT_EQ(result, 1);
  EXPECT_EQ(b->gestureCode, 0) << "the gesture bytes go out once";
  EXPECT_EQ(b->hurt, 0u);
  // Writing the record also stores the head that was sent on the creature, here the type's head
  // image.
  EXPECT_EQ(b->headCode, 9);
  ASSERT_EQ(bichoPool.updatedCount, 1);
  EXPECT_EQ(bichoPool.updated[0], b);
}

// The code 122 exists only in the stream; the creature's state stays BICHO_FALLEN. The bonus
// counts while the item is worn, so the same item merely carried gives the plain state. The search
// looks for the pair of player id 7 and state, as a lone state byte could match elsewhere.
TEST_F(BichoSyncTest, AFallenPlayerWithAWornQuickRespawnBonusGoesOutAs122) {
  static bag own;
  initBag(&own, nullptr);
  itemType& charm = itemTypes.records[3];
  charm.bonusKind[0] = 19;
  charm.bonusValue[0] = 1;
  item it;
  initItem(&it, &charm, 0, 0);
  it.state = ITEM_WORN;
  own.items[own.count++] = it;
  bicho* b = addNewBicho(&list, 0, 0, 1);
  b->typeCopy = type(1);
  b->protaId = 7;
  b->bag = &own;
  b->state = BICHO_FALLEN;
  EXPECT_NE(pass().find(B(7) + B(122)), std::string::npos);
  endPass();
  own.items[0].state = ITEM_CARRIED;
  // The creature counts as sent after endPass, so the flag is raised to get a second record out of
  // it.
  b->forceSync = 1;
  EXPECT_NE(pass().find(B(7) + B(BICHO_FALLEN)), std::string::npos);
}

TEST_F(BichoSyncTest, TrapSpriteAndInvisibleRecordsByteForByte) {
  bicho* trap = addNewBicho(&list, 0, 0, 2);
  trap->x = 1.5f, trap->y = 2.5f;
  trap->attackPhase = 2, trap->attackPhaseTimer = 0.25f;
  bicho* hidden = addNewBicho(&list, 0, 0, 4);
  hidden->state = 101, hidden->x = 7.5f, hidden->y = 8.5f;
  std::string expected = B(1) + B(2) +
                         I(trap->uniqueId) + B(1) + B(2) + I(trap->uniqueId) + S(2) + B(4) + B(0) +
                         F(1.5f) + F(2.5f) + B(2) + F(0.25f) +
                         I(hidden->uniqueId) + B(1) + B(4) + I(hidden->uniqueId) + S(4) + B(6) + B(101) +
                         F(7.5f) + F(8.5f);
  EXPECT_EQ(pass(), expected);

  // Sprite creatures: the extras by movement kind, anchors cut to bytes or shorts where asked.
  struct {
    int moveType;
    // Anchors cut to whole numbers lose their fraction toward zero: -3.5 becomes -3, the byte FD,
    // and 260.75 becomes 260, whose low byte is 4. Movement kind 24 sends the cut x anchor and
    // then the cut x speed, -12.5 becoming -12. Kind 9 has no extras at all.
    std::string extras;
  } cases[] = {
      {16, F(-3.5f) + F(260.75f) + I(91) + S(45) + F(0.125f)},
      {6, B(0xFD) + B(4)},
      {1, F(-3.5f) + F(260.75f) + F(1.75f)},
      {5, F(260.75f)},
      {21, B(0xFD) + B(4) + F(1.75f) + F(2.75f)},
      {24, S(-3) + S(-12)},
      {9, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.moveType);
    initRoomBichoList(&list, nullptr);
    // The movement kind is set before the creature is made, so the new creature takes it from its
    // type and needs no separate copy.
    type(3).moveType = c.moveType;
    bicho* s = addNewBicho(&list, 0, 0, 3);
    s->state = BICHO_CASTING;
    s->x = 1.25f, s->y = 2.25f, s->vx = -12.5f, s->vy = 3.5f, s->stateTimer = 0.5f;
    s->anchorX = -3.5f, s->anchorY = 260.75f;
    s->targetId = 66, s->attackTargetId = 66, s->team = 1;
    s->masterId = 91, s->hp = 45.9f, s->followTimer = 0.125f;
    float phase[2] = {1.75f, 2.75f};
    // These class words are integers that here hold float bit patterns, so the values are copied
    // in as bytes; an assignment would convert 1.75 to 1.
    std::memcpy(s->classWordsC, phase, sizeof phase);
    s->castSpellType = &itemTypes.records[11];
    std::string record = B(3) + I(s->uniqueId) + S(3) + B(5) + B(112) + F(1.25f) + F(2.25f) + F(-12.5f) +
                         F(3.5f) + F(0.5f) + I(66) + c.extras + B(1) + B(0) + S(11);
    EXPECT_EQ(pass(), chunkOf(s->uniqueId, record));
  }
}

TEST_F(BichoSyncTest, BossRecordsByteForByte) {
  struct {
    int bodyClass;
    // The part of the record that differs between these four classes; everything before it is laid
    // out alike.
    std::string (*tail)(const bicho*);
  } cases[] = {
      {8, [](const bicho*) { return std::string(); }},
      {15, [](const bicho*) { return std::string(); }},
      {5, [](const bicho* b) { return F(b->aiTimer) + F(b->vx) + F(b->vy); }},
      {14, [](const bicho* b) { return F(b->vx); }},
  };
  // Each array gets its own high byte and each element its own low byte, so a swapped array, a
  // shifted index or a wrong length shows up as a mismatch. Hit points keep their fraction for
  // bosses, 250.5, while the maximum is sent as an integer.
  auto fill = [](bicho* b) {
    b->state = 3, b->stateTimer = 1.5f, b->anchorX = 400.5f, b->anchorY = 300.25f;
    b->hp = 250.5f, b->maxHp = 400, b->foeCount = 2;
    for (int i = 0; i < 8; i++) {
      b->foeIds[i] = 0x0A000000u + uint32_t(i);
      b->classWordsB[i] = 0x0B000000u + uint32_t(i);
      b->classWordsC[i] = 0x0C000000u + uint32_t(i);
      b->classBytes[i] = uint8_t(0xD0 + i);
    }
    for (int i = 0; i < 4; i++) b->classWordsA[i] = 0x0E000000u + uint32_t(i);
    b->aiTimer = 0.375f, b->vx = -8.5f, b->vy = 9.5f;
    b->effectTimer[109] = -1.0f, b->effectDuration[109] = 5.0f, b->effectStrength[109] = 2;
    b->effectCount = 1;
  };
  auto top = [](const bicho* b, int c) {
    return B(uint8_t(c)) + I(b->uniqueId) + S(c) + B(uint8_t(c + 2)) + B(3) + F(1.5f) + F(400.5f) +
           F(300.25f) + F(250.5f) + I(400);
  };
  std::string effects = B(1) + B(109) + F(-1.0f) + F(5.0f) + S(2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bodyClass);
    initRoomBichoList(&list, nullptr);
    bicho* b = addNewBicho(&list, 0, 0, c.bodyClass);
    fill(b);
    // The foe count is 2, yet all eight foe ids are sent: the block has a fixed size and the count
    // says how many matter.
    std::string record = top(b, c.bodyClass) + B(2) + RAW(words(b->foeIds, 8)) + RAW(words(b->classWordsB, 8)) +
                         RAW(words(b->classWordsC, 8)) + RAW(words(b->classWordsA, 4)) +
                         RAW(std::string(reinterpret_cast<char*>(b->classBytes), 8)) + effects + c.tail(b);
    EXPECT_EQ(pass(), chunkOf(b->uniqueId, record));
  }

  initRoomBichoList(&list, nullptr);
  bicho* worm = addNewBicho(&list, 0, 0, 6);
  fill(worm);
  // This class sends no foes. Its blocks are shorter too: one class byte, D0, and just the first
  // three words of classWordsC.
  EXPECT_EQ(pass(), chunkOf(worm->uniqueId, top(worm, 6) + RAW(words(worm->classWordsB, 8)) + RAW("\xD0") +
                                                   RAW(words(worm->classWordsC, 3)) + effects));
  initRoomBichoList(&list, nullptr);
  bicho* seven = addNewBicho(&list, 0, 0, 7);
  fill(seven);
  // Here two words of classWordsA come between the single class byte and the full eight words of
  // classWordsC.
  EXPECT_EQ(pass(), chunkOf(seven->uniqueId, top(seven, 7) + RAW(words(seven->classWordsB, 8)) + RAW("\xD0") +
                                                     RAW(words(seven->classWordsA, 2)) +
                                                     RAW(words(seven->classWordsC, 8)) + effects));
}

TEST_F(BichoSyncTest, EffectCountIsSentAsWrittenAndCorrected) {
  bicho* b = addNewBicho(&list, 0, 0, 8);
  b->effectTimer[2] = 1.0f;
  b->effectTimer[40] = -2.0f;  // negative timers are active
  // The stored count is deliberately wrong. The stream must carry the number of entries written,
  // so the first B(2) below is the count and the second is slot 2, and the field itself is
  // corrected from 3 to 2.
  b->effectCount = 3;
  resetSyncBuffer(&stream);
  writeBichoEffectsSync(b);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(stream.data), size_t(stream.cursor)),
            B(2) + B(2) + F(1.0f) + F(0.0f) + S(0) + B(40) + F(-2.0f) + F(0.0f) + S(0));
  EXPECT_EQ(b->effectCount, 2);

  // Every running slot in order, the first and last of the timers and those beside them
  // included; a timer of -0 is not running, one that is not a number is.
  b->effectTimer[2] = b->effectTimer[40] = 0;
  // Such a value is unequal to zero, so its slot counts as running, whereas -0 compares equal to
  // zero and is skipped.
  const float notANumber = std::numeric_limits<float>::quiet_NaN();
  const std::pair<int, float> running[] = {{0, 0.5f}, {3, 1.5f}, {4, 2.5f}, {63, notANumber}, {107, 3.5f},
                                           {108, 4.5f}, {BICHO_EFFECT_SLOTS - 1, 5.5f}};
  std::string expected = B(7);
  for (const auto& [slot, timer] : running) {
    b->effectTimer[slot] = timer;
    // The strength equals the slot number, so an entry paired with another slot's data cannot pass
    // unnoticed.
    b->effectStrength[slot] = slot;
    expected += B(uint8_t(slot)) + F(timer) + F(0.0f) + S(int16_t(slot));
  }
  b->effectTimer[5] = -0.0f;
  b->effectCount = 7;
  resetSyncBuffer(&stream);
  writeBichoEffectsSync(b);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(stream.data), size_t(stream.cursor)), expected);
  EXPECT_EQ(b->effectCount, 7);
}

TEST_F(BichoSyncTest, UnchangedCreaturesSendNothingUntilAFullSend) {
  bicho* a = addNewBicho(&list, 0, 0, 2);
  bicho* b = addNewBicho(&list, 0, 0, 3);
  int result = 0;
  EXPECT_NE(pass(&result), "");
  EXPECT_EQ(result, 2);
  endPass();

  a->x = 500;  // position alone is no change in multiplayer
  EXPECT_EQ(pass(&result), "");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(bichoPool.updatedCount, 0);

  // One changed creature: the other is listed with flag 0 so that the view keeps it.
  b->state = BICHO_IN_AIR;
  std::string s = pass(&result);
  EXPECT_EQ(result, 1);
  // Fifteen bytes cover two framed bytes of 3, an id of 6 and a flag of 3. They show the unchanged
  // creature listed first, with no record before the next entry.
  EXPECT_EQ(s.substr(0, 15), B(1) + B(2) + I(a->uniqueId) + B(0));
  endPass();
  EXPECT_EQ(b->lastSentState, BICHO_IN_AIR);
  EXPECT_EQ(pass(), "");

  endPass();
  EXPECT_EQ(pass(), "");
}

TEST_F(BichoSyncTest, ForcedAndFullSendsAndTheHurtFlag) {
  bicho* a = addNewBicho(&list, 0, 0, 2);
  bicho* b = addNewBicho(&list, 0, 0, 3);
  pass();
  endPass();

  b->forceSync = 1;
  a->forceSync = 1;
  int result = 0;
  pass(&result);
  // Class 2 ignores the flag and class 3 obeys it, so one record goes out although both flags are
  // set.
  EXPECT_EQ(result, 1) << "only the sprite creature heeds its forceSync";
  endPass();
  EXPECT_EQ(b->forceSync, 0u);

  forceFullSync = 1;
  pass(&result);
  EXPECT_EQ(result, 2);
  forceFullSync = 0;
  endPass();

  // Two players in the room within one pass: the first stream takes the hurt flag.
  b->hurt = 1;
  pass(&result);
  EXPECT_EQ(result, 1);
  // No endPass lies between the two streams: writing the first record already cleared the flag, so
  // the second finds nothing to send.
  pass(&result);
  EXPECT_EQ(result, 0);
}

TEST_F(BichoSyncTest, ListChangesReachTheViewEvenWithoutRecords) {
  bicho* a = addNewBicho(&list, 0, 0, 4);
  bicho* b = addNewBicho(&list, 0, 0, 4);
  bicho* c = addNewBicho(&list, 0, 0, 4);
  pass();
  endPass();

  // The last creature leaves: nobody behind it moves, yet the view must drop it.
  freeRoomBicho(&list, c->uniqueId);
  int result = 0;
  EXPECT_EQ(pass(&result), B(1) + B(2) + I(a->uniqueId) + B(0) + I(b->uniqueId) + B(0));
  // The result is not simply the number of records: it is nonzero here although both entries carry
  // flag 0.
  EXPECT_NE(result, 0);
  endPass();
  EXPECT_EQ(pass(&result), "");

  // The first leaves: the one behind it changes slot and sends its record.
  freeRoomBicho(&list, a->uniqueId);
  pass(&result);
  EXPECT_EQ(result, 1);
  endPass();

  // The room empties: an empty chunk tells the view.
  freeRoomBicho(&list, b->uniqueId);
  EXPECT_EQ(pass(&result), B(1) + B(0));
  EXPECT_NE(result, 0);
  endPass();
  // The empty list has now been sent and noted by the refresh, so it is not repeated until a full
  // send asks for it.
  EXPECT_EQ(pass(&result), "");
  EXPECT_EQ(result, 0);
  forceFullSync = 1;
  EXPECT_EQ(pass(), B(1) + B(0)) << "a full send carries the empty list too";
}

TEST_F(BichoSyncTest, ACreatureBackInAnEmptiedSlotSendsItsRecord) {
  bicho* a = addNewBicho(&list, 0, 0, 4);
  bicho* b = addNewBicho(&list, 0, 0, 4);
  pass();
  endPass();
  // Removing takes the creature out of the room but leaves it alive, which lets the same pointer
  // be added again below.
  removeRoomBicho(&list, b->uniqueId);
  // This pass must be sent and refreshed so that the list of last sent ids forgets b. Otherwise
  // its return to the same slot would look like no change.
  pass();
  endPass();
  // The view dropped it; coming back into the same slot it must be described again.
  addBichoToRoom(&list, b, 0, 0);
  pass();
  ASSERT_EQ(bichoPool.updatedCount, 1);
  EXPECT_EQ(bichoPool.updated[0], b);
  EXPECT_NE(bichoPool.updated[0], a);
}

TEST_F(BichoSyncTest, RefreshCopiesWhatWasSentOnly) {
  bicho* a = addNewBicho(&list, 0, 0, 1);
  bicho* idle = addNewBicho(&list, 0, 0, 2);
  pass();
  endPass();
  a->state = 101, a->x = 3, a->y = 4, a->attackPhase = 2, a->gestureCode = 5, a->forceSync = 1;
  idle->x = 9;
  pass();
  // The room array may hold null entries and the same room twice; the refresh has to skip the
  // first and give the same outcome for the second.
  roomBichoList* twice[3] = {&list, nullptr, &list};
  refreshSentBichos(twice, 3);
  EXPECT_EQ(a->lastSentState, 101);
  EXPECT_FLOAT_EQ(a->lastSentX, 3);
  EXPECT_FLOAT_EQ(a->lastSentY, 4);
  EXPECT_EQ(a->lastSentAttackPhase, 2);
  EXPECT_EQ(a->lastSentGesture, 5);
  EXPECT_EQ(a->forceSync, 0u);
  EXPECT_FLOAT_EQ(idle->lastSentX, 0) << "a creature without a record keeps its copies";
  // The list's own ids are refreshed for each creature in it, including the one that sent no
  // record.
  EXPECT_EQ(list.lastSentIds[1], idle->uniqueId);
  EXPECT_EQ(list.lastSentCount, 2);
}

}  // namespace

namespace {

TEST_F(BichoSyncTest, ADisguisedPlayerWearsTheLookOfAnotherSidesPlayer) {
  clearProtas(&protas);
  type(1).bodyImage = 13;
  bicho* own = addNewBicho(&list, 0, 0, 1);
  // These three come straight from the pool and are not in the room list, so the chunk still
  // describes one creature while their looks can be borrowed.
  bicho* mate = spawn(1);
  bicho* viewer = spawn(1);
  bicho* foe = spawn(1);
  bicho* bodies[4] = {own, mate, viewer, foe};
  // The disguised player is on side 1 and the viewer on side 2. The mate fails for sharing the
  // side and the viewer for being the receiver, which leaves the fourth player.
  const int32_t sides[4] = {1, 1, 2, 2};
  protas.count = 4;
  players.count = 4;
  for (int i = 0; i < 4; i++) {
    protas.records[i].id = 10 + i;
    protas.records[i].head.avatar = 20 + i;
    protas.records[i].creature = bodies[i];
    bodies[i]->protaId = uint32_t(10 + i);
    bodies[i]->bodyImage = 30 + i;
    bodies[i]->bodyColour = 0x100000u * uint32_t(i + 1);
    players.seats[i].protaPtr = &protas.records[i];
    players.seats[i].protaId = uint32_t(10 + i);
    players.seats[i].team = sides[i];
  }
  own->effectTimer[BICHO_DISGUISE_EFFECT] = 3.0f;
  own->effectCount = 1;
  syncViewer = &players.seats[2];

  // Not its own side, not the player this stream goes to: the fourth player's look (a humanoid
  // set up facing right).
  std::string start = B(1) + B(1) + I(own->uniqueId) + B(1) + B(1) + I(own->uniqueId) + S(1) + B(33) +
                      I(0x400000) + B(10) + B(0) + B(1) + B(24);
  EXPECT_EQ(pass().substr(0, start.size()), start);

  own->effectTimer[BICHO_DISGUISE_EFFECT] = 0;
  // The full send makes sure a record is written again; with the effect over it shows the player's
  // own image 30, colour 0x100000 and head 21.
  forceFullSync = 1;
  start = B(1) + B(1) + I(own->uniqueId) + B(1) + B(1) + I(own->uniqueId) + S(1) + B(30) + I(0x100000) +
          B(10) + B(0) + B(1) + B(21);
  EXPECT_EQ(pass().substr(0, start.size()), start);
  // The fixture restores the players but not protas, whose records would otherwise keep pointing
  // at creatures of the pool freed in TearDown.
  clearProtas(&protas);
}

}  // namespace
