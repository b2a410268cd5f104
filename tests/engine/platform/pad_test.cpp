// The gamepad through SDL virtual joysticks. The pad is opened once per run, so every case
// runs in a child process of its own.
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "engine/core/error.h"
#include "engine/platform/input.h"
#include "engine/platform/virtual_pad.h"
#include "engine/platform/window.h"
#include "tests/common/test_support.h"

namespace {
// Runs body in a child; the child exits 0 when every check held, else prints what failed.
#define CHECK_IN_CHILD(cond)                                      \
  do {                                                            \
    if (!(cond)) {                                                \
      std::fprintf(stderr, "check failed: %s\n", #cond);          \
      std::_Exit(1);                                              \
    }                                                             \
  } while (0)

void inChild(const std::function<void()>& body) {
  // The child is a fresh run of this program: after its window tests SDL has threads and state
  // of its own, which a forked copy inherits half made.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        body();
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "");
}

void openPad(int axes, int buttons, int hats) {
  CHECK_IN_CHILD(attachVirtualPad(axes, buttons, hats) >= 0);
  initJoystick(gameWindow.input);
}

void readPad() { updatePad(gameWindow.input); }
}  // namespace

TEST(PadDeath, SuitablePadIsOpenedAndRead) {
  inChild([] {
    openPad(4, 10, 1);
    CHECK_IN_CHILD(gameWindow.input.previousPad.present == 1);
    readPad();
    CHECK_IN_CHILD(inputState.padHeld.present == 1);
    setVirtualPadAxis(0, -13500);  // -0.41: past the dead zone
    setVirtualPadAxis(1, -13000);  // -0.397: inside it
    setVirtualPadButton(0, 1);
    readPad();
    // hat entries 0..3, axis 0 entries 4, 5, axis 1 entries 6, 7, buttons from 12
    CHECK_IN_CHILD(inputState.padHeld.active[4] == 1);
    CHECK_IN_CHILD(inputState.padPressed.active[4] == 1);
    CHECK_IN_CHILD(inputState.padHeld.active[6] == 0);
    CHECK_IN_CHILD(inputState.padHeld.analog[4] < -0.41f + 0.001f);
    CHECK_IN_CHILD(inputState.padHeld.active[12] == 1);
    readPad();
    CHECK_IN_CHILD(inputState.padHeld.active[12] == 1);
    CHECK_IN_CHILD(inputState.padPressed.active[12] == 0);
    setVirtualPadButton(0, 0);
    readPad();
    CHECK_IN_CHILD(inputState.padReleased.active[12] == 1);
    CHECK_IN_CHILD(inputState.padHeld.active[12] == 0);
  });
}

TEST(PadDeath, HatDirections) {
  inChild([] {
    openPad(4, 10, 1);
    struct Case {
      int bits;
      int left, right, down, up;
    };
    const Case cases[] = {{8, 1, 0, 0, 0}, {2, 0, 1, 0, 0}, {4, 0, 0, 1, 0},
                          {1, 0, 0, 0, 1}, {9, 1, 0, 0, 1}, {0, 0, 0, 0, 0}};
    for (const Case& c : cases) {
      setVirtualPadHat(0, c.bits);
      readPad();
      const uint8_t* a = inputState.padHeld.active;
      CHECK_IN_CHILD(a[0] == c.left && a[1] == c.right && a[2] == c.down && a[3] == c.up);
    }
  });
}

TEST(PadDeath, TooFewAxesIsNeverOpened) {
  inChild([] {
    openPad(2, 10, 1);
    CHECK_IN_CHILD(gameWindow.input.previousPad.present == 0);
    CHECK_IN_CHILD(gameWindow.input.padHandle == nullptr);
    readPad();  // no pad: nothing read, nothing fatal
  });
}

TEST(PadDeath, NoHatIsNeverOpened) {
  inChild([] {
    openPad(4, 12, 0);
    CHECK_IN_CHILD(gameWindow.input.previousPad.present == 0);
  });
}

TEST(PadDeath, SecondInitExitsWith255) {
  EXPECT_EXIT(
      {
        removeAppErrorThrow();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        initJoystick(gameWindow.input);
        initJoystick(gameWindow.input);
      },
      testing::ExitedWithCode(255), "");
}
