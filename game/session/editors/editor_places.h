// The map editor's modes that place things other than piezas and decorations: creatures, the
// named places and start markers, lifts and the room's own settings; the world overview, where
// the edited room is chosen and rooms are copied; the item content panel of a chest. Inside the
// editor only: the F keys of editor.cpp select them.
#pragma once

#include <cstdint>

#include "engine/text/wtext.h"
#include "game/session/editors/editor.h"

struct room;
struct t_idb;

// The number of named places the location palette offers: entry i of "data/dictio_locs.txt"
// names location code i + 1.
constexpr int EDITOR_LOCATION_ENTRIES = 188;
// The popup action of the creature's dialog line ('k' in the creature mode).
constexpr int EDITOR_DIALOG_LINE_ACTION = 6;

// Services of editor.cpp shared with the modes here.
void editorCopyEditedRoom();
room* editorEditedSimRoom();
uint32_t editorTyped();
bool editorShiftHeld();
void editorDrawPicture(t_idb* db, int index, float x, float y, float scale, float transparency, int alignX, int alignY);
void editorDrawLabel(const wchar* text, float x, float y, uint32_t colour, float scale);

// The creature mode: the cursor's picture, insert, move, delete and the placement keys; mouse
// in room units.
void runCreatureMode(t_editorTools* tools, float mx, float my);
// The edited room's creatures made again from its placements (the players' bodies stay).
void recreateEditedRoomCreatures();
void editorCreaturePanel(t_editorTools* tools, float& y);
// A creature type's name as the palette shows it: its display name, else its key name.
const char* creatureTypeLabel(int type);

// Location painting (flag value bits 16-23): the code into the cursor's pieza, the first-code
// and start-marker rules, the location tables.
void paintLocation(t_editorTools* tools, int col, int row, bool right);
// The name of location code (1..), "" when the dictionary has none.
const wchar* locationName(int code);
void editorLocationPanel(t_editorTools* tools, float& y);

// The lift mode: insert or remove at the cursor's pieza; the shafts drawn.
void editorLiftMode(t_editorTools* tools, int col, int row, float my);
void editorLiftPanel(t_editorTools* tools, float& y);

// The room mode's keys and lines: music, lighting, background, style, automatic decorations.
void editorRoomPanel(t_editorTools* tools, float& y);

// The world overview: while open, editorTick runs it instead of the editor's frame.
struct t_overview {
  uint32_t open;
  int32_t zoom;               // 1, 3 or 16 rooms across
  int32_t level;              // the level shown
  int32_t sourceX, sourceY;   // the copy source ('c'); -1 none
  int32_t sourceZ;
  uint32_t waitRelease;       // after a click chose a room: nothing until the button is up
};
extern t_overview editorOverview;
void openOverview();
void runOverview();
// Copies the pieza words and the decoration, creature and sai placement lists of one room onto
// another (not its record or water); false when either lies outside the map.
bool copyMapRoom(int fromX, int fromY, int fromZ, int toX, int toY, int toZ);

// The item content panel: the item types by category, for a sai placement's first (slot 0) or
// second (slot 1) content word.
struct t_itemPanel {
  uint32_t open;
  int32_t slot;
  int32_t placement;  // index in the edited room's sai list
  uint32_t categories;  // bit c: category c shown
};
extern t_itemPanel editorItemPanel;
constexpr int ITEM_PANEL_CATEGORIES = 17;
void openItemPanel(int placement, int slot);
void runItemPanel();
// Whether item type index t belongs to category c of the panel.
bool itemInPanelCategory(int t, int c);
