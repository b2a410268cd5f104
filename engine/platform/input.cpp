// The input collector, the per-frame snapshot and the gamepad read through SDL's joysticks.
#include "engine/platform/input.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/clock.h"
#include "engine/core/error.h"
#include "engine/render/view.h"

// Turns window messages and joystick polls into one input record per frame. collectInputMessage
// writes the collector's live side as messages arrive; updateInput copies it, compares it with the
// previous frame to find presses and releases, and publishes the result in inputState, keys and
// pad with a backup. inputReset blanks the working copies, and inputSnapshot restores them from
// the backups and maps the mouse. The hit tests read the mapped mouse, so after updateInput they
// need inputSnapshot or mapMouseToView first.
t_inputState inputState;

static bool joystickStarted = false;

// The index is the logical button, the value the entry fillPadEntries writes. On a pad with one
// hat and four axes, logical button 0 reads entry 14, the third real button, and logical button 8
// reads entry 0, hat left.
static const uint8_t DEFAULT_PAD_MAP[MAX_PAD_BUTTONS] = {
    14, 15, 16, 17, 18, 9, 19, 8, 0, 1, 3, 2, 6, 7, 4, 5,
    10, 11, 12, 13, 22, 23, 20, 21, 24, 25, 26, 27, 28, 29, 30, 31};

padMap::padMap() { setDefaults(); }
void padMap::setDefaults() { std::memcpy(entry, DEFAULT_PAD_MAP, sizeof entry); }

// The named entry of a virtual-key code, or -1.
static int namedKeyEntry(int vk) {
  switch (vk) {
    case 8: return KEY_BACKSPACE;
    case 9: return KEY_TAB;
    case 13: return KEY_ENTER;
    case 16: return KEY_SHIFT;
    case 17: return KEY_CONTROL;
    case 18: return KEY_ALT;
    case 27: return KEY_ESCAPE;
    case 32: return KEY_SPACE;
    case 37: return KEY_LEFT;
    case 38: return KEY_UP;
    case 39: return KEY_RIGHT;
    case 40: return KEY_DOWN;
    case 45: return KEY_INSERT;
    case 46: return KEY_DELETE;
    case 160: return KEY_LSHIFT;
    case 161: return KEY_RSHIFT;
  }
  // 112 gives 274 and 123 gives 285, the last entry before KEY_CHAR.
  if (vk >= 112 && vk <= 123) return KEY_F1 + vk - 112;
  return -1;
}

void collectInputMessage(t_input& input, const t_windowMsg& msg) {
  uint32_t* live = input.live;
  t_mouse& mouse = input.liveMouse;
  switch (msg.kind) {
    case MSG_KEYDOWN:
    case MSG_KEYUP: {
      // The mask keeps KEY_VK + vk within 17..272, below the F-key entries.
      int vk = msg.a & 0xFF;
      bool down = msg.kind == MSG_KEYDOWN;
      live[KEY_VK + vk] = down;
      live[KEY_LAST] = down ? uint32_t(vk) : 0;
      // A named key is stored twice, under its code and under its name, so both ways of asking
      // agree.
      int named = namedKeyEntry(vk);
      if (named >= 0) live[named] = down;
      // Alt arrives with a control press on some layouts (AltGr); alt wins.
      if (down && vk == 18) live[KEY_CONTROL] = 0;
      break;
    }
    case MSG_CHAR: live[KEY_CHAR] = uint32_t(msg.a & 0xFFFF); break;
    case MSG_MOUSEMOVE:
      mouse.x = msg.a;
      mouse.y = msg.b;
      break;
    case MSG_LBUTTONDOWN: mouse.leftHeld = 1; break;
    case MSG_LBUTTONUP: mouse.leftHeld = 0; break;
    // Held is set too, because updateMouse derives the press from it.
    case MSG_LBUTTONDBLCLK: mouse.leftDouble = 1; mouse.leftHeld = 1; break;
    case MSG_RBUTTONDOWN: mouse.rightHeld = 1; break;
    case MSG_RBUTTONUP: mouse.rightHeld = 0; break;
    case MSG_RBUTTONDBLCLK: mouse.rightDouble = 1; mouse.rightHeld = 1; break;
    case MSG_MOUSEWHEEL: mouse.wheel = msg.a; break;
    default: break;
  }
}

void clearLiveInput(t_input& input) {
  // Only the live side is cleared. The previous frame stays, so keys that were down show up as
  // released at the next update.
  std::memset(input.live, 0, sizeof input.live);
  input.liveMouse = t_mouse{};
}

void updateKeyboard(t_input& input) {
  uint32_t characterBefore = input.previous[KEY_CHAR];
  uint32_t lastBefore = input.previous[KEY_LAST];
  std::memcpy(input.current, input.live, sizeof input.current);
  std::memset(input.pressed, 0, sizeof input.pressed);
  std::memset(input.released, 0, sizeof input.released);
  for (int i = 0; i < KEY_BLOCK_SIZE; i++) {
    input.pressed[i] = input.current[i] && !input.previous[i];
    input.released[i] = input.previous[i] && !input.current[i];
  }
  // These two entries hold codes, not flags, so the 0 or 1 from the loop is replaced by the code
  // itself and a release is never reported.
  uint32_t c = input.current[KEY_CHAR];
  input.pressed[KEY_CHAR] = c && !characterBefore ? c : 0;
  input.released[KEY_CHAR] = 0;
  uint32_t last = input.current[KEY_LAST];
  // Going straight from key 65 to 66 reports 66; a repeat of the same key reports nothing.
  input.pressed[KEY_LAST] = last && last != lastBefore ? last : 0;
  input.released[KEY_LAST] = 0;
  // Only after the comparisons, which need the old frame.
  std::memcpy(input.previous, input.current, sizeof input.previous);
  // No message ends a character, so it is dropped here; otherwise it would stay held in later
  // frames.
  input.live[KEY_CHAR] = 0;

  // Wipes the mouse, the pad and blocked as well, so updateKeyboard has to run before updateMouse
  // and updatePad, which fill their parts again.
  inputState = t_inputState{};
  std::memcpy(inputState.held, input.current, sizeof inputState.held);
  std::memcpy(inputState.pressed, input.pressed, sizeof inputState.pressed);
  std::memcpy(inputState.released, input.released, sizeof inputState.released);
  std::memcpy(inputState.heldBackup, input.current, sizeof inputState.heldBackup);
  std::memcpy(inputState.pressedBackup, input.pressed, sizeof inputState.pressedBackup);
  std::memcpy(inputState.releasedBackup, input.released, sizeof inputState.releasedBackup);

  // The countdown starts at the press and runs on even if control is let go. When it ends, the
  // live entry is cleared, and the next update sees a release if control still counted as down.
  if (input.pressed[KEY_CONTROL]) input.controlTimer = CONTROL_GUARD_SECONDS;
  if (input.controlTimer > 0) {
    input.controlTimer -= engineClock.dt;
    if (input.controlTimer <= 0) {
      input.controlTimer = 0;
      input.live[KEY_CONTROL] = 0;
    }
  }
}

void updateMouse(t_input& input) {
  t_mouse& cur = input.currentMouse;
  const t_mouse& prev = input.previousMouse;
  cur = input.liveMouse;
  // Wheel and double clicks are events, not states: cleared once copied, they last a single frame.
  input.liveMouse.wheel = 0;
  input.liveMouse.leftDouble = 0;
  input.liveMouse.rightDouble = 0;
  cur.moved = cur.x != prev.x || cur.y != prev.y;
  cur.dx = float(cur.x - prev.x);
  cur.dy = float(cur.y - prev.y);
  cur.leftPressed = cur.leftHeld && !prev.leftHeld;
  cur.leftReleased = !cur.leftHeld && prev.leftHeld;
  cur.rightPressed = cur.rightHeld && !prev.rightHeld;
  cur.rightReleased = !cur.rightHeld && prev.rightHeld;
  // Must come last, since prev refers to this record and the differences above need its old
  // values.
  input.previousMouse = cur;
  inputState.rawMouse = cur;
}

// Entries form one run: four per hat, two per axis, one per button. Their positions therefore
// depend on the device: one hat and four axes fill 0..11, and the first button is entry 12.
void fillPadEntries(t_pad& pad, const uint8_t* hats, int hatCount, const float* axes, int axisCount,
                    const uint8_t* buttons, int buttonCount) {
  std::memset(pad.active, 0, sizeof pad.active);
  std::memset(pad.analog, 0, sizeof pad.analog);
  int n = 0;
  // A hat or axis that would not fit whole is left out rather than ending the run.
  for (int h = 0; h < hatCount && n + 4 <= MAX_PAD_BUTTONS; h++) {
    pad.active[n++] = (hats[h] & 8) != 0;
    pad.active[n++] = (hats[h] & 2) != 0;
    pad.active[n++] = (hats[h] & 4) != 0;
    pad.active[n++] = (hats[h] & 1) != 0;
  }
  for (int a = 0; a < axisCount && n + 2 <= MAX_PAD_BUTTONS; a++) {
    float v = axes[a];
    // Both entries of an axis carry the same signed value; only active tells the direction. At
    // -0.5 the first is active and the second is not, and exactly at the dead zone neither is.
    pad.analog[n] = v;
    pad.active[n++] = v < -PAD_DEAD_ZONE;
    pad.analog[n] = v;
    pad.active[n++] = v > PAD_DEAD_ZONE;
  }
  for (int b = 0; b < buttonCount && n < MAX_PAD_BUTTONS; b++) pad.active[n++] = buttons[b] != 0;
}

void updatePad(t_input& input) {
  // Without a pad, the pad fields of inputState keep the zeros updateKeyboard gave them.
  if (!input.previousPad.present) return;
  if (!input.padHandle) appError("joystick not found");
  auto* joy = static_cast<SDL_Joystick*>(input.padHandle);
  SDL_JoystickUpdate();
  uint8_t hats[MAX_PAD_BUTTONS], buttons[MAX_PAD_BUTTONS];
  float axes[MAX_PAD_BUTTONS];
  int hatCount = SDL_JoystickNumHats(joy), axisCount = SDL_JoystickNumAxes(joy);
  int buttonCount = SDL_JoystickNumButtons(joy);
  // The counts come from the device, so they are capped to the local arrays before the reads.
  if (hatCount > MAX_PAD_BUTTONS) hatCount = MAX_PAD_BUTTONS;
  if (axisCount > MAX_PAD_BUTTONS) axisCount = MAX_PAD_BUTTONS;
  if (buttonCount > MAX_PAD_BUTTONS) buttonCount = MAX_PAD_BUTTONS;
  for (int i = 0; i < hatCount; i++) hats[i] = SDL_JoystickGetHat(joy, i);
  for (int i = 0; i < axisCount; i++) axes[i] = float(SDL_JoystickGetAxis(joy, i)) / 32767.0f;
  for (int i = 0; i < buttonCount; i++) buttons[i] = SDL_JoystickGetButton(joy, i);

  // Starts from the old record to carry present and name over; fillPadEntries rewrites only active
  // and analog.
  t_pad now = input.previousPad;
  fillPadEntries(now, hats, hatCount, axes, axisCount, buttons, buttonCount);
  // Both copies keep the current analog values; only active is narrowed to the change.
  t_pad pressed = now, released = now;
  for (int i = 0; i < MAX_PAD_BUTTONS; i++) {
    pressed.active[i] = now.active[i] && !input.previousPad.active[i];
    released.active[i] = !now.active[i] && input.previousPad.active[i];
  }
  input.previousPad = now;
  inputState.padHeld = inputState.padHeldBackup = now;
  inputState.padPressed = inputState.padPressedBackup = pressed;
  inputState.padReleased = inputState.padReleasedBackup = released;
}

void updateInput(t_input& input) {
  updateKeyboard(input);
  updateMouse(input);
  updatePad(input);
}

void initJoystick(t_input& input) {
  if (joystickStarted) {
    // A second call ends the process with status 255; _Exit runs no exit handlers or destructors,
    // so the streams are flushed by hand.
    std::fflush(nullptr);
    std::_Exit(-1 & 0xFF);
  }
  joystickStarted = true;
  input = t_input{};
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) != 0) {
    char text[256];
    std::snprintf(text, sizeof text, "%s", SDL_GetError());
    appError("Couldn't initialize SDL: %s\n", text);
  }
  int count = SDL_NumJoysticks();
  for (int i = 0; i < count; i++) {
    SDL_Joystick* joy = SDL_JoystickOpen(i);
    if (!joy) continue;
    // The first pad that qualifies stays open and ends the search; others are closed again. If
    // none does, present stays 0 and updatePad returns at once.
    if (SDL_JoystickNumAxes(joy) >= 4 && SDL_JoystickNumButtons(joy) >= 10 && SDL_JoystickNumHats(joy) >= 1) {
      input.padHandle = joy;
      input.previousPad.present = 1;
      const char* name = SDL_JoystickName(joy);
      std::snprintf(input.previousPad.name, PAD_NAME_SIZE, "%s", name ? name : "");
      SDL_JoystickEventState(SDL_ENABLE);
      return;
    }
    SDL_JoystickClose(joy);
  }
}

void closeJoystick(t_input& input) {
  if (!input.padHandle) return;
  SDL_JoystickEventState(SDL_IGNORE);
  SDL_JoystickClose(static_cast<SDL_Joystick*>(input.padHandle));
  input.padHandle = nullptr;
  // Cleared along with the handle, because updatePad treats a present pad without a handle as a
  // fatal error.
  input.previousPad.present = 0;
}

void inputReset(t_inputState& state) {
  std::memset(state.held, 0, sizeof state.held);
  std::memset(state.pressed, 0, sizeof state.pressed);
  std::memset(state.released, 0, sizeof state.released);
  state.mouse = t_mouse{};
  state.padHeld = state.padPressed = state.padReleased = t_pad{};
  // The backups and rawMouse are left alone for inputSnapshot. While blocked is set,
  // mapMouseToView returns early and the mouse stays zero.
  state.blocked = 1;
}

void inputSnapshot(t_inputState& state) {
  std::memcpy(state.held, state.heldBackup, sizeof state.held);
  std::memcpy(state.pressed, state.pressedBackup, sizeof state.pressed);
  std::memcpy(state.released, state.releasedBackup, sizeof state.released);
  state.padHeld = state.padHeldBackup;
  state.padPressed = state.padPressedBackup;
  state.padReleased = state.padReleasedBackup;
  // Before the mapping, which does nothing while blocked is set.
  state.blocked = 0;
  mapMouseToView(state);
}

void mapMouseToView(t_inputState& state) {
  if (state.blocked) return;
  const t_render& r = renderView;
  t_mouse m = state.rawMouse;
  // View units per window pixel; an empty viewport gives 0 instead of a division by zero. With a
  // viewport 1600 wide starting at 100, a view 800 wide and viewX 0, window x 500 becomes (500 -
  // 100) * 0.5 = 200.
  float sx = r.viewportWidth ? r.viewWidth / float(r.viewportWidth) : 0;
  float sy = r.viewportHeight ? r.viewHeight / float(r.viewportHeight) : 0;
  m.x = int32_t(float(state.rawMouse.x - r.viewportX) * sx) + int32_t(r.viewX);
  m.y = int32_t(float(state.rawMouse.y - r.viewportY) * sy) + int32_t(r.viewY);
  m.dx = state.rawMouse.dx * sx;
  m.dy = state.rawMouse.dy * sy;
  // A half turn: both axes are mirrored and the motion changes sign. The x of 200 above becomes
  // 800 - 200 = 600.
  if (r.rotate) {
    m.x = int32_t(r.viewWidth) - m.x;
    m.y = int32_t(r.viewHeight) - m.y;
    m.dx = -m.dx;
    m.dy = -m.dy;
  }
  state.mouse = m;
}

bool mouseInRect(float x, float y, float w, float h) {
  float mx = float(inputState.mouse.x), my = float(inputState.mouse.y);
  // The edges are outside: x 10 and w 20 accept 11 to 29.
  return x < mx && mx < x + w && y < my && my < y + h;
}

bool mouseInCenteredRect(float cx, float cy, float hw, float hh) {
  float mx = float(inputState.mouse.x), my = float(inputState.mouse.y);
  // hw and hh are half sizes: cx 100 and hw 20 accept 81 to 119.
  return cx - hw < mx && mx < cx + hw && cy - hh < my && my < cy + hh;
}

bool mouseHit(float cx, float cy, float hw, float hh, bool right, bool repeat) {
  if (!mouseInCenteredRect(cx, cy, hw, hh)) return false;
  const t_mouse& m = inputState.mouse;
  if (right ? m.rightPressed : m.leftPressed) return true;
  // With repeat, holding the button and shift counts as a hit in every frame, not just in the
  // frame of the press.
  return repeat && (right ? m.rightHeld : m.leftHeld) && inputState.held[KEY_SHIFT];
}
