// The save game file: round trips of a character and its world in both modes, the sections each
// mode writes, the refusal of damaged files without a change to anything, safe slot writes, the
// slot list and the start positions.
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/alloc.h"
#include "engine/files/file.h"
#include "engine/files/packed.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/equipment.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/quest_types.h"
#include "game/rules/characters/save_game.h"
#include "game/rules/characters/save_slots.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/characters/mp_records.h"
#include "game/session/multiplayer/web_lobby.h"
#include "game/rules/stream/chunk_tags.h"
#include "game/session/shell/config.h"
#include "game/session/loop/game.h"
#include "game/session/shell/game_view.h"
#include "game/session/shell/world_build.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/world_map.h"
#include "tests/rules/characters/save_fixture.h"
#include "tests/common/sample_content.h"
#include "tests/common/test_support.h"

namespace {

// Drives the save code through a live world: a test builds a game, saves it, starts another game
// so that the globals hold other values, loads, and compares. Most checks read the shared globals
// the rest of the game uses, such as players, lostItems, gameOptions and the slot lists, so the
// game started between save and load is what proves a value came from the file. Damage is made by
// unpacking a good save, patching bytes beside a section tag and packing it again. Background
// saves go through a start, a wait and a take of the answer.
struct SaveGame : SaveWorldTest {};

// A potion stack of the bag by quantity; null when none.
const item* potionOf(const prota* p, int quantity) {
  for (int i = 0; i < p->items.count; i++) {
    const item& it = p->items.items[i];
    if (itemTypeIdOf(&it) == 2000 && it.quantity == quantity) return &it;
  }
  return nullptr;
}

TEST_F(SaveGame, SinglePlayerRoundTripGivesEveryFieldBack) {
  newGame();
  // The returned record holds what the checks can't write as constants: the sword's instance id,
  // the world seed, the body's position and the follower's type.
  DressedCharacter d = dressCharacter();
  ASSERT_EQ(saveGame(0, 0, 0), SAVE_DONE);
  std::vector<std::string> tags = walkSaveTags(slotImage(0, 0), 0);
  // The order is part of the format. An upper-case tag opens a section and its lower-case twin
  // closes it, so QUST lies inside HIST and everything from POSI to warp inside PRTA. GSAV and the
  // four SCUT blocks have no closing tag.
  const std::vector<std::string> expected = {"GSAV", "CONF", "conf", "SAIS", "RSAI", "rsai", "sais", "PRTA",
                                             "POSI", "posi", "SKIL", "skil", "ITMS", "itms", "SCUT", "SCUT",
                                             "SCUT", "SCUT", "HIST", "QUST", "qust", "hist", "STAD", "stad",
                                             "LOGR", "logr", "WARP", "warp", "prta", "LOST", "lost", "MORP",
                                             "morp", "SAFE", "safe", "NOTE", "note", "ALIE", "alie", "FOLL",
                                             "foll"};
  EXPECT_EQ(tags, expected);

  newGame();
  // The seed, the options and the difficulty are globals, so they are set to other values here;
  // otherwise the ones left from before the save could pass for loaded ones.
  worldRandomValue = 1;
  for (int i = 1; i <= 5; i++) gameOptions[i] = 0;
  difficulty = 0;
  applyGameOptions();
  ASSERT_EQ(loadGame(0, 0, nullptr, 0), 1);
  prota* p = players.seats[0].protaPtr;
  bicho* body = p->creature;
  EXPECT_EQ(wcompare(p->head.name, u"Ilse"), 0);
  EXPECT_EQ(p->head.level, 7);
  // The time is a float kept in an integer array, so its bits are copied out; a plain conversion
  // of the integer would give a different number.
  float playTime;
  std::memcpy(&playTime, &p->estadisticas[1], 4);
  EXPECT_FLOAT_EQ(playTime, 3723.5f);
  EXPECT_EQ(p->estadisticas[2], 42);
  EXPECT_EQ(difficulty, 2);
  EXPECT_EQ(worldRandomValue, d.worldSeed);
  EXPECT_EQ(gameOptions[1], 1);
  EXPECT_EQ(gameOptions[2], 1);
  EXPECT_EQ(gameOptions[3], 0);
  EXPECT_EQ(gameOptions[4], 1);
  EXPECT_EQ(easyDamage, 1u);
  EXPECT_EQ(p->head.skillPoints, 9);
  EXPECT_EQ(p->head.experience, 1234);
  EXPECT_EQ(p->head.skills[3], 4);
  EXPECT_EQ(p->head.skills[14], 2);
  EXPECT_EQ(p->head.bagCapacity, 12);
  EXPECT_EQ(p->items.kind1Limit, 120);
  EXPECT_FLOAT_EQ(p->savedFloat, 2.25f);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->hp, float(body->maxHp)) << "a loaded character starts with full health";
  EXPECT_EQ(p->currentRoom, getRoom(&rooms, 6, 7, 0));
  EXPECT_FLOAT_EQ(body->x, d.x);
  EXPECT_FLOAT_EQ(body->y, d.y);

  // The sword is found by type id, then checked by instance id: the shortcut and the morphed item
  // further down refer to that same instance, so a load that numbered items afresh would break
  // both links.
  const item* sword = findItemByTypeId(&p->items, 1000);
  ASSERT_NE(sword, nullptr);
  EXPECT_EQ(sword->modifier, 3);
  EXPECT_EQ(sword->quality, 105);
  EXPECT_EQ(sword->instanceId, d.swordId);
  EXPECT_EQ(sword->state, ITEM_WORN);
  // Both stacks have type 2000 and are told apart by quantity, so a load that merged them into one
  // stack of 25 would fail here.
  EXPECT_NE(potionOf(p, 20), nullptr);
  EXPECT_NE(potionOf(p, 5), nullptr);
  EXPECT_EQ(p->shortcutsA.count, 2);
  EXPECT_EQ(p->shortcutsA.codes[1], 22);
  EXPECT_EQ(p->shortcutsA.typeIds[1], 2000);
  EXPECT_EQ(p->shortcutsA.itemIds[0], d.swordId);
  EXPECT_EQ(p->shortcutsB.count, 1);
  EXPECT_EQ(p->shortcutsB.codes[0], 31);
  EXPECT_EQ(p->shortcutsA.changed, 1u);

  const questLog& log = p->story.log;
  ASSERT_EQ(log.activeCount, 1);
  ASSERT_NE(log.active[0].type, nullptr);
  EXPECT_EQ(log.active[0].type->id, 2);
  EXPECT_EQ(log.active[0].counters[1], 1);
  EXPECT_EQ(log.active[0].tracked, 1);
  EXPECT_EQ(log.active[0].mark, 1);
  ASSERT_EQ(log.doneCount, 2);
  EXPECT_EQ(log.done[0], 1);
  EXPECT_EQ(log.done[1], 7);
  // Slot 17 was given step 5 and slot 16 still reads -1, so the steps come back at their own index
  // and an unused slot stays unused.
  EXPECT_EQ(p->story.slots[17][0], 5);
  EXPECT_EQ(p->story.slots[16][0], -1);
  EXPECT_EQ(p->story.slots[17][1], 0) << "the timer is not kept: the script starts its step afresh";
  // The map of visited rooms has one word per row and level, with one bit per column: room (6, 7,
  // 0) is word 7 * MAP_LEVELS + 0, bit 6.
  EXPECT_EQ(p->visited[7 * MAP_LEVELS], 1u << 6);

  EXPECT_EQ(p->estadisticas[ESTADISTICAS_KILLS + 1], 4);
  EXPECT_EQ(p->estadisticas[ESTADISTICAS_KILLS + 2], 1);
  // The last creature type is checked as well as the first ones, so the kill counters must come
  // back up to the end of the type table.
  EXPECT_EQ(p->estadisticas[ESTADISTICAS_KILLS + bichoTypes.count - 1], 9);
  EXPECT_EQ(p->estadisticas[7], 14);
  EXPECT_EQ(p->estadisticas[19], 19);
  EXPECT_EQ(p->estadisticas[24], 24);
  EXPECT_EQ(p->estadisticas[12], 12);
  EXPECT_EQ(logroFlag(p, 3), 1);
  EXPECT_EQ(logroFlag(p, 40), 1);
  EXPECT_EQ(logroFlag(p, 4), 0);
  EXPECT_EQ(p->head.challengePointsSpent, 30);
  // Each word has its own value, 100, 101 and so on, so a shifted or swapped word would show.
  for (int i = 0; i < PROTA_WARP_WORDS; i++) EXPECT_EQ(p->warp[i], 100 + i);

  // The item lying in another loaded room and the stash's item are now the world's lists.
  ASSERT_EQ(lostItems.count, 1);
  EXPECT_EQ(itemTypeIdOf(&lostItems.items[0]), 1010);
  // The morphed entry carries the worn sword's instance id, which ties the two lists together
  // after the load.
  ASSERT_EQ(morphedItems.count, 1);
  EXPECT_EQ(morphedItems.items[0].instanceId, d.swordId);
  const itemList& safe = players.seats[0].safeItems;
  ASSERT_EQ(safe.count, 2);
  EXPECT_EQ(itemTypeIdOf(&safe.items[0]), 1020);
  EXPECT_EQ(itemTypeIdOf(&safe.items[1]), 1030);
  EXPECT_FLOAT_EQ(safe.items[1].x, 640);

  // Notes lie in one flat array by row and then column: this is row 3, column 9.
  const wchar* note = theGameView.mapNotes[3 * MAP_NOTE_COLS + 9];
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(wcompare(note, u"Rats below"), 0);
  // The follower is looked up by its master's id, which has to be the id of the body as it is
  // after the load, so this also checks that the bond between the two holds.
  const bicho* follower = nullptr;
  for (int i = 0; i < p->currentRoom->bichos.count; i++)
    if (p->currentRoom->bichos.bichos[i]->masterId == body->uniqueId) follower = p->currentRoom->bichos.bichos[i];
  ASSERT_NE(follower, nullptr);
  // Unlike the character, who gets full health on loading, the follower keeps the health it was
  // saved with.
  EXPECT_EQ(follower->hp, 37);
  EXPECT_EQ(follower->type, &bichoTypes.records[d.followerType]);
  // Marked types are held in memory as indexes into the item table, so they are compared through
  // the id of the record they lead to.
  ASSERT_EQ(p->head.markedTypeCount, 2);
  EXPECT_EQ(itemTypes.records[p->head.markedTypes[0]].id, 2000);
  EXPECT_EQ(itemTypes.records[p->head.markedTypes[1]].id, 1030);
  const saiPlacementList& lamps = theWorldMap.sais[roomIndex(6, 7, 0)];
  ASSERT_GE(lamps.count, 1);
  EXPECT_EQ(lamps.items[0].state, 1) << "the opened sai stays open";
}

TEST_F(SaveGame, MultiplayerWritesItsOwnSectionsAndReplacesAZeroUniqueId) {
  hostGame();
  player& seat = players.seats[0];
  prota* p = seat.protaPtr;
  // A seat without an id can't be told from another in the slot list, so the save has to fill in a
  // zero before it writes.
  seat.playerUniqueId = 0;
  seat.mapFlags[0][0] = 1;   // 77182
  seat.mapFlags[2][1] = 1;   // 91726
  seat.mapFlags[47][0] = 1;  // no map id there: not written
  p->head.helpFlags[5] = 1;
  wcopy(p->head.name, PROTA_NAME_MAX + 1, u"Host");
  ASSERT_EQ(saveGame(4, 0, 0), SAVE_DONE);
  EXPECT_NE(seat.playerUniqueId, 0) << "the clock gave the seat its id";
  // Against the single player list, CONF, SAIS, POSI, HIST with its QUST, LOGR, WARP, LOST and
  // NOTE are absent, while CMAP and HELP are added. The order of the shared sections is the same.
  const std::vector<std::string> expected = {"GSAV", "CMAP", "cmap", "PRTA", "SKIL", "skil", "ITMS",
                                             "itms", "SCUT", "SCUT", "SCUT", "SCUT", "STAD", "stad",
                                             "prta", "MORP", "morp", "SAFE", "safe", "ALIE", "alie",
                                             "FOLL", "foll", "HELP", "help"};
  EXPECT_EQ(walkSaveTags(slotImage(1, 4), 1), expected);

  // The slot list is read from the file on disk, so these checks show what was written and not
  // what the seat holds: flag 47 is still 1 in the seat but comes back as 0.
  readSaveSlots(&mpSaveSlots, 1);
  const t_saveSlot& slot = mpSaveSlots.slots[4];
  ASSERT_EQ(slot.used, 1u);
  EXPECT_EQ(slot.uniqueId, seat.playerUniqueId);
  EXPECT_EQ(slot.mapFlags[0][0], 1);
  EXPECT_EQ(slot.mapFlags[2][1], 1);
  EXPECT_EQ(slot.mapFlags[47][0], 0);
  EXPECT_EQ(wcompare(slot.name, u"Host"), 0);

  // The id is copied before the next game is hosted, since the seat it is read from is set up
  // again there.
  int32_t id = seat.playerUniqueId;
  hostGame();
  ASSERT_EQ(loadGame(4, 0, nullptr, 0), 1);
  EXPECT_EQ(players.seats[0].playerUniqueId, id);
  EXPECT_EQ(players.seats[0].mapFlags[2][1], 1);
  EXPECT_EQ(players.seats[0].protaPtr->head.helpFlags[5], 1);
  EXPECT_EQ(players.seats[0].protaPtr->head.skills[SKILL_REQUIREMENT], 99);
}

TEST_F(SaveGame, LoadingReadsTheCharacterFromABufferToo) {
  newGame();
  dressCharacter();
  // With the last argument at 1 the packed save goes to gameCore.keptSave instead of a slot file.
  ASSERT_EQ(saveGame(0, 0, 1), SAVE_DONE);
  ASSERT_NE(gameCore.keptSave, nullptr);
  // The bytes are copied so that the load reads a buffer of the test's own, whatever the new game
  // does to the kept one.
  std::vector<uint8_t> kept(gameCore.keptSave, gameCore.keptSave + gameCore.keptSaveSize);
  EXPECT_EQ(gameCore.keptSaveSlot, 0);
  EXPECT_FALSE(std::filesystem::exists("save/game_0.sav")) << "kept in memory only";
  newGame();
  ASSERT_EQ(loadGame(0, 0, kept.data(), int(kept.size())), 1);
  EXPECT_EQ(wcompare(players.seats[0].protaPtr->head.name, u"Ilse"), 0);
  // The kept buffer belongs to the game's allocator and is released here. The pointer is cleared
  // too, so that nothing later reads or frees it again.
  pfree2(gameCore.keptSave, 0);
  gameCore.keptSave = nullptr;
}

TEST_F(SaveGame, TheEdgeCasesOfLoading) {
  // XP below 0, a stash item outside the room, the old items 314 and 515, and a name that fills
  // its 16 bytes.
  newGame();
  prota* p = players.seats[0].protaPtr;
  p->head.experience = -5;
  // One 314 and two 515 go into the bag: loading drops the 314 and just one of the 515, so one 515
  // must be left.
  giveItemByName(&p->items, "viejo 314", 0, 0, 1);
  giveItemByName(&p->items, "viejo 515", 0, 0, 1);
  giveItemByName(&p->items, "viejo 515", 0, 0, 1);
  item stray;
  initItem(&stray, findItemType(1020), 5, 300);
  addToItemList(&players.seats[0].safeItems, &stray, 0);
  ASSERT_EQ(saveGame(0, 0, 0), SAVE_DONE);
  std::vector<uint8_t> content = slotImage(0, 0);
  // The name starts right after the four bytes of the tag. Filling all 16 bytes leaves no
  // terminator, so the reader has to end the name itself.
  std::memset(&content[findTag(content, "PRTA") + 4], 'N', 16);
  // Packing with true adds a footer that matches the patched content, so the load gets past the
  // sum and meets the unterminated name.
  writeBytes("save/game_0.sav", packSaveContent(content, true));
  newGame();
  ASSERT_EQ(loadGame(0, 0, nullptr, 0), 1);
  p = players.seats[0].protaPtr;
  EXPECT_EQ(p->head.experience, 0);
  const itemList& safe = players.seats[0].safeItems;
  ASSERT_EQ(safe.count, 1);
  // The stray item is moved to a fixed spot, not clamped to the nearest edge: (5, 300) becomes
  // (800, 400), with y changed too.
  EXPECT_FLOAT_EQ(safe.items[0].x, 800);
  EXPECT_FLOAT_EQ(safe.items[0].y, 400);
  EXPECT_EQ(findItemByTypeId(&p->items, 314), nullptr);
  int left515 = 0;
  for (int i = 0; i < p->items.count; i++) left515 += itemTypeIdOf(&p->items.items[i]) == 515;
  EXPECT_EQ(left515, 1) << "only the first 515 goes";
  EXPECT_EQ(wlen(p->head.name), PROTA_NAME_MAX) << "a name without its end is cut";
  EXPECT_EQ(p->head.name[0], u'N');
}

TEST_F(SaveGame, ALevelAboveTheCapLoadsAsAFreshLevelTenOfTheMode) {
  hostGame();
  prota* p = players.seats[0].protaPtr;
  // Level, points and skills are all given values the reset must overwrite: 3 points become 52,
  // and skills 4 and 15 lose their 9 and 6.
  p->head.level = 24;
  p->head.skillPoints = 3;
  p->head.skills[4] = 9;
  p->head.skills[15] = 6;
  ASSERT_EQ(saveGame(2, 0, 0), SAVE_DONE);
  hostGame();
  ASSERT_EQ(loadGame(2, 0, nullptr, 0), 1);
  p = players.seats[0].protaPtr;
  EXPECT_EQ(p->head.level, 10);
  EXPECT_EQ(p->head.skillPoints, 52);
  // The first 12 skills restart at 1, except SKILL_REQUIREMENT, which holds 99. From 12 on,
  // multiplayer uses 0 where single player uses SKILL_UNLEARNED.
  for (int s = 0; s < 12; s++) EXPECT_EQ(p->head.skills[s], s == SKILL_REQUIREMENT ? 99 : 1) << s;
  for (int s = 12; s < PROTA_SKILLS; s++) EXPECT_EQ(p->head.skills[s], 0) << s;

  // Single player keeps its unlearned skills unlearned.
  gameMode = 0;
  newGame();
  p = players.seats[0].protaPtr;
  p->head.level = 30;
  p->head.skills[15] = 6;
  ASSERT_EQ(saveGame(2, 0, 0), SAVE_DONE);
  newGame();
  ASSERT_EQ(loadGame(2, 0, nullptr, 0), 1);
  p = players.seats[0].protaPtr;
  EXPECT_EQ(p->head.level, 10);
  EXPECT_EQ(p->head.skillPoints, 52);
  for (int s = 12; s < PROTA_SKILLS; s++) EXPECT_EQ(p->head.skills[s], SKILL_UNLEARNED) << s;
}

TEST_F(SaveGame, AnEnemyBesideTheLoadedCharacterGoesASleepingBossAndAFarFoeStay) {
  newGame();
  // The save holds the start position of a new game, so the loaded character stands where the next
  // new game's character stands, and the offsets below are distances from it.
  ASSERT_EQ(saveGame(0, 0, 0), SAVE_DONE);
  newGame();
  prota* p = players.seats[0].protaPtr;
  room* r = p->currentRoom;
  int32_t rat = findBichoType(&bichoTypes, "rata gris", 1);
  const int32_t x = int32_t(p->creature->x), y = int32_t(p->creature->y);
  // The three differ in one respect at a time: the awake one is 60 away, the sleeping one is on
  // the very spot and yet must stay, so its state is what spares it, and the far one is awake but
  // 520 away.
  bicho* awake = addNewBicho(&r->bichos, x + 60, y, rat);
  bicho* asleep = addNewBicho(&r->bichos, x, y, rat);
  // Across the same open floor, but far from the character (as the wizard at the far end of
  // his room).
  bicho* far = addNewBicho(&r->bichos, x + 520, y, rat);
  ASSERT_TRUE(awake && asleep && far);
  awake->roomIndex = asleep->roomIndex = far->roomIndex = roomSlotIndex(r);
  asleep->state = BICHO_BOSS_ASLEEP;
  // The ids are taken before the load, because a creature that is removed leaves its pointer
  // unusable; afterwards each one is looked up by id.
  uint32_t awakeId = awake->uniqueId, asleepId = asleep->uniqueId, farId = far->uniqueId;
  ASSERT_EQ(loadGame(0, 0, nullptr, 0), 1);
  EXPECT_EQ(getRoomBicho(&r->bichos, awakeId, 0), nullptr);
  EXPECT_NE(getRoomBicho(&r->bichos, asleepId, 0), nullptr);
  EXPECT_NE(getRoomBicho(&r->bichos, farId, 0), nullptr);
}

TEST_F(SaveGame, ADefaultLevelGameHasNothingToSave) {
  hostGame();
  mainMenu.arcadeMap = 1;
  EXPECT_EQ(saveGame(0, 0, 0), SAVE_NOTHING);
  EXPECT_FALSE(std::filesystem::exists("save/game_mp_0.sav"));
  // The same refusal through the frame's path: updatePlayers acts on the request, and SAVE_NOTHING
  // has to end it as a finished save would, or the seat would ask again on each update.
  players.seats[0].saveState = SEAT_SAVE_NOW;
  updatePlayers(&players);
  EXPECT_EQ(players.seats[0].saveState, SEAT_SAVE_IDLE) << "no retry of a save that has nothing to do";
  // The menu state is a global, so it is put back for whatever runs next.
  mainMenu.arcadeMap = 0;
}

// ---- refusals ----

struct Damage {
  const char* name;
  // Takes the unpacked content of a good save and returns the complete bytes to put on disk. A
  // plain function pointer is enough because the lambdas in the table capture nothing.
  std::vector<uint8_t> (*make)(const std::vector<uint8_t>& content);
};

// A damaged content repacked as the game packs it, with a footer that matches unless the case
// says otherwise.
std::vector<uint8_t> sealed(std::vector<uint8_t> content) { return packSaveContent(content, true); }

// The first three cases break the packed bytes or the footer; the others carry a matching footer,
// so the check of the value itself has to refuse them. Offsets count bytes after an opening tag or
// back from a closing one: in NOTE, 4 is the row and 12 the text length, and 4 back from skil is
// the bag capacity. 0x7F800000 is the bit pattern of a float's plus infinity, which an ordinary
// read would accept as a number.
const Damage DAMAGES[] = {
    {"flipped byte in the packed body",
     [](const std::vector<uint8_t>& c) {
       std::vector<uint8_t> file = packSaveContent(c, true);
       // An exclusive or with a non-zero value is certain to change the byte, whatever it held.
       file[file.size() / 3] ^= 0x5A;
       return file;
     }},
    {"footer sum off by one",
     [](const std::vector<uint8_t>& c) {
       std::vector<uint8_t> content = c;
       // The footer is added by hand and then spoiled, so the packing is called with false; with
       // true it would add a second, matching footer after the bad one.
       appendFooter(content);
       content.back() ^= 1;
       return packSaveContent(content, false);
     }},
    {"file cut in half",
     [](const std::vector<uint8_t>& c) {
       std::vector<uint8_t> file = packSaveContent(c, true);
       file.resize(file.size() / 2);
       return file;
     }},
    {"content cut in half under a good footer",
     [](const std::vector<uint8_t>& c) { return sealed(std::vector<uint8_t>(c.begin(), c.begin() + c.size() / 2)); }},
    {"ITMS count 600", [](const std::vector<uint8_t>& c) { return sealed(patchAfterTag(c, "ITMS", 0, 600)); }},
    {"ITMS count past the bytes left", [](const std::vector<uint8_t>& c) { return sealed(patchAfterTag(c, "ITMS", 0, 0x7FFFFFFF)); }},
    {"NOTE row 16", [](const std::vector<uint8_t>& c) { return sealed(patchAfterTag(c, "NOTE", 4, 16)); }},
    {"STAD type 400", [](const std::vector<uint8_t>& c) { return sealed(patchAfterTag(c, "STAD", 104, 400)); }},
    {"version 60", [](const std::vector<uint8_t>& c) { return sealed(patchAfterTag(c, "GSAV", 0, 60)); }},
    {"unknown quest id", [](const std::vector<uint8_t>& c) { return sealed(patchAfterTag(c, "QUST", 4, 200)); }},
    {"NOTE length 0", [](const std::vector<uint8_t>& c) { return sealed(patchAfterTag(c, "NOTE", 12, 0)); }},
    {"bag capacity 21", [](const std::vector<uint8_t>& c) { return sealed(patchBeforeTag(c, "skil", 4, 21)); }},
    {"level 0", [](const std::vector<uint8_t>& c) { return sealed(patchBeforeTag(c, "skil", 16, 0)); }},
    {"RSAI x 16", [](const std::vector<uint8_t>& c) { return sealed(patchByteAfterTag(c, "RSAI", 0, 16)); }},
    {"body at an infinite x", [](const std::vector<uint8_t>& c) { return sealed(patchBeforeTag(c, "posi", 8, 0x7F800000)); }},
    {"a tag out of place", [](const std::vector<uint8_t>& c) { return sealed(renameTag(c, "STAD", "STAX")); }},
};

TEST_F(SaveGame, DamagedFilesAreRefusedAndChangeNothing) {
  newGame();
  dressCharacter();
  ASSERT_EQ(saveGame(0, 0, 0), SAVE_DONE);
  const std::vector<uint8_t> content = slotImage(0, 0);
  // The untouched save has to load first, so that each refusal below can be put down to the
  // damage.
  ASSERT_EQ(loadGame(0, 0, nullptr, 0), 1) << "the good save reads";
  for (const Damage& d : DAMAGES) {
    SCOPED_TRACE(d.name);
    // Each case starts from a fresh game, so a change made by one refused load can't hide in the
    // values the next one compares with.
    newGame();
    const std::vector<uint8_t> bad = d.make(content);
    writeBytes("save/game_3.sav", bad);
    prota* p = players.seats[0].protaPtr;
    // A lost item is laid out so that the list isn't empty: a load that cleared the world before
    // checking the file would lose it.
    item lost;
    initItem(&lost, findItemType(1000), 100, 100);
    addToItemList(&lostItems, &lost, 0);
    const int32_t level = p->head.level, items = p->items.count, lostCount = lostItems.count;
    const float x = p->creature->x;
    const room* at = p->currentRoom;
    const int32_t seed = worldRandomValue, options = gameOptions[3];
    // A refusal returns 0, as a missing file does; saveRefused is what tells the two apart.
    EXPECT_EQ(loadGame(3, 0, nullptr, 0), 0);
    EXPECT_EQ(saveRefused, 1);
    EXPECT_EQ(p->head.level, level);
    // The file's character is called Ilse and the running one Brom, so a load that stopped halfway
    // would show in the name.
    EXPECT_EQ(wcompare(p->head.name, u"Brom"), 0);
    EXPECT_EQ(p->items.count, items);
    EXPECT_EQ(lostItems.count, lostCount);
    EXPECT_EQ(p->creature->x, x);
    EXPECT_EQ(p->currentRoom, at);
    EXPECT_EQ(worldRandomValue, seed);
    EXPECT_EQ(gameOptions[3], options);
    EXPECT_TRUE(std::filesystem::exists("save/game_3.sav"));

    readSaveSlots(&spSaveSlots, 0);
    EXPECT_EQ(spSaveSlots.slots[3].used, 0u) << "a damaged file shows as a free slot";
    // Slot 0 holds the good save, and slots 1 and 2 were not used, so 1 is the first free one
    // although 3 shows as free too.
    EXPECT_EQ(firstFreeSaveSlot(&spSaveSlots), 1);
    ASSERT_EQ(saveGame(3, 0, 0), SAVE_DONE) << "a new game may take the slot";
    EXPECT_EQ(readBytes("save/game_3.sav.damaged"), bad) << "the refused file is kept aside";
    // The copy set aside is removed so that the next case compares against its own.
    std::filesystem::remove("save/game_3.sav.damaged");
  }
}

TEST_F(SaveGame, AMissingFileIsNoRefusal) {
  newGame();
  EXPECT_EQ(loadGame(6, 0, nullptr, 0), 0);
  EXPECT_EQ(saveRefused, 0);
}

// ---- safe writes ----

TEST_F(SaveGame, AFailedWriteLeavesTheOldSaveWhole) {
  newGame();
  ASSERT_EQ(saveGame(1, 0, 0), SAVE_DONE);
  const std::vector<uint8_t> before = readBytes("save/game_1.sav");
  // The name is changed so that a write that got through would leave different bytes from the ones
  // read before.
  wcopy(players.seats[0].protaPtr->head.name, PROTA_NAME_MAX + 1, u"Changed");
  {
    // The folder cannot be written to: read-only for a user, and for the superuser, who writes
    // anywhere, a file-size limit that no save fits under.
    FileSizeLimit limit(16);
    ReadOnlyFolder folder("save");
    EXPECT_EQ(saveGame(1, 0, 0), SAVE_FAILED);
  }
  // The limits end with the block above, so the file is read back under normal conditions.
  EXPECT_EQ(readBytes("save/game_1.sav"), before);
  // A save is first written under a .tmp name; when that fails, the partial file must not stay
  // behind.
  EXPECT_FALSE(std::filesystem::exists("save/game_1.sav.tmp"));
}

// The save off the frame: the content is the world's at the call, the worker stores it (a
// damaged file there kept aside, as the synchronous save does), the answer is given once, one
// save runs at a time, and a store that fails says so.
TEST_F(SaveGame, ABackgroundSaveStoresTheCallsContentAndAnswersOnce) {
  newGame();
  wchar* name = players.seats[0].protaPtr->head.name;
  // Nine bytes of plain text stand in the slot, which can't be read as a save.
  writeBytes("save/game_1.sav", {'n', 'o', 't', ' ', 's', 'a', 'v', 'e', 'd'});
  wcopy(name, PROTA_NAME_MAX + 1, u"Worker");
  ASSERT_EQ(startBackgroundSave(1, 0), SAVE_PENDING);
  // Checked before any wait for the worker: the bad file is moved away by the call itself.
  EXPECT_TRUE(std::filesystem::exists("save/game_1.sav.damaged")) << "the damaged file is kept aside first";
  // The name changes after the call has returned, and the file must still say Worker, so the
  // content was taken during the call and the worker doesn't read the live world.
  wcopy(name, PROTA_NAME_MAX + 1, u"Later");
  finishBackgroundSave();
  EXPECT_EQ(takeBackgroundSaveResult(), SAVE_DONE);
  EXPECT_EQ(takeBackgroundSaveResult(), SAVE_NOTHING) << "answered once";
  EXPECT_FALSE(std::filesystem::exists("save/game_1.sav.tmp"));
  newGame();
  ASSERT_EQ(loadGame(1, 0, nullptr, 0), 1);
  EXPECT_EQ(wcompare(players.seats[0].protaPtr->head.name, u"Worker"), 0);

  // One at a time, in the order asked: the synchronous save after it waits for it, and the
  // worker's answer stays to be taken.
  wcopy(players.seats[0].protaPtr->head.name, PROTA_NAME_MAX + 1, u"First");
  ASSERT_EQ(startBackgroundSave(2, 0), SAVE_PENDING);
  wcopy(players.seats[0].protaPtr->head.name, PROTA_NAME_MAX + 1, u"Second");
  // Both saves go to slot 2. If the synchronous one didn't wait, the worker could store First over
  // Second, and the load below would find the older name.
  ASSERT_EQ(saveGame(2, 0, 0), SAVE_DONE);
  EXPECT_EQ(takeBackgroundSaveResult(), SAVE_DONE);
  ASSERT_EQ(loadGame(2, 0, nullptr, 0), 1);
  EXPECT_EQ(wcompare(players.seats[0].protaPtr->head.name, u"Second"), 0);

  const std::vector<uint8_t> before = readBytes("save/game_1.sav");
  {
    FileSizeLimit limit(16);
    ReadOnlyFolder folder("save");
    // The start still answers SAVE_PENDING, because the failure comes up in the worker's write and
    // is reported with the answer.
    ASSERT_EQ(startBackgroundSave(1, 0), SAVE_PENDING);
    finishBackgroundSave();
    EXPECT_EQ(takeBackgroundSaveResult(), SAVE_FAILED);
  }
  EXPECT_EQ(readBytes("save/game_1.sav"), before);
  // Slots run from 0 to SAVE_SLOT_COUNT - 1. One past the end is refused by the call, and since no
  // job was queued there is no answer to take afterwards.
  EXPECT_EQ(startBackgroundSave(SAVE_SLOT_COUNT, 0), SAVE_FAILED) << "no such slot: at once";
  EXPECT_EQ(takeBackgroundSaveResult(), SAVE_NOTHING);
}

// The worker finds the file of a slot it stored last; the call still looks at the file there
// when it is no longer the one stored (another program's, or a damaged one).
TEST_F(SaveGame, ABackgroundSaveIntoItsOwnFileStillChecksAFileThatReplacedIt) {
  newGame();
  // The second round is the one that finds the worker's own file in the slot, so any shortcut for
  // a known file is in use before the file is replaced.
  for (int round = 0; round < 2; round++) {
    ASSERT_EQ(startBackgroundSave(4, 0), SAVE_PENDING);
    finishBackgroundSave();
    ASSERT_EQ(takeBackgroundSaveResult(), SAVE_DONE) << "round " << round;
  }
  writeBytes("save/game_4.sav", {'d', 'a', 'm', 'a', 'g', 'e', 'd'});
  ASSERT_EQ(startBackgroundSave(4, 0), SAVE_PENDING);
  EXPECT_TRUE(std::filesystem::exists("save/game_4.sav.damaged")) << "the replaced file is kept aside first";
  finishBackgroundSave();
  EXPECT_EQ(takeBackgroundSaveResult(), SAVE_DONE);
  EXPECT_EQ(loadGame(4, 0, nullptr, 0), 1) << "the new save took its place";
  std::filesystem::remove("save/game_4.sav.damaged");
}

// The worker held inside its first store: every call meanwhile returns at once, and the store
// that runs is the only temporary file there.
struct HeldStore {
  // Guards held, inside and stored, which the worker and the test both touch. The members are
  // static because the hook is a plain function with no object of its own.
  static inline std::mutex lock;
  static inline std::condition_variable changed;
  static inline bool held = false, inside = false;
  static inline std::vector<std::string> stored;
  static inline int alongside = 0;
  // Runs on the worker for each store, with the path of the temporary file. It counts the .tmp
  // files in the folder, where the running store's own makes exactly one, so another count means
  // two stores overlapped.
  static void hook(const char* temp) {
    int temps = 0;
    for (const auto& e : std::filesystem::directory_iterator("save"))
      temps += e.path().extension() == ".tmp";
    std::unique_lock<std::mutex> l(lock);
    stored.push_back(std::filesystem::path(temp).filename().string());
    if (temps != 1) ++alongside;
    inside = true;
    changed.notify_all();
    // The condition is tested under the lock, so a stray wake-up doesn't let the store go on. Once
    // held is false, later stores pass straight through.
    changed.wait(l, [] { return !held; });
  }
};

TEST_F(SaveGame, SavesAskedWhileOneIsStoredWaitTheirTurnAndEachLands) {
  newGame();
  wchar* name = players.seats[0].protaPtr->head.name;
  // These are set before the hook is installed and before a save is started, so the worker isn't
  // reading them yet and the lock isn't needed.
  HeldStore::held = true;
  HeldStore::inside = false;
  HeldStore::stored.clear();
  HeldStore::alongside = 0;
  qv_fileHard::writeWholeFileHook = HeldStore::hook;
  int first = 0, second = 0, third = 0;
  wcopy(name, PROTA_NAME_MAX + 1, u"First");
  ASSERT_EQ(startBackgroundSave(1, 0, &first), SAVE_PENDING);
  {
    std::unique_lock<std::mutex> l(HeldStore::lock);
    // The wait ends after 60 seconds, so a worker that doesn't reach the store fails the test
    // instead of hanging it.
    ASSERT_TRUE(HeldStore::changed.wait_for(l, std::chrono::seconds(60), [] { return HeldStore::inside; }))
        << "the worker reached the first store";
  }
  wcopy(name, PROTA_NAME_MAX + 1, u"Second");
  ASSERT_EQ(startBackgroundSave(2, 0, &second), SAVE_PENDING) << "asked while the first is stored";
  wcopy(name, PROTA_NAME_MAX + 1, u"Third");
  // This is the second job for slot 1 in the same queue. It must not replace or join the first:
  // both are stored, and the later one ends up in the file.
  ASSERT_EQ(startBackgroundSave(1, 0, &third), SAVE_PENDING) << "the first one's slot again";
  EXPECT_EQ(takeBackgroundSaveResult(first), SAVE_PENDING);
  EXPECT_EQ(takeBackgroundSaveResult(third), SAVE_PENDING);
  {
    // Held is cleared under the lock, or the worker could test it, find it still true and go to
    // sleep just after the notice was sent.
    std::lock_guard<std::mutex> l(HeldStore::lock);
    HeldStore::held = false;
  }
  HeldStore::changed.notify_all();
  finishBackgroundSave();
  // The hook is taken out after the wait, when no store is left that could be calling it.
  qv_fileHard::writeWholeFileHook = nullptr;
  EXPECT_EQ(HeldStore::stored, (std::vector<std::string>{"game_1.sav.tmp", "game_2.sav.tmp", "game_1.sav.tmp"}))
      << "in the order asked";
  EXPECT_EQ(HeldStore::alongside, 0) << "one store at a time";
  // Each answer by its own ticket, once, in any order.
  EXPECT_EQ(takeBackgroundSaveResult(third), SAVE_DONE);
  EXPECT_EQ(takeBackgroundSaveResult(first), SAVE_DONE);
  EXPECT_EQ(takeBackgroundSaveResult(second), SAVE_DONE);
  // The ticket was answered just above, so asking with it again gives SAVE_NOTHING, not the old
  // result.
  EXPECT_EQ(takeBackgroundSaveResult(first), SAVE_NOTHING);
  for (const auto& [slot, expected] : {std::pair{1, u"Third"}, std::pair{2, u"Second"}}) {
    newGame();
    ASSERT_EQ(loadGame(slot, 0, nullptr, 0), 1) << slot;
    EXPECT_EQ(wcompare(players.seats[0].protaPtr->head.name, expected), 0) << slot;
  }
}

// What the worker writes and packs is byte for byte what the save on the frame wrote, once
// unpacked (the scramble's key differs each time).
TEST_F(SaveGame, TheWorkersBytesAreTheSynchronousSaves) {
  auto unpacked = [](std::vector<uint8_t> bytes) {
    int length = 0, error = 0;
    uint8_t* out = unpackBuffer(bytes.data(), int(bytes.size()), &length, "test", &error);
    // When the unpacking fails the pointer is null and the range is empty, so the caller gets an
    // empty vector.
    std::vector<uint8_t> content(out, out + (out ? length : 0));
    if (out) pfree2(out, 0);
    return content;
  };
  newGame();
  // The same world is written four ways with nothing changed in between: a file and a kept buffer
  // on the frame, then a file and a packed buffer from the worker. Any difference therefore comes
  // from the path taken.
  ASSERT_EQ(saveGame(3, 0, 0), SAVE_DONE);
  ASSERT_EQ(saveGame(3, 0, 1), SAVE_DONE);
  const std::vector<uint8_t> kept(gameCore.keptSave, gameCore.keptSave + gameCore.keptSaveSize);
  int ticket = 0;
  ASSERT_EQ(startBackgroundSave(4, 0, &ticket), SAVE_PENDING);
  int packTicket = 0;
  // A pack job stores no file; its bytes are handed over with the answer when the ticket is taken.
  ASSERT_EQ(startBackgroundPack(0, &packTicket), SAVE_PENDING);
  finishBackgroundSave();
  EXPECT_EQ(takeBackgroundSaveResult(ticket), SAVE_DONE);
  std::vector<uint8_t> packed;
  EXPECT_EQ(takeBackgroundSaveResult(packTicket, &packed), SAVE_DONE);
  const std::vector<uint8_t> content = unpacked(readBytes("save/game_3.sav"));
  // Two files that both failed to unpack would be equal as empty vectors, so this has to hold
  // before the comparison means anything.
  ASSERT_FALSE(content.empty());
  EXPECT_EQ(unpacked(readBytes("save/game_4.sav")), content);
  EXPECT_EQ(unpacked(packed), unpacked(kept));
  pfree2(gameCore.keptSave, 0);
  gameCore.keptSave = nullptr;
}

// The worker hands the buffer of a save's content on to the next save: a light save after a
// heavy one writes its own bytes and no more, as the frame's save does.
TEST_F(SaveGame, ASaveAfterAHeavierOneHoldsOnlyItsOwnContent) {
  auto unpacked = [](std::vector<uint8_t> bytes) {
    int length = 0, error = 0;
    uint8_t* out = unpackBuffer(bytes.data(), int(bytes.size()), &length, "test", &error);
    std::vector<uint8_t> content(out, out + (out ? length : 0));
    if (out) pfree2(out, 0);
    return content;
  };
  newGame();
  item it;
  initItem(&it, findItemType(1010), 0, 0);
  for (int i = 0; i < 1500; i++) {
    // The x positions run from 50 to 949 and then start again, so the items are spread out.
    it.x = float(i % 900 + 50);
    it.quantity = 1;
    addToItemList(&lostItems, &it, 0);
  }
  // Two heavy jobs go one after the other into the same slot, so the buffer handed on has already
  // been used for a large content more than once.
  for (int slot : {5, 5}) ASSERT_EQ(startBackgroundSave(slot, 0), SAVE_PENDING);
  finishBackgroundSave();
  const size_t heavy = unpacked(readBytes("save/game_5.sav")).size();
  newGame();
  // The same light world is saved on the frame into slot 7 and by the worker into slot 6; the
  // frame's file is the measure, since it doesn't depend on the worker's buffer.
  ASSERT_EQ(saveGame(7, 0, 0), SAVE_DONE);
  ASSERT_EQ(startBackgroundSave(6, 0), SAVE_PENDING);
  finishBackgroundSave();
  const std::vector<uint8_t> light = unpacked(readBytes("save/game_7.sav"));
  ASSERT_FALSE(light.empty());
  // Confirms that the earlier save really was the larger one; without that, leftover bytes in the
  // buffer couldn't show.
  EXPECT_LT(light.size(), heavy);
  EXPECT_EQ(unpacked(readBytes("save/game_6.sav")), light);
  ASSERT_EQ(loadGame(6, 0, nullptr, 0), 1);
}

TEST_F(SaveGame, ManyLostItemsSaveWholeAndReload) {
  newGame();
  item it;
  initItem(&it, findItemType(1010), 0, 0);
  for (int i = 0; i < 1500; i++) {
    it.x = float(i % 900 + 50);
    it.quantity = 1;
    addToItemList(&lostItems, &it, 0);
  }
  ASSERT_EQ(saveGame(0, 0, 0), SAVE_DONE);
  newGame();
  ASSERT_EQ(loadGame(0, 0, nullptr, 0), 1);
  ASSERT_EQ(lostItems.count, 1500);
  // The last item is checked by position, so the order is kept as well as the count: 1499 % 900 +
  // 50 is 649.
  EXPECT_FLOAT_EQ(lostItems.items[1499].x, float(1499 % 900 + 50));
}

// ---- slots and start positions ----

TEST_F(SaveGame, TheSlotList) {
  newGame();
  wcopy(players.seats[0].protaPtr->head.name, PROTA_NAME_MAX + 1, u"Mara");
  for (int i = 0; i < SAVE_SLOT_COUNT; i++) ASSERT_EQ(saveGame(i, 0, 0), SAVE_DONE);
  readSaveSlots(&spSaveSlots, 0);
  EXPECT_EQ(firstFreeSaveSlot(&spSaveSlots), -1) << "nine used";
  EXPECT_EQ(spSaveSlots.slots[8].level, 1);
  EXPECT_EQ(spSaveSlots.slots[8].difficulty, difficulty);
  // All nine slots hold the name, and the search gives the lowest.
  EXPECT_EQ(findSaveSlotByName(&spSaveSlots, u"Mara"), 0);
  // Just the list in memory is changed, not the files, so the names come back when the list is
  // read again.
  for (int i = 0; i < 8; i++) spSaveSlots.slots[i].name[0] = u'X';
  EXPECT_EQ(findSaveSlotByName(&spSaveSlots, u"Mara"), 8) << "a name held by slot 8";
  EXPECT_EQ(findSaveSlotByName(&spSaveSlots, u"mara"), -1) << "case-sensitive";

  deleteSaveSlot(&spSaveSlots, 2, 1);
  EXPECT_FALSE(std::filesystem::exists("save/game_2.sav"));
  EXPECT_EQ(spSaveSlots.slots[2].used, 0u);
  // The change to X is gone because a real deletion reads the whole list from disk again.
  EXPECT_EQ(spSaveSlots.slots[0].name[0], u'M') << "re-read";
  spSaveSlots.slots[0].name[0] = u'X';
  deleteSaveSlot(&spSaveSlots, 2, 1);
  EXPECT_EQ(spSaveSlots.slots[0].name[0], u'X') << "an empty slot is neither deleted nor re-read";

  // A save of version 30 is still listed as used, and the fields it doesn't give, difficulty and
  // weapon type, read as -1 instead of a made-up value.
  writeBytes("save/game_5.sav", packSaveContent(oldSave(30), true));
  writeBytes("save/game_6.sav", std::vector<uint8_t>(40, 7));
  readSaveSlots(&spSaveSlots, 0);
  EXPECT_EQ(spSaveSlots.slots[5].used, 1u);
  EXPECT_EQ(spSaveSlots.slots[5].difficulty, -1) << "version 30";
  EXPECT_EQ(spSaveSlots.slots[5].weaponTypeId, -1);
  EXPECT_EQ(spSaveSlots.slots[6].used, 0u);
  EXPECT_TRUE(std::filesystem::exists("save/game_6.sav")) << "a damaged file is not deleted";
}

TEST_F(SaveGame, StartPositionsComeFromTheMarkers) {
  hostGame();
  findStartPositions();
  const startPosition& a = partida.originalStarts[0];
  const startPosition& b = partida.originalStarts[4];
  EXPECT_EQ(a.roomX, 6);
  EXPECT_EQ(a.roomY, 7);
  EXPECT_EQ(a.col, 6);
  EXPECT_EQ(a.row, 5);
  // Column 6 starts at 6 * 48 = 288. Position 0 stands 12 into it, at 300, and position 4 stands
  // 24 further on, at 324, so two characters can share one marker without standing on each other.
  EXPECT_EQ(a.x, 6 * 48 + 12);
  EXPECT_EQ(a.y, 480);
  EXPECT_EQ(b.x - a.x, 24) << "positions 0 and 4 share marker 150";
  EXPECT_EQ(partida.originalStarts[3].col, 12);
  EXPECT_EQ(partida.activeStarts[2].x, partida.originalStarts[2].x);

  // Characters holding 0, 1 and 3 leave 2.
  clearProtas(&protas);
  int32_t brom = findBichoType(&bichoTypes, "brom", 1);
  for (int held : {0, 1, 3}) {
    prota* q = createPlayer(brom, u"x", 6, 7, 0, 300, 400);
    ASSERT_NE(q, nullptr);
    q->startIndex = int8_t(held);
  }
  // The active copy is spoiled on purpose: taking position 2 must write the original back over it.
  partida.activeStarts[2].x = 1;
  EXPECT_EQ(takeFreeStartPosition(), 2);
  EXPECT_EQ(partida.activeStarts[2].x, partida.originalStarts[2].x);
  // Together with 0, 1 and 3 this fills all eight positions, and asking for another is then an
  // application error, not a value to test for.
  for (int held : {2, 4, 5, 6, 7}) createPlayer(brom, u"x", 6, 7, 0, 300, 400)->startIndex = int8_t(held);
  EXPECT_APP_ERROR(takeFreeStartPosition(), "no posIniOriginalLst unused");

  partida.playerLimit = 4;
  // With a limit of 4, three seats leave room and the fourth fills the game.
  mpPlayerRecords.seatCount = 3;
  EXPECT_FALSE(isPartidaFull());
  mpPlayerRecords.seatCount = 4;
  EXPECT_TRUE(isPartidaFull());
  // With no seats taken, the count can't be the reason for the full answer that follows.
  mpPlayerRecords.seatCount = 0;
  partida.editTest = 1;
  EXPECT_TRUE(isPartidaFull()) << "while the host tests a custom map";
  partida.editTest = 0;
}

TEST_F(SaveGame, AMarkedTypeTheDatabaseNoLongerHoldsKeepsItsEntry) {
  newGame();
  prota* p = players.seats[0].protaPtr;
  // The character holds indexes into the item table while the file holds type ids, so a table
  // whose order has changed still leads to the right types.
  p->head.markedTypes[0] = uint16_t(findItemType(2000) - itemTypes.records);
  p->head.markedTypes[1] = uint16_t(findItemType(1030) - itemTypes.records);
  p->head.markedTypeCount = 2;
  ASSERT_EQ(saveGame(0, 0, 0), SAVE_DONE);
  // The first id in FOLL is replaced by 4444, which the item table doesn't hold, and the file is
  // sealed again so that it isn't refused for its footer.
  writeBytes("save/game_0.sav", packSaveContent(patchAfterTag(slotImage(0, 0), "FOLL", 4, 4444), true));
  newGame();
  p = players.seats[0].protaPtr;
  // A marker value put in before the load: if the unknown id leaves its entry alone, the 3 is
  // still there afterwards.
  p->head.markedTypes[0] = 3;
  ASSERT_EQ(loadGame(0, 0, nullptr, 0), 1);
  // The count stays 2 and the second type stays at index 1, so an unknown id is passed over
  // without moving the entries after it.
  ASSERT_EQ(p->head.markedTypeCount, 2);
  EXPECT_EQ(p->head.markedTypes[0], 3) << "the previous value";
  EXPECT_EQ(itemTypes.records[p->head.markedTypes[1]].id, 1030);
}

TEST_F(SaveGame, ANewGameClearsThePublishedGamesAndTheSharedBlock) {
  // All four texts of an entry are released, none leaks.
  publishedGame& g = publishedGames.entries[5];
  for (wchar** t : {&g.nick, &g.ip, &g.customMapName, &g.desc}) *t = static_cast<wchar*>(palloc(8, "test text", true));
  // Entry 5 is the last one in use with a count of 6, so the clearing has to reach the end of the
  // counted entries.
  publishedGames.count = 6;
  int before = allocStats().count;
  clearPublishedGames();
  // The number of live blocks must drop by exactly the four texts allocated above.
  EXPECT_EQ(allocStats().count, before - 4);
  EXPECT_EQ(publishedGames.count, 0);
  for (wchar* t : {g.nick, g.ip, g.customMapName, g.desc}) EXPECT_EQ(t, nullptr);
  mpPlayerRecords.seatCount = 3;
  resetSharedStateBlock();
  EXPECT_EQ(mpPlayerRecords.seatCount, 0);
  // The copy is compared byte by byte with 1 while the records themselves are zeroed, so the two
  // differ throughout.
  const auto* copy = reinterpret_cast<const uint8_t*>(&mpPlayerRecordsCopy);
  for (size_t i = 0; i < sizeof mpPlayerRecordsCopy; i++) ASSERT_EQ(copy[i], 1) << "the next stream sends it whole";
}

TEST_F(SaveGame, AMapWithoutStartMarkersFallsBackToTheMissingMarkerCell) {
  clearWorldMap(theWorldMap);
  // Bytes of 0xFF make each integer -1, where zeros would have been valid numbers.
  std::memset(&theWorldMap.locations, 0xFF, sizeof theWorldMap.locations);  // no place named
  findStartPositions();
  for (const startPosition& s : partida.originalStarts) {
    EXPECT_EQ(s.roomX, 0);
    EXPECT_EQ(s.col, 2);
    EXPECT_EQ(s.row, 2);
    // Row 2 gives 240, and row 5 gives 480 in the marker test; both fit (row + 1) * 80.
    EXPECT_EQ(s.y, 240);
  }
}

}  // namespace

namespace {

// The test start's kit holds every kind of item a player carries into a fight: worn clothes and
// lighter, weapons, potions and the bow's arrows, which are never picked up from the floor. A save
// and a load give each of them back, in its quantity and its state.
TEST_F(SaveGame, EveryItemOfTheBagComesBackWithItsQuantity) {
  newGame();
  prota* p = players.seats[0].protaPtr;
  prepareTestStart(p);
  // The world is updated once after the preparation and once after the load, so both lists are
  // taken at the same stage.
  updateWorld();
  // The name is copied as text, so the list taken before the save stays valid when the next game
  // replaces the bag.
  struct held { std::string name; int32_t quantity, state; };
  auto bagOf = [](const prota* c) {
    std::vector<held> out;
    for (int i = 0; i < c->items.count; i++) {
      const item& it = c->items.items[i];
      out.push_back({it.type ? it.type->name : "?", itemCount(&it), it.state});
    }
    // Sorted by name, because the comparison is about the contents of the bag and not the order of
    // its places.
    std::sort(out.begin(), out.end(), [](const held& a, const held& b) { return a.name < b.name; });
    return out;
  };
  const std::vector<held> before = bagOf(p);
  ASSERT_EQ(saveGame(0, 0, 0), SAVE_DONE);
  newGame();
  ASSERT_EQ(loadGame(0, 0, nullptr, 0), 1);
  updateWorld();
  const std::vector<held> after = bagOf(players.seats[0].protaPtr);
  // The sizes have to match before the loop, which uses the indexes of the first list on the
  // second.
  ASSERT_EQ(after.size(), before.size()) << "an item of the bag was lost";
  for (size_t i = 0; i < before.size(); i++) {
    EXPECT_EQ(after[i].name, before[i].name);
    EXPECT_EQ(after[i].quantity, before[i].quantity) << before[i].name;
    EXPECT_EQ(after[i].state, before[i].state) << before[i].name;
  }
  ASSERT_NE(findItemByName(&players.seats[0].protaPtr->items, "flecha"), nullptr);
  EXPECT_EQ(itemCount(findItemByName(&players.seats[0].protaPtr->items, "flecha")), 35);
}

}  // namespace
namespace {

// A game saved with every lamp of the map lit (the test start lights them) has earned the lamp
// achievements in its saved world: loading records them as earned and announces none, while a
// lamp lit in play still announces what it completes.
TEST_F(SaveGame, LoadingAnnouncesNoAchievement) {
  newGame();
  prepareTestStart(players.seats[0].protaPtr);
  ASSERT_EQ(saveGame(0, 0, 0), SAVE_DONE);
  newGame();
  // The queue is emptied after the new game is set up, so a banner found below can only come from
  // the load.
  clearPlayerMessageQueue(players.seats[0].queue);
  ASSERT_EQ(loadGame(0, 0, nullptr, 0), 1);
  const playerMessageQueue& q = players.seats[0].queue;
  // All places of the queue are looked at, so the check doesn't depend on where a message would be
  // put.
  for (int i = 0; i < PLAYER_MESSAGE_MAX; i++)
    EXPECT_NE(q.kinds[i], MESSAGE_KIND_LOGRO) << "a banner for achievement " << q.values[i];
  const prota* p = players.seats[0].protaPtr;
  EXPECT_EQ(p->head.logros[19], 1) << "every lamp lit: the last lamp achievement is recorded";

  // In play, the same count announces it.
  newGame();
  // Emptied again, so the banner searched for has to come from the lamps lit below.
  clearPlayerMessageQueue(players.seats[0].queue);
  prepareTestStart(players.seats[0].protaPtr);
  updateLampLogros(players.seats[0].protaPtr);
  bool announced = false;
  // Both the kind and the number must match in the same place; a banner for an earlier lamp
  // achievement doesn't count.
  for (int i = 0; i < PLAYER_MESSAGE_MAX; i++)
    announced |= q.kinds[i] == MESSAGE_KIND_LOGRO && q.values[i] == 19;
  EXPECT_TRUE(announced);
}

}  // namespace
