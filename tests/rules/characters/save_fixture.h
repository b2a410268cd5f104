// What the save tests share: worlds built from the sample content in both modes, a character
// dressed with values that tell every field apart, a walker of a save's section tags, a writer
// of the older save layouts (independent of saveGame: the version selects its gates), and
// byte-level helpers that damage a save in place.
#pragma once

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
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
#include "game/session/menus/main_menu.h"
#include "game/rules/characters/mp_records.h"
#include "game/rules/stream/chunk_tags.h"
#include "game/session/shell/config.h"
#include "game/session/loop/game.h"
#include "game/session/shell/game_view.h"
#include "game/session/shell/world_build.h"
#include "game/rules/world/map_file.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/world_map.h"
#include "tests/common/sample_content.h"

// Item types of old saves that the sample content does not hold.
inline void addOldItemTypes() {
  // Each type gets an id, an internal name and a few plain values; the rest stays zero.
  struct { int32_t id; const char* name; } old[] = {
      {314, "viejo 314"}, {515, "viejo 515"}, {7300, "llave vieja"}, {7301, "llave del bosque"},
      {7302, "llave del rio"}, {7312, "llave pueblo"}};
  for (auto& o : old) {
    // An id the table already holds is left alone, so a second call adds nothing.
    if (findItemType(o.id)) continue;
    // New types go at the end, so the indexes and pointers of the existing ones stay valid.
    itemType& t = itemTypes.records[itemTypes.count++];
    std::memset(&t, 0, sizeof t);
    t.id = o.id;
    std::snprintf(t.name, sizeof t.name, "%s", o.name);
    t.kind = 3;
    t.level = t.levelMulti = 1;
    t.imageIndex = -1;
  }
}

// Sets up what a save reads or writes besides the world: quest types, config, menu name, slot
// lists and difficulty. It builds no world itself; a test calls newGame for single player or
// hostGame for multiplayer.
struct SaveWorldTest : SampleWorldTest {
  void SetUp() override {
    SampleWorldTest::SetUp();
    // Quest records hold pointers into the item, creature and sai tables, so those must be loaded
    // first, by the base SetUp.
    initQuestTypes(&questTypes);
    addOldItemTypes();
    setConfigDefaults(&config);
    initPartida(&partida);
    initMainMenu(&mainMenu);
    wcopy(mainMenu.newGameName, MENU_NAME_SIZE, u"Brom");
    std::memset(&theGameView, 0, sizeof theGameView);
    readSaveSlots(&spSaveSlots, 0);
    readSaveSlots(&mpSaveSlots, 1);
    difficulty = 0;
    // Options are numbered from 1 to 5; entry 0 is not touched.
    for (int i = 1; i <= 5; i++) gameOptions[i] = 0;
    mp_mode = 0;
  }
  void TearDown() override {
    // A save the test started ends here, its answer with it, not in the next test.
    finishBackgroundSave();
    takeBackgroundSaveResult();
    freeGameView(&theGameView);
    gameMode = 0;
    SampleWorldTest::TearDown();
  }
  void newGame() {
    gameMode = 0;
    newGameWorld(&gameCore, 0);
  }
  void hostGame() {
    gameMode = 1;
    setPartidaMap("data/mapa.dat", MAP_ID_MAIN);
    // The new-character flag is up just while the world loads, so that the host gets a fresh
    // character at level 1, and is lowered again for any later load in the same test.
    partida.newCharacter = 1;
    partida.startLevel = 1;
    loadGameWorld(&gameCore);
    partida.newCharacter = 0;
  }
};

// The values a test needs to find the dressed character's things again after a load.
struct DressedCharacter {
  int32_t swordId;
  int32_t worldSeed;
  int32_t followerType;
  float x, y;
};

inline void setStat(prota* p, int word, int32_t value) { p->estadisticas[word] = value; }

// The single-player character of a new game given every kind of field the save holds.
inline DressedCharacter dressCharacter() {
  DressedCharacter d{};
  prota* p = players.seats[0].protaPtr;
  bicho* body = p->creature;
  wcopy(p->head.name, PROTA_NAME_MAX + 1, u"Ilse");
  p->head.level = 7;
  p->head.skillPoints = 9;
  p->head.experience = 1234;
  p->head.skills[3] = 4;
  p->head.skills[14] = 2;
  p->head.bagCapacity = 12;
  p->savedFloat = 2.25f;
  float playTime = 3723.5f;
  // The statistics are 32-bit words, and word 1 holds a float, so its bits are copied rather than
  // converted to an integer.
  std::memcpy(&p->estadisticas[1], &playTime, 4);
  setStat(p, 2, 42);
  // Each word holds its own number, so two swapped words show up in a comparison. Word 7 is then
  // set to 14 to differ from the pattern.
  for (int w = 3; w <= 24; w++) setStat(p, w, w);
  setStat(p, 7, 14);
  // Kills are counted per creature type index after the fixed words. The last type is included to
  // cover the end of the list.
  setStat(p, ESTADISTICAS_KILLS + 1, 4);
  setStat(p, ESTADISTICAS_KILLS + 2, 1);
  setStat(p, ESTADISTICAS_KILLS + bichoTypes.count - 1, 9);
  difficulty = 2;
  setDifficultyOptions(0);  // options 1, 2 and 4 with difficulty 2: values that tell them apart
  worldRandomValue = d.worldSeed = 613;
  body->x = d.x = 333;
  body->y = d.y = 400;

  item* sword = giveItemByName(&p->items, "espada 0", 0, 0, 1);
  sword->modifier = 3;
  sword->quality = 105;
  // The id is fixed at 77 because the shortcut and the morphed copy below refer to the sword by
  // it.
  sword->instanceId = d.swordId = 77;
  equipItem(body, sword);
  giveItemByName(&p->items, "pocion curacion de heridas", 0, 0, 25);
  // One shortcut points at a single item by instance id, the other at a kind of item by type id,
  // so both ways of naming an item are saved.
  p->shortcutsA.count = 2;
  p->shortcutsA.codes[0] = 21;
  p->shortcutsA.itemIds[0] = d.swordId;
  p->shortcutsA.codes[1] = 22;
  p->shortcutsA.typeIds[1] = 2000;
  p->shortcutsB.count = 1;
  p->shortcutsB.codes[0] = 31;

  questLog& log = p->story.log;
  log.active[0].type = findQuestType(2);
  log.active[0].counters[1] = 1;
  log.active[0].tracked = 1;
  log.active[0].mark = 1;
  log.activeCount = 1;
  log.done[0] = 1;
  log.done[1] = 7;
  log.doneCount = 2;
  // Slots start at -1; slot 17 alone gets step 5 and, in its second word, the bits of the float
  // 1.5.
  for (auto& slot : p->story.slots) slot[0] = -1;
  p->story.slots[17][0] = 5;
  float timer = 1.5f;
  std::memcpy(&p->story.slots[17][1], &timer, 4);
  p->visited[7 * MAP_LEVELS] = 1u << 6;
  p->head.logros[3] = p->head.logros[40] = 1;
  for (int i = 0; i < PROTA_WARP_WORDS; i++) p->warp[i] = 100 + i;
  p->head.challengePointsSpent = 30;

  // A mace lying in the next room, a bow in the seat's stash and arrows lying in the stash room.
  room* next = getRoom(&rooms, 7, 7, 0);
  item it;
  initItem(&it, findItemType(1010), 300, 400);
  itemAdd(&next->items, &it, 300, 400, -1);
  initItem(&it, findItemType(1020), 200, 400);
  addToItemList(&players.seats[0].safeItems, &it, 0);
  room* stash = getRoom(&rooms, 7, 8, 0);
  initItem(&it, findItemType(1030), 640, 400);
  it.quantity = 10;
  itemAdd(&stash->items, &it, 640, 400, -1);
  // The sword's earlier shape, morphed away.
  item morph = *sword;
  // The copy keeps the sword's instance id 77, while the second entry carries 999, so the list
  // holds one entry that belongs to the sword and one that does not.
  addToItemList(&morphedItems, &morph, 0);
  item stranger = *sword;
  stranger.instanceId = 999;
  addToItemList(&morphedItems, &stranger, 0);

  // "Rats below" is 10 characters, 11 with the terminator, at 2 bytes each. The note is allocated
  // with palloc because the game view owns it.
  int n = 11;
  theGameView.mapNotes[3 * MAP_NOTE_COLS + 9] = static_cast<wchar*>(palloc(n * 2, "test note", true));
  wcopy(theGameView.mapNotes[3 * MAP_NOTE_COLS + 9], n, u"Rats below");
  d.followerType = findBichoType(&bichoTypes, "rata gris", 1);
  room* here = p->currentRoom;
  bicho* follower = addNewBicho(&here->bichos, 500, 400, d.followerType);
  // The room index and master id tie the creature to the room and to the character; the hp has a
  // fraction so that rounding to a whole number would show.
  follower->roomIndex = roomSlotIndex(here);
  follower->masterId = body->uniqueId;
  follower->team = 0;
  follower->hp = 37.6f;
  // Marked types are kept in memory as table indexes, not ids, hence the pointer difference.
  p->head.markedTypes[0] = uint16_t(findItemType(2000) - itemTypes.records);
  p->head.markedTypes[1] = uint16_t(findItemType(1030) - itemTypes.records);
  p->head.markedTypeCount = 2;
  theWorldMap.sais[roomIndex(6, 7, 0)].items[0].state = 2;
  return d;
}

// ---- bytes ----

inline std::vector<uint8_t> readBytes(const std::string& path) {
  // A file that cannot be opened gives an empty vector.
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Opening a stream does not create folders, so the parent is made first.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The content of a slot's file: unpacked, without its footer.
inline std::vector<uint8_t> slotImage(int mode, int slot) {
  // Returns an empty vector when readSaveImage gives no data. Otherwise the content is copied out
  // and the buffer freed, so the caller owns a plain vector.
  char name[64];
  saveSlotFileName(mode, slot, name, sizeof name);
  int size = 0, status = 0;
  uint8_t* data = readSaveImage(name, &size, &status);
  if (!data) return {};
  std::vector<uint8_t> out(data, data + size);
  pfree2(data, 0);
  return out;
}

inline void appendFooter(std::vector<uint8_t>& content) {
  // The sum covers the content alone, so it is taken before the marks are added. The footer is six
  // bytes: two marks, then the sum with its low byte first, so 0x11223344 is stored as 44 33 22
  // 11.
  uint32_t sum = crcSum(content.data(), int(content.size()));
  content.push_back(CRC_MARK_A);
  content.push_back(CRC_MARK_B);
  for (int i = 0; i < 4; i++) content.push_back(uint8_t(sum >> (8 * i)));
}

// The content packed as the game packs a save, its footer appended first when asked.
inline std::vector<uint8_t> packSaveContent(std::vector<uint8_t> content, bool footer) {
  // The content is a copy, so the footer does not reach the caller's vector. Leaving it out makes
  // a packed save with no sum to check.
  if (footer) appendFooter(content);
  if (content.empty()) return content;
  int n = 0;
  uint8_t* packed = packBuffer(content.data(), int(content.size()), &n);
  std::vector<uint8_t> out(packed, packed + n);
  pfree2(packed, 0);
  return out;
}

// Gives the position of the first match. It compares raw bytes at each position, so data that
// happens to spell the tag earlier would match too.
inline size_t findTag(const std::vector<uint8_t>& c, const char* tag) {
  for (size_t i = 0; i + 4 <= c.size(); i++)
    if (std::memcmp(&c[i], tag, 4) == 0) return i;
  return std::string::npos;
}

// Writes low byte first and goes through at(), so a position past the end throws instead of
// writing outside the vector.
inline void putU32(std::vector<uint8_t>& c, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) c.at(at + size_t(i)) = uint8_t(v >> (8 * i));
}

// The offset counts from the byte after the 4-byte tag: with "ITMS" and offset 0 it replaces the
// item count. Taking the vector by value leaves the caller's good save intact for the next damage
// case.
inline std::vector<uint8_t> patchAfterTag(std::vector<uint8_t> c, const char* tag, int offset, uint32_t v) {
  putU32(c, findTag(c, tag) + 4 + size_t(offset), v);
  return c;
}
// Counts back from the tag's first byte, so back = 4 replaces the four bytes just before it.
inline std::vector<uint8_t> patchBeforeTag(std::vector<uint8_t> c, const char* tag, int back, uint32_t v) {
  putU32(c, findTag(c, tag) - size_t(back), v);
  return c;
}
inline std::vector<uint8_t> patchByteAfterTag(std::vector<uint8_t> c, const char* tag, int offset, uint8_t v) {
  c.at(findTag(c, tag) + 4 + size_t(offset)) = v;
  return c;
}
// Both tags are four bytes, so nothing after them moves.
inline std::vector<uint8_t> renameTag(std::vector<uint8_t> c, const char* tag, const char* to) {
  std::memcpy(&c.at(findTag(c, tag)), to, 4);
  return c;
}

// ---- the tags of a version-59 save, in the order they stand ----

struct tagWalker {
  // Held by reference, so the bytes must outlive the walker. Reads past the end give zero or an
  // empty tag instead of failing, so a save cut short still ends the walk.
  const std::vector<uint8_t>& c;
  size_t at = 0;
  std::vector<std::string> tags;
  uint32_t u32() {
    uint32_t v = 0;
    for (int i = 0; i < 4 && at + size_t(i) < c.size(); i++) v |= uint32_t(c[at + size_t(i)]) << (8 * i);
    at += 4;
    return v;
  }
  uint8_t u8() { return at < c.size() ? c[at++] : 0; }
  void tag() {
    tags.push_back(at + 4 <= c.size() ? std::string(reinterpret_cast<const char*>(&c[at]), 4) : "");
    at += 4;
  }
  void skip(size_t n) { at += n; }
  // Reads a list's opening tag, count and closing tag. The tags inside each item belong to the
  // fixed chunk size that is skipped, so they do not appear in the result.
  void items() {
    tag();
    uint32_t n = u32();
    skip(size_t(n) * ITEM_CHUNK_SIZE);
    tag();
  }
};

// Collects the section tags by stepping over each section's data with the sizes of the layout. A
// section that grows or shrinks throws the later tags off, so a layout change needs the sizes here
// changed with it. The mp flag has to match the save, since the two modes hold different sections.
inline std::vector<std::string> walkSaveTags(const std::vector<uint8_t>& c, int mp) {
  tagWalker w{c};
  w.tag();
  // Version 4, name 16, three 4-byte values and one byte.
  w.skip(4 + 16 + 12 + 1);
  if (mp) {
    w.skip(4);
    w.tag();
    w.skip(size_t(w.u32()) * 6);
    w.tag();
  }
  w.skip(16);
  if (!mp) {
    w.tag();
    w.skip(24);
    w.tag();
    w.tag();
    // Each room is led by a 1 and the list ends with a 0. A room has 3 coordinate bytes, a count
    // and 2 bytes per entry.
    while (w.u8() == 1) {
      w.tag();
      w.skip(3);
      w.skip(size_t(w.u8()) * 2);
      w.tag();
    }
    w.tag();
  }
  w.tag();
  w.skip(20);
  if (!mp) {
    w.tag();
    w.skip(20);
    w.tag();
  }
  w.tag();
  // A float, 24 skill bytes and four 4-byte values.
  w.skip(4 + 24 + 16);
  w.tag();
  w.items();
  for (int k = 0; k < 2; k++) {
    w.tag();
    w.skip(size_t(w.u32()) * 12);
    w.tag();
  }
  if (!mp) {
    w.tag();
    // A story slot takes 12 bytes, tag, step and closing tag, so its tags are skipped with it.
    w.skip(size_t(w.u32()) * 12);
    w.tag();
    uint32_t active = w.u32();
    // An active quest takes 4 + 6 * 4 + 1 = 29 bytes; a finished one takes one byte, so their
    // count is also their size.
    w.skip(size_t(active) * 29);
    w.skip(w.u32());
    w.tag();
    w.tag();
    w.skip(160 * 4);
  }
  w.tag();
  // 25 fixed words, then a count of kill pairs at 8 bytes each.
  w.skip(25 * 4);
  w.skip(size_t(w.u32()) * 8);
  w.tag();
  if (!mp) {
    w.tag();
    w.skip(68);
    w.tag();
    w.tag();
    w.skip(20);
    w.tag();
  }
  w.tag();
  if (!mp) w.items();
  w.items();
  w.items();
  if (!mp) {
    w.tag();
    uint32_t n = w.u32();
    for (uint32_t i = 0; i < n; i++) {
      w.skip(8);
      // A note's length is counted in 16-bit characters, so it takes twice as many bytes.
      w.skip(size_t(w.u32()) * 2);
    }
    w.tag();
  }
  w.tag();
  w.skip(size_t(w.u8()) * 8);
  w.tag();
  w.tag();
  w.skip(size_t(w.u32()) * 4);
  w.tag();
  if (mp) {
    w.tag();
    w.skip(64);
    w.tag();
  }
  // Catches both leftover bytes and a walk that ran past the end.
  if (w.at != c.size()) w.tags.push_back("(bytes left)");
  return w.tags;
}

// ---- the older layouts ----

struct oldWriter {
  // The bytes written so far. The helpers append numbers low byte first, whatever the machine's
  // own order.
  std::vector<uint8_t> c;
  void u8(uint8_t v) { c.push_back(v); }
  void u16(uint16_t v) {
    u8(uint8_t(v));
    u8(uint8_t(v >> 8));
  }
  void u32(uint32_t v) {
    for (int i = 0; i < 4; i++) u8(uint8_t(v >> (8 * i)));
  }
  void f32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    u32(v);
  }
  void tag(const char* t) { c.insert(c.end(), t, t + 4); }
  void name(const char* n) {
    // A fixed 16-byte field padded with zeros; a longer name is cut to 15 characters so that the
    // terminator fits.
    char b[16] = {};
    std::snprintf(b, sizeof b, "%s", n);
    c.insert(c.end(), b, b + 16);
  }
  void item(int v, int32_t id, float x, int32_t quantity) {
    tag("ITEM");
    u32(uint32_t(id));
    u8(0);
    f32(x);
    f32(400);
    u32(0);
    u32(0);
    u32(uint32_t(quantity));
    u32(100);
    // Later versions add words one at a time, so an item is 37 bytes up to version 7 and 57 from
    // version 39. This word is derived from the type id: type 1000 gives 30, type 1010 gives 40.
    if (v > 7) u32(uint32_t(id % 97));
    if (v > 21) u32(0);
    if (v > 32) u32(0);
    if (v > 34) u32(0);
    if (v >= 39) u32(0);
    tag("item");
  }
};

// What an old save holds: "Old", level 6, 4 skill points, 300 XP, skills 0..11 at 2 with skill 2
// at 3 and skill 10 at 4, a sword, a shortcut in each list, story slot i at step i, quest 1
// active and 2 done, kills (1, 3) and (2, 4), logro 3, a lost mace, a stash bow at x 5, a note
// "Hi!" at row 2 column 3, marked type 2000; in the cellar at (500, 400). Extra bag items are
// given by type id.
inline std::vector<uint8_t> oldSave(int v, int mp = 0, std::vector<int32_t> extraItems = {}) {
  oldWriter w;
  w.tag("GSAV");
  w.u32(uint32_t(v));
  if (v >= 20) {
    w.name("Old");
    w.u32(6);
    w.f32(100);
    w.u32(3);
    if (v >= 41) w.u8(1);
    if (mp) {
      w.u32(4242);
      if (v >= 48) {
        w.tag("CMAP");
        w.u32(0);
        w.tag("cmap");
      }
    }
    if (v >= 41) {
      w.u32(1000);
      w.u32(0);
      w.u32(0);
    }
  }
  w.u32(77);
  if (!mp && v >= 12) {
    w.tag("CONF");
    // Versions 12 and 13 hold five words here and later ones six. From 21 a word is added in front
    // and the third of the older words is dropped, so the length stays the same while the meaning
    // shifts.
    if (v >= 21) w.u32(1);
    w.u32(1);
    w.u32(0);
    if (v < 21) w.u32(0);
    w.u32(1);
    w.u32(0);
    if (v >= 14) w.u32(1);
    w.tag("conf");
  }
  if (!mp) {
    w.tag("SAIS");
    w.u8(1);
    w.tag("RSAI");
    for (uint8_t b : {6, 7, 0, 1, 10, 2}) w.u8(b);
    w.tag("rsai");
    w.u8(0);
    w.tag("sais");
  }
  // Up to version 37 the character sits inside an outer section, which is closed under the same
  // condition after "prta". The two gates must change together.
  if (v < 38) {
    w.tag("PRTS");
    w.u8(0);
  }
  w.tag("PRTA");
  if (v >= 20) w.name("Old");
  if (v >= 35) w.f32(1.5f);
  if (!mp) {
    w.tag("POSI");
    w.u32(7);
    w.u32(8);
    w.u32(0);
    w.f32(500);
    w.f32(400);
    w.tag("posi");
  }
  w.tag("SKIL");
  if (v >= 12) w.f32(50);
  for (int s = 0; s < 24; s++) w.u8(s == 2 ? 3 : s == 10 ? 4 : s < 12 ? 2 : 255);
  // Versions before 5 carry a second block of 24 bytes and an extra word. Their values, 9 and 2,
  // differ from the real ones, so a reader that fails to skip them is noticed.
  if (v < 5)
    for (int s = 0; s < 24; s++) w.u8(9);
  w.u32(6);
  if (v < 5) w.u32(2);
  w.u32(4);
  w.u32(300);
  if (v >= 24) w.u32(12);
  w.tag("skil");
  w.tag("ITMS");
  w.u32(uint32_t(1 + extraItems.size()));
  w.item(v, 1000, 100, 1);
  for (int32_t id : extraItems) w.item(v, id, 100, 1);
  w.tag("itms");
  // One shortcut list up to version 43, two after it. Code 21 or 31 tells them apart, and the
  // closing tag is in capitals like the opening one.
  for (int list = 0; list < (v > 43 ? 2 : 1); list++) {
    w.tag("SCUT");
    w.u32(1);
    w.u32(list ? 31 : 21);
    w.u32(1000);
    w.u32(5);
    w.tag("SCUT");
  }
  if (!mp) {
    w.tag("HIST");
    int slots = v >= 18 ? 28 : 8;
    // The slot count is an integer from version 37, a float from 18 to 36, and not written before
    // that, when there are 8 slots.
    if (v >= 37) w.u32(uint32_t(slots));
    else if (v >= 18) w.f32(float(slots));
    for (int i = 0; i < slots; i++) {
      w.tag("QUES");
      w.u32(uint32_t(i));
      w.tag("ques");
    }
    if (v >= 4) {
      w.tag("QUST");
      // Before version 20 the quest log is a fixed block of 272 zero bytes, so those saves hold no
      // active or finished quest.
      if (v < 20) {
        for (int i = 0; i < 272; i++) w.u8(0);
      } else {
        w.u32(1);
        w.u32(1);
        for (int k = 0; k < 6; k++) w.u32(uint32_t(k));
        w.u8(1);
        w.u32(1);
        w.u8(2);
      }
      w.tag("qust");
    }
    w.tag("hist");
    for (int i = 0; i < 160; i++) w.u32(i == 70 ? 1u << 7 : 0);
  }
  if (v >= 10) {
    w.tag("STAD");
    w.u32(1);
    w.f32(100);
    // The words are not in number order: 21 comes before 20, and 9 to 18 follow from version 26.
    // Each holds its own number except word 7, which is 50.
    for (int word : {2, 3, 4, 5, 6, 7, 8, 19, 21, 20, 22, 23, 24}) w.u32(uint32_t(word == 7 ? 50 : word));
    if (v >= 26)
      for (int word = 9; word <= 18; word++) w.u32(uint32_t(word));
    w.u32(2);
    w.u32(1);
    w.u32(3);
    w.u32(2);
    w.u32(4);
    w.tag("stad");
  }
  if (!mp) {
    // Version 15 has 36 flags, all set; from 16 there are 64 with just number 3 set, so the two
    // layouts load visibly different results.
    if (v == 15) {
      w.tag("LOGR");
      for (int i = 0; i < 36; i++) w.u8(1);
      w.tag("logr");
    } else if (v >= 16) {
      w.tag("LOGR");
      for (int i = 0; i < 64; i++) w.u8(i == 3);
      if (v >= 45) w.u32(7);
      w.tag("logr");
    }
    if (v >= 27) {
      w.tag("WARP");
      for (int i = 0; i < 5; i++) w.u32(uint32_t(50 + i));
      w.tag("warp");
    }
  }
  w.tag("prta");
  if (v < 38) w.tag("prts");
  // Written up to version 24, filled with 9s that a reader has to step over.
  if (v < 25) {
    w.tag("DOOR");
    for (int i = 0; i < 6; i++) w.u32(9);
    w.tag("door");
  }
  if (!mp && v >= 29) {
    w.tag("LOST");
    w.u32(1);
    w.item(v, 1010, 300, 1);
    w.tag("lost");
  }
  if (v >= 31) {
    w.tag("MORP");
    w.u32(0);
    w.tag("morp");
  }
  if (v >= 32) {
    w.tag("SAFE");
    w.u32(1);
    w.item(v, 1020, 5, 1);
    w.tag("safe");
  }
  if (!mp && v > 2) {
    w.tag("NOTE");
    w.u32(1);
    w.u32(2);
    w.u32(3);
    w.u32(4);
    // The loop over the literal includes its terminator, which makes the 4 characters announced
    // above. They take 8 bytes from version 34 and 4 before it.
    for (char16_t ch : u"Hi!") {
      if (v >= 34) w.u16(ch);
      else w.u8(uint8_t(ch));
    }
    w.tag("note");
  }
  if (v >= 40) {
    w.tag("ALIE");
    w.u8(0);
    w.tag("alie");
  }
  if (v >= 42) {
    w.tag("FOLL");
    w.u32(1);
    // The file holds the type's id, while the character in memory holds its table index.
    w.u32(2000);
    w.tag("foll");
  }
  if (mp && v >= 49) {
    w.tag("HELP");
    for (int i = 0; i < 64; i++) w.u8(i == 9);
    w.tag("help");
  }
  return w.c;
}

// ---- a file system that refuses writes ----

// Writes past the limit fail (SIGXFSZ ignored) for as long as the object lives.
struct FileSizeLimit {
  rlimit previous{};
  void (*previousHandler)(int) = nullptr;
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &previous);
    // Without this, the first write past the limit would end the process by signal; ignored, the
    // write fails with an error the save code can report.
    previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous;
    // Lowers the soft limit alone, so the destructor can raise it again without special rights.
    // The limit holds for the whole process, so any other file written meanwhile is bound by it
    // too.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
  }
};

// Takes away write permission so that no file can be created, renamed or removed in the folder,
// which must already exist. A process running as root is not held back by these bits. The
// destructor sets 0755 whatever the mode was before, so the folder can be cleaned up.
struct ReadOnlyFolder {
  std::string path;
  explicit ReadOnlyFolder(const std::string& p) : path(p) { chmod(path.c_str(), 0555); }
  ~ReadOnlyFolder() { chmod(path.c_str(), 0755); }
};
