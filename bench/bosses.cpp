// Boss fights headless: the class-5 boss room of the sample's boss wing in its attack (state 31)
// with its 8 pointers, 12 ice spirits and one body of the players' side, 300 world passes of
// 40 ms (the creature and hit passes with the strikes and bolts), each followed by the view's
// update pass and two draw passes over the room's boss replica (its animation, effect spawns
// and posed sprites, caught in a capture list); beside it, in the same run, a room holding the
// body alone. "worldShare" and "viewShare" are the boss room's world pass and view passes as
// shares of a 16.7-ms frame (together below 0.10 in a Release build), "bodyShare" the lone
// body's room and "ratio" the boss room's world pass over it. The later boss classes add their
// fights here, measured the same way: the golem's room (14, 10, 0) in its burning run (state 22)
// with 40 "golem mp boss", its four fire columns and two players' bodies, and the sewer beast's
// room (15, 10, 0) at its fullest wave (2 ratmen, 12 bats, 8 toads); each fight stays below 0.10
// of a frame (Release).
// BM_ScriptedBossFight is the map's scripted boss in its room (13, 10, 0): a script whose loop
// casts a fan of 16 every 0.25 s, 25 of its summons alive and two players' bodies, measured
// against the same lone body's room.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/sample_world.h"
#include "engine/core/clock.h"
#include "engine/render/sprite.h"
#include "game/rules/creatures/boss_script.h"
#include "game/rules/creatures/bosses.h"
#include "game/rules/creatures/bosses_10_to_14.h"
#include "game/rules/characters/prota.h"
#include "game/rules/creatures/room_bichos.h"
#include "game/view/presentation/bicho_client.h"
#include "game/view/presentation/boss_replicas.h"
#include "game/rules/world/room_cache.h"
#include "game/view/room/room_display.h"
#include "game/view/room/room_draw.h"
#include "game/rules/world/world_map.h"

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

// ---- the late bosses

// The boss room's world pass and the view's passes over its boss replica, beside the lone body's
// room, FRAMES frames; hold puts the boss back into the measured state before each pass.
template <typename Hold>
void measureFight(benchmark::State& state, room* fight, bicho* boss, Hold hold) {
  room* alone = getRoom(&rooms, 11, 7, 0);
  for (int i = alone->bichos.count - 1; i >= 0; i--) alone->bichos.bichos[i]->state = BICHO_GONE;
  bodyIn(alone);
  std::vector<bichoClient> replicas(ROOM_BICHO_MAX);
  auto capture = std::make_unique<t_spriteCapture>();
  double worldSeconds = 0, viewSeconds = 0, aloneSeconds = 0;
  for (auto _ : state) {
    for (int f = 0; f < FRAMES; f++) {
      gameDt = engineClock.dt = FRAME_DT;
      advanceGameClock();
      engineClock.total += FRAME_DT;
      if (boss) hold(boss);
      inWorldPass = 1;
      worldSeconds += timedSeconds([&] { updateRoom(fight); });
      aloneSeconds += timedSeconds([&] { updateRoom(alone); });
      inWorldPass = 0;
      if (!boss) continue;
      replicaOf(boss, replicas[0]);
      replicas[0].vx = boss->vx;
      replicas[0].hp = int32_t(boss->hp);
      replicas[0].maxHp = boss->maxHp;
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
  state.counters["creatures"] = fight->bichos.count;
  theRoomDisplay.bichos.records = nullptr;
  theRoomDisplay.bichos.count = 0;
}

void addCreatures(room* r, const char* name, int count, float x0, float y0, float dx) {
  const int32_t t = findBichoType(&bichoTypes, name, 1);
  for (int i = 0; i < count; i++)
    if (bicho* c = addNewBicho(&r->bichos, int32_t(x0 + dx * float(i)), int32_t(y0), t)) c->roomIndex = roomSlotIndex(r);
}

void BM_GolemFight(benchmark::State& state) {
  buildSampleWorld();
  room* fight = getRoom(&rooms, 14, 10, 0);
  bicho* boss = findRoomBichoByName(&fight->bichos, "jefe golem");
  bicho* first = bodyIn(fight);
  bicho* second = bodyIn(fight);
  if (second) second->x = 700;
  addCreatures(fight, "golem mp boss", 40, 120, 480, 20);
  // The two bodies stand for the players' characters the golem runs at.
  const int32_t characters = protas.count;
  bicho* kept = protas.records[0].creature;
  protas.count = 1;
  protas.records[0].creature = first;
  if (boss) {
    setCurrentRoom(fight);
    wakeBosses(&fight->bichos);
    gameDt = engineClock.dt = FRAME_DT;
    updateBodyClass14(boss);  // awake: the four fire column ids
    setCurrentRoom(nullptr);
    boss->anchorX = boss->x = 500;
    boss->anchorY = boss->y = 340;
  }
  measureFight(state, fight, boss, [&](bicho* b) {
    b->state = 22;
    b->classWordsC[0] = 0x40A00000u;  // a charge of 5
    b->classWordsB[2] = first ? first->uniqueId : 0;
    b->hp = float(b->maxHp);
    if (first) first->hp = 1e6f;
    if (second) second->hp = 1e6f;
  });
  protas.records[0].creature = kept;
  protas.count = characters;
  freeSampleWorld();
}
BENCHMARK(BM_GolemFight)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SewerBeastFight(benchmark::State& state) {
  buildSampleWorld();
  room* fight = getRoom(&rooms, 15, 10, 0);
  bicho* boss = findRoomBichoByName(&fight->bichos, "jefe cloaca");
  bicho* body = bodyIn(fight);
  addCreatures(fight, "ratman sewer boss", 2, 300, 480, 200);
  addCreatures(fight, "murcielago sewer", 12, 150, 200, 60);
  addCreatures(fight, "sapo azul boss", 8, 200, 480, 70);
  if (boss) {
    setCurrentRoom(fight);
    wakeBosses(&fight->bichos);
    setCurrentRoom(nullptr);
    boss->anchorX = boss->x = 500;
    boss->anchorY = boss->y = 300;
    boss->classWordsC[0] = boss->classWordsC[1] = 0;
  }
  measureFight(state, fight, boss, [&](bicho* b) {
    // Its third wave of each kind in turn, every creature of the wave already out.
    b->state = 30;
    b->classWordsB[0] = 9;
    b->classWordsB[1] = uint32_t(1 + (b->classWordsB[1] % 3));
    b->classWordsC[2] = 0x40FCCCCDu;  // 7.9: a tick of its clock falls in every frame
    b->hp = float(b->maxHp) * 0.5f;
    if (body) body->hp = 1e6f;
  });
  freeSampleWorld();
}
BENCHMARK(BM_SewerBeastFight)->Unit(benchmark::kMillisecond)->Iterations(1);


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
