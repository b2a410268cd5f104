// The effects' layers among the other passes of the room drawing, as the capture list sees
// them, and the room display's manager around the drawing.
#include <string>

#include "game/rules/creatures/bicho_types.h"
#include "game/session/editors/editor.h"
#include "game/view/effects/effect_manager.h"
#include "game/session/shell/resources.h"
#include "game/rules/world/decorations.h"
#include "tests/rules/world/lighting_fixture.h"

namespace {

// Replaces the global image tables with fixture images. Each FixtureImages can say whether it
// holds an image and at which index, which lets the test trace a captured sprite back to its kind.
struct EffectLayers : LightFixture {
  FixtureImages decoFixture, tileFixture, bodyFixture, fxFixture;
  decoType types[16]{};
  decoList list{};
  t_idb *keptDecos = nullptr, *keptTiles = nullptr, *keptFx = nullptr;
  t_idb keptBodies{};

  void SetUp() override {
    LightFixture::SetUp();
    keptDecos = decoImages;
    keptTiles = tilesImages;
    keptFx = fxImages;
    // The body set is kept as a whole struct, unlike the other three, because the global holds the
    // set itself and not a pointer to it.
    keptBodies = bichoImageSets.sets[0];
    decoImages = &decoFixture.db;
    tilesImages = &tileFixture.db;
    fxImages = &fxFixture.db;
    bichoImageSets.sets[0] = bodyFixture.db;
    decoTypes.types = types;
    decoTypes.count = 16;
    for (decoType& t : types) t.alignX = 2;
    gEditor.running = 0;
    gameDt = 0.02f;
    inWorldPass = 0;
  }
  void TearDown() override {
    freeDecoList(list);
    decoTypes.types = nullptr;
    decoTypes.count = 0;
    decoImages = keptDecos;
    tilesImages = keptTiles;
    fxImages = keptFx;
    bichoImageSets.sets[0] = keptBodies;
    // drawRoom leaves this pointing into the test's own display, which is gone by now, so it must
    // not outlive the test.
    curEffectManager = nullptr;
    LightFixture::TearDown();
  }
};

TEST_F(EffectLayers, EachLayerIsDrawnAtItsPlaceAmongThePasses) {
  auto display = std::make_unique<roomDisplay>();
  std::memset(display.get(), 0, sizeof(roomDisplay));
  display->valid = 1;
  display->staticDirty = 1;
  display->x = 20;
  display->y = 20;
  display->z = 3;
  display->terrain = *terrain;
  // Cells are stored column by column, so c * ROOM_ROWS + 5 is row 5 of column c. A floor across
  // the whole row puts tiles into the capture.
  for (int c = 0; c < ROOM_COLS; c++) display->terrain.piezas[c * ROOM_ROWS + 5] = PIEZA_FLOOR;
  display->decos = &list;
  // Decoration type n sits on layer n, and its captured image index is n too, so tag D3 names the
  // layer directly.
  for (int layer = 0; layer <= 5; layer++) {
    types[layer].layer = uint32_t(layer);
    addDeco(list, 100 + 100 * layer, 300, 0, uint16_t(layer), 0);
  }
  // A creature in front (layer 0) and one in the front creature layer (layer 2).
  bichoType front{}, back{};
  front.bodyClass = back.bodyClass = 2;
  front.scale = back.scale = 1;
  front.imageIndex = 1;
  back.imageIndex = 2;
  back.displayFlags = 1u << 20;
  bichoClient creatures[2]{};
  creatures[0].type = &front;
  creatures[1].type = &back;
  // Trap machines: their type's image at the feet while armed.
  front.moveType = back.moveType = 26;
  creatures[0].imageSet = creatures[1].imageSet = &bichoImageSets.sets[0];
  creatures[0].x = 250, creatures[1].x = 350;
  creatures[0].y = creatures[1].y = 480;
  display->bichos.records = creatures;
  display->bichos.count = 2;
  // One effect on each layer, image 10 + layer + 1.
  for (int layer : {-1, 0, 2, 3, 4, 5}) {
    effectRecord* e = spawnEffect(&display->effects, 500, 200, 0);
    setFxImage(e, fxImages, 11 + layer);
    e->life = e->totalLife = 5;
    e->layer = layer;
  }
  lightingOn = 0;
  capture->count = 0;
  spriteCaptureList = capture.get();
  drawRoom(display.get());
  spriteCaptureList = nullptr;
  EXPECT_EQ(curEffectManager, &display->effects) << "the room drawing points the spawners at its pool";
  std::string order;
  for (int i = 0; i < capture->count; i++) {
    const t_sprite& s = capture->sprites[i];
    // Decorations, bodies and tiles drawn wholly black are left out, so only their coloured
    // drawing fixes their place. Effects are not filtered this way.
    bool black = s.colorR[0] == 0 && s.colorG[0] == 0 && s.colorB[0] == 0;
    std::string tag;
    if (decoFixture.holds(s.curImage) && !black) tag = "D" + std::to_string(decoFixture.indexOf(s.curImage));
    else if (bodyFixture.holds(s.curImage) && !black) tag = bodyFixture.indexOf(s.curImage) == 1 ? "C" : "K";
    else if (fxFixture.holds(s.curImage)) tag = "E" + std::to_string(fxFixture.indexOf(s.curImage) - 11);
    else if (tileFixture.holds(s.curImage) && !black) tag = "T";
    // Repeats of the tag just added are merged: a row of floor tiles gives one T. A tag that
    // returns after another one is added again, so a pass drawn in two places would show.
    if (tag.empty() || (order.size() >= tag.size() && order.compare(order.size() - tag.size(), tag.size(), tag) == 0))
      continue;
    order += tag;
  }
  display->bichos.records = nullptr;
  // Read from back to front: effects on layers 5 and 4 lie behind creature C, 3 and 2 between it
  // and the floor, 0 after creature K, and -1 over everything else in the list.
  EXPECT_EQ(order, "D0D1E5E4CE3E2D2TD3KE0D4D5E-1");
}

}  // namespace
