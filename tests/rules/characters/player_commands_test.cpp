// The commands of the input message applied to a seat's character: item use and its refusals,
// blocking, the bag, shortcuts, marks and quests, targets, buying and selling, pets and repair,
// and a client's bad arguments dropped on the host.
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/player_input.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/quest_types.h"
#include "game/rules/creatures/step_calls.h"
#include "game/rules/characters/mp_records.h"
#include "game/session/shell/game_view.h"
#include "game/view/base/sound.h"
#include "game/rules/world/item_values.h"
#include "game/rules/world/world_map.h"
#include "tests/rules/creatures/bicho_fixture.h"

namespace {

// Feeds numbered commands to applyPlayerCommand and checks what they change in the hero, its
// creature, the bag, the room and the seat's message queue. CommandWorld builds one room, one seat
// and a small item table; run applies a single command, while message applies a list and stops at
// the first false, as reading a message does. Arguments are mostly bag or quest indices, so tests
// use the index returned by give. Two results recur: seat0->resync tells whether a command asked
// for a resync, and a refused argument leaves a line in the log. These globals persist, so SetUp
// and TearDown reset them.
struct Command {
  int32_t number;
  std::vector<int16_t> args;
};

// Extends the creature fixture with a hero in a seat. The named item pointers lead into the global
// type table, whose records do not move, so later addType calls leave them valid.
struct CommandWorld : BichoWorld {
  TempWorkDir dir;  // the log of dropped commands
  uint32_t (*savedClock)() = nullptr;
  // A clock that jumps 1000 on each reading. The counter is static and is not reset between tests,
  // so time keeps moving forward through the whole run.
  static uint32_t nextSecond() {
    static uint32_t now = 0;
    return now += 1000;
  }
  player* seat0 = nullptr;
  prota* hero = nullptr;
  bicho* body = nullptr;
  room* r = nullptr;
  t_gameSound savedSound;
  itemType *sword, *coin, *points, *spark, *revive, *emptyBottle, *pet, *tool, *potion, *arrow, *gold, *shopItem;

  void SetUp() override {
    BichoWorld::SetUp();
    resetDroppedLogs();
    savedClock = logDroppedClock;
    logDroppedClock = nextSecond;  // every dropped command gets a line of its own
    // Contents are freed before the structures are cleared, since clearing first would lose the
    // pointers to them. The type tables are emptied before the first addType, which appends at the
    // current count.
    freeMapContents(theWorldMap);
    clearWorldMap(theWorldMap);
    clearRooms(&rooms);
    clearProtas(&protas);
    clearPlayers(&players);
    mp_mode = 0;
    gameDt = 0.1f;
    clearStepCalls();
    std::memset(static_cast<void*>(&itemTypes), 0, sizeof itemTypes);
    std::memset(static_cast<void*>(&questTypes), 0, sizeof questTypes);
    // The type a removed bag entry takes on; the subtype 53 case below looks for its id in the
    // emptied slot.
    addType(ITEM_TYPE_EMPTY, "vacio", 1);
    gold = &addType(5000, "oro", 6);
    gold->maxStack = 9999;
    coin = &addType(ITEM_TYPE_TOKEN, "ficha", 6);
    coin->maxStack = 9999;
    points = &addType(9102, "puntos de reto", 6);
    points->maxStack = 9999;
    sword = &addType(1000, "espada", 1);
    sword->classWord = 1;
    sword->subtype = 1;
    sword->damageClass = 1;
    sword->basePrice = 30;
    sword->priceCurrency = gold;
    spark = &addType(2030, "chispa de la vida", 5);
    revive = &addType(2031, "pocion de resurreccion", 5);
    emptyBottle = &addType(2032, "pocion grande vacia", 5);
    for (itemType* t : {spark, revive, emptyBottle}) t->maxStack = 20;
    type(5).intParam300 = 4;  // a pet
    pet = &addType(2040, "silbato", 3);
    pet->classWord = 1024;
    // The whistle refers to its creature type by name, so this text has to match the name of a
    // type in the creature table.
    std::snprintf(pet->targetName, sizeof pet->targetName, "tipo5");
    tool = &addType(7804, "pico", 3);
    potion = &addType(2000, "pocion", 5);
    potion->subtype = 26;
    potion->maxStack = 20;
    arrow = &addType(1030, "flecha", 4);
    arrow->maxStack = 99;
    arrow->basePrice = 2;
    shopItem = &addType(1500, "amuleto", 3);
    shopItem->basePrice = 10;
    shopItem->priceCurrency = points;

    // The sound table is copied whole because the tests change its count and two of its named
    // entries; TearDown puts the copy back.
    savedSound = gameSound;
    gameSound.soundCount = BUILTIN_SOUND_COUNT + 1;
    gameSound.named[42] = 34;  // level up
    gameSound.named[47] = 36;  // purchase

    // The seat and the character are made separately and have to be bound before a command can
    // find the hero through seat->protaPtr.
    seat0 = addPlayer(&players);
    hero = createPlayer(0, u"Hero", 1, 1, 0, 200, 240);
    bindPlayerProta(seat0, hero);
    body = hero->creature;
    r = hero->currentRoom;
    // Use and equip commands depend on the body's state, so tests start from a standing body.
    // Clearing resync makes a later 1 the work of the tested command.
    body->state = BICHO_IDLE;
    seat0->resync = 0;
  }
  // Some tests leave gameMode at 1, so it is set back here. The saved clock and sounds return
  // before the base fixture is taken down.
  void TearDown() override {
    resetDroppedLogs();
    logDroppedClock = savedClock;
    gameSound = savedSound;
    freePlayers(&players);
    clearPlayers(&players);
    freeRooms(&rooms);
    freeMapContents(theWorldMap);
    gameMode = 0;
    mp_mode = 0;
    BichoWorld::TearDown();
  }

  // Appends a type with level 1 in both modes. Tests that need a refusal raise the level, and the
  // repair test lowers it to 0 to get a round price.
  static itemType& addType(int32_t id, const char* name, int32_t kind) {
    itemType& t = itemTypes.records[itemTypes.count++];
    std::memset(&t, 0, sizeof t);
    t.id = id;
    std::snprintf(t.name, sizeof t.name, "%s", name);
    t.kind = kind;
    t.level = t.levelMulti = 1;
    t.imageIndex = -1;
    return t;
  }
  // Puts the item into the bag; its index.
  static int16_t give(prota* p, itemType* t, int32_t quantity = 1) {
    // The quantity is set after initItem and before itemAdd, which stores the entry in the bag and
    // returns its place there. The pointer difference turns that place into the bag index that
    // commands expect.
    item it;
    initItem(&it, t, 0, 0);
    it.quantity = quantity;
    item* stored = itemAdd(&p->items, &it, 0, 0, -1);
    EXPECT_NE(stored, nullptr);
    return int16_t(stored - p->items.items);
  }
  static item& entry(prota* p, int i) { return p->items.items[i]; }
  // Arguments not given stay 0, and the number given is passed along, so a command can tell a
  // missing argument from a zero. At most four fit. Taking int16_t makes a caller cast wider
  // values explicitly.
  static bool run(player* seat, int32_t number, std::initializer_list<int16_t> a) {
    int32_t args[4] = {};
    int i = 0;
    for (int16_t v : a) args[i++] = v;
    return applyPlayerCommand(seat, seat->protaPtr, number, args, i);
  }
  bool run(int32_t number, std::initializer_list<int16_t> a) { return run(seat0, number, a); }
  // Applies the commands in order the way a message is read: a false ends it.
  static void message(player* seat, const std::vector<Command>& commands) {
    // A command that returns false drops the ones behind it, so the order within the list matters.
    for (const Command& c : commands) {
      int32_t args[4] = {};
      for (size_t i = 0; i < c.args.size() && i < 4; i++) args[i] = c.args[i];
      if (!applyPlayerCommand(seat, seat->protaPtr, c.number, args, int(c.args.size()))) return;
    }
  }
  static std::string inputLog() { return readFileBytes("log_input.txt"); }
  static size_t droppedLines() {
    // Counts occurrences of the word in the whole file. Tests compare the count before and after a
    // command, because lines from earlier commands stay in the log.
    std::string log = inputLog();
    size_t n = 0;
    for (size_t at = log.find("dropped"); at != std::string::npos; at = log.find("dropped", at + 1)) n++;
    return n;
  }
  // The default team 1 differs from the hero's, so target searches for opponents find these
  // creatures. The room index is set by hand after the creature is added.
  bicho* creatureAt(float x, float y, int32_t team, int typeIndex = 1) {
    bicho* c = addNewBicho(&r->bichos, int32_t(x), int32_t(y), typeIndex);
    c->roomIndex = roomSlotIndex(r);
    c->team = team;
    return c;
  }
  // Pets are recognised by their master's unique id. One that was sent away may still be in the
  // room's list in state BICHO_GONE, so that state is not counted.
  int countPets() const {
    int n = 0;
    for (int i = 0; i < r->bichos.count; i++)
      if (r->bichos.bichos[i]->masterId == body->uniqueId && r->bichos.bichos[i]->state != BICHO_GONE) n++;
    return n;
  }
};

// Walks the refusals of command 1 in turn. Each case shapes a fresh type so that one check refuses
// it, then sends the use with a second command behind it.
TEST_F(CommandWorld, ARefusedUseEndsTheMessage) {
  itemType linked = {};
  linked.level = 5;
  // Mode 1 plays the case in multiplayer, and mode 2 adds a second hero to the room.
  struct Case {
    const char* what;
    void (*shape)(itemType&, itemType*);
    int32_t mode;
  } cases[] = {
      {"step 1: a spell above its school", [](itemType& t, itemType*) { t.classWord = 0x100000, t.damageClass = 19, t.level = 5; }, 0},
      {"step 2: a subtype 37 above its linked type", [](itemType& t, itemType* l) { t.subtype = 37, t.linkedItemType = l; }, 0},
      {"step 3: flag bit 8 in multiplayer", [](itemType& t, itemType*) { t.itemFlags = 0x100; }, 1},
      {"step 4: a recipe above skill 9", [](itemType& t, itemType*) { t.classWord = 0x400000, t.level = 5; }, 0},
      {"step 5: armour above its skill", [](itemType& t, itemType*) { t.classWord = 0x20, t.subtype = 30, t.level = 5; }, 0},
      {"step 6: a scroll in multiplayer", [](itemType& t, itemType*) { t.subtype = 34; }, 1},
      {"step 7: subtype 53", [](itemType& t, itemType*) { t.subtype = 53, t.castSound = 7; }, 0},
      {"step 8: two heroes and effect 201", [](itemType& t, itemType*) { t.effectId = 201; }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearStepCalls();
    gameMode = c.mode == 1 ? 1 : 0;
    mp_mode = 0;
    // Skills of 1 lie below the level 5 the probes demand, so the level checks refuse them.
    setSkillLevel(hero, 13, 1);
    setSkillLevel(hero, SKILL_REQUIREMENT, 1);
    setSkillLevel(hero, 10, 1);
    // The growing table count gives each probe an id of its own, so a lookup by id cannot return
    // the probe of an earlier case.
    itemType& t = addType(3000 + itemTypes.count, "probe", 1);
    c.shape(t, &linked);
    prota* second = c.mode == 2 ? createPlayer(0, u"Two", 1, 1, 0, 300, 240) : nullptr;
    hero->items.count = 0;
    int16_t i = give(hero, &t);
    // Leftovers from the previous case would hide the result: the flag, the queue and the sounds
    // must be empty before the message runs.
    hero->story.acknowledge = 0;
    clearPlayerMessageQueue(seat0->queue);
    r->sounds.count = 0;
    message(seat0, {{1, {i, 0}}, {9, {0}}});
    EXPECT_EQ(hero->story.acknowledge, 0) << "the command behind ran";
    EXPECT_EQ(body->itemInUse, nullptr);
    if (c.mode == 1 && t.subtype == 34) {
      EXPECT_EQ(seat0->queue.kinds[0], MESSAGE_KIND_TEXT);
      EXPECT_EQ(uint32_t(seat0->queue.extras[0]), 0xFF8080u);
    }
    // This use returns false although it has an effect: the item is consumed and its sound plays.
    // The entry turns into the empty type instead of closing the gap, so other bag indices keep
    // their meaning.
    if (t.subtype == 53) {
      EXPECT_EQ(entry(hero, i).type->id, ITEM_TYPE_EMPTY);  // removed, its slot kept
      EXPECT_EQ(r->sounds.count, 1);
    }
    if (second) {
      EXPECT_EQ(seat0->queue.values[0], 1063);
      // The second hero has to leave, or the following cases would run with two heroes as well.
      removeProta(second);
    }
  }
}

TEST_F(CommandWorld, AUseStoresTheCellAndReachesTheCreatureOnce) {
  // Gifts (subtype 44) start a busy state of their own: it shows that the use reached the body.
  tool->subtype = 44;
  pet->subtype = 44;
  tool->linkedItemType = pet->linkedItemType = coin;
  int16_t pick = give(hero, tool);
  // Cell 47 splits into row 2 and column 5, as 47 = 2 * 21 + 5, so a row has 21 cells.
  EXPECT_TRUE(run(1, {pick, 47}));
  EXPECT_EQ(hero->actionCellCol, 5);
  EXPECT_EQ(hero->actionCellRow, 2);
  EXPECT_EQ(body->state, BICHO_BUSY);
  ASSERT_NE(body->itemInUse, nullptr);
  EXPECT_EQ(body->itemInUse->type->id, 7804);
  EXPECT_EQ(seat0->resync, 1);
  // A carried pet item calls its pet, and the use goes on to the creature.
  body->state = BICHO_IDLE;
  int16_t whistle = give(hero, pet);
  entry(hero, whistle).state = ITEM_CARRIED;
  EXPECT_TRUE(run(1, {whistle, 0}));
  EXPECT_EQ(countPets(), 1);
  EXPECT_EQ(body->itemInUse->type, pet);
  // Its pet already out: the whistle sends it away without a new one.
  body->state = BICHO_IDLE;
  EXPECT_TRUE(run(1, {whistle, 0}));
  EXPECT_EQ(countPets(), 0);
}

// Command 11 with -1 picks a target only while effect timer 32 is below 1: at 1.0 nothing is
// chosen, at 0.99 the near creature is. With -2 the timer does not matter. The command does not
// ask for a resync.
TEST_F(CommandWorld, BlockingAndStanding) {
  bicho* near = creatureAt(250, 240, 1);
  body->effectTimer[32] = 1.0f;
  run(11, {-1});
  EXPECT_EQ(body->targetId, 0u);
  run(11, {-2});
  EXPECT_EQ(body->targetId, near->uniqueId);
  body->targetId = 0;
  // Without emptying the list of visited targets, the near creature would count as already visited
  // and the next search would not start from it.
  hero->targetedCount = 0;
  body->effectTimer[32] = 0.99f;
  run(11, {-1});
  EXPECT_EQ(body->targetId, near->uniqueId);
  run(11, {-7});  // other modes do nothing
  EXPECT_EQ(body->targetId, near->uniqueId);
  EXPECT_EQ(seat0->resync, 0);

  int16_t potionIndex = give(hero, potion);
  int16_t swordIndex = give(hero, sword);
  entry(hero, swordIndex).state = ITEM_WORN;
  // On a ladder both the use and the unequip are ignored. Back in idle the same command 2 takes
  // the sword off and keeps the body busy for half a second.
  body->state = BICHO_ON_LADDER;
  run(1, {potionIndex, 0});
  run(2, {swordIndex});
  EXPECT_EQ(body->itemInUse, nullptr);
  EXPECT_EQ(entry(hero, swordIndex).state, ITEM_WORN);
  body->state = BICHO_IDLE;
  run(2, {swordIndex});
  EXPECT_EQ(entry(hero, swordIndex).state, ITEM_CARRIED);
  EXPECT_EQ(body->state, BICHO_BUSY);
  EXPECT_FLOAT_EQ(body->stateTimer, 0.5f);
  EXPECT_EQ(seat0->resync, 1);
}

// An item asked for while the body is in the air (knocked back by a blow) is used as soon as the
// body stands again, within a second; a later landing uses nothing. (A gift, subtype 44, starts a
// busy state of its own: it shows that the use reached the body.)
TEST_F(CommandWorld, AnItemUsedInTheAirIsUsedOnceTheBodyStands) {
  tool->subtype = 44;
  tool->linkedItemType = coin;
  const int16_t toolIndex = give(hero, tool);
  struct { const char* what; float airborne; bool used; } cases[] = {
      {"landing at once", 0.2f, true}, {"landing after a second and more", 1.2f, false}};
  // Three steps per case: ask in the air, land, then update once more. The last update shows that
  // the stored request was cleared when it was used or had expired.
  for (const auto& c : cases) {
    body->itemInUse = nullptr;
    body->state = BICHO_IN_AIR;
    run(1, {toolIndex, 0});
    EXPECT_EQ(body->itemInUse, nullptr) << c.what << ": used in the air";
    gameDt = 0.04f;
    // Steps of 0.04 s make about 5 updates for the short flight and about 30 for the long one,
    // which takes the request past its one second.
    for (float t = 0; t < c.airborne; t += gameDt) updatePlayer(seat0, 0);
    body->state = BICHO_IDLE;
    updatePlayer(seat0, 0);
    EXPECT_EQ(body->itemInUse != nullptr, c.used) << c.what;
    body->itemInUse = nullptr;
    body->state = BICHO_IDLE;
    updatePlayer(seat0, 0);
    EXPECT_EQ(body->itemInUse, nullptr) << c.what << ": used twice";
  }
  gameDt = 0;
}

// Dropping 4 of 10 arrows leaves 6 in the same entry and adds one item to the room. Both shortcut
// lists are marked as changed even though only a quantity moved.
TEST_F(CommandWorld, ADropMarksBothShortcutListsAndEndsTheBusyState) {
  int16_t arrows = give(hero, arrow, 10);
  body->state = BICHO_BUSY;
  body->stateTimer = 1.0f;
  // The current room is set only around the command, so the dropped stack lands in this room and
  // later code does not find a leftover pointer.
  setCurrentRoom(r);
  int32_t lying = r->items.count;
  run(3, {arrows, 4});
  setCurrentRoom(nullptr);
  EXPECT_EQ(r->items.count, lying + 1);
  EXPECT_EQ(entry(hero, arrows).quantity, 6);
  EXPECT_EQ(hero->shortcutsA.changed, 1u);
  EXPECT_EQ(hero->shortcutsB.changed, 1u);
  EXPECT_NE(body->state, BICHO_BUSY);
  EXPECT_EQ(seat0->resync, 1);
}

TEST_F(CommandWorld, MarksShortcutsAndBagOrder) {
  int16_t a = give(hero, sword);
  int32_t swordIndex = itemTypeIndex(&itemTypes, sword);
  // Command 24 toggles: the first call marks the sword's type, the second removes the mark, and
  // headChanged stays set.
  run(24, {a});
  run(24, {a});
  EXPECT_EQ(hero->head.markedTypeCount, 0);
  EXPECT_EQ(hero->head.headChanged, 1);
  // With a full list the oldest mark gives way. Entry 100 drops out, 101 moves to the front and
  // the sword's type index goes to the end. The filler values must differ from that index, or the
  // command would remove a mark instead.
  for (int i = 0; i < MARKED_TYPE_MAX; i++) hero->head.markedTypes[i] = uint16_t(100 + i);
  hero->head.markedTypeCount = MARKED_TYPE_MAX;
  run(24, {a});
  EXPECT_EQ(hero->head.markedTypeCount, MARKED_TYPE_MAX);
  EXPECT_EQ(hero->head.markedTypes[0], 101);
  EXPECT_EQ(hero->head.markedTypes[MARKED_TYPE_MAX - 1], swordIndex);
  run(25, {0});
  EXPECT_EQ(hero->head.markedTypeCount, 0);

  // Shortcuts: code 1003 takes the item off code 1005 of its group; a full list takes no more.
  int16_t p = give(hero, potion);
  run(6, {p, 1005});
  run(6, {p, 20});  // another group keeps its own entry
  run(6, {p, 1003});
  // The entry for 1005 was removed and the new one appended, so 20 moved to the front and 1003
  // stands behind it. The potion is kept by its type id, with the item id left at 0.
  ASSERT_EQ(hero->shortcutsA.count, 2);
  EXPECT_EQ(hero->shortcutsA.codes[0], 20);
  EXPECT_EQ(hero->shortcutsA.codes[1], 1003);
  EXPECT_EQ(hero->shortcutsA.typeIds[1], 2000);
  EXPECT_EQ(hero->shortcutsA.itemIds[1], 0);
  run(27, {a, 1003});
  ASSERT_EQ(hero->shortcutsB.count, 1);
  EXPECT_EQ(hero->shortcutsB.typeIds[0], 0);  // equippable: kept by its item id
  EXPECT_EQ(hero->shortcutsB.itemIds[0], entry(hero, a).instanceId);
  hero->shortcutsA.count = SHORTCUT_MAX;
  run(6, {p, 2001});
  EXPECT_EQ(hero->shortcutsA.count, SHORTCUT_MAX);

  // Command 13 from 0 to 3 shifts items 1..3 down by one.
  hero->items.count = 0;
  itemType* kinds[] = {sword, potion, arrow, tool, coin};
  for (itemType* t : kinds) give(hero, t);
  body->forceSync = 0;
  seat0->resync = 0;
  // These are pointers into bag slots, so a move has to correct them. The sword goes from 0 to 3,
  // the arrow from 2 to 1, and the coin at 4 lies outside the moved range and keeps its slot.
  body->itemInUse = &entry(hero, 0);  // the busy action's item moves with it
  body->heldItem = &entry(hero, 2);
  body->ammo = &entry(hero, 4);
  run(13, {0, 3});
  EXPECT_EQ(body->itemInUse, &entry(hero, 3));
  EXPECT_EQ(body->heldItem, &entry(hero, 1));
  EXPECT_EQ(body->ammo, &entry(hero, 4));
  itemType* expected[] = {potion, arrow, tool, sword, coin};
  for (int i = 0; i < 5; i++) EXPECT_EQ(entry(hero, i).type, expected[i]) << i;
  EXPECT_EQ(body->forceSync, 1u);
  EXPECT_EQ(seat0->resync, 1);

  run(32, {0});
  hero->head.level = 9;
  run(33, {0});
  EXPECT_EQ(hero->head.level, 1);
}

// Quest arguments are positions in the active list, not quest ids. Command 8 with 2 queues that
// quest's first text, 102, and command 16 with 0 queues the second text of quest 0, 200.
TEST_F(CommandWorld, QuestsAndAcknowledge) {
  for (int i = 0; i < 3; i++) {
    questType& q = questTypes.records[questTypes.count++];
    q.id = 10 + i;
    q.firstText = 100 + i;
    q.secondText = 200 + i;
    hero->story.log.active[i].type = &q;
  }
  hero->story.log.activeCount = 3;
  hero->story.log.active[1].tracked = 1;
  run(8, {2});
  run(16, {0});
  EXPECT_EQ(seat0->queue.values[0], 102);
  EXPECT_EQ(seat0->queue.kinds[0], MESSAGE_KIND_VALUE_NOTICE);
  EXPECT_EQ(seat0->queue.values[1], 200);
  EXPECT_EQ(seat0->resync, 0);
  // Tracking index 2 takes the mark off index 1, so one quest is tracked at a time.
  run(15, {2});
  EXPECT_EQ(hero->story.log.active[1].tracked, 0);
  EXPECT_EQ(hero->story.log.active[2].tracked, 1);
  EXPECT_EQ(hero->story.log.dirty, 1);
  run(14, {2});  // the tracked quest goes: the last one left is tracked
  EXPECT_EQ(hero->story.log.activeCount, 2);
  EXPECT_EQ(hero->story.log.active[1].type->id, 11);
  EXPECT_EQ(hero->story.log.active[1].tracked, 1);
  EXPECT_EQ(seat0->resync, 1);
  // Quest 12 was just removed by command 14. Removing an id that is not in the list is an app
  // error and not a silent no-op.
  EXPECT_APP_ERROR(removeActiveQuest(&hero->story.log, 12), "Quest no existe");

  // While the queue is muted a notice is held back. Command 5 sets the acknowledge flag, lifts the
  // mute and clears the waiting notice.
  seat0->queue.muted = 1;
  seat0->resync = 0;
  queueMessageId(seat0->queue, 100);  // a plate's notice waits for the dialog box to close
  EXPECT_EQ(seat0->queue.notice, 1);
  run(5, {0});
  EXPECT_EQ(hero->story.acknowledge, 1);
  EXPECT_EQ(seat0->queue.muted, 0);
  EXPECT_EQ(seat0->queue.notice, 0);
  EXPECT_EQ(seat0->resync, 0);
}

// The hero stands at x 200, so the distances are 20, 100 and 300. The creatures are added in
// another order to show that distance decides and not list order; the frozen one at 210 would
// otherwise come first.
TEST_F(CommandWorld, CycleTargetGoesNearestFirstAndStartsAgain) {
  bicho* far = creatureAt(500, 240, 1);
  bicho* near = creatureAt(220, 240, 1);
  bicho* mid = creatureAt(300, 240, 1);
  creatureAt(210, 240, 1)->state = BICHO_FROZEN;  // dead bodies are skipped
  bicho* expected[] = {near, mid, far};
  for (bicho* c : expected) {
    body->forceSync = 0;
    cycleTarget(hero, 1);
    EXPECT_EQ(body->targetId, c->uniqueId);
    EXPECT_EQ(body->forceSync, 1u);
  }
  // Once the last candidate was visited, a call clears the target and the visited list, and the
  // next one begins again at the nearest.
  cycleTarget(hero, 1);
  EXPECT_EQ(body->targetId, 0u);
  EXPECT_EQ(hero->targetedCount, 0);
  cycleTarget(hero, 1);
  EXPECT_EQ(body->targetId, near->uniqueId);
  cycleTarget(hero, 0);  // a new mode starts from the nearest again
  EXPECT_EQ(body->targetId, near->uniqueId);
  EXPECT_EQ(hero->targetedCount, 1);
  cycleTarget(hero, 2);  // none on the hero's team
  EXPECT_EQ(body->targetId, 0u);
  // A full list of ids of creatures long gone starts again rather than writing past its end.
  hero->lastTargetMode = 0;
  for (int i = 0; i < TARGETED_IDS_MAX; i++) hero->targetedIds[i] = 90000u + uint32_t(i);
  hero->targetedCount = TARGETED_IDS_MAX;
  cycleTarget(hero, 0);
  EXPECT_EQ(hero->targetedCount, 1);
  EXPECT_EQ(body->targetId, near->uniqueId);

  run(22, {0});
  EXPECT_EQ(body->targetId, 0u);
  EXPECT_EQ(hero->targetedCount, 0);
}

TEST_F(CommandWorld, TargetUnderTheMouse) {
  bicho* walker = creatureAt(400, 240, 1);
  walker->typeCopy.moveType = 1;
  bicho* flyer = creatureAt(600, 100, 1);
  flyer->typeCopy.moveType = 2;
  // Mouse positions lie 64 below room positions, hence the added 64. This point is 10 right of the
  // walker and 20 above its position.
  targetUnderMouse(hero, 410, 240 + 64 - 20);
  EXPECT_EQ(body->targetId, walker->uniqueId);
  // For the flyer, 16 below its position still hits and 17 no longer does.
  targetUnderMouse(hero, 590, 100 + 64 + 16);
  EXPECT_EQ(body->targetId, flyer->uniqueId);
  targetUnderMouse(hero, 590, 100 + 64 + 17);  // nothing there: the target stays
  EXPECT_EQ(body->targetId, flyer->uniqueId);
  // With -1, command 23 takes the position from the game view's mouse instead of from its
  // arguments.
  theGameView.mouseX = 400;
  theGameView.mouseY = 240 + 64;
  run(23, {-1});
  EXPECT_EQ(body->targetId, walker->uniqueId);
}

// The arguments of command 10 are the wanted type id, the bag index of the payment, a quantity and
// the price. Paying 10 of 100 points leaves 90, and the amount is also added to the hero's spent
// points.
TEST_F(CommandWorld, BuyingWithChallengePointsAndSelling) {
  int16_t pay = give(hero, points, 100);
  int32_t price = shopBuyPrice(shopItem, 1, false, false);
  ASSERT_EQ(price, 10);
  run(10, {1500, pay, 1, int16_t(price)});
  EXPECT_EQ(entry(hero, pay).quantity, 90);
  EXPECT_EQ(hero->head.challengePointsSpent, 10);
  item* bought = findItemByTypeId(&hero->items, 1500);
  ASSERT_NE(bought, nullptr);
  EXPECT_EQ(bought->quality, 100);
  EXPECT_EQ(seat0->resync, 1);
  EXPECT_EQ(seat0->queue.kinds[0], MESSAGE_KIND_TEXT);
  EXPECT_EQ(uint32_t(seat0->queue.extras[0]), 0xFFFF00u);
  EXPECT_EQ(r->sounds.count, 1);

  // A sale: the whole stack for at most its sell price.
  int16_t arrows = give(hero, arrow, 30);
  int32_t sell = shopSellPrice(&entry(hero, arrows));
  ASSERT_EQ(sell, 20);
  // A sale uses the same command the other way round: 20 tokens are the goods, and the whole stack
  // of 30 arrows is the price.
  run(10, {ITEM_TYPE_TOKEN, arrows, int16_t(sell), 30});
  EXPECT_EQ(findItemByTypeId(&hero->items, 1030), nullptr);
  ASSERT_NE(findItemByTypeId(&hero->items, ITEM_TYPE_TOKEN), nullptr);
  EXPECT_EQ(findItemByTypeId(&hero->items, ITEM_TYPE_TOKEN)->quantity, 20);
}

// Each case breaks one rule of a purchase or a sale, and nothing may change: the bag, the points
// spent and the resync flag stay as they were, and the log grows by one line.
TEST_F(CommandWorld, BuysTheShopWouldNotMakeAreRefused) {
  itemType& dear = addType(1501, "corona", 3);
  dear.basePrice = 1000;
  dear.priceCurrency = points;
  int16_t pay = give(hero, points, 100);
  int16_t arrows = give(hero, arrow, 30);
  int16_t blade = give(hero, sword);
  // Several cases sit right beside a limit: 101 against the 100 points held, a sale for 21 where
  // the stack sells for 20, and a bag index equal to the item count, one past the last entry.
  struct Case {
    const char* what;
    std::vector<int16_t> args;
  } cases[] = {
      {"price 0", {1500, pay, 1, 0}},
      {"price -5", {1500, pay, 1, -5}},
      {"price above the paying entry", {1500, pay, 1, 101}},
      {"below the lowest shop price", {1500, pay, 1, 6}},
      {"the level x 30 of page 532", {1501, pay, 1, int16_t(30 * hero->head.level)}},
      {"an unknown type", {4242, pay, 1, 20}},
      {"quantity 0", {1500, pay, 0, 20}},
      {"paid with a sword", {1500, blade, 1, 1}},
      {"gold is not this type's currency", {1000, pay, 1, 50}},
      {"a sale of part of a stack", {ITEM_TYPE_TOKEN, arrows, 5, 10}},
      {"a sale above the sell price", {ITEM_TYPE_TOKEN, arrows, 21, 30}},
      {"a bag index past the bag", {1500, int16_t(hero->items.count), 1, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    size_t logged = droppedLines();
    int32_t count = hero->items.count;
    seat0->resync = 0;
    message(seat0, {{10, c.args}});
    EXPECT_EQ(hero->items.count, count);
    EXPECT_EQ(entry(hero, pay).quantity, 100);
    EXPECT_EQ(entry(hero, arrows).quantity, 30);
    EXPECT_EQ(hero->head.challengePointsSpent, 0);
    EXPECT_EQ(seat0->resync, 0);
    EXPECT_EQ(droppedLines(), logged + 1);
  }
}

// Command 19 needs a pet item in state ITEM_HELD_FOR_BODY and one spark or potion. On success it
// returns false, which ends the message, and one of the two payment items is used up. Paying with
// the potion also leaves an empty bottle, type 2032.
TEST_F(CommandWorld, ReviveSpendsASparkOrAPotion) {
  struct Case {
    const char* what;
    itemType* payment;
    int32_t petState;
    bool revives;
  } cases[] = {
      {"a spark of life", spark, ITEM_HELD_FOR_BODY, true},
      {"a resurrection potion", revive, ITEM_HELD_FOR_BODY, true},
      {"neither", nullptr, ITEM_HELD_FOR_BODY, false},
      {"a pet that is not down", spark, ITEM_CARRIED, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hero->items.count = 0;
    // Pets revived by an earlier case are set to gone, so countPets starts from zero for the next
    // one.
    for (int i = 0; i < r->bichos.count; i++)
      if (r->bichos.bichos[i] != body) r->bichos.bichos[i]->state = BICHO_GONE;
    int16_t whistle = give(hero, pet);
    entry(hero, whistle).state = c.petState;
    if (c.payment) give(hero, c.payment, 2);
    seat0->resync = 0;
    bool goesOn = run(19, {whistle});
    EXPECT_EQ(goesOn, !c.revives);
    EXPECT_EQ(countPets(), c.revives ? 1 : 0);
    EXPECT_EQ(entry(hero, whistle).state, c.revives ? ITEM_CARRIED : c.petState);
    EXPECT_EQ(seat0->resync, c.revives ? 1 : 0);
    if (c.payment) {
      EXPECT_EQ(findItemByTypeId(&hero->items, c.payment->id)->quantity, c.revives ? 1 : 2);
    }
    EXPECT_EQ(findItemByTypeId(&hero->items, 2032) != nullptr, c.revives && c.payment == revive);
  }
}

// Level 0, quality 0 and modifier 0 give a price of 50. With 40 coins the repair is refused with a
// text and nothing is taken; with 60 it leaves 10 and brings the quality to 100.
TEST_F(CommandWorld, RepairCostsItsServicePriceInCoins) {
  sword->level = sword->levelMulti = 0;
  int16_t blade = give(hero, sword);
  entry(hero, blade).quality = 0;
  entry(hero, blade).modifier = 0;
  ASSERT_EQ(getServiceCost(sword, 0, 0), 50u);
  int16_t coins = give(hero, coin, 40);
  run(26, {blade});
  EXPECT_EQ(entry(hero, coins).quantity, 40);
  EXPECT_EQ(entry(hero, blade).quality, 0);
  EXPECT_EQ(seat0->queue.kinds[0], MESSAGE_KIND_TEXT);
  EXPECT_EQ(uint32_t(seat0->queue.extras[0]), 0xFF8080u);
  EXPECT_EQ(seat0->resync, 0);
  entry(hero, coins).quantity = 60;
  run(26, {blade});
  EXPECT_EQ(entry(hero, coins).quantity, 10);
  EXPECT_EQ(entry(hero, blade).quality, 100);
  EXPECT_EQ(seat0->resync, 1);
}

// Seat 0 is the host's own and seat 1 is the client sending the commands. The dropped commands
// must leave the guest's bag, quests, target and resync flag alone.
TEST_F(CommandWorld, AClientsBadArgumentsAreDroppedOnTheHost) {
  gameMode = 1;
  player* client = addPlayer(&players);
  prota* guest = createPlayer(0, u"Guest", 1, 1, 0, 260, 240);
  bindPlayerProta(client, guest);
  bicho* other = creatureAt(300, 240, 1);
  int16_t blade = give(guest, sword);
  int16_t pick = give(guest, tool);
  give(guest, potion, 3);
  // With two quests, index 2 is the first invalid one; it is used below for commands 14 and 8.
  for (int i = 0; i < 2; i++) {
    questType& q = questTypes.records[questTypes.count++];
    q.id = 20 + i;
    guest->story.log.active[i].type = &q;
  }
  guest->story.log.activeCount = 2;
  // Serves as an index one past the last entry in the cases, and as the expected bag size after
  // them.
  int16_t count = int16_t(guest->items.count);
  // Use cells -1 and 126 lie just outside the range: six rows of 21 cells end at 125. Commands 17
  // and 19 get a valid index, but it points at a sword.
  std::vector<Command> cases[] = {
      {{1, {-1, 0}}},   {{1, {count, 0}}}, {{3, {600, 1}}},   {{13, {0, count}}}, {{26, {-1}}},
      {{14, {2}}},      {{8, {2}}},        {{15, {-1}}},      {{1, {pick, -1}}},  {{1, {pick, 126}}},
      {{17, {blade}}},  {{19, {blade}}},   {{23, {-1}}},      {{4, {24}}},        {{24, {-3}}},
  };
  // The host's mouse is placed on a creature, so command 23 with -1 would give the guest a target
  // if the host's mouse were used for a client.
  theGameView.mouseX = 300;
  theGameView.mouseY = 240 + 64;
  other->typeCopy.moveType = 1;
  for (const std::vector<Command>& c : cases) {
    SCOPED_TRACE(c[0].number);
    size_t logged = droppedLines();
    client->resync = 0;
    message(client, c);
    EXPECT_EQ(guest->items.count, count);
    EXPECT_EQ(guest->items.items[0].type, sword);
    EXPECT_EQ(guest->story.log.activeCount, 2);
    EXPECT_EQ(guest->creature->targetId, 0u);
    EXPECT_EQ(guest->creature->itemInUse, nullptr);
    EXPECT_EQ(client->resync, 0);
    // Asks for at least one new line, while the shop test asks for exactly one.
    EXPECT_GT(droppedLines(), logged);
  }
  // The log line carries the seat, the command number, the kind of argument and the refused value.
  EXPECT_NE(inputLog().find("dropped message: seat 1: command 14: quest index (2)"), std::string::npos);
}

}  // namespace
