// The text input field: typing, backspace with key repeat, and the blinking cursor.
#include "engine/render/text_input.h"

#include "engine/render/font.h"
#include "engine/core/clock.h"
#include "engine/platform/input.h"

// Edits a null-terminated string in place, adding and removing at most one character per call, and
// draws it with a blinking underscore. edit passes the key state and frame time to applyTyping,
// which restarts blinkTime at each edit so that draw shows the cursor at once.
void t_textInput::init() { repeatTimer = blinkTime = 0; }

void t_textInput::applyTyping(wchar* text, int size, bool wide, int typed, bool backPressed, bool backHeld, float dt) {
  blinkTime += dt;
  int len = wlen(text);
  // One place is kept for the terminator: size 8 holds 7 characters.
  if (typed >= 32 && typed < (wide ? 65536 : 254) && len < size - 1) {
    text[len++] = wchar(typed);
    text[len] = 0;
    blinkTime = 0;
  }
  bool remove = false;
  if (backPressed) {
    remove = true;
    repeatTimer = TEXT_INPUT_REPEAT_FIRST;
  } else if (backHeld) {
    repeatTimer -= dt;
    if (repeatTimer <= 0) {
      repeatTimer = TEXT_INPUT_REPEAT_NEXT;
      remove = true;
    }
  }
  if (remove) {
    if (len > 0) text[len - 1] = 0;
    blinkTime = 0;
  }
}

void t_textInput::edit(wchar* text, int size, bool wide) {
  applyTyping(text, size, wide, int(inputState.pressed[KEY_CHAR]), inputState.pressed[KEY_BACKSPACE] != 0,
              inputState.held[KEY_BACKSPACE] != 0, engineClock.dt);
}

// A half-second cycle: shown at 0.2 s (step 4), hidden at 0.3 s (step 6).
bool t_textInput::cursorShown() const { return int(blinkTime * 20) % 10 < 5; }

void t_textInput::draw(const wchar* text, t_font& font, float x, float y, float width) {
  const wchar cursor[] = u"_";
  float cw = font.textWidth(cursor);
  float avail = float(int(width - cw));
  int keepAlign = font.alignX;
  float w = font.textWidth(text);
  font.drawTextFit(text, x, y, avail);
  if (!cursorShown()) return;
  // The cursor follows the text's end, which drawTextFit narrowed when the text was too wide.
  float end = w > avail && avail >= 1 ? avail : w;
  font.alignX = 0;
  // Right-aligned text ends at x, centred text half its width further: 80 wide at x = 100 ends at
  // 140.
  float cx = keepAlign == 1 ? x : (keepAlign == 2 ? x + end * 0.5f : x + end);
  font.drawText(cursor, cx, y);
  font.alignX = keepAlign;
}
