// The map editor: the host of a custom map being edited presses 'e' and paints the room its
// character stands in: the piezas' flags, water, backgrounds and surfaces, the decorations, the
// sai placements and the room settings, and runs the automatic decorations. Every change goes
// straight into the world map and is copied into the simulated room and the view at once; the
// custom-map page's Save writes the map to disk.
#pragma once

#include <cstdint>

#include "game/rules/base/editor_state.h"

// Sets up and draws the cell cursor's box outline over the room picture.
void initCellCursor(cellCursor* c, int32_t width, int32_t height, int32_t thickness, int32_t colour);
void drawCellCursor(const cellCursor* c);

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
