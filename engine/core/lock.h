// Spin flags shared between threads: a taker tries, and sleeps between tries.
#pragma once

#include <atomic>

struct t_spinLock {
  std::atomic_flag flag = ATOMIC_FLAG_INIT;
};

void spinLock(t_spinLock& lock, int sleepMs);
bool spinTryLock(t_spinLock& lock);
void spinUnlock(t_spinLock& lock);

// Releases every lock the calling thread holds. Only for the crash path: the crashed code may
// have held a lock that the shutdown needs, and it will never release it.
void releaseLocksOfThisThread();

// Takes the lock for one scope.
struct t_spinGuard {
  t_spinLock& lock;
  t_spinGuard(t_spinLock& l, int sleepMs) : lock(l) { spinLock(lock, sleepMs); }
  ~t_spinGuard() { spinUnlock(lock); }
  t_spinGuard(const t_spinGuard&) = delete;
  t_spinGuard& operator=(const t_spinGuard&) = delete;
};
