// The frame timer and engine clock with an injected millisecond clock.
#include <cmath>
#include <set>

#include "engine/core/clock.h"
#include "engine/platform/clock.h"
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
