// Frame timer (with the stall guard) and the engine clock's phase counters.
#include "engine/core/clock.h"

// Turns millisecond readings into a frame delta, a frame rate and the shared engine clock.
// updateTimer runs once a frame: it settles the delta, remembers it for the next stall, then
// passes it in seconds to updateEngineClock.
t_clock engineClock;
uint32_t previousFrameDelta = INITIAL_FRAME_DELTA_MS;

void initEngineClock() {
  engineClock = t_clock{};
  previousFrameDelta = INITIAL_FRAME_DELTA_MS;
}

void startTimer(t_timer& timer, uint32_t) {
  // Cleared whole, start time included: the first rate window counts from the clock's zero.
  timer = t_timer{};
}

void updateTimer(t_timer& timer, uint32_t nowMs, uint32_t calendarSeconds) {
  // Dates the first frame back by the previous delta, so it reports 40 ms after a fresh start.
  if (timer.last == 0) timer.last = nowMs - previousFrameDelta;
  uint32_t delta = nowMs - timer.last;
  // After a 16 ms frame, a gap of 300 ms is reported as 16; a gap of exactly 50 still counts as it
  // is.
  if (delta > MAX_FRAME_DELTA_MS) {
    delta = previousFrameDelta;
    timer.last = nowMs - previousFrameDelta;
  }
  timer.delta = delta;
  timer.frames++;
  timer.last = nowMs;
  previousFrameDelta = delta;
  if (nowMs - timer.windowStart > 1000) {
    timer.fps = timer.frames * 1000 / (nowMs - timer.windowStart);
    timer.windowStart = nowMs;
    timer.frames = 0;
  }
  updateEngineClock(float(delta) / 1000.0f, nowMs, calendarSeconds);
}

void updateEngineClock(float seconds, uint32_t msNow, uint32_t secondsNow) {
  engineClock.dt = seconds;
  engineClock.total += seconds;
  for (int i = 1; i < CLOCK_PHASES; i++) {
    engineClock.phasePulse[i] += seconds;
    // Restarts from zero and drops the excess: at 0.04 s a frame, entry 20 (limit 0.05) wraps on
    // every second frame.
    if (1.0f / float(i) <= engineClock.phasePulse[i]) engineClock.phasePulse[i] = 0;
    engineClock.phaseSeconds[i] += seconds;
    if (engineClock.phaseSeconds[i] >= float(i)) engineClock.phaseSeconds[i] = 0;
  }
  engineClock.phasePulse[0] = 0;
  engineClock.phaseSeconds[0] = 0;
  engineClock.msNow = msNow;
  engineClock.secondsNow = secondsNow;
}

float timerSeconds(const t_timer& timer) { return float(timer.delta) / 1000.0f; }
