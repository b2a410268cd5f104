// The creature pool: allocation and its cursor, run-wide ids, the set-up of initBicho (hit
// points by difficulty and players, team, positions, emerging) and release versus free.
#include <cmath>

#include "game/rules/characters/item_types.h"
#include "game/rules/world/sais.h"
#include "tests/rules/creatures/bicho_fixture.h"

namespace {

using PoolTest = BichoWorld;

// A record is claimed by initBicho, not by allocBicho: two calls in a row return the same pointer,
// so each allocation must be set up before the next one is asked for.
TEST_F(PoolTest, AllocationFollowsTheCursorAndEndsWhenFull) {
  bicho* first = allocBicho(&bichoPool);
  EXPECT_EQ(first, allocBicho(&bichoPool)) << "a record stays free until initBicho";
  initBicho(first, 0, 0, 0);
  bicho* second = allocBicho(&bichoPool);
  EXPECT_EQ(second, first + 1);
  initBicho(second, 0, 0, 0);

  // Free the first again: the search goes on from the cursor and wraps to reach it.
  freeBicho(&bichoPool, first);
  // Two set-ups came before, so the loop does BICHO_POOL_MAX - 2 more and leaves exactly one free
  // record, the freed first one. The cursor has to wrap past the end of the array to find it.
  for (int i = 2; i < BICHO_POOL_MAX; i++) initBicho(allocBicho(&bichoPool), 0, 0, 0);
  EXPECT_EQ(allocBicho(&bichoPool), first);
  initBicho(first, 0, 0, 0);
  EXPECT_EQ(allocBicho(&bichoPool), nullptr);
}

TEST_F(PoolTest, IdsKeepRisingAcrossFreesAndWorldBuilds) {
  bicho* a = spawn(0);
  uint32_t firstId = a->uniqueId;
  EXPECT_NE(firstId, 0u);
  freeBicho(&bichoPool, a);
  // Reuse gives the same address with a new id, so a kept pointer cannot tell the old creature
  // from the new one; comparing uniqueId can.
  bicho* b = spawn(0);
  EXPECT_EQ(b, a) << "the freed record is reused";
  EXPECT_EQ(b->uniqueId, firstId + 1);
  // Clearing wipes the records and rewinds the cursor, but the id counter lives outside them, so
  // the next creature gets firstId + 2 and not 1 again.
  clearBichoPool(&bichoPool);
  EXPECT_EQ(bichoPool.cursor, bichoPool.records);
  EXPECT_EQ(bichoPool.records[0].uniqueId, 0u);
  EXPECT_EQ(spawn(0)->uniqueId, firstId + 2);
}

// One row of the hit point table. hp is the exact float result and maxHp the same value cut to a
// whole number, so 75.75 gives 75.
struct HpCase {
  int moveType, typeHp, diff, mode, players, perExtra;
  float hp;
  int maxHp;
};

TEST_F(PoolTest, HitPointsScaleWithDifficultyAndPlayers) {
  // For moveType 31 the factor goes up by a quarter per difficulty, from 0.5 to 1.25. The share
  // for extra players is added after the factor: 100 * 0.75 = 75, plus 2 * 40 for the second and
  // third player, makes 155.
  const HpCase cases[] = {
      {31, 101, 0, 0, 1, 0, 50.5f, 50},      // boss: half
      {31, 101, 1, 0, 1, 0, 75.75f, 75},
      {31, 101, 2, 0, 1, 0, 101.0f, 101},
      {31, 101, 3, 0, 1, 0, 126.25f, 126},
      {31, 10, 0, 0, 1, 0, 10.0f, 10},       // 10 or less never scales
      {0, 10, 0, 0, 1, 0, 10.0f, 10},
      {0, 11, 0, 0, 1, 0, 8.25f, 8},         // monster: three quarters at difficulty 0 only
      {0, 11, 3, 0, 1, 0, 11.0f, 11},
      {0, 100, 2, 1, 3, 40, 180.0f, 180},    // two extra players after the scaling
      {0, 100, 0, 1, 3, 40, 155.0f, 155},
      {0, 100, 2, 0, 3, 40, 100.0f, 100},    // single player ignores the seat count
      {0, 100, 2, 2, 1, 40, 100.0f, 100},
  };
  for (const HpCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "moveType " << c.moveType << " hp " << c.typeHp << " difficulty "
                                    << c.diff << " mode " << c.mode << " players " << c.players);
    type(1).moveType = c.moveType;
    type(1).hp = c.typeHp;
    type(1).hpPerExtraPlayer = c.perExtra;
    difficulty = c.diff;
    gameMode = uint32_t(c.mode);
    scalingPlayerCount = c.players;
    bicho* b = spawn(1);
    EXPECT_FLOAT_EQ(b->hp, c.hp);
    EXPECT_EQ(b->maxHp, c.maxHp);
    freeBicho(&bichoPool, b);
  }
}

TEST_F(PoolTest, SetUpCopiesTheTypeAndSetsTeamAndPosition) {
  // Type team 0 becomes team 1; the other values drop by one, so type teams 0 and 2 end up on the
  // same team.
  const struct {
    int typeTeam, team;
  } teams[] = {{0, 1}, {1, 0}, {2, 1}, {3, 2}, {7, 6}};
  for (auto c : teams) {
    type(2).team = c.typeTeam;
    bicho* b = spawn(2);
    EXPECT_EQ(b->team, c.team) << "type team " << c.typeTeam;
    freeBicho(&bichoPool, b);
  }

  // With moveType 16 the two speeds serve as an offset for the anchor: 100 + 30 = 130 and 200 - 20
  // = 180, while the spawn point stays at 100.
  type(3).moveType = 16;
  type(3).walkSpeed = 30;
  type(3).runSpeed = -20;
  type(3).level = 7;
  bicho* follower = spawn(3, 100, 200);
  EXPECT_EQ(follower->type, &type(3));
  EXPECT_EQ(follower->typeCopy.level, 7);
  type(3).level = 9;
  EXPECT_EQ(follower->typeCopy.level, 7) << "later type changes reach only new creatures";
  EXPECT_FLOAT_EQ(follower->anchorX, 130);
  EXPECT_FLOAT_EQ(follower->anchorY, 180);
  EXPECT_FLOAT_EQ(follower->spawnX, 100);

  // moveType 8 starts 40 above the requested point (200 - 40 = 160) and moveType 6 starts 50 above
  // it (150).
  type(4).moveType = 8;
  bicho* hanger = spawn(4, 100, 200);
  EXPECT_FLOAT_EQ(hanger->y, 160);
  EXPECT_FLOAT_EQ(hanger->anchorY, 160);
  EXPECT_FLOAT_EQ(hanger->spawnY, 200) << "the spawn point is where it was asked for";
  type(4).moveType = 6;
  EXPECT_FLOAT_EQ(spawn(4, 100, 200)->y, 150);
}

TEST_F(PoolTest, AScriptedBossWaitsAsleep) {
  type(5).bodyClass = 15;
  bicho* boss = spawn(5, 100, 200);
  EXPECT_EQ(boss->state, 119);
  EXPECT_FLOAT_EQ(boss->anchorX, 5000);
}

TEST_F(PoolTest, EmergingCreaturesStartBusyAndSpawnNearLitSaisIsUndone) {
  type(5).behaviourFlags = 1u << 1;
  type(5).spawnSound = 33;
  currentRoomIndex = 4;
  bicho* b = spawn(5);
  EXPECT_EQ(b->state, BICHO_BUSY);
  EXPECT_EQ(b->busyKind, BUSY_EMERGING);
  EXPECT_EQ(b->gestureCode, 14);
  EXPECT_FLOAT_EQ(b->stateTimer, 1.0f);
  EXPECT_EQ(b->pendingSound, 33);
  EXPECT_EQ(b->roomIndex, 4);

  sai sais[2] = {};
  sais[0].x = 300, sais[0].y = 400, sais[0].state = 0;  // off: does not count
  sais[1].x = 600, sais[1].y = 400, sais[1].state = 1;
  currentRoomSais = sais;
  currentRoomSaiCount = 2;
  // Only sais with a nonzero state count. Around the lit one at (600, 400) the limits are 150
  // across and 60 down: (749, 459) is 149 and 59 away and is undone, while a distance of exactly
  // 150 or 60 is still allowed.
  type(6).spawnCondition = 128;
  EXPECT_EQ(spawn(6, 300, 400)->state, BICHO_IDLE);
  EXPECT_EQ(spawn(6, 749, 459)->state, BICHO_GONE);
  EXPECT_EQ(spawn(6, 750, 400)->state, BICHO_IDLE) << "the bounds are strict";
  EXPECT_EQ(spawn(6, 600, 340)->state, BICHO_IDLE);
}

TEST_F(PoolTest, ReleaseKeepsPlayerBodiesAndHandsOverCarriedItems) {
  // As a single-player world build makes it: a list without records takes nothing.
  freeItemList(&lostItems);
  initItemList(&lostItems, LOST_ITEMS_MAX);
  itemType coin{};
  coin.id = 5000;
  coin.maxStack = 99;
  bicho* body = spawn(0);
  // A nonzero protaId marks a player's body. Release then takes only the carried item and keeps
  // the record with its id; without a protaId, as for the thief below, the record is freed as
  // well.
  body->protaId = 7;
  body->carriedItem.type = &coin;
  body->carriedItem.quantity = 3;
  uint32_t id = body->uniqueId;
  releaseBicho(body);
  EXPECT_EQ(body->uniqueId, id);
  ASSERT_EQ(lostItems.count, 1);
  EXPECT_EQ(lostItems.items[0].quantity, 3);
  releaseBicho(body);
  EXPECT_EQ(lostItems.count, 1);
  EXPECT_EQ(lostItems.items[0].quantity, 3) << "the item is handed over once";

  bicho* thief = spawn(0);
  thief->carriedItem.type = &coin;
  thief->carriedItem.quantity = 2;
  releaseBicho(thief);
  EXPECT_EQ(thief->uniqueId, 0u);
  EXPECT_EQ(lostItems.items[0].quantity, 5) << "stacking items merge";

  freeBicho(&bichoPool, body);
  EXPECT_EQ(body->uniqueId, 0u);
  EXPECT_EQ(body->protaId, 0u);
  freeItemList(&lostItems);
}

// The three bad pointers are a record outside the array, the address just past its end, and one 8
// bytes into the first record. The last shows that a range check alone is not enough: the pointer
// must also fall on a record boundary.
TEST_F(PoolTest, FreeingWhatIsNoRecordOfThePoolIsFatal) {
  bicho outside{};
  const char* text = "se intenta borrar un bicho que no está en la lista general";
  EXPECT_APP_ERROR(freeBicho(&bichoPool, &outside), text);
  EXPECT_APP_ERROR(freeBicho(&bichoPool, bichoPool.records + BICHO_POOL_MAX), text);
  auto* inside = reinterpret_cast<bicho*>(reinterpret_cast<char*>(bichoPool.records) + 8);
  EXPECT_APP_ERROR(freeBicho(&bichoPool, inside), text);
  EXPECT_APP_ERROR(initBichoByName(allocBicho(&bichoPool), "nadie", 0, 0),
                   "Error: bicho no encontrado (nadie)\n");
}

// The seat is found through protaId, so the creature without a matching one changes nothing. A
// lastSentState of -1 differs from the state last sent and so makes the next send go out.
TEST_F(PoolTest, PlayerChangeMarksTheSeatAndForcesAResend) {
  players.count = 1;
  players.seats[0].protaId = 9;
  bicho* body = spawn(0);
  bicho* other = spawn(0);
  body->protaId = 9;
  body->lastSentState = 101;
  other->lastSentState = 101;
  markBichoPlayerChanged(body);
  markBichoPlayerChanged(other);
  EXPECT_EQ(players.seats[0].roomChangeCount, 1);
  EXPECT_EQ(body->lastSentState, -1);
  EXPECT_EQ(other->lastSentState, 101);
}

}  // namespace
