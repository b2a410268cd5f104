// The HUD's status bar along the top of the window: the corner buttons, the portrait and
// level, the life, mana and experience bars, the other players, a companion, the currencies
// and the picker's category buttons.
#pragma once

#include <cstdint>

#include "engine/text/wtext.h"

struct hudState;
struct mpPlayerRecord;

constexpr int STATUS_KILL_CHARGES_MAX = 25;

// The coins the yellow counter shows, from the view's copy of the bag: the tokens (9101) and the
// gold pieces (5000) that creatures, chests and shops give in the sample world.
int32_t coinsOwned();

// Where the blocks of the bar lie for a view width and a number of players.
struct statusBarLayout {
  float viewWidth;  // widened to used + 12 when the blocks do not fit
  int32_t used, left, bars, spacing;
  int32_t p0, p1, p2, p3, p4, p5, p6, r;
};
void layoutStatusBar(float viewWidth, int players, statusBarLayout* out);

// The ping of a lag in seconds, as its text and colour.
void formatPing(float lag, wchar out[16], uint32_t* colour);

// The portrait of the local character and its scale.
struct portraitInput {
  int multiplayer;
  int hasRecord;
  int32_t recordAvatar;  // the multiplayer record's avatar, which stands for its class
  int32_t avatar;        // the character's own avatar number
  int special;
};
int statusPortrait(const portraitInput& in, float* scale);
// The portrait of another player by its record's avatar; -1 none.
int otherPlayerPortrait(int32_t avatar);
// Height of another player's life bar in its 46-unit box.
int otherPlayerLifeHeight(int32_t life, int32_t maximum);

// What the own bars showed in the last frame drawn (view units of the top strip).
struct statusBarShown {
  int32_t drawn;
  int32_t life, maxLife, xp, nextXp;
  int32_t lifeShown, xpShown, manaShown;
  float barX, barWidth;
  float lifeFillEnd, xpFillEnd;  // x where the fills end
  float viewWidth;
  int32_t coins;  // the yellow counter
};
extern statusBarShown lastStatusBar;
// The own bars' width of the last frame.
extern int32_t statusBarWidth;

void drawHudStatusBar(hudState* hud);
