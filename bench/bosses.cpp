// Boss fights headless: the class-5 boss room of the sample's boss wing in its attack (state 31)
// with its 8 pointers, 12 ice spirits and one body of the players' side, 300 world passes of
// 40 ms (the creature and hit passes with the strikes and bolts), each followed by the view's
// update pass and two draw passes over the room's boss replica (its animation, effect spawns
// and posed sprites, caught in a capture list); beside it, in the same run, a room holding the
// body alone. "worldShare" and "viewShare" are the boss room's world pass and view passes as
// shares of a 16.7-ms frame (together below 0.10 in a Release build), "bodyShare" the lone
// body's room and "ratio" the boss room's world pass over it. The later boss classes add their
// fights here. BM_ScriptedBossFight is the map's scripted boss in its room (13, 10, 0): a
// script whose loop casts a fan of 16 every 0.25 s, 25 of its summons alive and two players'
// bodies, measured the same way against the same lone body's room.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/sample_world.h"
#include "engine/core/clock.h"
#include "engine/render/sprite.h"
#include "game/creatures/boss_script.h"
#include "game/creatures/bosses.h"
#include "game/creatures/room_bichos.h"
#include "game/presentation/bicho_client.h"
#include "game/presentation/boss_replicas.h"
#include "game/world/room_cache.h"
#include "game/world/room_display.h"
#include "game/world/room_draw.h"
#include "game/world/world_map.h"

namespace {

constexpr int FRAMES = 300;
constexpr float FRAME_DT = 0.04f;
constexpr double FRAME_BUDGET = 1.0 / 60.0;
constexpr int SPIRITS = 12;

bicho* bodyIn(room* r) {
  bicho* body = addNewBicho(&r->bichos, 120, 480, findBichoType(&bichoTypes, "brom", 1));
  if (!body) return nullptr;
  body->roomIndex = roomSlotIndex(r);
  body->team = 0;
  body->typeCopy.aiAttackMode = body->typeCopy.aiDefaultMode = 0;
  // A player's body: a boss whose room holds none starts over.
  body->protaId = 0xB055;
  return body;
}

// The boss woken and brought to its attack with its pointers, the spirits around it.
bicho* bossRoom(room* r) {
  bicho* boss = findRoomBichoByName(&r->bichos, "jefe yelmo");
  if (!boss) return nullptr;
  setCurrentRoom(r);
  wakeBosses(&r->bichos);
  gameDt = engineClock.dt = FRAME_DT;
  updateBodyClass5(boss);  // state 0: the pointers come
  boss->state = 31;
  boss->stateTimer = 0;
  boss->anchorX = boss->x = 700;
  boss->anchorY = boss->y = 300;
  const int32_t spirit = findBichoType(&bichoTypes, "espiritu hielo", 1);
  for (int i = 0; i < SPIRITS; i++)
    if (bicho* s = addNewBicho(&r->bichos, 200 + 50 * i, 200 + 10 * i, spirit)) s->roomIndex = roomSlotIndex(r);
  setCurrentRoom(nullptr);
  return boss;
}

void replicaOf(const bicho* b, bichoClient& c) {
  c = bichoClient{};
  c.inUse = 1;
  c.id = b->uniqueId;
  c.type = const_cast<bichoType*>(&b->typeCopy);
  c.state = b->state;
  c.stateTimer = b->stateTimer;
  c.anchorX = b->anchorX;
  c.anchorY = b->anchorY;
  c.rendererValue = b->aiTimer;
  std::memcpy(c.poseFirst, b->classBytes, sizeof c.poseFirst);
  std::memcpy(c.poseSecond, b->classWordsA, sizeof c.poseSecond);
  std::memcpy(c.poseThird, b->classWordsB, sizeof c.poseThird);
  std::memcpy(c.poseFourth, b->classWordsC, sizeof c.poseFourth);
  bindReplicaImageSet(&c, b->typeCopy.imageSet);
}

void BM_BossFight(benchmark::State& state) {
  buildSampleWorld();
  room* fight = getRoom(&rooms, 8, 9, 0);
  bicho* boss = bossRoom(fight);
  bodyIn(fight);
  room* alone = getRoom(&rooms, 11, 7, 0);
  for (int i = alone->bichos.count - 1; i >= 0; i--) alone->bichos.bichos[i]->state = BICHO_GONE;
  bodyIn(alone);
  std::vector<bichoClient> replicas(ROOM_BICHO_MAX);
  auto capture = std::make_unique<t_spriteCapture>();
  double worldSeconds = 0, viewSeconds = 0, aloneSeconds = 0;
  for (auto _ : state) {
    for (int f = 0; f < FRAMES; f++) {
      gameDt = engineClock.dt = FRAME_DT;
      engineClock.total += FRAME_DT;
      gameTime += FRAME_DT;
      if (boss && boss->state != 31) {
        boss->state = 31;
        boss->stateTimer = 0;
      }
      inWorldPass = 1;
      worldSeconds += timedSeconds([&] { updateRoom(fight); });
      aloneSeconds += timedSeconds([&] { updateRoom(alone); });
      inWorldPass = 0;
      if (!boss) continue;
      replicaOf(boss, replicas[0]);
      theRoomDisplay.bichos.records = replicas.data();
      theRoomDisplay.bichos.count = 1;
      inViewPass = 1;
      viewSeconds += timedSeconds([&] {
        roomUpdatePass = 1;
        drawBossReplica(&replicas[0]);
        roomUpdatePass = 0;
        spriteCaptureList = capture.get();
        for (int pass = 0; pass < 2; pass++) {
          capture->count = 0;
          drawBossReplica(&replicas[0]);
        }
        spriteCaptureList = nullptr;
      });
      inViewPass = 0;
    }
  }
  const double passes = double(state.iterations()) * FRAMES;
  const double worldShare = worldSeconds / passes / FRAME_BUDGET, viewShare = viewSeconds / passes / FRAME_BUDGET;
  const double bodyShare = aloneSeconds / passes / FRAME_BUDGET;
  state.counters["worldShare"] = worldShare;
  state.counters["viewShare"] = viewShare;
  state.counters["totalShare"] = worldShare + viewShare;
  state.counters["bodyShare"] = bodyShare;
  state.counters["ratio"] = bodyShare > 0 ? worldShare / bodyShare : 0;
  theRoomDisplay.bichos.records = nullptr;
  theRoomDisplay.bichos.count = 0;
  freeSampleWorld();
}
BENCHMARK(BM_BossFight)->Unit(benchmark::kMillisecond)->Iterations(1);

constexpr int SUMMONS = 25;

void BM_ScriptedBossFight(benchmark::State& state) {
  buildSampleWorld();
  room* fight = getRoom(&rooms, 13, 10, 0);
  bicho* boss = findRoomBichoByName(&fight->bichos, "jefe guardian hueco");
  std::memset(bossAiScripts, 0, sizeof bossAiScripts);
  bossAiScripts[0] = bossStep{3, {3600, 0, 2, 1, 16, 20, 200, 0}, {}};
  bossAiScripts[1] = bossStep{2, {0, 0, 0, 0, 0, 0, 0, 0}, {}};
  if (boss) {
    boss->state = 10;
    boss->classWordsC[0] = boss->classWordsC[1] = 0;
    const float x = 500, y = 300;
    std::memcpy(&boss->classWordsC[0], &x, 4);
    std::memcpy(&boss->classWordsC[1], &y, 4);
    boss->x = boss->anchorX = x;
    boss->y = boss->anchorY = y;
    const int32_t rat = findBichoType(&bichoTypes, "rata gris", 1);
    for (int i = 0; i < SUMMONS; i++)
      if (bicho* s = addNewBicho(&fight->bichos, 100 + 30 * i, 480, rat)) {
        s->roomIndex = roomSlotIndex(fight);
        s->summonerId = boss->uniqueId;
      }
  }
  bodyIn(fight);
  if (bicho* second = bodyIn(fight)) second->x = 800;
  room* alone = getRoom(&rooms, 11, 7, 0);
  for (int i = alone->bichos.count - 1; i >= 0; i--) alone->bichos.bichos[i]->state = BICHO_GONE;
  bodyIn(alone);
  std::vector<bichoClient> replicas(ROOM_BICHO_MAX);
  auto capture = std::make_unique<t_spriteCapture>();
  double worldSeconds = 0, viewSeconds = 0, aloneSeconds = 0;
  int64_t fans = 0;
  for (auto _ : state) {
    for (int f = 0; f < FRAMES; f++) {
      gameDt = engineClock.dt = FRAME_DT;
      engineClock.total += FRAME_DT;
      gameTime += FRAME_DT;
      inWorldPass = 1;
      const int32_t before = boss ? boss->state : 0;
      worldSeconds += timedSeconds([&] { updateRoom(fight); });
      aloneSeconds += timedSeconds([&] { updateRoom(alone); });
      inWorldPass = 0;
      if (!boss) continue;
      if (before == 30 && boss->state != 30) fans++;
      replicaOf(boss, replicas[0]);
      theRoomDisplay.bichos.records = replicas.data();
      theRoomDisplay.bichos.count = 1;
      inViewPass = 1;
      viewSeconds += timedSeconds([&] {
        roomUpdatePass = 1;
        drawBossReplica(&replicas[0]);
        roomUpdatePass = 0;
        spriteCaptureList = capture.get();
        for (int pass = 0; pass < 2; pass++) {
          capture->count = 0;
          drawBossReplica(&replicas[0]);
        }
        spriteCaptureList = nullptr;
      });
      inViewPass = 0;
    }
  }
  const double passes = double(state.iterations()) * FRAMES;
  const double worldShare = worldSeconds / passes / FRAME_BUDGET, viewShare = viewSeconds / passes / FRAME_BUDGET;
  const double bodyShare = aloneSeconds / passes / FRAME_BUDGET;
  state.counters["worldShare"] = worldShare;
  state.counters["viewShare"] = viewShare;
  state.counters["bodyShare"] = bodyShare;
  state.counters["ratio"] = bodyShare > 0 ? worldShare / bodyShare : 0;
  state.counters["fans"] = double(fans);
  state.counters["summons"] = boss ? double(countSummonedBichos(&fight->bichos, &bichoTypes.records[findBichoType(&bichoTypes, "rata gris", 1)], boss->uniqueId)) : 0;
  theRoomDisplay.bichos.records = nullptr;
  theRoomDisplay.bichos.count = 0;
  freeSampleWorld();
}
BENCHMARK(BM_ScriptedBossFight)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
