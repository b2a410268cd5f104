// The map editor, headless: frames of input (screen mouse, buttons, typed characters, keys) go
// through editorTick on a fixture map, and the pieza words, decorations, sai placements and room
// records come out as the painting rules, the palettes and the keys say.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/platform/input.h"
#include "engine/render/view.h"
#include "game/rules/characters/item_types.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/session/editors/editor.h"
#include "game/session/editors/editor_places.h"
#include "game/session/menus/menig.h"
#include "game/session/menus/popups.h"
#include "game/session/loop/game.h"
#include "game/session/shell/game_view.h"
#include "game/session/shell/resources.h"
#include "game/rules/world/decorations.h"
#include "game/rules/world/lifts.h"
#include "game/rules/world/room_cache.h"
#include "game/view/room/room_display.h"
#include "game/rules/world/sai_types.h"
#include "game/rules/world/world_map.h"
#include "tests/common/fake_images.h"

namespace {

enum Button { NONE, LEFT, RIGHT, LEFT_DOUBLE };

struct EditorTest : ::testing::Test {
  FakeImages wall{9, 48, 80}, water{20, 64, 32}, deco{12, 16, 16}, sais{16, 48, 64}, background{12, 48, 80};
  t_idb *keptWall = nullptr, *keptWater = nullptr, *keptDeco = nullptr, *keptSais = nullptr, *keptBackground = nullptr;
  std::unique_ptr<t_saiTypes> keptSaiTypes = std::make_unique<t_saiTypes>();
  t_fitViewport keptFit{};
  t_render keptView{};
  int keptDecoTypeNum = 0;
  float screenX = 0, screenY = 0;
  bool shift = false;

  void SetUp() override {
    keptWall = editorWallImages, keptWater = editorWaterImages, keptDeco = decoImages, keptSais = saisImages;
    keptBackground = backgroundImages;
    editorWallImages = &wall.db, editorWaterImages = &water.db, decoImages = &deco.db, saisImages = &sais.db;
    backgroundImages = &background.db;
    // Two decoration types 14 units high, to stack.
    for (int i : {10, 11}) deco.images[size_t(i)].bottom = 14;
    *keptSaiTypes = saiTypes;
    std::memset(&saiTypes, 0, sizeof saiTypes);
    struct { const char* name; int kind; uint32_t flags; } types[] = {
        {"cofre", SAI_CHEST, 0x1000}, {"puerta", SAI_BLOW_DOOR, 0}, {"lampara", SAI_LAMP, 0x1000},
        {"cofre grande", SAI_CHEST, 0x1000}};
    for (int i = 0; i < 4; i++) {
      std::snprintf(saiTypes.records[i].name, SAI_NAME_SIZE, "%s", types[i].name);
      saiTypes.records[i].kind = types[i].kind;
      saiTypes.records[i].flags = types[i].flags;
      saiTypes.records[i].image = i;
    }
    saiTypes.count = 4;
    keptFit = fitViewport;
    fitViewport = {0, 0, 1024, 768};
    keptView = renderView;
    renderView.screenWidth = 1024;
    renderView.screenHeight = 768;
    keptDecoTypeNum = decoTypeNum;
    decoTypeNum = 12;
    reset();
    initEditorTools(&gEditor.tools);
    decoTypes.types[9].locked = 1;
    gEditor.running = 1;
    editedRoom = {1, 1, 0};
    // The view's room as the editor last saw it: the fixture's edited room stays put.
    gEditor.shownX = theRoomDisplay.x, gEditor.shownY = theRoomDisplay.y, gEditor.shownZ = theRoomDisplay.z;
    inputState = t_inputState{};
  }
  void TearDown() override {
    gEditor.running = 0;
    freeMapContents(theWorldMap);
    clearWorldMap(theWorldMap);
    freeDecoTypes(decoTypes);
    decoTypeNum = keptDecoTypeNum;
    saiTypes = *keptSaiTypes;
    editorWallImages = keptWall, editorWaterImages = keptWater, decoImages = keptDeco, saisImages = keptSais;
    backgroundImages = keptBackground;
    fitViewport = keptFit;
    renderView = keptView;
    inputState = t_inputState{};
  }

  // One frame with the mouse at that screen point.
  void frame(float x, float y, Button button = NONE, uint32_t character = 0, int key = -1) {
    const t_mouse before = inputState.rawMouse;
    inputState = t_inputState{};
    t_mouse& m = inputState.rawMouse;
    m.x = int32_t(x);
    m.y = int32_t(y);
    m.leftHeld = button == LEFT || button == LEFT_DOUBLE;
    m.leftPressed = m.leftHeld && !before.leftHeld;
    m.leftDouble = button == LEFT_DOUBLE;
    m.rightHeld = button == RIGHT;
    m.rightPressed = m.rightHeld && !before.rightHeld;
    inputState.pressed[KEY_CHAR] = character;
    if (key >= 0) inputState.pressed[key] = inputState.held[key] = 1;
    if (shift) inputState.held[KEY_SHIFT] = 1;
    screenX = x, screenY = y;
    editorTick(&gEditor);
  }
  // A frame at room point (x, y): the room view starts 8 units right of the screen's edge.
  void at(float x, float y, Button button = NONE, uint32_t character = 0, int key = -1) {
    frame(x + 8, y, button, character, key);
  }
  // A frame with the mouse on a piece's middle.
  void onCell(int col, int row, Button button = NONE, uint32_t character = 0) {
    at(float(col * 48 + 24), float(row * 80 + 56), button, character);
  }
  void typeAt(int col, int row, uint32_t character) { onCell(col, row, NONE, character); }
  // A click: the button goes down in one frame and up in the next.
  void click(int col, int row, Button button = LEFT) {
    onCell(col, row, button);
    onCell(col, row);
  }
  void key(int k) { frame(screenX, screenY, NONE, 0, k); }
  void type(uint32_t character) { frame(screenX, screenY, NONE, character); }
  // A click on palette cell index of the current mode.
  void pickCell(int index) {
    int x, y, w, h;
    ASSERT_TRUE(editorPaletteCell(&gEditor.tools, index, &x, &y, &w, &h));
    frame(float(x + w / 2), EDITOR_BAND_Y + float(y + h / 2), LEFT);
    frame(float(x + w / 2), EDITOR_BAND_Y + float(y + h / 2));
  }

  static void reset() {
    freeMapContents(theWorldMap);
    clearWorldMap(theWorldMap);
  }
  static pieza& cell(int x, int y, int col, int row) { return theWorldMap.piezas[roomIndex(x, y, 0)][col * ROOM_ROWS + row]; }
  static decoList& decos() { return theWorldMap.decos[roomIndex(editedRoom.x, editedRoom.y, editedRoom.z)]; }
  static saiPlacementList& placements() { return theWorldMap.sais[roomIndex(editedRoom.x, editedRoom.y, editedRoom.z)]; }
  static roomRecord& record() { return theWorldMap.rooms[roomIndex(editedRoom.x, editedRoom.y, editedRoom.z)]; }
};

// Every pieza of the map but those listed, as a copy to compare with.
std::vector<pieza> piezasOutside(int x, int y) {
  std::vector<pieza> all;
  for (int i = 0; i < MAP_ROOM_COUNT; i++)
    if (i != roomIndex(x, y, 0)) all.insert(all.end(), theWorldMap.piezas[i], theWorldMap.piezas[i] + ROOM_PIEZAS);
  return all;
}

TEST_F(EditorTest, PaintingWritesTheWordsOfTheRoomAndItsNeighbours) {
  struct row {
    const char* what;
    int roomX;
    int key;         // F key or -1
    uint32_t digit;  // typed palette digit
    int col, r;
    Button button;
    pieza before;         // of the painted pieza
    pieza aboveBefore;    // row 5 of the room above, same column
    pieza expected;       // the painted pieza after
    int neighbourX;       // the room whose border column follows, -1 none
    pieza aboveExpected;  // row 5 of the room above after
  };
  const row rows[] = {
      {"wall at column 0", 1, KEY_F1, '2', 0, 2, LEFT, 0, 0, 2, 0, 0},
      {"wall at column 20", 1, KEY_F1, '2', 20, 2, LEFT, 0x1000, 0, 0x1002, 2, 0},
      {"wall at column 0 of room x 0", 0, KEY_F1, '2', 0, 2, LEFT, 0, 0, 2, -1, 0},
      {"wall at column 20 of room x 15", 15, KEY_F1, '2', 20, 2, LEFT, 0, 0, 2, -1, 0},
      {"wall at row 0 over an empty pieza", 1, KEY_F1, '2', 5, 0, LEFT, 0, 0, 2, -1, 1},
      {"wall at row 0 keeps a pieza above", 1, KEY_F1, '2', 5, 0, LEFT, 0, 0x3002, 2, -1, 0x3002},
      {"ladder sets 0x10", 15, KEY_F1, '3', 4, 3, LEFT, 0x1, 0, 0x11, -1, 0},
      {"ladder cleared by the right button", 15, KEY_F1, '3', 4, 3, RIGHT, 0x11, 0, 0x1, -1, 0},
      {"water 3", 0, KEY_F1 + 2, '3', 4, 3, LEFT, 0x1, 0, 0x3001, -1, 0},
      {"right button in water clears it", 0, KEY_F1 + 2, '3', 4, 3, RIGHT, 0x5001, 0, 0x1, -1, 0},
      {"right button in tiles clears the low bits", 1, KEY_F1, '2', 4, 3, RIGHT, 0xC0005F12, 0, 0xC0005010, -1, 0},
      {"background 5", 1, KEY_F1 + 7, '6', 4, 3, LEFT, 0x3002, 0, 0x05003002, -1, 0},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    EditorTest::reset();
    editedRoom = {c.roomX, 1, 0};
    cell(c.roomX, 1, c.col, c.r) = c.before;
    cell(c.roomX, 0, c.col, 5) = c.aboveBefore;
    pieza neighbourBefore = 0;
    if (c.neighbourX >= 0) neighbourBefore = cell(c.neighbourX, 1, c.col == 0 ? 20 : 0, c.r) = 0x3000;
    const std::vector<pieza> outsideBefore = piezasOutside(c.roomX, 1);
    key(c.key);
    type(c.digit);
    click(c.col, c.r, c.button);
    EXPECT_EQ(cell(c.roomX, 1, c.col, c.r), c.expected) << std::hex << cell(c.roomX, 1, c.col, c.r);
    if (c.neighbourX >= 0) {
      EXPECT_EQ(cell(c.neighbourX, 1, c.col == 0 ? 20 : 0, c.r), (neighbourBefore & ~15u) | 2);
    } else if (c.r == 0) {
      EXPECT_EQ(cell(c.roomX, 0, c.col, 5), c.aboveExpected);
    } else {
      EXPECT_TRUE(piezasOutside(c.roomX, 1) == outsideBefore) << "a pieza outside the room changed";
    }
  }
}

TEST_F(EditorTest, ADoubleClickInBackgroundModeFillsTheWholeRoom) {
  cell(1, 1, 3, 3) = 2;
  key(KEY_F1 + 7);
  type('4');
  onCell(7, 2, LEFT_DOUBLE);
  onCell(7, 2);
  for (int i = 0; i < ROOM_PIEZAS; i++) ASSERT_EQ(theWorldMap.piezas[roomIndex(1, 1, 0)][i] >> 24, 3u) << i;
  EXPECT_EQ(cell(1, 1, 3, 3), 0x03000002u);
}

TEST_F(EditorTest, SurfaceKeysChangeOnePiezaTheFloorsOrTheWholeRoom) {
  key(KEY_F1);
  cell(1, 1, 2, 2) = 0x1;
  typeAt(2, 2, 'w');
  EXPECT_EQ(cell(1, 1, 2, 2) >> 30, 1u);
  typeAt(2, 2, 'o');
  EXPECT_EQ(cell(1, 1, 2, 2) >> 30, 2u);
  typeAt(2, 2, 'q');
  EXPECT_EQ(cell(1, 1, 2, 2), 0xC0000001u);
  typeAt(2, 2, 'r');
  EXPECT_EQ(cell(1, 1, 2, 2), 0x1u);

  // 'W' in a room without walls: only the floor pieces.
  reset();
  cell(1, 1, 4, 4) = 0x1;
  cell(1, 1, 5, 4) = 0x11;
  typeAt(0, 0, 'W');
  for (int i = 0; i < ROOM_PIEZAS; i++) {
    const pieza p = theWorldMap.piezas[roomIndex(1, 1, 0)][i];
    EXPECT_EQ(p >> 30, (p & 3) == 1 ? 1u : 0u) << i;
  }
  // A pieza over a wall counts as floor; the wall itself stays.
  cell(1, 1, 8, 5) = 0x2;
  cell(1, 1, 9, 5) = 0x3;
  typeAt(0, 0, 'O');
  EXPECT_EQ(cell(1, 1, 8, 4) >> 30, 2u);
  EXPECT_EQ(cell(1, 1, 8, 5), 0x2u);
  EXPECT_EQ(cell(1, 1, 9, 5) >> 30, 0u) << "row 5 has no piece below it";
  typeAt(0, 0, 'R');
  for (int i = 0; i < ROOM_PIEZAS; i++) EXPECT_EQ(theWorldMap.piezas[roomIndex(1, 1, 0)][i] >> 30, 0u);
  typeAt(0, 0, 'M');
  for (const roomRecord& r : theWorldMap.rooms) ASSERT_EQ(r.flags & 12, 12u);
  // On a map that lists the rooms it holds (as a loaded one does), clearing it after 'M' leaves
  // no record behind.
  reset();
  theWorldMap.roomsTracked = 1;
  typeAt(0, 0, 'M');
  clearWorldMap(theWorldMap);
  for (const roomRecord& r : theWorldMap.rooms) ASSERT_EQ(r.flags, 0u);
}

TEST_F(EditorTest, RunsAreNumberedOneToFiveAndAgain) {
  key(KEY_F1);
  type('7');  // 32
  for (int col = 3; col < 9; col++) click(col, 2);
  std::vector<int> numbers;
  for (int col = 3; col < 9; col++) numbers.push_back(int(cell(1, 1, col, 2) >> 5 & 7));
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4, 5, 1}));

  // 2080 from column 20 leftwards: a 32 piece is passed over, a plain pieza ends the run.
  reset();
  cell(1, 1, 20, 3) = 0x820;
  cell(1, 1, 19, 3) = 0x20;
  cell(1, 1, 18, 3) = 0x820;
  cell(1, 1, 17, 3) = 0x800;
  type('9');
  click(16, 3);
  EXPECT_EQ(cell(1, 1, 20, 3) >> 5 & 7, 1u);
  EXPECT_EQ(cell(1, 1, 18, 3) >> 5 & 7, 2u);
  EXPECT_EQ(cell(1, 1, 16, 3) >> 5 & 7, 1u) << "the plain 0x800 pieza at 17 ended the run";
  EXPECT_EQ(cell(1, 1, 16, 3) & 0x800, 0x800u);
  // The right button clears the mark and 0x800.
  click(16, 3, RIGHT);
  EXPECT_EQ(cell(1, 1, 16, 3), 0u);
}

TEST_F(EditorTest, TheCursorTakesTheTopBandAsRowZeroAndEndsTheFrameOutsideTheGrid) {
  key(KEY_F1);
  type('2');
  at(100, 5, LEFT);
  at(100, 5);
  EXPECT_EQ(cell(1, 1, 2, 0), 2u);
  EXPECT_EQ(gEditor.tools.cursor.y, 16);
  // Row 6 and column 21: no painting and no keys.
  cell(1, 1, 2, 5) = 1;
  at(100, 497, LEFT, 'w');
  at(100, 497);
  at(1009, 300, LEFT, 'W');
  at(1009, 300);
  EXPECT_EQ(cell(1, 1, 2, 5), 1u);
  EXPECT_EQ(cell(1, 1, 20, 3), 0u);
  // Mode 4 rounds the cursor to 8 unless shift is held.
  key(KEY_F1 + 5);
  at(101, 203);
  EXPECT_EQ(gEditor.tools.cursor.x, 96);
  EXPECT_EQ(gEditor.tools.cursor.y, 200);
  shift = true;
  at(101, 203);
  EXPECT_EQ(gEditor.tools.cursor.x, 101);
  EXPECT_EQ(gEditor.tools.cursor.y, 203);
}

TEST_F(EditorTest, AnIndexPastThePaletteIsIgnored) {
  key(KEY_F1 + 6);  // four sai types
  type('3');
  EXPECT_EQ(gEditor.tools.paletteIndex, 2);
  type('7');
  EXPECT_EQ(gEditor.tools.paletteIndex, 2);
  // Water offers the fifteen levels that fit bits 12-15, of the twenty pictures.
  key(KEY_F1 + 2);
  EXPECT_EQ(editorPaletteCount(&gEditor.tools), 15);
  // The palette cells: a click chooses.
  key(KEY_F1 + 5);
  pickCell(5);
  EXPECT_EQ(gEditor.tools.paletteIndex, 5);
}

TEST_F(EditorTest, DecorationsAreInsertedMovedFlaggedAndStacked) {
  key(KEY_F1 + 5);
  type('4');
  at(200, 300, LEFT);
  at(200, 300);
  ASSERT_EQ(decos().count, 1);
  EXPECT_EQ(decos().items[0].type, 3);
  EXPECT_EQ(decos().items[0].x, 200);
  EXPECT_EQ(record().flags & ROOM_NO_AUTODECO, ROOM_NO_AUTODECO);
  at(200, 501, LEFT);
  at(200, 501);
  EXPECT_EQ(decos().count, 1) << "below y 500 nothing is placed";

  // Move mode: hover selects, shift keeps the dragged position unrounded.
  type('n');
  at(205, 295);
  EXPECT_EQ(gEditor.tools.selected, 0);
  shift = true;
  at(205, 295, LEFT);
  at(218, 290, LEFT);
  at(218, 290);
  EXPECT_EQ(decos().items[0].x, 213);
  EXPECT_EQ(decos().items[0].y, 291);
  shift = false;
  at(220, 285);
  for (uint32_t c : {'h', 'v', 'm', 'r'}) type(c);
  EXPECT_EQ(decos().items[0].flags, 0xF);
  std::vector<int> groups;
  for (int i = 0; i < 7; i++) {
    type('j');
    groups.push_back(decos().items[0].flags & 0x3F0);
  }
  EXPECT_EQ(groups, (std::vector<int>{0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0}));
  std::vector<int> maxima;
  for (int i = 0; i < 6; i++) {
    type('w');
    maxima.push_back(decos().items[0].flags & 0xF800);
  }
  EXPECT_EQ(maxima, (std::vector<int>{0x800, 0x1000, 0x2000, 0x4000, 0x8000, 0}));

  // A locked type is never selected.
  decos().items[0].type = 9;
  at(220, 285);
  EXPECT_EQ(gEditor.tools.selected, -1);

  // Stacking: A 14 high at B.y - 20 goes to B.y - 12, unless that place is taken.
  reset();
  addDeco(decos(), 400, 300, 0, 10, 0);
  addDeco(decos(), 400, 280, 0, 11, 0);
  at(600, 100);
  EXPECT_EQ(decos().items[1].y, 288);
  addDeco(decos(), 480, 300, 0, 10, 0);
  addDeco(decos(), 480, 280, 0, 11, 0);
  addDeco(decos(), 480, 288, 0, 3, 0);
  at(600, 100);
  EXPECT_EQ(decos().items[3].y, 280);
}

TEST_F(EditorTest, CopyAndPasteOfATypeNeedShiftAndLowerVFlipsOnly) {
  key(KEY_F1 + 5);
  decoTypes.types[2].lighting = 3;
  decoTypes.types[2].offsetX = 7;
  type('3');
  type('C');
  type('6');
  addDeco(decos(), 400, 300, 0, 5, 0);
  type('n');
  at(405, 295);
  type('v');
  EXPECT_EQ(decoTypes.types[5].lighting, 0u) << "'v' pastes nothing";
  EXPECT_EQ(decos().items[0].flags, 2);
  type('V');
  EXPECT_EQ(decoTypes.types[5].lighting, 3u);
  EXPECT_EQ(decoTypes.types[5].offsetX, 7);
  EXPECT_EQ(decos().items[0].flags, 2);
  // 'i' steps the type's lighting, 'o' its lock.
  type('i');
  EXPECT_EQ(decoTypes.types[5].lighting, 4u);
  type('i');
  EXPECT_EQ(decoTypes.types[5].lighting, 0u);
  type('o');
  EXPECT_EQ(decoTypes.types[5].locked, 1u);
}

TEST_F(EditorTest, TheSelectionFollowsTheDecorationItFrames) {
  key(KEY_F1 + 5);
  for (int i = 0; i < 4; i++) addDeco(decos(), 100 + 100 * i, 300, 0, uint16_t(i), 0);
  type('n');
  at(205, 295);
  ASSERT_EQ(gEditor.tools.selected, 1);
  type('f');
  EXPECT_EQ(gEditor.tools.selected, 3);
  EXPECT_EQ(decos().items[3].x, 200);
  type('b');
  EXPECT_EQ(gEditor.tools.selected, 0);
  EXPECT_EQ(decos().items[0].x, 200);
  // A right click removes it and clears the selection.
  at(205, 295, RIGHT);
  EXPECT_EQ(gEditor.tools.selected, -1);
  EXPECT_EQ(decos().count, 3);
  // Shift+0 erases the mine's pieces before the selection: it is cleared, not left past the list.
  reset();
  addDeco(decos(), 100, 300, 0, 99, 0);
  addDeco(decos(), 400, 300, 0, 1, 0);
  at(405, 295);
  ASSERT_EQ(gEditor.tools.selected, 1);
  shift = true;
  frame(413, 295, NONE, 0, KEY_VK + '0');
  shift = false;
  EXPECT_EQ(decos().count, 1);
  EXPECT_EQ(gEditor.tools.selected, -1);
}

TEST_F(EditorTest, AFullDecorationListTakesNothingMore) {
  key(KEY_F1 + 5);
  type('1');
  for (int i = 0; i < DECOMAX; i++) addDeco(decos(), 8 * (i % 100), 100, 0, 0, 0);
  at(200, 300, LEFT);
  at(200, 300);
  EXPECT_EQ(decos().count, DECOMAX);
}

TEST_F(EditorTest, SaisAreInsertedByKindMovedInsideTheRoomAndLit) {
  key(KEY_F1 + 6);
  type('1');
  click(4, 4);
  ASSERT_EQ(placements().count, 1);
  EXPECT_EQ(placements().items[0].type, 0);
  // Another chest type at the same cell replaces it; a lamp (another kind) stays beside it.
  type('4');
  click(4, 4);
  type('3');
  click(4, 4);
  ASSERT_EQ(placements().count, 2);
  EXPECT_EQ(placements().items[0].type, 3);
  EXPECT_EQ(placements().items[1].type, 2);
  // A type without the palette flag becomes index 1.
  type('2');
  EXPECT_EQ(gEditor.tools.paletteIndex, 1);

  // The 65th insert changes nothing.
  reset();
  for (int i = 0; i < PLACEMENT_MAX; i++) addSaiPlacement(placements(), i % 21, i / 21, 2, 0);
  type('1');
  click(10, 5);
  EXPECT_EQ(placements().count, PLACEMENT_MAX);
  EXPECT_EQ(findPlacement(placements(), 10, 5), nullptr);

  // Move: the drag offset grows by the mouse's movement, also when the mouse comes back into the
  // room from far outside it; the placement stays in column 0 and row 5 all the same.
  reset();
  addSaiPlacement(placements(), 1, 2, 0, 0);
  type('n');
  at(60, 2 * 80 + 40);
  ASSERT_EQ(gEditor.tools.selected, 0);
  at(60, 2 * 80 + 40, LEFT);
  at(1300, 2 * 80 + 40, LEFT);  // outside the grid: the frame ends before the drag
  at(100, 2 * 80 + 40, LEFT);   // back in: the offset is -1200
  EXPECT_EQ(placements().items[0].col, 0);
  at(100, -600, LEFT);
  at(100, 490, LEFT);
  at(100, 490);
  EXPECT_EQ(placements().items[0].col, 0);
  EXPECT_EQ(placements().items[0].row, 5);
  at(20, 5 * 80 + 40);
  ASSERT_EQ(gEditor.tools.selected, 0);
  type('b');
  EXPECT_EQ(placements().items[0].state, 2);
  type('b');
  EXPECT_EQ(placements().items[0].state, 0);
  // A right press removes it.
  at(20, 5 * 80 + 40, RIGHT);
  EXPECT_EQ(placements().count, 0);
}

TEST_F(EditorTest, LUsesTheLampsOfTheSimulatedRoomAndModeSixRebuildsItsSais) {
  addSaiPlacement(placements(), 3, 4, 2, 0);
  addSaiPlacement(placements(), 6, 4, 0, 0);
  room* r = getRoom(&rooms, editedRoom.x, editedRoom.y, editedRoom.z);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->sais.count, 2);
  key(KEY_F1 + 6);
  at(500, 100);
  type('l');
  EXPECT_EQ(r->sais.sais[0].state, 1) << "the lamp is lit";
  EXPECT_EQ(r->sais.sais[1].state, 0) << "the chest is not a lamp";
  // A placement added in the map shows in the room's sais by the next frame of mode 6.
  addSaiPlacement(placements(), 9, 4, 3, 0);
  type(0);
  EXPECT_EQ(r->sais.count, 3);
  clearRooms(&rooms);
}

// A wall painted at the edited room's bottom row is the ceiling of the room below, and a floor
// painted on its last column is the first column of the room beside it: the loaded rooms that
// read those piezas take them at once, not only once they are loaded again.
TEST_F(EditorTest, PaintingReachesTheLoadedRoomsThatReadTheEdgePiezas) {
  room* below = getRoom(&rooms, 1, 2, 0);
  room* right = getRoom(&rooms, 2, 1, 0);
  ASSERT_NE(below, nullptr);
  ASSERT_NE(right, nullptr);
  ASSERT_EQ(tileAt(below->terrain, 3 * 4 + 1, 0), 0);
  type('2');  // a wall
  click(4, 5);
  ASSERT_EQ(cell(1, 1, 4, 5) & 15, 2u);
  EXPECT_NE(tileAt(below->terrain, 3 * 4 + 1, 0), 0) << "the ceiling of the room below";
  type('1');  // a floor on the last column: the room beside it stands on it too
  click(20, 3);
  EXPECT_EQ(cell(2, 1, 0, 3) & 15, 1u);
  EXPECT_EQ(piezaKind(right->terrain.piezas[0 * ROOM_ROWS + 3]), PIEZA_FLOOR);
  clearRooms(&rooms);
}

// A room painted from nothing starts without the darkness layer, so that every piece painted
// into it shows, and in lamp group 1; a room that already held pieces keeps its settings.
TEST_F(EditorTest, ARoomPaintedFromNothingShowsItsPieces) {
  ASSERT_EQ(record().noStaticLight, 0);
  click(3, 4);
  EXPECT_EQ(record().noStaticLight, 1);
  EXPECT_NE(record().flags & ROOM_NO_AUTODECO, 0u) << "furnished by hand only";
  // The lamp group the map's reader gives a room while the map is edited: the map saved, opened
  // for editing again and saved holds the same bytes.
  EXPECT_EQ(record().lampGroup, 1);
  editedRoom = {2, 1, 0};
  cell(2, 1, 0, 0) = PIEZA_WALL;
  click(3, 4);
  EXPECT_EQ(record().noStaticLight, 0);
  EXPECT_EQ(record().flags & ROOM_NO_AUTODECO, 0u);
}

// While a map is edited, a room loaded with nothing in it is not dressed with decorations of
// its own: the one with a floor is.
TEST_F(EditorTest, AnEmptyRoomLoadedWhileEditingIsLeftToTheMapMaker) {
  const uint32_t keptEdit = editModeWorld;
  editModeWorld = 1;
  for (int c = 0; c < ROOM_COLS; c++) cell(5, 5, c, 4) = PIEZA_FLOOR;
  ASSERT_NE(getRoom(&rooms, 4, 5, 0), nullptr);
  ASSERT_NE(getRoom(&rooms, 5, 5, 0), nullptr);
  EXPECT_NE(theWorldMap.rooms[roomIndex(4, 5, 0)].flags & ROOM_NO_AUTODECO, 0u);
  EXPECT_EQ(theWorldMap.rooms[roomIndex(4, 5, 0)].noStaticLight, 1);
  EXPECT_EQ(theWorldMap.rooms[roomIndex(5, 5, 0)].flags & ROOM_NO_AUTODECO, 0u);
  clearRooms(&rooms);
  editModeWorld = keptEdit;
}

// A ladder painted up from the floor piece the body stands on is climbed from there at once: the
// simulated room and the view's room (whose terrain the local body's own movement reads) both
// take its ladder tiles, as the sample world's ladders of floor and ladder pieces have them.
TEST_F(EditorTest, ALadderPaintedOnAFloorIsClimbableAtOnceInTheRoomAndTheView) {
  for (int c = 0; c < ROOM_COLS; c++) {
    cell(1, 1, c, 4) = PIEZA_FLOOR;
    cell(1, 1, c, 5) = PIEZA_WALL;
  }
  room* r = getRoom(&rooms, 1, 1, 0);
  ASSERT_NE(r, nullptr);
  const roomDisplay keptDisplay = theRoomDisplay;
  theRoomDisplay.valid = 1;
  theRoomDisplay.x = 1, theRoomDisplay.y = 1, theRoomDisplay.z = 0;
  gEditor.shownX = 1, gEditor.shownY = 1, gEditor.shownZ = 0;
  copyRoomFromMap(theWorldMap, 1, 1, 0, theRoomDisplay.terrain);
  // Where a body standing on the floor in column 3 looks for a ladder when Up is pressed.
  auto climbable = [](const roomTerrain& t) {
    const int x = 3 * 48 + 24, y = 400;
    return ladderTileAt(t, (x - 4) >> 4, (y - 1) >> 4) || ladderTileAt(t, (x + 4) >> 4, (y - 1) >> 4);
  };
  ASSERT_FALSE(climbable(r->terrain));
  key(KEY_F1);
  type('3');
  for (int row = 0; row <= 4; row++) click(3, row);
  EXPECT_EQ(cell(1, 1, 3, 4) & 31, uint32_t(PIEZA_FLOOR | PIEZA_LADDER));
  EXPECT_TRUE(climbable(r->terrain)) << "the simulated room";
  EXPECT_TRUE(climbable(theRoomDisplay.terrain)) << "the view's room";
  theRoomDisplay = keptDisplay;
  clearRooms(&rooms);
}

TEST_F(EditorTest, AContentThatNamesNoItemTypeBecomesZero) {
  saiPlacement* s = addSaiPlacement(placements(), 5, 5, 0, 0);
  s->param = 987654;
  s->count = 3;
  key(KEY_F1 + 6);
  at(500, 100);
  EXPECT_EQ(placements().items[0].param, 0);
  EXPECT_EQ(placements().items[0].count, 3);
}

TEST_F(EditorTest, RoomSettingsStepAndToggle) {
  key(KEY_F1);
  std::vector<int> tilesets, music;
  for (int i = 0; i < 6; i++) {
    type('t');
    tilesets.push_back(record().tileset);
  }
  EXPECT_EQ(tilesets, (std::vector<int>{1, 2, 3, 4, 0, 1}));
  for (int i = 0; i < 21; i++) {
    type('m');
    music.push_back(record().music);
  }
  EXPECT_EQ(music.front(), 1);
  EXPECT_EQ(music[18], 19);
  EXPECT_EQ(music[19], 0);
  type('h');
  EXPECT_EQ(record().flags & ROOM_NO_AUTODECO, ROOM_NO_AUTODECO);
  type('h');
  EXPECT_EQ(record().flags & ROOM_NO_AUTODECO, 0u);
  shift = true;
  for (int k : {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT}) key(k);
  EXPECT_EQ(std::vector<int>(record().connections, record().connections + 4), (std::vector<int>{1, 1, 1, 1}));
  key(KEY_LEFT);
  EXPECT_EQ(record().connections[2], 0);
  shift = false;
  key(KEY_UP);
  EXPECT_EQ(record().connections[0], 1) << "the arrows without shift toggle nothing";
  // The overscroll arrows: the panel's view is 300 x 1080 over the right 300 pixels; its up
  // arrow stands at (50, 620).
  const float x = 1024 - 300 + 50, y = 620.0f * 768 / 1080 + 0.5f;
  frame(x, y, LEFT);
  frame(x, y);
  EXPECT_EQ(record().flags & 0x800, 0x800u);
  EXPECT_EQ(cell(1, 1, 15, 5), 0u) << "the arrow's click paints nothing under the panel";
  frame(x, y, LEFT);
  EXPECT_EQ(record().flags & 0x800, 0u);
}

TEST_F(EditorTest, EOnlyStartsTheEditorInAnEditingWorldWithNoMenuOrChatOpen) {
  gEditor.running = 0;
  const uint32_t keptEdit = editModeWorld, keptValid = theRoomDisplay.valid;
  const int keptX = theRoomDisplay.x;
  editModeWorld = 0;
  theRoomDisplay.valid = 1;
  theRoomDisplay.x = 4;
  type('e');
  EXPECT_EQ(gEditor.running, 0u);
  editModeWorld = 1;
  theGameView.chatOpen = 1;
  type('e');
  EXPECT_EQ(gEditor.running, 0u);
  theGameView.chatOpen = 0;
  type('e');
  EXPECT_EQ(gEditor.running, 1u);
  EXPECT_EQ(editedRoom.x, 4);
  type('e');
  EXPECT_EQ(gEditor.running, 0u);
  editModeWorld = keptEdit;
  theRoomDisplay.valid = keptValid;
  theRoomDisplay.x = keptX;
}


// The hero's room changing under the editor (a death sending it back to its start, a walk
// through an edge) takes the editor along: it never paints a room the view does not show.
TEST_F(EditorTest, TheEditedRoomFollowsTheRoomTheViewShows) {
  const uint32_t keptEdit = editModeWorld, keptValid = theRoomDisplay.valid;
  const int keptX = theRoomDisplay.x, keptY = theRoomDisplay.y, keptZ = theRoomDisplay.z;
  gEditor.running = 0;
  editModeWorld = 1;
  theRoomDisplay.valid = 1;
  theRoomDisplay.x = 3, theRoomDisplay.y = 4, theRoomDisplay.z = 0;
  type('e');
  ASSERT_EQ(gEditor.running, 1u);
  click(2, 2);
  EXPECT_EQ(cell(3, 4, 2, 2), 1u);
  theRoomDisplay.x = 6, theRoomDisplay.y = 7;
  click(5, 2);
  EXPECT_EQ((std::vector<int>{editedRoom.x, editedRoom.y, editedRoom.z}), (std::vector<int>{6, 7, 0}));
  EXPECT_EQ(cell(6, 7, 5, 2), 1u);
  EXPECT_EQ(cell(3, 4, 5, 2), 0u) << "painted in the room no longer shown";
  editModeWorld = keptEdit;
  theRoomDisplay.valid = keptValid;
  theRoomDisplay.x = keptX, theRoomDisplay.y = keptY, theRoomDisplay.z = keptZ;
}
}  // namespace

// ---- creatures, places, lifts, the room, the overview and the content panel ----

namespace {

// Three creature types without pictures: each is a 30 x 30 box.
struct EditorPlacesTest : EditorTest {
  std::unique_ptr<t_bichoTypes> keptTypes = std::make_unique<t_bichoTypes>();
  t_idb* keptLifts = nullptr;
  FakeImages lifts{3, 96, 16};
  void SetUp() override {
    EditorTest::SetUp();
    *keptTypes = bichoTypes;
    std::memset(&bichoTypes, 0, sizeof bichoTypes);
    for (int i = 0; i < 3; i++) {
      std::snprintf(bichoTypes.records[i].name, BICHO_NAME_SIZE, "bicho %d", i);
      bichoTypes.records[i].imageSet = -1;
    }
    bichoTypes.count = 3;
    keptLifts = liftsImages;
    liftsImages = &lifts.db;
    editorOverview = {0, 1, 0, -1, -1, 0, 0};
    editorItemPanel = {};
  }
  void TearDown() override {
    editorOverview = {0, 1, 0, -1, -1, 0, 0};
    editorItemPanel = {};
    bichoTypes = *keptTypes;
    liftsImages = keptLifts;
    EditorTest::TearDown();
  }
  static bichoPlacementList& creatures() { return theWorldMap.bichos[roomIndex(editedRoom.x, editedRoom.y, editedRoom.z)]; }
};

}  // namespace

TEST_F(EditorPlacesTest, PlacesAreMarkedByTheirPaletteAndStartMarkersAndTheFirstPlaceStayUnique) {
  struct row {
    const char* what;
    int cellIndex;  // palette cell: code cellIndex + 1
    bool unique;    // an earlier place of the code elsewhere is cleared
  };
  const row rows[] = {{"the first place", 0, true}, {"start marker 150", 149, true}, {"lift stop 166", 165, false}};
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    reset();
    const int code = c.cellIndex + 1;
    cell(3, 1, 4, 4) = withPiezaCode(PIEZA_FLOOR, code);
    rebuildLocations(theWorldMap);
    key(KEY_F1 + 3);
    pickCell(c.cellIndex);
    EXPECT_EQ(gEditor.tools.flagValue, uint32_t(code) << 16);
    click(6, 4);
    EXPECT_EQ(piezaCodeOf(cell(1, 1, 6, 4)), code);
    EXPECT_EQ(cell(1, 1, 6, 4) & 0xFF00FFFFu, 0u) << "only the code bits change";
    EXPECT_EQ(piezaCodeOf(cell(3, 1, 4, 4)), c.unique ? 0 : code);
    int x, y, z, col, r;
    ASSERT_TRUE(findLocation(code, &x, &y, &z, &col, &r, 0));
    if (c.unique) EXPECT_EQ((std::vector<int>{x, y, col, r}), (std::vector<int>{1, 1, 6, 4}));
    // The right button clears it again.
    click(6, 4, RIGHT);
    EXPECT_EQ(piezaCodeOf(cell(1, 1, 6, 4)), 0);
  }
}

TEST_F(EditorPlacesTest, CreaturesAreInsertedOnTheFloorLineMovedTurnedDisabledAndRemoved) {
  key(KEY_F1 + 1);
  EXPECT_EQ(gEditor.tools.mode, EDITOR_MONSTERS);
  pickCell(2);
  EXPECT_EQ(gEditor.tools.paletteIndex, 2);
  // Room point (203, 350): x down to 200, the picture's bottom on the floor line 400.
  at(203, 350, LEFT);
  at(203, 350);
  ASSERT_EQ(creatures().count, 1);
  EXPECT_EQ(creatures().items[0].x, 200);
  EXPECT_EQ(creatures().items[0].y, 400);
  EXPECT_EQ(creatures().items[0].type, 2);
  EXPECT_EQ(bichoTypes.records[2].intParam128, 1);
  // Above y 500 nothing is placed.
  at(300, 505, LEFT);
  at(300, 505);
  EXPECT_EQ(creatures().count, 1);
  // Move mode: the drag takes it 100 units right and a row up.
  type('n');
  at(200, 385);
  at(200, 385, LEFT);
  at(300, 305, LEFT);
  at(300, 305);
  EXPECT_EQ(creatures().items[0].x, 296);
  EXPECT_EQ(creatures().items[0].y, 320);
  at(296, 305, NONE, 'r');
  at(296, 305, NONE, 'd');
  EXPECT_EQ(creatures().items[0].param, 0x11);
  at(296, 305, NONE, 'r');
  EXPECT_EQ(creatures().items[0].param, 0x10);
  // 'k' asks for the dialog line; the number accepted becomes the placement's.
  at(296, 305, NONE, 'k');
  ASSERT_EQ(popupManager.count, 1);
  ASSERT_EQ(popupManager.records[0].action, EDITOR_DIALOG_LINE_ACTION);
  wcopy(popupManager.records[0].inputBuffer, popupManager.records[0].inputSize, u"12");
  closeAllPopups(&popupManager);
  popupManager.results[EDITOR_DIALOG_LINE_ACTION] = POPUP_OK;
  at(296, 305);
  EXPECT_EQ(creatures().items[0].flags, 12);
  at(296, 305, RIGHT);
  EXPECT_EQ(creatures().count, 0);
  EXPECT_EQ(bichoTypes.records[2].intParam128, 0);
}

TEST_F(EditorPlacesTest, LiftsAreAddedReplacedAndRemovedAtTheCursorUpToSixteen) {
  theWorldMap.liftCount = 0;
  key(KEY_F1 + 4);
  EXPECT_EQ(gEditor.tools.mode, EDITOR_LIFTS);
  // Rows of 48 x 80 cells lie 80 apart: the first row's cells are not covered by the second's.
  int x0, y0, w0, h0, x1, y1, w1, h1;
  ASSERT_TRUE(editorPaletteCell(&gEditor.tools, 0, &x0, &y0, &w0, &h0));
  lifts.images.resize(30, lifts.images[0]);
  lifts.db.imgs.list = lifts.images.data();
  lifts.db.imgs.count = 30;
  ASSERT_TRUE(editorPaletteCell(&gEditor.tools, 21, &x1, &y1, &w1, &h1));
  EXPECT_EQ(y1 - y0, 80);
  lifts.db.imgs.count = 3;
  pickCell(1);
  click(8, 2);
  ASSERT_EQ(theWorldMap.liftCount, 1);
  const liftDef& d = theWorldMap.lifts[0];
  EXPECT_EQ((std::vector<int>{d.kind, d.x, d.y, d.roomX, d.roomY, d.roomZ}), (std::vector<int>{1, 384, 176, 1, 1, 0}));
  // The room's column gets it as a lift at once.
  ASSERT_EQ(rooms.lifts.count, 1);
  // Again on the same piece: the old one goes, the new one takes its place.
  click(8, 2);
  EXPECT_EQ(theWorldMap.liftCount, 1);
  click(8, 2, RIGHT);
  EXPECT_EQ(theWorldMap.liftCount, 0);
  for (int i = 0; i < 18; i++) click(i, 1);
  EXPECT_EQ(theWorldMap.liftCount, LIFT_DEF_MAX);
  clearLiftList(&rooms.lifts);
  theWorldMap.liftCount = 0;
}

TEST_F(EditorPlacesTest, TheRoomModeStepsMusicLightBackgroundAndStyle) {
  key(KEY_F1 + 8);
  EXPECT_EQ(gEditor.tools.mode, EDITOR_ROOM);
  record().music = 19;
  typeAt(3, 3, 'm');
  EXPECT_EQ(record().music, 0);
  typeAt(3, 3, 'M');
  EXPECT_EQ(record().music, 19);
  typeAt(3, 3, 'k');
  EXPECT_EQ(record().noStaticLight, 1);
  typeAt(3, 3, 'l');
  EXPECT_EQ(record().lampGroup, 1);
  typeAt(3, 3, 's');
  EXPECT_EQ(record().autodeco, 1);
  cell(1, 1, 2, 2) = 2;
  typeAt(3, 3, 'b');
  for (int col : {0, 2, 20}) EXPECT_EQ(cell(1, 1, col, 2) >> 24, 1u);
  EXPECT_EQ(cell(1, 1, 2, 2) & 0xFFFFFF, 2u);
  // Clicks in this mode paint nothing.
  click(5, 3);
  EXPECT_EQ(cell(1, 1, 5, 3) & 0xFFFF, 0u);
}

TEST_F(EditorPlacesTest, TheOverviewChoosesTheEditedRoomAndCopiesRooms) {
  cell(1, 1, 4, 4) = 2;
  addDeco(decos(), 100, 200, 0, 3, 0);
  addBichoPlacement(theWorldMap.bichos[roomIndex(1, 1, 0)], 120, 400, 1, 0);
  key(KEY_F1 + 9);
  ASSERT_TRUE(editorOverview.open);
  // Zoom 3 around room (1, 1): cells of 336 x 160, room (1, 1) in the middle.
  frame(8 + 336 + 100, 160 + 80, NONE, 'c');
  frame(8 + 672 + 100, 160 + 80, NONE, 'v');  // onto room (2, 1)
  EXPECT_EQ(cell(2, 1, 4, 4), 2u);
  EXPECT_EQ(theWorldMap.decos[roomIndex(2, 1, 0)].count, 1);
  EXPECT_EQ(theWorldMap.bichos[roomIndex(2, 1, 0)].count, 1);
  EXPECT_NE(theWorldMap.bichos[roomIndex(2, 1, 0)].items, theWorldMap.bichos[roomIndex(1, 1, 0)].items);
  // A click on room (2, 2) makes it the edited room; the held button paints nothing there.
  frame(8 + 672 + 100, 320 + 80, LEFT);
  EXPECT_FALSE(editorOverview.open);
  EXPECT_EQ((std::vector<int>{editedRoom.x, editedRoom.y, editedRoom.z}), (std::vector<int>{2, 2, 0}));
  frame(8 + 100, 100, LEFT);
  EXPECT_EQ(cell(2, 2, 2, 1), 0u);
  // Rooms outside the map are never chosen: at zoom 3 round room (0, 0) the top left cell is
  // room (-1, -1).
  editedRoom = {0, 0, 0};
  key(KEY_F1 + 9);
  frame(8 + 100, 100, LEFT);
  EXPECT_TRUE(editorOverview.open);
  EXPECT_FALSE(copyMapRoom(0, 0, 0, 16, 0, 0));
}

TEST_F(EditorPlacesTest, TheContentPanelWritesTheClickedItemIntoTheSelectedChest) {
  std::unique_ptr<t_itemTypes> keptItems = std::make_unique<t_itemTypes>();
  *keptItems = itemTypes;
  std::memset(itemTypes.records, 0, sizeof itemTypes.records);
  struct { int id, subtype, classWord; const char* name; } items[] = {
      {7001, 1, 1, "espada"}, {7002, 26, 0, "pocion"}, {7003, 26, 0, "pocion grande"}, {7004, 0, 512, "anillo"}};
  for (int i = 0; i < 4; i++) {
    itemTypes.records[i].id = items[i].id;
    itemTypes.records[i].subtype = items[i].subtype;
    itemTypes.records[i].classWord = items[i].classWord;
    std::snprintf(itemTypes.records[i].name, sizeof itemTypes.records[i].name, "%s", items[i].name);
  }
  itemTypes.count = 4;
  EXPECT_TRUE(itemInPanelCategory(1, 14));
  EXPECT_FALSE(itemInPanelCategory(0, 14));
  EXPECT_TRUE(itemInPanelCategory(3, 15));
  EXPECT_TRUE(itemInPanelCategory(0, 0));
  key(KEY_F1 + 6);
  click(5, 3);
  ASSERT_EQ(placements().count, 1);
  type('n');
  onCell(5, 3);
  typeAt(5, 3, 'c');
  ASSERT_TRUE(editorItemPanel.open);
  // The potions are listed: the second line is "pocion grande".
  frame(100, 40 + 16 + 8, LEFT);
  EXPECT_FALSE(editorItemPanel.open);
  // The button still down after the panel closed drags nothing.
  frame(100, 40 + 16 + 8, LEFT);
  frame(100, 40 + 16 + 8);
  EXPECT_EQ((std::vector<int>{placements().items[0].col, placements().items[0].row}), (std::vector<int>{5, 3}));
  EXPECT_EQ(placements().items[0].param, 7003);
  EXPECT_EQ(placements().items[0].count, 1);
  itemTypes = *keptItems;
}
