// The drawers of the information and frame pages.
#include "game/session/menus/page_drawers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/error.h"
#include "engine/platform/input.h"
#include "engine/render/font.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "engine/text/dictio.h"
#include "game/rules/characters/challenges.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/save_slots.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/session/menus/character_pages.h"
#include "game/session/menus/main_menu.h"
#include "game/session/menus/menig.h"
#include "game/session/menus/menu_page.h"
#include "game/session/menus/ui_panel.h"
#include "game/session/multiplayer/groups.h"
#include "game/rules/characters/mp_records.h"
#include "game/session/multiplayer/web_lobby.h"
#include "game/view/presentation/bicho_client.h"
#include "game/view/presentation/creature_pose.h"
#include "game/view/presentation/humanoid_draw.h"
#include "game/view/presentation/humanoid_skeleton.h"
#include "game/session/shell/config.h"
#include "game/session/shell/controls.h"
#include "game/rules/base/game_state.h"
#include "game/session/shell/app_state.h"
#include "game/session/shell/resources.h"
#include "game/rules/world/dialog_sets.h"
#include "game/rules/base/game_utils.h"
#include "game/view/base/view_utils.h"
#include "game/view/room/lighting.h"

// drawerText, drawerTextAt and drawerWrappedText call it with the text just before drawing, unless
// the text is null. drawerTextAt passes a null panel, and its column and row are then screen
// pixels instead of panel cells.
void (*drawerTextHook)(const wchar* text, const drawerTextCall& call) = nullptr;

namespace {

constexpr uint32_t WHITE = 0xFFFFFF, GREY = 0x808080, YELLOW = 0xFFFF00, RED = 0xFF0000;

const wchar* common(int n) { return gameText(DICTIO_COMMON, n); }
const wchar* menuText(int n) { return gameText(DICTIO_MENU, n); }

// A null image table, a negative number or an image the table lacks gives a blank initialised
// sprite, so callers can pass the -1 that the image lookups below return for "no picture".
t_sprite imageSprite(t_idb* idb, int image) {
  t_sprite s;
  std::memset(&s, 0, sizeof s);
  s.init();
  if (idb && image >= 0 && idb->getImage(image)) s.setImage(idb, image);
  return s;
}

// The stored width and height cover the inside of the panel; the two extra cells take in the
// border, one on either side, so the frame itself counts as part of the panel.
bool mouseOver(const t_uiPanel& p) {
  return mouseInRect(float(p.x), float(p.y), float(p.width + 2 * UI_CELL), float(p.height + 2 * UI_CELL));
}

// A panel of the given size whose inside starts at (x, y).
void placePanel(t_uiPanel* p, int columns, int rows, int x, int y) {
  initUiPanel(p);
  setUiPanelSize(p, columns, rows);
  // A panel's position is its outer corner, one border cell up and left of the inside, hence the
  // subtraction.
  setUiPanelPos(p, x - UI_CELL, y - UI_CELL);
}

void centredPanel(t_uiPanel* p, int columns, int rows) {
  initUiPanel(p);
  setUiPanelSize(p, columns, rows);
  // Centring comes last because it depends on the size set just before.
  centerUiPanel(p);
}

void framePanel(t_uiPanel* p, const wchar* title) {
  p->title = title;
  drawUiPanelFrame(p, 0);
}

// A page laid out by its drawer: its panel and frame take the drawer's panel.
void takePanel(menuPage* page, const t_uiPanel& p) {
  page->framed = 1;
  page->fixedPos = 1;
  page->frameColumns = p.columns;
  page->frameRows = p.rows;
  // The page's own position is the inside corner of the panel, not the outer one.
  page->x = float(uiPanelCellX(&p, 0));
  page->y = float(uiPanelCellY(&p, 0));
  // The panel is copied by value. Later drawing through page->panel uses this copy, so changing
  // the drawer's static panel afterwards has no effect on the page until the next layout.
  page->panel = p;
}

// The menu line naming a stored language number (the language list's index + 1, as the settings
// and the web service keep it), 0 for none or outside the list.
int languageNameLine(int language) {
  language--;
  if (language >= 0 && language <= 10) return 169 + language;
  if (language >= 11 && language <= 15) return 181 + language - 11;
  switch (language) {
    case 16: return 348;
    case 17: return 349;
    case 18: return 350;
    case 19: return 391;
    default: return 0;
  }
}
const wchar* languageName(int language) {
  const int line = languageNameLine(language);
  return line ? menuText(line) : nullptr;
}

// A game mode's name, nothing outside the modes the lists know.
const wchar* modeName(int mode) { return mode >= -2 && mode < MAP_LIST_MODES ? mapTypeName(mode) : nullptr; }

// The built-in map of a mode and index; common line 599 outside the list.
const wchar* builtInMapName(int mode, int index) {
  if (mode < 0 || mode >= MAP_LIST_MODES) return common(599);
  const mapList& list = mainMenu.mapLists[mode][0];
  if (index < 0 || index >= list.count || !list.data) return common(599);
  return list.data[index].name[0] ? list.data[index].name : common(599);
}

// A stored text cut to its field.
void boundedCopy(wchar* out, int size, const wchar* text, int field) {
  out[0] = 0;
  if (!text) return;
  // The limit is the smaller of the output size and the field's length plus one, so callers pass
  // the array size less one: SAVE_NAME_SIZE - 1 gives SAVE_NAME_SIZE again here. A null source
  // leaves an empty text.
  wcopy(out, std::min(size, field + 1), text);
}

}  // namespace

// ---- texts ----

void drawerText(t_uiPanel* panel, const wchar* text, int column, int row, int width, int alignment,
                uint32_t colour) {
  // A null text draws nothing and does not reach the hook, so callers can pass the result of a
  // lookup without testing it.
  if (!text) return;
  if (drawerTextHook) drawerTextHook(text, {panel, column, row, alignment, colour});
  drawUiPanelText(panel, text, column, row, width, alignment, colour);
}

void drawerTextAt(const wchar* text, float x, float y, float scale, uint32_t colour, int alignment) {
  if (!text) return;
  if (drawerTextHook) drawerTextHook(text, {nullptr, int(x), int(y), alignment, colour});
  if (!currentFont) return;
  // Scale, colour and alignment are set on a copy, so they do not carry over to the next text
  // drawn with the current font.
  t_font f = *currentFont;
  f.setScale(scale, scale);
  f.setColor(colour);
  f.setAlignX(alignment);
  f.drawText(text, x, y);
}

// Returns what drawUiPanelWrappedText reports, or 0 for a null text. The guide page multiplies the
// result by two to find the row below the paragraph.
int drawerWrappedText(t_uiPanel* panel, const wchar* text, int column, int row, int width, int height,
                      uint32_t colour) {
  if (!text) return 0;
  if (drawerTextHook) drawerTextHook(text, {panel, column, row, 0, colour});
  return drawUiPanelWrappedText(panel, text, column, row, width, height, colour);
}

void drawStatLine(t_uiPanel* panel, int column, int row, const wchar* text, int number, int style) {
  // The label's width also fixes where the number starts. From column 1 the number stands at 21,
  // at 11 for language 8, and two cells further left in style 2; the percent sign of style 1
  // follows seven cells after the number's start.
  int width = config.languageGame == 8 ? 10 : 20;
  if (style == 2) width -= 2;
  drawerText(panel, text, column, row, width, 0, WHITE);
  wchar value[32];
  wformat(value, 32, u"%d", number);
  drawerText(panel, value, column + width, row, 7, 1, WHITE);
  if (style == 1) drawerText(panel, u"%", column + width + 7, row, 2, 0, WHITE);
}

// ---- the pad wizard (553) ----

const int PAD_WIZARD_ORDER[PAD_WIZARD_STEPS] = {10, 11, 9, 8, 12, 13, 15, 14, 16, 17, 19,
                                                18, 0,  1, 2, 3,  4,  5,  6,  7,  22, 23};
// The wizard's state lives outside the page, so it survives a rebuild of the menu. It works on its
// own copy of the button map until the last step is done.
t_padWizard padWizard;

namespace {
struct padMarker {
  int x, y, flipX, flipY, image;
};
// Indexed by step, not by button, so the rows must stay in the order of PAD_WIZARD_ORDER. x and y
// are pixel offsets from the picture's corner, and the flips let one arrow image serve several
// directions.
const padMarker PAD_MARKERS[PAD_WIZARD_STEPS] = {
    {122, 91, 0, 0, 210},  {122, 172, 0, 1, 214}, {163, 131, 1, 0, 214}, {82, 131, 0, 0, 210},
    {64, 20, 0, 0, 210},   {64, 101, 0, 1, 214},  {105, 60, 1, 0, 214},  {24, 60, 0, 0, 210},
    {241, 93, 0, 0, 210},  {241, 174, 0, 1, 214}, {282, 133, 1, 0, 214}, {201, 133, 0, 0, 211},
    {299, 91, 0, 0, 211},  {330, 59, 0, 0, 211},  {268, 59, 0, 0, 211},  {299, 28, 0, 0, 212},
    {41, -6, 1, 0, 213},   {118, 4, 0, 0, 212},   {277, -6, 0, 0, 213},  {240, 4, 1, 0, 215},
    {142, 66, 0, 0, 215},  {228, 66, 0, 0, 211},
};
t_uiPanel padPanel;

// The pad as it was read: the tick clears the states the game reads while the wizard is open,
// the read copy stays.
const t_pad& wizardPad() { return inputState.padHeldBackup; }
}  // namespace

void resetPadWizard() {
  padWizard.step = 0;
  padWizard.timer = 0;
  // -1 matches no button, so whichever button is held first can be assigned.
  padWizard.lastAssigned = -1;
  padWizard.heldButton = -1;
  // Starting from the map in use means that a skipped step keeps its present button.
  std::memcpy(padWizard.map, configPadMap.entry, sizeof padWizard.map);
  padWizard.started = 1;
}

// Advances by one step at most and returns 1 just on the call that completes the last one. The
// caller passes the frame time, as the hold is measured by adding it up over calls.
int stepPadWizard(float dt, int skipPressed) {
  if (!padWizard.started) resetPadWizard();
  if (padWizard.step >= PAD_WIZARD_STEPS) return 0;
  // Skipping leaves the map entry as it is. lastAssigned is kept too, so a button still held from
  // the previous step cannot slip into the next one.
  if (skipPressed) {
    padWizard.step++;
    padWizard.timer = 0;
    padWizard.heldButton = -1;
  } else {
    const t_pad& pad = wizardPad();
    int held = -1;
    // With several buttons down the lowest number wins; held stays -1 when none is down.
    for (int b = 0; b < MAX_PAD_BUTTONS && held < 0; b++)
      if (pad.active[b]) held = b;
    // The hold must be unbroken: letting go or changing to another button starts the time again
    // from zero.
    if (held != padWizard.heldButton) padWizard.timer = 0;
    padWizard.heldButton = held;
    // A button that has just been assigned is usually still down when the next step begins, and
    // this test keeps it from filling that step too. lastAssigned changes when another button is
    // assigned, so one button cannot take two steps running, even if it is released in between.
    if (held >= 0 && held != padWizard.lastAssigned) {
      padWizard.timer += dt;
      if (padWizard.timer >= PAD_WIZARD_HOLD) {
        // The index is the game's entry for this step and the value is the pad's button. If button
        // 3 is held through step 0, entry 10 becomes 3.
        padWizard.map[PAD_WIZARD_ORDER[padWizard.step]] = uint8_t(held);
        padWizard.lastAssigned = held;
        padWizard.step++;
        padWizard.timer = 0;
        if (curMenig) playMenuSound(curMenig, menuAcceptSound(), 1);
      }
    } else {
      padWizard.timer = 0;
    }
  }
  if (padWizard.step < PAD_WIZARD_STEPS) return 0;
  // The configuration changes here and nowhere earlier, so leaving the wizard halfway drops the
  // new choices. The copy must come before the save.
  std::memcpy(configPadMap.entry, padWizard.map, sizeof padWizard.map);
  saveConfig(&config, 0);
  // Clearing the flag makes the next call to stepPadWizard begin again with resetPadWizard.
  padWizard.started = 0;
  return 1;
}

// With layoutOnly set it just places the panel and hands it to the page. Otherwise it draws, moves
// the wizard on by the frame time, and returns 1 while the mouse is over the panel.
int drawGamepadConfigPage(menuPage* page, int layoutOnly) {
  centredPanel(&padPanel, 78, 40);
  if (layoutOnly) {
    takePanel(page, padPanel);
    // A rebuild keeps the steps; only a page just pushed (its words zeroed) starts over.
    if (!page->changedFlag) {
      resetPadWizard();
      page->changedFlag = 1;
    }
    return 0;
  }
  t_uiPanel* p = &page->panel;
  drawerWrappedText(p, common(648), 47, 1, 30, 7, WHITE);
  drawerWrappedText(p, common(649), 47, 9, 30, 8, WHITE);
  drawerWrappedText(p, common(949), 47, 18, 30, 8, WHITE);
  const t_pad& pad = wizardPad();
  if (pad.present) {
    // Three rows of eight lamps, three cells apart. Button 9 falls in column 1 * 3 + 49 = 52 and
    // row 1 * 3 + 21 = 24.
    for (int b = 0; b < 24; b++) {
      t_sprite s = imageSprite(miscImages, pad.active[b] ? 92 : 133);
      s.setScale(0.8f);
      drawUiPanelSprite(p, s, (b % 8) * 3 + 49, (b / 8) * 3 + 21);
    }
    wchar name[PAD_NAME_SIZE];
    if (pad.name[0]) widen(name, PAD_NAME_SIZE, pad.name);
    else wcopy(name, PAD_NAME_SIZE, u"( no name )");
    drawerText(p, name, 47, 31, 30, 0, WHITE);
  } else {
    drawerText(p, u"Gamepad not available", 47, 31, 30, 0, WHITE);
  }
  // The step is advanced before the marker is drawn, so the picture below already points at the
  // new button.
  const int closeAll = stepPadWizard(gameDt, gameControls.skipKey);
  if (closeAll) {
    if (curMenig) {
      closeAllMenuPages(curMenig);
      menigStartClosing(curMenig);
    }
    // The pages have been told to close, so nothing more is drawn from this one.
    return 0;
  }
  const float ox = page->x + 50, oy = page->y + 50;
  t_sprite picture = imageSprite(miscImages, PAD_PICTURE_IMAGE);
  picture.setPos(ox, oy);
  putSprite(picture);
  // Keeps the index inside PAD_MARKERS whatever the stored step is.
  const int step = std::clamp(int(padWizard.step), 0, PAD_WIZARD_STEPS - 1);
  const padMarker& mk = PAD_MARKERS[step];
  t_sprite marker = imageSprite(miscImages, mk.image);
  marker.setFlipX(mk.flipX);
  marker.setFlipY(mk.flipY);
  marker.setPos(ox + float(mk.x), oy + float(mk.y));
  // The same test as in stepPadWizard: the marker shows a hold when the held button would really
  // count for this step, not when it is the one left over from the step before.
  const bool holding = padWizard.heldButton >= 0 && padWizard.heldButton != padWizard.lastAssigned;
  const float pulse = 0.5f + 0.5f * std::cos((holding ? 50 : 10) * gameTime);
  // The pulse runs from 0 to 1, so the strength runs from 127 to 255 and the marker never goes
  // quite dark.
  const int strength = int(127 + 128 * pulse);
  // The shift chooses the colour channel: 8 bits is green while a button is being held, 16 bits is
  // red while waiting for one.
  marker.setColor(holding ? uint32_t(strength) << 8 : uint32_t(strength) << 16);
  putSprite(marker);
  if (config.debug) {
    wchar text[64];
    wformat(text, 64, u"timer: %f", double(padWizard.timer));
    drawerText(p, text, 1, 34, 20, 0, WHITE);
    // n counts the held buttons alone, so their numbers stand side by side without gaps for the
    // idle ones.
    for (int b = 0, n = 0; b < MAX_PAD_BUTTONS; b++) {
      if (!pad.active[b]) continue;
      wformat(text, 64, u"%d", b);
      drawerText(p, text, 1 + 3 * n++, 36, 3, 0, WHITE);
    }
  }
  return mouseOver(*p) ? 1 : 0;
}

// ---- the options frame (512) ----

namespace {
t_uiPanel optionsFrame;
}

// In the front end the frame is centred and the page is moved into it. In a game the page keeps
// its place and the frame is put around it.
int drawFramePage512(menuPage* page, int layoutOnly) {
  t_menig* m = curMenig;
  const bool frontEnd = m && m->mode == MENIG_FRONT_END;
  if (frontEnd) {
    centredPanel(&optionsFrame, 68, 44);
  } else {
    placePanel(&optionsFrame, 55, 44, int(page->x) - 30, int(page->y) - 30);
  }
  if (frontEnd) {
    // The options page sits inside the frame, 10 pixels in.
    const float x = float(uiPanelCellX(&optionsFrame, 0) + 10), y = float(uiPanelCellY(&optionsFrame, 0) + 10);
    // Page and panel move together, and just when the place has changed. This runs before the
    // layoutOnly return, so a layout call already leaves the page in its final position.
    if (page->x != x || page->y != y) {
      page->x = x;
      page->y = y;
      page->fixedPos = 1;
      setUiPanelPos(&page->panel, int(x) - UI_CELL, int(y) - UI_CELL);
    }
  }
  if (layoutOnly) return 0;
  framePanel(&optionsFrame, common(254));
  if (m) {
    // The tooltip stays off screen but under the sound, video and interface pages.
    m->tooltipPlaced = 1;
    // The tooltip is put away afresh on each drawing, so it disappears by itself when none of the
    // three pages below is open.
    setUiPanelPos(&m->tooltipPanel, -10000, -10000);
    const menuPage* sub = nullptr;
    int rows = 0;
    // If more than one of these pages is active the last in this order wins. Page 514 gets a
    // taller tooltip, 15 rows against 11.
    for (int type : {527, 513, 514}) {
      const menuPage* s = findMenuPage(m, type);
      if (s && s->active) {
        sub = s;
        rows = type == 514 ? 15 : 11;
      }
    }
    if (sub) {
      setUiPanelSize(&m->tooltipPanel, sub->frameColumns, rows);
      setUiPanelPos(&m->tooltipPanel, int(sub->x) - UI_CELL, int(sub->y) + sub->frameRows * UI_CELL + UI_CELL);
      m->tooltipPlaced = 2;
    }
  }
  return mouseOver(optionsFrame) ? 1 : 0;
}

// ---- the challenges (555) ----

namespace {
t_uiPanel challengesPanel;
}

// The wide frame starts at 1227 pixels; a screen of exactly 1226 still gets 78 columns.
int challengesFrameColumns(int screenWidth) { return screenWidth > 1226 ? 99 : 78; }

// Any value other than unlocked or done, such as an unknown one from a save, counts as locked.
int shownChallengeStatus(int32_t status) {
  return status == RETO_UNLOCKED || status == RETO_DONE ? status : RETO_LOCKED;
}

// The images come in pairs, the done one first: challenge 3 uses 7 when done and 8 when unlocked.
// Locked gives -1, which imageSprite turns into a blank sprite.
int challengeIconImage(int n, int32_t status) {
  switch (shownChallengeStatus(status)) {
    case RETO_UNLOCKED: return 2 * n + 2;
    case RETO_DONE: return 2 * n + 1;
    default: return -1;
  }
}

int drawChallengesPage(menuPage* page, int layoutOnly) {
  // The screen's own width: the front end's view is 1024 wide on every screen.
  const int screenWidth = renderView.screenWidth > 0 ? renderView.screenWidth : 1024;
  const int columns = challengesFrameColumns(screenWidth);
  const bool wide = columns == 99;
  if (layoutOnly) {
    centredPanel(&challengesPanel, columns, 40);
    takePanel(page, challengesPanel);
    return 0;
  }
  t_uiPanel* p = &page->panel;
  // With the two cells of space after a box, three columns fill the frame exactly: 3 * 33 = 99 and
  // 3 * 26 = 78.
  const int boxColumns = wide ? 31 : 24;
  // One panel serves all the boxes; it is placed again for each challenge, so nothing in it lasts
  // beyond one pass.
  static t_uiPanel box;
  wchar text[64];
  for (int n = 0; n < RETO_COUNT; n++) {
    // The boxes fill downwards, five to a column: challenge 7 lies in column 1, slot 2.
    const int column = n / 5, slot = n % 5;
    const int x = uiPanelCellX(p, 1) + column * (boxColumns + 2) * UI_CELL, y = uiPanelCellY(p, 2) + slot * 80;
    placePanel(&box, boxColumns, 6, x, y);
    drawUiPanelFrame(&box, 1);
    const int status = shownChallengeStatus(retos.status[n]);
    // A locked challenge shows a common line in place of its name, description and score.
    if (status == RETO_LOCKED) {
      drawerText(&box, common(731), 6, 0, boxColumns - 6, 0, GREY);
      continue;
    }
    const bool done = status == RETO_DONE;
    t_sprite icon = imageSprite(retosImages, challengeIconImage(n, status));
    icon.setScale(0.9f);
    drawUiPanelSprite(&box, icon, 0, 0);
    // The dictionary holds three lines per challenge, so challenge 4 has its name at 12 and its
    // description at 13.
    drawerText(&box, gameText(DICTIO_CHALLENGES, 3 * n), 6, 0, boxColumns - 6, 0, done ? 0xFEAD00 : GREY);
    drawerWrappedText(&box, gameText(DICTIO_CHALLENGES, 3 * n + 1), 6, 2, boxColumns - 12, 4,
                      done ? 0x8080FF : 0x606060);
    wformat(text, 64, u"%d", int(gRetoScoreLst[n]));
    drawerText(&box, text, boxColumns - 7, 4, 4, 1, done ? 0xFEAD00 : GREY);
    t_sprite score = imageSprite(retosImages, 51);
    score.setScale(0.45f);
    drawUiPanelSprite(&box, score, boxColumns - 3, 4);
  }
  return mouseOver(*p) ? 1 : 0;
}

// ---- the dialog preview (440) ----

namespace {
t_uiPanel dialogFrame, dialogInner;
}

// Zero and negative numbers mean no portrait. A number the image table lacks gives -1 as well, so
// the caller has one case to test.
int dialogPortraitImage(int portrait) {
  if (portrait <= 0 || !portraitsImages) return -1;
  if (!portraitsImages->getImage(portrait)) return -1;
  return portrait;
}

int dialogPreviewRow(const menuPage* rows) {
  if (!rows) return -1;
  // The rows' item ids start at 1700: id 1705 is row 5. An id below 1700 or past the set gives -1.
  const int row = selectedMenuItemId(rows) - 1700;
  return row >= 0 && row < DIALOG_SET_SIZE ? row : -1;
}

int drawDialogPreviewPage(menuPage* page, int layoutOnly) {
  // Both panels are placed on each call from the page's present position, so they follow the page
  // when it moves.
  placePanel(&dialogFrame, 73, 42, int(page->x) + page->frameColumns * UI_CELL + 40, int(page->y));
  placePanel(&dialogInner, 69, 10, uiPanelCellX(&dialogFrame, 2), uiPanelCellY(&dialogFrame, 0) + 270);
  if (layoutOnly) return 0;
  framePanel(&dialogFrame, common(253));
  drawUiPanelFrame(&dialogInner, 1);
  t_menig* m = curMenig;
  const int row = m ? dialogPreviewRow(findMenuPage(m, 441)) : -1;
  // row is -1 when there is no menu, so m is not null by the time the second test reads it.
  if (row < 0 || !m->editDialogs) return mouseOver(dialogFrame) ? 1 : 0;
  const dialog& d = m->editDialogs->dialogs[row];
  const wchar* text = getDialogParagraph(d, languageIndex >= 0 ? languageIndex : -1);
  // A dialog without text in the current language falls back to its paragraph -1. If that is null
  // too, the text is simply not drawn.
  if (!text) text = getDialogParagraph(d, -1);
  drawerWrappedText(&dialogInner, text, 9, 0, 59, 10, WHITE);
  const int image = dialogPortraitImage(d.flag);
  const float px = float(uiPanelCellX(&dialogInner, 0)), py = float(uiPanelCellY(&dialogInner, 0));
  if (image >= 0) {
    t_sprite s = imageSprite(portraitsImages, image);
    s.setScale(0.6f);
    s.setPos(px, py);
    putSprite(s);
  } else {
    // A black box fills the portrait's place, so the space beside the text is not left bare.
    drawFilledBox(px, py, 86, 98, 0x000000, 0);
  }
  return mouseOver(dialogFrame) ? 1 : 0;
}

// ---- the save-slot details (504) ----

namespace {
t_uiPanel slotFrame, slotPanel;
// One client and one pose state are shared by all the slots and filled again for each drawing, so
// the pointer from prepareSlotPicture holds one slot's look until the next call.
bichoClient slotPicture;
humanoidPoseState slotPose;

const t_saveSlot* slotUnderCursor(const menuPage* page) {
  // The row under the mouse goes before the selected one; with the mouse off the rows the
  // selection is shown.
  int index = page->hovered >= 0 && page->hovered < page->count ? page->hovered : page->selected;
  if (index < 0 || index >= page->count) return nullptr;
  // The slots' items carry ids from 800, so id 803 is slot 3. Other rows of the page fall outside
  // the range and give null, as an unused slot does.
  const int slot = page->items[index].id - 800;
  const t_saveSlotList& list = gameMode == 0 ? spSaveSlots : mpSaveSlots;
  if (slot < 0 || slot >= SAVE_SLOT_COUNT || !list.slots[slot].used) return nullptr;
  return &list.slots[slot];
}

// The index of the type carrying the id, 0 (nothing in that place) for -1 or an unknown id.
int32_t appearanceTypeIndex(int32_t id) {
  if (id < 0) return 0;
  // The search starts at 1 because index 0 stands for an empty place and is also the answer for an
  // unknown id.
  for (int i = 1; i < itemTypes.count; i++)
    if (itemTypes.records[i].id == id) return i;
  return 0;
}
}  // namespace

void formatPlayTime(wchar* out, int size, int seconds) {
  // Seconds are dropped and a negative time counts as zero. 3725 seconds make 62 minutes, shown as
  // 1 and 2; below 60 minutes the hours are left out.
  const int minutes = std::max(0, seconds) / 60;
  if (minutes >= 60)
    wformat(out, size, u"%d %s, %d %s", minutes / 60, common(407), minutes % 60, common(409));
  else
    wformat(out, size, u"%d %s", minutes, common(409));
}

bichoClient* prepareSlotPicture(const t_saveSlot& slot, float x, float y) {
  bichoClient* c = &slotPicture;
  // The client is static and still holds the last slot's look, so it is cleared before anything is
  // set.
  std::memset(static_cast<void*>(c), 0, sizeof *c);
  std::memset(&slotPose, 0, sizeof slotPose);
  const int32_t body = findBichoType(&bichoTypes, "brom", 0);
  // Without the body type there is nothing to draw; the caller tests for null and leaves the
  // picture out.
  if (body < 0 || body >= bichoTypes.count) return nullptr;
  c->type = &bichoTypes.records[body];
  c->inUse = 1;
  c->id = 0xFFFF0504u;
  c->skin = c->type->bodyImage;
  if (c->type->imageSet >= 0 && c->type->imageSet < IDB_BICHO_MAX) bindReplicaImageSet(c, c->type->imageSet);
  c->colour = 0xFFFFFF;
  c->facing = 1;
  c->state = 0;
  c->stepFrame = -1;
  c->x = x;
  c->y = y;
  c->scale = 1;
  c->headImage = specialNameSkin(slot.name) + 1;
  c->heldItemType = appearanceTypeIndex(slot.weaponTypeId);
  c->offhandItem = itemTypeAt(appearanceTypeIndex(slot.secondTypeId));
  c->shownItem = itemTypeAt(appearanceTypeIndex(slot.wornTypeId));
  c->animState = &slotPose;
  slotPose.id = c->id;
  // The pose is computed last, once the type, the items and the pose state are in place.
  computeBodyPose(c);
  return c;
}

// The right and bottom edges of a page's frame as it is drawn: its panel when framed, else its
// tiled frame.
static int drawnRight(const menuPage* page) {
  // The panel's width is its inside, so both border cells are added; the tiled frame already
  // stores its outer size.
  if (page->framed) return page->panel.x + page->panel.width + 2 * UI_CELL;
  return int(page->frame.outerX) + page->frame.outerWidth;
}
static int drawnBottom(const menuPage* page) {
  if (page->framed) return page->panel.y + page->panel.height + 2 * UI_CELL;
  return int(page->frame.outerY) + page->frame.outerHeight;
}
// The page opened from this one, while it is open.
static const menuPage* openChildOf(const menuPage* page) {
  // Gives the first active page whose parent is this one, or null when none is open or there is no
  // menu.
  if (!curMenig) return nullptr;
  for (int i = 0; i < curMenig->pageCount; i++) {
    const menuPage& p = curMenig->pages[i];
    if (p.active && p.parent == page) return &p;
  }
  return nullptr;
}

int drawSaveSlotsPage(menuPage* page, int layoutOnly) {
  // Beside the slot list; deep in a stack it comes in over the pages to its left rather than
  // running past the 1024-wide view.
  constexpr int SLOT_FRAME_COLUMNS = 51, VIEW_WIDTH = 1024, GAP = 30;
  // Beside the list's frame as drawn: a tiled frame's tiles reach past the rows' own width.
  const int listRight = drawnRight(page);
  // placePanel takes the corner of the inside, so the frame's border cell is added to the gap.
  const int besideList = listRight + GAP + UI_CELL;
  // The furthest right the inside may start: 51 columns and the right border cell then end exactly
  // at the view's edge.
  const int lastX = VIEW_WIDTH - (SLOT_FRAME_COLUMNS + 1) * UI_CELL;
  // The slot's actions open beside the list too: the frame then goes under them, so that
  // they never cover what it says of the slot.
  int top = int(page->y);
  // Taking the larger value means that the frame moves down under the actions but never up above
  // the list's top.
  if (const menuPage* actions = openChildOf(page)) top = std::max(top, drawnBottom(actions) + GAP + UI_CELL);
  placePanel(&slotFrame, SLOT_FRAME_COLUMNS, 22, std::min(besideList, lastX), top);
  placePanel(&slotPanel, 29, 11, uiPanelCellX(&slotFrame, 1), uiPanelCellY(&slotFrame, 2));
  if (layoutOnly) return 0;
  framePanel(&slotFrame, common(253));
  const t_saveSlot* s = slotUnderCursor(page);
  // An empty slot, or a row that is no slot, leaves the frame with its title alone.
  if (!s) return mouseOver(slotFrame) ? 1 : 0;
  drawUiPanelFrame(&slotPanel, 1);
  wchar text[128];
  wchar name[SAVE_NAME_SIZE];
  boundedCopy(name, SAVE_NAME_SIZE, s->name, SAVE_NAME_SIZE - 1);
  drawerText(&slotPanel, name, 1, 0, 27, 0, YELLOW);
  wformat(text, 128, u"%s %d", common(251), int(s->level));
  drawerText(&slotPanel, text, 1, 2, 27, 0, WHITE);
  int row = 4;
  if (gameMode == 0) {
    if (s->difficulty >= 0 && s->difficulty <= 3) {
      wformat(text, 128, u"%s: %s", common(525), menuText(151 + s->difficulty));
      drawerText(&slotPanel, text, 1, row, 27, 0, WHITE);
    }
    // The row advances even when the difficulty is out of range, so the lines below keep their
    // places.
    row += 2;
  }
  wchar time[64];
  formatPlayTime(time, 64, s->playSeconds);
  wformat(text, 128, u"%s: %s", common(252), time);
  drawerText(&slotPanel, text, 1, row, 27, 0, WHITE);
  row += 2;
  wformat(text, 128, u"%s: %d %%", common(324), exploredShare(s->visitedRooms));
  drawerText(&slotPanel, text, 1, row, 27, 0, WHITE);
  row += 2;
  // The line on completion appears just for a custom map of a multiplayer game in mode 0, known by
  // the start of its path.
  if (gameMode != 0 && mp_mode == 0 && std::strncmp(partida.mapName, "omaps/", 6) == 0) {
    const int index = findCustomMapPlayer(partida.mapId, nullptr);
    // The map's place in the player's list is also its index in the slot's flags. A map not found,
    // or one past the flags, counts as not completed.
    const bool completed = index >= 0 && index < SAVE_SLOT_MAP_FLAGS && s->mapFlags[index][0] != 0;
    wformat(text, 128, u"map: %s", completed ? u"completado" : u"sin completar");
    drawerText(&slotPanel, text, 1, row, 27, 0, WHITE);
  }
  // The character as the slot stored its look.
  const float px = float(uiPanelCellX(&slotFrame, 40)), py = float(uiPanelCellY(&slotFrame, 15));
  if (bichoClient* c = prepareSlotPicture(*s, px, py)) {
    // The room's light map is shared with the room's drawing. It is taken away while the figure is
    // drawn, and must be put back straight after for whatever is drawn next.
    lightMap* light = roomLight;
    roomLight = nullptr;
    drawHumanoid(c);
    roomLight = light;
  }
  return mouseOver(slotFrame) ? 1 : 0;
}

// ---- the new-game descriptions (528) ----

namespace {
t_uiPanel choiceFrame, choiceInner;
}

int newGameDescriptionLine(int choice) { return 256 + std::clamp(choice - 151, 0, 7); }

int drawEntryChoicePage(menuPage* page, int layoutOnly) {
  centredPanel(&choiceFrame, 65, 25);
  placePanel(&choiceInner, 38, 21, uiPanelCellX(&choiceFrame, 25), uiPanelCellY(&choiceFrame, 2));
  // The four choices stand on the frame's left.
  const float x = float(uiPanelCellX(&choiceFrame, 1)), y = float(uiPanelCellY(&choiceFrame, 3));
  // The rows, the page's panel and its tiled frame must move together. It happens before the
  // layoutOnly return, so that a layout call settles the place as well.
  if (page->x != x || page->y != y) {
    page->x = x;
    page->y = y;
    page->fixedPos = 1;
    setUiPanelPos(&page->panel, int(x) - UI_CELL, int(y) - UI_CELL);
    // The page's own frame goes with its rows into the big frame.
    setTiledFrameInnerPos(&page->frame, x, y);
  }
  if (layoutOnly) return 0;
  framePanel(&choiceFrame, common(526));
  drawUiPanelFrame(&choiceInner, 1);
  const int choice = selectedMenuItemId(page);
  if (choice >= 0) {
    // The choice is an item id, so its row has to be looked up before its text can serve as the
    // heading.
    const int index = menuItemIndexById(page, choice);
    if (index >= 0 && index < page->count) drawerText(&choiceInner, page->items[index].text, 1, 0, 36, 0, YELLOW);
    drawerWrappedText(&choiceInner, common(newGameDescriptionLine(choice)), 1, 3, 36, 18, WHITE);
  }
  return mouseOver(choiceFrame) ? 1 : 0;
}

// ---- the multiplayer guide (461) ----

namespace {
t_uiPanel guideFrame, guideDetails, mapDetails;

const publishedGame* selectedPublishedGame() {
  t_menig* m = curMenig;
  const menuPage* list = m ? findMenuPage(m, 470) : nullptr;
  if (!list) return nullptr;
  // The games' items carry ids from 700, as drawMpGameListPage adds them: id 704 is entry 4. The
  // index is held to both the count and the table's size.
  const int n = selectedMenuItemId(list) - 700;
  if (n < 0 || n >= publishedGames.count || n >= WEB_SESSION_MAX) return nullptr;
  return &publishedGames.entries[n];
}

const mapListEntry* selectedMapEntry() {
  t_menig* m = curMenig;
  const menuPage* list = m ? findMenuPage(m, 465) : nullptr;
  if (!list) return nullptr;
  const int n = selectedMenuItemId(list) - 900;
  // The list the page shows: the chosen source's.
  return hostedMapEntry(&mainMenu, n);
}

bool pageOpen(int type) { return curMenig && findMenuPage(curMenig, type) != nullptr; }

// The map a game of the table shows: its custom name, or the built-in entry's.
void publishedMapName(const publishedGame& g, wchar* out, int size) {
  // A custom name goes before the built-in map; without one, the mode and index name the map.
  if (g.customMapName && g.customMapName[0]) boundedCopy(out, size, g.customMapName, WEB_MAP_NAME_SIZE - 1);
  else wcopy(out, size, builtInMapName(g.mode, g.map));
}

// name is written once the entry has a prerequisite, whatever the result, and gets "?" when that
// map is unknown or nameless. With no valid slot chosen, slotMeetsPrerequisite is asked with null.
bool prerequisiteUnmet(const mapListEntry& e, const wchar** name) {
  if (!e.prerequisite) return false;
  const mapListEntry* before = findMapListEntryById(&mainMenu, e.prerequisite);
  *name = before && before->name[0] ? before->name : u"?";
  const int slot = mainMenu.chosenSlot;
  const t_saveSlotList& list = gameMode == 0 ? spSaveSlots : mpSaveSlots;
  return !slotMeetsPrerequisite(slot >= 0 && slot < SAVE_SLOT_COUNT ? &list.slots[slot] : nullptr, e);
}
}  // namespace

void formatMapPlayers(wchar* out, int size, const mapListEntry& e) {
  // The level range is left out for arcade maps and when neither bound is above zero.
  const bool range = !e.arcade && (e.levelMin > 0 || e.levelMax > 0);
  wchar players[96];
  // From 10 up the number holds a range in its two digits: 24 reads as 2-4, while 4 is simply 4.
  // One player has a line of its own.
  if (e.players == 1) wcopy(players, 96, common(759));
  else if (e.players >= 10)
    wformat(players, 96, u"%s %d-%d %s", common(757), e.players / 10, e.players % 10, common(758));
  else
    wformat(players, 96, u"%s %d %s", common(757), int(e.players), common(758));
  if (range) wformat(out, size, u"%s (%s %d - %d)", players, common(760), int(e.levelMin), int(e.levelMax));
  else wcopy(out, size, players);
}

int drawMpGuidePage(menuPage* page, int layoutOnly) {
  // The inside starts to the right of the page's rows, and at least 10 pixels from the view's left
  // edge.
  const int x = int(page->x) + page->frameColumns * UI_CELL + 40;
  placePanel(&guideFrame, 66, 70, std::max(x, 10), 40);
  if (layoutOnly) return 0;
  framePanel(&guideFrame, common(433));
  drawerText(&guideFrame, common(547), 1, 0, 64, 0, YELLOW);
  // A line of text takes two rows, so an introduction of three lines puts the first step at row 2
  // + 6 = 8.
  int row = 2 + 2 * drawerWrappedText(&guideFrame, common(551), 1, 2, 64, 10, WHITE);
  // The table is built again on each drawing, so the steps shown follow the pages open at that
  // moment. Its order is the order on screen.
  struct step {
    bool when;
    int heading, text;
  } steps[] = {{pageOpen(467), 556, 557},
               {pageOpen(504), 554, 555},
               {pageOpen(464), 552, 553},
               {selectedPublishedGame() != nullptr, 560, 561}};
  wchar text[256];
  int n = 0;
  for (const step& s : steps) {
    if (!s.when) continue;
    // n counts the steps drawn, not their place in the table, so the first one shown gets the
    // opening word even when earlier steps are skipped.
    wformat(text, 256, u"%s %s", common(n == 0 ? 548 : 549), common(s.heading));
    drawerText(&guideFrame, text, 1, row, 64, 0, YELLOW);
    row += 2;
    row += 2 * drawerWrappedText(&guideFrame, common(s.text), 1, row, 64, 8, WHITE) + 1;
    n++;
  }
  // Both detail panels stand at row 40 whatever the length of the steps above, the game's on the
  // left and the map's on the right.
  if (const publishedGame* g = selectedPublishedGame()) {
    placePanel(&guideDetails, 31, 8, uiPanelCellX(&guideFrame, 1), uiPanelCellY(&guideFrame, 40));
    drawUiPanelFrame(&guideDetails, 1);
    wchar value[128];
    boundedCopy(value, 128, g->desc, WEB_DESC_SIZE - 1);
    wformat(text, 256, u"%s: %s", common(514), value[0] ? value : common(599));
    drawerText(&guideDetails, text, 1, 0, 29, 0, WHITE);
    publishedMapName(*g, value, 128);
    wformat(text, 256, u"%s: %s", common(515), value);
    drawerText(&guideDetails, text, 1, 2, 29, 0, WHITE);
    const wchar* mode = modeName(g->mode);
    wformat(text, 256, u"%s: %s", common(516), mode ? mode : u"");
    drawerText(&guideDetails, text, 1, 4, 29, 0, WHITE);
    const wchar* language = languageName(g->lng);
    wformat(text, 256, u"%s: %s", common(517), language ? language : u"");
    drawerText(&guideDetails, text, 1, 6, 29, 0, WHITE);
  }
  if (const mapListEntry* e = selectedMapEntry()) {
    placePanel(&mapDetails, 31, 12, uiPanelCellX(&guideFrame, 33), uiPanelCellY(&guideFrame, 40));
    drawUiPanelFrame(&mapDetails, 1);
    const wchar* before = nullptr;
    // An unmet prerequisite replaces all the map's details with the message.
    if (prerequisiteUnmet(*e, &before)) {
      wformat(text, 256, u"You must first complete the dungeon '%s'", before);
      drawerWrappedText(&mapDetails, text, 1, 0, 29, 12, RED);
    } else {
      wformat(text, 256, u"%s %s", common(604), e->author);
      drawerText(&mapDetails, text, 1, 0, 29, 0, WHITE);
      formatMapPlayers(text, 256, *e);
      drawerText(&mapDetails, text, 1, 2, 29, 0, WHITE);
      int r = 4;
      if (e->arcade) {
        drawerText(&mapDetails, common(936), 1, r, 29, 0, 0xCEB83D);
        r += 2;
      }
      // The description takes what is left of the 12 rows: eight normally, six after the arcade
      // line.
      drawerWrappedText(&mapDetails, e->description, 1, r, 29, 12 - r, WHITE);
    }
  }
  return mouseOver(guideFrame) ? 1 : 0;
}

// ---- the running game (466) ----

namespace {
t_uiPanel gameFrame, gamePanel, publishPanel, mapPanel;
}

int drawCustomMapInfoPage(menuPage* page, int layoutOnly) {
  // The frame starts to the right of the page's rows and is placed on each call, so it follows the
  // page.
  placePanel(&gameFrame, 63, 40, int(page->x) + page->frameColumns * UI_CELL + 50, int(page->y));
  if (layoutOnly) return 0;
  framePanel(&gameFrame, common(512));
  placePanel(&gamePanel, 28, 10, uiPanelCellX(&gameFrame, 1), uiPanelCellY(&gameFrame, 1));
  placePanel(&publishPanel, 25, 10, uiPanelCellX(&gameFrame, 33), uiPanelCellY(&gameFrame, 1));
  placePanel(&mapPanel, 59, 16, uiPanelCellX(&gameFrame, 1), uiPanelCellY(&gameFrame, 15));
  for (t_uiPanel* p : {&gamePanel, &publishPanel, &mapPanel}) drawUiPanelFrame(p, 1);
  wchar text[300];
  const wchar* mode = modeName(mp_mode);
  wformat(text, 300, u"%s: %s", common(569), mode ? mode : u"");
  drawerText(&gamePanel, text, 1, 0, 26, 0, WHITE);
  wformat(text, 300, u"%s %s", common(874), common(partida.teamMode ? 875 : 876));
  drawerText(&gamePanel, text, 1, 2, 26, 0, WHITE);
  int players = 0;
  // A seat counts as taken when it has a protaId. The loop is held to both the seat count and the
  // array's size.
  for (int n = 0; n < MP_SEAT_MAX && n < mpPlayerRecords.seatCount; n++)
    if (mpPlayerRecords.seats[n].protaId) players++;
  // A limit of zero or less stands for all the seats. The line below is yellow while there is room
  // for another player.
  const int limit = partida.playerLimit > 0 ? partida.playerLimit : MP_SEAT_MAX;
  wformat(text, 300, u"%s: %d/%d", common(573), players, limit);
  drawerText(&gamePanel, text, 1, 4, 26, 0, players < limit ? YELLOW : WHITE);
  wchar address[WEB_IP_SIZE + 1];
  if (webLobby.addressFound.load() && webLobby.publicAddress[0]) {
    char bounded[WEB_IP_SIZE];
    // The address is copied and its last character forced to zero, so that widen stops inside the
    // field even if the stored text fills it.
    std::memcpy(bounded, webLobby.publicAddress, WEB_IP_SIZE);
    bounded[WEB_IP_SIZE - 1] = 0;
    widen(address, WEB_IP_SIZE, bounded);
  } else {
    wcopy(address, WEB_IP_SIZE + 1, common(580));
  }
  wformat(text, 300, u"%s: %s", common(579), address);
  drawerText(&gamePanel, text, 1, 6, 26, 0, WHITE);
  const int state = std::clamp(int(partida.publishState), 0, 2);
  wformat(text, 300, u"%s: %s", common(505), common(506 + state));
  drawerText(&publishPanel, text, 1, 0, 23, 0, WHITE);
  const wchar* chat = languageName(config.languageChat);
  wformat(text, 300, u"%s: %s", common(581), chat ? chat : u"");
  drawerText(&publishPanel, text, 1, 2, 23, 0, WHITE);
  wformat(text, 300, u"%s: %s", common(509), common(partida.closed ? 511 : 510));
  drawerText(&publishPanel, text, 1, 4, 23, 0, WHITE);
  wformat(text, 300, u"%s: %s", menuText(325), mainMenu.publishedName);
  drawerText(&publishPanel, text, 1, 6, 23, 0, WHITE);
  drawerText(&publishPanel, common(504), 1, 8, 23, 0, GREY);
  wformat(text, 300, u"%s: %s", common(602), mainMenu.customMapName[0] ? mainMenu.customMapName : common(603));
  drawerText(&mapPanel, text, 1, 0, 57, 0, WHITE);
  wformat(text, 300, u"%s: %s", common(604), mainMenu.customMapAuthor[0] ? mainMenu.customMapAuthor : common(605));
  drawerText(&mapPanel, text, 1, 2, 57, 0, WHITE);
  wformat(text, 300, u"Initial level: %d-%d", int(mainMenu.customMapMinLevel), int(mainMenu.customMapMaxLevel));
  drawerText(&mapPanel, text, 1, 4, 57, 0, WHITE);
  drawerWrappedText(&mapPanel,
                    mainMenu.customMapDescription[0] ? mainMenu.customMapDescription : u"<No description>", 1, 6,
                    57, 10, WHITE);
  return mouseOver(gameFrame) ? 1 : 0;
}

// ---- the published games (470) ----

namespace {
t_uiPanel listFrame;
// The headings are drawn 20 to the left of these, at 2, 15, 37, 50 and 61. The rows further down
// write those same columns as plain numbers, so a change here must be made there too.
constexpr int LIST_COLUMNS[5] = {22, 35, 57, 70, 81};
// The cells of column c up to the next column (the last one 10), less one of space.
int columnWidth(int c) { return c < 4 ? LIST_COLUMNS[c + 1] - LIST_COLUMNS[c] - 1 : 10; }
// A game takes two rows of the panel: game 3 stands at row 6 + 2 * 3 = 12. The items' rectangles
// and the drawn texts both use this sum and must agree.
constexpr int LIST_FIRST_ROW = 6;
}

void formatGameAge(wchar* out, int size, int minutes) {
  if (minutes < 1) {
    wformat(out, size, u"<1 %s", common(409));
    return;
  }
  if (minutes < 60) {
    wformat(out, size, u"%d %s", minutes, common(409));
    return;
  }
  // Hours are rounded down: 150 minutes show as 2. The limit is passed at 25 full hours, so 1499
  // minutes still show as 24 and 1500 as ">24".
  const int hours = minutes / 60;
  if (hours > 24) wformat(out, size, u">24 %s", common(407));
  else wformat(out, size, u"%d %s", hours, common(407));
}

// The table lies below the other open pages, so that none of them covers its rows; it stays
// centred when they leave the room, and inside the view when they leave too little.
static void placeBelowOpenPages(t_uiPanel* p, const menuPage* own) {
  const t_menig* m = curMenig;
  if (!m) return;
  int lowest = p->y;
  for (int i = 0; i < m->pageCount && i < MENIG_PAGES_MAX; i++) {
    const menuPage& open = m->pages[i];
    // Closed pages, the table's own page and page 471 do not push the table down.
    if (!open.active || &open == own || open.type == 471) continue;
    // The lowest of what the page draws: its rows, its panel, its tiled frame.
    lowest = std::max(lowest, int(open.y) + open.frameRows * UI_CELL + UI_CELL);
    if (open.panel.height > 0) lowest = std::max(lowest, open.panel.y + open.panel.height + 2 * UI_CELL);
    if (open.frame.outerHeight > 0) lowest = std::max(lowest, int(open.frame.outerY) + open.frame.outerHeight);
  }
  // The lowest top at which the whole panel, borders included, still ends inside the view.
  const int bottom = int(renderView.viewHeight) - (p->height + 2 * UI_CELL);
  // With the table centred at 120, pages reaching down to 400 and a bottom limit of 250, the
  // result is 250. The outer maximum keeps it from rising above the centred place.
  const int y = std::max(p->y, std::min(lowest, bottom));
  if (y != p->y) setUiPanelPos(p, p->x, y);
}

int drawMpGameListPage(menuPage* page, int layoutOnly) {
  centredPanel(&listFrame, 98, 51);
  // The table must have its final place before the items below take their rectangles from its
  // cells.
  placeBelowOpenPages(&listFrame, page);
  if (layoutOnly) return 0;
  // The games' rows are items of the open list page: a closed or foreign page has none to hold.
  if (!page || page->type != 470 || !page->active) appError("page mp list partidas not opened");
  framePanel(&listFrame, common(513));
  for (int c = 0; c < 5; c++) drawerText(&listFrame, common(514 + c), LIST_COLUMNS[c] - 20, 1, columnWidth(c), 0, YELLOW);
  wchar text[256];
  // The name and the map are never filtered.
  wformat(text, 256, u"(%s)", common(831));
  drawerText(&listFrame, text, 2, 3, 12, 0, GREY);
  drawerText(&listFrame, text, 15, 3, 12, 0, GREY);
  const wchar* filterMode = modeName(config.mp_modeRequest);
  wformat(text, 256, u"(%s)", filterMode ? filterMode : u"");
  drawerText(&listFrame, text, 37, 3, 12, 0, config.mp_modeRequest != -1 ? YELLOW : GREY);
  // The language the list asks for; none known asks for every language.
  const wchar* chat = languageName(webChatLanguage());
  wformat(text, 256, u"(%s)", chat ? chat : menuText(331));
  drawerText(&listFrame, text, 50, 3, columnWidth(3), 0, GREY);
  if (webLobby.publishedListBusy.load()) drawerText(&listFrame, common(508), 2, 5, 40, 0, RED);
  // The table's items: one per game, after the page's own rows.
  int own = 0;
  while (own < page->count && page->items[own].id < 700) own++;
  // The count is held to the table's size, as it limits all the reading of entries below.
  const int count = std::clamp(int(publishedGames.count), 0, WEB_SESSION_MAX);
  const int listed = page->count - own;
  // More rows than games means that the list has shrunk under the page. The flag tells the caller,
  // and no rows are drawn from entries that are gone.
  if (listed > count) return (mouseOver(listFrame) ? 1 : 0) | MP_LIST_GONE;
  // With too few rows the games' items are dropped and all added again, so that item 700 + n
  // matches entry n.
  if (listed < count) {
    // The page's own rows keep their list places; the games' rows lie on the table.
    page->count = own;
    for (int i = 0; i < own; i++)
      setMenuItemRect(page, i, int(page->x), int(page->y) + page->rowHeight * i, page->frameColumns * UI_CELL,
                      page->rowHeight);
    // Rectangles were just set for the page's own rows as well, since from here on the page goes
    // by the items' own rectangles.
    page->ownRects = 1;
    for (int n = 0; n < count; n++) {
      const publishedGame& g = publishedGames.entries[n];
      // A game of another version, or one without an address, still gets its row but is added with
      // a different state from the usable ones.
      const bool usable = g.ver == GAME_VERSION && g.ip && g.ip[0];
      // The table draws the row; a blank text keeps it from counting as a spacer the keys skip.
      menuItem* item = addMenuItem(page, 700 + n, u" ", usable ? 0 : 1);
      // Adding stops at the first item refused. The page then still has fewer rows than games, so
      // the next drawing tries again.
      if (!item) break;
      setMenuItemRect(page, page->count - 1, uiPanelCellX(&listFrame, 1),
                      uiPanelCellY(&listFrame, LIST_FIRST_ROW + 2 * n), 96 * UI_CELL, 20);
    }
  }
  // Rows from 50 on would run past the table: game 21 stands at row 48 and is the last one drawn.
  for (int n = 0; n < count && LIST_FIRST_ROW + 2 * n < 50; n++) {
    const publishedGame& g = publishedGames.entries[n];
    const uint32_t colour = g.ver == GAME_VERSION ? WHITE : GREY;
    const int row = LIST_FIRST_ROW + 2 * n;
    wchar value[128];
    boundedCopy(value, 128, g.desc, WEB_DESC_SIZE - 1);
    // Each column is fitted into the cells before the next one starts.
    drawerText(&listFrame, value[0] ? value : common(599), 2, row, columnWidth(0), 0, colour);
    publishedMapName(g, value, 128);
    drawerText(&listFrame, value, 15, row, columnWidth(1), 0, colour);
    const wchar* mode = modeName(g.mode);
    if (mode) drawerText(&listFrame, mode, 37, row, columnWidth(2), 0, colour);
    const wchar* language = languageName(g.lng);
    if (language) drawerText(&listFrame, language, 50, row, columnWidth(3), 0, colour);
    formatGameAge(text, 256, g.time);
    drawerText(&listFrame, text, 61, row, 10, 0, colour);
    // The three marks have fixed places at columns 84, 87 and 90, with images 227 to 229, so a
    // mark does not shift when another is absent.
    const int flags[3] = {g.pwd, g.hamachi, g.ver != GAME_VERSION};
    for (int f = 0; f < 3; f++) {
      if (!flags[f]) continue;
      t_sprite icon = imageSprite(miscImages, 227 + f);
      icon.setScale(0.6f);
      drawUiPanelSprite(&listFrame, icon, 84 + 3 * f, row);
    }
  }
  return mouseOver(listFrame) ? 1 : 0;
}

// ---- the group list (454) ----

namespace {
t_uiPanel groupFrame;
}

int drawGroupInfoPage(menuPage* page, int layoutOnly) {
  centredPanel(&groupFrame, 90, 68);
  if (layoutOnly) return 0;
  t_menig* m = curMenig;
  // In state 10 the page closes itself instead of drawing, but just when it is on top, since
  // popMenuPage takes the top page.
  if (gGroups.state == 10) {
    if (m && m->topPage == page) popMenuPage(m);
    return 0;
  }
  framePanel(&groupFrame, common(512));
  const int columns[4] = {4, 40, 52, 64};
  for (int c = 0; c < 4; c++) drawerText(&groupFrame, common(841 + c), columns[c], 1, 12, 0, YELLOW);
  const int count = std::clamp(int(lobbyGroups.count), 0, WEB_SESSION_MAX);
  const int shown = std::min(count, GROUPS_DRAWN_MAX);
  // The items are built once, when the state reaches 12; moving on to 13 keeps later drawings from
  // building them again.
  if (gGroups.state == 12) {
    // This page has no rows of its own, so item n is group n and the count can start from zero.
    page->count = 0;
    for (int n = 0; n < shown; n++) {
      // The item's text is empty because the table draws the row itself. A locked group gets state
      // 140 in place of 0.
      menuItem* item = addMenuItem(page, 2500 + n, u"", lobbyGroups.entries[n].locked ? 140 : 0, 0x202020, 0x202020);
      if (!item) break;
      setMenuItemRect(page, n, uiPanelCellX(&groupFrame, 1), uiPanelCellY(&groupFrame, 3 + 2 * n), 800, 20);
    }
    page->ownRects = 1;
    gGroups.state = 13;
  }
  wchar text[256];
  // The texts are drawn from the group list in any state that gets this far, whether or not the
  // items have been built yet.
  for (int n = 0; n < shown; n++) {
    const lobbyGroup& g = lobbyGroups.entries[n];
    const int row = 3 + 2 * n;
    if (g.locked) {
      t_sprite lock = imageSprite(miscImages, 227);
      drawUiPanelSprite(&groupFrame, lock, 1, row);
    }
    boundedCopy(text, 256, g.nick, LOBBY_NICK_SIZE - 1);
    drawerText(&groupFrame, text, columns[0], row, 34, 0, g.locked ? GREY : WHITE);
    wformat(text, 256, u"%d", int(g.players));
    drawerText(&groupFrame, text, columns[1], row, 10, 0, WHITE);
    const wchar* language = languageName(g.lng);
    drawerText(&groupFrame, language ? language : common(831), columns[2], row, 10, 0, WHITE);
    boundedCopy(text, 256, g.desc, WEB_DESC_SIZE - 1);
    drawerText(&groupFrame, text[0] ? text : u"<no description>", columns[3], row, 25, 0, WHITE);
  }
  return mouseOver(groupFrame) ? 1 : 0;
}
