// A room light object over a fixture terrain, small in-memory images to draw with, and the
// sprite capture, for the lighting, lit-sprite, decoration and emitter tests.
#pragma once

#include <cstring>
#include <functional>
#include <memory>

#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "game/view/presentation/bicho_client.h"
#include "game/session/loop/game.h"
#include "game/view/room/lighting.h"
#include "game/view/room/lit_sprites.h"
#include "game/view/room/room_display.h"
#include "game/view/room/room_draw.h"
#include "game/rules/world/world_map.h"
#include "tests/common/test_support.h"

// Images of given sizes in one 256-texel texture, with an optional marker list on each.
struct FixtureImages {
  t_texture texture{};
  static constexpr int COUNT = 64;
  t_img images[COUNT]{};
  t_colorList markers[COUNT]{};
  t_idb db{};
  FixtureImages() {
    texture.width = texture.height = 256;
    db.imgs.list = images;
    db.imgs.count = COUNT;
    for (int i = 0; i < COUNT; i++) size(i, 20, 40);
  }
  void size(int i, int w, int h) {
    t_img& img = images[i];
    img.texture = &texture;
    img.left = 0;
    img.top = 0;
    img.right = w;
    img.bottom = h;
    img.u0 = 0;
    img.v0 = 0;
    img.u1 = float(w) / 256;
    img.v1 = float(h) / 256;
  }
  bool holds(const t_img* img) const { return img >= images && img < images + COUNT; }
  int indexOf(const t_img* img) const { return int(img - images); }
  void mark(int i, uint32_t colour, int x, int y) {
    t_colorList& l = markers[i];
    l.colors[l.count] = colour;
    l.x[l.count] = x;
    l.y[l.count] = y;
    l.count++;
    images[i].colors[0] = &l;
  }
};

struct LightFixture : ::testing::Test {
  std::unique_ptr<lightMap> lm = std::make_unique<lightMap>();
  std::unique_ptr<roomTerrain> terrain = std::make_unique<roomTerrain>();
  std::unique_ptr<t_spriteCapture> capture = std::make_unique<t_spriteCapture>();
  std::unique_ptr<bichoClient> replica = std::make_unique<bichoClient>();
  FixtureImages images;
  t_render savedView{};

  void SetUp() override {
    savedView = renderView;
    renderView.viewX = renderView.viewY = 0;
    renderView.viewWidth = renderView.screenWidth = renderView.viewportWidth = 1024;
    renderView.viewHeight = renderView.screenHeight = renderView.viewportHeight = 768;
    renderView.offsetX = renderView.offsetY = 0;
    initStaticAlphas(lm.get());
    std::memset(terrain.get(), 0, sizeof(roomTerrain));
    openRoom(1);
    currentTerrain = terrain.get();
    roomLight = lm.get();
    lightingOn = litSpritesOn = 1;
    theRoomDisplay.valid = 0;
    std::memset(replica.get(), 0, sizeof(bichoClient));
    capture->count = 0;
  }
  void TearDown() override {
    spriteCaptureList = nullptr;
    currentTerrain = nullptr;
    roomLight = nullptr;
    localReplica = nullptr;
    lightingOn = litSpritesOn = 0;
    roomUpdatePass = silhouettePass = highlightPass = frontPass = 0;
    editModeWorld = 0;
    renderView = savedView;
  }

  // Every tile of the region layer in region r, nothing solid.
  void openRoom(uint8_t r) {
    std::memset(terrain->tileType, r, sizeof terrain->tileType);
    std::memset(terrain->solid, 0, sizeof terrain->solid);
  }
  void setRegion(int c0, int c1, uint8_t r) {
    for (int c = c0; c <= c1; c++)
      for (int j = 0; j < ROOM_TILE_ROWS; j++) terrain->tileType[c * ROOM_TILE_ROWS + j] = r;
  }
  void solidColumn(int c) {
    for (int j = 0; j < ROOM_TILE_ROWS; j++) terrain->solid[c * ROOM_TILE_ROWS + j] = 1;
  }
  void solidRow(int j) {
    for (int c = 0; c < ROOM_TILE_COLS; c++) terrain->solid[c * ROOM_TILE_ROWS + j] = 1;
  }

  // One frame of lights: the lists reset, the lights added, the lists merged. Run twice, so
  // that the region counts (taken from the previous frame's list) know the lights.
  void lightFrame(const std::function<void()>& add, int frames = 2) {
    for (int i = 0; i < frames; i++) {
      beginLightFrame(lm.get());
      add();
      updateLights(lm.get());
    }
  }
  light* add(float x, float y, int kind, float radius, uint32_t colour = 0xFFFFFF, int list = 0) {
    return addLight(lm.get(), x, y, kind, radius, radius, colour, list, 0);
  }
  float target(int c, int j) const { return gridAt(lm->target, c, j); }

  t_sprite sprite(float x, float y, int image = 0) {
    t_sprite s;
    s.init();
    s.setImage(&images.db, image);
    s.setPos(x, y);
    return s;
  }
  // What one draw call put, through the sprite capture.
  int captured(const std::function<void()>& draw) {
    capture->count = 0;
    spriteCaptureList = capture.get();
    draw();
    spriteCaptureList = nullptr;
    return capture->count;
  }
  const t_sprite& shot(int i = 0) const { return capture->sprites[i]; }
};

inline uint32_t cornerColour(const t_sprite& s, int k) {
  auto b = [](float v) { return uint32_t(v * 255.0f + 0.5f); };
  return b(s.colorR[k]) << 16 | b(s.colorG[k]) << 8 | b(s.colorB[k]);
}
