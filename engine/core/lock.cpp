// Spin flags with a sleep between tries.
#include "engine/core/lock.h"

#include "engine/platform/clock.h"

void spinLock(t_spinLock& lock, int sleepMs) {
  while (lock.flag.test_and_set(std::memory_order_acquire)) platformSleep(sleepMs);
}

bool spinTryLock(t_spinLock& lock) { return !lock.flag.test_and_set(std::memory_order_acquire); }

void spinUnlock(t_spinLock& lock) { lock.flag.clear(std::memory_order_release); }
