// The in-game HUD: layout of the bottom bar, viewports, the frame's drawing order, the message
// log, the chat input and the quick-item picker keys.
#include "game/session/hud/hud.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/clock.h"
#include "engine/platform/input.h"
#include "engine/render/view.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/prota.h"
#include "game/session/editors/editor.h"
#include "game/session/hud/dialog_box.h"
#include "game/session/hud/hud_draw.h"
#include "game/session/hud/hud_items.h"
#include "game/session/hud/hud_panels.h"
#include "game/session/hud/hud_services.h"
#include "game/session/hud/hud_status_bar.h"
#include "game/view/effects/view_random.h"
#include "game/session/menus/menu_grid.h"
#include "game/session/menus/ui_panel.h"
#include "game/session/multiplayer/mp_client.h"
#include "game/rules/characters/mp_records.h"
#include "game/session/multiplayer/mp_server.h"
#include "game/view/presentation/bicho_client.h"
#include "game/session/shell/config.h"
#include "game/session/shell/controls.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_utils.h"
#include "game/view/base/view_utils.h"
#include "game/session/shell/game_view.h"
#include "game/view/base/sound.h"

// Lays out and draws the HUD of one frame and handles the keys that belong to it. drawHud remakes
// the layout fields of hudState first, places the bar, then gives each slot its own viewport,
// background and one panel; the later steps read what the earlier ones stored, so their order is
// fixed. Positions are in HUD units, which the viewport helpers turn into window pixels by the
// panel scale. The chat line and the picker keys are separate entry points: the chat hands its
// text to the server or client code, the picker leaves a command in theGameView.
float chatTimer = 0;
float hudFade = 1;

// Widths of the panel kinds' slots and their backgrounds.
constexpr int CENTRAL_WIDTH = 533, SIDE_WIDTH = 261, NARROW_WIDTH = 215;
// layoutHud's width thresholds follow from these widths: five side panels, the central one and
// five separators make 5 * 261 + 533 + 5 * 9 = 1883.
constexpr int PANEL_SEPARATOR = 9, GAP_MAX = 80;
constexpr int IMAGE_SIDE = 7, IMAGE_CENTRAL = 8, IMAGE_CENTRAL_RIGHT = 9, IMAGE_NARROW = 10,
              IMAGE_SEPARATOR = 11, IMAGE_WIDE = 12, IMAGE_PAD_SET = 13;
// Common lines of the chat.
constexpr int TEXT_DIE_ROLL = 742;
constexpr int VK_INSERT = 45;

// Clears everything, then sets the fields whose rest value is not zero. Entry 0 and slot 0 are
// real ones, so "none" has to be -1 in both, and a stretch of 0 would give the panels no width.
void initHudState(hudState* hud) {
  std::memset(hud, 0, sizeof *hud);
  hud->hoveredEntry = -1;
  hud->stretch = 1;
  for (int8_t& s : hud->slotOfKind) s = -1;
  hud->chatInput.init();
}

// A 1920 pixel window at scale 1.5 is 1280 units wide. A scale of zero or less counts as 1, which
// also keeps the division valid.
int32_t hudLogicalWidth() {
  float scale = config.panelScale > 0 ? config.panelScale : 1;
  return int32_t(float(renderView.screenWidth) / scale);
}

bool padAlternativeSetHeld() {
  for (int slot : {4, 6}) {
    int entry = configPadMap.entry[slot];
    // An entry of MAX_PAD_BUTTONS or more has no place in padHeld and is passed over before the
    // array is read.
    if (entry < MAX_PAD_BUTTONS && inputState.padHeld.active[entry]) return true;
  }
  return false;
}

// Works in passes: a slot for each kind, then width and image for each slot, then the spare width
// shared out as gap, then the x positions. placeBottomBar needs the totalWidth left here.
void layoutHud(hudState* hud) {
  std::memset(hud->drawn, 0, sizeof hud->drawn);
  hud->effectsOwnSlot = hud->wide = hud->questOwnSlot = 0;
  const int W = hudLogicalWidth();
  const bool mp = gameMode != 0;
  // Slot of kinds 0..5 by width; -1 hidden.
  int8_t slots[HUD_PANEL_KINDS];
  // The arguments follow the panel kinds: log, item description, central, quest, materials,
  // effects. Kinds given the same slot compete for it in drawHudSlot.
  auto set = [&](int a, int b, int c, int d, int e, int f) {
    const int v[6] = {a, b, c, d, e, f};
    for (int k = 0; k < 6; k++) slots[k] = int8_t(v[k]);
  };
  if (W >= 1883) {
    hud->wide = 1;
    hud->panelCount = mp ? 5 : 6;
    set(0, 1, 2, mp ? -1 : 5, 3, 4);
    hud->effectsOwnSlot = 1;
    hud->questOwnSlot = !mp;
  } else if (W >= 1475) {
    // In single player 1475 is the exact width of the narrow form: 3 * 215 + 261 + 533 + 4 * 9.
    // The wide form needs 4 * 261 + 533 + 36 = 1613, so from 1600 to 1612 placeBottomBar squeezes
    // it a little.
    hud->wide = W >= 1600;
    hud->panelCount = mp ? 4 : 5;
    set(1, 1, 2, mp ? -1 : 4, 0, 3);
    hud->effectsOwnSlot = 1;
    hud->questOwnSlot = !mp;
  } else if (W >= 1251) {
    // Single player fits exactly at the threshold: 261 + 533 + 2 * 215 + 3 * 9 = 1251.
    hud->panelCount = 4;
    if (mp) {
      set(0, 0, 1, -1, 2, 3);
      hud->effectsOwnSlot = 1;
    } else {
      set(0, 0, 1, 3, 2, 2);
    }
    hud->questOwnSlot = 1;
  } else {
    // Three slots need 261 + 533 + 215 + 2 * 9 = 1027 units; a narrower window gets a squeezed
    // bar.
    hud->panelCount = 3;
    if (mp) set(0, 0, 1, -1, 2, 2);
    else set(0, 0, 1, 2, 2, 2);
  }
  std::memcpy(hud->slotOfKind, slots, sizeof slots);
  // Each slot takes the width and background of the first kind placed in it.
  bool taken[HUD_PANEL_SLOTS] = {};
  for (int kind = 0; kind < HUD_PANEL_KINDS; kind++) {
    int s = slots[kind];
    // Hidden kinds have slot -1, which must not reach the arrays. Kinds sharing a slot agree on
    // width and image, since the central panel has a slot to itself in every layout.
    if (s < 0 || s >= hud->panelCount || taken[s]) continue;
    taken[s] = true;
    switch (kind) {
      case PANEL_CENTRAL:
        hud->panelWidth[s] = CENTRAL_WIDTH;
        hud->panelImage[s] = padAlternativeSetHeld() ? IMAGE_PAD_SET : IMAGE_CENTRAL;
        break;
      case PANEL_LOG:
      case PANEL_ITEM_DESCRIPTION:
        hud->panelWidth[s] = SIDE_WIDTH;
        hud->panelImage[s] = IMAGE_SIDE;
        break;
      default:
        hud->panelWidth[s] = hud->wide ? SIDE_WIDTH : NARROW_WIDTH;
        hud->panelImage[s] = hud->wide ? IMAGE_WIDE : IMAGE_NARROW;
        break;
    }
  }
  const int n = hud->panelCount;
  int total = 0;
  for (int s = 0; s < n; s++) total += hud->panelWidth[s];
  total += PANEL_SEPARATOR * (n - 1);
  // The bar has n - 1 panels besides the central one, and n is at least 3, so the divisor is not
  // zero. With W = 1920 in single player the total is 1883, the gap 37 / 5 = 7 and the final width
  // 1918.
  int gap = (W - total) / (n - 1);
  if (gap < 0) gap = 0;
  if (gap > GAP_MAX) gap = GAP_MAX;
  hud->gap = gap;
  hud->totalWidth = total + (n - 1) * gap;
  int x = 0;
  for (int s = 0; s < n; s++) {
    // The central panel keeps its width because its boxes stand at fixed coordinates; the others
    // each grow by the gap.
    if (s != slots[PANEL_CENTRAL]) hud->panelWidth[s] += gap;
    hud->panelX[s] = x;
    x += hud->panelWidth[s] + PANEL_SEPARATOR;
  }
  // Clears the slots beyond this layout, which may still hold values from a wider window.
  for (int s = n; s < HUD_PANEL_SLOTS; s++) hud->panelWidth[s] = hud->panelImage[s] = hud->panelX[s] = 0;
}

void setHudTopViewport() {
  float scale = config.panelScale > 0 ? config.panelScale : 1;
  // The viewport is in window pixels and the view in HUD units, so what is drawn afterwards needs
  // no scaling of its own.
  setViewport(0, 0, renderView.screenWidth, int32_t(HUD_TOP_HEIGHT * scale));
  setView(0, 0, float(renderView.screenWidth) / scale, HUD_TOP_HEIGHT);
}

// The stretch acts on x and width alone, so a squeezed bar keeps its height. yOffset is in window
// pixels and is not scaled.
void setHudPanelViewport(hudState* hud, float x, float width, float yOffset) {
  float scale = config.panelScale > 0 ? config.panelScale : 1;
  int32_t h = int32_t(HUD_PANEL_HEIGHT * scale);
  setViewport(int32_t(x * scale * hud->stretch), renderView.screenHeight - h + int32_t(yOffset),
              int32_t(width * scale * hud->stretch), h);
  setView(0, 0, width, HUD_PANEL_HEIGHT);
}

float logLineBrightness(const hudState* hud, int line) {
  if (line < 0 || line >= hud->logCount || !hud->logNewLine[line]) return 0.5f;
  // At 11 seconds the clamped part is 0.5, which gives a brightness of 0.75. Old lines and numbers
  // out of range stay at 0.5.
  return 1 - 0.5f * clampFloat((hud->logTimer - 10) * 0.5f, 0, 1);
}

void drawMessageLog(hudState* hud) {
  // Advanced as part of drawing, so a frame in which another panel takes the slot adds nothing
  // here.
  hud->logTimer += gameDt;
  for (int i = 0; i < hud->logCount && i < MESSAGE_LOG_LINES; i++) {
    t_color c;
    c.set(hud->logColours[i]);
    c.scale(logLineBrightness(hud, i));
    hudFont(0, c.toRgb(), HUD_TEXT_SCALE);
    hudTextFit(hud->logLines[i], 12, float(12 + 16 * i), float(hud->gap + 220));
  }
}

// The background of one slot: its separator, its image and the pieces that widen it.
static void drawSlotBackground(hudState* hud, int s) {
  const int image = hud->panelImage[s];
  const float w = float(hud->panelWidth[s]);
  // The last slot has nothing to its right and gets no separator. It starts at w - 1, outside the
  // panel proper, which is why drawHud makes the viewport 10 units wider.
  if (s != hud->panelCount - 1) hudImage(marcadorImages, IMAGE_SEPARATOR, w - 1, 0);
  // The central background is in two pieces, at 0 and at 271, with this separator between them.
  if (image == IMAGE_CENTRAL) hudImage(marcadorImages, IMAGE_SEPARATOR, 261, 0);
  hudImage(marcadorImages, image, 0, 0);
  // A widened panel shows its image at 0 and then the image's right end again, moved right by the
  // gap. With a gap of 40 and a base width of 261, part is 60 / 261, about 0.23: the 40 new units
  // plus 20 of overlap that hide the join.
  if (hud->gap > 0 && image != IMAGE_CENTRAL && image != IMAGE_PAD_SET && hudImageExists(marcadorImages, image)) {
    // Only the right part of the image, so that the widened panel ends as the image does.
    float part = float(hud->gap + 20) / (w - float(hud->gap));
    if (part > 1) part = 1;
    t_sprite sp;
    std::memset(&sp, 0, sizeof sp);
    sp.init();
    sp.setImage(marcadorImages, image);
    float iw, ih;
    // The size is taken before scaling, because the position below needs the full width of the
    // image.
    sp.updateVertices();
    spriteQuadSize(sp, iw, ih);
    sp.setScaleX(part);
    sp.setPos(float(hud->gap) + iw * (1 - part), 0);
    sp.updateVertices();
    // Moves the left texture edge towards the right one to match the scaled width. With part at
    // 0.25, just the last quarter of the picture is shown, undistorted.
    sp.uLeft = sp.uRight - (sp.uRight - sp.uLeft) * part;
    putSprite(sp);
  }
  if (image == IMAGE_CENTRAL) hudImage(marcadorImages, IMAGE_CENTRAL_RIGHT, 271, 0);
  // Three copies of the image back the three groups of four pad slots. The headings name one
  // button on the left, the other on the right and both in the middle.
  if (image == IMAGE_PAD_SET) {
    hudImage(marcadorImages, IMAGE_PAD_SET, 178, 0);
    hudImage(marcadorImages, IMAGE_PAD_SET, 356, 0);
    const wchar* a = dictioPad.getText(16);
    const wchar* b = dictioPad.getText(18);
    hudFont(0, 0xFFFFFF, HUD_TEXT_SCALE);
    mainFont.drawText(a, 11, 6);
    mainFont.drawText(b, 478, 6);
    wchar both[256];
    wformat(both, 256, u"%ls + %ls", a, b);
    hudFont(2, 0xFFFFFF, HUD_TEXT_SCALE);
    mainFont.drawText(both, 266, 4);
  }
}

// Run after layoutHud and before the panel viewports, which multiply by stretch. For W = 1000 and
// a bar of 1027 the margin is 0 and the stretch about 0.97; a bar one unit too wide truncates to
// margin 0 and is not squeezed.
float placeBottomBar(hudState* hud) {
  const int W = hudLogicalWidth();
  float margin = std::trunc(float(W - hud->totalWidth) * 0.5f);
  hud->stretch = 1;
  if (margin < 0) {
    margin = 0;
    hud->stretch = float(W) / float(hud->totalWidth);
  }
  return margin;
}

// The shortcut boxes of the central panel, in its view, for the menus' drops: the 20 picker
// and keyboard positions and the 12 pad slots.
static void publishDropBoxes(const hudState* hud) {
  // These tables hold the same corners as PICKER_X, PAD_X and PAD_Y behind itemSlotCorner, and
  // have to change together with them, or drops would miss the boxes drawn.
  static const int32_t columnX[4] = {9, 133, 279, 403};
  static const int32_t padX[HUD_PAD_SLOT_COUNT] = {421, 369, 473, 421, 65, 13, 117, 65, 243, 191, 295, 243};
  static const int32_t padY[HUD_PAD_SLOT_COUNT] = {28, 85, 85, 141, 28, 85, 85, 141, 28, 85, 85, 141};
  hudDrops.shown = 1;
  for (int i = 0; i < 4; i++) hudDrops.viewport[i] = hud->centralViewport[i];
  for (int p = 0; p < HUD_KEY_SLOT_COUNT; p++) {
    // Positions run down a column of five before going right: position 7 is column 1, row 2, so x
    // 133 and y 11 + 78 = 89.
    hudDrops.keyX[p] = columnX[p / 5];
    hudDrops.keyY[p] = 11 + 39 * (p % 5);
  }
  for (int s = 0; s < HUD_PAD_SLOT_COUNT; s++) {
    hudDrops.padX[s] = padX[s];
    hudDrops.padY[s] = padY[s];
  }
  // Stores the function and not its result, so a caller gets the state of the pad at the moment it
  // asks.
  menuPadAlternativeHeld = padAlternativeSetHeld;
}

int drawHudSlot(hudState* hud, int s) {
  auto here = [&](int kind) { return hud->slotOfKind[kind] == s; };
  int shown = -1;
  if (here(PANEL_CENTRAL)) {
    // drawHud has just set this slot's viewport, so these are the central panel's window pixels,
    // which the drop boxes are measured in.
    hud->centralViewport[0] = renderView.viewportX;
    hud->centralViewport[1] = renderView.viewportY;
    hud->centralViewport[2] = renderView.viewportWidth;
    hud->centralViewport[3] = renderView.viewportHeight;
    publishDropBoxes(hud);
    if (padAlternativeSetHeld()) drawShortcutSlots(hud);
    else drawQuickItemPicker(hud);
    shown = PANEL_CENTRAL;
  }
  auto mark = [&](int kind) {
    hud->drawn[s] = 1;
    shown = kind;
  };
  // The description's slot lies left of the central one in every layout, so it is drawn before the
  // picker looks for the mouse and shows the hover left by the previous frame.
  if (here(PANEL_ITEM_DESCRIPTION) && (hud->hoveredEntry >= 0 || hud->selectedTypeId != 0)) {
    drawItemDescriptionPanel(hud);
    mark(PANEL_ITEM_DESCRIPTION);
  }
  // The effects and quest panels report whether they drew something; an empty one leaves the slot
  // to the next kind.
  if (!hud->drawn[s] && here(PANEL_EFFECTS) && drawEffectsPanel(hud)) mark(PANEL_EFFECTS);
  if (!hud->drawn[s] && here(PANEL_QUEST) && drawQuestTracker(hud, -1)) mark(PANEL_QUEST);
  if (!hud->drawn[s]) {
    if (here(PANEL_MATERIALS)) {
      drawMaterialsPanel(hud);
      mark(PANEL_MATERIALS);
    } else if (here(PANEL_LOG)) {
      drawMessageLog(hud);
      mark(PANEL_LOG);
    }
  }
  return shown;
}

void drawHud(hudState* hud) {
  hudDrops.shown = 0;  // until the central panel is drawn this frame
  if (gEditor.running) return;
  drawHudStatusBar(hud);
  // Layout, then placement, then the slots: each step uses fields the one before has just written.
  layoutHud(hud);
  const float margin = placeBottomBar(hud);
  for (int s = 0; s < hud->panelCount; s++) {
    setHudPanelViewport(hud, float(hud->panelX[s]) + margin, float(hud->panelWidth[s] + 10), 0);
    drawSlotBackground(hud, s);
    drawHudSlot(hud, s);
  }
  drawChatLine(hud);
  if (gameMode != 0 && (mp_mode == 2 || mp_mode == 3)) drawPvpScoreBar(hud);
  drawBossBar();
  // At 2 per second a full fade takes half a second in either direction.
  hudFade += (theGameView.hudHidden ? -2 : 2) * gameDt;
  hudFade = clampFloat(hudFade, 0, 1);
  if (hudFade < 1) {
    setHudTopViewport();
    drawFilledBox(0, 0, renderView.viewWidth, renderView.viewHeight, 0x000000, hudFade);
    setHudPanelViewport(hud, 0, float(renderView.screenWidth), 0);
    drawFilledBox(0, 0, renderView.viewWidth, renderView.viewHeight, 0x000000, hudFade);
  }
  // Dialogue and banner come after the black boxes and so are not covered by the fade. The banner
  // waits while a dialog line is showing.
  if (!showDialogLine(hud)) drawNotificationBanner(hud, 0);
}

// The name of the local character, within its 16 units whatever the head carries.
static void localCharacterName(wchar out[17]) {
  protaHead head;
  unpackProtaHead(&head, theGameView.controller.protaHead);
  int n = 0;
  while (n < 16 && head.name[n]) {
    out[n] = head.name[n];
    n++;
  }
  out[n] = 0;
}

static void sendChatLine(hudState* hud) {
  // An empty line sends nothing, though updateChatInput still closes the chat.
  if (hud->chatText[0] == 0) return;
  wchar name[17];
  localCharacterName(name);
  wchar line[256];
  // The whole line must be the command; "/dice 2" goes out as ordinary text. The roll is 1 plus a
  // remainder of 100, so it ends at 100.
  bool roll = wcompare(hud->chatText, u"/dice") == 0 || wcompare(hud->chatText, u"/dado") == 0;
  if (roll) wformat(line, 256, u"%ls %ls %d", name, hudLine(DICTIO_COMMON, TEXT_DIE_ROLL), 1 + viewRand() % 100);
  else wformat(line, 256, u"%ls: %ls", name, hud->chatText);
  if (gameMode == 1) serverSendColouredChat(line, 1, roll ? 1 : 0);
  else clientSendColouredChat(line, 1, roll ? 1 : 0);
}

// Clears both flags, because updateChatInput returns straight after this and skips the copy at its
// end.
static void closeChat() {
  chatOpen = 0;
  theGameView.chatOpen = 0;
}

void updateChatInput(hudState* hud) {
  if (!chatOpen) {
    if (gameControls.chatKey) {
      chatOpen = 1;
      hud->chatText[0] = 0;
      hud->chatInput.init();
      chatTimer = 0;
    }
    theGameView.chatOpen = chatOpen;
    return;
  }
  int typed = int(inputState.pressed[KEY_CHAR]);
  // The key that opened the line is not typed into it.
  if (chatTimer < 0.1f) typed = 0;
  // Runs on the engine clock and not on gameDt, after the 0.1 second test above, so the opening
  // frame is tested with 0.
  chatTimer += engineClock.dt;
  if (languageIndex == 5 && typed) typed = latinToCyrillic(wchar(typed));
  hud->chatInput.applyTyping(hud->chatText, CHAT_TEXT_SIZE, true, typed, inputState.pressed[KEY_BACKSPACE] != 0,
                             inputState.held[KEY_BACKSPACE] != 0, engineClock.dt);
  // A chat key bound to Insert also closes the line, since it types no character; with another
  // binding the key leaves the line open.
  if (inputState.pressed[KEY_ESCAPE] || (gameControls.chatKey && config.keys[16] == VK_INSERT)) {
    closeChat();
    return;
  }
  if (gameControls.menuAccept) {
    sendChatLine(hud);
    closeChat();
    return;
  }
  theGameView.chatOpen = chatOpen;
}

// Categories 10 to 17 split the spells by subtype: 13 takes SUBTYPES[3], which is 25. Category 0
// and the equipped view, 7, match nothing, so digits pick nothing there.
bool itemMatchesPickerCategory(int category, int32_t classWord, int32_t subtype) {
  static const int32_t SUBTYPES[8] = {18, 19, 22, 25, 20, 23, 21, 24};
  switch (category) {
    case 1: return (classWord & 0xF) != 0;
    case 2: return subtype == 26 || subtype == 41;
    case 3: return subtype == 34;
    case 4: return classWord == 0x100000;
    case 5: return classWord == 512;
    case 6: return classWord == 1024;
    default:
      if (category >= 10 && category <= 17) return classWord == 0x100000 && subtype == SUBTYPES[category - 10];
      return false;
  }
}

// The entry a digit picks this frame, 0 none.
static int pickedNumber() {
  int n = 0;
  for (int d = 0; d <= 9; d++) {
    bool main = inputState.pressed[KEY_VK + '0' + d] != 0;
    bool pad = inputState.pressed[KEY_VK + 96 + d] != 0;
    // Digit 0 stands for the tenth entry and Shift adds ten, so Shift+3 is 13 and the range is 1
    // to 20. With several digits pressed in one frame the highest wins, and 0 yields to the
    // others.
    if (main || pad) n = d == 0 ? 10 : d;
  }
  if (n && inputState.held[KEY_SHIFT]) n += 10;
  return n;
}

void selectQuickSlot(hudState* hud) {
  // The map editor takes the F keys and the digits for its modes and palettes.
  if (gEditor.running) return;
  const int before = hud->pickerCategory;
  // F1 gives category 0, which closes the picker; F2 to F8 give 1 to 7.
  for (int k = 0; k < 8; k++)
    if (inputState.pressed[KEY_F1 + k]) hud->pickerCategory = k;
  setHudTopViewport();
  // A click on the status bar is stored plus 1, so that 0 can mean no click. It overrides an F key
  // of the same frame and is used once.
  if (hud->pendingCategory) {
    hud->pickerCategory = hud->pendingCategory - 1;
    hud->pendingCategory = 0;
  }
  if (hud->pickerCategory != before) playSound(gameSound.named[32], 1.0f, 0, 0, 0);
  if (!hud->pickerCategory) return;
  const bichoClient* r = theGameView.controller.localReplica;
  // Without a local replica the pick goes ahead; with one it must be in state 0 or 101.
  if (r && r->state != 0 && r->state != 101) return;
  int n = pickedNumber();
  if (!n) return;
  const compactItemList& list = theGameView.items;
  int seen = 0;
  for (int i = 0; i < list.count && i < COMPACT_ITEM_MAX; i++) {
    const compactItem& e = list.entries[i];
    if (!e.type || !itemMatchesPickerCategory(hud->pickerCategory, e.type->classWord, e.type->subtype)) continue;
    // Counts matching entries in list order, not list positions: n = 3 takes the third match. A
    // number past the last match does nothing.
    if (++seen != n) continue;
    // Command 2 is for an entry in state 106, the worn state, and 1 for the rest; the argument is
    // the index in the item list.
    theGameView.command = {e.state == 106 ? 2 : 1, {i, 0, 0, 0}};
    return;
  }
}
