// The scrolling-text screen. The script is read keyword by keyword from the start of its
// dictionary: "PC_TEXT" and "TEXT" take the next line as a text box, "TEXT LOOP" every line up
// to "TEXT LOOP END" as boxes without a gap, "IMAGE" the next line as a picture number of the
// parchment images, "END" ends it. A script that lacks "END" or "TEXT LOOP END" ends at the
// dictionary's last line, past which every lookup would give the missing-line text.
#include "game/session/menus/credits.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/core/clock.h"
#include "engine/platform/input.h"
#include "engine/render/font.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/platform/window.h"
#include "engine/render/view.h"
#include "engine/text/dictio.h"
#include "game/session/shell/config.h"
#include "game/view/base/view_state.h"
#include "game/rules/base/game_utils.h"
#include "game/view/base/view_utils.h"
#include "game/session/shell/resources.h"

t_credits creditsScreen;

namespace {
constexpr uint32_t CREDITS_INK = 0x371901;
constexpr float TEXT_X = 165, TEXT_WIDTH = 720;
constexpr float PARCHMENT_BODY_STEP = 460;
constexpr float SCROLL_SPEED = 100;
constexpr float AUTO_SCROLL_SPEED = 30, AUTO_SCROLL_DELAY = 3;
constexpr float CLOSING_FADE_SPEED = 4;
// The configuration's language number that draws with the main font.
constexpr int LANGUAGE_MAIN_FONT = 5;

bool isLine(const wchar* text, const char16_t* keyword) { return text && wcompare(text, keyword) == 0; }

// The font of the language, its state reset for the parchment.
t_font& creditsFont(int set) {
  t_font& f = mainFont;
  f.reset();
  f.setColor(CREDITS_INK);
  f.setSpacing(-2);
  const float scale = set == CREDITS_SET_CHANGELOG ? 0.7f : 0.6f;
  f.setScale(scale, scale);
  return f;
}

void recordBox(t_credits* s, float y, float lineHeight, int lines, int image) {
  if (s->boxCount >= CREDITS_LAYOUT_MAX) return;
  s->boxes[s->boxCount++] = t_creditsBox{y, lineHeight, lines, image};
}

// One text box at y: its height in lines of lineHeight.
float textBox(t_credits* s, t_font& f, const wchar* text, float y, float lineHeight) {
  int lines = 1;
  if (f.idb) {
    lines = f.drawTextBox(text, TEXT_X, y, TEXT_WIDTH, 0, lineHeight, true, nullptr, 0, 0);
    if (lines < 1) lines = 1;
  }
  recordBox(s, y, lineHeight, lines, -1);
  return float(lines) * lineHeight;
}

// A picture of the parchment images centred at x 512; its height, or -1 for a number that is
// no image of the database (it is passed over).
float picture(t_credits* s, const wchar* number, float y) {
  char digits[16];
  narrow(digits, sizeof digits, number ? number : u"");
  char* end = nullptr;
  const long n = std::strtol(digits, &end, 10);
  if (end == digits || n < 0 || !pergaminoImages || n >= pergaminoImages->imgs.count) return -1;
  const float h = pergaminoImages->imgs.list[n].height();
  t_sprite sp;
  std::memset(&sp, 0, sizeof sp);
  sp.init();
  sp.setImage(pergaminoImages, int(n));
  sp.setAlign(2, 0);
  sp.setPos(512, y);
  putSprite(sp);
  recordBox(s, y, 0, 1, int(n));
  return h;
}
}  // namespace

qv_dictio* creditsDictionary(int set) {
  if (set == CREDITS_SET_CREDITS) return &languageDictios[DICTIO_PERGAMINO_CREDITS];
  if (set == CREDITS_SET_CHANGELOG) return &dictioChangelog;
  return nullptr;
}

void startCredits(t_credits* screen, int set) {
  if (set != CREDITS_SET_CREDITS && set != CREDITS_SET_CHANGELOG) return;
  screen->scroll = 0;
  screen->set = set;
  screen->state = 0;
}

int drawCreditsText(t_credits* screen, float y) {
  screen->boxCount = 0;
  const qv_dictio* d = creditsDictionary(screen->set);
  if (!d) return 0;
  t_font& f = creditsFont(screen->set);
  screen->fontScale = f.scaleX;
  const bool log = screen->set == CREDITS_SET_CHANGELOG;
  const float textLine = log ? 26 : 32, loopLine = log ? 26 : 16;
  const int last = int(d->count);
  float h = 0;
  for (int i = 0; i < last; i++) {
    const wchar* k = d->getText(i);
    if (isLine(k, u"END")) break;
    if (isLine(k, u"PC_TEXT") || isLine(k, u"TEXT")) {
      if (i + 1 >= last) break;
      h += textBox(screen, f, d->getText(i + 1), y + h, textLine) + 30;
    } else if (isLine(k, u"TEXT LOOP")) {
      int j = i + 1;
      for (; j < last && !isLine(d->getText(j), u"TEXT LOOP END"); j++) h += textBox(screen, f, d->getText(j), y + h, loopLine);
      h += 15;
      i = j;
    } else if (isLine(k, u"IMAGE")) {
      if (i + 1 >= last) break;
      h += 30;
      const float ph = picture(screen, d->getText(i + 1), y + h);
      if (ph >= 0) h += ph + 30;
    }
  }
  f.reset();
  return int(h);
}

namespace {
bool padSlot(const t_pad& pad, int n) {
  const int entry = configPadMap.entry[n];
  return entry < MAX_PAD_BUTTONS && pad.active[entry] != 0;
}
bool keyHeldVk(int vk) { return vk >= 1 && vk <= 255 && inputState.held[KEY_VK + vk] != 0; }

void drawParchment(const t_credits* s) {
  if (!pergaminoImages || pergaminoImages->imgs.count < 3) return;
  t_sprite sp;
  std::memset(&sp, 0, sizeof sp);
  float y = s->scroll;
  for (; y < 800; y += PARCHMENT_BODY_STEP) {
    sp.init();
    sp.setImage(pergaminoImages, 1);
    sp.setPos(0, y);
    putSprite(sp);
  }
  sp.init();
  sp.setImage(pergaminoImages, 0);
  sp.setPos(0, y);
  putSprite(sp);
  const float footY = float(s->height) + s->scroll + 260;
  sp.init();
  sp.setImage(pergaminoImages, 2);
  sp.setPos(0, footY);
  putSprite(sp);
  const float bottom = footY + pergaminoImages->imgs.list[2].height();
  if (bottom < 768) drawFilledBox(0, bottom - 2, 1024, 770 - (bottom - 2), 0, 0);
}
}  // namespace

int updateCredits(t_credits* screen) {
  if (screen->set == 0) return 0;
  // The whole 4:3 box as high as the window, whatever the last screen (the in-game menu's
  // view under the status strip among them) left: else the parchment's foot is cut off.
  const int boxWidth = std::min(gameWindow.width, gameWindow.height * 4 / 3);
  setViewport((gameWindow.width - boxWidth) / 2, 0, boxWidth, gameWindow.height);
  setView(0, 0, LOGICAL_SCREEN_WIDTH, LOGICAL_SCREEN_HEIGHT);
  if (screen->state == 0) {
    screen->height = drawCreditsText(screen, 0);
    screenFade.setSpeed(0.2f);
    screenFade.setOpaque();
    screenFade.toClear();
    screen->state = 1;
    screen->shownTime = 0;
    screen->steered = 0;
  }
  const float dt = engineClock.dt;
  const bool up = keyHeldVk(config.keys[0]) || padSlot(inputState.padHeld, 10);
  const bool down = keyHeldVk(config.keys[1]) || padSlot(inputState.padHeld, 11);
  if (up) screen->scroll += SCROLL_SPEED * dt;
  if (down) screen->scroll -= SCROLL_SPEED * dt;
  if (inputState.mouse.leftHeld) screen->scroll += inputState.mouse.dy;
  screen->scroll += float(inputState.mouse.wheel) * dt * 10;
  // The script rolls up by itself after a moment to read its top, until the player scrolls.
  if (up || down || inputState.mouse.wheel != 0 || (inputState.mouse.leftHeld && inputState.mouse.dy != 0))
    screen->steered = 1;
  screen->shownTime += dt;
  if (!screen->steered && screen->shownTime > AUTO_SCROLL_DELAY) screen->scroll -= AUTO_SCROLL_SPEED * dt;
  // A script shorter than 200 pixels has nothing to scroll: the range would invert.
  const float lowest = 200.0f - float(screen->height);
  if (screen->scroll < lowest) screen->scroll = lowest;
  if (screen->scroll > 0) screen->scroll = 0;
  if (screen->state != 2 && (padSlot(inputState.padPressed, 0) || padSlot(inputState.padPressed, 23) ||
                             inputState.mouse.rightPressed || inputState.pressed[KEY_ESCAPE])) {
    screen->state = 2;
    // The screen opens over five seconds, but goes in a quarter of one: the player who asked
    // to leave gets the title back at once.
    screenFade.setSpeed(CLOSING_FADE_SPEED);
    screenFade.toOpaque();
    // The key that closes the screen is the screen's: a long frame may end the fade at once,
    // and the menu under it takes this frame's keys then.
    inputState.pressed[KEY_ESCAPE] = 0;
    inputState.mouse.rightPressed = 0;
    inputState.padPressed = t_pad{};
  }
  drawParchment(screen);
  drawCreditsText(screen, screen->scroll + 160);
  // The game tick draws nothing else while the screen is open: the fade is drawn here.
  setViewport(0, 0, gameWindow.width, gameWindow.height);
  screenFade.draw(0, 0, 0, 0);
  if (screen->state == 2 && screenFade.isOpaque()) {
    screen->set = 0;
    screenFade.setSpeed(4.0f);
    screenFade.toClear();
    return 0;
  }
  return 1;
}
