// Grid pages of bag cells: the grid input and drawing, the two cursors, the process-wide drag
// state and the drops onto cells and onto the HUD's shortcut boxes.
#pragma once

#include <cstdint>

struct menuPage;
struct menuItem;
struct t_font;

constexpr int MENU_GRID_CELL = 40;
constexpr int MENU_DRAG_START_DISTANCE = 4;  // a move of more than this starts the drag
constexpr int HUD_KEY_SLOT_COUNT = 20, HUD_PAD_SLOT_COUNT = 12;
constexpr int HUD_KEY_BOX_WIDTH = 117, HUD_KEY_BOX_HEIGHT = 38;
constexpr int HUD_PAD_BOX_WIDTH = 46, HUD_PAD_BOX_HEIGHT = 51;

struct menuDragState {
  int32_t pending;
  int32_t active;
  int32_t draggedIndex;
  int32_t startX, startY;
  menuPage* sourcePage;
  int32_t justStarted;
  menuPage* drawingPage;
};
extern menuDragState menuDrag;

// Where the HUD's shortcut boxes lie, in the pixels of its central panel: the HUD fills this
// in every frame it draws the central panel; the grid's drops read it.
struct hudDropBoxes {
  int32_t shown;           // the HUD drew its central panel
  int32_t viewport[4];     // the central panel's pixel rectangle
  int32_t keyX[HUD_KEY_SLOT_COUNT], keyY[HUD_KEY_SLOT_COUNT];
  int32_t padX[HUD_PAD_SLOT_COUNT], padY[HUD_PAD_SLOT_COUNT];
};
extern hudDropBoxes hudDrops;
// Whether the pad's alternative shortcut set is held; the HUD sets it (null: never).
extern bool (*menuPadAlternativeHeld)();

bool isMenuPageDragSource(const menuPage* page);
int draggedMenuItemId(const menuPage* page);
// Ends any drag; a drag whose source page went away ends this way.
void cancelMenuDrag();

int menuGridCellX(const menuPage* page, int column);
int menuGridCellY(const menuPage* page, int row);
int menuPageGridInput(menuPage* page, int up, int down, int left, int right, int* activate, int secondCursorMode);
void drawMenuPageGrid(menuPage* page, t_font* font);
void drawMenuGridCell(menuItem* item, t_font* font, float x, float y);
