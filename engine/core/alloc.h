// The labelled allocator: every heap block of the engine and the game is recorded with a label.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int ALLOC_TABLE_MAX = 131072;
constexpr int ALLOC_LABEL_SIZE = 128;

void* palloc(int64_t size, const char* label, bool zero);
void pfree2(void* block, int code);
const char* allocLabel(const void* block);
uint32_t allocSize(const void* block);

// Typed convenience over palloc: count elements of T.
template <typename T>
T* pallocArray(int64_t count, const char* label, bool zero = true) {
  return static_cast<T*>(palloc(count * int64_t(sizeof(T)), label, zero));
}

// A chain: arrays of one owner (a loaded map's room lists) carved from a chain of labelled
// blocks and released together, one free per block, without a visit of what was carved: the
// release of a full map would otherwise bring every list and paragraph back in from memory.
// Nothing carved is released or grown alone: an owner that must do either first copies the
// array into a block of its own. The chain is the pointer to its newest block, null when empty,
// so that an owner cleared whole by memset holds none.
// The head of each block of a chain; what follows it is carved in steps of CHAIN_ALIGN bytes.
struct t_chainBlock {
  t_chainBlock* next;  // the block made before this one
  int64_t used;        // bytes carved, the head with them
  int64_t size;
  int64_t unused;
};
constexpr int64_t CHAIN_ALIGN = 16;
// The carve with every check, a new block when the newest cannot hold it (the fatal error for a
// size below 1).
void* carveChainChecked(void*& chain, int64_t size, const char* label, bool zero);
// Inline: a map load carves several arrays a room, nearly always from the block in hand.
inline void* carveChain(void*& chain, int64_t size, const char* label, bool zero) {
  auto* block = static_cast<t_chainBlock*>(chain);
  const int64_t need = (size + CHAIN_ALIGN - 1) / CHAIN_ALIGN * CHAIN_ALIGN;
  if (size < 1 || !block || block->size - block->used < need) return carveChainChecked(chain, size, label, zero);
  unsigned char* p = reinterpret_cast<unsigned char*>(block) + block->used;
  block->used += need;
  if (zero) __builtin_memset(p, 0, size_t(size));
  return p;
}
template <typename T>
T* carveChainArray(void*& chain, int64_t count, const char* label, bool zero = true) {
  return static_cast<T*>(carveChain(chain, count * int64_t(sizeof(T)), label, zero));
}
// Releases every block of the chain; it is empty after.
void releaseChain(void*& chain);

// Every block gets the next serial number. A run that may stop anywhere (a test's refused file,
// a fuzzing input) takes the serial first and afterwards releases what it left behind.
uint64_t allocSerial();
// Releases every block still allocated whose serial is at least `serial`; the count released.
int allocReleaseSince(uint64_t serial);

struct t_allocStats {
  int count;
  int64_t total;
  int64_t peak;
  int64_t taken;  // blocks taken since the process started, freed or not
};
t_allocStats allocStats();

// Switches of the allocator; all on in the game.
extern bool allocTracking;
extern bool allocStatistics;
extern bool allocKeepOrder;
