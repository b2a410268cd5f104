// Millisecond clock from a steady source, so it never runs backwards.
#include "engine/platform/clock.h"

#include <chrono>
#include <ctime>
#include <random>
#include <thread>

uint32_t platformMilliseconds() {
  using namespace std::chrono;
  static const auto start = steady_clock::now();
  // Start above zero: the frame timer treats 0 as "no frame yet".
  return uint32_t(duration_cast<milliseconds>(steady_clock::now() - start).count()) + 1000;
}

uint32_t platformCalendarSeconds() { return uint32_t(std::time(nullptr)); }

int32_t platformFreshId() {
  using namespace std::chrono;
  const uint64_t ms = uint64_t(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
  std::random_device seed;
  const uint32_t id = (uint32_t(ms) ^ seed()) & 0x7FFFFFFFu;
  return id ? int32_t(id) : 1;
}

void platformSleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
