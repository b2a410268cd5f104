// t_textInput: a wide text buffer edited from the input snapshot, drawn fitted with a blinking
// underscore cursor.
#pragma once

#include "engine/text/wtext.h"

struct t_font;

constexpr float TEXT_INPUT_REPEAT_FIRST = 0.5f;
constexpr float TEXT_INPUT_REPEAT_NEXT = 0.05f;

struct t_textInput {
  float repeatTimer;
  float blinkTime;

  void init();
  // This frame's typing from the input snapshot and the engine clock.
  void edit(wchar* text, int size, bool wide);
  // The same with the frame's inputs given: typed character (0 none), backspace pressed this
  // frame and held, and the frame delta.
  void applyTyping(wchar* text, int size, bool wide, int typed, bool backPressed, bool backHeld, float dt);
  void draw(const wchar* text, t_font& font, float x, float y, float width);
  bool cursorShown() const;
};
