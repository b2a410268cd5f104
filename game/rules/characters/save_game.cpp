// The save game file: saveGame writes the content table straight from the world; loadGame reads
// the whole file into a staging record, every count bounded by what it fills, and applies it
// only when every chunk read well, so a damaged save changes nothing.
#include "game/rules/characters/save_game.h"

#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/core/alloc.h"
#include "engine/core/error.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/utils.h"
#include "engine/files/file.h"
#include "engine/files/packed.h"
#include "engine/platform/clock.h"
#include "game/rules/characters/bag.h"
#include "game/rules/characters/equipment.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/save_slots.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/hit_zones.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/rules/creatures/room_moves.h"
#include "game/rules/base/game_words.h"
#include "game/rules/characters/mp_records.h"
#include "game/rules/stream/host_link.h"
#include "game/rules/stream/chunk_tags.h"
#include "game/rules/characters/view_link.h"
#include "game/rules/base/game_state.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/world_map.h"

int32_t saveVersion = SAVE_VERSION;
int saveRefused = 0;

// ---- bounded reads ----

bool saveNeed(qv_file& file, int64_t n) {
  if (file.damaged) return false;
  if (n < 0 || n > file.bytesLeft()) {
    file.damaged = 1;
    return false;
  }
  return true;
}
uint8_t saveU8(qv_file& file) { return saveNeed(file, 1) ? file.readU8() : 0; }
uint32_t saveU32(qv_file& file) { return saveNeed(file, 4) ? file.readU32() : 0; }
float saveF32(qv_file& file) { return saveNeed(file, 4) ? file.readF32() : 0.0f; }
void saveBytes(qv_file& file, void* out, int n) {
  if (saveNeed(file, n)) file.read(out, n);
  else std::memset(out, 0, size_t(n > 0 ? n : 0));
}
void saveSkip(qv_file& file, int n) {
  if (saveNeed(file, n)) file.skip(n);
}
void saveTag(qv_file& file, const char* tag) {
  if (saveNeed(file, CHUNK_TAG_SIZE) && !readChunkHeader(tag, file, 0)) file.damaged = 1;
}

t_savedPlace lastSavedPlace = {};
int saveAtLastPlace = 0;

bool inNoSaveRoom(const prota* p) {
  constexpr uint32_t ROOM_FLAG_NO_SAVE = 1;
  const room* r = p ? p->currentRoom : nullptr;
  if (!r || r->x < 0 || r->x >= MAP_ROOMS_X || r->y < 0 || r->y >= MAP_ROOMS_Y || r->z < 0 || r->z >= MAP_LEVELS)
    return false;
  return (theWorldMap.rooms[roomIndex(r->x, r->y, r->z)].flags & ROOM_FLAG_NO_SAVE) != 0;
}

namespace {

constexpr int32_t ITEM_TYPE_OLD_TOKEN = 9100;
constexpr int32_t ITEM_TYPE_TOWN_KEY = 7312;
constexpr int SKILL_BYTES = 24;
constexpr int STAT_TYPE_MAX = ESTADISTICAS_WORDS - ESTADISTICAS_KILLS;  // 400 creature types
constexpr int NOTE_TEXT_MAX = 129;
constexpr int FOLLOWER_MAX = 255;
// The shortest ITEM chunk (the oldest layout): a count larger than the bytes left could hold
// is damage before anything is allocated.
constexpr int ITEM_CHUNK_MIN_BYTES = 37;
// The statistics words in the order of the file after the first two.
const int STAT_ORDER_A[] = {2, 3, 4, 5, 6, 7, 8, 19, 21, 20, 22, 23, 24};
const int STAT_ORDER_B[] = {9, 10, 11, 12, 13, 14, 15, 16, 17, 18};

// The 16-byte name of the file cut at its first 0, or at 16.
void readName16(qv_file& file, char out[SAVE_HEADER_NAME_SIZE + 1]) {
  saveBytes(file, out, SAVE_HEADER_NAME_SIZE);
  out[SAVE_HEADER_NAME_SIZE] = 0;
}

void writeName16(qv_file& file, const wchar* name) {
  char narrowName[SAVE_HEADER_NAME_SIZE] = {};
  narrow(narrowName, SAVE_HEADER_NAME_SIZE, name);
  file.write(narrowName, SAVE_HEADER_NAME_SIZE);
}

int32_t typeIdOf(const item* it) { return it && it->type ? it->type->id : 0; }

struct saiMark {
  int32_t room;
  uint8_t col, row;
};
struct savedNote {
  int32_t row, col, length;
  wchar text[NOTE_TEXT_MAX];
};
struct savedFollower {
  int32_t typeIndex;
  int32_t health;
};

// Everything a save holds, read before any of it is believed.
struct saveContents {
  saveHeader header;
  int32_t hasConf, confDifficulty, options[6];
  std::vector<saiMark> sais;
  int32_t hasName;
  char name[SAVE_HEADER_NAME_SIZE + 1];
  float savedFloat;
  int32_t hasPosi, roomX, roomY, roomZ;
  float posX, posY;
  uint8_t skills[SKILL_BYTES];
  int32_t level, oldLevelWord, skillPoints, experience, bagCapacity;
  int32_t bagCount;
  item bagItems[BAG_ITEM_MAX];
  shortcutList shortcutsA, shortcutsB;
  history story;
  uint32_t visited[PROTA_VISITED_WORDS];
  int32_t hasStats;
  int32_t stats[ESTADISTICAS_WORDS];
  uint8_t logros[LOGRO_MAX];
  int32_t challengeSpent;
  int32_t hasWarp, warp[PROTA_WARP_WORDS];
  int32_t hasLost;
  std::vector<item> lost;
  int32_t morphCount;
  item morph[MORPHED_ITEMS_MAX];
  int32_t safeCount;
  item safe[PLAYER_SAFE_ITEMS];
  int32_t hasNotes, noteCount;
  savedNote notes[MAP_NOTE_ROWS * MAP_NOTE_COLS];
  int32_t followerCount;
  savedFollower followers[FOLLOWER_MAX];
  int32_t hasMarked, markedCount;
  int32_t markedIds[MARKED_TYPE_MAX];
  int32_t hasHelp;
  uint8_t help[HELP_FLAG_MAX];
};

// ---- reading ----

// An ITEM chunk into out; false when the file is damaged. usable says whether the item is kept:
// one of the character's own bag is kept whenever its type is known, since pickability is a rule
// of items lying on the floor (the arrows of a bow are never picked up, yet the bag holds them).
bool readItem(qv_file& file, item* out, bool* usable, bool inBag = false) {
  bool known = false;
  int ok = loadItem(out, file, 1, &known);
  if (!std::isfinite(out->x) || !std::isfinite(out->y)) file.damaged = 1;
  if (file.damaged) return false;
  *usable = ok != 0 || (inBag && known);
  return true;
}

// n x ITEM into a table of max entries (only usable items are kept when asked).
bool readItemTable(qv_file& file, const char* open, const char* close, item* table, int max, int32_t* count,
                   bool usableOnly) {
  saveTag(file, open);
  uint32_t n = saveU32(file);
  if (file.damaged || n > uint32_t(max) || int64_t(n) * ITEM_CHUNK_MIN_BYTES > file.bytesLeft()) {
    file.damaged = 1;
    return false;
  }
  *count = 0;
  for (uint32_t i = 0; i < n; i++) {
    item it;
    bool usable = false;
    if (!readItem(file, &it, &usable, usableOnly)) return false;
    if (usable || !usableOnly) table[(*count)++] = it;
  }
  saveTag(file, close);
  return !file.damaged;
}

bool readShortcuts(qv_file& file, shortcutList* list) {
  std::memset(list, 0, sizeof *list);
  saveTag(file, "SCUT");
  uint32_t n = saveU32(file);
  if (n > uint32_t(SHORTCUT_MAX)) file.damaged = 1;
  if (!saveNeed(file, int64_t(n) * 12)) return false;
  for (uint32_t i = 0; i < n; i++) list->codes[i] = int32_t(saveU32(file));
  for (uint32_t i = 0; i < n; i++) list->typeIds[i] = int32_t(saveU32(file));
  for (uint32_t i = 0; i < n; i++) list->itemIds[i] = int32_t(saveU32(file));
  list->count = int32_t(n);
  saveTag(file, "SCUT");
  return !file.damaged;
}

bool readHeaderFields(qv_file& file, int mp, saveHeader* h) {
  std::memset(h, 0, sizeof *h);
  h->difficulty = -1;
  h->weaponTypeId = h->secondTypeId = h->wornTypeId = -1;
  saveTag(file, "GSAV");
  h->version = int32_t(saveU32(file));
  if (file.damaged || h->version < SAVE_VERSION_OLDEST || h->version > SAVE_VERSION) {
    file.damaged = 1;
    return false;
  }
  int32_t v = h->version;
  if (v >= 20) {
    readName16(file, h->name);
    h->level = int32_t(saveU32(file));
    h->playTime = saveF32(file);
    h->visitedRooms = int32_t(saveU32(file));
    if (v >= 41) h->difficulty = saveU8(file);
    if (mp) {
      h->uniqueId = int32_t(saveU32(file));
      if (v >= 48) {
        saveTag(file, "CMAP");
        uint32_t n = saveU32(file);
        if (n > uint32_t(SAVE_MAP_FLAG_MAX) || !saveNeed(file, int64_t(n) * 6)) {
          file.damaged = 1;
          return false;
        }
        for (uint32_t i = 0; i < n; i++) {
          h->mapFlags[i].mapId = int32_t(saveU32(file));
          h->mapFlags[i].a = saveU8(file);
          h->mapFlags[i].b = saveU8(file);
        }
        h->mapFlagCount = int32_t(n);
        saveTag(file, "cmap");
      }
    }
    if (v >= 41) {
      h->weaponTypeId = int32_t(saveU32(file));
      h->secondTypeId = int32_t(saveU32(file));
      h->wornTypeId = int32_t(saveU32(file));
    }
  }
  h->worldSeed = int32_t(saveU32(file));
  return !file.damaged;
}


// The whole content after the header, by the version's gates.
bool readSaveBody(qv_file& file, int mp, saveContents* c) {
  const int32_t v = c->header.version;
  if (!mp && v >= 12) {
    c->hasConf = 1;
    saveTag(file, "CONF");
    if (v >= 21) c->confDifficulty = int32_t(saveU32(file));
    c->options[1] = int32_t(saveU32(file));
    c->options[2] = int32_t(saveU32(file));
    if (v < 21) saveU32(file);
    c->options[3] = int32_t(saveU32(file));
    c->options[4] = int32_t(saveU32(file));
    if (v >= 14) c->options[5] = int32_t(saveU32(file));
    saveTag(file, "conf");
  }
  if (!mp) {
    saveTag(file, "SAIS");
    while (!file.damaged && saveU8(file) == 1) {
      saveTag(file, "RSAI");
      uint8_t x = saveU8(file), y = saveU8(file), z = saveU8(file), n = saveU8(file);
      if (x >= MAP_ROOMS_X || y >= MAP_ROOMS_Y || z >= MAP_LEVELS || !saveNeed(file, int64_t(n) * 2)) file.damaged = 1;
      for (int i = 0; i < n && !file.damaged; i++) {
        saiMark m{roomIndex(x, y, z), 0, 0};
        m.col = saveU8(file);
        m.row = saveU8(file);
        c->sais.push_back(m);
      }
      saveTag(file, "rsai");
    }
    saveTag(file, "sais");
  }
  if (v < 38) {
    saveTag(file, "PRTS");
    saveSkip(file, 1);
  }
  saveTag(file, "PRTA");
  if (v >= 20) {
    c->hasName = 1;
    readName16(file, c->name);
  }
  if (v >= 35) c->savedFloat = saveF32(file);
  if (!mp) {
    c->hasPosi = 1;
    saveTag(file, "POSI");
    c->roomX = int32_t(saveU32(file));
    c->roomY = int32_t(saveU32(file));
    c->roomZ = int32_t(saveU32(file));
    c->posX = saveF32(file);
    c->posY = saveF32(file);
    saveTag(file, "posi");
    if (uint32_t(c->roomX) >= MAP_ROOMS_X || uint32_t(c->roomY) >= MAP_ROOMS_Y || uint32_t(c->roomZ) >= MAP_LEVELS)
      file.damaged = 1;
    // A body stands in its room or at most a cell beyond its edge, on its way to the next.
    if (!(c->posX >= -48.0f && c->posX <= 1056.0f && c->posY >= -80.0f && c->posY <= 592.0f)) file.damaged = 1;
  }
  saveTag(file, "SKIL");
  if (v >= 12) saveF32(file);
  saveBytes(file, c->skills, SKILL_BYTES);
  if (v < 5) saveSkip(file, SKILL_BYTES);
  c->level = int32_t(saveU32(file));
  if (v < 5) c->oldLevelWord = int32_t(saveU32(file));
  c->skillPoints = int32_t(saveU32(file));
  c->experience = int32_t(saveU32(file));
  c->bagCapacity = v >= 24 ? int32_t(saveU32(file)) : 10;
  saveTag(file, "skil");
  if (c->level < 1 || c->bagCapacity < 1 || c->bagCapacity > BAG_KIND1_POSITIONS / 10) file.damaged = 1;
  if (file.damaged) return false;
  if (!readItemTable(file, "ITMS", "itms", c->bagItems, BAG_ITEM_MAX, &c->bagCount, true)) return false;
  if (!readShortcuts(file, &c->shortcutsA)) return false;
  if (v < 7) c->shortcutsA.count = 0;
  // Files of version 43 and older hold one shortcut list.
  if (v > 43 && !readShortcuts(file, &c->shortcutsB)) return false;
  if (!mp) {
    if (!readHistoryChunk(&c->story, file)) return false;
    for (uint32_t& w : c->visited) w = saveU32(file);
  }
  if (v >= 10) {
    c->hasStats = 1;
    saveTag(file, "STAD");
    c->stats[0] = int32_t(saveU32(file));
    c->stats[1] = int32_t(saveU32(file));
    for (int w : STAT_ORDER_A) c->stats[w] = int32_t(saveU32(file));
    if (v >= 26)
      for (int w : STAT_ORDER_B) c->stats[w] = int32_t(saveU32(file));
    uint32_t n = saveU32(file);
    if (!saveNeed(file, int64_t(n) * 8)) return false;
    uint32_t killSum = 0;  // an old save's kill total; counts of a damaged file wrap, never overflow
    for (uint32_t i = 0; i < n && !file.damaged; i++) {
      uint32_t type = saveU32(file), kills = saveU32(file);
      if (type >= uint32_t(STAT_TYPE_MAX) || type >= uint32_t(bichoTypes.count)) file.damaged = 1;
      else c->stats[ESTADISTICAS_KILLS + type] = int32_t(kills);
      killSum += kills;
    }
    if (v <= 35) c->stats[7] = int32_t(killSum);
    saveTag(file, "stad");
  }
  if (!mp) {
    if (v == 15) {
      saveTag(file, "LOGR");
      saveSkip(file, 36);
      saveTag(file, "logr");
    } else if (v >= 16) {
      saveTag(file, "LOGR");
      saveBytes(file, c->logros, LOGRO_MAX);
      if (v >= 45) c->challengeSpent = int32_t(saveU32(file));
      saveTag(file, "logr");
    }
    if (v >= 27) {
      c->hasWarp = 1;
      saveTag(file, "WARP");
      for (int32_t& w : c->warp) w = int32_t(saveU32(file));
      saveTag(file, "warp");
    }
  }
  saveTag(file, "prta");
  if (v < 38) saveTag(file, "prts");
  if (v < 25) {
    saveTag(file, "DOOR");
    saveSkip(file, 6 * 4);
    saveTag(file, "door");
  }
  if (file.damaged) return false;
  if (!mp && v >= 29) {
    c->hasLost = 1;
    saveTag(file, "LOST");
    uint32_t n = saveU32(file);
    if (file.damaged || int64_t(n) * ITEM_CHUNK_MIN_BYTES > file.bytesLeft()) return file.damaged = 1, false;
    c->lost.reserve(n);
    for (uint32_t i = 0; i < n; i++) {
      item it;
      bool usable = false;
      if (!readItem(file, &it, &usable)) return false;
      if (it.type && it.type->id != ITEM_TYPE_EMPTY && it.type->id != ITEM_TYPE_OLD_TOKEN && usable)
        c->lost.push_back(it);
    }
    saveTag(file, "lost");
  }
  if (v >= 31 && !readItemTable(file, "MORP", "morp", c->morph, MORPHED_ITEMS_MAX, &c->morphCount, false))
    return false;
  if (v >= 32 && !readItemTable(file, "SAFE", "safe", c->safe, PLAYER_SAFE_ITEMS, &c->safeCount, false))
    return false;
  if (!mp && v > 2) {
    c->hasNotes = 1;
    saveTag(file, "NOTE");
    uint32_t n = saveU32(file);
    if (n > uint32_t(MAP_NOTE_ROWS * MAP_NOTE_COLS) || !saveNeed(file, int64_t(n) * 14)) return file.damaged = 1, false;
    for (uint32_t i = 0; i < n && !file.damaged; i++) {
      savedNote& note = c->notes[i];
      note.row = int32_t(saveU32(file));
      note.col = int32_t(saveU32(file));
      note.length = int32_t(saveU32(file));
      if (uint32_t(note.row) >= MAP_NOTE_ROWS || uint32_t(note.col) >= MAP_NOTE_COLS || note.length < 1 ||
          note.length > NOTE_TEXT_MAX) {
        file.damaged = 1;
        break;
      }
      bool terminated = false;
      for (int k = 0; k < note.length; k++) {
        note.text[k] = v >= 34 ? wchar(saveU8(file) | saveU8(file) << 8) : wchar(saveU8(file));
        if (note.text[k] == 0) terminated = true;
      }
      if (!terminated) file.damaged = 1;
      c->noteCount = int32_t(i + 1);
    }
    saveTag(file, "note");
  }
  if (v >= 40) {
    saveTag(file, "ALIE");
    uint8_t n = saveU8(file);
    if (!saveNeed(file, int64_t(n) * 8)) return false;
    for (int i = 0; i < n && !file.damaged; i++) {
      savedFollower& f = c->followers[i];
      uint32_t type = saveU32(file);
      f.health = int32_t(saveU32(file));
      if (type >= uint32_t(bichoTypes.count)) file.damaged = 1;
      f.typeIndex = int32_t(type);
      c->followerCount = i + 1;
    }
    saveTag(file, "alie");
  }
  if (v >= 42) {
    c->hasMarked = 1;
    saveTag(file, "FOLL");
    uint32_t n = saveU32(file);
    if (n > uint32_t(MARKED_TYPE_MAX) || !saveNeed(file, int64_t(n) * 4)) return file.damaged = 1, false;
    for (uint32_t i = 0; i < n; i++) c->markedIds[i] = int32_t(saveU32(file));
    c->markedCount = int32_t(n);
    saveTag(file, "foll");
  }
  if (mp && v >= 49) {
    c->hasHelp = 1;
    saveTag(file, "HELP");
    saveBytes(file, c->help, HELP_FLAG_MAX);
    saveTag(file, "help");
  }
  return !file.damaged;
}

// ---- applying ----

void setKeyMapFlag(player* seat, int32_t mapId) {
  int index = findCustomMapPlayer(mapId, nullptr);
  if (index >= 0 && index < PLAYER_MAP_FLAGS) seat->mapFlags[index][0] = 1;
}

bool takeItemOfType(bag* b, int32_t typeId) {
  item* it = findItemByTypeId(b, typeId);
  if (!it) return false;
  removeItemFromBag(b, it, 0);
  return true;
}

bool listHoldsType(const itemList* list, int32_t typeId) {
  for (int i = 0; i < list->count; i++)
    if (typeIdOf(&list->items[i]) == typeId) return true;
  return false;
}

// Old key items of the multiplayer campaign become the per-map flags they stood for.
void convertKeyItems(prota* p, player* seat) {
  bag* b = &p->items;
  if (takeItemOfType(b, 7301)) setKeyMapFlag(seat, 77182);
  if (takeItemOfType(b, 7300)) {
    giveItemByName(b, "llave pueblo", 0, 0, 1);
    setKeyMapFlag(seat, 18274);
  }
  int town = findCustomMapPlayer(18274, nullptr);
  if (town >= 0 && seat->mapFlags[town][0] && !findItemByTypeId(b, ITEM_TYPE_TOWN_KEY) &&
      !listHoldsType(&seat->safeItems, ITEM_TYPE_TOWN_KEY))
    giveItemByName(b, "llave pueblo", 0, 0, 1);
  if (takeItemOfType(b, 7302)) setKeyMapFlag(seat, 91726);
  if (findItemByTypeId(b, 7304)) setKeyMapFlag(seat, 52628);
  if (takeItemOfType(b, 7311)) setKeyMapFlag(seat, 19283);
  if (takeItemOfType(b, 7305)) setKeyMapFlag(seat, 75116);
}

void spawnFollowers(const saveContents* c, prota* p) {
  bicho* body = p->creature;
  room* r = p->currentRoom;
  if (!body || !r) return;
  for (int i = 0; i < c->followerCount; i++) {
    const savedFollower& f = c->followers[i];
    bicho* b = addNewBicho(&r->bichos, int32_t(body->x), int32_t(body->y), f.typeIndex);
    if (!b) continue;
    b->roomIndex = roomSlotIndex(r);
    b->hp = float(f.health);
    b->masterId = body->uniqueId;
    b->summonerId = body->uniqueId;
    b->team = 0;
    if (b->typeCopy.moveType == 4) {
      b->y = body->y - 40;
      b->anchorX = body->x;
      b->anchorY = body->y - 40;
      b->vy = 2.0f + float(rnd(100)) / 100.0f;
    }
  }
}

// How far from a loaded character an enemy of its tile region is taken away: beside it, not
// across the whole room (most rooms are one region from wall to wall).
constexpr float LOAD_CLEAR_REACH_X = 240, LOAD_CLEAR_REACH_Y = 120;

// A loaded character never starts next to an enemy of its tile region.
void clearEnemiesNearProtas() {
  for (int i = 0; i < protas.count; i++) {
    prota* p = &protas.records[i];
    bicho* body = p->creature;
    room* r = p->currentRoom;
    if (!body || !r) continue;
    int region = tileTypeAtPixel(r->terrain, floatToIntClamped(body->x, -100000, 100000),
                                 floatToIntClamped(body->y, -100000, 100000) - 1);
    for (int k = 0; k < r->bichos.count;) {
      bicho* b = r->bichos.bichos[k];
      bool enemy = b != body && b->protaId == 0 && uint32_t(b->team) < uint32_t(TEAM_MAX) &&
                   uint32_t(body->team) < uint32_t(TEAM_MAX) && teamRelations[b->team][body->team] &&
                   b->typeCopy.bodyClass != 2 && b->typeCopy.monsterKind != 9 && b->state != BICHO_BOSS_ASLEEP &&
                   std::fabs(b->x - body->x) <= LOAD_CLEAR_REACH_X && std::fabs(b->y - body->y) <= LOAD_CLEAR_REACH_Y &&
                   tileTypeAtPixel(r->terrain, floatToIntClamped(b->x, -100000, 100000),
                                   floatToIntClamped(b->y, -100000, 100000) - 1) == region;
      if (enemy) freeRoomBicho(&r->bichos, b->uniqueId);
      else k++;
    }
  }
}

void applySkills(const saveContents* c, prota* p, int mp) {
  protaHead& h = p->head;
  const int32_t v = c->header.version;
  std::memcpy(h.skills, c->skills, SKILL_BYTES);
  for (int s = 0; s < 12; s++)
    if (h.skills[s] == 0) h.skills[s] = 1;
  int32_t points = c->skillPoints;
  if (mp) {
    for (int s = 12; s < PROTA_SKILLS; s++)
      if (h.skills[s] == SKILL_UNLEARNED) h.skills[s] = 0;
    if (h.skills[SKILL_REQUIREMENT] >= 1 && h.skills[SKILL_REQUIREMENT] <= 20) points += h.skills[SKILL_REQUIREMENT] - 1;
    h.skills[SKILL_REQUIREMENT] = 99;
  }
  h.level = c->level;
  if (v < 5) points += c->oldLevelWord * 5;
  h.skillPoints = points;
  h.experience = c->experience < 0 ? 0 : c->experience;
  h.bagCapacity = c->bagCapacity;
  if (!mp && v < 44)
    for (int s : {2, 10}) {
      h.skillPoints += h.skills[s] - 1;
      h.skills[s] = 1;
    }
  if (h.level > maxLevel()) {
    // Back to a fresh level-10 character of this mode's skill rules.
    h.level = 10;
    h.skillPoints = 52;
    for (int s = 0; s < PROTA_SKILLS; s++) h.skills[s] = s < 12 ? 1 : mp ? 0 : SKILL_UNLEARNED;
    if (mp) h.skills[SKILL_REQUIREMENT] = 99;
  }
  h.nextLevelExperience = nextLevelExperience(h.level);
}

void restoreHealth(prota* p) {
  computeProtaStats(p);
  if (bicho* b = p->creature) b->hp = float(b->maxHp < 10 ? 10 : b->maxHp);
}

void setNote(int index, const wchar* text) {
  wchar*& slot = viewLink->mapNotes[index];
  if (slot) pfree2(slot, 0x6106);
  int n = wlen(text) + 1;
  slot = static_cast<wchar*>(palloc(int64_t(n) * int64_t(sizeof(wchar)), "nota del mapa", true));
  wcopy(slot, n, text);
}

void applySaveContents(const saveContents* c, int seatIndex, int mp) {
  player* seat = &players.seats[seatIndex];
  prota* p = seat->protaPtr;
  bicho* body = p->creature;
  const int32_t v = c->header.version;
  if (mp && v >= 20) {
    seat->playerUniqueId = c->header.uniqueId ? c->header.uniqueId : platformFreshId();
    for (int i = 0; i < c->header.mapFlagCount; i++) {
      int index = findCustomMapPlayer(c->header.mapFlags[i].mapId, nullptr);
      if (index < 0 || index >= PLAYER_MAP_FLAGS) continue;
      seat->mapFlags[index][0] = c->header.mapFlags[i].a;
      seat->mapFlags[index][1] = c->header.mapFlags[i].b;
    }
  }
  worldRandomValue = c->header.worldSeed;
  if (c->hasConf) {
    if (v >= 21) difficulty = c->confDifficulty;
    for (int i = 1; i <= 5; i++) gameOptions[i] = c->options[i];
    applyGameOptions();
  }
  for (const saiMark& m : c->sais) {
    saiPlacementList& list = theWorldMap.sais[m.room];
    for (int i = 0; i < list.count && list.items; i++)
      if (list.items[i].col == m.col && list.items[i].row == m.row) list.items[i].state = 1;
  }
  if (!c->sais.empty())
    for (int i = 0; i < rooms.count; i++) rebuildRoomSais(&rooms.slots[i]);
  if (c->hasName) {
    widen(p->head.name, PROTA_NAME_MAX + 1, c->name);
    p->head.avatar = specialNameSkin(p->head.name);
  }
  if (v >= 35) p->savedFloat = c->savedFloat;
  if (c->hasPosi && body) {
    if (!mp) lastSavedPlace = {1, c->roomX, c->roomY, c->roomZ, c->posX, c->posY};
    moveBichoToRoom(body, c->roomX, c->roomY, c->roomZ);
    body->x = c->posX;
    body->y = c->posY;
    body->state = 0;
    body->lastSentState = -1;
    p->currentRoom = p->homeRoom = getRoom(&rooms, c->roomX, c->roomY, c->roomZ);
  }
  applySkills(c, p, mp);
  restoreHealth(p);
  initBag(&p->items, nullptr);
  p->items.kind1Limit = 10 * p->head.bagCapacity;
  if (body) body->bag = &p->items;
  for (int i = 0; i < c->bagCount; i++) {
    item& it = p->items.items[p->items.count++];
    it = c->bagItems[i];
    if (mp && mp_mode == 0 && body) it.owner = body->uniqueId;
  }
  for (int i = 0; i < p->items.count; i++)
    if (p->items.items[i].state == ITEM_WORN && body) equipItem(body, &p->items.items[i]);
  sortBagBy(&p->items, p->head.bagCapacity);
  refreshBagTypeCache(&p->items);
  p->shortcutsA = c->shortcutsA;
  p->shortcutsB = c->shortcutsB;
  p->shortcutsA.changed = p->shortcutsB.changed = 1;
  if (!mp) {
    for (int s = 0; s < STORY_SLOT_COUNT; s++) p->story.slots[s][0] = c->story.slots[s][0];
    p->story.log = c->story.log;
    p->story.log.dirty = 1;
    std::memcpy(p->visited, c->visited, sizeof p->visited);
  }
  if (partida.editTest)
    for (int x = 0; x < MAP_ROOMS_X; x++)
      for (int y = 0; y < MAP_ROOMS_Y; y++) {
        int col, row;
        if (findPiezaWithCode(theWorldMap.piezas[roomIndex(x, y, 0)], 174, &col, &row)) p->visited[y * MAP_LEVELS] |= 1u << x;
      }
  if (c->hasStats) {
    std::memcpy(p->estadisticas, c->stats, sizeof p->estadisticas);
    p->head.challengePointsSpent = 0;
  }
  if (!mp) {
    std::memcpy(p->head.logros, c->logros, LOGRO_MAX);
    if (v >= 45) p->head.challengePointsSpent = c->challengeSpent;
    if (c->hasWarp) std::memcpy(p->warp, c->warp, sizeof p->warp);
  }
  if (c->hasLost && lostItems.items) {
    lostItems.count = 0;
    for (const item& it : c->lost) addToItemList(&lostItems, &it, 0);
  }
  if (v >= 31) {
    morphedItems.count = 0;
    if (morphedItems.items)
      for (int i = 0; i < c->morphCount; i++) addToItemList(&morphedItems, &c->morph[i], 0);
    if (mp && v < 51) morphedItems.count = 0;
  }
  for (int i = 0; i < c->safeCount; i++) {
    item it = c->safe[i];
    if (!(it.x >= 10 && it.x <= 1000)) {
      it.x = 800;
      it.y = 400;
    }
    addToItemList(&seat->safeItems, &it, 0);
  }
  if (c->hasNotes)
    for (int i = 0; i < c->noteCount; i++) setNote(c->notes[i].row * MAP_NOTE_COLS + c->notes[i].col, c->notes[i].text);
  spawnFollowers(c, p);
  if (mp && v <= 48) convertKeyItems(p, seat);
  takeItemOfType(&p->items, 314);
  takeItemOfType(&p->items, 515);
  if (c->hasMarked) {
    for (int i = 0; i < c->markedCount; i++) {
      // A type the database no longer holds keeps the entry's previous value.
      for (int t = 0; t < itemTypes.count; t++)
        if (itemTypes.records[t].id == c->markedIds[i]) p->head.markedTypes[i] = uint16_t(t);
    }
    p->head.markedTypeCount = c->markedCount;
  } else {
    p->head.markedTypeCount = 0;
    for (int t = 0; t < itemTypes.count && p->head.markedTypeCount < MARKED_TYPE_MAX; t++)
      if (itemTypes.records[t].itemFlags & 0x20000) p->head.markedTypes[p->head.markedTypeCount++] = uint16_t(t);
  }
  if (c->hasHelp) std::memcpy(p->head.helpFlags, c->help, HELP_FLAG_MAX);
  if (!mp) clearEnemiesNearProtas();
  for (int i = 0; i < p->items.count; i++) {
    const itemType* t = p->items.items[i].type;
    if (t && t->linkedItemType && t->linkedItemType->id == 5010) p->head.consumableFlag = 1;
  }
  updateLampLogros(p, false);
  checkUniqueMpItems(p, v < 50);
  restoreHealth(p);
  p->head.headChanged = 1;
}

// ---- writing ----

void writeItemList(qv_file& f, const char* open, const char* close, const std::vector<item*>& items) {
  writeChunkTag(open, f);
  f.writeU32(uint32_t(items.size()));
  for (item* it : items) saveItem(it, f);
  writeChunkTag(close, f);
}

bool isLooseRoomItem(const item& it) {
  return it.type && it.type->id != ITEM_TYPE_EMPTY && (it.state == ITEM_LYING || it.state == ITEM_FALLING);
}

void writeSais(qv_file& f) {
  writeChunkTag("SAIS", f);
  for (int x = 0; x < MAP_ROOMS_X; x++)
    for (int y = 0; y < MAP_ROOMS_Y; y++)
      for (int z = 0; z < MAP_LEVELS; z++) {
        const saiPlacementList& list = theWorldMap.sais[roomIndex(x, y, z)];
        int n = 0;
        for (int i = 0; i < list.count && list.items; i++)
          if (list.items[i].state != 0) n++;
        if (n == 0) continue;
        if (n > 255) n = 255;
        f.writeU8(1);
        writeChunkTag("RSAI", f);
        f.writeU8(uint8_t(x));
        f.writeU8(uint8_t(y));
        f.writeU8(uint8_t(z));
        f.writeU8(uint8_t(n));
        for (int i = 0, k = 0; i < list.count && k < n; i++)
          if (list.items[i].state != 0) {
            f.writeU8(uint8_t(list.items[i].col));
            f.writeU8(uint8_t(list.items[i].row));
            k++;
          }
        writeChunkTag("rsai", f);
      }
  f.writeU8(0);
  writeChunkTag("sais", f);
}

void writeStats(qv_file& f, const prota* p) {
  writeChunkTag("STAD", f);
  f.writeU32(uint32_t(p->estadisticas[0]));
  f.writeU32(uint32_t(p->estadisticas[1]));
  for (int w : STAT_ORDER_A) f.writeU32(uint32_t(p->estadisticas[w]));
  for (int w : STAT_ORDER_B) f.writeU32(uint32_t(p->estadisticas[w]));
  int n = 0;
  for (int t = 0; t < STAT_TYPE_MAX; t++)
    if (p->estadisticas[ESTADISTICAS_KILLS + t]) n++;
  f.writeU32(uint32_t(n));
  int written = 0;
  for (int t = 0; t < STAT_TYPE_MAX; t++)
    if (p->estadisticas[ESTADISTICAS_KILLS + t]) {
      f.writeU32(uint32_t(t));
      f.writeU32(uint32_t(p->estadisticas[ESTADISTICAS_KILLS + t]));
      written++;
    }
  if (written != n) appError("Estadisticas - Numero de tipos bichos no concuerda con numero de elementos");
  writeChunkTag("stad", f);
}

void writeNotes(qv_file& f) {
  writeChunkTag("NOTE", f);
  int n = 0;
  for (const wchar* note : viewLink->mapNotes)
    if (note) n++;
  f.writeU32(uint32_t(n));
  for (int i = 0; i < MAP_NOTE_ROWS * MAP_NOTE_COLS; i++) {
    const wchar* note = viewLink->mapNotes[i];
    if (!note) continue;
    int length = wlen(note) + 1;
    if (length > NOTE_TEXT_MAX) length = NOTE_TEXT_MAX;
    f.writeU32(uint32_t(i / MAP_NOTE_COLS));
    f.writeU32(uint32_t(i % MAP_NOTE_COLS));
    f.writeU32(uint32_t(length));
    for (int k = 0; k < length; k++) f.writeU16(k == length - 1 ? 0 : uint16_t(note[k]));
  }
  writeChunkTag("note", f);
}

// The followers of the character's body in its room.
void writeFollowers(qv_file& f, const prota* p) {
  writeChunkTag("ALIE", f);
  std::vector<const bicho*> list;
  if (p->creature && p->currentRoom) {
    const roomBichoList& bichos = p->currentRoom->bichos;
    for (int i = 0; i < bichos.count && list.size() < size_t(FOLLOWER_MAX); i++) {
      const bicho* b = bichos.bichos[i];
      if (b != p->creature && b->protaId == 0 && b->masterId == p->creature->uniqueId) list.push_back(b);
    }
  }
  f.writeU8(uint8_t(list.size()));
  for (const bicho* b : list) {
    f.writeU32(uint32_t(b->type ? b->type - bichoTypes.records : 0));
    f.writeU32(uint32_t(int32_t(b->hp)));
  }
  writeChunkTag("alie", f);
}

void writeSaveContent(qv_file& f, player* seat, prota* p, int mp) {
  bicho* body = p->creature;
  writeChunkTag("GSAV", f);
  f.writeU32(SAVE_VERSION);
  writeName16(f, p->head.name);
  f.writeU32(uint32_t(p->head.level));
  f.writeU32(uint32_t(p->estadisticas[1]));
  f.writeU32(uint32_t(p->estadisticas[2]));
  f.writeU8(uint8_t(difficulty));
  if (mp) {
    if (seat->playerUniqueId == 0) seat->playerUniqueId = int32_t(platformMilliseconds());
    f.writeU32(uint32_t(seat->playerUniqueId));
    writeChunkTag("CMAP", f);
    int n = 0;
    for (int i = 0; i < PLAYER_MAP_FLAGS; i++)
      if ((seat->mapFlags[i][0] || seat->mapFlags[i][1]) && customMapPlayerId(i) != 0) n++;
    f.writeU32(uint32_t(n));
    for (int i = 0; i < PLAYER_MAP_FLAGS; i++)
      if ((seat->mapFlags[i][0] || seat->mapFlags[i][1]) && customMapPlayerId(i) != 0) {
        f.writeU32(uint32_t(customMapPlayerId(i)));
        f.writeU8(uint8_t(seat->mapFlags[i][0]));
        f.writeU8(uint8_t(seat->mapFlags[i][1]));
      }
    writeChunkTag("cmap", f);
  }
  int32_t worn = 0;
  for (int i = 0; i < p->items.count; i++) {
    const item& it = p->items.items[i];
    if (it.state == ITEM_WORN && it.type && (it.type->subtype == 30 || it.type->subtype == 35)) worn = it.type->id;
  }
  f.writeU32(uint32_t(body ? typeIdOf(body->heldItem) : 0));
  f.writeU32(uint32_t(body ? typeIdOf(body->secondItem) : 0));
  f.writeU32(uint32_t(worn));
  f.writeU32(uint32_t(worldRandomValue));
  if (!mp) {
    writeChunkTag("CONF", f);
    f.writeU32(uint32_t(difficulty));
    for (int i = 1; i <= 5; i++) f.writeU32(uint32_t(gameOptions[i]));
    writeChunkTag("conf", f);
    writeSais(f);
  }
  writeChunkTag("PRTA", f);
  writeName16(f, p->head.name);
  f.writeF32(p->savedFloat);
  if (!mp) {
    writeChunkTag("POSI", f);
    const room* r = p->currentRoom;
    t_savedPlace at = {1, r ? r->x : 0, r ? r->y : 0, r ? r->z : 0, body ? body->x : 0, body ? body->y : 0};
    if (saveAtLastPlace && lastSavedPlace.valid) at = lastSavedPlace;
    f.writeU32(uint32_t(at.roomX));
    f.writeU32(uint32_t(at.roomY));
    f.writeU32(uint32_t(at.roomZ));
    f.writeF32(at.x);
    f.writeF32(at.y);
    writeChunkTag("posi", f);
    lastSavedPlace = at;
  }
  writeChunkTag("SKIL", f);
  f.writeF32(body ? body->hp : 0);
  f.write(p->head.skills, SKILL_BYTES);
  f.writeU32(uint32_t(p->head.level));
  f.writeU32(uint32_t(p->head.skillPoints));
  f.writeU32(uint32_t(p->head.experience));
  f.writeU32(uint32_t(p->head.bagCapacity));
  writeChunkTag("skil", f);
  // Kept from save to save: the lists take thousands of items, and grow once.
  thread_local std::vector<item*> list;
  list.clear();
  for (int i = 0; i < p->items.count; i++) list.push_back(&p->items.items[i]);
  writeItemList(f, "ITMS", "itms", list);
  for (const shortcutList* s : {&p->shortcutsA, &p->shortcutsB}) {
    writeChunkTag("SCUT", f);
    int n = s->count < 0 ? 0 : s->count > SHORTCUT_MAX ? SHORTCUT_MAX : s->count;
    f.writeU32(uint32_t(n));
    for (int i = 0; i < n; i++) f.writeU32(uint32_t(s->codes[i]));
    for (int i = 0; i < n; i++) f.writeU32(uint32_t(s->typeIds[i]));
    for (int i = 0; i < n; i++) f.writeU32(uint32_t(s->itemIds[i]));
    writeChunkTag("SCUT", f);
  }
  if (!mp) {
    writeHistoryChunk(&p->story, f);
    for (uint32_t w : p->visited) f.writeU32(w);
  }
  writeStats(f, p);
  if (!mp) {
    writeChunkTag("LOGR", f);
    f.write(p->head.logros, LOGRO_MAX);
    f.writeU32(uint32_t(p->head.challengePointsSpent));
    writeChunkTag("logr", f);
    writeChunkTag("WARP", f);
    for (int32_t w : p->warp) f.writeU32(uint32_t(w));
    writeChunkTag("warp", f);
  }
  writeChunkTag("prta", f);
  int sx = 0, sy = 0, sz = 0, scol = 0, srow = 0;
  bool stash = findLocation(LOCATION_STASH, &sx, &sy, &sz, &scol, &srow, 0) != 0;
  room* stashRoom = stash ? findLoadedRoom(sx, sy, sz) : nullptr;
  if (!mp) {
    if (!stash) appError("LOC_SAFE position not found");
    list.clear();
    for (int i = 0; i < lostItems.count; i++) list.push_back(&lostItems.items[i]);
    for (int k = 0; k < rooms.count; k++) {
      room* r = &rooms.slots[k];
      if (r == stashRoom) continue;
      for (int i = 0; i < r->items.count; i++)
        if (isLooseRoomItem(r->items.items[i])) list.push_back(&r->items.items[i]);
      for (int i = 0; i < r->bichos.count; i++) {
        item& held = r->bichos.bichos[i]->carriedItem;
        if (held.type && held.type->id != ITEM_TYPE_EMPTY) list.push_back(&held);
      }
    }
    writeItemList(f, "LOST", "lost", list);
  }
  list.clear();
  for (int i = 0; i < morphedItems.count; i++)
    for (int k = 0; k < p->items.count; k++)
      if (morphedItems.items[i].instanceId == p->items.items[k].instanceId) {
        list.push_back(&morphedItems.items[i]);
        break;
      }
  writeItemList(f, "MORP", "morp", list);
  list.clear();
  for (int i = 0; i < seat->safeItems.count; i++) list.push_back(&seat->safeItems.items[i]);
  if (stashRoom)
    for (int i = 0; i < stashRoom->items.count; i++)
      if (isLooseRoomItem(stashRoom->items.items[i])) list.push_back(&stashRoom->items.items[i]);
  writeItemList(f, "SAFE", "safe", list);
  if (!mp) writeNotes(f);
  writeFollowers(f, p);
  writeChunkTag("FOLL", f);
  int marked = p->head.markedTypeCount < 0 ? 0 : p->head.markedTypeCount > MARKED_TYPE_MAX ? MARKED_TYPE_MAX : p->head.markedTypeCount;
  f.writeU32(uint32_t(marked));
  for (int i = 0; i < marked; i++) {
    int t = p->head.markedTypes[i];
    f.writeU32(uint32_t(t < itemTypes.count ? itemTypes.records[t].id : 0));
  }
  writeChunkTag("foll", f);
  if (mp) {
    writeChunkTag("HELP", f);
    f.write(p->head.helpFlags, HELP_FLAG_MAX);
    writeChunkTag("help", f);
  }
}

}  // namespace

// ---- images and headers ----

uint8_t* readSaveImage(const char* fileName, int* size, int* status) {
  char path[FILE_NAME_MAX];
  qv_fileHard::getAppDataFilename(fileName, USER_FOLDER, path, sizeof path);
  int n = 0;
  uint8_t* data = qv_fileHard::readWholeFile(path, &n);
  *status = SAVE_IMAGE_MISSING;
  if (!data) return nullptr;
  *status = SAVE_IMAGE_DAMAGED;
  if (hasPackedTail(data, n)) {
    int error = 0, length = 0;
    uint8_t* unpacked = unpackBuffer(data, n, &length, "save file", &error);
    pfree2(data, 0x6106);
    if (!unpacked) return nullptr;
    data = unpacked;
    n = length;
  }
  if (!crcFileCheck(data, n)) {
    pfree2(data, 0x6106);
    return nullptr;
  }
  *size = n - CRC_FOOTER_SIZE;
  *status = SAVE_IMAGE_OK;
  return data;
}

bool readSaveHeader(qv_file& file, int multiplayer, saveHeader* out) { return readHeaderFields(file, multiplayer, out); }

namespace {
// The whole content read into the staging record; false when any of it is damaged.
// saveVersion holds the file's version while its chunks read, and keeps it only when they read
// well.
bool parseSave(const uint8_t* data, int length, int mp, saveContents* c) {
  qv_file file;
  qv_bufferFile::openForRead(file, data, length);
  const int32_t previousVersion = saveVersion;
  bool ok = readHeaderFields(file, mp, &c->header);
  if (ok) {
    saveVersion = c->header.version;
    ok = readSaveBody(file, mp, c);
  }
  file.close();
  if (!ok) saveVersion = previousVersion;
  return ok;
}
// The staging record of loadGame: large, so each thread keeps one and clears it in place for
// every load rather than mapping fresh zeroed pages each time (a joining client's save, or a
// stream of them, loads one after another).
saveContents* stagingContents() {
  thread_local std::unique_ptr<saveContents> kept;
  if (!kept) {
    kept.reset(new saveContents());
  } else {
    kept->~saveContents();
    new (kept.get()) saveContents();
  }
  return kept.get();
}
}  // namespace

int readSaveFileHeader(const char* fileName, int multiplayer, saveHeader* out) {
  int size = 0, status = 0;
  uint8_t* data = readSaveImage(fileName, &size, &status);
  if (!data) return status;
  // A slot is only offered when the whole save would load.
  std::unique_ptr<saveContents> c(new saveContents());
  const int32_t previousVersion = saveVersion;
  bool ok = parseSave(data, size, multiplayer, c.get());
  saveVersion = previousVersion;
  pfree2(data, 0x6106);
  if (ok) *out = c->header;
  return ok ? SAVE_IMAGE_OK : SAVE_IMAGE_DAMAGED;
}

bool checkSaveImage(const uint8_t* data, int size, int multiplayer, saveHeader* out) {
  if (!data || size <= 0) return false;
  saveContents* c = stagingContents();
  const int32_t previousVersion = saveVersion;
  const bool ok = parseSave(data, size, multiplayer, c);
  saveVersion = previousVersion;
  if (ok && out) *out = c->header;
  return ok;
}

// ---- the two entry points ----

namespace {
// The buffer a save's content was written into, back from the worker once packed: the next
// save for the worker writes into it, without a fresh allocation (zeroed, grown and copied)
// and the page faults of its first writes on the frame thread.
std::mutex spareMutex;
uint8_t* spareBuffer = nullptr;
int spareCapacity = 0;

void keepSpareBuffer(uint8_t* buffer, int capacity) {
  if (!buffer) return;
  std::lock_guard<std::mutex> lock(spareMutex);
  if (spareBuffer && spareCapacity >= capacity) {
    pfree2(buffer, 0);
    return;
  }
  if (spareBuffer) pfree2(spareBuffer, 0);
  spareBuffer = buffer;
  spareCapacity = capacity;
}

uint8_t* takeSpareBuffer(int* capacity) {
  std::lock_guard<std::mutex> lock(spareMutex);
  uint8_t* buffer = spareBuffer;
  *capacity = spareCapacity;
  spareBuffer = nullptr;
  spareCapacity = 0;
  return buffer;
}

// Writes the seat's character into f (opened here): SAVE_DONE with f open and the content in it,
// or what saveGame answers at once with f left closed. A content for the worker (forWorker)
// takes the spare buffer when there is one; f then owns whatever it holds.
int writeSave(int seatIndex, qv_file& f, bool forWorker = false) {
  while (gameCore.busy.load(std::memory_order_acquire)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // At the map's default level nothing of the character is kept: nothing to save, and no fault.
  if (gameMode != 0 && gameWords->arcadeMap) return SAVE_NOTHING;
  if (seatIndex < 0 || seatIndex >= players.count) return SAVE_FAILED;
  player* seat = &players.seats[seatIndex];
  prota* p = seat->protaPtr;
  if (!p) return SAVE_FAILED;
  const int mp = gameMode != 0;
  // The file holds one character, the first of the list: a second one (the chapter's, above the
  // level cap) would take its place and come back capped. The last save of the first stays.
  if (!mp && p != &protas.records[0]) {
    logMisc.writeLinef("log_save.txt", USER_FOLDER, "save refused: seat %d plays character %d, not the first", seatIndex,
                       int(p - protas.records));
    return SAVE_NOTHING;
  }
  int spareSize = 0;
  uint8_t* spare = forWorker ? takeSpareBuffer(&spareSize) : nullptr;
  if (spare) {
    qv_bufferFile::openForWrite(f, spare, spareSize);
  } else {
    qv_bufferFile::openForWrite(f, nullptr, SAVE_BUFFER_SIZE);
  }
  try {
    writeSaveContent(f, seat, p, mp);
  } catch (...) {
    if (spare && f.start != spare) pfree2(spare, 0);
    f.ownsBuffer = 1;
    throw;
  }
  // A content that outgrew the spare moved to a buffer of its own.
  if (spare && f.start != spare) pfree2(spare, 0);
  f.ownsBuffer = 1;
  return SAVE_DONE;
}

// ---- the save worker: the saves pack and store off the frame, one at a time, in the order asked ----

// A save handed to the worker: its content, written on the frame, and where it goes.
struct saveJob {
  int ticket = 0;
  std::unique_ptr<qv_file> content;
  std::string target;  // the slot's file; empty for a content whose packed bytes are the answer
  int mode = 0, slot = -1;
  // The slot's file is found by the worker (the folder probe is no work for the frame); the
  // frame found this program's own file at checkedPath.
  bool resolveOnWorker = false;
  std::string checkedPath;
  bool toSlot = false;  // set before the job is queued: it stores into the slot's file
  // In place of a content: packed bytes stored into the slot's file, or the work of another file.
  std::function<bool()> work;
};
struct saveAnswer {
  int ticket = 0;
  int result = SAVE_NOTHING;
  std::vector<uint8_t> packed;
};

// What a slot's file was when this program last stored or read it whole, so that the next save
// into it need not read it again to know it is not a damaged one.
struct fileStamp {
  int64_t size = -1;
  int64_t modified = 0;
  bool operator==(const fileStamp&) const = default;
};

// The queue's front is the save being stored; the worker alone takes it off. The stamps are
// the worker's to set once a file is stored, and the frame's to read before the next save.
std::mutex saveMutex;
std::condition_variable saveQueued, saveStored;
constexpr std::chrono::milliseconds SAVE_WORKER_POLL{10};
std::deque<saveJob> saveQueue;
std::vector<saveAnswer> saveAnswers;
fileStamp ownSaveStamp[2][SAVE_SLOT_COUNT];
// Where that file was, when known (the path the stamp was taken at).
std::string ownSavePath[2][SAVE_SLOT_COUNT];
bool saveWorkerStop = false;
int lastTicket = 0;
// The last startBackgroundSave's ticket, the one a ticketless take answers for (frame thread).
int latestTicket = 0;

// False when there is no file.
bool stampOfPath(const char* path, fileStamp* out) {
  struct stat st;
  if (stat(path, &st) != 0) return false;
  out->size = int64_t(st.st_size);
  out->modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

void slotPath(int mode, int slot, char* path, int size) {
  char name[64];
  saveSlotFileName(mode, slot, name, sizeof name);
  qv_fileHard::getAppDataFilename(name, USER_FOLDER, path, size);
}

// The slot's file as an absolute path: the worker depends on nothing of the game, not even the
// working folder.
std::string absoluteSlotPath(int mode, int slot) {
  char path[FILE_NAME_MAX];
  slotPath(mode, slot, path, sizeof path);
  std::error_code ec;
  std::string target = std::filesystem::absolute(path, ec).string();
  return ec ? std::string(path) : target;
}

bool stampOfSlot(int mode, int slot, fileStamp* out) {
  char path[FILE_NAME_MAX];
  slotPath(mode, slot, path, sizeof path);
  return stampOfPath(path, out);
}

// After a store or a whole read of the slot's file by this thread, with no save of it queued.
void noteOwnSlotFile(int mode, int slot) {
  if (slot < 0 || slot >= SAVE_SLOT_COUNT) return;
  const std::string path = absoluteSlotPath(mode, slot);
  fileStamp now;
  const bool there = stampOfPath(path.c_str(), &now);
  if (!there) now = fileStamp{};
  std::lock_guard<std::mutex> lock(saveMutex);
  ownSaveStamp[mode][slot] = now;
  ownSavePath[mode][slot] = there ? path : std::string();
}

void storeJob(saveJob& job, saveAnswer& answer) {
  qv_file& content = *job.content;
  bool ok = false;
  // The written buffer outlives its packing and becomes the next save's.
  uint8_t* written = content.ownsBuffer ? content.start : nullptr;
  const int writtenCapacity = content.capacity;
  content.ownsBuffer = written ? 0 : content.ownsBuffer;
  try {
    crcFileAppend(content);
    content.pack();
    if (job.target.empty()) {
      answer.packed.assign(content.data(), content.data() + content.size());
      ok = true;
    } else {
      ok = qv_fileHard::writeWholeFile(job.target.c_str(), nullptr, content.data(), content.size()) != 0;
    }
    content.close();
  } catch (...) {
    // A fault of the packing (tests turn fatal errors into exceptions) fails the save; the
    // buffer is released with the file.
    if (content.openFlag) content.close();
    ok = false;
  }
  keepSpareBuffer(written, writtenCapacity);
  answer.result = ok ? SAVE_DONE : SAVE_FAILED;
}

// Stores the queue's front, the lock held on entry and on return; false when there is none.
bool storeNext(std::unique_lock<std::mutex>& lock) {
  if (saveQueue.empty()) return false;
  // A reference to the front outlives the frame's pushes at the back.
  saveJob& job = saveQueue.front();
  lock.unlock();
  saveAnswer answer;
  answer.ticket = job.ticket;
  bool refused = false;
  if (job.resolveOnWorker) {
    job.target = absoluteSlotPath(job.mode, job.slot);
    // The place moved (the working folder stopped or started taking files): the file there was
    // never looked at, and a save does not write where nothing was checked. It fails, and the
    // next save looks at the new place on the frame.
    refused = job.target != job.checkedPath;
  }
  if (refused) {
    answer.result = SAVE_FAILED;
    if (job.content && job.content->openFlag) job.content->close();
  } else if (job.work) {
    bool ok = false;
    try {
      ok = job.work();
    } catch (...) {
      ok = false;
    }
    answer.result = ok ? SAVE_DONE : SAVE_FAILED;
  } else {
    storeJob(job, answer);
  }
  fileStamp stamp;
  const bool toFile = !job.target.empty();
  const bool stamped = toFile && answer.result == SAVE_DONE && stampOfPath(job.target.c_str(), &stamp);
  lock.lock();
  if (toFile) {
    ownSaveStamp[job.mode][job.slot] = stamped ? stamp : fileStamp{};
    ownSavePath[job.mode][job.slot] = stamped ? job.target : std::string();
  }
  saveAnswers.push_back(std::move(answer));
  saveQueue.pop_front();
  saveStored.notify_all();
  return true;
}

void runSaveWorker() {
  std::unique_lock<std::mutex> lock(saveMutex);
  for (;;) {
    // The frame does not wake this thread for a save (a wake is a system call that costs the
    // frame tens of microseconds): the queue is looked at every 10 ms. Who waits for the
    // queue wakes it.
    saveQueued.wait_for(lock, SAVE_WORKER_POLL, [] { return !saveQueue.empty() || saveWorkerStop; });
    if (saveQueue.empty() && !saveWorkerStop) continue;
    if (!storeNext(lock)) return;
  }
}

// Joined at the latest when the program's statics go, once the queue is stored: a save is never
// cut off by the exit.
struct saveWorkerThread {
  std::thread thread;
  ~saveWorkerThread() {
    {
      std::lock_guard<std::mutex> lock(saveMutex);
      saveWorkerStop = true;
    }
    saveQueued.notify_all();
    if (thread.joinable()) thread.join();
  }
} saveWorker;

int queueSaveJob(saveJob&& job) {
  std::unique_lock<std::mutex> lock(saveMutex);
  const int ticket = job.ticket = ++lastTicket;
  saveQueue.push_back(std::move(job));
  if (!saveWorker.thread.joinable()) {
    try {
      saveWorker.thread = std::thread(runSaveWorker);
    } catch (const std::system_error&) {
      // No thread to be had: the save is stored here, and answered all the same.
      while (storeNext(lock)) {
      }
      return ticket;
    }
  }
  return ticket;
}

bool slotQueued(int mode, int slot) {
  for (const saveJob& j : saveQueue)
    if (j.toSlot && j.mode == mode && j.slot == slot) return true;
  return false;
}
}  // namespace

void stopSaveWorker() {
  {
    std::lock_guard<std::mutex> lock(saveMutex);
    saveWorkerStop = true;
  }
  saveQueued.notify_all();
  if (saveWorker.thread.joinable()) saveWorker.thread.join();
  std::lock_guard<std::mutex> lock(saveMutex);
  saveWorkerStop = false;
}

int saveGame(int slot, int seatIndex, int keepInMemory) {
  // A save still on the worker is stored first: the files are written in the order asked.
  finishBackgroundSave();
  qv_file f;
  int result = writeSave(seatIndex, f);
  if (result != SAVE_DONE) return result;
  crcFileAppend(f);
  f.pack();
  if (keepInMemory) {
    if (gameCore.keptSave) pfree2(gameCore.keptSave, 0x6106);
    gameCore.keptSave = static_cast<uint8_t*>(palloc(f.size(), "salvado en memoria", false));
    std::memcpy(gameCore.keptSave, f.data(), size_t(f.size()));
    gameCore.keptSaveSize = f.size();
    gameCore.keptSaveSlot = slot;
  } else if (slot == -1) {
    hostLink.sendSave(seatIndex, f.data(), f.size());
  } else if (!saveGameToFile(f.data(), f.size(), slot)) {
    result = SAVE_FAILED;
  } else {
    noteOwnSlotFile(gameMode == 0 ? 0 : 1, slot);
  }
  f.close();
  return result;
}

namespace {
// The slot's file of a job: a damaged file there kept aside first, the place settled. When the
// file there is known to be this program's own, the worker finds its place; else the frame does,
// as the check of the file reads the item tables, which belong to it.
void aimAtSlot(saveJob& job, int slot, bool placeOnWorker) {
  job.mode = gameMode == 0 ? 0 : 1;
  job.slot = slot;
  job.toSlot = true;
  bool queued = false;
  fileStamp own;
  std::string ownPath;
  {
    std::lock_guard<std::mutex> lock(saveMutex);
    queued = slotQueued(job.mode, slot);
    own = ownSaveStamp[job.mode][slot];
    ownPath = ownSavePath[job.mode][slot];
  }
  fileStamp now;
  if (placeOnWorker && !queued && !ownPath.empty() && stampOfPath(ownPath.c_str(), &now) && now == own) {
    job.resolveOnWorker = true;
    job.checkedPath = ownPath;
    return;
  }
  // A file this program stored or read whole is known to read, and one a queued save will store
  // is this program's own.
  if (!queued && stampOfSlot(job.mode, slot, &now) && !(now == own)) keepDamagedSaveAside(job.mode, slot);
  job.target = absoluteSlotPath(job.mode, slot);
}
}  // namespace

void noteSoundSlotFile(int mode, int slot) {
  if (slot < 0 || slot >= SAVE_SLOT_COUNT || (mode != 0 && mode != 1)) return;
  {
    // A save on its way there sets the stamp itself once it is stored.
    std::lock_guard<std::mutex> lock(saveMutex);
    if (slotQueued(mode, slot)) return;
  }
  noteOwnSlotFile(mode, slot);
}

int startBackgroundSave(int slot, int seatIndex, int* ticket) {
  if (ticket) *ticket = 0;
  if (slot < 0 || slot >= SAVE_SLOT_COUNT) return SAVE_FAILED;
  auto f = std::make_unique<qv_file>();
  int result = writeSave(seatIndex, *f, true);
  if (result != SAVE_DONE) return result;
  saveJob job;
  aimAtSlot(job, slot, true);
  job.content = std::move(f);
  latestTicket = queueSaveJob(std::move(job));
  if (ticket) *ticket = latestTicket;
  return SAVE_PENDING;
}

int startBackgroundStore(const uint8_t* bytes, int size, int slot, int* ticket) {
  *ticket = 0;
  if (slot < 0 || slot >= SAVE_SLOT_COUNT || !bytes || size <= 0) return SAVE_FAILED;
  saveJob job;
  aimAtSlot(job, slot, false);
  job.work = [stored = std::vector<uint8_t>(bytes, bytes + size), target = job.target] {
    return qv_fileHard::writeWholeFile(target.c_str(), nullptr, stored.data(), int(stored.size())) != 0;
  };
  *ticket = queueSaveJob(std::move(job));
  return SAVE_PENDING;
}

int seatSaveImage(int seatIndex, std::vector<uint8_t>* image) {
  image->clear();
  qv_file f;
  int result = writeSave(seatIndex, f);
  if (result != SAVE_DONE) return result;
  crcFileAppend(f);
  image->assign(f.data(), f.data() + f.size());
  f.close();
  return SAVE_DONE;
}

int startBackgroundPack(int seatIndex, int* ticket) {
  *ticket = 0;
  auto f = std::make_unique<qv_file>();
  int result = writeSave(seatIndex, *f, true);
  if (result != SAVE_DONE) return result;
  saveJob job;
  job.content = std::move(f);
  *ticket = queueSaveJob(std::move(job));
  return SAVE_PENDING;
}

int queueSaveWork(std::function<bool()> work) {
  saveJob job;
  job.work = std::move(work);
  return queueSaveJob(std::move(job));
}

int takeBackgroundSaveResult(int ticket, std::vector<uint8_t>* packed) {
  if (ticket == 0) ticket = latestTicket;
  if (ticket <= 0) return SAVE_NOTHING;
  std::lock_guard<std::mutex> lock(saveMutex);
  for (auto it = saveAnswers.begin(); it != saveAnswers.end(); ++it) {
    if (it->ticket != ticket) continue;
    const int result = it->result;
    if (packed) *packed = std::move(it->packed);
    saveAnswers.erase(it);
    return result;
  }
  for (const saveJob& j : saveQueue)
    if (j.ticket == ticket) return SAVE_PENDING;
  return SAVE_NOTHING;
}

void finishBackgroundSave() {
  std::unique_lock<std::mutex> lock(saveMutex);
  if (!saveQueue.empty()) saveQueued.notify_one();
  saveStored.wait(lock, [] { return saveQueue.empty(); });
}

int loadGame(int slot, int seatIndex, const uint8_t* buffer, int size) {
  // A save on the worker reaches its file before the file is read.
  finishBackgroundSave();
  saveRefused = 0;
  const int mp = gameMode != 0;
  uint8_t* owned = nullptr;
  const uint8_t* data = buffer;
  int length = size;
  if (!buffer) {
    char name[64];
    saveSlotFileName(mp, slot, name, sizeof name);
    int status = 0;
    owned = readSaveImage(name, &length, &status);
    if (!owned) {
      saveRefused = status == SAVE_IMAGE_DAMAGED;
      if (saveRefused) logDropped("log_save.txt", USER_FOLDER, "%s: %s", SAVE_DAMAGED_TEXT, name);
      return 0;
    }
    data = owned;
  } else {
    // Bytes from another machine: a packed image is unpacked here, never believed.
    if (size <= 0) return saveRefused = 1, 0;
    if (hasPackedTail(buffer, size)) {
      uint8_t* copy = static_cast<uint8_t*>(palloc(size, "save from memory", false));
      std::memcpy(copy, buffer, size_t(size));
      int error = 0;
      owned = unpackBuffer(copy, size, &length, "save from memory", &error);
      pfree2(copy, 0x6106);
      if (!owned) return saveRefused = 1, 0;
      data = owned;
    }
  }
  if (seatIndex < 0 || seatIndex >= players.count || !players.seats[seatIndex].protaPtr) {
    if (owned) pfree2(owned, 0x6106);
    return 0;
  }
  saveContents* c = stagingContents();
  bool ok = parseSave(data, length, mp, c);
  if (owned) pfree2(owned, 0x6106);
  if (!ok) {
    saveRefused = 1;
    logDropped("log_save.txt", USER_FOLDER, "%s (slot %d)", SAVE_DAMAGED_TEXT, slot);
    return 0;
  }
  applySaveContents(c, seatIndex, mp);
  // A file that loaded whole is no damaged one to keep aside when the game next saves into it.
  if (!buffer) noteOwnSlotFile(mp, slot);
  return 1;
}
