// The menu page widget: its records, the list input and the list drawing. Grid pages go to
// the grid code.
#include "game/session/menus/menu_page.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/core/clock.h"
#include "engine/platform/input.h"
#include "engine/render/font.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "engine/text/dictio.h"
#include "game/rules/characters/item_types.h"
#include "game/session/menus/menu_grid.h"
#include "game/session/shell/controls.h"
#include "game/view/base/view_state.h"
#include "game/rules/base/game_utils.h"
#include "game/view/base/view_utils.h"
#include "game/session/shell/resources.h"
#include "game/view/base/sound.h"

namespace {

// Runs a menu page shown as a list: an array of items with a cursor, an optional scroll area and
// values bound to the rows. A page is set up by initMenuPage, filled by addMenuItem and dressed by
// the setMenuItem functions; then each pass menuPageInput moves the cursor, changes bound values
// and records what was activated. The caller reads the result through highlightedMenuItemId and
// takeChangedMenuItemId, and drawMenuPage paints the same state. Grid pages share the records, but
// their input and drawing are handed on. Sounds are not played here, only returned.
constexpr int SOUND_FIELD_MENU_MOVE = 31, SOUND_FIELD_MENU_ACCEPT = 32, SOUND_FIELD_MENU_SHOW = 34;
constexpr float MOUSE_ACTIVE_SECONDS = 4;

uint32_t pickColour(int64_t c, uint32_t fallback) { return c == MENU_DEFAULT_COLOUR ? fallback : uint32_t(c); }

// Narrower than the grid's test, which only asks for a timer above 0: more than 4 seconds does not
// count as active. The added thousandth absorbs float rounding.
bool mouseActive() { return mouseShowTimer > 0 && mouseShowTimer <= MOUSE_ACTIVE_SECONDS + 1e-3f; }

const wchar PERCENT_WIDTH_TEXT[] = u"   (100%)";
constexpr float ROW_TEXT_SCALE = 0.7f;

}  // namespace

int menuMoveSound() { return gameSound.named[SOUND_FIELD_MENU_MOVE]; }
int menuAcceptSound() { return gameSound.named[SOUND_FIELD_MENU_ACCEPT]; }
int menuShowSound() { return gameSound.named[SOUND_FIELD_MENU_SHOW]; }

t_idb* itemIconIdb() { return iconsImages; }

// Top and bottom both count in, so the line between two stacked rows belongs to both, and the list
// takes the upper one: with rows 20 high, y 20 hits row 0 and row 1.
bool menuRowContainsMouse(float x, float y, float width, float height) {
  const float mx = float(inputState.mouse.x), my = float(inputState.mouse.y);
  return mx > x && mx < x + width && my >= y && my <= y + height;
}

bool mouseInsideView() {
  const float mx = float(inputState.mouse.x), my = float(inputState.mouse.y);
  const t_render& r = renderView;
  return mx >= r.viewX && mx < r.viewX + r.viewWidth && my >= r.viewY && my < r.viewY + r.viewHeight;
}

// The page must hold defined values already, because its scroll offset and bottom are read before
// the clearing; a newly created page has to be zeroed first.
void initMenuPage(menuPage* page, int kind, qv_dictio* dictionary, int fixedWidth, int rowHeight,
                  int keysStopOnDisabled, int activateDisabled, uint32_t normalColour, uint32_t selectedColour,
                  uint32_t altColour, uint32_t altSelectedColour, int columns, int rows) {
  // The scroll position survives a rebuild: everything up to the scroll area is cleared but its
  // offset and bottom.
  const int32_t offset = page->scrollArea.offset, bottom = page->scrollArea.bottom;
  // Clears by position in the record: a field declared after the scroll area keeps its old value
  // here and needs its own reset.
  std::memset(static_cast<void*>(page), 0, offsetof(menuPage, scrollArea) + sizeof(t_scrollArea));
  page->scrollArea.offset = offset;
  page->scrollArea.bottom = bottom;
  page->kind = kind;
  page->dictionary = dictionary;
  page->fixedWidth = fixedWidth;
  page->rowHeight = rowHeight;
  page->keysStopOnDisabled = keysStopOnDisabled;
  page->activateDisabled = activateDisabled;
  page->normalColour = normalColour;
  page->selectedColour = selectedColour;
  page->altColour = altColour;
  page->altSelectedColour = altSelectedColour;
  page->columns = columns;
  page->rows = rows;
  page->pressed = -1;
  clearMenuPageItems(page);
}

// The cursor goes to row 0 even though no item is there yet, so code that reads it has to check
// the count.
void clearMenuPageItems(menuPage* page) {
  page->count = 0;
  page->selected = 0;
  page->pressed = -1;
  page->activated = -1;
}

void setMenuPagePos(menuPage* page, float x, float y) {
  page->x = x;
  page->y = y;
}

// Returns null when the page is full, so the result is checked before it goes to a setter. The
// pointer leads into the page's own array, and after clearMenuPageItems the same place is given to
// another item. An empty text makes a spacer that the cursor keys step over.
menuItem* addMenuItem(menuPage* page, int id, const wchar* text, int alternative, int64_t c0, int64_t c1,
                      int64_t c2, int64_t c3) {
  if (page->count >= MENU_PAGE_ITEMS_MAX || page->count < 0) return nullptr;
  menuItem* item = &page->items[page->count];
  std::memset(static_cast<void*>(item), 0, sizeof *item);
  if (text) wcopy(item->text, MENU_ITEM_TEXT_SIZE, text);
  item->id = id;
  item->alternative = alternative;
  // White means no frame; the 0 left by the clearing would draw one.
  item->frameColour = 0xFFFFFF;
  item->colours[0] = pickColour(c0, page->normalColour);
  item->colours[1] = pickColour(c1, page->selectedColour);
  item->colours[2] = pickColour(c2, page->altColour);
  item->colours[3] = pickColour(c3, page->altSelectedColour);
  page->count++;
  return item;
}

// The id is also the dictionary line. Without a dictionary the text is empty, which makes the row
// a spacer.
menuItem* addMenuItemById(menuPage* page, int id, int alternative, int64_t c0, int64_t c1, int64_t c2, int64_t c3) {
  const wchar* text = page->dictionary ? page->dictionary->getText(id) : u"";
  return addMenuItem(page, id, text, alternative, c0, c1, c2, c3);
}

void setMenuItemText(menuItem* item, const wchar* text) {
  if (!text) return;
  wcopy(item->text, MENU_ITEM_TEXT_SIZE, text);
}

// Bounded by the array and not by the count, so places behind the last item can have a rectangle
// too; drawMenuItemMarker uses them.
void setMenuItemRect(menuPage* page, int index, int x, int y, int width, int height) {
  if (index < 0 || index >= MENU_PAGE_ITEMS_MAX) return;
  int32_t* r = page->items[index].rect;
  r[0] = x;
  r[1] = y;
  r[2] = width;
  r[3] = height;
}

// The row rectangles are written by menuPageInput, so after a rebuild it has to run once before
// the page is drawn. Their width is the page's fixed width, which therefore must be set.
void setMenuPageScrolled(menuPage* page, int visibleRows) {
  page->visibleRows = visibleRows;
  page->ownRects = 1;
  page->scrolled = 1;
}

void setMenuItemValue(menuItem* item, int value) {
  item->value = value;
  item->text[MENU_ITEM_TEXT_WITH_VALUE] = 0;
}

int menuItemValue(const menuItem* item) { return item->value; }

void setMenuItemIconFromItemType(menuItem* item, itemType* type, int valueA, int valueB, uint32_t frameColour,
                                 int badge, int alternative) {
  item->itemType_ = type;
  item->iconIdb = itemIconIdb();
  item->iconImage = type ? type->iconIndex : 0;
  item->overlayColour = type ? uint32_t(type->layerColour) : 0;
  item->iconSize = 32;
  item->valueA = valueA;
  item->valueB = valueB;
  item->frameColour = frameColour;
  item->badge = badge;
  item->alternative = alternative;
}

// Keeps the pointer, so the number must outlive the item. menuPageInput writes 0 to 100 through it
// and the drawing reads it afresh. A bar of 30 px or less cannot be set with the mouse.
void setMenuItemPercent(menuItem* item, int32_t* value, int barWidth, int step, int tooltip) {
  item->percent = 1;
  item->percentValue = value;
  item->barWidth = barWidth;
  item->step = step;
  item->tooltip = tooltip;
}

void setMenuItemToggle(menuItem* item, uint32_t* flag, int tooltip) {
  item->toggle = 1;
  item->boundFlag = flag;
  item->tooltip = tooltip;
}

// Byte flags have a field of their own because writing one as 32 bits would overwrite its
// neighbours.
void setMenuItemToggleByte(menuItem* item, uint8_t* flag, int tooltip) {
  item->toggle = 1;
  item->boundByte = flag;
  item->tooltip = tooltip;
}

bool menuItemDisabled(const menuItem* item) { return item->alternative != 0; }

int selectedMenuItemId(const menuPage* page) {
  if (page->selected < 0 || page->selected >= page->count) return -1;
  return page->items[page->selected].id;
}

// Names the item activated in the last input pass, not the one under the cursor. A disabled item
// answers -1 unless the page lets such items be activated.
int highlightedMenuItemId(const menuPage* page) {
  if (page->activated < 0 || page->activated >= page->count) return -1;
  const menuItem& item = page->items[page->activated];
  if (menuItemDisabled(&item) && !page->activateDisabled) return -1;
  return item.id;
}

int pressedMenuItemId(const menuPage* page) {
  if (page->pressed < 0 || page->pressed >= page->count) return -1;
  return page->items[page->pressed].id;
}

// An unknown id gives 0, the first row, which suits placing a cursor; it is no proof that the id
// is there.
int menuItemIndexById(const menuPage* page, int id) {
  for (int i = 0; i < page->count; i++)
    if (page->items[i].id == id) return i;
  return 0;
}

// Hands out one change per call and clears its mark, so it is called until it returns -1. Flipped
// toggles are not marked; they show up as the activated item.
int takeChangedMenuItemId(menuPage* page) {
  for (int i = 0; i < page->count; i++) {
    if (page->items[i].changed) {
      page->items[i].changed = 0;
      return page->items[i].id;
    }
  }
  return -1;
}

// Measured at the scale rows are drawn at (0.7), whatever the font's scale is meanwhile, so
// that a row's text never runs under its percentage.
static float textWidthOf(const wchar* text) {
  if (!currentFont) return 0;
  const float sx = currentFont->scaleX, sy = currentFont->scaleY;
  currentFont->setScale(ROW_TEXT_SCALE, ROW_TEXT_SCALE);
  const float w = currentFont->textWidth(text);
  currentFont->setScale(sx, sy);
  return w;
}

int menuPageTextWidth(menuPage* page) {
  float widest = 0;
  for (int i = 0; i < page->count; i++) {
    const menuItem& item = page->items[i];
    float w = textWidthOf(item.text);
    if (item.iconIdb) w += float(item.iconSize);
    if (item.toggle) w += 24;
    if (item.percent) w += textWidthOf(PERCENT_WIDTH_TEXT);
    if (w > widest) widest = w;
  }
  return int(widest);
}

int menuPageWidth(menuPage* page) {
  if (page->fixedWidth) return page->fixedWidth;
  int bar = 0;
  for (int i = 0; i < page->count; i++)
    if (page->items[i].percent && page->items[i].barWidth > bar) bar = page->items[i].barWidth;
  return menuPageTextWidth(page) + bar;
}

// The row's rectangle as the mouse tests it.
static void rowRect(menuPage* page, int i, int width, float* x, float* y, float* w, float* h) {
  if (page->ownRects) {
    const int32_t* r = page->items[i].rect;
    *x = float(r[0]);
    *y = float(r[1]);
    *w = float(r[2]);
    *h = float(r[3]);
    return;
  }
  *x = page->x;
  *y = page->y + float(page->rowHeight * i);
  *w = float(width);
  *h = float(page->rowHeight);
}

static bool rowSkipped(const menuPage* page, int i) {
  return !page->keysStopOnDisabled && menuItemDisabled(&page->items[i]);
}

// One step of the cursor towards dir; the row reached, or the start when none qualifies.
static int stepCursor(const menuPage* page, int from, int dir) {
  // With rows text, spacer, disabled, text and a step down from row 0, the spacer at 1 is passed,
  // 2 is refused and 3 is returned. There is no wrapping: running past an end gives back the
  // start.
  int i = from;
  while (true) {
    int next = i + dir;
    if (next < 0 || next >= page->count) return from;
    if (page->items[next].text[0] == 0) {
      next += dir;  // a spacer is stepped over
      if (next < 0 || next >= page->count) return from;
    }
    i = next;
    if (!rowSkipped(page, i)) return i;
  }
}

// The percentage from the mouse over the bar; false when the bar is too short to take one.
bool percentFromMouse(int barStart, int barWidth, float mouseX, int32_t* value) {
  if (barWidth <= 30) return false;
  // The bar has a margin of 15 px at each end. Start 200 and width 130 leave 215 to 315 as the
  // range, so mouse x 265 gives (265 - 200 - 15) * 100 / 100 = 50.
  int v = int((mouseX - float(barStart) - 15) * 100 / float(barWidth - 30));
  *value = v < 0 ? 0 : v > 100 ? 100 : v;
  return true;
}

// Returns the sound to play, 0 for none. Keys are handled before the mouse, so outside press mode
// an active mouse resting on a row has the last word, and activation comes at the end with the
// final cursor. withSounds silences moves only; accepting always returns its sound.
int menuPageInput(menuPage* page, int up, int down, int left, int right, int activate, int pressMode,
                  int withSounds) {
  if (page->kind == MENU_KIND_GRID) {
    int act = activate;
    page->activated = -1;  // a drop onto a HUD box names the dragged item here
    menuPageGridInput(page, up, down, left, right, &act, pressMode);
    activate = act;
    if (activate) {
      if (page->selected < 0) page->selected = 0;
      page->activated = page->selected;
      page->pressed = page->selected;
      return menuAcceptSound();
    }
    return 0;
  }
  if (page->selected < 0) return 0;
  const int oldSelected = page->selected, oldPressed = page->pressed;
  const int width = menuPageWidth(page);
  int sound = 0;
  if (page->scrolled) {
    // Leaves 20 px for the scroll bar once it is needed: 12 rows with 8 visible turn a width of
    // 300 into 280.
    const int areaWidth = page->fixedWidth - (page->count > page->visibleRows ? 20 : 0);
    initScrollArea(&page->scrollArea, int(page->x), int(page->y), areaWidth, page->rowHeight * page->visibleRows,
                   areaWidth, page->rowHeight * page->count, 20, 20, 20);
    updateScrollArea(&page->scrollArea);
    beginScrollArea(&page->scrollArea);
    // Rows are laid out from 0, in the scroll area's own coordinates, so they are only compared
    // with the mouse between its begin and its end.
    for (int i = 0; i < page->count; i++)
      setMenuItemRect(page, i, 0, page->rowHeight * i, page->fixedWidth, page->rowHeight);
  }
  bool keysMoved = false;
  if (up && page->count > 0) {
    int s = stepCursor(page, page->selected, -1);
    keysMoved |= s != page->selected;
    page->selected = s;
  }
  if (down && page->count > 0) {
    int s = stepCursor(page, page->selected, 1);
    keysMoved |= s != page->selected;
    page->selected = s;
  }
  if (page->selected < page->count) {
    menuItem& item = page->items[page->selected];
    if (item.percent && item.percentValue && (gameControls.plusKey || gameControls.minusKey)) {
      int v = *item.percentValue + (gameControls.plusKey ? item.step : 0) - (gameControls.minusKey ? item.step : 0);
      *item.percentValue = v < 0 ? 0 : v > 100 ? 100 : v;
      item.changed = 1;
      if (withSounds) sound = menuMoveSound();
    }
  }
  bool pressedByMouse = false;
  const bool active = mouseActive();
  if (active && mouseInsideView()) {
    const t_mouse& m = inputState.mouse;
    const int textWidth = menuPageTextWidth(page);
    for (int i = 0; i < page->count; i++) {
      float rx, ry, rw, rh;
      rowRect(page, i, width, &rx, &ry, &rw, &rh);
      if (!menuRowContainsMouse(rx, ry, rw, rh)) continue;
      if (pressMode) {
        page->pressed = i;
        pressedByMouse = true;
      } else {
        page->selected = i;
      }
      menuItem& item = page->items[i];
      if (item.percent && item.percentValue && (m.leftHeld || m.leftReleased)) {
        // The bar is taken to begin behind the page's widest text, the layout menuPageWidth
        // reckons with; a click on the text leaves the value alone.
        const int start = int(rx) + textWidth;
        int32_t v;
        if (float(m.x) > float(start) && percentFromMouse(start, item.barWidth, float(m.x), &v)) {
          *item.percentValue = v;
          item.changed = 1;
        }
      }
      break;
    }
  }
  if (active) {
    if (!pressedByMouse) page->pressed = -1;
    const t_mouse& m = inputState.mouse;
    // Lists activate on the press, grids on the release, because a press there may become a drag.
    if (m.leftPressed && mouseInsideView()) {
      const int row = pressMode ? page->pressed : page->selected;
      if (row >= 0 && row < page->count) {
        float rx, ry, rw, rh;
        rowRect(page, row, width, &rx, &ry, &rw, &rh);
        const float mx = float(m.x), my = float(m.y);
        // This test leaves out the edges, so a press on the line between two rows activates
        // neither.
        if (mx > rx && mx < rx + rw && my > ry && my < ry + rh) activate = 1;
      }
    }
  }
  if (page->scrolled) {
    // Only keys scroll to the cursor; hovering must not, or the rows would slide away under the
    // mouse. Both edges are asked for: row 5 at height 20 needs 100 and 120.
    if (keysMoved && page->selected >= 0 && page->selected < page->count) {
      scrollAreaEnsureVisible(&page->scrollArea, page->rowHeight * page->selected);
      scrollAreaEnsureVisible(&page->scrollArea, page->rowHeight * (page->selected + 1));
    }
    endScrollArea(&page->scrollArea);
  }
  if (withSounds && (page->selected != oldSelected || page->pressed != oldPressed)) sound = menuMoveSound();
  page->activated = -1;
  if (activate && page->selected >= 0 && page->selected < page->count) {
    // Set for disabled rows too; highlightedMenuItemId holds those back.
    page->activated = page->selected;
    page->pressed = page->selected;
    menuItem& item = page->items[page->selected];
    if (item.toggle && (!menuItemDisabled(&item) || page->activateDisabled)) {
      if (item.boundFlag) *item.boundFlag = *item.boundFlag ? 0 : 1;
      if (item.boundByte) *item.boundByte = *item.boundByte ? 0 : 1;
    }
    sound = menuAcceptSound();
  }
  return sound;
}

static void drawImageAt(t_idb* idb, int image, float x, float y, float scale, uint32_t colour, float transparency) {
  if (!idb || !idb->getImage(image)) return;
  t_sprite s;
  std::memset(&s, 0, sizeof s);
  s.init();
  s.setImage(idb, image);
  s.setScale(scale);
  if (colour) s.setColor(colour);
  s.setAlpha(transparency);
  s.setPos(x, y);
  putSprite(s);
}

static void drawListRow(menuPage* page, int i, float X, float y, float w, t_font* font) {
  menuItem& item = page->items[i];
  // x moves right past the icon and the check box, while X stays at the row's edge for the badge,
  // the bar and the second line.
  float x = X;
  if (item.iconIdb) {
    const t_img* img = item.iconIdb->getImage(item.iconImage);
    if (img) {
      const float h = float(img->bottom - img->top);
      // Fits the icon's height to iconSize: 64 px for a size of 32 gives 0.5. An image without
      // height is drawn unscaled.
      const float scale = h > 0 ? float(item.iconSize) / h : 1;
      drawImageAt(item.iconIdb, item.iconImage, x + 4, y + 4, scale, 0, 0);
      if (item.overlayColour) drawImageAt(item.iconIdb, item.iconImage + 1, x + 4, y + 4, scale, item.overlayColour, 0);
    }
    if (item.frameColour != 0xFFFFFF) drawImageAt(miscImages, 136, x - 6, y - 2, 1, item.frameColour, 0);
    x += float(item.iconSize + 8);
  }
  if (item.pointerIdb && item.pointerIdb->getImage(item.pointerImage)) {
    t_sprite s;
    std::memset(&s, 0, sizeof s);
    s.init();
    s.setImage(item.pointerIdb, item.pointerImage);
    s.setAlign(2, 2);
    s.setScale(0.9f + 0.1f * std::cos(10 * engineClock.total));
    s.setPos(x - 8, y + 10);
    putSprite(s);
  }
  // 0 is no badge, -1 the mark that checked toggles use, and another number is written out.
  if (item.badge == -1 && miscImages && miscImages->getImage(92)) {
    t_sprite s;
    std::memset(&s, 0, sizeof s);
    s.init();
    s.setImage(miscImages, 92);
    s.setAlign(1, 1);
    s.setPos(X + 37, y + 38);
    putSprite(s);
  } else if (item.badge != 0 && font) {
    font->setColor(0xFFFF00);
    font->setAlignX(1);
    drawNumberK(font, item.badge, X + 31, y + 20);
    font->setAlignX(0);
  }
  if (item.toggle) {
    drawImageAt(miscImages, 91, x + 4, y + 4, 1, 0, 0);
    const bool on = (item.boundFlag && *item.boundFlag) || (item.boundByte && *item.boundByte);
    if (on) drawImageAt(miscImages, 92, x + 2, y + 1, 1, 0, 0);
    x += 24;
  }
  if (font) {
    const bool sel = i == page->selected, alt = item.alternative != 0;
    // Index 0 is normal, 1 selected, 2 disabled, 3 disabled and selected, as addMenuItem filled
    // them.
    font->setColor(item.colours[(alt ? 2 : 0) + (sel ? 1 : 0)]);
    const float scaleX = font->scaleX, scaleY = font->scaleY;
    font->setScale(ROW_TEXT_SCALE, ROW_TEXT_SCALE);
    font->setAlignY(2);
    // The width left is the row's minus the parts before the text and 8 px: 300 with an icon of 32
    // leaves 300 - 40 - 8 = 252.
    font->drawTextFit(item.text, x + 4, y + (item.iconIdb && item.iconSize == 20 ? 14 : 11), w - (x - X) - 8);
    font->setAlignY(0);
    font->setScale(scaleX, scaleY);
  }
  if (item.percent && item.percentValue && font) {
    const int b = int(X + w - float(item.barWidth));
    const float ty = y + (item.iconIdb && item.iconSize == 20 ? 6 : 3);
    wchar text[16];
    wformat(text, 16, u"(%d%%)", *item.percentValue);
    font->setAlignX(1);
    font->drawText(text, float(b - 6), ty);
    font->setAlignX(0);
    // The bar's pieces are misc images 33 to 37.
    if (miscImages && miscImages->getImage(37))
      drawValueBar(2, float(b), ty, float(item.barWidth), float(*item.percentValue), 100, 100, 0, 0);
  }
  if (page->kind == MENU_KIND_BAG && item.itemType_) {
    itemType* shown = itemTypeForDisplay(item.itemType_, nullptr);
    if (shown) {
      t_idb* icons = itemIconIdb();
      drawImageAt(icons, shown->iconIndex, X + 41, y + 20, 0.5f, 0, 0);
      if (shown->layerColour) drawImageAt(icons, shown->iconIndex + 1, X + 41, y + 20, 0.5f, uint32_t(shown->layerColour), 0);
    }
    if (font) {
      wchar text[96];
      wformat(text, 96, u"%s%d", gameText(DICTIO_COMMON, 410), item.valueA);
      const float scaleX = font->scaleX, scaleY = font->scaleY;
      font->setColor(0xFFFFFF);
      font->setScale(0.5f, 0.5f);
      font->drawText(text, X + 59, y + 22);
      // Measured before the scale is put back, since the text was drawn at 0.5; the second number
      // then follows at the caller's scale.
      const float after = X + 59 + font->textWidth(text);
      font->setScale(scaleX, scaleY);
      wformat(text, 96, u" (%d)", item.valueB);
      font->setColor(item.valueB < 1 ? 0xFF0000 : 0xFFFFFF);
      font->drawText(text, after, y + 20);
    }
  }
}

void drawMenuPage(menuPage* page, t_font* font) {
  if (page->kind == MENU_KIND_GRID) {
    drawMenuPageGrid(page, font);
    return;
  }
  menuPageTextWidth(page);
  const int width = page->fixedWidth ? page->fixedWidth : menuPageWidth(page);
  if (page->scrolled) beginScrollArea(&page->scrollArea);
  for (int i = 0; i < page->count; i++) {
    float x = page->x, y = page->y + float(page->rowHeight * i), w = float(width);
    if (page->ownRects) {
      x = float(page->items[i].rect[0]);
      y = float(page->items[i].rect[1]);
      w = float(page->items[i].rect[2]);
    }
    // A line under each row but the last, on pages with rows 20 high. It is stretched to the row:
    // 292 wide gives (292 - 8) / 142 = 2.
    if (page->rowHeight == 20 && i < page->count - 1 && ventanasImages && ventanasImages->getImage(4)) {
      t_sprite s;
      std::memset(&s, 0, sizeof s);
      s.init();
      s.setImage(ventanasImages, 4);
      s.setScaleXY((w - 8) / 142, 1);
      s.setPos(x + 3, y + 19);
      putSprite(s);
    }
    drawListRow(page, i, x, y, w, font);
  }
  if (page->scrolled) {
    // The bar is drawn after the area is closed, because it stands beside the scrolled rows and
    // does not move with them.
    endScrollArea(&page->scrollArea);
    const t_scrollArea& a = page->scrollArea;
    if (a.barNeeded && ventanasImages) {
      t_sprite s;
      std::memset(&s, 0, sizeof s);
      s.init();
      if (ventanasImages->getImage(15)) {
        s.setImage(ventanasImages, 15);
        s.setScaleXY(1, float(a.thumbLength) / 100);
        s.setPos(float(a.barX), float(a.thumbTop));
        putSprite(s);
      }
      if (ventanasImages->getImage(16)) {
        s.init();
        s.setImage(ventanasImages, 16);
        s.setPos(float(a.barX), float(a.thumbTop));
        putSprite(s);
        // The lower end and the down button reuse the upper images, flipped.
        s.setFlipY(1);
        s.setAlign(0, 1);
        s.setPos(float(a.barX), float(a.thumbTop + a.thumbLength));
        putSprite(s);
      }
      if (ventanasImages->getImage(13)) {
        s.init();
        s.setImage(ventanasImages, 13);
        s.setPos(float(a.barX), float(a.upButtonY));
        putSprite(s);
        s.setFlipY(1);
        s.setPos(float(a.barX), float(a.downButtonY));
        putSprite(s);
      }
    }
  }
}

// Marks a place whether or not an item fills it: index 3 on a page of 3 items takes the beyond
// sprite. A null sprite draws nothing. The caller's sprite keeps the new alignment and position.
void drawMenuItemMarker(menuPage* page, int index, t_sprite* normal, t_sprite* selected, t_sprite* beyond) {
  if (!page->ownRects || index < 0 || index >= MENU_PAGE_ITEMS_MAX) return;
  t_sprite* s = index >= page->count ? beyond : index == page->selected ? selected : normal;
  if (!s) return;
  const int32_t* r = page->items[index].rect;
  s->setAlign(2, 2);
  s->setPos(float(r[0]) + float(r[2]) / 2, float(r[1]) + float(r[3]) / 2);
  putSprite(*s);
}
