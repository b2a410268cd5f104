// The chapter scripts on the sample world: the meeting's skip and the second character it makes,
// Harnakon's equipment, the defence's portal and waves, the closing's branches and its missing
// characters, and the save refused while the chapter plays.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/clock.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/history.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/prota_update.h"
#include "game/rules/characters/save_game.h"
#include "game/rules/characters/save_slots.h"
#include "game/rules/characters/story_scripts.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/characters/mp_records.h"
#include "game/session/shell/config.h"
#include "game/session/shell/controls.h"
#include "game/session/loop/game.h"
#include "game/session/shell/world_build.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/sais.h"
#include "game/rules/world/world_map.h"
#include "tests/common/sample_content.h"
#include "tests/common/test_support.h"

namespace {

// Plays the chapter by jumping into it: a test writes a step into slot 14 (the meeting) or slot 15
// (the defence and the closing), sets the slot's timer and gameDt, and moves the script on with
// pass() or, where a dialog waits, ack(). The meeting's end makes a second character and binds it
// to the seat, so both helpers go through the seat's current character, while first keeps pointing
// at the original one. Only the story step runs, so creatures neither move nor fight, and tests
// mark them BICHO_GONE to stand for their deaths.
struct Chapter : SampleWorldTest {
  player* seat = nullptr;
  prota* first = nullptr;

  void SetUp() override {
    SampleWorldTest::SetUp();
    newGameWorld(&gameCore, 0);
    seat = &players.seats[0];
    first = seat->protaPtr;
    ASSERT_NE(first, nullptr);
    // Ends the scripts a new game starts with, so that nothing but the slot a test sets can act.
    for (auto& slot : first->story.slots) std::memset(slot, 0, sizeof slot), slot[0] = -1;
  }
  void TearDown() override {
    gameControls.advanceHeld = 0;
    gameDt = 0;
    secondParity = 0;
    protaSwitchBlocked = 0;
    backToMenuRequest = 0;
    curPlayer = nullptr;
    SampleWorldTest::TearDown();
  }
  // The world pass's story step for the seat's character.
  void pass(int n = 1) {
    // The seat's character is looked up at every step, so a switch made by the script is followed
    // within the same call.
    for (int i = 0; i < n; i++) updateHistory(seat->protaPtr);
  }
  void ack(int n = 1) {
    for (int i = 0; i < n; i++) {
      // Set again before each step, standing for the player closing one dialog at a time.
      seat->protaPtr->story.acknowledge = 1;
      updateHistory(seat->protaPtr);
    }
  }
  // Slot 14 jumped to its last step: Harnakon made and bound to the seat.
  prota* meetHarnakon() {
    // Gives null when the second character was not made, so callers must check before using it.
    first->story.slots[14][0] = 15;
    pass();
    EXPECT_EQ(protas.count, 2);
    return protas.count == 2 ? &protas.records[1] : nullptr;
  }
  static room* defenceRoom() { return getRoom(&rooms, 2, 0, 2); }
  // A side of -1 counts every team. Creatures marked BICHO_GONE may still be in the room's list,
  // so they are left out here.
  static int countNamed(room* r, const char* name, int32_t side = -1) {
    int n = 0;
    for (int i = 0; i < r->bichos.count; i++) {
      const bicho* b = r->bichos.bichos[i];
      if (std::strcmp(b->typeCopy.name, name) == 0 && b->state != BICHO_GONE && (side < 0 || b->team == side)) n++;
    }
    return n;
  }
  // Bodies of playable characters are left out, so the count is of the script's own creatures.
  static int countSide(room* r, int32_t side) {
    int n = 0;
    for (int i = 0; i < r->bichos.count; i++)
      if (r->bichos.bichos[i]->team == side && r->bichos.bichos[i]->state != BICHO_GONE && !r->bichos.bichos[i]->protaId) n++;
    return n;
  }
  // Looks through the whole queue, so it tells that a line was queued but not in which order.
  bool queued(int32_t line) const {
    const playerMessageQueue& q = seat->queue;
    for (int i = 0; i < q.count; i++)
      if (q.values[i] == line && q.kinds[i] != 6) return true;
    return false;
  }
};

TEST_F(Chapter, HoldingTheAdvanceKeySkipsTheMeetingToItsEndFromEveryStepButSix) {
  for (int s = 1; s < 16; s++) {
    SCOPED_TRACE(testing::Message() << "step " << s);
    // Each step needs a fresh world, because a skip leaves a second character behind and moves the
    // seat to it; first must then be read again.
    newGameWorld(&gameCore, 0);
    first = seat->protaPtr;
    for (auto& slot : first->story.slots) slot[0] = -1;
    first->story.slots[14][0] = s;
    gameControls.advanceHeld = 1;
    pass();
    // Step 6 alone ignores the held key: the script stays there and no second character is made.
    if (s == 6) {
      EXPECT_EQ(first->story.slots[14][0], 6);
      EXPECT_EQ(protas.count, 1);
      continue;
    }
    EXPECT_EQ(first->story.slots[14][0], 16);
    ASSERT_EQ(protas.count, 2);
    EXPECT_EQ(seat->protaPtr, &protas.records[1]);
  }
  // Before the meeting begins the key is the dialogs' own.
  newGameWorld(&gameCore, 0);
  first = seat->protaPtr;
  for (auto& slot : first->story.slots) slot[0] = -1;  // the opening among them
  // The advance key is still held from the loop above, so step 0 is seen to ignore it.
  first->story.slots[14][0] = 0;
  pass();
  EXPECT_EQ(first->story.slots[14][0], 0);
  EXPECT_EQ(first->cutscene, 0);
  EXPECT_EQ(protas.count, 1);
}

TEST_F(Chapter, TheMeetingEndsWithHarnakonEquippedAndOnlySlotFifteenRunning) {
  prota* h = meetHarnakon();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(first->story.slots[14][0], 16);
  EXPECT_EQ(first->cutscene, 0);
  ASSERT_EQ(seat->protaPtr, h);
  EXPECT_EQ(h->head.avatar, 1);
  for (int i = 0; i < STORY_SLOT_COUNT; i++) EXPECT_EQ(h->story.slots[i][0], i == 15 ? 1 : -1) << "slot " << i;
  ASSERT_NE(h->creature, nullptr);
  ASSERT_NE(h->currentRoom, nullptr);
  EXPECT_EQ(h->currentRoom, defenceRoom());
  // The middle of column 2: 2 * 48 + 24 = 120.
  EXPECT_FLOAT_EQ(h->creature->x, 48 * 2 + 24);
  // The first character went to the meeting's room and stays there.
  ASSERT_NE(first->currentRoom, nullptr);
  EXPECT_EQ(first->currentRoom->x, 14);
  EXPECT_EQ(first->currentRoom->y, 6);

  pass();  // slot 15's step 1
  EXPECT_EQ(h->story.slots[15][0], 2);
  EXPECT_EQ(h->head.level, 40);
  EXPECT_FLOAT_EQ(h->creature->hp, 3000);
  EXPECT_EQ(skillLevel(h, 12), 32);
  EXPECT_EQ(skillLevel(h, 8), 40);
  EXPECT_EQ(h->items.count, 20);
  EXPECT_EQ(h->shortcutsA.count, 20);
  EXPECT_EQ(h->shortcutsB.count, 12);
  // The codes expected in the two shortcut lists, with 0 for an item the list does not hold: the
  // sword has 21 in the first and no place in the second.
  struct Want {
    const char* name;
    int32_t a, b;
  } wants[] = {{"espada harnakon", 21, 0}, {"spell nube de muerte", 22, 1}, {"spell invocar armadura roja", 20, 7},
               {"maza harnakon", 121, 0}, {"spell invocar hielo", 125, 9}, {"spell invocar armadura verde", 120, 8}};
  for (const Want& w : wants) {
    SCOPED_TRACE(w.name);
    const int32_t id = findItemTypeByName(w.name)->id;
    // A shortcut names its item either by type or by instance. Instance ids of 0 are passed over,
    // so that an entry bound by type is not compared as an instance.
    auto codeIn = [&](const shortcutList& l) {
      for (int i = 0; i < l.count; i++)
        if (l.typeIds[i] == id || (l.itemIds[i] && findItemByName(&h->items, w.name)->instanceId == l.itemIds[i])) return l.codes[i];
      return 0;
    };
    EXPECT_EQ(codeIn(h->shortcutsA), w.a);
    EXPECT_EQ(codeIn(h->shortcutsB), w.b);
  }
  EXPECT_EQ(findItemByName(&h->items, "espada harnakon")->state, ITEM_STATE_EQUIPPED);
  EXPECT_EQ(countNamed(defenceRoom(), "elfo inv espada", 1), 8);
  EXPECT_EQ(countNamed(defenceRoom(), "skel inv", 0), 8);
  // An ordinary update follows, to show that the level set by the script outlasts it.
  updateProta(h);
  EXPECT_EQ(h->items.kind1Limit, 180);
  EXPECT_EQ(h->head.level, 40);
}

TEST_F(Chapter, NoCrystalLeftOpensThePortalAtOnce) {
  prota* h = meetHarnakon();
  ASSERT_NE(h, nullptr);
  room* r = defenceRoom();
  ASSERT_EQ(countNamed(r, "cristal elfo"), 2);
  // This step does the equipping and leads to step 2, where the script would go on with the waves;
  // with both crystals gone the next step goes straight to 98.
  pass();
  EXPECT_EQ(h->story.slots[15][0], 2) << "the crystals stand";
  for (int i = 0; i < r->bichos.count; i++)
    if (std::strcmp(r->bichos.bichos[i]->typeCopy.name, "cristal elfo") == 0) r->bichos.bichos[i]->state = BICHO_GONE;
  pass();
  EXPECT_EQ(h->story.slots[15][0], 98);
  sai* portal = findSaiByName(&r->sais, "efecto portal");
  ASSERT_NE(portal, nullptr);
  EXPECT_EQ(portal->state, 1);
}

TEST_F(Chapter, AWaveSpawnsItsEnemiesCountsDownAndSendsItsAllies) {
  prota* h = meetHarnakon();
  ASSERT_NE(h, nullptr);
  // Runs the equipping step first, which also places the opening allies; they are marked gone
  // below so that only the wave's own are counted.
  pass();
  room* r = defenceRoom();
  for (int i = r->bichos.count - 1; i >= 0; i--)
    if (r->bichos.bichos[i]->team == 1 && !r->bichos.bichos[i]->protaId) r->bichos.bichos[i]->state = BICHO_GONE;
  int32_t* slot = h->story.slots[15];
  slot[0] = 4;  // row 3 3 3 1 1 1 4, T = 72
  setStorySlotTimer(slot, 0);
  gameDt = 0.05f;
  std::vector<float> enemies, allies;
  int texts = 0;
  // The limit of 100 s ends the loop should the wave never finish, since its last ally is due at
  // 73.5 s.
  while (slot[0] == 4 && storySlotTimer(slot) < 100) {
    // The crystals are on side 7 as well, so they are taken off to leave the enemies of the wave.
    const int e = countSide(r, 7) - countNamed(r, "cristal elfo", 7), a = countSide(r, 1);
    // Emptied before each step, so that anything in it afterwards was written by that step.
    r->registro.count = 0;
    const int events = r->registro.count;
    // Arrivals are dated by the timer before the step, which can be up to one step of 0.05 s
    // early; hence the tolerance of 0.051 below.
    const float before = storySlotTimer(slot);
    pass();
    const float after = storySlotTimer(slot);
    for (int k = e; k < countSide(r, 7) - countNamed(r, "cristal elfo", 7); k++) enemies.push_back(before);
    for (int k = a; k < countSide(r, 1); k++) allies.push_back(before);
    (void)after;
    texts += r->registro.count > events ? 1 : 0;
  }
  EXPECT_EQ(slot[0], 5) << storySlotTimer(slot) << " " << countSide(r, 7) << " " << r->bichos.count;
  ASSERT_EQ(enemies.size(), 7u);
  // Enemies begin 40 s before T, at 72 - 40 = 32, and come a quarter second apart, the seventh at
  // 33.5 s.
  for (int j = 0; j < 7; j++) EXPECT_NEAR(enemies[j], 32.0f + 0.25f * float(j), 0.051f) << "enemy " << j;
  ASSERT_EQ(allies.size(), 7u);
  // Allies begin at T itself with the same spacing, so the seventh comes at 73.5 s.
  for (int j = 0; j < 7; j++) EXPECT_NEAR(allies[j], 72.0f + 0.25f * float(j), 0.051f) << "ally " << j;
  EXPECT_EQ(slot[0], 5);
  EXPECT_EQ(countSide(r, 7) - countNamed(r, "cristal elfo", 7), 0) << "gone at T";
  EXPECT_GE(texts, 20);
}

TEST_F(Chapter, TheLastWaveComesAgainUntilThePortalOpens) {
  prota* h = meetHarnakon();
  ASSERT_NE(h, nullptr);
  pass();
  int32_t* slot = h->story.slots[15];
  slot[0] = 19;
  setStorySlotTimer(slot, 0);
  gameDt = 0.25f;
  int restarts = 0;
  float last = 0;
  // 960 steps of 0.25 s make 240 s, and 240 / 75.75 is a little over 3, so three restarts fit and
  // a fourth does not.
  for (int i = 0; i < 4 * 240; i++) {
    last = storySlotTimer(slot);
    pass();
    // A timer lower than before the step can only mean that the wave began again, as the step
    // number stays 19.
    if (storySlotTimer(slot) < last) restarts++;
  }
  EXPECT_EQ(slot[0], 19);
  EXPECT_EQ(restarts, 3) << "72 s to its allies and their 15 quarter seconds: 75.75 s each";
}

// The closing from step 111 with the first character holding a keepsake or none.
TEST_F(Chapter, TheClosingsEndingFollowsTheFirstCharactersKeepsakes) {
  struct Case {
    int32_t keepsake;
    int32_t afterTwelveHundred;
    std::vector<int32_t> lines;
  } cases[] = {{0, 114, {}}, {7064, 112, {1240, 1250}}, {7063, 112, {1260, 1270}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keepsake);
    newGameWorld(&gameCore, 0);
    first = seat->protaPtr;
    for (auto& slot : first->story.slots) slot[0] = -1;
    // Given before the meeting, because the closing looks in the first character's bag and not in
    // that of the one now played.
    if (c.keepsake) giveItemByName(&first->items, findItemType(c.keepsake)->name, 0, 0, 1);
    prota* h = meetHarnakon();
    ASSERT_NE(h, nullptr);
    int32_t* slot = h->story.slots[15];
    slot[0] = 111;
    setStorySlotTimer(slot, 0);
    gameDt = 0.5f;
    pass(12);
    EXPECT_TRUE(queued(1200));
    EXPECT_EQ(slot[0], c.afterTwelveHundred);
    // With no time passing, the two acknowledgements alone move the script: from 112 to 114 with a
    // keepsake, from 114 to 116 without.
    gameDt = 0;
    ack(2);
    for (int32_t l : c.lines) EXPECT_TRUE(queued(l)) << l;
    EXPECT_EQ(slot[0], c.keepsake ? 114 : 116);
    if (c.keepsake == 7064) EXPECT_EQ(h->currentRoom, getRoom(&rooms, 1, 1, 2));
  }
  // On to the end: the friki, the skeletons, the last line and the title.
  prota* h = seat->protaPtr;
  // Goes on from the table's last case, keepsake 7063, which stopped at step 114.
  int32_t* slot = h->story.slots[15];
  ack(2);  // 114: the friki and line 1700; 115: the burst
  EXPECT_TRUE(queued(1700));
  gameDt = 0.5f;
  // 8 steps of 0.5 s make 4 s, past the 3 s after which the skeletons appear.
  pass(8);  // 116: six skeletons after 3 s
  room* last = getRoom(&rooms, 0, 1, 2);
  EXPECT_EQ(countNamed(last, "esqueleto final"), 6);
  EXPECT_EQ(h->currentRoom, last);
  pass(3);
  EXPECT_TRUE(queued(1705));
  ack();
  // The acknowledgement has put all six on side 0.
  EXPECT_EQ(countNamed(last, "esqueleto final", 0), 6);
  for (int i = 0; i < last->bichos.count; i++)
    if (std::strcmp(last->bichos.bichos[i]->typeCopy.name, "friki") == 0) last->bichos.bichos[i]->state = BICHO_GONE;
  pass(12);
  EXPECT_TRUE(queued(1720));
  EXPECT_EQ(slot[0], 121);
  ack();
  EXPECT_EQ(backToMenuRequest, 1u);
}

TEST_F(Chapter, AFirstCharacterWithoutABodyIsSkippedByTheClosing) {
  prota* h = meetHarnakon();
  ASSERT_NE(h, nullptr);
  bicho* body = first->creature;
  room* r = findRoomOfBicho(&rooms, body->uniqueId, 1);
  // The body is freed while its id can still be read, and the pointer is cleared after that, so
  // the script finds a character without a creature.
  freeRoomBicho(&r->bichos, body->uniqueId);
  first->creature = nullptr;
  int32_t* slot = h->story.slots[15];
  slot[0] = 104;
  setStorySlotTimer(slot, 0);
  gameDt = 0.5f;
  // Up to 100 s of story time. The acknowledgement is set after each step, so the next one finds
  // any dialog already answered, and the loop stops once the choice of branch is past.
  for (int i = 0; i < 200 && slot[0] < 112; i++) {
    pass();
    h->story.acknowledge = 1;
  }
  EXPECT_EQ(slot[0], 114) << "no first character, no keepsake";
  EXPECT_EQ(protaSwitchBlocked, 1u);
}

TEST_F(Chapter, ASaveDuringTheChapterLeavesTheSlotFileAsItWas) {
  config.lastGame = 0;
  // A save before the chapter must succeed, both to have a file to compare with and to show that
  // the later refusal comes from the chapter.
  ASSERT_EQ(saveGame(0, 0, 0), SAVE_DONE);
  char name[64];
  saveSlotFileName(0, 0, name, sizeof name);
  const std::string before = readFileBytes(name);
  ASSERT_FALSE(before.empty());
  prota* h = meetHarnakon();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(saveGame(0, 0, 0), SAVE_NOTHING);
  EXPECT_EQ(readFileBytes(name), before);
}

}  // namespace
