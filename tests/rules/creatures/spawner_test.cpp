// Spawners: their timer and conditions, how many creatures they give and how each spawn sets
// off, where it is placed and how it comes in; and the coins and fixed loot of bosses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "game/rules/creatures/spawners.h"
#include "game/rules/world/world_map.h"
#include "tests/rules/creatures/effect_fixture.h"

namespace {

// Drives spawnerStep, launchSpawn and the boss drop functions on hand-placed creatures, then reads
// the results from the room list, the pool, the sound queue and the room's items. SetUp turns type
// 0 into a nest that makes type 3 after 5 seconds, up to three alive; a test bends its rules on
// the shared type before placing it, or on the nest's typeCopy afterwards. Time moves through
// step, which sets the global gameDt first. New creatures land at the end of the list, and
// lastSpawn depends on that. Globals borrowed in SetUp are put back in TearDown.
struct Spawners : EffectRoom {
  enum { NEST = 0, RAT = 3, BOUNCER = 4 };
  std::unique_ptr<soundEventQueue> sounds = std::make_unique<soundEventQueue>();
  sai roomSais[2]{};
  int savedSoundCount = 0;

  void SetUp() override {
    EffectRoom::SetUp();
    bichoType& nest = type(NEST);
    std::snprintf(nest.spawnTypeName, sizeof nest.spawnTypeName, "tipo%d", int(RAT));
    nest.spawnCondition = 1;
    nest.spawnInterval = 5;
    nest.spawnMaxAlive = 3;
    type(BOUNCER).moveType = 29;
    type(BOUNCER).speedParam3 = 70;
    type(BOUNCER).speedParam4 = 50;
    sounds->count = 0;
    curSoundEvents = sounds.get();
    savedSoundCount = gameSound.soundCount;
    // Raised so that the spawn sound 31 used further down lies below the count; the real count is
    // saved first because gameSound outlives the test.
    gameSound.soundCount = 200;
  }
  void TearDown() override {
    gameSound.soundCount = savedSoundCount;
    // The queue and the sais are members of the fixture, so the globals must let go of them before
    // it is destroyed. The sais are cleared even for tests that did not set them.
    curSoundEvents = nullptr;
    currentRoomSais = nullptr;
    currentRoomSaiCount = 0;
    EffectRoom::TearDown();
  }
  bicho* nest(float x = 300, float y = 400) { return placed(NEST, x, y, 1); }
  bicho* foe(float x = 600, float y = 400) { return placed(PLAIN, x, y, 0); }
  static void step(bicho* b, float dt) {
    gameDt = dt;
    spawnerStep(b);
  }
  // Counts by type pointer over the room list, so the nest and its foe stay out of the number, and
  // a spawn counts until it is freed from the list.
  int spawned(int typeIndex = RAT) const {
    int n = 0;
    for (int i = 0; i < list.count; i++) n += list.bichos[i]->type == &bichoTypes.records[typeIndex];
    return n;
  }
  // Simply the end of the list: when nothing has spawned yet it returns the nest or the foe, so
  // check the count first.
  bicho* lastSpawn() const { return list.count ? list.bichos[list.count - 1] : nullptr; }
  // A pool record is taken when its uniqueId is not 0. Unlike spawned, this also sees records that
  // never reached a room list.
  static int poolInUse() {
    int n = 0;
    for (int i = 0; i < BICHO_POOL_MAX; i++) n += bichoPool.records[i].uniqueId != 0;
    return n;
  }
};

TEST_F(Spawners, ThreeAliveStopTheNestUntilOneDies) {
  foe();
  bicho* n = nest();
  step(n, 4.9f);
  EXPECT_EQ(spawned(), 0) << "before the interval";
  for (int i = 0; i < 3; i++) step(n, 5);
  EXPECT_EQ(spawned(), 3);
  EXPECT_EQ(lastSpawn()->team, 1);
  step(n, 5);
  EXPECT_EQ(spawned(), 3) << "three alive: none more";
  // Freeing the record takes it off the list, which brings the living from three down to two.
  freeRoomBicho(&list, lastSpawn()->uniqueId);
  // The 5 seconds that passed at the limit are not saved up: otherwise 4.9 more would already give
  // a spawn. The interval is complete only with the 0.1 below.
  step(n, 4.9f);
  EXPECT_EQ(spawned(), 2);
  step(n, 0.1f);
  EXPECT_EQ(spawned(), 3) << "one killed: again after the interval";
}

TEST_F(Spawners, EachConditionAsksForItsOwnCase) {
  struct Case {
    const char* what;
    int32_t condition;
    // Runs after the foe and the nest are placed, so it can move or change either one;
    // list.bichos[0] is the foe.
    std::function<void(Spawners&, bicho*)> setUp;
    int spawns;
    float lifeAfter;
  };
  // Moves the foe to the nest's own team, which leaves the room without anybody to hit.
  auto noFoe = [](Spawners& f, bicho*) { f.list.bichos[0]->team = 1; };
  const Case cases[] = {
      {"continuous", 1, nullptr, 1, 100},
      {"a value outside the list spawns as continuous", 0, nullptr, 1, 100},
      {"nothing to hit, nothing spawns", 1, noFoe, 0, 100},
      {"incubate dies", 2, nullptr, 1, 0},
      {"burst of eight dies", 8, nullptr, 8, 0},
      {"enemy at sight", 4, nullptr, 1, 100},
      {"enemy at sight, none seen", 4, [](Spawners& f, bicho*) { f.list.bichos[0]->state = BICHO_ASLEEP; }, 0, 100},
      {"1028 is no enemy-at-sight spawner", 1028, [](Spawners& f, bicho*) { f.list.bichos[0]->state = BICHO_ASLEEP; },
       1, 100},
      {"enemy in the zone", 32, nullptr, 1, 100},
      {"enemy in another zone", 32, [](Spawners& f, bicho*) { f.list.bichos[0]->region = 3; }, 0, 100},
      {"once near, within 10 px", 16, [](Spawners& f, bicho* n) { f.list.bichos[0]->x = n->x + 10; }, 1, 100},
      {"once near, 11 px away", 16, [](Spawners& f, bicho* n) { f.list.bichos[0]->x = n->x + 11; }, 0, 100},
      {"once near, once its count grew it needs nobody near",
       16, [](Spawners&, bicho* n) { n->spawnCount = 1; }, 1, 100},
      {"beside a lit sai 149 and 59 px away", 128,
       [](Spawners& f, bicho* n) {
         // With the nest at (300, 400) the sai stands at (449, 341), still in reach on both axes;
         // the next case shows that 150 px sideways is too far.
         f.roomSais[0].x = int32_t(n->x) + 149;
         f.roomSais[0].y = int32_t(n->y) - 59;
         f.roomSais[0].state = 1;
       },
       1, 100},
      {"a lit sai 150 px away", 128,
       [](Spawners& f, bicho* n) {
         f.roomSais[0].x = int32_t(n->x) - 150;
         f.roomSais[0].y = int32_t(n->y);
         f.roomSais[0].state = 1;
       },
       0, 100},
      {"a sai beside it but off", 128,
       [](Spawners& f, bicho* n) {
         // The distance is 0 here and the state stays 0 from the memset, so being unlit is the one
         // thing that stops the spawn.
         f.roomSais[0].x = int32_t(n->x);
         f.roomSais[0].y = int32_t(n->y);
       },
       0, 100},
      {"when being hit", 512, [](Spawners&, bicho* n) { n->lastAttackerId = 77; }, 1, 100},
      {"when being hit, not hit", 512, nullptr, 0, 100},
      {"summon by spell never by itself", 256, nullptr, 0, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Empties the list so that the order is the same in each case: foe at 0, nest at 1, spawns
    // from 2 on. The index arithmetic below needs it.
    releaseRoomBichos(&list);
    std::memset(roomSais, 0, sizeof roomSais);
    currentRoomSais = roomSais;
    currentRoomSaiCount = 1;
    type(NEST).spawnCondition = c.condition;
    // Above the default of three, or the burst of eight would be cut short by the living limit.
    type(NEST).spawnMaxAlive = 10;
    // 20 px to the right of the nest: near enough to be seen, but outside the 10 px of condition
    // 16 until a case moves it.
    foe(320);
    bicho* n = nest();
    if (c.setUp) c.setUp(*this, n);
    step(n, 5);
    EXPECT_EQ(spawned(), c.spawns);
    EXPECT_EQ(n->hp, c.lifeAfter);
    // The spawn uses up the hit: the id 77 is cleared, so one blow does not keep the nest
    // spawning.
    if (c.condition == 512) EXPECT_EQ(n->lastAttackerId, 0u);
    if (c.condition == 8) {
      // Spawn k of the burst sits at index 2 + k. Number 4 goes straight up, and its sideways
      // speed is compared with a tolerance because it need not come out as an exact 0.
      const bicho* k4 = list.bichos[2 + 4];
      EXPECT_NEAR(k4->vx, 0, 1e-3);
      EXPECT_FLOAT_EQ(k4->vy, -400);
      EXPECT_FLOAT_EQ(list.bichos[2]->vx, 200) << "k 0 goes right along the floor";
    }
    // Checked only if something spawned, since lastSpawn would otherwise be the nest itself.
    if (c.condition == 4 && c.spawns) EXPECT_EQ(lastSpawn()->facing, 1) << "toward the foe on its right";
  }
}

TEST_F(Spawners, AWhenDyingSpawnerSpawnsOnceAtItsDeathWithNoFoeInTheRoom) {
  type(NEST).spawnCondition = 64;
  bicho* n = nest();
  // Twice the interval, so a timer alone would have set it off.
  step(n, 10);
  EXPECT_EQ(spawned(), 0) << "alive: it waits for its death";
  n->hp = 1.0f;  // what the kill holds a dying spawner at
  // A step of 0 seconds is enough: the death spawn does not wait for the interval. The step also
  // takes the last point of life.
  step(n, 0);
  EXPECT_EQ(spawned(), 1);
  EXPECT_EQ(n->hp, 0);
  step(n, 0);
  EXPECT_EQ(spawned(), 1);
}

TEST_F(Spawners, ATotalOfFiveEndsTheSpawnerOnItsSixthAttemptWithBit27) {
  for (uint32_t flags : {0u, 1u << 27}) {
    SCOPED_TRACE(flags);
    releaseRoomBichos(&list);
    type(NEST).spawnMaxTotal = 5;
    // Twice the total, so that the limit on the living cannot be what stops the sixth spawn.
    type(NEST).spawnMaxAlive = 10;
    type(NEST).typeFlags = flags;
    foe();
    bicho* n = nest();
    for (int i = 0; i < 5; i++) step(n, 5);
    EXPECT_EQ(spawned(), 5);
    EXPECT_EQ(n->spawnCount, 5);
    EXPECT_EQ(n->hp, 100);
    step(n, 5);
    EXPECT_EQ(spawned(), 5);
    // Both spawners refuse the sixth; with bit 27 that attempt also kills the spawner, without it
    // the spawner lives on at full life.
    EXPECT_EQ(n->hp, flags ? 0 : 100);
  }
}

TEST_F(Spawners, HowASpawnSetsOff) {
  foe();
  bicho* n = nest();
  // Bouncing sprites leave on the four diagonals, at their own type's speeds.
  n->typeCopy.spawnCondition = 1024;
  // Directions by k, with y growing downward: up-left, down-right, up-right, down-left.
  const float expected[4][2] = {{-1, -1}, {1, 1}, {1, -1}, {-1, 1}};
  for (int k = 0; k < 4; k++) {
    // Taken from the pool and given back by hand in the same round, so none of the four disturbs
    // the count of one BOUNCER below.
    bicho* s = spawn(BOUNCER, n->x, n->y);
    launchSpawn(n, s, k, nullptr);
    EXPECT_EQ(s->state, BICHO_WALKING);
    EXPECT_EQ(s->anchorX, expected[k][0]) << k;
    EXPECT_EQ(s->anchorY, expected[k][1]) << k;
    EXPECT_EQ(s->vx, 70 * expected[k][0]);
    EXPECT_EQ(s->vy, 50 * expected[k][1]);
    freeBicho(&bichoPool, s);
  }
  n->typeCopy.spawnMaxAlive = 10;
  // Written in capitals while SetUp uses small letters: the type is found by name without regard
  // to case.
  std::snprintf(n->typeCopy.spawnTypeName, sizeof n->typeCopy.spawnTypeName, "TIPO%d", int(BOUNCER));
  step(n, 5);
  ASSERT_EQ(spawned(BOUNCER), 1);
  EXPECT_EQ(lastSpawn()->vx, -70) << "the spawner's own spawn is k 0";
  // A thrown spawn leaves at 45..134 degrees, 4 px higher.
  n->typeCopy.spawnCondition = 2048;
  // The angle is random, so it is sampled 40 times; freeing each spawn keeps the living under the
  // limit of 10.
  for (int i = 0; i < 40; i++) {
    step(n, 5);
    bicho* s = lastSpawn();
    // Undoes the two launch speeds, 120 across and 240 up, to get the angle back: vx 0 and vy -240
    // give 90 degrees. The bounds leave 0.01 for rounding.
    const double degrees = std::atan2(-s->vy / 240.0, s->vx / 120.0) * 180.0 / M_PI;
    EXPECT_GE(degrees, 44.99);
    EXPECT_LT(degrees, 134.01);
    EXPECT_EQ(s->y, n->y - 4);
    freeRoomBicho(&list, s->uniqueId);
  }
  // Facing the spawner's way; a team-6 spawner gives team 1.
  n->typeCopy.spawnCondition = 1;
  n->typeCopy.displayFlags = 1u << 18;
  // The foe stands to the right, so a spawn facing -1 must have taken the spawner's direction and
  // not turned toward the foe.
  n->facing = -1;
  n->team = 6;
  step(n, 5);
  EXPECT_EQ(lastSpawn()->facing, -1);
  EXPECT_EQ(lastSpawn()->team, 1);
}

TEST_F(Spawners, HowASpawnComesIn) {
  foe();
  bicho* n = nest(300, 400);
  n->typeCopy.spawnMaxAlive = 10;
  n->typeCopy.spawnSound = 31;
  n->typeCopy.spawnStart = 1;
  step(n, 5);
  bicho* s = lastSpawn();
  EXPECT_EQ(s->state, BICHO_BUSY);
  EXPECT_EQ(s->stateTimer, 1.0f);
  EXPECT_EQ(s->gestureCode, 14);
  EXPECT_EQ(s->busyKind, BUSY_EMERGING);
  // The effect record with code 61 carries the spawn's place in its first two integers.
  const int32_t* dirt = recordInts(61);
  ASSERT_NE(dirt, nullptr);
  EXPECT_EQ(dirt[0], 300);
  EXPECT_EQ(dirt[1], 400);
  ASSERT_EQ(sounds->count, 1);
  EXPECT_EQ(sounds->events[0].soundId, 31);
  EXPECT_EQ(sounds->events[0].y, 390) << "10 px over the spawn";
  n->typeCopy.spawnStart = 2;
  step(n, 5);
  EXPECT_EQ(lastSpawn()->state, BICHO_IDLE);
  EXPECT_EQ(lastSpawn()->effectTimer[79], 1.0f) << "it scales in for a second";
}

TEST_F(Spawners, AFullRoomListGivesTheRecordBack) {
  bicho* n = nest();
  while (list.count < ROOM_BICHO_MAX) foe(float(20 + list.count));
  n->typeCopy.spawnMaxAlive = 10;
  // Taken after the list is full. A spawn that found no place but kept its record would show up as
  // one more in use.
  const int before = poolInUse();
  step(n, 5);
  EXPECT_EQ(poolInUse(), before);
  EXPECT_EQ(list.count, ROOM_BICHO_MAX);
}

TEST_F(Spawners, TheFrenzyStepOfTheStoryRunsSpawnersTwiceAsFast) {
  foe();
  bicho* n = nest();
  protas.count = 1;
  int32_t* slot = protas.records[0].story.slots[25];
  for (float timer : {10.0f, 15.0f}) {
    SCOPED_TRACE(timer);
    slot[0] = 1;
    // The slot is an integer array, so the bits of the float are copied in; a plain assignment
    // would store the number 10 instead.
    std::memcpy(&slot[1], &timer, sizeof timer);
    const int before = spawned();
    n->spawnTimer = 0;
    // Half the interval: at double speed 2.5 seconds count as 5 and give a spawn. A story timer of
    // 15 is already too late for that.
    step(n, 2.5f);
    EXPECT_EQ(spawned() - before, timer < 15 ? 1 : 0);
  }
}

TEST_F(Spawners, Placements) {
  foe();
  bicho* n = nest(300, 400);
  n->typeCopy.spawnMaxAlive = 1000;
  // Placement 2 scatters the spawn up to 16 px to either side of the spawner: from 284 up to, but
  // not including, 316.
  n->typeCopy.spawnPlacement = 2;
  for (int i = 0; i < 60; i++) {
    step(n, 5);
    EXPECT_GE(lastSpawn()->x, 284);
    EXPECT_LT(lastSpawn()->x, 316);
    freeRoomBicho(&list, lastSpawn()->uniqueId);
  }
  // A speed difference of 0.5 truncates to 0: no random part, and no division by it.
  n->typeCopy.spawnPlacement = 3;
  n->typeCopy.walkSpeed = 12;
  n->typeCopy.runSpeed = 12.5f;
  // The second pair also differs by 0.5, so the height gets no random part either: 400 - 0.5 =
  // 399.5, as 300 + 12 = 312 across.
  n->typeCopy.speedParam3 = -0.5f;
  n->typeCopy.speedParam4 = 0;
  step(n, 5);
  EXPECT_EQ(lastSpawn()->x, 312);
  EXPECT_EQ(lastSpawn()->y, 399.5f);
  // Under a ceiling closed over the whole top row the spawn keeps the spawner's place; with one
  // column open it comes in at the top of that column.
  auto terrain = std::make_unique<roomTerrain>();
  for (int c = 0; c < ROOM_TILE_COLS; c++) setSolidTile(*terrain, 1, c, 0);
  n->roomTerrain = terrain.get();
  n->typeCopy.spawnPlacement = 1;
  step(n, 5);
  EXPECT_EQ(lastSpawn()->x, 300);
  EXPECT_EQ(lastSpawn()->y, 400);
  // Opens the 16 px tile over the middle of the 48 px column 7: x 360 / 16 gives tile 22.
  setSolidTile(*terrain, 0, (48 * 7 + 24) / 16, 0);
  step(n, 5);
  EXPECT_EQ(lastSpawn()->x, 48 * 7 + 24);
  EXPECT_EQ(lastSpawn()->y, 0);
}

struct BossDrops : Spawners {
  void SetUp() override {
    Spawners::SetUp();
    addItemType(5, "boss loot unic", 1)->classWord = 512;
    addItemType(6, "anillo", 1)->classWord = 512;
  }
  void TearDown() override {
    // Both are globals that the loot test changes, so they return to one roll and mode 0 for the
    // tests that follow.
    lootRolls = 1;
    gameMode = 0;
    Spawners::TearDown();
  }
  // Keeps the order of the room's items, which the tests use to match drops to shares. The
  // pointers lead into that list, so fetch them after the last drop.
  std::vector<const item*> itemsNamed(const char* name) const {
    std::vector<const item*> out;
    for (int i = 0; i < roomItems->count; i++)
      if (!std::strcmp(roomItems->items[i].type->name, name)) out.push_back(&roomItems->items[i]);
    return out;
  }
};

TEST_F(BossDrops, TwentyCoinsShareTheAmount) {
  dropCoins(500, 300, 100);
  auto coins = itemsNamed("coin");
  ASSERT_EQ(coins.size(), 20u);
  for (int i = 0; i < 20; i++) {
    // 500 / wait
    EXPECT_EQ(coins[i]->x, 440 + 6 * i);
    EXPECT_EQ(coins[i]->y, 300);
    EXPECT_EQ(coins[i]->quantity, 5);
    EXPECT_EQ(coins[i]->state, ITEM_FALLING);
    EXPECT_LE(coins[i]->vy, 0);
    EXPECT_GT(coins[i]->vy, -200);
  }
}

TEST_F(BossDrops, BossLootIsOneItemPerShareEachPlacedForItsShare) {
  gameMode = 1;
  bicho* first = hero(100);
  bicho* second = hero(200);
  // Two shares, one for each of the two heroes; the drops name their owners in the order in which
  // the heroes were placed.
  lootRolls = 2;
  bicho* boss = placed(PLAIN, 500, 400, 1);
  dropBossUniqueLoot(500, 400);
  // A chance of 100 is certain, since the roll is below it. The two calls after this one must add
  // nothing, which the count of two per name confirms.
  dropBossLoot(boss, 6, 100);
  dropBossLoot(boss, 6, -1);  // rnd(100) is never below 0
  dropBossLoot(boss, 4242, 100);  // no such type
  for (const char* name : {"boss loot unic", "anillo"}) {
    SCOPED_TRACE(name);
    auto drops = itemsNamed(name);
    ASSERT_EQ(drops.size(), 2u);
    EXPECT_EQ(drops[0]->owner, first->uniqueId);
    EXPECT_EQ(drops[1]->owner, second->uniqueId);
    for (const item* it : drops) {
      EXPECT_GE(it->x, 440 - 2);
      EXPECT_LT(it->x, 560 + 2);
      EXPECT_EQ(it->y, 400);
    }
  }
}

}  // namespace
