// The pad wizard of page 553 over an SDL virtual pad. The pad is opened once per run, so every
// case runs in a child process of its own, in a working folder of its own that takes the
// configuration file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "engine/files/file.h"
#include "engine/platform/input.h"
#include "engine/platform/virtual_pad.h"
#include "engine/platform/window.h"
#include "game/session/menus/page_drawers.h"
#include "game/session/shell/config.h"
#include "tests/common/test_support.h"

namespace {
#define CHECK_IN_CHILD(cond)                                      \
  do {                                                            \
    if (!(cond)) {                                                \
      std::fprintf(stderr, "check failed: %s\n", #cond);          \
      std::_Exit(1);                                              \
    }                                                             \
  } while (0)

void inChild(const std::function<void()>& body) {
  EXPECT_EXIT(
      {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setConfigDefaults(&config);
        configPadMap.setDefaults();
        CHECK_IN_CHILD(attachVirtualPad(4, 16, 1) >= 0);
        initJoystick(gameWindow.input);
        body();
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "");
}

// Pad entries: hats 0..3, four axes 4..11, buttons from 12.
constexpr int FIRST_BUTTON_ENTRY = 12;
constexpr float FRAME = 0.1f;

// Holds a virtual button for a number of frames of 0.1 s, the wizard stepping each frame.
void hold(int button, int frames) {
  setVirtualPadButton(button, 1);
  for (int f = 0; f < frames; f++) {
    updatePad(gameWindow.input);
    stepPadWizard(FRAME, 0);
  }
  setVirtualPadButton(button, 0);
  updatePad(gameWindow.input);
  stepPadWizard(FRAME, 0);
}
}  // namespace

TEST(PadWizardDeath, HeldHalfASecondAssignsAndTheSameButtonDoesNotAssignTheNextStep) {
  TempWorkDir dir;
  inChild([] {
    resetPadWizard();
    CHECK_IN_CHILD(padWizard.lastAssigned == -1);
    hold(0, 4);  // 0.4 s
    CHECK_IN_CHILD(padWizard.step == 0);
    hold(0, 6);
    CHECK_IN_CHILD(padWizard.step == 1);
    CHECK_IN_CHILD(padWizard.map[PAD_WIZARD_ORDER[0]] == FIRST_BUTTON_ENTRY);
    hold(0, 20);  // the button just assigned, held long
    CHECK_IN_CHILD(padWizard.step == 1);
    hold(1, 6);
    CHECK_IN_CHILD(padWizard.step == 2);
    CHECK_IN_CHILD(padWizard.map[PAD_WIZARD_ORDER[1]] == FIRST_BUTTON_ENTRY + 1);
  });
}

TEST(PadWizardDeath, TheSkipKeyAdvancesWithoutAssigning) {
  TempWorkDir dir;
  inChild([] {
    resetPadWizard();
    const uint8_t before = padWizard.map[PAD_WIZARD_ORDER[0]];
    stepPadWizard(FRAME, 1);
    CHECK_IN_CHILD(padWizard.step == 1);
    CHECK_IN_CHILD(padWizard.map[PAD_WIZARD_ORDER[0]] == before);
    CHECK_IN_CHILD(padWizard.lastAssigned == -1);
  });
}

TEST(PadWizardDeath, TwentyTwoStepsSaveTheMapAndLeavingEarlyKeepsTheOldOne) {
  TempWorkDir dir;
  inChild([] {
    padMap old = configPadMap;
    resetPadWizard();
    for (int step = 0; step < 5; step++) hold(step % 2, 6);
    CHECK_IN_CHILD(padWizard.step == 5);
    // Closed at step 5: nothing reached the configuration, and the next opening starts over.
    CHECK_IN_CHILD(std::memcmp(configPadMap.entry, old.entry, sizeof old.entry) == 0);
    resetPadWizard();
    CHECK_IN_CHILD(padWizard.step == 0);

    uint8_t want[MAX_PAD_BUTTONS];
    std::memcpy(want, old.entry, sizeof want);
    for (int step = 0; step < PAD_WIZARD_STEPS; step++) {
      want[PAD_WIZARD_ORDER[step]] = uint8_t(FIRST_BUTTON_ENTRY + step % 2);
      hold(step % 2, 6);
    }
    CHECK_IN_CHILD(std::memcmp(configPadMap.entry, want, sizeof want) == 0);
    // The file holds it.
    configPadMap.setDefaults();
    loadConfig(&config);
    CHECK_IN_CHILD(std::memcmp(configPadMap.entry, want, sizeof want) == 0);
    CHECK_IN_CHILD(fileExists("config.cfg"));
  });
}
