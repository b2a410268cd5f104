// The story scripts on the sample world's first character: the dispatch, the hint bits, the
// gold's chained steps, the safe points, the thief spawner and the soul pet's return.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/rules/characters/bag.h"
#include "game/rules/characters/history.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/quest_types.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/story_scripts.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/item_use.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/creatures/room_moves.h"
#include "game/rules/characters/mp_records.h"
#include "game/session/shell/config.h"
#include "game/session/loop/game.h"
#include "game/session/shell/world_build.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/world_map.h"
#include "game/rules/world/sample_world.h"
#include "game/rules/creatures/hit_effect.h"
#include "game/rules/creatures/humanoid.h"
#include "game/rules/world/sais.h"
#include "tests/common/sample_content.h"

namespace {

// Story scripts are driven step by step, and what they queue, save, spawn or lay down is compared.
// In this fixture the slots start finished; a test opens one by writing its first word, puts a
// marker code under the body, calls pass, and reads the seat's queue and the slot again.
// StoryWorld keeps a new game's slots and can run whole world passes, and StoryRoomB builds on it
// with the body in story room B. The scripts work on globals (curRoom, gameDt, config, the world
// map, the type tables), so whatever a test changes there has to be put back.
struct Story : SampleWorldTest {
  prota* p = nullptr;
  bicho* b = nullptr;
  player* seat = nullptr;
  // The room that pass makes current. A test that moves the body elsewhere must change this
  // together with p->currentRoom, as the soul pet's test does.
  room* r = nullptr;
  t_config savedConfig;
  int32_t savedOption = 0;

  void SetUp() override {
    SampleWorldTest::SetUp();
    newGameWorld(&gameCore, 0);
    seat = &players.seats[0];
    p = seat->protaPtr;
    ASSERT_NE(p, nullptr);
    b = p->creature;
    r = p->currentRoom;
    ASSERT_NE(r, nullptr);
    savedConfig = config;
    savedOption = gameOptions[1];
    // With autosave on, a script could ask for a save in a test that doesn't expect one; the safe
    // point test turns it on for itself.
    config.autosave = 0;
    config.tips = 0;
    // Every slot finished but the ones a test opens.
    for (auto& slot : p->story.slots) std::memset(slot, 0, sizeof slot), slot[0] = -1;
    // Drops whatever starting the game has queued, so a line found later comes from the test's own
    // passes.
    seat->queue.count = 0;
    saveGameRequest = 0;
  }
  void TearDown() override {
    config = savedConfig;
    gameOptions[1] = savedOption;
    saveGameRequest = 0;
    curPlayer = nullptr;
    SampleWorldTest::TearDown();
  }
  // The code of the cell the body stands in.
  void markUnderBody(int code) {
    // A cell is 48 wide and 80 high. The 1 taken off y matters for a body on the floor: at y 480,
    // 479 / 80 gives row 5, the cell it stands in, while 480 / 80 would give row 6 beneath it.
    const int col = int(b->x) / 48, row = int(b->y - 1) / 80;
    // Cells are stored column by column, hence col * ROOM_ROWS + row.
    pieza& cell = r->terrain.piezas[col * ROOM_ROWS + row];
    cell = withPiezaCode(cell, code);
  }
  // An entry of kind 6 does not count, even when its value equals the line's number.
  bool queued(int32_t line) const {
    for (int i = 0; i < seat->queue.count; i++)
      if (seat->queue.values[i] == line && seat->queue.kinds[i] != 6) return true;
    return false;
  }
  // One run of the scripts and nothing else: bodies don't move and the clock isn't advanced, so
  // timed steps see whatever gameDt the test has set. The current room is set for the call and
  // cleared after it, which keeps one pass from leaning on the last.
  void pass() {
    curRoom = r;
    curRegistro = &r->registro;
    curRoomItems = &r->items;
    updateHistory(p);
    curRoom = nullptr;
    curRegistro = nullptr;
    curRoomItems = nullptr;
  }
};

TEST_F(Story, TheDispatchSkipsFinishedSlotsAndCharactersWithoutASeat) {
  markUnderBody(32);
  pass();
  EXPECT_FALSE(queued(422)) << "slot 5 finished";

  p->story.slots[STORY_SLOT_HINTS][0] = 0;
  // The slot is open and the marker is in place, so the missing seat is the one thing that can
  // stop the script here. The seat is bound again before the expectations, because the rest of the
  // test needs it.
  bindPlayerProta(seat, nullptr);
  pass();
  bindPlayerProta(seat, p);
  EXPECT_FALSE(queued(422)) << "no seat";
  EXPECT_EQ(p->story.slots[STORY_SLOT_HINTS][0], 0);

  // The counterpart to the two silent passes: with slot open and seat bound, the same marker does
  // queue its line and sets bit 0, making the word 1.
  pass();
  EXPECT_TRUE(queued(422));
  EXPECT_EQ(p->story.slots[STORY_SLOT_HINTS][0], 1);
  EXPECT_EQ(curPlayer, nullptr);
}

TEST_F(Story, AHintScriptEndsAtItsThirtySecondBit) {
  int32_t* slot = p->story.slots[STORY_SLOT_HINTS];
  // 31 of the 32 hint bits are set. Marker 84 adds the last one, which turns the word into
  // 0xFFFFFFFF, or -1 as int32_t, the very value that marks a finished slot.
  slot[0] = int32_t(0x7FFFFFFFu);
  markUnderBody(84);
  pass();
  EXPECT_TRUE(queued(775));
  EXPECT_EQ(slot[0], -1);
  // Emptied so that the count after the second pass shows that pass alone; the body still stands
  // on marker 84.
  seat->queue.count = 0;
  pass();
  EXPECT_EQ(seat->queue.count, 0);
}

TEST_F(Story, TheGoldsStepsRunInOneCallWhenTheGoldIsHeld) {
  int32_t* slot = p->story.slots[STORY_SLOT_GOLD];
  slot[0] = 0;
  // With the gold already in the bag, the steps that wait for it have nothing to wait for, and the
  // slot runs from 0 to 4 in a single pass.
  giveItemByName(&p->items, "oro", 0, 0, 3);
  markUnderBody(7);
  pass();
  EXPECT_TRUE(queued(230));
  EXPECT_FALSE(queued(50));
  EXPECT_EQ(slot[0], 4);

  // On marker 10 the lesson begins; line 12 follows after 1.5 s of game time.
  markUnderBody(10);
  pass();
  EXPECT_EQ(slot[0], 5);
  // Two passes of 1.0 s are needed to get past 1.5 s: the first reaches 1.0, the second 2.0.
  // gameDt is global and goes back to 0 afterwards.
  gameDt = 1.0f;
  pass();
  pass();
  gameDt = 0;
  EXPECT_TRUE(queued(12));
  EXPECT_EQ(slot[0], 6);
}

// First shows that the spot is safe as it stands, then spoils one condition at a time and expects
// a refusal. Without the first part, a case could pass because of something unrelated to it.
TEST_F(Story, SafePointsSaveOnlyWhereNothingThreatens) {
  config.autosave = 1;
  gameOptions[1] = 1;
  room* other = getRoom(&rooms, 7, 7, 0);
  ASSERT_NE(other, nullptr);
  b->hp = float(b->maxHp);
  for (int32_t state : {BICHO_IDLE, BICHO_WALKING}) {
    b->state = state;
    EXPECT_TRUE(isSafePoint(p)) << "on the ground, state " << state;
  }
  const int32_t guard = findBichoType(&bichoTypes, "guardia", 1);
  struct Case {
    const char* what;
    // The lambdas capture nothing, so they convert to plain function pointers; the fixture comes
    // in as an argument instead.
    void (*set)(Story& t, int32_t guard, room* other);
  } cases[] = {
      {"in the home room, nothing won since",
       [](Story& t, int32_t, room*) {
         t.p->homeRoom = t.r;
         // Being the home room is not enough to refuse. The stored mark must also equal the
         // present progressMark, which says that nothing was won since the last save.
         t.p->story.slots[STORY_SLOT_SAFE_POINTS][SAFE_POINT_PROGRESS_WORD] = progressMark(t.p);
       }},
      {"room flag 1", [](Story& t, int32_t, room*) { theWorldMap.rooms[roomIndex(6, 7, 0)].flags |= 1; }},
      {"an enemy in the same area",
       [](Story& t, int32_t type, room*) {
         bicho* e = addNewBicho(&t.r->bichos, int32_t(t.b->x) + 60, int32_t(t.b->y), type);
         ASSERT_NE(e, nullptr);
         e->team = 1;
         // The enemy takes over the body's region, which puts it in the same area.
         e->region = t.b->region;
       }},
      {"in the air", [](Story& t, int32_t, room*) { t.b->state = BICHO_IN_AIR; }},
      {"hurt", [](Story& t, int32_t, room*) { t.b->effectTimer[1] = 5, t.b->effectCount = 1; }},
      {"at life 2", [](Story& t, int32_t, room*) { t.b->hp = 2; }},
      {"autosave off", [](Story&, int32_t, room*) { config.autosave = 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const roomRecord saved = theWorldMap.rooms[roomIndex(6, 7, 0)];
    const int32_t count = r->bichos.count;
    c.set(*this, guard, other);
    EXPECT_FALSE(isSafePoint(p));
    // From here to the end of the loop the case is undone: room record, added bichos, home room,
    // state, effect, life and autosave. A new case that touches anything else needs its own reset
    // here, or it will spoil the ones after it.
    theWorldMap.rooms[roomIndex(6, 7, 0)] = saved;
    while (r->bichos.count > count) freeRoomBicho(&r->bichos, r->bichos.bichos[r->bichos.count - 1]->uniqueId);
    p->homeRoom = nullptr;
    b->state = BICHO_WALKING;
    b->effectTimer[1] = 0;
    b->effectCount = 0;
    b->hp = float(b->maxHp);
    config.autosave = 1;
  }
  p->story.slots[STORY_SLOT_SAFE_POINTS][0] = 0;
  // The timer is set to 0 so that the check is due in this pass and not after a wait.
  setStorySlotTimer(p->story.slots[STORY_SLOT_SAFE_POINTS], 0);
  pass();
  EXPECT_EQ(saveGameRequest, SAVE_REQUEST_TOLD) << "the player is told of the save";
  EXPECT_EQ(p->homeRoom, r);
  // Cleared by hand, or the request of the first pass would still stand when the second is judged.
  saveGameRequest = 0;
  setStorySlotTimer(p->story.slots[STORY_SLOT_SAFE_POINTS], 0);
  pass();
  EXPECT_EQ(saveGameRequest, 0u) << "the home room saves no more";
}

TEST_F(Story, TheSpearTrapWarnsOnceItHasFired) {
  // A stand-in trap of that type name on location 4, the cell (10, 5) of the start room.
  bicho* trap = addNewBicho(&r->bichos, 48 * 10 + 24, 480, findBichoType(&bichoTypes, "rata gris", 1));
  ASSERT_NE(trap, nullptr);
  // The name is written into this one creature's copy of its type, so the shared type table keeps
  // its own entry.
  std::snprintf(trap->typeCopy.name, sizeof trap->typeCopy.name, "trampa lanza suelo");
  locationTable& loc = theWorldMap.locations;
  const int32_t kept[5] = {loc.x[4], loc.y[4], loc.z[4], loc.col[4], loc.row[4]};
  // Location 4 is pointed at the trap's cell: x 504 / 48 = 10, and y 479 / 80 = 5. The table is
  // global, so the five old values are written back at the end.
  loc.x[4] = r->x, loc.y[4] = r->y, loc.z[4] = r->z, loc.col[4] = 10, loc.row[4] = 5;
  int32_t* slot = p->story.slots[1];
  slot[0] = 0;
  // With the trap not yet fired the script must wait, leaving its slot at 0 without finishing.
  pass();
  EXPECT_EQ(slot[0], 0) << "not fired yet";
  // Effect 63 on the body decides which line is spoken: 5 without it, 6 with it.
  const struct { bool effect63; int32_t line; } cases[] = {{false, 5}, {true, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The script finishes itself with -1, so its slot must be opened again for the second case.
    slot[0] = 0;
    seat->queue.count = 0;
    trap->attackPhase = 1;
    b->effectTimer[63] = c.effect63 ? 5.0f : 0;
    pass();
    EXPECT_TRUE(queued(c.line));
    EXPECT_EQ(slot[0], -1);
  }
  b->effectTimer[63] = 0;
  loc.x[4] = kept[0], loc.y[4] = kept[1], loc.z[4] = kept[2], loc.col[4] = kept[3], loc.row[4] = kept[4];
  freeRoomBicho(&r->bichos, trap->uniqueId);
}

// The quest-giver hint of marker 32 tells of the hermit: it stands where a player walking in
// from story room A meets it before reaching him, not past him.
TEST_F(Story, TheQuestGiverHintComesBeforeTheHermit) {
  // Reads the map itself and runs no script. Both columns start at -1, and the asserts below
  // matter for that reason: a hint that was not found would otherwise compare as lying before the
  // hermit.
  int hintCol = -1, hermitCol = -1;
  for (int c = 0; c < ROOM_COLS; c++)
    for (int row = 0; row < ROOM_ROWS; row++)
      if (piezaCodeOf(getPieza(theWorldMap, 13, 6, 0, c, row)) == 32 && hintCol < 0) hintCol = c;
  const saiPlacementList& sais = theWorldMap.sais[roomIndex(13, 6, 0)];
  for (int i = 0; i < sais.count; i++)
    if (std::strcmp(saiTypes.records[sais.items[i].type].name, "ermitano") == 0) hermitCol = sais.items[i].col;
  ASSERT_GE(hintCol, 0);
  ASSERT_GE(hermitCol, 0);
  EXPECT_LT(hintCol, hermitCol) << "the hint is met only after the hermit";
}

TEST_F(Story, TheThiefComesForAnItemNobodyWatches) {
  // Story room B, the one room of the sample world whose record lets a thief in.
  const int32_t thief = findBichoType(&bichoTypes, "thief", 1);
  const bichoType* thiefType = &bichoTypes.records[thief];
  room* far = getRoom(&rooms, 13, 6, 0);
  ASSERT_NE(far, nullptr);
  const int32_t farIndex = roomIndex(13, 6, 0);
  // A precondition: with flag 8 already set, the plain case could not spawn and the flag's own
  // case would prove nothing.
  ASSERT_EQ(theWorldMap.rooms[farIndex].flags & 8, 0u);
  EXPECT_NE(theWorldMap.rooms[roomIndex(6, 7, 0)].flags & 8, 0u) << "the start room keeps thieves out";
  struct Case {
    const char* what;
    float itemX, itemY;
    void (*set)(room* far, int32_t thief);
    bool spawns;
  } cases[] = {
      {"the plain case", 500, 480, [](room*, int32_t) {}, true},
      {"a thief already there", 500, 480, [](room* f, int32_t t) { addNewBicho(&f->bichos, 100, 480, t); }, false},
      {"20 thieves killed", 500, 480, [](room* f, int32_t) { f->thievesKilled = 20; }, false},
      {"room flag 8", 500, 480, [](room*, int32_t) { theWorldMap.rooms[roomIndex(13, 6, 0)].flags |= 8; }, false},
      {"the player in the item's area", 500, 480,
       [](room* f, int32_t t) {
         bicho* e = addNewBicho(&f->bichos, 520, 480, t);
         e->team = 0;
       },
       false},
      {"a run narrower than 20 px: one floor pieza between open cells", 500, 480,
       [](room* f, int32_t) {
         // The item at x 500 is over column 10 (500 / 48). Clearing row 5 in the other columns
         // leaves a single floor cell under it.
         for (int c = 0; c < ROOM_COLS; c++)
           if (c != 10) f->terrain.piezas[c * ROOM_ROWS + 5] = 0;
       },
       false},
      {"an item above y 80", 500, 60, [](room*, int32_t) {}, false},
  };
  // Keeps row 5 of the loaded room, because one case clears most of it. It is written back after
  // each case, along with the room's record.
  pieza savedFloor[ROOM_COLS];
  for (int c = 0; c < ROOM_COLS; c++) savedFloor[c] = far->terrain.piezas[c * ROOM_ROWS + 5];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const roomRecord saved = theWorldMap.rooms[farIndex];
    // Each case starts from an empty room: no creatures, no items and no thieves killed, then one
    // heap of gold at the case's position.
    releaseRoomBichos(&far->bichos);
    far->items.count = 0;
    far->thievesKilled = 0;
    item* it = giveItemByName(&far->items, "oro", c.itemX, c.itemY, 1);
    ASSERT_NE(it, nullptr);
    it->state = 0;
    c.set(far, thief);
    // Counted before and after, since one case puts a thief there beforehand; finding one
    // afterwards would not prove a spawn.
    const int before = countRoomBichosOfType(&far->bichos, thiefType);
    runThiefSpawner();
    const int after = countRoomBichosOfType(&far->bichos, thiefType);
    EXPECT_EQ(after > before, c.spawns);
    if (c.spawns && after > before) {
      // A new creature is expected at the end of the list, so the last entry is taken as the
      // spawned thief.
      const bicho* t = far->bichos.bichos[far->bichos.count - 1];
      EXPECT_EQ(t->y, c.itemY);
      EXPECT_EQ(t->team, 1);
    }
    theWorldMap.rooms[farIndex] = saved;
    for (int k = 0; k < ROOM_COLS; k++) far->terrain.piezas[k * ROOM_ROWS + 5] = savedFloor[k];
  }
  releaseRoomBichos(&far->bichos);
  far->items.count = 0;
}

TEST_F(Story, TheSoulPetComesBackFromTheLostItemsToItsMarker) {
  // A tiny stand-in for the pet's room: (5, 15, 1) with code 90 on the cell (10, 5).
  const int32_t savedCount = itemTypes.count;
  itemType& petType = itemTypes.records[itemTypes.count++];
  // The whole record is copied from an existing type first; id and name come after it, or the copy
  // would overwrite them.
  petType = *findItemTypeByName("oro");
  petType.id = 7607;
  std::snprintf(petType.name, sizeof petType.name, "mascota alma");
  room* petRoom = getRoom(&rooms, 5, 15, 1);
  ASSERT_NE(petRoom, nullptr);
  moveBichoToRoom(b, 5, 15, 1);
  // r changes too, because pass makes r the current room.
  p->currentRoom = r = petRoom;
  pieza& cell = petRoom->terrain.piezas[10 * ROOM_ROWS + 5];
  cell = withPiezaCode(cell, 90);
  petRoom->items.count = 0;
  item lost{};
  lost.type = &petType;
  lost.quantity = 1;
  addToItemList(&lostItems, &lost, 0);
  // Taken after the pet was added, so its return must lower the count by exactly one.
  const int32_t lostBefore = lostItems.count;
  int32_t* slot = p->story.slots[13];
  slot[0] = 10;

  pass();
  ASSERT_EQ(petRoom->items.count, 1);
  EXPECT_EQ(petRoom->items.items[0].type, &petType);
  // The marker's cell is (10, 5), so the pet lies at x 480 - 8 = 472 and y 400 + 45 = 445.
  EXPECT_EQ(petRoom->items.items[0].x, 48 * 10 - 8);
  EXPECT_EQ(petRoom->items.items[0].y, 80 * 5 + 45);
  EXPECT_EQ(lostItems.count, lostBefore - 1);
  pass();
  EXPECT_EQ(petRoom->items.count, 1) << "one lies there already";

  // Holding the pet is what ends the script; until then the slot stays open and a pass can look
  // for the pet again.
  giveItemByName(&p->items, "mascota alma", 0, 0, 1);
  pass();
  EXPECT_EQ(slot[0], -1);
  // The items pointing at the added type are dropped before the table shrinks, so none is left
  // referring to a record beyond its count.
  p->items.count = 0;
  petRoom->items.count = 0;
  itemTypes.count = savedCount;
}

}  // namespace

namespace {

struct StoryWorld : SampleWorldTest {
  prota* p = nullptr;
  void SetUp() override {
    SampleWorldTest::SetUp();
    // The quest types are filled before the game is started, and zeroed again in TearDown once the
    // base fixture has finished with the world.
    initQuestTypes(&questTypes);
    newGameWorld(&gameCore, 0);
    p = players.seats[0].protaPtr;
    ASSERT_NE(p, nullptr);
  }
  void TearDown() override {
    inWorldPass = 0;
    gameDt = engineClock.dt = 0;
    curPlayer = nullptr;
    SampleWorldTest::TearDown();
    std::memset(static_cast<void*>(&questTypes), 0, sizeof questTypes);
  }
};

// Every value queued on the seat since the last look, in order.
std::vector<int32_t> takeQueued() {
  // Empties the queue as it copies, so a value is seen by one look only. Unlike queued in the
  // fixture above, it takes entries of any kind.
  playerMessageQueue& q = players.seats[0].queue;
  std::vector<int32_t> out(q.values, q.values + q.count);
  q.count = 0;
  return out;
}

bool holdsValue(const std::vector<int32_t>& v, int32_t x) { return std::find(v.begin(), v.end(), x) != v.end(); }

TEST_F(StoryWorld, ANewGamePlaysTheOpeningWithTwoAcknowledgementsAndTheZippoEndsIt) {
  int32_t* slot = p->story.slots[0];
  bicho* b = p->creature;
  takeQueued();
  sampleWorldPass(1.0f / 60);
  EXPECT_EQ(slot[0], 1);
  EXPECT_EQ(p->cutscene, 1);
  EXPECT_FLOAT_EQ(b->x, 48 * 4 + 24) << "location 2, above the start marker";
  EXPECT_LT(b->y, 400.0f);
  EXPECT_TRUE(holdsValue(takeQueued(), 177));
  // Passes alone must not move the opening on: without an acknowledgement the slot stays at 1.
  for (int i = 0; i < 5; i++) sampleWorldPass(1.0f / 60);
  EXPECT_EQ(slot[0], 1) << "waits for the acknowledgement";

  p->story.acknowledge = 1;
  sampleWorldPass(1.0f / 60);
  EXPECT_EQ(slot[0], 2);
  EXPECT_TRUE(holdsValue(takeQueued(), 192));
  EXPECT_EQ(p->currentRoom, getRoom(&rooms, 6, 7, 0));

  // The acknowledgement is set again for this step. The queue is read directly afterwards, since
  // takeQueued returns the values but not the texts and colours needed here.
  p->story.acknowledge = 1;
  playerMessageQueue& q = players.seats[0].queue;
  q.count = 0;
  sampleWorldPass(1.0f / 60);
  EXPECT_EQ(slot[0], 3);
  EXPECT_EQ(p->cutscene, 0);
  bool hint = false;
  for (int i = 0; i < q.count; i++) {
    // The hint is recognised by its white colour, and entries of other colours are passed over. A
    // '[' left in the text would mean a key tag that was not replaced.
    if (q.extras[i] != 0xFFFFFF) continue;
    hint = true;
    EXPECT_EQ(std::u16string(q.texts[i]).find(u'['), std::u16string::npos) << "the key tags are filled";
  }
  EXPECT_TRUE(hint) << "line 271 as a white text";

  // 90 passes of 1/60 s are 1.5 s of game time, enough for the body to fall to the floor while the
  // script goes on waiting.
  for (int i = 0; i < 90; i++) sampleWorldPass(1.0f / 60);
  EXPECT_EQ(slot[0], 3) << "text 761 stays until the zippo is used";
  EXPECT_FLOAT_EQ(b->y, 480) << "dropped onto the start marker";
  item* lighter = findItemByName(&p->items, "zippo");
  ASSERT_NE(lighter, nullptr);
  bichoUseItem(b, lighter);
  // Gives the zippo up to 2 s to be used, and stops as soon as the script ends so that the body is
  // judged at that moment.
  for (int i = 0; i < 120 && slot[0] != -1; i++) sampleWorldPass(1.0f / 60);
  EXPECT_EQ(slot[0], -1);
  EXPECT_EQ(lighter->state, ITEM_WORN);
  EXPECT_EQ(b->typeCopy.intParam496, lighter->type->useSound) << "its action sound";
  int x, y, z, col, row;
  // Asserted because the five coordinates hold nothing until findLocation succeeds.
  ASSERT_TRUE(findLocation(SAMPLE_START_MARKER, &x, &y, &z, &col, &row, 0));
  EXPECT_EQ(int(b->x) / 48, col);
  EXPECT_FLOAT_EQ(b->y, 480) << "on the floor, not inside it";
}

TEST_F(StoryWorld, TheOpeningsLastMoveGoesDownOnlyAsFarAsTheCellsAreOpen) {
  bicho* b = p->creature;
  item* lighter = findItemByName(&p->items, "zippo");
  ASSERT_NE(lighter, nullptr);
  // The move is one cell of 80 at most and ends at the floor: 320 goes to 400, 440 stops at 480
  // where a full cell would reach 520, and 480 stays where it is.
  const struct { float y, after; } cases[] = {{480, 480}, {320, 400}, {440, 480}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.y);
    for (auto& slot : p->story.slots) slot[0] = -1;
    p->story.slots[0][0] = 3;
    // The worn zippo is what lets step 3 finish, so a single updateHistory call makes the last
    // move.
    lighter->state = ITEM_WORN;
    b->x = 48 * 4 + 24;
    b->y = c.y;
    updateHistory(p);
    EXPECT_EQ(p->story.slots[0][0], -1);
    EXPECT_FLOAT_EQ(b->y, c.after);
  }
}

TEST_F(StoryWorld, TheFirstSwordsChainPlaysOnTheMarkersOfStoryRoomA) {
  for (auto& slot : p->story.slots) slot[0] = -1;
  int32_t* slot = p->story.slots[STORY_SLOT_SWORD];
  slot[0] = 0;
  bicho* b = p->creature;
  room* a = getRoom(&rooms, 12, 6, 0);
  ASSERT_NE(a, nullptr);
  moveBichoToRoom(b, 12, 6, 0);
  p->currentRoom = a;
  // Emptied so that a sword found at the end was laid there by the script.
  a->items.count = 0;
  std::vector<int32_t> lines;
  // One step of the walk: the body is put in the middle of a column, the scripts run once, and the
  // lines they queue are added to the record. The acknowledgement is written on each call, so one
  // given earlier can't carry over.
  auto at = [&](int col, bool ack = false) {
    b->x = float(48 * col + 24);
    b->y = 480;
    p->story.acknowledge = ack;
    updateHistory(p);
    for (int32_t v : takeQueued()) lines.push_back(v);
  };
  takeQueued();
  at(5);
  at(8);
  EXPECT_EQ(slot[0], 2);
  at(8);
  EXPECT_EQ(p->cutscene, 1) << "the vision holds the body";
  at(8, true);
  // The step after the acknowledgement waits for game time, so a single call runs with 1.2 s on
  // the clock and frees the body.
  gameDt = 1.2f;
  at(8);
  gameDt = 0;
  EXPECT_EQ(p->cutscene, 0);
  at(11);
  at(14);
  at(17);
  EXPECT_EQ(slot[0], -1);
  // Other lines may come in between and are filtered out. These six must come once each and in
  // this order: a repeated, missing or swapped one makes the lists differ.
  const std::vector<int32_t> chain = {22, 210, 218, 25, 314, 239};
  std::vector<int32_t> seen;
  for (int32_t v : lines)
    if (std::find(chain.begin(), chain.end(), v) != chain.end()) seen.push_back(v);
  EXPECT_EQ(seen, chain);
  // The sword at ((3c + 3) x 16, 80r - 80) of location 16's cell (11, 5).
  bool sword = false;
  for (int i = 0; i < a->items.count; i++)
    if (a->items.items[i].type && std::strcmp(a->items.items[i].type->name, "espada 0") == 0) {
      sword = true;
      // For the cell (11, 5) this gives x (33 + 3) * 16 = 576 and y 400 - 80 = 320.
      EXPECT_FLOAT_EQ(a->items.items[i].x, float((3 * 11 + 3) * 16));
      EXPECT_FLOAT_EQ(a->items.items[i].y, float(80 * 5 - 80));
    }
  EXPECT_TRUE(sword);
}

// Story room B with the body at its west edge by the hermit, the scripts all finished.
struct StoryRoomB : StoryWorld {
  room* r = nullptr;
  bicho* body = nullptr;
  void SetUp() override {
    StoryWorld::SetUp();
    for (auto& slot : p->story.slots) slot[0] = -1;
    r = getRoom(&rooms, 13, 6, 0);
    ASSERT_NE(r, nullptr);
    body = p->creature;
    moveBichoToRoom(body, 13, 6, 0);
    p->currentRoom = r;
    body->x = 72;
    body->y = 480;
    // Set for the whole test and not just for a pass, because these tests call activateSai and the
    // damage code directly.
    curRoom = r;
    curRegistro = &r->registro;
  }
  void TearDown() override {
    curRoom = nullptr;
    curRegistro = nullptr;
    StoryWorld::TearDown();
  }
  // Struck down by the body through the damage code, then the passes that follow.
  void kill(bicho* c) {
    // The attacker is recorded by pointer and by id before the blow, so that the kill is credited
    // to the character; the quest counts depend on it.
    c->lastAttacker = body;
    c->lastAttackerId = body->uniqueId;
    // One more than the remaining life, so a single blow kills whatever the creature's life is.
    // The death is then worked off in the passes that follow.
    damageBichoFloat(c, c->hp + 1, 0, 0, 0);
    for (int i = 0; i < 3; i++) sampleWorldPass(1.0f / 60);
    // The pass leaves no current room: the sai uses of the test act in room B.
    curRoom = r;
    curRegistro = &r->registro;
  }
  // Returns a separate list of the living creatures of that name, so a test can kill them one
  // after another while the room's own list changes.
  std::vector<bicho*> named(const char* name) {
    std::vector<bicho*> out;
    for (int i = 0; i < r->bichos.count; i++)
      if (std::strcmp(r->bichos.bichos[i]->typeCopy.name, name) == 0 && r->bichos.bichos[i]->hp > 0)
        out.push_back(r->bichos.bichos[i]);
    return out;
  }
  // Adds up quantities, so gold counts the same whether it lies in one heap or in several.
  int lying(const char* name) const {
    int n = 0;
    for (int i = 0; i < r->items.count; i++)
      if (r->items.items[i].type && std::strcmp(r->items.items[i].type->name, name) == 0) n += r->items.items[i].quantity;
    return n;
  }
};

TEST_F(StoryRoomB, TheHermitsQuestCountsThreeRatsAndTheAcknowledgementGivesItsRewards) {
  sai* hermit = findSaiByName(&r->sais, "ermitano");
  ASSERT_NE(hermit, nullptr);
  questLog* log = &p->story.log;
  activateSai(hermit, body);
  ASSERT_TRUE(isQuestActive(log, 1));
  ASSERT_NE(firstNewQuest(log), nullptr);
  EXPECT_EQ(firstNewQuest(log)->type->id, 1) << "the tracker follows it";
  // Looked up after the hermit was used, and asserted to be three: the counter below can't reach 3
  // with fewer.
  const std::vector<bicho*> rats = named("rata de bodega");
  ASSERT_EQ(rats.size(), 3u);
  for (bicho* rat : rats) kill(rat);
  EXPECT_EQ(findActiveQuest(log, 1)->counters[0], 3);
  body->x = 72;
  body->y = 480;
  // The second visit only marks the quest ready. The rewards wait for the acknowledgement, which
  // is why the points, experience and gold are noted in between.
  activateSai(hermit, body);
  EXPECT_EQ(findActiveQuest(log, 1)->ready, 1);
  const int32_t points = p->head.skillPoints, xp = p->head.experience;
  const int goldBefore = lying("oro");
  p->story.acknowledge = 1;
  updateHistory(p);
  EXPECT_TRUE(isQuestDone(log, 1));
  EXPECT_FALSE(isQuestActive(log, 1));
  EXPECT_EQ(p->head.skillPoints, points + 1);
  EXPECT_GT(p->head.experience, xp);
  // Compared as a difference, because oro may be lying in the room already. The reward lies on the
  // floor and is not put into the bag.
  EXPECT_EQ(lying("oro") - goldBefore, 25);
}

// The way back from the quest's rats through the room saved last: story room B cannot save while
// its bats fly, so story room A, saved on the way in, saves again for what was won since.
TEST_F(StoryRoomB, TheRoomSavedLastSavesAgainOnlyForWhatWasWonSince) {
  const t_config savedConfig = config;
  const int32_t savedOption = gameOptions[1];
  config.autosave = 1;
  config.tips = 0;
  gameOptions[1] = 1;
  int32_t* slot = p->story.slots[STORY_SLOT_SAFE_POINTS];
  slot[0] = 0;
  room* a = getRoom(&rooms, 12, 6, 0);
  ASSERT_NE(a, nullptr);
  // Runs one safe point check in the given room and returns the request it made. The body is set
  // idle on the floor and the timer to 0, so the answer depends on the room and on what was won.
  // Room B is made current again afterwards for the hermit and the kills.
  auto tickIn = [&](room* in) {
    if (p->currentRoom != in) moveBichoToRoom(body, in->x, in->y, in->z);
    p->currentRoom = in;
    body->state = BICHO_IDLE;
    body->x = 600;
    body->y = 480;
    saveGameRequest = 0;
    setStorySlotTimer(slot, 0);
    curRoom = in;
    curRegistro = &in->registro;
    updateHistory(p);
    curRoom = r;
    curRegistro = &r->registro;
    return saveGameRequest;
  };
  ASSERT_EQ(tickIn(a), SAVE_REQUEST_TOLD);
  ASSERT_EQ(p->homeRoom, a);

  body->x = 72;
  activateSai(findSaiByName(&r->sais, "ermitano"), body);
  ASSERT_TRUE(isQuestActive(&p->story.log, 1));
  for (bicho* rat : named("rata de bodega")) kill(rat);
  ASSERT_EQ(findActiveQuest(&p->story.log, 1)->counters[0], 3);
  EXPECT_EQ(tickIn(r), 0u) << "the bats fly in room B";

  // Room A is still the home room, since the refused check in room B did not replace it. It saves
  // again because the progress mark has changed, and the next call shows that saving brought the
  // mark up to date.
  EXPECT_EQ(tickIn(a), SAVE_REQUEST_TOLD) << "the quest and its rats";
  EXPECT_EQ(p->homeRoom, a);
  EXPECT_EQ(tickIn(a), 0u) << "nothing won since";
  giveItemByName(&p->items, "oro", 0, 0, 3);
  EXPECT_EQ(tickIn(a), SAVE_REQUEST_TOLD) << "gold picked up";
  saveGameRequest = 0;
  // Put back here because this fixture's TearDown restores neither config nor the option.
  config = savedConfig;
  gameOptions[1] = savedOption;
}

TEST_F(StoryRoomB, TheBatsDropTheLighthouseOilOnlyWhileTheKeepersQuestAsksForIt) {
  std::vector<bicho*> bats = named("murcielago");
  // Two bats are needed: one dies before the quest starts and shows that no oil falls, the other
  // dies after it.
  ASSERT_EQ(bats.size(), 2u);
  kill(bats[0]);
  EXPECT_EQ(lying("aceite de faro"), 0) << "no quest asks for it";
  ASSERT_EQ(startQuest(&p->story.log, 2), 1);
  kill(bats[1]);
  EXPECT_EQ(lying("aceite de faro"), 1);
}

// Effect 220 takes the character to the giver of its first new quest, wherever that stands.
TEST_F(StoryWorld, EffectTwoTwentyTeleportsToTheGiverOfTheFirstNewQuest) {
  for (auto& slot : p->story.slots) slot[0] = -1;
  bicho* b = p->creature;
  room* start = p->currentRoom;
  // The effect is applied outside a world pass, so the test sets the current room, registro and
  // creature list itself and clears them at the end.
  curRoom = start;
  curRegistro = &start->registro;
  currentRoomBichos = &start->bichos;
  const float x = b->x;
  // Tried first without a quest: the body must stay where it is, which shows that the later move
  // comes from the quest.
  applyHitEffect(b, 220, 0, 0, 0, 0);
  EXPECT_FLOAT_EQ(b->x, x) << "no quest, no way";
  ASSERT_EQ(startQuest(&p->story.log, 1), 1);
  applyHitEffect(b, 220, 0, 0, 0, 0);
  // Asserted before use, because the index goes straight into rooms.slots.
  ASSERT_GE(b->roomIndex, 0);
  const room* there = &rooms.slots[b->roomIndex];
  EXPECT_EQ(there->x, 13);
  EXPECT_EQ(there->y, 6);
  EXPECT_EQ(there->z, 0);
  EXPECT_FLOAT_EQ(b->x, 48 * 1 + 24) << "the hermit's cell (1, 5)";
  EXPECT_FLOAT_EQ(b->y, 480);
  curRoom = nullptr;
  curRegistro = nullptr;
  currentRoomBichos = nullptr;
}

}  // namespace
