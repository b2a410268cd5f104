// The challenge scripts of story slots 20..27 on the sample world's first character: each
// challenge completed while unlocked and never while locked or done, and the ways each run
// fails or waits.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/clock.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/challenges.h"
#include "game/rules/characters/history.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/story_scripts.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/characters/mp_records.h"
#include "game/session/loop/game.h"
#include "game/session/shell/world_build.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/world_map.h"
#include "tests/common/sample_content.h"

namespace {

// Runs the story scripts of slots 20 to 27 through updateHistory alone, with no world frames, so
// each test sets by hand what a frame would give: time step, second pulse, room kind, the cell
// under the body. SetUp builds one world and reset() returns it to a quiet state with every slot
// finished; a test then unlocks a challenge, opens its slot, calls pass() and reads the slot's
// step, the challenge's status and the countdown. These inputs are globals, so TearDown puts them
// back for later tests. reset() leaves the bag, the quest log, the room's creatures and the
// difficulty alone, and tests that change them must allow for it.
struct ChallengeScripts : SampleWorldTest {
  prota* p = nullptr;
  bicho* b = nullptr;
  player* seat = nullptr;
  room* r = nullptr;
  int32_t savedDifficulty = 0;

  void SetUp() override {
    SampleWorldTest::SetUp();
    newGameWorld(&gameCore, 0);
    seat = &players.seats[0];
    p = seat->protaPtr;
    ASSERT_NE(p, nullptr);
    b = p->creature;
    r = p->currentRoom;
    ASSERT_NE(r, nullptr);
    savedDifficulty = difficulty;
    reset();
  }
  void TearDown() override {
    difficulty = savedDifficulty;
    gameDt = 0;
    engineClock.dt = 0;
    secondPulse = 0;
    curPlayer = nullptr;
    std::memset(&retos, 0, sizeof retos);
    SampleWorldTest::TearDown();
  }
  // Every slot finished, no challenge watched, the body standing in the start room at x 500.
  void reset() {
    // Taken by reference, each slot is still an array, so sizeof clears its whole row, timer
    // included; step -1 then keeps that script from running until open() sets it to 0.
    for (auto& slot : p->story.slots) std::memset(slot, 0, sizeof slot), slot[0] = -1;
    // Zeroed statuses read as RETO_LOCKED, so a test has to unlock its challenge after calling
    // reset(), not before.
    std::memset(&retos, 0, sizeof retos);
    retos.enabled = 1;
    std::memset(p->estadisticas, 0, sizeof p->estadisticas);
    b->x = 500;
    b->state = BICHO_WALKING;
    b->effectTimer[55] = 0;
    // A waiting notice holds back slot 25's countdown, so notices queued by an earlier case must
    // not remain.
    seat->queue.count = 0;
    seat->queue.notice = 0;
    gameDt = 0;
    engineClock.dt = 0;
    secondPulse = 0;
    setKind(0);
  }
  int32_t* slot(int n) { return p->story.slots[n]; }
  // The size is taken from the array itself, since slot(n) is a pointer and its sizeof would be
  // that of a pointer.
  void open(int n) { std::memset(slot(n), 0, sizeof p->story.slots[n]); }
  void setKind(int32_t kind) { theWorldMap.rooms[roomIndex(r->x, r->y, r->z)].kind = kind; }
  // Cells are 48 wide and 80 high and are stored column by column. At x 500 the column is 500 / 48
  // = 10. One is taken from y so that feet exactly on a row's edge belong to the cell above it: y
  // 480 gives 479 / 80 = 5, where 480 / 80 would give 6.
  void markUnderBody(int code) {
    const int col = int(b->x) / 48, row = int(b->y - 1) / 80;
    pieza& cell = r->terrain.piezas[col * ROOM_ROWS + row];
    cell = withPiezaCode(cell, code);
  }
  // Only the room matters to these tests, so the cell within it is fixed at column 1, row 5.
  void setLocation(int code, int x, int y, int z) {
    locationTable& t = theWorldMap.locations;
    t.x[code] = x, t.y[code] = y, t.z[code] = z, t.col[code] = 1, t.row[code] = 5;
  }
  // The countdown is cleared before every step, as drawing it does in a running game, so a value
  // found afterwards was set by the last step and not by an earlier one.
  void pass(int n = 1) {
    for (int i = 0; i < n; i++) {
      retos.countdown = 0;
      updateHistory(p);
    }
  }
  // Scripts judge damage by how much this total has grown since the run began, not by its being
  // zero: the race test is hurt once, starts again with the 3 still there and completes.
  void hurt(int32_t amount = 3) { p->estadisticas[5] += amount; }
  // Creatures of the guard's type with another type name, for the counts the scripts take.
  bicho* addCreature(const char* name, float x) {
    // Only the creature's own copy of the type is renamed below, so other guards keep their name.
    // It stands at the body's height.
    bicho* m = addNewBicho(&r->bichos, int32_t(x), int32_t(b->y), findBichoType(&bichoTypes, "guardia", 1));
    if (m) {
      m->roomIndex = roomSlotIndex(r);
      std::snprintf(m->typeCopy.name, sizeof m->typeCopy.name, "%s", name);
    }
    return m;
  }
  // Entries of one bag slot each (a pick-up would stack them): the count is of items.
  void addSeparatePotions(int n) {
    // Entries are written straight into the bag's array and the count is raised by hand, so the
    // bag must have room for n more.
    itemType* potion = findItemTypeByName("pocion menor");
    for (int k = 0; k < n; k++) {
      item& it = p->items.items[p->items.count++];
      initItem(&it, potion, 0, 0);
      it.quantity = 1;
    }
  }
  // Coins add to what the bag already holds, so an exact 666 of each needs a bag without these
  // nine types beforehand.
  void giveCoins(int32_t each, int32_t modifier) {
    for (int32_t id : {5000, 5001, 5002, 5004, 5005, 5006, 5007, 5008, 9101}) {
      item it;
      initItem(&it, findItemType(id), 0, 0);
      it.quantity = each;
      it.modifier = modifier;
      itemAdd(&p->items, &it, 0, 0, -1);
    }
  }
};

// Each case brings its challenge's condition about; the table runs it with the challenge
// unlocked, locked and done.
TEST_F(ChallengeScripts, EachChallengeIsCompletedOnlyWhileUnlocked) {
  // Slot and challenge numbers are separate because one slot can serve two challenges, as 22 and
  // 26 do. The run functions are plain pointers, which a lambda converts to only without captures,
  // so the fixture is passed in as t.
  struct Case {
    const char* what;
    int slotIndex, challenge;
    void (*run)(ChallengeScripts& t);
  } cases[] = {
      {"slot 20: from location 2's room to location 22's unhurt", 20, 0,
       [](ChallengeScripts& t) {
         // The body never walks: location 22 is first placed in another room, so the first step
         // starts the run at location 2, and is then moved onto the body's room to stand for the
         // arrival.
         t.setLocation(2, 6, 7, 0);
         t.setLocation(22, 7, 7, 0);
         t.pass();
         t.setLocation(22, 6, 7, 0);
         t.pass();
       }},
      {"slot 21: 18 s in the air", 21, 1,
       [](ChallengeScripts& t) {
         t.b->state = BICHO_IN_AIR;
         gameDt = 0.5f;
         // 37 steps of 0.5 s make 18.5 s, one step more than the 18 s asked for.
         t.pass(37);
       }},
      {"slot 22: 18 potions as separate items", 22, 2,
       [](ChallengeScripts& t) {
         t.addSeparatePotions(18);
         secondPulse = 1;
         t.pass();
       }},
      {"slot 22: 666 of each coin", 22, 6,
       [](ChallengeScripts& t) {
         t.giveCoins(666, 0);
         secondPulse = 1;
         t.pass();
       }},
      {"slot 23: marker 41 to marker 27 in a full room", 23, 3,
       [](ChallengeScripts& t) {
         // Thirty are added on top of whatever the room holds; with 29 in all the script gives the
         // challenge up instead.
         for (int i = 0; i < 30; i++) t.addCreature("rata gris", 40.0f + float(i));
         t.markUnderBody(41);
         t.pass();
         t.markUnderBody(27);
         engineClock.dt = 1;
         t.pass();
       }},
      {"slot 24: boss event 9", 24, 9, [](ChallengeScripts& t) { retos.bossEvent = 9, t.pass(); }},
      {"slot 25: a minute in the middle of a kind-1 room", 25, 8,
       [](ChallengeScripts& t) {
         t.setKind(1);
         t.pass();
         engineClock.dt = 1;
         // The step before, with no time passing, only starts the run; 61 steps of a second then
         // cover the 60 s with one to spare.
         t.pass(61);
       }},
      {"slot 26: a kind-2 room at difficulty 3", 26, 11,
       [](ChallengeScripts& t) {
         t.setKind(2);
         // reset() does not touch the difficulty, so it stays 3 for the cases after this one,
         // until TearDown.
         difficulty = 3;
         t.pass();
       }},
      {"slot 26: a kind-3 room without the two kills", 26, 12, [](ChallengeScripts& t) { t.setKind(3), t.pass(); }},
      {"slot 27: four followers from a kind-4 room to a kind-5 room", 27, 13,
       [](ChallengeScripts& t) {
         markQuestDone(&t.p->story.log, 61);
         t.setKind(4);
         // A creature counts as a follower through its masterId, which must hold the unique id of
         // the character's body.
         for (int i = 0; i < 4; i++) t.addCreature("trasgo libre", 300.0f + 10.0f * float(i))->masterId = t.b->uniqueId;
         t.pass();
         t.setKind(5);
         t.pass();
       }},
  };
  for (const Case& c : cases) {
    for (int32_t status : {RETO_UNLOCKED, RETO_LOCKED, RETO_DONE}) {
      SCOPED_TRACE(testing::Message() << c.what << ", status " << status);
      // Both counts are noted before the run, so that the clean-up at the end removes just what
      // the run added and the next status starts from the same room and bag.
      const int32_t roomCreatures = r->bichos.count;
      const int32_t bagCount = p->items.count;
      reset();
      open(c.slotIndex);
      retos.status[c.challenge] = status;
      bool countdownShown = false;
      c.run(*this);
      // Reflects the last step of the run alone, since pass() clears the countdown each time.
      countdownShown = retos.countdown != 0;
      EXPECT_EQ(retos.status[c.challenge], status == RETO_UNLOCKED ? RETO_DONE : status);
      if (status != RETO_UNLOCKED) {
        EXPECT_FALSE(countdownShown);
        // Slot 20 ends at once while its challenge is not unlocked; the others wait unchanged.
        EXPECT_EQ(slot(c.slotIndex)[0], c.slotIndex == 20 ? -1 : 0);
      }
      while (r->bichos.count > roomCreatures) freeRoomBicho(&r->bichos, r->bichos.bichos[r->bichos.count - 1]->uniqueId);
      while (p->items.count > bagCount) removeItemFromBag(&p->items, &p->items.items[p->items.count - 1], 0);
      // The escort case marks quest 61 done, and reset() does not undo that.
      if (isQuestDone(&p->story.log, 61)) clearQuestLog(&p->story.log);
    }
  }
}

TEST_F(ChallengeScripts, DamageOnTheWayFailsTheUnscathedRoute) {
  retos.status[0] = RETO_UNLOCKED;
  open(20);
  setLocation(2, 6, 7, 0);
  setLocation(22, 7, 7, 0);
  pass();
  EXPECT_EQ(slot(20)[0], 1);
  hurt();
  setLocation(22, 6, 7, 0);
  pass();
  // Step -1 means the run is over for good, unlike the race in slot 23, which goes back to step 0
  // and may be tried again.
  EXPECT_EQ(slot(20)[0], -1);
  EXPECT_EQ(retos.status[0], RETO_UNLOCKED);
}

TEST_F(ChallengeScripts, TheAirTimerResetsOnTheGroundAndShowsItsCountdownPastFourSeconds) {
  retos.status[1] = RETO_UNLOCKED;
  open(21);
  b->state = BICHO_IN_AIR;
  // 179 steps of 0.1 s stop at 17.9 s, one step short of completion.
  gameDt = 0.1f;
  float firstShown = 0;
  for (int i = 0; i < 179 && slot(21)[0] == 0; i++) {
    pass();
    if (firstShown == 0 && retos.countdown != 0) firstShown = retos.countdown;
  }
  EXPECT_NEAR(storySlotTimer(slot(21)), 17.9f, 0.01f);
  // The countdown first shows once 4 s have passed, at about 18 - 4 = 14. Summed steps of 0.1 are
  // not exact, so it may appear at just under 14 or one step later at 13.9, and the bounds admit
  // both.
  EXPECT_GT(firstShown, 13.85f);
  EXPECT_LT(firstShown, 14.0f);
  b->state = BICHO_WALKING;
  pass();
  EXPECT_EQ(storySlotTimer(slot(21)), 0.0f) << "touching the ground at 17.9 s";
  EXPECT_EQ(retos.status[1], RETO_UNLOCKED);

  b->state = BICHO_ON_STAIRS;  // state 120 counts as the air does
  gameDt = 0.5f;
  pass(37);
  EXPECT_EQ(retos.status[1], RETO_DONE);
  // The bound leaves room for one step of 0.5 s after the restart, but not for two.
  EXPECT_LT(storySlotTimer(slot(21)), 0.6f) << "completion restarts the timer";
}

TEST_F(ChallengeScripts, TheHoardCountsItemsOnTheSecondPulseAndExactCoins) {
  retos.status[2] = retos.status[6] = RETO_UNLOCKED;
  open(22);
  addSeparatePotions(17);
  giveItemByName(&p->items, "pocion menor", 0, 0, 5);  // a stack counts once
  giveCoins(666, 0);
  giveItemByName(&p->items, "oro", 0, 0, 1);  // 667 of one kind
  // The pulse is off while the potions already suffice, so the first step can fail only for want
  // of the pulse.
  secondPulse = 0;
  addSeparatePotions(1);
  pass();
  EXPECT_EQ(retos.status[2], RETO_UNLOCKED) << "no second pulse";
  secondPulse = 1;
  pass();
  EXPECT_EQ(retos.status[2], RETO_DONE);
  EXPECT_EQ(retos.status[6], RETO_UNLOCKED) << "667 coins of one kind";

  // 666 with a modifier do not count; the same stacks without it do.
  reset();
  retos.status[6] = RETO_UNLOCKED;
  open(22);
  // Coins are of kind 6. They go first because the bag survives reset() and a second 666 would
  // make stacks too large; walking from the end skips no entry when a removal closes the gap.
  for (int i = p->items.count - 1; i >= 0; i--)
    if (p->items.items[i].type && p->items.items[i].type->kind == 6) removeItemFromBag(&p->items, &p->items.items[i], 0);
  giveCoins(666, 3);
  secondPulse = 1;
  pass();
  EXPECT_EQ(retos.status[6], RETO_UNLOCKED) << "666 with a modifier";
  for (int i = 0; i < p->items.count; i++)
    if (p->items.items[i].type && p->items.items[i].type->kind == 6) p->items.items[i].modifier = 0;
  pass();
  EXPECT_EQ(retos.status[6], RETO_DONE);
}

TEST_F(ChallengeScripts, TheRaceFailsWhenHurtAndStartsOnlyOnMarker41) {
  retos.status[3] = RETO_UNLOCKED;
  open(23);
  for (int i = 0; i < 30; i++) addCreature("rata gris", 40.0f + float(i));
  markUnderBody(41);
  engineClock.dt = 1;
  pass();
  EXPECT_EQ(slot(23)[0], 1);
  pass();
  // The step that found marker 41 only started the run; this second one is the first to show the
  // time left.
  EXPECT_EQ(retos.countdown, 51.0f);
  hurt();
  pass();
  EXPECT_EQ(slot(23)[0], 0) << "hurt once";
  markUnderBody(27);
  pass(3);
  EXPECT_EQ(slot(23)[0], 0) << "only marker 41 starts the run again";
  EXPECT_EQ(retos.status[3], RETO_UNLOCKED);
  markUnderBody(41);
  pass();
  markUnderBody(27);
  // Completes although the damage total is still 3, because the new run measures from its own
  // start.
  pass();
  EXPECT_EQ(retos.status[3], RETO_DONE);

  // The room of marker 27 with 29 creatures: an unlocked challenge is lost, a done one kept.
  while (r->bichos.count > 29) freeRoomBicho(&r->bichos, r->bichos.bichos[r->bichos.count - 1]->uniqueId);
  pass();
  EXPECT_EQ(retos.status[3], RETO_DONE);
  // Set back by hand, so that the same short room meets an unlocked challenge; the -1 it leaves is
  // neither locked, unlocked nor done.
  retos.status[3] = RETO_UNLOCKED;
  pass();
  EXPECT_EQ(retos.status[3], -1);
  EXPECT_FALSE(isRetoUnlocked(3));
}

// An event's number is also its challenge's number. Each case runs twice, first with its condition
// unmet and then met, and the event must be gone both times, so it has to be raised again for the
// second half.
TEST_F(ChallengeScripts, EachBossEventCompletesWithItsConditionAndIsClearedEitherWay) {
  struct Case {
    int32_t event;
    const char* what;
    void (*meet)(ChallengeScripts& t);
  } cases[] = {
      {4, "8 of item type 8001", [](ChallengeScripts& t) { giveItemByName(&t.p->items, findItemType(8001)->name, 0, 0, 8); }},
      {5, "statistics word 23 at 0", nullptr},
      {7, "skills 10 and 8 at level 1",
       [](ChallengeScripts& t) { setSkillLevel(t.p, 10, 1), setSkillLevel(t.p, 8, 1); }},
      {9, "always", nullptr},
      {10, "difficulty 2", [](ChallengeScripts&) { difficulty = 2; }},
      {14, "always", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    open(24);
    // The conditions not met: 7 of 8001, word 23 above 0, skill 8 at 2, difficulty 1.
    if (c.event == 4 && findItemType(8001)) giveItemByName(&p->items, findItemType(8001)->name, 0, 0, 7);
    p->estadisticas[23] = 1;
    setSkillLevel(p, 10, 1);
    // One level above what event 7 asks, so a skill raised too far counts as unmet.
    setSkillLevel(p, 8, 2);
    difficulty = 1;
    retos.status[c.event] = RETO_UNLOCKED;
    retos.bossEvent = c.event;
    pass();
    EXPECT_EQ(retos.bossEvent, 0);
    const bool always = c.event == 9 || c.event == 14;
    EXPECT_EQ(retos.status[c.event], always ? RETO_DONE : RETO_UNLOCKED);
    // These two were completed in the first half, so they have no condition left to bring about.
    if (always) continue;
    if (c.meet) c.meet(*this);
    if (c.event == 4) ASSERT_NE(findItemType(8001), nullptr);
    // Cleared for every event, which is why event 5 needs no function of its own in the table.
    p->estadisticas[23] = 0;
    retos.bossEvent = c.event;
    pass();
    EXPECT_EQ(retos.bossEvent, 0);
    EXPECT_EQ(retos.status[c.event], RETO_DONE);
    // The 7 of the first half and the 8 of the second make 15, so 99 empties them all; completing
    // with 15 also shows that 8 is a minimum.
    if (c.event == 4) consumeItemsOfType(&p->items, findItemType(8001), 99);
  }
  // A locked challenge's event is cleared as well.
  reset();
  open(24);
  retos.bossEvent = 9;
  pass();
  EXPECT_EQ(retos.bossEvent, 0);
  EXPECT_EQ(retos.status[9], RETO_LOCKED);
}

TEST_F(ChallengeScripts, StandingFirmFailsOutsideTheMiddleOrUnderEffect55AndWaitsUnderANotice) {
  retos.status[8] = RETO_UNLOCKED;
  open(25);
  setKind(1);
  engineClock.dt = 0.5f;
  pass();
  EXPECT_EQ(slot(25)[0], 1);
  pass();
  EXPECT_EQ(retos.countdown, 60.0f);
  b->x = 760;
  pass();
  EXPECT_EQ(slot(25)[0], 2) << "x 760 leaves the middle";
  b->x = 500;
  // The step that failed the run does not count towards the wait: three more of 0.5 s make 1.5 s,
  // and the fourth reaches the 2 s that lead back to step 0.
  pass(3);
  EXPECT_EQ(slot(25)[0], 2) << "1.5 s";
  pass();
  EXPECT_EQ(slot(25)[0], 0) << "2 s";
  pass();
  EXPECT_EQ(slot(25)[0], 1) << "it starts again";

  // Effect 55 fails it, and it cannot start while the effect runs.
  b->effectTimer[55] = 3;
  pass();
  EXPECT_EQ(slot(25)[0], 2);
  pass(4);
  EXPECT_EQ(slot(25)[0], 0);
  pass();
  EXPECT_EQ(slot(25)[0], 0);
  b->effectTimer[55] = 0;

  // While a notice waits the countdown stands still; hurt fails it.
  pass();
  ASSERT_EQ(slot(25)[0], 1);
  seat->queue.notice = 1;
  // Ten steps of 0.5 s would have brought a running countdown from 60 to 55.
  pass(10);
  EXPECT_EQ(storySlotTimer(slot(25)), 60.0f);
  seat->queue.notice = 0;
  hurt();
  pass();
  EXPECT_EQ(slot(25)[0], 2);
  EXPECT_EQ(retos.status[8], RETO_UNLOCKED);
}

TEST_F(ChallengeScripts, TheRoomChallengesAskForTheirKindAndCondition) {
  retos.status[11] = retos.status[12] = RETO_UNLOCKED;
  open(26);
  setKind(2);
  difficulty = 2;
  pass();
  EXPECT_EQ(retos.status[11], RETO_UNLOCKED) << "difficulty 2";
  setKind(3);
  p->estadisticas[ESTADISTICAS_KILLS + 22] = 1;
  pass();
  EXPECT_EQ(retos.status[12], RETO_UNLOCKED) << "a kill of type 22";
  // Each kill is tried alone, so either one by itself is shown to bar challenge 12.
  p->estadisticas[ESTADISTICAS_KILLS + 22] = 0;
  p->estadisticas[ESTADISTICAS_KILLS + 213] = 1;
  pass();
  EXPECT_EQ(retos.status[12], RETO_UNLOCKED) << "a kill of type 213";
}

TEST_F(ChallengeScripts, TheEscortEndsWhenAFollowerIsLostOrThePartyIsStruck) {
  retos.status[13] = RETO_UNLOCKED;
  markQuestDone(&p->story.log, 61);
  setKind(4);
  bicho* goblins[4];
  for (int i = 0; i < 4; i++) goblins[i] = addCreature("trasgo libre", 300.0f + 10.0f * float(i));
  for (int i = 0; i < 3; i++) goblins[i]->masterId = b->uniqueId;
  open(27);
  pass();
  EXPECT_EQ(slot(27)[0], 0) << "three followers";
  goblins[3]->masterId = b->uniqueId;
  // Set before the run begins, to show that an earlier strike does not count against it; the same
  // mark during the run ends it.
  retos.failureMark = 1;
  pass();
  EXPECT_EQ(slot(27)[0], 1);
  EXPECT_EQ(retos.failureMark, 0) << "cleared when the run starts";
  pass();
  EXPECT_EQ(slot(27)[0], 1);
  retos.failureMark = 1;
  pass();
  EXPECT_EQ(slot(27)[0], -1);
  EXPECT_EQ(retos.status[13], RETO_UNLOCKED);

  // The four still follow and the room is still of kind 4, so the script can start afresh and only
  // the lost follower can end it.
  open(27);
  pass();
  goblins[0]->masterId = 0;
  pass();
  EXPECT_EQ(slot(27)[0], -1) << "a follower lost";
}

}  // namespace
