// The world-map screen: opening and closing, the selection, the notes, the editing half and the
// picture as the sprites it puts (captured), on small fixture masks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/alloc.h"
#include "engine/platform/input.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "game/rules/characters/players.h"
#include "game/rules/characters/prota.h"
#include "game/rules/characters/quest_types.h"
#include "game/session/editors/editor.h"
#include "game/session/hud/hud_services.h"
#include "game/session/menus/main_menu.h"
#include "game/rules/characters/mp_records.h"
#include "game/session/shell/controls.h"
#include "game/session/shell/game_view.h"
#include "game/session/shell/resources.h"
#include "game/session/hud/map_screen.h"
#include "game/rules/world/room_cache.h"
#include "tests/common/sample_content.h"
#include "tests/common/test_support.h"
#include "tools/common/idb_writer.h"

namespace {

// Tests look images up by index as high as 184, so MISC_COUNT must stay above that. FACE_COUNT
// must stay below 99, the avatar one test uses as a missing face.
constexpr int MISC_COUNT = 200, FACE_COUNT = 4;
// Centre of a tile in screen pixels, on a pitch of 50 across and 27 down: room (3, 4) is centred
// at (250, 148).
int tileX(int x) { return 50 * (x + 2); }
int tileY(int y) { return 27 * y + 40; }
// Returns a reference into the level 0 map, so assigning to its fields sets up the room in place.
roomRecord& record(int x, int y) { return theWorldMap.rooms[roomIndex(x, y, 0)]; }
// Rounds rather than truncates, so a channel stored as byte / 255 comes back as the same byte
// despite float error.
uint32_t unit(float c) { return uint32_t(std::lround(c * 255)); }

// A captured sprite reduced to what the tests compare. Transparency is one minus the first
// corner's opacity, so 0 is fully opaque.
struct Shot {
  int image;  // misc image, or 1000 + face
  float x, y, scale, transparency, angle;
  // 0xRRGGBB, clockwise from the top left: the seam checks find the left neighbour's colour in
  // corners 0 and 3, and the upper neighbour's in 0 and 1.
  uint32_t corner[4];
  // Enough for sprites of one colour; a seam blends two colours and has to be checked corner by
  // corner.
  uint32_t colour() const { return corner[0]; }
};

// What the screen needs of the process, reset around each test; the image databases are small
// fixtures of plain images.
struct MapScreenBase : ::testing::Test {
  TempWorkDir dir;
  t_idb misc{}, faces{};
  // Member initialisers run at construction, before SetUp redirects the globals, so these two hold
  // the process's own databases.
  t_idb* savedMisc = miscImages;
  t_idb* savedFaces = facesImages;
  t_mapScreen* screen = &theGameView.mapScreen;
  // Owned by the fixture; spriteCaptureList merely borrows it while draw() runs.
  std::unique_ptr<t_spriteCapture> capture = std::make_unique<t_spriteCapture>();

  // A failed ASSERT here returns from this function and makes gtest skip the test body, but
  // TearDown still runs.
  void SetUp() override {
    t_idbSource src;
    // The 64 bytes are 4 by 4 pixels of 4 bytes, all 255.
    src.addTexture(4, 4, 4, std::vector<uint8_t>(64, 255));
    // The images are identical in content, so draw() tells them apart by their address in the
    // database, not by their pixels.
    for (int i = 0; i < MISC_COUNT; i++) src.addImage(0, 0, 0, 4, 4);
    ASSERT_TRUE(writeIdbFile("misc.idb", src, false));
    ASSERT_EQ(misc.open("misc.idb", false, false), 1);
    t_idbSource faceSrc;
    faceSrc.addTexture(4, 4, 4, std::vector<uint8_t>(64, 255));
    for (int i = 0; i < FACE_COUNT; i++) faceSrc.addImage(0, 0, 0, 4, 4);
    ASSERT_TRUE(writeIdbFile("faces.idb", faceSrc, false));
    ASSERT_EQ(faces.open("faces.idb", false, false), 1);
    miscImages = &misc;
    facesImages = &faces;
    resetGlobals();
  }
  void TearDown() override {
    // The capture buffer dies with the fixture, so the global must not keep pointing at it.
    spriteCaptureList = nullptr;
    // The view is freed before resetGlobals initialises it again, while it still holds what the
    // test put in it, such as map notes.
    freeGameView(&theGameView);
    resetGlobals();
    // The globals go back to the saved databases before the fixtures are freed, so they do not
    // point at freed images.
    miscImages = savedMisc;
    facesImages = savedFaces;
    misc.free(true);
    faces.free(true);
  }
  // Also called in the middle of a test to start a case afresh. It does not touch the character
  // count or the world map; the MapScreen fixture handles those.
  void resetGlobals() {
    gameMode = 0;
    editModeWorld = 0;
    mainMenu.customMapEditing = 0;
    mapScreenBlocked = 0;
    mapScreenHint = 1;
    gEditor.running = 0;
    viewMenuOpen = 0;
    chatOpen = 0;
    std::memset(&gameControls, 0, sizeof gameControls);
    // This clears the blocked flag and the held keys too, so mouseAt has to be called again after
    // a reset.
    std::memset(&inputState, 0, sizeof inputState);
    initGameView(&theGameView);
    theRoomDisplay.valid = 0;
    theRoomDisplay.x = theRoomDisplay.y = theRoomDisplay.z = 0;
  }

  void visit(int x, int y, bool explored = true) {
    // Bit x of row y stands for room (x, y): visit(3, 4) sets bit 3, value 8, in row 4.
    theGameView.controller.visitedRows[y] |= 1u << x;
    if (explored) theGameView.controller.litLampRows[y] |= 1u << x;
    // The screen keeps its own copy of both masks. Tests that set open directly skip the opening
    // code, so the copy is filled here as well.
    screen->visited[y] = theGameView.controller.visitedRows[y];
    screen->explored[y] = theGameView.controller.litLampRows[y];
  }
  // Moves the mouse and nothing more. The selection is worked out while the map is drawn, so a
  // test calls draw() between this and a click.
  void mouseAt(int x, int y) {
    inputState.blocked = 1;  // the view leaves the mouse where the test put it
    inputState.mouse.x = x;
    inputState.mouse.y = y;
  }
  // One frame of the screen's input with the given key and mouse edges.
  void frame(bool mapKey = false, bool click = false, uint32_t typed = 0, bool enter = false) {
    gameControls.mapKey = mapKey;
    inputState.mouse.leftPressed = click;
    inputState.pressed[KEY_CHAR] = typed;
    inputState.pressed[KEY_ENTER] = enter;
    updateMapScreen(screen);
    // Presses last one frame, so they are cleared for the next call. Held keys are left alone: a
    // test that holds Escape must release it itself.
    gameControls.mapKey = 0;
    inputState.mouse.leftPressed = 0;
    inputState.pressed[KEY_CHAR] = inputState.pressed[KEY_ENTER] = 0;
  }

  // Draws one frame and returns its misc and face sprites in drawing order. Drawing also updates
  // selX and selY from the mouse, so some tests call this for that effect alone.
  std::vector<Shot> draw() {
    capture->count = 0;
    spriteCaptureList = capture.get();
    drawMapScreen(screen);
    spriteCaptureList = nullptr;
    std::vector<Shot> shots;
    for (int i = 0; i < capture->count; i++) {
      const t_sprite& s = capture->sprites[i];
      // Stays -1 until a database image matches by address; the loop conditions stop both searches
      // at the first match.
      int image = -1;
      for (int k = 0; k < MISC_COUNT && image < 0; k++)
        if (s.idb == &misc && s.image == misc.getImage(k)) image = k;
      for (int k = 0; k < FACE_COUNT && image < 0; k++)
        if (s.idb == &faces && s.image == faces.getImage(k)) image = 1000 + k;
      if (image < 0) continue;  // text
      Shot shot{image, s.x, s.y, s.scaleX, 1 - s.opacity[0], s.angle, {}};
      // Packs red, green and blue from the high byte down: 1, 0.5 and 0 give 0xFF8000, since 127.5
      // rounds up to 128.
      for (int c = 0; c < 4; c++) shot.corner[c] = unit(s.colorR[c]) << 16 | unit(s.colorG[c]) << 8 | unit(s.colorB[c]);
      shots.push_back(shot);
    }
    return shots;
  }
  // Copies the matches in drawing order, so the result outlives the list it came from.
  static std::vector<Shot> of(const std::vector<Shot>& shots, int image) {
    std::vector<Shot> out;
    for (const Shot& s : shots)
      if (s.image == image) out.push_back(s);
    return out;
  }
  // Returns the first match within 0.01 of the point, or null. The pointer leads into the given
  // vector, so assigning a new draw() to that vector invalidates it.
  static const Shot* at(const std::vector<Shot>& shots, int image, float x, float y) {
    for (const Shot& s : shots)
      if (s.image == image && std::fabs(s.x - x) < 0.01f && std::fabs(s.y - y) < 0.01f) return &s;
    return nullptr;
  }
};

// Adds an empty world map and a single character, since with two characters outside multiplayer
// the map key does not open the screen.
struct MapScreen : MapScreenBase {
  int savedProtas = protas.count;
  void SetUp() override {
    MapScreenBase::SetUp();
    clearWorldMap(theWorldMap);
    protas.count = 1;
  }
  void TearDown() override {
    protas.count = savedProtas;
    clearWorldMap(theWorldMap);
    MapScreenBase::TearDown();
  }
};

TEST_F(MapScreen, TheMapKeyOpensUnlessABlockerHoldsIt) {
  struct Case {
    const char* what;
    // Captureless lambdas convert to plain function pointers, so the blockers can change globals
    // but not test locals.
    void (*block)();
    bool opens;
  } cases[] = {
      {"nothing", [] {}, true},
      {"map-blocking flag", [] { mapScreenBlocked = 1; }, false},
      {"two characters", [] { protas.count = 2; }, false},
      {"the editor", [] { gEditor.running = 1; }, false},
      {"a menu page", [] { viewMenuOpen = 1; }, false},
      {"the chat", [] { chatOpen = 1; }, false},
      {"two characters in multiplayer", [] { protas.count = 2, gameMode = 1; }, true},
  };
  for (const Case& c : cases) {
    // Undoes the previous case's blocker. The character count is set by hand because resetGlobals
    // leaves it alone.
    resetGlobals();
    protas.count = 1;
    // Stale values on purpose: opening must clear the selection to -1 and end note editing, which
    // fresh zeroes could not fully show.
    screen->selX = screen->selY = 3;
    screen->noteEditing = 1;
    c.block();
    frame(true);
    EXPECT_EQ(screen->open, c.opens ? 1 : 0) << c.what;
    EXPECT_EQ(mapScreenOpen, c.opens ? 1u : 0u) << c.what;
    if (c.opens) {
      EXPECT_EQ(screen->selX, -1) << c.what;
      EXPECT_EQ(screen->selY, -1) << c.what;
      EXPECT_EQ(screen->noteEditing, 0) << c.what;
    }
  }
  // The counterpart to the first case: nothing blocks, but without the key the screen stays shut.
  resetGlobals();
  protas.count = 1;
  frame(false);
  EXPECT_EQ(screen->open, 0) << "no key";
}

TEST_F(MapScreen, TheMapKeyOrAHeldEscapeClosesItButNotWhileANoteIsEdited) {
  frame(true);
  ASSERT_EQ(screen->open, 1);
  frame();
  EXPECT_EQ(screen->open, 1) << "no key";
  frame(true);
  EXPECT_EQ(screen->open, 0);
  EXPECT_EQ(mapScreenOpen, 0u);

  frame(true);
  // Set in held, which frame() does not clear, so Escape stays down until the test releases it.
  inputState.held[KEY_ESCAPE] = 1;
  frame();
  EXPECT_EQ(screen->open, 0) << "escape held";
  inputState.held[KEY_ESCAPE] = 0;

  frame(true);
  // Both ways of closing are offered in the same frame, and the open chat must hold back both.
  chatOpen = 1;
  inputState.held[KEY_ESCAPE] = 1;
  frame(true);
  EXPECT_EQ(screen->open, 1) << "the chat takes the keys";
  chatOpen = 0;

  // Escape is still held from the chat step, so the next frame again offers both ways of closing;
  // this time the note alone keeps the screen open.
  screen->noteEditing = 1;
  screen->selX = screen->selY = 2;
  frame(true);
  EXPECT_EQ(screen->open, 1) << "a note is being edited";
  EXPECT_EQ(mapScreenState, 1u);
}

TEST_F(MapScreen, TheSelectionLiesStrictlyInsideTheTile) {
  visit(3, 4);
  screen->open = 1;
  const int X = tileX(3), Y = tileY(4);
  struct Case {
    // The offset must be under 25 across and under 13 down. With tiles 50 apart, 25 is the border
    // between two columns, and a point on it selects neither; -1 means no selection.
    int dx, dy;
    bool selects;
  } cases[] = {{0, 0, true},    {24, 0, true},   {-24, 0, true}, {25, 0, false}, {-25, 0, false},
               {0, 12, true},   {0, -12, true},  {0, 13, false}, {0, -13, false}, {24, 12, true}};
  for (const Case& c : cases) {
    mouseAt(X + c.dx, Y + c.dy);
    draw();
    EXPECT_EQ(screen->selX, c.selects ? 3 : -1) << c.dx << "," << c.dy;
    EXPECT_EQ(screen->selY, c.selects ? 4 : -1) << c.dx << "," << c.dy;
  }
}

TEST_F(MapScreen, AClickEditsTheRoomsNoteAndEnterStoresOrRemovesIt) {
  visit(3, 4);
  frame(true);
  mouseAt(tileX(3), tileY(4));
  // Must follow the opening frame, because opening resets the selection to -1.
  draw();
  ASSERT_EQ(screen->selX, 3);
  // Notes are indexed by x times MAP_NOTE_COLS plus y. Taking a reference to the slot lets the
  // later checks see it replaced or set to null by the screen.
  wchar*& note = theGameView.mapNotes[MAP_NOTE_COLS * 3 + 4];
  // Allocated from the counted allocator because the screen will free this block when the note is
  // replaced.
  note = pallocArray<wchar>(8, "test note");
  wcopy(note, 8, u"old");

  frame(false, true);
  EXPECT_EQ(screen->noteEditing, 1);
  EXPECT_EQ(mapScreenState, 1u);
  EXPECT_EQ(screen->noteEditor.open, 1);
  EXPECT_EQ(screen->noteEditor.pageType, MAP_NOTE_PAGE);
  EXPECT_EQ(std::u16string(screen->noteEditor.text), u"old");
  EXPECT_EQ(screen->noteEditor.afterPages, 3);

  // A text replaces the note; the old block is freed.
  int blocks = allocStats().count;
  wcopy(screen->noteEditor.text, MENIG_TEXT_FIELD_MAX + 1, u"Rats below");
  frame(false, false, 0, true);
  EXPECT_EQ(screen->noteEditing, 0);
  EXPECT_EQ(mapScreenState, 0u);
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(std::u16string(note), u"Rats below");
  // The label shows that the screen allocated this block; the test's own block was labelled "test
  // note".
  EXPECT_NE(std::strstr(allocLabel(note), "nota mapa"), nullptr);
  // One block freed and one allocated leave the count unchanged; keeping the old note would make
  // it blocks + 1.
  EXPECT_EQ(allocStats().count, blocks);

  // An empty field removes it.
  frame(false, true);
  ASSERT_EQ(screen->noteEditing, 1);
  EXPECT_EQ(std::u16string(screen->noteEditor.text), u"Rats below");
  screen->noteEditor.text[0] = 0;
  frame(false, false, 0, true);
  EXPECT_EQ(note, nullptr);
  // The note's block is freed and none takes its place, so the count is one lower.
  EXPECT_EQ(allocStats().count, blocks - 1);

  // Off level 0 (but for room (6, 9)) a click does nothing.
  theRoomDisplay.z = 1;
  // x is 3, so this is not the excepted room (6, 9). The selection still stands from the earlier
  // draw, so it is the level that stops the click.
  theRoomDisplay.x = 3;
  frame(false, true);
  EXPECT_EQ(screen->noteEditing, 0);
}

TEST_F(MapScreen, CSteppedSeventeenTimesBringsTheColourBack) {
  mainMenu.customMapEditing = 1;
  editModeWorld = 1;
  record(5, 5).settings[0] = 9;
  screen->open = 1;
  mouseAt(tileX(5), tileY(5));
  draw();
  ASSERT_EQ(screen->selX, 5);
  frame(false, false, 'c');
  EXPECT_EQ(mapScreenColour(5, 5), 10);
  // Starts at 1 because one step is already done. MAP_SCREEN_COLOURS steps in all must wrap past
  // the end of the table and return to 9.
  for (int i = 1; i < MAP_SCREEN_COLOURS; i++) frame(false, false, 'c');
  EXPECT_EQ(mapScreenColour(5, 5), 9);
  // A colour the table lacks steps from 0, as the screen shows it.
  record(5, 5).settings[0] = uint8_t(-7);
  frame(false, false, 'c');
  // The byte holds 249, which reads as -7 when signed. That counts as colour 0, so one step stores
  // 1, not -6.
  EXPECT_EQ(int8_t(record(5, 5).settings[0]), 1);
  frame(false, false, 'x');
  EXPECT_EQ(int8_t(record(5, 5).settings[0]), 1);
}

TEST_F(MapScreen, TilesImagesAndColoursFollowTheMasksAndTheRecords) {
  screen->open = 1;
  visit(3, 4);
  visit(4, 1, false);
  visit(2, 2);  // a landmark cell
  visit(15, 4);
  record(3, 4).lampGroup = 4;
  // A room colour inside the table wins over the area's: this tile must show entry 11, not entry
  // 4.
  record(3, 4).settings[0] = 11;
  record(4, 1).lampGroup = 4;
  record(2, 2).lampGroup = 9;
  record(2, 2).settings[0] = 40;  // outside the table: the area's colour
  visit(6, 6);
  record(6, 6).lampGroup = -3;    // outside the table: area 0
  auto shots = draw();

  const Shot* plain = at(shots, 47, float(tileX(3)), float(tileY(4)));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->colour(), MAP_SCREEN_COLOUR_TABLE[11]);
  EXPECT_EQ(plain->scale, 2.0f);
  EXPECT_EQ(plain->transparency, 0.0f);
  const Shot* unexplored = at(shots, 139, float(tileX(4)), float(tileY(1)));
  ASSERT_NE(unexplored, nullptr);
  EXPECT_EQ(unexplored->colour(), MAP_SCREEN_COLOUR_TABLE[4]);
  const Shot* landmark = at(shots, 50, float(tileX(2)), float(tileY(2)));
  ASSERT_NE(landmark, nullptr);
  EXPECT_EQ(landmark->colour(), MAP_SCREEN_COLOUR_TABLE[9]);
  const Shot* negative = at(shots, 47, float(tileX(6)), float(tileY(6)));
  ASSERT_NE(negative, nullptr);
  EXPECT_EQ(negative->colour(), MAP_SCREEN_COLOUR_TABLE[0]);
  EXPECT_EQ(at(shots, 47, float(tileX(15)), float(tileY(4))), nullptr) << "(15, 4) is never drawn";
  // Five rooms were visited and (15, 4) is left out, so four tiles remain. The current room's
  // pulse also uses image 47, but no room is marked valid here.
  EXPECT_EQ(of(shots, 47).size() + of(shots, 50).size() + of(shots, 139).size(), 4u);

  // In multiplayer the landmark is a plain tile and every area counts as 0.
  gameMode = 1;
  shots = draw();
  ASSERT_NE(at(shots, 47, float(tileX(2)), float(tileY(2))), nullptr);
  EXPECT_EQ(at(shots, 47, float(tileX(2)), float(tileY(2)))->colour(), MAP_SCREEN_COLOUR_TABLE[0]);
  gameMode = 0;

  // While editing, rooms not visited show at half transparency, (15, 4) among them.
  editModeWorld = 1;
  shots = draw();
  // One tile for each room of the 16 by 16 level.
  EXPECT_EQ(of(shots, 47).size() + of(shots, 50).size() + of(shots, 139).size(), 256u);
  const Shot* ghost = at(shots, 139, float(tileX(9)), float(tileY(9)));
  ASSERT_NE(ghost, nullptr);
  EXPECT_FLOAT_EQ(ghost->transparency, 0.5f);
  // Its mask bits are set, so it gets the explored image 47 rather than 139, yet it is still drawn
  // half transparent like a room not visited.
  ASSERT_NE(at(shots, 47, float(tileX(15)), float(tileY(4))), nullptr);
  EXPECT_FLOAT_EQ(at(shots, 47, float(tileX(15)), float(tileY(4)))->transparency, 0.5f);
  EXPECT_EQ(at(shots, 47, float(tileX(3)), float(tileY(4)))->transparency, 0.0f);
}

TEST_F(MapScreen, PassagesArrowsAndSeams) {
  // Indexes into a record's connections; the values must match the order the map code uses.
  enum { UP = 0, DOWN = 1, LEFT = 2, RIGHT = 3 };
  screen->open = 1;
  // (3, 4) joins (4, 4) to its right (same area, visited) and (3, 5) below (another area).
  visit(3, 4);
  visit(4, 4);
  visit(3, 5);
  record(3, 4).connections[RIGHT] = record(3, 4).connections[DOWN] = 1;
  record(4, 4).connections[LEFT] = 1;
  record(3, 5).connections[UP] = 1;
  record(3, 5).lampGroup = 2;
  // (10, 10) opens on all four sides to rooms not visited of its own area.
  visit(10, 10);
  // The neighbours' own records stay unconnected: an arrow needs just this room's side of the
  // connection.
  for (int side = 0; side < 4; side++) record(10, 10).connections[side] = 1;
  // (12, 12) meets other areas on its left and above, both sides connected.
  visit(12, 12);
  record(12, 12).connections[LEFT] = record(12, 12).connections[UP] = 1;
  record(11, 12).connections[RIGHT] = 1;
  record(12, 11).connections[DOWN] = 1;
  record(11, 12).lampGroup = 6;
  record(12, 11).lampGroup = 7;
  record(12, 12).lampGroup = 4;
  auto shots = draw();

  const int X = tileX(3), Y = tileY(4);
  // Halfway between the two centres: 250 and 300 give 275.
  ASSERT_NE(at(shots, 183, float(X + 25), float(Y)), nullptr);
  EXPECT_EQ(at(shots, 183, float(X + 25), float(Y))->colour(), MAP_SCREEN_COLOUR_TABLE[0]);
  // Both rooms record the connection, but the passage is drawn once.
  EXPECT_EQ(of(shots, 183).size(), 1u);
  EXPECT_EQ(of(shots, 184).size(), 0u) << "the room below is of another area";

  const int AX = tileX(10), AY = tileY(10);
  // The angles grow counter-clockwise from up: left is 90, down 180, right -90.
  struct {
    float x, y, angle;
  } arrows[] = {{float(AX), float(AY - 20), 0},
                {float(AX), float(AY + 20), 180},
                {float(AX - 32), float(AY), 90},
                {float(AX + 32), float(AY), -90}};
  for (const auto& a : arrows) {
    const Shot* s = at(shots, 62, a.x, a.y);
    ASSERT_NE(s, nullptr) << a.angle;
    EXPECT_EQ(s->angle, a.angle);
  }
  // Room (12, 12) also connects to two rooms not visited, but they belong to other areas and get
  // seams, so all four arrows are those of (10, 10).
  EXPECT_EQ(of(shots, 62).size(), 4u) << "no arrow toward a visited neighbour";

  const int SX = tileX(12), SY = tileY(12);
  const uint32_t own = MAP_SCREEN_COLOUR_TABLE[4], left = MAP_SCREEN_COLOUR_TABLE[6], above = MAP_SCREEN_COLOUR_TABLE[7];
  // The seam sits on the tile's left edge and blends from the neighbour's colour to the room's
  // own.
  const Shot* side = at(shots, 63, float(SX - 25), float(SY));
  ASSERT_NE(side, nullptr);
  EXPECT_EQ(side->corner[0], left);
  EXPECT_EQ(side->corner[3], left);
  EXPECT_EQ(side->corner[1], own);
  EXPECT_EQ(side->corner[2], own);
  const Shot* top = at(shots, 64, float(SX), float(SY - 14));
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->corner[0], above);
  EXPECT_EQ(top->corner[1], above);
  EXPECT_EQ(top->corner[2], own);
  EXPECT_EQ(top->corner[3], own);
  // Between (3, 4) and (3, 5): the lower room draws the seam up; the upper one draws its seam
  // down only toward a room not visited.
  EXPECT_EQ(of(shots, 64).size(), 2u);
  // The lower room places it at 175 - 14 = 161. A passage down from the upper room sits at 148 +
  // 14 = 162, because the pitch of 27 is odd.
  const Shot* between = at(shots, 64, float(X), float(tileY(5) - 14));
  ASSERT_NE(between, nullptr);
  EXPECT_EQ(between->corner[0], MAP_SCREEN_COLOUR_TABLE[0]);
  EXPECT_EQ(between->corner[2], MAP_SCREEN_COLOUR_TABLE[2]);

  // A visited neighbour of the same area gets its passage down.
  record(3, 5).lampGroup = 0;
  shots = draw();
  EXPECT_NE(at(shots, 184, float(X), float(Y + 14)), nullptr);
}

TEST_F(MapScreen, QuestMarksStandSideBySideWhenBothAreSet) {
  // The test overwrites process-wide tables, so it copies what it changes and puts it back at the
  // end.
  auto savedQuests = std::make_unique<t_questTypes>(questTypes);
  auto savedBichos = std::make_unique<bichoType>(bichoTypes.records[0]);
  auto savedSai = std::make_unique<saiType>(saiTypes.records[0]);
  int savedBichoCount = bichoTypes.count, savedSaiCount = saiTypes.count;
  itemType goal{};
  goal.id = 700;
  std::memset(&questTypes, 0, sizeof questTypes);
  questTypes.count = 1;
  questType& q = questTypes.records[0];
  q.id = 7;
  // Needs are parallel arrays: index 0 asks for two of the item, index 1 for one use of the sai.
  // The quest's counters use the same index.
  q.needKind[0] = QUEST_NEED_ITEMS, q.needItem[0] = &goal, q.needAmount[0] = 2;
  q.needKind[1] = QUEST_NEED_SAI_USES, q.needSai[1] = &saiTypes.records[0], q.needAmount[1] = 1;
  std::memset(&bichoTypes.records[0].lootItems, 0, sizeof bichoTypes.records[0].lootItems);
  // Placed behind three empty slots, so the search for the item must not stop at the first empty
  // one.
  bichoTypes.records[0].lootItems[3] = &goal;
  // Record 0 must lie within the count: an empty table is raised to 1, a filled one keeps its
  // size.
  bichoTypes.count = savedBichoCount > 0 ? savedBichoCount : 1;
  saiTypes.count = savedSaiCount > 0 ? savedSaiCount : 1;
  addBichoPlacement(theWorldMap.bichos[roomIndex(5, 5, 0)], 100, 480, 0, 0);
  addSaiPlacement(theWorldMap.sais[roomIndex(5, 5, 0)], 3, 5, 0, 0);
  theGameView.controller.activeQuestCount = 1;
  // This is the quest's id, not its position: id 7 is found in record 0.
  theGameView.controller.activeQuests[0].type = 7;
  theGameView.controller.activeQuests[0].tracked = 1;
  screen->open = 1;
  visit(5, 5);

  auto shots = draw();
  const int X = tileX(5), Y = tileY(5);
  // Two marks stand 8 pixels either side of the centre: 342 and 358 around 350.
  ASSERT_NE(at(shots, 97, float(X - 8), float(Y)), nullptr);
  ASSERT_NE(at(shots, 98, float(X + 8), float(Y)), nullptr);
  EXPECT_EQ(at(shots, 97, float(X - 8), float(Y))->colour(), 0xFFFFFFu);

  // Untracked: grey; the sai goal done: the creature mark alone, at the centre.
  theGameView.controller.activeQuests[0].tracked = 0;
  // One use meets the need's amount of 1, so the sai no longer earns a mark.
  theGameView.controller.activeQuests[0].counters[1] = 1;
  shots = draw();
  ASSERT_NE(at(shots, 97, float(X), float(Y)), nullptr);
  EXPECT_EQ(at(shots, 97, float(X), float(Y))->colour(), 0x808080u);
  EXPECT_TRUE(of(shots, 98).empty());

  // A quest id the table lacks marks nothing (and stops nothing).
  theGameView.controller.activeQuests[0].type = 99;
  shots = draw();
  EXPECT_TRUE(of(shots, 97).empty());

  // The tables still point at the local goal, so they must be restored before the test returns.
  questTypes = *savedQuests;
  bichoTypes.records[0] = *savedBichos;
  saiTypes.records[0] = *savedSai;
  bichoTypes.count = savedBichoCount;
  saiTypes.count = savedSaiCount;
}

TEST_F(MapScreen, OtherPlayersFacesSpreadAcrossTheirRoomsTile) {
  gameMode = 1;
  screen->open = 1;
  visit(5, 5);
  visit(8, 8);
  auto savedRecords = std::make_unique<t_mpPlayerRecords>(mpPlayerRecords);
  std::memset(&mpPlayerRecords, 0, sizeof mpPlayerRecords);
  mpPlayerRecords.seatCount = 5;
  ownMpRecord = &mpPlayerRecords.seats[0];
  // Matches seat 0, which makes that seat the local player, whose face is not drawn.
  theGameView.controller.protaId = 1;
  for (int i = 0; i < 5; i++) {
    mpPlayerRecord& r = mpPlayerRecords.seats[i];
    r.protaId = i + 1;
    r.roomX = r.roomY = 5;
    // Seats 1 to 3 get faces 0 to 2; the local player's seat gets -1.
    r.avatar = i - 1;
  }
  mpPlayerRecords.seats[4].roomX = mpPlayerRecords.seats[4].roomY = 8;
  mpPlayerRecords.seats[4].avatar = 99;  // a face the database lacks, sent by another machine
  auto shots = draw();
  const int X = tileX(5), Y = tileY(5);
  for (int i = 0; i < 3; i++) {
    // Faces are 16 apart, starting 8 in from the tile's left edge: 333, 349 and 365. The local
    // player takes up no place in the row.
    const Shot* s = at(shots, 1000 + i, float(X - 25 + 8 + 16 * i), float(Y));
    ASSERT_NE(s, nullptr) << i;
    EXPECT_EQ(s->scale, 2.0f);
  }
  int faceShots = 0;
  for (const Shot& s : shots) faceShots += s.image >= 1000;
  EXPECT_EQ(faceShots, 3);
  mpPlayerRecords = *savedRecords;
  ownMpRecord = &mpPlayerRecords.seats[0];
}

TEST_F(MapScreen, OffLevelZeroOnlyTheUnavailableLineShows) {
  screen->open = 1;
  visit(3, 4);
  theRoomDisplay.valid = 1;
  theRoomDisplay.x = 3, theRoomDisplay.y = 4, theRoomDisplay.z = 1;
  // draw() drops text sprites, so an empty list means no tile was drawn; the line of text itself
  // is not checked.
  EXPECT_TRUE(draw().empty());
  // Room (6, 9) of any level shows the map, with the current room's pulse where it is on level 0.
  theRoomDisplay.x = 6, theRoomDisplay.y = 9;
  EXPECT_FALSE(draw().empty());
  theRoomDisplay.x = 3, theRoomDisplay.y = 4, theRoomDisplay.z = 0;
  auto shots = draw();
  int pulses = 0;
  // The pulse shares image 47 with the tiles but has a scale near 1.1 against their 2.0, which is
  // how it is counted apart.
  for (const Shot& s : of(shots, 47)) pulses += s.scale > 1.09f && s.scale < 1.11f;
  EXPECT_EQ(pulses, 1);
}

// The editing half on the sample world: a click moves the character into the room.
struct MapScreenEditing : SampleWorldTest {
  // This fixture does not use resetGlobals, so it switches editing off and closes the screen
  // itself before the sample world is torn down.
  void TearDown() override {
    mainMenu.customMapEditing = 0;
    editModeWorld = 0;
    closeMapScreen(&theGameView.mapScreen);
    SampleWorldTest::TearDown();
  }
};

TEST_F(MapScreenEditing, AClickMovesTheCharacterToTheRoomsStartFloorOrMadeFloor) {
  newGameWorld(&gameCore, 0);
  prota* p = players.seats[0].protaPtr;
  ASSERT_NE(p, nullptr);
  bicho* body = p->creature;
  ASSERT_NE(body, nullptr);
  // A start pieza of code 174 in (5, 7); (8, 7) has only floors, its last of columns 1..19 at
  // (19, 5); (3, 3) is empty.
  setPieza(theWorldMap, 5, 7, 0, 6, 2, withPiezaCode(PIEZA_FLOOR, 174));
  struct Case {
    int x, y;
    // Tiles are 48 by 80 pixels; the character stands at the middle of the column and the bottom
    // of the row. Column 6, row 2 gives (312, 240), column 19, row 5 gives (936, 480), and column
    // 10, row 3 gives (504, 320).
    float px, py;
  } cases[] = {{5, 7, 48 * 6 + 24, 80 * 2 + 80}, {8, 7, 48 * 19 + 24, 480}, {3, 3, 48 * 10 + 24, 80 * 3 + 80}};
  mainMenu.customMapEditing = 1;
  editModeWorld = 1;
  t_mapScreen* screen = &theGameView.mapScreen;
  for (const Case& c : cases) {
    openMapScreen(screen);
    // Set after opening, which resets the selection to -1. No draw() follows, so the mouse
    // position does not replace it.
    screen->selX = c.x, screen->selY = c.y;
    int changes = players.seats[0].roomChangeCount;
    // Any value but -1 would do, so that the check below proves the move resets it.
    body->lastSentState = 5;
    inputState.mouse.leftPressed = 1;
    updateMapScreen(screen);
    inputState.mouse.leftPressed = 0;
    EXPECT_EQ(screen->open, 0) << c.x;
    EXPECT_EQ(body->x, c.px) << c.x;
    EXPECT_EQ(body->y, c.py) << c.x;
    ASSERT_NE(p->currentRoom, nullptr);
    EXPECT_EQ(p->currentRoom->x, c.x);
    EXPECT_EQ(p->currentRoom->y, c.y);
    EXPECT_EQ(p->currentRoom->z, 0);
    bool inRoom = false;
    // Being pointed at by currentRoom is not enough: the creature must also be in the new room's
    // own list.
    for (int i = 0; i < p->currentRoom->bichos.count; i++) inRoom |= p->currentRoom->bichos.bichos[i] == body;
    EXPECT_TRUE(inRoom) << c.x;
    // The region has to be worked out again from the terrain under the new position, or it would
    // still describe the old room.
    EXPECT_EQ(body->region, tileTypeAtPixel(p->currentRoom->terrain, int(body->x), int(body->y))) << c.x;
    EXPECT_EQ(body->lastSentState, -1) << c.x;
    EXPECT_EQ(players.seats[0].roomChangeCount, changes + 1) << c.x;
  }
  // Room (3, 3) was empty, so the click itself must have laid the floor the character now stands
  // on.
  EXPECT_EQ(getPieza(theWorldMap, 3, 3, 0, 10, 3), pieza(PIEZA_FLOOR));
}

}  // namespace
