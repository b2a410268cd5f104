// The real program in the cellar: the body climbs down the middle room's ladder, the bat takes
// off and shows where the view log says it flies, and the spikes strike the body that steps on
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <thread>

#include "tests/common/test_support.h"
#include "tests/program/real_program.h"

#include <X11/keysym.h>

namespace {

using clock_type = std::chrono::steady_clock;

// The highest the cellar's lamps reach (room y): above it, under the vault, nothing is lit.
constexpr int BAT_LIT_TOP = 120;

// The life the status bar shows on a view line, or -1.
int lifeOn(const std::string& line) {
  const size_t at = line.find(" status life ");
  int life = -1;
  if (at != std::string::npos) std::sscanf(line.c_str() + at, " status life %d", &life);
  return life;
}

// Pixels of the box around (x, y) of the window that differ between two pictures.
int changedAround(const Screenshot& a, const Screenshot& b, int x, int y, int half) {
  int n = 0;
  for (int py = y - half; py <= y + half; py++)
    for (int px = x - half; px <= x + half; px++) {
      if (px < 0 || py < 0 || px >= a.width || py >= a.height || px >= b.width || py >= b.height) continue;
      const uint32_t p = a.at(px, py), q = b.at(px, py);
      int d = 0;
      for (int s = 0; s < 24; s += 8) d = std::max(d, std::abs(int((p >> s) & 255) - int((q >> s) & 255)));
      n += d > 12;
    }
  return n;
}

// The body's life after the spikes' strike as the world log names it (a strike for their
// damage), or -1 while they have not struck.
int lifeAfterSpikes() {
  for (const std::string& l : logLines("log_world.txt")) {
    const size_t at = l.find(" damage 5 life ");
    int life = -1;
    if (l.find("strike") == 0 && l.find(" brom ") != std::string::npos && at != std::string::npos &&
        std::sscanf(l.c_str() + at, " damage 5 life %d", &life) == 1)
      return life;
  }
  return -1;
}
bool spikesStruck() { return lifeAfterSpikes() >= 0; }

// Between two pictures with their view lines, the bat left its first place and came to its
// second: the boxes around both places changed.
bool batShownAtBoth(const std::string& lineA, const Screenshot& shotA, const std::string& lineB, const Screenshot& shotB) {
  viewPlacement a{}, b{};
  if (!parseViewLine(lineA, a) || !parseViewLine(lineB, b) || shotA.width <= 0 || shotB.width <= 0) return false;
  const drawnPlace batA = drawnOn(lineA, "creature", "murcielago"), batB = drawnOn(lineB, "creature", "murcielago");
  if (batA.x < 0 || batB.x < 0) return false;
  return changedAround(shotA, shotB, a.px(float(batA.x)), a.py(float(batA.y)), 16) >= 20 &&
         changedAround(shotA, shotB, b.px(float(batB.x)), b.py(float(batB.y)), 16) >= 20;
}

TEST(CellarOnScreen, TheBatFliesWhereTheViewLogSaysAndTheSpikesCostLife) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  bool inCellar = false, tookOff = false;
  std::string lineA, lineB;
  Screenshot shotA, shotB;
  int lifeBefore = -1, bodyX = 0;
  size_t walkFrom = 0;
  // The body starts in the middle room over the ladder hole of column 10.
  // Frames of 20 ms of the game's time: the waits below are stretches of it, not of the clock.
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", "MORVAK_WORLD_LOG=1", "MORVAK_FRAME_MS=20", startInRoom(7, 7, 0, 504, 480)},
                        true, [&](const ShownWindow& shown) {
    newGameThroughMenus(shown);
    waitWhileShown(shown, [] { return !viewLines().empty(); }, 120);
    waitFrames(shown, 25);
    // Down the ladder until the view shows the cellar and the body stands on its floor.
    shown.keyDown(XK_Down);
    viewPlacement v{};
    auto deadline = clock_type::now() + std::chrono::seconds(120);
    while (clock_type::now() < deadline && shown.running()) {
      if (parseViewLine(lastViewLine(), v) && v.ry == 8 && v.by >= 470) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    shown.keyUp(XK_Down);
    inCellar = v.ry == 8;
    if (!inCellar) return;
    // The bat rests on the floor until the body is in its region, then takes off.
    drawnPlace rest;
    deadline = clock_type::now() + std::chrono::seconds(60);
    while (clock_type::now() < deadline && (rest = drawnOn(lastViewLine(), "creature", "murcielago")).x < 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    deadline = clock_type::now() + std::chrono::seconds(120);
    while (clock_type::now() < deadline && shown.running() && !tookOff) {
      const drawnPlace bat = drawnOn(lastViewLine(), "creature", "murcielago");
      tookOff = bat.x >= 0 && rest.y - bat.y >= 20;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    if (!tookOff) return;
    // A picture with the view line of the frame it shows: one taken while the program drew no
    // new frame, or while the bat moved only a few pixels (well inside the box looked at); a
    // busy machine may draw frames during it.
    auto pairedShot = [&](std::string& line, Screenshot& shot) {
      waitWhileShown(shown, [&] {
        const long before = shown.frames();
        const std::string l = lastViewLine();
        const drawnPlace at = drawnOn(l, "creature", "murcielago");
        Screenshot s = shown.take();
        const drawnPlace after = drawnOn(lastViewLine(), "creature", "murcielago");
        // Up under the vault, above the lamps' reach, the bat flies black on black: a picture
        // counts where the room's light shows it.
        if (at.x < 0 || at.y < BAT_LIT_TOP || s.width <= 0) return false;
        if (shown.frames() != before && (after.x < 0 || std::abs(after.x - at.x) + std::abs(after.y - at.y) > 6))
          return false;
        line = l;
        shot = std::move(s);
        return true;
      }, 120);
    };
    // The second picture once the view log has the bat well away from its first place, so that
    // the boxes around the two places do not overlap. Within the lamps' height the bat may still
    // fly against the dark, out of their reach, where no picture can show it: a pair that does
    // not show it at both places gives way to the next, the second picture becoming the first.
    pairedShot(lineA, shotA);
    const auto pairsUntil = clock_type::now() + std::chrono::seconds(120);
    while (shown.running()) {
      const drawnPlace first = drawnOn(lineA, "creature", "murcielago");
      waitWhileShown(shown, [&] {
        const drawnPlace now = drawnOn(lastViewLine(), "creature", "murcielago");
        return now.x >= 0 && now.y >= BAT_LIT_TOP && std::abs(now.x - first.x) + std::abs(now.y - first.y) >= 40;
      }, 120);
      pairedShot(lineB, shotB);
      if (batShownAtBoth(lineA, shotA, lineB, shotB) || clock_type::now() > pairsUntil) break;
      lineA = lineB;
      shotA = shotB;
    }
    // Right, onto the spikes two piezas right of the ladder: the body waits on them until they
    // strike. A strike that falls in the body's short mercy after another creature's bite does
    // no harm, and the spikes strike once while a foe stays on them: then the body steps off and
    // back on.
    lifeBefore = lifeOn(lastViewLine());
    walkFrom = viewLines().size();
    auto walk = [&](unsigned long key, int x) {
      shown.keyDown(key);
      auto until = clock_type::now() + std::chrono::seconds(120);
      while (clock_type::now() < until && shown.running()) {
        const std::string l = lastViewLine();
        if (parseViewLine(l, v) && (key == XK_Right ? v.bx > x : v.bx < x)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      shown.keyUp(key);
    };
    walk(XK_Right, 588);
    for (int attempt = 0; attempt < 3 && !spikesStruck() && shown.running(); attempt++) {
      // 2.5 s of the game's time on them.
      const long on = shown.frames();
      waitWhileShown(shown, [&] { return spikesStruck() || shown.frames() >= on + 125; }, 120);
      if (spikesStruck()) break;
      walk(XK_Right, 690);
      waitFrames(shown, 20);
      walk(XK_Left, 610);
    }
    walk(XK_Right, 680);
    waitFrames(shown, 15);
    bodyX = v.bx;
  });
  ASSERT_TRUE(inCellar) << lastViewLine() << "; " << r.err;
  ASSERT_TRUE(tookOff) << "the bat never left the floor: " << lastViewLine();
  viewPlacement a{}, b{};
  ASSERT_TRUE(parseViewLine(lineA, a) && parseViewLine(lineB, b)) << lineA << "\n" << lineB;
  const drawnPlace batA = drawnOn(lineA, "creature", "murcielago"), batB = drawnOn(lineB, "creature", "murcielago");
  ASSERT_TRUE(batA.x >= 0 && batB.x >= 0);
  const int ax = batA.x, ay = batA.y, bx = batB.x, by = batB.y;
  ASSERT_GE(std::abs(ax - bx) + std::abs(ay - by), 40) << "the bat barely moved: " << lineA << "\n" << lineB;
  ASSERT_GT(shotA.width, 0);
  ASSERT_GT(shotB.width, 0);
  // Between the pictures the bat left its first place and came to its second.
  EXPECT_TRUE(batShownAtBoth(lineA, shotA, lineB, shotB)) << "the pictures never showed the bat where the view log put it:\n"
                                                          << lineA << "\n" << lineB;
  EXPECT_GT(bodyX, 680);
  ASSERT_GT(lifeBefore, 0);
  // The world log names the spikes' strike on the body for their damage (5), and the status bar
  // falls with it to the life the world left the body (a point above it at most). The body
  // regains life while it waits on the spikes, 2 points every other second, so the life shown
  // before the walk says nothing of the strike's: the fall is the largest one between two shown
  // frames, counted to the world's own figure. A regeneration in the strike's own frame takes its
  // 2 points off that fall; a bite costs a point.
  std::string world;
  for (const std::string& l : logLines("log_world.txt")) world += l + "\n";
  const int after = lifeAfterSpikes();
  ASSERT_GT(after, 0) << world;
  int shownBefore = lifeBefore, fall = 0, shownAfterFall = -1;
  const std::vector<std::string> lines = viewLines();
  for (size_t i = walkFrom; i < lines.size(); i++) {
    const int life = lifeOn(lines[i]);
    if (life <= 0) continue;
    if (shownBefore - life > fall) {
      fall = shownBefore - life;
      shownAfterFall = life;
    }
    shownBefore = life;
  }
  EXPECT_GE(fall, 3) << "shown before the walk " << lifeBefore << ", after the strike " << after << "\n" << world;
  EXPECT_LE(shownAfterFall, after + 1) << "shown before the walk " << lifeBefore << "\n" << world;
}

}  // namespace
