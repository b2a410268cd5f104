// palloc / pfree2 and the allocation table of 131072 labelled entries.
#include "engine/core/alloc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/error.h"
#include "engine/core/lock.h"

// Hands out malloc blocks and, while tracking is on, records each in a table with its label, size
// and serial. palloc and pfree2 take one lock and leave the table work to helpers that expect it
// held. That lock isn't recursive, so code already holding it must not call palloc or pfree2.
// Chains sit on top: they carve arrays out of palloc blocks and hand the blocks back through
// pfree2.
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
// Set only when a block is recorded, so a release doesn't show here until the next allocation.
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
  // The guard bytes lie behind the caller's size and are not counted in the entry's size.
  std::memset(block + size, 'E', GUARD_BYTES);
  allocTaken++;
  if (allocTracking) {
    AllocEntry& e = allocTable[allocCount++];
    // "[malloc] " and the label, cut to 127 characters (copied: a map load labels thousands).
    constexpr size_t PREFIX_LENGTH = 9;
    static_assert(PREFIX_LENGTH < sizeof e.label);
    std::memcpy(e.label, LABEL_PREFIX, PREFIX_LENGTH);
    // A label of 125 characters passes the length check but keeps 118: 9 of prefix, 118 of label
    // and the terminator fill the 128 bytes.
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

// The caller frees the block itself. Moving the tail down keeps entries in serial order; filling
// the hole with the last entry is cheaper but loses that order.
void removeEntryLocked(int i) {
  tableSum -= allocTable[i].size;
  if (allocKeepOrder) {
    std::memmove(&allocTable[i], &allocTable[i + 1], size_t(allocCount - 1 - i) * sizeof(AllocEntry));
  } else {
    allocTable[i] = allocTable[allocCount - 1];
  }
  allocCount--;
}

// Searches from the newest entry, so a block released soon after it was taken is found quickly.
// Gives -1 when the block isn't in the table.
int findEntryLocked(const void* block) {
  int i = allocCount - 1;
  while (i >= 0 && allocTable[i].block != block) i--;
  return i;
}

}  // namespace

void* palloc(int64_t size, const char* label, bool zero) {
  if (!label) label = "";
  // A fatal error leaves the lock to the guard: the process ends, or in tests the unwind
  // releases it once.
  t_spinGuard guard(allocLock, 10);
  return takeBlockLocked(size, label, zero);
}

void pfree2(void* block, int code) {
  if (!block) return;
  t_spinGuard guard(allocLock, 10);
  if (!allocTracking) {
    std::free(block);
    return;
  }
  const int i = findEntryLocked(block);
  // appError doesn't return, so an unknown pointer never reaches the free below.
  if (i < 0) {
    if (code == 0) appError("pfree2: Pointer does not exist");
    appError("pfree2: Pointer with code %d does not exist.", code);
  }
  std::free(block);
  removeEntryLocked(i);
}

const char* allocLabel(const void* block) {
  t_spinGuard guard(allocLock, 10);
  for (int i = 0; i < allocCount; i++)
    if (allocTable[i].block == block) return allocTable[i].label;
  return nullptr;
}

uint32_t allocSize(const void* block) {
  t_spinGuard guard(allocLock, 10);
  for (int i = 0; i < allocCount; i++)
    if (allocTable[i].block == block) return allocTable[i].size;
  return 0;
}

namespace {
constexpr int64_t CHAIN_BLOCK_BYTES = int64_t(1) << 20;
static_assert(sizeof(t_chainBlock) % CHAIN_ALIGN == 0);
}  // namespace

void* carveChainChecked(void*& chain, int64_t size, const char* label, bool zero) {
  if (!label) label = "";
  if (size < 1) appError("Alocatando 0 bytes (%s)", label);
  // Rounds up to whole steps of 16 so that the next carve stays aligned: a size of 20 takes 32
  // bytes.
  const int64_t need = (size + CHAIN_ALIGN - 1) / CHAIN_ALIGN * CHAIN_ALIGN;
  auto* block = static_cast<t_chainBlock*>(chain);
  if (!block || block->size - block->used < need) {
    // A request above 1 MiB gets a block of just its own size plus the head. Whatever was left in
    // the previous block stays unused, as only the newest is carved from.
    const int64_t bytes = int64_t(sizeof(t_chainBlock)) + (need > CHAIN_BLOCK_BYTES ? need : CHAIN_BLOCK_BYTES);
    auto* fresh = static_cast<t_chainBlock*>(palloc(bytes, label, false));
    *fresh = t_chainBlock{block, int64_t(sizeof(t_chainBlock)), bytes, 0};
    chain = block = fresh;
  }
  unsigned char* p = reinterpret_cast<unsigned char*>(block) + block->used;
  block->used += need;
  if (zero) std::memset(p, 0, size_t(size));
  return p;
}

void releaseChain(void*& chain) {
  // Newest first, as the table is searched from its end.
  for (auto* block = static_cast<t_chainBlock*>(chain); block;) {
    // Read before the release, because the link lives inside the block being freed.
    t_chainBlock* next = block->next;
    pfree2(block, 3120);
    block = next;
  }
  chain = nullptr;
}

t_allocStats allocStats() {
  t_spinGuard guard(allocLock, 10);
  return {allocCount, allocTotal, allocPeak, allocTaken};
}

// The serial the next recorded block will get; passed later to allocReleaseSince, it covers the
// blocks recorded from here on.
uint64_t allocSerial() {
  t_spinGuard guard(allocLock, 10);
  return nextSerial;
}

int allocReleaseSince(uint64_t serial) {
  t_spinGuard guard(allocLock, 10);
  int released = 0;
  int kept = 0;
  // Frees and compacts in one pass, testing each entry, so it doesn't depend on table order. With
  // serials 3, 8, 4 and a limit of 5, 8 is freed and 4 moves into its slot.
  for (int i = 0; i < allocCount; i++) {
    if (allocTable[i].serial >= serial) {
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
