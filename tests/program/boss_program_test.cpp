// The boss wing in the real program: started by the bell of each boss room (8..12, 9, 0), Enter
// at the bell wakes the boss. Class 5's intro swirl shows over the floor it rises through and,
// once it has risen, its head shows where the view log draws it under the boss bar with its
// name; the bosses of the other rooms show where the view log draws them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/test_support.h"
#include "tests/program/real_program.h"

#include <X11/keysym.h>

namespace {

using clock_type = std::chrono::steady_clock;

// The head's yellow (0xC8C040), drawn unlit; the bar's name is written in yellow too.
bool yellow(uint32_t c) {
  const int r = int(c >> 16 & 255), g = int(c >> 8 & 255), b = int(c & 255);
  return r > 150 && g > 150 && b < 110;
}
int brightness(uint32_t c) { return int(c >> 16 & 255) + int(c >> 8 & 255) + int(c & 255); }

// Where a view line says the boss bar's name stands in the window; false without a bar.
bool bossBarName(const std::string& line, int* x0, int* y0, int* x1, int* y1) {
  const char* at = std::strstr(line.c_str(), " bossbar ");
  int life, most;
  return at && std::sscanf(at, " bossbar life %d %d name %d %d %d %d", &life, &most, x0, y0, x1, y1) == 6;
}

// Pixels of the rectangle (window pixels) for which the test holds.
int countIn(const Screenshot& s, int x0, int y0, int x1, int y1, const std::function<bool(int, int)>& test) {
  int n = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, s.height); y++)
    for (int x = std::max(x0, 0); x < std::min(x1, s.width); x++)
      if (test(x, y)) n++;
  return n;
}

// The bar's name in yellow inside its rectangle.
int yellowNamePixels(const std::string& line, const Screenshot& shot) {
  int x0, y0, x1, y1;
  if (!bossBarName(line, &x0, &y0, &x1, &y1)) return -1;
  return countIn(shot, x0, y0, x1 + 1, y1 + 1, [&](int x, int y) { return yellow(shot.at(x, y)); });
}



// Enter by the bell until the named boss comes into the room (x within it).
bool wakeByTheBell(const ShownWindow& shown, const char* boss, int tries) {
  auto inRoom = [&] {
    const drawnPlace p = drawnOn(lastViewLine(), "creature", boss);
    return p.x >= 0 && p.x < 1008;
  };
  return ringTheBellUntil(shown, inRoom, tries);
}


TEST(BossOnTheRealProgram, EnterAtTheBellWakesTheBossWhoseHeadShowsWhereTheViewLogDrawsIt) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  std::string before, after, asleepLine;
  Screenshot shot, asleep, swirl;
  bool woke = false;
  // Frames of 20 ms of the game's time: the intro is looked at a known stretch of it after the bell.
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", "MORVAK_FRAME_MS=20", startInRoom(8, 9, 0, 120, 480)}, true,
                        [&](const ShownWindow& shown) {
    newGameToFirstView(shown);
    asleep = shown.take();
    asleepLine = lastViewLineWith("jefe yelmo");
    // Asleep it waits out of the room (x 5000); Enter by the bell until it has come in.
    woke = wakeByTheBell(shown, "jefe yelmo", 5);
    if (!woke) return;
    // Its intro of 2.5 s: the swirl over the floor above where it rises (x 800), 1.2 s in.
    waitFrames(shown, 60);
    swirl = shown.take();
    auto risen = [] {
      const drawnPlace p = drawnOn(lastViewLine(), "creature", "jefe yelmo");
      return p.x >= 0 && p.x < 1008 && p.y > 0 && p.y < 400;
    };
    waitWhileShown(shown, risen, 180);
    if (!risen()) {
      before = "never risen: " + lastViewLine();
      return;
    }
    // A picture with the view lines of the frame before and after it in agreement: the head
    // stood still while it was taken (a loaded machine may draw frames meanwhile).
    const auto limit = clock_type::now() + std::chrono::seconds(60);
    for (int tries = 0; (tries < 40 || clock_type::now() < limit) && shown.running(); tries++) {
      before = lastViewLine();
      shot = shown.take();
      after = lastViewLine();
      const drawnPlace a = drawnOn(before, "creature", "jefe yelmo"), b = drawnOn(after, "creature", "jefe yelmo");
      if (a.x >= 0 && b.x >= 0 && std::abs(a.x - b.x) <= 2 && std::abs(a.y - b.y) <= 2) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
  });
  ASSERT_TRUE(woke) << "the bell never woke it: " << lastViewLine() << " " << r.err;
  viewPlacement v{};
  ASSERT_TRUE(parseViewLine(before, v)) << "view log: '" << before << "' " << r.err;
  EXPECT_EQ(v.rx, 8);
  EXPECT_EQ(v.ry, 9);
  const drawnPlace head = drawnOn(before, "creature", "jefe yelmo");
  ASSERT_GE(head.x, 0) << "the boss was never drawn: " << before;
  ASSERT_LT(head.x, 1008) << "the bell never woke it: " << before;
  ASSERT_LT(head.y, 400) << before;
  ASSERT_GT(shot.width, 0);
  int seen = 0;
  for (int y = v.py(float(head.y - 10)); y <= v.py(float(head.y + 10)); y++)
    for (int x = v.px(float(head.x - 14)); x <= v.px(float(head.x + 14)); x++)
      if (x >= 0 && y >= 0 && x < shot.width && y < shot.height && yellow(shot.at(x, y))) seen++;
  const int cx = v.px(float(head.x)), cy = v.py(float(head.y));
  EXPECT_GE(seen, 20) << "no head on screen at (" << head.x << ", " << head.y << "): " << std::hex
                      << (cx >= 0 && cy >= 0 && cx < shot.width && cy < shot.height ? shot.at(cx, cy) : 0u);

  // The swirl: grey puffs over (700, 200) .. (950, 510), where the room showed floor and wall.
  ASSERT_EQ(swirl.width, asleep.width);
  ASSERT_EQ(swirl.height, asleep.height);
  const int changed = countIn(swirl, v.px(700), v.py(200), v.px(950), v.py(510), [&](int x, int y) {
    return brightness(swirl.at(x, y)) > brightness(asleep.at(x, y)) + 60;
  });
  EXPECT_GE(changed, 200) << "no swirl over the place it rises at";

  // The bar: none while it slept; once it fights its name in yellow where the view log says.
  EXPECT_GE(drawnOn(asleepLine, "creature", "jefe yelmo").x, 1008) << "asleep out of the room: " << asleepLine;
  EXPECT_EQ(std::strstr(asleepLine.c_str(), " bossbar "), nullptr) << asleepLine;
  int x0, y0, x1, y1;
  ASSERT_TRUE(bossBarName(before, &x0, &y0, &x1, &y1)) << before;
  EXPECT_GT(x1 - x0, 10);
  EXPECT_GE(yellowNamePixels(before, shot), 20) << "no name in the bar at " << x0 << " " << y0;
}

// Where the last view line of a sai of that type name says it stands, and its state; false
// when none was drawn.
bool saiDrawnAt(const char* name, int* x, int* y, int* state) {
  bool found = false;
  for (const std::string& l : viewLines()) {
    int index = 0, at = 0;
    if (std::sscanf(l.c_str(), "sai %d %n", &index, &at) != 1 || at <= 0) continue;
    if (l.compare(size_t(at), std::strlen(name), name) != 0) continue;
    found = std::sscanf(l.c_str() + at + std::strlen(name), " state %d at %d %d", state, x, y) == 3;
  }
  return found;
}

// A warm glow's pixel: the bell's brass and light, bright and yellow-orange.
bool warm(uint32_t c) {
  const int r = int(c >> 16 & 255), g = int(c >> 8 & 255), b = int(c & 255);
  return r > 150 && g > 90 && r > b + 50;
}

// The bell that wakes the first boss, as a player walking into the wing sees it: by the west
// entrance, lit warm where the rest of the room's floor is not; Enter there rings it.
TEST(BossOnTheRealProgram, TheFirstBossBellShowsLitByTheWingsEntranceAndRings) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  Screenshot unrung;
  std::string line;
  int bx = -1, by = -1, state = -1, rungState = -1;
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", "MORVAK_FRAME_MS=20", startInRoom(8, 9, 0, 400, 480)}, true,
                        [&](const ShownWindow& shown) {
    newGameToFirstView(shown);
    waitFrames(shown, 10);
    line = lastViewLine();
    unrung = shown.take();
    if (!saiDrawnAt("campana del jefe", &bx, &by, &state)) return;
    // Walked to and rung with Enter.
    viewPlacement v{};
    holdKeyUntil(shown, XK_Left, [&] { return parseViewLine(lastViewLine(), v) && v.bx < bx + 10; });
    ringTheBellUntil(shown, [] { return false; }, 5, 3);
    waitFrames(shown, 10);
    int x, y;
    saiDrawnAt("campana del jefe", &x, &y, &rungState);
  });
  ASSERT_GE(bx, 0) << "no bell drawn in the boss wing: " << line << " " << r.err;
  EXPECT_EQ(state, 0) << "the bell stands unrung";
  EXPECT_LT(bx, 200) << "by the wing's west entrance";
  viewPlacement v{};
  ASSERT_TRUE(parseViewLine(line, v)) << line;
  ASSERT_GT(unrung.width, 0);
  // The bell and its light, against as large a stretch of the room's floor far from it.
  auto glow = [&](const Screenshot& s, int x) {
    return countIn(s, v.px(float(x - 48)), v.py(float(by - 96)), v.px(float(x + 48)), v.py(float(by + 4)),
                   [&](int px, int py) { return warm(s.at(px, py)); });
  };
  const int atBell = glow(unrung, bx), elsewhere = glow(unrung, 760);
  EXPECT_GE(atBell, 150) << "the bell at (" << bx << ", " << by << ") is not seen lit";
  EXPECT_GT(atBell, 3 * elsewhere + 50) << "the bell stands out no more than the floor at x 760";
  EXPECT_EQ(rungState, 1) << "Enter by the bell rings it";
}

// The bosses of classes 6 to 9, each woken by its room's bell: drawn where the view log says
// (the picture there differs from the room's while it slept).
class BossRoomOnTheRealProgram : public ::testing::TestWithParam<int> {};

TEST_P(BossRoomOnTheRealProgram, EnterAtTheBellBringsTheBossWhereTheViewLogDrawsIt) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  static const char* const NAMES[5] = {"jefe yelmo", "jefe gusano", "jefe caminante", "jefe raiz", "jefe burbuja"};
  const int k = GetParam();
  const char* boss = NAMES[k];
  TempWorkDir dir;
  std::string line, asleepLine;
  Screenshot asleep, shot;
  bool woke = false;
  // Frames of 20 ms of the game's time: a boss moves by as little between two of them on any
  // machine, so that a picture and the view line of its frame agree.
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", "MORVAK_FRAME_MS=20", startInRoom(8 + k, 9, 0, 120, 480)}, true,
                        [&](const ShownWindow& shown) {
    newGameToFirstView(shown);
    asleepLine = lastViewLineWith(boss);
    asleep = shown.take();
    woke = wakeByTheBell(shown, boss, 4);
    // The small worm waits a while below the floor before it shows: inside the room's picture.
    auto shows = [&] {
      const drawnPlace p = drawnOn(lastViewLine(), "creature", boss);
      return p.x >= 40 && p.x < 968 && p.y > 40 && p.y <= 500;
    };
    waitWhileShown(shown, shows, 180);
    const auto limit = clock_type::now() + std::chrono::seconds(60);
    for (int tries = 0; (tries < 40 || clock_type::now() < limit) && shown.running() && shows(); tries++) {
      const std::string a = lastViewLine();
      shot = shown.take();
      const std::string b = lastViewLine();
      const drawnPlace p = drawnOn(a, "creature", boss), q = drawnOn(b, "creature", boss);
      line = a;
      if (p.x >= 0 && q.x >= 0 && std::abs(p.x - q.x) <= 2 && std::abs(p.y - q.y) <= 2) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
  });
  ASSERT_TRUE(woke) << boss << ": the bell never woke it: " << lastViewLine() << " " << r.err;
  viewPlacement v{};
  ASSERT_TRUE(parseViewLine(line, v)) << boss << " never showed: " << lastViewLine();
  EXPECT_EQ(v.rx, 8 + k);
  EXPECT_GE(drawnOn(asleepLine, "creature", boss).x, 1008) << "asleep out of the room: " << asleepLine;
  const drawnPlace at = drawnOn(line, "creature", boss);
  ASSERT_GE(at.x, 0) << line;
  ASSERT_EQ(shot.width, asleep.width);
  const int changed = countIn(shot, v.px(float(at.x - 30)), v.py(float(at.y - 30)), v.px(float(at.x + 30)),
                              v.py(float(at.y + 30)), [&](int x, int y) {
                                const uint32_t a = shot.at(x, y), b = asleep.at(x, y);
                                return std::abs(brightness(a) - brightness(b)) > 40;
                              });
  EXPECT_GE(changed, 40) << boss << " not drawn at (" << at.x << ", " << at.y << ")";
  EXPECT_NE(std::strstr(line.c_str(), " bossbar "), nullptr) << "no bar: " << line;
}

std::string roomName(const ::testing::TestParamInfo<int>& info) { return "Room" + std::to_string(8 + info.param); }

INSTANTIATE_TEST_SUITE_P(Wing, BossRoomOnTheRealProgram, ::testing::Values(1, 2, 3, 4), roomName);

}  // namespace
