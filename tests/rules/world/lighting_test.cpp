// The room light object: its lists, the light grid in fixture rooms, the static grid and when
// it is rebuilt, the fade and the darkness layer.
#include <cmath>

#include "tests/rules/world/lighting_fixture.h"

namespace {

using Lighting = LightFixture;

TEST_F(Lighting, AddLightFillsTwoListsOfThirtyTwoAndRefusesWhatCannotLight) {
  setRegion(0, 30, 3);
  beginLightFrame(lm.get());
  for (int i = 0; i < LIGHT_LIST_MAX; i++) ASSERT_NE(add(100 + float(i), 200, 2, 50), nullptr) << i;
  EXPECT_EQ(add(300, 200, 2, 50), nullptr) << "the 33rd dynamic light";
  light* fixed = add(600, 200, 0, 80.7f, 0xFF0000, 1);
  ASSERT_NE(fixed, nullptr) << "the static list is a list of its own";
  EXPECT_EQ(fixed->radius, 80);
  EXPECT_EQ(fixed->list, 1u);
  EXPECT_EQ(fixed->region, 1u);
  EXPECT_EQ(lm->dynamicLights.records[0].region, 3u);
  EXPECT_EQ(add(600, 200, 2, 0.9f, 0xFFFFFF, 1), nullptr) << "a radius under one pixel";
  EXPECT_EQ(add(NAN, 200, 2, 50, 0xFFFFFF, 1), nullptr);
  EXPECT_EQ(add(600, INFINITY, 2, 50, 0xFFFFFF, 1), nullptr);
  ASSERT_NE(add(1e30f, -1e30f, 2, 50, 0xFFFFFF, 1), nullptr);
  EXPECT_EQ(lm->staticLights.records[1].region, 0u) << "far outside the room there is no region";
  updateLights(lm.get());
  ASSERT_EQ(lm->combined.count, 34);
  EXPECT_EQ(lm->combined.records[0].colour, 0xFF0000u) << "static lights come first";
  EXPECT_EQ(lm->combined.records[2].x, 100.0f);
  EXPECT_EQ(lm->currentCount, 34);
}

TEST_F(Lighting, TheStaticGridIsRebuiltWhenAStaticLightChanges) {
  auto lamp = [&](uint32_t colour, int count) {
    lightFrame([&] {
      for (int i = 0; i < count; i++) add(200 + 100 * float(i), 200, 2, 100, colour, 1);
    }, 1);
  };
  lamp(0xFFFFFF, 1);
  uint32_t first = lm->staticRebuilds;
  EXPECT_GE(first, 1u);
  lamp(0xFFFFFF, 1);
  EXPECT_EQ(lm->staticRebuilds, first) << "an unchanged frame";
  lamp(0xFF8000, 1);
  EXPECT_EQ(lm->staticRebuilds, first + 1) << "a changed record at the same count";
  lamp(0xFF8000, 2);
  EXPECT_EQ(lm->staticRebuilds, first + 2) << "a changed count";
  lm->staticStale = 1;
  lamp(0xFF8000, 2);
  EXPECT_EQ(lm->staticRebuilds, first + 3) << "the terrain was rebuilt";
  EXPECT_GT(gridAt(lm->staticGrid, 12, 13), 0.5f);
}

TEST_F(Lighting, FullLightEndsWithItsEffect) {
  replica->effectTimer[9] = 5;
  localReplica = replica.get();
  editModeWorld = 1;
  lightFrame([&] { add(200, 200, 2, 60, 0xFFFFFF, 1); });
  EXPECT_EQ(lm->fullBright, 1u);
  // A static light changes while the full light is on: the rebuilt static grid must not keep it.
  lightFrame([&] {
    add(200, 200, 2, 60, 0xFFFFFF, 1);
    add(300, 200, 2, 60, 0xFFFFFF, 1);
  });
  buildLightMap(lm.get(), terrain.get());
  EXPECT_EQ(target(50, 20), 1.0f);
  replica->effectTimer[9] = 0;
  lightFrame([&] {
    add(200, 200, 2, 60, 0xFFFFFF, 1);
    add(300, 200, 2, 60, 0xFFFFFF, 1);
  });
  EXPECT_EQ(lm->fullBright, 0u);
  buildLightMap(lm.get(), terrain.get());
  for (int c = 0; c < LIGHT_GRID_COLS; c++)
    for (int j = 0; j < LIGHT_GRID_ROWS; j++)
      if (c > 24 || j > 20) ASSERT_EQ(target(c, j), 0.0f) << c << "," << j;
}

TEST_F(Lighting, TheGridInFixtureRooms) {
  struct {
    const char* what;
    int kind;
    float x, y, radius;
    int c, j;
    float want;
    void (*room)(Lighting&);
  } cases[] = {
      {"kind 2 at the light", 2, 400, 296, 160, 25, 18, 1.0f, nullptr},
      {"kind 2 five cells right", 2, 400, 296, 160, 30, 18, 0.735f, nullptr},
      {"kind 2 three rows down", 2, 400, 296, 160, 25, 21, 0.75f, nullptr},
      {"kind 2 past its box", 2, 400, 296, 160, 35, 18, 0.0f, nullptr},
      {"kind 2, wide, three rows down", 2, 400, 296, 320, 25, 21, 0.5625f, nullptr},
      {"kind 2 stays in its region", 2, 400, 296, 160, 33, 18, 0.0f, [](Lighting& f) { f.setRegion(31, 62, 2); }},
      {"kind 0 crosses regions", 0, 400, 296, 160, 33, 18, 0.2906f, [](Lighting& f) { f.setRegion(31, 62, 2); }},
      {"kind 1 open", 1, 400, 296, 160, 31, 20, 0.4938f, nullptr},
      {"kind 1 cut at the chamber's right wall", 1, 400, 296, 160, 31, 20, 0.0f,
       [](Lighting& f) {
         f.solidColumn(30);
         f.solidRow(22);
       }},
      {"kind 1 still lights its chamber", 1, 400, 296, 160, 30, 20, 0.6254f,
       [](Lighting& f) {
         f.solidColumn(30);
         f.solidRow(22);
       }},
      {"kind 1 cut at the chamber's floor", 1, 400, 296, 160, 25, 23, 0.0f,
       [](Lighting& f) {
         f.solidColumn(30);
         f.solidRow(22);
       }},
      {"kind 1 below an open floor", 1, 400, 296, 160, 25, 23, 0.15f, nullptr},
      {"a light at x 0", 0, 0, 296, 160, 2, 18, 0.0f, nullptr},
      {"a light at x 1008", 0, 1008, 296, 160, 61, 18, 0.0f, nullptr},
      {"kind 2 where there is no region", 2, 400, 296, 160, 25, 18, 0.0f, [](Lighting& f) { f.setRegion(0, 62, 0); }},
      {"far above the room", 0, 400, -1e9f, 160, 25, 0, 0.0f, nullptr},
      {"kind 3 lights sprites only", 3, 400, 296, 160, 25, 18, 0.0f, nullptr},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    openRoom(1);
    if (t.room) t.room(*this);
    lightFrame([&] { add(t.x, t.y, t.kind, t.radius); }, 1);
    buildLightMap(lm.get(), terrain.get());
    EXPECT_NEAR(target(t.c, t.j), t.want, 0.001f);
  }
  // Column 63 repeats column 62.
  openRoom(1);
  lightFrame([&] { add(1000, 200, 2, 100); }, 1);
  buildLightMap(lm.get(), terrain.get());
  EXPECT_GT(target(62, 12), 0);
  for (int j = 0; j < LIGHT_GRID_ROWS; j++) EXPECT_EQ(target(63, j), target(62, j)) << j;
}

TEST_F(Lighting, FullLightLightsTheRegionsAndLeavesTheWallsDark) {
  setRegion(0, 2, 0);
  lm->fullBright = 1;
  buildLightMap(lm.get(), terrain.get());
  EXPECT_EQ(target(1, 10), 0.0f);
  EXPECT_EQ(target(2, 10), 0.0f);
  EXPECT_EQ(target(3, 10), 1.0f) << "the cell left of the first open tile still touches it";
  EXPECT_EQ(target(40, 10), 1.0f);
  EXPECT_EQ(target(40, 0), 0.0f) << "above the tile area";
}

TEST_F(Lighting, TheShownGridEasesTowardItsTarget) {
  for (float& t : lm->target) t = 1;
  float saved = gameDt;
  gameDt = 0.1f;
  const float steps[] = {0.4f, 0.8f, 1.0f, 1.0f};
  for (float want : steps) {
    fadeLightMap(lm.get());
    EXPECT_NEAR(gridAt(lm->shown, 20, 10), want, 1e-5f);
    EXPECT_NEAR(gridAt(lm->shown, 63, 30), want, 1e-5f);
    EXPECT_EQ(gridAt(lm->shown, 20, 31), 0.0f) << "row 31 is never eased";
  }
  for (float& t : lm->target) t = -3;
  for (int i = 0; i < 5; i++) fadeLightMap(lm.get());
  EXPECT_EQ(gridAt(lm->shown, 20, 10), 0.0f) << "never below dark";
  gameDt = saved;
}

TEST_F(Lighting, TheDarknessLayerSkipsLitQuadsAndKeepsOutOfUnlitRooms) {
  ASSERT_NE(darknessLayer(), nullptr);
  for (float& s : lm->shown) s = 1;
  lm->shown[10 * LIGHT_GRID_ROWS + 10] = 0;
  lm->shown[10 * LIGHT_GRID_ROWS + 11] = 1.7f;
  lm->enabled = 1;
  ASSERT_EQ(captured([&] { drawStaticAlphaLayer(lm.get()); }), 4) << "only the quads touching the dark point";
  const t_sprite& q = shot(3);  // quad (10, 10): the dark point is its top-left corner
  EXPECT_EQ(q.cornerX[0], 160.0f);
  EXPECT_EQ(q.cornerY[0], 160.0f);
  EXPECT_EQ(q.opacity[0], 1.0f);
  EXPECT_EQ(q.opacity[1], 0.0f);
  EXPECT_EQ(q.opacity[3], 0.0f) << "a value above 1 is fully lit";
  EXPECT_EQ(cornerColour(q, 0), 0u);

  // A room without static light shows no darkness, and its drawing builds no grid.
  theRoomDisplay.valid = 1;
  theRoomDisplay.x = 6;
  theRoomDisplay.y = 7;
  theRoomDisplay.z = 0;
  roomRecord& record = theWorldMap.rooms[roomIndex(6, 7, 0)];
  record.noStaticLight = 1;
  EXPECT_EQ(captured([&] { drawStaticAlphaLayer(lm.get()); }), 0);
  record.noStaticLight = 0;
  theRoomDisplay.valid = 0;
  lightingOn = 0;
  EXPECT_EQ(captured([&] { drawStaticAlphaLayer(lm.get()); }), 0);
}

// A static layer drawn before the darkness leaves out what the darkness will paint solid black:
// a box every cell of which has its four corners unlit. A box touching a lit corner, one
// reaching past the layer, and every box of a frame without darkness are drawn.
TEST_F(Lighting, ABackgroundCellUnderSolidDarknessIsLeftOut) {
  ASSERT_NE(darknessLayer(), nullptr);
  for (float& s : lm->shown) s = 0;
  lm->shown[10 * LIGHT_GRID_ROWS + 10] = 0.5f;
  lm->enabled = 1;
  alphaList list{};
  struct box { float x, y; bool drawn; } boxes[] = {
      {0, 16, false},     // columns 0..2, rows 1..5: all dark
      {144, 96, true},    // its cells (9..11, 6..10) share the lit corner (10, 10)
      {176, 176, false},  // starts on column 11: the cells around the lit corner are not its own
      {112, 160, true},   // ends on x 160 and starts on row 10: cell (9, 10) has the lit corner
      {980, 420, true},   // reaches past the layer's right edge (1008) and bottom (496)
      {-8, 16, true},     // starts left of the layer
  };
  for (const box& b : boxes) {
    t_sprite s;
    s.init();
    s.setPos(b.x, b.y);
    s.setSize(48, 80);
    s.setColor(0xFFFFFF);
    addToAlphaList(&list, s, 0);
  }
  ASSERT_EQ(list.count, 6);
  const int n = captured([&] { drawAlphaList(&list, true); });
  int k = 0;
  for (const box& b : boxes) {
    if (!b.drawn) continue;
    ASSERT_LT(k, n);
    EXPECT_EQ(shot(k).cornerX[0], b.x) << b.x << " " << b.y;
    EXPECT_EQ(shot(k).cornerY[0], b.y);
    k++;
  }
  EXPECT_EQ(n, k) << "the hidden boxes are left out";
  EXPECT_EQ(captured([&] { drawAlphaList(&list, false); }), 6) << "a layer drawn after the darkness";
  lm->enabled = 0;
  EXPECT_EQ(captured([&] { drawAlphaList(&list, true); }), 6) << "no darkness this frame";
  freeAlphaList(&list);
}

// Where the darkness is solid black over something drawn, a row's run of unlit cells is one quad
// over the run, opaque at every corner; the cells that touch a lit corner keep their own quads.
TEST_F(Lighting, TheDarknessPaintsARunOfUnlitCellsAsOneQuad) {
  ASSERT_NE(darknessLayer(), nullptr);
  for (float& s : lm->shown) s = 0;
  lm->enabled = 1;
  forgetDrawnPixels();
  t_sprite room;
  room.init();
  room.setPos(0, 0);
  room.setSize(16 * DARKNESS_COLS, 16 * DARKNESS_ROWS);
  putSprite(room);
  flushPendingSprites();
  ASSERT_EQ(captured([&] { drawStaticAlphaLayer(lm.get()); }), DARKNESS_ROWS) << "one quad a row";
  EXPECT_EQ(shot(0).cornerX[0], 0.0f);
  EXPECT_EQ(shot(0).cornerX[1], 16.0f * DARKNESS_COLS);
  EXPECT_EQ(shot(0).cornerY[2], 16.0f);
  for (float o : shot(0).opacity) EXPECT_EQ(o, 1.0f);
  // A half-lit corner at (20, 5): the cells (19..20, 4..5) around it are quads of their own and
  // rows 4 and 5 fall into two runs each, either side of them.
  lm->shown[20 * LIGHT_GRID_ROWS + 5] = 0.5f;
  ASSERT_EQ(captured([&] { drawStaticAlphaLayer(lm.get()); }), DARKNESS_ROWS - 2 + 2 * 4);
  const int row4 = 4;  // the first quad of row 4: rows 0..3 are one quad each
  EXPECT_EQ(shot(row4).cornerX[0], 0.0f);
  EXPECT_EQ(shot(row4).cornerX[1], 16.0f * 19);
  EXPECT_EQ(shot(row4 + 1).cornerX[0], 16.0f * 19);
  EXPECT_EQ(shot(row4 + 1).cornerX[1], 16.0f * 20);
  EXPECT_EQ(shot(row4 + 1).opacity[2], 0.5f) << "its bottom-right corner is the lit point";
  EXPECT_EQ(shot(row4 + 1).opacity[0], 1.0f);
  EXPECT_EQ(shot(row4 + 2).opacity[3], 0.5f);
  EXPECT_EQ(shot(row4 + 3).cornerX[0], 16.0f * 21);
  EXPECT_EQ(shot(row4 + 3).cornerX[1], 16.0f * DARKNESS_COLS);
}

// Solid black over pixels that still hold the clear colour changes nothing: those cells are
// left out, and the ones over what was drawn since the clear (a quad, a line) stay, around all
// of it. The cells touching a lit corner are drawn wherever they lie.
TEST_F(Lighting, SolidDarknessOverTheClearedScreenIsLeftOut) {
  ASSERT_NE(darknessLayer(), nullptr);
  for (float& s : lm->shown) s = 0;
  lm->enabled = 1;
  forgetDrawnPixels();
  EXPECT_EQ(captured([&] { drawStaticAlphaLayer(lm.get()); }), 0) << "nothing drawn since the clear";

  t_sprite box;
  box.init();
  box.setPos(320, 160);
  box.setSize(32, 32);
  putSprite(box);
  drawLine(nullptr, 600, 300, 640, 300, 0xFFFFFF, 0xFFFFFF, 0, 0);
  flushPendingSprites();
  const int n = captured([&] { drawStaticAlphaLayer(lm.get()); });
  ASSERT_GT(n, 0);
  // Every pixel of the box and of the line lies under a quad that was put.
  auto covered = [&](float x, float y) {
    for (int i = 0; i < n; i++)
      if (shot(i).cornerX[0] <= x && x < shot(i).cornerX[1] && shot(i).cornerY[0] <= y && y < shot(i).cornerY[2])
        return true;
    return false;
  };
  for (float y = 160; y < 192; y += 1)
    for (float x = 320; x < 352; x += 1) ASSERT_TRUE(covered(x + 0.5f, y + 0.5f)) << x << " " << y;
  for (float x = 600; x <= 640; x += 1) ASSERT_TRUE(covered(x, 300)) << x;
  EXPECT_FALSE(covered(100, 100));
  EXPECT_FALSE(covered(800, 400));

  // A partly lit cell far from anything drawn is drawn all the same.
  lm->shown[40 * LIGHT_GRID_ROWS + 25] = 0.5f;
  forgetDrawnPixels();
  ASSERT_EQ(captured([&] { drawStaticAlphaLayer(lm.get()); }), 4);
  EXPECT_EQ(shot(0).cornerX[0], 16.0f * 39);
  EXPECT_EQ(shot(0).cornerY[0], 16.0f * 24);
}

}  // namespace
