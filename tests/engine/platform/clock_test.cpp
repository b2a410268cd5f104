// The frame timer and engine clock with an injected millisecond clock.
#include <chrono>
#include <cmath>
#include <set>

#include "engine/core/clock.h"
#include "engine/platform/clock.h"
#include "engine/platform/window.h"
#include "tests/common/test_support.h"

TEST(FrameTimer, DeltasFromInjectedClock) {
  initEngineClock();
  t_timer timer;
  startTimer(timer, 1000);
  struct Step {
    uint32_t now;
    uint32_t delta;
  };
  const Step steps[] = {
      {1000, 40},  // first frame after start: the initial previous delta
      {1050, 50},  // exactly 50 ms is kept
      {1101, 50},  // 51 ms is replaced by the previous delta
      {1111, 10},
      {1200, 10},  // a stall of 89 ms reports the last real delta
      {1230, 30},
  };
  for (const Step& s : steps) {
    updateTimer(timer, s.now, 77);
    EXPECT_EQ(timer.delta, s.delta) << "at " << s.now;
    EXPECT_FLOAT_EQ(engineClock.dt, s.delta / 1000.0f);
    EXPECT_EQ(engineClock.msNow, s.now);
  }
  EXPECT_EQ(engineClock.secondsNow, 77u);
  EXPECT_NEAR(engineClock.total, (40 + 50 + 50 + 10 + 10 + 30) / 1000.0f, 1e-5);
}

TEST(FrameTimer, FpsWindow) {
  initEngineClock();
  t_timer timer;
  startTimer(timer, 0);
  // The cleared timer's window starts at 0, so the first window closes once now passes 1000.
  uint32_t now = 800;
  for (int i = 0; i < 10; i++, now += 20) updateTimer(timer, now, 0);
  EXPECT_EQ(timer.fps, 0u);
  EXPECT_EQ(timer.frames, 10u);
  updateTimer(timer, 1100, 0);  // 11 frames in 1100 ms
  EXPECT_EQ(timer.fps, 11u * 1000 / 1100);
  EXPECT_EQ(timer.frames, 0u);
  EXPECT_EQ(timer.windowStart, 1100u);
}

TEST(EngineClock, PhasesWrap) {
  initEngineClock();
  // Steps of 1/8 s are exact in binary, so the wrap points are exact too.
  updateEngineClock(0.125f, 0, 0);
  EXPECT_EQ(engineClock.phasePulse[4], 0.125f);
  EXPECT_EQ(engineClock.phasePulse[8], 0.0f);  // reached 1/8 s: back to 0
  updateEngineClock(0.125f, 0, 0);
  EXPECT_EQ(engineClock.phasePulse[4], 0.0f);
  EXPECT_EQ(engineClock.phasePulse[3], 0.25f);
  for (int i = 0; i < 5; i++) updateEngineClock(0.125f, 0, 0);
  EXPECT_EQ(engineClock.phaseSeconds[1], 0.875f);
  updateEngineClock(0.125f, 0, 0);
  EXPECT_EQ(engineClock.phaseSeconds[1], 0.0f);
  EXPECT_EQ(engineClock.phaseSeconds[2], 1.0f);
  EXPECT_EQ(engineClock.total, 1.0f);
  EXPECT_EQ(engineClock.phasePulse[0], 0.0f);
  EXPECT_EQ(engineClock.phaseSeconds[0], 0.0f);
}

// New characters made at the same moment by two programs started together must not share their
// multiplayer identity: the host refuses a join that carries its own character's id.
TEST(FreshId, IdsOfOneMomentArePositiveAndApart) {
  std::set<int32_t> ids;
  for (int i = 0; i < 1000; i++) {
    const int32_t id = platformFreshId();
    EXPECT_GT(id, 0);
    ids.insert(id);
  }
  EXPECT_GT(ids.size(), 990u);
}

// The frame pacing at 60 Hz: where each frame's end is put, and whether it waits for it.
TEST(FramePace, QuickFramesWaitForTheBeatALateOneKeepsItAndAMuchLaterOneStartsAfresh) {
  using clock = std::chrono::steady_clock;
  using std::chrono::microseconds;
  const std::chrono::nanoseconds period(1000000000 / 60);
  const clock::time_point last = clock::time_point{} + std::chrono::seconds(100);
  struct Case {
    const char* what;
    microseconds since;  // the frame's end after the last one's due point
    bool wait, onTheBeat;  // else the due point is the frame's end
  };
  const Case cases[] = {
      {"a quick frame", microseconds(4000), true, true},
      {"a frame just under 0.9 of a period", microseconds(14900), true, true},
      {"a frame just over 0.9 of a period", microseconds(15100), false, true},
      {"a frame late by a few ms", microseconds(21000), false, true},
      {"a frame late by just under a period", microseconds(33000), false, true},
      {"a frame late by over a period", microseconds(34000), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const framePace pace = paceFrameAt(last, last + c.since, period);
    EXPECT_EQ(pace.wait, c.wait);
    EXPECT_EQ(pace.due, c.onTheBeat ? last + period : last + c.since);
  }
  // The first frame has no beat yet: it is its own.
  const clock::time_point now = last + microseconds(5);
  const framePace first = paceFrameAt(clock::time_point{}, now, period);
  EXPECT_FALSE(first.wait);
  EXPECT_EQ(first.due, now);
  // Frames a little slower than the display, one after the other, wait again once they have
  // fallen back into the beat: the rate stays the display's.
  clock::time_point due = last, end = last;
  int waits = 0;
  for (int i = 0; i < 10; i++) {
    end += microseconds(15800);  // 0.95 of a period each
    const framePace pace = paceFrameAt(due, end, period);
    due = pace.due;
    if (pace.wait) {
      waits++;
      end = due;
    }
  }
  EXPECT_GE(waits, 3);
  EXPECT_EQ(due, last + 10 * period);
}
