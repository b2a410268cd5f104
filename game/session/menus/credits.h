// The scrolling-text screen: a parchment that scrolls a script kept in a dictionary, the credits
// (set 1, the parchment-credits dictionary of the language) or the change log (set 2).
#pragma once

#include <cstdint>

struct qv_dictio;

constexpr int CREDITS_SET_CREDITS = 1;
constexpr int CREDITS_SET_CHANGELOG = 2;
// What the last layout placed: one record per text box and picture, for those who check it.
constexpr int CREDITS_LAYOUT_MAX = 256;

struct t_creditsBox {
  float y;           // top of the box
  float lineHeight;  // 0 for a picture
  int32_t lines;     // laid-out lines (1 for a picture)
  int32_t image;     // picture number, -1 for text
};

struct t_credits {
  int32_t set;     // 0 closed, 1 credits, 2 change log
  int32_t state;   // 0 opening, 1 shown, 2 closing
  int32_t height;  // of the laid-out script
  float scroll;    // 0 at the start, negative scrolled down
  // The last layout.
  int32_t boxCount;
  t_creditsBox boxes[CREDITS_LAYOUT_MAX];
  float fontScale;
  // Seconds since the screen opened, and whether the player scrolled it (it then stops rolling
  // by itself).
  float shownTime;
  int32_t steered;
};
extern t_credits creditsScreen;

// Opens the set (1 or 2) from its start; another set opens nothing.
void startCredits(t_credits* screen, int set);
// 1 while the screen is open (drawn and scrolled this frame), 0 when it is closed.
int updateCredits(t_credits* screen);
// Lays out and draws the set's script from y; its height.
int drawCreditsText(t_credits* screen, float y);
// The dictionary a set's script is read from; null for another set.
qv_dictio* creditsDictionary(int set);
