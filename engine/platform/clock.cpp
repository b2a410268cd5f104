// Millisecond clock from a steady source, so it never runs backwards.
#include "engine/platform/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

uint32_t platformMilliseconds() {
  using namespace std::chrono;
  static const auto start = steady_clock::now();
  // Start above zero: the frame timer treats 0 as "no frame yet".
  return uint32_t(duration_cast<milliseconds>(steady_clock::now() - start).count()) + 1000;
}

uint32_t platformCalendarSeconds() { return uint32_t(std::time(nullptr)); }

void platformSleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
