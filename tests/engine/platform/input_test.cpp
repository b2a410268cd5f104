// The input snapshot: window messages between frames, the mouse mapping, the pad entries.
#include <cstring>
#include <vector>

#include "engine/core/clock.h"
#include "engine/platform/input.h"
#include "engine/render/view.h"
#include "tests/common/test_support.h"

namespace {
// Feeds made-up window messages through the input code and checks the per-frame state it publishes
// in the global inputState. The frame helper collects one frame's messages into the live t_input,
// then updates keyboard and mouse from it, so held, pressed and released come out as they would
// after one turn of the game loop. The mapping, hit and pad tests set their inputs directly
// instead. As inputState, renderView and the engine clock are shared, SetUp resets them before
// each test.
struct InputFixture : testing::Test {
  t_input input{};
  void SetUp() override {
    input = t_input{};
    inputState = t_inputState{};
    renderView = t_render{};
    initEngineClock();
  }
  // The messages that arrive before one frame begins, then the frame's update.
  void frame(const std::vector<t_windowMsg>& msgs) {
    // All messages go in before either update, so a down and an up in one list fall within the
    // same frame.
    for (const t_windowMsg& m : msgs) collectInputMessage(input, m);
    updateKeyboard(input);
    updateMouse(input);
  }
};
constexpr int VK_A = 65;
}  // namespace

// The up undoes the down before the update looks at the key, so neither held nor pressed shows it.
// The typed character comes as a message of its own and survives.
TEST_F(InputFixture, KeyPressedAndReleasedWithinOneFrameIsNeverHeld) {
  frame({{MSG_KEYDOWN, VK_A, 0}, {MSG_CHAR, 'a', 0}, {MSG_KEYUP, VK_A, 0}});
  EXPECT_EQ(inputState.held[KEY_VK + VK_A], 0u);
  EXPECT_EQ(inputState.pressed[KEY_VK + VK_A], 0u);
  EXPECT_EQ(inputState.held[KEY_LAST], 0u);
  EXPECT_EQ(inputState.pressed[KEY_CHAR], uint32_t('a'));
  frame({});
  EXPECT_EQ(inputState.pressed[KEY_CHAR], 0u);  // a character counts in one frame only
}

TEST_F(InputFixture, HeldKeyPressedOnceReleasedOnce) {
  frame({{MSG_KEYDOWN, 37, 0}});
  EXPECT_EQ(inputState.held[KEY_LEFT], 1u);
  EXPECT_EQ(inputState.pressed[KEY_LEFT], 1u);
  // KEY_LAST carries the code of the key that went down in this frame, here 37, and drops to 0 on
  // a mere repeat.
  EXPECT_EQ(inputState.pressed[KEY_LAST], 37u);
  // One key shows up twice: under its name and under KEY_VK plus its code.
  EXPECT_EQ(inputState.held[KEY_VK + 37], 1u);
  frame({{MSG_KEYDOWN, 37, 0}});  // key repeat
  EXPECT_EQ(inputState.held[KEY_LEFT], 1u);
  EXPECT_EQ(inputState.pressed[KEY_LEFT], 0u);
  EXPECT_EQ(inputState.pressed[KEY_LAST], 0u);
  frame({{MSG_KEYUP, 37, 0}});
  EXPECT_EQ(inputState.held[KEY_LEFT], 0u);
  EXPECT_EQ(inputState.released[KEY_LEFT], 1u);
  EXPECT_EQ(inputState.released[KEY_VK + 37], 1u);
}

TEST_F(InputFixture, NamedEntries) {
  struct Case {
    int vk;
    int entry;
  };
  const Case cases[] = {{8, KEY_BACKSPACE}, {9, KEY_TAB},   {13, KEY_ENTER}, {16, KEY_SHIFT},
                        {17, KEY_CONTROL},  {27, KEY_ESCAPE}, {32, KEY_SPACE}, {38, KEY_UP},
                        {39, KEY_RIGHT},    {40, KEY_DOWN},  {45, KEY_INSERT}, {46, KEY_DELETE},
                        {112, KEY_F1},      {123, KEY_F1 + 11}, {160, KEY_LSHIFT}, {161, KEY_RSHIFT}};
  for (const Case& c : cases) {
    // The framework calls SetUp once per test, so it is called by hand to give each key a clean
    // state.
    SetUp();
    frame({{MSG_KEYDOWN, c.vk, 0}});
    EXPECT_EQ(inputState.held[c.entry], 1u) << c.vk;
    frame({{MSG_KEYUP, c.vk, 0}});
    EXPECT_EQ(inputState.held[c.entry], 0u) << c.vk;
  }
  frame({{MSG_KEYDOWN, 17, 0}, {MSG_KEYDOWN, 18, 0}});  // alt clears control
  EXPECT_EQ(inputState.held[KEY_CONTROL], 0u);
  EXPECT_EQ(inputState.held[KEY_ALT], 1u);
}

TEST_F(InputFixture, FocusLossReleasesEverything) {
  frame({{MSG_KEYDOWN, VK_A, 0}, {MSG_LBUTTONDOWN, 0, 0}});
  ASSERT_EQ(inputState.held[KEY_VK + VK_A], 1u);
  // This clears only the live state. The published inputState still says held, and the next frame
  // turns that difference into the released flags.
  clearLiveInput(input);
  frame({});
  EXPECT_EQ(inputState.held[KEY_VK + VK_A], 0u);
  EXPECT_EQ(inputState.released[KEY_VK + VK_A], 1u);
  EXPECT_EQ(inputState.rawMouse.leftReleased, 1u);
}

TEST_F(InputFixture, ControlWithoutReleaseCountsAsReleasedAfterFiveSeconds) {
  // Nothing in frame() advances the clock, so dt stays at 1 and each frame counts as one second.
  // Control is still held after the first five frames and is let go by the seventh.
  engineClock.dt = 1.0f;
  frame({{MSG_KEYDOWN, 17, 0}});
  for (int i = 0; i < 4; i++) frame({});
  EXPECT_EQ(inputState.held[KEY_CONTROL], 1u);
  frame({});
  frame({});
  EXPECT_EQ(inputState.held[KEY_CONTROL], 0u);
}

TEST_F(InputFixture, MouseButtonsWheelAndMotion) {
  frame({{MSG_MOUSEMOVE, 10, 20}, {MSG_LBUTTONDOWN, 0, 0}, {MSG_MOUSEWHEEL, -240, 0}});
  const t_mouse& m = inputState.rawMouse;
  EXPECT_EQ(m.leftHeld, 1u);
  EXPECT_EQ(m.leftPressed, 1u);
  EXPECT_EQ(m.wheel, -240);
  EXPECT_EQ(m.moved, 1u);
  // Motion is the difference from the last frame's position: 15 - 10 = 5 and 18 - 20 = -2. The
  // wheel starts again from 0 because no wheel message came in this frame.
  frame({{MSG_MOUSEMOVE, 15, 18}, {MSG_LBUTTONUP, 0, 0}, {MSG_LBUTTONDBLCLK, 0, 0}});
  EXPECT_EQ(inputState.rawMouse.leftDouble, 1u);
  EXPECT_EQ(inputState.rawMouse.wheel, 0);
  EXPECT_FLOAT_EQ(inputState.rawMouse.dx, 5);
  EXPECT_FLOAT_EQ(inputState.rawMouse.dy, -2);
  frame({{MSG_LBUTTONUP, 0, 0}});
  EXPECT_EQ(inputState.rawMouse.leftDouble, 0u);
  EXPECT_EQ(inputState.rawMouse.leftReleased, 1u);
  EXPECT_EQ(inputState.rawMouse.moved, 0u);
}

TEST_F(InputFixture, MouseMappedIntoTheView) {
  struct Case {
    int rotate;
    int vx, vy, vw, vh;
    int rawX, rawY;
    int x, y;
  };
  // The viewport's origin is taken off and the rest scaled to the view: 1000 x 1024 / 2048 = 500,
  // and 612 - 100 = 512. Rotation turns both axes round: 1024 - 100 = 924 and 768 - 50 = 718.
  const Case cases[] = {
      {0, 0, 0, 2048, 1536, 1000, 500, 500, 250},
      {0, 100, 50, 1024, 768, 612, 434, 512, 384},
      {1, 0, 0, 1024, 768, 100, 50, 924, 718},
  };
  for (const Case& c : cases) {
    renderView = t_render{};
    renderView.viewWidth = 1024;
    renderView.viewHeight = 768;
    renderView.viewportX = c.vx;
    renderView.viewportY = c.vy;
    renderView.viewportWidth = c.vw;
    renderView.viewportHeight = c.vh;
    renderView.rotate = c.rotate;
    inputState.rawMouse.x = c.rawX;
    inputState.rawMouse.y = c.rawY;
    inputState.rawMouse.dx = 4;
    inputState.blocked = 0;
    mapMouseToView(inputState);
    EXPECT_EQ(inputState.mouse.x, c.x);
    EXPECT_EQ(inputState.mouse.y, c.y);
    // Motion is scaled like the position but without the origin: 4 becomes 2 in the 2048 wide
    // viewport, and -4 when rotated.
    EXPECT_FLOAT_EQ(inputState.mouse.dx, (c.rotate ? -4.0f : 4.0f) * 1024 / c.vw);
  }
}

TEST_F(InputFixture, ResetHidesInputUntilSnapshotRestoresIt) {
  // View and viewport are the same size, so the mapping leaves 300 as 300. Both sizes have to be
  // set, as the mapping divides by the viewport's.
  renderView.viewWidth = renderView.viewportWidth = 1024;
  renderView.viewHeight = renderView.viewportHeight = 768;
  frame({{MSG_KEYDOWN, 32, 0}, {MSG_MOUSEMOVE, 300, 200}});
  mapMouseToView(inputState);
  inputReset(inputState);
  EXPECT_EQ(inputState.held[KEY_SPACE], 0u);
  mapMouseToView(inputState);  // blocked: stays cleared
  EXPECT_EQ(inputState.mouse.x, 0);
  inputSnapshot(inputState);
  // No message or frame came in between, so the snapshot takes the key, its pressed flag included,
  // from state that the reset left alone.
  EXPECT_EQ(inputState.held[KEY_SPACE], 1u);
  EXPECT_EQ(inputState.pressed[KEY_SPACE], 1u);
  EXPECT_EQ(inputState.mouse.x, 300);
}

TEST_F(InputFixture, MouseHitAndRectangleEdges) {
  inputState.mouse.x = 100;
  inputState.mouse.y = 50;
  // The edges themselves are outside: 100 lies strictly between 99 and 101 and counts, while a
  // rectangle starting at 100 misses it.
  EXPECT_TRUE(mouseInRect(99, 49, 2, 2));
  EXPECT_FALSE(mouseInRect(100, 40, 10, 20));  // on the left edge
  EXPECT_FALSE(mouseInCenteredRect(90, 50, 10, 5));  // on the right edge
  EXPECT_TRUE(mouseInCenteredRect(100, 50, 1, 1));

  inputState.mouse.leftPressed = 1;
  EXPECT_TRUE(mouseHit(100, 50, 10, 10, false, false));
  EXPECT_FALSE(mouseHit(100, 50, 10, 10, true, false));
  inputState.mouse.leftPressed = 0;
  inputState.mouse.leftHeld = 1;
  // The last flag lets a held button count as a hit, but only together with shift. Without shift a
  // fresh press is needed.
  EXPECT_FALSE(mouseHit(100, 50, 10, 10, false, true));
  inputState.held[KEY_SHIFT] = 1;
  EXPECT_TRUE(mouseHit(100, 50, 10, 10, false, true));  // every frame while held with shift
  EXPECT_FALSE(mouseHit(100, 50, 10, 10, false, false));
  EXPECT_FALSE(mouseHit(300, 50, 10, 10, false, true));
}

TEST(PadEntries, OrderDeadZoneAndSurplus) {
  t_pad pad{};
  // 8 is left and 1 is up in SDL's hat bits, so the first and the fourth entry come on.
  uint8_t hats[] = {8 | 1};
  // The dead zone includes its limit: -0.4 is still at rest, -0.41 is not.
  float axes[] = {-0.4f, -0.41f, 0.5f, 0.0f};
  uint8_t buttons[10] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  fillPadEntries(pad, hats, 1, axes, 4, buttons, 10);
  // Each hat takes four entries and each axis two, so the buttons start at 4 + 4 x 2 = 12. The
  // third axis, at +0.5, sets its positive entry, 9.
  const uint8_t expected[] = {1, 0, 0, 1,  // hat: left, right, down, up
                              0, 0, 1, 0, 0, 1, 0, 0,  // axes: negative, positive
                              1, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  for (int i = 0; i < int(sizeof expected); i++) EXPECT_EQ(pad.active[i], expected[i]) << i;
  EXPECT_FLOAT_EQ(pad.analog[6], -0.41f);
  // Both entries of an axis carry the same signed value, even the one that is not active.
  EXPECT_FLOAT_EQ(pad.analog[7], -0.41f);
  for (int i = int(sizeof expected); i < MAX_PAD_BUTTONS; i++) EXPECT_EQ(pad.active[i], 0) << i;

  // More hats and axes than the record holds: the surplus is left out, nothing fatal.
  uint8_t manyHats[9] = {1, 1, 1, 1, 1, 1, 1, 1, 2};
  float manyAxes[3] = {1, 1, 1};
  fillPadEntries(pad, manyHats, 9, manyAxes, 3, buttons, 10);
  // Eight hats of four entries fill all 32, each with only up set, the fourth of its group. The
  // ninth hat, the axes and the buttons find no room, and what the first call left is overwritten.
  for (int i = 0; i < MAX_PAD_BUTTONS; i++) EXPECT_EQ(pad.active[i], i % 4 == 3) << i;
}

TEST(PadMap, Defaults) {
  padMap map;
  const uint8_t expected[MAX_PAD_BUTTONS] = {14, 15, 16, 17, 18, 9,  19, 8,  0,  1,  3,
                                             2,  6,  7,  4,  5,  10, 11, 12, 13, 22, 23,
                                             20, 21, 24, 25, 26, 27, 28, 29, 30, 31};
  // The defaults use each number from 0 to 31 exactly once, so no two entries share a target.
  EXPECT_EQ(std::memcmp(map.entry, expected, sizeof expected), 0);
}
