// The real program in the fire room: the body walks onto the dart plate, the fire dart strikes
// and flames burn on its body and light the dark floor orange around it; walked up to the floor
// spikes, three spikes rise out of the floor.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/common/test_support.h"
#include "tests/program/real_program.h"

#include <X11/keysym.h>

namespace {

using clock_type = std::chrono::steady_clock;

// A flame's pixel: fire-coloured (red over 120 and at least 60 over blue) and bright, since the
// burning body's own orange light makes the body itself fire-coloured too, though dimly.
bool fireColoured(uint32_t c) {
  const int r = int((c >> 16) & 255), g = int((c >> 8) & 255), b = int(c & 255);
  return r > 200 && g > 90 && r - b >= 100;
}

struct Measure {
  int fire = 0;    // fire-coloured pixels in the body's box
  long red = 0;    // red and green of a floor spot
  long green = 0;
  // How much redder than green the floor is lit: the burning body's orange light is redder than
  // the candle-white flame of the lighter it may carry, whose light the fire's takes the place of.
  double redness() const { return double(red) / double(green > 0 ? green : 1); }
};

// The fire-coloured pixels in the box of the body the view line places.
int fireAround(const Screenshot& shot, const viewPlacement& v) {
  int fire = 0;
  for (int y = v.py(float(v.by) - 56); y <= v.py(float(v.by) + 2); y++)
    for (int x = v.px(float(v.bx) - 20); x <= v.px(float(v.bx) + 20); x++)
      if (x >= 0 && y >= 0 && x < shot.width && y < shot.height && fireColoured(shot.at(x, y))) fire++;
  return fire;
}

// The floor's face over room x from x0 to x1 in front of (below) floor level y, through the
// camera of the view line that came with the picture.
void measureFloor(const Screenshot& shot, const viewPlacement& v, int x0, int x1, int floorY, Measure& m) {
  m.red = m.green = 0;
  for (int y = v.py(float(floorY) + 2); y <= v.py(float(floorY) + 14); y++)
    for (int x = v.px(float(x0)); x <= v.px(float(x1)); x++)
      if (x >= 0 && y >= 0 && x < shot.width && y < shot.height) {
        m.red += long((shot.at(x, y) >> 16) & 255);
        m.green += long((shot.at(x, y) >> 8) & 255);
      }
}

TEST(FireRoomOnScreen, TheDartSetsTheBodyBurningAndItLightsTheRoom) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  Measure before, after;
  std::string beforeLine, afterLine;
  Screenshot first;
  viewPlacement vFirst{};
  // Frames of 20 ms of the game's time: the waits below are stretches of it, not of the clock.
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", "MORVAK_FRAME_MS=20", startInRoom(15, 7, 0, 480, 480)}, true,
                        [&](const ShownWindow& shown) {
    newGameThroughMenus(shown);
    waitWhileShown(shown, [] { return !viewLines().empty(); }, 120);
    waitFrames(shown, 75);
    viewPlacement v{};
    beforeLine = lastViewLine();
    if (!parseViewLine(beforeLine, v)) return;
    first = shown.take();
    if (first.width <= 0) return;
    vFirst = v;
    before.fire = fireAround(first, v);
    // Onto the plate at x 600.
    shown.keyDown(XK_Right);
    waitWhileShown(shown, [&] { return !parseViewLine(lastViewLine(), v) || v.bx >= 600; }, 60);
    shown.keyUp(XK_Right);
    // The flames burn for 5 s (250 frames); the dart's own flares are gone after the first 2 s.
    waitFrames(shown, 100);
    const long sampled = shown.frames();
    while (shown.running() && shown.frames() < sampled + 100) {
      const std::string line = lastViewLine();
      if (!parseViewLine(line, v)) continue;
      Screenshot shot = shown.take();
      if (shot.width <= 0) continue;
      after.fire = std::max(after.fire, fireAround(shot, v));
      // The fire's light is the body's only while the burning is strong enough to outrank the
      // lighter's: the reddest picture of the floor behind it.
      Measure m;
      measureFloor(shot, v, v.bx - 90, v.bx - 40, v.by, m);
      if (!afterLine.empty() && m.redness() <= after.redness()) continue;
      after.red = m.red;
      after.green = m.green;
      afterLine = line;
    }
  });
  viewPlacement v{};
  ASSERT_TRUE(parseViewLine(afterLine, v)) << "no view line; " << r.err;
  EXPECT_EQ(v.rx, 15);
  EXPECT_GE(after.fire - before.fire, 40) << beforeLine << " / " << afterLine;
  // The same spot of floor behind the burning body in the first picture too: there the body
  // stood short of it with the lighter's light on it; later the fire's light is the body's.
  ASSERT_GT(first.width, 0);
  measureFloor(first, vFirst, v.bx - 90, v.bx - 40, v.by, before);
  EXPECT_GT(after.redness(), before.redness() * 1.1) << "the burning body lights the floor beside it in its fire's red ("
                                                    << after.red << "/" << after.green << " after, " << before.red
                                                    << "/" << before.green << " before)";
}

// The floor spikes' own colour (0x40E0FF) under the room's light.
bool spikeColoured(uint32_t c) {
  const int r = int((c >> 16) & 255), g = int((c >> 8) & 255), b = int(c & 255);
  return b > 120 && g > 90 && b > r + 60;
}

TEST(FireRoomOnScreen, FloorSpikesRiseAsThreeSpikes) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  std::string line;
  int trapX = 0, trapY = 0;
  bool allThree = false;
  int bestPlaces = 0;
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", "MORVAK_FRAME_MS=20", startInRoom(15, 7, 0, 150, 480)}, true,
                        [&](const ShownWindow& shown) {
    newGameThroughMenus(shown);
    waitWhileShown(shown, [] { return !viewLines().empty(); }, 120);
    waitFrames(shown, 40);
    viewPlacement v{};
    shown.keyDown(XK_Right);
    waitWhileShown(shown, [&] { return !parseViewLine(lastViewLine(), v) || v.bx >= 215; }, 60);
    shown.keyUp(XK_Right);
    // The spikes rise and sink again while the body stands by them: pictures for 8 s of the
    // game's time (400 frames), however few of them a loaded machine draws a second.
    const long watched = shown.frames();
    while (shown.running() && shown.frames() < watched + 400 && !allThree) {
      line = lastViewLine();
      if (!parseViewLine(line, v)) continue;
      size_t at = line.find(" creature pinchos de suelo ");
      if (at == std::string::npos ||
          std::sscanf(line.c_str() + at, " creature pinchos de suelo %d %d", &trapX, &trapY) != 2)
        continue;
      Screenshot shot = shown.take();
      if (shot.width <= 0) continue;
      // Each spike stands 10 px from the next, its visible part above the floor's face.
      // A loaded machine may let the walk run on over the first spike: the body, drawn in front,
      // hides the place it stands on, which then counts as seen.
      int places = 0;
      for (int i = -1; i <= 1; i++) {
        bool found = std::abs(trapX + 10 * i - int(v.bx)) <= 12 && i < 1;
        for (int y = v.py(float(trapY) - 34); y <= v.py(float(trapY) - 18) && !found; y++)
          for (int x = v.px(float(trapX + 10 * i) - 2); x <= v.px(float(trapX + 10 * i) + 2) && !found; x++)
            if (x >= 0 && y >= 0 && x < shot.width && y < shot.height && spikeColoured(shot.at(x, y))) found = true;
        places += found;
      }
      bestPlaces = std::max(bestPlaces, places);
      allThree = places == 3;
    }
  });
  EXPECT_EQ(trapX, 240) << line << "; " << r.err;
  EXPECT_TRUE(allThree) << "spikes seen at " << bestPlaces << " of the three places; " << line;
}

}  // namespace
