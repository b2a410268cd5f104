// The map editor: input, palettes, painting and placement of a frame, the help panel and its
// keys. Every change is made in theWorldMap and copied at once into the simulated room and the
// room the view draws.
#include "game/session/editors/editor.h"

#include "game/session/editors/editor_places.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/log.h"
#include "engine/files/file.h"
#include "engine/platform/input.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "engine/text/wtext.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/session/menus/main_menu.h"
#include "game/session/menus/menig.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_text.h"
#include "game/rules/base/game_utils.h"
#include "game/view/base/view_utils.h"
#include "game/session/shell/game_view.h"
#include "game/session/shell/resources.h"
#include "game/rules/world/auto_deco.h"
#include "game/rules/world/decorations.h"
#include "game/rules/world/room_cache.h"
#include "game/view/room/room_display.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/sais.h"
#include "game/rules/world/world_map.h"

// Declared ahead because editorTick, which wraps it, is defined first.
static void runEditorTick(t_editor* editor);

namespace {

// The remembered decoration type of 'C' and 'V', and the drag origins of the selection.
int32_t rememberedDecoType = 0;
// A drag keeps the position at the press and adds the mouse movement up separately, so rounding is
// applied to the sum. From x 16 with movements of 3, 3 and 3 the results are 16, 16 and 24;
// rounding each frame's own result would leave the decoration stuck at 16.
float decoDragX = 0, decoDragY = 0, saiDragX = 0, saiDragY = 0;
// Shared by the decoration and sai drags; both set it to zero on the press.
float dragOffsetX = 0, dragOffsetY = 0;

// The value chosen here becomes flagValue, and its bits decide which branch of paintPieza runs: a
// nonzero low four bits replace the 0x0F0F group, 16 is handled alone, 32 and 2080 are the
// numbered runs. The order is shared with TILE_NAMES and with the pictures of the palette.
const uint32_t TILE_VALUES[EDITOR_TILE_ENTRIES] = {1, 2, 16, 257, 258, 514, 32, 1025, 2080};
// What each tile cell paints, as its picture shows it.
const wchar* const TILE_NAMES[EDITOR_TILE_ENTRIES] = {
    u"Floor", u"Wall", u"Ladder (paint again to remove)", u"Floor, not drawn", u"Wall, not drawn",
    u"Wall hanging from the ceiling", u"Slope look, falling right (no effect on walking)", u"Platform",
    u"Slope look, falling left (no effect on walking)"};
// Indexed by the mode number in drawEditorOverlay, so the order has to follow the values of the
// mode constants.
const wchar* const MODE_NAMES[EDITOR_MODE_COUNT] = {
    u"TILES", u"ENEMIES", u"WATER", u"LOCALIZACIONES", u"DECO", u"MONSTERS", u"SAVE ITEMS (SAIS)", u"BACKGROUND",
    u"LIFTS", u"ROOM"};
// Indexed by a decoration type's lighting; the 'i' key in decoPanel cycles modulo 5, so the two
// sizes must change together.
const wchar* const LIGHTING_NAMES[5] = {u"STANDARD [4 corners]", u"CENTRAL [1 point]", u"ROUND HOR BACK (barrel...)",
                                        u"ROUND HOR FORE (column...)", u"NO AMBIENT LIGHT"};

// The help panel's arrows (mode 0): up, down, left, right, the connections' under their lines
// and the overscroll's below those.
constexpr float ARROW_X[4] = {50, 50, 30, 70}, ARROW_DY[4] = {0, 40, 20, 20}, ARROW_ANGLE[4] = {0, 180, 90, -90};
// Both the drawing in tilePanel and the hit test in mouseOnPanelArrow add ARROW_DY to these, so
// the down arrows are centred at 560 and 660. Changing them here moves picture and click box
// together.
constexpr float CONNECTION_ARROWS_Y = 520, OVERSCROLL_ARROWS_Y = 620;
// Same order as the arrows: up, down, left, right. A set bit draws its arrow faint, the reverse of
// the connections, where a set entry draws it solid.
constexpr uint32_t OVERSCROLL_BITS[4] = {0x800, 0x1000, 0x200, 0x400};

// The help panel's view: at most 300 pixels at the window's right edge, the full height.
void setPanelView() {
  const int windowW = renderView.screenWidth, windowH = renderView.screenHeight;
  const int width = windowW < int(EDITOR_PANEL_WIDTH) ? windowW : int(EDITOR_PANEL_WIDTH);
  setViewport(windowW - width, 0, width, windowH);
  // The view keeps the same units whatever the window's size, so the fixed positions of the
  // panel's lines and arrows hold in a narrow window too.
  setView(0, 0, EDITOR_PANEL_WIDTH, 1080);
}

// Whether the mouse is on one of the panel's arrow boxes: those clicks are the panel's own.
bool mouseOnPanelArrow(int mode) {
  if (mode != EDITOR_TILES) return false;
  // This leaves the panel's view in force. The caller has to set its own view before it draws or
  // reads the mouse again, as runPalette does right after.
  setPanelView();
  bool on = false;
  for (int i = 0; i < 4; i++)
    for (float y : {CONNECTION_ARROWS_Y, OVERSCROLL_ARROWS_Y}) on = on || mouseInCenteredRect(ARROW_X[i], y + ARROW_DY[i], 10, 10);
  return on;
}

constexpr uint32_t COLOUR_HOVER = 0x808000, COLOUR_CHOSEN = 0xFFFF00, COLOUR_SELECTION = 0xFFFF00;
constexpr uint32_t COLOUR_CONTENT = 0x63B5FB, COLOUR_DECO_BAND = 0x800000;

// There is no range check here or in the accessors below: check editedRoomInMap first, as
// updateEditor and drawEditorOverlay do before anything else.
int editedIndex() { return roomIndex(editedRoom.x, editedRoom.y, editedRoom.z); }
bool editedRoomInMap() {
  return editedRoom.x >= 0 && editedRoom.x < MAP_ROOMS_X && editedRoom.y >= 0 && editedRoom.y < MAP_ROOMS_Y &&
         editedRoom.z >= 0 && editedRoom.z < MAP_LEVELS;
}
// The grid is stored column by column, grid[col * ROOM_ROWS + row]. Writes go straight into the
// map and are seen in the simulated room and the view only after copyEditedRoom.
pieza* editedPiezas() { return theWorldMap.piezas[editedIndex()]; }
decoList& editedDecos() { return theWorldMap.decos[editedIndex()]; }
saiPlacementList& editedSais() { return theWorldMap.sais[editedIndex()]; }
roomRecord& editedRecord() { return theWorldMap.rooms[editedIndex()]; }

// The character typed this frame, 0 when there is none. Case matters: 'w' and 'W' are different
// commands.
uint32_t typed() { return inputState.pressed[KEY_CHAR]; }
bool shiftHeld() { return inputState.held[KEY_SHIFT] || inputState.held[KEY_LSHIFT] || inputState.held[KEY_RSHIFT]; }

// The common bounds check of the picture helpers: a missing database or an index outside it gives
// null, which they treat as nothing to draw or measure.
const t_img* imageOf(t_idb* db, int index) {
  if (!db || index < 0 || index >= db->imgs.count) return nullptr;
  return db->getImage(index);
}

// The palette's image database of the mode; null where the mode has none.
t_idb* paletteImages(int mode) {
  switch (mode) {
    case EDITOR_TILES: return editorWallImages;
    case EDITOR_WATER: return editorWaterImages;
    case EDITOR_DECO: return decoImages;
    case EDITOR_SAIS: return saisImages;
    case EDITOR_BACKGROUND: return backgroundImages;
    case EDITOR_LIFTS: return liftsImages;
  }
  return nullptr;
}

int imageCount(t_idb* db) { return db ? db->imgs.count : 0; }

// The picture a palette cell shows: the decoration's, the sai type's off frame, the mode's own.
int paletteImage(int mode, int index) {
  // A type with image 7 shows picture 14. An index past the types gives -1, which imageOf turns
  // down, so nothing is drawn.
  if (mode == EDITOR_SAIS) return index < saiTypes.count ? 2 * saiTypes.records[index].image : -1;
  return index;
}

// The fitted cell of a decoration picture and its scale.
void decoCell(int index, int* w, int* h, float* scale) {
  const t_img* img = imageOf(decoImages, index);
  // A missing picture counts as 24 by 24, so its entry still takes a cell and the cells after it
  // keep their places.
  const float iw = img ? img->width() : 24, ih = img ? img->height() : 24;
  // The smaller ratio makes the picture fit both ways. A 48 by 96 picture gets min(0.5, 0.25) =
  // 0.25 and a cell of 16 by 28, with 4 units of margin; a 12 by 12 one is enlarged twice and
  // fills 28 by 28.
  const float s = std::fmin(iw > 0 ? 24 / iw : 1, ih > 0 ? 24 / ih : 1);
  *w = int(iw * s + 4);
  *h = int(ih * s + 4);
  *scale = s;
}

// The range test comes before the record is read, so any index may be asked, -1 included. A type
// that is not shown still takes up an empty cell in the palette.
bool saiTypeShown(int index) { return index >= 0 && index < saiTypes.count && (saiTypes.records[index].flags & SAI_FLAG_EDITOR_PALETTE); }

// Sizes are in the band's own units, 1024 across. Only decorations have cells of differing size.
void paletteCellSize(const t_editorTools* t, int index, int* w, int* h) {
  switch (t->mode) {
    case EDITOR_SAIS: *w = 28, *h = 28; return;
    case EDITOR_BACKGROUND:
    case EDITOR_LIFTS: *w = 48, *h = 80; return;
    case EDITOR_LOCATIONS: *w = 80, *h = 14; return;
    case EDITOR_MONSTERS: *w = 60, *h = 10; return;
    case EDITOR_DECO: {
      float s;
      decoCell(index, w, h, &s);
      return;
    }
    default: *w = 28, *h = 44; return;
  }
}

// The simulated room of the edited room, when it is loaded.
room* editedSimRoom() { return editedRoomInMap() ? findLoadedRoom(editedRoom.x, editedRoom.y, editedRoom.z) : nullptr; }
// The view holds its own copy of a room's terrain, so edits are passed on to it only while it
// shows the edited room.
bool viewShowsEditedRoom() {
  return theRoomDisplay.valid && theRoomDisplay.x == editedRoom.x && theRoomDisplay.y == editedRoom.y &&
         theRoomDisplay.z == editedRoom.z;
}

// Refills the whole terrain and the water table from the map instead of patching single piezas, so
// one call covers any number of changes. The two marks come last, once the new contents are in.
void copyIntoLoadedRoom(room* r) {
  copyRoomFromMap(theWorldMap, r->x, r->y, r->z, r->terrain);
  getRoomWaterTable(theWorldMap, r->x, r->y, r->z, r->water);
  r->terrainChanged = 1;
  r->layersStale = 1;
}

// The edited room's piezas into the simulated room (terrain and water table) and the view. The
// loaded rooms around it read its edge piezas (the row above and below a room, the columns that
// painting an edge writes into its neighbours): they take them too.
void copyEditedRoom() {
  if (room* r = editedSimRoom()) copyIntoLoadedRoom(r);
  if (editedRoomInMap()) {
    // Only the four side neighbours on the same level are refreshed; painting writes into no
    // diagonal room.
    const int around[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    for (const auto& d : around) {
      const int x = editedRoom.x + d[0], y = editedRoom.y + d[1];
      if (x < 0 || x >= MAP_ROOMS_X || y < 0 || y >= MAP_ROOMS_Y) continue;
      if (room* n = findLoadedRoom(x, y, editedRoom.z)) copyIntoLoadedRoom(n);
    }
  }
  // Done whether or not the room is loaded in the simulation, since the view keeps a separate
  // copy.
  if (viewShowsEditedRoom()) {
    copyRoomFromMap(theWorldMap, editedRoom.x, editedRoom.y, editedRoom.z, theRoomDisplay.terrain);
    theRoomDisplay.staticDirty = 1;
  }
}

void decorationsChanged() {
  if (viewShowsEditedRoom()) theRoomDisplay.staticDirty = 1;
}

// A selection at or past its list's count names nothing.
void dropStaleSelection(t_editorTools* t) {
  // The selection is a bare index whose list depends on the mode. Removals, automatic decorations
  // and a change of room can shorten that list, so this runs before the index is used.
  if (t->selected < 0) return;
  if (t->mode == EDITOR_DECO && t->selected >= editedDecos().count) t->selected = -1;
  if (t->mode == EDITOR_SAIS && t->selected >= editedSais().count) t->selected = -1;
}

// The picture rectangle of a decoration, by its type's alignment, standing on its point.
bool decoRect(const decoItem& d, float* left, float* top, float* w, float* h) {
  const t_img* img = imageOf(decoImages, d.type);
  // On false the outputs are left unset; callers must not read them.
  if (!img) return false;
  *w = img->width();
  *h = img->height();
  // Alignment 1 puts the right edge on the point, 2 the centre, anything else the left edge. For a
  // picture 40 wide at x 100 the left side is 60, 80 or 100. A type outside the table counts as
  // left aligned.
  const uint32_t align = d.type >= 0 && d.type < decoTypes.count && decoTypes.types ? decoTypes.types[d.type].alignX : 0;
  *left = align == 1 ? d.x - *w : align == 2 ? d.x - *w / 2 : d.x;
  *top = d.y - *h;
  return true;
}

// A missing picture gives 0, which keeps the decoration out of stackDecorations, where only a
// height of 14 takes part.
float decoHeight(const decoItem& d) {
  const t_img* img = imageOf(decoImages, d.type);
  return img ? img->height() : 0;
}

// The lock belongs to the type, so it takes every decoration of that type out of the mouse's reach
// in move mode. A type outside the table counts as unlocked.
bool decoTypeLocked(int type) {
  return type >= 0 && type < decoTypes.count && decoTypes.types && decoTypes.types[type].locked != 0;
}

// An index without a picture draws nothing, so paletteImage's -1 may be passed straight in. A
// transparency of 0 is solid; the previews under the cursor use 0.5.
void drawPicture(t_idb* db, int index, float x, float y, float scale, float transparency, int alignX, int alignY) {
  if (!imageOf(db, index)) return;
  t_sprite s;
  s.init();
  s.setImage(db, index);
  s.setAlign(alignX, alignY);
  s.setScale(scale);
  s.setPos(x, y);
  s.setAlpha(transparency);
  putSprite(s);
}

// Colour and scale stay set on the shared font afterwards, while the alignment is whatever was set
// before. A caller that centres its text has to put the alignment back, as saiLabels does.
void drawLabel(const wchar* text, float x, float y, uint32_t colour, float scale = 0.5f) {
  if (!mainFont.idb) return;
  mainFont.setColor(colour);
  mainFont.setScale(scale, scale);
  mainFont.drawText(text, x, y);
}

// ---- the palette band ----

// Lays the cells out; for each shown cell calls visit(index, x, y, w, h) until it returns false.
template <typename F>
void layoutPalette(const t_editorTools* t, F visit) {
  // Drawing, hit testing and editorPaletteCell all go through this one layout, so a cell is
  // clicked and labelled exactly where it is drawn.
  const int count = editorPaletteCount(t);
  int x = 10, y = 0;
  // The name lists run down a column, then on in the next one.
  const bool byColumn = t->mode == EDITOR_LOCATIONS || t->mode == EDITOR_MONSTERS;
  for (int i = 0; i < count; i++) {
    int w, h;
    paletteCellSize(t, i, &w, &h);
    if (byColumn) {
      // The test precedes placing, so a column ends with the first cell that reaches 259. Location
      // names 14 high stand at 0 to 252, 19 to a column; creature names 10 high at 0 to 250, 26 to
      // a column.
      if (y >= 259) {
        y = 0;
        x += w;
      }
      // Entries whose column would not fit in the width are not visited at all: they are neither
      // drawn nor clickable.
      if (x > 1024 - w) return;
      if (!visit(i, x, y, w, h)) return;
      y += h;
      continue;
    }
    // Uses the width of the cell about to be placed, since decoration cells differ. With cells 28
    // wide the last one that fits starts at 990, which makes 36 to a row.
    if (x > 1024 - w) {
      x = 10;
      // Rows of cells as tall as a room piece (backgrounds, lifts) do not overlap.
      y += t->mode == EDITOR_BACKGROUND || t->mode == EDITOR_LIFTS ? 80 : int(28.8f);
    }
    if (y >= EDITOR_BAND_HEIGHT) return;
    if (!visit(i, x, y, w, h)) return;
    x += w;
  }
}

// The band: cells, hover, the chosen frame; a left press on a cell chooses it (returned, else -1).
// The shown name of palette entry i of the mode: what a person reads beside the cell.
void paletteEntryName(const t_editorTools* t, int i, wchar* out, int size) {
  // An entry that gets no name below stays empty, and runPalette then draws no name box for it.
  out[0] = 0;
  switch (t->mode) {
    case EDITOR_TILES:
      if (i >= 0 && i < EDITOR_TILE_ENTRIES) wcopy(out, size, TILE_NAMES[i]);
      break;
    case EDITOR_WATER: wformat(out, size, u"Water, level %d", i + 1); break;
    case EDITOR_DECO:
      // Content without the names dictionary shows the type's number.
      if (i >= 0 && uint32_t(i) < dictioDecos.count) wcopy(out, size, dictioDecos.getText(i));
      else wformat(out, size, u"Decoration %d", i);
      break;
    case EDITOR_BACKGROUND: wformat(out, size, u"Background %d", i); break;
    case EDITOR_LIFTS: wformat(out, size, i == 4 ? u"Lift %d (silent)" : u"Lift %d", i); break;
    case EDITOR_LOCATIONS: wformat(out, size, u"%d %s", i + 1, locationName(i + 1)); break;
    case EDITOR_MONSTERS: wformat(out, size, u"%S", creatureTypeLabel(i)); break;
    case EDITOR_SAIS:
      if (i >= 0 && i < saiTypes.count) {
        // Kinds that differ only in how they work share one word, such as the two lamps and the
        // two levers. A kind absent from the table is shown as "Sai".
        static const struct { int kind; const wchar* name; } KINDS[] = {
            {SAI_CHEST, u"Chest"},   {SAI_LAMP, u"Lamp"},          {SAI_SHADOW_LAMP, u"Lamp"},
            {SAI_FOUNTAIN, u"Fountain"}, {SAI_BELL, u"Bell"},      {SAI_LEVER, u"Lever"},
            {SAI_LINKED_LEVER, u"Lever"}, {SAI_BLOW_DOOR, u"Door that blows break"},
            {SAI_LEVEL_DOOR, u"Door"}, {SAI_MESSAGE, u"Message"}, {SAI_PORTAL, u"Portal"}};
        const saiType& st = saiTypes.records[i];
        const wchar* kind = nullptr;
        for (const auto& k : KINDS)
          if (k.kind == st.kind) kind = k.name;
        // Only the types the palette offers are named: the others draw nothing and cannot be
        // chosen. A player reads what the thing is, not the type's key name.
        if (saiTypeShown(i)) wcopy(out, size, kind ? kind : u"Sai");
      }
      break;
  }
}

// Sets the band's view and leaves it so; updateEditor switches back to the room's view afterwards.
// The hovered entry is worked out afresh here and saiPanel reads it later in the frame.
int runPalette(t_editorTools* t) {
  setScaledViewport(0, EDITOR_BAND_Y, 1024, EDITOR_BAND_HEIGHT);
  setView(0, 0, 1024, EDITOR_BAND_HEIGHT);
  if (t->mode == EDITOR_DECO) drawFilledBox(0, 0, 1024, EDITOR_BAND_HEIGHT, COLOUR_DECO_BAND, 0);
  // Read after the view is set, because the mouse position is given in the units of the current
  // view.
  const float mx = float(inputState.mouse.x), my = float(inputState.mouse.y);
  t_idb* db = paletteImages(t->mode);
  t->hovered = -1;
  int clicked = -1;
  layoutPalette(t, [&](int i, int x, int y, int w, int h) {
    // In the sais' move mode the pictures are left out, but the cells still answer to the mouse,
    // and a click on one goes back to insert mode.
    const bool pictures = !(t->mode == EDITOR_SAIS && t->insertMove == 1);
    if (pictures) {
      switch (t->mode) {
        case EDITOR_BACKGROUND: drawPicture(db, i, float(x), float(y), 0.92f, 0, 0, 0); break;
        case EDITOR_DECO: {
          int cw, ch;
          float s;
          decoCell(i, &cw, &ch, &s);
          drawPicture(db, i, float(x + 2), float(y + 2), s, 0, 0, 0);
          break;
        }
        case EDITOR_SAIS:
          if (saiTypeShown(i)) drawPicture(db, paletteImage(t->mode, i), float(x), float(y), 0.5f, 0, 0, 0);
          break;
        case EDITOR_LOCATIONS: {
          wchar text[48];
          wformat(text, 48, u"%d %s", i + 1, locationName(i + 1));
          drawLabel(text, float(x + 1), float(y), 0xFFFFFF, 0.3f);
          break;
        }
        case EDITOR_MONSTERS: {
          wchar text[48];
          wformat(text, 48, u"%S", creatureTypeLabel(i));
          // The field is set for the types that had creatures on the map when the editor was
          // opened; their names are drawn in yellow.
          const bool used = i < BICHO_TYPE_MAX && bichoTypes.records[i].intParam128;
          drawLabel(text, float(x + 1), float(y), used ? 0xFFFF00 : 0xFFFFFF, 0.25f);
          break;
        }
        default: drawPicture(db, i, float(x), float(y), 0.5f, 0, 0, 0); break;
      }
    }
    // The bounds are strict and stop 2 units short of the right and lower sides, which leaves a
    // gap so that cells side by side are not both hit.
    if (mx > float(x) && mx < float(x + w - 2) && my > float(y) && my < float(y + h - 2)) {
      t->hovered = i;
      drawBoxOutline(float(x), float(y), float(w), float(h), COLOUR_HOVER);
      if (inputState.mouse.leftPressed) clicked = i;
    }
    if (i == t->paletteIndex) drawBoxOutline(float(x), float(y), float(w), float(h), COLOUR_CHOSEN);
    return true;
  });
  // The hovered cell's name beside it, large enough to read: under the cell, or above it near
  // the band's foot.
  if (t->hovered >= 0) {
    int x = 0, y = 0, w = 0, h = 0;
    wchar name[96];
    paletteEntryName(t, t->hovered, name, 96);
    // Drawn after the whole layout so that no later cell covers the name. The position is found by
    // running the layout again for this one index.
    if (name[0] && editorPaletteCell(t, t->hovered, &x, &y, &w, &h)) {
      // The box is 420 wide, so its left side stops at 604. If 26 units under the cell would pass
      // the band's foot, the name goes 24 above the cell instead.
      const float lx = float(x > 1024 - 420 ? 1024 - 420 : x), ly = float(y + h + 26 > EDITOR_BAND_HEIGHT ? y - 24 : y + h + 2);
      drawFilledBox(lx - 2, ly, 420, 22, 0x000000, 0.25f);
      drawLabel(name, lx, ly + 2, 0xFFFF80, 0.6f);
    }
  }
  // Choosing something from the palette means it is to be placed, so every choice with the mouse
  // leaves move mode.
  if (clicked >= 0) t->insertMove = 0;
  return clicked;
}

// ---- painting ----

// The run numbers of bits 5-7 in each row: 32 left to right over pieces without 0x800, 2080
// right to left over pieces with it; the other kind is passed over.
void numberRuns(pieza* grid, uint32_t flag) {
  const bool leftward = flag == 2080;
  for (int row = 0; row < ROOM_ROWS; row++) {
    // Each row is numbered on its own, and pieces that were not just painted are renumbered too,
    // because a piece added or removed in the middle shifts the ones after it.
    int next = 1;
    for (int k = 0; k < ROOM_COLS; k++) {
      const int col = leftward ? ROOM_COLS - 1 - k : k;
      pieza& p = grid[col * ROOM_ROWS + row];
      const bool walked = leftward ? (p & 0x800) != 0 : (p & 0x800) == 0;
      if (!walked) continue;
      if (p & 0xE0) {
        // The number goes from 1 to 5 and starts over: seven pieces in a row get 1, 2, 3, 4, 5, 1,
        // 2. As bits, the first three are 0x20, 0x40 and 0x60.
        p = (p & ~0xE0u) | uint32_t(next) << 5;
        next = next == 5 ? 1 : next + 1;
      } else {
        // A walked piece without run bits ends the run, so the next one starts at 1 again.
        next = 1;
      }
    }
  }
}

// The chosen flag picks the group of bits even when erasing, so the right button clears only that
// group: with water chosen it leaves walls alone. It is called on each frame a button is held;
// painting the same value again changes nothing.
void paintPieza(t_editorTools* t, int col, int row, bool right) {
  const uint32_t flag = t->flagValue, v = right ? 0 : flag;
  pieza* grid = editedPiezas();
  if (!right && flag) markRoomMadeFromNothing(theWorldMap, editedIndex());
  pieza& p = grid[col * ROOM_ROWS + row];
  const int x = editedRoom.x, y = editedRoom.y, z = editedRoom.z;
  if (flag & 0x000F) {
    // Replaces the low four bits and bits 8 to 11 together: 0x0202 painted over 0x0101 leaves
    // 0x0202, with no mixture of the two. Water, background and surface bits stay.
    p = (p & ~0x0F0Fu) | v;
    // Column 0 of a room and column 20 of the room to its left hold the same strip of the map, so
    // both are written, also when erasing. Only the low four bits cross over: 514 painted here
    // writes 2 there.
    if (col == 0 && x >= 1) {
      markMapRoom(theWorldMap, roomIndex(x - 1, y, z));
      pieza& q = theWorldMap.piezas[roomIndex(x - 1, y, z)][20 * ROOM_ROWS + row];
      q = (q & ~15u) | (v & 15);
    }
    // The same strip seen from the other side: column 20 goes into column 0 of the room to the
    // right.
    if (col == 20 && x <= MAP_ROOMS_X - 2) {
      markMapRoom(theWorldMap, roomIndex(x + 1, y, z));
      pieza& q = theWorldMap.piezas[roomIndex(x + 1, y, z)][0 * ROOM_ROWS + row];
      q = (q & ~15u) | (v & 15);
    }
    // A wall in the top row gives the room above something to stand on: its last row gets a floor,
    // but only where it was empty. This happens for the plain value 2 alone, so 258 and 514 do not
    // do it, and erasing the wall does not take the floor back.
    if (row == 0 && y >= 1 && v == 2) {
      markMapRoom(theWorldMap, roomIndex(x, y - 1, z));
      pieza& q = theWorldMap.piezas[roomIndex(x, y - 1, z)][col * ROOM_ROWS + 5];
      if ((q & 15) == 0) q = (q & ~15u) | 1;
    }
  } else if (flag == 16) {
    p = (p & ~0x10u) | (v & 0x10);
  } else if (flag == 32 || flag == 2080) {
    // The painted piece gets a provisional run number of 1, since both flags contain 0x20, and
    // numberRuns then gives it its real place in the row.
    if (right)
      p &= ~(0xE0u | 0x800u);
    else
      p = (p & ~0xE0u) | flag;
    numberRuns(grid, flag);
  } else if (flag & 0xF000) {
    p = (p & ~0xF000u) | (v & 0xF000);
  }
}

void refreshAfterPainting() { copyEditedRoom(); }

// A floor piece: its low two bits are 1, or 0 or 3 over a wall.
bool floorPiece(const pieza* grid, int col, int row) {
  const uint32_t low = grid[col * ROOM_ROWS + row] & 3;
  if (low == 1) return true;
  if (low == 2) return false;
  // In the last row this is the row itself, so nothing counts as standing on a wall there and only
  // a piece whose low bits are 1 is a floor.
  const int below = row + 1 > ROOM_ROWS - 1 ? ROOM_ROWS - 1 : row + 1;
  return below != row && (grid[col * ROOM_ROWS + below] & 3) == 2;
}

// The surface sits in the top two bits and must be 0 to 3. The mask keeps the other 30 bits, the
// background in bits 24 to 29 among them.
void setSurface(pieza& p, uint32_t surface) { p = (p & 0x3FFFFFFFu) | surface << 30; }

// Mode 0's keys on the cursor's pieza and the room; true when one changed something.
bool tileKeys(int col, int row) {
  // The returned value tells updateEditor whether piezas changed and have to be copied to the
  // simulated room and the view.
  pieza* grid = editedPiezas();
  pieza& p = grid[col * ROOM_ROWS + row];
  const uint32_t c = typed();
  int surface = -1;
  bool all = false;
  switch (c) {
    case 'w': surface = 1; break;
    case 'o': surface = 2; break;
    case 'q': surface = 3; break;
    case 'r': surface = 0; break;
    case 'W': surface = 1, all = true; break;
    case 'O': surface = 2, all = true; break;
    case 'Q': surface = 3, all = true; break;
    // Clears the surface of every pieza, while W, O and Q below set it only on floor pieces.
    case 'R':
      for (int i = 0; i < ROOM_PIEZAS; i++) setSurface(grid[i], 0);
      return true;
    case 'M':
      // Every record changes: every room is listed as written, so that clearing the map
      // clears them all.
      for (int i = 0; i < MAP_ROOM_COUNT; i++) {
        theWorldMap.rooms[i].flags |= 4 | 8;
        markMapRoom(theWorldMap, i);
      }
      // Only the room records changed, not a single pieza, so there is nothing to copy.
      return false;
    default: return false;
  }
  if (!all) {
    setSurface(p, uint32_t(surface));
    return true;
  }
  for (int cc = 0; cc < ROOM_COLS; cc++)
    for (int rr = 0; rr < ROOM_ROWS; rr++)
      if (floorPiece(grid, cc, rr)) setSurface(grid[cc * ROOM_ROWS + rr], uint32_t(surface));
  return true;
}

// ---- decorations ----

void stackDecorations() {
  // Pulls decorations 14 high that share an x into steps of 12. With one at y 100, another between
  // 74 and 100, both excluded, is moved to 88. It runs every frame of the decoration mode, so a
  // pile closes up while a piece is being dragged.
  decoList& list = editedDecos();
  for (int a = 0; a < list.count; a++) {
    decoItem& A = list.items[a];
    if (decoHeight(A) != 14) continue;
    for (int b = 0; b < list.count; b++) {
      if (b == a) continue;
      const decoItem& B = list.items[b];
      // The x has to match exactly, which the steps of 8 normally bring about. Two at the same y
      // are left alone.
      if (B.x != A.x || decoHeight(B) != 14 || !(B.y - 26 < A.y && A.y < B.y)) continue;
      const float target = B.y - 12;
      bool taken = false;
      // Anything already at the target blocks the move, including A itself, so a settled pile
      // stays still.
      for (int k = 0; k < list.count && !taken; k++) taken = list.items[k].x == A.x && list.items[k].y == target;
      if (!taken) A.y = target;
    }
  }
}

// Cuts towards zero: 23.7 gives 16 and -5 gives 0. Holding shift passes exact and keeps the
// position as it is.
float roundTo8(float v, bool exact) { return exact ? v : float(int(v) / 8 * 8); }

void decorationMode(t_editorTools* t, float mx, float my, float cx, float cy) {
  decoList& list = editedDecos();
  const t_mouse& m = inputState.mouse;
  if (t->insertMove == 0) {
    const int type = t->paletteIndex;
    if (my <= EDITOR_INSERT_LIMIT_Y && type >= 0 && type < decoTypes.count && decoTypes.types) {
      const decoType& d = decoTypes.types[type];
      drawPicture(decoImages, type, cx + float(d.offsetX), cy + float(d.offsetY), 1, 0.5f, int(d.alignX), 1);
    }
    // A full list takes nothing more: the map file keeps DECOMAX decorations of a room.
    const bool room = list.count < DECOMAX;
    if (m.leftPressed && my <= EDITOR_INSERT_LIMIT_Y && room && type >= 0 && type < editorPaletteCount(t)) {
      addDeco(list, int32_t(cx), int32_t(cy), 0, uint16_t(type), 0);
      // Placing or dragging by hand sets the room's Autodeco to NO, the same flag that H toggles
      // in tilePanel.
      editedRecord().flags |= ROOM_NO_AUTODECO;
      decorationsChanged();
    }
  } else {
    // The selection follows the mouse only while no button is down, so a drag keeps its decoration
    // even when the mouse runs ahead of it. Where pictures overlap, the last in the list wins,
    // which is where decoToForeground puts an item.
    if (!m.leftHeld && !m.rightHeld) {
      t->selected = -1;
      for (int i = 0; i < list.count; i++) {
        float l, tp, w, h;
        if (decoTypeLocked(list.items[i].type) || !decoRect(list.items[i], &l, &tp, &w, &h)) continue;
        if (mx >= l && mx < l + w && my >= tp && my < tp + h) t->selected = i;
      }
    }
    if (t->selected >= 0) {
      decoItem& d = list.items[t->selected];
      // The press only records the origin; movement counts from the next frame on.
      if (m.leftPressed) {
        decoDragX = d.x;
        decoDragY = d.y;
        dragOffsetX = dragOffsetY = 0;
      } else if (m.leftHeld) {
        dragOffsetX += editorMouseDX;
        dragOffsetY += editorMouseDY;
        d.x = roundTo8(decoDragX + dragOffsetX, shiftHeld());
        d.y = roundTo8(decoDragY + dragOffsetY, shiftHeld());
        editedRecord().flags |= ROOM_NO_AUTODECO;
        decorationsChanged();
      }
      if (m.rightPressed) {
        removeDeco(list, t->selected);
        // Removal shifts the indices after it, so the old index would name another decoration. The
        // outline below tests the selection again for this reason.
        t->selected = -1;
        decorationsChanged();
      }
    }
    if (t->selected >= 0) {
      float l, tp, w, h;
      if (decoRect(list.items[t->selected], &l, &tp, &w, &h)) drawBoxOutline(l - 6, tp - 6, w + 12, h + 12, COLOUR_SELECTION);
    }
  }
  stackDecorations();
}

// ---- sais ----

void saiLabels() {
  saiPlacementList& list = editedSais();
  for (int i = 0; i < list.count; i++) {
    saiPlacement& s = list.items[i];
    const float x = float(s.col * 48 + 24), y = float(s.row * 80 + 16);
    wchar text[96] = {};
    // The parameter is an item type's number, with 0 for no content.
    const itemType* item = s.param ? findItemType(s.param) : nullptr;
    if (item) {
      wchar name[64];
      widen(name, 64, item->name);
      if (s.count < 2)
        wformat(text, 96, u"%s", name);
      else
        wformat(text, 96, u"%s x %d", name, s.count);
    } else {
      // Drawing the labels also writes to the map: a parameter that names no known item is reset
      // to 0 there.
      s.param = 0;
      if (s.count > 1) wformat(text, 96, u"%d", s.count);
    }
    if (!text[0] || !mainFont.idb) continue;
    // The alignment is set only around this one text, since later labels expect the font to be
    // left aligned.
    mainFont.setAlignX(2);
    drawLabel(text, x, y, s.param2 ? COLOUR_CONTENT : 0xFFFFFF, 0.4f);
    mainFont.setAlignX(0);
  }
}

void saiMode(t_editorTools* t, int col, int row, float mx, float my) {
  saiPlacementList& list = editedSais();
  const t_mouse& m = inputState.mouse;
  const int type = t->paletteIndex;
  const bool typeOk = type >= 0 && type < saiTypes.count;
  if (t->insertMove == 0) {
    if (my <= EDITOR_INSERT_LIMIT_Y && typeOk) {
      drawPicture(saisImages, paletteImage(EDITOR_SAIS, type), t->cursor.x + 24.0f, t->cursor.y + 64.0f, 1, 0, 2, 1);
      drawCellCursor(&t->cursor);
    }
    if (m.leftPressed && my <= EDITOR_INSERT_LIMIT_Y && typeOk) {
      // A cell holds one sai of each kind. A new lamp replaces the lamp in its cell but leaves a
      // chest there alone.
      const int kind = saiTypeKind(type);
      // Goes backwards so that a removal does not shift the entries still to be looked at.
      for (int i = list.count - 1; i >= 0; i--)
        if (list.items[i].col == col && list.items[i].row == row && saiTypeKind(list.items[i].type) == kind)
          removeSaiPlacement(list, i);
      addSaiPlacement(list, col, row, type, 0);
      resetEditedRoomSais();
    }
  } else {
    // As with decorations, the choice is frozen while a button is down, and the last placement in
    // a shared cell wins.
    if (!m.leftHeld && !m.rightHeld) {
      t->selected = -1;
      for (int i = 0; i < list.count; i++) {
        const saiPlacement& s = list.items[i];
        if (mx >= float(s.col * 48) && mx < float(s.col * 48 + 48) && my >= float(s.row * 80) && my < float(s.row * 80 + 80))
          t->selected = i;
      }
    }
    if (t->selected >= 0) {
      saiPlacement& s = list.items[t->selected];
      if (m.leftPressed) {
        saiDragX = float(s.col * 48);
        saiDragY = float(s.row * 80);
        dragOffsetX = dragOffsetY = 0;
      } else if (m.leftHeld) {
        dragOffsetX += editorMouseDX;
        dragOffsetY += editorMouseDY;
        // Measured from the cell's left side, not from where it was gripped. From column 3, which
        // is x 144, a movement of 47 stays in 3, 48 goes to 4, and -1 already goes to 2.
        int c = int(saiDragX + dragOffsetX) / 48, r = int(saiDragY + dragOffsetY) / 80;
        // A drag never takes the placement out of the room.
        s.col = c < 0 ? 0 : c > ROOM_COLS - 1 ? ROOM_COLS - 1 : c;
        s.row = r < 0 ? 0 : r > ROOM_ROWS - 1 ? ROOM_ROWS - 1 : r;
        resetEditedRoomSais();
      }
      if (m.rightPressed) {
        removeSaiPlacement(list, t->selected);
        t->selected = -1;
        resetEditedRoomSais();
      }
    }
    if (t->selected >= 0) {
      const saiPlacement& s = list.items[t->selected];
      drawBoxOutline(float(s.col * 48 - 6), float(s.row * 80 + 10), 60, 76, COLOUR_SELECTION);
      if (s.type >= 0 && s.type < saiTypes.count) {
        wchar name[SAI_NAME_SIZE], text[96];
        widen(name, SAI_NAME_SIZE, saiTypes.records[s.type].name);
        wformat(text, 96, u"%s (%d)", name, s.type);
        drawLabel(text, float(s.col * 48 - 6), float(s.row * 80 + 10 - 20), 0xFFFFFF, 0.4f);
        if (s.param2 != 0) {
          const itemType* item = findItemType(s.param2);
          wchar itemName[64] = {};
          if (item) widen(itemName, 64, item->name);
          wformat(text, 96, u"%s (%d)", itemName, s.param2);
          drawLabel(text, float(s.col * 48 - 6), float(s.row * 80 + 10 - 36), COLOUR_CONTENT, 0.4f);
        }
      }
    }
  }
  if (typed() == 'l') {
    if (room* r = editedSimRoom()) {
      // The lamps are used with the edited room as the current one, so the globals that describe
      // the current room are saved here and put back afterwards.
      room* keptRoom = curRoom;
      sai* keptSais = currentRoomSais;
      const int32_t keptCount = currentRoomSaiCount;
      roomTerrain* keptTerrain = currentTerrain;
      setCurrentRoom(r);
      for (int i = 0; i < r->sais.count; i++)
        if (saiTypeKind(r->sais.sais[i].type) == SAI_LAMP) useSai(&r->sais.sais[i], nullptr);
      setCurrentRoom(keptRoom);
      // Put back after setCurrentRoom, so that the saved values stand whatever that call has set
      // them to.
      currentRoomSais = keptSais;
      currentRoomSaiCount = keptCount;
      currentTerrain = keptTerrain;
    }
  }
  saiLabels();
}

}  // namespace

// ---- the cursor ----

void initCellCursor(cellCursor* c, int32_t width, int32_t height, int32_t thickness, int32_t colour) {
  c->x = c->y = c->offsetX = c->offsetY = 0;
  c->width = width;
  c->height = height;
  c->thickness = thickness;
  c->colour = colour;
}

void drawCellCursor(const cellCursor* c) {
  drawBoxOutline(float(c->x + c->offsetX), float(c->y + c->offsetY), float(c->width), float(c->height),
                 uint32_t(c->colour));
}

// ---- the editor ----

void initEditor(t_editor* editor) {
  editor->running = 0;
  editor->editorFrame = 1;
  initEditorTools(&editor->tools);
  editedRoom.x = editedRoom.y = 0;
}

void initEditorTools(t_editorTools* tools) {
  // Zeroing gives insert mode and palette entry 0. It also means the structure must stay plain
  // data, with no members that need a constructor.
  std::memset(tools, 0, sizeof *tools);
  initCellCursor(&tools->cursor, 48, 80, 3, 0xFF0000);
  // The value of palette entry 0, so the first stroke paints what the palette shows as chosen.
  tools->flagValue = 1;
  tools->mode = EDITOR_TILES;
  // -1 stands for none here, since 0 would name the first entry.
  tools->selected = -1;
  tools->hovered = -1;
  allocDecoTypes(decoTypes);
}

// Limits both the layout and the typed digits. A mode without a palette gives 0, which makes
// updateEditor drop any index.
int editorPaletteCount(const t_editorTools* t) {
  switch (t->mode) {
    case EDITOR_TILES: return EDITOR_TILE_ENTRIES;
    case EDITOR_WATER: {
      // Only the levels that fit bits 12-15.
      const int n = imageCount(editorWaterImages);
      return n < EDITOR_WATER_ENTRIES ? n : EDITOR_WATER_ENTRIES;
    }
    case EDITOR_DECO: {
      // An entry needs both a type record and a picture, so the smaller count holds.
      const int n = decoTypes.types ? decoTypes.count : 0, images = imageCount(decoImages);
      return n < images ? n : images;
    }
    case EDITOR_SAIS: return saiTypes.count;
    case EDITOR_BACKGROUND: {
      // Bits 24-29 hold 64 backgrounds.
      const int n = imageCount(backgroundImages);
      return n < 64 ? n : 64;
    }
    case EDITOR_LOCATIONS: return EDITOR_LOCATION_ENTRIES;
    case EDITOR_MONSTERS: return bichoTypes.count < BICHO_TYPE_MAX ? bichoTypes.count : BICHO_TYPE_MAX;
    case EDITOR_LIFTS: return imageCount(liftsImages);
  }
  return 0;
}

// Returns false and leaves the outputs alone when the index has no cell, either because it is out
// of range or because the layout ran out of room before it.
bool editorPaletteCell(const t_editorTools* tools, int index, int* x, int* y, int* w, int* h) {
  bool found = false;
  layoutPalette(tools, [&](int i, int cx, int cy, int cw, int ch) {
    if (i != index) return true;
    *x = cx, *y = cy, *w = cw, *h = ch;
    found = true;
    return false;
  });
  return found;
}

// Empties the live list and has it built again, so it is called after placements change. When the
// room is not loaded there is nothing to do, as the map already holds the change.
void resetEditedRoomSais() {
  room* r = editedSimRoom();
  if (!r) return;
  r->sais.count = 0;
  rebuildRoomSais(r);
}

namespace {

// With MORVAK_VIEW_LOG the view log gets the editor's state whenever it changes, for tests that
// steer the editor: "editor on <0/1> mode <m> index <i> move <0/1> selected <i> room <x> <y> <z> overview <0/1> panel
// <0/1> held <buttons> bichos <n> sais <n> lifts <n>" (the held buttons as the frame saw them:
// 1 left, 2 right; the counts of the edited room, the lifts of the map).
void logEditorState(const t_editor* editor) {
  // The environment is read once, on the first call.
  static const bool wanted = std::getenv("MORVAK_VIEW_LOG") != nullptr;
  static char last[256];
  if (!wanted) return;
  char line[256];
  const t_editorTools& t = editor->tools;
  const bool inMap = editedRoomInMap();
  std::snprintf(line, sizeof line,
                "editor on %u mode %d index %d move %d selected %d room %d %d %d overview %u panel %u held %u bichos %d sais %d "
                "lifts %d",
                editor->running, t.mode, t.paletteIndex, t.insertMove, t.selected, editedRoom.x, editedRoom.y, editedRoom.z,
                editorOverview.open, editorItemPanel.open,
                (inputState.mouse.leftHeld ? 1u : 0u) | (inputState.mouse.rightHeld ? 2u : 0u),
                inMap ? theWorldMap.bichos[editedIndex()].count : 0, inMap ? editedSais().count : 0,
                theWorldMap.liftCount);
  if (std::strcmp(line, last) == 0) return;
  // Copies the whole buffer, so the two arrays must keep the same size.
  std::memcpy(last, line, sizeof last);
  logMisc.writeLine(line, "log_view.txt", USER_FOLDER);
}

}  // namespace

// The log is written after the tick, so a line shows the state the frame's input has led to,
// including the frame that closes the editor.
void editorTick(t_editor* editor) {
  runEditorTick(editor);
  if (editor->running || editModeWorld) logEditorState(editor);
}

// The order within a frame matters: opening, following the shown room, closing, the mouse
// movement, then the item panel or the overview if one is open, and only then editing and the help
// panel. Each early return keeps the steps after it from seeing the same input.
static void runEditorTick(t_editor* editor) {
  const uint32_t c = inputState.pressed[KEY_CHAR];
  // The chat line and the menu pages take the keys and the mouse while they are open.
  const bool otherInput = theGameView.chatOpen || isMenuOpen(&theGameView.menu);
  if (!editor->running) {
    if (c != 'e' || otherInput || !editModeWorld || !theRoomDisplay.valid) return;
    editor->running = 1;
    noteCustomMapEditingStarts();
    editedRoom.x = theRoomDisplay.x;
    editedRoom.y = theRoomDisplay.y;
    editedRoom.z = theRoomDisplay.z;
    // Starts out equal to the displayed room, so the next tick does not take the opening for a
    // change of room.
    editor->shownX = theRoomDisplay.x;
    editor->shownY = theRoomDisplay.y;
    editor->shownZ = theRoomDisplay.z;
    // Clears the marks of all types first, then sets those found in any room of the map; the
    // creature palette colours its names by them.
    for (int i = 0; i < bichoTypes.count && i < BICHO_TYPE_MAX; i++) bichoTypes.records[i].intParam128 = 0;
    for (const bichoPlacementList& list : theWorldMap.bichos)
      for (int i = 0; i < list.count && list.items; i++)
        if (list.items[i].type >= 0 && list.items[i].type < bichoTypes.count) bichoTypes.records[list.items[i].type].intParam128 = 1;
    // Ends the frame here; otherwise the same 'e' would close the editor again further down.
    return;
  }
  // The edited room is the one shown: when the hero's room changes (a walk through an edge, a
  // death taking it back to its start, a pick on the overview), the editor goes with it.
  if (theRoomDisplay.valid &&
      (theRoomDisplay.x != editor->shownX || theRoomDisplay.y != editor->shownY || theRoomDisplay.z != editor->shownZ)) {
    editor->shownX = theRoomDisplay.x;
    editor->shownY = theRoomDisplay.y;
    editor->shownZ = theRoomDisplay.z;
    // The edited room may already be the new one. Then the selection and the item panel still
    // belong to it and are kept.
    if (editedRoom.x != theRoomDisplay.x || editedRoom.y != theRoomDisplay.y || editedRoom.z != theRoomDisplay.z) {
      editedRoom.x = theRoomDisplay.x;
      editedRoom.y = theRoomDisplay.y;
      editedRoom.z = theRoomDisplay.z;
      editor->tools.selected = -1;
      editorItemPanel.open = 0;
    }
  }
  // Comes after the room has been followed, so the editor keeps up with the hero even while a menu
  // or the chat line is open.
  if (otherInput) return;
  if (c == 'e') {
    editor->running = 0;
    editorOverview.open = 0;
    editorItemPanel.open = 0;
    // The room's creatures go back to living their own lives.
    if (editor->tools.mode == EDITOR_MONSTERS) recreateEditedRoomCreatures();
    return;
  }
  // The frame's mouse movement in room units.
  setScaledViewport(8, 0, ROOM_VIEW_WIDTH, ROOM_VIEW_HEIGHT);
  setView(0, 0, ROOM_VIEW_WIDTH, ROOM_VIEW_HEIGHT);
  const float mx = float(inputState.mouse.x), my = float(inputState.mouse.y);
  // Movement counts only while the left button is held; the drags of the modes add these values
  // up.
  editorMouseDX = editorMouseDY = 0;
  if (inputState.mouse.leftHeld) {
    editorMouseDX = mx - editor->previousMouseX;
    editorMouseDY = my - editor->previousMouseY;
  }
  // Updated with the button up too, and before the panels return, so the first frame of a drag
  // gets one frame's movement and not a leap from an old position.
  editor->previousMouseX = mx;
  editor->previousMouseY = my;
  // A click that a panel took is over only once its button is up: held on, it would drag the
  // selection from where it once was.
  static uint32_t waitRelease = 0;
  if (waitRelease && !inputState.mouse.leftHeld) waitRelease = 0;
  if (editorItemPanel.open) {
    runItemPanel();
    // The panel closed during this frame, perhaps by a click whose button is still down.
    if (!editorItemPanel.open) waitRelease = 1;
    return;
  }
  if (waitRelease) return;
  if (editorOverview.open || editorOverview.waitRelease) {
    runOverview();
    if (editorOverview.open || editorOverview.waitRelease) return;
    // The chosen room's frame starts with the button still down: nothing paints there.
    if (editorOverview.waitRelease || inputState.mouse.leftHeld) return;
  }
  // Editing runs before the help panel, which shows the mode, the palette index and the hovered
  // entry as they stand after this frame's input.
  updateEditor(&editor->tools);
  drawEditorOverlay(&editor->tools);
}

// ---- services of the modes in editor_places.cpp ----

void editorCopyEditedRoom() { copyEditedRoom(); }
// The helpers live in an unnamed namespace and cannot be reached from another source file, hence
// these forwarding functions.
room* editorEditedSimRoom() { return editedSimRoom(); }
uint32_t editorTyped() { return typed(); }
bool editorShiftHeld() { return shiftHeld(); }
void editorDrawPicture(t_idb* db, int index, float x, float y, float scale, float transparency, int alignX, int alignY) {
  drawPicture(db, index, x, y, scale, transparency, alignX, alignY);
}
void editorDrawLabel(const wchar* text, float x, float y, uint32_t colour, float scale) { drawLabel(text, x, y, colour, scale); }

// One frame of editing: palette, mode keys, choice of an entry, cursor, the mode's own handling,
// painting. All of it works on the edited room's part of the map, and changed piezas are copied
// out at the end.
void updateEditor(t_editorTools* t) {
  resetMainFont();
  if (!editedRoomInMap()) return;
  // Done once for the frame and before any edit, so the individual changes to this room below need
  // not list it themselves.
  markMapRoom(theWorldMap, editedIndex());
  dropStaleSelection(t);
  // Asked first because it switches to the panel's view; the palette and the room set theirs
  // afterwards.
  const bool panelClick = mouseOnPanelArrow(t->mode);
  // The palette band, then the room view.
  const int clicked = runPalette(t);
  setScaledViewport(8, 0, ROOM_VIEW_WIDTH, ROOM_VIEW_HEIGHT);
  setView(0, 0, ROOM_VIEW_WIDTH, ROOM_VIEW_HEIGHT);
  const float mx = float(inputState.mouse.x), my = float(inputState.mouse.y);
  {
    const pieza* grid = editedPiezas();
    for (int col = 0; col < ROOM_COLS; col++)
      for (int row = 0; row < ROOM_ROWS; row++) {
        const int code = piezaCodeOf(grid[col * ROOM_ROWS + row]);
        // Code 0 means the pieza belongs to no location. The others are shaded in every mode, with
        // the location's name or, lacking one, its number.
        if (!code) continue;
        drawFilledBox(float(col * 48), float(row * 80 + 16), 48, 80, 0x000080, 0.5f);
        const wchar* name = locationName(code);
        wchar text[64];
        if (name[0]) wcopy(text, 64, name);
        else wformat(text, 64, u"%d", code);
        mainFont.setAlignX(2);
        mainFont.setScale(0.4f, 0.4f);
        mainFont.setColor(0xFFFFFF);
        if (mainFont.idb) mainFont.drawTextBox(text, float(col * 48 + 24), float(row * 80 + 24), 48, 0, 12, true, nullptr, 0, 0);
        mainFont.setAlignX(0);
      }
  }
  // F keys.
  const int modeBefore = t->mode;
  struct fKey {
    int key, mode;
    uint32_t flag;
  };
  // Each flag is the value of the mode's first palette entry: 1 for floor, 4096 for water level 1,
  // 1 << 16 for location 1. This keeps flagValue in step with the paletteIndex of 0 set below.
  const fKey F_KEYS[] = {{KEY_F1, EDITOR_TILES, 1},          {KEY_F1 + 1, EDITOR_MONSTERS, 0},
                         {KEY_F1 + 2, EDITOR_WATER, 4096},     {KEY_F1 + 3, EDITOR_LOCATIONS, 1u << 16},
                         {KEY_F1 + 4, EDITOR_LIFTS, 0},        {KEY_F1 + 5, EDITOR_DECO, 0},
                         {KEY_F1 + 6, EDITOR_SAIS, 0},         {KEY_F1 + 7, EDITOR_BACKGROUND, 0},
                         {KEY_F1 + 8, EDITOR_ROOM, 0}};
  for (const fKey& f : F_KEYS)
    if (inputState.pressed[f.key]) {
      // Pressing the key of the mode already in use starts it afresh as well: first entry, no
      // selection.
      t->mode = f.mode;
      t->flagValue = f.flag;
      if (f.mode == EDITOR_DECO || f.mode == EDITOR_SAIS || f.mode == EDITOR_MONSTERS || f.mode == EDITOR_LIFTS)
        t->insertMove = 0;
      t->paletteIndex = 0;
      t->selected = -1;
    }
  // Tests the mode before the keys, so the frame that leaves the sais rebuilds them one last time.
  if (modeBefore == EDITOR_SAIS) resetEditedRoomSais();
  // Out of the creature mode the room's creatures are made once more and then left to move.
  if (modeBefore == EDITOR_MONSTERS && t->mode != EDITOR_MONSTERS) recreateEditedRoomCreatures();
  if (inputState.pressed[KEY_F1 + 9]) {
    openOverview();
    // The rest of the frame is skipped, so a button held while the overview opens paints nothing
    // here.
    return;
  }
  // The typed digit or the clicked cell.
  const uint32_t c = typed();
  // A digit goes before a click, and '3' gives index 2. Only the first nine entries can be reached
  // by digit.
  int index = c >= '1' && c <= '9' ? int(c - '1') : clicked;
  if (index >= editorPaletteCount(t)) index = -1;  // past the palette: nothing to choose
  switch (t->mode) {
    case EDITOR_TILES:
      if (index >= 0 && index < EDITOR_TILE_ENTRIES) {
        t->flagValue = TILE_VALUES[index];
        t->paletteIndex = index;
      }
      break;
    case EDITOR_WATER:
      if (index >= 0) {
        // Index 2 is level 3, stored as 0x3000 in bits 12 to 15; a value of 0 there is what
        // erasing leaves.
        t->flagValue = uint32_t(index + 1) << 12;
        t->paletteIndex = index;
      }
      break;
    case EDITOR_DECO:
      if (index >= 0) {
        t->paletteIndex = index;
        t->flagValue = 0;
      }
      if (c == 'n' || c == 'N') {
        t->insertMove = !t->insertMove;
        t->selected = -1;
      }
      break;
    case EDITOR_SAIS:
      resetEditedRoomSais();
      if (index >= 0) t->paletteIndex = index;
      // Moves the choice off a type the palette does not offer, whether it came from a click on an
      // empty cell or from the index 0 that F7 sets.
      if (!saiTypeShown(t->paletteIndex)) t->paletteIndex = saiTypes.count > 1 ? 1 : 0;
      if (c == 'n' || c == 'N') {
        t->insertMove = !t->insertMove;
        t->selected = -1;
      }
      break;
    case EDITOR_BACKGROUND:
      if (index >= 0) {
        t->flagValue = uint32_t(index) << 24;
        t->paletteIndex = index;
      }
      break;
    case EDITOR_LOCATIONS:
      if (index >= 0) {
        // One more than the index, because code 0 is kept for no location.
        t->flagValue = uint32_t(index + 1) << 16;
        t->paletteIndex = index;
      }
      break;
    case EDITOR_MONSTERS:
    case EDITOR_LIFTS:
      if (index >= 0) t->paletteIndex = index;
      if (t->paletteIndex >= editorPaletteCount(t)) t->paletteIndex = 0;
      if (c == 'n' || c == 'N') {
        t->insertMove = !t->insertMove;
        t->selected = -1;
      }
      break;
  }
  // The cursor.
  int col = 0, row = 0;
  if (t->mode == EDITOR_MONSTERS) {
    // The creature mode handles its cursor and buttons by itself; none of the painting below may
    // run for it.
    runCreatureMode(t, mx, my);
    return;
  }
  if (t->mode == EDITOR_DECO) {
    t->cursor.x = int(roundTo8(mx, shiftHeld()));
    t->cursor.y = int(roundTo8(my, shiftHeld()));
  } else {
    col = int(mx / 48);
    // The rows start 16 units down, so y 100 is row 1. Above 16 the fraction is small and negative
    // and is cut to 0, so the strip at the top belongs to row 0.
    row = int((my - 16) / 80);
    // Leaves before anything can index the grid outside the room. The coordinates are tested as
    // well as the cell, because -0.5 would also be cut to column 0.
    if (mx < 0 || my < 0 || col < 0 || col > ROOM_COLS - 1 || row < 0 || row > ROOM_ROWS - 1) return;
    // A click on an arrow of the help panel must not paint the pieza beneath it; tilePanel handles
    // it later in the frame.
    if (panelClick) return;
    t->cursor.x = col * 48;
    t->cursor.y = row * 80 + 16;
    // The sais draw their own preview in saiMode, and the room mode has nothing to place.
    if (t->mode != EDITOR_SAIS && t->mode != EDITOR_ROOM) {
      drawPicture(paletteImages(t->mode), paletteImage(t->mode, t->paletteIndex), float(t->cursor.x),
                  float(t->cursor.y), 1, 0.5f, 0, 0);
      drawCellCursor(&t->cursor);
    }
  }
  if (t->mode == EDITOR_DECO) decorationMode(t, mx, my, float(t->cursor.x), float(t->cursor.y));
  if (t->mode == EDITOR_SAIS) saiMode(t, col, row, mx, my);
  if (t->mode == EDITOR_LIFTS) editorLiftMode(t, col, row, my);
  // Painting.
  const t_mouse& m = inputState.mouse;
  // Runs on every frame with a button down, so moving the mouse paints a line of cells.
  if (m.leftHeld || m.rightHeld) {
    if (t->mode == EDITOR_LOCATIONS) paintLocation(t, col, row, m.rightHeld != 0);
    else if (t->mode != EDITOR_DECO && t->mode != EDITOR_SAIS && t->mode != EDITOR_BACKGROUND && t->mode != EDITOR_LIFTS &&
             t->mode != EDITOR_ROOM)
      paintPieza(t, col, row, m.rightHeld != 0);
    refreshAfterPainting();
  }
  // The keys act on the pieza under the cursor and need no button.
  if (t->mode == EDITOR_TILES && tileKeys(col, row)) copyEditedRoom();
  if (t->mode == EDITOR_BACKGROUND) {
    // Backgrounds use bits 24 to 29, so index 3 is 0x03000000. The mask keeps the six bits from
    // touching the surface above them.
    const uint32_t bits = t->flagValue & 0x3F000000u;
    pieza* grid = editedPiezas();
    bool changed = false;
    if (m.leftHeld && my <= EDITOR_INSERT_LIMIT_Y) {
      pieza& p = grid[col * ROOM_ROWS + row];
      p = (p & ~0x3F000000u) | bits;
      changed = true;
    }
    // A double click gives the whole room the background that a single one gives to one pieza.
    if (m.leftDouble) {
      for (int i = 0; i < ROOM_PIEZAS; i++) grid[i] = (grid[i] & ~0x3F000000u) | bits;
      changed = true;
    }
    if (changed) copyEditedRoom();
  }
}

// ---- the help panel ----

namespace {

// Keeps the height of the last line: line sets it outright, next goes on from it. A gap of 0
// writes at the height the writer was given.
struct panelWriter {
  float y = 0;
  void line(const wchar* text, float at) {
    y = at;
    drawLabel(text, 0, y, 0xFFFFFF, 0.42f);
  }
  void next(const wchar* text, float gap = 20) { line(text, y + gap); }
};

void arrow(float x, float y, float angle, float transparency) {
  // Without the picture a plain square of the same centre stands in, so the state can still be
  // read from its transparency.
  if (!imageOf(miscImages, 62)) {
    drawFilledBox(x - 8, y - 8, 16, 16, 0xFFFFFF, transparency);
    return;
  }
  t_sprite s;
  s.init();
  s.setImage(miscImages, 62);
  s.setAlign(2, 2);
  s.setScale(2);
  s.setAngle(angle);
  s.setPos(x, y);
  s.setAlpha(transparency);
  putSprite(s);
}

// Two sorts of keys meet here. Lighting, lock, C and V change the type chosen in the palette and
// so every decoration of it, while the instance keys change only the selected decoration.
void decoPanel(t_editorTools* t, panelWriter& w) {
  const uint32_t c = typed();
  const int type = t->paletteIndex;
  decoType* d = decoTypes.types && type >= 0 && type < decoTypes.count ? &decoTypes.types[type] : nullptr;
  // Remembers the number and not the contents: V copies the whole record as it is when V is
  // pressed. Both are capitals, apart from the small 'v' that flips an instance.
  if (c == 'C') rememberedDecoType = type;
  if (c == 'V' && d && rememberedDecoType >= 0 && rememberedDecoType < decoTypes.count)
    *d = decoTypes.types[rememberedDecoType];
  w.next(u"Press N to swap between INSERT/MOVE modes", 0);
  if (d && c == 'i') d->lighting = (d->lighting + 1) % 5;
  if (d && c == 'o') d->locked = !d->locked;
  wchar text[128];
  wformat(text, 128, u"I - Lighting = %s", d && d->lighting < 5 ? LIGHTING_NAMES[d->lighting] : u"");
  w.next(text, 30);
  wformat(text, 128, u"O - Locked: %s", d && d->locked ? u"yes" : u"no");
  w.next(text, 40);
  for (const wchar* l : {u"DECO INSTANCE PARAMETERS: ", u"B - Take to background", u"F - Take to foreground",
                         u"H - Flip Horizintal", u"M - Half size", u"R - Rotate 90 degrees", u"V - Flip Vertical"})
    w.next(l);
  decoList& list = editedDecos();
  dropStaleSelection(t);
  if (t->selected >= 0) {
    decoItem& item = list.items[t->selected];
    switch (c) {
      case 'h': item.flags ^= 0x1; break;
      case 'v': item.flags ^= 0x2; break;
      case 'm': item.flags ^= 0x4; break;
      case 'r': item.flags ^= 0x8; break;
      case 'j': {
        const uint16_t group = item.flags & 0x3F0;
        // Steps one bit through the six of 0x3F0: none, 0x10, 0x20 and so on to 0x200, then none
        // again.
        const uint16_t next = group == 0 ? 0x10 : group >= 0x200 ? 0 : uint16_t(group << 1);
        item.flags = uint16_t((item.flags & ~0x3F0) | next);
        break;
      }
      case 'w': {
        const uint16_t max = item.flags & 0xF800;
        // The same stepping through the five bits from 0x800 to 0x8000, then back to none.
        const uint16_t next = max == 0 ? 0x800 : max >= 0x8000 ? 0 : uint16_t(max << 1);
        item.flags = uint16_t((item.flags & ~0xF800) | next);
        break;
      }
      case 'f':
        decoToForeground(list, t->selected);
        // The item has moved to the end of the list, so the selection follows it; for 'b' it is
        // the start.
        t->selected = list.count - 1;
        break;
      case 'b':
        decoToBackground(list, t->selected);
        t->selected = 0;
        break;
    }
    if (c) decorationsChanged();
    const decoItem& shown = list.items[t->selected];
    wchar lights[64];
    int n = wformat(lights, 64, u"J - Light on/Light off: ");
    // Bit 0x10 is shown as 1, so 0x40 appears as 3. n counts the characters already written, and
    // each number is added after them.
    for (int k = 0; k < 6; k++)
      if (shown.flags & (0x10 << k)) n += wformat(lights + n, 64 - n, u"%d", k + 1);
    w.next(lights);
    n = wformat(lights, 64, u"W - Light on/Light off MAX: ");
    // These bits are shown from 2 upwards: 0x2000 is the third of them and appears as 4.
    for (int k = 0; k < 5; k++)
      if (shown.flags & (0x800 << k)) n += wformat(lights + n, 64 - n, u"%d", k + 2);
    w.next(lights);
  }
  for (const wchar* l : {u"AUTOMATIC DECOS", u"SHIFT 0 - ERASE ALL", u"SHIFT 1 - MINE", u"SHIFT 2 - SPIDER WEBS",
                         u"SHIFT 4 - ELFS"})
    w.next(l);
  // The automatic decorations: shift with a digit key.
  if (!shiftHeld()) return;
  const int x = editedRoom.x, y = editedRoom.y, z = editedRoom.z;
  // Asks for the key and not for the typed character, because with shift held a digit key types
  // some other sign.
  auto pressed = [](char digit) { return inputState.pressed[KEY_VK + digit] != 0; };
  bool changed = true;
  if (pressed('1')) {
    t->mineVariant = 1;
    // The call with 0 takes the old ones away, as SHIFT 0 uses it alone, and the call with 1 lays
    // new ones. Pressing the key again therefore does not pile them up.
    autoDecoMine(0, x, y, z, t->mineVariant);
    autoDecoMine(1, x, y, z, t->mineVariant);
  } else if (pressed('2')) {
    autoDecoSpiderWebs(0, x, y, z);
    autoDecoSpiderWebs(1, x, y, z);
    autoDecoType6(0, x, y, z);
    autoDecoType6(1, x, y, z);
  } else if (pressed('0')) {
    // Uses the variant remembered from the last SHIFT 1 or 5.
    autoDecoMine(0, x, y, z, t->mineVariant);
    autoDecoSpiderWebs(0, x, y, z);
  } else if (pressed('4')) {
    autoDecoElfs(0, x, y, z);
    autoDecoElfs(1, x, y, z);
  } else if (pressed('5')) {
    t->mineVariant = 0;
    autoDecoMine(0, x, y, z, t->mineVariant);
    autoDecoMine(1, x, y, z, t->mineVariant);
  } else if (pressed('6')) {
    autoDecoType5(0, x, y, z);
    autoDecoType5(1, x, y, z);
  } else {
    changed = false;
  }
  if (changed) {
    // The list may have become shorter, and the selection is used again in the next frame.
    dropStaleSelection(t);
    decorationsChanged();
  }
}

void saiPanel(t_editorTools* t, panelWriter& w) {
  w.next(u"Press B to lit permanent on/off", 0);
  if (t->hovered >= 0 && t->hovered < saiTypes.count) {
    wchar name[SAI_NAME_SIZE];
    widen(name, SAI_NAME_SIZE, saiTypes.records[t->hovered].name);
    w.next(name);
  }
  dropStaleSelection(t);
  const uint32_t c = typed();
  if ((c == 'b' || c == 'B') && t->selected >= 0) {
    saiPlacement& s = editedSais().items[t->selected];
    // Any positive state goes to 0, and everything else goes to 2.
    s.state = s.state > 0 ? 0 : 2;
    resetEditedRoomSais();
  }
  w.next(u"C - content of the selection (move mode)");
  w.next(u"SHIFT C - its second content");
  // The small and the capital letter choose between the two contents, passed as 0 and 1. Without a
  // selection in move mode there is no placement to fill.
  if ((c == 'c' || c == 'C') && t->insertMove == 1 && t->selected >= 0) openItemPanel(t->selected, c == 'C' ? 1 : 0);
}

// These keys change the room's record in the map directly; no pieza is touched.
void tilePanel(panelWriter& w) {
  roomRecord& r = editedRecord();
  const uint32_t c = typed();
  if (c == 't') r.tileset = (r.tileset + 1) % 5;
  // Runs from 0 to 19 and then starts over.
  if (c == 'm') r.music = r.music + 1 > 19 ? 0 : r.music + 1;
  if (c == 'h') r.flags ^= ROOM_NO_AUTODECO;
  wchar text[64];
  wformat(text, 64, u"T - Tileset: %d", r.tileset);
  w.next(text, 0);
  wformat(text, 64, u"M - Music: %d", r.music);
  w.next(text);
  w.next(r.flags & ROOM_NO_AUTODECO ? u"H - Autodeco: NO" : u"H - Autodeco: YES");
  w.next(u"Surface Types:", 40);
  w.next(u"R - rock", 30);
  for (const wchar* l : {u"W - wooden", u"O - mood", u"Q - swamp", u"SHIFT R - all rock", u"SHIFT W - all wooden",
                         u"SHIFT O - all mood", u"SHIFT Q - all swamp"})
    w.next(l);
  w.next(u"Room connections:", 40);
  w.next(u"Shift + (up/down/left/right)");
  if (shiftHeld()) {
    // The order must match the connections array and the ARROW tables: up, down, left, right.
    const int keys[4] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT};
    for (int i = 0; i < 4; i++)
      if (inputState.pressed[keys[i]]) r.connections[i] = r.connections[i] ? 0 : 1;
  }
  // Arrows: up, down, left, right.
  for (int i = 0; i < 4; i++)
    arrow(ARROW_X[i], CONNECTION_ARROWS_Y + ARROW_DY[i], ARROW_ANGLE[i], r.connections[i] ? 0 : 0.75f);
  w.line(u"Room overScroll:", CONNECTION_ARROWS_Y + 60);
  for (int i = 0; i < 4; i++) {
    const float ay = OVERSCROLL_ARROWS_Y + ARROW_DY[i];
    // These are the clicks that mouseOnPanelArrow has kept away from painting earlier in the
    // frame.
    if (mouseHit(ARROW_X[i], ay, 10, 10, false, false)) r.flags ^= OVERSCROLL_BITS[i];
    arrow(ARROW_X[i], ay, ARROW_ANGLE[i], r.flags & OVERSCROLL_BITS[i] ? 0.75f : 0);
  }
}

}  // namespace

// The help panel's mouse uses the panel's own view; the arrow boxes are its only controls.
void drawEditorOverlay(t_editorTools* t) {
  if (!editedRoomInMap()) return;
  // Set again because updateEditor leaves the view of the room or of the palette behind.
  setPanelView();
  resetMainFont();
  panelWriter w;
  w.line(u"F1 - tiles", 0);
  w.line(u"F3 - water", 20);
  w.line(u"F6 - deco", 40);
  w.line(u"F7 - lights", 60);
  w.line(u"F8 - backgrounds", 80);
  {
    const wchar* const more[] = {u"F2 - creatures", u"F4 - places", u"F5 - lifts", u"F9 - room", u"F10 - world"};
    // A second column beside the first five lines, drawn without the writer so that its height
    // does not move.
    for (int i = 0; i < 5; i++) drawLabel(more[i], 150, float(20 * i), 0xFFFFFF, 0.42f);
  }
  w.line(t->mode >= 0 && t->mode < EDITOR_MODE_COUNT ? MODE_NAMES[t->mode] : u"", 110);
  wchar text[32];
  wformat(text, 32, u"Fig idx: %d", t->paletteIndex);
  w.line(text, 140);
  w.y = 150;  // the next line at 170
  panelWriter mode;
  mode.y = 170;
  // Water and backgrounds have no lines of their own, so nothing is added for them.
  switch (t->mode) {
    case EDITOR_DECO: decoPanel(t, mode); break;
    case EDITOR_SAIS: saiPanel(t, mode); break;
    case EDITOR_TILES: tilePanel(mode); break;
    case EDITOR_MONSTERS: editorCreaturePanel(t, mode.y); break;
    case EDITOR_LOCATIONS: editorLocationPanel(t, mode.y); break;
    case EDITOR_LIFTS: editorLiftPanel(t, mode.y); break;
    case EDITOR_ROOM: editorRoomPanel(t, mode.y); break;
  }
  resetMainFont();
}
