// Creature records written by the world's own writers and read back by the view's readers:
// every field the writer sends lands in the replica field that stands for it.
#include <cstring>
#include <memory>

#include "engine/render/idb.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/creatures/bicho_sync.h"
#include "game/view/presentation/bicho_client.h"
#include "game/session/shell/game_view.h"
#include "game/session/shell/resources.h"
#include "game/rules/stream/sync_buffer.h"
#include "tests/rules/creatures/bicho_fixture.h"

namespace {

// Fills creature records, has the world's writer turn them into bytes, lets the view's reader
// rebuild replicas from the same bytes and compares the two sides field by field. Data takes one
// path: a test sets the type, calls add, fills the creature and calls roundTrip, which returns the
// replica. Indices 1 to 15 equal the body class that SetUp gives those types, so the boss test
// passes a class as an index; T_JOINTED is class 1 again, but with a body image. Field values are
// mostly distinct, and exact as floats, so a swapped or shifted field shows up in a plain equality
// check.
enum TypeIndex {
  T_HUMAN = 1, T_TRAP = 2, T_SPRITE = 3, T_INVISIBLE = 4, T_BOSS5 = 5, T_WORM = 6, T_WALKER = 7,
  T_GENERIC = 8, T_GOLEM = 14, T_SCRIPTED = 15, T_JOINTED = 16, T_COUNT = 17
};
// A bit of typeFlags. The humanoid and sprite tests set it and then expect hp to arrive; the boss
// test gets hp across without setting it.
constexpr uint32_t SENDS_HP = 1u << 18;

// Copies the bits of a float into a word without converting the value: 1.75 becomes 0x3FE00000.
// Class words are plain integers, and for some movement kinds the view reads them back as floats.
uint32_t floatWord(float f) {
  uint32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}
uint32_t wordAt(const uint8_t* block, int i) { return poseWord(block, i); }

// Holds both ends of the stream: room is what the world writes from, view is what the reader
// fills, and stream carries the bytes between them.
struct ReplicaRoundTrip : BichoWorld {
  roomBichoList room;
  std::unique_ptr<syncBuffer> stream = std::make_unique<syncBuffer>();
  std::unique_ptr<bichoClientList> view = std::make_unique<bichoClientList>();
  t_idb parts{};

  void SetUp() override {
    BichoWorld::SetUp();
    bichoTypes.count = T_COUNT;
    // The image set is the class plus 10, so a reader that mixed up class and image set would give
    // a visibly different number.
    for (int c = 1; c <= 15; c++) {
      type(c).bodyClass = c;
      type(c).imageSet = c + 10;
      type(c).hpSingle = 4000;
    }
    // Class 1 like T_HUMAN, but the non-zero bodyImage selects the jointed layout, in which the
    // creature's own body image is sent instead of the type's image set.
    type(T_JOINTED).bodyClass = 1;
    type(T_JOINTED).imageSet = 9;
    type(T_JOINTED).bodyImage = 3;
    std::memset(static_cast<void*>(&itemTypes), 0, sizeof itemTypes);
    // Large enough for the records the tests use, 11 and 21 to 24.
    itemTypes.count = 30;
    // Part images of bodies 0..4.
    parts.imgs.count = 5 * BODY_PART_IMAGES;
    // The humanoid test sends body image 4, the last one that this image count covers.
    partsImages = &parts;
    initRoomBichoList(&room, nullptr);
    forceFullSync = 1;
    syncViewer = nullptr;
    beginBichoSyncPass();
    std::memset(view.get(), 0, sizeof(*view));
    theGameView.controller.protaId = 0;
    theGameView.roomChanged = 0;
  }
  void TearDown() override {
    // Releases the storage inside the view's lists before the list object itself goes with the
    // fixture.
    freeBichoClientLists(*view);
    // The global points at a member of this fixture and must not outlive it.
    partsImages = nullptr;
    forceFullSync = 0;
    BichoWorld::TearDown();
  }

  // Creates a creature at (0, 0) and gives it a copy of its type as it is at this moment. Type
  // fields such as typeFlags or moveType therefore have to be set before the call; later changes
  // do not reach the copy.
  bicho* add(int typeIndex) {
    bicho* b = addNewBicho(&room, 0, 0, typeIndex);
    b->typeCopy = type(typeIndex);
    return b;
  }
  // One pass of the world's writer, then the view's reader over the same bytes.
  const bichoClient& roundTrip(const bicho* b) {
    resetSyncBuffer(stream.get());
    EXPECT_NE(writeRoomBichosSync(&room), 0);
    // The length has to be taken before the next reset, which moves the cursor back to the start
    // for reading.
    int length = syncLength(stream.get());
    resetSyncBuffer(stream.get());
    // The chunk byte is consumed here, because downloadBichoList begins with what follows it.
    EXPECT_EQ(syncGetByte(stream.get()), ROOM_CHUNK_BICHOS);
    EXPECT_TRUE(downloadBichoList(stream.get(), *view));
    // A field that is read wider or narrower than it was written leaves the cursor off the end,
    // even if the values checked later happen to agree.
    EXPECT_EQ(stream->cursor, length) << "read to the last byte written";
    bichoClient* r = findClientBicho(view.get(), b->uniqueId);
    // The expectation below does not stop the test, so a missing replica is answered with an empty
    // static one instead of a null dereference. Otherwise the reference points into view and
    // should be read before the next round trip refills it.
    static bichoClient none{};
    EXPECT_NE(r, nullptr);
    return r ? *r : none;
  }
  // Two active slots (one negative) and a stale count the writer corrects.
  static void giveEffects(bicho* b) {
    // The strengths -4 and 300 need a sign and more than one byte, so a field that is too narrow
    // or unsigned would be caught.
    b->effectTimer[0] = 3.5f, b->effectDuration[0] = 7.0f, b->effectStrength[0] = -4;
    b->effectTimer[109] = -0.5f, b->effectDuration[109] = 9.0f, b->effectStrength[109] = 300;
    // Deliberately wrong: two timers are non-zero, and expectEffects wants 2.
    b->effectCount = 5;
  }
  static void expectEffects(const bichoClient& r) {
    EXPECT_EQ(r.effectCount, 2);
    EXPECT_EQ(r.effectTimer[0], 3.5f);
    EXPECT_EQ(r.effectDuration[0], 7.0f);
    EXPECT_EQ(r.effectPower[0], -4);
    EXPECT_EQ(r.effectTimer[109], -0.5f);
    EXPECT_EQ(r.effectDuration[109], 9.0f);
    EXPECT_EQ(r.effectPower[109], 300);
    // Makes sure that nothing spilled into the slots between the two active ones.
    for (int slot = 1; slot < 109; slot++) EXPECT_EQ(r.effectTimer[slot], 0.0f) << slot;
  }
};

TEST_F(ReplicaRoundTrip, HumanoidFieldForFieldInEveryStateAndAttackPhase) {
  item held{}, second{}, inUse{};
  // Three different records, so the checks can tell which item ended up in which replica field.
  held.type = &itemTypes.records[21];
  second.type = &itemTypes.records[22];
  inUse.type = &itemTypes.records[23];
  struct Case {
    // Gesture 6 or 10 makes the item in use the one shown, and 8 sends the two class bytes. A
    // non-zero protaId switches the colour to the creature's own and lets playerId and the serial
    // through.
    int typeIndex, state, attackPhase, gesture;
    uint32_t protaId;
  } cases[] = {
      {T_HUMAN, BICHO_WALKING, 0, 8, 0},       {T_JOINTED, BICHO_WALKING, 1, 6, 0},
      {T_HUMAN, BICHO_FALLING_OFF, 2, 0, 3},   {T_HUMAN, BICHO_IN_AIR, 1, 10, 0},
      {T_HUMAN, BICHO_ON_LADDER, 0, 2, 0},     {T_HUMAN, BICHO_BUSY, 2, 8, 0},
      {T_HUMAN, BICHO_CASTING, 1, 0, 4},       {T_HUMAN, BICHO_FROZEN, 0, 0, 0},
      {T_HUMAN, BICHO_ON_STAIRS, 2, 0, 0},     {T_HUMAN, BICHO_ASLEEP, 0, 0, 0},
      {T_HUMAN, BICHO_FALLEN, 0, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " phase " << c.attackPhase);
    // Empties the room so that each case writes a single creature.
    initRoomBichoList(&room, nullptr);
    bichoType& t = type(c.typeIndex);
    t.bodyColor = 0x345678;
    t.headImage = 19;
    t.runSpeed = 50;
    // Set before add, which copies the type.
    t.typeFlags = SENDS_HP;
    bicho* b = add(c.typeIndex);
    b->protaId = c.protaId;
    b->bodyImage = 4;
    b->bodyColour = 0xA1B2C3;
    b->playerSerial = 0x01020304;
    b->state = c.state;
    b->facing = -1;
    b->x = 321.5f, b->y = 654.25f;
    b->moveMarker = 7;
    b->heldItem = &held;
    b->secondItem = &second;
    b->itemInUse = &inUse;
    b->weaponShortfall = 6;
    b->castSpellType = &itemTypes.records[24];
    b->aiState = 3, b->aiTimer = 4.75f;
    b->stateTimer = 1.375f;
    b->vx = -87.5f, b->vy = 143.25f;
    b->attackTargetId = 0x0A0B0C0D;
    // The fraction is cut off, not rounded: the replica holds 76.
    b->hp = 76.9f;
    b->attackPhase = c.attackPhase;
    b->attackPhaseTimer = 0.3125f;
    b->windUpTime = 0.8125f;
    b->strikeTime = 0.4375f;
    b->gestureCode = c.gesture;
    b->classBytes[0] = 0x5A, b->classBytes[1] = 0xA5;
    b->hurt = 1;
    b->targetId = 0x11223344;
    b->team = 1;
    giveEffects(b);

    const bichoClient& r = roundTrip(b);
    EXPECT_EQ(r.inUse, 1);
    EXPECT_EQ(r.id, b->uniqueId);
    EXPECT_EQ(r.type, &t);
    // The head byte: the body image for a jointed body, else the type's image set.
    EXPECT_EQ(r.skin, t.bodyImage ? 4 : t.imageSet);
    // The creature's bodyColour counts only with a protaId; otherwise the type's bodyColor is
    // sent.
    EXPECT_EQ(r.colour, c.protaId ? 0xA1B2C3u : 0x345678u);
    EXPECT_EQ(r.playerId, int32_t(c.protaId));
    EXPECT_EQ(r.state, c.state);
    EXPECT_EQ(r.facing, -1);
    EXPECT_EQ(r.headImage, c.protaId ? 0 : 19);  // no character to take an avatar from
    EXPECT_EQ(r.x, 321.5f);
    EXPECT_EQ(r.y, 654.25f);
    EXPECT_EQ(r.platform, 7);
    EXPECT_EQ(r.soundSerial, c.protaId ? 0x01020304 : 0);
    EXPECT_EQ(r.heldItemType, 21);
    EXPECT_EQ(r.heldVariant, 6);
    EXPECT_EQ(r.offhandItem, &itemTypes.records[22]);
    bool usingItem = c.gesture == 6 || c.gesture == 10;
    // Record 23 while an item is in use, otherwise the same off-hand record 22 as in the check
    // above.
    EXPECT_EQ(r.shownItem, &itemTypes.records[usingItem ? 23 : 22]);
    EXPECT_EQ(r.weaponType, 24);  // the current cast's spell
    EXPECT_EQ(r.alertMode, 3);
    EXPECT_EQ(r.alertValue, 4.75f);
    float timer = 0, vx = 0, vy = 0;
    uint32_t attackTarget = 0;
    // The creature has a timer, both speeds and an attack target set in every case, but the state
    // decides which are sent; the others must arrive as 0. On a ladder only vy comes through, and
    // a jointed walker sends vx without the timer.
    switch (c.state) {
      case BICHO_WALKING: timer = t.bodyImage ? 0 : 1.375f, vx = -87.5f; break;
      case BICHO_FALLING_OFF: case BICHO_IN_AIR: vx = -87.5f, vy = 143.25f; break;
      case BICHO_ON_LADDER: vy = 143.25f; break;
      case BICHO_BUSY: timer = 1.375f; break;
      case BICHO_CASTING: timer = 1.375f, attackTarget = 0x0A0B0C0D; break;
      default: break;
    }
    EXPECT_EQ(r.stateTimer, timer);
    EXPECT_EQ(r.vx, vx);
    EXPECT_EQ(r.vy, vy);
    EXPECT_EQ(r.attackTargetId, attackTarget);
    EXPECT_EQ(r.hp, 76);
    EXPECT_EQ(r.aimKind, c.attackPhase);
    EXPECT_EQ(r.aimTime, c.attackPhase ? 0.3125f : 0.0f);
    // One field stands for two sources: windUpTime in phase 1 and strikeTime in phase 2. In phase
    // 0 neither limit nor timer is sent, although both were set.
    EXPECT_EQ(r.aimLimit, c.attackPhase == 1 ? 0.8125f : c.attackPhase == 2 ? 0.4375f : 0.0f);
    EXPECT_EQ(r.mood, c.gesture);
    EXPECT_EQ(r.poseFirst[0], c.gesture == 8 ? 0x5A : 0);
    EXPECT_EQ(r.poseFirst[1], c.gesture == 8 ? 0xA5 : 0);
    EXPECT_EQ(r.hurt, 1);
    EXPECT_EQ(r.targetId, 0x11223344u);
    // The creature is on team 1 in each case, yet a frozen one must arrive with chase at 0.
    EXPECT_EQ(r.chase, c.state == BICHO_FROZEN ? 0 : 1);
    expectEffects(r);
  }
}

TEST_F(ReplicaRoundTrip, TrapAndInvisibleFieldForField) {
  bicho* trap = add(T_TRAP);
  trap->state = 22, trap->x = 48.5f, trap->y = -160.25f;
  trap->attackPhase = 2, trap->attackPhaseTimer = 1.625f;
  const bichoClient& t = roundTrip(trap);
  EXPECT_EQ(t.id, trap->uniqueId);
  EXPECT_EQ(t.type, &type(T_TRAP));
  EXPECT_EQ(t.skin, type(T_TRAP).imageSet);
  // The replica points straight at the image set that its skin byte names, here number 12.
  EXPECT_EQ(t.imageSet, &bichoImageSets.sets[type(T_TRAP).imageSet]);
  EXPECT_EQ(t.state, 22);
  EXPECT_EQ(t.x, 48.5f);
  EXPECT_EQ(t.y, -160.25f);
  EXPECT_EQ(t.aimKind, 2);
  EXPECT_EQ(t.aimTime, 1.625f);

  // The trap's replica is finished with at this point, since the next round trip writes into the
  // same view.
  initRoomBichoList(&room, nullptr);
  bicho* hidden = add(T_INVISIBLE);
  hidden->state = BICHO_WALKING, hidden->x = 7.5f, hidden->y = 8.75f;
  const bichoClient& h = roundTrip(hidden);
  EXPECT_EQ(h.id, hidden->uniqueId);
  EXPECT_EQ(h.type, &type(T_INVISIBLE));
  EXPECT_EQ(h.skin, type(T_INVISIBLE).imageSet);
  EXPECT_EQ(h.state, BICHO_WALKING);
  EXPECT_EQ(h.x, 7.5f);
  EXPECT_EQ(h.y, 8.75f);
}

TEST_F(ReplicaRoundTrip, SpriteCreatureFieldForFieldByMovementKind) {
  // What the view holds after each movement kind's extras; anchors cut to bytes or shorts.
  struct Case {
    // Selects the extras that follow the common fields. Kinds 1 and 20 add one float, 21 adds two,
    // 17 adds a master id and a follow value, 5 sends only the vertical anchor and 9 sends none.
    int moveType;
    // Whole numbers mark the kinds that send anchors in short form, cut toward zero: -3.9 arrives
    // as -3 and 4.9 as 4. For kind 28 the 260.75 arrives as 260, which no single byte could hold.
    // Kind 24 also cuts vx, from -12.5 to -12.
    float anchorX, anchorY, extra1, extra2, vx;
    int32_t hp;
    uint32_t master;
    float follow;
  } cases[] = {
      {1, -3.5f, 260.75f, 1.75f, 0, -12.5f, 45, 0, 0},  {20, -3.5f, 260.75f, 1.75f, 0, -12.5f, 45, 0, 0},
      {2, -3.5f, 260.75f, 0, 0, -12.5f, 45, 0, 0},      {11, -3.5f, 260.75f, 0, 0, -12.5f, 45, 0, 0},
      {5, 0, 260.75f, 0, 0, -12.5f, 45, 0, 0},          {7, -3, 4, 0, 0, -12.5f, 45, 0, 0},
      {17, -3.5f, 260.75f, 0, 0, -12.5f, -9, 91, 0.125f}, {21, -3, 4, 1.75f, 2.75f, -12.5f, 45, 0, 0},
      {28, -3, 260, 0, 0, -12.5f, 45, 0, 0},            {24, -3, 0, 0, 0, -12, 45, 0, 0},
      {9, 0, 0, 0, 0, -12.5f, 45, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moveType);
    initRoomBichoList(&room, nullptr);
    bichoType& t = type(T_SPRITE);
    t.moveType = c.moveType;
    t.typeFlags = SENDS_HP;
    bicho* s = add(T_SPRITE);
    s->state = BICHO_CASTING;
    s->x = 1.25f, s->y = 2.25f, s->vx = -12.5f, s->vy = 3.5f, s->stateTimer = 0.5f;
    // With .9 fractions, rounding to the nearest number would give -4 and 5, so the expected -3
    // and 4 prove that the value is cut.
    s->anchorX = c.moveType == 7 || c.moveType == 21 ? -3.9f : -3.5f;
    s->anchorY = c.moveType == 7 || c.moveType == 21 ? 4.9f : 260.75f;
    s->targetId = 0x66;
    s->attackTargetId = 0x77;
    s->team = 1;
    // A negative value for kind 17 shows that the sign survives and that the cut goes toward zero:
    // -9.5 becomes -9.
    s->hp = c.moveType == 17 ? -9.5f : 45.5f;
    s->masterId = 91;
    s->followTimer = 0.125f;
    // Stored as float bits, which the reader hands back as motionExtra1 and motionExtra2.
    s->classWordsC[0] = floatWord(1.75f);
    s->classWordsC[1] = floatWord(2.75f);
    // A sprite creature's spell arrives in heldItemType, whereas the humanoid's arrived in
    // weaponType.
    s->castSpellType = &itemTypes.records[11];
    giveEffects(s);

    const bichoClient& r = roundTrip(s);
    EXPECT_EQ(r.id, s->uniqueId);
    EXPECT_EQ(r.type, &t);
    EXPECT_EQ(r.skin, t.imageSet);
    EXPECT_EQ(r.state, BICHO_CASTING);
    EXPECT_EQ(r.x, 1.25f);
    EXPECT_EQ(r.y, 2.25f);
    EXPECT_EQ(r.vx, c.vx);
    EXPECT_EQ(r.vy, 3.5f);
    EXPECT_EQ(r.stateTimer, 0.5f);
    EXPECT_EQ(r.targetId, 0x66u);
    EXPECT_EQ(r.hp, c.hp);
    EXPECT_EQ(r.anchorX, c.anchorX);
    EXPECT_EQ(r.anchorY, c.anchorY);
    EXPECT_EQ(r.motionExtra1, c.extra1);
    EXPECT_EQ(r.motionExtra2, c.extra2);
    EXPECT_EQ(r.masterId, c.master);
    EXPECT_EQ(r.followValue, c.follow);
    EXPECT_EQ(r.chase, 1);
    expectEffects(r);
    EXPECT_EQ(r.heldItemType, 11);  // the current cast's spell
  }
}

TEST_F(ReplicaRoundTrip, BossClassesFieldForField) {
  for (int bodyClass : {5, 6, 7, 8, 9, 13, 14, 15}) {
    SCOPED_TRACE(bodyClass);
    initRoomBichoList(&room, nullptr);
    // Works because the type index and the body class are the same number for these types.
    bicho* b = add(bodyClass);
    b->state = 42, b->stateTimer = 1.5f, b->anchorX = 400.5f, b->anchorY = 300.25f;
    b->hp = 250.75f, b->maxHp = 4000;
    b->foeCount = 3;
    for (int i = 0; i < 8; i++) {
      // The high byte names the array and the low byte the index, so 0x0B000003 can only be
      // classWordsB[3]. A swapped block or a shift by one word is then visible in the failing
      // value.
      b->foeIds[i] = 0x0A000000u + uint32_t(i);
      b->classWordsB[i] = 0x0B000000u + uint32_t(i);
      b->classWordsC[i] = 0x0C000000u + uint32_t(i);
      b->classBytes[i] = uint8_t(i + 1);
    }
    for (int i = 0; i < 4; i++) b->classWordsA[i] = 0x0E000000u + uint32_t(i);
    b->aiTimer = 0.375f, b->vx = -8.5f, b->vy = 9.5f;
    giveEffects(b);

    const bichoClient& r = roundTrip(b);
    EXPECT_EQ(r.id, b->uniqueId);
    EXPECT_EQ(r.type, &type(bodyClass));
    EXPECT_EQ(r.skin, type(bodyClass).imageSet);
    EXPECT_EQ(r.imageSet, &bichoImageSets.sets[type(bodyClass).imageSet]);
    EXPECT_EQ(r.state, 42);
    EXPECT_EQ(r.stateTimer, 1.5f);
    EXPECT_EQ(r.anchorX, 400.5f);
    EXPECT_EQ(r.anchorY, 300.25f);
    EXPECT_EQ(r.hp, 250);
    EXPECT_EQ(r.maxHp, 4000);
    expectEffects(r);
    // These two classes use a shorter layout. The linked ids arrive in poseThird as for the
    // others, but just one class byte is sent, so poseFirst[1] stays 0.
    if (bodyClass == 6 || bodyClass == 7) {
      // The worm and the walker: their linked ids, count and own words.
      for (int i = 0; i < 8; i++) EXPECT_EQ(wordAt(r.poseThird, i), 0x0B000000u + uint32_t(i));
      EXPECT_EQ(r.poseFirst[0], 1);
      EXPECT_EQ(r.poseFirst[1], 0);
      // The worm's own words are three from classWordsC, found in poseFourth. The walker's are two
      // from classWordsA, found in poseSecond.
      const uint8_t* tail = bodyClass == 6 ? r.poseFourth : r.poseSecond;
      int tailWords = bodyClass == 6 ? 3 : 2;
      for (int i = 0; i < tailWords; i++)
        EXPECT_EQ(wordAt(tail, i), (bodyClass == 6 ? 0x0C000000u : 0x0E000000u) + uint32_t(i));
      // The source array has more words than are sent, so a 0 right after the last one shows that
      // the writer stopped in time.
      EXPECT_EQ(wordAt(tail, tailWords), 0u);
      if (bodyClass == 7) {
        for (int i = 0; i < 8; i++) EXPECT_EQ(wordAt(r.poseFourth, i), 0x0C000000u + uint32_t(i));
      }
      // The part list and the full blocks checked below do not apply to these two classes.
      continue;
    }
    EXPECT_EQ(r.partCount, 3);
    for (int i = 0; i < 8; i++) {
      EXPECT_EQ(r.partIds[i], 0x0A000000u + uint32_t(i));
      EXPECT_EQ(wordAt(r.poseThird, i), 0x0B000000u + uint32_t(i));
      EXPECT_EQ(wordAt(r.poseFourth, i), 0x0C000000u + uint32_t(i));
      EXPECT_EQ(r.poseFirst[i], i + 1);
    }
    for (int i = 0; i < 4; i++) EXPECT_EQ(wordAt(r.poseSecond, i), 0x0E000000u + uint32_t(i));
    // The test sets aiTimer, vx and vy for each class, but only class 5 sends all three. Class 14
    // sends vx alone, and for the rest they must stay 0.
    EXPECT_EQ(r.rendererValue, bodyClass == 5 ? 0.375f : 0.0f);
    EXPECT_EQ(r.vx, bodyClass == 5 || bodyClass == 14 ? -8.5f : 0.0f);
    EXPECT_EQ(r.vy, bodyClass == 5 ? 9.5f : 0.0f);
  }
}

}  // namespace
