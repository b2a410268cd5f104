// Decorations drawn in their layers through the room drawing, their blinking, visibility,
// lighting and silhouettes, and the lights they add.
#include <cmath>
#include <string>

#include "engine/core/clock.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/session/editors/editor.h"
#include "game/session/shell/resources.h"
#include "game/rules/world/decorations.h"
#include "game/view/room/deco_draw.h"
#include "tests/rules/world/lighting_fixture.h"

namespace {

// Draws decorations into a sprite capture and checks the sprites, silhouettes and lights that come
// out. The fixture points the global image sets and the type table at its own data, so a test
// shapes an entry of types, places decorations with deco(), calls draw() and reads the result
// through shot(). The lighting object of the base fixture records what silhouettes and lamps ask
// of it. The editor and season switches are globals shared with other tests, so TearDown clears
// them along with the borrowed tables.
struct DecoDrawing : LightFixture {
  FixtureImages decoFixture, tileFixture, bodyFixture;
  decoType types[16]{};
  decoList list{};
  t_idb* keptDecos = nullptr;
  t_idb* keptTiles = nullptr;
  t_idb keptBodies{};

  void SetUp() override {
    LightFixture::SetUp();
    keptDecos = decoImages;
    keptTiles = tilesImages;
    // This set is kept by value and overwritten in place, since the table holds the t_idb itself
    // where the two above are pointers.
    keptBodies = bichoImageSets.sets[0];
    decoImages = &decoFixture.db;
    tilesImages = &tileFixture.db;
    bichoImageSets.sets[0] = bodyFixture.db;
    decoTypes.types = types;
    decoTypes.count = 16;
    for (decoType& t : types) t.alignX = 2;
    gEditor.running = 0;
  }
  void TearDown() override {
    freeDecoList(list);
    // The table points into the fixture's own array, which dies with the fixture, so the global
    // must let go of it here.
    decoTypes.types = nullptr;
    decoTypes.count = 0;
    decoImages = keptDecos;
    tilesImages = keptTiles;
    bichoImageSets.sets[0] = keptBodies;
    gEditor.running = 0;
    seasonal = 0;
    LightFixture::TearDown();
  }
  // Cuts the place to whole pixels (100.7 becomes 100) and returns the new entry, so that a test
  // can set its flags afterwards.
  decoItem* deco(int type, float x, float y) { return addDeco(list, int32_t(x), int32_t(y), 0, uint16_t(type), 0); }
  // What drawDecos puts for the given layer (all for -1).
  int draw(int layer = -1) {
    return captured([&] { drawDecos(list, layer); });
  }
};

TEST_F(DecoDrawing, EveryLayerComesInTheRoomDrawingsOrder) {
  auto display = std::make_unique<roomDisplay>();
  std::memset(display.get(), 0, sizeof(roomDisplay));
  display->valid = 1;
  display->staticDirty = 1;
  display->x = 20;
  display->y = 20;
  display->z = 3;
  display->terrain = *terrain;
  // Piezas are stored column by column, so this lays a floor along row 5 of the whole room and
  // gives the tile set something to draw.
  for (int c = 0; c < ROOM_COLS; c++) display->terrain.piezas[c * ROOM_ROWS + 5] = PIEZA_FLOOR;
  display->decos = &list;
  // A lamp on layer 0 at the left; one decoration on each layer to its right, casting shadows.
  types[0].lightKind = 2;
  deco(0, 100, 300);
  for (int layer = 1; layer <= 5; layer++) {
    types[layer].layer = uint32_t(layer);
    types[layer].shadowKind = 1;
    deco(layer, 200 + 100 * float(layer), 300);
  }
  bichoType body{};
  body.bodyClass = 2;
  body.scale = 1;
  body.imageIndex = 1;
  body.moveType = 26;  // a trap machine: its type's image at the feet while armed
  auto creature = std::make_unique<bichoClient>();
  std::memset(creature.get(), 0, sizeof(bichoClient));
  creature->type = &body;
  creature->imageSet = &bichoImageSets.sets[0];
  creature->x = 250;
  creature->y = 480;
  display->bichos.records = creature.get();
  display->bichos.count = 1;
  // Unlit, so that the darkness layer's quads do not fill the capture; the silhouettes stay.
  lightingOn = 0;
  std::string order;
  // The order is cleared at the start of each frame, so only the second frame is compared.
  for (int frame = 0; frame < 2; frame++) {
    order.clear();
    captured([&] { drawRoom(display.get()); });
    for (int i = 0; i < capture->count; i++) {
      const t_sprite& s = shot(i);
      // A black first corner tells a silhouette from the image itself: S and c are the silhouettes
      // of a decoration and the creature, D and C their images.
      bool black = s.colorR[0] == 0 && s.colorG[0] == 0 && s.colorB[0] == 0;
      std::string tag;
      if (decoFixture.holds(s.curImage)) tag = (black ? "S" : "D") + std::to_string(decoFixture.indexOf(s.curImage));
      else if (bodyFixture.holds(s.curImage)) tag = black ? "c" : "C";
      else if (tileFixture.holds(s.curImage) && !black) tag = "T";
      // A run of equal tags counts once, so a whole row of floor tiles adds a single T.
      if (tag.empty() || (order.size() >= tag.size() && order.compare(order.size() - tag.size(), tag.size(), tag) == 0))
        continue;
      order += tag;
    }
  }
  // The creature is declared after the display and so destroyed before it; without this the
  // display would be left pointing at a dead record.
  display->bichos.records = nullptr;
  // Layer 0 comes before the silhouettes, the creature between layers 1 and 2, and the tiles
  // between 2 and 3. Layers 4 and 5 leave no silhouette here, though their types have a shadow
  // kind.
  EXPECT_EQ(order, "D0S1cS2S3D1CD2TD3D4D5");
}

TEST_F(DecoDrawing, BlinkingShowsOneSecondOfItsPeriod) {
  struct {
    uint16_t flags;
    const char* shown;  // seconds 0..11
  } cases[] = {
      {0, "111111111111"},
      {0x0010, "101010101010"},           // bit 4 alone: phase 0 of period 2
      {0x0020 | 0x2000, "010001000100"},  // phase 1 of period 4
      {0x0010 | 0x0040 | 0x1000 | 0x4000, "001000010000"},  // the highest bits win: phase 2 of 5
  };
  for (const auto& c : cases) {
    std::string got;
    // A second is shown when dividing it by the period leaves the phase: phase 1 of 4 gives
    // seconds 1, 5 and 9, phase 2 of 5 gives 2 and 7.
    for (int s = 0; s < 12; s++) got += decoBlinkShown(c.flags, s) ? '1' : '0';
    EXPECT_EQ(got, c.shown) << std::hex << c.flags;
  }
}

TEST_F(DecoDrawing, VisibilityByEditorAndSeason) {
  types[1].visibility = 1;
  types[2].visibility = 2;
  types[3].visibility = 7;
  deco(1, 100, 100);
  EXPECT_EQ(draw(), 0) << "an editor decoration is never shown in play";
  gEditor.running = 1;
  ASSERT_EQ(draw(), 1);
  EXPECT_FLOAT_EQ(shot().opacity[0], 0.5f) << "half transparent in the editor";
  gEditor.running = 0;
  // Zeroing the count empties the list for the next decoration; its storage is left to TearDown.
  list.count = 0;
  deco(2, 100, 100);
  EXPECT_EQ(draw(), 0);
  seasonal = 1;
  EXPECT_EQ(draw(), 1) << "a seasonal decoration in its season";
  list.count = 0;
  // The season is still on, so value 7 stays hidden even then.
  deco(3, 100, 100);
  EXPECT_EQ(draw(), 0) << "any other value is the editor's only";
}

TEST_F(DecoDrawing, LightingModesAndTheSkippedTypes) {
  lightFrame([&] { add(100, 100, 2, 100); });
  types[1].lighting = 4;
  deco(1, 100, 140);
  ASSERT_EQ(draw(), 1);
  EXPECT_EQ(lm->cacheFills, 0u) << "no ambient light: the light object is not asked";
  EXPECT_EQ(cornerColour(shot(), 0), 0xFFFFFFu);
  list.count = 0;
  // Type 2 keeps lighting mode 0, which does ask the light object; this shows that the zero above
  // came from mode 4 and not from a missing light.
  deco(2, 100, 140);
  ASSERT_EQ(draw(), 1);
  EXPECT_GT(lm->cacheFills, 0u);
  // A type past the table is skipped, as is one whose image is missing.
  list.count = 0;
  // With 16 types the last valid index is 15, so 16 tests the very edge.
  deco(16, 100, 140);
  deco(347, 100, 140);
  types[4].layer = 0;
  // Type 4 draws image 4; with a count of 4 only images 0 to 3 exist.
  decoFixture.db.imgs.count = 4;
  deco(4, 100, 140);
  EXPECT_EQ(draw(), 0);
  decoFixture.db.imgs.count = FixtureImages::COUNT;
  // A spinning decoration of zero width does not spin.
  list.count = 0;
  // Speed and game time are both non-zero, so a sprite that did spin would show an angle.
  types[5].spinSpeed = 30;
  decoFixture.size(5, 0, 10);
  gameTime = 3;
  deco(5, 100, 140);
  ASSERT_EQ(draw(), 1);
  EXPECT_EQ(shot().angle, 0.0f);
  gameTime = 0;
}

// Bit 0 of the flags mirrors across and bit 1 up and down. From the anchor (100, 200) the offset
// (10, -5) gives (110, 195); flags 3 turn both signs and give (90, 205).
TEST_F(DecoDrawing, MirroringNegatesTheOffsets) {
  types[1].offsetX = 10;
  types[1].offsetY = -5;
  struct {
    uint16_t flags;
    float x, y;
  } cases[] = {{0, 110, 195}, {1, 90, 195}, {2, 110, 205}, {3, 90, 205}};
  for (const auto& c : cases) {
    list.count = 0;
    deco(1, 100, 200)->flags = c.flags;
    ASSERT_EQ(draw(), 1);
    EXPECT_EQ(shot().x, c.x) << c.flags;
    EXPECT_EQ(shot().y, c.y) << c.flags;
    EXPECT_EQ(shot().flipX, c.flags & 1);
    EXPECT_EQ(shot().alignY, 1) << "anchored at the bottom";
  }
}

// The skew is 40 times the strength of the shadow kind: 1, 0.5, 0.33 and 0.25 for kinds 1 to 4.
// Kind 3 is exactly 13.2; a true third, 13.33, would miss the tolerance.
TEST_F(DecoDrawing, SilhouettesSkipLayerZeroAndTakeTheirStrength) {
  lightFrame([&] { add(100, 300, 2, 1000); });
  struct {
    uint32_t layer, shadowKind;
    int shadows;
    float skew;
  } cases[] = {{0, 1, 0, 0}, {2, 0, 0, 0}, {2, 1, 1, 40}, {2, 2, 1, 20}, {3, 3, 1, 13.2f}, {5, 4, 1, 10}};
  for (const auto& c : cases) {
    types[1].layer = c.layer;
    types[1].shadowKind = c.shadowKind;
    list.count = 0;
    deco(1, 400, 300);
    silhouettePass = 1;
    EXPECT_EQ(draw(), c.shadows) << c.layer << " " << c.shadowKind;
    silhouettePass = 0;
    if (c.shadows) EXPECT_NEAR(lm->shadowSkew[0], c.skew, 1e-4f) << c.shadowKind;
    // The strength must be back at 1 after drawing, or a weak shadow would also weaken the next
    // caster's.
    EXPECT_EQ(lm->shadowStrength, 1.0f);
  }
}

TEST_F(DecoDrawing, LitTypesAddTheirLights) {
  const struct {
    int radius, value;
    uint32_t colour;
    uint32_t flicker;
  } rows[10] = {{0, 0, 0, 0},           {250, 250, 0xB47BD5, 1}, {180, 180, 0xFFC060, 1}, {250, 250, 0xFFC060, 0},
                {150, 150, 0x000080, 0}, {350, 300, 0xDDDDFF, 1}, {500, 500, 0xFFC060, 1}, {150, 100, 0xFD3D9D, 0},
                {250, 250, 0x57C2FD, 0}, {250, 100, 0x3A995A, 0}};
  // Kinds 0 and 10 lie just outside the lit range and add nothing, so eleven decorations give nine
  // lights and kind k lands in record k - 1.
  for (int k = 0; k <= 10; k++) {
    types[k].lightKind = uint32_t(k);
    types[k].offsetX = 30;
    deco(k, 100.7f + float(k), 200);
  }
  deco(100, 50, 50);  // past the table
  list.items[list.count - 1].type = 100;
  beginLightFrame(lm.get());
  addDecoLights(list);
  ASSERT_EQ(lm->dynamicLights.count, 9);
  for (int k = 1; k <= 9; k++) {
    const light& l = lm->dynamicLights.records[k - 1];
    SCOPED_TRACE(k);
    EXPECT_EQ(l.x, float(100 + k)) << "the anchor's whole pixel, not shifted by the offset";
    EXPECT_EQ(l.y, 200.0f);
    EXPECT_EQ(l.kind, 2u);
    EXPECT_EQ(l.radius, rows[k].radius);
    EXPECT_EQ(l.value, rows[k].value);
    EXPECT_EQ(l.colour, rows[k].colour);
    EXPECT_EQ(l.flag, rows[k].flicker);
  }
  // A blinking lamp lights only in its own seconds.
  list.count = 0;
  deco(5, 100, 200)->flags = 0x10;
  // Flag 0x10 is phase 0 of period 2, lit in even seconds: 3.5 falls in second 3 and is dark, 4.5
  // in second 4 and is lit.
  engineClock.total = 3.5f;
  beginLightFrame(lm.get());
  addDecoLights(list);
  EXPECT_EQ(lm->dynamicLights.count, 0);
  engineClock.total = 4.5f;
  addDecoLights(list);
  EXPECT_EQ(lm->dynamicLights.count, 1);
  engineClock.total = 0;
}

}  // namespace
