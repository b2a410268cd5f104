// menuPage: one page of a menu stack, a list of up to 200 rows (or a grid of bag cells) with a
// cursor moved by keys and mouse, activation, rows bound to on/off flags or percentages, icons,
// badges and counts. The stack's own page fields follow this widget's fields.
#pragma once

#include <cstdint>

#include "engine/text/wtext.h"
#include "game/session/menus/tiled_frame.h"
#include "game/session/menus/ui_panel.h"

struct t_idb;
struct t_font;
struct t_sprite;
struct itemType;
struct qv_dictio;

constexpr int MENU_PAGE_ITEMS_MAX = 200;
constexpr int MENU_ITEM_TEXT_SIZE = 64;
constexpr int MENU_ITEM_TEXT_WITH_VALUE = 61;  // characters kept once a value is set
constexpr int MENU_PAGE_TITLE_SIZE = 128;
constexpr int MENU_DEFAULT_COLOUR = -2;  // an item colour that keeps the page default

// Page kinds.
enum : int32_t { MENU_KIND_LIST = 0, MENU_KIND_BAG = 1, MENU_KIND_GRID = 2, MENU_KIND_INFO = 3, MENU_KIND_TEXT = 4 };

struct menuItem {
  wchar text[MENU_ITEM_TEXT_SIZE];
  int32_t value;
  t_idb* iconIdb;
  int32_t iconImage;
  uint32_t frameColour;  // 0xFFFFFF: no frame
  uint32_t overlayColour;
  int32_t iconSize;
  int32_t countA, countB;
  t_idb* pointerIdb;
  int32_t pointerImage;
  itemType* itemType_;
  int32_t gridSlot;  // 1-based cell
  int32_t blink;
  int32_t dim;
  int32_t id;
  uint32_t colours[4];  // normal, selected, alternative, selected alternative
  int32_t valueA, valueB;
  int32_t badge;  // -1 a tick, other non-zero a yellow number
  int32_t tooltip;
  int32_t rect[4];
  int32_t percent;
  int32_t* percentValue;
  int32_t barWidth;
  int32_t changed;
  int32_t step;
  int32_t toggle;
  uint32_t* boundFlag;
  uint8_t* boundByte;
  int32_t alternative;  // non-zero: alternative colours, and the item is disabled (a reason number)
};

struct menuPage {
  float x, y;
  int32_t kind;
  int32_t fixedWidth;
  int32_t rowHeight;
  int32_t count;
  int32_t selected;
  int32_t pressed;
  int32_t activated;
  int32_t visibleRows;
  int32_t columns, rows;
  int32_t cursorColumn, cursorRow;
  int32_t secondCursor, secondCursorColumn, secondCursorRow;
  uint32_t normalColour, selectedColour, altColour, altSelectedColour;
  int32_t keysStopOnDisabled;
  int32_t activateDisabled;
  int32_t dropTarget;
  qv_dictio* dictionary;
  menuItem items[MENU_PAGE_ITEMS_MAX];
  int32_t cursorAtLeftEdge, cursorAtRightEdge;
  int32_t ownRects;
  int32_t scrolled;
  t_scrollArea scrollArea;
  // The stack's fields of the page.
  int32_t type;
  int32_t active;
  int32_t position;  // place in the stack
  int32_t idBase;
  menuPage* parent;
  int32_t hovered;  // item under the mouse on a parent page, -1 none
  int32_t framed;
  int32_t frameColumns, frameRows;  // in cells of 10 px
  int32_t gridMode;  // 2: a grid of icons
  int32_t modal;
  int32_t fixedPos;
  int32_t fitWidth;
  int32_t noBack;
  int32_t twoColumns;
  int32_t changedFlag;  // page 550: points spent and not yet confirmed
  int32_t textMax;      // text-entry pages: the field length with the end mark
  wchar title[MENU_PAGE_TITLE_SIZE];
  t_uiPanel panel;
  t_tiledFrame frame;
};

// The item icon database of the game.
t_idb* itemIconIdb();

void initMenuPage(menuPage* page, int kind, qv_dictio* dictionary, int fixedWidth, int rowHeight,
                  int keysStopOnDisabled, int activateDisabled, uint32_t normalColour, uint32_t selectedColour,
                  uint32_t altColour, uint32_t altSelectedColour, int columns, int rows);
void clearMenuPageItems(menuPage* page);
void setMenuPagePos(menuPage* page, float x, float y);
// Null once 200 items exist; a colour of -2 keeps the page default.
menuItem* addMenuItem(menuPage* page, int id, const wchar* text, int alternative, int64_t c0 = MENU_DEFAULT_COLOUR,
                      int64_t c1 = MENU_DEFAULT_COLOUR, int64_t c2 = MENU_DEFAULT_COLOUR,
                      int64_t c3 = MENU_DEFAULT_COLOUR);
menuItem* addMenuItemById(menuPage* page, int id, int alternative, int64_t c0 = MENU_DEFAULT_COLOUR,
                          int64_t c1 = MENU_DEFAULT_COLOUR, int64_t c2 = MENU_DEFAULT_COLOUR,
                          int64_t c3 = MENU_DEFAULT_COLOUR);
void setMenuItemText(menuItem* item, const wchar* text);
void setMenuItemRect(menuPage* page, int index, int x, int y, int width, int height);
void setMenuPageScrolled(menuPage* page, int visibleRows);
void setMenuItemValue(menuItem* item, int value);
int menuItemValue(const menuItem* item);
void setMenuItemIconFromItemType(menuItem* item, itemType* type, int valueA, int valueB, uint32_t frameColour,
                                 int badge, int alternative);
void setMenuItemPercent(menuItem* item, int32_t* value, int barWidth, int step, int tooltip);
void setMenuItemToggle(menuItem* item, uint32_t* flag, int tooltip);
void setMenuItemToggleByte(menuItem* item, uint8_t* flag, int tooltip);

int selectedMenuItemId(const menuPage* page);
int highlightedMenuItemId(const menuPage* page);
int pressedMenuItemId(const menuPage* page);
int menuItemIndexById(const menuPage* page, int id);
int takeChangedMenuItemId(menuPage* page);
bool menuItemDisabled(const menuItem* item);

int menuPageTextWidth(menuPage* page);
int menuPageWidth(menuPage* page);

// This frame's input; the sound id to play or 0.
int menuPageInput(menuPage* page, int up, int down, int left, int right, int activate, int pressMode,
                  int withSounds);
void drawMenuPage(menuPage* page, t_font* font);
void drawMenuItemMarker(menuPage* page, int index, t_sprite* normal, t_sprite* selected, t_sprite* beyond);

// The mouse over a row's rectangle: x exclusive at both ends, y inclusive.
bool menuRowContainsMouse(float x, float y, float width, float height);
// The mouse inside the current view.
bool mouseInsideView();
// The menus' move and accept sounds (named sound fields 31 and 32) and the open and back sound.
int menuMoveSound();
int menuAcceptSound();
int menuShowSound();
