// Grid pages: cells of 40 px, the cursors, the drag and the drops.
#include "game/session/menus/menu_grid.h"

#include <cmath>
#include <cstring>

#include "engine/core/clock.h"
#include "engine/platform/input.h"
#include "engine/render/font.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "game/session/menus/menu_page.h"
#include "game/session/shell/config.h"
#include "game/view/base/view_state.h"
#include "game/rules/base/game_utils.h"
#include "game/view/base/view_utils.h"
#include "game/session/shell/resources.h"

// Runs the pages whose items lie in numbered cells, and the one drag that such pages share.
// menuPageGridInput turns keys and mouse into a cursor position, looks up the item there, and
// carries a press through pending to active and on to a drop, which it leaves in the page's
// dropTarget for the caller. Drops beside the cells are tried on the HUD's boxes. drawMenuPageGrid
// reads the same cursors and drag state, and both sides take cell positions from menuGridCellX and
// menuGridCellY, so that drawing and hit tests agree.
menuDragState menuDrag = {};
hudDropBoxes hudDrops = {};
bool (*menuPadAlternativeHeld)() = nullptr;

bool isMenuPageDragSource(const menuPage* page) { return menuDrag.active && menuDrag.sourcePage == page; }

// The index counts within the page the drag began on, so another page gives a meaningless id. It
// is kept when a drag ends, so the item can still be named after the drop; whether a drag runs has
// to be asked separately.
int draggedMenuItemId(const menuPage* page) {
  if (menuDrag.draggedIndex < 0 || menuDrag.draggedIndex >= page->count) return -1;
  return page->items[menuDrag.draggedIndex].id;
}

void cancelMenuDrag() {
  menuDrag.active = 0;
  menuDrag.pending = 0;
  menuDrag.sourcePage = nullptr;
}

// With the bag divided, the right half is shifted by 20 px: at x 100 with 10 columns, column 4
// starts at 260 and column 5 at 320 instead of 300.
int menuGridCellX(const menuPage* page, int column) {
  int x = int(page->x + float(MENU_GRID_CELL * column));
  if (config.bagDivided2X && column >= page->columns / 2) x += 20;
  return x;
}

int menuGridCellY(const menuPage* page, int row) {
  int y = int(page->y + float(MENU_GRID_CELL * row));
  if (config.bagDivided2Y && row >= page->rows / 2) y += 20;
  return y;
}

// Cells count from 1, row by row: with 8 columns, column 2 of row 1 is 8 + 2 + 1 = 11. That leaves
// 0 for an item without a place.
static int cellNumber(const menuPage* page, int column, int row) { return row * page->columns + column + 1; }

static int itemAtCell(const menuPage* page, int cell) {
  for (int i = 0; i < page->count; i++)
    if (page->items[i].gridSlot == cell) return i;
  return -1;
}

static bool mouseInCell(const menuPage* page, int column, int row) {
  const int x = menuGridCellX(page, column), y = menuGridCellY(page, row);
  const int mx = inputState.mouse.x, my = inputState.mouse.y;
  return mx >= x && mx < x + MENU_GRID_CELL && my >= y && my < y + MENU_GRID_CELL;
}

static bool mouseStrictlyInCell(const menuPage* page, int column, int row) {
  const int x = menuGridCellX(page, column), y = menuGridCellY(page, row);
  const int mx = inputState.mouse.x, my = inputState.mouse.y;
  return mx > x && mx < x + MENU_GRID_CELL && my > y && my < y + MENU_GRID_CELL;
}

// The drop onto the HUD's shortcut boxes, with the mouse mapped into the central panel's view.
static void dropOnHud(menuPage* page) {
  if (!hudDrops.shown) return;
  // The view and the mouse are borrowed for the test and must be put back, as the caller goes on
  // comparing the mouse with the grid's cells.
  const t_render saved = renderView;
  const t_mouse savedMouse = inputState.mouse;
  const int32_t* v = hudDrops.viewport;
  setViewport(v[0], v[1], v[2], v[3]);
  // A view as large as the viewport makes one unit one pixel, the measure the box positions are
  // kept in; the mouse is mapped once both are set.
  setView(0, 0, float(v[2]), float(v[3]));
  mapMouseToView(inputState);
  const int mx = inputState.mouse.x, my = inputState.mouse.y;
  if (menuPadAlternativeHeld && menuPadAlternativeHeld()) {
    for (int s = 0; s < HUD_PAD_SLOT_COUNT; s++) {
      if (mx >= hudDrops.padX[s] && mx < hudDrops.padX[s] + HUD_PAD_BOX_WIDTH && my >= hudDrops.padY[s] &&
          my < hudDrops.padY[s] + HUD_PAD_BOX_HEIGHT) {
        // HUD slots are stored as negatives, slot 0 as -1 and slot 11 as -12, so they never meet
        // the cell numbers, which start at 1. Key slots use the same range, so the value does not
        // tell the two sets apart.
        page->dropTarget = -1 - s;
        page->activated = menuDrag.draggedIndex;
        break;
      }
    }
  } else {
    for (int p = 0; p < HUD_KEY_SLOT_COUNT; p++) {
      if (mx >= hudDrops.keyX[p] && mx < hudDrops.keyX[p] + HUD_KEY_BOX_WIDTH && my >= hudDrops.keyY[p] &&
          my < hudDrops.keyY[p] + HUD_KEY_BOX_HEIGHT) {
        page->dropTarget = -1 - p;
        page->activated = menuDrag.draggedIndex;
        break;
      }
    }
  }
  setViewport(saved.viewportX, saved.viewportY, saved.viewportWidth, saved.viewportHeight);
  setView(saved.viewX, saved.viewY, saved.viewWidth, saved.viewHeight);
  inputState.mouse = savedMouse;
}

int menuPageGridInput(menuPage* page, int up, int down, int left, int right, int* activate, int secondCursorMode) {
  if (page->scrolled) beginScrollArea(&page->scrollArea);
  const t_mouse& m = inputState.mouse;
  bool dropped = false;
  if (m.leftReleased) {
    if (!isMenuPageDragSource(page)) {
      // A release without a drag forgets the press. A running drag of another page is left alone,
      // since that page's own input has to see the release and place the item.
      if (!menuDrag.active) menuDrag.pending = 0;
    } else {
      bool onCell = false;
      for (int r = 0; r < page->rows && !onCell; r++)
        for (int c = 0; c < page->columns; c++)
          if (mouseInCell(page, c, r)) {
            page->dropTarget = cellNumber(page, c, r);  // the cell index + 1, its grid slot
            onCell = true;
            break;
          }
      if (!onCell) dropOnHud(page);
      menuDrag.active = 0;
      menuDrag.pending = 0;
      // Keeps this same release from also counting as a click on the cell under the mouse.
      dropped = true;
    }
  }
  {
    // Both edge flags tell where the cursor stood before this pass's keys, so arriving at an edge
    // and pushing against it can be told apart.
    page->cursorAtLeftEdge = page->cursorColumn == 0;
    page->cursorAtRightEdge = page->cursorColumn == page->columns - 1;
    if (up && page->cursorRow > 0) page->cursorRow--;
    if (down && page->cursorRow < page->rows - 1) page->cursorRow++;
    if (left && !page->cursorAtLeftEdge) page->cursorColumn--;
    if (right && page->cursorColumn < page->columns - 1) page->cursorColumn++;
    page->secondCursor = 0;
    if (mouseShowTimer > 0) {
      for (int r = 0; r < page->rows; r++)
        for (int c = 0; c < page->columns; c++) {
          if (!mouseInCell(page, c, r)) continue;
          if (secondCursorMode) {
            page->secondCursor = 1;
            page->secondCursorColumn = c;
            page->secondCursorRow = r;
          } else {
            page->cursorColumn = c;
            page->cursorRow = r;
          }
        }
    }
    page->pressed = -1;
    if (!secondCursorMode) {
      page->selected = itemAtCell(page, cellNumber(page, page->cursorColumn, page->cursorRow));
    } else if (page->secondCursor) {
      page->pressed = itemAtCell(page, cellNumber(page, page->secondCursorColumn, page->secondCursorRow));
    }
    if (m.leftPressed) {
      menuDrag.active = 0;
      const int holder = secondCursorMode ? page->pressed : page->selected;
      if (mouseStrictlyInCell(page, page->cursorColumn, page->cursorRow) && holder >= 0) {
        menuDrag.pending = 1;
        menuDrag.startX = m.x;
        menuDrag.startY = m.y;
        menuDrag.draggedIndex = holder;
        menuDrag.sourcePage = page;
        if (secondCursorMode) {
          page->cursorColumn = page->secondCursorColumn;
          page->cursorRow = page->secondCursorRow;
        }
      }
    }
    // A press becomes a drag only after more than 4 px of movement: 4 across is a distance of 4
    // and still a click, 3 across and 3 down is about 4.2 and starts it.
    if (menuDrag.pending && menuDrag.sourcePage == page && !menuDrag.active) {
      const float dx = float(m.x - menuDrag.startX), dy = float(m.y - menuDrag.startY);
      if (std::sqrt(dx * dx + dy * dy) > float(MENU_DRAG_START_DISTANCE)) {
        menuDrag.pending = 0;
        menuDrag.active = 1;
        menuDrag.justStarted = 1;
      }
    }
  }
  if (m.leftReleased && !dropped && mouseStrictlyInCell(page, page->cursorColumn, page->cursorRow)) *activate = 1;
  // An empty cell cannot be activated. Without this, menuPageInput would turn the missing
  // selection into item 0 and activate that.
  if (*activate && (secondCursorMode ? page->pressed < 0 : page->selected < 0)) *activate = 0;
  if (page->scrolled) endScrollArea(&page->scrollArea);
  return 0;
}

static void putImage(t_idb* idb, int image, float x, float y, uint32_t colour, float transparency) {
  if (!idb || !idb->getImage(image)) return;
  t_sprite s;
  std::memset(&s, 0, sizeof s);
  s.init();
  s.setImage(idb, image);
  if (colour) s.setColor(colour);
  s.setAlpha(transparency);
  s.setPos(x, y);
  putSprite(s);
}

// 0 draws nothing, while -1 draws a red 0; that is how an item shows a zero.
static void drawCount(t_font* font, int value, float x, float y, uint32_t colour) {
  if (!font || value == 0) return;
  const float sx = font->scaleX, sy = font->scaleY;
  font->setScale(0.5f, 0.5f);
  font->setAlignX(1);
  font->setColor(value == -1 ? 0xFF0000 : colour);
  drawNumberK(font, value == -1 ? 0 : value, x, y);
  font->setAlignX(0);
  font->setScale(sx, sy);
}

void drawMenuGridCell(menuItem* item, t_font* font, float x, float y) {
  if (!item->iconIdb) return;
  const float t = engineClock.total;
  const t_img* img = item->iconIdb->getImage(item->iconImage);
  if (img) {
    t_sprite s;
    std::memset(&s, 0, sizeof s);
    s.init();
    s.setImage(item->iconIdb, item->iconImage);
    if (item->iconImage == 362 || item->iconImage == 363) {
      // Image 362 swings between 0.9 and 1.3 of its width, 363 between 0.9 and 1.1 and out of step
      // with its height. Both are placed by their centre, hence the other position.
      s.setAlign(2, 2);
      const float sx = item->iconImage == 362 ? 1.1f + 0.2f * std::sin(6 * t) : 1 + 0.1f * std::cos(6 * t);
      s.setScaleXY(sx, 1 + 0.1f * std::sin(6 * t));
      s.setPos(x + 19, y + 19);
    } else {
      s.setPos(x + 4, y + 4);
    }
    putSprite(s);
  }
  if (item->overlayColour) putImage(item->iconIdb, item->iconImage + 1, x + 4, y + 4, item->overlayColour, 0);
  drawCount(font, item->countA, x + 37, y + 27, 0xFFFFFF);
  drawCount(font, item->countB, x + 37, y + 1, 0xFFFF00);
  // White stands for no frame. A blinking item still gets one, untinted, whose transparency swings
  // between 0 and 1.
  if (item->frameColour != 0xFFFFFF || item->blink)
    putImage(miscImages, 136, x - 3, y - 3, item->frameColour == 0xFFFFFF ? 0 : item->frameColour,
             item->blink ? 0.5f * std::cos(10 * t) + 0.5f : 0);
  if (item->dim == 1) drawFilledBox(x + 2, y + 2, 36, 36, 0, 0.25f);
}

void drawMenuPageGrid(menuPage* page, t_font* font) {
  if (page->scrolled) beginScrollArea(&page->scrollArea);
  for (int r = 0; r < page->rows; r++)
    for (int c = 0; c < page->columns; c++)
      putImage(ventanasImages, 3, float(menuGridCellX(page, c)), float(menuGridCellY(page, r)), 0, 0);
  menuDrag.drawingPage = page;
  const bool dragging = isMenuPageDragSource(page);
  for (int i = 0; i < page->count; i++) {
    menuItem& item = page->items[i];
    // The dragged item is missing from its cell and is drawn last, at the mouse, above everything
    // else.
    if (dragging && i == menuDrag.draggedIndex) continue;
    if (item.gridSlot < 1 || page->columns <= 0) continue;
    const int cell = item.gridSlot - 1;
    // The reverse of cellNumber: slot 11 with 8 columns gives cell 10, so column 2 of row 1.
    const int c = cell % page->columns, r = cell / page->columns;
    drawMenuGridCell(&item, font, float(menuGridCellX(page, c)), float(menuGridCellY(page, r)));
  }
  menuDrag.drawingPage = nullptr;
  putImage(miscImages, 135, float(menuGridCellX(page, page->cursorColumn) - 3),
           float(menuGridCellY(page, page->cursorRow) - 3), 0, 0);
  if (page->secondCursor)
    putImage(miscImages, 135, float(menuGridCellX(page, page->secondCursorColumn) - 3),
             float(menuGridCellY(page, page->secondCursorRow) - 3), 0, 0);
  if (dragging) {
    const float mx = float(inputState.mouse.x), my = float(inputState.mouse.y);
    putImage(miscImages, 134, mx, my, 0, 0);
    // The page may have been refilled with fewer items during the drag, so the index is checked
    // again.
    if (menuDrag.draggedIndex >= 0 && menuDrag.draggedIndex < page->count)
      drawMenuGridCell(&page->items[menuDrag.draggedIndex], font, mx, my);
  }
  if (page->scrolled) endScrollArea(&page->scrollArea);
}
