// The input collector filled by the window's messages and the per-frame input snapshot:
// keys by Windows virtual-key code, mouse, one gamepad, with held / pressed / released states.
#pragma once

#include <cstdint>

constexpr int KEY_BLOCK_SIZE = 287;
constexpr int MAX_PAD_BUTTONS = 32;
constexpr int PAD_NAME_SIZE = 64;
// An axis counts as pushed beyond this fraction of its range.
constexpr float PAD_DEAD_ZONE = 0.4f;
// A control key whose release never arrived counts as released after this long.
constexpr float CONTROL_GUARD_SECONDS = 5.0f;

// Entries of the keyboard block.
enum {
  KEY_UP = 0, KEY_DOWN = 1, KEY_LEFT = 2, KEY_RIGHT = 3,
  KEY_SPACE = 4, KEY_ENTER = 5, KEY_ESCAPE = 6, KEY_TAB = 7, KEY_BACKSPACE = 8,
  KEY_LSHIFT = 9, KEY_RSHIFT = 10, KEY_SHIFT = 11, KEY_INSERT = 12, KEY_DELETE = 13,
  KEY_CONTROL = 14, KEY_ALT = 15,
  KEY_LAST = 16,  // virtual-key code of the last key pressed; 0 after any release
  KEY_VK = 17,    // KEY_VK + k: the key with virtual-key code k
  KEY_F1 = 274,   // F1..F12: 274..285
  KEY_CHAR = 286, // last typed character (UTF-16 unit)
};

struct t_mouse {
  uint32_t leftHeld, leftPressed, leftDouble, leftReleased;
  uint32_t rightHeld, rightPressed, rightDouble, rightReleased;
  int32_t wheel;  // 120 per notch, positive away from the user
  int32_t x, y;
  float dx, dy;
  uint32_t moved;
};

struct t_pad {
  uint8_t active[MAX_PAD_BUTTONS];
  float analog[MAX_PAD_BUTTONS];
  uint32_t present;
  char name[PAD_NAME_SIZE];
};

// The window's messages, as the platform layer delivers them to the window procedure.
enum t_msgKind {
  MSG_CREATE, MSG_DESTROY, MSG_SIZE, MSG_KILLFOCUS, MSG_PAINT,
  MSG_KEYDOWN, MSG_KEYUP, MSG_CHAR, MSG_MOUSEMOVE,
  MSG_LBUTTONDOWN, MSG_LBUTTONUP, MSG_LBUTTONDBLCLK,
  MSG_RBUTTONDOWN, MSG_RBUTTONUP, MSG_RBUTTONDBLCLK, MSG_MOUSEWHEEL,
};
struct t_windowMsg {
  int kind;
  int32_t a;  // key code, character unit, x, width, wheel delta
  int32_t b;  // y, height
};

// The collector, part of the window.
struct t_input {
  uint32_t live[KEY_BLOCK_SIZE];
  uint32_t previous[KEY_BLOCK_SIZE];
  uint32_t current[KEY_BLOCK_SIZE];
  uint32_t pressed[KEY_BLOCK_SIZE];
  uint32_t released[KEY_BLOCK_SIZE];
  float controlTimer;
  t_mouse liveMouse, currentMouse, previousMouse;
  t_pad previousPad;
  void* padHandle;
};

struct t_inputState {
  uint32_t blocked;
  uint32_t held[KEY_BLOCK_SIZE], pressed[KEY_BLOCK_SIZE], released[KEY_BLOCK_SIZE];
  uint32_t heldBackup[KEY_BLOCK_SIZE], pressedBackup[KEY_BLOCK_SIZE], releasedBackup[KEY_BLOCK_SIZE];
  t_mouse rawMouse;  // window pixels
  t_mouse mouse;     // view units
  t_pad padHeld, padPressed, padReleased;
  t_pad padHeldBackup, padPressedBackup, padReleasedBackup;
};
extern t_inputState inputState;

// Logical pad buttons to pad entries (stored in the configuration).
struct padMap {
  uint8_t entry[MAX_PAD_BUTTONS];
  padMap();
  void setDefaults();
};

// Records one window message into the collector (keys, characters, mouse).
void collectInputMessage(t_input& input, const t_windowMsg& msg);
// Opens the first pad with at least 4 axes, 10 buttons and 1 hat. Once per run.
void initJoystick(t_input& input);
// Closes the pad (window destruction).
void closeJoystick(t_input& input);
void updateInput(t_input& input);
void updateKeyboard(t_input& input);
void updateMouse(t_input& input);
void updatePad(t_input& input);
void clearLiveInput(t_input& input);
void inputReset(t_inputState& state);
void inputSnapshot(t_inputState& state);
void mapMouseToView(t_inputState& state);
// Fills the pad entries from hats (bits left 8, right 2, down 4, up 1), axes (-1..1) and
// buttons; a hat or axis that does not fit in the record is left out.
void fillPadEntries(t_pad& pad, const uint8_t* hats, int hatCount, const float* axes, int axisCount,
                    const uint8_t* buttons, int buttonCount);

bool mouseInRect(float x, float y, float w, float h);
bool mouseInCenteredRect(float cx, float cy, float hw, float hh);
bool mouseHit(float cx, float cy, float hw, float hh, bool right, bool repeat);
