// The map's scripted boss in the real program: started by the bell of (13, 10, 0), Enter at the
// bell wakes the warden. Its intro swirl shows over its place, then its skin cycles (the gem in
// its middle changes colour where the view log draws it) under the boss bar with the map's name.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/test_support.h"
#include "tests/program/real_program.h"

#include <X11/keysym.h>

namespace {

using clock_type = std::chrono::steady_clock;
constexpr const char* WARDEN = "jefe guardian hueco";

int brightness(uint32_t c) { return int(c >> 16 & 255) + int(c >> 8 & 255) + int(c & 255); }
bool yellow(uint32_t c) {
  const int r = int(c >> 16 & 255), g = int(c >> 8 & 255), b = int(c & 255);
  return r > 150 && g > 150 && b < 110;
}

// The gems of the first script's cycle, skins 1 to 4 (red, green, blue, yellow), told apart by
// hue: the skin is drawn lit, darker where the room's lamp is far.
bool gemColour(uint32_t c, int g) {
  const int r = int(c >> 16 & 255), gr = int(c >> 8 & 255), b = int(c & 255);
  if (std::max(r, std::max(gr, b)) < 30) return false;
  auto over = [](int a, int x) { return 2 * a > 5 * x; };  // a above 2.5 x
  switch (g) {
    case 0: return over(r, gr) && over(r, b);
    case 1: return over(gr, r) && over(gr, b);
    case 2: return over(b, r) && over(b, gr);
    default: return over(r, b) && over(gr, b) && 3 * std::abs(r - gr) < r;
  }
}




TEST(ScriptedBossOnTheRealProgram, TheBellsSwirlThenTheCyclingSkinUnderTheBarWithTheMapsName) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  Screenshot asleep, swirl;
  std::string asleepLine, swirlLine;
  std::set<int> gemsSeen;
  std::string barLine;
  int barYellow = -1;
  bool woke = false;
  // Frames of 20 ms of the game's time: the intro and the fight are looked at known stretches of
  // it after the bell, counted in frames.
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", "MORVAK_FRAME_MS=20", startInRoom(13, 10, 0, 880, 480)}, true,
                        [&](const ShownWindow& shown) {
    newGameToFirstView(shown);
    asleep = shown.take();
    asleepLine = lastViewLineWith(WARDEN);
    // Asleep it waits out of the room (x 5000); the bell brings it to its place for the intro.
    auto inRoom = [] {
      const drawnPlace p = drawnOn(lastViewLine(), "creature", WARDEN);
      return p.x >= 0 && p.x < 1008;
    };
    woke = ringTheBellUntil(shown, inRoom, 5);
    if (!woke) return;
    waitFrames(shown, 75);
    swirlLine = lastViewLine();
    swirl = shown.take();
    // After the intro of 3.2 s it fights: the skin cycles every 100 ms.
    waitFrames(shown, 125);
    // The fireballs leave from the gem, red and yellow: the cycle shows by a green or blue gem
    // beside another. Looked for in a hundred pictures at least and over 3 s of the game's time
    // (30 skins), however few frames a second a loaded machine draws.
    auto cycled = [&] { return gemsSeen.size() >= 2 && (gemsSeen.count(1) || gemsSeen.count(2)); };
    const long fighting = shown.frames();
    const auto limit = clock_type::now() + std::chrono::seconds(120);
    for (int tries = 0; (tries < 100 || shown.frames() < fighting + 150) && clock_type::now() < limit && shown.running() &&
                        !cycled();
         tries++) {
      const std::string a = lastViewLine();
      const Screenshot shot = shown.take();
      const std::string b = lastViewLine();
      const drawnPlace p = drawnOn(a, "creature", WARDEN), q = drawnOn(b, "creature", WARDEN);
      viewPlacement v{};
      // The boss moves while the picture is taken: the middle of the places before and after.
      if (!parseViewLine(a, v) || p.x < 0 || q.x < 0 || std::abs(p.x - q.x) > 80 || std::abs(p.y - q.y) > 80) continue;
      const int mx = (p.x + q.x) / 2, my = (p.y + q.y) / 2;
      // The gem stands 6 px below the boss's place (skin point (128, 166), centre (128, 160)):
      // looked for around the places before and after the picture.
      const int reach = 24 + std::max(std::abs(p.x - q.x), std::abs(p.y - q.y)) / 2;
      for (int g = 0; g < 4; g++) {
        int hits = 0;
        for (int dy = -reach; dy <= reach; dy += 2)
          for (int dx = -reach; dx <= reach; dx += 2) {
            const int x = v.px(float(mx + dx)), y = v.py(float(my + 6 + dy));
            if (x >= 0 && y >= 0 && x < shot.width && y < shot.height && gemColour(shot.at(x, y), g)) hits++;
          }
        if (hits > 25) gemsSeen.insert(g);
      }
      if (barYellow < 0 && std::strstr(a.c_str(), " bossbar ")) {
        int life, most, x0, y0, x1, y1;
        const char* at = std::strstr(a.c_str(), " bossbar ");
        if (std::sscanf(at, " bossbar life %d %d name %d %d %d %d", &life, &most, &x0, &y0, &x1, &y1) == 6) {
          barLine = a;
          barYellow = 0;
          for (int y = std::max(y0, 0); y <= std::min(y1, shot.height - 1); y++)
            for (int x = std::max(x0, 0); x <= std::min(x1, shot.width - 1); x++) barYellow += yellow(shot.at(x, y));
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(37));
    }
  });
  ASSERT_TRUE(woke) << "the bell never woke it: " << lastViewLine() << " " << r.err;
  viewPlacement v{};
  ASSERT_TRUE(parseViewLine(swirlLine, v)) << swirlLine;
  EXPECT_EQ(v.rx, 13);
  EXPECT_EQ(v.ry, 10);
  // The swirl over (400, 20) .. (650, 330) around its place (500, 300).
  ASSERT_EQ(swirl.width, asleep.width);
  int changed = 0;
  for (int y = std::max(v.py(20), 0); y < std::min(v.py(330), swirl.height); y++)
    for (int x = std::max(v.px(400), 0); x < std::min(v.px(650), swirl.width); x++)
      changed += brightness(swirl.at(x, y)) > brightness(asleep.at(x, y)) + 60;
  EXPECT_GE(changed, 200) << "no swirl in the intro";
  EXPECT_GE(gemsSeen.size(), 2u) << "the skin never cycled: " << lastViewLine();
  EXPECT_TRUE(gemsSeen.count(1) || gemsSeen.count(2)) << "no green or blue gem: it is not the warden's cycle";
  EXPECT_GE(drawnOn(asleepLine, "creature", WARDEN).x, 1008) << "asleep out of the room: " << asleepLine;
  EXPECT_EQ(std::strstr(asleepLine.c_str(), " bossbar "), nullptr) << "no bar while it sleeps";
  ASSERT_GE(barYellow, 0) << "no boss bar: " << lastViewLine();
  EXPECT_GE(barYellow, 30) << "the map's name is not in the bar: " << barLine;
}

// The way in: from the golem's room (14, 10, 0) west through the opening at floor height.
TEST(ScriptedBossOnTheRealProgram, TheWardensRoomIsReachedWestFromTheGolemsRoom) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  bool walked = false;
  std::string line;
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", startInRoom(14, 10, 0, 150, 480)}, true, [&](const ShownWindow& shown) {
    newGameToFirstView(shown);
    walked = walkBodyTo(shown, 13, 600, 900);

    line = lastViewLine();
  });
  EXPECT_TRUE(walked) << line << " " << r.err;
  viewPlacement v{};
  ASSERT_TRUE(parseViewLine(line, v)) << line;
  EXPECT_EQ(v.rx, 13);
  EXPECT_EQ(v.ry, 10);
  EXPECT_EQ(v.by, 480) << "along the floor";
}

}  // namespace
