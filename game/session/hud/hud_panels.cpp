// The HUD's side panels and overlays: quest tracker, materials, active effects, chat line,
// score bar, boss bar and the announcement banner. They read the view's copies of the local
// character only.
#include "game/session/hud/hud_panels.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/clock.h"
#include "engine/core/utils.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "game/rules/characters/item_stream.h"
#include "game/rules/characters/item_types.h"
#include "game/session/hud/player_controller.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/quest_types.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/boss_script.h"
#include "game/rules/creatures/spell_impact.h"
#include "game/view/effects/effect_manager.h"
#include "game/session/hud/hud.h"
#include "game/session/hud/hud_draw.h"
#include "game/session/hud/hud_services.h"
#include "game/rules/characters/mp_records.h"
#include "game/view/presentation/bicho_client.h"
#include "game/session/shell/config.h"
#include "game/session/shell/controls.h"
#include "game/rules/base/game_state.h"
#include "game/view/base/view_state.h"
#include "game/rules/base/game_utils.h"
#include "game/view/base/view_utils.h"
#include "game/session/shell/game_view.h"
#include "game/view/base/sound.h"
#include "game/view/room/room_display.h"
#include "game/view/room/room_items.h"
#include "game/rules/world/sai_types.h"

// Colours are 0xRRGGBB.
constexpr uint32_t YELLOW = 0xFFFF00, GREY = 0x808080, WHITE = 0xFFFFFF, MATERIAL_TEXT = 0xF9B759;
// Line numbers into the dictionaries. TEXT_NO_QUEST is read from DICTIO_MENU and the others from
// DICTIO_COMMON. TEXT_KEY_NAMES is a base to which a key's name index is added.
constexpr int TEXT_NO_QUEST = 213, TEXT_KILL = 249, TEXT_SAI_USE = 415, TEXT_SAI_USE_CHILDREN = 729,
              TEXT_MATERIALS = 562, TEXT_QUANTITY = 410, TEXT_EFFECTS = 71, TEXT_KEY_NAMES = 340;
constexpr int IMAGE_TICK = 92, IMAGE_EFFECT_BAR = 66;
// Both the effect list and the test that opens the effects panel skip this slot, so it neither
// appears nor keeps the panel open.
constexpr int EFFECT_NEVER_LISTED = 63;
constexpr int SOUND_FIELD_BANNER_MUSIC = 137, SOUND_FIELD_BANNER = 53, SOUND_FIELD_BANNER_CLOSE = 34;

static float textScale(const hudState* hud) { return hud->wide ? HUD_WIDE_TEXT_SCALE : HUD_TEXT_SCALE; }

// ---- quest tracker

const controllerQuest* firstNewQuest() {
  // The result points into the controller's own array rather than at a copy. The loop is bounded
  // by the count and by the array size, so a count above QUEST_ACTIVE_MAX cannot read past the
  // end.
  const playerController& c = theGameView.controller;
  for (int i = 0; i < c.activeQuestCount && i < QUEST_ACTIVE_MAX; i++)
    if (c.activeQuests[i].tracked) return &c.activeQuests[i];
  return nullptr;
}

// Null stands for a type number outside the table; callers treat that quest as one with nothing to
// show.
static const questType* questTypeOf(const controllerQuest& q) {
  return q.type >= 0 && q.type < questTypes.count ? &questTypes.records[q.type] : nullptr;
}

// Item needs are counted from the inventory at each call, while kills and sai uses come from the
// quest's own counters. Read the outputs only when the result is true: need is written before the
// kind is checked, so it may change on a false return while have stays untouched.
bool questRequirement(const controllerQuest& quest, int slot, int32_t* have, int32_t* need) {
  const questType* t = questTypeOf(quest);
  if (!t || slot < 0 || slot >= 6) return false;
  *need = t->needAmount[slot];
  switch (t->needKind[slot]) {
    case QUEST_NEED_ITEMS:
      // A requirement naming no type (a -1 in the quest file) has nothing to count.
      if (!t->needItem[slot] || t->needAmount[slot] == 0) return false;
      *have = sumItemListQuantity(&theGameView.items, t->needItem[slot]);
      return true;
    case QUEST_NEED_KILLS:
      if (!t->needBicho[slot]) return false;
      *have = quest.counters[slot];
      return true;
    case QUEST_NEED_SAI_USES:
      if (!t->needSai[slot]) return false;
      *have = quest.counters[slot];
      return true;
    default: return false;
  }
}

// Call this only for a slot that questRequirement accepted, because the creature and sai pointers
// are used here without a null check. A kind with no case leaves an empty string.
static void requirementLabel(const questType* t, int slot, wchar* out, int size) {
  out[0] = 0;
  switch (t->needKind[slot]) {
    case QUEST_NEED_ITEMS: {
      // The alternative name wins when there is one; a null or empty one falls back to the type's
      // ordinary name.
      const wchar* alt = itemTypeAltName(t->needItem[slot]);
      wcopy(out, size, alt && alt[0] ? alt : itemTypeName(t->needItem[slot]));
      break;
    }
    case QUEST_NEED_KILLS: {
      wchar name[BICHO_NAME_SIZE + 1];
      widen(name, BICHO_NAME_SIZE + 1, t->needBicho[slot]->name2);
      wformat(out, size, u"%ls %ls", hudLine(DICTIO_COMMON, TEXT_KILL), name);
      break;
    }
    case QUEST_NEED_SAI_USES: {
      int line = t->needSai[slot]->textId;
      // Only this one line has a children's replacement; other sai texts are used as they are.
      if (config.children && line == TEXT_SAI_USE) line = TEXT_SAI_USE_CHILDREN;
      wcopy(out, size, hudLine(DICTIO_COMMON, line));
      break;
    }
    default: break;
  }
}

// A questSlot of 0 or more picks that active quest, and a negative one picks the first tracked
// quest. The result is true only when a quest with a known type was drawn, so the "no quest" text
// alone still returns false.
bool drawQuestTracker(hudState* hud, int questSlot) {
  const playerController& c = theGameView.controller;
  if (!c.localReplica) return false;
  const bool wide = hud->wide != 0;
  // Column edges: the held amount sits between a and b, the needed amount between cc and d, and
  // the slash is centred between b and cc. With a gap of 30 in the narrow layout they are 156,
  // 190, 198 and 232; the wide layout multiplies each by 1.22.
  const float g3 = float(hud->gap / 3), k = wide ? 1.22f : 1.0f;
  const float a = (g3 + 146) * k, b = (2 * g3 + 170) * k, cc = (2 * g3 + 178) * k, d = (3 * g3 + 202) * k;
  const float labelX = wide ? 34 : 28, tickX = wide ? 9 : 8, titleX = wide ? 18 : 14;
  const float firstY = wide ? 42 : 35, rowStep = wide ? 27 : 21;
  const float scale = textScale(hud);
  if (c.activeQuestCount == 0 && hud->questOwnSlot) {
    hudFont(0, YELLOW, scale);
    mainFont.drawText(hudLine(DICTIO_MENU, TEXT_NO_QUEST), titleX, 12);
  }
  const controllerQuest* q = nullptr;
  // A slot past the active quests gives null and ends in a false return; it does not fall back to
  // the tracked quest.
  if (questSlot >= 0) q = questSlot < c.activeQuestCount && questSlot < QUEST_ACTIVE_MAX ? &c.activeQuests[questSlot] : nullptr;
  else q = firstNewQuest();
  const questType* t = q ? questTypeOf(*q) : nullptr;
  if (!t) return false;
  hudFont(0, YELLOW, scale);
  hudTextFit(hudLine(DICTIO_QUEST_NAMES, t->nameLine), titleX, 12, 166);
  if (c.activeQuestCount > 1) {
    int key = config.keys[14];
    const wchar* name = hudLine(DICTIO_COMMON, TEXT_KEY_NAMES + virtualKeyToKeyNameIndex(key));
    // Only a key name of a single character gets a plate; longer names are left out.
    if (wlen(name) == 1) drawTextPlate(name, wide ? float(hud->gap + 230) : float(hud->gap + 186), wide ? 11 : 8);
  }
  float y = firstY;
  for (int slot = 0; slot < 6; slot++) {
    int32_t have = 0, need = 0;
    // A skipped slot does not advance y, so the rows stay packed without holes.
    if (!questRequirement(*q, slot, &have, &need)) continue;
    const bool done = have >= need;
    if (done) hudImage(miscImages, IMAGE_TICK, tickX, y - 1);
    wchar label[256];
    requirementLabel(t, slot, label, 256);
    hudFont(0, done ? WHITE : GREY, scale);
    hudTextFit(label, labelX, y, a - labelX - 4);
    wchar num[16];
    wformat(num, 16, u"%d", have);
    hudFont(1, done ? WHITE : GREY, scale);
    hudTextFit(num, b, y, b - a);
    hudFont(2, done ? WHITE : GREY, scale);
    mainFont.drawText(u"/", (b + cc) / 2, y);
    wformat(num, 16, u"%d", need);
    hudFont(0, done ? WHITE : GREY, scale);
    hudTextFit(num, cc, y, d - cc);
    // The flash state belongs to the requirement slot, not to the quest. It starts when the need
    // is met while the stored count is still below it. With a need of 5 and a stored 0, reaching 5
    // stores 5 and starts the timer; on the next frame 5 < 5 fails, so the flash does not restart.
    questFlash& f = hud->questFlashes[slot];
    if (have >= need && f.count < need) {
      f.count = have;
      f.timer = 2;
    }
    if (f.timer != 0) {
      if (!spriteCaptureList) {
        // The weight rises and falls as a triangle over the two seconds: 0 at timer 2, 0.5 at 1.5,
        // 1 at 1, and back to 0 at the end.
        float weight = f.timer < 2 - f.timer ? f.timer : 2 - f.timer;
        hudFont(0, WHITE, scale);
        drawTextBubble(&mainFont, label, labelX, y + 1, WHITE, weight, 1);
        hudFont(0, WHITE, scale);
        // The label is drawn again over the bubble so that it stays on top.
        hudTextFit(label, labelX, y, a - labelX - 4);
      }
      // The timer runs down even on frames where the bubble was skipped because sprites were being
      // captured.
      f.timer -= gameDt;
      if (f.timer < 0) f.timer = 0;
    }
    y += rowStep;
  }
  return true;
}

// ---- materials

int materialTypes(const protaHead& head, int32_t* out, int max) {
  // The count is clamped to 0..MARKED_TYPE_MAX before it bounds the reads of markedTypes, so a
  // negative count gives an empty list.
  int count = head.markedTypeCount;
  if (count < 0) count = 0;
  if (count > MARKED_TYPE_MAX) count = MARKED_TYPE_MAX;
  int n = 0;
  for (int i = 0; i < count && n < max; i++) {
    int32_t index = head.markedTypes[i];
    // On a client these are the host's bytes: an index outside the table is skipped.
    if (index < 0 || index >= itemTypes.count) continue;
    out[n++] = index;
  }
  return n;
}

// The head is unpacked from the controller's bytes on each draw. Marked types the player holds
// none of are passed over, and positions follow the number shown rather than the index in the
// list, so they leave no gap.
void drawMaterialsPanel(hudState* hud) {
  const bool wide = hud->wide != 0;
  hudFont(0, YELLOW, textScale(hud));
  mainFont.drawText(hudLine(DICTIO_COMMON, TEXT_MATERIALS), wide ? 18 : 14, 12);
  protaHead head;
  unpackProtaHead(&head, theGameView.controller.protaHead);
  int32_t types[MARKED_TYPE_MAX];
  int n = materialTypes(head, types, MARKED_TYPE_MAX);
  const float g = float(hud->gap);
  int shown = 0;
  for (int i = 0; i < n; i++) {
    const itemType* t = &itemTypes.records[types[i]];
    int32_t have = sumItemListQuantity(&theGameView.items, t);
    if (have == 0) continue;
    if (!wide) {
      // This is tested after the empty types are skipped, so only drawn rows count towards the
      // limit.
      if (shown >= MATERIALS_NARROW_MAX) break;
      float y = float(35 + 21 * shown);
      const wchar* alt = itemTypeAltName(t);
      hudFont(0, MATERIAL_TEXT, HUD_TEXT_SCALE);
      hudTextFit(alt && alt[0] ? alt : itemTypeName(t), 14, y, 0.75f * g + 115);
      drawItemIcon(t, 0.75f * g + 134, y - 1, 2);
      hudFont(0, MATERIAL_TEXT, HUD_TEXT_SCALE);
      mainFont.drawText(hudLine(DICTIO_COMMON, TEXT_QUANTITY), 0.75f * g + 154, y);
      hudFont(1, MATERIAL_TEXT, HUD_TEXT_SCALE);
      drawNumberK(&mainFont, have, 0.75f * g + 194, y);
    } else {
      if (shown >= MATERIALS_WIDE_MAX) break;
      // The wide layout has no names, which leaves room for two columns, the first of six rows.
      // With g at 40, the eighth entry (shown = 7) takes row 1, y = 70, shifted right by 140.
      int row = shown % 6;
      float shift = shown >= 6 ? g / 2 + 120 : 0;
      float y = float(43 + 27 * row);
      drawItemIcon(t, g / 4 + 19 + shift, y - 3, 4);
      hudFont(0, MATERIAL_TEXT, HUD_WIDE_TEXT_SCALE);
      mainFont.drawText(hudLine(DICTIO_COMMON, TEXT_QUANTITY), g / 4 + 52 + shift, y - 2);
      hudFont(1, MATERIAL_TEXT, HUD_WIDE_TEXT_SCALE);
      drawNumberK(&mainFont, have, g / 4 + 110 + shift, y - 1);
    }
    shown++;
  }
}

// ---- active effects

static bool effectListable(const bichoClient* r, int k) {
  // A timer of 0 means the effect is not active. A name that begins with '-' hides the effect from
  // the list; a missing name does not.
  if (k == EFFECT_NEVER_LISTED || r->effectTimer[k] == 0) return false;
  const wchar* name = gameText(DICTIO_EFFECT_NAME, k);
  return !(name && name[0] == u'-');
}

int listedEffects(const bichoClient* r, int32_t out[EFFECTS_LISTED_MAX]) {
  // Effects come out in slot order, and those beyond EFFECTS_LISTED_MAX are dropped.
  int n = 0;
  if (!r) return 0;
  for (int k = 0; k < BICHO_EFFECT_SLOTS && n < EFFECTS_LISTED_MAX; k++)
    if (effectListable(r, k)) out[n++] = k;
  return n;
}

bool effectsPanelShows(const bichoClient* r, bool ownSlot) {
  // Without a slot of its own the panel opens only for an effect that will run out; with one,
  // permanent effects count too. Names are not consulted here, unlike in effectListable.
  if (!r) return false;
  for (int k = 0; k < BICHO_EFFECT_SLOTS; k++) {
    if (k == EFFECT_NEVER_LISTED || r->effectTimer[k] == 0) continue;
    if (ownSlot || r->effectTimer[k] < EFFECT_TIMER_PERMANENT) return true;
  }
  return false;
}

// The bar is the remaining share of the duration, scaled to M. With M = 190, a timer of 5 out of
// 20 gives 47.5. A zero duration gives a full bar, which also avoids the division.
float effectBarLength(const bichoClient* r, int k, float M) {
  float length = r->effectDuration[k] != 0 ? r->effectTimer[k] * M / r->effectDuration[k] : M;
  if (length > M) length = M;
  // Effect 43 fills up instead of draining: the same numbers give 142.5. The cap above must come
  // first, or a timer longer than its duration would make this negative.
  if (k == 43) length = M - length;
  return length;
}

void effectLabel(const bichoClient* r, int k, wchar* out, int size) {
  const wchar* name = hudLine(DICTIO_EFFECT_NAME, k);
  // Effects 33 to 38 show their power as a multiplier, such as "x3"; 28, 29 and 101 show it after
  // a colon, and the rest show the name alone.
  if (k >= 33 && k <= 38) wformat(out, size, u"%ls x%d", name, r->effectPower[k]);
  else if (k == 28 || k == 29 || k == 101) wformat(out, size, u"%ls: %d", name, r->effectPower[k]);
  else wformat(out, size, u"%ls", name);
}

// With its own slot and no active effects, the panel draws just its title and returns false.
// Without its own slot it needs one effect that runs out, but once open it lists the permanent
// ones as well. A null replica always leaves before the rows, because both checks give false for
// it.
bool drawEffectsPanel(hudState* hud) {
  const bichoClient* r = theGameView.controller.localReplica;
  const bool own = hud->effectsOwnSlot != 0;
  const bool any = effectsPanelShows(r, true);
  if (!effectsPanelShows(r, own) && !own) return false;
  const bool wide = hud->wide != 0;
  hudFont(0, YELLOW, textScale(hud));
  mainFont.drawText(hudLine(DICTIO_COMMON, TEXT_EFFECTS), wide ? 18 : 14, 12);
  if (!any) return false;
  // M is the length of a full bar. A gap of 30 gives 220 in the narrow layout and 283 - 12 = 271
  // in the wide one.
  const float M = wide ? std::trunc(float(hud->gap + 202) * 1.22f) - 12 : float(hud->gap + 190);
  int32_t list[EFFECTS_LISTED_MAX];
  int n = listedEffects(r, list);
  for (int i = 0; i < n; i++) {
    int k = list[i];
    float y = wide ? float(40 + 27 * i) : float(35 + 21 * i);
    float length = effectBarLength(r, k, M);
    hudImageOptions o;
    // The length becomes a scale relative to 170, so a length of 85 draws the image at half its
    // width.
    o.scaleX = length / 170;
    o.scaleY = wide ? 1.3f : 1;
    o.colour = isHarmfulEffect(k) ? 0xFF0000 : 0x00FF00;
    o.transparency = r->effectTimer[k] >= EFFECT_TIMER_PERMANENT ? 0.9f : 0.75f;
    hudImage(miscImages, IMAGE_EFFECT_BAR, 12, wide ? y - 1 : y - 2, o);
    wchar label[256];
    effectLabel(r, k, label, 256);
    float x = wide ? 21 : 18;
    hudFont(0, WHITE, textScale(hud));
    // The label may use the full bar's width, up to 12 + M, however short the bar has become.
    hudTextFit(label, x, y, 12 + M - x);
  }
  return true;
}

// ---- chat line

bool drawChatLine(hudState* hud) {
  if (!chatOpen) return false;
  setHudPanelViewport(hud, 0, float(renderView.screenWidth), -18);
  const float width = float(renderView.screenWidth);
  drawFilledBox(0, 0, width, 18, 0x000000, 0.25f);
  float x = 12;
  if (gameMode != 0 && ownMpRecord) {
    // The name is copied with a terminator of its own, because one that fills all MP_NAME_UNITS
    // has none inside that range.
    wchar name[MP_NAME_UNITS + 1];
    int n = 0;
    while (n < MP_NAME_UNITS && ownMpRecord->name[n]) name[n] = ownMpRecord->name[n], n++;
    name[n] = 0;
    wchar prefix[40];
    wformat(prefix, 40, u"%ls: ", name);
    hudFont(0, YELLOW, HUD_TEXT_SCALE);
    hudTextFit(prefix, 12, 0, 220);
    float w = mainFont.textWidth(prefix);
    // The text starts where the prefix ends, under the same 220 limit that fitted the prefix: a
    // width of 90 gives 102, and a width of 300 gives 232.
    x = 12 + (w < 220 ? w : 220);
  }
  // The two extra units leave room for the cursor and the terminator after it.
  wchar shown[CHAT_TEXT_SIZE + 2];
  wcopy(shown, CHAT_TEXT_SIZE, hud->chatText);
  // The cursor changes every quarter of a second: at 0.30 s the product truncates to 1 and it
  // shows, at 0.50 s to 2 and it is hidden.
  if (int(4 * engineClock.total) % 2 == 1) {
    int n = wlen(shown);
    shown[n] = u'_';
    shown[n + 1] = 0;
  }
  hudFont(0, WHITE, HUD_TEXT_SCALE);
  hudTextFit(shown, x, 0, width - x);
  return true;
}

// ---- score bar

void scoreNameRow(int j, int members, float* y, float* scale) {
  // The row depends on how many members share the column. In a team of three, the first two are
  // small at 8 and 24, and the third, alone in its column, is full size at 17.
  int code = 0;
  switch (j) {
    case 0: code = members > 1 ? 1 : 0; break;
    case 1: code = 2; break;
    case 2: code = members > 3 ? 1 : 0; break;
    case 3: code = 3; break;
    default: code = 0; break;
  }
  static const float ROW_Y[4] = {17, 8, 24, 16};
  *y = ROW_Y[code];
  *scale = code == 0 ? 1.0f : 0.6f;
}

void drawScoreBarNames(float leftX, float rightX, int team1Count, int team2Count) {
  // Counts the names already placed for each team. Each pair fills a column, and later columns
  // step 64 outwards: with rightX at 576, the third name (k = 2) lands at 640. The team counts
  // passed in must cover the same seats, since scoreNameRow picks the rows from them.
  int j[2] = {0, 0};
  for (int i = 0; i < mpPlayerRecords.seatCount && i < MP_SEAT_MAX; i++) {
    const mpPlayerRecord& r = mpPlayerRecords.seats[i];
    if (r.team != 1 && r.team != 2) continue;
    int t = r.team - 1;
    int k = j[t]++;
    float x = t == 0 ? leftX - float(64 * (k / 2)) : rightX + float(64 * (k / 2));
    float y, scale;
    scoreNameRow(k, t == 0 ? team1Count : team2Count, &y, &scale);
    wchar name[MP_NAME_UNITS + 1];
    int n = 0;
    while (n < MP_NAME_UNITS && r.name[n]) name[n] = r.name[n], n++;
    name[n] = 0;
    hudFont(2, 0xCB9002, scale);
    hudTextFit(name, x, y, 60);
  }
}

// Sets up a 1024 by 64 strip, so the bar's coordinates are in those units. On a small screen the
// viewport is scaled; otherwise it is centred at full size.
static void scoreViewport() {
  if (smallScreen) setScaledViewport(0, 62, 1024, 64);
  else setViewport((renderView.screenWidth - 1024) / 2, 62, 1024, 64);
  setView(0, 0, 1024, 64);
}

void drawPvpScoreBar(hudState*) {
  // The teams are counted before anything is drawn because the bar's width depends on them.
  scoreViewport();
  int count[2] = {0, 0};
  for (int i = 0; i < mpPlayerRecords.seatCount && i < MP_SEAT_MAX; i++) {
    int team = mpPlayerRecords.seats[i].team;
    if (team == 1 || team == 2) count[team - 1]++;
  }
  // A third member in either team needs a second column, so both sides widen together. In the
  // arena layout the left end moves from 380 to 316 and the stretch grows by 4 pieces of 32, or
  // 128, which moves the right end from 617 to 681: 64 on each side.
  const bool wide = count[0] > 2 || count[1] > 2;
  const bool arena = mp_mode == 2;
  float leftX = arena ? (wide ? 316 : 380) : (wide ? 268 : 332);
  float stretch = arena ? (wide ? 11 : 7) : (wide ? 14 : 10);
  float middleX = arena ? (wide ? 335 : 399) : (wide ? 287 : 351);
  float rightX = (arena ? (wide ? 329 : 393) : (wide ? 281 : 345)) + 32 * stretch;
  hudImageOptions mirrored;
  mirrored.flipY = 1;
  hudImage(miscImages, 173, leftX, 0, mirrored);
  hudImageOptions stretched;
  stretched.scaleX = stretch;
  hudImage(miscImages, 174, middleX, 0, stretched);
  hudImage(miscImages, 175, rightX, 0);
  const float scoreWidth = arena ? 22 : 50;
  wchar num[16];
  // The scores sit either side of the dash at 512 and grow away from it, so a longer number does
  // not run into it.
  hudFont(1, 0xCB9002, HUD_TEXT_SCALE);
  wformat(num, 16, u"%d", mpPlayerRecords.team1Score);
  hudTextFit(num, 504, 4, scoreWidth);
  hudFont(0, 0xCB9002, HUD_TEXT_SCALE);
  wformat(num, 16, u"%d", mpPlayerRecords.team2Score);
  hudTextFit(num, 520, 4, scoreWidth);
  hudFont(2, 0xCB9002, HUD_TEXT_SCALE);
  mainFont.drawText(u"-", 512, 4);
  if (arena) drawScoreBarNames(448, 576, count[0], count[1]);
  else drawScoreBarNames(414, 610, count[0], count[1]);
}

// ---- boss bar

static const char16_t* const BOSS_NAMES[16] = {
    u"", u"Dynidon", u"Drakonius", u"Arbolus", u"Neuron", u"Sux Mortis", u"Gauntlik", u"Medeox",
    u"Corvax", u"Momoko", u"Leviathos", u"Lepha", u"ULAKK", u"Halkantarus", u"Dynamo", u"Yelmodius"};
// Indices match BOSS_NAMES, but this table stops at 11.
static const char16_t* const BOSS_NAMES_RU[12] = {
    u"", u"Дигидон", u"Дракониус", u"Арболус", u"Нейрон", u"Сакс Мортис", u"Гантлиг",
    u"Мидекс", u"Корвакс", u"Момоко", u"Левиафос", u"Лефа"};

// Index 0 and anything outside the table give the global bossName. With language 5, indices 12 to
// 15 have no entry in the shorter table and use the common names.
const wchar* bossNameOf(int index) {
  if (index <= 0 || index >= 16) return bossName;
  if (languageIndex == 5 && index < 12) return BOSS_NAMES_RU[index];
  return BOSS_NAMES[index];
}

// The text must be nothing but digits, at most three, with a value up to 15; otherwise the result
// is 0, which bossNameOf turns into the global name. "12" and "012" give 12, while "16", "7a" and
// "0007" give 0. The array size bounds the loop, so text without a terminator is handled.
int bossNameIndex(const bichoType* t) {
  if (!t) return 0;
  int value = 0, digits = 0;
  for (int i = 0; i < int(sizeof t->text16) && t->text16[i]; i++) {
    const char ch = t->text16[i];
    if (ch < '0' || ch > '9' || digits >= 3) return 0;
    value = value * 10 + (ch - '0');
    digits++;
  }
  return digits > 0 && value <= 15 ? value : 0;
}

const bichoClient* hudBossReplica() {
  const bichoClientList& list = theRoomDisplay.bichos;
  if (!list.records) return nullptr;
  for (int i = 0; i < list.count; i++) {
    const bichoClient& c = list.records[i];
    if (!c.inUse || !c.type || c.type->moveType != MOVE_TYPE_BOSS) continue;
    // The search ends at the first boss in use: if it is in state 119 there is no bar, even if
    // another boss follows.
    return c.state == 119 ? nullptr : &c;
  }
  return nullptr;
}

// The type's hp is scaled by level. A boss type with 1000 gives 500, 750, 1000 or 1250 for levels
// 0 to 3, and 1000 for a level outside them. Other types are reduced only at level 0, to 750.
float bossMaxLife(const bichoType* t, int32_t level) {
  float k = 1;
  if (t->moveType == MOVE_TYPE_BOSS) {
    static const float BY_LEVEL[4] = {0.5f, 0.75f, 1.0f, 1.25f};
    k = level >= 0 && level < 4 ? BY_LEVEL[level] : 1;
  } else {
    k = level == 0 ? 0.75f : 1;
  }
  return float(t->hp) * k;
}

bossBarShown lastBossBar;

void drawBossBar() {
  // Cleared before the early return, so the record does not keep claiming a bar after the boss has
  // gone.
  lastBossBar.drawn = 0;
  const bichoClient* boss = hudBossReplica();
  if (!boss) return;
  if (smallScreen) setScaledViewport(0, 62, 1024, 64);
  else setViewport(renderView.screenWidth - 1024, 62, 1024, 64);
  setView(0, 0, 1024, 64);
  hudImageOptions mirrored;
  mirrored.flipY = 1;
  hudImage(miscImages, 173, 400, 0, mirrored);
  hudImageOptions stretched;
  stretched.scaleX = 18;
  hudImage(miscImages, 174, 419, 0, stretched);
  hudImage(miscImages, 175, 989, 0);
  hudFont(2, YELLOW, 1.0f);
  const wchar* name = bossNameOf(bossNameIndex(boss->type));
  mainFont.drawText(name, 526, 16);
  // A replica with no maximum of its own gets one worked out from its type and the difficulty.
  float maximum = boss->maxHp != 0 ? float(boss->maxHp) : bossMaxLife(boss->type, difficulty);
  hudValueBar(2, 620, 8, 360, float(boss->hp), maximum, -1, 0, 0);
  // The name is centred on 526, so half its width to each side gives the rectangle, stored in
  // window coordinates.
  const float half = mainFont.textWidth(name) / 2;
  lastBossBar = {1, int32_t(boss->hp), int32_t(maximum), 0, 0, 0, 0};
  viewPointToWindow(526 - half, 16, &lastBossBar.nameLeft, &lastBossBar.nameTop);
  viewPointToWindow(526 + half, 16 + mainFont.lineHeight(), &lastBossBar.nameRight, &lastBossBar.nameBottom);
}

// ---- announcement banner

bool drawNotificationBanner(hudState* hud, int) {
  // State 0 is idle, 1 starts the entry at the front of the queue and 2 runs it. The result is
  // false only when nothing is queued any more or the banner is idle.
  if (hud->bannerState == 0) return false;
  if (hud->bannerState == 1) {
    hud->bannerState = 2;
    hud->bannerTime = 0;
    hud->bannerScale = 40;
    hud->bannerJitter[0] = hud->bannerJitter[1] = hud->bannerJitter[2] = 0;
  }
  // The previous time is kept so that each sound plays once, on the frame that crosses its moment:
  // going from 2.49 to 2.51 triggers the one at 2.5 even though no frame lands on it.
  const float before = hud->bannerTime;
  hud->bannerTime += engineClock.dt;
  const float t = hud->bannerTime;
  if (t >= BANNER_SECONDS) {
    hud->bannerCount--;
    if (hud->bannerCount <= 0) {
      hud->bannerCount = 0;
      hud->bannerState = 0;
      return false;
    }
    // The finished entry is shifted out, and state 1 makes the next call start the following one.
    // This frame draws nothing but still returns true, as the banner remains active.
    std::memmove(hud->bannerQueue, hud->bannerQueue + 1, sizeof(hud->bannerQueue[0]) * (BANNER_QUEUE_MAX - 1));
    hud->bannerState = 1;
    return true;
  }
  const int id = hud->bannerQueue[0];
  const bool challenge = id >= 100;
  const float scale = config.panelScale > 0 ? config.panelScale : 1;
  const int32_t bandH = int32_t(210 * scale);
  setViewport(0, renderView.screenHeight - bandH, renderView.screenWidth, bandH);
  setView(0, 0, 1024, 210);
  // The value falls from 1 to 0 in the first half second, stays at 0, and climbs again after 7.5:
  // it is 0.5 at both 0.25 and 7.75.
  float shade = t < 0.5f ? 1 - 2 * t : t > 7.5f ? 2 * (t - 7.5f) : 0;
  drawFilledBox(0, 0, 1024, 210, 0x000000, clampFloat(shade, 0, 1));
  // A view 750 wide centred on the window.
  int vx = (renderView.screenWidth - 750) / 2, vw = 750;
  // A window narrower than 750 would give a negative offset, so the view takes the window's full
  // width; cx and the sweep follow because they are computed from vw.
  if (vx < 0) {
    vx = 0;
    vw = renderView.screenWidth;
  }
  setViewport(vx, renderView.screenHeight - bandH, vw, bandH);
  setView(0, 0, float(vw), 210);
  if (before < 0.5f && t >= 0.5f) playMusic(gameSound.named[SOUND_FIELD_BANNER_MUSIC], 0, 0, 6);
  if (before < 2.5f && t >= 2.5f) playSound(gameSound.named[SOUND_FIELD_BANNER], 1.0f, 0, 0, 0);
  if (before < 5.5f && t >= 5.5f) playSound(gameSound.named[SOUND_FIELD_BANNER_CLOSE], 1.0f, 0, 0, 0);
  // Outside these times only the shaded band is drawn.
  if (t < 0.5f || t >= 7.5f) return true;
  hud->bannerScale = approachClamped(hud->bannerScale, 300, 10, 400);
  const float viewW = float(vw);
  const float cx = (viewW - 1024) / 2 + 500;
  hudImageOptions plate;
  plate.anchor = HUD_ANCHOR_TOP_CENTRE;
  plate.scaleX = 2 * hud->bannerScale / 64;
  plate.colour = challenge ? 0xFF0000 : 0x000FFF;
  hudImage(miscImages, 89, cx, 38, plate);
  // The sweep moves 600 units a second from p = 0 at 2.5 s. Its transparency is 1 until p = 200,
  // reaches 0 at 400, holds until 600 and returns to 1 at 800, so it shows between about 2.83 and
  // 3.83 s.
  const float o = std::trunc((viewW - 1024) / 2), p = 600 * t - 1500;
  hudImageOptions sweep;
  sweep.anchor = HUD_ANCHOR_TOP_CENTRE;
  sweep.scaleX = 2;
  sweep.transparency = clampFloat(p < 400 ? (400 - p) / 200 : p > 600 ? (p - 600) / 200 : 0, 0, 1);
  hudImage(miscImages, 90, o + p, 38, sweep);
  if (t >= 1) {
    const dictioKind kind = challenge ? DICTIO_CHALLENGES : DICTIO_LOGROS;
    const int base = 3 * (challenge ? id - 100 : id);
    const wchar* lines[3] = {hudLine(kind, base), hudLine(kind, base + 1), hudLine(kind, base + 2)};
    // A third line that begins with '-' marks a text of two lines, and the second then moves down
    // from 92 to 100.
    const bool three = lines[2][0] != u'-';
    struct placed { const wchar* text; float y; };
    placed shown[3] = {{lines[0], 54}, {lines[1], three ? 92.0f : 100.0f}, {lines[2], 114}};
    const int count = three ? 3 : 2;
    auto drawTexts = [&] {
      for (int i = 0; i < count; i++) {
        hudFont(2, challenge ? 0xFF8E9B : 0x9B8EFF, HUD_TEXT_SCALE);
        mainFont.setSpacing(-1);
        mainFont.setOption(1);
        hudTextFit(shown[i].text, cx, shown[i].y, 486);
      }
    };
    if (t > 1.5f) drawTexts();
    // The bubble grows from 1 s to full weight at 1.5 s and fades out by 2 s. The texts are drawn
    // after it so they stay on top; from 2 s they are drawn alone.
    if (t < 2) {
      float weight = t <= 1.5f ? 2 * (t - 1) : 2 - 2 * (t - 1);
      for (int i = 0; i < count; i++) {
        hudFont(2, WHITE, HUD_TEXT_SCALE);
        mainFont.setSpacing(-1);
        drawTextBubble(&mainFont, shown[i].text, cx, shown[i].y, WHITE, weight, 2);
      }
      drawTexts();
    }
  }
  // The offsets change only on frames where cycle50ms is 0 and are kept in between. From 5.5 to 6
  // s they are fixed, and after that random: the first moves either way sideways, the second
  // downwards and the third upwards.
  if (t >= 5.5f && cycle50ms == 0) {
    if (t > 6) {
      hud->bannerJitter[0] = randomUpTo(20) - 10;
      hud->bannerJitter[1] = randomUpTo(20);
      hud->bannerJitter[2] = -randomUpTo(10);
    } else {
      hud->bannerJitter[2] = -5;
      hud->bannerJitter[1] = 15;
    }
  }
  // The end pieces are drawn on both sides of the centre at the current scale, so they move apart
  // with the plate; both sides share the same jitter.
  for (int d : {1, -1}) {
    float s = float(d) * hud->bannerScale;
    hudImage(miscImages, 88, cx - 40 + s + 6 + hud->bannerJitter[0], 110 + hud->bannerJitter[1]);
    hudImage(miscImages, 87, cx - 40 + s, 30 + hud->bannerJitter[2]);
  }
  // Undoes the spacing and option set for the banner's texts, which would otherwise carry over to
  // whatever uses the main font next.
  resetMainFont();
  return true;
}
