// The HUD's status bar, drawn first in the top strip from the view's copies of the local
// character, the multiplayer records and the room's replicas.
#include "game/session/hud/hud_status_bar.h"

#include <cmath>
#include <cstring>

#include "engine/platform/input.h"
#include "engine/render/font.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "game/rules/characters/item_stream.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/session/hud/hud.h"
#include "game/session/hud/hud_draw.h"
#include "game/session/hud/hud_services.h"
#include "game/rules/characters/mp_records.h"
#include "game/view/presentation/bicho_client.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_utils.h"
#include "game/view/base/view_utils.h"
#include "game/session/shell/game_view.h"
#include "game/view/room/room_display.h"

// Draws the top strip in one pass per frame: drawHudStatusBar computes the column positions with
// layoutStatusBar, then the portrait, bars, currencies, other players, companion and category
// buttons are placed from them. Corner button clicks are taken before the check for a local
// replica, so they work without a character, while everything from the portrait on needs one. The
// bars glide because hudState keeps the values shown last time. What was drawn is recorded in
// lastStatusBar, with fill ends recomputed by fillEnd.
statusBarShown lastStatusBar;
// Width of the own bars at the last draw. It starts at 0 while the layout never gives less than
// 104, so the first draw with a character sets the bars directly instead of gliding.
int32_t statusBarWidth = 0;

constexpr uint32_t BUTTON_TEXT = 0xCB9002, BAR_LABEL = 0xE4A100;
constexpr int TEXT_PAUSE = 400, TEXT_BACK = 401, TEXT_LIFE = 402, TEXT_XP = 403, TEXT_PING = 479,
              TEXT_LEVEL = 73, TEXT_MANA = 846;
constexpr int IMAGE_BUTTON = 179, IMAGE_BUTTON_LIT = 180, IMAGE_CATEGORY = 75, IMAGE_CATEGORY_LIT = 76,
              IMAGE_COIN = 133, IMAGE_CHALLENGE_COIN = 51;
constexpr int32_t TYPE_CHALLENGE_POINTS = 9102, TYPE_COINS = 9101, TYPE_GOLD = 5000;

// Spare width is spent in order: up to 500 units stretch the bars, and only what is left beyond
// that becomes gaps of at most 10. At width 1280 with one player, 463 spare units give left 445,
// bars 252 and spacing 0. At 1920 the stretch stops at 500, giving left 470, bars 265 and spacing
// 10.
void layoutStatusBar(float vw, int players, statusBarLayout* out) {
  statusBarLayout& l = *out;
  const bool mp = gameMode != 0;
  const int others = mp && players > 1 ? players - 1 : 0;
  int used = 805 + 52 * others;
  int left = 140, bars = 100;
  const int avail = int(vw - 12);
  if (used < avail) {
    int extra = avail - used < 500 ? avail - used : 500;
    left = int(140 + 0.66f * float(extra));
    bars = int(100 + 0.33f * float(extra));
    used += extra;
  }
  int s = 0;
  if (used < avail) {
    s = (avail - used) / 10;
    if (s > 10) s = 10;
  }
  // When the minimum does not fit, the layout reports a wider view instead of shrinking: a width
  // of 800 has 788 usable units against 805, so viewWidth becomes 817. The caller must then set
  // that view before drawing.
  l.viewWidth = used > avail ? float(used + 12) : vw;
  l.used = used;
  l.left = left;
  l.bars = bars;
  l.spacing = s;
  // Each column starts where the previous one ends plus the gap, so these lines depend on their
  // order. The category buttons at r are instead measured back from the right edge.
  l.p0 = s + 51;
  l.p1 = l.p0 + s + 42;
  l.p2 = l.p1 + s + 50;
  l.p3 = l.p2 + s + left;
  l.p4 = l.p3 + s + 52 * others;
  l.p5 = l.p4 + s + 36;
  l.p6 = l.p5 + s + bars;
  l.r = int(l.viewWidth - 6) - s - 312;
}

void formatPing(float lag, wchar out[16], uint32_t* colour) {
  // A host's float: anything not finite or beyond what the two decimals can show is held in.
  float ping = std::isfinite(lag) ? lag : 0;
  ping = clampFloat(ping, 0, 99.99f);
  int c = int(100 * ping);
  if (c % 100 < 10) wformat(out, 16, u"%d.0%d", c / 100, c % 100);
  else wformat(out, 16, u"%d.%d", c / 100, c % 100);
  *colour = ping < 0.04f ? 0x16B006 : ping < 0.1f ? 0xD4AC0E : 0xD42A0E;
}

// Adds the quantities of both item types into one number. A type missing from the item table adds
// nothing.
int32_t coinsOwned() {
  int32_t n = 0;
  for (int32_t id : {TYPE_COINS, TYPE_GOLD})
    if (const itemType* t = findItemType(id)) n += sumItemListQuantity(&theGameView.items, t);
  return n;
}

// Returns -1 for an avatar without a class portrait. statusPortrait then keeps its default, and
// drawOtherPlayers draws no picture.
static int classPortrait(int32_t avatar) {
  switch (avatar) {
    case 35: return 36;
    case 36: return 38;
    case 38: return 42;
    case 39: return 43;
    case 40: return 44;
    case 41: return 45;
    case 42: return 46;
    default: return -1;
  }
}

// Later rules override earlier ones: the class from the multiplayer record, then the character's
// own avatar, then avatar 1 in single player, then the special flag. The scale must be used with
// the portrait, since those chosen by the avatar table are drawn at 0.27.
int statusPortrait(const portraitInput& in, float* scale) {
  int portrait = 26;
  *scale = 1;
  if (in.multiplayer && in.hasRecord) {
    int p = classPortrait(in.recordAvatar);
    if (p >= 0) portrait = p;
  }
  int byAvatar = -1;
  switch (in.avatar) {
    case 48: byAvatar = 2; break;
    case 47: case 50: byAvatar = 18; break;
    case 51: case 52: byAvatar = 48; break;
    case 53: case 54: byAvatar = 49; break;
    case 55: byAvatar = 50; break;
    case 56: byAvatar = 51; break;
    case 74: case 75: byAvatar = 52; break;
    default: break;
  }
  if (byAvatar >= 0) {
    portrait = byAvatar;
    *scale = 0.27f;
  }
  if (!in.multiplayer && in.avatar == 1) {
    portrait = 27;
    *scale = 1;
  }
  if (in.special) portrait = 47;
  return portrait;
}

int otherPlayerPortrait(int32_t avatar) { return avatar == 0 ? 26 : classPortrait(avatar); }

// The height is in units of the 46-high bar that drawOtherPlayers paints. The product is 64-bit so
// a large life cannot overflow, and the result is held within 0 to 46. Life 50 of 200 gives 2300 /
// 200 = 11.
int otherPlayerLifeHeight(int32_t life, int32_t maximum) {
  if (maximum == 0) return 0;
  int64_t h = int64_t(life) * 46 / maximum;
  return int(h < 0 ? 0 : h > 46 ? 46 : h);
}

// Where drawValueBar's fill ends, in the same float steps.
static float fillEnd(float x, float width, float value, float maximum, float limit) {
  // A zero maximum or limit would divide by zero below, so the fill ends where it starts, 13 units
  // in from the left edge.
  if (maximum == 0 || limit == 0) return x + 13;
  float L = width - 26;
  // A limit of -1 means no rescaling. With width 226 the track is 200 long, so value 50 of 100
  // ends at x + 113.
  float s = limit != -1 ? maximum / limit : 1;
  float fill = std::trunc(value / maximum * L * s);
  return x + 13 + (fill > 0 ? fill : 0);
}

// Edges count as inside on all four sides.
static bool pressedIn(float x0, float x1, float y0, float y1) {
  const t_mouse& m = inputState.mouse;
  return inputState.mouse.leftPressed && float(m.x) >= x0 && float(m.x) <= x1 && float(m.y) >= y0 &&
         float(m.y) <= y1;
}

static void drawLeftButtons() {
  // Without an own record there is no lag to show, so a multiplayer game falls back to the pause
  // caption until one exists.
  const bool mp = gameMode != 0 && ownMpRecord;
  if (!mp) {
    hudImage(miscImages, IMAGE_BUTTON, 6, 7);
    hudFont(2, BUTTON_TEXT, HUD_TEXT_SCALE);
    mainFont.setSpacing(-1);
    hudTextFit(hudLine(DICTIO_COMMON, TEXT_PAUSE), 28, 12, 34);
  } else {
    hudImage(miscImages, IMAGE_BUTTON, 6, 7);
    hudFont(2, BUTTON_TEXT, 0.4f);
    hudTextFit(hudLine(DICTIO_COMMON, TEXT_PING), 28, 9, 34);
    wchar ping[16];
    uint32_t colour;
    formatPing(ownMpRecord->lag, ping, &colour);
    hudFont(2, colour, 0.5f);
    mainFont.drawText(ping, 28, 19);
  }
  hudImage(miscImages, viewMenuOpen ? IMAGE_BUTTON_LIT : IMAGE_BUTTON, 6, 31);
  hudFont(2, viewMenuOpen ? 0xFFFFFF : BUTTON_TEXT, HUD_TEXT_SCALE);
  hudTextFit(hudLine(DICTIO_COMMON, TEXT_BACK), 28, 36, 34);
}

static void drawBarLabel(int line, float x, float y) {
  hudFont(2, BAR_LABEL, HUD_TEXT_SCALE);
  hudTextFit(hudLine(DICTIO_COMMON, line), x, y, 30);
}

static void drawOtherPlayers(const statusBarLayout& l, float top) {
  // px is the left edge of the life bar, with the portrait 42 to its left. The step of 52 must
  // match the width per player reserved in layoutStatusBar. It is added only for drawn seats, so
  // skipping the own one leaves no gap.
  float px = float(l.p3 + 42);
  for (int i = 0; i < mpPlayerRecords.seatCount && i < MP_SEAT_MAX; i++) {
    const mpPlayerRecord& r = mpPlayerRecords.seats[i];
    if (&r == ownMpRecord) continue;
    int portrait = otherPlayerPortrait(r.avatar);
    if (portrait >= 0) hudImage(portraitsImages, portrait, px - 42, top);
    numberFont.reset();
    numberFont.setAlignX(1);
    numberFont.setScale(0.5f, 0.5f);
    numberFont.setColor(0xBAD4FC);
    numberFont.drawInt(r.level, px - 1, top + 22);
    wchar name[MP_NAME_UNITS + 1];
    // The copy stops at MP_NAME_UNITS and adds its own terminator, so a name filling the whole
    // field is still a valid string.
    int n = 0;
    while (n < MP_NAME_UNITS && r.name[n]) name[n] = r.name[n], n++;
    name[n] = 0;
    hudFont(2, 0xFFFF00, 0.5f);
    hudTextFit(name, px - 22, top - 3, 40);
    drawFilledBox(px, top, 5, 46, 0x3A0000, 0);
    int h = otherPlayerLifeHeight(r.health, r.maxHealth);
    // The fill grows from the bottom: a height of 11 starts 35 below the top of the bar.
    if (h > 0) drawFilledBox(px, top + 46 - float(h), 5, float(h), 0xC50E00, 0);
    px += 52;
  }
}

// Returns the first match as a pointer into the room's list, not a copy, or null.
static const bichoClient* findCompanion(uint32_t ownerId) {
  const bichoClientList& list = theRoomDisplay.bichos;
  if (!list.records) return nullptr;
  for (int i = 0; i < list.count; i++) {
    const bichoClient& c = list.records[i];
    // An owner id of 0 must not match, or creatures without a master would count as companions.
    if (c.inUse && c.masterId == ownerId && c.masterId != 0) return &c;
  }
  return nullptr;
}

static void drawCategoryButtons(hudState* hud, const statusBarLayout& l) {
  // pendingCategory counts from 1, with 0 for no press, while pickerCategory counts from 0.
  // Pressing F3 stores 3, and that button is lit when pickerCategory is 2.
  hud->pendingCategory = 0;
  for (int k = 1; k <= 8; k++) {
    float x = float(l.r + 19 + 38 * (k - 1));
    hudImage(miscImages, hud->pickerCategory == k - 1 ? IMAGE_CATEGORY_LIT : IMAGE_CATEGORY, x - 19, 6);
    hudImageOptions centred;
    centred.anchor = HUD_ANCHOR_CENTRE;
    hudImage(miscImages, 76 + k, x, 23, centred);
    wchar label[8];
    wformat(label, 8, u"F%d", k);
    hudFont(2, 0xFFFF00, HUD_TEXT_SCALE);
    mainFont.drawText(label, x, 38);
    const t_mouse& m = inputState.mouse;
    // The side edges are exclusive, so a press exactly on the border of two neighbours, whose
    // centres are 38 apart, selects neither.
    if (m.leftPressed && float(m.x) > x - 19 && float(m.x) < x + 19 && m.y >= 7 && m.y <= 59) hud->pendingCategory = k;
  }
}

void drawHudStatusBar(hudState* hud) {
  setHudTopViewport();
  const playerController& c = theGameView.controller;
  const bichoClient* self = c.localReplica;
  const int players = gameMode != 0 ? mpPlayerRecords.seatCount : 1;
  statusBarLayout l;
  layoutStatusBar(renderView.viewWidth, players, &l);
  // Needed before any drawing, because the positions below assume the layout's width.
  if (l.viewWidth != renderView.viewWidth) setView(0, 0, l.viewWidth, HUD_TOP_HEIGHT);
  const float vw = l.viewWidth;
  // The corner buttons answer only in the frame of the press.
  hud->questButtonClicked = pressedIn(11, 45, 6, 27);
  hud->menuButtonClicked = pressedIn(11, 45, 31, 53);
  hudPauseClick = uint32_t(hud->questButtonClicked);
  hudBackClick = uint32_t(hud->menuButtonClicked);

  hudImage(marcadorImages, 0, 0, 0);
  // The middle piece repeats every 500 units: at width 1280 it is drawn at 500 and 1000. The end
  // cap follows at 1256, over whatever reaches that far.
  if (vw - 24 > 500)
    for (float x = 500; x < vw - 24; x += 500) hudImage(marcadorImages, 1, x, 0);
  hudImage(marcadorImages, 5, vw - 24, 0);
  resetMainFont();
  drawLeftButtons();
  // Cleared before the early return, so readers can tell that no bars were drawn in this frame.
  lastStatusBar.drawn = 0;
  if (!self) {
    spriteCaptureList = nullptr;
    return;
  }

  protaHead head;
  unpackProtaHead(&head, c.protaHead);
  portraitInput pin{gameMode != 0, ownMpRecord != nullptr, ownMpRecord ? ownMpRecord->avatar : 0, head.avatar,
                    specialPlayFlag != 0};
  float portraitScale = 1;
  int portrait = statusPortrait(pin, &portraitScale);
  hudImageOptions po;
  po.scaleX = po.scaleY = portraitScale;
  hudImage(portraitsImages, portrait, float(l.p0), 7, po);

  hudFont(2, BUTTON_TEXT, HUD_TEXT_SCALE);
  hudTextFit(hudLine(DICTIO_COMMON, TEXT_LEVEL), float(l.p1 + 25), 12, 40);
  hudFont(2, BUTTON_TEXT, 1.0f);
  mainFont.drawInt(head.level, float(l.p1 + 25), 26);
  resetMainFont();

  // The own bars.
  const int w = l.left - 36;
  // The shown life and mana are stored multiplied by the bar width. After a width change the old
  // numbers are in the wrong unit, so they are set afresh rather than moved from.
  if (w != statusBarWidth) hud->barsReset = 1;
  statusBarWidth = w;
  const bool mana = head.consumableFlag != 0;
  const float barX = float(l.p2 + 32);
  const float lifeY = mana ? 7 : 16;
  // The head's copy: every health message comes with the head, and a full send carries the
  // life in the head alone.
  const float life = head.lastSentHealth;
  const int32_t maxLife = head.lastSentMaxHealth;
  // The scale is the maximum life: full life fills the bar. A scale of a fixed 550 left a new
  // character's full bar a quarter filled, which every player read as wounded.
  const float full = float(maxLife > 1 ? maxLife : 1) * float(w);
  float lifeTarget = std::trunc(float(w) * life);
  // Written as a negated comparison so that a NaN life also ends at full, before the conversion to
  // an integer. With w = 409, life 60 of 100 gives a target of 24540 against a full value of
  // 40900.
  if (!(lifeTarget < full)) lifeTarget = full;
  hud->lifeShown = hud->barsReset ? int32_t(lifeTarget) : int32_t(approachValue(lifeTarget, float(hud->lifeShown), 4));
  drawBarLabel(TEXT_LIFE, float(l.p2 + 16), lifeY + 1);
  hudValueBar(2, barX, lifeY, float(w), float(hud->lifeShown), float(w) * float(maxLife), full, 0, 0);
  if (mana) {
    int32_t charges = head.consumableCounter;
    float target = float(charges) * float(w);
    hud->manaShown = hud->barsReset ? int32_t(target) : int32_t(approachValue(target, float(hud->manaShown), 4));
    drawBarLabel(TEXT_MANA, float(l.p2 + 16), 24);
    hudValueBar(4, barX, 23, float(w), float(hud->manaShown), float(STATUS_KILL_CHARGES_MAX * w), -1, 5, 0);
    // Overlays the completed groups of five on the charge bar, on a scale of five groups: 13
    // charges fill two fifths.
    if (charges / 5 != 0)
      hudValueBar(5, barX, 23, float(w), float(charges / 5) * float(w), float(5 * w), -1, 5, 1);
  }
  const float xpY = mana ? 39 : 34;
  const int32_t xp = head.experience, nextXp = head.nextLevelExperience;
  // Experience below the shown value, as after a new level's count starts lower, is taken over at
  // once instead of running the bar backwards.
  if (xp < hud->xpShown || hud->barsReset) hud->xpShown = xp;
  hud->xpShown = int32_t(approachValue(float(xp), float(hud->xpShown), 4));
  drawBarLabel(TEXT_XP, float(l.p2 + 16), xpY + 1);
  if (nextXp != 0) hudValueBar(3, barX, xpY, float(w), float(hud->xpShown), float(nextXp), -1, 0, 0);
  // Cleared only after life, mana and experience have all read it.
  hud->barsReset = 0;
  // Values are matched by position, so their order must follow the fields of statusBarShown. The
  // assignment replaces the whole record, which is why coins is filled in after it.
  lastStatusBar = {1, int32_t(life), maxLife, xp, nextXp, hud->lifeShown, hud->xpShown, hud->manaShown, barX,
                   float(w), fillEnd(barX, float(w), float(hud->lifeShown), float(w) * float(maxLife), full),
                   nextXp ? fillEnd(barX, float(w), float(hud->xpShown), float(nextXp), -1) : barX + 13, vw};

  // The currencies.
  const float p6 = float(l.p6);
  hudImageOptions top;
  top.anchor = HUD_ANCHOR_TOP_CENTRE;
  if (gameMode == 0) {
    hudImage(iconsImages, IMAGE_CHALLENGE_COIN, p6 + 20, 10, top);
    hudFont(2, 0x3769FA, HUD_TEXT_SCALE);
    mainFont.drawInt(sumItemListQuantity(&theGameView.items, findItemType(TYPE_CHALLENGE_POINTS)), p6 + 24, 40);
  }
  hudImage(miscImages, IMAGE_COIN, p6 + 60, 12, top);
  hudFont(2, 0xFFFF00, HUD_TEXT_SCALE);
  lastStatusBar.coins = coinsOwned();
  mainFont.drawInt(lastStatusBar.coins, p6 + 60, 40);

  // The players' row follows the own experience bar: its top is 9 when the mana bar is shown and 4
  // otherwise.
  if (gameMode != 0) drawOtherPlayers(l, xpY - 30);

  if (const bichoClient* pet = findCompanion(self->id)) {
    const bichoType* t = pet->type;
    // A companion without a type gets neither icon nor life bar, since its maximum life comes from
    // the type; the label is still drawn.
    int icon = t ? t->intParam312 : 0;
    // A custom map's creature may name any icon: one the database lacks is not drawn.
    if (icon != 0) hudImage(iconsImages, icon, float(l.p4), 16);
    hudFont(2, BAR_LABEL, HUD_TEXT_SCALE);
    hudTextFit(hudLine(DICTIO_COMMON, TEXT_LIFE), float(l.p5 + 16), 17, 27);
    if (t) hudValueBar(2, float(l.p5 + 32), 16, float(l.bars - 36), float(pet->hp), float(t->hp), -1, 0, 0);
  }
  drawCategoryButtons(hud, l);
  resetMainFont();
}
