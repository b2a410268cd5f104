// The room display's items at their fullest, headless: 1024 records lying, falling and flying,
// with trails, lights, second layers and owners mixed, through the update pass and the main pass
// of drawRoomItems, with the sprites going to the capture list. "frameShare" is its CPU time over a
// 16.7 ms frame: below 0.05 in a Release build. The empty list is measured in the same run
// ("emptyFrameShare"), and "ratio" is the full list's time over the empty one's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "engine/core/clock.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "game/rules/characters/item.h"
#include "game/rules/characters/item_types.h"
#include "game/view/effects/effect_manager.h"
#include "game/view/presentation/bicho_client.h"
#include "game/session/loop/game.h"
#include "game/session/shell/game_view.h"
#include "game/session/shell/resources.h"
#include "game/view/room/lighting.h"
#include "game/view/room/room_display.h"
#include "game/view/room/room_draw.h"
#include "game/view/room/room_items.h"

namespace {

constexpr double FRAME_SECONDS = 0.0167;
constexpr int IMAGES = 128, TYPES = 8;

struct images {
  t_texture texture{};
  t_img list[IMAGES]{};
  t_idb db{};
  images() {
    texture.width = texture.height = 256;
    for (t_img& img : list) {
      img.texture = &texture;
      img.right = 16;
      img.bottom = 32;
      img.u1 = img.v1 = 0.1f;
    }
    db.imgs.list = list;
    db.imgs.count = IMAGES;
  }
};

struct benchItems {
  images weapons, fx, misc, fire;
  itemType types[TYPES]{};
  std::unique_ptr<roomItemList> full = std::make_unique<roomItemList>();
  std::unique_ptr<roomItemList> empty = std::make_unique<roomItemList>();
  std::unique_ptr<roomTerrain> terrain = std::make_unique<roomTerrain>();
  std::unique_ptr<t_spriteCapture> capture = std::make_unique<t_spriteCapture>();
  bichoClient local{};

  benchItems() {
    renderView.viewWidth = renderView.screenWidth = renderView.viewportWidth = 1024;
    renderView.viewHeight = renderView.screenHeight = renderView.viewportHeight = 768;
    initStaticAlphas(&theGameView.light);
    roomLight = &theGameView.light;
    weaponImages = &weapons.db;
    fxImages = &fx.db;
    miscImages = &misc.db;
    fireImages = &fire.db;
    std::memset(terrain.get(), 0, sizeof(roomTerrain));
    std::memset(terrain->tileType, 1, sizeof terrain->tileType);
    for (int c = 0; c < ROOM_TILE_COLS; c++) setSolidTile(*terrain, 1, c, 30);
    // A sword, a lamp, gold, a glowing missile, a trailing orb, a burning blade, a bolt, a potion.
    for (int t = 0; t < TYPES; t++) {
      itemType& type = types[t];
      type.id = 1000 + t;
      type.imageIndex = 2 * t;
      type.spriteScale = 1;
      type.glowColour = 0x40A0FF;
    }
    types[1].classWord = 16;
    types[2].id = ITEM_TYPE_GOLD;
    types[2].layerColour = 0xFFD040;
    types[3].flightFlags = 1 | 1 << 5 | 1 << 11;
    types[4].motionClass = 3;
    types[4].trailKind = 1;
    types[4].trailParam1 = 2;
    types[4].trailParam2 = 2;
    types[5].motionClass = 11;
    types[5].flightFlags = 1 << 8;
    types[6].flightFlags = 1 << 19;
    types[6].trailKind = 8;
    types[7].layerColour = 0xE02020;
    local.id = 5;
    std::memset(static_cast<void*>(full.get()), 0, sizeof(roomItemList));
    std::memset(static_cast<void*>(empty.get()), 0, sizeof(roomItemList));
    full->count = ROOM_ITEM_DISPLAY_MAX;
    refill();
  }
  // Every record back where it started, so that each frame has as much to do.
  void refill() {
    for (int i = 0; i < ROOM_ITEM_DISPLAY_MAX; i++) {
      roomItem& r = full->records[i];
      r = {};
      r.used = 1;
      r.type = &types[i % TYPES];
      r.x = float(20 + (i * 37) % 960);
      r.y = float(100 + (i * 53) % 360);
      r.trailX = int32_t(r.x);
      r.trailY = int32_t(r.y);
      r.dir = i % 2 ? 1 : -1;
      r.owner = i % 3 == 0 ? 0 : i % 3 == 1 ? 5 : 6;
      switch (i % 3) {
        case 0: r.state = ITEM_LYING, r.y = 480; break;
        case 1: r.state = ITEM_FALLING, r.vy = 50; break;
        default: r.state = ITEM_FLYING, r.vx = r.dir * 300.0f, r.timer2 = 1.2f; break;
      }
    }
  }
  void frame(roomItemList& list) {
    curEffectManager = &theRoomDisplay.effects;
    currentTerrain = terrain.get();
    beginLightFrame(roomLight);
    roomUpdatePass = 1;
    drawRoomItems(list);
    roomUpdatePass = 0;
    capture->count = 0;
    spriteCaptureList = capture.get();
    drawRoomItems(list);
    spriteCaptureList = nullptr;
  }
};

benchItems& items() {
  static benchItems b;
  return b;
}

double secondsPerFrame(benchItems& b, roomItemList& list, int frames) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; i++) {
    if (&list == b.full.get()) b.refill();
    b.frame(list);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / frames;
}

void BM_RoomItemsFullList(benchmark::State& state) {
  benchItems& b = items();
  gameDt = float(FRAME_SECONDS);
  gameMode = 1;
  localReplica = &b.local;
  inViewPass = 1;
  const double emptySeconds = secondsPerFrame(b, *b.empty, 200);
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    b.refill();
    b.frame(*b.full);
    engineClock.total += FRAME_SECONDS;
    cycle25ms = cycle50ms = float(state.iterations() % 3) * 0.01f;
  }
  const double fullSeconds = state.iterations()
                                 ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                                       double(state.iterations())
                                 : 0;
  state.counters["frameShare"] = fullSeconds / FRAME_SECONDS;
  state.counters["emptyFrameShare"] = emptySeconds / FRAME_SECONDS;
  state.counters["ratio"] = emptySeconds > 0 ? fullSeconds / emptySeconds : 0;
  localReplica = nullptr;
  gameMode = 0;
  inViewPass = 0;
}
BENCHMARK(BM_RoomItemsFullList)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
