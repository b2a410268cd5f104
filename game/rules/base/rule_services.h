// What the rules ask of the front end: a notice or a message box, a line in the game view, the
// key names in a text, a match banner. The session fills this record; without it (the rules
// alone) each does nothing.
#pragma once

#include <cstdint>

#include "engine/text/wtext.h"

struct t_ruleServices {
  void (*showNotice)(const wchar* text);
  void (*showMessage)(const wchar* title, const wchar* text);
  void (*wrapViewLine)(const wchar* text, uint32_t colour);
  void (*replaceKeyTags)(wchar* text, int capacity);
  void (*matchBanner)(int banner);
};
extern t_ruleServices ruleServices;
