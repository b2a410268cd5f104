// The map editor: the host of a custom map being edited presses 'e' and paints the room its
// character stands in: the piezas' flags, water, backgrounds and surfaces, the decorations, the
// sai placements and the room settings, and runs the automatic decorations. Every change goes
// straight into the world map and is copied into the simulated room and the view at once; the
// custom-map page's Save writes the map to disk.
#pragma once

#include <cstdint>

// Editor modes; the help panel names every one, F keys select 0, 2, 4, 6 and 7.
enum : int32_t {
  EDITOR_TILES = 0, EDITOR_ENEMIES = 1, EDITOR_WATER = 2, EDITOR_LOCATIONS = 3, EDITOR_DECO = 4,
  EDITOR_MONSTERS = 5, EDITOR_SAIS = 6, EDITOR_BACKGROUND = 7, EDITOR_LIFTS = 8, EDITOR_ROOM = 9,
  EDITOR_MODE_COUNT = 10,
};

constexpr int EDITOR_TILE_ENTRIES = 9;
constexpr int EDITOR_WATER_ENTRIES = 15;  // water levels 1..15 fit bits 12-15
constexpr float EDITOR_BAND_Y = 510;      // the palette band: the bottom 258 units of the screen
constexpr float EDITOR_BAND_HEIGHT = 258;
constexpr float EDITOR_PANEL_WIDTH = 300;
constexpr int EDITOR_INSERT_LIMIT_Y = 500;  // room y below which nothing is placed
// Room flag: the room keeps its own decorations, the automatic ones are not made.
constexpr uint32_t ROOM_NO_AUTODECO = 0x20;

// A box outline over the room picture.
struct cellCursor {
  int32_t x, y, width, height, thickness, colour, offsetX, offsetY;
};
void initCellCursor(cellCursor* c, int32_t width, int32_t height, int32_t thickness, int32_t colour);
void drawCellCursor(const cellCursor* c);

struct t_editorTools {
  int32_t mode;
  int32_t insertMove;  // 0 insert, 1 move (modes 4 and 6)
  uint32_t flagValue;  // what painting writes into the pieza word
  int32_t paletteIndex;
  int32_t selected;  // the selected decoration or sai placement in move mode; -1 none
  int32_t hovered;   // palette cell under the mouse this frame; -1 none
  cellCursor cursor;
  int32_t cellWidth, cellHeight, columnMajor;
  int32_t mineVariant;
};

struct t_editor {
  uint32_t running;  // 1 while the map editor runs: no controls are computed, no sounds placed
  uint32_t editorFrame;
  t_editorTools tools;
  float previousMouseX, previousMouseY;
};
extern t_editor gEditor;

// The room whose piezas are edited.
struct editedRoomPlace {
  int32_t x, y, z;
};
extern editedRoomPlace editedRoom;

// At program start: the editor-frame flag, the tools, the edited room at (0, 0).
void initEditor(t_editor* editor);
// Clears the tools: the cursor, wall painting in mode 0, the decoration type table.
void initEditorTools(t_editorTools* tools);
// Once per frame while a custom map is edited: 'e' turns the editor on and off; while on, the
// frame's mouse movement, then updateEditor and drawEditorOverlay.
void editorTick(t_editor* editor);
// Input, palette, painting and placement of one frame.
void updateEditor(t_editorTools* tools);
// The help panel at the right edge and the keys it lists.
void drawEditorOverlay(t_editorTools* tools);
// The simulated room of the edited room rebuilds its sais from the room's placements.
void resetEditedRoomSais();

// Where palette cell index lies in the band (band units: screen x, screen y - 510) for the
// mode's current palette; false when it is not shown.
bool editorPaletteCell(const t_editorTools* tools, int index, int* x, int* y, int* w, int* h);
// The number of palette entries of the mode, and whether index can be chosen.
int editorPaletteCount(const t_editorTools* tools);
// The frame's mouse movement (room units) while the left button is held.
extern float editorMouseDX, editorMouseDY;
