// Boss replicas against their bosses: a view fed only by the records the world sent shows the
// same anchors and positions frame by frame, the shared animations with a delta of 0 move
// nothing, class 5's strikes keep their schedule, and the renderers' common frame, boss music
// and the bar's name index.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

#include "engine/core/clock.h"
#include "game/rules/characters/item.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_sync.h"
#include "game/rules/creatures/boss_script.h"
#include "game/rules/creatures/bosses.h"
#include "game/rules/creatures/hit_zones.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/view/effects/effect_manager.h"
#include "game/rules/creatures/fx_records.h"
#include "game/session/hud/hud_panels.h"
#include "game/rules/characters/mp_records.h"
#include "game/view/presentation/bicho_client.h"
#include "game/rules/creatures/boss_animation.h"
#include "game/view/presentation/boss_replicas.h"
#include "game/session/loop/game.h"
#include "game/session/shell/game_view.h"
#include "game/view/base/sound.h"
#include "game/rules/stream/sync_buffer.h"
#include "game/rules/world/room_cache.h"
#include "game/view/room/room_display.h"
#include "game/view/room/room_draw.h"
#include "game/rules/world/map_file.h"
#include "game/rules/world/world_map.h"
#include "tests/common/sample_content.h"

namespace {

constexpr float FRAME = 0.04f;
// Entry k is boss class 5 + k. The tests below use k for the boss and 5 + k in their messages.
const char* const BOSS_NAMES[5] = {"jefe yelmo", "jefe gusano", "jefe caminante", "jefe raiz", "jefe burbuja"};

// Keeps the float's bits, since the class words carry coordinates as raw 32-bit values.
uint32_t floatWord(float f) {
  uint32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}

// The image set of boss class 5 + k.
t_idb* bossSet(int k) {
  return &bichoImageSets.sets[bichoTypes.records[findBichoType(&bichoTypes, BOSS_NAMES[k], 1)].imageSet];
}

// Holds a world and a view side by side. The world's creatures are in list, the replicas in
// theRoomDisplay.bichos, and send() carries the one to the other through stream. What a replica
// does between two sends is therefore its own animation.
struct BossReplicas : SampleWorldTest {
  roomBichoList list{};
  roomBichoList* listPtr = &list;
  std::unique_ptr<hitZoneList> zones{new hitZoneList};
  std::unique_ptr<syncBuffer> stream = std::make_unique<syncBuffer>();
  static bag items;
  Registro reg{};

  void SetUp() override {
    SampleWorldTest::SetUp();
    initRoomBichoList(&list, nullptr);
    clearHitZoneList(zones.get());
    clearRegistro(&reg);
    std::memset(static_cast<void*>(&items), 0, sizeof items);
    // Borrowed pointers into this fixture: the creature code looks them up as globals, and
    // TearDown takes them back.
    currentRoomBichos = &list;
    curHitZones = zones.get();
    curRoomItems = &items;
    curRegistro = &reg;
    curEffectManager = nullptr;
    forceFullSync = 0;
    syncViewer = nullptr;
    // The view starts empty, so that a replica found later came from a record sent in the same
    // test.
    std::memset(static_cast<void*>(&theRoomDisplay.bichos), 0, sizeof theRoomDisplay.bichos);
    theGameView.controller.protaId = 0;
    theGameView.roomChanged = 0;
    // No pulse fires: the ticked spawns stay out of these runs.
    cycle50ms = cycle100ms = cycle250ms = 0.5f;
    secondPulse = secondParity = 0;
    difficulty = 2;
  }
  void TearDown() override {
    releaseRoomBichos(&list);
    currentRoomBichos = nullptr;
    curHitZones = nullptr;
    curRoomItems = nullptr;
    curRegistro = nullptr;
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
  // The world's writer over the list, then the view's reader over what it wrote; true when a
  // record of the boss went out.
  bool send(const bicho* boss) {
    // The buffer serves both directions: reset, written by the world, reset again and read by the
    // view.
    resetSyncBuffer(stream.get());
    beginBichoSyncPass();
    int wrote = writeRoomBichosSync(&list);
    bool bossSent = false;
    for (int i = 0; i < bichoPool.updatedCount; i++)
      if (bichoPool.updated[i] == boss) bossSent = true;
    // Comes after the scan for the boss, which still needs the list of creatures updated in this
    // pass.
    refreshSentBichos(&listPtr, 1);
    // No chunk went out: the view is left as it is and goes on from its older record.
    if (!wrote) return false;
    int length = syncLength(stream.get());
    resetSyncBuffer(stream.get());
    EXPECT_EQ(syncGetByte(stream.get()), ROOM_CHUNK_BICHOS);
    EXPECT_TRUE(downloadBichoList(stream.get(), theRoomDisplay.bichos));
    // The reader must stop exactly where the writer did. A field written but not read leaves the
    // cursor short of the length.
    EXPECT_EQ(stream->cursor, length);
    return bossSent;
  }
  // Matches by unique id, not by place in the list. Ask again after each send, as the download
  // works on these records.
  bichoClient* replicaOf(const bicho* b) { return findClientBicho(&theRoomDisplay.bichos, b->uniqueId); }
  // Both deltas take the same value, so code that reads either one sees the same frame.
  static void step(float dt) {
    gameDt = engineClock.dt = dt;
    engineClock.total += dt;
  }
};
bag BossReplicas::items;

// One boss per class in a state it moves in, its foe a creature of the players' side.
void prepare(bicho* boss, int k) {
  switch (k) {
    case 0:
      boss->state = 30;
      boss->anchorX = boss->x = 800;
      boss->anchorY = boss->y = 900;
      // The float bits of the point (640, 320). The boss starts at (800, 900), so it has a long
      // way to travel in state 30.
      boss->classWordsC[0] = floatWord(640);
      boss->classWordsC[1] = floatWord(320);
      break;
    case 1:
      boss->state = 21;
      boss->anchorX = 400;
      boss->anchorY = 1600;
      break;
    case 2:
      boss->state = 10;
      boss->anchorX = 1600;
      boss->anchorY = -900;
      // Two 16-bit values share the word: 200 in the upper half and 700 in the lower, together 200
      // * 65536 + 700 = 13107900. The casts to uint16_t keep the lower value from spilling into
      // the upper half.
      boss->classWordsA[1] = (uint32_t(uint16_t(200)) << 16) | uint16_t(700);
      break;
    case 3: boss->state = 7; break;
    case 4:
      boss->state = 20;
      boss->anchorX = 500;
      boss->anchorY = 200;
      break;
  }
  // Timer 0 and a last sent state of -1 make a fresh start: the next send takes the boss for
  // changed and writes its full starting point.
  boss->stateTimer = 0;
  boss->lastSentState = -1;
}

// In each frame the view moves first, on what it already knows, and the world moves second. Their
// positions are compared before the new record goes over, and the anchors and state after it. A
// replica that drifts from its boss thus fails in the frame where it happens.
TEST_F(BossReplicas, TheViewFedOnlyByTheSentRecordsShowsTheWorldsPoseAtEveryFrame) {
  for (int k = 0; k < 5; k++) {
    releaseRoomBichos(&list);
    initRoomBichoList(&list, nullptr);
    bicho* boss = make(BOSS_NAMES[k], 600, 480);
    bicho* foe = make("rata gris", 300, 480);
    ASSERT_NE(boss, nullptr);
    foe->team = 0;
    prepare(boss, k);
    // Holds the state at the start, despite its name; the class does not change in a run.
    const int32_t classAtStart = boss->state;
    send(boss);
    int records = 0, moved = 0;
    std::vector<int> states;
    for (int f = 0; f < 300; f++) {
      step(FRAME);
      bichoClient* c = replicaOf(boss);
      ASSERT_NE(c, nullptr) << k;
      // The flag is up only while the view animates. The world's update below runs with it down.
      roomUpdatePass = 1;
      drawBossReplica(c);
      roomUpdatePass = 0;
      const float before = boss->anchorX + boss->anchorY;
      // Old hit zones are dropped and the foe is healed in each frame, so that neither piles up an
      // effect over the 300 frames.
      clearHitZoneList(zones.get());
      foe->hp = float(foe->maxHp);
      switch (k) {
        case 0: updateBodyClass5(boss); break;
        case 1: updateBodyClass6(boss); break;
        case 2: updateBodyClass7(boss); break;
        case 3: updateBodyClass8(boss); break;
        case 4: updateBodyClass9(boss); break;
      }
      if (boss->anchorX + boss->anchorY != before) moved++;
      // The positions both animations handed back this frame, before a record replaces the
      // view's values.
      ASSERT_NEAR(c->x, boss->x, 0.01f) << "class " << 5 + k << " frame " << f << " state " << boss->state;
      ASSERT_NEAR(c->y, boss->y, 0.01f) << "class " << 5 + k << " frame " << f << " state " << boss->state;
      // Counts the frames in which a record of the boss itself went out. Fewer than 150 in 300
      // frames means that the view animated alone for more than half of them.
      if (send(boss)) records++;
      c = replicaOf(boss);
      ASSERT_NE(c, nullptr);
      // Stores changes of state only, starting with the state after the first update.
      if (states.empty() || states.back() != boss->state) states.push_back(boss->state);
      ASSERT_NEAR(c->anchorX, boss->anchorX, 0.01f) << "class " << 5 + k << " frame " << f << " state " << boss->state;
      ASSERT_NEAR(c->anchorY, boss->anchorY, 0.01f) << "class " << 5 + k << " frame " << f << " state " << boss->state;
      ASSERT_EQ(c->state, boss->state) << "class " << 5 + k << " frame " << f;
    }
    if (k != 3) EXPECT_GT(moved, 30) << "class " << 5 + k << " moved";  // class 8 stays rooted
    EXPECT_LT(records, 150) << "class " << 5 + k << ": records only at changes";
    // Passes if the state changed during the run or already in its first frame; a boss stuck in
    // its starting state would prove little above.
    EXPECT_TRUE(states.size() > 1 || states[0] != classAtStart) << "class " << 5 + k << " from state " << classAtStart;
  }
}

TEST_F(BossReplicas, AFrameDeltaOfZeroMovesNoAnchorInAnyClass) {
  t_idb* sets[5];
  for (int k = 0; k < 5; k++) sets[k] = bossSet(k);
  // The global delta stays at 0.04 while pose.dt is 0, so an animation that takes the wrong one
  // gives itself away.
  gameDt = engineClock.dt = FRAME;
  struct Case {
    // Here k is the class less 5, as in BOSS_NAMES: {1, 34} is class 6 in state 34.
    int k, state;
  } cases[] = {{0, 12}, {0, 20}, {0, 21}, {0, 22}, {0, 30}, {0, 31}, {0, 32}, {0, 90}, {1, 12}, {1, 21},
               {1, 24}, {1, 31}, {1, 34}, {1, 90}, {2, 10}, {2, 11}, {2, 12}, {2, 21}, {2, 90}, {3, 10},
               {3, 20}, {3, 22}, {4, 21}, {4, 90}};
  for (const Case& c : cases) {
    bossPose pose{};
    pose.state = c.state;
    pose.anchorX = 500;
    pose.anchorY = 1000;
    pose.stateTimer = 1.0f;
    pose.dt = 0;
    pose.imageSet = sets[c.k];
    pose.partCount = 1;
    pose.partX[0] = 200;
    pose.partY[0] = 480;
    switch (c.k) {
      case 0: {
        boss5Input in{};
        in.targetX = 100;
        in.targetY = 100;
        for (int i = 0; i < BOSS_ARMS; i++) in.busy[i] = 2000;
        animateBossClass5(&pose, &in);
        // A strike is reported as the arm's number plus one, so 0 means that no arm struck. The
        // arm clock must not start either.
        EXPECT_EQ(in.strikingArm, 0);
        EXPECT_EQ(in.armClock, 0);
        break;
      }
      case 1: {
        // Class 6 animates a block of its own and not a bossPose. The block starts zeroed with the
        // same state, anchor and timer, and its results go back into pose, so that the checks
        // after the switch serve all five classes.
        wormBlock w{};
        w.state = c.state;
        w.anchorX = 500;
        w.anchorY = 1000;
        w.stateTimer = 1.0f;
        w.imageSet = sets[1];
        animateBossClass6(&w);
        pose.anchorX = w.anchorX;
        pose.anchorY = w.anchorY;
        pose.stateTimer = w.stateTimer;
        break;
      }
      case 2: {
        boss7Input in{};
        in.destX = 100;
        in.destY = 100;
        animateBossClass7(&pose, &in);
        break;
      }
      case 3: {
        boss8Input in{};
        animateBossClass8(&pose, &in);
        break;
      }
      case 4: {
        boss9Input in{};
        in.targetX = 100;
        in.targetY = 100;
        animateBossClass9(&pose, &in);
        break;
      }
    }
    // Compared exactly and not within a tolerance: with no time passed, not even a rounding step
    // may reach the anchor or the timer.
    EXPECT_EQ(pose.anchorX, 500) << "class " << 5 + c.k << " state " << c.state;
    EXPECT_EQ(pose.anchorY, 1000) << "class " << 5 + c.k << " state " << c.state;
    EXPECT_EQ(pose.stateTimer, 1.0f) << "class " << 5 + c.k << " state " << c.state;
  }
}

// Counts the strikes of one attack and checks the arm and the time of each. Pose and input both
// live through the whole run, as the attack's progress is kept in them between calls.
TEST_F(BossReplicas, ClassFiveStrikesItsArmsInOrderOnTheScheduleOfTheDifficulty) {
  struct Case {
    int level, strikes;
    float interval;
  } cases[] = {{0, 8, 2.0f}, {1, 12, 1.5f}, {2, 16, 1.0f}, {3, 16, 1.0f}};
  // Arms counted from 0. Levels with more than 8 strikes start again at the front: strike 8 is arm
  // 5 once more.
  const int order[8] = {5, 1, 3, 0, 6, 2, 4, 7};
  for (const Case& c : cases) {
    difficulty = c.level;
    bossPose pose{};
    pose.state = 31;
    pose.anchorX = 500;
    pose.anchorY = 300;
    pose.imageSet = bossSet(0);
    boss5Input in{};
    for (int i = 0; i < BOSS_ARMS; i++) in.busy[i] = 2000;
    std::vector<int> arms;
    std::vector<float> at;
    // 2000 frames of 0.02 are 40 seconds. The latest strike expected is the twelfth of level 1 at
    // 11 * 1.5 + 1.5 = 18 seconds, so a strike too many would still have time to show.
    for (int f = 0; f < 2000; f++) {
      pose.dt = 0.02f;
      gameDt = engineClock.dt = 0.02f;
      animateBossClass5(&pose, &in);
      if (in.strikingArm) {
        // Takes off the one that the report adds, so that the list can be compared with order.
        arms.push_back(in.strikingArm - 1);
        at.push_back(pose.stateTimer);
      }
      // A draw pass between frames: the attack clock stays and no strike is reported.
      const float timer = pose.stateTimer;
      // The zero delta is what marks a draw call for the animation. A strike reported here as well
      // would be counted twice by a caller that draws more often than it updates.
      pose.dt = 0;
      animateBossClass5(&pose, &in);
      EXPECT_EQ(in.strikingArm, 0);
      EXPECT_EQ(pose.stateTimer, timer);
    }
    ASSERT_EQ(int(arms.size()), c.strikes) << c.level;
    for (size_t i = 0; i < arms.size(); i++) {
      EXPECT_EQ(arms[i], order[i % 8]) << c.level << " strike " << i;
      // Strikes begin at 1.5 seconds and follow at the level's interval: the third one of level 0
      // is due at 2 * 2.0 + 1.5 = 5.5. The tolerance is one frame of 0.02 and a little rounding.
      EXPECT_NEAR(at[i], float(i) * c.interval + 1.5f, 0.021f) << c.level << " strike " << i;
    }
  }
}

// Measures the speed from outside, as the anchor's step in a frame divided by the frame's length,
// and keeps the highest value of ten seconds.
TEST_F(BossReplicas, ClassNinesSpeedCapGrowsWithTheTimerUpToItsLevelsLimit) {
  for (int level = 0; level <= 3; level++) {
    bossPose pose{};
    pose.state = 21;
    pose.anchorX = 0;
    pose.anchorY = 0;
    pose.imageSet = bossSet(4);
    boss9Input in{};
    // Too far to reach: at the highest cap of 70 a second the boss covers no more than 700 in the
    // run, so it does not slow down for its target.
    in.targetX = 100000;
    in.targetY = 0;
    in.speedLevel = level;
    gameDt = engineClock.dt = 0.01f;
    float fastest = 0;
    for (int f = 0; f < 1000; f++) {
      pose.dt = 0.01f;
      const float x = pose.anchorX;
      animateBossClass9(&pose, &in);
      fastest = std::fmax(fastest, (pose.anchorX - x) / 0.01f);
      // The anchor moves after the position is taken, so pose.x trails it by one frame. Moving
      // first would put the collision position a step ahead.
      EXPECT_FLOAT_EQ(pose.x, x) << "the position handed back is the anchor before the move";
    }
    // The limits are 40, 50, 60 and 70 for the levels 0 to 3.
    EXPECT_NEAR(fastest, 10.0f * float(level) + 40, 0.05f) << level;
  }
}

TEST_F(BossReplicas, ClassFivesHeadSitsOnItsBodysMarkAndItsClawsEndTheArms) {
  bossPose pose{};
  pose.state = 10;
  pose.anchorX = 500;
  pose.anchorY = 300;
  pose.imageSet = bossSet(0);
  boss5Input in{};
  // Arm 3 alone gets 0 in its word; the others have the 2000 used in the tests above.
  for (int i = 0; i < BOSS_ARMS; i++) in.busy[i] = i == 3 ? 0 : 2000;
  animateBossClass5(&pose, &in);
  // The front body is 160 x 100, centred on the anchor; the head's mark is at (80, 18).
  EXPECT_NEAR(pose.x, 500.5f, 0.01f);
  // The body's top left corner is (500 - 80, 300 - 50) = (420, 250). The mark adds (80, 18), which
  // gives (500, 268), and half a pixel takes it to the pixel's centre.
  EXPECT_NEAR(pose.y, 268.5f, 0.01f);
  EXPECT_EQ(in.beamPoints, 2);
  for (int i = 0; i < BOSS_ARMS; i++) {
    // The arms sit in a row 16 apart, 24 in from the body's left edge and 70 below its top. Arm 3
    // starts at 420 + 24 + 48 + 0.5 = 492.5.
    EXPECT_NEAR(in.spotX[i], 500 - 80 + 24 + 16 * i + 0.5f, 0.01f) << i;
    EXPECT_NEAR(in.spotY[i], 300 - 50 + 70 + 0.5f, 0.01f) << i;
    // The length of the upper arm, from its spot on the body to the joint. It may fold shorter but
    // not stretch past 64, or past 64 * 1.15 = 73.6 for the arms from 4 on.
    const float upper = std::hypot(in.jointX[i] - in.spotX[i], in.jointY[i] - in.spotY[i]);
    EXPECT_GT(upper, 10) << i;
    EXPECT_LE(upper, 64 * (i >= 4 ? 1.15f : 1.0f) + 0.01f) << i;
  }
}

TEST_F(BossReplicas, TheCommonFrameDrawsNothingInStateZeroAndSwirlsOnceInTheIntro) {
  bicho* boss = make(BOSS_NAMES[4], 600, 480);
  boss->state = 0;
  // Asks for a full record just for this one send, and goes off again so that later sends write
  // changes only.
  forceFullSync = 1;
  send(boss);
  forceFullSync = 0;
  bichoClient* c = replicaOf(boss);
  ASSERT_NE(c, nullptr);
  t_effectManager* m = &theRoomDisplay.effects;
  clearEffectManager(m);
  curEffectManager = m;
  roomUpdatePass = 1;
  drawBossReplica(c);
  EXPECT_EQ(m->count, 0) << "nothing in state 0";
  // Changed on the replica itself, so the intro begins without another record and the count below
  // is the work of the draw alone.
  c->state = 1;
  c->stateTimer = 0;
  drawBossReplica(c);
  const int swirl = m->count;
  EXPECT_GT(swirl, 0);
  for (int f = 0; f < 5; f++) drawBossReplica(c);
  EXPECT_EQ(m->count, swirl) << "the swirl is spawned once";
  roomUpdatePass = 0;
  // The manager belongs to the global display and outlives the test, so it is left empty and
  // unhooked.
  curEffectManager = nullptr;
  clearEffectManager(m);
}

// At namespace level because the hook is a plain function, which cannot reach into the fixture.
std::vector<int> musicCalls;
void recordMusic(int32_t kind, int32_t a, int32_t, int32_t, int32_t, int32_t) {
  if (kind == SOUND_CALL_MUSIC) musicCalls.push_back(a);
}

TEST_F(BossReplicas, TheBossMusicStartsOnceForAFightingBossOnly) {
  bicho* boss = make(BOSS_NAMES[4], 600, 480);
  boss->state = 22;
  forceFullSync = 1;
  send(boss);
  forceFullSync = 0;
  bichoClient* c = replicaOf(boss);
  ASSERT_NE(c, nullptr);
  // Two different numbers, so that the first call shows which of the two named tracks was chosen;
  // with bossMusic at 0 it is the one in slot 131.
  gameSound.named[131] = 77;
  gameSound.named[132] = 78;
  theWorldMap.bossMusic = 0;
  soundCallHook = recordMusic;
  // One case starts the music and three do not: a boss asleep, one in state 90, and a fighting
  // boss in mode 5.
  struct Case {
    int state, mode, calls;
  } cases[] = {{22, 0, 1}, {BICHO_BOSS_ASLEEP, 0, 0}, {90, 0, 0}, {22, 5, 0}};
  for (const Case& k : cases) {
    musicCalls.clear();
    gameSound.currentTrack = 0;
    gameSound.pendingTrack = 0;
    mp_mode = k.mode;
    c->state = k.state;
    roomUpdatePass = 1;
    for (int f = 0; f < 4; f++) {
      startBossMusic(c);
      // Makes the requested track the current one, so the remaining calls of the four meet the
      // boss's music already playing. They must not ask for it again.
      if (!musicCalls.empty()) gameSound.currentTrack = musicCalls.back();
    }
    roomUpdatePass = 0;
    EXPECT_EQ(int(musicCalls.size()), k.calls) << k.state << " " << k.mode;
    if (k.calls) EXPECT_EQ(musicCalls[0], 77);
  }
  // Outside the update pass, or over another track than the room's, nothing starts.
  musicCalls.clear();
  mp_mode = 0;
  c->state = 22;
  gameSound.currentTrack = 0;
  startBossMusic(c);
  // 999 stands for a track that is not the room's. Now the pass is right and the track is wrong;
  // the call before had it the other way round.
  gameSound.currentTrack = 999;
  roomUpdatePass = 1;
  startBossMusic(c);
  roomUpdatePass = 0;
  EXPECT_TRUE(musicCalls.empty());
  // Hook, track and names are globals, so they go back before another test plays a sound.
  soundCallHook = nullptr;
  gameSound.currentTrack = 0;
  gameSound.named[131] = gameSound.named[132] = 0;
}

TEST_F(BossReplicas, TheBarsNameIndexIsTheTypesText16) {
  bichoType t{};
  struct Case {
    const char* text;
    int index;
  } cases[] = {{"3", 3}, {"", 0}, {"99", 0}, {"15", 15}, {"x1", 0}};
  // Text that is no number, that is empty or that runs past the names gives 0. The highest index
  // tried here is 15.
  for (const Case& c : cases) {
    std::snprintf(t.text16, sizeof t.text16, "%s", c.text);
    EXPECT_EQ(bossNameIndex(&t), c.index) << c.text;
  }
  EXPECT_EQ(bossNameIndex(nullptr), 0);
  for (int k = 0; k < 5; k++)
    EXPECT_EQ(bossNameIndex(&bichoTypes.records[findBichoType(&bichoTypes, BOSS_NAMES[k], 1)]), k + 1);
}

// Parameters left out stay 0. The list must not be longer than the step's array p, as it is copied
// entry by entry.
bossStep scriptStep(int32_t kind, std::initializer_list<int32_t> p = {}) {
  bossStep st{};
  st.kind = kind;
  int i = 0;
  for (int32_t v : p) st.p[i++] = v;
  return st;
}

TEST_F(BossReplicas, TheScriptedBossOnTheViewMovesAsTheWorldMovesIt) {
  // Steps after the ones set here stay zeroed, so nothing is left over from another script.
  std::memset(bossAiScripts, 0, sizeof bossAiScripts);
  // The steps of kind 1 go to the point in their first two parameters. The third picks the way: 0
  // is linear, 1 brakes towards the target and 2 jumps. The fourth is the speed or braking rate,
  // and the fifth the height of a jump.
  const bossStep steps[] = {
      scriptStep(8, {0, 40, 90}),           scriptStep(1, {700, 300, 0, 150}), scriptStep(1, {400, 350, 1, 3}),
      scriptStep(8, {1, 10, 200}),          scriptStep(1, {600, 300, 2, 200, 80}), scriptStep(8, {2, 60, -50}),
      scriptStep(1, {650, 300, 2, 200, 40}), scriptStep(2, {1, 0})};
  for (size_t i = 0; i < std::size(steps); i++) bossAiScripts[i] = steps[i];
  bicho* boss = make("jefe guardian hueco", 500, 300);
  bicho* foe = make("rata gris", 300, 480);
  ASSERT_NE(boss, nullptr);
  foe->team = 1;
  boss->state = 0;
  send(boss);
  int compared = 0, moved = 0, records = 0;
  std::vector<int> states;
  for (int f = 0; f < 400; f++) {
    step(FRAME);
    bichoClient* c = replicaOf(boss);
    ASSERT_NE(c, nullptr);
    roomUpdatePass = 1;
    drawBossReplica(c);
    roomUpdatePass = 0;
    // Runs after the update pass in every frame, so a draw that moved the replica would throw off
    // the comparison with the world below.
    drawBossReplica(c);  // a draw pass moves nothing
    // Taken before the world's step, since a change of state in this frame goes out with a record
    // and is left out of the comparison.
    const int32_t stateBefore = boss->state;
    const float before = boss->x + boss->y;
    clearHitZoneList(zones.get());
    // The script would not reach its end state by itself in this run, so frame 330 forces state 90
    // and leaves 70 frames for it.
    if (f == 330) {
      boss->state = 90;  // struck to its floor
      boss->stateTimer = 0;
      boss->lastSentState = -1;
    }
    scriptedBossStep(boss);
    if (boss->x + boss->y != before) moved++;
    // Between records the view's own motion: where the world changed nothing a record carries.
    if (stateBefore == boss->state && boss->lastSentState != -1 && boss->state >= 10 && f != 330) {
      ASSERT_NEAR(c->x, boss->x, 0.01f) << "frame " << f << " state " << boss->state;
      ASSERT_NEAR(c->y, boss->y, 0.01f) << "frame " << f << " state " << boss->state;
      // Counts the frames that were really compared. Without the lower limit of 250 after the
      // loop, a condition that filtered out nearly every frame would let the test pass.
      compared++;
    }
    if (send(boss)) records++;
    c = replicaOf(boss);
    ASSERT_NE(c, nullptr);
    ASSERT_NEAR(c->anchorX, boss->anchorX, 0.01f) << "frame " << f;
    ASSERT_NEAR(c->anchorY, boss->anchorY, 0.01f) << "frame " << f;
    ASSERT_EQ(c->state, boss->state);
    if (states.empty() || states.back() != boss->state) states.push_back(boss->state);
  }
  EXPECT_GT(compared, 250);
  EXPECT_GT(moved, 200);
  EXPECT_LT(records, 200) << "records only at changes";
  // The script must have got past its circling into state 20, where it runs its moves.
  EXPECT_NE(std::find(states.begin(), states.end(), 20), states.end());
  EXPECT_EQ(states.back(), 90);
}

// The editor keeps whatever a drag left in the centre words; the view's centre is their
// difference from the image's middle, mirrored with the boss, at any value.
TEST_F(BossReplicas, TheSkinCentreIsTheWordsLessTheMiddleAtAnyValue) {
  // The middle of the image is 128, so 200 gives 72 and 100 gives -28, and mirroring flips the
  // sign. A pair of zeros means the middle itself and gives 0, not -128. At INT32_MIN the
  // subtraction does not fit into 32 bits, so the expected values are worked out in 64.
  const struct {
    int32_t wx, wy;
    bool flipH, flipV;
    float cx, cy;
  } cases[] = {{0, 0, false, false, 0, 0},
               {200, 100, false, false, 72, -28},
               {200, 100, true, true, -72, 28},
               {INT32_MIN, INT32_MAX, false, false, float(int64_t(INT32_MIN) - 128), float(int64_t(INT32_MAX) - 128)},
               {INT32_MIN, INT32_MIN, true, false, -float(int64_t(INT32_MIN) - 128), float(int64_t(INT32_MIN) - 128)}};
  // The skin table is global: the slot is copied first and put back whole at the end.
  const bossSkin kept = bossSkins[4];
  for (const auto& c : cases) {
    bossSkins[4].words[12] = c.wx;
    bossSkins[4].words[13] = c.wy;
    float cx = 0, cy = 0;
    bossSkinCentre(4, c.flipH, c.flipV, &cx, &cy);
    EXPECT_FLOAT_EQ(cx, c.cx) << c.wx << " " << c.wy;
    EXPECT_FLOAT_EQ(cy, c.cy) << c.wx << " " << c.wy;
  }
  bossSkins[4] = kept;
}

TEST_F(BossReplicas, TheScriptedBossesMotionRules) {
  std::memset(bossAiScripts, 0, sizeof bossAiScripts);
  gameDt = engineClock.dt = FRAME;
  // One call of 0.04 seconds at speed 100 moves 4. Towards (600, 250) the larger axis gets the 4
  // and the other its share, 50 / 100 * 4 = 2, which gives (504, 298). A target 1 away is met and
  // not overshot. Braking covers rate times delta of the distance left: 5 * 0.04 * 100 = 20. The
  // jump at x 554 is 54 / 100 on its way, so its half sine lifts it by about 79.4.
  struct Case {
    const char* what;
    bossStep st;
    float x, y;
    int32_t jumpStart;
    float wantX, wantY;  // the anchor after one call
  } cases[] = {
      {"linear at its target", scriptStep(1, {500, 300, 0, 100}), 500, 300, 500, 500, 300},
      {"jump at its target", scriptStep(1, {500, 300, 2, 100, 80}), 500, 300, 500, 500, 300},
      {"jump from its own x", scriptStep(1, {500, 200, 2, 100, 80}), 500, 300, 500, 500, 296},
      {"linear by the larger axis", scriptStep(1, {600, 250, 0, 100}), 500, 300, 500, 504, 298},
      {"linear stops on its target", scriptStep(1, {501, 300, 0, 100}), 500, 300, 500, 501, 300},
      {"braking", scriptStep(1, {600, 300, 1, 5}), 500, 300, 500, 520, 300},
      {"a jump's half sine", scriptStep(1, {600, 300, 2, 100, 80}), 550, 300, 500, 554,
       300 - std::sin(54.0f / 100 * 3.141598f) * 80},
  };
  for (const Case& k : cases) {
    // Each case takes the place of the table's first step, the one a zeroed input points to.
    bossAiScripts[0] = k.st;
    bossPose pose{};
    pose.state = 20;
    pose.dt = FRAME;
    boss15Input in{};
    in.pathX = k.x;
    in.pathY = k.y;
    in.jumpStartX = k.jumpStart;
    animateBossClass15(&pose, &in);
    EXPECT_NEAR(pose.anchorX, k.wantX, 0.01f) << k.what;
    EXPECT_NEAR(pose.anchorY, k.wantY, 0.01f) << k.what;
    // A jump whose start and target share one x has no width to divide by. The position must still
    // be a number.
    EXPECT_FALSE(std::isnan(pose.x) || std::isnan(pose.y)) << k.what;
    // With a frame delta of 0 nothing moves.
    boss15Input still{};
    // A fresh input with the same start, since the first call has already moved the other one.
    still.pathX = k.x;
    still.pathY = k.y;
    still.jumpStartX = k.jumpStart;
    pose.dt = 0;
    animateBossClass15(&pose, &still);
    EXPECT_FLOAT_EQ(still.pathX, k.x) << k.what;
  }
  // The circle: the radii approach by at most 100 a second, the offset is added in every call.
  bossPose pose{};
  pose.state = 10;
  pose.dt = FRAME;
  boss15Input in{};
  in.pathX = 500;
  in.pathY = 300;
  in.targetRadiusH = 40;
  in.targetRadiusV = 40;
  in.targetSpeed = 90;
  animateBossClass15(&pose, &in);
  // Both values climb from 0 by 100 * 0.04 = 4 in this frame, though their goals are 40 and 90.
  EXPECT_FLOAT_EQ(in.radiusH, 4);
  EXPECT_FLOAT_EQ(in.speed, 4);
  pose.dt = 0;
  animateBossClass15(&pose, &in);
  // The offset is worked out from the path's point each time and does not add up over the calls.
  // With no time passed the radius is still 4, and the anchor lies at that distance along the
  // angle, which is in degrees.
  EXPECT_NEAR(pose.anchorX, 500 + std::cos(in.angle * 3.14159265f / 180) * 4, 0.001f);
  // Dying: the collision y is 2000.
  pose.state = 90;
  animateBossClass15(&pose, &in);
  EXPECT_EQ(pose.y, 2000);
}

TEST_F(BossReplicas, TheScriptedBossesSkinFramesCentreAndBlob) {
  // 4 frames of 100 ms: skins k to k + 3 for 100 ms each.
  for (int ms = 0; ms < 800; ms += 10) EXPECT_EQ(bossSkinFrame(1, 4, 100, float(ms) / 1000 + 0.0001f), 1 + ms / 100 % 4);
  for (float t : {0.0f, 0.37f, 12.5f}) {
    EXPECT_EQ(bossSkinFrame(3, 1, 100, t), 3) << "one frame never changes";
    EXPECT_EQ(bossSkinFrame(3, 4, 0, t), 3) << "a frame time of 0 shows the still skin";
    EXPECT_EQ(bossSkinFrame(3, 4, -5, t), 3);
  }
  // At 0.35 seconds the fourth frame is due, 10 + 3 = 13, but the last skin in the table is 11.
  EXPECT_EQ(bossSkinFrame(10, 4, 100, 0.35f), 11) << "limited to the table";
  EXPECT_EQ(bossSkinFrame(40, 1, 0, 0), 11);
  std::memset(bossSkins, 0, sizeof bossSkins);
  bossSkins[2].words[12] = 150;
  bossSkins[2].words[13] = 100;
  float cx, cy;
  // 150 - 128 = 22 across and 100 - 128 = -28 down.
  bossSkinCentre(2, false, false, &cx, &cy);
  EXPECT_FLOAT_EQ(cx, 22);
  EXPECT_FLOAT_EQ(cy, -28);
  bossSkinCentre(2, true, true, &cx, &cy);
  EXPECT_FLOAT_EQ(cx, -22) << "a mirrored skin keeps its centre on the same point";
  EXPECT_FLOAT_EQ(cy, 28);
  bossSkinCentre(4, false, false, &cx, &cy);
  EXPECT_FLOAT_EQ(cx, 0) << "centre words 0 stand for the middle on the view too";
  EXPECT_FLOAT_EQ(cy, 0);
  // With 0 as the third argument there is nothing to swing by, so the scale is 1 for each of the
  // types, whatever the position and time.
  for (int type : {1, 2, 3}) EXPECT_FLOAT_EQ(bossBlobScale(type, 360, 0, 17, 33, 1.3f), 1) << type;
  // Here the blob is at its smallest: 20 per cent off the full size leaves 0.8, and 50 per cent in
  // the next check leaves 0.5.
  EXPECT_NEAR(bossBlobScale(1, 360, 20, 0, 0, 0.5f), 0.8f, 0.0001f);
  EXPECT_NEAR(bossBlobScale(2, 180, 50, 10, 0, 0), 0.5f, 0.0001f) << "by the anchor's x";
}

TEST_F(BossReplicas, TheScriptedBossDrawsNothingAsleepOrBeforeItsIntroAndSwirlsOnce) {
  bicho* boss = make("jefe guardian hueco", 500, 300);
  ASSERT_NE(boss, nullptr);
  t_effectManager* m = &theRoomDisplay.effects;
  clearEffectManager(m);
  curEffectManager = m;
  // State 119 is the sleeping boss, and 0 is the one whose intro has not begun. Both go through
  // the stream, so the replica holds the state as the view would receive it.
  for (int32_t state : {119, 0}) {
    boss->state = state;
    boss->lastSentState = -1;
    send(boss);
    bichoClient* c = replicaOf(boss);
    ASSERT_NE(c, nullptr);
    roomUpdatePass = 1;
    drawBossReplica(c);
    roomUpdatePass = 0;
    EXPECT_EQ(m->count, 0) << state;
  }
  boss->state = 1;
  boss->stateTimer = 0;
  boss->lastSentState = -1;
  send(boss);
  bichoClient* c = replicaOf(boss);
  roomUpdatePass = 1;
  drawBossReplica(c);
  const int swirl = m->count;
  EXPECT_GT(swirl, 0);
  // Five more update passes in the intro must add nothing to the first count.
  for (int f = 0; f < 5; f++) drawBossReplica(c);
  EXPECT_EQ(m->count, swirl) << "the swirl is spawned once";
  // A peer's record with AI 7 and step 400: the view limits them before it reads the step.
  c->state = 20;
  uint32_t big = 400, ai = 7;
  // The step lies at the start of poseThird and the AI number 16 bytes on. Both are written as raw
  // words, as a record would leave them.
  std::memcpy(c->poseThird, &big, 4);
  std::memcpy(c->poseThird + 16, &ai, 4);
  drawBossReplica(c);
  roomUpdatePass = 0;
  // Drawn once in each kind of pass, as both look up the current step. There is nothing to
  // compare: the check is that the two calls return.
  drawBossReplica(c);
  curEffectManager = nullptr;
  clearEffectManager(m);
}

}  // namespace
