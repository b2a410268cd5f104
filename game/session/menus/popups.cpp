// The popup managers: opening (from the main or the loading thread), the per-frame run of the
// top popup with its text, input field, image grid and buttons, and the answers by action id.
#include "game/session/menus/popups.h"

#include <cstring>
#include <thread>

#include "engine/core/alloc.h"
#include "engine/core/clock.h"
#include "engine/core/error.h"
#include "engine/platform/input.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "game/session/menus/menig.h"
#include "game/session/menus/ui_panel.h"
#include "game/session/multiplayer/groups.h"
#include "game/session/shell/config.h"
#include "game/session/shell/controls.h"
#include "game/rules/base/game_state.h"
#include "game/view/base/view_state.h"
#include "game/rules/base/game_utils.h"
#include "game/view/base/view_utils.h"
#include "game/session/shell/game_view.h"
#include "game/session/shell/resources.h"
#include "game/view/base/sound.h"

// Each manager keeps a stack of popup records under a spin lock, and only the topmost one is drawn
// and answered. The show functions take the lock, get a record from openPopup, fill in its
// buttons, input field or image grid and finish with layoutPopup, which reads those values. Once a
// frame updatePopups runs the top record, stores the chosen button's id under the popup's action
// and pops it. Callers then poll the popupAnswered functions, which take a matching answer away as
// they report it. Text is owned by the record unless it lies in the manager's shared messageText.
t_popupManager popupManager;

namespace {

// Static initialisation runs on the thread that runs main.
const std::thread::id mainThread = std::this_thread::get_id();
bool onMainThread() { return std::this_thread::get_id() == mainThread; }

constexpr int SND_MENU_MOVE = 31;
constexpr int SND_MENU_ACCEPT = 32;
constexpr int LANGUAGE_RUSSIAN = 5;
constexpr int PAD_SLOT_BACK = 23;
constexpr float INPUT_QUIET_SECONDS = 0.25f;

wchar popupDisplayText[POPUP_TEXT_SIZE];

void playMenuSound(int field) { playSound(gameSound.named[field], 1.0f, 0, 0, 0); }

// Popups opened with POPUP_FLAG_OWN_TEXT point into the manager itself, so only other texts go
// back to the allocator. Nulling the pointer matters because resetPopupRecord frees whatever a
// reused slot still holds.
void freePopupText(t_popupManager* m, t_popup* p) {
  if (p->text && p->text != m->messageText) pfree2(p->text, 0);
  p->text = nullptr;
}

// The old text has to be released before the memset wipes its pointer. Setting opening makes the
// first frame draw the popup without taking clicks, accept or escape.
void resetPopupRecord(t_popupManager* m, t_popup* p) {
  freePopupText(m, p);
  std::memset(p, 0, sizeof *p);
  p->opening = 1;
}

// Reopening a nonzero action reuses its record at the same place in the stack, so it does not move
// to the top. Action 0 never matches and gets a new record each time. The caller must have checked
// that count is below POPUP_MAX.
t_popup* findPopupSlot(t_popupManager* m, int action) {
  if (action != 0)
    for (int i = 0; i < m->count; i++)
      if (m->records[i].action == action) return &m->records[i];
  return &m->records[m->count++];
}

// The action is used directly as an index into results, so the openers call this before openPopup
// writes there.
void checkAction(int action) {
  if (action < 0 || action >= POPUP_ACTION_MAX) appError("POPUP_ACTION_MAX must be increased");
}

// Stacks the parts from top to bottom in cells and records where each starts. One line of text
// with a 64-character input gives textRows 2 and height 4, so inputRow is 4; inputRows is 64 / 50
// + 1 = 2, which adds 9, so buttonRow is 13 and the final height 16.
void layoutPopup(t_popup* p) {
  p->width = p->flags & POPUP_FLAG_WIDE ? 45 : 30;
  p->height = 1;
  if (p->gridCount > 0) {
    int gridWidth = p->gridColumns * p->gridCellCells + 2;
    if (gridWidth > p->width) p->width = gridWidth;
  }
  // Measured without drawing: the loading thread opens popups too.
  t_font f = mainFont;
  // Scale and spacing are set on a local copy, so mainFont keeps its own. The wrap width of width
  // - 2 cells is the one runPopup draws with.
  f.setScale(0.7f, 0.7f);
  f.setSpacing(-1);
  p->textRow = 1;
  // A line of text takes two cell rows, hence the doubling.
  p->textRows = 2 * f.measureTextBox(p->text, float((p->width - 2) * UI_CELL));
  p->height += p->textRows + 1;
  if (p->inputSize > 0) {
    p->inputRows = p->inputSize / 50 + 1;
    p->inputRow = p->height;
    p->height += 2 * p->inputRows + 5;
    p->textInput.init();
  }
  if (p->gridCount > 0) {
    p->gridTop = p->height;
    // The division rounds down and one row is added: 7 images in 5 columns get 2 rows.
    p->height += (p->gridCount / p->gridColumns + 1) * p->gridCellCells;
  }
  if (p->button[0] != 0) {
    p->buttonRow = p->height;
    p->height += 3;
  }
}

// The common part of every opening. Holds the lock; null when the request is dropped.
t_popup* openPopup(t_popupManager* m, const wchar* text, int action, uint32_t flags) {
  if (m->count >= POPUP_MAX) return nullptr;
  // Drops an answer left from an earlier popup with this action, which would otherwise be read as
  // the answer to the new one.
  m->results[action] = 0;
  t_popup* p = findPopupSlot(m, action);
  resetPopupRecord(m, p);
  p->action = action;
  p->flags = flags;
  if (!text) text = u"";
  // There is one messageText per manager, so a second popup with this flag replaces the words of
  // the first. Without the flag the record gets its own copy, and the caller's string need not
  // outlive the call.
  if (flags & POPUP_FLAG_OWN_TEXT) {
    wcopy(m->messageText, POPUP_TEXT_SIZE, text);
    p->text = m->messageText;
  } else {
    int size = wlen(text) + 1;
    p->text = pallocArray<wchar>(size, "popup text");
    wcopy(p->text, size, text);
  }
  return p;
}

// Places are 0 left, 1 right and 2 centred, and an id of 0 means no button. The index, not the
// place, decides the answer: runPopup returns index + 1.
void setButtons(t_popup* p, int first, int firstPlace, int second, int secondPlace, int focus) {
  p->button[0] = first;
  p->buttonPlace[0] = firstPlace;
  p->button[1] = second;
  p->buttonPlace[1] = secondPlace;
  p->focus = focus;
}

bool isIdentifierChar(wchar c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '_';
}

// Flag 1: every word capitalised, the rest lower case, brackets made round.
void capitaliseName(wchar* t) {
  for (int i = 0; t[i]; i++) {
    wchar& c = t[i];
    bool wordStart = i == 0 || t[i - 1] == ' ';
    if (wordStart) {
      if (c >= 'a' && c <= 'z') c = wchar(c - 'a' + 'A');
    } else {
      if (c >= 'A' && c <= 'Z') c = wchar(c - 'A' + 'a');
      else if (c == 0x00D1) c = 0x00F1;
      else if (c == 0x00C7) c = 0x00E7;
    }
    if (c == '[') c = '(';
    if (c == ']') c = ')';
  }
}

void runInputField(t_popup* p, t_uiPanel* panel) {
  wchar* t = p->inputBuffer;
  // Typing is ignored for the first quarter second, so the key press that opened the popup does
  // not land in the text.
  if (p->inputAge > INPUT_QUIET_SECONDS) p->textInput.edit(t, p->inputSize, !(p->flags & POPUP_FLAG_NAME));
  p->inputAge += gameDt;
  // A leading space empties the whole text, which also keeps the first button disabled under
  // POPUP_FLAG_NEED_TEXT.
  if (t[0] == ' ') t[0] = 0;
  if (languageIndex == LANGUAGE_RUSSIAN && !(p->flags & (POPUP_FLAG_NAME | POPUP_FLAG_MASKED)))
    for (int i = 0; t[i]; i++) t[i] = latinToCyrillic(t[i]);
  if (p->flags & POPUP_FLAG_NAME) capitaliseName(t);
  if (p->flags & POPUP_FLAG_IDENTIFIER) {
    int len = wlen(t);
    // Only the last character is tested, so several unwanted ones at the end go one per frame.
    if (len > 0 && !isIdentifierChar(t[len - 1])) t[len - 1] = 0;
  }
  bool cursor = engineClock.phaseSeconds[1] >= 0.5f;
  wchar stars[POPUP_TEXT_SIZE];
  // Masking changes only what is displayed; the caller's buffer keeps the real text.
  if (p->flags & POPUP_FLAG_MASKED) {
    int n = 0;
    for (; t[n] && n < POPUP_TEXT_SIZE - 1; n++) stars[n] = u'*';
    stars[n] = 0;
  }
  wformat(popupDisplayText, POPUP_TEXT_SIZE, cursor ? u"%s_" : u"%s", (p->flags & POPUP_FLAG_MASKED) ? stars : t);
  t_uiPanel field;
  initUiPanel(&field);
  setUiPanelSize(&field, p->width - 4, 2 * p->inputRows + 2);
  setUiPanelPos(&field, uiPanelCellX(panel, 1), uiPanelCellY(panel, p->inputRow));
  drawUiPanelFrame(&field, 0);
  drawUiPanelWrappedText(&field, popupDisplayText, 1, 1, field.columns - 2, 2 * p->inputRows, 0xFFFF00);
}

// 1 when an entry was picked.
bool runGrid(t_popup* p, t_uiPanel* panel) {
  for (int i = 0; i < p->gridCount; i++) {
    int c = i % p->gridColumns, r = i / p->gridColumns;
    float x = float(uiPanelCellX(panel, 1 + c * p->gridCellCells));
    float y = float(uiPanelCellY(panel, p->gridTop + r * p->gridCellCells));
    float cell = float(p->gridCellPixels);
    int image = p->gridImages[i];
    t_img* img = p->gridIdb ? p->gridIdb->getImage(image) : nullptr;
    // An image that is missing or has no area is skipped, which also avoids dividing by zero
    // below. Its cell can still be picked.
    if (img && img->right > img->left && img->bottom > img->top) {
      t_sprite s;
      std::memset(&s, 0, sizeof s);
      s.init();
      s.setImage(p->gridIdb, image);
      float sx = cell / float(img->right - img->left), sy = cell / float(img->bottom - img->top);
      // The smaller factor fits both sides: a 64 by 32 image in a 32-pixel cell has factors 0.5
      // and 1 and is drawn at 0.5.
      if (p->flags & POPUP_FLAG_KEEP_ASPECT) sx = sy = sx < sy ? sx : sy;
      s.setScaleXY(sx, sy);
      s.setPos(x, y);
      putSprite(s);
      uint32_t tint = p->gridOverlays ? p->gridOverlays[i] : 0;
      int overlay = image + p->gridOverlayOffset;
      // A tint of 0 means no overlay. The overlay reuses the sprite, so it keeps the position and
      // the scale worked out for the base image.
      if (tint && p->gridIdb->getImage(overlay)) {
        s.setImage(p->gridIdb, overlay);
        s.setColor(tint);
        putSprite(s);
      }
    }
    if (p->opening) continue;
    const t_mouse& m = inputState.mouse;
    if (float(m.x) < x || float(m.x) >= x + cell || float(m.y) < y || float(m.y) >= y + cell) continue;
    drawBoxOutline(x, y, cell, cell, 0xFFFFFF);
    if (m.leftPressed) {
      // The press is consumed here so that nothing later in the frame sees the same click.
      inputState.mouse.leftPressed = 0;
      menigWaitForRelease();
      *p->gridOut = p->gridValues ? p->gridValues[i] : image;
      return true;
    }
  }
  return false;
}

// A pad entry of MAX_PAD_BUTTONS or more is not used as an index and counts as not pressed.
bool menuEscape() {
  int entry = configPadMap.entry[PAD_SLOT_BACK];
  bool pad = entry < MAX_PAD_BUTTONS && inputState.padPressed.active[entry] != 0;
  return inputState.pressed[KEY_ESCAPE] != 0 || pad;
}

}  // namespace

void lockPopups(t_popupManager* manager) { spinLock(manager->lock, 1); }
void unlockPopups(t_popupManager* manager) { spinUnlock(manager->lock); }

void initPopupManager(t_popupManager* manager, int owner) {
  t_spinGuard guard(manager->lock, 1);
  freePopupText(manager, &manager->records[0]);
  std::memset(&manager->records[0], 0, sizeof manager->records[0]);
  manager->owner = owner;
}

void showPopup(t_popupManager* manager, const wchar* text, int action, int button, uint32_t flags) {
  checkAction(action);
  t_spinGuard guard(manager->lock, 1);
  t_popup* p = openPopup(manager, text, action, flags);
  if (!p) return;
  setButtons(p, button, 2, 0, 0, 0);
  layoutPopup(p);
}

// The title parameter is unnamed and ignored; only the text is shown.
void showPopupTitled(t_popupManager* manager, const wchar*, const wchar* text, int action, int button,
                     uint32_t flags) {
  showPopup(manager, text, action, button, flags);
}

void showMessage(t_popupManager* manager, const wchar* title, const wchar* text) {
  showPopupTitled(manager, title, text, 0, POPUP_OK, 0);
}

// With button id 0 no button row is laid out, and removeClosedPopups recognises the popup by that.
void showWaitPopup(t_popupManager* manager, const wchar* text, int action, uint32_t flags) {
  showPopup(manager, text, action, 0, flags);
}

void showYesNoPopup(t_popupManager* manager, const wchar* text, int action) {
  checkAction(action);
  t_spinGuard guard(manager->lock, 1);
  t_popup* p = openPopup(manager, text, action, 0);
  if (!p) return;
  // Yes is button 0 but stands on the right, and No starts with the focus, so pressing accept
  // straight away answers No.
  setButtons(p, POPUP_YES, 1, POPUP_NO, 0, 1);
  layoutPopup(p);
}

// The buffer is kept by pointer and edited in place, so it must stay valid while the popup is
// open. A null buffer or negative size gives a popup with OK and Cancel but no field.
void showInputPopup(t_popupManager* manager, const wchar* text, wchar* buffer, int size, int action, uint32_t flags) {
  checkAction(action);
  // The key that opened the popup must not be typed into it. The snapshot belongs to the main
  // thread: opened from another one, the next update clears it.
  if (onMainThread()) resetInput(&gameControls);
  t_spinGuard guard(manager->lock, 1);
  if (!onMainThread()) manager->inputClearPending = 1;
  t_popup* p = openPopup(manager, text, action, flags);
  if (!p) return;
  if (!buffer || size < 0) size = 0;
  // Only the manager's own buffer has a size known here; for any other the caller's size is
  // trusted to be right.
  if (buffer == manager->inputText && size > POPUP_TEXT_SIZE) size = POPUP_TEXT_SIZE;
  p->inputSize = size;
  p->inputBuffer = buffer;
  p->inputAge = 0;
  setButtons(p, POPUP_OK, 1, POPUP_CANCEL, 0, 0);
  layoutPopup(p);
}

// The arrays, the database and out are kept by pointer and must outlive the popup. On a pick, out
// receives the entry of values, or the image number when values is null.
void showImageGridPopup(t_popupManager* manager, const wchar* text, int action, t_idb* idb, const int32_t* images,
                        int count, int cellPixels, int columns, int32_t* out, const uint32_t* overlays,
                        int overlayOffset, uint32_t flags, const int32_t* values) {
  checkAction(action);
  t_spinGuard guard(manager->lock, 1);
  t_popup* p = openPopup(manager, text, action, flags);
  if (!p) return;
  p->gridCount = images && out && count > 0 ? count : 0;
  p->gridCellPixels = cellPixels < 0 ? 0 : cellPixels;
  // Rounding down and adding one makes the cell wider than the image, so neighbours never touch.
  p->gridCellCells = p->gridCellPixels / UI_CELL + 1;
  p->gridColumns = columns < 1 ? 1 : columns;
  p->gridImages = images;
  p->gridOverlays = overlays;
  p->gridValues = values;
  p->gridOut = out;
  p->gridOverlayOffset = overlayOffset;
  p->gridIdb = idb;
  setButtons(p, POPUP_OK, 0, POPUP_CANCEL, 1, 1);
  layoutPopup(p);
}

// A negative a accepts any nonzero answer. A match is cleared and so reported once; an answer that
// does not match stays, so asking for the first button does not lose a press of the second.
static bool takeAnswer(t_popupManager* m, int action, int a, int b) {
  if (action < 0 || action >= POPUP_ACTION_MAX) return false;
  t_spinGuard guard(m->lock, 1);
  uint32_t r = m->results[action];
  bool yes = a < 0 ? r != 0 : (r == uint32_t(a) || r == uint32_t(b));
  if (yes) m->results[action] = 0;
  return yes;
}

bool popupAnsweredFirst(t_popupManager* manager, int action) { return takeAnswer(manager, action, POPUP_YES, POPUP_OK); }
bool popupAnsweredSecond(t_popupManager* manager, int action) {
  return takeAnswer(manager, action, POPUP_NO, POPUP_CANCEL);
}
bool popupAnswered(t_popupManager* manager, int action) { return takeAnswer(manager, action, -1, -1); }

// Returns 0 while the popup stays open, otherwise the index of the answering button plus 1. A
// picked grid image counts as the first button.
int runPopup(t_popupManager* manager, t_popup* p) {
  (void)manager;
  updateControls(&gameControls, 0);
  int focusBefore = p->focus;
  t_uiPanel panel;
  initUiPanel(&panel);
  setUiPanelSize(&panel, p->width, p->height);
  centerUiPanel(&panel);
  drawUiPanelFrame(&panel, 0);
  if (p->textRows == 2)
    drawUiPanelText(&panel, p->text, 1, p->textRow, p->width - 2, 2, 0xFFFFFF);
  else
    drawUiPanelWrappedText(&panel, p->text, 1, p->textRow, p->width - 2, p->textRows, 0xFFFFFF);
  bool input = p->inputSize > 0 && p->inputBuffer;
  if (input) runInputField(p, &panel);
  if (!input && p->button[1] != 0) {
    if (gameControls.menuRight && p->focus == 1) p->focus = 0;
    else if (gameControls.menuLeft && p->focus == 0) p->focus = 1;
  }
  if (p->gridCount > 0 && runGrid(p, &panel)) return 1;
  for (int i = 0; i < 2; i++) {
    if (p->button[i] == 0) continue;
    // Greys out the first button and blocks it while the field is empty; the second button and
    // escape still work.
    bool disabled = (p->flags & POPUP_FLAG_NEED_TEXT) && i == 0 && input && p->inputBuffer[0] == 0;
    float half = float(p->width) * 0.5f;
    // Buttons are 8 cells wide. In a popup 30 wide, left starts at cell 5, centre at 11 and right
    // at 17.
    int x = int(p->buttonPlace[i] == 2 ? half - 4 : p->buttonPlace[i] == 0 ? half - 10 : half + 2);
    float cx = float(uiPanelCellX(&panel, x + 4)), cy = float(uiPanelCellY(&panel, p->buttonRow + 1));
    // Hovering takes the focus only while mouseShowTimer is above 0; after that the keys can move
    // it away from a button under the pointer.
    if (!p->opening && mouseShowTimer > 0 && mouseInCenteredRect(cx, cy, 40, 10)) p->focus = i;
    float bx = float(uiPanelCellX(&panel, x)), by = float(uiPanelCellY(&panel, p->buttonRow));
    if (p->focus == i) drawMenuBar(bx, by, 80, 20, 0, 0, 0);
    drawUiPanelText(&panel, gameText(DICTIO_COMMON, p->button[i]), x, p->buttonRow, 8, 2,
                    disabled ? 0x808080 : 0xFFFFFF);
    if (p->focus == i) drawMenuBar(bx, by, 80, 20, 1, 0, 0);
    if (disabled || p->opening) continue;
    if (mouseHit(cx, cy, 40, 10, false, false)) {
      playMenuSound(SND_MENU_ACCEPT);
      inputState.mouse.leftPressed = 0;
      menigWaitForRelease();
      return i + 1;
    }
    // While a field is being edited only Enter accepts, and menuErase below does not close the
    // popup.
    bool accept = input ? inputState.pressed[KEY_ENTER] != 0 : gameControls.menuAccept != 0;
    if (p->focus == i && accept) {
      playMenuSound(SND_MENU_ACCEPT);
      return i + 1;
    }
  }
  if (!p->opening && (menuEscape() || (!input && gameControls.menuErase))) {
    playMenuSound(SND_MENU_ACCEPT);
    // Escape answers with the second button, such as No or Cancel, or with the only one if there
    // is no second.
    return p->button[1] != 0 ? 2 : 1;
  }
  if (p->focus != focusBefore) playMenuSound(SND_MENU_MOVE);
  p->opening = 0;
  return 0;
}

// The popup view: one pixel per view unit, 1024 wide and centred, at least 400 high.
static void setPopupView() {
  if (smallScreen) {
    setScaledViewport(0, 0, LOGICAL_SCREEN_WIDTH, LOGICAL_SCREEN_HEIGHT);
    setView(0, 0, LOGICAL_SCREEN_WIDTH, LOGICAL_SCREEN_HEIGHT);
    return;
  }
  int ww = renderView.screenWidth, wh = renderView.screenHeight;
  int h = wh < 400 ? 400 : wh > 9999 ? 9999 : wh;
  // The width shrinks along with the height to keep proportions: a window 300 high gets a view 400
  // high and a viewport 1024 * 300 / 400 = 768 wide.
  int w = LOGICAL_SCREEN_WIDTH * wh / h;
  setViewport((ww - w) / 2, 0, w, wh);
  setView(0, 0, LOGICAL_SCREEN_WIDTH, float(h));
}

void updatePopups(t_popupManager* manager) {
  t_spinGuard guard(manager->lock, 1);
  if (manager->count <= 0) return;
  // Carries out the reset that showInputPopup could not do from another thread.
  if (manager->inputClearPending && onMainThread()) {
    resetInput(&gameControls);
    manager->inputClearPending = 0;
  }
  // While gGroups is open only a manager with owner 1 reads input. The mouse is mapped below only
  // along with a fresh snapshot.
  bool input = manager->owner == 1 || !gGroups.open;
  if (input) inputSnapshot(inputState);
  if (smallScreen)
    setScaledViewport(0, 0, LOGICAL_SCREEN_WIDTH, LOGICAL_SCREEN_HEIGHT);
  else
    setViewport(0, 0, renderView.screenWidth, renderView.screenHeight);
  // The shade covers the whole window, so it is drawn before setPopupView narrows the viewport.
  setView(0, 0, LOGICAL_SCREEN_WIDTH, LOGICAL_SCREEN_HEIGHT);
  drawViewShade(0.2f);
  setPopupView();
  // The snapshot's mouse in the popup view's units.
  if (input) mapMouseToView(inputState);
  t_popup* top = &manager->records[manager->count - 1];
  int k = runPopup(manager, top);
  if (k == 1 || k == 2) {
    // Popups with action 0 leave no answer, so nothing can poll them.
    if (top->action != 0) {
      checkAction(top->action);
      manager->results[top->action] = uint32_t(top->button[k - 1]);
    }
    freePopupText(manager, top);
    manager->count--;
  }
  drawCursor();
}

// Gives -1 when no popup is open, and 0 for an open one that was shown without an action.
int topPopupAction(t_popupManager* manager) {
  t_spinGuard guard(manager->lock, 1);
  return manager->count > 0 ? manager->records[manager->count - 1].action : -1;
}

// Stores no answers, so callers polling these actions see nothing.
void closeAllPopups(t_popupManager* manager) {
  t_spinGuard guard(manager->lock, 1);
  for (int i = 0; i < manager->count; i++) freePopupText(manager, &manager->records[i]);
  manager->count = 0;
}

// Drops the popups without a first button, such as those of showWaitPopup, and closes the gaps
// while keeping the order of the rest.
void removeClosedPopups(t_popupManager* manager) {
  t_spinGuard guard(manager->lock, 1);
  int kept = 0;
  for (int i = 0; i < manager->count; i++) {
    t_popup* p = &manager->records[i];
    if (p->button[0] == 0) {
      freePopupText(manager, p);
      continue;
    }
    if (kept != i) std::memcpy(&manager->records[kept], p, sizeof *p);
    kept++;
  }
  // Records moved down leave copies of their text pointers behind; without this, reusing such a
  // slot would free a text still in use.
  for (int i = kept; i < manager->count; i++) manager->records[i].text = nullptr;
  manager->count = kept;
}
