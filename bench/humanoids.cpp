// One frame of jointed humanoids: the update pass (the pose of every body) and the
// main pass (every layer through the pass-through lighting) over 8 player bodies and 64
// humanoid creatures of the generated body 2, walking on different frames; beside it, in the
// same run, the same sprites taken from the capture list and put straight through putSprite
// and the flush. Both put their quads on screen as bench/sprites.cpp does (needs a display:
// Xvfb with Mesa's software renderer). "ratio" is the humanoid frame's CPU time over the raw
// batch's: at most 3 in a Release build; "sprites" is the sprites per frame.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/window.h"
#include "engine/render/idb.h"
#include "engine/render/sprite.h"
#include "engine/render/view.h"
#include "game/rules/creatures/bicho_types.h"
#include "game/view/presentation/bicho_client.h"
#include "game/view/presentation/creature_pose.h"
#include "game/view/presentation/humanoid_draw.h"
#include "game/session/loop/game.h"
#include "game/session/shell/resources.h"
#include "game/view/room/lighting.h"
#include "game/view/room/room_display.h"
#include "game/view/room/room_draw.h"

namespace {

constexpr int PLAYERS = 8, CREATURES = 64, BODIES = PLAYERS + CREATURES;
constexpr float FRAME_SECONDS = 1.0f / 60.0f;

struct benchBodies {
  t_idb parts{}, faces{};
  bichoType type{};
  std::unique_ptr<bichoClient[]> replicas = std::make_unique<bichoClient[]>(BODIES);
  std::unique_ptr<humanoidPoseState[]> poses = std::make_unique<humanoidPoseState[]>(BODIES);
  std::unique_ptr<lightMap> light = std::make_unique<lightMap>();
  std::vector<t_sprite> captured;

  bool shown = false;

  benchBodies() {
    if (!std::getenv("DISPLAY")) return;
    createGameWindow(1024, 768, 0, "humanoid bench", nullptr);
    enableGlRendering(true);
    renderView.screenWidth = 1024;
    renderView.screenHeight = 768;
    setViewport(0, 0, 1024, 768);
    setView(0, 0, 1024, 768);
    shown = true;
    std::string content = MORVAK_CONTENT_DIR;
    loadIdbWithMask(&parts, (content + "/image/parts.idb").c_str(), "mask/parts.idb",
                    (content + "/data/cLst_parts.bin").c_str());
    faces.open((content + "/image/caras.idb").c_str(), false, true);
    partsImages = &parts;
    facesImages = &faces;
    std::memset(static_cast<void*>(light.get()), 0, sizeof(lightMap));
    roomLight = light.get();
    lightingOn = litSpritesOn = 0;  // the pass-through lighting
    type.bodyClass = 1;
    type.bodyImage = 2;
    type.scale = 1;
    type.imageSet = -1;
    std::memset(static_cast<void*>(replicas.get()), 0, sizeof(bichoClient) * BODIES);
    std::memset(poses.get(), 0, sizeof(humanoidPoseState) * BODIES);
    for (int i = 0; i < BODIES; i++) {
      bichoClient& c = replicas[i];
      c.inUse = 1;
      c.id = uint32_t(100 + i);
      c.type = &type;
      c.playerId = i < PLAYERS ? i + 1 : 0;
      c.colour = i < PLAYERS ? 0x30A040 : 0;
      c.facing = i % 2 ? 1 : -1;
      c.x = float(20 + i * 13);
      c.y = 480;
      c.state = BICHO_WALKING;
      c.vx = 150;
      c.headImage = 1 + i % 20;
      c.animState = &poses[i];
      poses[i].id = c.id;
    }
    theRoomDisplay.bichos.records = replicas.get();
    theRoomDisplay.bichos.count = BODIES;
    // Different frames of the walk.
    for (int i = 0; i < BODIES; i++)
      for (int k = 0; k < i % 12; k++) pose(replicas[i]);
    auto capture = std::make_unique<t_spriteCapture>();
    spriteCaptureList = capture.get();
    drawMain();
    spriteCaptureList = nullptr;
    captured.assign(capture->sprites, capture->sprites + capture->count);
  }
  void pose(bichoClient& c) {
    roomUpdatePass = 1;
    computeBodyPose(&c);
    roomUpdatePass = 0;
  }
  void drawMain() {
    for (int i = 0; i < BODIES; i++) drawHumanoid(&replicas[i]);
  }
  void frame() {
    gameDt = FRAME_SECONDS;
    for (int i = 0; i < BODIES; i++) pose(replicas[i]);
    drawMain();
    flushPendingSprites();
    glFinish();
  }
  void rawBatch() {
    for (t_sprite& s : captured) putSprite(s);
    flushPendingSprites();
    glFinish();
  }
};

benchBodies& bodies() {
  static benchBodies b;
  return b;
}

// The main thread's CPU time, as the benchmark library counts it (the renderer's own threads
// are not the game's work).
double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_HumanoidFrame(benchmark::State& state) {
  benchBodies& b = bodies();
  if (!b.shown) {
    state.SkipWithError("needs a display");
    return;
  }
  // The raw batch of the same sprites, measured in this run as the baseline.
  constexpr int BASELINE_RUNS = 200;
  double t0 = cpuSeconds();
  for (int i = 0; i < BASELINE_RUNS; i++) b.rawBatch();
  double raw = (cpuSeconds() - t0) / BASELINE_RUNS;
  double t1 = cpuSeconds();
  for (auto _ : state) b.frame();
  double humanoid = (cpuSeconds() - t1) / double(state.iterations());
  state.counters["sprites"] = double(b.captured.size());
  state.counters["rawSeconds"] = raw;
  state.counters["humanoidSeconds"] = humanoid;
  state.counters["ratio"] = raw > 0 ? humanoid / raw : 0;
}
BENCHMARK(BM_HumanoidFrame);

void BM_RawBatchOfTheSameSprites(benchmark::State& state) {
  benchBodies& b = bodies();
  if (!b.shown) {
    state.SkipWithError("needs a display");
    return;
  }
  for (auto _ : state) b.rawBatch();
  state.counters["sprites"] = double(b.captured.size());
}
BENCHMARK(BM_RawBatchOfTheSameSprites);

}  // namespace

BENCHMARK_MAIN();
