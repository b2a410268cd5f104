// The game controls: bindings checked on the keyboard and the pad alike.
#include "game/session/shell/controls.h"

#include <cstring>

#include "engine/platform/input.h"
#include "game/session/editors/editor.h"
#include "game/session/hud/hud_services.h"
#include "game/session/shell/config.h"
#include "game/rules/base/game_state.h"
#include "game/session/shell/game_view.h"

// Turns the input snapshot into the flags of one t_gameControls record, reading keys through
// config.keys and pad buttons through config.pads or the fixed slots of configPadMap.
// updateControls runs the shortcut, pad-combination and pad-in-use steps first, then sets the
// flags, because its later steps use shortcutCode and padCombo to cancel flags that the same press
// has raised. The order inside it therefore matters: raise, cancel for a combination, repeat held
// directions, then cancel for page keys and shortcuts. Nothing is updated while the editor runs,
// so the record keeps its last values.
static bool keyPressed(int vk) { return vk >= 1 && vk <= 255 && inputState.pressed[KEY_VK + vk] != 0; }
static bool keyHeld(int vk) { return vk >= 1 && vk <= 255 && inputState.held[KEY_VK + vk] != 0; }

// Bindings count from 1 and the arrays from 0, so binding 6 is config.keys[5]. A key code outside
// 1 to 255 reads as not pressed.
static bool bindingKeyPressed(int n) { return keyPressed(config.keys[n - 1]); }
static bool bindingKeyHeld(int n) { return keyHeld(config.keys[n - 1]); }
static bool bindingPadPressed(int n) { return padBindingPressed(&config.pads[n - 1]); }
static bool bindingPressed(int n) { return bindingKeyPressed(n) || bindingPadPressed(n); }

// Slot n: the pad entry that padMap byte n names.
static bool slotOn(const t_pad& pad, int n) {
  // An entry of MAX_PAD_BUTTONS or more leaves the slot without a button, and it reads as off.
  int entry = configPadMap.entry[n];
  return entry < MAX_PAD_BUTTONS && pad.active[entry] != 0;
}
static bool slotPressed(int n) { return slotOn(inputState.padPressed, n); }
static bool slotHeld(int n) { return slotOn(inputState.padHeld, n); }
static bool anySlotPressed(int a, int b, int c) { return slotPressed(a) || slotPressed(b) || slotPressed(c); }
static bool anySlotHeld(int a, int b, int c) { return slotHeld(a) || slotHeld(b) || slotHeld(c); }

static bool shiftHeld() { return inputState.held[KEY_SHIFT] != 0; }

void computeShortcut(t_gameControls* controls, uint32_t quickSlotWord) {
  controls->shortcutCode = 0;
  int k = int(inputState.pressed[KEY_LAST]);
  // A key that already serves a binding gives no shortcut, so one press does not do two things.
  for (int i = 0; i < KEY_BINDING_COUNT; i++)
    if (config.keys[i] == k) return;
  int code = 0;
  // Both digit rows give 20 to 29 ('0' is 48, keypad 0 is 96) and letters give 30 to 55. With
  // Control in world edit mode, 'A' becomes 30 + 1000 + 200 = 1230; Shift wins over Control.
  if (!quickSlotWord && k >= '0' && k <= '9') code = k - 28;
  if (!quickSlotWord && k >= 96 && k <= 105) code = k - 76;
  if (k >= 'A' && k <= 'Z') code = k - 35;
  if (code == 0) return;
  if (editModeWorld) code += 1000;
  if (shiftHeld())
    code += 100;
  else if (inputState.held[KEY_CONTROL])
    code += 200;
  controls->shortcutCode = code;
}

void readPadCombo(t_gameControls* controls) {
  bool m1 = slotHeld(6), m2 = slotHeld(4);
  bool b[4] = {slotPressed(0), slotPressed(1), slotPressed(2), slotPressed(3)};
  int combo = 0;
  // Buttons 3, 2, 1, 0 in turn, each later rule overriding the earlier.
  const int firstCode[3] = {1, 5, 9};
  const bool modifier[3] = {m1, m2, m1 && m2};
  // Slot 6 gives codes 1 to 4, slot 4 gives 5 to 8, both give 9 to 12. With both held and slot 0
  // pressed, the code goes 4, 8, then 12, and 12 stays.
  for (int rule = 0; rule < 3; rule++) {
    if (!modifier[rule]) continue;
    for (int i = 0; i < 4; i++)
      if (b[3 - i]) combo = firstCode[rule] + i;
  }
  controls->padCombo = combo;
}

static void updatePadInUse(t_gameControls* controls) {
  bool keyboardOrMouse = inputState.mouse.moved || inputState.mouse.leftHeld || inputState.mouse.rightHeld;
  for (int vk = 1; vk <= 255 && !keyboardOrMouse; vk++) keyboardOrMouse = inputState.held[KEY_VK + vk] != 0;
  if (keyboardOrMouse) controls->padInUse = 0;
  // Checked last, so the pad wins when both are used in one frame; with no input at all the flag
  // keeps its value.
  for (int i = 0; i < MAX_PAD_BUTTONS; i++)
    if (inputState.padHeld.active[i]) controls->padInUse = 1;
}

void updateControls(t_gameControls* controls, uint32_t quickSlotWord) {
  t_gameControls& c = *controls;
  if (gEditor.running) return;
  computeShortcut(controls, quickSlotWord);
  readPadCombo(controls);
  updatePadInUse(controls);

  bool shift = shiftHeld();
  bool b6 = (config.keys[5] && bindingKeyPressed(6)) || bindingPadPressed(6);
  bool b22 = (config.keys[21] && bindingKeyPressed(22)) || bindingPadPressed(22);
  c.binding6Key = b6 && !shift;
  c.binding22Key = b22 && !shift;
  c.binding6ShiftKey = b6 && shift;
  c.chatKey = bindingPressed(17) && !mapScreenOpen;
  if (!chatOpen) {
    const int pageBindings[PAGE_KEY_COUNT] = {10, 11, 12, 14, 15, 13, 18};
    bool pagesAllowed = !mapScreenOpen && viewCanAct != 0;
    for (int i = 0; i < PAGE_KEY_COUNT; i++) {
      int n = pageBindings[i];
      // An open menu silences only the pad side of the page bindings; their keys still work.
      c.pageKeys[i] = pagesAllowed && (bindingKeyPressed(n) || (bindingPadPressed(n) && !viewMenuOpen));
    }
    c.mapKey = bindingPressed(9);
    c.pauseKey = bindingPressed(16) || hudPauseClick;
  }
  c.binding23Key = bindingPressed(23);
  bool escape = inputState.pressed[KEY_ESCAPE] && !chatOpen;
  c.backKey = !mapScreenOpen && (escape || hudBackClick || slotPressed(23));
  c.menuUp = bindingKeyPressed(1) || anySlotPressed(10, 12, 16);
  c.menuDown = bindingKeyPressed(2) || anySlotPressed(11, 13, 17);
  c.menuLeft = bindingKeyPressed(4) || anySlotPressed(8, 14, 18);
  c.menuRight = bindingKeyPressed(3) || anySlotPressed(9, 15, 19);
  // These are the modifiers of readPadCombo: with one held, slots 0 and 1 belong to a combination
  // and must not also accept or erase.
  bool modifierHeld = slotHeld(4) || slotHeld(6);
  c.menuAccept = bindingKeyPressed(8) || (slotPressed(0) && !modifierHeld);
  c.menuErase = inputState.pressed[KEY_BACKSPACE] || (slotPressed(1) && !modifierHeld);
  uint32_t typed = inputState.pressed[KEY_CHAR];
  c.plusKey = typed == '+' || anySlotPressed(9, 15, 19);
  c.minusKey = typed == '-' || anySlotPressed(8, 14, 18);
  if (!chatOpen) c.zoomKey = !viewMenuOpen && bindingPressed(19);
  c.leftKeyPressed = bindingKeyPressed(4);
  c.rightKeyPressed = bindingKeyPressed(3);
  c.skipKey = escape || (slotHeld(0) && slotHeld(1));
  c.advanceHeld = bindingKeyHeld(8) || slotHeld(0);

  // Bindings may sit on the same buttons as the combination, so it takes precedence over them.
  if (c.padCombo) {
    c.menuErase = c.backKey = c.zoomKey = c.mapKey = 0;
    c.binding22Key = c.binding6ShiftKey = c.binding6Key = 0;
  }

  // A fresh press acts at once and starts the longer wait. While a direction stays held, the timer
  // runs down by gameDt, and each time it falls below zero the held directions are raised for one
  // frame.
  if (c.menuUp || c.menuDown || c.menuLeft || c.menuRight) {
    menuRepeatTimer = MENU_REPEAT_FIRST;
  } else {
    bool up = bindingKeyHeld(1) || anySlotHeld(10, 12, 16);
    bool down = bindingKeyHeld(2) || anySlotHeld(11, 13, 17);
    bool left = bindingKeyHeld(4) || anySlotHeld(8, 14, 18);
    bool right = bindingKeyHeld(3) || anySlotHeld(9, 15, 19);
    if (!modifierHeld && (up || down || left || right)) {
      menuRepeatTimer -= gameDt;
      if (menuRepeatTimer < 0) {
        menuRepeatTimer = MENU_REPEAT_NEXT;
        c.menuUp = up, c.menuDown = down, c.menuLeft = left, c.menuRight = right;
      }
    }
  }

  // Entry 4, binding 15, is left out: its press leaves the menu flags standing.
  const int blocking[] = {0, 1, 2, 3, 5, 6};
  for (int i : blocking) {
    if (!c.pageKeys[i]) continue;
    c.menuErase = c.menuAccept = c.backKey = 0;
    c.menuUp = c.menuDown = c.menuLeft = c.menuRight = 0;
    break;
  }
  if (c.shortcutCode) c.mapKey = 0;
}

// menuRepeatTimer lies outside both records and keeps its value.
void resetInput(t_gameControls* controls) {
  std::memset(&inputState, 0, sizeof inputState);
  std::memset(controls, 0, sizeof *controls);
}
