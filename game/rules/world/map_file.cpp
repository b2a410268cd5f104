// Map files: one chunk order read and written for a whole world map, with every older version.
#include "game/rules/world/map_file.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/alloc.h"
#include "engine/core/error.h"
#include "engine/core/log.h"
#include "engine/core/utils.h"
#include "engine/files/file.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/boss_script.h"
#include "game/rules/stream/chunk_tags.h"
#include "game/rules/base/game_state.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/world_map.h"

t_mapLoadSettings mapLoadSettings = {MAP_ID_MAIN, 0, 0};
int32_t mapReadVersion = MAP_FILE_VERSION;
t_idb idbBosses = {};
t_idb idbFullBackgroundCustom = {};

// The smallest room record of any version: ROOM, x, y, z, the ATRI tags and the TILE chunk.
constexpr int64_t ROOM_RECORD_MIN_BYTES = 4 + 12 + 8 + 8 + ROOM_PIEZAS * 4;
constexpr int64_t LIFT_RECORD_BYTES = 8 + 6 * 4;
constexpr int64_t SAI_RECORD_MIN_BYTES = 8 + 5 * 4;
constexpr int SAI_TYPE_NO_LASTING_LIGHT = 224;

void requireMapBytes(qv_file& file, int64_t bytes) {
  if (bytes < 0 || bytes > int64_t(file.bytesLeft())) appError("map is damaged");
}

// ---- the creature type database's part of a map ----

// The pristine database holds no boss scripts (they come only with maps), so restoring the boss
// tail means clearing it.
static void restorePristineCreatureTypes() {
  restorePristineBichoTypes();
  std::memset(bossAiScripts, 0, sizeof(bossAiScripts));
  std::memset(bossName, 0, sizeof(bossName));
  std::memset(bossSkins, 0, sizeof(bossSkins));
  resetScriptedBossNotes();
}

// An old cast step takes its projectile count and speed from its spell's item type; an unknown
// item type gives 0 for both.
static void completeOldCastStep(bossStep& step) {
  const itemType* spell = findItemType(step.p[0]);
  step.p[4] = spell ? spell->repeats : 0;
  step.p[5] = 15;
  step.p[6] = spell && spell->linkedItemType ? int32_t(spell->linkedItemType->speed) : 0;
}

// ---- room records ----

template <typename File>
static void exchangeSignedByte(File& file, int32_t& v) {
  int8_t b = int8_t(v);
  file.exchange(b);
  if (file.reading()) v = b;
}

// The most bytes a room record takes in any version.
constexpr int64_t ROOM_RECORD_MAX_BYTES = 8 + 4 + 4 + 3 + 4 + 1 + 1 + 4 + 4 + 4 + 5 * 4;

template <typename File>
static void exchangeRoomRecord(roomRecord& r, File& file, int version) {
  bool reading = file.reading();
  exchangeChunkHeader("ATRI", file);
  bool all = !reading;
  file.exchange(r.tileset);
  file.exchangeBytes(r.connections, 4);
  exchangeSignedByte(file, r.lampGroup);
  if (reading && r.lampGroup == 0 && editModeWorld) r.lampGroup = 1;
  exchangeSignedByte(file, r.noStaticLight);
  exchangeSignedByte(file, r.music);
  file.exchange(r.flags);
  exchangeSignedByte(file, r.kind);
  if (all || version >= 7) exchangeSignedByte(file, r.autodeco);
  if (all || version >= 11) file.exchange(r.bossType);
  if (all || version >= 15) file.exchange(r.plateStart);
  if (all || version >= 24) file.exchangeBytes(r.settings, 4);
  int words = all || version >= 5 ? 5 : version >= 2 ? 4 : 0;
  for (int i = 0; i < words; i++) file.exchange(r.settings5[i]);
  exchangeChunkFooter("atri", file);
}

template <typename File>
static void exchangeTileChunk(pieza* grid, File& file) {
  exchangeChunkHeader("TILE", file);
  if constexpr (std::is_same_v<File, qv_spanRead>) {
    // A full map's piezas are 1.3 MB, read again a room at a time: stored past the cache.
    copyStreamed(grid, file.cursor, sizeof(pieza) * ROOM_PIEZAS);
    file.cursor += sizeof(pieza) * ROOM_PIEZAS;
  } else {
    file.exchangeU32s(grid, ROOM_PIEZAS);
  }
  exchangeChunkFooter("tile", file);
}

// The n records of a list, from one span of their bytes when the file holds them all, else
// through the file with its checks: count = record(from, i, count) takes either and answers the
// entries kept so far. The count goes by value, so that it stays in a register: a reference the
// record's stores could alias is reloaded and stored for every record.
template <typename File, typename Record>
static int32_t exchangeRecordList(File& file, uint32_t n, int64_t recordBytes, int32_t count, Record record) {
  if (n == 0) return count;
  qv_spanRead span;
  if (file.reading() && span.open(file, int64_t(n) * recordBytes)) {
    for (uint32_t i = 0; i < n; i++) count = record(span, i, count);
    span.close(file);
  } else {
    for (uint32_t i = 0; i < n; i++) count = record(file, i, count);
  }
  return count;
}

static bool insideBichoBounds(int x, int y) { return x >= 0 && x <= 1008 && y >= 0 && y <= 600; }

// A creature record's bytes in a file of the version: its tags and four or five words.
static int64_t bichoRecordBytes(int version) { return 8 + 4 * 4 + (version >= 4 ? 4 : 0); }

// Record i of the list (items, count kept so far), through the file or a span of it; a reader
// drops a creature placed outside the room or of an unknown type.
template <typename File>
[[gnu::always_inline]] static inline int32_t exchangeBichoRecord(bichoPlacement* items, int32_t count, uint32_t i, File& file, int version) {
  const bool reading = file.reading();
  bichoPlacement b = reading ? bichoPlacement{} : items[i];
  exchangeChunkHeader("BICH", file);
  file.exchange(b.x);
  file.exchange(b.y);
  file.exchange(b.type);
  file.exchange(b.param);
  if (version >= 4) file.exchange(b.flags);
  exchangeChunkFooter("bich", file);
  if (!reading) return count;
  b.homeX = b.x;
  b.homeY = b.y;
  if (b.param == -1) b.param = 0;
  if (!insideBichoBounds(b.x, b.y) || b.type < 0 || b.type >= bichoTypes.count) return count;
  items[count] = b;
  return count + 1;
}

// The saver passes the newest version, so every field is written; the loader reads through its
// cursor.
template <typename File>
static void exchangeBichoPlacementList(bichoPlacementList& list, File& file, int version, void** listChain) {
  bool reading = file.reading();
  if constexpr (std::is_same_v<File, qv_cursorRead>) {
    // Most rooms place no creature: the chunk's twelve bytes as written, in one look.
    constexpr uint8_t EMPTY[12] = {'B', 'L', 'S', 'T', 0, 0, 0, 0, 'b', 'l', 's', 't'};
    if (file.p && file.end - file.p >= 12 && std::memcmp(file.p, EMPTY, 12) == 0) {
      file.p += 12;
      list.count = 0;
      return;
    }
  }
  exchangeChunkHeader("BLST", file);
  uint32_t n = uint32_t(list.count);
  file.exchange(n);
  if (reading) {
    if (n > uint32_t(PLACEMENT_MAX)) appError("Cargando demasiados bichos");
    list.count = 0;
    // Not cleared: an entry is read only below the count, and written whole before it counts.
    if (n > 0) {
      list.items = carveChainArray<bichoPlacement>(*listChain, n, "bichos map load", false);
      list.borrowed = 1;
    }
  }
  // The items and the count in locals, as for the sais.
  bichoPlacement* items = list.items;
  list.count = exchangeRecordList(file, n, bichoRecordBytes(version), list.count,
                                  [items, version](auto& from, uint32_t i, int32_t count) {
                                    return exchangeBichoRecord(items, count, i, from, version);
                                  });
  exchangeChunkFooter("blst", file);
}

// A sai record's bytes in a file of the version: its tags and five to seven words.
static int64_t saiRecordBytes(int version) { return SAI_RECORD_MIN_BYTES + (version >= 6 ? 4 : 0) + (version >= 18 ? 4 : 0); }

// From version 18 on a sai record is its tags around seven words: col, row, the stored type,
// param, count, param2, param3. The first four lie as the entry holds them: a sai record of a
// span with its tags as written is checked as exchangeSaiRecord checks it and stored in two wide
// copies rather than field by field (the stores, not the checks, bound the loop); false, with
// nothing read, for a record whose tags are not as written.
constexpr int64_t SAI_RECORD_BYTES_18 = SAI_RECORD_MIN_BYTES + 8;
static_assert(offsetof(saiPlacement, col) == 0 && offsetof(saiPlacement, row) == 4 && offsetof(saiPlacement, type) == 8 &&
              offsetof(saiPlacement, param) == 12 && offsetof(saiPlacement, param2) == 16 &&
              offsetof(saiPlacement, count) == 20 && offsetof(saiPlacement, state) == 24 &&
              offsetof(saiPlacement, param3) == 28 && sizeof(saiPlacement) == 32);
enum class saiRecordLook { tagsOff, damaged, sound };
// A record's bytes as the file of version 18 on holds them, looked at: its tags not as written,
// a place or type a map may not hold, or sound, stored into out then (when out is given).
[[gnu::always_inline]] static inline saiRecordLook takeSaiRecordAsStored(const uint8_t* r, saiPlacement* out) {
  uint32_t head, foot;
  std::memcpy(&head, r, 4);
  std::memcpy(&foot, r + SAI_RECORD_BYTES_18 - 4, 4);
  if (((head ^ tagWord("SAI_")) | (foot ^ tagWord("sai_"))) != 0) return saiRecordLook::tagsOff;
  int32_t col, row, storedType;
  std::memcpy(&col, r + 4, 4);
  std::memcpy(&row, r + 8, 4);
  std::memcpy(&storedType, r + 12, 4);
  const int64_t type = storedType < 0 ? -int64_t(storedType) : int64_t(storedType);
  if (type >= saiTypes.count || uint32_t(col) >= uint32_t(ROOM_COLS) || uint32_t(row) >= uint32_t(ROOM_ROWS))
    return saiRecordLook::damaged;
  if (!out) return saiRecordLook::sound;
  const int32_t state = storedType < 0 && type != SAI_TYPE_NO_LASTING_LIGHT ? 2 : 0;
  std::memcpy(static_cast<void*>(out), r + 4, 16);
#if defined(__SSE2__)
  // count, param2, param3 and the footer, turned into param2, count, state and param3.
  __m128i tail = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r + 20)), _MM_SHUFFLE(2, 3, 0, 1));
  tail = _mm_or_si128(_mm_and_si128(tail, _mm_set_epi32(-1, 0, -1, -1)), _mm_set_epi32(0, state, 0, 0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(reinterpret_cast<uint8_t*>(out) + 16), tail);
#else
  std::memcpy(&out->count, r + 20, 4);
  std::memcpy(&out->param2, r + 24, 4);
  std::memcpy(&out->param3, r + 28, 4);
  out->state = state;
#endif
  if (storedType < 0) out->type = int32_t(type);
  return saiRecordLook::sound;
}

[[gnu::always_inline]] static inline bool readSaiRecordAsStored(saiPlacement* items, int32_t count, uint32_t i,
                                                                qv_spanRead& span) {
  const saiRecordLook look = takeSaiRecordAsStored(span.cursor, i < uint32_t(PLACEMENT_MAX) ? items + count : nullptr);
  if (look == saiRecordLook::tagsOff) return false;
  if (look == saiRecordLook::damaged) appError("map is damaged");
  span.cursor += SAI_RECORD_BYTES_18;
  return true;
}

// Record i of the list (items, count read so far), through the file or a span of it; the count
// after it. The reader keeps the count in a local: the stores to the items could otherwise alias it.
template <typename File>
[[gnu::always_inline]] static inline int32_t exchangeSaiRecord(saiPlacement* items, int32_t count, uint32_t i, File& file, int version) {
  const bool reading = file.reading();
  if constexpr (std::is_same_v<File, qv_spanRead>) {
    if (version >= 18 && readSaiRecordAsStored(items, count, i, file)) return i < uint32_t(PLACEMENT_MAX) ? count + 1 : count;
  }
  saiPlacement s = {};
  if (!reading) {
    if (items[i].count < 1) items[i].count = 1;
    s = items[i];
  }
  int32_t storedType = s.state == 2 ? -s.type : s.type;
  exchangeChunkHeader("SAI_", file);
  file.exchange(s.col);
  file.exchange(s.row);
  file.exchange(storedType);
  file.exchange(s.param);
  file.exchange(s.count);
  if (version >= 6) file.exchange(s.param2);
  if (version >= 18) file.exchange(s.param3);
  exchangeChunkFooter("sai_", file);
  if (!reading) return count;
  int64_t type = storedType;
  if (type < 0) {
    type = -type;
    s.state = 2;
  }
  // A sai stands on one of the room's piezas: its place becomes pixels by multiplication.
  if (type >= saiTypes.count || uint32_t(s.col) >= uint32_t(ROOM_COLS) || uint32_t(s.row) >= uint32_t(ROOM_ROWS))
    appError("map is damaged");
  s.type = int32_t(type);
  if (s.type == SAI_TYPE_NO_LASTING_LIGHT) s.state = 0;
  if (i >= uint32_t(PLACEMENT_MAX)) return count;
  items[count] = s;
  return count + 1;
}

// From version 18 on, a room's sai chunk as nearly every map holds it (its tags as written, at
// most PLACEMENT_MAX records, every one sound) is read from the cursor's bytes in one pass, each
// record as readSaiRecordAsStored takes it. False, with the cursor where it was and the list not
// yet given its records, at anything else: exchangeSaiPlacementList reads the chunk again from
// its first byte, with its own results and errors.
static bool readPlainSaiList(saiPlacementList& list, qv_cursorRead& in, void** listChain) {
  const uint8_t* const p = in.p;
  if (!p || in.end - p < 12) return false;
  uint32_t head, n, foot;
  std::memcpy(&head, p, 4);
  std::memcpy(&n, p + 4, 4);
  if (head != tagWord("SAIL") || n > uint32_t(PLACEMENT_MAX) || in.end - p - 12 < int64_t(n) * SAI_RECORD_BYTES_18)
    return false;
  const uint8_t* const records = p + 8;
  const uint8_t* const after = records + size_t(n) * SAI_RECORD_BYTES_18;
  std::memcpy(&foot, after, 4);
  if (foot != tagWord("sail")) return false;
  list.count = 0;
  if (n > 0) {
    saiPlacement* const items = carveChainArray<saiPlacement>(*listChain, n, "sais map load", false);
    for (uint32_t i = 0; i < n; i++)
      if (takeSaiRecordAsStored(records + size_t(i) * SAI_RECORD_BYTES_18, items + i) != saiRecordLook::sound) return false;
    list.items = items;
    list.count = int32_t(n);
    list.borrowed = 1;
  }
  in.p = const_cast<uint8_t*>(after + 4);
  return true;
}

// A sai that starts in state 2 is stored with its type negated.
template <typename File>
static void exchangeSaiPlacementList(saiPlacementList& list, File& file, int version, void** listChain) {
  bool reading = file.reading();
  if constexpr (std::is_same_v<File, qv_cursorRead>) {
    if (version >= 18 && readPlainSaiList(list, file, listChain)) return;
  }
  exchangeChunkHeader("SAIL", file);
  uint32_t n = uint32_t(list.count);
  file.exchange(n);
  if (reading) {
    requireMapBytes(file, int64_t(n) * SAI_RECORD_MIN_BYTES);
    list.count = 0;
    // Not cleared, as the creatures' array; the entries past the first 64 are dropped.
    if (n > 0) {
      list.items = carveChainArray<saiPlacement>(*listChain, n < uint32_t(PLACEMENT_MAX) ? n : PLACEMENT_MAX,
                                                 "sais map load", false);
      list.borrowed = 1;
    }
  }
  saiPlacement* items = list.items;
  list.count = exchangeRecordList(file, n, saiRecordBytes(version), list.count,
                                  [items, version](auto& from, uint32_t i, int32_t count) {
                                    return exchangeSaiRecord(items, count, i, from, version);
                                  });
  exchangeChunkFooter("sail", file);
}

// ---- wide texts ----

// A read text always ends within its array, whatever the file held.
static void exchangeWideArray(qv_file& file, wchar* text, int units) {
  file.exchangeU16s(text, units);
  if (file.reading()) text[units - 1] = 0;
}

// ---- boss scripts and the embedded databases ----

// Versions below 23 held a word before the name and two before each script, all unused; a
// version 20 script held 50 steps.
static void exchangeBossChunk(qv_file& file, int version) {
  bool reading = file.reading();
  exchangeChunkFooter("BOSS", file);
  uint32_t unused = 0;
  if (version < 23) file.exchange(unused);
  exchangeWideArray(file, bossName, BOSS_NAME_SIZE);
  int steps = version == 20 ? 50 : BOSS_STEP_MAX;
  // From version 28 on the three scripts lie in the file as they do in memory: one copy, and each
  // comment closed within its array.
  qv_spanRead span;
  if (reading && version >= 28 && span.open(file, int64_t(sizeof bossAiScripts))) {
    static_assert(sizeof(bossStep) == 4 + 8 * 4 + BOSS_STEP_COMMENT_SIZE && offsetof(bossStep, comment) == 36);
    std::memcpy(static_cast<void*>(bossAiScripts), span.cursor, sizeof bossAiScripts);
    span.cursor += sizeof bossAiScripts;
    span.close();
    for (bossStep& step : bossAiScripts) step.comment[BOSS_STEP_COMMENT_SIZE - 1] = 0;
    exchangeChunkFooter("boss", file);
    return;
  }
  // The copy above writes every step; read step by step, the first script is cleared first.
  if (reading) std::memset(bossAiScripts, 0, sizeof(bossStep) * BOSS_STEP_MAX);
  for (int ai = 0; ai < BOSS_AI_COUNT; ai++) {
    if (version < 23) {
      file.exchange(unused);
      file.exchange(unused);
    }
    for (int n = 0; n < steps; n++) {
      bossStep& step = bossAiScripts[ai * BOSS_STEP_MAX + n];
      if (reading) step = bossStep{};
      exchangeBossStep(step, file, version);
      if (!reading) continue;
      step.comment[BOSS_STEP_COMMENT_SIZE - 1] = 0;
      if (version < 27 && step.kind == 3) completeOldCastStep(step);
      if (version < 22 && step.kind == 2 && step.p[1] != 0) {
        step.p[2] = step.p[1];
        step.p[1] = 1;
      }
    }
  }
  exchangeChunkFooter("boss", file);
}

// Every word is a point of the 256 x 256 skin image, or a switch; the editor also keeps points
// a drag left beside the image. A shared map may hold any number, and the boss's boxes are
// sums of them, so each read word is kept within a window's reach of the image.
static void exchangeSkins(qv_file& file) {
  for (bossSkin& skin : bossSkins)
    for (int32_t& w : skin.words) {
      file.exchange(w);
      if (file.reading()) w = clampInt(w, -BOSS_SKIN_WORD_LIMIT, BOSS_SKIN_WORD_LIMIT);
    }
}

// ---- the whole map ----

// A room of the map before the load, about to be read again: what its lists own released (a
// loaded map's lists borrow from its chain and own nothing) and their heads zeroed, as
// releaseRoomLists does, inline: the loader does it for nearly every room it reads.
[[gnu::always_inline]] static inline void releaseListsForRead(worldMap& map, int room) {
  if (map.dialogs.holds(room)) map.dialogs.release(room);
  // Newest first, as releaseRoomLists.
  if (map.sais[room].items && !map.sais[room].borrowed) freePlacementList(map.sais[room]);
  if (map.bichos[room].items && !map.bichos[room].borrowed) freePlacementList(map.bichos[room]);
  if (map.decos[room].items && !map.decos[room].borrowed) freeDecoList(map.decos[room]);
  map.sais[room] = saiPlacementList{};
  map.bichos[room] = bichoPlacementList{};
  map.decos[room] = decoList{};
}

// The saver gives the room's place; the reader takes it from the file and marks the room in
// named. The head of the room: its place, record and piezas, through the file or a span of it;
// the room's index.
template <typename File>
static int exchangeRoomHead(worldMap& map, File& file, int version, uint32_t x, uint32_t y, uint32_t z,
                            uint8_t* named) {
  bool reading = file.reading();
  exchangeChunkHeader("ROOM", file);
  file.exchange(x);
  file.exchange(y);
  file.exchange(z);
  if (reading && (x >= uint32_t(MAP_ROOMS_X) || y >= uint32_t(MAP_ROOMS_Y) || z >= uint32_t(MAP_LEVELS)))
    appError("map is damaged");
  int room = roomIndex(int(x), int(y), int(z));
  // A listed room is one the map held before the load, or one named twice: it is released
  // here, its lines brought in once for the release and the read, and a room named twice
  // replaces the first record rather than leaking its lists. Any other room owns nothing and is
  // all zero.
  if (reading) {
    if (map.roomListed[room]) releaseListsForRead(map, room);
    named[room] = 1;
    markMapRoom(map, room);
    // The record read over the old one: the fields the version does not hold zero, the run-time
    // ones too (from version 24 on the file holds all the others).
    roomRecord& r = map.rooms[room];
    if (version < 24) r = roomRecord{};
    r.dialogTrigger = r.leverTrigger = 0;
  }
  exchangeRoomRecord(map.rooms[room], file, version);
  exchangeTileChunk(map.piezas[room], file);
  return room;
}

// The most bytes the head of a room takes: a reader with as many left takes it from a span.
constexpr int64_t ROOM_HEAD_MAX_BYTES = 4 + 12 + ROOM_RECORD_MAX_BYTES + 8 + ROOM_PIEZAS * 4;

// The saver gives the room's place.
static void writeRoom(worldMap& map, qv_file& file, uint32_t x, uint32_t y, uint32_t z) {
  const int version = MAP_FILE_VERSION;
  const int room = exchangeRoomHead(map, file, version, x, y, z, nullptr);
  exchangeDecoChunk(map.decos[room], file, 0, nullptr);
  exchangeBichoPlacementList(map.bichos[room], file, version, nullptr);
  exchangeSaiPlacementList(map.sais[room], file, version, nullptr);
  map.dialogs.write(room, file);
  exchangeChunkFooter("room", file);
}

// From version 24 on, the head of a room is its place and its record in a fixed form: the tags
// and each field stand at a known offset, read with one check of the head's bytes. The room's
// index, or -1 with nothing read or stored for a head not as written (a tag in another case, a
// place outside the map, too few bytes), which exchangeRoomHead reads with its own results and
// errors.
constexpr int64_t ROOM_RECORD_BYTES_24 = 8 + 49;
constexpr int64_t ROOM_HEAD_BYTES_24 = 16 + ROOM_RECORD_BYTES_24 + 8 + ROOM_PIEZAS * 4;
static_assert(ROOM_HEAD_BYTES_24 == ROOM_HEAD_MAX_BYTES);
[[gnu::always_inline]] static inline int readPlainRoomHead(worldMap& map, qv_cursorRead& in, uint8_t* named) {
  const uint8_t* const p = in.p;
  if (!p || in.end - p < ROOM_HEAD_BYTES_24) return -1;
  auto word = [p](int64_t at) {
    uint32_t v;
    std::memcpy(&v, p + at, 4);
    return v;
  };
  constexpr int64_t RECORD = 16, TILES = RECORD + ROOM_RECORD_BYTES_24;
  if (word(0) != tagWord("ROOM") || word(RECORD) != tagWord("ATRI") || word(TILES - 4) != tagWord("atri") ||
      word(TILES) != tagWord("TILE") || word(ROOM_HEAD_BYTES_24 - 4) != tagWord("tile"))
    return -1;
  const uint32_t x = word(4), y = word(8), z = word(12);
  if (x >= uint32_t(MAP_ROOMS_X) || y >= uint32_t(MAP_ROOMS_Y) || z >= uint32_t(MAP_LEVELS)) return -1;
  const int room = roomIndex(int(x), int(y), int(z));
  // As exchangeRoomHead: a listed room is released, the room marked and its record read over.
  if (map.roomListed[room]) releaseListsForRead(map, room);
  named[room] = 1;
  markMapRoom(map, room);
  roomRecord& r = map.rooms[room];
  const uint8_t* const a = p + RECORD + 4;
  r.tileset = int32_t(word(RECORD + 4));
  std::memcpy(r.connections, a + 4, 4);
  r.lampGroup = int8_t(a[8]);
  if (r.lampGroup == 0 && editModeWorld) r.lampGroup = 1;
  r.noStaticLight = int8_t(a[9]);
  r.music = int8_t(a[10]);
  r.flags = word(RECORD + 4 + 11);
  r.kind = int8_t(a[15]);
  r.autodeco = int8_t(a[16]);
  r.bossType = int32_t(word(RECORD + 4 + 17));
  r.plateStart = int32_t(word(RECORD + 4 + 21));
  std::memcpy(r.settings, a + 25, 4);
  for (int i = 0; i < 5; i++) r.settings5[i] = int32_t(word(RECORD + 4 + 29 + 4 * i));
  r.dialogTrigger = r.leverTrigger = 0;
  copyStreamed(map.piezas[room], p + TILES + 4, sizeof(pieza) * ROOM_PIEZAS);
  in.p += ROOM_HEAD_BYTES_24;
  return room;
}

// A room's decoration chunk as nearly every map holds it: its tags as written, a list that takes
// just what the file holds (outside the editor, and in game mode 0 or below row 1), every item
// of a known type. It is taken in one copy from the cursor's bytes after one look at them, inline
// in the room's reader; false, with nothing read or stored, for any other chunk, which
// exchangeDecoChunk reads with its own results and errors.
[[gnu::always_inline]] static inline bool readPlainDecoChunk(decoList& list, qv_cursorRead& in, int roomY,
                                                             void** listChain) {
  const uint8_t* const p = in.p;
  if (!p || in.end - p < 12 || editModeWorld || (gameMode != 0 && (roomY == 0 || roomY == 1))) return false;
  uint32_t head, n, foot;
  std::memcpy(&head, p, 4);
  std::memcpy(&n, p + 4, 4);
  if (head != tagWord("DECO") || n > uint32_t(DECOMAX) || in.end - p - 12 < int64_t(n) * DECO_ITEM_BYTES) return false;
  const uint8_t* const items = p + 8;
  const uint8_t* const after = items + size_t(n) * DECO_ITEM_BYTES;
  std::memcpy(&foot, after, 4);
  // A type is known when it lies in 0..decoTypeNum - 1.
  const unsigned types = decoTypeNum > 0 ? unsigned(decoTypeNum) : 0;
  unsigned unknown = 0;
  for (uint32_t i = 0; i < n; i++) {
    int16_t type;
    std::memcpy(&type, items + size_t(i) * DECO_ITEM_BYTES, sizeof type);
    unknown |= unsigned(unsigned(int(type)) >= types);
  }
  if (foot != tagWord("deco") || unknown) return false;
  // An item's bytes in the file are its own (the cursor reads memory on a little-endian host
  // alone): as exchangeDecoChunk's span, one copy.
  static_assert(sizeof(decoItem) == DECO_ITEM_BYTES && offsetof(decoItem, flags) == 2 && offsetof(decoItem, x) == 4 &&
                offsetof(decoItem, y) == 8);
  list = decoList{};
  if (n > 0) {
    list.items = carveChainArray<decoItem>(*listChain, n, "lista decos load editor", false);
    copyShortBytes(list.items, items, size_t(n) * DECO_ITEM_BYTES);
    list.count = list.capacity = int32_t(n);
    list.borrowed = 1;
  }
  in.p = const_cast<uint8_t*>(after + 4);
  return true;
}

// The reader takes each room through the loader's one cursor.
static void readRoom(worldMap& map, qv_cursorRead& in, int version, void** listChain, uint8_t* named) {
  int room = version >= 24 ? readPlainRoomHead(map, in, named) : -1;
  if (room < 0) {
    qv_spanRead span;
    if (span.open(in, ROOM_HEAD_MAX_BYTES)) {
      room = exchangeRoomHead(map, span, version, 0, 0, 0, named);
      span.close(in);
    } else {
      in.sync();
      room = exchangeRoomHead(map, in.file, version, 0, 0, 0, named);
      in.resume();
    }
  }
  const int roomY = room / MAP_LEVELS % MAP_ROOMS_Y;
  if (!readPlainDecoChunk(map.decos[room], in, roomY, listChain))
    exchangeDecoChunk(map.decos[room], in, roomY, listChain);
  exchangeBichoPlacementList(map.bichos[room], in, version, listChain);
  exchangeSaiPlacementList(map.sais[room], in, version, listChain);
  // Older versions hold no dialogs; the room's set is empty (a room read twice was released).
  if (version >= 10) map.dialogs.read(room, in, listChain);
  exchangeChunkFooter("room", in);
}

// The whole map after the loader's clearing; the saver passes nothing older than the newest
// version, so it writes every field.
static void exchangeMap(worldMap& map, qv_file& file) {
  bool reading = file.reading();
  if (reading)
    readChunkHeader("MAP ", file, 0);
  else
    writeChunkTag("MAP ", file);
  int32_t version = MAP_FILE_VERSION;
  file.exchange(version);
  if (reading) mapReadVersion = version;
  if (version >= 14) {
    int8_t locked = int8_t(map.editLocked);
    file.exchange(locked);
    if (reading) {
      map.editLocked = locked;
      if (map.editLocked && mapLoadSettings.openForEdit) appError("Could not load this map to edit");
    }
  }
  uint8_t difficultyByte = uint8_t(map.difficulty);
  file.exchange(difficultyByte);
  if (reading && (gameMode == 1 || gameMode == 2)) map.difficulty = difficultyByte;
  if (version >= 9)
    file.exchange(map.mapId);
  else
    map.mapId = 0;
  if (reading && map.mapId != mapLoadSettings.expectedMapId) appError("error when loading map: incorrect map");
  if (version >= 16) file.exchange(map.extra);
  if (version >= 8) {
    uint8_t mode = uint8_t(mapLoadSettings.gameModeByte);
    file.exchange(mode);
    if (reading && int(mode) != mapLoadSettings.gameModeByte)
      appError("error when loading map: incorrect game mode");
    exchangeWideArray(file, map.name, MAP_NAME_SIZE);
    exchangeWideArray(file, map.name2, MAP_NAME_SIZE);
  }
  if (version >= 13) {
    file.exchange(map.settingA);
    file.exchange(map.settingB);
    file.exchange(map.settingC);
  }
  if (version >= 17) exchangeWideArray(file, map.description, MAP_DESCRIPTION_SIZE);
  if (version >= 32) file.exchange(map.defaultKit);
  if (version >= 3)
    file.exchange(map.startText);
  else
    map.startText = 0;
  if (version >= 10)
    exchangeDialogs(map.mapDialogs, file);
  else
    clearDialogSet(map.mapDialogs);
  exchangeDecoTypesChunk(decoTypes, file, 1);

  uint32_t rooms = 0;
  if (!reading)
    for (int i = 0; i < MAP_ROOM_COUNT; i++)
      if (!isRoomEmpty(map.piezas[i])) rooms++;
  file.exchange(rooms);
  if (reading) {
    if (rooms > uint32_t(MAP_ROOM_COUNT)) appError("map is damaged");
    requireMapBytes(file, int64_t(rooms) * ROOM_RECORD_MIN_BYTES);
    // The rooms' lists and paragraphs, thousands in a full map, come from the map's chain.
    uint8_t named[MAP_ROOM_COUNT] = {};
    qv_cursorRead in(file);
    for (uint32_t i = 0; i < rooms; i++) readRoom(map, in, version, &map.listChain, named);
    in.close();
    dropUnnamedRooms(map, named);
  } else {
    for (int x = 0; x < MAP_ROOMS_X; x++)
      for (int y = 0; y < MAP_ROOMS_Y; y++)
        for (int z = 0; z < MAP_LEVELS; z++)
          if (!isRoomEmpty(map.piezas[roomIndex(x, y, z)]))
            writeRoom(map, file, uint32_t(x), uint32_t(y), uint32_t(z));
  }

  if (version >= 12) {
    if (!reading) rebuildLocations(map);
    exchangeChunkFooter("LOCS", file);
    locationTable& t = map.locations;
    file.exchangeBytes(t.x, LOCATION_MAX);
    file.exchangeBytes(t.y, LOCATION_MAX);
    file.exchangeBytes(t.z, LOCATION_MAX);
    file.exchangeBytes(t.col, LOCATION_MAX);
    file.exchangeBytes(t.row, LOCATION_MAX);
    exchangeChunkFooter("locs", file);
  } else {
    rebuildLocations(map);
  }

  exchangeChunkFooter("LFTS", file);
  uint32_t lifts = map.liftCount < 0 ? 0 : map.liftCount > LIFT_DEF_MAX ? LIFT_DEF_MAX : uint32_t(map.liftCount);
  file.exchange(lifts);
  if (reading) {
    if (lifts > uint32_t(LIFT_DEF_MAX)) appError("map is damaged");
    requireMapBytes(file, int64_t(lifts) * LIFT_RECORD_BYTES);
    map.liftCount = int32_t(lifts);
  }
  for (uint32_t i = 0; i < lifts; i++) exchangeLiftDef(map.lifts[i], file);
  exchangeChunkFooter("lfts", file);

  if (version >= 19) {
    exchangeChunkFooter("BICH", file);
    exchangeBichoOverrideList(file);
    exchangeChunkFooter("bich", file);
  }
  if (version >= 20) exchangeBossChunk(file, version);
  if (version >= 33) {
    exchangeChunkFooter("CBGS", file);
    file.exchange(map.customBackground);
    if (map.customBackground) {
      if (reading) {
        idbFullBackgroundCustom.free(true);
        // Pixels stay in memory: saving the map writes them back.
        idbFullBackgroundCustom.load(file, false, "idb_fullBackgroundCustom", true, false);
      } else {
        idbFullBackgroundCustom.save(file, false);
      }
    }
    exchangeChunkFooter("cbgs", file);
  }
  if (version >= 25) {
    exchangeChunkFooter("SKIN", file);
    if (reading) {
      idbBosses.free(true);
      idbBosses.load(file, false, "idb_bosses", true, false);
    } else {
      idbBosses.save(file, false);
    }
    if (version >= 26) exchangeSkins(file);
    exchangeChunkFooter("skin", file);
  }
  if (version >= 29)
    file.exchange(map.bossMusic);
  else
    map.bossMusic = 0;
  if (version >= 31) {
    file.exchange(map.lastWord);
  } else if (version == 30) {
    file.readU32();
    file.skip(256);
    map.lastWord = 0;
  }
  exchangeChunkFooter("map ", file);
}

void loadMap(worldMap& map, qv_file& file) {
  restorePristineCreatureTypes();
  int32_t difficulty = map.difficulty;
  freeAndClearWorldMapForReload(map);
  // All zero now but the piezas of the rooms still listed, which the rooms read
  // overwrite and the rest are cleared after them: from here the map lists each room it writes,
  // and the next load clears those.
  map.roomsTracked = 1;
  map.difficulty = difficulty;
  map.fileSize = file.size();
  exchangeMap(map, file);
  streamedCopiesDone();
  int count, lit;
  countMapLamps(map, &count, &lit, 0);
}

void saveMap(worldMap& map, qv_file& file) { exchangeMap(map, file); }

int32_t readMapFileId(qv_file& file) {
  file.rewind();
  readChunkHeader("MAP ", file, 0);
  int32_t version = 0;
  file.exchange(version);
  if (version >= 14) {
    int8_t locked = 0;
    file.exchange(locked);
  }
  uint8_t difficultyByte = 0;
  file.exchange(difficultyByte);
  int32_t id = 0;
  if (version >= 9) file.exchange(id);
  file.rewind();
  return id;
}

int32_t readMapFileMode(qv_file& file) {
  file.rewind();
  readChunkHeader("MAP ", file, 0);
  int32_t version = 0;
  file.exchange(version);
  if (version >= 14) file.readU8();
  file.readU8();
  if (version >= 9) file.readU32();
  if (version >= 16) file.readU32();
  const int32_t mode = version >= 8 ? int32_t(file.readU8()) : -1;
  file.rewind();
  return mode;
}

int loadMapFile(worldMap& map, const char* path) {
  qv_file file;
  if (!file.openRead(path)) return 0;
  if (!crcFileCheck(file.data(), file.size())) appError("map is damaged");
  loadMap(map, file);
  file.close();
  return 1;
}

int saveMapFile(worldMap& map, const char* path) {
  qv_file file;
  if (!file.openWrite(path, 16384)) return 0;
  saveMap(map, file);
  crcFileAppend(file);
  file.pack();
  return file.close();
}

// A map of the lists lies in the player's own folders: one that does not unpack is left out of
// the list with a line in the log, where loading it to play stops the game.
static int openListedMap(qv_file& file, const char* path) {
  int n = 0;
  uint8_t* data = qv_fileHard::readWholeFile(path, &n);
  if (!data) return 0;
  uint8_t* unpacked = qv_file::unencrypt(data, &n);
  if (!unpacked) {
    pfree2(data, 31);
    logDropped("log_maps.txt", USER_FOLDER, "map file left out of the list: %s does not unpack", path);
    return 0;
  }
  qv_bufferFile::openForRead(file, unpacked, n);
  file.ownsBuffer = 1;
  return 1;
}

int readMapFileHeader(const char* path, wchar* name, wchar* name2, wchar* description, int32_t* a,
                      int32_t* b, int32_t* c, int32_t* mapId, int32_t* extra, int32_t* gameModeByte,
                      int32_t* kitFlag, int forEdit, int steamFlag) {
  if (steamFlag) appError("opening a Steam map");
  qv_file file;
  if (!openListedMap(file, path)) return 0;
  if (!readChunkHeader("MAP ", file, 0)) {
    file.close();
    return 0;
  }
  int version = int(file.readU32());
  if (version >= 14) {
    int locked = int8_t(file.readU8());
    if ((!forEdit && !locked) || (forEdit && locked)) {
      file.close();
      return 0;
    }
  }
  file.readU8();
  *mapId = version >= 9 ? int32_t(file.readU32()) : 0;
  *extra = version >= 16 ? int32_t(file.readU32()) : 0;
  *gameModeByte = version >= 8 ? file.readU8() : 0;
  name[0] = name2[0] = description[0] = 0;
  if (version >= 8) {
    exchangeWideArray(file, name, MAP_NAME_SIZE);
    exchangeWideArray(file, name2, MAP_NAME_SIZE);
  }
  // The list's thresholds are the stored maps' own: A, B and C one version after the loader's,
  // the description one version before it.
  *a = *b = *c = 0;
  if (version >= 14) {
    *a = int32_t(file.readU32());
    *b = int32_t(file.readU32());
    *c = int32_t(file.readU32());
  }
  if (version >= 16) exchangeWideArray(file, description, MAP_DESCRIPTION_SIZE);
  *kitFlag = version >= 32 ? int32_t(file.readU32()) : 0;
  file.close();
  return 1;
}

int loadCustomBackground(worldMap& map, const char* path, int slot, const char** error) {
  const char* dummy;
  if (!error) error = &dummy;
  if (slot < 0 || slot >= CUSTOM_BACKGROUND_SLOTS) {
    *error = "no such background";
    return 2;
  }
  t_texture picture = {};
  if (!loadTga(picture, path, error)) return 2;
  if (picture.width != uint32_t(CUSTOM_BACKGROUND_WIDTH) || picture.height != uint32_t(CUSTOM_BACKGROUND_HEIGHT)) {
    releaseTexture(picture);
    return 1;
  }
  // The file holds B, G, R, A; the database keeps R, G, B, A.
  swapRedBlue(picture);
  const int64_t pixels = int64_t(picture.width) * picture.height;
  for (int64_t i = 0; i < pixels; i++)
    if (picture.data[i * 4 + 3] < 1) std::memset(picture.data + i * 4, 0, 4);
  setIdbPicture(idbFullBackgroundCustom, slot, picture);
  map.customBackground = 1;
  return 0;
}
