// The nest room in the real program: Right held from the wizard's room carries the body into the
// nest's room, where the nest grows rats beside it until three live, as the view log tells.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/test_support.h"
#include "tests/program/real_program.h"

#include <X11/keysym.h>

namespace {

using clock_type = std::chrono::steady_clock;
constexpr int NEST_X = 48 * 13 + 24;

// The x of every creature of that type the view line draws.
std::vector<int> creaturesIn(const std::string& line, const char* name) {
  std::vector<int> xs;
  const std::string key = std::string(" creature ") + name + " ";
  for (size_t i = line.find(key); i != std::string::npos; i = line.find(key, i + key.size())) {
    int x = 0, y = 0;
    if (std::sscanf(line.c_str() + i + key.size(), "%d %d", &x, &y) == 2) xs.push_back(x);
  }
  return xs;
}

TEST(NestRoomOnScreen, TheNestGrowsThreeRatsBesideItAndNoFourth) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  bool arrived = false;
  size_t most = 0, afterThree = 0;
  std::vector<int> newRatsAt;  // the rat nearest to the nest each time one more is drawn
  std::vector<int> nests;
  // The walk from the start room through every showcase would outlast the program's minute:
  // the body starts at the wizard's room's right end, behind the wizard, and walks on.
  // Frames of 50 ms of the game's time: the nest's growth is watched for a number of frames, so
  // that a loaded machine drawing few of them a second takes longer, never sees less of it.
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", "MORVAK_FRAME_MS=50", startInRoom(12, 7, 0, 960, 480)}, true,
                        [&](const ShownWindow& shown) {
    newGameThroughMenus(shown);
    waitWhileShown(shown, [] { return !viewLines().empty(); }, 120);
    auto inNestRoom = [&] {
      viewPlacement v{};
      return parseViewLine(lastViewLine(), v) && v.rx == 13 && v.ry == 7 && v.rz == 0 && v.bx >= 60;
    };
    shown.keyDown(XK_Right);
    waitWhileShown(shown, inNestRoom, 120);
    shown.keyUp(XK_Right);
    arrived = inNestRoom();
    if (!arrived) return;
    nests = creaturesIn(lastViewLine(), "nido de ratas");
    // Three within 16 s of the game's time (a few seconds more allowed: 400 frames), then 6 s
    // more (120 frames) without a fourth.
    const long end = shown.frames() + 400;
    long quietUntil = end;
    const auto limit = clock_type::now() + std::chrono::seconds(240);
    while (shown.frames() < quietUntil && clock_type::now() < limit && shown.running()) {
      const std::string line = lastViewLine();
      viewPlacement v{};
      if (!parseViewLine(line, v) || v.rx != 13) break;
      const std::vector<int> rats = creaturesIn(line, "rata gris");
      if (rats.size() > most) {
        int nearest = rats[0];
        for (int x : rats)
          if (std::abs(x - NEST_X) < std::abs(nearest - NEST_X)) nearest = x;
        newRatsAt.push_back(nearest);
        most = rats.size();
        if (most == 3) quietUntil = shown.frames() + 120;
      }
      if (most >= 3) afterThree = std::max(afterThree, rats.size());
      if (most < 3 && shown.frames() >= end) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
  });
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(arrived) << "the body did not reach the nest's room: " << lastViewLine();
  ASSERT_EQ(nests.size(), 1u);
  EXPECT_EQ(nests[0], NEST_X);
  EXPECT_EQ(most, 3u) << lastViewLine();
  EXPECT_EQ(afterThree, 3u) << "no fourth while three live";
  for (int x : newRatsAt) {
    EXPECT_GE(x, NEST_X - 24) << "a new rat stands beside the nest";
    EXPECT_LE(x, NEST_X + 24);
  }
}

}  // namespace
