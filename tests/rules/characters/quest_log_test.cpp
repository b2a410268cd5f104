// The quest log on a character of the sample world: starting, counting, checking and completing
// quests, the acknowledged completion of ready quests, and the saved log's consistency.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/files/file.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/history.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/quest_types.h"
#include "game/rules/characters/save_game.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/fx_records.h"
#include "game/rules/characters/mp_records.h"
#include "game/session/shell/world_build.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/world_map.h"
#include "tests/common/sample_content.h"

namespace {

// Drives the quest log of one character from start to completion, using quest types that the tests
// write themselves. Setup builds the world, clears the log inside the character's story, copies
// the global quest table aside and empties it; teardown copies it back before the world goes. A
// test adds types, starts them by id, feeds kills, items or a giver, and then checks the active
// and done lists. Active entries point into the quest table, so the log must be cleared before the
// table is refilled.
struct QuestLog : SampleWorldTest {
  prota* p = nullptr;
  questLog* log = nullptr;
  t_questTypes savedTypes;
  bichoType *rat, *bat;
  itemType* gold;

  void SetUp() override {
    SampleWorldTest::SetUp();
    newGameWorld(&gameCore, 0);
    p = players.seats[0].protaPtr;
    ASSERT_NE(p, nullptr);
    log = &p->story.log;
    clearQuestLog(log);
    std::memcpy(static_cast<void*>(&savedTypes), &questTypes, sizeof questTypes);
    // Emptying sets the count alone; the old records are then overwritten by addQuest, which is
    // why the whole table was copied first.
    questTypes.count = 0;
    // The lookup gives an index into the creature table, and the tests compare and store the
    // record's address.
    rat = &bichoTypes.records[findBichoType(&bichoTypes, "rata gris", 1)];
    bat = &bichoTypes.records[findBichoType(&bichoTypes, "murcielago", 1)];
    gold = findItemTypeByName("oro");
    ASSERT_NE(gold, nullptr);
  }
  void TearDown() override {
    std::memcpy(static_cast<void*>(&questTypes), &savedTypes, sizeof questTypes);
    SampleWorldTest::TearDown();
  }
  // Takes the next record and resets it to defaults, so nothing of the type that stood there
  // remains. A quest with no needs added is complete as soon as it is started.
  questType& addQuest(int32_t id) {
    questType& q = questTypes.records[questTypes.count++];
    q = questType{};
    q.id = id;
    return q;
  }
  // Sets the kind and amount of one need. The caller fills in what is needed, a sai, creature or
  // item, in the matching array at the same slot.
  static void need(questType& q, int slot, int32_t kind, int32_t amount) {
    q.needKind[slot] = kind;
    q.needAmount[slot] = amount;
  }
  int32_t goldHeld() const { return countItemsOfType(&p->items, gold, -1, -1); }
  void giveGold(int32_t a, int32_t b) {
    // Two stacks of their own, not merged.
    for (int32_t n : {a, b})
      if (item* it = giveItemByName(&p->items, "oro", 0, 0, 1)) {
        // Overwrites the quantity of the stack just given. If the second gift came back as the
        // first stack, the total would be 3 and not 2 + 3 = 5, so the two must stay apart.
        it->quantity = n;
        it->flags |= 1;
      }
  }
};

// The cases are functions without captures that receive the fixture as t. A failed ASSERT leaves
// just its own case, and the loop goes on with the next one.
TEST_F(QuestLog, TheLifeCycleOfAQuest) {
  struct Case {
    const char* what;
    void (*run)(QuestLog& t);
  } cases[] = {
      {"a sai-use quest counts the sais already used",
       [](QuestLog& t) {
         const int32_t chest = findSaiTypeIndex(&saiTypes, "cofre");
         ASSERT_GE(chest, 0);
         saiPlacementList& list = theWorldMap.sais[roomIndex(9, 7, 0)];
         // The last argument is the use state of the placement. Two of the three are nonzero, so
         // the counter starts at 2: used placements are counted, and the values 1 and 2 are not
         // summed.
         addSaiPlacement(list, 1, 5, chest, 1);
         addSaiPlacement(list, 2, 5, chest, 2);
         addSaiPlacement(list, 3, 5, chest, 0);
         questType& q = t.addQuest(40);
         need(q, 2, QUEST_NEED_SAI_USES, 5);
         q.needSai[2] = &saiTypes.records[chest];
         ASSERT_EQ(startQuest(t.log, 40), 1);
         EXPECT_EQ(t.log->active[0].counters[2], 2);
         EXPECT_EQ(t.log->active[0].tracked, 1);
         EXPECT_EQ(t.log->dirty, 1);
       }},
      {"a kill counts in the first slot of its type, up to the amount",
       [](QuestLog& t) {
         questType& q = t.addQuest(41);
         need(q, 1, QUEST_NEED_KILLS, 2);
         need(q, 3, QUEST_NEED_KILLS, 2);
         q.needBicho[1] = q.needBicho[3] = t.rat;
         startQuest(t.log, 41);
         // Three kills against an amount of 2: the counter in slot 1 stops at 2, and the surplus
         // does not spill into slot 3 although it wants the same creature.
         for (int i = 0; i < 3; i++) countQuestKill(t.p, t.rat);
         EXPECT_EQ(t.log->active[0].counters[1], 2);
         EXPECT_EQ(t.log->active[0].counters[3], 0);
         countQuestKill(t.p, t.bat);
         EXPECT_EQ(t.log->active[0].counters[1], 2);
       }},
      {"a slot-6-only quest never counts and completes by slot 6",
       [](QuestLog& t) {
         questType& q = t.addQuest(42);
         need(q, 6, QUEST_NEED_KILLS, 1);
         q.needBicho[6] = t.rat;
         startQuest(t.log, 42);
         countQuestKill(t.p, t.rat);
         EXPECT_EQ(t.log->active[0].counters[6], 0);
         EXPECT_FALSE(isActiveQuestComplete(t.log, 42));
         // Kills do not reach slot 6, but the completion check does read it, so the counter is set
         // by hand.
         t.log->active[0].counters[6] = 1;
         EXPECT_TRUE(isActiveQuestComplete(t.log, 42));
       }},
      {"a met item need takes exactly its amount over two stacks",
       [](QuestLog& t) {
         questType& q = t.addQuest(43);
         need(q, 0, QUEST_NEED_ITEMS, 4);
         q.needItem[0] = t.gold;
         startQuest(t.log, 43);
         t.giveGold(2, 3);
         ASSERT_EQ(t.goldHeld(), 5);
         // Checking must not consume anything, so the bag still holds 5 afterwards.
         EXPECT_TRUE(checkActiveQuestById(t.log, 43, 0));
         EXPECT_EQ(t.goldHeld(), 5);
         // Completion takes 4 across the stacks of 2 and 3 and leaves 1. A second call finds the
         // quest no longer active and must not take more.
         EXPECT_TRUE(completeQuest(t.log, 43));
         EXPECT_EQ(t.goldHeld(), 1);
         EXPECT_FALSE(completeQuest(t.log, 43));
       }},
      {"the rewards: a tenth of the next level, skill 12, skill points",
       [](QuestLog& t) {
         // A skill reward is stored as an offset: parameter 1 means skill 12, so the index is the
         // parameter plus 11. An unlearned skill becomes 1 and is not counted up from its marker
         // value.
         questType& a = t.addQuest(44);
         a.rewardKind = QUEST_REWARD_SKILL;
         a.rewardParam = 1;
         questType& b = t.addQuest(45);
         b.rewardKind = QUEST_REWARD_SKILL_POINTS;
         b.rewardParam = 3;
         questType& c = t.addQuest(46);
         c.rewardKind = QUEST_REWARD_SKILL;
         c.rewardParam = 20;  // skill 31: outside the table
         for (int32_t id : {44, 45, 46}) startQuest(t.log, id);
         // With 0 of 1000 experience, a tenth of the threshold shows directly as 100 and stays far
         // from a level-up.
         t.p->head.experience = 0;
         t.p->head.nextLevelExperience = 1000;
         t.p->head.skills[12] = SKILL_UNLEARNED;
         const int32_t points = t.p->head.skillPoints;
         EXPECT_TRUE(completeQuest(t.log, 44));
         EXPECT_EQ(t.p->head.experience, 100);
         EXPECT_EQ(t.p->head.skills[12], 1);
         EXPECT_TRUE(completeQuest(t.log, 45));
         EXPECT_EQ(t.p->head.skillPoints, points + 3);
         uint8_t skills[PROTA_SKILLS];
         std::memcpy(skills, t.p->head.skills, sizeof skills);
         // Parameter 20 gives skill 31, beyond the table. The quest still completes, but no skill
         // byte may change.
         EXPECT_TRUE(completeQuest(t.log, 46));
         EXPECT_EQ(std::memcmp(skills, t.p->head.skills, sizeof skills), 0);
       }},
      {"abandoning the tracked quest tracks the last one left",
       [](QuestLog& t) {
         for (int32_t id : {47, 48, 49}) {
           t.addQuest(id);
           startQuest(t.log, id);
         }
         // Starting a quest moves the tracking to it, so after three starts the last entry is the
         // tracked one.
         EXPECT_EQ(firstNewQuest(t.log), &t.log->active[2]);
         removeActiveQuest(t.log, 49);
         EXPECT_EQ(firstNewQuest(t.log), &t.log->active[1]);
         EXPECT_EQ(t.log->active[1].type->id, 48);
         EXPECT_FALSE(t.log->active[0].tracked);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the log first because its entries point at the types that the next line discards.
    clearQuestLog(log);
    questTypes.count = 0;
    c.run(*this);
  }
}

TEST_F(QuestLog, StartingTellsTheCharactersSeatAndTenAreTheMost) {
  for (int32_t id = 1; id <= 11; id++) addQuest(id);
  playerMessageQueue& q = players.seats[0].queue;
  const int32_t before = q.count;
  // The start message must find its seat through the character who owns the log, since no current
  // player is set here.
  curPlayer = nullptr;  // the quest giver runs in the room pass
  EXPECT_EQ(startQuest(log, 1), 1);
  ASSERT_EQ(q.count, before + 1);
  EXPECT_EQ(q.extras[before], 0xFEFEFE);
  for (int32_t id = 2; id <= 10; id++) startQuest(log, id);
  // With ten quests active the eleventh is refused with 0 and the count stays at the limit.
  EXPECT_EQ(startQuest(log, 11), 0);
  EXPECT_EQ(log->activeCount, QUEST_ACTIVE_MAX);
  EXPECT_FALSE(canStartQuest(log, 3));
}

// The ready mark records what the giver saw, so the needs are checked again on completion. Quest
// 52 is marked although its three gold are missing: it stays active and loses the mark, so it has
// to be shown to the giver again.
TEST_F(QuestLog, AcknowledgedReadyQuestsCompleteAndALostItemKeepsItsQuest) {
  addQuest(50);
  addQuest(51);
  questType& c = addQuest(52);
  need(c, 0, QUEST_NEED_ITEMS, 3);
  c.needItem[0] = gold;
  for (int32_t id : {50, 51, 52}) startQuest(log, id);
  for (int i = 0; i < 3; i++) log->active[i].ready = 1;  // the item went after the giver saw it
  // The update works on the current room and its registro, both globals. They are set for the call
  // and cleared afterwards.
  curRoom = p->currentRoom;
  curRegistro = &curRoom->registro;
  updateQuests(log);
  curRoom = nullptr;
  curRegistro = nullptr;
  EXPECT_TRUE(isQuestDone(log, 50));
  EXPECT_TRUE(isQuestDone(log, 51));
  EXPECT_FALSE(isQuestDone(log, 52));
  // Two entries leave the list during one update, and the third must still be visited; otherwise
  // its ready mark would remain.
  ASSERT_EQ(log->activeCount, 1);
  EXPECT_EQ(log->active[0].type->id, 52);
  EXPECT_EQ(log->active[0].ready, 0);
}

TEST_F(QuestLog, TheGiverOfTheRoomGlowsWhenItsQuestCompletes) {
  const int32_t giver = findSaiTypeIndex(&saiTypes, "cofre");
  ASSERT_GE(giver, 0);
  saiType saved = saiTypes.records[giver];
  // Turns a chest type into a giver for quest 53 by changing its kind, flags and link. The type
  // table is shared, so the record saved above is written back later.
  saiTypes.records[giver].kind = SAI_QUEST_GIVER;
  saiTypes.records[giver].flags |= 16;
  saiTypes.records[giver].link = 53;
  addQuest(53);
  startQuest(log, 53);
  log->active[0].ready = 1;
  room* r = p->currentRoom;
  // Appends a giver straight into the room's list; lowering the count later takes it off again.
  // The reference stays readable after that, and the search below still uses its position.
  sai& s = r->sais.sais[r->sais.count++];
  initSai(&s, giver, 8, 5);
  // Empties the registro so that a glow found later comes from this update.
  clearRegistro(&r->registro);
  curRoom = r;
  curRegistro = &r->registro;
  updateQuests(log);
  curRoom = nullptr;
  curRegistro = nullptr;
  r->sais.count--;
  saiTypes.records[giver] = saved;
  bool glow = false;
  // Looks for an entry with code 54 at the giver's own position, so a glow somewhere else would
  // not count.
  for (int i = 0; i < r->registro.count; i++)
    glow |= r->registro.codes[i] == 54 && r->registro.ints[i][0] == s.x && r->registro.ints[i][1] == s.y;
  EXPECT_TRUE(glow);
  EXPECT_TRUE(isQuestDone(log, 53));
}

// A quest id may occur once in a saved log, whether active or done. A log that breaks this is
// refused as a whole: the reader returns 0, marks the file as damaged and leaves no active quest
// behind.
TEST_F(QuestLog, ASavedLogWithAQuestBothActiveAndDoneIsDamage) {
  addQuest(60);
  addQuest(61);
  struct Case {
    const char* what;
    std::vector<int32_t> active, done;
    int accepted;
  } cases[] = {
      {"plain", {60}, {61}, 1},
      {"active and done", {60}, {60}, 0},
      {"active twice", {60, 60}, {}, 0},
  };
  const int32_t savedVersion = saveVersion;
  // Writer and reader run under the same save version, a global that is restored after the loop.
  saveVersion = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    questLog in{};
    for (int32_t id : c.active) in.active[in.activeCount++].type = findQuestType(id);
    for (int32_t id : c.done) in.done[in.doneCount++] = uint8_t(id);
    std::vector<uint8_t> buffer(4096);
    qv_file w;
    qv_bufferFile::openForWrite(w, buffer.data(), int(buffer.size()));
    writeQuestChunk(&in, w);
    // The written size has to be taken before closing, and the reader gets exactly that many bytes
    // and not the full 4096.
    const int size = w.tell();
    w.close();
    qv_file r;
    qv_bufferFile::openForRead(r, buffer.data(), size);
    questLog out{};
    EXPECT_EQ(readQuestChunk(&out, r), c.accepted);
    EXPECT_EQ(r.damaged != 0, c.accepted == 0);
    r.close();
    if (!c.accepted) EXPECT_EQ(out.activeCount, 0);
  }
  saveVersion = savedVersion;
}

}  // namespace

namespace {

// Follows one quest through its real callers: the giver starts it, a kill meets it, the giver
// marks it ready, and the history update completes it after the acknowledgement.
TEST_F(QuestLog, TheGiverStartsAQuestMarksItReadyAndTheAcknowledgementCompletesIt) {
  const int32_t giver = findSaiTypeIndex(&saiTypes, "cofre");
  ASSERT_GE(giver, 0);
  const saiType saved = saiTypes.records[giver];
  saiTypes.records[giver].kind = SAI_QUEST_GIVER;
  saiTypes.records[giver].flags |= 16;
  saiTypes.records[giver].link = 70;
  questType& q = addQuest(70);
  need(q, 0, QUEST_NEED_KILLS, 1);
  q.needBicho[0] = rat;
  q.rewardKind = QUEST_REWARD_SKILL_POINTS;
  q.rewardParam = 2;
  q.firstText = 11;
  q.secondText = 12;
  room* r = p->currentRoom;
  sai& s = r->sais.sais[r->sais.count++];
  initSai(&s, giver, 8, 5);
  curRoom = r;
  curRegistro = &r->registro;
  playerMessageQueue& queue = players.seats[0].queue;
  queue.count = 0;

  EXPECT_EQ(activateSai(&s, p->creature), 1);
  EXPECT_TRUE(isQuestActive(log, 70));
  // Activating the giver again while the need is unmet must neither mark the quest ready nor drop
  // it.
  activateSai(&s, p->creature);
  EXPECT_EQ(log->active[0].ready, 0) << "not met yet";
  countQuestKill(p, rat);
  activateSai(&s, p->creature);
  EXPECT_EQ(log->active[0].ready, 1);
  // The last queued message carries the quest's second text, 12, once the giver finds the need
  // met.
  EXPECT_EQ(queue.values[queue.count - 1], 12);

  const int32_t points = p->head.skillPoints;
  // Ready alone is not enough: without the acknowledgement an update leaves the quest active.
  updateHistory(p);
  EXPECT_TRUE(isQuestActive(log, 70)) << "waits for the acknowledgement";
  p->story.acknowledge = 1;
  updateHistory(p);
  // The acknowledgement is consumed by the update that uses it, so it cannot complete a later
  // quest by itself.
  EXPECT_EQ(p->story.acknowledge, 0);
  EXPECT_TRUE(isQuestDone(log, 70));
  EXPECT_FALSE(isQuestActive(log, 70));
  EXPECT_EQ(p->head.skillPoints, points + 2);

  // Undoes the changes to the shared state: the current room and registro, the added giver and the
  // edited type.
  curRoom = nullptr;
  curRegistro = nullptr;
  r->sais.count--;
  saiTypes.records[giver] = saved;
}

}  // namespace
