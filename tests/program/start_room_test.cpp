// The real program under the X server: a new game started through the menus, and the
// window then shows the sample world's start room lit by its lamps and torch, its tiles and the
// player's body where the program's view log says the world put them.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/idb.h"
#include "engine/render/texture.h"
#include "game/rules/world/room_cache.h"
#include "tests/common/test_support.h"
#include "tests/program/real_program.h"

// After the test framework: the X headers define macros that clash with its names.
#include <X11/keysym.h>

namespace fs = std::filesystem;

namespace {

// A pixel of the picture, or a colour no probe wants when the point lies outside it.
uint32_t pixelAt(const Screenshot& s, int x, int y) {
  return x < 0 || y < 0 || x >= s.width || y >= s.height ? 0xDEAD : s.at(x, y);
}

bool near(uint32_t a, uint32_t b, int tolerance) {
  for (int s : {16, 8, 0})
    if (std::abs(int((a >> s) & 255) - int((b >> s) & 255)) > tolerance) return false;
  return true;
}

// The body's place and state on one view line.
struct bodyAt {
  int x = 0, y = 0, state = -1;
};
bodyAt bodyOf(const std::string& line) {
  bodyAt b;
  const char* at = std::strstr(line.c_str(), "body ");
  const char* st = std::strstr(line.c_str(), " state ");
  if (at) std::sscanf(at, "body %d %d", &b.x, &b.y);
  if (st) std::sscanf(st, " state %d", &b.state);
  return b;
}

uint32_t texel(t_idb& db, int image, int u, int v) {
  t_img* img = db.getImage(image);
  return img ? getTexturePixel(*img->texture, img->left + u, img->top + v) & 0xFFFFFF : 0xDEAD;
}

// The start room as its lights show it: dark but around its lamps and torch. Under the white
// lamps (0xDDDDFF) the picture is each texel times the lamp's colour, within the lamps' falloff;
// the walls' inside and the room beyond the lamps' reach are black.
void expectStartRoomLit(const Screenshot& shot, const viewPlacement& v, t_idb& tiles, t_idb& backs) {
  auto at = [&](float x, float y) { return pixelAt(shot, v.px(x), v.py(y)); };
  constexpr uint32_t LAMP = 0xDDDDFF;
  struct {
    const char* what;
    float x, y;
    uint32_t texel;
  } litProbes[] = {
      {"the ledge's floor", 10 * 48 + 24, 80 * 3 + 88, texel(tiles, 2, 24, 8)},
      {"the ledge's floor left of the lamp", 10 * 48 - 8, 80 * 3 + 84, texel(tiles, 2, 40, 4)},
      {"the open room above the ledge's lamp", 520, 280, texel(backs, 1, 520, 280)},
  };
  for (const auto& p : litProbes) {
    uint32_t got = at(p.x, p.y);
    for (int sh : {16, 8, 0}) {
      float want = float((p.texel >> sh) & 255) * float((LAMP >> sh) & 255) / 255.0f;
      float channel = float((got >> sh) & 255);
      EXPECT_TRUE(channel >= 0.75f * want - 2 && channel <= want + 3)
          << p.what << " at window " << v.px(p.x) << "," << v.py(p.y) << ": " << std::hex << got << " want about "
          << p.texel << " times " << LAMP;
    }
  }
  struct {
    const char* what;
    float x, y;
  } darkProbes[] = {
      {"the left wall's inside", 24, 16 + 160 + 10},
      {"the left wall's inside by the torch", 20, 400},
      {"the floor beyond the lamps' reach", 16 * 48 + 24, 80 * 5 + 88},
      {"the open room beyond the lamps' reach", 18 * 48 + 24, 16 + 80 + 40},
  };
  for (const auto& p : darkProbes) {
    uint32_t got = at(p.x, p.y);
    EXPECT_TRUE(((got >> 16) & 255) < 16 && ((got >> 8) & 255) < 16 && (got & 255) < 16)
        << p.what << " at window " << v.px(p.x) << "," << v.py(p.y) << ": " << std::hex << got;
  }
}

TEST(StartRoomOnScreen, ANewGameShowsTheStartRoomWithTheBodyWhereTheWorldPutIt) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  std::string line;
  viewPlacement v{};
  Screenshot shot;
  bool running = false;
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1"}, true, [&](const ShownWindow& shown) {
    // Enter until the game's first view line appears: the menu takes keys once loading is over.
    newGameThroughMenus(shown);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < deadline && shown.running()) {
      line = lastViewLine();
      if (!line.empty()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    // The new game's opening first, as a player plays it.
    if (!playOpening(shown)) return;
    // A few frames more, the view log still, then the picture of the room and the line it was
    // drawn by.
    waitFrames(shown, 10);
    settleViewLog();
    running = shown.running();
    shot = shown.take();
    line = lastViewLine();
  });
  ASSERT_TRUE(running) << r.err;
  ASSERT_TRUE(parseViewLine(line, v)) << "view log: '" << line << "' " << r.err;
  ASSERT_GT(shot.width, 0);

  // The sample world's start room; the body stands on the start marker's floor (column 4, row 5).
  EXPECT_EQ(v.rx, 6);
  EXPECT_EQ(v.ry, 7);
  EXPECT_EQ(v.rz, 0);
  EXPECT_EQ(v.bx / 48, 4);
  EXPECT_EQ((v.by - 16) / 80, 5);

  t_idb tiles = {}, backs = {};
  ASSERT_EQ(tiles.open(MORVAK_CONTENT_DIR "/image/tiles.idb", false, true), 1);
  ASSERT_EQ(backs.open(MORVAK_CONTENT_DIR "/image/fullBackground.idb", false, true), 1);
  expectStartRoomLit(shot, v, tiles, backs);
  auto at = [&](float x, float y) { return pixelAt(shot, v.px(x), v.py(y)); };
  // The torch by the left wall burns at its flame marker (its image's point (8, 4), the torch
  // standing centred on (64, 420)).
  int fire = 0;
  for (int dy = -2; dy <= 2; dy++)
    for (int dx = -2; dx <= 2; dx++) {
      uint32_t c = at(64.5f + float(dx), 400.5f + float(dy));
      if (((c >> 16) & 255) > 200 && (c & 255) < 100) fire++;
    }
  EXPECT_GE(fire, 12) << "the torch's flame does not burn";
  auto green = [](uint32_t c) {
    int r = int(c >> 16 & 255), g = int(c >> 8 & 255), b = int(c & 255);
    return g > r + 30 && g > b + 30;
  };
  auto purple = [](uint32_t c) {
    int r = int(c >> 16 & 255), g = int(c >> 8 & 255), b = int(c & 255);
    return r > g + 30 && b > g + 30;
  };
  // The body stands in front of the banner (layer 1) and behind the bush (layer 4), both
  // overlapping it where it stands; the body itself is lit like the room beside it.
  float bx = float(v.bx), by = float(v.by);
  EXPECT_TRUE(green(at(bx, by - 4))) << std::hex << at(bx, by - 4);
  EXPECT_TRUE(green(at(bx, by - 8))) << std::hex << at(bx, by - 8);
  EXPECT_TRUE(purple(at(bx - 12, by - 36))) << "the banner beside the body: " << std::hex << at(bx - 12, by - 36);
  int body = 0;
  for (int dy = 24; dy <= 40; dy += 4) {
    uint32_t c = at(bx, by - float(dy));
    int brightest = std::max({int(c >> 16 & 255), int(c >> 8 & 255), int(c & 255)});
    if (!purple(c) && !green(c) && brightest > 40) body++;
  }
  EXPECT_GE(body, 3) << "the body is not drawn, lit, where the world put it (" << v.bx << ", " << v.by << ")";
  tiles.free(true);
  backs.free(true);
  if (HasFailure()) {
    std::string keep = std::string(MORVAK_CONTENT_DIR) + "/../start_room_failure.ppm";
    std::ofstream out(keep, std::ios::binary);
    out << "P6\n" << shot.width << " " << shot.height << "\n255\n";
    for (uint32_t px : shot.pixels) out.put(char(px >> 16)).put(char(px >> 8)).put(char(px));
  }
}

// The arrow keys in a new game: Up jumps on open floor, Down crouches while held, Right walks and
// the picture shows the body where the log says, Left walks to the wall, and Up there climbs the
// ladder to the floor above.
TEST(StartRoomOnScreen, TheArrowKeysJumpCrouchWalkAndClimb) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  using clock = std::chrono::steady_clock;
  bodyAt start, walked, byWall;
  std::vector<bodyAt> jump, crouch, climb;
  Screenshot before, after;
  std::string walkedLine;
  bool running = false;
  std::string openingEnd;
  auto since = [](size_t from) {
    std::vector<bodyAt> out;
    std::vector<std::string> lines = viewLines();
    for (size_t i = from; i < lines.size(); i++) out.push_back(bodyOf(lines[i]));
    return out;
  };
  // Frames of 20 ms of the game's time: the pauses below are stretches of it, not of the clock.
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", "MORVAK_FRAME_MS=20"}, true, [&](const ShownWindow& shown) {
    newGameThroughMenus(shown);
    waitWhileShown(shown, [] { return !viewLines().empty(); }, 120);
    // The new game's opening first, as a player plays it.
    if (!playOpening(shown)) {
      openingEnd = "the opening's lines and the lighter worn through the bag page; last menu line: " + lastMenuLine();
      return;
    }
    waitFrames(shown, 75);
    start = bodyOf(lastViewLine());
    before = shown.take();

    // A loaded machine draws few frames a second, and the game's time runs by its frames:
    // each step waits for what it expects, within a bound.
    auto waitFor = [&](const std::function<bool()>& done, int seconds) {
      auto until = clock::now() + std::chrono::seconds(seconds);
      while (clock::now() < until && shown.running() && !done())
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    };
    size_t mark = viewLines().size();
    shown.holdKey(XK_Up, 200);
    waitFor([&] { bodyAt b = bodyOf(lastViewLine()); return viewLines().size() > mark && b.state == 0 && b.y == start.y; }, 60);
    jump = since(mark);

    mark = viewLines().size();
    shown.holdKey(XK_Down, 1000);
    waitFor([&] { return viewLines().size() > mark && bodyOf(lastViewLine()).state == 0; }, 60);
    crouch = since(mark);

    holdKeyUntil(shown, XK_Right, [&] { return bodyOf(lastViewLine()).x >= start.x + 48; });
    waitFor([&] { return bodyOf(lastViewLine()).state == 0; }, 60);
    waitFrames(shown, 25);
    walkedLine = lastViewLine();
    walked = bodyOf(walkedLine);
    after = shown.take();

    // Left held until the body stands at the wall: x the same over 10 frames the program drew.
    shown.keyDown(XK_Left);
    waitWhileShown(shown, [&] { return bodyOf(lastViewLine()).x <= 90; }, 120);
    for (int i = 0; i < 60 && shown.running(); i++) {
      const int lastX = bodyOf(lastViewLine()).x;
      waitFrames(shown, 10);
      if (bodyOf(lastViewLine()).x == lastX) break;
    }
    shown.keyUp(XK_Left);
    waitFrames(shown, 15);
    byWall = bodyOf(lastViewLine());
    // Against the wall the body stops anywhere from x 58 on, by the length of its last step;
    // the ladder's rungs are in reach from x 60. Short of them, a tap of Right steps closer.
    for (int i = 0; i < 5 && bodyOf(lastViewLine()).x < 60; i++) {
      shown.holdKey(XK_Right, 30);
      waitFrames(shown, 10);
    }

    mark = viewLines().size();
    holdKeyUntil(shown, XK_Up, [&] {
      for (const bodyAt& b : since(mark))
        if (b.y <= byWall.y - 80) return true;
      return false;
    });
    climb = since(mark);
    running = shown.running();
  });
  ASSERT_TRUE(openingEnd.empty()) << openingEnd << "\n" << r.err;
  ASSERT_TRUE(running) << r.err;
  ASSERT_GE(start.state, 0) << r.err;

  int highest = start.y;
  for (const bodyAt& b : jump) highest = std::min(highest, b.y);
  EXPECT_LE(highest, start.y - 30) << "Up does not jump";
  ASSERT_FALSE(jump.empty());
  EXPECT_EQ(jump.back().y, start.y) << "the jump comes back down";

  bool crouched = false;
  for (const bodyAt& b : crouch) crouched |= b.state == 105;
  EXPECT_TRUE(crouched) << "Down does not crouch";
  ASSERT_FALSE(crouch.empty());
  EXPECT_EQ(crouch.back().state, 0) << "the crouch ends with the key";

  EXPECT_GE(walked.x, start.x + 48) << "Right does not walk";
  EXPECT_EQ(walked.y, start.y);
  viewPlacement v{};
  ASSERT_TRUE(parseViewLine(walkedLine, v)) << walkedLine;
  ASSERT_GT(after.width, 0);
  // Where the body now stands the picture changed, and where it stood the room shows again.
  auto changed = [&](int x, int y) {
    int n = 0;
    for (int dy = 24; dy <= 40; dy += 4)
      if (!near(pixelAt(before, v.px(float(x)), v.py(float(y - dy))), pixelAt(after, v.px(float(x)), v.py(float(y - dy))), 24)) n++;
    return n;
  };
  EXPECT_GE(changed(walked.x, walked.y), 3) << "the body is not drawn at " << walked.x << ", " << walked.y;
  EXPECT_GE(changed(start.x, start.y), 3) << "the body still shows where it started";

  EXPECT_EQ(byWall.x / 48, 1) << "Left does not reach the wall: " << byWall.x;
  bool onLadder = false;
  int top = byWall.y;
  for (const bodyAt& b : climb) {
    onLadder |= b.state == 104;
    top = std::min(top, b.y);
  }
  std::string seen;
  for (const bodyAt& b : climb) seen += " (" + std::to_string(b.x) + "," + std::to_string(b.y) + "," + std::to_string(b.state) + ")";
  EXPECT_TRUE(onLadder) << "Up by the wall does not take the ladder:" << seen;
  EXPECT_LE(top, byWall.y - 80) << "the ladder does not lead up";
}

// Right held from the start: the body walks off the start room's right edge and the view shows
// the next room, (7, 7, 0), with the body just inside its left edge.
TEST(StartRoomOnScreen, RightWalksOffTheStartRoomIntoTheNextRoom) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  using clock = std::chrono::steady_clock;
  std::string entered;
  bool started = false, running = false;
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1"}, true, [&](const ShownWindow& shown) {
    newGameThroughMenus(shown);
    auto deadline = clock::now() + std::chrono::seconds(90);
    while (clock::now() < deadline && shown.running() && viewLines().empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    // The new game's opening first, as a player plays it.
    if (!playOpening(shown)) return;
    started = !viewLines().empty();
    // A loaded machine draws few frames a second and the game's time runs by its frames: Right
    // is held in short stretches until the log names the next room, within a bound.
    auto nextRoom = [] {
      for (const std::string& line : viewLines()) {
        viewPlacement v{};
        if (parseViewLine(line, v) && v.rx == 7 && v.ry == 7 && v.rz == 0) return line;
      }
      return std::string();
    };
    deadline = clock::now() + std::chrono::seconds(120);
    while (clock::now() < deadline && shown.running() && (entered = nextRoom()).empty()) shown.holdKey(XK_Right, 150);
    running = shown.running();
  });
  ASSERT_TRUE(started) << r.err;
  ASSERT_TRUE(running) << r.err;
  ASSERT_FALSE(entered.empty()) << "the view never showed room (7, 7, 0): " << lastViewLine();
  viewPlacement v{};
  ASSERT_TRUE(parseViewLine(entered, v)) << entered;
  EXPECT_GE(v.bx, 25) << entered;
  EXPECT_LE(v.bx, 80) << "the body enters at the room's left edge: " << entered;
}

// F11 in a new game shows the pause popup framed in the middle of the window; the world stands
// still behind it, and Enter brings the start room back.
TEST(StartRoomOnScreen, F11PausesTheGameInAFramedPopupAndEnterGoesOn) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  // One text line and one button: a panel of 30 x 7 cells, centred in the popup view of one
  // pixel per unit and 1024 wide; its top-left corner is the window image's first texel.
  t_idb windows = {};
  ASSERT_EQ(windows.open(MORVAK_CONTENT_DIR "/image/ventanas.idb", false, true), 1);
  const uint32_t corner = texel(windows, 1, 0, 0), mark = texel(windows, 1, 1, 1);
  auto cornerAt = [](const Screenshot& s, int* x, int* y) {
    *x = 352 + (s.width - 1024) / 2;
    *y = (s.height - 70) / 2 - 10;
  };
  auto popupShown = [&](const Screenshot& s) {
    int x, y;
    cornerAt(s, &x, &y);
    return s.width > 0 && near(pixelAt(s, x, y), corner, 8) && near(pixelAt(s, x + 1, y + 1), mark, 8);
  };
  std::string before, after, walked;
  Screenshot paused, resumed;
  bool running = false;
  std::string opening;
  // Frames of 20 ms of the game's time, and each step waits for what it should show.
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", "MORVAK_FRAME_MS=20"}, true, [&](const ShownWindow& shown) {
    newGameThroughMenus(shown);
    waitWhileShown(shown, [] { return !lastViewLine().empty(); }, 120);
    // The new game's opening first, as a player plays it.
    if (!playOpening(shown)) {
      opening = "the opening's lines and the lighter worn through the bag page; last menu line: " + lastMenuLine();
      return;
    }
    waitFrames(shown, 50);
    settleViewLog();
    before = lastViewLine();
    // A key is taken when a frame sees it held; a press the program missed leaves the picture
    // as it was for many frames, and is pressed again.
    auto pressUntilPicture = [&](unsigned long key, bool popup, Screenshot& into) {
      for (int i = 0; i < 5 && shown.running(); i++) {
        shown.holdKey(key, 200);
        const long from = shown.frames();
        if (waitWhileShown(shown, [&] {
              into = shown.take();
              return popupShown(into) == popup || shown.frames() >= from + 50;
            }, 60) && popupShown(into) == popup)
          return;
      }
    };
    pressUntilPicture(XK_F11, true, paused);
    shown.holdKey(XK_Right, 1000);
    waitFrames(shown, 10);
    pressUntilPicture(XK_Return, false, resumed);
    settleViewLog();
    after = lastViewLine();
    resumed = shown.take();
    // The game goes on: Right walks the body.
    viewPlacement v{};
    parseViewLine(after, v);
    holdKeyUntil(shown, XK_Right, [&] { return viewPlace().bx > v.bx; }, 60);
    walked = lastViewLine();
    running = shown.running();
  });
  ASSERT_TRUE(opening.empty()) << "waited for " << opening << "\n" << r.err;
  ASSERT_TRUE(running) << r.err;
  viewPlacement v0{}, v1{}, v2{};
  ASSERT_TRUE(parseViewLine(before, v0)) << "view log: '" << before << "' " << r.err;
  ASSERT_TRUE(parseViewLine(after, v1)) << "view log: '" << after << "' " << r.err;
  ASSERT_TRUE(parseViewLine(walked, v2)) << "view log: '" << walked << "' " << r.err;
  EXPECT_GT(v2.bx, v1.bx) << "Right moves the body once the popup is answered";
  ASSERT_GT(paused.width, 0);
  ASSERT_GT(resumed.width, 0);
  int x, y;
  cornerAt(paused, &x, &y);
  EXPECT_TRUE(near(pixelAt(paused, x, y), corner, 24))
      << "corner at " << x << "," << y << ": " << std::hex << pixelAt(paused, x, y) << " want " << corner;
  EXPECT_TRUE(near(pixelAt(paused, x + 1, y + 1), mark, 24)) << "the corner's mark";
  EXPECT_TRUE(near(pixelAt(paused, x + 318, y + 1), mark, 24)) << "the top-right corner's mark, mirrored";
  windows.free(true);

  // The world stood still while Right was held behind the popup.
  EXPECT_EQ(v1.bx, v0.bx);
  EXPECT_EQ(v1.by, v0.by);
  EXPECT_EQ(v1.rx, 6);
  EXPECT_EQ(v1.ry, 7);

  // And the start room is back on screen, lit as before, the popup gone.
  t_idb tiles = {}, backs = {};
  ASSERT_EQ(tiles.open(MORVAK_CONTENT_DIR "/image/tiles.idb", false, true), 1);
  ASSERT_EQ(backs.open(MORVAK_CONTENT_DIR "/image/fullBackground.idb", false, true), 1);
  expectStartRoomLit(resumed, v1, tiles, backs);
  EXPECT_FALSE(popupShown(resumed)) << "the popup is gone";
  tiles.free(true);
  backs.free(true);
}

// The jointed body seen as a person sees it: after Enter the player stands, Right walks it, Up
// makes it jump, and at the wall Up climbs the ladder. In the box around the logged body the face, shirt and trouser colours of
// body 2 show by hue (the lights scale them) in the head, torso and leg bands, and the legs'
// outline changes shape when the body walks and when it is in the air.
struct figureShot {
  Screenshot shot;
  std::string line;
  int state = -1;
};

int hueOf(uint32_t c, float* saturation, int* value) {
  int r = int(c >> 16 & 255), g = int(c >> 8 & 255), b = int(c & 255);
  int mx = std::max({r, g, b}), mn = std::min({r, g, b});
  *value = mx;
  *saturation = mx ? float(mx - mn) / float(mx) : 0;
  if (mx == mn) return 0;
  float h = mx == r ? float(g - b) / float(mx - mn) : mx == g ? 2 + float(b - r) / float(mx - mn) : 4 + float(r - g) / float(mx - mn);
  int deg = int(h * 60);
  return deg < 0 ? deg + 360 : deg;
}
enum { HUE_NONE, HUE_SKIN, HUE_SHIRT, HUE_TROUSERS };
int figureHue(uint32_t c) {
  float s;
  int v;
  int h = hueOf(c, &s, &v);
  if (s < 0.15f || v < 40) return HUE_NONE;
  if (h <= 40) return HUE_SKIN;
  if (h >= 45 && h <= 70) return HUE_SHIRT;
  if (h >= 300 && h <= 345) return HUE_TROUSERS;
  return HUE_NONE;
}

struct figureBox {
  int count[4] = {};
  int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;  // the trousers' outline, room pixels
};
// The picture and the log line are a few frames apart while the body moves: the figure is
// found by its shirt near the logged place, the shirt's middle lying 36 px above the feet.
bool figureAt(const figureShot& f, viewPlacement& v, int& fx, int& fy) {
  if (!parseViewLine(f.line, v)) return false;
  long sx = 0, sy = 0, n = 0;
  for (int y = v.by - 160; y <= v.by + 80; y++)
    for (int x = v.bx - 80; x <= v.bx + 80; x++)
      if (figureHue(pixelAt(f.shot, v.px(float(x) + 0.5f), v.py(float(y) + 0.5f))) == HUE_SHIRT) sx += x, sy += y, n++;
  if (n < 10) return false;
  fx = int(sx / n);
  fy = int(sy / n) + 36;
  return true;
}
// Counts the hues in a band of room rows around the figure (room x +-32).
figureBox figureIn(const figureShot& f, int top, int bottom, bool outline) {
  viewPlacement v{};
  figureBox box;
  int bx, by;
  if (!figureAt(f, v, bx, by)) return box;
  for (int y = by + top; y <= by + bottom; y++)
    for (int x = bx - 32; x <= bx + 32; x++) {
      int h = figureHue(pixelAt(f.shot, v.px(float(x) + 0.5f), v.py(float(y) + 0.5f)));
      box.count[h]++;
      if (outline && h == HUE_TROUSERS) {
        box.x0 = std::min(box.x0, x), box.x1 = std::max(box.x1, x);
        box.y0 = std::min(box.y0, y), box.y1 = std::max(box.y1, y);
      }
    }
  return box;
}

// Counts the hues around the logged place itself (room x +-40, rows -90 .. +20).
figureBox aroundLogged(const figureShot& f) {
  viewPlacement v{};
  figureBox box;
  if (!parseViewLine(f.line, v)) return box;
  for (int y = v.by - 90; y <= v.by + 20; y++)
    for (int x = v.bx - 40; x <= v.bx + 40; x++)
      box.count[figureHue(pixelAt(f.shot, v.px(float(x) + 0.5f), v.py(float(y) + 0.5f)))]++;
  return box;
}

void keepShot(const figureShot& f, const char* name) {
  std::string keep = std::string(MORVAK_CONTENT_DIR) + "/../" + name;
  std::ofstream out(keep, std::ios::binary);
  out << "P6\n" << f.shot.width << " " << f.shot.height << "\n255\n";
  for (uint32_t px : f.shot.pixels) out.put(char(px >> 16)).put(char(px >> 8)).put(char(px));
}

TEST(StartRoomOnScreen, TheJointedPlayerStandsWalksJumpsAndClimbs) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  TempWorkDir dir;
  figureShot standing, walking, jumping, climbing;
  std::vector<figureShot> steps;
  bool running = false;
  // A picture and the view line of the frame it shows: taken again while the line changes
  // around the picture (the body moved on between them).
  auto shoot = [](const ShownWindow& shown) {
    figureShot f;
    for (int i = 0; i < 5; i++) {
      std::string before = lastViewLine();
      f.shot = shown.take();
      f.line = lastViewLine();
      if (f.line == before) break;
    }
    f.state = bodyOf(f.line).state;
    return f;
  };
  std::string opening, waited;  // what the opening stopped at; the waits that ran out
  auto stateNow = [] { return bodyOf(lastViewLine()).state; };
  auto xNow = [] { return bodyOf(lastViewLine()).x; };
  // Frames of 20 ms of the game's time: the pauses below are stretches of it, not of the clock,
  // and each step waits for what the view log says the body did.
  RunResult r = runGame({}, {"MORVAK_VIEW_LOG=1", "MORVAK_FRAME_MS=20"}, true, [&](const ShownWindow& shown) {
    newGameThroughMenus(shown);
    waitWhileShown(shown, [] { return !lastViewLine().empty(); }, 120);
    // The new game's opening first, as a player plays it.
    if (!playOpening(shown)) {
      opening = "the opening's lines and the lighter worn through the bag page; last menu line: " + lastMenuLine();
      return;
    }
    waitFrames(shown, 100);
    running = shown.running();
    standing = shoot(shown);
    shown.keyDown(XK_Right);
    waitFrames(shown, 15);
    for (int i = 0; i < 5; i++) {
      steps.push_back(shoot(shown));
      // A slow machine takes its pictures slowly: the walk stays in the lamps' light, where the
      // jump's picture is taken.
      if (xNow() > 420) break;
      waitFrames(shown, 5);
    }
    shown.keyUp(XK_Right);
    waitWhileShown(shown, [&] { return stateNow() == 0; }, 60);
    waitFrames(shown, 25);
    // Back into the lamps' light when the walk went on too far.
    if (xNow() > 520) {
      holdKeyUntil(shown, XK_Left, [&] { return xNow() <= 480; }, 60);
      waitWhileShown(shown, [&] { return stateNow() == 0; }, 60);
      waitFrames(shown, 25);
    }
    // A jump; a picture can catch the figure behind the bush or between two frames of the view
    // log, so the body lands and jumps again, as a person would.
    for (int attempt = 0; attempt < 12 && shown.running(); attempt++) {
      shown.keyDown(XK_Up);
      // The picture is taken once the view log has the body in the air.
      if (!waitWhileShown(shown, [&] { return stateNow() == 102 || stateNow() == 103; }, 30))
        waited += "\nwaited for the body in the air after Up; last view line: " + lastViewLine();
      jumping = shoot(shown);
      shown.keyUp(XK_Up);
      waitWhileShown(shown, [&] { return stateNow() == 0; }, 60);
      waitFrames(shown, 10);
      const bool inTheAir = jumping.state == 102 || jumping.state == 103;
      if (inTheAir && figureIn(jumping, -70, 2, false).count[HUE_TROUSERS] >= 20 &&
          figureIn(jumping, -48, -24, false).count[HUE_SHIRT] >= 30 && figureIn(jumping, -66, -44, false).count[HUE_SKIN] >= 10)
        break;
    }
    // Left to the wall, where the ladder stands, a few frames more against it, and up it.
    shown.keyDown(XK_Left);
    if (!waitWhileShown(shown, [&] { return xNow() <= 90; }, 120))
      waited += "\nwaited for the body at the wall (x 90 or less); last view line: " + lastViewLine();
    waitFrames(shown, 15);
    shown.keyUp(XK_Left);
    // The wall stops the body just left of the ladder's rungs (x 64 to 79): a short step right
    // puts it before them, then Up climbs. A step can come out too long or Up turn into a jump;
    // then the body settles and it tries again, as a person would.
    for (int attempt = 0; attempt < 6 && shown.running(); attempt++) {
      waitWhileShown(shown, [&] { return stateNow() == 0; }, 60);
      waitFrames(shown, 25);
      const int x = xNow();
      if (x < 62) shown.holdKey(XK_Right, 60);
      else if (x > 80) shown.holdKey(XK_Left, 60);
      waitWhileShown(shown, [&] { return stateNow() == 0; }, 60);
      waitFrames(shown, 10);
      // Once the body is on the rungs, its legs still below the torch's flame by the wall (about
      // y 396 to 410, which would cover them higher up), Up is let go: the body hangs still, so
      // the picture shows the frame the view log names.
      holdKeyUntil(shown, XK_Up, [&] {
        bodyAt b = bodyOf(lastViewLine());
        return (b.state == 104 && b.y <= 466) || (b.state != 104 && b.state != 0 && b.state != 101);  // or a jump
      }, 60);
      waitFrames(shown, 20);
      climbing = shoot(shown);
      if (climbing.state == 104) break;
    }
  });
  ASSERT_TRUE(opening.empty()) << "waited for " << opening << "\n" << r.err;
  ASSERT_TRUE(running) << r.err;
  viewPlacement v{};
  ASSERT_TRUE(parseViewLine(standing.line, v)) << "view log: '" << standing.line << "' " << r.err;
  EXPECT_EQ(standing.state, 0);
  // The widest stride of the walk.
  int widest = -1;
  for (const figureShot& f : steps) {
    figureBox b = figureIn(f, -34, 2, true);
    if (f.state == 101 && b.x1 - b.x0 > widest) {
      widest = b.x1 - b.x0;
      walking = f;
    }
  }
  ASSERT_GE(widest, 0) << "no picture of the body walking (state 101)";
  EXPECT_TRUE(jumping.state == 102 || jumping.state == 103) << "in the air: " << jumping.line << waited;
  EXPECT_EQ(climbing.state, 104) << "on the ladder: " << climbing.line << waited;

  auto legs = [](const figureBox& b) { return std::make_pair(b.x1 - b.x0, b.y1 - b.y0); };
  figureBox still = figureIn(standing, -34, 2, true);
  const struct {
    const char* what;
    const figureShot* f;
  } shots[] = {{"standing", &standing}, {"walking", &walking}, {"jumping", &jumping}};
  for (const auto& s : shots) {
    EXPECT_GE(figureIn(*s.f, -66, -44, false).count[HUE_SKIN], 10) << s.what << ": no face on the neck; " << s.f->line;
    EXPECT_GE(figureIn(*s.f, -48, -24, false).count[HUE_SHIRT], 30) << s.what << ": no shirt on the torso";
    EXPECT_GE(figureIn(*s.f, -70, 2, false).count[HUE_TROUSERS], 20) << s.what << ": no legs";
  }
  EXPECT_GE(figureIn(standing, -44, -10, false).count[HUE_SKIN], 4) << "no hands beside the body";
  // On the ladder the figure is drawn too (its back view, face set 1, is checked headless); the
  // torch's yellow flame burns beside the ladder, so the figure is not looked for by its shirt.
  EXPECT_GE(aroundLogged(climbing).count[HUE_TROUSERS], 40) << "no legs on the ladder";
  for (const figureShot* f : {&walking, &jumping}) {
    auto [w, h] = legs(figureIn(*f, -34, 2, true));
    auto [w0, h0] = legs(still);
    EXPECT_TRUE(std::abs(w - w0) >= 6 || std::abs(h - h0) >= 6)
        << (f == &walking ? "walking" : "jumping") << " legs " << w << " x " << h << ", standing " << w0 << " x " << h0;
  }
  if (HasFailure()) {
    keepShot(standing, "jointed_standing_failure.ppm");
    keepShot(walking, "jointed_walking_failure.ppm");
    keepShot(jumping, "jointed_jumping_failure.ppm");
    keepShot(climbing, "jointed_climbing_failure.ppm");
  }
}

}  // namespace
