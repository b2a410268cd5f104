// gameControls: the control flags of this frame, made by the shell from the input snapshot and
// the key and pad bindings; the rules read some of them (the dialog-advance control).
#pragma once

#include <cstdint>

constexpr int PAGE_KEY_COUNT = 7;
constexpr float MENU_REPEAT_FIRST = 0.4f;
constexpr float MENU_REPEAT_NEXT = 0.03f;

struct t_gameControls {
  int32_t binding6Key;
  int32_t binding22Key;
  int32_t binding6ShiftKey;
  int32_t chatKey;
  int32_t pageKeys[PAGE_KEY_COUNT];  // bindings 10, 11, 12, 14, 15, 13, 18
  int32_t mapKey;
  int32_t pauseKey;
  int32_t binding23Key;
  int32_t backKey;
  int32_t menuUp, menuDown, menuLeft, menuRight;
  int32_t menuAccept;
  int32_t menuErase;
  int32_t plusKey, minusKey;
  int32_t zoomKey;
  int32_t leftKeyPressed, rightKeyPressed;
  int32_t skipKey;
  int32_t shortcutCode;
  int32_t padCombo;
  int32_t padInUse;
  // The dialog-advance control (the accept key or the pad's accept button) is held.
  int32_t advanceHeld;
};

extern t_gameControls gameControls;
extern float menuRepeatTimer;
