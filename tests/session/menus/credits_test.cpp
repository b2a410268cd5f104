// The scrolling-text screen headless: the script's layout from its dictionary, the scroll's
// range, the closing fade and the scripts that lack their ends or name images that are not there.
#include <algorithm>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/platform/input.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "engine/platform/window.h"
#include "engine/text/dictio.h"
#include "game/session/menus/credits.h"
#include "game/session/shell/config.h"
#include "game/session/loop/game.h"
#include "game/session/shell/resources.h"
#include "tests/common/test_support.h"

namespace {

// Plays the scrolling-text screen without a window, on a made-up image set and scripts written to
// a temporary dictionary file. A test loads a script, starts the screen on its set and then either
// calls the text drawer for the layout's height and boxes or runs frames with a chosen time step.
// The screen, its fade, the input and the image set are globals, so the fixture resets or saves
// them before each test and puts them back after it. The script has to be loaded before the screen
// starts.
struct Credits : ::testing::Test {
  TempWorkDir dir;
  // The global image set as it was before the test, put back in TearDown because the fixture's own
  // images end with it.
  t_idb* keptImages = nullptr;
  t_idb images{};
  t_render savedView;
  std::vector<t_img> imgs;
  void SetUp() override {
    setConfigDefaults(&config);
    savedView = renderView;
    gameWindow.width = 1024;
    gameWindow.height = 768;
    renderView.screenWidth = 1024;
    renderView.screenHeight = 768;
    setView(0, 0, 1024, 768);
    inputReset(inputState);
    creditsScreen = t_credits{};
    screenFade.init();
    // Four parchment images: the end, the body, the foot and a 100-pixel picture.
    imgs.assign(4, t_img{});
    const int heights[4] = {80, 460, 120, 100};
    for (int i = 0; i < 4; i++) {
      imgs[size_t(i)].left = imgs[size_t(i)].top = 0;
      imgs[size_t(i)].right = i == 3 ? 200 : 1024;
      imgs[size_t(i)].bottom = heights[i];
    }
    // The set points straight into the vector, so the vector must not grow or be reassigned after
    // this.
    images.imgs.list = imgs.data();
    images.imgs.count = 4;
    keptImages = pergaminoImages;
    pergaminoImages = &images;
  }
  void TearDown() override {
    languageDictios[DICTIO_PERGAMINO_CREDITS].free();
    dictioChangelog.free();
    pergaminoImages = keptImages;
    // Runs while the fixture's images still exist, since sprites queued by the frames may refer to
    // them.
    flushPendingSprites();
    renderView = savedView;
    gameWindow.width = gameWindow.height = 0;
    creditsScreen = t_credits{};
    inputReset(inputState);
    screenFade.init();
  }
  // Loads a script into the set's dictionary.
  static void script(int set, const std::vector<std::string>& lines) {
    std::string text = "; a script\n";
    // The keys are numbered from 0 in the order of the lines, which is the order the layout reads
    // them in.
    for (size_t i = 0; i < lines.size(); i++) text += "K_" + std::to_string(i) + " " + lines[i] + "\n";
    writeFileBytes("script.txt", text);
    // A failed assertion leaves just this helper, not the test that called it.
    ASSERT_EQ(creditsDictionary(set)->init("script.txt", 0), 1);
  }
  // One update with a given time step. At the default of 0.05 s, twenty calls are one second,
  // which the frame counts below rely on.
  static void frame(float dt = 0.05f) {
    engineClock.dt = dt;
    updateCredits(&creditsScreen);
  }
};

std::vector<std::string> names(int n) {
  std::vector<std::string> v;
  for (int i = 0; i < n; i++) v.push_back("Name " + std::to_string(i));
  return v;
}

TEST_F(Credits, TheScriptLaysOutItsBoxesAndPictureAndSetTwoUsesItsOwnLinesAndScale) {
  std::vector<std::string> s = {"PC_TEXT", "Title", "IMAGE", "3", "TEXT LOOP"};
  for (auto& n : names(3)) s.push_back(n);
  for (auto& l : {"TEXT LOOP END", "TEXT", "Thanks", "END", "TEXT", "after the end"}) s.push_back(l);
  script(1, s);
  startCredits(&creditsScreen, 1);
  // Title 32 + 30, picture 30 + 100 + 30, three loop lines of 16 and 15 after them, closing text
  // 32 + 30: 347 in all. The text after END adds nothing.
  EXPECT_EQ(drawCreditsText(&creditsScreen, 0), 32 + 30 + 30 + 100 + 30 + 3 * 16 + 15 + 32 + 30);
  // The title, the picture, three names and the closing text; the keywords and the line after END
  // make no box.
  ASSERT_EQ(creditsScreen.boxCount, 6);
  EXPECT_EQ(creditsScreen.boxes[1].image, 3);
  // The title takes 62 and the space above the picture 30, so the picture starts at 92.
  EXPECT_FLOAT_EQ(creditsScreen.boxes[1].y, 92);
  EXPECT_FLOAT_EQ(creditsScreen.boxes[3].y - creditsScreen.boxes[2].y, 16);
  EXPECT_FLOAT_EQ(creditsScreen.boxes[5].lineHeight, 32);
  script(2, {"PC_TEXT", "Version", "TEXT LOOP", "a", "b", "TEXT LOOP END", "END"});
  startCredits(&creditsScreen, 2);
  // Set 2 uses 26 for titles and loop lines alike. The text is drawn from 10 here, and that start
  // is not part of the height returned.
  EXPECT_EQ(drawCreditsText(&creditsScreen, 10), 26 + 30 + 2 * 26 + 15);
  ASSERT_EQ(creditsScreen.boxCount, 3);
  EXPECT_FLOAT_EQ(creditsScreen.boxes[2].y - creditsScreen.boxes[1].y, 26);
  EXPECT_FLOAT_EQ(creditsScreen.boxes[0].lineHeight, 26);
  EXPECT_FLOAT_EQ(creditsScreen.fontScale, 0.7f);
  // Other sets open nothing.
  creditsScreen.set = 0;
  startCredits(&creditsScreen, 3);
  EXPECT_EQ(creditsScreen.set, 0);
  EXPECT_EQ(updateCredits(&creditsScreen), 0);
}

TEST_F(Credits, AScriptWithoutItsEndsStopsAtTheLastLineAndAnImageNotThereIsPassedOver) {
  // Each case gives the height and the number of boxes left. A picture that can't be found still
  // takes the 30 above it, but has no height, no space below and no box: 30 + 62 = 92 for image
  // 999. An IMAGE without a following line adds nothing at all.
  struct Case { const char* what; std::vector<std::string> lines; int height; int boxes; } cases[] = {
      {"no END", {"TEXT", "one", "TEXT", "two"}, 2 * (32 + 30), 2},
      {"no TEXT LOOP END", {"TEXT LOOP", "a", "b", "c"}, 3 * 16 + 15, 3},
      {"IMAGE 999", {"IMAGE", "999", "TEXT", "x", "END"}, 30 + 32 + 30, 1},
      {"IMAGE not a number", {"IMAGE", "three", "END"}, 30, 0},
      {"IMAGE as the last line", {"TEXT", "x", "IMAGE"}, 32 + 30, 1},
  };
  for (const Case& c : cases) {
    script(1, c.lines);
    startCredits(&creditsScreen, 1);
    EXPECT_EQ(drawCreditsText(&creditsScreen, 0), c.height) << c.what;
    EXPECT_EQ(creditsScreen.boxCount, c.boxes) << c.what;
  }
}

TEST_F(Credits, ScrollingKeepsWithinItsRangeAndAShortScriptStaysAtTheTop) {
  std::vector<std::string> s = {"TEXT LOOP"};
  for (auto& n : names(50)) s.push_back(n);
  s.push_back("TEXT LOOP END");
  s.push_back("END");
  script(1, s);
  startCredits(&creditsScreen, 1);
  // The height is worked out during an update, so one frame has to run before it can be read.
  frame();
  ASSERT_EQ(creditsScreen.height, 50 * 16 + 15);
  const int down = config.keys[1], up = config.keys[0];
  inputState.held[KEY_VK + down] = 1;
  for (int i = 0; i < 400; i++) frame();
  // Scrolling down makes the value negative and stops when 200 pixels of text are left: 200 - 815
  // = -615. The 400 frames are 20 s, far more than it takes.
  EXPECT_FLOAT_EQ(creditsScreen.scroll, 200.0f - float(creditsScreen.height));
  inputState.held[KEY_VK + down] = 0;
  inputState.held[KEY_VK + up] = 1;
  frame(1.0f);
  // One second of the key moves the text by 100 pixels, from -615 to -515.
  EXPECT_FLOAT_EQ(creditsScreen.scroll, 300.0f - float(creditsScreen.height));
  for (int i = 0; i < 400; i++) frame();
  EXPECT_FLOAT_EQ(creditsScreen.scroll, 0);
  inputState.held[KEY_VK + up] = 0;
  // The wheel and a drag with the left button held.
  inputState.mouse.wheel = -120;
  frame(0.1f);
  // The wheel's value is added as it is, without the time step: 0.1 s still gives the full -120.
  EXPECT_FLOAT_EQ(creditsScreen.scroll, -120);
  inputState.mouse.wheel = 0;
  inputState.mouse.leftHeld = 1;
  inputState.mouse.dy = -30;
  frame();
  // A drag follows the mouse pixel for pixel, so -30 goes on top of the -120.
  EXPECT_FLOAT_EQ(creditsScreen.scroll, -150);
  inputState.mouse.leftHeld = 0;
  inputState.mouse.dy = 0;

  script(1, {"TEXT LOOP", "a", "b", "c", "d", "e", "f", "g", "TEXT LOOP END", "END"});
  startCredits(&creditsScreen, 1);
  frame();
  ASSERT_EQ(creditsScreen.height, 7 * 16 + 15);
  inputState.held[KEY_VK + down] = 1;
  for (int i = 0; i < 20; i++) frame();
  // With a height of 127 the lower limit would be 200 - 127 = 73, above the top, so the text has
  // to stay at 0.
  EXPECT_FLOAT_EQ(creditsScreen.scroll, 0) << "a 127-pixel script has nothing to scroll";
  inputState.held[KEY_VK + down] = 0;
}

TEST_F(Credits, TheScriptRollsUpByItselfAfterAMomentUntilThePlayerScrolls) {
  std::vector<std::string> s = {"TEXT LOOP"};
  for (auto& n : names(50)) s.push_back(n);
  s.push_back("TEXT LOOP END");
  s.push_back("END");
  script(1, s);
  startCredits(&creditsScreen, 1);
  for (int i = 0; i < 40; i++) frame();  // two seconds to read the top
  EXPECT_FLOAT_EQ(creditsScreen.scroll, 0);
  for (int i = 0; i < 40; i++) frame();
  const float rolled = creditsScreen.scroll;
  // A range and not a value, because the test fixes just a slow roll: 20 to 40 pixels in these two
  // seconds, against 200 with the key held.
  EXPECT_LT(rolled, -20.0f);
  EXPECT_GT(rolled, -40.0f);
  // Once the player scrolls, the script stands where the player leaves it.
  inputState.held[KEY_VK + config.keys[0]] = 1;
  frame(0.1f);
  inputState.held[KEY_VK + config.keys[0]] = 0;
  const float left = creditsScreen.scroll;
  // A tenth of a second of the up key is worth 10 pixels, and the top at 0 limits it.
  EXPECT_FLOAT_EQ(left, std::min(0.0f, rolled + 10));
  for (int i = 0; i < 40; i++) frame();
  EXPECT_FLOAT_EQ(creditsScreen.scroll, left);
  // Rolling by itself stops at the script's end.
  startCredits(&creditsScreen, 1);
  // Fifty seconds, enough for the slow roll to cover the 615 pixels to the end.
  for (int i = 0; i < 1000; i++) frame();
  EXPECT_FLOAT_EQ(creditsScreen.scroll, 200.0f - float(creditsScreen.height));
}

// Closing fades to black before the screen goes, quickly (a quarter of a second): the title
// comes back at once and takes the player's next keys.
TEST_F(Credits, ClosingWaitsForAQuickOpaqueFadeBeforeTheScreenGoes) {
  script(1, {"TEXT", "x", "END"});
  startCredits(&creditsScreen, 1);
  frame();
  EXPECT_EQ(creditsScreen.state, 1);
  // Ten seconds let the opening fade finish, so that the fade measured below is the closing one
  // alone.
  for (int i = 0; i < 200; i++) frame();
  EXPECT_TRUE(screenFade.isClear());
  inputState.pressed[KEY_ESCAPE] = 1;
  frame();
  inputState.pressed[KEY_ESCAPE] = 0;
  EXPECT_EQ(creditsScreen.state, 2);
  int frames = 0;
  // The limit of 400 frames keeps a screen that doesn't close from hanging the test.
  while (creditsScreen.set != 0 && frames < 400) {
    frame();
    frames++;
  }
  EXPECT_EQ(creditsScreen.set, 0);
  // At 0.05 s a frame, a quarter of a second is 5 frames; 3 to 7 leaves room for the frames at
  // both ends.
  EXPECT_GE(frames, 3) << "the screen went before the fade was black";
  EXPECT_LE(frames, 7) << "the closing fade keeps the screen black for " << float(frames) * 0.05f << " s";
  EXPECT_TRUE(screenFade.isOpaque());
  // The fade is still black when the screen goes, but already aims at clear, so the title appears
  // out of the black.
  EXPECT_EQ(screenFade.target, 0) << "then fades back to clear";
  // A speed of 4 per second crosses the whole range in 1/4 s, the time the frame count checks.
  EXPECT_FLOAT_EQ(screenFade.speed, 4.0f);
}

}  // namespace
