// The wizard's room in the real program: Right held from the archer's room carries the body in,
// the wizard casts, and its fireball shows on screen between the wizard and the body, where the
// room update puts it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "tests/common/test_support.h"
#include "tests/program/real_program.h"

#include <X11/keysym.h>

namespace {

using clock_type = std::chrono::steady_clock;

// The fireball is an orange ball round a yellow core, dimmed by the room's light.
bool fireColour(uint32_t c) {
  const int r = int((c >> 16) & 255), g = int((c >> 8) & 255), b = int(c & 255);
  return r >= 110 && r - b >= 70 && 3 * g >= r;
}

TEST(WizardOnScreen, RightHeldIntoTheWizardsRoomShowsItsFireballBetweenItAndTheBody) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  std::string before, after;
  Screenshot shot;
  // The body starts by the archer's room's opening, facing the wizard's room.
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", startInRoom(11, 7, 0, 930, 480)}, true, [&](const ShownWindow& shown) {
    auto waitFor = [&](const std::function<bool()>& done, int seconds) {
      auto until = clock_type::now() + std::chrono::seconds(seconds);
      while (clock_type::now() < until && shown.running() && !done())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      return done();
    };
    newGameThroughMenus(shown);
    auto deadline = clock_type::now() + std::chrono::seconds(40);
    while (clock_type::now() < deadline && shown.running() && viewLines().empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    auto inWizardRoom = [&](int minX) {
      viewPlacement v{};
      return parseViewLine(lastViewLine(), v) && v.rx == 12 && v.ry == 7 && v.rz == 0 && v.bx >= minX;
    };
    shown.keyDown(XK_Right);
    waitFor([&] { return inWizardRoom(300); }, 20);
    shown.keyUp(XK_Right);
    // The fireball between the wizard and the body: a picture taken while the log shows it
    // there, in the lines written just before and just after it.
    for (int tries = 0; tries < 40 && shown.running(); tries++) {
      if (!waitFor([&] { return drawnOn(lastViewLine(), "item", "proyectil bola de fuego").x >= 0; }, 8)) return;
      before = lastViewLine();
      shot = shown.take();
      after = lastViewLine();
      const drawnPlace a = drawnOn(before, "item", "proyectil bola de fuego");
      const drawnPlace b = drawnOn(after, "item", "proyectil bola de fuego");
      viewPlacement v{};
      if (a.x >= 0 && b.x >= 0 && parseViewLine(before, v) && a.x < drawnOn(before, "creature", "brujo").x - 40 &&
          b.x > v.bx + 40)
        return;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
  });
  viewPlacement v{};
  ASSERT_TRUE(parseViewLine(before, v)) << "view log: '" << before << "' " << r.err;
  EXPECT_EQ(v.rx, 12) << before;
  const drawnPlace wizard = drawnOn(before, "creature", "brujo");
  const drawnPlace ballBefore = drawnOn(before, "item", "proyectil bola de fuego");
  const drawnPlace ballAfter = drawnOn(after, "item", "proyectil bola de fuego");
  ASSERT_GE(wizard.x, 0) << before;
  ASSERT_GE(ballBefore.x, 0) << before;
  ASSERT_GE(ballAfter.x, 0) << after;
  EXPECT_LT(ballBefore.x, wizard.x) << "the fireball flies from the wizard";
  EXPECT_GT(ballAfter.x, v.bx) << "toward the body";
  EXPECT_GT(wizard.x - v.bx, 120) << "the wizard keeps its distance: " << before;
  ASSERT_GT(shot.width, 0);
  // The ball's colours on screen, in the stretch of its flight the two lines bracket.
  const int left = v.px(float(std::min(ballBefore.x, ballAfter.x) - 16));
  const int right = v.px(float(std::max(ballBefore.x, ballAfter.x) + 16));
  const int top = v.py(float(std::min(ballBefore.y, ballAfter.y) - 16));
  const int bottom = v.py(float(std::max(ballBefore.y, ballAfter.y) + 16));
  int fire = 0;
  for (int y = top; y <= bottom; y++)
    for (int x = left; x <= right; x++)
      if (x >= 0 && y >= 0 && x < shot.width && y < shot.height && fireColour(shot.at(x, y))) fire++;
  EXPECT_GE(fire, 20) << "no fireball on screen near (" << ballBefore.x << ", " << ballBefore.y << ") .. ("
                      << ballAfter.x << ", " << ballAfter.y << ")";
  // Not elsewhere on the floor between the body and the wizard, well ahead of the ball.
  int aheadFire = 0;
  const int aheadLeft = v.px(float(v.bx + 20)), aheadRight = v.px(float(std::min(ballBefore.x, ballAfter.x) - 40));
  for (int y = top; y <= bottom; y++)
    for (int x = aheadLeft; x <= aheadRight; x++)
      if (x >= 0 && y >= 0 && x < shot.width && y < shot.height && fireColour(shot.at(x, y))) aheadFire++;
  EXPECT_LT(aheadFire, fire / 4);
}

}  // namespace
