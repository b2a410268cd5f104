// The real program in a 1024 x 768 window as a player first sees it: the title with the game's
// name over a drawn backdrop of the world, then the start room, the cellar and the first boss
// room of the main path in play, each with the hero standing where the view log puts it, lit by
// the lighter it wears, so that the body's pixels are brighter than the room around it. The
// pictures are kept as build/test/title.ppm and build/test/path_<room>.ppm.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <vector>
#include <string>

#include "game/session/shell/config.h"
#include "tests/common/test_support.h"
#include "tests/program/real_program.h"

namespace {

// A windowed 1024 x 768 game in English, without tips or safe-point saves.
void writeWindowedConfig() {
  t_config run;
  setConfigDefaults(&run);
  run.tips = run.autosave = 0;
  run.screenMode = 2;
  ASSERT_TRUE(saveConfig(&run, 0));
}

double luminance(uint32_t c) { return 0.299 * double((c >> 16) & 255) + 0.587 * double((c >> 8) & 255) + 0.114 * double(c & 255); }

// The mean luminance of the window pixels of a rectangle, leaving out an inner one when given.
double meanLuminance(const Screenshot& s, int x0, int y0, int x1, int y1, int ix0 = 0, int iy0 = 0, int ix1 = -1,
                     int iy1 = -1) {
  double sum = 0;
  int n = 0;
  for (int y = std::max(0, y0); y <= y1 && y < s.height; y++)
    for (int x = std::max(0, x0); x <= x1 && x < s.width; x++) {
      if (x >= ix0 && x <= ix1 && y >= iy0 && y <= iy1) continue;
      sum += luminance(s.at(x, y));
      n++;
    }
  return n ? sum / n : 0;
}

// Whether a view line draws the body blinking red, as it does for a moment after each strike.
bool blinks(const std::string& line) {
  const size_t at = line.find(" blinks ");
  int on = 1;
  if (at != std::string::npos) std::sscanf(line.c_str() + at, " blinks %d", &on);
  return on != 0;
}

// The life the status bar shows on a view line, or -1.
int lifeOn(const std::string& line) {
  const size_t at = line.find(" status life ");
  int life = -1;
  if (at != std::string::npos) std::sscanf(line.c_str() + at, " status life %d", &life);
  return life;
}

struct shownRoom {
  const char* name;
  int rx, ry, x;
};

TEST(PathOnScreen, TheHeroShowsBrighterThanTheRoomInTheStartRoomTheCellarAndTheBossRoom) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  const shownRoom rooms[] = {{"start", 6, 7, 216}, {"cellar", 7, 8, 300}, {"boss", 8, 9, 300}};
  for (const shownRoom& room : rooms) {
    SCOPED_TRACE(room.name);
    TempWorkDir dir;
    writeWindowedConfig();
    Screenshot shot;
    viewPlacement v{};
    bool lit = false;
    std::string menuLine, shotLine;
    bool settled = false;
    RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", startInRoom(room.rx, room.ry, 0, room.x, 480)}, true,
                          [&](const ShownWindow& shown) {
                            newGameToFirstView(shown);
                            lit = wearLighter(shown);
                            menuLine = lastMenuLine();
                            // The body on its floor in the room asked for, the lights faded in.
                            waitWhileShown(shown, [&] {
                              return parseViewLine(lastViewLine(), v) && v.rx == room.rx && v.ry == room.ry && v.by >= 478;
                            }, 120);
                            settleViewLog();
                            // A creature's strike makes the body blink red for a few seconds: the
                            // picture is taken once the view lines around it draw the body still,
                            // not blinking, its life not fallen over the last few frames.
                            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(90);
                            do {
                              const int earlier = lifeOn(lastViewLine());
                              waitFrames(shown, 5);
                              const std::string before = lastViewLine();
                              shot = shown.take();
                              const std::string after = lastViewLine();
                              viewPlacement a{};
                              parseViewLine(before, v);
                              shotLine = after;
                              if (parseViewLine(after, a) && a.bx == v.bx && a.by == v.by && lifeOn(before) >= earlier &&
                                  lifeOn(after) >= lifeOn(before) && !blinks(before) && !blinks(after)) {
                                settled = true;
                                break;
                              }
                            } while (std::chrono::steady_clock::now() < limit && shown.running());
                          });
    ASSERT_EQ(shot.width, 1024) << r.err;
    EXPECT_TRUE(settled) << "a frame with the body still and not blinking; last view line " << shotLine;
    ASSERT_EQ(shot.height, 768);
    EXPECT_TRUE(lit) << "the lighter worn through the bag page; last menu line: " << menuLine;
    writePpm(shot, std::string(MORVAK_CONTENT_DIR) + "/../path_" + room.name + ".ppm");
    ASSERT_EQ(v.rx, room.rx) << lastViewLine();
    ASSERT_EQ(v.ry, room.ry);
    // The body: its box of about 20 x 44 room pixels above the feet; the room around it: a
    // band 160 pixels wide on each side and above, at the body's height.
    const int fx = v.px(float(v.bx)), fy = v.py(float(v.by));
    const int bx0 = v.px(float(v.bx - 8)), bx1 = v.px(float(v.bx + 8)), by0 = v.py(float(v.by - 44)), by1 = v.py(float(v.by - 4));
    const double body = meanLuminance(shot, bx0, by0, bx1, by1);
    const double around = meanLuminance(shot, v.px(float(v.bx - 160)), v.py(float(v.by - 120)), v.px(float(v.bx + 160)), fy - 1,
                                        bx0 - 6, by0 - 6, bx1 + 6, fy + 6);
    EXPECT_GT(body, around + 10) << "the body at " << fx << ", " << fy << " (luminance " << body
                                 << ") against the room around it (" << around << "); view line " << shotLine;
    EXPECT_GT(body, 40) << "the body shows, not a dark shape; view line " << shotLine;
  }
}

// Pixels of the logo's letters (ember red) in the box where the title puts the logo.
int logoInk(const Screenshot& s) {
  int n = 0;
  for (int y = 30; y < 230 && y < s.height; y++)
    for (int x = 30; x < 430 && x < s.width; x++) {
      const uint32_t c = s.at(x, y);
      const int r = int((c >> 16) & 255), g = int((c >> 8) & 255), b = int(c & 255);
      n += r > 110 && r > 2 * g && r > 2 * b;
    }
  return n;
}

TEST(TitleOnScreen, TheTitleShowsTheGamesNameOverADrawnBackdrop) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  writeWindowedConfig();
  Screenshot shot;
  RunResult r = runGame({}, {}, true, [&](const ShownWindow& shown) {
    passFirstRun(shown);
    // The logo comes last in the title's intro: wait until its letters show.
    waitWhileShown(shown, [&] {
      shot = shown.take();
      return shot.width == 1024 && logoInk(shot) > 4000;
    }, 60);
  });
  ASSERT_EQ(shot.width, 1024) << r.err;
  writePpm(shot, std::string(MORVAK_CONTENT_DIR) + "/../title.ppm");
  EXPECT_GT(logoInk(shot), 4000) << "the name's letters in the logo";
  // The backdrop is a picture, not flat blocks: many colours above the bar.
  std::vector<uint32_t> seen;
  for (int y = 0; y < 700; y += 7)
    for (int x = 0; x < 1024; x += 7) {
      const uint32_t c = shot.at(x, y) & 0xF0F0F0;
      if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
    }
  EXPECT_GT(seen.size(), 60u) << "colours of the backdrop";
}

}  // namespace
