// The world-map screen: level 0 as a 16 x 16 grid of room tiles, its input and its notes.
#include "game/session/hud/map_screen.h"

#include <cmath>
#include <cstring>

#include "engine/core/alloc.h"
#include "engine/platform/input.h"
#include "engine/render/font.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/text/dictio.h"
#include "game/rules/characters/item_stream.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/quest_types.h"
#include "game/rules/creatures/bicho.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/rules/creatures/room_moves.h"
#include "game/session/editors/editor.h"
#include "game/session/hud/hud_services.h"
#include "game/session/menus/main_menu.h"
#include "game/rules/characters/mp_records.h"
#include "game/session/shell/controls.h"
#include "game/rules/base/game_state.h"
#include "game/rules/base/game_utils.h"
#include "game/view/base/view_utils.h"
#include "game/session/shell/game_view.h"
#include "game/session/shell/resources.h"
#include "game/rules/world/room_cache.h"
#include "game/view/room/room_display.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/world_map.h"

// Keeps the world map of level 0 and draws it, with state passed between an update step and a
// drawing step. Each update refreshes the visited and explored masks from the player controller,
// then opens or closes the screen, edits a room note or, on a custom map, moves the character or
// recolours a room. Drawing paints the grid tile by tile and, on the way, finds the room under the
// mouse; the next update acts on that selection, so input follows the picture last drawn. Room
// data comes from theWorldMap, and notes live in theGameView, outside the screen's own struct.
const uint32_t MAP_SCREEN_COLOUR_TABLE[MAP_SCREEN_COLOURS] = {
    0x404040, 0x808080, 0x812500, 0x606060, 0x354C36, 0x606060, 0x1C4F41, 0x5D3F33, 0x835F55,
    0x968300, 0x7F5E7E, 0x3D4184, 0x50452F, 0x3D494A, 0x3C4472, 0x893D28, 0x540587};
uint8_t mapScreenHint = 1;

constexpr int IMG_TILE = 47, IMG_LANDMARK_TILE = 50, IMG_UNEXPLORED_TILE = 139;
constexpr int IMG_ARROW = 62, IMG_SEAM_SIDE = 63, IMG_SEAM_UPDOWN = 64, IMG_NOTE = 61;
constexpr int IMG_PASSAGE_RIGHT = 183, IMG_PASSAGE_DOWN = 184;
constexpr int IMG_QUEST_BICHO = 97, IMG_QUEST_SAI = 98;
constexpr int LOCATION_MARKED = 23;
constexpr int CODE_START = 174;
constexpr int SAI_KIND_LEVEL_GATE = 9;
enum { CONNECT_UP = 0, CONNECT_DOWN = 1, CONNECT_LEFT = 2, CONNECT_RIGHT = 3 };

// Tile centres in view units: column 0 lies at x = 100 and column 15 at 850, row 0 at y = 40 and
// row 15 at 445. The mouse test, passages, seams and arrows in drawRoomTile are offsets from these
// centres, so a change of the 50 or 27 spacing has to be carried over to them.
static int tileX(int x) { return 50 * (x + 2); }
static int tileY(int y) { return 27 * y + 40; }
// Notes are stored column by column, with x as the major index. Each access to mapNotes goes
// through this function, so the order stays the same for saving, drawing and editing.
static int noteIndex(int x, int y) { return MAP_NOTE_COLS * x + y; }
static const roomRecord& recordOf(int x, int y) { return theWorldMap.rooms[roomIndex(x, y, 0)]; }
static bool connected(int x, int y, int side) { return recordOf(x, y).connections[side] != 0; }
static bool editingCustomMap() { return mainMenu.customMapEditing != 0; }

// Copies the two flags into the globals that other code reads. Code that changes open or
// noteEditing has to reach a call of this afterwards, or the globals keep the old value.
static void mirror(const t_mapScreen* screen) {
  mapScreenOpen = uint32_t(screen->open);
  mapScreenState = uint32_t(screen->noteEditing);
}

void initMapScreen(t_mapScreen* screen) {
  std::memset(static_cast<void*>(screen), 0, sizeof(*screen));
  // Zero would name room (0, 0), so "no selection" needs -1 after the memset.
  screen->selX = screen->selY = -1;
  mirror(screen);
}

void openMapScreen(t_mapScreen* screen) {
  screen->noteEditing = 0;
  // Forgets the room of an earlier session: until the next draw has looked at the mouse,
  // hasSelection fails and a click does nothing.
  screen->selX = screen->selY = -1;
  screen->open = 1;
  mirror(screen);
}

void closeMapScreen(t_mapScreen* screen) {
  screen->open = 0;
  mirror(screen);
}

int isRoomVisited(const t_mapScreen* screen, int x, int y) {
  if (x < 0 || x >= MAP_ROOMS_X || y < 0 || y >= MAP_ROOMS_Y) return 0;
  // One word per row and one bit per column: room (3, 2) is bit 3 of visited[2], the mask 8.
  // Coordinates off the grid answer 0 before the array is touched.
  return (screen->visited[y] >> x) & 1;
}

int isRoomExplored(const t_mapScreen* screen, int x, int y) {
  if (x < 0 || x >= MAP_ROOMS_X || y < 0 || y >= MAP_ROOMS_Y) return 0;
  return (screen->explored[y] >> x) & 1;
}

// Fixed rooms of the single-player world. They get their own tile image once explored, and when
// visited they also suppress the area seams on their left and right sides.
int isLandmarkCell(int x, int y) {
  return (x == 2 && y == 2) || (x == 12 && y == 2) || (x == 5 && y == 3) || (x == 9 && y == 3);
}

// Both come from the map file (or a host's map): a value the colour table lacks counts as 0.
int mapScreenArea(int x, int y) {
  // Outside single player each room is in area 0, so area borders vanish and a room without a
  // colour of its own takes table entry 0.
  if (gameMode != 0) return 0;
  int32_t area = recordOf(x, y).lampGroup;
  return area >= 0 && area < MAP_SCREEN_COLOURS ? area : 0;
}

int mapScreenColour(int x, int y) {
  // The settings byte is read as signed: 255 becomes -1 and so counts as 0, just like 17 and
  // above.
  int colour = int8_t(recordOf(x, y).settings[0]);
  return colour >= 0 && colour < MAP_SCREEN_COLOURS ? colour : 0;
}

// Colour 0 means the room has none of its own and takes its area's entry. A room with colour 0 and
// lampGroup 5 gets table entry 5, 0x606060; with colour 2 it gets 0x812500 whatever its area.
static uint32_t roomColour(int x, int y) {
  int colour = mapScreenColour(x, y);
  return MAP_SCREEN_COLOUR_TABLE[colour != 0 ? colour : mapScreenArea(x, y)];
}
static uint32_t areaColour(int x, int y) { return MAP_SCREEN_COLOUR_TABLE[mapScreenArea(x, y)]; }

// The room the display shows lies off level 0 (room (6, 9) of any level excepted).
static bool displayOffMap() {
  return theRoomDisplay.z != 0 && !(theRoomDisplay.x == 6 && theRoomDisplay.y == 9);
}

// Runs on every update, even while the screen is closed, so the masks are current in the pass that
// opens it. The copy length is that of the screen's arrays, which the controller's row arrays have
// to match.
static void copyMasks(t_mapScreen* screen) {
  std::memcpy(screen->visited, theGameView.controller.visitedRows, sizeof screen->visited);
  std::memcpy(screen->explored, theGameView.controller.litLampRows, sizeof screen->explored);
}

// Places the local player's creature in room (x, y, z): on its start marker, else on the last
// floor of columns 1..19, else on pieza (10, 3) made a floor. Whether it moved.
bool moveLocalCharacterToRoom(int x, int y, int z) {
  // All refusals come before the first write: a room off the map, or a missing player, prota or
  // creature, returns false with the world unchanged.
  if (x < 0 || x >= MAP_ROOMS_X || y < 0 || y >= MAP_ROOMS_Y || z < 0 || z >= MAP_LEVELS) return false;
  if (players.count < 1 || !players.seats[0].protaPtr || !players.seats[0].protaPtr->creature) return false;
  prota* p = players.seats[0].protaPtr;
  bicho* b = p->creature;
  pieza* grid = theWorldMap.piezas[roomIndex(x, y, z)];
  if (editModeWorld) markRoomMadeFromNothing(theWorldMap, roomIndex(x, y, z));
  int atCol = -1, atRow = -1, floorCol = -1, floorRow = -1;
  // Walks the room column by column. The break leaves the row loop only; the atCol test in the
  // outer loop then ends the search at the first start marker, which counts in any column.
  for (int col = 0; col < ROOM_COLS && atCol < 0; col++)
    for (int row = 0; row < ROOM_ROWS; row++) {
      pieza v = grid[col * ROOM_ROWS + row];
      if (piezaCodeOf(v) == CODE_START) {
        atCol = col;
        atRow = row;
        break;
      }
      // Each floor found replaces the one before, so the fallback is the lowest floor of the
      // rightmost column that has one within 1 to 19.
      if (col >= 1 && col <= 19 && piezaKind(v) == PIEZA_FLOOR) {
        floorCol = col;
        floorRow = row;
      }
    }
  if (atCol < 0) {
    if (floorCol >= 0) {
      atCol = floorCol;
      atRow = floorRow;
    } else {
      atCol = 10;
      atRow = 3;
      // Writes into the world's own grid, not into a copy: the room keeps this floor after the
      // move.
      grid[atCol * ROOM_ROWS + atRow] = PIEZA_FLOOR;
    }
  }
  // Turns the cell into a pixel position: the middle of the 48-wide column and 80 per row. Cell
  // (10, 3) gives x = 504 and y = 320; going back, 504 / 48 = 10 and (320 - 40) / 80 = 3.
  b->x = float(48 * atCol + 24);
  b->y = float(80 * atRow + 80);
  moveBichoToRoom(b, x, y, z);
  // The prota's room has to follow its creature. When getRoom returns null the creature has still
  // been moved, but its region keeps the old value because there is no terrain to read it from.
  p->currentRoom = getRoom(&rooms, x, y, z);
  if (p->currentRoom) b->region = tileTypeAtPixel(p->currentRoom->terrain, int(b->x), int(b->y));
  markBichoPlayerChanged(b);
  return true;
}

static void moveCharacterToSelection(t_mapScreen* screen) {
  // A refused move leaves the screen open with the selection unchanged.
  if (moveLocalCharacterToRoom(screen->selX, screen->selY, 0)) closeMapScreen(screen);
}

// Replaces the selected room's note with the editor's text. The old string is released first, and
// empty text leaves the slot null, which is how a note is deleted; a non-null slot therefore means
// there is something to show. The caller must have checked the selection, since it is used as an
// index, and must call mirror afterwards.
static void finishNote(t_mapScreen* screen) {
  int index = noteIndex(screen->selX, screen->selY);
  wchar*& note = theGameView.mapNotes[index];
  if (note) pfree2(note, 3116);
  note = nullptr;
  const wchar* text = screen->noteEditor.text;
  int n = wlen(text);
  // Text beyond the limit is cut: 200 characters keep the first 128, and the allocation is 129
  // with the terminator, which is written by hand because memcpy copies the characters alone.
  if (n > MAP_SCREEN_NOTE_MAX) n = MAP_SCREEN_NOTE_MAX;
  if (n > 0) {
    note = pallocArray<wchar>(n + 1, "nota mapa");
    std::memcpy(note, text, size_t(n) * sizeof(wchar));
    note[n] = 0;
  }
  screen->noteEditing = 0;
}

// Has to hold before selX and selY are used as indices, because -1 stands for no room.
static bool hasSelection(const t_mapScreen* screen) {
  return screen->selX >= 0 && screen->selX < MAP_ROOMS_X && screen->selY >= 0 && screen->selY < MAP_ROOMS_Y;
}

// One pass does one thing at most: open, close, start a note or move the character, each followed
// by a return. This keeps the key or click that caused the change from also being handled by the
// new state in the same pass.
void updateMapScreen(t_mapScreen* screen) {
  screen->noteEditor.afterPages = 3;
  copyMasks(screen);
  if (!screen->open) {
    if (viewMenuOpen || !gameControls.mapKey) return;
    // These two conditions bind single player only: the map may be blocked, and it opens only
    // while there is exactly one prota. Other modes go straight to the editor and chat test.
    if (gameMode == 0 && (mapScreenBlocked || protas.count != 1)) return;
    if (gEditor.running || chatOpen) return;
    openMapScreen(screen);
    return;
  }
  // While a note is being edited, or the chat is open, neither the map key nor Escape closes the
  // screen. A note session ends with Enter.
  if (!screen->noteEditing && !chatOpen && (gameControls.mapKey || inputState.held[KEY_ESCAPE])) {
    closeMapScreen(screen);
    return;
  }
  // Drawing also stops early for such a room and does not refresh the selection, so an old one
  // could still be set; returning here keeps clicks from acting on it.
  if (displayOffMap()) return;
  bool clicked = inputState.mouse.leftPressed != 0;
  if (!editingCustomMap()) {
    if (!screen->noteEditing && clicked && hasSelection(screen)) {
      screen->noteEditing = 1;
      menigOpen(&screen->noteEditor, 20, 20);
      menigClosePage(&screen->noteEditor);
      menigOpenPage(&screen->noteEditor, MAP_NOTE_PAGE);
      // An existing note is loaded once its page is open, so editing starts from the old text. The
      // capacity passed is one more than the note limit, for the terminator.
      if (const wchar* note = theGameView.mapNotes[noteIndex(screen->selX, screen->selY)])
        wcopy(screen->noteEditor.text, MAP_SCREEN_NOTE_MAX + 1, note);
      mirror(screen);
      // Leaves before menigUpdate below, so the click that opened the editor is not handed to it
      // as input too.
      return;
    }
  } else if (!screen->noteEditing && hasSelection(screen)) {
    if (clicked) {
      moveCharacterToSelection(screen);
      return;
    }
    if (inputState.pressed[KEY_CHAR] == 'c') {
      roomRecord& r = theWorldMap.rooms[roomIndex(screen->selX, screen->selY, 0)];
      // Steps through the table and wraps: 16 becomes 17 % 17 = 0, which shows the area colour
      // again. A stored value outside the table reads as 0 and so steps to 1. The change goes
      // straight into the world's room record.
      r.settings[0] = uint8_t((mapScreenColour(screen->selX, screen->selY) + 1) % MAP_SCREEN_COLOURS);
    }
  }
  if (screen->noteEditing) {
    menigUpdate(&screen->noteEditor);
    if (inputState.pressed[KEY_ENTER]) {
      // The selection is still the room that was clicked, because drawing does not move it while a
      // note is edited. Editing ends on Enter even if no room is selected; then nothing is stored.
      if (hasSelection(screen)) finishNote(screen);
      screen->noteEditing = 0;
    }
    mirror(screen);
  }
}

// --- drawing ---

static bool putMisc(int image, float x, float y, uint32_t colour, float scale, float transparency, float angle = 0,
                    bool snap = false) {
  // A missing image set or image draws nothing and returns false. Zero transparency and zero angle
  // leave the sprite's settings as init made them.
  if (!miscImages || !miscImages->getImage(image)) return false;
  t_sprite s;
  std::memset(&s, 0, sizeof s);
  s.init();
  s.setImage(miscImages, image);
  s.setAlign(2, 2);
  s.setScale(scale);
  s.setColor(colour);
  if (transparency != 0) s.setAlpha(transparency);
  if (angle != 0) s.setAngle(angle);
  if (snap) s.setPixelSnap(1);
  s.setPos(x, y);
  putSprite(s);
  return true;
}

// A blend with its own corner colours (top-left, top-right, bottom-right, bottom-left).
static void putSeam(int image, float x, float y, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3) {
  if (!miscImages || !miscImages->getImage(image)) return;
  t_sprite s;
  std::memset(&s, 0, sizeof s);
  s.init();
  s.setImage(miscImages, image);
  s.setAlign(2, 2);
  s.setScale(2);
  s.setColors(c0, c1, c2, c3);
  s.setPixelSnap(1);
  s.setPos(x, y);
  putSprite(s);
}

// Picks one icon, or -1 for none. The tests run from weakest to strongest and each hit overwrites
// the last: a level gate beats a tower, the marked room beats both, and the fixed rooms and
// shrines after it beat the mark. The order of the statements is therefore the priority, and a new
// icon has to be placed accordingly.
static int landmarkIcon(int x, int y, bool marked) {
  static const int8_t towers[][2] = {{0, 0}, {0, 6}, {0, 10}, {14, 0}, {14, 7}, {14, 10}, {7, 9}, {3, 12}};
  static const int8_t shrines[][2] = {{8, 8}, {1, 12}, {5, 13}, {14, 14}, {14, 3}, {3, 5}, {0, 2}, {13, 9}, {10, 1}};
  int icon = -1;
  for (const auto& c : towers)
    if (c[0] == x && c[1] == y) icon = 48;
  const saiPlacementList& sais = theWorldMap.sais[roomIndex(x, y, 0)];
  for (int i = 0; i < sais.count; i++) {
    int type = sais.items[i].type;
    if (type >= 0 && type < saiTypes.count && saiTypes.records[type].kind == SAI_KIND_LEVEL_GATE) icon = 53;
  }
  if (marked) icon = 54;
  if (x == 2 && y == 9) icon = 49;
  if (x == 9 && y == 10) icon = 51;
  if (x == 7 && (y == 14 || y == 0)) icon = 181;
  for (const auto& c : shrines)
    if (c[0] == x && c[1] == y) icon = 149;
  return icon;
}

// Quest marks of room (x, y): the creature mark and the sai mark, 2 for a tracked quest.
static void questMarks(int x, int y, int* bichoMark, int* saiMark) {
  *bichoMark = *saiMark = 0;
  const playerController& c = theGameView.controller;
  int room = roomIndex(x, y, 0);
  // The count is held to the size of activeQuests, so a larger value cannot lead the loop past the
  // array.
  int active = c.activeQuestCount < QUEST_ACTIVE_MAX ? c.activeQuestCount : QUEST_ACTIVE_MAX;
  for (int q = 0; q < active; q++) {
    const controllerQuest& entry = c.activeQuests[q];
    // The id came with the state stream: an id the table lacks marks nothing.
    const questType* type = nullptr;
    for (int k = 0; k < questTypes.count && k < QUEST_TYPE_MAX; k++)
      if (questTypes.records[k].id == entry.type) type = &questTypes.records[k];
    if (!type) continue;
    int mark = entry.tracked ? 2 : 1;
    for (int g = 0; g < QUEST_COUNTED_SLOTS; g++) {
      int kind = type->needKind[g];
      if (kind != QUEST_NEED_ITEMS && kind != QUEST_NEED_SAI_USES) continue;
      // Progress has two sources: item goals count what the bag holds now, so spending items
      // brings the mark back, while sai goals use the counter kept with the quest. With 5 needed,
      // 3 still marks rooms and 5 marks none.
      int have = kind == QUEST_NEED_ITEMS ? sumItemListQuantity(&theGameView.items, type->needItem[g]) : entry.counters[g];
      if (have >= type->needAmount[g]) continue;
      const itemType* goalItem = type->needItem[g];
      // Goals for item ids 5000 to 5099 get no mark on the map, neither for creatures nor for
      // sais.
      if (goalItem && goalItem->id >= 5000 && goalItem->id <= 5099) continue;
      const bichoPlacementList& bichos = theWorldMap.bichos[room];
      // A room is marked when some creature placed in it has the wanted item among its type's
      // loot. Marks are only ever raised, so a tracked quest's 2 is not lowered by an untracked
      // quest that wants the same room.
      if (goalItem)
        for (int i = 0; i < bichos.count; i++) {
          int t = bichos.items[i].type;
          if (t < 0 || t >= bichoTypes.count) continue;
          for (const itemType* loot : bichoTypes.records[t].lootItems)
            if (loot == goalItem && *bichoMark < mark) *bichoMark = mark;
        }
      const saiPlacementList& sais = theWorldMap.sais[room];
      if (type->needSai[g])
        for (int i = 0; i < sais.count; i++) {
          int t = sais.items[i].type;
          // Only a sai placed with state 0 counts. needSai points into the saiTypes table, so the
          // type is compared by address, after its index has been checked.
          if (sais.items[i].state == 0 && t >= 0 && t < saiTypes.count && &saiTypes.records[t] == type->needSai[g] &&
              *saiMark < mark)
            *saiMark = mark;
        }
    }
  }
}

// Other players in room (x, y, 0), drawn as their faces across the tile.
static void drawFaces(int x, int y, int X, int Y) {
  const mpPlayerRecord* here[MP_SEAT_MAX];
  int n = 0;
  int seats = mpPlayerRecords.seatCount < MP_SEAT_MAX ? mpPlayerRecords.seatCount : MP_SEAT_MAX;
  for (int i = 0; i < seats; i++) {
    const mpPlayerRecord* r = &mpPlayerRecords.seats[i];
    // Leaves out the local player by either sign: the record is ownMpRecord itself, or it carries
    // the controller's prota id.
    if (r == ownMpRecord || r->protaId == theGameView.controller.protaId) continue;
    if (r->roomX == x && r->roomY == y && r->roomZ == 0) here[n++] = r;
  }
  for (int i = 0; i < n; i++) {
    // The face index came from another machine: a face the database lacks is not drawn.
    int face = here[i]->avatar;
    if (!facesImages || face < 0 || !facesImages->getImage(face)) continue;
    t_sprite s;
    std::memset(&s, 0, sizeof s);
    s.init();
    s.setImage(facesImages, face);
    s.setAlign(2, 2);
    s.setScale(2);
    // Splits the tile's 50 units evenly, in whole numbers. One face sits at X; two sit at X - 13
    // and X + 12; three at X - 17, X - 1 and X + 15. A face that cannot be drawn still takes up
    // its place.
    s.setPos(float(X - 25 + 50 / (2 * n) + i * (50 / n)), float(Y));
    putSprite(s);
  }
}

// As the picture counts rooms: room (15, 4) is never visited.
static bool shownVisited(const t_mapScreen* screen, int x, int y) {
  return isRoomVisited(screen, x, y) && !(x == 15 && y == 4);
}

static void drawRoomTile(t_mapScreen* screen, int x, int y, int markedX, int markedY, bool* anyNote) {
  bool visited = shownVisited(screen, x, y);
  // Unvisited rooms appear only in world edit mode, half transparent. Since the mouse test is
  // further down, a room that is not drawn cannot be selected either.
  if (!visited && !editModeWorld) return;
  bool single = gameMode == 0;
  int X = tileX(x), Y = tileY(y);
  int image = IMG_TILE;
  if (single && isLandmarkCell(x, y)) image = IMG_LANDMARK_TILE;
  // Comes after the landmark test on purpose: a landmark whose lamps are not all lit shows the
  // unexplored tile.
  if (!isRoomExplored(screen, x, y)) image = IMG_UNEXPLORED_TILE;
  putMisc(image, float(X), float(Y), roomColour(x, y), 2, visited ? 0 : 0.5f);
  if (single) {
    int icon = landmarkIcon(x, y, x == markedX && y == markedY);
    if (icon >= 0) putMisc(icon, float(X), float(Y), 0xFFFFFF, 2, 0, 0, true);
  }
  if (theGameView.mapNotes[noteIndex(x, y)]) {
    *anyNote = true;
    putMisc(IMG_NOTE, float(X - 16), float(Y - 7), 0xFFFFFF, 2, 0, 0, true);
  }
  if (single) {
    int bichoMark, saiMark;
    questMarks(x, y, &bichoMark, &saiMark);
    // With both marks in a room, each moves 8 units aside so that they do not cover one another.
    // White marks belong to a tracked quest, grey ones to an untracked quest.
    bool both = bichoMark && saiMark;
    if (bichoMark)
      putMisc(IMG_QUEST_BICHO, float(both ? X - 8 : X), float(Y), bichoMark == 2 ? 0xFFFFFF : 0x808080, 2, 0);
    if (saiMark) putMisc(IMG_QUEST_SAI, float(both ? X + 8 : X), float(Y), saiMark == 2 ? 0xFFFFFF : 0x808080, 2, 0);
  } else {
    drawFaces(x, y, X, Y);
  }
  if (!screen->noteEditing) {
    const float mx = float(theGameView.mouseX), my = float(theGameView.mouseY);
    // The bounds are exclusive. Rows are 27 apart while the box is 26 high, so there is a thin gap
    // between two rows where no room is selected; columns meet exactly at their edges.
    if (mx > X - 25 && mx < X + 25 && my > Y - 13 && my < Y + 13) {
      screen->selX = x;
      screen->selY = y;
    }
  }
  int area = mapScreenArea(x, y);
  // The x < 15 test comes first so that no room beyond the grid is looked up. Outside single
  // player every neighbour counts as being in the same area.
  bool sameRight = x < 15 && (!single || mapScreenArea(x + 1, y) == area);
  bool sameDown = y < 15 && (!single || mapScreenArea(x, y + 1) == area);
  // Passages are drawn towards the right and down only, so the one between two rooms is drawn
  // once, by its left or upper room. It needs both rooms visited and in one area.
  if (connected(x, y, CONNECT_RIGHT) && sameRight && shownVisited(screen, x + 1, y))
    putMisc(IMG_PASSAGE_RIGHT, float(X + 25), float(Y), areaColour(x, y), 2, 0);
  if (connected(x, y, CONNECT_DOWN) && sameDown && shownVisited(screen, x, y + 1))
    putMisc(IMG_PASSAGE_DOWN, float(X), float(Y + 14), areaColour(x, y), 2, 0);
  if (theRoomDisplay.valid && theRoomDisplay.x == x && theRoomDisplay.y == y && theRoomDisplay.z == 0)
    putMisc(IMG_TILE, float(X), float(Y), 0xFFFFFF, 1.1f, 0.5f + 0.5f * std::cos(10 * gameTime));
  uint32_t own = roomColour(x, y);
  if (connected(x, y, CONNECT_UP) && y > 0) {
    bool same = !single || mapScreenArea(x, y - 1) == area;
    // An arrow points to a connected room of the same area that has not been visited yet. Where
    // the areas differ there is a seam instead, blending both rooms' colours, and only if the
    // neighbour connects back.
    if (same && !shownVisited(screen, x, y - 1)) putMisc(IMG_ARROW, float(X), float(Y - 20), 0xFFFFFF, 2, 0, 0, true);
    if (single && !same && connected(x, y - 1, CONNECT_DOWN)) {
      uint32_t above = roomColour(x, y - 1);
      putSeam(IMG_SEAM_UPDOWN, float(X), float(Y - 14), above, above, own, own);
    }
  }
  if (connected(x, y, CONNECT_DOWN) && y < 15) {
    bool same = !single || mapScreenArea(x, y + 1) == area;
    if (same && !shownVisited(screen, x, y + 1)) putMisc(IMG_ARROW, float(X), float(Y + 20), 0xFFFFFF, 2, 0, 180, true);
    // A visited room below draws this same seam itself when its turn comes, since rows are painted
    // downwards. Only an unvisited one needs it from here.
    if (single && !same && connected(x, y + 1, CONNECT_UP) && !shownVisited(screen, x, y + 1)) {
      uint32_t below = roomColour(x, y + 1);
      putSeam(IMG_SEAM_UPDOWN, float(X), float(Y + 14), own, own, below, below);
    }
  }
  if (connected(x, y, CONNECT_LEFT) && x > 0) {
    bool same = !single || mapScreenArea(x - 1, y) == area;
    bool landmarkHere = isLandmarkCell(x, y) && visited;
    bool landmarkThere = isLandmarkCell(x - 1, y) && shownVisited(screen, x - 1, y);
    // A landmark tile shown on either side suppresses the seam. The left and right branches give
    // the same position and corner colours for one border, so the second room to be painted
    // restores what its tile covered.
    if (single && !same && connected(x - 1, y, CONNECT_RIGHT) && !landmarkHere && !landmarkThere) {
      uint32_t left = roomColour(x - 1, y);
      putSeam(IMG_SEAM_SIDE, float(X - 25), float(Y), left, own, own, left);
    }
    if (same && !shownVisited(screen, x - 1, y)) putMisc(IMG_ARROW, float(X - 32), float(Y), 0xFFFFFF, 2, 0, 90, true);
  }
  if (connected(x, y, CONNECT_RIGHT) && x < 15) {
    bool same = !single || mapScreenArea(x + 1, y) == area;
    bool landmarkHere = isLandmarkCell(x, y) && visited;
    bool landmarkThere = isLandmarkCell(x + 1, y) && shownVisited(screen, x + 1, y);
    if (single && !same && connected(x + 1, y, CONNECT_LEFT) && !landmarkHere && !landmarkThere) {
      uint32_t right = roomColour(x + 1, y);
      putSeam(IMG_SEAM_SIDE, float(X + 25), float(Y), own, right, right, own);
    }
    if (same && !shownVisited(screen, x + 1, y)) putMisc(IMG_ARROW, float(X + 32), float(Y), 0xFFFFFF, 2, 0, -90, true);
  }
}

// Resets the font before and after, and leaves it white, so colour and alignment do not leak into
// the next text drawn. Null text draws nothing.
static void drawLine(const wchar* text, float x, float y, uint32_t colour, int centred) {
  if (!text) return;
  mainFont.reset();
  mainFont.setColor(colour);
  if (centred) mainFont.setAlignX(2);
  mainFont.drawText(text, x, y);
  mainFont.reset();
  mainFont.setColor(0xFFFFFF);
}

// The note and hint line stands above the HUD's bottom panels, which covered its lower half at
// the room picture's bottom edge (472).
constexpr float MAP_TEXT_Y = 446;
constexpr uint32_t HERO_ROOM_FRAME = 0xFFD040;

// The room the hero stands in, framed in yellow over every tile: the white pulse on its own tile
// alone did not tell it from its neighbours.
static void drawHeroRoomFrame() {
  const roomDisplay& d = theRoomDisplay;
  if (!d.valid || d.z != 0 || d.x < 0 || d.x >= MAP_ROOMS_X || d.y < 0 || d.y >= MAP_ROOMS_Y) return;
  const float X = float(tileX(d.x)), Y = float(tileY(d.y));
  // The transparency value runs from 0 to 0.4, so the frame breathes but never fades out.
  const float t = 0.2f - 0.2f * std::cos(6 * gameTime);
  // Four bars, 3 thick, form a box of 56 by 32 around the centre, slightly larger than the 50 by
  // 27 tile spacing. The last two start at +13 and +25 so that they end at +16 and +28.
  drawFilledBox(X - 28, Y - 16, 56, 3, HERO_ROOM_FRAME, t);
  drawFilledBox(X - 28, Y + 13, 56, 3, HERO_ROOM_FRAME, t);
  drawFilledBox(X - 28, Y - 16, 3, 32, HERO_ROOM_FRAME, t);
  drawFilledBox(X + 25, Y - 16, 3, 32, HERO_ROOM_FRAME, t);
}

void drawMapScreen(t_mapScreen* screen) {
  if (!screen->open) return;
  setWorldView(&theGameView, 0, 0, 0);
  if (displayOffMap()) {
    drawLine(gameText(DICTIO_COMMON, 323), 500, 200, 0xFFFFFF, 1);
    return;
  }
  int lx = -1, ly = -1, lz = -1, lcol, lrow;
  if (!findLocation(LOCATION_MARKED, &lx, &ly, &lz, &lcol, &lrow, 0)) lx = ly = -1;
  int markedX = theGameView.markedRoomX, markedY = theGameView.markedRoomY;
  // A marked room in the view takes precedence; -1 there falls back to the location found in the
  // world, which may itself be -1, and then no tile matches.
  if (markedX == -1) {
    markedX = lx;
    markedY = ly;
  }
  // Clears the selection so that a mouse outside the grid leaves none; drawRoomTile sets it again
  // during the loop. During note editing it stays fixed, because finishNote stores the text under
  // it.
  if (!screen->noteEditing) screen->selX = screen->selY = -1;
  bool anyNote = false;
  for (int x = 0; x < MAP_ROOMS_X; x++)
    for (int y = 0; y < MAP_ROOMS_Y; y++) drawRoomTile(screen, x, y, markedX, markedY, &anyNote);
  drawHeroRoomFrame();
  // Read after the tile loop, which has just set the selection for this frame.
  const wchar* selectedNote = hasSelection(screen) ? theGameView.mapNotes[noteIndex(screen->selX, screen->selY)] : nullptr;
  if (selectedNote) drawLine(selectedNote, 20, MAP_TEXT_Y, 0xFFFF00, 0);
  bool editing = editingCustomMap();
  if (editing) {
    int selectedColour = hasSelection(screen) ? mapScreenColour(screen->selX, screen->selY) : -1;
    // The palette column on custom maps: 17 swatches from y = 32 to 448, in table order, with the
    // selected room's colour drawn larger. Entry 0 is highlighted for a room that has no colour of
    // its own.
    for (int i = 0; i < MAP_SCREEN_COLOURS; i++)
      putMisc(IMG_TILE, 30, float(32 + 26 * i), MAP_SCREEN_COLOUR_TABLE[i], i == selectedColour ? 1.0f : 0.7f, 0);
  }
  // Shares its line with the selected note. A selected room has been drawn, so its note would have
  // set anyNote; the two texts therefore do not meet.
  if (mapScreenHint && !anyNote && !screen->noteEditing)
    drawLine(editing ? dictioEditor.getText(55) : gameText(DICTIO_COMMON, 77), 20, MAP_TEXT_Y, 0x6B6EFE, 0);
  if (editing && hasSelection(screen)) {
    wchar place[32];
    // Shown counting from 1: room (0, 0) reads "1,1".
    wformat(place, 32, u"%d,%d", screen->selX + 1, screen->selY + 1);
    drawLine(place, 800, 10, 0xFFFFFF, 0);
  }
  if (screen->noteEditing) menigDraw(&screen->noteEditor);
}
