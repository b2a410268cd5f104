// Spin flags with a sleep between tries; each thread remembers the locks it holds.
#include "engine/core/lock.h"

#include "engine/core/threads.h"

namespace {
// Takes and releases spin flags, noting each taken lock in a per-thread list so that
// releaseLocksOfThisThread can clear them. A lock taken when the list is full still works but
// isn't noted.
constexpr int HELD_LOCKS_MAX = 16;
thread_local t_spinLock* heldLocks[HELD_LOCKS_MAX];
thread_local int heldCount = 0;

void noteTaken(t_spinLock& lock) {
  if (heldCount < HELD_LOCKS_MAX) heldLocks[heldCount++] = &lock;
}
}  // namespace

void spinLock(t_spinLock& lock, int sleepMs) {
  while (lock.flag.test_and_set(std::memory_order_acquire)) qv_threads::sleep(sleepMs);
  noteTaken(lock);
}

bool spinTryLock(t_spinLock& lock) {
  if (lock.flag.test_and_set(std::memory_order_acquire)) return false;
  noteTaken(lock);
  return true;
}

void spinUnlock(t_spinLock& lock) {
  for (int i = heldCount - 1; i >= 0; i--) {
    if (heldLocks[i] == &lock) {
      // The last entry fills the hole, so locks may be released in any order.
      heldLocks[i] = heldLocks[--heldCount];
      break;
    }
  }
  lock.flag.clear(std::memory_order_release);
}

void releaseLocksOfThisThread() {
  while (heldCount > 0) heldLocks[--heldCount]->flag.clear(std::memory_order_release);
}
