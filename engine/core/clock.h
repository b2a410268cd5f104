// The frame timer and the engine clock that every timer of the game reads.
#pragma once

#include <cstdint>

constexpr int CLOCK_PHASES = 20;
// A frame longer than this reports the previous frame's delta instead.
constexpr uint32_t MAX_FRAME_DELTA_MS = 50;
constexpr uint32_t INITIAL_FRAME_DELTA_MS = 40;

struct t_timer {
  uint32_t windowStart;  // start of the current frames-per-second window (ms)
  uint32_t fps;          // frames per second of the last window
  uint32_t frames;       // frames counted in the current window
  uint32_t last;         // time of the last frame (ms); 0 = no frame yet
  uint32_t delta;        // frame delta (ms)
};

struct t_clock {
  float dt;
  float total;
  float phaseSeconds[CLOCK_PHASES];  // entry i wraps every i seconds
  float phasePulse[CLOCK_PHASES];    // entry i wraps every 1/i second
  uint32_t msNow;
  uint32_t secondsNow;
};

extern t_clock engineClock;
// The delta of the frame before; a stalled frame reuses it.
extern uint32_t previousFrameDelta;

// Clears the clock and the previous delta (start of the run; tests).
void initEngineClock();
// Clears the timer; the next update reports the previous delta as its first frame.
void startTimer(t_timer& timer, uint32_t nowMs);
// One frame: nowMs is the millisecond clock, calendarSeconds the C library time.
void updateTimer(t_timer& timer, uint32_t nowMs, uint32_t calendarSeconds);
void updateEngineClock(float seconds, uint32_t msNow, uint32_t secondsNow);
// The last frame delta in seconds.
float timerSeconds(const t_timer& timer);
