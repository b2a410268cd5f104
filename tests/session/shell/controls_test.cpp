// The game controls: shortcuts, pad combinations, auto-repeat, the open chat and the pad-in-use
// flag, driven through the input snapshot.
#include <cstring>

#include "engine/platform/input.h"
#include "game/session/editors/editor.h"
#include "game/session/hud/hud_services.h"
#include "game/session/shell/config.h"
#include "game/session/shell/controls.h"
#include "game/session/loop/game.h"
#include "game/session/shell/game_view.h"
#include "game/session/shell/resources.h"
#include "tests/common/test_support.h"

namespace {
struct ControlsTest : testing::Test {
  t_gameControls c = {};
  void SetUp() override {
    std::memset(&inputState, 0, sizeof inputState);
    languageIndex = 1;
    setConfigDefaults(&config);
    gameControls = {};
    menuRepeatTimer = 0;
    mapScreenOpen = viewMenuOpen = chatOpen = hudPauseClick = hudBackClick = 0;
    viewCanAct = 1;
    editModeWorld = 0;
    gEditor.running = 0;
    gameDt = 0.02f;
  }
  // The editor's flag freezes every later game tick of this program's tests.
  void TearDown() override { gEditor.running = 0; }
  // A new frame: nothing pressed, held keys and pad entries stay held.
  static void frame() {
    std::memset(inputState.pressed, 0, sizeof inputState.pressed);
    std::memset(&inputState.padPressed, 0, sizeof inputState.padPressed);
    inputState.mouse.moved = 0;
  }
  static void pressKey(int vk) {
    inputState.pressed[KEY_VK + vk] = inputState.held[KEY_VK + vk] = 1;
    inputState.pressed[KEY_LAST] = uint32_t(vk);
  }
  static void releaseKey(int vk) { inputState.held[KEY_VK + vk] = 0; }
  static void holdSlot(int n) { inputState.padHeld.active[configPadMap.entry[n]] = 1; }
  static void releaseSlot(int n) { inputState.padHeld.active[configPadMap.entry[n]] = 0; }
  static void pressSlot(int n) {
    holdSlot(n);
    inputState.padPressed.active[configPadMap.entry[n]] = 1;
  }
};
}  // namespace

TEST_F(ControlsTest, ShortcutCodes) {
  struct Case {
    const char* what;
    int vk;
    uint32_t quickSlot;
    int shift, control, editMode;
    int code;
  } cases[] = {
      {"unbound letter J", 74, 0, 0, 0, 0, 39},
      {"J with shift", 74, 0, 1, 0, 0, 139},
      {"J with control", 74, 0, 0, 1, 0, 239},
      {"J with shift and control", 74, 0, 1, 1, 0, 139},
      {"J while editing", 74, 0, 0, 0, 1, 1039},
      {"bound letter M (map)", 'M', 0, 0, 0, 0, 0},
      {"bound letter T (chat)", 'T', 0, 1, 0, 0, 0},
      {"digit 5", '5', 0, 0, 0, 0, 25},
      {"numeric-pad 5", 101, 0, 0, 0, 0, 25},
      {"digit 5 with the quick-slot word", '5', 1, 0, 0, 0, 0},
      {"numeric-pad 5 with the quick-slot word", 101, 1, 0, 0, 0, 0},
      {"letter with the quick-slot word", 74, 1, 0, 0, 0, 39},
      {"F1 is no shortcut", 112, 0, 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::memset(&inputState, 0, sizeof inputState);
    pressKey(k.vk);
    inputState.held[KEY_SHIFT] = uint32_t(k.shift);
    inputState.held[KEY_CONTROL] = uint32_t(k.control);
    editModeWorld = uint32_t(k.editMode);
    computeShortcut(&c, k.quickSlot);
    EXPECT_EQ(c.shortcutCode, k.code);
  }
  // A shortcut takes the frame's map key away; an unbound letter does not touch it otherwise.
  std::memset(&inputState, 0, sizeof inputState);
  editModeWorld = 0;
  pressKey(74);
  inputState.padPressed.active[*config.pads[8].entry] = 1;  // the map binding's pad button
  updateControls(&c, 0);
  EXPECT_EQ(c.shortcutCode, 39);
  EXPECT_EQ(c.mapKey, 0);
}

TEST_F(ControlsTest, PadCombinations) {
  struct Case {
    int held1, held2;  // slots held as modifiers (-1 none)
    int pressed;
    int combo;
  } cases[] = {
      {6, -1, 3, 1}, {6, -1, 2, 2}, {6, -1, 1, 3}, {6, -1, 0, 4}, {4, -1, 3, 5}, {4, -1, 0, 8},
      {6, 4, 3, 9},  {6, 4, 2, 10}, {6, 4, 0, 12}, {-1, -1, 2, 0}, {5, -1, 2, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.held1 << "+" << k.held2 << " " << k.pressed);
    std::memset(&inputState, 0, sizeof inputState);
    if (k.held1 >= 0) holdSlot(k.held1);
    if (k.held2 >= 0) holdSlot(k.held2);
    pressSlot(k.pressed);
    readPadCombo(&c);
    EXPECT_EQ(c.padCombo, k.combo);
  }
  // Two buttons at once: the lower-numbered slot's rule comes later and wins.
  std::memset(&inputState, 0, sizeof inputState);
  holdSlot(6);
  pressSlot(3);
  pressSlot(1);
  readPadCombo(&c);
  EXPECT_EQ(c.padCombo, 3);
}

TEST_F(ControlsTest, ComboClearsTheKeysItWouldOtherwiseFire) {
  // The keyboard keys of back, map and binding 6 fire in the same frame as the combination.
  holdSlot(6);
  pressSlot(2);
  pressKey(27);      // escape: back
  pressKey('M');     // binding 9: map
  pressKey(9);       // binding 6: tab
  pressKey('F');     // binding 22
  inputState.pressed[KEY_ESCAPE] = inputState.pressed[KEY_BACKSPACE] = 1;
  inputState.pressed[KEY_LAST] = 0;
  updateControls(&c, 0);
  EXPECT_EQ(c.padCombo, 2);
  EXPECT_EQ(c.backKey, 0);
  EXPECT_EQ(c.menuErase, 0);
  EXPECT_EQ(c.mapKey, 0);
  EXPECT_EQ(c.binding6Key, 0);
  EXPECT_EQ(c.binding22Key, 0);
  EXPECT_EQ(c.skipKey, 1);

  releaseSlot(6);
  frame();
  pressKey(27);
  pressKey('M');
  pressKey(9);
  inputState.pressed[KEY_ESCAPE] = 1;
  inputState.pressed[KEY_LAST] = 0;
  updateControls(&c, 0);
  EXPECT_EQ(c.padCombo, 0);
  EXPECT_EQ(c.backKey, 1);
  EXPECT_EQ(c.mapKey, 1);
  EXPECT_EQ(c.binding6Key, 1);
  inputState.held[KEY_SHIFT] = 1;
  updateControls(&c, 0);
  EXPECT_EQ(c.binding6Key, 0);
  EXPECT_EQ(c.binding6ShiftKey, 1);
}

TEST_F(ControlsTest, HeldDirectionRepeatsAfterTheFirstDelayThenEveryShortStep) {
  // Frame 0 presses up; with 0.125 s frames it repeats at frame 4 (0.4 s), then at every frame.
  gameDt = 0.125f;
  pressKey(38);
  std::string fired;
  for (int f = 0; f < 7; f++) {
    if (f > 0) frame();
    updateControls(&c, 0);
    fired += c.menuUp ? '1' : '0';
    EXPECT_EQ(c.menuDown, 0);
  }
  EXPECT_EQ(fired, "1000111");
  // With 0.02 s frames the 0.03 s step fires every second frame.
  gameDt = 0.02f;
  fired.clear();
  for (int f = 0; f < 6; f++) {
    frame();
    updateControls(&c, 0);
    fired += c.menuUp ? '1' : '0';
  }
  EXPECT_EQ(fired, "010101");
  // Released: nothing more.
  releaseKey(38);
  frame();
  updateControls(&c, 0);
  EXPECT_EQ(c.menuUp, 0);
}

TEST_F(ControlsTest, PadDirectionRepeatsAndAModifierStopsIt) {
  gameDt = 0.25f;
  pressSlot(11);  // a down slot
  updateControls(&c, 0);
  EXPECT_EQ(c.menuDown, 1);
  frame();
  updateControls(&c, 0);
  EXPECT_EQ(c.menuDown, 0);
  holdSlot(4);
  for (int f = 0; f < 4; f++) {
    frame();
    updateControls(&c, 0);
    EXPECT_EQ(c.menuDown, 0) << f;
  }
  releaseSlot(4);
  frame();
  updateControls(&c, 0);
  EXPECT_EQ(c.menuDown, 1);
}

TEST_F(ControlsTest, OpenChatKeepsPagingMapPauseAndZoom) {
  pressKey('I');  // binding 10: first page key
  pressKey('M');  // map
  pressKey(122);  // pause
  pressKey('Z');  // zoom
  inputState.pressed[KEY_LAST] = 0;
  updateControls(&c, 0);
  EXPECT_EQ(c.pageKeys[0], 1);
  EXPECT_EQ(c.mapKey, 1);
  EXPECT_EQ(c.pauseKey, 1);
  EXPECT_EQ(c.zoomKey, 1);

  // The chat opens: pressing nothing keeps the four as they were.
  chatOpen = 1;
  std::memset(&inputState, 0, sizeof inputState);
  updateControls(&c, 0);
  EXPECT_EQ(c.pageKeys[0], 1);
  EXPECT_EQ(c.mapKey, 1);
  EXPECT_EQ(c.pauseKey, 1);
  EXPECT_EQ(c.zoomKey, 1);

  // Escape in the chat is neither back nor skip, unless the HUD button or the pad says so (a
  // kept page key would clear back, so start from a clear record).
  c = {};
  inputState.pressed[KEY_ESCAPE] = 1;
  updateControls(&c, 0);
  EXPECT_EQ(c.backKey, 0);
  EXPECT_EQ(c.skipKey, 0);
  hudBackClick = 1;
  updateControls(&c, 0);
  EXPECT_EQ(c.backKey, 1);
  hudBackClick = 0;
  holdSlot(0);
  holdSlot(1);
  updateControls(&c, 0);
  EXPECT_EQ(c.skipKey, 1);

  chatOpen = 0;
  c.pageKeys[0] = c.mapKey = c.pauseKey = c.zoomKey = 1;
  std::memset(&inputState, 0, sizeof inputState);
  updateControls(&c, 0);
  EXPECT_EQ(c.pageKeys[0], 0);
  EXPECT_EQ(c.mapKey, 0);
  EXPECT_EQ(c.pauseKey, 0);
  EXPECT_EQ(c.zoomKey, 0);
}

TEST_F(ControlsTest, PageKeysNeedTheCharacterAndBlockMenuKeys) {
  pressKey('I');
  pressKey(13);  // accept
  inputState.pressed[KEY_LAST] = 0;
  updateControls(&c, 0);
  EXPECT_EQ(c.pageKeys[0], 1);
  EXPECT_EQ(c.menuAccept, 0);

  viewCanAct = 0;
  updateControls(&c, 0);
  EXPECT_EQ(c.pageKeys[0], 0);
  EXPECT_EQ(c.menuAccept, 1);

  // The pad's page buttons work only while no menu page is open; the keys always do.
  viewCanAct = 1;
  std::memset(&inputState, 0, sizeof inputState);
  setPadBinding(&config.pads[9], 24, 0);
  inputState.padPressed.active[*config.pads[9].entry] = 1;
  updateControls(&c, 0);
  EXPECT_EQ(c.pageKeys[0], 1);
  viewMenuOpen = 1;
  updateControls(&c, 0);
  EXPECT_EQ(c.pageKeys[0], 0);
  pressKey('I');
  updateControls(&c, 0);
  EXPECT_EQ(c.pageKeys[0], 1);

  mapScreenOpen = 1;
  updateControls(&c, 0);
  EXPECT_EQ(c.pageKeys[0], 0);
}

TEST_F(ControlsTest, PadInUseFollowsTheLastDeviceAndTheEditorFreezesEverything) {
  holdSlot(0);
  updateControls(&c, 0);
  EXPECT_EQ(c.padInUse, 1);
  releaseSlot(0);
  updateControls(&c, 0);
  EXPECT_EQ(c.padInUse, 1);
  inputState.mouse.moved = 1;
  updateControls(&c, 0);
  EXPECT_EQ(c.padInUse, 0);
  frame();
  pressSlot(2);
  updateControls(&c, 0);
  EXPECT_EQ(c.padInUse, 1);

  gEditor.running = 1;
  std::memset(&inputState, 0, sizeof inputState);
  inputState.mouse.moved = 1;
  updateControls(&c, 0);
  EXPECT_EQ(c.padInUse, 1);

  resetInput(&c);
  EXPECT_EQ(c.padInUse, 0);
  EXPECT_EQ(inputState.padHeldBackup.active[configPadMap.entry[2]], 0);
}
