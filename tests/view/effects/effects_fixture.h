// The effects' test fixture: a view, in-memory image databases for the FX, MISC, faces, parts
// and number-font images, a room display with replicas, the pool of the room display, and the
// sprite capture.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/clock.h"
#include "engine/render/font.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "game/view/effects/effect_manager.h"
#include "game/view/presentation/bicho_client.h"
#include "game/session/loop/game.h"
#include "game/session/shell/game_view.h"
#include "game/session/shell/resources.h"
#include "game/view/room/lighting.h"
#include "game/view/room/room_display.h"
#include "game/view/room/room_draw.h"
#include "tests/common/test_support.h"

// count images of w x h in one 256-texel texture.
struct EffectImages {
  // The images point at this member by address and db points into the images vector, so an
  // EffectImages has to stay where it was built: a copy would still refer to the first one's
  // texture and list.
  t_texture texture{};
  std::vector<t_img> images;
  t_idb db{};
  explicit EffectImages(int count, int w = 16, int h = 16) : images(size_t(count)) {
    texture.width = texture.height = 256;
    for (t_img& img : images) {
      img.texture = &texture;
      img.right = w;
      img.bottom = h;
      // Texture coordinates are fractions of the 256-texel side, so a 16 px image ends at 16 / 256
      // = 0.0625. Images are told apart by their index in the list, not by their place in the
      // texture.
      img.u1 = float(w) / 256;
      img.v1 = float(h) / 256;
    }
    db.imgs.list = images.data();
    db.imgs.count = count;
  }
};

// SetUp keeps the global image databases, fonts and view, then puts its own in their place;
// TearDown puts the kept ones back. In between a test calls spawners on m, steps the pool with
// update and reads the records through at, or counts the sprites of a layer through drawn.
struct EffectsTest : ::testing::Test {
  EffectImages fx{128}, misc{256}, faces{8}, parts{64}, digits{96, 8, 16}, deco{256}, sais{16, 35, 48};
  t_idb *keptFx = nullptr, *keptMisc = nullptr, *keptFaces = nullptr, *keptParts = nullptr;
  t_idb *keptDeco = nullptr, *keptSais = nullptr;
  t_font keptNumberFont{}, keptMainFont{};
  t_render savedView{};
  std::unique_ptr<t_spriteCapture> capture = std::make_unique<t_spriteCapture>();
  std::vector<bichoClient> replicas = std::vector<bichoClient>(8);
  // This is the room display's own pool, so code that reaches it through theRoomDisplay and code
  // that is handed m work on the same records.
  t_effectManager* m = &theRoomDisplay.effects;

  void SetUp() override {
    savedView = renderView;
    renderView.viewX = renderView.viewY = 0;
    renderView.viewWidth = renderView.screenWidth = renderView.viewportWidth = 1024;
    renderView.viewHeight = renderView.screenHeight = renderView.viewportHeight = 768;
    keptFx = fxImages;
    keptMisc = miscImages;
    keptFaces = facesImages;
    keptParts = partsImages;
    keptNumberFont = numberFont;
    keptMainFont = mainFont;
    fxImages = &fx.db;
    miscImages = &misc.db;
    facesImages = &faces.db;
    partsImages = &parts.db;
    keptDeco = decoImages;
    keptSais = saisImages;
    decoImages = &deco.db;
    saisImages = &sais.db;
    // setFont clears the whole font, so the two copies above have to be taken first.
    setFont(numberFont);
    setFont(mainFont);
    clearEffectManager(m);
    curEffectManager = m;
    // A fixed step makes one update worth 0.02 s, which the expected speeds and angles count on.
    gameDt = 0.02f;
    engineClock.dt = 0.02f;
    engineClock.total = 0;
    gameTime = 0;
    inWorldPass = 0;
    inViewPass = 1;
    cycle50ms = 0.01f;
    theGameView.shakeX = theGameView.shakeY = 0;
    for (bichoClient& c : replicas) std::memset(&c, 0, sizeof c);
    theRoomDisplay.bichos.records = replicas.data();
    theRoomDisplay.bichos.count = 0;
    capture->count = 0;
  }
  void TearDown() override {
    spriteCaptureList = nullptr;
    clearEffectManager(m);
    curEffectManager = nullptr;
    theRoomDisplay.bichos.records = nullptr;
    theRoomDisplay.bichos.count = 0;
    fxImages = keptFx;
    miscImages = keptMisc;
    facesImages = keptFaces;
    partsImages = keptParts;
    decoImages = keptDeco;
    saisImages = keptSais;
    numberFont = keptNumberFont;
    mainFont = keptMainFont;
    inViewPass = 0;
    cycle50ms = 0;
    silhouettePass = roomUpdatePass = 0;
    renderView = savedView;
  }
  // A font over the digit images: character c is glyph c - 32.
  void setFont(t_font& f) {
    std::memset(&f, 0, sizeof f);
    f.idb = &digits.db;
    f.scaleX = f.scaleY = f.baseScaleX = f.baseScaleY = 1;
  }
  bichoClient& replica(uint32_t id, float x, float y) {
    // Raising the count is what makes the replica part of the room display. There are eight
    // records and no check here, so a test may ask for at most eight.
    bichoClient& c = replicas[size_t(theRoomDisplay.bichos.count++)];
    c.id = id;
    c.x = x;
    c.y = y;
    return c;
  }
  void update(int frames = 1) {
    for (int i = 0; i < frames; i++) updateEffects(m);
  }
  // The sprites drawEffects puts for a layer.
  int drawn(int layer) {
    capture->count = 0;
    spriteCaptureList = capture.get();
    drawEffects(m, layer);
    spriteCaptureList = nullptr;
    return capture->count;
  }
  effectRecord& at(int i) { return *effectAt(m, i); }
  int imageOf(const effectRecord& r) const {
    // The index is the distance from the start of the sprite's own database. A record without an
    // image, such as a light, gives -1.
    return r.sprite.image ? int(r.sprite.image - r.sprite.idb->imgs.list) : -1;
  }
};
