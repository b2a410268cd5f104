// The replicas of boss classes 10 to 14 against their bosses: a view fed only by the records the world sent
// shows the same anchors and positions frame by frame, a frame delta of 0 moves no anchor, and
// the renderers' own rules (the blob's blink and ring burst, the glove's bolt ends, the sewer
// beast moved only by the update pass).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/clock.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_sync.h"
#include "game/rules/creatures/bosses_10_to_14.h"
#include "game/rules/creatures/hit_zones.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/view/effects/effect_manager.h"
#include "game/rules/creatures/fx_records.h"
#include "game/rules/characters/mp_records.h"
#include "game/view/presentation/bicho_client.h"
#include "game/rules/creatures/boss_animation_10_to_14.h"
#include "game/view/presentation/boss_replicas.h"
#include "game/view/presentation/boss_replicas_10_to_14.h"
#include "game/session/loop/game.h"
#include "game/session/shell/game_view.h"
#include "game/rules/stream/sync_buffer.h"
#include "game/rules/world/room_cache.h"
#include "game/view/room/room_display.h"
#include "game/view/room/room_draw.h"
#include "tests/common/sample_content.h"

namespace {

// 25 frames a second: the 300 frames of the long run below are 12 seconds of play.
constexpr float FRAME = 0.04f;
// Indexed by boss class less 10, so the order matters: class 12, the blob, is entry 2.
const char* const BOSS_NAMES[5] = {"jefe esqueleto", "jefe guante", "jefe mancha", "jefe cloaca", "jefe golem"};

// Copies the float's bits unchanged into a word, the form in which classWordsC holds coordinates.
// A plain conversion would turn 500.0f into the integer 500 instead.
uint32_t floatWord(float f) {
  uint32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}

// bossClass must be 10 to 14. The type's record gives the index of its image set, so the sample
// content has to be loaded first.
t_idb* bossSet(int bossClass) {
  return &bichoImageSets.sets[bichoTypes.records[findBichoType(&bichoTypes, BOSS_NAMES[bossClass - 10], 1)].imageSet];
}

// Keeps two sides apart: the world's bosses live in list, the view's replicas in
// theRoomDisplay.bichos. They meet in send(), which passes bytes through stream, so a replica can
// agree with its boss only through its records and its own animation.
struct LateBossReplicas : SampleWorldTest {
  roomBichoList list{};
  roomBichoList* listPtr = &list;
  std::unique_ptr<hitZoneList> zones{new hitZoneList};
  std::unique_ptr<syncBuffer> stream = std::make_unique<syncBuffer>();
  std::unique_ptr<t_effectManager> effects{new t_effectManager};
  static bag items;
  Registro reg{};

  void SetUp() override {
    SampleWorldTest::SetUp();
    initRoomBichoList(&list, nullptr);
    clearHitZoneList(zones.get());
    clearRegistro(&reg);
    clearEffectManager(effects.get());
    std::memset(static_cast<void*>(&items), 0, sizeof items);
    // The game code reaches the room through these globals. They point into the fixture from here
    // on, and TearDown clears them before the fixture's members are destroyed.
    currentRoomBichos = &list;
    curHitZones = zones.get();
    curRoomItems = &items;
    curRegistro = &reg;
    // Without a manager the long run collects no effects. The tests that count effects set their
    // own.
    curEffectManager = nullptr;
    forceFullSync = 0;
    syncViewer = nullptr;
    std::memset(static_cast<void*>(&theRoomDisplay.bichos), 0, sizeof theRoomDisplay.bichos);
    theGameView.controller.protaId = 0;
    theGameView.roomChanged = 0;
    cycle50ms = cycle100ms = cycle250ms = cycle500ms = 0.5f;
    secondPulse = secondParity = 0;
    difficulty = 2;
  }
  void TearDown() override {
    releaseRoomBichos(&list);
    currentRoomBichos = nullptr;
    curHitZones = nullptr;
    curRoomItems = nullptr;
    curRegistro = nullptr;
    curEffectManager = nullptr;
    roomUpdatePass = 0;
    gameDt = engineClock.dt = 0;
    SampleWorldTest::TearDown();
  }

  bicho* make(const char* name, float x, float y) {
    int32_t t = findBichoType(&bichoTypes, name, 1);
    bicho* b = addNewBicho(&list, int32_t(x), int32_t(y), t);
    EXPECT_NE(b, nullptr) << name;
    return b;
  }
  // Writes the world's list into the stream and reads it straight back into the view. Returns true
  // when the boss itself was among the creatures written; a record of the rat alone gives false.
  bool send(const bicho* boss) {
    resetSyncBuffer(stream.get());
    beginBichoSyncPass();
    int wrote = writeRoomBichosSync(&list);
    bool bossSent = false;
    for (int i = 0; i < bichoPool.updatedCount; i++)
      if (bichoPool.updated[i] == boss) bossSent = true;
    refreshSentBichos(&listPtr, 1);
    // With nothing written there is no chunk to read, and the view keeps the replicas it had.
    if (!wrote) return false;
    // The length has to be taken before the reset, which puts the cursor back to the start for
    // reading. At the end the cursor must stand at this length again: a reader that takes one
    // field too many or too few fails here, not in a later pose.
    int length = syncLength(stream.get());
    resetSyncBuffer(stream.get());
    EXPECT_EQ(syncGetByte(stream.get()), ROOM_CHUNK_BICHOS);
    EXPECT_TRUE(downloadBichoList(stream.get(), theRoomDisplay.bichos));
    EXPECT_EQ(stream->cursor, length);
    return bossSent;
  }
  // Found by the unique id that both sides share. The tests ask again after a send instead of
  // keeping the old pointer, since the download works on the records it points into.
  bichoClient* replicaOf(const bicho* b) { return findClientBicho(&theRoomDisplay.bichos, b->uniqueId); }
  // Sets the frame delta and moves both running clocks on by it. View and world then work on the
  // same frame until the next call.
  static void step(float dt) {
    gameDt = engineClock.dt = dt;
    gameTime += dt;
    engineClock.total += dt;
  }
};
bag LateBossReplicas::items;

// One boss per class in a state it moves in.
void prepare(bicho* boss, int bossClass) {
  // Class 12 sets its own timer of 1 here; the other classes start from 0, set after the switch.
  switch (bossClass) {
    case 10:
      boss->state = 12;
      boss->anchorX = 0;
      boss->anchorY = 300;
      break;
    case 11:
      boss->state = 10;
      boss->anchorX = 500;
      boss->anchorY = 200;
      break;
    case 12:
      boss->state = 20;
      boss->stateTimer = 1;
      boss->hp = float(boss->maxHp) * 0.5f;
      break;
    case 13:
      boss->state = 20;
      boss->anchorX = boss->x = 500;
      boss->anchorY = boss->y = -200;
      break;
    case 14:
      boss->state = 10;
      boss->anchorX = 500;
      boss->anchorY = 300;
      break;
  }
  if (bossClass != 12) boss->stateTimer = 0;
  // No state used here is -1, so the next send finds the boss changed and writes its record.
  boss->lastSentState = -1;
}

// Goes by the class in the creature's own copy of its type. A class outside 10 to 14 is left
// unmoved.
void update(bicho* boss) {
  switch (boss->typeCopy.bodyClass) {
    case 10: updateBodyClass10(boss); break;
    case 11: updateBodyClass11(boss); break;
    case 12: updateBodyClass12(boss); break;
    case 13: updateBodyClass13(boss); break;
    case 14: updateBodyClass14(boss); break;
    default: break;
  }
}

// Each frame runs in a fixed order: the clock steps, the view animates from what it last received,
// the world updates its boss, the positions are compared, and then the record goes over and the
// anchors are compared. Sending before the first comparison would hide a wrong animation behind
// fresh values.
TEST_F(LateBossReplicas, TheViewFedOnlyByTheSentRecordsShowsTheWorldsPoseAtEveryFrame) {
  for (int k = 10; k <= 14; k++) {
    releaseRoomBichos(&list);
    initRoomBichoList(&list, nullptr);
    bicho* boss = make(BOSS_NAMES[k - 10], 600, 480);
    bicho* foe = make("rata gris", 300, 480);
    ASSERT_NE(boss, nullptr);
    foe->team = 0;
    // The blob sleeps without a character in its room: the rat stands for one in its steps.
    const int32_t characters = protas.count;
    // The blob's steps borrow the first character record. It is put back after each update, so the
    // change reaches neither the sending nor the next class.
    const prota kept = protas.records[0];
    prepare(boss, k);
    const int32_t stateAtStart = boss->state;
    send(boss);
    int moved = 0;
    std::vector<int> states;
    // The glove's replica has its y half a hit box below the boss's y; the other classes share one
    // y. The comparison takes the shift off again.
    const float yShift = k == 11 ? float(boss->typeCopy.hitBoxHeight / 2) : 0.0f;
    for (int f = 0; f < 300; f++) {
      step(FRAME);
      bichoClient* c = replicaOf(boss);
      ASSERT_NE(c, nullptr) << k;
      roomUpdatePass = 1;
      drawBossReplica(c);
      roomUpdatePass = 0;
      // A frame counts as moved when the sum of the anchor's coordinates changes. Equal and
      // opposite steps would cancel out, so the count can be too low but not too high.
      const float before = boss->anchorX + boss->anchorY;
      clearHitZoneList(zones.get());
      // Refilled in every frame, so that the boss has a living foe for the whole run.
      foe->hp = float(foe->maxHp);
      if (k == 12) {
        protas.count = 1;
        protas.records[0].creature = foe;
        protas.records[0].currentRoom = curRoom;
      }
      update(boss);
      protas.count = characters;
      protas.records[0] = kept;
      if (boss->anchorX + boss->anchorY != before) moved++;
      ASSERT_NEAR(c->x, boss->x, 0.01f) << "class " << k << " frame " << f << " state " << boss->state;
      ASSERT_NEAR(c->y - yShift, boss->y, 0.01f) << "class " << k << " frame " << f << " state " << boss->state;
      send(boss);
      c = replicaOf(boss);
      ASSERT_NE(c, nullptr);
      // Adds a state only when it differs from the last one, so the list holds the sequence of
      // states and not one entry a frame.
      if (states.empty() || states.back() != boss->state) states.push_back(boss->state);
      ASSERT_NEAR(c->anchorX, boss->anchorX, 0.01f) << "class " << k << " frame " << f << " state " << boss->state;
      ASSERT_NEAR(c->anchorY, boss->anchorY, 0.01f) << "class " << k << " frame " << f << " state " << boss->state;
      ASSERT_EQ(c->state, boss->state) << "class " << k << " frame " << f;
    }
    if (k != 12) EXPECT_GT(moved, 30) << "class " << k << " moved";  // the blob stays where it sits
    // The first entry is taken after the first update. A boss that left its starting state in that
    // frame and then stayed put has one entry, and the second half of the condition accepts it.
    EXPECT_TRUE(states.size() > 1 || states[0] != stateAtStart) << "class " << k << " from state " << stateAtStart;
  }
}

TEST_F(LateBossReplicas, AFrameDeltaOfZeroMovesNoAnchorInAnyClass) {
  // The global delta is deliberately not 0. An animation that read it in place of pose.dt would
  // move the anchor and fail below.
  gameDt = engineClock.dt = FRAME;
  struct Case {
    int bossClass, state;
  } cases[] = {{10, 11}, {10, 12}, {10, 21}, {10, 23}, {10, 34}, {10, 90}, {11, 11}, {11, 18}, {11, 20},
               {11, 30}, {11, 31}, {11, 40}, {11, 41}, {12, 10}, {12, 20}, {13, 21}, {13, 30}, {13, 31},
               {13, 90}, {14, 12}, {14, 14}, {14, 20}, {14, 22}, {14, 90}};
  for (const Case& c : cases) {
    bossPose pose{};
    pose.state = c.state;
    pose.anchorX = 500;
    pose.anchorY = 250;
    pose.stateTimer = 1.0f;
    pose.dt = 0;
    pose.imageSet = bossSet(c.bossClass);
    pose.partCount = 1;
    pose.partX[0] = 200;
    pose.partY[0] = 480;
    // Builds its input afresh in each call, so only the pose carries over from the first call to
    // the second. Targets and part lie away from the anchor, so a boss that did move would show
    // it.
    auto animate = [&]() {
      switch (c.bossClass) {
        case 10: {
          boss10Input in{};
          in.walking = 1;
          in.targetX = 100;
          in.targetY = 100;
          in.throwSpeed = 1;
          animateBossClass10(&pose, &in);
          EXPECT_EQ(in.lift, 0);
          EXPECT_EQ(in.throwOffset, 0);
          break;
        }
        case 11: {
          boss11Input in{};
          animateBossClass11(&pose, &in);
          break;
        }
        case 12: {
          boss12Input in{100, 300};
          animateBossClass12(&pose, &in);
          break;
        }
        case 13: {
          boss13Input in{100, 100, 0};
          animateBossClass13(&pose, &in);
          break;
        }
        case 14: {
          boss14Input in{100, 100, 100, 0, 5};
          animateBossClass14(&pose, &in);
          // The charge goes in as 5 and must come out as 5, for it too grows only with time.
          EXPECT_EQ(in.charge, 5);
          break;
        }
      }
    };
    animate();
    // The glove's loop, swoop and sweep place it by their timers: a first call puts it there.
    if (c.bossClass != 11) {
      EXPECT_EQ(pose.anchorX, 500) << "class " << c.bossClass << " state " << c.state;
      EXPECT_EQ(pose.anchorY, 250) << "class " << c.bossClass << " state " << c.state;
    }
    // For the glove this is the place its timer put it; for the others it is still (500, 250). The
    // second call must leave either one exactly as it is.
    const float x = pose.anchorX, y = pose.anchorY;
    animate();
    EXPECT_EQ(pose.anchorX, x) << "class " << c.bossClass << " state " << c.state;
    EXPECT_EQ(pose.anchorY, y) << "class " << c.bossClass << " state " << c.state;
    EXPECT_EQ(pose.stateTimer, 1.0f) << "class " << c.bossClass << " state " << c.state;
  }
}

TEST_F(LateBossReplicas, TheBlobBlinksAfterEveryThirdSecondAndShowsItsRingBurstOnce) {
  bossPose pose{};
  pose.state = 20;
  pose.anchorX = 500;
  pose.anchorY = 400;
  pose.imageSet = bossSet(12);
  boss12Input in{300, 300};
  for (float g = 0; g < 9.5f; g += 0.05f) {
    // The extra 0.001 keeps the time off the borders at whole seconds and at 0.8, where rounding
    // could decide the image.
    gameTime = g + 0.001f;
    pose.dt = 0;
    animateBossClass12(&pose, &in);
    const float whole = std::floor(gameTime);
    // The blink fills the last fifth of the seconds 0, 3, 6 and 9. At 3.851 the whole second 3
    // divides by 3 and 0.851 is past 0.8, so image 28 shows; at 4.851 it is image 15.
    const bool blink = int(whole) % 3 == 0 && gameTime - whole >= 0.8f;
    EXPECT_EQ(pose.sprites[1].image, bossSet(12)->getImage(blink ? 28 : 15)) << gameTime;
  }

  bicho* boss = make(BOSS_NAMES[2], 600, 480);
  ASSERT_NE(boss, nullptr);
  boss->state = 12;
  boss->anchorX = 600;
  boss->anchorY = 480;
  boss->lastSentState = -1;
  send(boss);
  bichoClient* c = replicaOf(boss);
  ASSERT_NE(c, nullptr);
  // Set only after the sending, so that the effects counted below come from the view's drawing
  // alone.
  curEffectManager = effects.get();
  step(FRAME);
  roomUpdatePass = 1;
  drawBossReplica(c);
  const int spawned = effects->count;
  EXPECT_GT(spawned, 0) << "the ring burst";
  EXPECT_EQ(c->state, 20) << "the view moves on at once";
  EXPECT_FLOAT_EQ(c->stateTimer, 1);
  // The first draw has already moved the replica from state 12 to 20, so this one finds no burst
  // left to spawn.
  drawBossReplica(c);
  roomUpdatePass = 0;
  EXPECT_EQ(effects->count, spawned) << "once";
}

TEST_F(LateBossReplicas, TheGlovesBoltsEndOnTheFloorLineOnlyBetweenItsEdges) {
  struct Case {
    float x, y, angle;
    float endX, endY;
  } cases[] = {
      {500, 100, 90, 500, 400},     // straight down, inside the span: the floor line
      {100, 100, 90, 100, 480},     // down left of x 145: on to 480
      {900, 100, 90, 900, 480},     // right of x 860
      {300, 300, 45, 400, 400},     // diagonal, crossing 400 at x 400
      {850, 300, 45, 1030, 480},    // crosses 400 at 950, past the span: on to 480
      {500, 100, 270, 500, -430},   // going up: the full length
  };
  for (const Case& c : cases) {
    float ex, ey;
    // Angles are in degrees with y growing downwards, so 90 points down and 270 up. The 530 is the
    // bolt's full length: from y 100 straight up it ends at 100 - 530 = -430.
    boss11BoltEnd(c.x, c.y, c.angle, 530, &ex, &ey);
    EXPECT_NEAR(ex, c.endX, 0.5f) << c.x << "," << c.y << " at " << c.angle;
    EXPECT_NEAR(ey, c.endY, 0.5f) << c.x << "," << c.y << " at " << c.angle;
  }
}

TEST_F(LateBossReplicas, TheSewerBeastMovesOnlyInTheUpdatePass) {
  bicho* boss = make(BOSS_NAMES[3], 500, 480);
  ASSERT_NE(boss, nullptr);
  boss->state = 21;
  boss->anchorX = 500;
  boss->anchorY = -200;
  // The two class words carry the point (500, 300) as float bits. It lies below the anchor at y
  // -200, so the beast has a way to go.
  boss->classWordsC[0] = floatWord(500);
  boss->classWordsC[1] = floatWord(300);
  boss->lastSentState = -1;
  send(boss);
  bichoClient* c = replicaOf(boss);
  ASSERT_NE(c, nullptr);
  step(FRAME);
  // The frame delta is 0.04 here, so a renderer that moved the beast without asking for the update
  // pass would show up. Three draws stand for several draw passes within one frame.
  for (int pass = 0; pass < 3; pass++) drawBossReplica(c);
  EXPECT_FLOAT_EQ(c->anchorY, -200) << "the draw passes leave it";
  roomUpdatePass = 1;
  drawBossReplica(c);
  roomUpdatePass = 0;
  EXPECT_GT(c->anchorY, -200) << "the update pass moves it";
  const float y = c->anchorY;
  // Set on the replica directly, without a record, to put it into another state with half a second
  // on its timer.
  c->state = 30;
  c->stateTimer = 0.5f;
  for (int pass = 0; pass < 3; pass++) drawBossReplica(c);
  EXPECT_FLOAT_EQ(c->anchorY, y);
  EXPECT_FLOAT_EQ(c->stateTimer, 0.5f) << "no sway time passes in a draw pass";
}

// The draw pass comes first and must spawn nothing. If it also used up the one swirl, the update
// pass after it would have none to show and the count would stay at 0.
TEST_F(LateBossReplicas, TheIntroSwirlsOnceAroundTheAnchorButNotForTheSewerBeast) {
  curEffectManager = effects.get();
  for (int k = 10; k <= 14; k++) {
    releaseRoomBichos(&list);
    initRoomBichoList(&list, nullptr);
    // Emptied for each class, so that a count above 0 belongs to the class under test.
    clearEffectManager(effects.get());
    bicho* boss = make(BOSS_NAMES[k - 10], 600, 480);
    ASSERT_NE(boss, nullptr);
    boss->state = 1;
    boss->stateTimer = 0;
    boss->anchorX = 500;
    boss->anchorY = 300;
    boss->lastSentState = -1;
    send(boss);
    bichoClient* c = replicaOf(boss);
    ASSERT_NE(c, nullptr);
    step(FRAME);
    drawBossReplica(c);
    EXPECT_EQ(effects->count, 0) << "class " << k << ": never in a draw pass";
    roomUpdatePass = 1;
    drawBossReplica(c);
    const int swirl = effects->count;
    drawBossReplica(c);
    roomUpdatePass = 0;
    if (k == 13) {
      EXPECT_EQ(swirl, 0) << "the beast comes without one";
    } else {
      EXPECT_GT(swirl, 0) << "class " << k;
    }
    EXPECT_EQ(effects->count, swirl) << "class " << k << ": once";
  }
}

}  // namespace
