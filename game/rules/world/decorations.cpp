// Decoration types and room decoration lists: list operations and the "DECT" and "DECO" chunks.
#include "game/rules/world/decorations.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/core/alloc.h"
#include "engine/core/error.h"
#include "engine/core/utils.h"
#include "engine/files/file.h"
#include "game/rules/base/game_state.h"
#include "game/rules/stream/chunk_tags.h"
#include "game/rules/world/map_file.h"

// Keeps decorations in ordered arrays and moves them, with the table of their types, between
// memory and map files. decoTypeNum is the shared limit: it sizes the type table and decides which
// decorations survive a read, so it must be set before either chunk is read. An array belongs to
// its list or to a loaded map's chain, and the borrowed mark tells adding and freeing which. One
// routine per chunk serves both directions; reading copies in bulk where a span opens and goes
// field by field otherwise.
int decoTypeNum = 0;
decoTypeTable decoTypes = {};

// The returned pointer goes into the list's array, so a later add that moves the array, or a
// removal, leaves it stale.
decoItem* addDeco(decoList& list, int32_t x, int32_t y, int32_t, uint16_t type, int32_t) {
  if (!list.items) {
    list.items = pallocArray<decoItem>(DECOMAX, "lista decos");
    list.capacity = DECOMAX;
    list.count = 0;
  }
  // Runs before checkList, which may have to grow the array, and the chain's memory is not the
  // list's to reallocate. With capacity 5 and 4 items, 4 + 1 >= 5 already makes the copy.
  if (list.borrowed && list.count + 1 >= list.capacity) {
    decoItem* own = pallocArray<decoItem>(list.capacity, "lista decos load editor", false);
    std::memcpy(static_cast<void*>(own), list.items, sizeof(decoItem) * size_t(list.capacity));
    list.items = own;
    list.borrowed = 0;
  }
  checkList(&list.items, list.count + 1, &list.capacity, DECO_GROW);
  decoItem* item = &list.items[list.count++];
  *item = decoItem{int16_t(type), 0, float(x), float(y)};
  return item;
}

// Later items slide down one slot, so order is kept but their indices change. For the last item
// the move is of zero bytes.
void removeDeco(decoList& list, int index) {
  if (index < 0 || index >= list.count) appError("ERROR: intentando quitar un deco fuera de rango!");
  std::memmove(&list.items[index], &list.items[index + 1], sizeof(decoItem) * size_t(list.count - index - 1));
  list.count--;
}

// Moves the item to the end of the array: with A B C D and index 1 the result is A C D B. An index
// out of range is ignored, where removeDeco raises an error.
void decoToForeground(decoList& list, int index) {
  if (index < 0 || index >= list.count) return;
  decoItem item = list.items[index];
  std::memmove(&list.items[index], &list.items[index + 1], sizeof(decoItem) * size_t(list.count - index - 1));
  list.items[list.count - 1] = item;
}

// The mirror case: index 2 of A B C D gives C A B D, and the items after the index stay put.
void decoToBackground(decoList& list, int index) {
  if (index < 0 || index >= list.count) return;
  decoItem item = list.items[index];
  std::memmove(&list.items[1], &list.items[0], sizeof(decoItem) * size_t(index));
  list.items[0] = item;
}

void freeDecoList(decoList& list) {
  // A borrowed array is released with its chain, so here it is only forgotten.
  if (list.items && !list.borrowed) pfree2(list.items, 3113);
  list.items = nullptr;
  list.count = 0;
  list.capacity = 0;
  list.borrowed = 0;
}

void allocDecoTypes(decoTypeTable& table) {
  if (table.types) return;
  table.types = pallocArray<decoType>(DECO_TYPE_TABLE_MAX, "lista deco types");
  table.count = decoTypeNum;
  // The limit itself is refused too: 511 types are the most that pass.
  if (table.count >= DECO_TYPE_TABLE_MAX) appError("Too many decoTypeNum");
}

void freeDecoTypes(decoTypeTable& table) {
  if (table.types) pfree2(table.types, 3114);
  table.types = nullptr;
  table.count = 0;
}

// For the file or, in the chunk's loop, a span of it: a full map holds tens of thousands.
template <typename File>
static inline void exchangeDecoItem(decoItem& item, File& file) {
  int before = file.tell();
  uint16_t type = uint16_t(item.type);
  file.exchange(type);
  item.type = int16_t(type);
  file.exchange(item.flags);
  file.exchange(item.x);
  file.exchange(item.y);
  // The fields must add up to the file form, 2 + 2 + 4 + 4 = 12 bytes, since sizes and skips
  // elsewhere count on it.
  if (file.tell() - before != DECO_ITEM_BYTES) appError("decoItem load missmatch");
}

void serializeDecoItem(decoItem& item, qv_file& file) { exchangeDecoItem(item, file); }

// The order of these calls is the file layout: seven 4-byte fields, four single bytes, then two
// 4-byte fields, 40 bytes in all.
void serializeDecoType(decoType& r, qv_file& file) {
  file.exchange(r.layer);
  file.exchange(r.shadowKind);
  file.exchange(r.alignX);
  file.exchange(r.lighting);
  file.exchange(r.offsetX);
  file.exchange(r.offsetY);
  file.exchange(r.spinSpeed);
  file.exchange(r.sway);
  file.exchange(r.visibility);
  file.exchange(r.drawKind);
  file.exchange(r.texInset);
  file.exchange(r.lightKind);
  file.exchange(r.locked);
}

template <typename File>
static void exchangeDecoList(decoList& list, File& file, int roomY, void** listChain) {
  bool reading = file.reading();
  exchangeChunkHeader("DECO", file);
  uint32_t n = uint32_t(list.count);
  // The old array is dropped here without being freed, so a list that owns one must go through
  // freeDecoList before it is read again.
  if (reading) std::memset(static_cast<void*>(&list), 0, sizeof(list));
  file.exchange(n);
  uint32_t kept = n;
  if (reading) {
    // The count is checked against the bytes left before it sizes an allocation.
    requireMapBytes(file, int64_t(n) * DECO_ITEM_BYTES);
    int capacity;
    if (editModeWorld || (gameMode != 0 && (roomY == 0 || roomY == 1)))
      capacity = DECOMAX;
    else
      capacity = int(n);
    if (capacity) {
      // The slots the items fill are not zeroed first: the rest are, after them.
      list.items = listChain ? carveChainArray<decoItem>(*listChain, capacity, "lista decos load editor", false)
                             : pallocArray<decoItem>(capacity, "lista decos load editor", false);
      list.capacity = capacity;
      list.borrowed = listChain ? 1 : 0;
    }
    kept = n < uint32_t(capacity) ? n : uint32_t(capacity);
  }
  qv_spanRead span;
  if (reading && kept > 0 && span.open(file, int64_t(kept) * DECO_ITEM_BYTES)) {
    // An item's bytes in the file are its own (a span opens on a little-endian host alone): the
    // items are copied whole, and those of an unknown type taken out after, the rest kept in
    // their order. The count and the slots in locals: the stores could otherwise alias them.
    static_assert(sizeof(decoItem) == DECO_ITEM_BYTES && offsetof(decoItem, flags) == 2 &&
                  offsetof(decoItem, x) == 4 && offsetof(decoItem, y) == 8);
    decoItem* items = list.items;
    const uint8_t* from = span.cursor;
    std::memcpy(static_cast<void*>(items), from, size_t(kept) * DECO_ITEM_BYTES);
    span.cursor += size_t(kept) * DECO_ITEM_BYTES;
    // A type is known when it lies in 0..decoTypeNum - 1: one unsigned comparison. The types are
    // taken from the file's bytes, not from the items just copied, whose loads would wait on
    // the copy's wide stores.
    const unsigned types = decoTypeNum > 0 ? unsigned(decoTypeNum) : 0;
    auto known = [from, types](uint32_t i) {
      int16_t type;
      std::memcpy(&type, from + size_t(i) * DECO_ITEM_BYTES, sizeof type);
      return unsigned(int(type)) < types;
    };
    // The leading run of known types is already in place. With known, known, unknown, known, the
    // run stops at 2, and the loop below copies item 3 into slot 2.
    uint32_t count = 0;
    while (count < kept && known(count)) count++;
    for (uint32_t i = count; i < kept; i++)
      if (known(i)) std::memcpy(static_cast<void*>(&items[count++]), from + size_t(i) * DECO_ITEM_BYTES, DECO_ITEM_BYTES);
    list.count = int(count);
    span.close(file);
  } else {
    // When reading, each item lands in the slot at list.count, which advances only for a known
    // type, so the next item overwrites an unknown one.
    for (uint32_t i = 0; i < kept; i++) {
      decoItem copy = reading ? decoItem{} : list.items[i];
      decoItem& item = reading ? list.items[list.count] : copy;
      exchangeDecoItem(item, file);
      if (reading && item.type >= 0 && item.type < decoTypeNum) list.count++;
    }
  }
  if (reading) {
    // Also wipes what dropped items left behind the last kept one.
    if (list.count < list.capacity)
      std::memset(static_cast<void*>(list.items + list.count), 0,
                  sizeof(decoItem) * size_t(list.capacity - list.count));
    // With 300 items in the file and a capacity of 256, the other 44 are passed over, 528 bytes,
    // so that the footer comes next.
    if (n > kept) file.skip(int(n - kept) * DECO_ITEM_BYTES);
  }
  exchangeChunkFooter("deco", file);
}

void exchangeDecoChunk(decoList& list, qv_file& file, int roomY, void** listChain) {
  exchangeDecoList(list, file, roomY, listChain);
}
void exchangeDecoChunk(decoList& list, qv_cursorRead& in, int roomY, void** listChain) {
  exchangeDecoList(list, in, roomY, listChain);
}

void exchangeDecoTypesChunk(decoTypeTable& table, qv_file& file, int keep) {
  bool reading = file.reading();
  exchangeChunkHeader("DECT", file);
  uint32_t n = uint32_t(table.count);
  if (reading) freeDecoTypes(table);
  file.exchange(n);
  if (reading) {
    requireMapBytes(file, int64_t(n) * DECO_TYPE_BYTES);
    table.count = decoTypeNum;
    if (table.count) table.types = pallocArray<decoType>(table.count, "lista deco types load game");
  }
  qv_spanRead span;
  if (reading && span.open(file, int64_t(n) * DECO_TYPE_BYTES)) {
    // A type's bytes in the file are its own, as the decorations': the kept ones in one copy.
    static_assert(sizeof(decoType) == DECO_TYPE_BYTES && offsetof(decoType, sway) == 28 &&
                  offsetof(decoType, lightKind) == 32);
    // With 120 types known, a file of 100 fills the first 100 entries, and a file of 150 has its
    // last 30 passed over.
    const uint32_t kept = !keep ? 0 : n < uint32_t(decoTypeNum) ? n : uint32_t(decoTypeNum);
    if (kept) std::memcpy(static_cast<void*>(table.types), span.cursor, size_t(kept) * DECO_TYPE_BYTES);
    span.cursor += size_t(n) * DECO_TYPE_BYTES;
    span.close();
    // Leaves the loop below nothing to do.
    n = 0;
  }
  for (uint32_t i = 0; i < n; i++) {
    if (!reading) {
      // A table with a count but no array is written as zero records, so the bytes still match the
      // count.
      decoType record = table.types ? table.types[i] : decoType{};
      serializeDecoType(record, file);
    } else if (i < uint32_t(decoTypeNum) && keep) {
      serializeDecoType(table.types[i], file);
    } else {
      file.skip(DECO_TYPE_BYTES);
    }
  }
  exchangeChunkFooter("dect", file);
}

namespace {

// Gives -1 when no bit is set; binary 101 gives 2.
int highestBit(unsigned bits) {
  int n = -1;
  for (int i = 0; bits >> i; i++)
    if (bits >> i & 1) n = i;
  return n;
}

}  // namespace

// Flags 0x1020 give phase 1 and period 3, so the decoration shows in seconds 1, 4, 7. Without
// phase bits it is always shown. A phase not below the period is never reached, as with phase 3
// and the default period 2.
bool decoBlinkShown(uint16_t flags, int64_t seconds) {
  int phase = highestBit((flags >> 4) & 63);
  if (phase < 0) return true;
  int period = highestBit((flags >> 12) & 15);
  period = period < 0 ? 2 : period + 3;
  return seconds % period == phase;
}
