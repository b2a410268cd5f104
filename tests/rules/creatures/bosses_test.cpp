// The bosses of body classes 5 to 9 in the sample world's boss wing, headless: asleep until the
// bell, the life floor and the dying state, their rewards, and the class rules the fights hang
// on (class 5's pointers and strikes, class 6's columns, class 8's breath, class 9's curse).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "game/rules/characters/bag.h"
#include "game/rules/characters/challenges.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bosses.h"
#include "game/rules/creatures/hit_pass.h"
#include "game/rules/creatures/hit_zones.h"
#include "game/rules/creatures/movement.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/session/loop/game.h"
#include "game/session/shell/world_build.h"
#include "game/rules/world/room_cache.h"
#include "tests/common/sample_content.h"

namespace {

// At 0.04 s a step, 25 frames make a second, so a cap of 400 frames below is 16 seconds of game
// time. The time tolerances are also written in terms of it, since a change is only seen at the
// end of a frame.
constexpr float FRAME = 0.04f;
const char* const BOSS_NAMES[5] = {"jefe yelmo", "jefe gusano", "jefe caminante", "jefe raiz", "jefe burbuja"};

// Copies the bits instead of casting the pointer, which would break the aliasing rules. The class
// word arrays keep floats as raw 32-bit words, as class 8 does with its sway.
float wordFloat(uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}
// Two signed 16-bit values share a word, the even index in the low half. With words[1] =
// 0xFFFF0005, half 2 is 5 and half 3 is -1.
int16_t half(const uint32_t* words, int i) {
  return int16_t(uint16_t(i & 1 ? words[i / 2] >> 16 : words[i / 2] & 0xFFFF));
}
// Going through uint16_t stops a negative value's sign bits from spilling into the neighbouring
// half, which is kept as it was.
void setHalf(uint32_t* words, int i, int v) {
  uint32_t h = uint16_t(int16_t(v));
  words[i / 2] = i & 1 ? (words[i / 2] & 0xFFFF) | (h << 16) : (words[i / 2] & 0xFFFF0000u) | h;
}

// Shared ground for the tests: startAt builds a world and refills r, body and hero, wakeAndFight
// brings the boss into its fight, and strike hits it. The rules called directly work on the
// current room, so the helpers set it around such calls and clear it again before stepping frames
// with worldFrame. A test that builds several worlds unloads the map and clears worldBuilt between
// them; pointers from the earlier world must not be used after that.
struct Bosses : StartedWorldTest {
  room* r = nullptr;
  bicho* body = nullptr;
  prota* hero = nullptr;

  // A new game beside the west wall of boss room 5 + k; its boss, asleep.
  bicho* startAt(int k, int x = 40) {
    // The first number is the room's column, checked below, and the fourth is the hero's x: k = 3
    // with the default x gives "11 9 0 40 480".
    std::string start = std::to_string(8 + k) + " 9 0 " + std::to_string(x) + " 480";
    setenv("MORVAK_TEST_START", start.c_str(), 1);
    newGameWorld(&gameCore, 0);
    hero = players.seats[0].protaPtr;
    r = hero->currentRoom;
    body = hero->creature;
    EXPECT_EQ(r->x, 8 + k);
    bicho* boss = findRoomBichoByName(&r->bichos, BOSS_NAMES[k]);
    // An ASSERT needs a function returning void, so a missing boss is only recorded here and the
    // null goes back to the caller.
    EXPECT_NE(boss, nullptr) << BOSS_NAMES[k];
    return boss;
  }
  // Looks the creature up by id rather than through a boss pointer, so the id has to be saved
  // before the boss can leave the room.
  bool alive(uint32_t id) const { return getRoomBicho(&r->bichos, id, 0) != nullptr; }
  // Wakes the room's boss and steps until it fights (its intro cut short).
  void wakeAndFight(bicho* boss) {
    setCurrentRoom(r);
    wakeBosses(&r->bichos);
    setCurrentRoom(nullptr);
    // State 10 marks the fight for most classes, but class 8 counts from 7 and class 7 from 9.
    // After 400 frames it gives up silently, so callers assert the state they need.
    for (int f = 0; f < 400 && boss->state < 10 && !(boss->typeCopy.bodyClass == 8 && boss->state >= 7); f++) {
      // Pushes the intro's timer forward to 9 seconds; fmax keeps it from being turned back once
      // it is past that.
      if (boss->state == 1) boss->stateTimer = std::fmax(boss->stateTimer, 9.0f);
      if (boss->typeCopy.bodyClass == 7 && boss->state >= 9) break;
      worldFrame(FRAME);
    }
  }
  // A strike over the whole room by the hero's body.
  void strike(bicho* boss, int32_t damage) {
    // The zone spans 9000 px each way, so where the boss stands does not matter. It is handed
    // straight to bossHit with no frame stepped, so life and state can be read right after the
    // call.
    setCurrentRoom(r);
    hitZone* z = addHitZone(&r->hitZones, nextHitZoneId(&r->hitZones), -9000, -9000, 9000, 9000, damage, 1, 0, 0, 0,
                            1.0f, 999, body->uniqueId, 2, 0, 0, 0, 0, 0);
    ASSERT_NE(z, nullptr);
    bossHit(boss, z);
    setCurrentRoom(nullptr);
  }
  // Adds up quantities rather than items, so it does not matter how a reward is split into piles.
  int32_t coinsLying() const {
    int32_t total = 0;
    for (int i = 0; i < r->items.count; i++) {
      const item& it = r->items.items[i];
      if (it.type && !std::strcmp(it.type->name, "coin")) total += it.quantity;
    }
    return total;
  }
  int countNamed(const char* name) const {
    int n = 0;
    for (int i = 0; i < r->bichos.count; i++)
      if (!std::strcmp(r->bichos.bichos[i]->typeCopy.name, name)) n++;
    return n;
  }
};

TEST_F(Bosses, AsleepTheyNeverActAndClassesSixToNineHideWithOneResend) {
  for (int k = 0; k < 5; k++) {
    bicho* boss = startAt(k);
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->state, BICHO_BOSS_ASLEEP) << k;
    const float x0 = boss->anchorX, y0 = boss->anchorY;
    // The first frame is where classes 6 to 9 move their anchor to x 5000, while class 5 stays
    // put. The zone count is taken after it, so that only later frames are judged.
    worldFrame(FRAME);
    if (k == 0) {
      EXPECT_FLOAT_EQ(boss->anchorX, x0);
    } else {
      EXPECT_FLOAT_EQ(boss->anchorX, 5000) << k;
    }
    boss->lastSentState = boss->state;  // as the stream leaves it after its record
    const int zones = r->hitZones.count;
    for (int f = 0; f < 50; f++) worldFrame(FRAME);
    EXPECT_EQ(boss->state, BICHO_BOSS_ASLEEP) << k;
    EXPECT_EQ(boss->lastSentState, BICHO_BOSS_ASLEEP) << "no second resend " << k;
    EXPECT_FLOAT_EQ(boss->anchorY, y0) << k;
    EXPECT_EQ(r->hitZones.count, zones) << k;
    EXPECT_EQ(countNamed("puntero boss"), 0);
    unloadMap();
    gameCore.worldBuilt = 0;
  }
}

TEST_F(Bosses, AtTheLifeFloorTheyDieAfterTheirDyingTimeWithCoinsAndASeventhOfTheNextLevel) {
  const int32_t coins[5] = {1200, 200, 300, 450, 600};
  for (int k = 0; k < 5; k++) {
    bicho* boss = startAt(k);
    ASSERT_NE(boss, nullptr);
    wakeAndFight(boss);
    ASSERT_GE(boss->state, 7) << k;
    // Class 5 rises from below the room: it is struck once it hovers at its target.
    for (int f = 0; f < 400 && k == 0 && boss->state != 31; f++) worldFrame(FRAME);
    // Saved now because the boss is gone from the room by the end of the loop below.
    const uint32_t id = boss->uniqueId;
    boss->typeCopy.intParam156 = 0;  // the kill pass's own experience stays out of the sum
    // A strike of 50 on 3 life would end at -47; the floor holds it at 1 and starts the dying
    // state, 90.
    boss->hp = 3;
    strike(boss, 50);
    EXPECT_FLOAT_EQ(boss->hp, 1.0f) << k;
    EXPECT_EQ(boss->state, 90) << k;
    strike(boss, 50);
    EXPECT_FLOAT_EQ(boss->hp, 1.0f) << "a dying boss takes no strike " << k;
    // Read before the boss leaves, so the share is measured against the threshold that stood
    // before the reward.
    const int32_t xp = protaExperience(hero), next = protaNextLevelExperience(hero);
    float t = 0;
    // t is both the 20-second limit and the measured dying time, which must pass 6.5 seconds for
    // class 6 and half a second for the others.
    for (; t < 20 && alive(id); t += FRAME) worldFrame(FRAME);
    EXPECT_FALSE(alive(id)) << k;
    EXPECT_GT(t, k == 1 ? 6.5f : 0.5f) << "the dying time " << k;
    // Whole division rounds down to a multiple of 20: 450 becomes 440, and the other four amounts
    // are unchanged.
    EXPECT_EQ(coinsLying(), coins[k] / 20 * 20) << k;
    EXPECT_EQ(protaExperience(hero) - xp, next / 7) << k;
    // Reads the shared type record, not the boss's typeCopy, so a change made to the record itself
    // while dying would show here.
    EXPECT_EQ(bichoTypes.records[findBichoType(&bichoTypes, BOSS_NAMES[k], 1)].intParam632, 38)
        << "the database keeps its death effect " << k;
    if (k == 0) EXPECT_EQ(countNamed("puntero boss"), 0) << "the pointers leave with it";
    unloadMap();
    gameCore.worldBuilt = 0;
  }
}

TEST_F(Bosses, OnAHostNoCoinsAndNoShareOfExperienceFallToTheFirstSeat) {
  bicho* boss = startAt(4);
  ASSERT_NE(boss, nullptr);
  wakeAndFight(boss);
  // Switched on only once the boss fights, and back to 0 before the checks, because gameMode is
  // global and would carry over into later tests.
  gameMode = 1;
  boss->typeCopy.intParam156 = 0;
  boss->hp = 3;
  strike(boss, 50);
  ASSERT_EQ(boss->state, 90);
  const int32_t xp = protaExperience(hero);
  for (float t = 0; t < 12 && alive(boss->uniqueId); t += FRAME) worldFrame(FRAME);
  gameMode = 0;
  EXPECT_EQ(coinsLying(), 0);
  EXPECT_EQ(protaExperience(hero), xp);
}

TEST_F(Bosses, ClassFiveCountsItsPointersAtTheFloorAndLosesThoseItsStrikesDestroy) {
  for (bool intact : {true, false}) {
    bicho* boss = startAt(0);
    wakeAndFight(boss);
    ASSERT_GE(boss->state, 10);
    EXPECT_EQ(countNamed("puntero boss"), 8);
    // One pointer of the eight at 0 life is enough to turn the expected event from 9 to 0.
    if (!intact) setHalf(boss->classWordsA, 3, 0);
    // Global, so the value left by the intact pass has to be cleared before the second one.
    retos.bossEvent = 0;
    boss->hp = 3;
    strike(boss, 50);
    EXPECT_EQ(boss->state, 90);
    EXPECT_EQ(retos.bossEvent, intact ? 9 : 0) << intact;
    unloadMap();
    gameCore.worldBuilt = 0;
  }

  bicho* boss = startAt(0);
  wakeAndFight(boss);
  // The halves of classWordsA hold the pointers' lives and classWordsB their creature ids, under
  // the same index. Pointer 2 has less life than the strike takes, while pointer 1 keeps its 2000
  // and shows the plain loss.
  setHalf(boss->classWordsA, 2, 30);
  const int registered = r->registro.count;
  strike(boss, 50);
  EXPECT_EQ(half(boss->classWordsA, 2), 0) << "30 life, 50 taken: at 0";
  EXPECT_EQ(half(boss->classWordsA, 1), 2000 - 50) << "a pointer's life falls by what its stand-in took";
  EXPECT_GE(r->registro.count - registered, 4) << "four splashes";
  EXPECT_EQ(boss->forceSync, 1u);
  setCurrentRoom(r);
  // updateBodyClass5 runs here outside worldFrame, so the time step has to be set by hand, as the
  // room was.
  gameDt = engineClock.dt = FRAME;
  updateBodyClass5(boss);
  setCurrentRoom(nullptr);
  // A destroyed pointer is still found in the room by its id; the update parks it at 2000, 300 in
  // region 999 instead of removing it.
  bicho* gone = getRoomBicho(&r->bichos, boss->classWordsB[2], 0);
  ASSERT_NE(gone, nullptr);
  EXPECT_FLOAT_EQ(gone->x, 2000) << "out of view, within what a view accepts";
  EXPECT_FLOAT_EQ(gone->y, 300);
  EXPECT_EQ(gone->region, 999);
  bicho* held = getRoomBicho(&r->bichos, boss->classWordsB[1], 0);
  ASSERT_NE(held, nullptr);
  EXPECT_LT(held->x, 1100) << "a living pointer sits at its claw";
}

TEST_F(Bosses, ClassFiveShootsOncePerStrikeFromTheStrikingArmsClaw) {
  bicho* boss = startAt(0, 500);
  wakeAndFight(boss);
  boss->state = 30;
  // The one-second spacing checked at the end holds for this difficulty.
  ASSERT_EQ(difficulty, 2);
  for (int f = 0; f < 400 && boss->state != 31; f++) worldFrame(FRAME);
  ASSERT_EQ(boss->state, 31);
  // Each bolt has an attack id of its own.
  std::set<uint32_t> known;
  // Counts bolts whose attack id has not been seen before; insert reports that and remembers the
  // id in one go, so a bolt in flight for many frames counts once.
  auto newShots = [&]() {
    int n = 0;
    for (int i = 0; i < r->items.count; i++) {
      const item& it = r->items.items[i];
      if (it.type && !std::strcmp(it.type->name, "homing poison ene2") && known.insert(uint32_t(it.attackId)).second) n++;
    }
    return n;
  };
  std::vector<float> at;
  // Called for its side effect: bolts already in the room are remembered and do not count as shots
  // of this attack.
  newShots();
  for (float t = 0; boss->state == 31 && t < 20; t += FRAME) {
    body->hp = 1e6f;  // the poison bolts must not end the test's target
    worldFrame(FRAME);
    for (int n = newShots(); n > 0; n--) at.push_back(boss->stateTimer);
  }
  // Difficulty 2: a strike a second from 1.5 s on while the 16-second attack lasts.
  ASSERT_GE(at.size(), 10u);
  // With steps of 0.04 a shot due at 1.5 s is seen up to a frame late, hence the tolerance.
  EXPECT_NEAR(at[0], 1.5f, FRAME + 0.001f);
  for (size_t i = 1; i < at.size(); i++) EXPECT_NEAR(at[i] - at[i - 1], 1.0f, FRAME + 0.001f) << i;
}

TEST_F(Bosses, ClassSixNeverRisesWithin60PxOfAnotherWormAndStillChoosesWhenAllAreTaken) {
  bicho* boss = startAt(1);
  ASSERT_NE(boss, nullptr);
  ASSERT_EQ(boss->typeCopy.intParam344, 0) << "the small worm";
  const int32_t typeIndex = findBichoType(&bichoTypes, BOSS_NAMES[1], 1);
  setCurrentRoom(r);
  bicho* other = addNewBicho(&r->bichos, 300, 480, typeIndex);
  ASSERT_NE(other, nullptr);
  other->x = 300;
  // The column is drawn at random, so one good draw proves little. With the other worm at 300,
  // columns 260 and 310 are too close, and 360, exactly 60 away, is allowed.
  for (int i = 0; i < 300; i++) {
    float column = chooseWormColumn(boss);
    EXPECT_GE(std::fabs(column - 300), 60) << column;
  }
  // Worms on every candidate: it draws at most 16 times and keeps the last.
  for (int x = 260; x <= 760; x += 50) {
    bicho* w = addNewBicho(&r->bichos, x, 480, typeIndex);
    if (w) w->x = float(x);
  }
  float column = chooseWormColumn(boss);
  EXPECT_GE(column, 260);
  EXPECT_LE(column, 760);
  setCurrentRoom(nullptr);
}

TEST_F(Bosses, TheBigWormRisesInTheMiddleAndLaysSixEggsARoundThreeTimes) {
  bicho* small = startAt(1);
  ASSERT_NE(small, nullptr);
  // Takes the room's own small worm out of play, so the big one added below fights in its place
  // and borrows its roomIndex.
  small->state = BICHO_GONE;
  const int32_t typeIndex = findBichoType(&bichoTypes, "jefe gusano grande", 0);
  ASSERT_GT(typeIndex, 0);
  setCurrentRoom(r);
  bicho* big = addNewBicho(&r->bichos, 600, 480, typeIndex);
  setCurrentRoom(nullptr);
  ASSERT_NE(big, nullptr);
  ASSERT_NE(big->typeCopy.intParam344, 0);
  big->roomIndex = small->roomIndex;
  // Starts the big worm directly in the attack, with no bell or intro.
  big->state = 30;
  big->stateTimer = 0;
  int eggs = 0, rounds = 0;
  for (int f = 0; f < 1500 && big->state != 34 && big->state != 35; f++) {
    const int before = countNamed("egg gusano");
    worldFrame(FRAME);
    if (f == 0) {
      // It was added at 600, outside this range, so passing shows that the first frame moved it.
      EXPECT_GE(big->anchorX, 436);
      EXPECT_LT(big->anchorX, 566);
    }
    // Compares the count around a single frame, so a round passes only if its six eggs appear
    // together; frames that lay none are skipped.
    const int laid = countNamed("egg gusano") - before;
    if (laid > 0) {
      EXPECT_EQ(laid, 6) << "six eggs a round";
      eggs += laid;
      rounds++;
    }
  }
  EXPECT_EQ(rounds, 3);
  EXPECT_EQ(eggs, 18);
}

TEST_F(Bosses, ClassEightBreathesOnlyWhileItsSwayLiesInTheMiddleOfItsCycle) {
  bicho* boss = startAt(3);
  wakeAndFight(boss);
  ASSERT_GE(boss->state, 7);
  int breathing = 0, quiet = 0;
  for (int f = 0; f < 160; f++) {
    setCurrentRoom(r);
    // Emptied before each update, so the zones found are those of this step alone.
    clearHitZoneList(&r->hitZones);
    gameDt = engineClock.dt = FRAME;
    updateBodyClass8(boss);
    const float sway = wordFloat(boss->classWordsC[4]);
    int found = 0;
    for (int i = 0; i < r->hitZones.count; i++)
      if (r->hitZones.zones[i].kind == 5 && (r->hitZones.zones[i].damage == 64 || r->hitZones.zones[i].effect == 243))
        found++;
    setCurrentRoom(nullptr);
    if (sway > 1.25f && sway < 3.75f) {
      EXPECT_EQ(found, 4) << sway;
      breathing++;
    } else {
      EXPECT_EQ(found, 0) << sway;
      quiet++;
    }
  }
  // Makes sure both branches above really ran, since a sway stuck on one side would otherwise
  // pass.
  EXPECT_GT(breathing, 20);
  EXPECT_GT(quiet, 20);
}

TEST_F(Bosses, ClassNineCursesTheRoomOnceASecondByItsLife) {
  struct Case {
    float share;
    std::vector<int> given, spared;
  } cases[] = {
      {0.2f, {88, 89, 87, 47, 90}, {86}},
      {0.7f, {88, 86}, {89, 87, 47, 90}},
  };
  bicho* boss = startAt(4);
  wakeAndFight(boss);
  for (const Case& c : cases) {
    boss->state = 22;
    boss->stateTimer = 0;
    boss->hp = float(boss->maxHp) * c.share;
    // Cleared for each case, or effects given at 0.2 of its life would still be running when the
    // 0.7 case checks its spared ones.
    for (int e : {86, 87, 88, 89, 90, 47}) body->effectTimer[e] = 0;
    setCurrentRoom(r);
    gameDt = engineClock.dt = FRAME;
    // The first update runs without the pulse and must curse nobody; the second, with the pulse
    // up, does the cursing. The pulse is global, so it is lowered again afterwards.
    secondPulse = 0;
    updateBodyClass9(boss);
    EXPECT_EQ(body->effectTimer[88], 0) << "only on the second's tick";
    secondPulse = 1;
    updateBodyClass9(boss);
    secondPulse = 0;
    setCurrentRoom(nullptr);
    for (int e : c.given) EXPECT_GT(body->effectTimer[e], 0) << c.share << " effect " << e;
    for (int e : c.spared) EXPECT_EQ(body->effectTimer[e], 0) << c.share << " effect " << e;
    EXPECT_EQ(body->effectDuration[88], 0);
    EXPECT_EQ(boss->effectTimer[88], 0) << "its own side is spared";
  }
}

}  // namespace
namespace {

// Class 5's beams burn what they cross, never the boss that casts them: left alone through two
// rounds of beams it keeps its whole life, so only the player's strikes bring it down.
TEST_F(Bosses, ClassFivesOwnBeamsLeaveItsLifeWhole) {
  bicho* boss = startAt(0);
  ASSERT_NE(boss, nullptr);
  wakeAndFight(boss);
  const uint32_t id = boss->uniqueId;
  const float life = boss->hp;
  int beamRounds = 0, last = boss->state;
  for (float t = 0; t < 150 && beamRounds < 2 && alive(id); t += FRAME) {
    body->hp = float(body->maxHp);  // the hero outlives the beams and the spirits
    worldFrame(FRAME);
    // Counts entries into state 22, not frames spent in it, by comparing with the state of the
    // frame before. Life is checked first because worldFrame may have removed the boss.
    if (alive(id) && boss->state == 22 && last != 22) beamRounds++;
    if (alive(id)) last = boss->state;
  }
  ASSERT_TRUE(alive(id)) << "the boss died of its own beams";
  EXPECT_EQ(beamRounds, 2);
  // The loop above stops as the second round begins, so up to 80 more frames, 3.2 seconds, let its
  // beams play out before the life is compared.
  for (int f = 0; f < 80 && boss->state == 22; f++) worldFrame(FRAME);
  EXPECT_FLOAT_EQ(boss->hp, life);
  EXPECT_NE(boss->state, 90);
}

}  // namespace
