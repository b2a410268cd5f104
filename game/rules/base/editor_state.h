// The map editor's words the world and the view read: whether the editor runs, its mode and
// tools, the edited room and the frame's mouse movement. The editor's code stays in the session.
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
  int32_t shownX, shownY, shownZ;  // the room the view showed the last frame the editor ran
};
extern t_editor gEditor;

// The room whose piezas are edited.
struct editedRoomPlace {
  int32_t x, y, z;
};
extern editedRoomPlace editedRoom;

// The frame's mouse movement (room units) while the left button is held.
extern float editorMouseDX, editorMouseDY;
