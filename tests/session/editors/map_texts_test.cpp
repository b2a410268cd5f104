// The edited map's text files: the dialog export read back byte for byte, the import's answers
// to broken and odd files, the content report against its golden text, and what the report and
// the failed writes leave behind.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/alloc.h"
#include "engine/core/log.h"
#include "engine/files/file.h"
#include "engine/text/dictio.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/save_slots.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/session/editors/map_texts.h"
#include "game/session/menus/main_menu.h"
#include "game/session/menus/popups.h"
#include "game/session/loop/game.h"
#include "game/session/shell/resources.h"
#include "game/rules/world/dialog_sets.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/world_map.h"
#include "tests/common/test_support.h"

namespace {

namespace fs = std::filesystem;

// Paragraph slot numbers, which are also the language field of a text line: 00 for Spanish, 01 for
// English.
constexpr int SPANISH = 0, ENGLISH = 1;
const char* const DIALOG_FILE = "maps/valley.dat_dialogs.txt";
const char* const REPORT_FILE = "maps/valley.dat_report.txt";

// Writes the low byte of a character before the high one whatever the host's byte order, so ">"
// becomes 3E 00. No mark goes in front, which lets the result be compared with raw file bytes.
std::string le(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    out += char(c & 0xFF);
    out += char(c >> 8);
  }
  return out;
}

// Rooms take the indices below DIALOG_IMPORT_MAP_SET and the map-wide set takes that one index
// itself, so a single loop can visit them together. With 16 x 16 x 10 rooms it is index 2560, the
// number the import cases expect in their text.
const dialogSet& setAt(int i) { return i == DIALOG_IMPORT_MAP_SET ? theWorldMap.mapDialogs : theWorldMap.dialogs[i]; }

// Every dialog of the map that holds text, with its flag and texts, as one text.
std::u16string dialogsOfMap() {
  std::u16string out;
  for (int i = 0; i <= DIALOG_IMPORT_MAP_SET; i++) {
    const dialogSet& s = setAt(i);
    for (int k = 0; k < DIALOG_SET_SIZE; k++) {
      const dialog& d = s.dialogs[k];
      // A dialog without text but with a flag is still listed, so a flag left behind by an import
      // shows up as a difference.
      if (isDialogEmpty(d) && d.flag == 0) continue;
      std::string head = std::to_string(i) + "/" + std::to_string(k) + " flag " + std::to_string(d.flag);
      out += std::u16string(head.begin(), head.end());
      // A slot prints as a letter counted from 'a'. Dialog 0 of room 0 with only an English text
      // "kept" and flag 0 gives "0/0 flag 0 [b] kept".
      for (int slot = 0; slot < DIALOG_LANGUAGE_MAX; slot++)
        if (dialogParagraph(d, slot)) out += u" [" + std::u16string(1, char16_t(u'a' + slot)) + u"] " + dialogParagraph(d, slot);
      out += u"\n";
    }
  }
  return out;
}

// A negative x picks the map-wide set, and y and z are then ignored. The flag belongs to the
// dialog and not to one language, so a second call for the same dialog overwrites it; callers that
// add a translation must pass the same flag again.
void put(int x, int y, int z, int k, int slot, const std::u16string& text, int flag) {
  dialogSet& s = x < 0 ? theWorldMap.mapDialogs : theWorldMap.dialogs.edit(roomIndex(x, y, z));
  setDialogParagraph(s.dialogs[k], text.c_str(), slot);
  s.dialogs[k].flag = int8_t(flag);
}

// Texts in the map-wide set and in the first, the start and the last room, two languages, and
// flags 0, 3, -5, -128 and 127.
void fillFixtureDialogs() {
  put(-1, 0, 0, 0, ENGLISH, u"Welcome to the valley.", 0);
  put(-1, 0, 0, 0, SPANISH, u"Bienvenido al valle.", 0);
  put(-1, 0, 0, 3, ENGLISH, u"Three > two - one", 3);
  put(0, 0, 0, 0, ENGLISH, u"The first corner.", -5);
  put(6, 7, 0, 1, SPANISH, u"Inicio", -128);
  put(6, 7, 0, 1, ENGLISH, u"Start", -128);
  // The highest dialog and the highest language slot together, written to the file as 11 and 19.
  // The import cases refuse 12 and 20, so these are the last values allowed.
  put(6, 7, 0, 11, DIALOG_LANGUAGE_MAX - 1, u"The last slot.", 127);
  // A text of exactly the longest length in the last room, which must come through the round trip
  // uncut.
  put(15, 15, 9, 5, ENGLISH, std::u16string(DIALOG_PARAGRAPH_MAX, u'x'), 3);
}

// The map-wide set lies outside the room array, so the loop does not reach it and it is released
// and reset on its own.
void clearMapDialogs() {
  for (int i = 0; i < DIALOG_IMPORT_MAP_SET; i++) theWorldMap.dialogs.release(i);
  freeDialogSet(theWorldMap.mapDialogs);
  clearDialogSet(theWorldMap.mapDialogs);
}

// What the game's writes cannot get past: a folder without write permission, and, for the
// superuser who writes anywhere, a file-size limit that none of the files fits under.
struct UnwritableFolder {
  std::string path;
  rlimit previous{};
  void (*previousHandler)(int) = nullptr;
  explicit UnwritableFolder(const std::string& p) : path(p) {
    getrlimit(RLIMIT_FSIZE, &previous);
    // The default action of SIGXFSZ ends the process. Ignored, it lets a write past the limit fail
    // with an error the code under test can answer. It has to be in place before the limit is
    // lowered.
    previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous;
    // Only the soft limit drops, so the destructor can raise it again without privileges. It holds
    // for the whole process: while the object lives, anything else that writes a regular file past
    // 16 bytes fails too, so keep its scope short.
    limit.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &limit);
    // Without the write bit an ordinary user can neither create, rename nor remove entries in the
    // folder, though existing files can still be read.
    chmod(path.c_str(), 0555);
  }
  ~UnwritableFolder() {
    chmod(path.c_str(), 0755);
    setrlimit(RLIMIT_FSIZE, &previous);
    // The handler returns last, after the limit is back, so no write in between can end the
    // process.
    std::signal(SIGXFSZ, previousHandler);
  }
};

struct MapTexts : ::testing::Test {
  TempWorkDir dir;
  void SetUp() override {
    // The map is a global that outlives a test, so it is emptied before and after; a test may rely
    // on finding no dialogs, creatures or sais.
    freeMapContents(theWorldMap);
    clearWorldMap(theWorldMap);
    // The text files take their names from this one: the map name with "_dialogs.txt" or
    // "_report.txt" added. Changing it means changing DIALOG_FILE and REPORT_FILE as well.
    std::snprintf(partida.mapName, sizeof partida.mapName, "maps/valley.dat");
    fs::create_directories("maps");
  }
  void TearDown() override {
    freeMapContents(theWorldMap);
    clearWorldMap(theWorldMap);
    std::memset(partida.mapName, 0, sizeof partida.mapName);
  }
  // The bytes the format's own writer gives for the whole map, in the export's order.
  static std::string exportedBytes() {
    {
      qv_file f;
      EXPECT_TRUE(f.openWrite("expected.txt"));
      // Three times -1 asks for the map-wide set, which comes first; the rooms follow with z
      // changing fastest and x slowest. Another order would write the same lines in a different
      // sequence and break the comparison byte for byte.
      exportDialogTexts(f, -1, -1, -1);
      for (int x = 0; x < MAP_ROOMS_X; x++)
        for (int y = 0; y < MAP_ROOMS_Y; y++)
          for (int z = 0; z < MAP_LEVELS; z++) exportDialogTexts(f, x, y, z);
      EXPECT_TRUE(f.close());
    }
    return readFileBytes("expected.txt");
  }
};

// ---- export and import ----

TEST_F(MapTexts, ExportImportExportGivesTheSameBytesAndDialogs) {
  fillFixtureDialogs();
  const std::u16string before = dialogsOfMap();
  ASSERT_EQ(exportMapDialogs(), 1);
  const std::string first = readFileBytes(DIALOG_FILE);
  EXPECT_EQ(first, exportedBytes()) << "the writer's bytes, nothing before them";
  ASSERT_GE(first.size(), 2u);
  EXPECT_EQ(first.substr(0, 2), le(u">")) << "no byte-order mark";
  // The flags that "%02d" writes with three or four characters.
  EXPECT_NE(first.find(le(u">06-07-00--128-01-00-Inicio\r\n")), std::string::npos);
  EXPECT_NE(first.find(le(u">06-07-00-127-11-19-The last slot.\r\n")), std::string::npos);
  // A flag of -5 already fills the two characters of "%02d", so only the separator and the sign
  // stand side by side. The blank line closes the texts of this room.
  EXPECT_NE(first.find(le(u">00-00-00--5-00-01-The first corner.\r\n\r\n")), std::string::npos);
  // The text itself holds ">" and "-", which the import must not take for the start of a line or a
  // separator. IN-TR-OD fills the place of x, y and z for the map-wide set.
  EXPECT_NE(first.find(le(u">IN-TR-OD-03-03-01-Three > two - one\r\n")), std::string::npos);

  clearMapDialogs();
  // This room has no line in the file, so its text must be gone after the import: the file
  // replaces the dialogs and is not merged into them.
  put(3, 3, 3, 0, ENGLISH, u"replaced by the file", 9);
  ASSERT_EQ(importMapDialogs(), 1);
  EXPECT_EQ(dialogsOfMap(), before);
  ASSERT_EQ(exportMapDialogs(), 1);
  EXPECT_EQ(readFileBytes(DIALOG_FILE), first);
}

TEST_F(MapTexts, AMapWithoutTextsExportsAnEmptyFile) {
  ASSERT_EQ(exportMapDialogs(), 1);
  ASSERT_TRUE(fs::exists(DIALOG_FILE));
  EXPECT_EQ(fs::file_size(DIALOG_FILE), 0u);
}

TEST_F(MapTexts, ImportAnswersAndWhatTheMapKeeps) {
  // A correct line stands before the broken one in the refused files built from it. Were lines
  // applied as they are read, room 0 would change from "The first corner." to "first"; finding it
  // unchanged shows that a refused file leaves the map alone.
  const std::string good = le(u">00-00-00-00-00-01-first\r\n");
  const std::u16string valid = u">01-02-03-04-05-06-text\r\n";
  auto withoutDash = [&](int field) {
    std::u16string line = valid;
    // The ">" sits at 0 and each field of this line is two characters wide, so the dashes are at
    // 3, 6, 9, 12, 15 and 18. Field 5, the language, gives 3 + 15 = 18. A wider flag in the line
    // would shift the later positions.
    line[size_t(3 + 3 * field)] = u'_';
    return good + le(line);
  };
  // Fills the map, keeps its text form for comparison and clears it again, so the cases below
  // start from an empty map.
  const std::u16string fixture = [] {
    fillFixtureDialogs();
    std::u16string s = dialogsOfMap();
    clearMapDialogs();
    return s;
  }();
  using check = std::function<void()>;
  const check unchanged = [&] { EXPECT_EQ(dialogsOfMap(), fixture); };
  // An accepted file without a usable line still empties the map. The empty file does so, and so
  // does the one of 3 bytes, which holds one whole character and half of another.
  const check allEmpty = [] { EXPECT_EQ(dialogsOfMap(), u""); };
  // One character over the limit, with a correct line at the front, so the size is what gets the
  // file refused. Adding 2 rather than 1 keeps the length a whole number of characters.
  std::string big(size_t(DIALOG_FILE_MAX) + 2, '\0');
  std::memcpy(big.data(), good.data(), good.size());
  struct Case {
    const char* what;
    bool file;
    std::string bytes;
    int result;
    check expect;
  };
  // The answers are 0 for no file, 2 for a refused one and 1 for one taken over. With 0 and 2 the
  // dialogs must stay as they were; with 1 only what the file holds may remain.
  const std::vector<Case> cases = {
      {"no file", false, "", 0, unchanged},
      {"no '-' after x", true, withoutDash(0), 2, unchanged},
      {"no '-' after y", true, withoutDash(1), 2, unchanged},
      {"no '-' after z", true, withoutDash(2), 2, unchanged},
      {"no '-' after the flag", true, withoutDash(3), 2, unchanged},
      {"no '-' after the dialog", true, withoutDash(4), 2, unchanged},
      {"no '-' after the language", true, withoutDash(5), 2, unchanged},
      {"x 16", true, good + le(u">16-00-00-00-00-01-t\r\n"), 2, unchanged},
      {"y 16", true, good + le(u">00-16-00-00-00-01-t\r\n"), 2, unchanged},
      {"z 10", true, good + le(u">00-00-10-00-00-01-t\r\n"), 2, unchanged},
      {"dialog 12", true, good + le(u">00-00-00-00-12-01-t\r\n"), 2, unchanged},
      {"language 20", true, good + le(u">00-00-00-00-00-20-t\r\n"), 2, unchanged},
      {"x 0A", true, good + le(u">0A-00-00-00-00-01-t\r\n"), 2, unchanged},
      {"marker IN-TR-OX", true, good + le(u">IN-TR-OX-00-00-01-t\r\n"), 2, unchanged},
      {"flag 128", true, good + le(u">00-00-00-128-00-01-t\r\n"), 2, unchanged},
      {"flag -129", true, good + le(u">00-00-00--129-00-01-t\r\n"), 2, unchanged},
      {"flag of four digits", true, good + le(u">00-00-00-0003-00-01-t\r\n"), 2, unchanged},
      {"flag without digits", true, good + le(u">00-00-00---00-01-t\r\n"), 2, unchanged},
      {"16 MiB + 2 bytes", true, big, 2, unchanged},
      {"a last line without CR", true, le(u">00-00-00-00-00-01-kept\r\n\r\n>00-00-00-00-01-01-dropped"), 1,
       [] {
         // The last line lacks its line end and is dropped without making the file an error; the
         // complete line before it still counts.
         EXPECT_EQ(dialogsOfMap(), u"0/0 flag 0 [b] kept\n");
       }},
      {"a text of 600 characters", true, le(u">00-00-00--7-00-01-" + std::u16string(600, u'y') + u"\r\n"), 1,
       [] {
         // An overlong text is cut to DIALOG_PARAGRAPH_MAX and accepted, unlike a field out of
         // range. The flag is written with a single digit, so "--7" reads as the separator and -7.
         EXPECT_EQ(dialogsOfMap(), u"0/0 flag -7 [b] " + std::u16string(DIALOG_PARAGRAPH_MAX, u'y') + u"\n");
       }},
      {"map-wide lines only", true, le(u">IN-TR-OD-03-02-01-Hello\r\n>IN-TR-OD-03-02-00-Hola\r\n\r\n"), 1,
       [] {
         // The file gives English before Spanish, but the slots are listed in their own order, so
         // [a] comes first.
         EXPECT_EQ(dialogsOfMap(), u"2560/2 flag 3 [a] Hola [b] Hello\n") << "every room emptied";
       }},
      {"notes between the lines are passed over", true, le(u"translated by Ana\r\n>01-01-01-00-00-01-a\r\n"), 1,
       [] { EXPECT_EQ(dialogsOfMap(), u"171/0 flag 0 [b] a\n") << "room (1, 1, 1)"; }},
      {"an empty file", true, "", 1, allEmpty},
      {"a file of 3 bytes", true, std::string(">\0x", 3), 1, allEmpty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A case may have changed the dialogs and left its file behind. Both are reset here, since "no
    // file" needs the file absent and the accepted cases need old texts to replace.
    clearMapDialogs();
    fillFixtureDialogs();
    fs::remove(DIALOG_FILE);
    if (c.file) writeFileBytes(DIALOG_FILE, c.bytes);
    EXPECT_EQ(importMapDialogs(), c.result);
    c.expect();
  }
  clearMapDialogs();
}

TEST_F(MapTexts, ImportedRoomsOfATrackedMapAreReleasedWithIt) {
  // On a tracked map the import has to enter the rooms it gives dialogs to in the list. The check
  // below that freeing the map returns their memory depends on that entry.
  theWorldMap.roomsTracked = 1;
  writeFileBytes(DIALOG_FILE, le(u">03-04-05-00-00-01-kept\r\n"));
  ASSERT_EQ(importMapDialogs(), 1);
  ASSERT_EQ(theWorldMap.trackedRoomCount, 1);
  EXPECT_EQ(theWorldMap.trackedRooms[0], roomIndex(3, 4, 5));
  const t_allocStats before = allocStats();
  freeMapContents(theWorldMap);
  EXPECT_EQ(allocStats().count, before.count - 2) << "the paragraph and its slot table went with the map";
}

// ---- report ----

struct MapReport : MapTexts {
  // Read while the fixture is constructed, before SetUp changes the mode, so TearDown can put the
  // earlier value back.
  uint32_t keptGameMode = gameMode;
  void SetUp() override {
    MapTexts::SetUp();
    gameMode = 1;
    writeFileBytes("names.txt",
                   "I0 Nothing\nI1 Healing potion\nI2 Coins\nI3 Sword\nI4 Rune\nI5 Token\nI6 Charm\nI7 Herb\n");
    languageDictios[DICTIO_ITEM_NAMES].init("names.txt", 0);
    buildTypes();
    initBichoPool(&bichoPool);
  }
  void TearDown() override {
    freeBichoPool(&bichoPool);
    languageDictios[DICTIO_ITEM_NAMES].free();
    std::memset(static_cast<void*>(&itemTypes), 0, sizeof itemTypes);
    std::memset(static_cast<void*>(&bichoTypes), 0, sizeof bichoTypes);
    std::memset(static_cast<void*>(&saiTypes), 0, sizeof saiTypes);
    gameMode = keptGameMode;
    MapTexts::TearDown();
  }
  static itemType& item(int32_t id, int level, int32_t price) {
    itemType& t = itemTypes.records[itemTypes.count];
    std::memset(&t, 0, sizeof t);
    t.id = id;
    t.textLine = itemTypes.count++;
    t.level = t.levelMulti = level;
    t.basePrice = price;
    return t;
  }
  static bichoType& creature(const char* name, const char* shown, int level) {
    // Placements refer to a creature by its position here: 0 nada, 1 goblin, 2 rat, 3 wolf. A new
    // type belongs at the end, or the numbers in placeFixture point to other creatures.
    bichoType& t = bichoTypes.records[bichoTypes.count++];
    std::memset(&t, 0, sizeof t);
    std::snprintf(t.name, sizeof t.name, "%s", name);
    // An empty shown name makes the report fall back to the internal one, which is why the rat
    // appears as "rat" and the goblin as "Goblin".
    std::snprintf(t.name2, sizeof t.name2, "%s", shown);
    t.level = level;
    t.hpSingle = t.hpMulti = 10;
    return t;
  }
  // The chance is in thousandths. The report expects chance / 1000 times the whole-number middle
  // of low and high for each creature placed: three goblins give 3 x 0.5 x 2 = 3.00 potions and
  // the rat 0.5 x 1, as (1 + 2) / 2 is cut to 1, together 3.50.
  static void loot(bichoType& b, int entry, int32_t itemId, int chance, int low, int high) {
    b.lootItems[entry] = findItemType(itemId);
    b.lootChance[entry] = chance;
    b.lootMin[entry] = low;
    b.lootMax[entry] = high;
  }
  static void buildTypes() {
    std::memset(static_cast<void*>(&itemTypes), 0, sizeof itemTypes);
    item(1, 0, 0);
    itemType& potion = item(2000, 1, 15);
    itemType& coins = item(9101, 0, 0);
    itemType& sword = item(1000, 4, 40);
    sword.classWord = 1;  // a weapon: equippable
    // This rune and the next two items are dropped by the goblin with full chance, yet the report
    // must leave them out, one for its subtype, one for its item flags and one for its class word.
    item(3000, 1, 5).subtype = 29;
    item(3001, 1, 10).itemFlags = 4;  // never saved
    item(3002, 1, 10).classWord = 0x8000000;
    itemType& herb = item(3003, 2, 3);
    for (itemType* t : {&potion, &sword, &herb, findItemType(3001)}) t->priceCurrency = &coins;

    std::memset(static_cast<void*>(&bichoTypes), 0, sizeof bichoTypes);
    creature("nada", "", 0);
    bichoType& goblin = creature("goblin", "Goblin", 5);
    loot(goblin, 0, 2000, 500, 1, 3);
    loot(goblin, 1, 1000, 1000, 1, 1);
    loot(goblin, 2, 3000, 1000, 1, 1);
    loot(goblin, 3, 3001, 1000, 1, 1);
    loot(goblin, 4, 3002, 1000, 1, 1);
    bichoType& rat = creature("rat", "", 3);
    loot(rat, 0, 2000, 500, 1, 2);
    loot(rat, 1, 9101, 1000, 1, 3);
    // The entries between 1 and 7 stay empty, so the report has to pass over gaps and not stop at
    // the first one.
    loot(rat, 7, 3003, 333, 1, 1);
    bichoType& wolf = creature("wolf", "Wolf", 4);
    loot(wolf, 0, 1000, 1000, 5, 5);

    std::memset(static_cast<void*>(&saiTypes), 0, sizeof saiTypes);
    saiTypes.records[0].kind = SAI_CHEST;
    saiTypes.records[1].kind = SAI_LAMP;
    saiTypes.count = 2;
  }
  static void placeChest(int room, int type, int32_t content, int count) {
    // The count grows with each sai added, so the next one in the room lands one place further on.
    saiPlacement* s = addSaiPlacement(theWorldMap.sais[room], 2 + theWorldMap.sais[room].count, 5, type, 0);
    s->param = content;
    s->count = count;
  }
  // Goblins (level 5) three times over two rooms, a rat (level 3) once; the wolf (level 4) is not
  // placed. Chests of 5 potions, of 120 coins and of an id that names no item.
  static void placeFixture() {
    const int a = roomIndex(1, 0, 0), b = roomIndex(2, 0, 0);
    int x = 100;
    // Besides two goblins and a rat, the list holds 99 and -1, which lie outside the type table,
    // and 0, the blank first record. None of the three may be counted or used to read the table.
    for (int type : {1, 1, 2, 99, 0, -1}) addBichoPlacement(theWorldMap.bichos[a], x += 40, 480, type, 0);
    addBichoPlacement(theWorldMap.bichos[b], 100, 480, 1, 0);
    placeChest(a, 0, 2000, 5);
    placeChest(a, 0, 9101, 120);
    placeChest(a, 0, 777, 4);
    placeChest(a, 99, 2000, 9);  // a sai type outside the table
    placeChest(b, 1, 2000, 7);   // a lamp is no chest
  }
  static std::string experienceLines(const std::string& report) {
    size_t from = report.find("-- EXPERIENCE");
    size_t to = report.find("\r\n-- ITEMS IN CHESTS");
    // Ends before the blank line that precedes the chests. If either heading is missing the result
    // is empty, so the comparison fails with a readable message and substr is not called with a
    // bad position.
    return from == std::string::npos || to == std::string::npos ? "" : report.substr(from, to - from);
  }
};

TEST_F(MapReport, TheGoldenReport) {
  placeFixture();
  ASSERT_EQ(writeMapReport(), 1);
  // Levels run from high to low in each section. The total adds the coins themselves to both
  // selling sums: 120 from the chest, 2 dropped by the rat, 25 and 55 make 202. The chest with id
  // 777 and the wolf's swords must not appear.
  const std::string expected =
      " Map report\r\n---------\r\n\r\n"
      "-- MONSTERS ----------------------------------------------\r\n"
      "\r\nLevel 5:\r\n > 3 x Goblin\r\n"
      "\r\nLevel 3:\r\n > 1 x rat\r\n"
      "\r\n-- EXPERIENCE ----------------------------------------------\r\n\r\n"
      " > Level 1 -> 4% EXP\r\n > Level 2 -> 4% EXP\r\n > Level 3 -> 4% EXP\r\n > Level 4 -> 4% EXP\r\n"
      " > Level 5 -> 3% EXP\r\n > Level 6 -> 1% EXP\r\n > Level 7 -> 0% EXP\r\n > Level 8 -> 0% EXP\r\n"
      " > Level 9 -> 0% EXP\r\n > Level 10 -> 0% EXP\r\n > Level 11 -> 0% EXP\r\n > Level 12 -> 0% EXP\r\n"
      " > Level 13 -> 0% EXP\r\n > Level 14 -> 0% EXP\r\n > Level 15 -> 0% EXP\r\n > Level 16 -> 0% EXP\r\n"
      " > Level 17 -> 0% EXP\r\n > Level 18 -> 0% EXP\r\n > Level 19 -> 0% EXP\r\n"
      "\r\n-- ITEMS IN CHESTS ----------------------------------------------\r\n"
      "\r\nLevel 1:\r\n > 5 x Healing potion\r\n"
      "\r\nLevel 0:\r\n > 120 x Coins\r\n"
      "\r\nGold selling all items: 25\r\n"
      "\r\n-- ITEMS DROPPED BY MONSTER --------------------------------------------\r\n"
      "\r\nLevel 4:\r\n > 3.00 x Sword\r\n"
      "\r\nLevel 2:\r\n > 0.33 x Herb\r\n"
      "\r\nLevel 1:\r\n > 3.50 x Healing potion\r\n"
      "\r\nLevel 0:\r\n > 2.00 x Coins\r\n"
      "\r\nGold selling all items: 55\r\n"
      "\r\nTotal gold (coins + chests + loot): 202\r\n";
  EXPECT_EQ(readFileBytes(REPORT_FILE), expected);
}

TEST_F(MapReport, ExperienceWithoutCreaturesAndWithLevelUps) {
  ASSERT_EQ(writeMapReport(), 1);
  std::string none = "-- EXPERIENCE ----------------------------------------------\r\n\r\n";
  for (int level = 1; level <= 19; level++) none += " > Level " + std::to_string(level) + " -> 0% EXP\r\n";
  EXPECT_EQ(experienceLines(readFileBytes(REPORT_FILE)), none);

  // A hundred kills of a level-10 creature: 81 of them fill the first level.
  creature("ogre", "Ogre", 10);
  // Fifty creatures go into each of two neighbouring rooms, at x from 100 to 590. Type 4 is the
  // ogre, added after the four types of buildTypes.
  for (int i = 0; i < 100; i++) addBichoPlacement(theWorldMap.bichos[roomIndex(4 + i / 50, 0, 0)], 100 + i % 50 * 10, 480, 4, 0);
  ASSERT_EQ(writeMapReport(), 1);
  const std::string lines = experienceLines(readFileBytes(REPORT_FILE));
  EXPECT_NE(lines.find(" > Level 1 -> Level 2 + 24% EXP\r\n > Level 2 -> Level 3 + 23% EXP\r\n"), std::string::npos)
      << lines;
  // The two forms of a line meet here: level 10 still gains a whole level and names the one
  // reached, while level 11 stays below it and shows a bare percentage.
  EXPECT_NE(lines.find(" > Level 10 -> Level 11 + 9% EXP\r\n > Level 11 -> 41% EXP\r\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find(" > Level 19 -> 0% EXP\r\n"), std::string::npos) << lines;
}

TEST_F(MapReport, TheReportLeavesTheWorldAsItWas) {
  placeFixture();
  // A seat with its character while the host edits the map: no experience counts in the game,
  // but the report's own character still gains.
  players.count = 1;
  players.seats[0].protaPtr = &protas.records[0];
  protas.count = 1;
  protas.records[0].head.level = 3;
  protas.records[0].head.nextLevelExperience = 4225;
  bicho* body = allocBicho(&bichoPool);
  initBicho(body, 2, 200, 480);
  // The three flags together describe a host editing a custom map. The report has to lift what
  // blocks experience for its own character and set it back, which the checks after the call
  // confirm.
  editModeWorld = 1;
  customMapGame = 1;
  mainMenu.customMapEditing = 1;
  auto freeRecords = [] {
    // A record whose uniqueId is 0 counts as free. The count is first taken after the body above
    // is allocated, so a difference later comes from the report.
    int n = 0;
    for (int i = 0; i < bichoPool.capacity; i++) n += bichoPool.records[i].uniqueId == 0;
    return n;
  };
  const int freeBefore = freeRecords();
  const bicho bodyBefore = *body;
  // Raw bytes are kept, not chosen fields, so a change anywhere in the seats or characters is
  // noticed, even in parts this test does not know about.
  std::vector<uint8_t> seatsBefore(sizeof players), protasBefore(sizeof protas);
  std::memcpy(seatsBefore.data(), &players, sizeof players);
  std::memcpy(protasBefore.data(), &protas, sizeof protas);
  const t_allocStats allocBefore = allocStats();

  ASSERT_EQ(writeMapReport(), 1);
  EXPECT_NE(readFileBytes(REPORT_FILE).find(" > Level 1 -> 4% EXP\r\n"), std::string::npos)
      << "the editing flag is off while the report's character gains";
  EXPECT_EQ(editModeWorld, 1u);
  EXPECT_EQ(mainMenu.customMapEditing, 1u);
  EXPECT_EQ(freeRecords(), freeBefore);
  EXPECT_EQ(std::memcmp(&bodyBefore, body, sizeof bodyBefore), 0);
  EXPECT_EQ(std::memcmp(seatsBefore.data(), &players, sizeof players), 0) << "seats and their message queues";
  EXPECT_EQ(std::memcmp(protasBefore.data(), &protas, sizeof protas), 0);
  EXPECT_EQ(allocStats().count, allocBefore.count) << "the scratch records are released";

  // The fixture's TearDown does not reset these globals, so the test does it, or later tests would
  // run in editing mode with a seated player.
  editModeWorld = customMapGame = 0;
  mainMenu.customMapEditing = 0;
  std::memset(static_cast<void*>(&players), 0, sizeof players);
  std::memset(static_cast<void*>(&protas), 0, sizeof protas);
}

// ---- failures and messages ----

TEST_F(MapReport, AnUnwritableFolderKeepsTheEarlierFilesWhole) {
  fillFixtureDialogs();
  placeFixture();
  writeFileBytes(DIALOG_FILE, "an earlier export, kept whole");
  writeFileBytes(REPORT_FILE, "an earlier report, kept whole");
  {
    // The block ends before the files are read back, so folder rights and size limit are normal
    // again for the checks.
    UnwritableFolder folder("maps");
    EXPECT_EQ(exportMapDialogs(), 0);
    EXPECT_EQ(writeMapReport(), 0);
  }
  EXPECT_EQ(readFileBytes(DIALOG_FILE), "an earlier export, kept whole");
  EXPECT_EQ(readFileBytes(REPORT_FILE), "an earlier report, kept whole");
  // The superuser can still create a file in the folder and only fails at the size limit, so a
  // half-written temporary file would stay unless the failed write removes it.
  EXPECT_FALSE(fs::exists(std::string(DIALOG_FILE) + ".tmp"));
  EXPECT_FALSE(fs::exists(std::string(REPORT_FILE) + ".tmp"));

  // A file name that does not fit its buffer is no name.
  char name[16];
  EXPECT_FALSE(mapTextsFileName(name, sizeof name, "_dialogs.txt"));
  EXPECT_STREQ(name, "");
  char fits[256];
  ASSERT_TRUE(mapTextsFileName(fits, sizeof fits, "_report.txt"));
  EXPECT_STREQ(fits, REPORT_FILE);
}

TEST_F(MapTexts, EachResultShowsItsEditorLine) {
  struct Case {
    int action, result, line;
  };
  // Pairs of action and result with the line of the editor's dictionary to show: 546 is the
  // export, 547 the import and 549 the report. 548 belongs to none of them and gives -1, no line.
  for (const Case& c : std::vector<Case>{{546, 1, 38}, {546, 0, 39}, {547, 1, 40}, {547, 0, 41}, {547, 2, 42},
                                         {549, 1, 48}, {549, 0, 49}, {548, 1, -1}})
    EXPECT_EQ(mapTextsMessageLine(c.action, c.result), c.line) << c.action << " " << c.result;

  dictioEditor.init(MORVAK_CONTENT_DIR "/data/dictio_editor.txt", 0);
  initPopupManager(&popupManager, 0);
  fillFixtureDialogs();
  // The export comes first because it writes the file the import then reads; the broken line
  // replaces that file for the third call.
  EXPECT_EQ(runMapTextsAction(ACTION_EXPORT_DIALOGS), 1);
  EXPECT_EQ(runMapTextsAction(ACTION_IMPORT_DIALOGS), 1);
  writeFileBytes(DIALOG_FILE, le(u">0A-00-00-00-00-01-t\r\n"));
  EXPECT_EQ(runMapTextsAction(ACTION_IMPORT_DIALOGS), 2);
  ASSERT_EQ(popupManager.count, 3);
  EXPECT_EQ(std::u16string(popupManager.records[0].text), dictioEditor.getText(38));
  EXPECT_EQ(std::u16string(popupManager.records[1].text), dictioEditor.getText(40));
  EXPECT_EQ(std::u16string(popupManager.records[2].text), dictioEditor.getText(42));
  EXPECT_NE(std::u16string(dictioEditor.getText(42)), u"-");
  // An action that is not one of the text actions is turned down without a popup, so the count
  // stays at 3.
  EXPECT_EQ(runMapTextsAction(548), -1);
  EXPECT_EQ(popupManager.count, 3);
  closeAllPopups(&popupManager);
  removeClosedPopups(&popupManager);
  dictioEditor.free();
}

}  // namespace
