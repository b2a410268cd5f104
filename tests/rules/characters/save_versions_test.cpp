// Saves of every older layout: one table of versions, each written by the test's own writer of
// the old layouts and loaded into a new game, with what that version must give.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "tests/rules/characters/save_fixture.h"
#include "tests/common/test_support.h"

namespace {

// Old saves are fed through the real load path and the result is read back from the global state.
// For a row of CASES the main test starts a world, lets oldSave build the bytes for that version,
// packs and writes them as slot 2, calls loadGame, and hands the character and seat to the row's
// check. The checks also read globals such as gameOptions, difficulty, theGameView and lostItems,
// so they must run after the load and before freeGameView. The other two tests stop at the
// headers, which they read through readSaveSlots without loading a game.
struct SaveVersions : SaveWorldTest {};

// The first three fields go to oldSave and shape the file, what names the row in a failure trace,
// and check runs after the expectations common to the rows.
struct VersionCase {
  int version;
  int mp;
  std::vector<int32_t> extraItems;
  const char* what;
  // An ASSERT that fails inside this function returns from the function alone. The loop then still
  // frees the view and goes on with the next version.
  std::function<void(const prota*, const player&)> check;
};

// Notes lie row by row, so (2, 3) is entry 2 * MAP_NOTE_COLS + 3. A cell without a note gives
// nullptr, which the version 2 row expects.
const wchar* noteAt(int row, int col) { return theGameView.mapNotes[row * MAP_NOTE_COLS + col]; }
// Counts bag entries, not quantities: a stack of several pieces adds 1.
int countType(const prota* p, int32_t id) {
  int n = 0;
  for (int i = 0; i < p->items.count; i++) n += itemTypeIdOf(&p->items.items[i]) == id;
  return n;
}

// Rows come in ascending version, and many stand on the two sides of one layout change: 23 and 24
// for the bag capacity, 35 and 36 for word 7, 43 and 44 for the skills. When a boundary in the
// loader moves, one row of such a pair fails.
const VersionCase CASES[] = {
    {2, 0, {}, "no NOTE; the world seed right after the version",
     [](const prota* p, const player&) {
       EXPECT_EQ(worldRandomValue, 77);
       EXPECT_EQ(noteAt(2, 3), nullptr);
       EXPECT_EQ(p->story.log.activeCount, 0);
       EXPECT_EQ(wcompare(p->head.name, u"Brom"), 0) << "no name before version 20";
       EXPECT_EQ(p->head.bagCapacity, 10);
     }},
    {3, 0, {}, "an 8-bit note, no QUST",
     [](const prota*, const player&) {
       ASSERT_NE(noteAt(2, 3), nullptr);
       EXPECT_EQ(wcompare(noteAt(2, 3), u"Hi!"), 0);
     }},
    {4, 0, {}, "below 5: 24 bytes skipped, level word x 5 added to the points; the old quest log skipped",
     [](const prota* p, const player&) {
       // 4 saved points, 2 * 5 from the level word, then 2 and 3 points back for skills 2 and 10,
       // which fall from 3 and 4 to 1: 19 in all.
       EXPECT_EQ(p->head.skillPoints, 4 + 2 * 5 + (3 - 1) + (4 - 1));
       EXPECT_EQ(p->head.level, 6);
       EXPECT_EQ(p->head.skills[0], 2);
       EXPECT_EQ(p->story.log.activeCount, 0);
       EXPECT_EQ(p->shortcutsA.count, 0);
     }},
    {6, 0, {}, "list A count 0 before 7",
     [](const prota* p, const player&) {
       EXPECT_EQ(p->shortcutsA.count, 0);
       // The same sum without the level word's share, since 6 is not below 5: 4 + 2 + 3 = 9.
       EXPECT_EQ(p->head.skillPoints, 4 + (3 - 1) + (4 - 1));
     }},
    {7, 0, {}, "list A from 7",
     [](const prota* p, const player&) {
       EXPECT_EQ(p->shortcutsA.count, 1);
       EXPECT_EQ(p->shortcutsA.codes[0], 21);
       EXPECT_EQ(p->shortcutsB.count, 0);
     }},
    {10, 0, {}, "statistics from 10, the kill sum in word 7",
     [](const prota* p, const player&) {
       EXPECT_EQ(p->estadisticas[ESTADISTICAS_KILLS + 1], 3);
       EXPECT_EQ(p->estadisticas[ESTADISTICAS_KILLS + 2], 4);
       // 3 + 4 kills give 7. The version 36 row expects 50 in this word, so a sum and a value
       // taken from the file can't be mistaken for one another.
       EXPECT_EQ(p->estadisticas[7], 7);
       EXPECT_EQ(p->estadisticas[12], 0) << "words 9..18 only from 26";
     }},
    {12, 0, {}, "CONF with the reserved word, no option 5",
     [](const prota*, const player&) {
       // The test clears options 1 to 5 before the load, so a 1 here was set by loading. The
       // alternating 1, 0, 1, 0 also shows a read that is off by one word, as the reserved word
       // could cause.
       EXPECT_EQ(gameOptions[1], 1);
       EXPECT_EQ(gameOptions[2], 0);
       EXPECT_EQ(gameOptions[3], 1);
       EXPECT_EQ(gameOptions[4], 0);
       EXPECT_EQ(gameOptions[5], 0);
       EXPECT_EQ(wideSight, 1u);
       EXPECT_EQ(difficulty, 0) << "no difficulty before 21";
     }},
    {14, 0, {}, "option 5 from 14", [](const prota*, const player&) { EXPECT_EQ(gameOptions[5], 1); }},
    {15, 0, {}, "36-byte LOGR, flags 0",
     [](const prota* p, const player&) {
       // The load recounts the lit lamps (the save opened the start room's): their share's
       // logros 16.. are the map's, not the file's.
       for (int i = 0; i < LOGRO_MAX; i++)
         if (i < 16 || i > 19) EXPECT_EQ(p->head.logros[i], 0) << i;
     }},
    {16, 0, {}, "64 logro flags", [](const prota* p, const player&) { EXPECT_EQ(logroFlag(p, 3), 1); }},
    {17, 0, {}, "8 story slots, slot 17 bit 7",
     [](const prota* p, const player&) {
       // A saved slot n carries n in its first word. Slot 7 is thus the last of the eight read,
       // slot 8 stays 0, and slot 17 holds nothing but the bit 0x80 that the load adds.
       EXPECT_EQ(p->story.slots[7][0], 7);
       EXPECT_EQ(p->story.slots[8][0], 0);
       EXPECT_EQ(p->story.slots[17][0], 0x80);
     }},
    {19, 0, {}, "28 slots counted by a float",
     [](const prota* p, const player&) {
       EXPECT_EQ(p->story.slots[27][0], 27);
       // Here slot 17 is in the file, so the added bit joins its value: 17 | 0x80 = 145. The
       // version 28 row expects a plain 17.
       EXPECT_EQ(p->story.slots[17][0], 17 | 0x80);
       EXPECT_EQ(wcompare(p->head.name, u"Brom"), 0);
     }},
    {20, 0, {}, "the header name; the quest log of this layout",
     [](const prota* p, const player&) {
       EXPECT_EQ(wcompare(p->head.name, u"Old"), 0);
       ASSERT_EQ(p->story.log.activeCount, 1);
       EXPECT_EQ(p->story.log.active[0].type->id, 1);
       EXPECT_EQ(p->story.log.active[0].counters[5], 5);
       EXPECT_EQ(p->story.log.active[0].tracked, 1);
       ASSERT_EQ(p->story.log.doneCount, 1);
       EXPECT_EQ(p->story.log.done[0], 2);
       EXPECT_EQ(difficulty, 0) << "the reserved word is not the difficulty";
     }},
    {21, 0, {}, "the difficulty from 21", [](const prota*, const player&) { EXPECT_EQ(difficulty, 1); }},
    {23, 0, {}, "capacity 10 before 24; DOOR skipped",
     [](const prota* p, const player&) {
       EXPECT_EQ(p->head.bagCapacity, 10);
       EXPECT_EQ(p->items.kind1Limit, 100);
     }},
    {24, 0, {}, "capacity from 24", [](const prota* p, const player&) { EXPECT_EQ(p->head.bagCapacity, 12); }},
    {26, 0, {}, "words 9..18 from 26; no WARP",
     [](const prota* p, const player&) {
       EXPECT_EQ(p->estadisticas[12], 12);
       EXPECT_EQ(p->warp[0], 0);
     }},
    {27, 0, {}, "WARP from 27", [](const prota* p, const player&) { EXPECT_EQ(p->warp[4], 54); }},
    {28, 0, {}, "slot 17 kept as it is from 28", [](const prota* p, const player&) { EXPECT_EQ(p->story.slots[17][0], 17); }},
    {29, 0, {}, "LOST from 29",
     [](const prota*, const player&) {
       // The count is asserted first because the next line reads entry 0.
       ASSERT_EQ(lostItems.count, 1);
       EXPECT_EQ(itemTypeIdOf(&lostItems.items[0]), 1010);
     }},
    {32, 0, {}, "SAFE from 32, an item at x 5 at (800, 400)",
     [](const prota*, const player& seat) {
       ASSERT_EQ(seat.safeItems.count, 1);
       EXPECT_FLOAT_EQ(seat.safeItems.items[0].x, 800);
     }},
    {34, 0, {}, "a wide note", [](const prota*, const player&) { EXPECT_EQ(wcompare(noteAt(2, 3), u"Hi!"), 0); }},
    {35, 0, {}, "kill sum into word 7 up to 35; the saved float",
     [](const prota* p, const player&) {
       EXPECT_EQ(p->estadisticas[7], 7);
       EXPECT_FLOAT_EQ(p->savedFloat, 1.5f);
     }},
    {36, 0, {}, "word 7 as written from 36", [](const prota* p, const player&) { EXPECT_EQ(p->estadisticas[7], 50); }},
    {38, 0, {}, "no PRTS from 38", [](const prota* p, const player&) { EXPECT_EQ(p->head.level, 6); }},
    {41, 0, {}, "default marked types before 42",
     [](const prota* p, const player&) {
       // The expected number is counted from the loaded item types with bit 0x20000, so adding
       // such a type to the content does not break this row.
       int defaults = 0;
       for (int t = 0; t < itemTypes.count; t++) defaults += (itemTypes.records[t].itemFlags & 0x20000) != 0;
       EXPECT_EQ(p->head.markedTypeCount, defaults);
     }},
    {42, 0, {}, "FOLL from 42",
     [](const prota* p, const player&) {
       ASSERT_EQ(p->head.markedTypeCount, 1);
       // markedTypes holds indices into itemTypes.records, not type ids, so the id has to be
       // looked up through the record.
       EXPECT_EQ(itemTypes.records[p->head.markedTypes[0]].id, 2000);
     }},
    {43, 0, {}, "no list B before 44; skills 2 and 10 reset with their points",
     [](const prota* p, const player&) {
       EXPECT_EQ(p->shortcutsB.count, 0);
       EXPECT_EQ(p->head.skills[2], 1);
       EXPECT_EQ(p->head.skills[10], 1);
       // Skills 2 and 10 go from 3 and 4 down to 1, which gives 2 and 3 points back on top of the
       // saved 4. The version 44 row keeps both skills and so stays at 4.
       EXPECT_EQ(p->head.skillPoints, 4 + 2 + 3);
     }},
    {44, 0, {}, "list B; skills as saved from 44",
     [](const prota* p, const player&) {
       EXPECT_EQ(p->shortcutsB.count, 1);
       EXPECT_EQ(p->shortcutsB.codes[0], 31);
       EXPECT_EQ(p->head.skills[2], 3);
       EXPECT_EQ(p->head.skills[10], 4);
       EXPECT_EQ(p->head.skillPoints, 4);
       EXPECT_EQ(p->head.challengePointsSpent, 0);
     }},
    {45, 0, {}, "challenge points spent from 45", [](const prota* p, const player&) { EXPECT_EQ(p->head.challengePointsSpent, 7); }},
    {48, 1, {7300, 7301, 7302}, "multiplayer key items become map flags and a town key",
     [](const prota* p, const player& seat) {
       // The three keys must leave the bag, since their meaning moves to the seat's mapFlags
       // below. The version 50 row holds 7301 as well and expects the opposite: key kept, flag 0.
       EXPECT_EQ(countType(p, 7300) + countType(p, 7301) + countType(p, 7302), 0);
       EXPECT_EQ(countType(p, 7312), 1) << "one llave pueblo";
       EXPECT_EQ(seat.mapFlags[0][0], 1);  // 77182
       EXPECT_EQ(seat.mapFlags[1][0], 1);  // 18274
       EXPECT_EQ(seat.mapFlags[2][0], 1);  // 91726
       EXPECT_EQ(seat.playerUniqueId, 4242);
       EXPECT_EQ(p->head.skills[SKILL_REQUIREMENT], 99);
       EXPECT_EQ(p->head.skills[15], 0) << "unlearned is 0 in multiplayer";
     }},
    {49, 1, {1210}, "unique items removed before 50", [](const prota* p, const player&) { EXPECT_EQ(countType(p, 1210), 0); }},
    {50, 1, {1210, 7301}, "unique items kept from 50; no key conversion",
     [](const prota* p, const player& seat) {
       EXPECT_EQ(countType(p, 1210), 1);
       EXPECT_EQ(countType(p, 7301), 1);
       EXPECT_EQ(seat.mapFlags[0][0], 0);
       EXPECT_EQ(p->head.helpFlags[9], 1);
     }},
    {59, 0, {}, "the current layout",
     [](const prota* p, const player&) {
       EXPECT_EQ(wcompare(p->head.name, u"Old"), 0);
       EXPECT_EQ(p->currentRoom, getRoom(&rooms, 7, 8, 0));
       EXPECT_FLOAT_EQ(p->creature->x, 500);
       EXPECT_EQ(p->homeRoom, p->currentRoom);
     }},
};

// Runs the whole table in one test, so the globals a row leaves behind are there when the next
// begins. What a check relies on is therefore started anew or cleared at the top of the loop.
TEST_F(SaveVersions, EveryOldLayoutLoadsWithWhatItsVersionHolds) {
  for (const VersionCase& c : CASES) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << ": " << c.what);
    if (c.mp) hostGame();
    else newGame();
    // Cleared after the world is started and before the load, so that a nonzero difficulty or
    // option found later was not there already.
    difficulty = 0;
    for (int i = 1; i <= 5; i++) gameOptions[i] = 0;
    char name[64];
    saveSlotFileName(c.mp, 2, name, sizeof name);
    writeBytes(name, packSaveContent(oldSave(c.version, c.mp, c.extraItems), true));
    // A failed load ends the whole test here, and the later versions are not tried. Going on would
    // check the new game's character instead of a loaded one.
    ASSERT_EQ(loadGame(2, 0, nullptr, 0), 1);
    EXPECT_EQ(saveVersion, c.version);
    const prota* p = players.seats[0].protaPtr;
    ASSERT_NE(findItemByTypeId(const_cast<bag*>(&p->items), 1000), nullptr) << "the bag's sword";
    if (!c.mp) {
      EXPECT_EQ(p->currentRoom, getRoom(&rooms, 7, 8, 0));
      // The opened sai lies in room (6, 7, 0), while the character stands in (7, 8, 0): the state
      // of a room other than the current one must come back too.
      EXPECT_EQ(theWorldMap.sais[roomIndex(6, 7, 0)].items[0].state, 1) << "the opened sai";
    }
    c.check(p, players.seats[0]);
    // Released after the check, because noteAt reads the notes straight out of this view.
    freeGameView(&theGameView);
  }
}

// Three header layouts stand side by side: 19 has no name, 30 has a name but neither difficulty
// nor weapon, 41 has them all.
TEST_F(SaveVersions, TheSlotListReadsOldHeaders) {
  newGame();
  writeBytes("save/game_0.sav", packSaveContent(oldSave(19), true));
  writeBytes("save/game_1.sav", packSaveContent(oldSave(30), true));
  writeBytes("save/game_2.sav", packSaveContent(oldSave(41), true));
  readSaveSlots(&spSaveSlots, 0);
  EXPECT_EQ(spSaveSlots.slots[0].used, 1u);
  EXPECT_EQ(spSaveSlots.slots[0].name[0], 0) << "no name before 20";
  EXPECT_EQ(wcompare(spSaveSlots.slots[1].name, u"Old"), 0);
  EXPECT_EQ(spSaveSlots.slots[1].level, 6);
  EXPECT_EQ(spSaveSlots.slots[1].playSeconds, 100);
  EXPECT_EQ(spSaveSlots.slots[1].visitedRooms, 3);
  // A missing difficulty is -1 in the list. 0 would not do, since it is also a value that a load
  // leaves in difficulty.
  EXPECT_EQ(spSaveSlots.slots[1].difficulty, -1);
  EXPECT_EQ(spSaveSlots.slots[1].weaponTypeId, -1);
  EXPECT_EQ(spSaveSlots.slots[2].difficulty, 1);
  EXPECT_EQ(spSaveSlots.slots[2].weaponTypeId, 1000);
}

}  // namespace

namespace {
// A header's play time comes from the disk as any float: the slot list shows a number of
// seconds for each, none for what is no number.
TEST_F(SaveVersions, TheSlotListKeepsAnyPlayTimeInsideItsSeconds) {
  newGame();
  const std::vector<uint8_t> save = oldSave(41);
  // The four bytes of the float 100.0 (0x42C80000), lowest byte first, which is the play time the
  // list showed for the other headers.
  const uint8_t hundred[4] = {0x00, 0x00, 0xC8, 0x42};
  // Finds the play time by its value instead of a fixed offset. The first match after byte 8 is
  // taken, so a header in which these four bytes came earlier would have the wrong field patched.
  const auto at = std::search(save.begin() + 8, save.end(), hundred, hundred + 4);
  ASSERT_NE(at, save.end());
  const struct {
    float playTime;
    // Negative values and both NaNs give 0, values past the range stop at INT32_MAX, and 3600.75
    // loses its fraction. Converting a NaN or 1e20 to int32_t directly is undefined in C++, so the
    // limits must be applied before the conversion.
    int32_t seconds;
  } cases[] = {{std::nanf(""), 0}, {-std::nanf(""), 0}, {-5.0f, 0}, {-INFINITY, 0},
               {1e20f, INT32_MAX}, {INFINITY, INT32_MAX}, {3600.75f, 3600}};
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = save;
    // The iterator belongs to save, so its offset is applied to the copy. Copying raw bytes puts
    // NaN and infinity into the file unchanged.
    std::memcpy(&bytes[size_t(at - save.begin())], &c.playTime, 4);
    writeBytes("save/game_0.sav", packSaveContent(bytes, true));
    readSaveSlots(&spSaveSlots, 0);
    // An odd play time must not cost the player the slot: it still counts as used.
    EXPECT_EQ(spSaveSlots.slots[0].used, 1u) << c.playTime;
    EXPECT_EQ(spSaveSlots.slots[0].playSeconds, c.seconds) << c.playTime;
  }
}
}  // namespace
