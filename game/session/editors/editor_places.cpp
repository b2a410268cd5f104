// The map editor's creature, place, lift and room modes, its world overview and the item
// content panel. Like the rest of the editor, every change goes into theWorldMap first and is
// then copied into the simulated room and the view.
#include "game/session/editors/editor_places.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/platform/input.h"
#include "engine/render/idb.h"
#include "engine/render/view.h"
#include "engine/text/dictio.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/session/hud/map_screen.h"
#include "game/session/menus/popups.h"
#include "game/rules/base/game_utils.h"
#include "game/view/base/view_utils.h"
#include "game/session/shell/game_view.h"
#include "game/session/shell/resources.h"
#include "game/rules/world/decorations.h"
#include "game/rules/world/lifts.h"
#include "game/rules/world/room_cache.h"
#include "game/rules/world/room_edit.h"
#include "game/view/room/room_miniature.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/world_map.h"

// Handles, one frame per call, the editor's creature, place, lift and room-setting modes and two
// full-screen pages: a map of rooms and a list of items for a sai placement. The mode functions
// combine the tool state (cursor, palette index, insert or move, selection) with the frame's mouse
// and typed key and write to the records found through editedRoom. What must follow depends on the
// data: creatures are recreated, lifts rebuilt, piezas copied, sais reset. The side panels draw
// downwards from a shared y that they advance. The two pages keep their state between frames in
// the globals here, which openOverview and openItemPanel prepare before the run functions use
// them.
t_overview editorOverview = {0, 1, 0, -1, -1, 0, 0};
t_itemPanel editorItemPanel = {};

namespace {

constexpr uint32_t COLOUR_USED = 0xFFFF00, COLOUR_SELECTION = 0xFFFF00, COLOUR_SHAFT = 0x00C0FF;

// Has to pass before coordinates go to roomIndex, since the overview produces rooms beyond the
// map's borders and uses -1 for no room.
bool inMap(int x, int y, int z) { return x >= 0 && x < MAP_ROOMS_X && y >= 0 && y < MAP_ROOMS_Y && z >= 0 && z < MAP_LEVELS; }
int editedIndex() { return roomIndex(editedRoom.x, editedRoom.y, editedRoom.z); }
bichoPlacementList& editedBichos() { return theWorldMap.bichos[editedIndex()]; }
roomRecord& editedRecord() { return theWorldMap.rooms[editedIndex()]; }

// Floors rather than truncates, so the 8-pixel grid stays even left of and above zero: 100 gives
// 96 and -3 gives -8, where an integer cast would pull -3 to 0.
float roundDown8(float v) { return std::floor(v / 8) * 8; }

// ---- creatures ----

const bichoType* typeAt(int type) {
  // Tests both the loaded count and the table's capacity; a stored or palette number outside
  // either gives null, and callers use that as the test for a real type.
  return type >= 0 && type < bichoTypes.count && type < BICHO_TYPE_MAX ? &bichoTypes.records[type] : nullptr;
}

// A non-null result promises two things the callers rely on: t itself is not null, and the set
// really holds the picture at t->imageIndex. A type with a bad set or a missing picture counts as
// having none.
t_idb* typeImages(const bichoType* t) {
  if (!t || t->imageSet < 0 || t->imageSet >= IDB_BICHO_MAX) return nullptr;
  t_idb* db = &bichoImageSets.sets[t->imageSet];
  return db->getImage(t->imageIndex) ? db : nullptr;
}

// The size of the type's picture as the room draws it; a type without one is a 30 x 30 box.
void pictureSize(int type, float* w, float* h) {
  // A scale of 0 means unscaled, here and in drawCreaturePicture; both must agree or the hit boxes
  // and outlines would not fit the drawn picture. A 40 x 50 image at scale 2 gives 80 x 100, and
  // at scale 0 stays 40 x 50.
  const bichoType* t = typeAt(type);
  t_idb* db = typeImages(t);
  const t_img* img = db ? db->getImage(t->imageIndex) : nullptr;
  const float scale = t && t->scale != 0 ? t->scale : 1;
  *w = img ? float(img->width()) * scale : 30;
  *h = img ? float(img->height()) * scale : 30;
}

void drawCreaturePicture(int type, float x, float y, float transparency, bool flip) {
  const bichoType* t = typeAt(type);
  t_idb* db = typeImages(t);
  float w, h;
  pictureSize(type, &w, &h);
  // Past this test t can be used without a check, because typeImages returns no set for a null
  // type.
  if (!db) {
    drawBoxOutline(x - w / 2, y - h / 2, w, h, 0xFFFFFF);
    return;
  }
  t_sprite s;
  s.init();
  s.setImage(db, t->imageIndex);
  s.setAlign(2, 2);
  s.setScale(t->scale != 0 ? t->scale : 1);
  s.setFlipX(flip);
  s.setPos(x, y);
  s.setAlpha(transparency);
  putSprite(s);
}

// Exactly the types placed somewhere on the map are marked as used (yellow in the palette).
void markUsedTypes() {
  // The marks are cleared first and then set again from the whole map, so removing the last
  // creature of a type also removes its mark. Call this after a placement is added or removed.
  for (int i = 0; i < bichoTypes.count && i < BICHO_TYPE_MAX; i++) bichoTypes.records[i].intParam128 = 0;
  for (const bichoPlacementList& list : theWorldMap.bichos)
    for (int i = 0; i < list.count && list.items; i++)
      if (typeAt(list.items[i].type)) bichoTypes.records[list.items[i].type].intParam128 = 1;
}

// The hit box of a placement's picture: at least 30 x 30, centred on x and standing on y (or
// centred on y for types anchored at their centre).
bool onPlacement(const bichoPlacement& p, float mx, float my) {
  float w, h;
  pictureSize(p.type, &w, &h);
  w = w < 30 ? 30 : w;
  h = h < 30 ? 30 : h;
  // For a picture 60 high at y 160, a standing type is hit from 100 up to but not including 160,
  // and a centred one from 130 to 190.
  const bichoType* t = typeAt(p.type);
  const float top = t && t->alignY == 2 ? float(p.y) - h / 2 : float(p.y) - h;
  return mx >= float(p.x) - w / 2 && mx < float(p.x) + w / 2 && my >= top && my < top + h;
}

// The placement's position when the button went down, and the mouse movement summed since.
// Snapping is applied to their sum, so slow movements of less than a grid step add up instead of
// being rounded away each frame.
float dragX = 0, dragY = 0, dragDX = 0, dragDY = 0;
// Index of the placement whose dialog line is being asked for, -1 when no prompt is open. It is
// kept apart from the selection, which may change before the answer comes.
int32_t dialogLineTarget = -1;
// Lives outside the function because the prompt is opened in one frame and its text read back in a
// later one.
wchar dialogLineText[8];

}  // namespace

const char* creatureTypeLabel(int type) {
  // Prefers name2 and falls back to name when name2 is empty; an unknown type gives an empty
  // string, so the result can be printed without a null check.
  const bichoType* t = typeAt(type);
  if (!t) return "";
  return t->name2[0] ? t->name2 : t->name;
}

void recreateEditedRoomCreatures() {
  room* r = editorEditedSimRoom();
  if (!r) return;
  // The ids are gathered before anything is freed, so that the freeing does not change the list
  // while it is being walked. Entries with a non-zero protaId are left alone; the rest are
  // replaced from the placements by initRoomCreatures.
  std::vector<uint32_t> ids;
  for (int i = 0; i < r->bichos.count; i++)
    if (r->bichos.bichos[i] && r->bichos.bichos[i]->protaId == 0) ids.push_back(r->bichos.bichos[i]->uniqueId);
  for (uint32_t id : ids) freeRoomBicho(&r->bichos, id);
  initRoomCreatures(r, 1);
}

void runCreatureMode(t_editorTools* t, float mx, float my) {
  bichoPlacementList& list = editedBichos();
  const t_mouse& m = inputState.mouse;
  const bool shift = editorShiftHeld();
  // An answered dialog-line prompt: the number typed becomes that placement's line.
  if (dialogLineTarget >= 0 && popupAnsweredFirst(&popupManager, EDITOR_DIALOG_LINE_ACTION)) {
    // The list may have become shorter while the prompt was open, in which case the answer is
    // dropped. Reading stops at the first character that is not a digit: "12a" gives 12 and an
    // empty answer gives 0.
    if (dialogLineTarget < list.count) {
      int value = 0;
      for (const wchar* c = dialogLineText; *c >= u'0' && *c <= u'9'; c++) value = value * 10 + (*c - u'0');
      list.items[dialogLineTarget].flags = value;
    }
    dialogLineTarget = -1;
  }
  // The selection is a plain index and the list belongs to whichever room is edited now, so an
  // index past its end is dropped before use.
  if (t->selected >= list.count) t->selected = -1;
  const int type = t->paletteIndex;
  float w, h;
  pictureSize(type, &w, &h);
  const float cx = roundDown8(mx);
  // Without SHIFT the feet go to the lower edge of the 80-pixel row under the pointer: my 100
  // gives 80 * int(180 / 80) = 160. With SHIFT the picture is centred on the pointer and its feet
  // snap to 8 pixels.
  const float bottom = shift ? roundDown8(my + h / 2) : float(80 * int((my + 80) / 80));
  const float cy = bottom - h / 2;
  t->cursor.x = int(cx);
  t->cursor.y = int(cy);
  if (t->insertMove == 0) {
    if (my <= EDITOR_INSERT_LIMIT_Y && typeAt(type)) drawCreaturePicture(type, cx, cy, 0.5f, false);
    if (m.leftPressed && my <= EDITOR_INSERT_LIMIT_Y && mx >= 0 && mx < 1008 && typeAt(type)) {
      // The placement stores the feet, not the centre, so half the height taken off for the
      // preview is added back.
      addBichoPlacement(list, int(cx), int(cy + h / 2), type, 0);
      markUsedTypes();
    }
  } else {
    // The pick is renewed only while no button is held, so a dragged creature stays selected even
    // when the pointer leaves its picture. Where pictures overlap, the last one in the list wins.
    if (!m.leftHeld && !m.rightHeld) {
      t->selected = -1;
      for (int i = 0; i < list.count; i++)
        if (onPlacement(list.items[i], mx, my)) t->selected = i;
    }
    if (t->selected >= 0) {
      bichoPlacement& p = list.items[t->selected];
      if (m.leftPressed) {
        dragX = float(p.x);
        dragY = float(p.y);
        dragDX = dragDY = 0;
      } else if (m.leftHeld) {
        dragDX += editorMouseDX;
        dragDY += editorMouseDY;
        float ph, pw;
        pictureSize(p.type, &pw, &ph);
        const float nx = roundDown8(dragX + dragDX);
        // Without SHIFT the row is chosen by the picture's middle, not its feet. With feet at 160
        // and height 60, a drag of 29 gives int(239 / 80) = 2 and stays at 160; a drag of 30 gives
        // 3 and moves to 240.
        const float ny = shift ? roundDown8(dragY + dragDY) : float(80 * int((dragY + dragDY - ph / 2 + 80) / 80));
        // The home position moves along with the placement, so the two stay equal after a drag.
        p.x = p.homeX = int(nx);
        p.y = p.homeY = int(ny);
      }
      if (m.rightPressed) {
        removeBichoPlacement(list, t->selected);
        // Dropping the selection makes the key handling and outline below skip this frame; the
        // index may now name another creature or lie past the end.
        t->selected = -1;
        markUsedTypes();
      }
    }
    const uint32_t c = editorTyped();
    if (t->selected >= 0) {
      bichoPlacement& p = list.items[t->selected];
      // Bit 0x1 is what the panel shows as turned and bit 0x10 as disabled; toggling with XOR
      // leaves the other bits of param as they are.
      if (c == 'r') p.param ^= 0x1;
      if (c == 'd') p.param ^= 0x10;
      // A second prompt is refused while one is open, since both would share the target and the
      // text buffer. The current line is put in the buffer first, so the prompt starts from it.
      if (c == 'k' && dialogLineTarget < 0) {
        dialogLineTarget = t->selected;
        wformat(dialogLineText, 8, u"%d", p.flags);
        showInputPopup(&popupManager, u"Enter the line of the dialog", dialogLineText, 6, EDITOR_DIALOG_LINE_ACTION, 2);
      }
      float pw, ph;
      pictureSize(p.type, &pw, &ph);
      pw = pw < 30 ? 30 : pw;
      ph = ph < 30 ? 30 : ph;
      drawBoxOutline(float(p.x) - pw / 2 - 6, float(p.y) - ph - 6, pw + 12, ph + 12, COLOUR_SELECTION);
      wchar name[80];
      wformat(name, 80, u"%S", creatureTypeLabel(p.type));
      editorDrawLabel(name, float(p.x) - pw / 2 - 6, float(p.y) - ph - 24, 0xFFFFFF, 0.4f);
    }
  }
  // Every frame of this mode the room shows its creatures as placed.
  recreateEditedRoomCreatures();
}

// y comes in as the height of the first line and is left at the last line drawn, so the caller can
// continue below it. The other panels use it the same way.
void editorCreaturePanel(t_editorTools* t, float& y) {
  wchar text[96];
  editorDrawLabel(u"Press N to swap between INSERT/MOVE modes", 0, y, 0xFFFFFF, 0.42f);
  editorDrawLabel(t->insertMove ? u"MOVE" : u"INSERT", 0, y += 20, 0xFFFFFF, 0.42f);
  const int placed = editedBichos().count;
  wformat(text, 96, u"Num bichos: %d (max %d)", placed, PLACEMENT_MAX);
  // A full room takes no further creature: the panel says so in red.
  editorDrawLabel(text, 0, y += 20, placed >= PLACEMENT_MAX ? 0xFF6060 : 0xFFFFFF, 0.42f);
  if (placed >= PLACEMENT_MAX) editorDrawLabel(dictioEditor.getText(EDITOR_LINE_CREATURES_FULL), 0, y += 20, 0xFF6060, 0.42f);
  wformat(text, 96, u"Type: %S", creatureTypeLabel(t->paletteIndex));
  editorDrawLabel(text, 0, y += 20, 0xFFFFFF, 0.42f);
  editorDrawLabel(u"R - Rotar bicho", 0, y += 30, 0xFFFFFF, 0.42f);
  editorDrawLabel(u"D - disable bicho", 0, y += 20, 0xFFFFFF, 0.42f);
  const bichoPlacementList& list = editedBichos();
  // The dialog line is kept in the placement's flags; with nothing validly selected the panel
  // shows 0.
  const int line = t->selected >= 0 && t->selected < list.count ? list.items[t->selected].flags : 0;
  wformat(text, 96, u"K - dialog killed %d", line);
  editorDrawLabel(text, 0, y += 20, 0xFFFFFF, 0.42f);
  if (t->selected >= 0 && t->selected < list.count) {
    const bichoPlacement& p = list.items[t->selected];
    wformat(text, 96, u"%s%s", p.param & 1 ? u"turned " : u"", p.param & 0x10 ? u"disabled" : u"");
    editorDrawLabel(text, 0, y += 20, 0xFFFFFF, 0.42f);
  }
}

// ---- places ----

const wchar* locationName(int code) {
  // Place codes start at 1 and the texts at 0, so code 1 reads text 0. Code 0, codes past the
  // table and texts that are not loaded give an empty name.
  if (code < 1 || code > EDITOR_LOCATION_ENTRIES || dictioLocs.count == 0) return u"";
  const wchar* text = dictioLocs.getText(code - 1);
  return text ? text : u"";
}

void paintLocation(t_editorTools* t, int col, int row, bool right) {
  // The place code sits in bits 16 to 23 of a pieza: flagValue 0x00960000 carries code 150. The
  // right button makes the value 0, which erases the code and also skips the search for a unique
  // one.
  const uint32_t v = right ? 0 : t->flagValue & 0x00FF0000u;
  const int code = int(v >> 16);
  // The first place, and each start marker, stands in one pieza of the whole map.
  if (code == 1 || isUniqueMapCode(code)) {
    // Runs before the new pieza is written, otherwise it would wipe the marker just placed. It can
    // change rooms other than the edited one, and each pieza cleared has its room marked.
    for (int i = 0; i < MAP_ROOM_COUNT; i++)
      for (int k = 0; k < ROOM_PIEZAS; k++)
        if (piezaCodeOf(theWorldMap.piezas[i][k]) == code) {
          theWorldMap.piezas[i][k] = withPiezaCode(theWorldMap.piezas[i][k], 0);
          markMapRoom(theWorldMap, i);
        }
  }
  pieza& p = theWorldMap.piezas[editedIndex()][col * ROOM_ROWS + row];
  // Replaces the code bits alone; the rest of the pieza, such as the background number in bits 24
  // to 29, is kept. Piezas are stored column by column, hence col * ROOM_ROWS + row.
  p = (p & ~0x00FF0000u) | v;
  if (!editorShiftHeld()) rebuildLocations(theWorldMap);
}

void editorLocationPanel(t_editorTools* t, float& y) {
  wchar text[96];
  const int code = int((t->flagValue >> 16) & 255);
  wformat(text, 96, u"Place %d: %s", code, locationName(code));
  editorDrawLabel(text, 0, y, 0xFFFFFF, 0.42f);
  editorDrawLabel(u"Left button - mark the place", 0, y += 30, 0xFFFFFF, 0.42f);
  editorDrawLabel(u"Right button - clear the place", 0, y += 20, 0xFFFFFF, 0.42f);
  editorDrawLabel(u"SHIFT - keep the tables as they are", 0, y += 20, 0xFFFFFF, 0.42f);
  editorDrawLabel(u"150..153 - start markers", 0, y += 20, 0xFFFFFF, 0.42f);
  editorDrawLabel(u"166 - lift stop", 0, y += 20, 0xFFFFFF, 0.42f);
}

// ---- lifts ----

void editorLiftMode(t_editorTools* t, int col, int row, float my) {
  const t_mouse& m = inputState.mouse;
  if (t->insertMove == 0 && (m.leftPressed || m.rightPressed) && my <= EDITOR_INSERT_LIMIT_Y) {
    // Either button first removes the lifts starting in the clicked 48 x 80 cell; a lift at x 100,
    // y 170 belongs to column 2, row 2. Walking backwards keeps a removal from disturbing the
    // indexes still to be visited.
    for (int i = theWorldMap.liftCount - 1; i >= 0; i--) {
      const liftDef& d = theWorldMap.lifts[i];
      if (d.roomX == editedRoom.x && d.roomY == editedRoom.y && d.roomZ == editedRoom.z && d.x / 48 == col && d.y / 80 == row)
        removeLiftDef(theWorldMap, i);
    }
    // Comes after the removal, so a click on an existing lift replaces it, even when the table was
    // full.
    if (m.leftPressed && theWorldMap.liftCount < LIFT_DEF_MAX)
      theWorldMap.lifts[theWorldMap.liftCount++] = {t->paletteIndex, t->cursor.x, t->cursor.y, editedRoom.x, editedRoom.y, editedRoom.z};
  }
  // Rebuilt every frame: what the shafts hold may have changed under them.
  buildRoomLifts(&rooms);
  // Each lift of the edited room's column: its platform at the top and its shaft down to its stop.
  for (int i = 0; i < rooms.lifts.count; i++) {
    const lift& l = rooms.lifts.lifts[i];
    // The room's y is deliberately not compared: a shaft can start in a room above and pass
    // through this one. fromLiftY turns its ends into heights in the edited room, and shafts
    // wholly outside the picture are skipped next.
    if (l.roomX != editedRoom.x || l.roomZ != editedRoom.z) continue;
    const float top = fromLiftY(l.top, float(editedRoom.y)), bottom = fromLiftY(l.bottom, float(editedRoom.y));
    if (bottom < 0 || top > 496) continue;
    drawBoxOutline(l.x, top, LIFT_WIDTH, bottom - top + 16, COLOUR_SHAFT);
    editorDrawPicture(liftsImages, l.kind, l.x, top, 1, 0.3f, 0, 0);
  }
}

void editorLiftPanel(t_editorTools* t, float& y) {
  wchar text[96];
  editorDrawLabel(u"Press N to swap between INSERT/MOVE modes", 0, y, 0xFFFFFF, 0.42f);
  // The count and the limit are those of the whole map, unlike the creature panel's, which are for
  // one room.
  wformat(text, 96, u"Num de lifts: %d (max %d)", theWorldMap.liftCount, LIFT_DEF_MAX);
  editorDrawLabel(text, 0, y += 20, 0xFFFFFF, 0.42f);
  editorDrawLabel(t->insertMove ? u"MOVE" : u"INSERT", 0, y += 20, 0xFFFFFF, 0.42f);
  editorDrawLabel(u"Left button - a lift from here down", 0, y += 30, 0xFFFFFF, 0.42f);
  editorDrawLabel(u"Right button - remove the lift", 0, y += 20, 0xFFFFFF, 0.42f);
  editorDrawLabel(u"It stops above the first solid piece", 0, y += 20, 0xFFFFFF, 0.42f);
  editorDrawLabel(u"or a place 166 (F4)", 0, y += 20, 0xFFFFFF, 0.42f);
}

// ---- the room ----

void editorRoomPanel(t_editorTools*, float& y) {
  roomRecord& r = editedRecord();
  pieza* grid = theWorldMap.piezas[editedIndex()];
  // Keys are handled before the lines are drawn, so the panel shows the new values in the same
  // frame.
  const uint32_t c = editorTyped();
  bool piezasChanged = false;
  switch (c) {
    case 'm': r.music = r.music >= 19 ? 0 : r.music + 1; break;
    case 'M': r.music = r.music <= 0 ? 19 : r.music - 1; break;
    case 'l': r.lampGroup = (r.lampGroup + 1) % 8; break;
    case 'k': r.noStaticLight = !r.noStaticLight; break;
    case 's': r.autodeco = (r.autodeco + 1) % 8; break;
    case 'h': r.flags ^= ROOM_NO_AUTODECO; break;
    case 't': r.tileset = (r.tileset + 1) % 5; break;
    case 'b':
    case 'B': {
      // The background number has six bits, so at most 64 pictures can be reached; without a
      // loaded picture set the full range of 64 is used.
      const int count = backgroundImages && backgroundImages->imgs.count < 64 ? backgroundImages->imgs.count : 64;
      const int now = int((grid[0] >> 24) & 63);
      int next = c == 'b' ? now + 1 : now - 1;
      // The count is added before the second modulo because C++ keeps the sign of a negative
      // remainder: with 40 pictures, going back from 0 gives (-1 % 40 + 40) % 40 = 39.
      if (count > 0) next = (next % count + count) % count;
      else next = 0;
      // The number is stored in every pieza of the room, so all are rewritten together; that is
      // why reading grid[0] is enough to know the current one.
      for (int i = 0; i < ROOM_PIEZAS; i++) grid[i] = (grid[i] & ~0x3F000000u) | uint32_t(next) << 24;
      piezasChanged = true;
      break;
    }
  }
  // The other keys change the room record and no pieza, so they do not ask for this copy.
  if (piezasChanged) editorCopyEditedRoom();
  wchar text[96];
  wformat(text, 96, u"Room %d, %d, %d", editedRoom.x, editedRoom.y, editedRoom.z);
  editorDrawLabel(text, 0, y, 0xFFFFFF, 0.42f);
  wformat(text, 96, u"M - Music: %d (SHIFT M back)", r.music);
  editorDrawLabel(text, 0, y += 30, 0xFFFFFF, 0.42f);
  wformat(text, 96, u"L - Lamp group: %d", r.lampGroup);
  editorDrawLabel(text, 0, y += 20, 0xFFFFFF, 0.42f);
  wformat(text, 96, u"K - Static light: %s", r.noStaticLight ? u"OFF" : u"ON");
  editorDrawLabel(text, 0, y += 20, 0xFFFFFF, 0.42f);
  wformat(text, 96, u"B - Background: %d (SHIFT B back)", int((grid[0] >> 24) & 63));
  editorDrawLabel(text, 0, y += 20, 0xFFFFFF, 0.42f);
  wformat(text, 96, u"T - Tileset: %d", r.tileset);
  editorDrawLabel(text, 0, y += 20, 0xFFFFFF, 0.42f);
  wformat(text, 96, u"S - Style: %d", r.autodeco);
  editorDrawLabel(text, 0, y += 20, 0xFFFFFF, 0.42f);
  editorDrawLabel(r.flags & ROOM_NO_AUTODECO ? u"H - Autodeco: NO" : u"H - Autodeco: YES", 0, y += 20, 0xFFFFFF, 0.42f);
}

// ---- the world overview ----

namespace {

// The rooms the overview shows: zoom across, centred on the edited room (16: the whole level).
int overviewFirst(int centre) { return editorOverview.zoom >= 16 ? 0 : centre - editorOverview.zoom / 2; }

void clearLists(int index) {
  decoList& d = theWorldMap.decos[index];
  while (d.count > 0) removeDeco(d, d.count - 1);
  theWorldMap.bichos[index].count = 0;
  theWorldMap.sais[index].count = 0;
}

}  // namespace

bool copyMapRoom(int fx, int fy, int fz, int tx, int ty, int tz) {
  if (!inMap(fx, fy, fz) || !inMap(tx, ty, tz)) return false;
  const int from = roomIndex(fx, fy, fz), to = roomIndex(tx, ty, tz);
  // Has to come before the lists are cleared: copying a room onto itself would otherwise empty the
  // lists it is about to read.
  if (from == to) return true;
  markMapRoom(theWorldMap, to);
  std::memcpy(theWorldMap.piezas[to], theWorldMap.piezas[from], sizeof theWorldMap.piezas[to]);
  clearLists(to);
  // The add functions allot the entry and may refuse; the whole source record is then assigned
  // over it, so fields that are not passed as arguments are carried over too. Entries refused are
  // skipped and the result is still true. The room record (music, lamps, tileset) and the lifts
  // are not copied.
  const decoList& d = theWorldMap.decos[from];
  for (int i = 0; i < d.count; i++)
    if (decoItem* n = addDeco(theWorldMap.decos[to], int32_t(d.items[i].x), int32_t(d.items[i].y), 0, uint16_t(d.items[i].type), 0)) {
      *n = d.items[i];
    }
  const bichoPlacementList& b = theWorldMap.bichos[from];
  for (int i = 0; i < b.count; i++) {
    bichoPlacementList& out = theWorldMap.bichos[to];
    // addBichoPlacement is not asked for a result here; a grown count is the sign that the
    // creature was accepted and that the last entry is the new one.
    const int before = out.count;
    addBichoPlacement(out, b.items[i].x, b.items[i].y, b.items[i].type, b.items[i].param);
    if (out.count > before) out.items[out.count - 1] = b.items[i];
  }
  const saiPlacementList& s = theWorldMap.sais[from];
  for (int i = 0; i < s.count; i++)
    if (saiPlacement* n = addSaiPlacement(theWorldMap.sais[to], s.items[i].col, s.items[i].row, s.items[i].type, s.items[i].state))
      *n = s.items[i];
  // The copied piezas bring their place codes with them and the old ones are gone, so the place
  // tables are made anew.
  rebuildLocations(theWorldMap);
  return true;
}

void openOverview() {
  editorOverview.open = 1;
  editorOverview.level = editedRoom.z;
  // Leaving with '+' sets zoom to 1, so the page reopens at 3 after that; a zoom of 3 or 16 is
  // remembered.
  if (editorOverview.zoom != 3 && editorOverview.zoom != 16) editorOverview.zoom = 3;
}

void runOverview() {
  t_overview& o = editorOverview;
  const t_mouse& m = inputState.mouse;
  // Set when a click chooses a room. Until the button is released the function does nothing else,
  // so one long press cannot choose twice.
  if (o.waitRelease) {
    if (!inputState.mouse.leftHeld) o.waitRelease = 0;
    return;
  }
  setScaledViewport(8, 0, ROOM_VIEW_WIDTH, ROOM_VIEW_HEIGHT);
  setView(0, 0, ROOM_VIEW_WIDTH, ROOM_VIEW_HEIGHT);
  drawFilledBox(0, 0, ROOM_VIEW_WIDTH, ROOM_VIEW_HEIGHT, 0, 0);
  const int zoom = o.zoom < 1 ? 1 : o.zoom;
  // The 1008 x 480 room picture is divided evenly: cells are 336 x 160 at zoom 3 and 63 x 30 at
  // zoom 16.
  const float cw = 1008.0f / float(zoom), ch = 480.0f / float(zoom);
  const int x0 = overviewFirst(editedRoom.x), y0 = overviewFirst(editedRoom.y);
  const float mx = float(m.x), my = float(m.y);
  int hoverX = -1, hoverY = -1;
  for (int i = 0; i < zoom; i++)
    for (int j = 0; j < zoom; j++) {
      const int rx = x0 + i, ry = y0 + j;
      const float x = float(i) * cw, y = float(j) * ch;
      if (inMap(rx, ry, o.level)) drawRoomMiniature(theWorldMap.piezas[roomIndex(rx, ry, o.level)], cw / 1008.0f, x, y);
      else drawFilledBox(x, y, cw, ch, 0x202020, 0);
      // Left and top edges belong to the cell, right and bottom ones to its neighbour, so a
      // pointer on a border does not pick two rooms.
      if (mx >= x && mx < x + cw && my >= y && my < y + ch) {
        hoverX = rx, hoverY = ry;
        drawBoxOutline(x, y, cw, ch, 0xFF0000);
      }
      if (rx == editedRoom.x && ry == editedRoom.y && o.level == editedRoom.z) {
        drawBoxOutline(x, y, cw, ch, 0x0000FF);
        drawBoxOutline(x + 1, y + 1, cw - 2, ch - 2, 0x0000FF);
        drawBoxOutline(x + 2, y + 2, cw - 4, ch - 4, 0x0000FF);
      }
    }
  // False for a pointer outside the grid, where hoverX is still -1, and for cells beyond the map;
  // the actions below need it to be true.
  const bool hover = inMap(hoverX, hoverY, o.level);
  wchar text[96];
  wformat(text, 96, u"WORLD level %d  room %d, %d", o.level, hover ? hoverX : editedRoom.x, hover ? hoverY : editedRoom.y);
  editorDrawLabel(text, 4, 482, 0xFFFFFF, 0.4f);
  const uint32_t c = editorTyped();
  if (m.leftPressed && hover) {
    // The editor paints the room the hero stands in: the hero goes there, so the chosen room is
    // the one shown.
    moveLocalCharacterToRoom(hoverX, hoverY, o.level);
    editedRoom = {hoverX, hoverY, o.level};
    o.open = 0;
    o.waitRelease = 1;
    return;
  }
  if (inputState.pressed[KEY_ENTER]) {
    o.open = 0;
    return;
  }
  switch (c) {
    case 'c':
      // Remembers the coordinates, not the contents: 'v' copies the room as it is when pasted. The
      // source survives a change of level and closing the page, so rooms can be copied between
      // levels.
      if (hover) o.sourceX = hoverX, o.sourceY = hoverY, o.sourceZ = o.level;
      break;
    case 'v':
      if (hover && o.sourceX >= 0) copyMapRoom(o.sourceX, o.sourceY, o.sourceZ, hoverX, hoverY, o.level);
      break;
    case '=':
      // A copy one level down, then the template room in its place; never past the last level.
      if (hover && o.level + 1 < MAP_LEVELS) {
        // The order matters: the room is saved one level down, replacing what was there, before
        // the template at 1, 1, 9 overwrites it. Swapped, the template would end up on both
        // levels.
        copyMapRoom(hoverX, hoverY, o.level, hoverX, hoverY, o.level + 1);
        copyMapRoom(1, 1, 9, hoverX, hoverY, o.level);
      }
      break;
    case '?':
      if (hover) copyMapRoom(1, 1, 9, hoverX, hoverY, o.level);
      break;
    case '-':
      // Going down a level answers both to '-' with SHIFT held and to '_', because keyboard
      // layouts differ in what that key combination types.
      if (editorShiftHeld()) o.level = o.level > 0 ? o.level - 1 : 0;
      else o.zoom = 16;
      break;
    case '_':
      o.level = o.level > 0 ? o.level - 1 : 0;
      break;
    case '+':
      if (editorShiftHeld()) o.level = o.level < MAP_LEVELS - 1 ? o.level + 1 : MAP_LEVELS - 1;
      else if (o.zoom == 16) o.zoom = 3;
      else o.zoom = 1, o.open = 0;
      break;
  }
  // The target may have been the edited room, whose simulated copy would then still show the old
  // contents.
  if (c == 'v' || c == '=' || c == '?') editorCopyEditedRoom();
}

// ---- the item content panel ----

namespace {

// The position of a name is also its bit in the panel's categories and the number categoryOf
// returns, so all three must be changed together. Entry 0 matches every item.
const wchar* const CATEGORY_NAMES[ITEM_PANEL_CATEGORIES] = {
    u"comodin", u"espadas", u"mazas", u"bastones", u"hachas", u"dagas", u"arcos", u"asta", u"poryectiles",
    u"varita", u"libro", u"luces", u"armaduras", u"artefactos", u"pociones", u"anillos", u"otros"};
constexpr float CATEGORY_WIDTH = 1024.0f / ITEM_PANEL_CATEGORIES;

// The category of an item type, by its use family or its class bits; 16 the others.
int categoryOf(const itemType& t) {
  // The use family decides first and the class bits only when no case matches: subtype 2 with bit
  // 0x10 is category 4, not 11. Among the bits the first test wins, so 0x10 together with 512
  // gives 11.
  switch (t.subtype) {
    case 1: return 1;
    case 3: return 2;
    case 7: return 3;
    case 2: return 4;
    case 4: return 5;
    case 6: return 6;
    case 10: return 7;
    case 11: return 9;
    case 15: return 10;
    case 30:
    case 35: return 12;
    case 31: return 13;
    case 26: return 14;
  }
  if (t.classWord & 4096) return 8;
  if (t.classWord & 0x10) return 11;
  if (t.classWord & 512) return 15;
  return 16;
}

// How many sai placements of the map hold the type, and the room of the last one found.
int holders(int id, int* rx, int* ry) {
  int n = 0;
  for (int i = 0; i < MAP_ROOM_COUNT; i++) {
    const saiPlacementList& list = theWorldMap.sais[i];
    for (int k = 0; k < list.count; k++)
      if (list.items[k].param == id || list.items[k].param2 == id) {
        // A placement naming the type in both params counts once. The index is taken apart as x,
        // y, level; with 16 rooms down and 10 levels, 345 would give x 345 / 160 = 2 and y 34 % 16
        // = 2. Without a match rx and ry stay untouched, so check the count first.
        n++;
        *rx = i / (MAP_ROOMS_Y * MAP_LEVELS);
        *ry = (i / MAP_LEVELS) % MAP_ROOMS_Y;
      }
  }
  return n;
}

}  // namespace

bool itemInPanelCategory(int t, int c) {
  if (t < 0 || t >= itemTypes.count || c < 0 || c >= ITEM_PANEL_CATEGORIES) return false;
  return c == 0 || categoryOf(itemTypes.records[t]) == c;
}

void openItemPanel(int placement, int slot) {
  editorItemPanel.open = 1;
  // An index into the edited room's sai placements; slot 0 later writes to param and any other
  // slot to param2.
  editorItemPanel.placement = placement;
  editorItemPanel.slot = slot;
  // The chosen categories are kept from one opening to the next; this applies the first time or
  // when all were switched off.
  if (!editorItemPanel.categories) editorItemPanel.categories = 1u << 14;  // the potions
}

void runItemPanel() {
  t_itemPanel& p = editorItemPanel;
  setScaledViewport(0, 0, 1024, 768);
  setView(0, 0, 1024, 768);
  drawFilledBox(0, 0, 1024, 768, 0, 0.15f);
  const t_mouse& m = inputState.mouse;
  const float mx = float(m.x), my = float(m.y);
  if (m.rightPressed || inputState.pressed[KEY_ESCAPE]) {
    p.open = 0;
    return;
  }
  for (int c = 0; c < ITEM_PANEL_CATEGORIES; c++) {
    const float x = float(c) * CATEGORY_WIDTH;
    const bool on = (p.categories >> c) & 1;
    if (on) drawFilledBox(x, 4, CATEGORY_WIDTH - 2, 20, 0x404080, 0);
    drawBoxOutline(x, 4, CATEGORY_WIDTH - 2, 20, on ? 0xFFFF00 : 0x808080);
    mainFont.setAlignX(2);
    editorDrawLabel(CATEGORY_NAMES[c], x + CATEGORY_WIDTH / 2, 8, on ? 0xFFFF00 : 0xFFFFFF, 0.33f);
    mainFont.setAlignX(0);
    // Flips one bit, so several categories can be on together. The list below is built afterwards
    // and follows the click in the same frame.
    if (m.leftPressed && mx >= x && mx < x + CATEGORY_WIDTH && my >= 4 && my < 24) p.categories ^= 1u << c;
  }
  saiPlacementList& list = theWorldMap.sais[roomIndex(editedRoom.x, editedRoom.y, editedRoom.z)];
  float x = 40, y = 40;
  for (int t = 0; t < itemTypes.count; t++) {
    bool shown = false;
    // Stops at the first category that fits, so an item matching several chosen ones is listed
    // once.
    for (int c = 0; c < ITEM_PANEL_CATEGORIES && !shown; c++) shown = ((p.categories >> c) & 1) && itemInPanelCategory(t, c);
    if (!shown) continue;
    const itemType& type = itemTypes.records[t];
    int rx = -1, ry = -1;
    const int n = holders(type.id, &rx, &ry);
    wchar name[64], text[128];
    widen(name, 64, type.name);
    int len = wformat(text, 128, u"[%d] %s {%d}", n, name, type.level);
    // Appended at the end of the first text, within the space left in the buffer; a type held
    // twice, last in room 3, 4, reads like "[2] name {5} (3,4)".
    if (n > 0) wformat(text + len, 128 - len, u" (%d,%d)", rx, ry);
    const bool over = mx >= x && mx < x + 400 && my >= y && my < y + 16;
    editorDrawLabel(text, x, y, over ? 0xFFFF00 : 0xFFFFFF, 0.4f);
    if (over && m.leftPressed && !(my >= 4 && my < 24)) {
      // The placement is looked up again at the click because its index may no longer exist; in
      // that case nothing is written and the panel just closes.
      if (p.placement >= 0 && p.placement < list.count) {
        saiPlacement& s = list.items[p.placement];
        if (p.slot == 0) s.param = type.id;
        else s.param2 = type.id;
        // A placement that held none gets one of the chosen item; a larger count is kept.
        if (s.count < 1) s.count = 1;
        resetEditedRoomSais();
      }
      p.open = 0;
      return;
    }
    y += 16;
    // Rows from 40 to 760 in steps of 16 make 46 a column. Columns start at 40, 440 and 840, and
    // the next at 1240 is off the screen, so the list ends after 138 items; fewer categories bring
    // later ones into view.
    if (y > 760) {
      y = 40;
      x += 400;
      if (x > 1024) break;
    }
  }
}
