// The scripted boss (body class 15) in its room of the sample world, headless: its interpreter
// on small scripts (one table of step kinds), the life floor and the dying state, the faults a
// map's values can make, and the sample's warden switching to its second script.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/boss_script.h"
#include "game/rules/creatures/bosses.h"
#include "game/rules/creatures/hit_pass.h"
#include "game/rules/creatures/hit_zones.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/creatures/fx_records.h"
#include "game/view/presentation/bicho_client.h"
#include "game/rules/creatures/boss_animation.h"
#include "game/session/loop/game.h"
#include "game/view/base/sound.h"
#include "game/session/shell/world_build.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/world_map.h"
#include "tests/common/sample_content.h"

namespace {

// One frame is 0.04 s, so the tests turn frame counts into seconds by multiplying with this: 80
// frames are 3.2 s.
constexpr float FRAME = 0.04f;
constexpr const char* WARDEN = "jefe guardian hueco";

// The class words are raw 32-bit storage, and some hold the bits of a float. These two helpers
// copy the bits and convert nothing; a plain cast would turn the number itself into an integer and
// lose the fraction.
float wordFloat(uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}
uint32_t floatWord(float f) {
  uint32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}

// Parameters fill p from the front and the ones left out stay 0, so step(2, {7, 3}) has p[2] == 0.
// A "p3" in the traces below is the third parameter, p[2].
bossStep step(int32_t kind, std::initializer_list<int32_t> p = {}) {
  bossStep s{};
  s.kind = kind;
  int i = 0;
  for (int32_t v : p) s.p[i++] = v;
  return s;
}

// The three pointers lead into the world that SetUp builds for one test. The boss leaves its
// room's list when it is killed, so a test that runs world frames past its death keeps the
// uniqueId and looks it up by that.
struct ScriptedBoss : StartedWorldTest {
  room* r = nullptr;
  bicho* body = nullptr;
  bicho* boss = nullptr;

  void SetUp() override {
    StartedWorldTest::SetUp();
    // Set before the world is built, because the hero has to start in the boss's room: the first
    // two numbers are the room's x and y, which the asserts below check.
    setenv("MORVAK_TEST_START", "13 10 0 860 480", 1);
    newGameWorld(&gameCore, 0);
    r = players.seats[0].protaPtr->currentRoom;
    body = players.seats[0].protaPtr->creature;
    ASSERT_EQ(r->x, 13);
    ASSERT_EQ(r->y, 10);
    boss = findRoomBichoByName(&r->bichos, WARDEN);
    ASSERT_NE(boss, nullptr);
  }
  void TearDown() override {
    // A global that the trace test raises; left at 1 it would reach the tests that run after it.
    editModeWorld = 0;
    StartedWorldTest::TearDown();
  }
  // Only these steps in script 0 (the others "Do nothing"); the boss fights from step 0 at the
  // path point (500, 300).
  void script(std::initializer_list<bossStep> steps, int ai = 0) {
    // The whole table is cleared, so steps of an earlier script cannot run on behind the new ones.
    // Each script owns BOSS_STEP_MAX entries in a row. The ai argument only picks where the steps
    // are stored; fightAt resets the boss to script 0.
    std::memset(bossAiScripts, 0, sizeof bossAiScripts);
    int n = 0;
    for (const bossStep& s : steps) bossAiScripts[ai * BOSS_STEP_MAX + n++] = s;
    fightAt(500, 300);
  }
  // Puts the boss straight into the fighting state, without the bell and the intro. Zeroing the
  // class words also resets the step, the loop counter and the script number, so a test that wants
  // other values there sets them after this call. Life and classBytes are kept, so a skin set
  // earlier carries over.
  void fightAt(float x, float y) {
    boss->state = 10;
    boss->stateTimer = 0;
    std::memset(boss->classWordsA, 0, sizeof boss->classWordsA);
    std::memset(boss->classWordsB, 0, sizeof boss->classWordsB);
    std::memset(boss->classWordsC, 0, sizeof boss->classWordsC);
    // The path point is kept apart from the body's position; both start at the same place so that
    // the first move begins without a jump.
    boss->classWordsC[0] = floatWord(x);
    boss->classWordsC[1] = floatWord(y);
    boss->x = boss->anchorX = x;
    boss->y = boss->anchorY = y;
  }
  // One step of the boss alone.
  void tick(float dt = FRAME) {
    // Only the boss is stepped: no kill pass runs, so a dead or gone creature stays in the room's
    // list until a worldFrame. The current room is set just for the call.
    gameDt = engineClock.dt = dt;
    engineClock.total += dt;
    setCurrentRoom(r);
    scriptedBossStep(boss);
    setCurrentRoom(nullptr);
  }
  // classWordsB[0] is the current step, [3] the loop counter and [4] the number of the running
  // script.
  int stepIndex() const { return int(boss->classWordsB[0]); }
  float pathX() const { return wordFloat(boss->classWordsC[0]); }
  float pathY() const { return wordFloat(boss->classWordsC[1]); }
  // The zone goes straight to bossHit, so no hit pass has to find an overlap. The blow therefore
  // lands even when the boss stands far outside the zone's box, as in the test of extreme
  // positions.
  void strike(int32_t damage) {
    setCurrentRoom(r);
    hitZone* z = addHitZone(&r->hitZones, nextHitZoneId(&r->hitZones), -9000, -9000, 9000, 9000, damage, 1, 0, 0, 0,
                            1.0f, 999, body->uniqueId, 2, 0, 0, 0, 0, 0);
    ASSERT_NE(z, nullptr);
    bossHit(boss, z);
    setCurrentRoom(nullptr);
  }
  // Counts every entry of the list whatever its state, so a creature that is gone but not yet
  // removed still counts.
  int countNamed(const char* name) const {
    int n = 0;
    for (int i = 0; i < r->bichos.count; i++)
      if (!std::strcmp(r->bichos.bichos[i]->typeCopy.name, name)) n++;
    return n;
  }
  int lampsLit() const {
    int n = 0;
    for (int i = 0; i < r->sais.count; i++)
      if (saiTypeKind(r->sais.sais[i].type) == SAI_LAMP && r->sais.sais[i].state == 1) n++;
    return n;
  }
  // The type is tested before its name is read, since a slot may have none.
  int flying(const char* name) const {
    int n = 0;
    for (int i = 0; i < r->items.count; i++)
      if (r->items.items[i].type && !std::strcmp(r->items.items[i].type->name, name) &&
          r->items.items[i].state == ITEM_FLYING)
        n++;
    return n;
  }
  // The room's record in the world map, by reference: the script's trigger steps write there and
  // not into the loaded room.
  roomRecord& record() const { return theWorldMap.rooms[roomIndex(r->x, r->y, r->z)]; }
};

TEST_F(ScriptedBoss, AsleepUntilTheBellThenItsIntroOf3Point2Seconds) {
  EXPECT_EQ(boss->state, BICHO_BOSS_ASLEEP);
  // A sleeping boss keeps its anchor at 5000, away from its body; once awake, the anchor is back
  // at the body's x.
  EXPECT_FLOAT_EQ(boss->anchorX, 5000);
  for (int f = 0; f < 20; f++) worldFrame(FRAME);
  EXPECT_EQ(boss->state, BICHO_BOSS_ASLEEP);
  setCurrentRoom(r);
  wakeBosses(&r->bichos);
  setCurrentRoom(nullptr);
  worldFrame(FRAME);
  EXPECT_EQ(boss->state, 1);
  EXPECT_FLOAT_EQ(boss->anchorX, boss->x);
  int frames = 0;
  // The cap of 200 frames, 8 s, makes a boss stuck in its intro fail the checks below instead of
  // hanging the test.
  while (boss->state == 1 && frames < 200) {
    worldFrame(FRAME);
    frames++;
  }
  EXPECT_EQ(boss->state, 10);
  EXPECT_NEAR(float(frames) * FRAME, 3.2f, 2 * FRAME);
  EXPECT_NE(boss->contactAttackId, 0u);
}

// The record goes to the view whenever the step, the script or the skin changes, also within
// one state; a boss resting on its last step sends nothing new.
TEST_F(ScriptedBoss, AStepChangeWithinItsStateReachesTheView) {
  script({});
  // Cleared by hand before the tick, so a 1 afterwards can only come from that tick.
  boss->forceSync = 0;
  tick();
  EXPECT_EQ(boss->state, 10);
  EXPECT_EQ(stepIndex(), 1);
  EXPECT_EQ(boss->forceSync, 1u);
  // An empty step takes one tick, so 148 more reach step 149 and the rest of the 200 show that it
  // stays there.
  for (int f = 0; f < 200; f++) tick();
  ASSERT_EQ(stepIndex(), 149);
  boss->forceSync = 0;
  tick();
  EXPECT_EQ(boss->forceSync, 0u) << "resting on step 149 changes nothing";
}

TEST_F(ScriptedBoss, EachStepKindDoesWhatItsTableSays) {
  SCOPED_TRACE("Do nothing rests on step 149");
  script({});
  for (int f = 0; f < 200; f++) tick();
  EXPECT_EQ(stepIndex(), 149);
  EXPECT_EQ(boss->state, 10);

  {
    SCOPED_TRACE("a goto by chance never jumps at p3 100 and always at p3 0");
    int jumped100 = 0, jumped0 = 0;
    for (int seed = 0; seed < 60; seed++) {
      // Each seed gives another draw, and the same one on every run, so the result cannot change
      // from run to run.
      seedRnd(seed);
      script({step(2, {7, 1, 100})});
      tick();
      jumped100 += stepIndex() == 7;
      script({step(2, {7, 1, 0})});
      tick();
      jumped0 += stepIndex() == 7;
    }
    EXPECT_EQ(jumped100, 0);
    EXPECT_EQ(jumped0, 60);
  }
  {
    SCOPED_TRACE("a goto by life: life x 100 / (maximum + 1) below p3");
    // With a maximum of 299 the divisor is 300: life 150 gives exactly 50, which is not below 50,
    // so the script goes on to step 1. Life 149 gives 49.67 and jumps to step 7.
    boss->maxHp = 299;
    boss->hp = 150;
    script({step(2, {7, 2, 50})});
    tick();
    EXPECT_EQ(stepIndex(), 1);
    boss->hp = 149;
    script({step(2, {7, 2, 50})});
    tick();
    EXPECT_EQ(stepIndex(), 7);
  }
  {
    SCOPED_TRACE("a goto while none it summoned lives");
    script({step(2, {7, 3})});
    tick();
    EXPECT_EQ(stepIndex(), 7);
    bicho* rat = addNewBicho(&r->bichos, 300, 480, findBichoType(&bichoTypes, "rata gris", 1));
    ASSERT_NE(rat, nullptr);
    // The summoner's id is what ties a creature to the boss; a rat without it would not hold the
    // goto back.
    rat->summonerId = boss->uniqueId;
    script({step(2, {7, 3})});
    tick();
    EXPECT_EQ(stepIndex(), 1);
    // The tick never removes the rat from the list, so it is untied here to keep it out of the
    // later blocks.
    rat->state = BICHO_GONE;
    rat->summonerId = 0;
  }
  {
    SCOPED_TRACE("a loop of 3 runs its body three times");
    // Step 0 opens the loop, step 1 is a body that takes one tick, step 2 jumps back to it and
    // step 3 rests. Visits are counted before each tick, so every pass through step 1 counts once.
    script({step(5, {3}), step(13), step(6), step(9)});
    int visits = 0;
    for (int f = 0; f < 40; f++) {
      visits += stepIndex() == 1;
      tick();
    }
    EXPECT_EQ(visits, 3);
    EXPECT_EQ(stepIndex(), 3);
  }
  {
    SCOPED_TRACE("an End Loop without a Start Loop goes to step 0 while the counter is positive");
    script({step(13), step(6)});
    // Has to come after script(), which zeroes the counter. The End Loop takes one off, 5 to 4,
    // and with no loop start recorded its jump goes to step 0.
    boss->classWordsB[3] = 5;
    tick();
    tick();
    EXPECT_EQ(stepIndex(), 0);
    EXPECT_EQ(int(boss->classWordsB[3]), 4);
  }
  {
    SCOPED_TRACE("a move to the path point completes in its own frame without motion");
    for (int mode : {0, 1, 2}) {
      // The target equals the starting point, so the distance is 0. Dividing by it would give a
      // NaN position, which the check below would catch, in each of the three modes.
      script({step(1, {500, 300, mode, 100, 80}), step(9)});
      tick();
      EXPECT_EQ(stepIndex(), 1) << mode;
      EXPECT_EQ(boss->state, 10) << mode;
      EXPECT_FLOAT_EQ(pathX(), 500) << mode;
      EXPECT_FLOAT_EQ(pathY(), 300) << mode;
      EXPECT_FALSE(std::isnan(boss->x)) << mode;
    }
  }
  {
    SCOPED_TRACE("a linear move arrives and stops on its target");
    // The way is 120 across and 50 up, 130 in all. The path point must end exactly on the target,
    // without the overshoot of a last partial frame.
    script({step(1, {620, 250, 0, 200}), step(9)});
    for (int f = 0; f < 100 && stepIndex() == 0; f++) tick();
    EXPECT_EQ(stepIndex(), 1);
    EXPECT_FLOAT_EQ(pathX(), 620);
    EXPECT_FLOAT_EQ(pathY(), 250);
  }
  {
    SCOPED_TRACE("the circle's targets and speed");
    // The two circle targets share one word, the first in its low half and the second in its high
    // half. Both steps write the same speed, so the later 45 replaces 90. The int16_t casts bring
    // back the sign.
    script({step(8, {1, 40, 90}), step(8, {2, 30, 45}), step(9)});
    tick();
    tick();
    EXPECT_EQ(int16_t(boss->classWordsA[0] & 0xFFFF), 40);
    EXPECT_EQ(int16_t(boss->classWordsA[0] >> 16), 30);
    EXPECT_EQ(int16_t(boss->classWordsA[1] & 0xFFFF), 45);
  }
  {
    SCOPED_TRACE("the visual operations");
    script({step(12, {2, 1, 4, 100}), step(12, {5}), step(12, {7}), step(12, {3, 10, 360, 2}), step(9)});
    for (int f = 0; f < 5; f++) tick();
    EXPECT_EQ(boss->classBytes[0], 1);
    EXPECT_EQ(boss->classBytes[3], 4);
    // The high half of the word whose low half holds the circle's speed; a write to one must keep
    // the other.
    EXPECT_EQ(int16_t(boss->classWordsA[1] >> 16), 100);
    EXPECT_EQ(boss->classBytes[1], 1);
    EXPECT_EQ(boss->classBytes[2], 1);
    EXPECT_EQ(boss->classBytes[4], 2);
    EXPECT_EQ(int16_t(boss->classWordsA[3] & 0xFFFF), 10);
  }
  {
    SCOPED_TRACE("Execute IA starts the other script at its first step");
    // Written by hand because script() clears the table and fills one script only, while this
    // needs two. Script 1 begins at entry BOSS_STEP_MAX.
    std::memset(bossAiScripts, 0, sizeof bossAiScripts);
    bossAiScripts[0] = step(10, {1});
    bossAiScripts[BOSS_STEP_MAX] = step(9);
    fightAt(500, 300);
    tick();
    EXPECT_EQ(int(boss->classWordsB[4]), 1);
    EXPECT_EQ(stepIndex(), 0);
    tick();
    EXPECT_EQ(stepIndex(), 0) << "kind 9 stays";
  }
}

TEST_F(ScriptedBoss, AFanOfThreeWithTwentyDegreesLeavesAtMinus20ZeroAndPlus20) {
  // The checks below show the parameters at work: type 3600, power 8, three projectiles, 20
  // degrees between neighbours, speed 200.
  script({step(3, {3600, 0, 2, 8, 3, 20, 200}), step(9)});
  const int before = flying("proyectil bola de fuego");
  for (int f = 0; f < 10 && stepIndex() == 0; f++) tick();
  EXPECT_EQ(stepIndex(), 1);
  EXPECT_EQ(boss->state, 10);
  std::vector<float> angles;
  for (int i = 0; i < r->items.count; i++) {
    const item& it = r->items.items[i];
    if (it.type && !std::strcmp(it.type->name, "proyectil bola de fuego") && it.state == ITEM_FLYING) {
      // The angle is read back from the velocity: at speed 200 and 20 degrees, vx is about 187.9
      // and vy about 68.4.
      angles.push_back(std::atan2(it.vy, it.vx) * 180.0f / 3.14159265f);
      EXPECT_NEAR(std::hypot(it.vx, it.vy), 200, 0.1f);
      EXPECT_FLOAT_EQ(it.hitPower, 8);
    }
  }
  ASSERT_EQ(int(angles.size()) - before, 3);
  std::sort(angles.begin(), angles.end());
  EXPECT_NEAR(angles[0], -20, 0.01f);
  EXPECT_NEAR(angles[1], 0, 0.01f);
  EXPECT_NEAR(angles[2], 20, 0.01f);
  // They leave from the skin's spell origin (128, 166), its centre (128, 160) at the boss: the
  // stand-in's hot spot 10 stands at (ox + 2, oy + 7).
  for (int i = 0; i < r->items.count; i++) {
    const item& it = r->items.items[i];
    if (!it.type || std::strcmp(it.type->name, "proyectil bola de fuego") != 0) continue;
    // x is 500 + (128 - 128) + 2 = 502 and y is 300 + (166 - 160) + 7 = 313.
    EXPECT_NEAR(it.x, 502, 3);
    EXPECT_NEAR(it.y, 313, 3);
  }
  // An origin of two 0 words is the middle of the image.
  for (int i = 0; i < r->items.count; i++) r->items.items[i].state = 0;
  // The list is emptied so that the next projectile is items[0], which the checks below read
  // directly.
  r->items.count = 0;
  bossSkins[0].words[10] = bossSkins[0].words[11] = 0;
  script({step(3, {3600, 0, 2, 8, 1, 0, 200}), step(9)});
  for (int f = 0; f < 10 && stepIndex() == 0; f++) tick();
  ASSERT_EQ(flying("proyectil bola de fuego"), 1);
  EXPECT_NEAR(r->items.items[0].x, 502, 3);
  // The middle of the image is 128, so y is 300 + 128 - 160 + 7 = 275, 38 above the shot from the
  // skin's own origin.
  EXPECT_NEAR(r->items.items[0].y, 300 + 128 - 160 + 7, 3);
  // The spell's type is as it was before the fan.
  const itemType* spell = findItemType(3600);
  ASSERT_NE(spell, nullptr);
  // The power of 8 belongs to the projectiles cast; the type is shared by every item of its kind,
  // so the step must not leave its own value there.
  EXPECT_NE(spell->damage, 8);
}

TEST_F(ScriptedBoss, SummonsStopAtTheirCountAndAFullListTakesNone) {
  const int32_t rat = findBichoType(&bichoTypes, "rata gris", 1);
  // Each step adds at most one rat and none once two are there, so four steps leave two. The
  // script still moves past a step that adds nothing.
  script({step(7, {rat, 2}), step(7, {rat, 2}), step(7, {rat, 2}), step(7, {rat, 2, 300, 400}), step(9)});
  for (int f = 0; f < 60 && stepIndex() < 4; f++) tick();
  EXPECT_EQ(stepIndex(), 4);
  EXPECT_EQ(countNamed("rata gris"), 2);
  for (int i = 0; i < r->bichos.count; i++)
    if (!std::strcmp(r->bichos.bichos[i]->typeCopy.name, "rata gris")) {
      EXPECT_EQ(r->bichos.bichos[i]->summonerId, boss->uniqueId);
      EXPECT_EQ(r->bichos.bichos[i]->facing, -1);
    }
  // A full list: the step adds nothing and the script goes on.
  while (addNewBicho(&r->bichos, 100, 480, rat)) {
  }
  const int full = r->bichos.count;
  // The limit of 999 is out of reach, so only the full list can stop this summon.
  script({step(7, {rat, 999}), step(9)});
  for (int f = 0; f < 20 && stepIndex() == 0; f++) tick();
  EXPECT_EQ(stepIndex(), 1);
  EXPECT_EQ(r->bichos.count, full);
}

TEST_F(ScriptedBoss, KindElevenSwitchesTheRoomsTriggersAndLamps) {
  ASSERT_GE(r->sais.count, 2);
  EXPECT_EQ(lampsLit(), 0);
  // An even value switches on and the odd one after it switches off: 0 and 1, 4 and 5, 2 and 3.
  script({step(11, {0}), step(11, {4}), step(11, {2}), step(9)});
  for (int f = 0; f < 3; f++) tick();
  EXPECT_EQ(record().leverTrigger, 1);
  EXPECT_EQ(record().dialogTrigger, 1);
  EXPECT_EQ(lampsLit(), 1);
  // The lamp's placement keeps it, so the view's sai record shows it lit.
  script({step(11, {1}), step(11, {5}), step(11, {3}), step(9)});
  for (int f = 0; f < 3; f++) tick();
  EXPECT_EQ(record().leverTrigger, 0);
  EXPECT_EQ(record().dialogTrigger, 0);
  EXPECT_EQ(lampsLit(), 0);
}

TEST_F(ScriptedBoss, TheTraceLineGoesToTheFirstPlayerOnlyWhileEditing) {
  playerMessageQueue& q = players.seats[0].queue;
  script({step(13), step(13), step(9)});
  const int before = q.count;
  tick();
  EXPECT_EQ(q.count, before);
  editModeWorld = 1;
  script({step(13), step(13), step(9)});
  tick();
  ASSERT_EQ(q.count, before + 1);
  char text[64] = {};
  // The queue holds wide characters, narrowed here one by one. The limit of 63 leaves the last
  // byte of text as its terminating zero.
  for (int i = 0; i < 63 && q.texts[q.count - 1][i]; i++) text[i] = char(q.texts[q.count - 1][i]);
  // Numbers are shown counted from 1: script 0 reads as AI#1.
  EXPECT_STREQ(text, "1 AI#1 step 1");
  EXPECT_EQ(uint32_t(q.extras[q.count - 1]), 0x2BCCACu);
}

TEST_F(ScriptedBoss, AtFiveLifeHitForTwentyItDiesThreeSecondsLaterWithARingBurstAndItsLoot) {
  script({step(9)});
  tick();
  boss->hp = 5;
  strike(20);
  // The blow would take life to -15, but it is held at 1 and the boss enters its dying state, 90,
  // instead.
  EXPECT_FLOAT_EQ(boss->hp, 1);
  EXPECT_EQ(boss->state, 90);
  strike(20);
  EXPECT_FLOAT_EQ(boss->hp, 1) << "untouchable while dying";
  const uint32_t id = boss->uniqueId;
  int frames = 0, bursts = 0, maces = 0;
  const int32_t kept = gameSound.named[2];
  const int32_t keptCount = gameSound.soundCount;
  // A known id makes the sound recognisable among the room's events. Both globals are put back
  // after the loop, since other tests share them.
  gameSound.named[2] = 77;  // "hit_mace" as the sound list registers it
  gameSound.soundCount = 100;
  while (boss->hp > 0 && frames < 200) {
    // Both lists are emptied before each tick, so an event is counted in the frame that makes it
    // and not again in later ones.
    clearRegistro(&r->registro);
    r->sounds.count = 0;
    tick();
    frames++;
    if (boss->state == 90) EXPECT_EQ(boss->y, 2000) << frames;
    for (int i = 0; i < r->registro.count; i++) bursts += r->registro.codes[i] == 66;
    for (int i = 0; i < r->sounds.count; i++)
      maces += r->sounds.events[i].soundId == 77;
  }
  gameSound.named[2] = kept;
  gameSound.soundCount = keptCount;
  // The ticks only bring life to 0; it takes a world frame to remove the boss. From here on the
  // boss pointer is not used.
  worldFrame(FRAME);
  EXPECT_EQ(getRoomBicho(&r->bichos, id, 0), nullptr) << "removed by the kill pass";
  EXPECT_NEAR(float(frames) * FRAME, 3.0f, 4 * FRAME);
  EXPECT_EQ(bursts, 1);
  EXPECT_EQ(maces, 1);
  bool potion = false;
  for (int i = 0; i < r->items.count; i++)
    if (r->items.items[i].type && !std::strcmp(r->items.items[i].type->name, "pocion curacion de heridas"))
      potion = true;
  EXPECT_TRUE(potion) << "its loot lies in the room";
}

TEST_F(ScriptedBoss, AMapsBadValuesRunOnWithoutACrash) {
  const int8_t skinBefore = 3;
  {
    SCOPED_TRACE("a summon of type 999");
    const int n = r->bichos.count;
    // One type number past the table and one negative: both steps must finish without adding a
    // creature.
    script({step(7, {999, 5}), step(7, {-4, 5}), step(9)});
    for (int f = 0; f < 30 && stepIndex() < 2; f++) tick();
    EXPECT_EQ(stepIndex(), 2);
    EXPECT_EQ(r->bichos.count, n);
  }
  {
    SCOPED_TRACE("skin 12");
    // Skins run from 0 to 11, so 12 is one too far and -1 one too low. Both steps are refused and
    // the old skin, 3, stays.
    script({step(12, {1, 12}), step(12, {2, -1, 4, 100}), step(9)});
    boss->classBytes[0] = uint8_t(skinBefore);
    tick();
    tick();
    EXPECT_EQ(int8_t(boss->classBytes[0]), skinBefore);
    boss->classBytes[0] = 40;  // a value from elsewhere: the skin table is indexed within 0..11
    tick();
    EXPECT_GE(int8_t(boss->classBytes[0]), 0);
    EXPECT_LE(int8_t(boss->classBytes[0]), 11);
  }
  {
    SCOPED_TRACE("a missing spell");
    // The step must still end and return to state 10, or the script would hang on a spell that is
    // not there.
    script({step(3, {987654, 0, 1, 1, 3, 10, 100}), step(9)});
    for (int f = 0; f < 20 && stepIndex() == 0; f++) tick();
    EXPECT_EQ(stepIndex(), 1);
    EXPECT_EQ(boss->state, 10);
  }
  {
    SCOPED_TRACE("a fan of 1,000,000");
    const int before = flying("proyectil bola de fuego");
    script({step(3, {3600, 0, 2, 1, 1000000, 1, 100}), step(9)});
    for (int f = 0; f < 20 && stepIndex() == 0; f++) tick();
    EXPECT_EQ(stepIndex(), 1);
    // However many a map asks for, one fan adds at most 16 projectiles, and still adds some.
    EXPECT_LE(flying("proyectil bola de fuego") - before, 16);
    EXPECT_GT(flying("proyectil bola de fuego") - before, 0);
  }
  {
    // The farthest a read map's skin words reach, at a boss standing at the edge of what a
    // position may be: the contact and hit boxes are summed without overflowing.
    SCOPED_TRACE("skin words at their bounds");
    for (int32_t word : {BOSS_SKIN_WORD_LIMIT, -BOSS_SKIN_WORD_LIMIT})
      for (float at : {1e9f, -1e9f}) {
        for (bossSkin& k : bossSkins)
          for (int32_t& w : k.words) w = word;
        script({step(9)});
        // 1e9 fits in a 32-bit integer, whose limit is 2,147,483,647, and leaves about 1.1e9 of
        // room for the skin words added to it. Both signs of each are paired, which makes four
        // cases.
        boss->x = boss->anchorX = at;
        boss->classBytes[1] = boss->classBytes[2] = 1;
        for (int f = 0; f < 3; f++) tick();
        strike(1);
      }
    // The skins are shared by the whole fight, so the extreme words are wiped before the next
    // block.
    std::memset(bossSkins, 0, sizeof bossSkins);
  }
  {
    SCOPED_TRACE("an AI of 7 and a step of 400");
    script({step(9)});
    // Set after script(), which would zero them. The game's step and the view's animation each
    // index the script table, so both get the bad numbers, the view also negative ones. The block
    // has no checks of its own: it passes by running through.
    boss->classWordsB[4] = 7;
    boss->classWordsB[0] = 400;
    tick();
    bossPose pose{};
    pose.state = 20;
    pose.dt = FRAME;
    boss15Input in{};
    in.ai = 7;
    in.step = 400;
    animateBossClass15(&pose, &in);
    in.ai = -3;
    in.step = -9;
    animateBossClass15(&pose, &in);
  }
}

TEST_F(ScriptedBoss, TheWardenStruckBelowHalfLifeRagesLightsTheLampsCallsTwoRatsThenDies) {
  // The sample's own scripts, from the map.
  setCurrentRoom(r);
  wakeBosses(&r->bichos);
  setCurrentRoom(nullptr);
  // The intro takes about 80 frames, so 200 are ample.
  for (int f = 0; f < 200 && boss->state < 10; f++) worldFrame(FRAME);
  ASSERT_EQ(boss->state, 10);
  for (int f = 0; f < 50; f++) worldFrame(FRAME);
  EXPECT_EQ(int(boss->classWordsB[4]), 0);
  EXPECT_GE(boss->classBytes[0], 1);
  EXPECT_LE(boss->classBytes[0], 1) << "the first script shows the cycle's first skin";
  body->hp = float(body->maxHp) * 100;  // the fans shall not end the test
  boss->hp = float(boss->maxHp) * 0.4f;
  bool angry = false;
  // The rage is latched, since its skin may have changed again by the time both rats and the lamp
  // are there. The cap is 1500 frames, one minute, and the hero's life is refilled in each.
  for (int f = 0; f < 1500 && !(angry && countNamed("rata gris") == 2 && lampsLit() == 1); f++) {
    body->hp = float(body->maxHp);
    worldFrame(FRAME);
    angry = angry || (int(boss->classWordsB[4]) == 1 && boss->classBytes[0] == 5);
  }
  EXPECT_TRUE(angry);
  EXPECT_EQ(lampsLit(), 1);
  EXPECT_EQ(countNamed("rata gris"), 2);
  const uint32_t id = boss->uniqueId;
  boss->hp = 2;
  strike(50);
  EXPECT_EQ(boss->state, 90);
  // 150 frames are 6 s, twice the time the boss takes to die. It is looked up by id because the
  // kill pass removes it during this loop.
  for (int f = 0; f < 150 && getRoomBicho(&r->bichos, id, 0); f++) {
    body->hp = float(body->maxHp);
    worldFrame(FRAME);
  }
  EXPECT_EQ(getRoomBicho(&r->bichos, id, 0), nullptr);
  bool potion = false;
  for (int i = 0; i < r->items.count; i++)
    if (r->items.items[i].type && !std::strcmp(r->items.items[i].type->name, "pocion curacion de heridas"))
      potion = true;
  EXPECT_TRUE(potion);
}

}  // namespace
