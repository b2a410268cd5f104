// palloc / pfree2 and the allocation table of 131072 labelled entries.
#include "engine/core/alloc.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/error.h"
#include "engine/core/lock.h"

bool allocTracking = true;
bool allocStatistics = true;
bool allocKeepOrder = true;

namespace {

struct AllocEntry {
  char label[ALLOC_LABEL_SIZE];
  void* block;
  uint32_t size;
  uint64_t serial;
};

AllocEntry allocTable[ALLOC_TABLE_MAX];
int allocCount = 0;
int64_t allocTotal = 0;
int64_t allocPeak = 0;
int64_t tableSum = 0;  // sizes of the blocks in the table now
uint64_t nextSerial = 1;
int64_t allocTaken = 0;
t_spinLock allocLock;

constexpr int GUARD_BYTES = 4;
constexpr const char* LABEL_PREFIX = "[malloc] ";

}  // namespace

namespace {

// The body of palloc under the lock: the block, its guard bytes and its entry.
unsigned char* takeBlockLocked(int64_t size, const char* label, bool zero) {
  if (size < 1) {
    appError("Alocatando 0 bytes (%s)", label);
  }
  if (allocCount >= ALLOC_TABLE_MAX) {
    appError("Excediendo el máximo de alocatación");
  }
  const size_t labelLength = std::strlen(label);
  if (labelLength >= ALLOC_LABEL_SIZE) {
    appError("Nombre de alloc demasiado largo");
  }
  auto* block = static_cast<unsigned char*>(std::malloc(size_t(size) + GUARD_BYTES));
  if (!block) {
    appError("Cannot allocate pointer");
  }
  if (zero) std::memset(block, 0, size_t(size));
  std::memset(block + size, 'E', GUARD_BYTES);
  allocTaken++;
  if (allocTracking) {
    AllocEntry& e = allocTable[allocCount++];
    // "[malloc] " and the label, cut to 127 characters (copied: a map load labels thousands).
    constexpr size_t PREFIX_LENGTH = 9;
    static_assert(PREFIX_LENGTH < sizeof e.label);
    std::memcpy(e.label, LABEL_PREFIX, PREFIX_LENGTH);
    const size_t kept = labelLength < sizeof e.label - 1 - PREFIX_LENGTH ? labelLength : sizeof e.label - 1 - PREFIX_LENGTH;
    std::memcpy(e.label + PREFIX_LENGTH, label, kept);
    e.label[PREFIX_LENGTH + kept] = 0;
    e.block = block;
    e.size = uint32_t(size);
    e.serial = nextSerial++;
    tableSum += e.size;
    if (allocStatistics) {
      // The total is the sum of every recorded block, taken at each allocation; the running
      // sum gives it without walking the table.
      allocTotal = tableSum;
      if (allocTotal > allocPeak) allocPeak = allocTotal;
    }
  }
  return block;
}

void removeEntryLocked(int i) {
  tableSum -= allocTable[i].size;
  if (allocKeepOrder) {
    std::memmove(&allocTable[i], &allocTable[i + 1], size_t(allocCount - 1 - i) * sizeof(AllocEntry));
  } else {
    allocTable[i] = allocTable[allocCount - 1];
  }
  allocCount--;
}

int findEntryLocked(const void* block) {
  int i = allocCount - 1;
  while (i >= 0 && allocTable[i].block != block) i--;
  return i;
}

// ---- piece groups ----

constexpr int GROUP_MAX = 64;
constexpr int64_t GROUP_BYTES_MAX = int64_t(1) << 20;
constexpr int GROUP_LABEL_MAX = 8;
constexpr int64_t PIECE_ALIGN = 16;

// In front of every piece, for allocSize and allocLabel.
struct PieceHeader {
  uint32_t size;
  uint8_t label;
  uint8_t unused[11];
};
static_assert(sizeof(PieceHeader) == PIECE_ALIGN);

// A group is opened, closed and released under the lock. While open, only its source's thread
// carves from it, without the lock: next, carved, the labels and the start bits are written by
// that thread alone (the start bits as relaxed atomics, read by releases on other threads), and
// a release, under the lock, writes only freed and the freed bits. A piece's own bits reach
// another thread with the piece, as its pointer does.
struct AllocGroup {
  unsigned char* begin;
  unsigned char* end;
  unsigned char* next;  // the first byte not carved yet
  uint64_t serial;      // which opening of the slot, for the sources that carved from it
  int carved;           // pieces carved; read by a release only once the group is closed
  int freed;            // pieces released
  bool used;
  bool open;
  int labelCount;
  const char* labelKeys[GROUP_LABEL_MAX];
  char labels[GROUP_LABEL_MAX][ALLOC_LABEL_SIZE];
};

AllocGroup groups[GROUP_MAX];
// A bit for every place a piece may start: set where one starts, and in the second map once it
// is released. A release is checked here rather than in the piece's own header, which a map's
// unload would otherwise bring in from memory for every piece.
constexpr int64_t GROUP_BIT_WORDS = GROUP_BYTES_MAX / PIECE_ALIGN / 64;
std::atomic<uint64_t> groupStartBits[GROUP_MAX][GROUP_BIT_WORDS];
uint64_t groupFreedBits[GROUP_MAX][GROUP_BIT_WORDS];
int groupHigh = 0;  // one past the highest slot in use

AllocGroup* groupOfLocked(const void* p) {
  const auto* q = static_cast<const unsigned char*>(p);
  for (int i = 0; i < groupHigh; i++)
    if (groups[i].used && q >= groups[i].begin && q < groups[i].end) return &groups[i];
  return nullptr;
}

int slotOf(const AllocGroup& g) { return int(&g - groups); }

// The bit of the piece that starts at p, or -1 when no piece may start there.
int64_t pieceBitLocked(const AllocGroup& g, const void* p) {
  const int64_t offset = static_cast<const unsigned char*>(p) - g.begin;
  if (offset < PIECE_ALIGN || offset % PIECE_ALIGN != 0) return -1;
  return offset / PIECE_ALIGN;
}

bool pieceLiveLocked(const AllocGroup& g, int64_t bit) {
  if (bit < 0) return false;
  const uint64_t mask = uint64_t(1) << (bit % 64);
  const uint64_t starts = groupStartBits[slotOf(g)][bit / 64].load(std::memory_order_relaxed);
  return (starts & mask) && !(groupFreedBits[slotOf(g)][bit / 64] & mask);
}

// The live piece that starts at p, or null.
PieceHeader* pieceLocked(AllocGroup& g, const void* p) {
  if (!pieceLiveLocked(g, pieceBitLocked(g, p))) return nullptr;
  return reinterpret_cast<PieceHeader*>(static_cast<unsigned char*>(const_cast<void*>(p)) - PIECE_ALIGN);
}

void dropGroupSlotLocked(AllocGroup& g) {
  g.used = false;
  while (groupHigh > 0 && !groups[groupHigh - 1].used) groupHigh--;
}

void releaseGroupLocked(AllocGroup& g) {
  const int i = findEntryLocked(g.begin);
  if (i >= 0) removeEntryLocked(i);
  std::free(g.begin);
  dropGroupSlotLocked(g);
}

// The group the source carves from now; the lock is needed by none but that source's thread.
AllocGroup* ownGroup(const t_pieceSource& source) {
  if (source.slot < 0 || source.slot >= GROUP_MAX) return nullptr;
  AllocGroup& g = groups[source.slot];
  return g.used && g.open && g.serial == source.serial ? &g : nullptr;
}

void closeGroupLocked(t_pieceSource& source) {
  if (AllocGroup* g = ownGroup(source)) {
    g->open = false;
    allocTaken += g->carved;
    if (g->freed == g->carved) releaseGroupLocked(*g);
  }
  source.slot = -1;
}

AllocGroup* openGroupLocked(t_pieceSource& source) {
  int slot = 0;
  while (slot < GROUP_MAX && groups[slot].used) slot++;
  if (slot == GROUP_MAX) return nullptr;
  static uint64_t groupsOpened = 0;
  const uint64_t serial = ++groupsOpened;
  unsigned char* block = takeBlockLocked(source.groupBytes, "piece group", false);
  AllocGroup& g = groups[slot];
  g.begin = g.next = block;
  g.end = block + source.groupBytes;
  g.serial = serial;
  g.carved = g.freed = 0;
  g.used = true;
  g.open = true;
  g.labelCount = 0;
  const int64_t words = (source.groupBytes / PIECE_ALIGN + 63) / 64;
  for (int64_t w = 0; w < words; w++) {
    groupStartBits[slot][w].store(0, std::memory_order_relaxed);
    groupFreedBits[slot][w] = 0;
  }
  if (slot >= groupHigh) groupHigh = slot + 1;
  source.slot = slot;
  source.serial = serial;
  return &g;
}

// The label's index in the group; a new one is copied once (pieces of one source share a few).
int groupLabelLocked(AllocGroup& g, const char* label) {
  for (int i = 0; i < g.labelCount; i++)
    if (g.labelKeys[i] == label) return i;
  if (g.labelCount == GROUP_LABEL_MAX) return -1;
  const size_t length = std::strlen(label);
  if (length >= ALLOC_LABEL_SIZE) return -1;  // palloc gives the fatal text
  char* text = g.labels[g.labelCount];
  std::memcpy(text, LABEL_PREFIX, 9);
  const size_t kept = length < ALLOC_LABEL_SIZE - 1 - 9 ? length : ALLOC_LABEL_SIZE - 1 - 9;
  std::memcpy(text + 9, label, kept);
  text[9 + kept] = 0;
  g.labelKeys[g.labelCount] = label;
  return g.labelCount++;
}

}  // namespace

void* palloc(int64_t size, const char* label, bool zero) {
  if (!label) label = "";
  // A fatal error leaves the lock to the guard: the process ends, or in tests the unwind
  // releases it once.
  t_spinGuard guard(allocLock, 10);
  return takeBlockLocked(size, label, zero);
}

void* pallocPiece(t_pieceSource& source, int64_t size, const char* label, bool zero) {
  if (!label) label = "";
  const int64_t need = (int64_t(sizeof(PieceHeader)) + size + PIECE_ALIGN - 1) / PIECE_ALIGN * PIECE_ALIGN;
  // A large array would leave most of a group unused behind it.
  if (size >= 1 && need <= source.groupBytes / 4 && source.groupBytes <= GROUP_BYTES_MAX) {
    // The source's own open group needs no lock (see AllocGroup); opening and closing do.
    AllocGroup* g = ownGroup(source);
    if (!g || g->end - g->next < need) {
      t_spinGuard guard(allocLock, 10);
      closeGroupLocked(source);
      g = openGroupLocked(source);
    }
    const int labelIndex = g ? groupLabelLocked(*g, label) : -1;
    if (labelIndex >= 0) {
      auto* header = reinterpret_cast<PieceHeader*>(g->next);
      unsigned char* piece = g->next + sizeof(PieceHeader);
      header->size = uint32_t(size);
      header->label = uint8_t(labelIndex);
      const int64_t bit = (piece - g->begin) / PIECE_ALIGN;
      // The one writer of the start bits: a plain read and write, no locked instruction.
      std::atomic<uint64_t>& word = groupStartBits[slotOf(*g)][bit / 64];
      word.store(word.load(std::memory_order_relaxed) | uint64_t(1) << (bit % 64), std::memory_order_relaxed);
      g->next += need;
      g->carved++;
      if (zero) std::memset(piece, 0, size_t(size));
      return piece;
    }
  }
  return palloc(size, label, zero);
}

void closePieceSource(t_pieceSource& source) {
  t_spinGuard guard(allocLock, 10);
  closeGroupLocked(source);
}

t_pieceSource::~t_pieceSource() { closePieceSource(*this); }

void pfree2(void* block, int code) {
  if (!block) return;
  t_spinGuard guard(allocLock, 10);
  if (groupHigh > 0) {
    if (AllocGroup* g = groupOfLocked(block)) {
      const int64_t bit = pieceBitLocked(*g, block);
      if (!pieceLiveLocked(*g, bit)) {
        if (code == 0) appError("pfree2: Pointer does not exist");
        appError("pfree2: Pointer with code %d does not exist.", code);
      }
      groupFreedBits[slotOf(*g)][bit / 64] |= uint64_t(1) << (bit % 64);
      g->freed++;
      if (!g->open && g->freed == g->carved) releaseGroupLocked(*g);
      return;
    }
  }
  if (!allocTracking) {
    std::free(block);
    return;
  }
  const int i = findEntryLocked(block);
  if (i < 0) {
    if (code == 0) appError("pfree2: Pointer does not exist");
    appError("pfree2: Pointer with code %d does not exist.", code);
  }
  std::free(block);
  removeEntryLocked(i);
}

const char* allocLabel(const void* block) {
  t_spinGuard guard(allocLock, 10);
  if (AllocGroup* g = groupHigh > 0 ? groupOfLocked(block) : nullptr) {
    const PieceHeader* header = pieceLocked(*g, block);
    return header ? g->labels[header->label] : nullptr;
  }
  for (int i = 0; i < allocCount; i++)
    if (allocTable[i].block == block) return allocTable[i].label;
  return nullptr;
}

uint32_t allocSize(const void* block) {
  t_spinGuard guard(allocLock, 10);
  if (AllocGroup* g = groupHigh > 0 ? groupOfLocked(block) : nullptr) {
    const PieceHeader* header = pieceLocked(*g, block);
    return header ? header->size : 0;
  }
  for (int i = 0; i < allocCount; i++)
    if (allocTable[i].block == block) return allocTable[i].size;
  return 0;
}

namespace {
constexpr int64_t CHAIN_BLOCK_BYTES = int64_t(1) << 20;
constexpr int64_t CHAIN_ALIGN = 16;

struct ChainBlock {
  ChainBlock* next;  // the block made before this one
  int64_t used;      // bytes carved, the header with them
  int64_t size;
  int64_t unused;
};
static_assert(sizeof(ChainBlock) % CHAIN_ALIGN == 0);
}  // namespace

void* carveChain(void*& chain, int64_t size, const char* label, bool zero) {
  if (!label) label = "";
  if (size < 1) appError("Alocatando 0 bytes (%s)", label);
  const int64_t need = (size + CHAIN_ALIGN - 1) / CHAIN_ALIGN * CHAIN_ALIGN;
  auto* block = static_cast<ChainBlock*>(chain);
  if (!block || block->size - block->used < need) {
    const int64_t bytes = int64_t(sizeof(ChainBlock)) + (need > CHAIN_BLOCK_BYTES ? need : CHAIN_BLOCK_BYTES);
    auto* fresh = static_cast<ChainBlock*>(palloc(bytes, label, false));
    *fresh = ChainBlock{block, int64_t(sizeof(ChainBlock)), bytes, 0};
    chain = block = fresh;
  }
  unsigned char* p = reinterpret_cast<unsigned char*>(block) + block->used;
  block->used += need;
  if (zero) std::memset(p, 0, size_t(size));
  return p;
}

void releaseChain(void*& chain) {
  // Newest first, as the table is searched from its end.
  for (auto* block = static_cast<ChainBlock*>(chain); block;) {
    ChainBlock* next = block->next;
    pfree2(block, 3120);
    block = next;
  }
  chain = nullptr;
}

t_allocStats allocStats() {
  t_spinGuard guard(allocLock, 10);
  return {allocCount, allocTotal, allocPeak, allocTaken};
}

uint64_t allocSerial() {
  t_spinGuard guard(allocLock, 10);
  return nextSerial;
}

int allocReleaseSince(uint64_t serial) {
  t_spinGuard guard(allocLock, 10);
  int released = 0;
  int kept = 0;
  for (int i = 0; i < allocCount; i++) {
    if (allocTable[i].serial >= serial) {
      // A group goes whole, its pieces with it.
      for (int k = 0; k < groupHigh; k++)
        if (groups[k].used && groups[k].begin == allocTable[i].block) dropGroupSlotLocked(groups[k]);
      std::free(allocTable[i].block);
      tableSum -= allocTable[i].size;
      released++;
    } else {
      if (kept != i) allocTable[kept] = allocTable[i];
      kept++;
    }
  }
  allocCount = kept;
  return released;
}
